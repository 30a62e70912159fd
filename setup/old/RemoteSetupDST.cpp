/*
 * Edits the daylight-saving rule of the record form in use and, in a second dialog, a yes/no flag.
 * OldDstFieldsOf picks a table of field pointers, so the same dialog code serves both record
 * layouts. In the rule dialog a list selection goes straight into the record; OnOK there only
 * checks the result and closes. The Day and Date forms share the stored month, hour and minute,
 * and ShowForm reloads the lists of the form it shows. While code fills the lists, m_bLoading
 * makes OnCommand ignore selection changes.
 */
#include "setup/old/RemoteSetupDST.h"

#include <iterator>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/SetupCalendar.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldDstCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr int kOldDstDrop = 200;

// A combo box's created height covers the closed part and its dropped list, hence 24 + 200.
#define OLD_DST_LIST(id, x, y) \
    { (id), CtlClass::ComboBox, {(x), (y), (x) + 80, (y) + 24 + kOldDstDrop}, 0, kOldDstCombo }

// PREV, the form list, the Day form's lists (start, end), the Date form's lists and the offset.
constexpr DlgControl kOldDstControls[] = {
    {IDOK, CtlClass::Button, {323, 254, 439, 278}, IDB_OLD_PREV, WS_VISIBLE | BS_PUSHBUTTON},
    OLD_DST_LIST(IDC_OLD_DST_FORM, 159, 45),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 0, 159, 77),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 1, 250, 77),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 2, 159, 109),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 3, 250, 109),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 4, 341, 109),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 5, 159, 141),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 6, 250, 141),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 7, 159, 173),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 8, 250, 173),
    OLD_DST_LIST(IDC_OLD_DST_DAY_FIRST + 9, 341, 173),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 0, 205, 77),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 1, 296, 77),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 2, 205, 109),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 3, 296, 109),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 4, 205, 141),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 5, 296, 141),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 6, 205, 173),
    OLD_DST_LIST(IDC_OLD_DST_DATE_FIRST + 7, 296, 173),
    OLD_DST_LIST(IDC_OLD_DST_OFFSET_HOUR, 159, 205),
    OLD_DST_LIST(IDC_OLD_DST_OFFSET_MINUTE, 250, 205),
};
#undef OLD_DST_LIST
// PREV and the form list, five lists for each of two Day rules, four for each of two Date rules,
// then the two offset lists: 22 entries.
static_assert(std::size(kOldDstControls) == 2 + 10 + 8 + 2);

// The pointers are positional, in the order OldDstFields declares them. All have the same type, so
// two swapped entries would still compile.
constexpr OldDstFields kOldDstLong = {
    &db2200::dst_flags,       &db2200::dst_form,          &db2200::dst_month, &db2200::dst_week,
    &db2200::dst_weekday,     &db2200::dst_day,           &db2200::dst_hour,  &db2200::dst_minute,
    &db2200::dst_offset_hour, &db2200::dst_offset_minute, &db2200::dst_year};
constexpr OldDstFields kOldDstShort = {
    &db1280::dst_flags,       &db1280::dst_form,          &db1280::dst_month, &db1280::dst_week,
    &db1280::dst_weekday,     &db1280::dst_day,           &db1280::dst_hour,  &db1280::dst_minute,
    &db1280::dst_offset_hour, &db1280::dst_offset_minute, &db1280::dst_year};

void OldDstFillMonths(CComboBox& cb) {
    OldFillCombo(cb, {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"});
}

void OldDstShow(CWnd& w, bool show) {
    w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

const OldDstFields& OldDstFieldsOf(bool longForm) {
    return longForm ? kOldDstLong : kOldDstShort;
}

// std::tm counts years from 1900 and months from 0, so a year expanded to 2024 goes in as 124.
// With tm_isdst at -1, mktime itself decides from the PC's time zone whether daylight saving
// applies at that moment.
std::time_t OldDstMoment(int yearByte, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = SetupExpandYear(yearByte) - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// With an offset of 3600, an end exactly 3600 seconds after the start is refused and one 7200
// seconds after it passes. An end before the start passes too, which is how a period running over
// the new year looks when both moments are in the same year.
bool OldDstRuleAccepted(std::time_t start, std::time_t end, int offsetSeconds) {
    return start != end && static_cast<long long>(end) - start != offsetSeconds;
}

// gmtime_r splits the value into calendar fields without a time zone, and mktime reads those
// fields as local time. On a PC one hour ahead of UTC, 43200 (12:00) becomes 39600, which that PC
// shows as 12:00.
std::time_t OldDstWallClockAsLocal(std::uint32_t wallClock) {
    const std::time_t w = static_cast<std::time_t>(wallClock);
    std::tm t{};
    gmtime_r(&w, &t);
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Both limits count: with the end at 10000 and an offset of 3600, times from 6400 to 10000 give
// true, while 6399 and 10001 give false.
bool OldDstInRepeatedHour(std::time_t now, std::time_t end, int offsetSeconds) {
    const long long d = static_cast<long long>(end) - now;
    return d >= 0 && d <= offsetSeconds;
}

int OldDstDayOfRule(int yearByte, int month, int week, int weekdayIndex) {
    // The list starts on Monday; the calendar counts from Sunday.
    const int wd = SetupWeekdayOfMondayIndex(weekdayIndex);
    if (wd < 0) return 0;
    return SetupDayOfNthWeekday(SetupExpandYear(yearByte), month, week, wd);
}

// The Date form moves these three shared lists 46 pixels to the right, from 159 to 205 and from
// 250 to 296; their heights on the page stay the same.
OldDstPlaces OldDstPlacesOf(int form) {
    if (form == 1) return {CPoint(205, 45), CPoint(205, 205), CPoint(296, 205)};
    return {CPoint(159, 45), CPoint(159, 205), CPoint(250, 205)};
}

CRemoteSetupDST::CRemoteSetupDST(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_DST, pParent, nModelKind, r2200, r1280) {
    m_bDragBody = true;
}

BOOL CRemoteSetupDST::PreTranslateMessage(MSG* pMsg) {
    // Neither Enter nor Escape closes the rule: only PREV does, once the rule passes.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// A negative index reads a field with a single value for the record; 0 and 1 pick the start or end
// entry of a per-rule field. Set follows the same convention.
int CRemoteSetupDST::Get(const DbU8* f, int i) const {
    return i < 0 ? Rec().Get(*f) : Rec().Get(*f, i);
}

void CRemoteSetupDST::Set(const DbU8* f, int i, int v) {
    if (i < 0)
        Rec().Set(*f, static_cast<std::uint8_t>(v));
    else
        Rec().Set(*f, i, static_cast<std::uint8_t>(v));
}

BOOL CRemoteSetupDST::OnInitDialog() {
    CDialog::OnInitDialog();
    // Raised before the lists are filled, so that a selection message arriving meanwhile cannot
    // write a half-loaded value into the record.
    m_bLoading = true;
    PlaceWindow(458, 281);
    CWnd* controls[std::size(kOldDstControls)] = {&m_btnPrev, &m_cbForm};
    // Entries 0 and 1 are PREV and the form list. From here the windows must follow the order of
    // kOldDstControls: Day lists of start then end, Date lists of start then end, and the offset;
    // otherwise a list would get another one's id and place.
    int k = 2;
    for (auto& rule : m_cbDay)
        for (CComboBox& cb : rule) controls[k++] = &cb;
    for (auto& rule : m_cbDate)
        for (CComboBox& cb : rule) controls[k++] = &cb;
    controls[k++] = &m_cbOffsetHour;
    controls[k++] = &m_cbOffsetMinute;
    CreateDlgControls(this, kOldDstControls, controls, OldSkinControl);
    const OldDstFields& f = OldDstFieldsOf(LongForm());
    const int year = SetupExpandYear(Get(f.year));
    // Month lengths depend on the stored year, since February has 29 days in a leap year. No list
    // here changes the year, so one table serves FillDays and OnCommand while the dialog is open.
    for (int m = 0; m < 12; ++m) m_monthDays[m] = SetupMonthLength(year, m);
    OldFillCombo(m_cbForm, {"Day", "Date"});
    for (int r = 0; r < 2; ++r) {
        OldDstFillMonths(m_cbDay[r][0]);
        OldFillCombo(m_cbDay[r][1], {"1ST", "2ND", "3RD", "LAST"});
        OldFillCombo(m_cbDay[r][2],
                     {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
        OldFillNumbers(m_cbDay[r][3], 0, 23, "%02d");
        OldFillNumbers(m_cbDay[r][4], 0, 59, "%02d");
        // The Date form's day list, column 1, is left out here because its length depends on the
        // month; ShowForm fills it through FillDays.
        OldDstFillMonths(m_cbDate[r][0]);
        OldFillNumbers(m_cbDate[r][2], 0, 23, "%02d");
        OldFillNumbers(m_cbDate[r][3], 0, 59, "%02d");
    }
    OldFillNumbers(m_cbOffsetHour, 0, 23, "%02d");
    OldFillNumbers(m_cbOffsetMinute, 0, 59, "%02d");
    OldSelect(m_cbOffsetHour, static_cast<unsigned>(Get(f.offsetHour)));
    OldSelect(m_cbOffsetMinute, static_cast<unsigned>(Get(f.offsetMinute)));
    const int form = Get(f.form);
    OldSelect(m_cbForm, static_cast<unsigned>(form));
    // A stored form other than 1 opens as the Day form.
    ShowForm(form == 1 ? 1 : 0);
    m_bLoading = false;
    return TRUE;
}

// Refills the day list to the length of the rule's stored month, so a new month must be in the
// record before the call. A month outside 0..11 gets 31 days. List entries count from 0 and days
// from 1: day 15 selects entry 14.
void CRemoteSetupDST::FillDays(int rule) {
    const OldDstFields& f = OldDstFieldsOf(LongForm());
    const int month = Get(f.month, rule);
    const int len = month >= 0 && month < 12 ? m_monthDays[month] : 31;
    OldFillNumbers(m_cbDate[rule][1], 1, len, "%02d");
    OldSelect(m_cbDate[rule][1], static_cast<unsigned>(Get(f.day, rule) - 1));
}

// Shows one form's lists, hides the other's and reloads the visible ones from the record, so a
// month, hour or minute changed in one form appears in the other.
void CRemoteSetupDST::ShowForm(int form) {
    m_nForm = form;
    SetBackground(form == 1 ? IDB_OLD_DST_DATE_BG : IDB_OLD_DST_DAY_BG);
    const OldDstFields& f = OldDstFieldsOf(LongForm());
    // The old state is restored at the end instead of cleared, because OnInitDialog calls this
    // while it is still loading and OnCommand calls it when nothing is.
    const bool wasLoading = m_bLoading;
    m_bLoading = true;
    for (int r = 0; r < 2; ++r) {
        for (CComboBox& cb : m_cbDay[r]) OldDstShow(cb, form == 0);
        for (CComboBox& cb : m_cbDate[r]) OldDstShow(cb, form == 1);
        if (form == 0) {
            OldSelect(m_cbDay[r][0], static_cast<unsigned>(Get(f.month, r)));
            OldSelect(m_cbDay[r][1], static_cast<unsigned>(Get(f.week, r)));
            OldSelect(m_cbDay[r][2], static_cast<unsigned>(Get(f.weekday, r)));
            OldSelect(m_cbDay[r][3], static_cast<unsigned>(Get(f.hour, r)));
            OldSelect(m_cbDay[r][4], static_cast<unsigned>(Get(f.minute, r)));
        } else {
            OldSelect(m_cbDate[r][0], static_cast<unsigned>(Get(f.month, r)));
            FillDays(r);
            OldSelect(m_cbDate[r][2], static_cast<unsigned>(Get(f.hour, r)));
            OldSelect(m_cbDate[r][3], static_cast<unsigned>(Get(f.minute, r)));
        }
    }
    m_bLoading = wasLoading;
    const OldDstPlaces p = OldDstPlacesOf(form);
    m_cbForm.MoveWindow(p.form.x, p.form.y, 80, 24);
    m_cbOffsetHour.MoveWindow(p.offsetHour.x, p.offsetHour.y, 80, 24);
    m_cbOffsetMinute.MoveWindow(p.offsetMinute.x, p.offsetMinute.y, 80, 24);
    // Covers the lists of both forms, which lie between x 159 and 421 and y 45 and 229, so the new
    // background is painted where lists were hidden or moved.
    const CRect area(21, 36, 433, 239);
    InvalidateRect(&area, TRUE);
}

BOOL CRemoteSetupDST::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != CBN_SELCHANGE) return COldSetupDialog::OnCommand(wParam, lParam);
    if (m_bLoading) return TRUE;
    const OldDstFields& f = OldDstFieldsOf(LongForm());
    auto sel = [](const CComboBox& cb) { return OldSelection(cb); };
    if (id == IDC_OLD_DST_FORM) {
        if (const int v = sel(m_cbForm); v >= 0) {
            Set(f.form, -1, v);
            ShowForm(v);
        }
        return TRUE;
    }
    if (id == IDC_OLD_DST_OFFSET_HOUR || id == IDC_OLD_DST_OFFSET_MINUTE) {
        const bool hour = id == IDC_OLD_DST_OFFSET_HOUR;
        if (const int v = sel(hour ? m_cbOffsetHour : m_cbOffsetMinute); v >= 0)
            Set(hour ? f.offsetHour : f.offsetMinute, -1, v);
        return TRUE;
    }
    // Ids run five to a rule: offset 7 is rule 7 / 5 = 1, the end, and column 7 % 5 = 2, its
    // weekday.
    if (id >= IDC_OLD_DST_DAY_FIRST && id < IDC_OLD_DST_DAY_FIRST + 10) {
        const int r = static_cast<int>(id - IDC_OLD_DST_DAY_FIRST) / 5,
                  k = static_cast<int>(id - IDC_OLD_DST_DAY_FIRST) % 5;
        const int v = sel(m_cbDay[r][k]);
        if (v < 0) return TRUE;
        // Same order as the columns of m_cbDay, because k indexes both.
        const DbU8* fields[5] = {f.month, f.week, f.weekday, f.hour, f.minute};
        Set(fields[k], r, v);
        // Month, week and weekday decide the date, so a change to one recomputes the stored day of
        // the month, which OnOK and the Date form read. Hour and minute leave it alone.
        if (k < 3) {
            // A rule value outside its list leaves no day to compute: the stored day stays.
            const int day = OldDstDayOfRule(Get(f.year), Get(f.month, r), Get(f.week, r), Get(f.weekday, r));
            if (day > 0) Set(f.day, r, day);
        }
        return TRUE;
    }
    if (id >= IDC_OLD_DST_DATE_FIRST && id < IDC_OLD_DST_DATE_FIRST + 8) {
        const int r = static_cast<int>(id - IDC_OLD_DST_DATE_FIRST) / 4,
                  k = static_cast<int>(id - IDC_OLD_DST_DATE_FIRST) % 4;
        const int v = sel(m_cbDate[r][k]);
        if (v < 0) return TRUE;
        if (k == 0) {
            // Checked before anything is stored: with day 31 stored, choosing APR is refused
            // because 30 < 31.
            if (m_monthDays[v] < Get(f.day, r)) {
                // The chosen day does not fit the new month: the list goes back to the stored month.
                m_bLoading = true;
                OldSelect(m_cbDate[r][0], static_cast<unsigned>(Get(f.month, r)));
                m_bLoading = false;
                return TRUE;
            }
            // The month is stored first because FillDays takes the list length from the record.
            Set(f.month, r, v);
            m_bLoading = true;
            FillDays(r);
            m_bLoading = false;
        } else if (k == 1) {
            Set(f.day, r, v + 1);
        } else {
            Set(k == 2 ? f.hour : f.minute, r, v);
        }
        return TRUE;
    }
    return TRUE;
}

// Both moments come from the stored fields in either form, and the offset is turned into seconds:
// 1 hour 30 minutes gives 5400. The lists have already written their values, so passing the check
// only closes the dialog.
void CRemoteSetupDST::OnOK() {
    const OldDstFields& f = OldDstFieldsOf(LongForm());
    const int y = Get(f.year);
    const std::time_t s = OldDstMoment(y, Get(f.month, 0), Get(f.day, 0), Get(f.hour, 0), Get(f.minute, 0));
    const std::time_t e = OldDstMoment(y, Get(f.month, 1), Get(f.day, 1), Get(f.hour, 1), Get(f.minute, 1));
    // A rule with no period, or one exactly as long as the offset, stays open for the user to change.
    if (!OldDstRuleAccepted(s, e, 3600 * Get(f.offsetHour) + 60 * Get(f.offsetMinute))) return;
    EndDialog(IDOK);
}

CRemoteSetupDSTTime::CRemoteSetupDSTTime(CWnd* pParent, int nModelKind, const DbRecord& r2200,
                                         const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_DST_TIME, pParent, nModelKind, r2200, r1280) {}

BOOL CRemoteSetupDSTTime::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(351, 121);
    SetBackground(IDB_OLD_DST_TIME_BG);
    static constexpr DlgControl kControls[] = {
        {IDOK, CtlClass::Button, {276, 94, 331, 118}, IDB_OLD_OK, WS_VISIBLE | BS_PUSHBUTTON},
        {IDC_OLD_DST_TIME_ANSWER, CtlClass::ComboBox, {189, 45, 316, 67 + kOldDstDrop}, 0, kOldDstCombo},
    };
    CreateDlgControls(this, kControls, {&m_btnOk, &m_cbAnswer}, OldSkinControl);
    OldFillCombo(m_cbAnswer, {"Yes", "No"});
    // Bit 3 of the flags (value 8) holds the answer: set selects entry 0, Yes, and clear selects
    // entry 1, No.
    m_cbAnswer.SetCurSel(Rec().Get(*OldDstFieldsOf(LongForm()).flags) & 8 ? 0 : 1);
    return TRUE;
}

// Keeps the lower three bits and puts the answer in bit 3: flags of 5 become 13 for Yes and stay 5
// for No. An empty selection counts as No.
void CRemoteSetupDSTTime::OnOK() {
    const DbU8& f = *OldDstFieldsOf(LongForm()).flags;
    const int yes = m_cbAnswer.GetCurSel() == 0 ? 1 : 0;
    Rec().Set(f, static_cast<std::uint8_t>((Rec().Get(f) & 7) | (yes << 3)));
    EndDialog(IDOK);
}
