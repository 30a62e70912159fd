/*
 * Edits the daylight saving mode, the start and end rules and the clock offset. Each rule is
 * stored both as week and weekday and as a day of the month; m_bDayRule tells which form is being
 * edited, and the other is derived for the current year. Cell clicks go through OnCommand to a
 * list or slider popup, whose result handlers write the record and refresh the cells. The page
 * also keeps a running copy of the recorder's clock, which BeforeLeave uses to decide whether to
 * ask about the repeated interval at the end of daylight saving.
 */
#include "setup/display_system/SetupDstSetupPage.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCalendar.h"

namespace {

// Rule fields inside dst_start / dst_end.
enum DstPart { kDstMonth, kDstWeek, kDstWeekday, kDstDay, kDstHour, kDstMinute };

// Runs in step with kDstCaptionRects: entry i is the text for rectangle i.
constexpr UINT kDstCaptionTexts[5] = {IDS_DST, IDS_TYPE, IDS_START, IDS_END, IDS_OFFSET};
constexpr RECT kDstCaptionRects[5] = {
    {10, 9, 80, 23}, {10, 32, 80, 46}, {10, 55, 80, 69}, {10, 101, 80, 115}, {10, 147, 80, 161}};
// The index is the stored month, 0 for January to 11 for December, and also the popup's choice
// number.
constexpr UINT kDstMonthTexts[12] = {IDS_MONTH_JAN, IDS_MONTH_FEB, IDS_MONTH_MAR, IDS_MONTH_APR,
                                     IDS_MONTH_MAY, IDS_MONTH_JUN, IDS_MONTH_JUL, IDS_MONTH_AUG,
                                     IDS_MONTH_SEP, IDS_MONTH_OCT, IDS_MONTH_NOV, IDS_MONTH_DEC};
// The index is the stored week, with 4 meaning the last one in the month.
constexpr UINT kDstWeekTexts[5] = {IDS_ORDINAL_1ST, IDS_ORDINAL_1ST + 1, IDS_ORDINAL_1ST + 2,
                                   IDS_ORDINAL_1ST + 3, IDS_ORDINAL_LAST};
// The middle entries are reached by adding to the first id. This stops the build if the string ids
// no longer run in sequence.
static_assert(IDS_ORDINAL_1ST + 4 == IDS_ORDINAL_LAST);
constexpr UINT kDstWeekdayTexts[7] = {IDS_SUNDAY,     IDS_SUNDAY + 1, IDS_SUNDAY + 2, IDS_SUNDAY + 3,
                                      IDS_SUNDAY + 4, IDS_SUNDAY + 5, IDS_SATURDAY};
static_assert(IDS_SUNDAY + 6 == IDS_SATURDAY);

CRect DstRect(int x, int y, int w, int h) {
    return CRect(x, y, x + w, y + h);
}

CString DstText(UINT id) {
    return LoadResString(id);
}

CString DstModeText(int v) {
    if (v == 0) return DstText(IDS_OFF);
    if (v == 1) return DstText(IDS_USER_DEFINE);
    // Modes from 2 up take the strings right after IDS_USER_DEFINE, so mode 2 reads
    // IDS_USER_DEFINE + 1. Those ids must stay consecutive and in mode order.
    if (v >= 2 && v < kSetupDstModes) return DstText(IDS_USER_DEFINE + static_cast<UINT>(v - 1));
    return CString();
}

CString DstTimeText(int h, int m) {
    // Values that are no time of day give an empty text, so a bad record shows a blank cell. 7 and
    // 5 give "07 : 05".
    if (h < 0 || h > 23 || m < 0 || m > 59) return CString();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d : %02d", h, m);
    return buf;
}

CString DstNumber(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    return buf;
}

// Points at a box on BeforeLeave's stack, so it is set just while that box's DoModal runs and is
// null otherwise.
CWnd* g_dstQuestion = nullptr;

// The PC's offset from UTC in seconds, now.
long DstLocalOffset() {
    const std::time_t now = ClockTime();
    std::tm tm{};
    localtime_r(&now, &tm);
    // Includes the PC's own daylight saving if it is in force now. Added to UTC seconds it gives
    // wall-clock seconds.
    return tm.tm_gmtoff;
}

}  // namespace

// Places the ten cells: 0 is the mode, 1 to 4 the start rule, 5 to 8 the end rule, 9 the offset.
// Within a rule the order is month, week or day, weekday, time. Every cell gets a rectangle even
// when it stays hidden, because PlaceCells moves them all.
SetupDstLayout ComputeSetupDstLayout(int mode, int ruleForm) {
    SetupDstLayout l;
    l.shown[0] = true;
    l.cell[0] = DstRect(180, 8, 158, 14);
    // The day form needs three cells side by side before the time, the date form two wider ones.
    const bool day = ruleForm == 0;
    if (day) {
        l.cell[1] = DstRect(100, 54, 95, 14);
        l.cell[2] = DstRect(200, 54, 95, 14);
        l.cell[3] = DstRect(300, 54, 95, 14);
        l.cell[5] = DstRect(100, 100, 90, 14);
        l.cell[6] = DstRect(200, 100, 90, 14);
        l.cell[7] = DstRect(300, 100, 90, 14);
    } else {
        l.cell[1] = DstRect(150, 54, 100, 14);
        l.cell[2] = DstRect(270, 54, 100, 14);
        l.cell[3] = DstRect(300, 54, 95, 14);
        l.cell[5] = DstRect(150, 100, 100, 14);
        l.cell[6] = DstRect(270, 100, 100, 14);
        l.cell[7] = DstRect(300, 100, 90, 14);
    }
    l.cell[4] = DstRect(188, 77, 120, 14);
    l.cell[8] = DstRect(188, 123, 120, 14);
    l.cell[9] = DstRect(188, 146, 120, 14);
    // Mode 1, the user-defined one, is the mode that turns on the form buttons and the rule cells.
    if (mode != 1) return l;
    l.buttons = true;
    for (int i = 1; i < 10; ++i) l.shown[static_cast<std::size_t>(i)] = true;
    // The date form has no weekday. Cells 3 and 7 would also lie over cells 2 and 6, which reach
    // from x = 270 to 370.
    if (!day) l.shown[3] = l.shown[7] = false;
    return l;
}

CSetupDstSetupPage::CSetupDstSetupPage() : CSetupPage(IDD_SETUP_DST, {}, IDB_DST_SETUP_BG) {}

// Supplies the year for converting between the two rule forms. The result depends on it: the
// second Sunday of March is the 10th in 2024 and the 9th in 2025.
int CSetupDstSetupPage::Year() const {
    // Only the year of the PC's time (with the window's delay) is used.
    std::time_t now = ClockTime() + (m_pSetup ? m_pSetup->m_nTimeDelay : 0);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

CString CSetupDstSetupPage::MonthText(int v) const {
    // A stored month past December gives an empty text instead of reading beyond the table.
    return v >= 0 && v < 12 ? DstText(kDstMonthTexts[v]) : CString();
}

BOOL CSetupDstSetupPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    // The recorder's clock starts from the PC's wall clock until the recorder answers.
    m_tDvrClock = static_cast<std::int64_t>(ClockTime()) + DstLocalOffset();
    // Pairs with m_tDvrClock: RunningClock adds the time passed since this tick, so the two must
    // be set together.
    m_dwClockTick = GetTickCount();
    // Asks for the time only with a recorder selected and a host to ask; otherwise the PC-based
    // start value stays in use.
    if (m_pSetup && m_pSetup->m_nDvrIndex >= 0 && m_pSetup->m_pHost) m_pSetup->m_pHost->RequestDvrTime();
    for (std::size_t i = 0; i < m_caption.size(); ++i) {
        CSkinLabel& c = m_caption[i];
        c.Create("", WS_CHILD | WS_VISIBLE, kDstCaptionRects[i], this,
                 IDC_DST_CAPTION + static_cast<UINT>(i));
        c.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        c.SetText(DstText(kDstCaptionTexts[i]).c_str());
    }
    CSkinTextButton* buttons[2] = {&m_btnDay, &m_btnDate};
    const UINT ids[2] = {IDC_DST_DAY_FORM, IDC_DST_DATE_FORM};
    const UINT texts[2] = {IDS_DAY, IDS_DATE};
    const CRect rects[2] = {DstRect(120, 29, 100, 17), DstRect(240, 29, 100, 17)};
    for (int k = 0; k < 2; ++k) {
        CSkinTextButton& b = *buttons[k];
        // Created without WS_VISIBLE, like the cells below; PlaceCells shows them if the mode
        // calls for it.
        b.Create("", WS_CHILD | BS_PUSHBUTTON, rects[k], this, ids[k]);
        b.SetBitmap(IDB_LOCALSETUP_OFF);
        b.MoveWindow(rects[k].left, rects[k].top, rects[k].Width(), rects[k].Height());
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(0, DstText(texts[k]), TRUE);
    }
    // Gives the cells starting rectangles from the day form. ShowMode places them for the stored
    // mode and form before the page is used.
    const SetupDstLayout l = ComputeSetupDstLayout(1, 0);
    for (std::size_t i = 0; i < m_cell.size(); ++i) {
        CSetupCell& c = m_cell[i];
        c.Create("", WS_CHILD | SS_NOTIFY, l.cell[i], this, IDC_DST_CELL + static_cast<UINT>(i));
        c.SetBitmap(0, IDB_VALUE_LABEL);
        c.SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        c.MoveWindow(l.cell[i].left, l.cell[i].top, l.cell[i].Width(), l.cell[i].Height());
    }
    // ShowMode may write derived rule fields to the record. Those writes leave m_bModified at 0,
    // so merely opening the page does not count as a change.
    m_bModified = 0;
    ShowMode();
    return TRUE;
}

// Takes the mode from the record but the form from m_bDayRule, so both must be up to date before
// the call.
void CSetupDstSetupPage::PlaceCells() {
    const SetupDstLayout l = ComputeSetupDstLayout(Record().Get(db::dst_mode), m_bDayRule ? 0 : 1);
    m_btnDay.ShowWindow(l.buttons ? SW_SHOW : SW_HIDE);
    m_btnDate.ShowWindow(l.buttons ? SW_SHOW : SW_HIDE);
    m_btnDay.SetState(m_bDayRule ? 1 : 0);
    m_btnDate.SetState(m_bDayRule ? 0 : 1);
    m_btnDay.Invalidate();
    m_btnDate.Invalidate();
    for (std::size_t i = 0; i < m_cell.size(); ++i) {
        const CRect& rc = l.cell[i];
        m_cell[i].MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        m_cell[i].ShowWindow(l.shown[i] ? SW_SHOW : SW_HIDE);
    }
}

void CSetupDstSetupPage::ShowRuleTexts() {
    const DbRecord& db = Record();
    for (int r = 0; r < 2; ++r) {
        const DbU8& f = r == 0 ? db::dst_start : db::dst_end;
        // Start uses cells 1 to 4 and end 5 to 8, so base + 3 is the time cell, 4 or 8.
        const int base = r == 0 ? 1 : 5;
        const int month = db.Get(f, kDstMonth);
        m_cell[static_cast<std::size_t>(base)].SetText(MonthText(month).c_str());
        if (m_bDayRule) {
            const int w = db.Get(f, kDstWeek), wd = db.Get(f, kDstWeekday);
            // Week and weekday are checked against their tables before indexing; a value beyond
            // the list leaves the cell blank.
            m_cell[static_cast<std::size_t>(base + 1)].SetText(w <= 4 ? DstText(kDstWeekTexts[w]).c_str()
                                                                      : "");
            m_cell[static_cast<std::size_t>(base + 2)].SetText(wd <= 6 ? DstText(kDstWeekdayTexts[wd]).c_str()
                                                                       : "");
        } else {
            const int d = db.Get(f, kDstDay);
            // Days are stored from 0 and shown from 1: a stored 9 reads 10, and 31 or more shows
            // nothing.
            m_cell[static_cast<std::size_t>(base + 1)].SetText(d < 31 ? DstNumber(d + 1).c_str() : "");
        }
        m_cell[static_cast<std::size_t>(base + 3)].SetText(
            DstTimeText(db.Get(f, kDstHour), db.Get(f, kDstMinute)).c_str());
    }
    m_cell[9].SetText(DstTimeText(db.Get(db::dst_offset_hours), db.Get(db::dst_offset_minutes)).c_str());
}

// Brings the page in line with the stored mode. Mode 1 opens the form the record names, with any
// form value other than 0 taken as the date form; the other modes leave the rule fields untouched.
void CSetupDstSetupPage::ShowMode() {
    const int mode = Record().Get(db::dst_mode);
    m_cell[0].SetText(DstModeText(mode).c_str());
    if (mode == 1) {
        if (Record().Get(db::dst_rule_form) == 0)
            ShowDayForm(true);
        else
            ShowDateForm(true);
        return;
    }
    PlaceCells();
    if (m_pSetup) m_pSetup->ClosePopups();
}

// The day form shows week and weekday; the date kept beside them follows for this year.
void CSetupDstSetupPage::ShowDayForm(bool closePopups) {
    // The record and m_bDayRule both hold the form and are changed together. Placing and showing
    // the cells comes last because it reads them.
    Record().Set(db::dst_rule_form, BYTE(0));
    m_bDayRule = 1;
    DeriveDay(true);
    DeriveDay(false);
    PlaceCells();
    ShowRuleTexts();
    if (closePopups && m_pSetup) m_pSetup->ClosePopups();
}

// The reverse of ShowDayForm: the stored date leads, and week and weekday are worked out from it,
// so the rule reads the same when the user switches back.
void CSetupDstSetupPage::ShowDateForm(bool closePopups) {
    Record().Set(db::dst_rule_form, BYTE(1));
    m_bDayRule = 0;
    DeriveRule(true);
    DeriveRule(false);
    PlaceCells();
    ShowRuleTexts();
    if (closePopups && m_pSetup) m_pSetup->ClosePopups();
}

// A rule whose fields are outside their lists names no day and writes nothing.
void CSetupDstSetupPage::DeriveDay(bool start) {
    DbRecord& db = Record();
    const DbU8& f = start ? db::dst_start : db::dst_end;
    // The result is a day counted from 1, while the record counts from 0. Month 2, week 1, weekday
    // 0 is the second Sunday of March; in 2024 that is day 10, stored as 9.
    const int day = SetupRuleToDay(Year(), db.Get(f, kDstMonth), db.Get(f, kDstWeek), db.Get(f, kDstWeekday));
    if (day > 0) db.Set(f, kDstDay, static_cast<BYTE>(day - 1));
}

void CSetupDstSetupPage::DeriveRule(bool start) {
    DbRecord& db = Record();
    const DbU8& f = start ? db::dst_start : db::dst_end;
    int w = 0, wd = 0;
    // The stored day goes in as it is, counted from 0. If the conversion fails, week and weekday
    // keep their old values.
    if (!SetupDayToRule(Year(), db.Get(f, kDstMonth), db.Get(f, kDstDay), &w, &wd)) return;
    db.Set(f, kDstWeek, static_cast<BYTE>(w));
    db.Set(f, kDstWeekday, static_cast<BYTE>(wd));
}

// Opens the list for a mode, month, week, day or weekday cell. The cell number n is the popup's
// item number and returns as nItem in OnListPopupResult, where the choice index is stored
// directly, so list order must match the stored values.
void CSetupDstSetupPage::OpenRuleList(int n) {
    CSetupCell& cell = m_cell[static_cast<std::size_t>(n)];
    if (!cell.IsWindowVisible() || !m_pSetup) return;
    ListPopupRequest req;
    BOOL four = FALSE;
    const DbU8& f = n < 4 ? db::dst_start : db::dst_end;
    // Both rules share one numbering: cell 6 gives 6 - 4 = 2, the week or day of the end rule.
    const int part = n < 4 ? n : n - 4;  // 1 month, 2 week or day, 3 weekday
    if (n == 0) {
        for (int i = 0; i < kSetupDstModes; ++i) req.texts.push_back(DstModeText(i));
        req.nWidth = 700;
        four = TRUE;
    } else if (part == 1) {
        for (UINT id : kDstMonthTexts) req.texts.push_back(DstText(id));
        req.nWidth = 80;
    } else if (part == 2 && m_bDayRule) {
        for (UINT id : kDstWeekTexts) req.texts.push_back(DstText(id));
        req.nWidth = 110;
    } else if (part == 2) {
        // The day list is as long as the stored month in the current year, so February offers 28
        // or 29 entries.
        const int len = SetupMonthLength(Year(), Record().Get(f, kDstMonth));
        for (int d = 1; d <= len; ++d) req.texts.push_back(DstNumber(d));
        req.nWidth = 163;
        four = TRUE;
    } else {
        for (UINT id : kDstWeekdayTexts) req.texts.push_back(DstText(id));
        req.nWidth = 150;
    }
    // The month, week and weekday lists have fixed entries, but the day list depends on the stored
    // month. If that gives no days, no popup opens.
    if (req.texts.empty()) return;
    RECT rc;
    cell.GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = cell.PressPoint().x;
    req.nAnchorY = cell.PressPoint().y;
    m_pSetup->OpenListPopup(this, n, req, four);
}

// Opens the hour and minute sliders for the start time (4), the end time (8) or the offset (9).
void CSetupDstSetupPage::OpenTimeSlider(int n) {
    CSetupCell& cell = m_cell[static_cast<std::size_t>(n)];
    if (!cell.IsWindowVisible() || !m_pSetup) return;
    const DbRecord& db = Record();
    int h = 0, m = 0;
    if (n == 4) {
        h = db.Get(db::dst_start, kDstHour), m = db.Get(db::dst_start, kDstMinute);
    } else if (n == 8) {
        h = db.Get(db::dst_end, kDstHour), m = db.Get(db::dst_end, kDstMinute);
    } else {
        h = db.Get(db::dst_offset_hours), m = db.Get(db::dst_offset_minutes);
    }
    SliderPopupRequest req;
    req.nRows = 2;
    // A stored value out of range opens at the nearest limit: hour 200 starts the slider at 23
    // although its cell is blank. The record changes when the result arrives.
    req.nVal1 = std::clamp(h, 0, 23);
    req.nVal2 = std::clamp(m, 0, 59);
    RECT rc;
    cell.GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = cell.PressPoint().x;
    req.nAnchorY = cell.PressPoint().y;
    req.nWidth = 358;
    m_pSetup->OpenSliderPopup(this, n, req, TRUE);
}

BOOL CSetupDstSetupPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // While the page is being left, commands are swallowed so that no new popup or form change
    // starts.
    if (Leaving()) return TRUE;
    if (code == BN_CLICKED && (id == IDC_DST_DAY_FORM || id == IDC_DST_DATE_FORM)) {
        if (id == IDC_DST_DAY_FORM)
            ShowDayForm(true);
        else
            ShowDateForm(true);
        return TRUE;
    }
    if (code == 0 && id >= IDC_DST_CELL && id < IDC_DST_CELL + 10) {
        const int n = static_cast<int>(id - IDC_DST_CELL);
        // These three cells hold an hour and minute pair and get sliders; the others choose from a
        // list.
        if (n == 4 || n == 8 || n == 9)
            OpenTimeSlider(n);
        else
            OpenRuleList(n);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSetupDstSetupPage::OnListPopupResult(int nItem, int nIndex) {
    // Item 4 is a time cell and belongs to the slider handler, as do 8 and 9, which the upper
    // bound of 7 shuts out.
    if (Leaving() || nIndex < 0 || nItem < 0 || nItem > 7 || nItem == 4) return;
    DbRecord& db = Record();
    m_bModified = 1;
    if (nItem == 0) {
        if (nIndex >= kSetupDstModes) return;
        db.Set(db::dst_mode, static_cast<BYTE>(nIndex));
        m_cell[0].SetText(DstModeText(nIndex).c_str());
        // Passing false keeps the form functions from closing popups while a popup's own result is
        // being handled.
        if (nIndex == 1) {
            if (db.Get(db::dst_rule_form) == 0)
                ShowDayForm(false);
            else
                ShowDateForm(false);
        } else {
            // The rule fields stay in the record, so returning to mode 1 finds them again.
            PlaceCells();
        }
        return;
    }
    const bool start = nItem < 4;
    const DbU8& f = start ? db::dst_start : db::dst_end;
    const int part = start ? nItem : nItem - 4;
    if (part == 1) {
        if (nIndex > 11) return;
        db.Set(f, kDstMonth, static_cast<BYTE>(nIndex));
        if (!m_bDayRule) {
            // A day past the new month's end becomes its last day.
            const int len = SetupMonthLength(Year(), nIndex);
            // Going from the 31st, stored as 30, to April with its 30 days stores 29, the 30th.
            // Without this the date would not exist in the new month.
            if (db.Get(f, kDstDay) > len - 1) db.Set(f, kDstDay, static_cast<BYTE>(len - 1));
        }
    } else if (part == 2 && m_bDayRule) {
        if (nIndex > 4) return;
        db.Set(f, kDstWeek, static_cast<BYTE>(nIndex));
    } else if (part == 2) {
        // The index counts from 0, so an index equal to the month's length is already one day too
        // far.
        if (nIndex >= SetupMonthLength(Year(), db.Get(f, kDstMonth))) return;
        db.Set(f, kDstDay, static_cast<BYTE>(nIndex));
    } else {
        if (nIndex > 6) return;
        db.Set(f, kDstWeekday, static_cast<BYTE>(nIndex));
    }
    // Brings the other form's fields into line with the change, for the edited rule alone.
    if (m_bDayRule)
        DeriveDay(start);
    else
        DeriveRule(start);
    ShowRuleTexts();
}

// Stores an hour and minute pair. Any item other than 4 or 8 is taken as the offset. The date
// fields do not depend on the time, so nothing has to be derived.
void CSetupDstSetupPage::OnSliderPopupResult(int nItem, int a, int b, int) {
    if (Leaving()) return;
    const BYTE h = static_cast<BYTE>(std::clamp(a, 0, 23)), m = static_cast<BYTE>(std::clamp(b, 0, 59));
    DbRecord& db = Record();
    m_bModified = 1;
    if (nItem == 4) {
        db.Set(db::dst_start, kDstHour, h);
        db.Set(db::dst_start, kDstMinute, m);
    } else if (nItem == 8) {
        db.Set(db::dst_end, kDstHour, h);
        db.Set(db::dst_end, kDstMinute, m);
    } else {
        db.Set(db::dst_offset_hours, h);
        db.Set(db::dst_offset_minutes, m);
    }
    ShowRuleTexts();
}

void CSetupDstSetupPage::OnDvrTime(DWORD t) {
    // A time of 0 leaves the running clock on its previous base.
    if (t == 0) return;
    m_tDvrClock = SetupClampDvrTime(t, DstLocalOffset());
    m_dwClockTick = GetTickCount();
}

std::int64_t CSetupDstSetupPage::RunningClock() const {
    // The unsigned difference stays right when the tick counter wraps past 32 bits: from
    // 0xFFFFFF00 to 0x00000300 is 0x400, or 1024 ms, which adds 1 second.
    return m_tDvrClock + static_cast<DWORD>(GetTickCount() - m_dwClockTick) / 1000;
}

// Asks whether the coming end of daylight saving is the first or second pass when the recorder's
// clock stands in the interval that repeats. The question needs mode 1, a change made through a
// popup and a valid end time.
void CSetupDstSetupPage::BeforeLeave() {
    CSetupPage::BeforeLeave();
    if (m_bAsked || !m_pSetup) return;
    // Folds the elapsed time into the base and restarts the tick. Doing one without the other
    // would count that time twice or lose it.
    m_tDvrClock = RunningClock();
    m_dwClockTick = GetTickCount();
    const DbRecord& db = Record();
    if (db.Get(db::dst_mode) != 1 || !m_bModified) return;
    // Converts the stored day, counted from 0, to a calendar day for the checks and the
    // calculation below.
    const int month = db.Get(db::dst_end, kDstMonth), day = db.Get(db::dst_end, kDstDay) + 1;
    const int hour = db.Get(db::dst_end, kDstHour), minute = db.Get(db::dst_end, kDstMinute);
    // The year comes from the recorder's clock here, not from Year(), because the end is compared
    // with that clock.
    const int year = SetupWallFieldsOf(m_tDvrClock).year;
    // An end outside the calendar has no repeated interval to ask about.
    if (day > SetupMonthLength(year, month) || hour > 23 || minute > 59) return;
    const std::int64_t end = SetupWallSeconds(year, month, day, hour, minute, 0);
    // An offset of 1 hour 30 minutes gives 3600 + 1800 = 5400 seconds, the length by which the
    // clock is set back.
    const int offset = 3600 * db.Get(db::dst_offset_hours) + 60 * db.Get(db::dst_offset_minutes);
    if (!SetupIsInEndOverlap(m_tDvrClock, end, offset)) return;
    // Set before DoModal, whose message loop could bring control back here; a second call then
    // returns early instead of opening another box.
    m_bAsked = true;
    CSetupDstConfirmPopup box(m_pSetup, 255);
    g_dstQuestion = &box;
    const INT_PTR r = box.DoModal();
    // The box goes out of scope when this method returns, so the pointer must be cleared first.
    g_dstQuestion = nullptr;
    // OK stores 1; Cancel or any other way of ending the box stores 0.
    Record().Set(db::dst_end_overlap, BYTE(r == IDOK ? 1 : 0));
}

// Returns null when no question is open. The caller must not keep the pointer, since the box lives
// just for the length of its DoModal.
CWnd* CSetupDstSetupPage::RunningQuestion() {
    return g_dstQuestion;
}

BOOL CSetupDstSetupPage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // TRUE tells Windows the background is done, so it is not filled again over the bitmap.
    return TRUE;
}

// ---- the question

CSetupDstConfirmPopup::CSetupDstConfirmPopup(CWnd* pOwner, BYTE alpha)
    : CDialog(IDD_SETUP_DST_CONFIRM, pOwner), m_nAlpha(alpha) {}

// Builds the question box: two buttons, a centred line of text sized to its string, then the
// window's size, place and transparency.
BOOL CSetupDstConfirmPopup::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_MSGBOX_BG);
    CSkinTextButton* buttons[2] = {&m_btnOK, &m_btnCancel};
    const UINT ids[2] = {IDOK, IDCANCEL};
    const UINT texts[2] = {IDS_OK, IDS_CANCEL};
    const CRect rects[2] = {DstRect(50, 103, 100, 27), DstRect(158, 103, 100, 27)};
    for (int k = 0; k < 2; ++k) {
        CSkinTextButton& b = *buttons[k];
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rects[k], this, ids[k]);
        b.SetBitmap(IDB_MSGBOX_BUTTON);
        b.MoveWindow(rects[k].left, rects[k].top, rects[k].Width(), rects[k].Height());
        b.m_crCaption[0] = 0xFFFFFF;
        b.m_crCaption[1] = 0xFFFFFF;
        b.m_crCaption[2] = 0xFFFF00;
        b.m_crCaption[3] = 0xA6A6A6;
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(0, DstText(texts[k]), TRUE);
    }
    const CString text = DstText(IDS_FIRST_END_TIME);
    int w = 100;
    {
        CClientDC dc(this);
        // The text is measured in the dialog's font if it has one. The old font goes back before
        // the block ends, because the device context is released there.
        CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
        w = static_cast<int>(dc.GetTextExtent(text).cx * 1.2);
        if (old) dc.SelectObject(old);
    }
    // Bounds the padded width so that the label fits the 308-pixel box. A text 200 wide becomes
    // 240 and spans x = 34 to 274.
    w = std::clamp(w, 20, 300);
    const CRect rcText((309 - w) / 2, 45, (309 - w) / 2 + w, 65);
    m_lblText.Create("", WS_CHILD | WS_VISIBLE, rcText, this, IDC_DST_CONFIRM_TEXT);
    m_lblText.SetBitmap(0, IDB_MSGBOX_LINE2);
    m_lblText.SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, FALSE, TRUE, 9, "Arial Bold");
    m_lblText.SetText(text.c_str());
    // This call puts the box above other windows; MoveWindow sets position and size but leaves the
    // stacking order alone.
    SetWindowPos(wndTopMost, 0, 0, 308, 136, SWP_NOMOVE);
    MoveWindow(0, 0, 308, 136);
    // Centring uses the window's current size, so it has to follow the resizing.
    CenterWindow();
    SetWindowAlpha(m_hWnd, m_nAlpha);
    Invalidate(TRUE);
    return TRUE;
}

BOOL CSetupDstConfirmPopup::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 308, 136, FALSE, 0);
    return TRUE;
}

LRESULT CSetupDstConfirmPopup::OnNcHitTest(CPoint point) {
    // The default hit test runs first and its result is handed on, so SkinDragHitTest can take it
    // into account.
    return SkinDragHitTest(this, point, m_rcBack, CDialog::OnNcHitTest(point));
}
