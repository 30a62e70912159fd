/*
 * Answers the Win32 monitor and screen metric calls from Qt's list of screens. Screens fixes the
 * order, and HandleOf and ScreenOf convert between positions in it and handles. The list is built
 * anew on each call, so a handle holds only while the set of screens and the primary stay the
 * same. The lookups by window, rectangle and point fall through to one another in that order.
 */
#include "platform/ui/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "platform/ui/Wnd.h"

// Monitor handles are 1-based positions in the list, primary first.
static QList<QScreen*> Screens() {
    QList<QScreen*> list = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && list.removeOne(primary)) list.prepend(primary);
    return list;
}

// The added 1 keeps the first monitor's handle from being null, which stands for no monitor.
static HMONITOR HandleOf(int index) {
    return reinterpret_cast<HMONITOR>(static_cast<std::intptr_t>(index + 1));
}

static QScreen* ScreenOf(HMONITOR h) {
    const auto i = reinterpret_cast<std::intptr_t>(h) - 1;
    const QList<QScreen*> list = Screens();
    return i >= 0 && i < list.size() ? list[static_cast<int>(i)] : nullptr;
}

// QRect's right() and bottom() are the last pixel inside, while a RECT ends one past it. A screen
// 1920 wide at 0 has right() 1919 but needs 1920 here.
static RECT ToRect(const QRect& r) {
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) return FALSE;
    const QList<QScreen*> list = Screens();
    for (int i = 0; i < list.size(); ++i) {
        RECT rc = ToRect(list[i]->geometry());
        // With a clip, monitors outside it are skipped and proc gets only the shared part. For
        // screens 0..1920 and 1920..3840 and a clip of 1800..2000, it sees 1800..1920, then
        // 1920..2000.
        if (clip) {
            CRect inter;
            if (!inter.IntersectRect(rc, *clip)) continue;
            rc = inter;
        }
        if (!proc(HandleOf(i), nullptr, &rc, data)) break;
    }
    return TRUE;
}

BOOL GetMonitorInfo(HMONITOR h, MONITORINFO* mi) {
    QScreen* s = ScreenOf(h);
    // cbSize tells which structure the caller passed: 72 is the basic 40 plus the 32 characters of
    // the name. The cast below relies on it.
    if (!s || !mi || (mi->cbSize != 40 && mi->cbSize != 72)) return FALSE;
    mi->rcMonitor = ToRect(s->geometry());
    mi->rcWork = ToRect(s->availableGeometry());
    mi->dwFlags = s == QGuiApplication::primaryScreen() ? DWORD(MONITORINFOF_PRIMARY) : 0u;
    if (mi->cbSize == 72) {
        auto* ex = static_cast<MONITORINFOEX*>(mi);
        // strncpy adds no terminator when it cuts a long name; clearing first and copying at most
        // 31 bytes keeps the last one zero.
        std::memset(ex->szDevice, 0, sizeof ex->szDevice);
        std::strncpy(ex->szDevice, s->name().toLocal8Bit().constData(), CCHDEVICENAME - 1);
    }
    return TRUE;
}

// The flags matter only when no screen contains the point.
HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    const QList<QScreen*> list = Screens();
    int best = -1;
    long bestDist = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QRect g = list[i]->geometry();
        if (g.contains(pt.x, pt.y)) return HandleOf(i);
        // Distance to the screen's edge per axis, 0 when within its span. For a 1920 x 1080 screen
        // at the origin and the point (1930, 1100), dx is 11 and dy 21, so the squared distance is
        // 121 + 441 = 562.
        const long dx =
            std::max({0L, static_cast<long>(g.left() - pt.x), static_cast<long>(pt.x - g.right())});
        const long dy =
            std::max({0L, static_cast<long>(g.top() - pt.y), static_cast<long>(pt.y - g.bottom())});
        if (best < 0 || dx * dx + dy * dy < bestDist) best = i, bestDist = dx * dx + dy * dy;
    }
    if (list.isEmpty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
    return HandleOf(flags == MONITOR_DEFAULTTOPRIMARY ? 0 : best);
}

// Picks the screen sharing the largest area; on a tie the earlier one stays. A rectangle from 1720
// to 2220, 100 high, covers 20000 pixels of a screen ending at 1920 and 30000 of the next, so the
// next wins. With no overlap the centre point decides.
HMONITOR MonitorFromRect(const RECT* rc, DWORD flags) {
    if (!rc) return nullptr;
    const QList<QScreen*> list = Screens();
    int best = -1;
    long bestArea = 0;
    for (int i = 0; i < list.size(); ++i) {
        CRect inter;
        if (!inter.IntersectRect(ToRect(list[i]->geometry()), *rc)) continue;
        const long area = static_cast<long>(inter.Width()) * inter.Height();
        if (area > bestArea) best = i, bestArea = area;
    }
    if (best >= 0) return HandleOf(best);
    return MonitorFromPoint(CRect(*rc).CenterPoint(), flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    CWnd* w = CWnd::FromHandle(hwnd);
    // An unknown window counts as being on the primary monitor, unless the caller asked for null.
    if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
    CRect rc;
    w->GetWindowRect(&rc);
    return MonitorFromRect(&rc, flags);
}

int GetSystemMetrics(int index) {
    QScreen* p = QGuiApplication::primaryScreen();
    QRect virt;
    // The union of all screens. Its left or top is negative when a screen lies left of or above
    // the origin: -1280..0 beside 0..1920 gives left -1280 and width 3200.
    for (QScreen* s : QGuiApplication::screens()) virt |= s->geometry();
    switch (index) {
        case SM_CXSCREEN:
            return p ? p->geometry().width() : 0;
        case SM_CYSCREEN:
            return p ? p->geometry().height() : 0;
        case SM_XVIRTUALSCREEN:
            return virt.left();
        case SM_YVIRTUALSCREEN:
            return virt.top();
        case SM_CXVIRTUALSCREEN:
            return virt.width();
        case SM_CYVIRTUALSCREEN:
            return virt.height();
        case SM_CMONITORS:
            return static_cast<int>(QGuiApplication::screens().size());
        default:
            return 0;
    }
}

// Setting the screen saver state takes its value from param; both queries write through pv and
// return FALSE when it is null. The work area is that of the primary screen alone.
BOOL SystemParametersInfo(UINT action, UINT param, void* pv, UINT) {
    if (action == SPI_SETSCREENSAVEACTIVE) return SetScreenSaveActive(param ? TRUE : FALSE);
    if (action == SPI_GETSCREENSAVEACTIVE) {
        if (!pv) return FALSE;
        *static_cast<BOOL*>(pv) = GetScreenSaveActive();
        return TRUE;
    }
    if (action != SPI_GETWORKAREA || !pv) return FALSE;
    QScreen* p = QGuiApplication::primaryScreen();
    if (!p) return FALSE;
    *static_cast<RECT*>(pv) = ToRect(p->availableGeometry());
    return TRUE;
}
