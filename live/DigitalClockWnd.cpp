/*
 * Time flows one way here: seconds become digit codes, codes become cells (a strip, a frame and a
 * rectangle), and cells are drawn from the strips. The thread that the constructor starts repeats
 * Tick, which gathers the host's settings and the time into a Shown snapshot. Paint works from a
 * copy of that snapshot, so m_shown under m_cs is the meeting point of the two threads. The thread
 * uses the object's members until Run returns, so DestroyWindow has to wait for it before they go.
 */
#include "live/DigitalClockWnd.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "resources/ResourceIds.h"
#include "ui/SkinPainter.h"

// Goes through fixed-width text, so each digit has a known index; the remainders keep a field from
// growing and shifting the ones after it. 13:05:09 gives the codes 1, 3, 0, 5, 0, 9.
ClockDigits ComputeClockDigits(const std::tm& t, bool hour24) {
    char time[16], date[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", (t.tm_year + 1900) % 10000, (t.tm_mon + 1) % 100,
                  t.tm_mday % 100);
    ClockDigits d;
    // The indexes step over the colons and dashes: "2024-03-07" gives 2, 0, 2, 4, 0, 3, 0, 7.
    const int timeAt[6] = {0, 1, 3, 4, 6, 7}, dateAt[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 6; ++i) d.time[i] = static_cast<BYTE>(time[timeAt[i]] - '0');
    for (int i = 0; i < 8; ++i) d.date[i] = static_cast<BYTE>(date[dateAt[i]] - '0');
    if (hour24) {
        d.time[6] = kClockBlank;
        return d;
    }
    const int h = t.tm_hour;
    // Hours 0 and 12 both show as 12: hour 0 gives 12 AM, 12 gives 12 PM and 13 gives a blank,
    // then 1 PM.
    int shown = h % 12 == 0 ? 12 : h % 12;
    d.time[6] = h < 12 ? kClockAm : kClockPm;
    d.time[0] = shown >= 10 ? 1 : kClockBlank;
    d.time[1] = static_cast<BYTE>(shown % 10);
    return d;
}

namespace {

// The date cells' order by date format: indexes into ClockDigits::date, -1 for a dash.
const int* DateOrder(int dateFormat) {
    static const int kYmd[10] = {0, 1, 2, 3, -1, 4, 5, -1, 6, 7};
    static const int kMdy[10] = {4, 5, -1, 6, 7, -1, 0, 1, 2, 3};
    static const int kDmy[10] = {6, 7, -1, 4, 5, -1, 0, 1, 2, 3};
    switch (dateFormat) {
        case 0:
            return kYmd;
        case 1:
            return kMdy;
        case 2:
            return kDmy;
        default:
            // Null makes both cell builders leave the date out and return the time cells alone.
            return nullptr;
    }
}

}  // namespace

// The offsets count leftwards from a, so the clock follows that edge: with a = 1000 the hour tens
// cover x 847 to 864. Cells are 17 wide but only 15 apart around a colon, so neighbours overlap
// there by 2 pixels and the push order decides which is drawn last.
std::vector<ClockCell> LargeClockCells(const ClockDigits& d, int dateFormat, int a) {
    std::vector<ClockCell> cells;
    auto time = [&](int left, int frame) {
        cells.push_back({IDB_CLOCK_TIME_LARGE, frame, CRect(a - left, 56, a - left + 17, 76)});
    };
    time(153, d.time[0]);
    time(136, d.time[1]);
    time(121, 12);
    time(106, d.time[2]);
    time(89, d.time[3]);
    time(74, 12);
    time(59, d.time[4]);
    time(42, d.time[5]);
    // The marker stands left of the hour; in 24-hour form its code is kClockBlank.
    time(174, d.time[6]);
    if (const int* order = DateOrder(dateFormat)) {
        // The same edges for every order; only the dashes move.
        const int left[10] = {105, 97, 89, 81, 73, 65, 57, 49, 41, 33};
        for (int i = 0; i < 10; ++i)
            cells.push_back({IDB_CLOCK_DATE_LARGE, order[i] < 0 ? 10 : d.date[order[i]],
                             CRect(a - left[i], 83, a - left[i] + 8, 94)});
    }
    return cells;
}

// The x positions are fixed and only the height follows y. The marker has a strip of its own here,
// with frame 0 for AM, 1 for PM and 2 for the 24-hour form.
std::vector<ClockCell> SmallClockCells(const ClockDigits& d, int dateFormat, bool hour24, int y) {
    std::vector<ClockCell> cells;
    const int top = y - 24, bottom = y - 15;
    cells.push_back(
        {IDB_CLOCK_AMPM_SMALL, hour24 ? 2 : (d.time[6] == kClockPm ? 1 : 0), CRect(472, top, 490, bottom)});
    auto time = [&](int left, int frame) {
        cells.push_back({IDB_CLOCK_TIME_SMALL, frame, CRect(left, top, left + 7, bottom)});
    };
    // This strip is numbered differently from the large one: blank is frame 11 and the colon 10,
    // so kClockBlank (13) has to be translated.
    time(492, d.time[0] == kClockBlank ? 11 : d.time[0]);
    time(499, d.time[1]);
    time(505, 10);
    time(511, d.time[2]);
    time(518, d.time[3]);
    time(524, 10);
    time(530, d.time[4]);
    time(537, d.time[5]);
    if (const int* order = DateOrder(dateFormat)) {
        // The cells beside a dash are 6 pixels apart and the others 7, so the edges depend on
        // where the dashes fall: fifth and eighth cell with the year first, third and sixth
        // otherwise.
        const int ymd[10] = {553, 560, 567, 574, 580, 586, 593, 599, 605, 612};
        const int other[10] = {553, 560, 566, 572, 579, 585, 591, 598, 605, 612};
        const int* left = dateFormat == 0 ? ymd : other;
        for (int i = 0; i < 10; ++i)
            cells.push_back({IDB_CLOCK_DATE_SMALL, order[i] < 0 ? 10 : d.date[order[i]],
                             CRect(left[i], top, left[i] + 7, bottom)});
    }
    return cells;
}

// Must enclose what LargeClockCells places: from the marker's left edge to the last date cell's
// right edge (33 - 8 = 25).
CRect LargeClockArea(int a) {
    return CRect(a - 174, 56, a - 25, 94);
}
CRect SmallClockArea(int y) {
    return CRect(472, y - 24, 619, y - 15);
}

CDigitalClockWnd::CDigitalClockWnd(IClockHost* main, int x, int y, BOOL bPlayback, int screen)
    : m_pMain(main), m_nScreen(screen), m_bPlayback(bPlayback ? 1 : 0) {
    m_nXRef = x;
    m_nYRef = y;
    // A missing strip leaves its frames blank.
    m_bmpTimeLarge.LoadBitmap(IDB_CLOCK_TIME_LARGE);
    m_bmpDateLarge.LoadBitmap(IDB_CLOCK_DATE_LARGE);
    m_bmpTimeSmall.LoadBitmap(IDB_CLOCK_TIME_SMALL);
    m_bmpDateSmall.LoadBitmap(IDB_CLOCK_DATE_SMALL);
    m_bmpAmPm.LoadBitmap(IDB_CLOCK_AMPM_SMALL);
    // Started last, because the first Tick may run at once and reads the references set above.
    BeginThread([this] { Run(); }, &m_nThreadId);
}

CDigitalClockWnd::~CDigitalClockWnd() {
    // Covers an owner that did not stop the clock; after an earlier stop the thread id is already
    // 0 and this returns at once.
    DestroyWindow();
}

// Polls until Run clears m_nThreadId, so a call from the clock's own thread would never return.
BOOL CDigitalClockWnd::DestroyWindow() {
    // The thread's pause ends on the stop event, so a stop never waits on a clock that tests hold still.
    m_bStop = 1;
    m_evStop.SetEvent();
    while (m_nThreadId != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TRUE;
}

void CDigitalClockWnd::Run() {
    while (!m_bStop) {
        Tick();
        m_evStop.Wait(100);
    }
    // Has to stay the last access to a member: once the id is 0, DestroyWindow returns and the
    // object may be deleted.
    m_nThreadId = 0;
}

void CDigitalClockWnd::Tick() {
    if (!m_pMain) return;
    Shown now, before;
    {
        CCsGuard tick(m_csTick);
        now.hour24 = m_pMain->ClockHourSystem() != 0;
        now.dateFormat = m_pMain->ClockDateFormat();
        now.xRef = m_nXRef;
        now.yRef = m_nYRef;
        time_t t = 0;
        if (!m_bPlayback) {
            now.visible = true;
            t = m_pMain->ClockLocalSeconds();
        } else if (m_pMain->ClockSelectedScreen() == m_nScreen) {
            now.visible = true;
            int32_t played = 0;
            // The host's play time wins; m_nClockTime is the fallback when the host keeps none. A
            // negative time counts as 0.
            if (!m_pMain->ClockPlayTime(m_nScreen, &played)) played = m_nClockTime.load();
            t = played < 0 ? 0 : played;
        }
        if (now.visible) {
            if (t < 0) t = 0;
            std::tm tm{};
            // The seconds are already local, so a local-time conversion would apply the zone
            // twice.
            gmtime_r(&t, &tm);
            now.digits = ComputeClockDigits(tm, now.hour24);
        }
        // Taken only for the compare and the store, after the host calls, so Paint does not wait
        // for those.
        CCsGuard guard(m_cs);
        if (m_shown == now) return;
        before = m_shown;
        m_shown = now;
    }
    // The old area too, for a clock that moved or was hidden.
    const CRect area = m_bPlayback ? SmallClockArea(now.yRef) : LargeClockArea(now.xRef);
    const CRect old = m_bPlayback ? SmallClockArea(before.yRef) : LargeClockArea(before.xRef);
    // Both locks ended with the block above, so the host is called with neither held. A large
    // clock moving from xRef 800 to 1000 invalidates x 826 to 975 and then 626 to 775.
    m_pMain->ClockInvalidate(area);
    if (old != area) m_pMain->ClockInvalidate(old);
}

std::vector<ClockCell> CDigitalClockWnd::Cells(const Shown& s) const {
    if (!s.visible) return {};
    return m_bPlayback ? SmallClockCells(s.digits, s.dateFormat, s.hour24, s.yRef)
                       : LargeClockCells(s.digits, s.dateFormat, s.xRef);
}

void CDigitalClockWnd::Paint(CDC* pDC) {
    Shown s;
    {
        // Copying under the lock gives all cells the same tick and keeps the drawing itself
        // outside the lock.
        CCsGuard guard(m_cs);
        s = m_shown;
    }
    for (const ClockCell& c : Cells(s)) {
        const CBitmap* strip = nullptr;
        switch (c.strip) {
            case IDB_CLOCK_TIME_LARGE:
                strip = &m_bmpTimeLarge;
                break;
            case IDB_CLOCK_DATE_LARGE:
                strip = &m_bmpDateLarge;
                break;
            case IDB_CLOCK_TIME_SMALL:
                strip = &m_bmpTimeSmall;
                break;
            case IDB_CLOCK_DATE_SMALL:
                strip = &m_bmpDateSmall;
                break;
            default:
                strip = &m_bmpAmPm;
        }
        CSkinPainter::DrawSkinBitmap(pDC, strip->GetSafeHandle(), c.rc.left, c.rc.top, c.rc.right,
                                     c.rc.bottom, FALSE, c.frame);
    }
}
