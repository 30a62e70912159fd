/*
 * Shows and edits the recorder's internet time settings and runs a clock in the chosen time zone.
 * ComputeSetupNtpFlags decides the layout, and the labels, lists and record fields follow from it;
 * popup answers and edits go straight into the record. StartClock asks for internet time; an
 * answer, a failure or a timeout ends in TakeTime, which converts to zone time, and OnTimer counts
 * on from there. A serial number and m_bQueryPending keep late answers out. In the tabbed layout
 * m_bCityShown decides what is painted, which popup answers apply and whether the clock text is
 * refreshed.
 */
#include "setup/display_system/SetupNtpSetupPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCalendar.h"
#include "setup/display_system/SetupTimeQuery.h"

namespace {

// Hours from UTC of zones 1..23; zone 24 is 9:30.
constexpr signed char kNtpZoneHours[23] = {0,  1,   2,   3,  4,  5,  6,  7,  8,  9,  10, 11,
                                           12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2};
// 9 * 3600 + 1800 seconds, kept apart because the table above holds whole hours.
constexpr int kNtpCstOffset = 34200;
// Left and right edges of zones 1..23 on the map.
constexpr short kNtpZoneEdges[23][2] = {
    {23, 43},   {31, 70},   {50, 84},   {61, 97},   {73, 106},  {86, 118},  {102, 135}, {117, 160},
    {117, 179}, {150, 190}, {171, 203}, {188, 205}, {201, 233}, {234, 244}, {245, 264}, {265, 281},
    {272, 296}, {289, 309}, {303, 326}, {320, 349}, {339, 362}, {342, 381}, {382, 391}};
constexpr char kNtpRfc868Name[] = "RFC868 (TCP)";
constexpr char kNtpSntpName[] = "SNTP";

CRect NtpRect(int x, int y, int w, int h) {
    return CRect(x, y, x + w, y + h);
}

// The start or end moment of a rule in the year, as wall-clock seconds; false when a field is outside
// its list.
bool NtpRuleMoment(int year, int month, int day, int hour, int minute, std::int64_t* out) {
    // Months count from 0 and days from 1. The month is tested first, so SetupMonthLength is not
    // asked about a month outside the year. On false, *out is left untouched.
    if (month < 0 || month > 11 || day < 1 || day > SetupMonthLength(year, month) || hour > 23 || minute > 59)
        return false;
    *out = SetupWallSeconds(year, month, day, hour, minute, 0);
    return true;
}

}  // namespace

// The two groups named here have the tabbed layout at every version, and may have the extended
// zones; other families get the tabs and the protocol choice by version. Extended zones and the
// protocol choice therefore never occur together.
SetupNtpFlags ComputeSetupNtpFlags(int family, BYTE major, BYTE minor) {
    const DbVersion v{major, minor};
    SetupNtpFlags f;
    const BYTE g = SetupGroupOf(family);
    if (g == kGroupP7000 || g == kGroupP6000) {
        f.ntpLayout = true;
        f.extendedZones = v.Above(4, 1);
    } else {
        f.ntpLayout = v.Above(2, 0);
        f.protocolChoice = v.Above(3, 4);
    }
    return f;
}

// Maps list positions to zone numbers. The extended list puts zone 24 (9:30) between zone 10
// (9:00) and zone 11 (10:00), so it has 25 entries and position no longer equals zone from entry
// 11 on.
std::vector<int> SetupNtpZoneList(bool extended) {
    std::vector<int> z;
    if (!extended) {
        for (int i = 0; i < 24; ++i) z.push_back(i);
        return z;
    }
    for (int i = 0; i <= 10; ++i) z.push_back(i);
    z.push_back(24);
    for (int i = 11; i <= 23; ++i) z.push_back(i);
    return z;
}

// Extended, index 11 gives zone 24, index 12 gives 11 and index 24 gives 23. An index outside the
// list gives -1, which callers must check before storing it.
int SetupNtpZoneOfIndex(int index, bool extended) {
    const std::vector<int> z = SetupNtpZoneList(extended);
    return index >= 0 && static_cast<std::size_t>(index) < z.size() ? z[static_cast<std::size_t>(index)] : -1;
}

// Zone 15 reads entry 14, -10 hours, and gives -36000. Zone 0 and unknown zones give 0.
int SetupNtpZoneOffset(int zone) {
    if (zone >= 1 && zone <= 23) return kNtpZoneHours[zone - 1] * 3600;
    return zone == 24 ? kNtpCstOffset : 0;
}

// Turns UTC seconds into the zone's wall clock, still counted as seconds. A rule or offset that
// does not pass its checks is ignored and standard time is returned.
std::int64_t SetupNtpZoneTime(std::int64_t t, int zone, const SetupNtpDst& d) {
    if (zone < 1 || zone > 24) return t;  // no zone: nothing added, no DST
    t += SetupNtpZoneOffset(zone);
    if (d.mode == 0) return t;
    if (d.offsetHours < 0 || d.offsetHours > 23 || d.offsetMinutes < 0 || d.offsetMinutes > 59) return t;
    // The year is taken after the zone offset, so the rule belongs to the local year: 31 December
    // 23:30 UTC in zone 2 (+1 hour) already uses the next year's dates.
    const int year = SetupWallFieldsOf(t).year;
    std::int64_t s = 0, e = 0;
    int startMonth = 0, endMonth = 0;
    // Mode 1 is the user's own rule in its date form: month, then the day stored from 0 (hence +
    // 1), hour and minute. Entries 1 and 2 are not used here.
    if (d.mode == 1) {
        startMonth = d.start[0];
        endMonth = d.end[0];
        if (!NtpRuleMoment(year, startMonth, d.start[3] + 1, d.start[4], d.start[5], &s) ||
            !NtpRuleMoment(year, endMonth, d.end[3] + 1, d.end[4], d.end[5], &e))
            return t;
    } else {
        // Preset p of the recorder's table: 12 bytes each behind the 4-byte header.
        const int p = d.mode - 2;
        if (p < 0 || p >= 100) return t;
        // Mode 2 is preset 0 at byte 4, mode 5 is preset 3 at byte 40. Bytes 0 to 4 of an entry
        // describe the start and 5 to 9 the end.
        const BYTE* r = d.presets.data() + 4 + 12 * p;
        startMonth = r[0];
        endMonth = r[5];
        // The preset rules name no fixed date, so the day is worked out for this year; 0 means
        // there is no such day.
        const int sd = SetupRuleToDay(year, r[0], r[1], r[2]), ed = SetupRuleToDay(year, r[5], r[6], r[7]);
        if (sd == 0 || ed == 0 || !NtpRuleMoment(year, r[0], sd, r[3], r[4], &s) ||
            !NtpRuleMoment(year, r[5], ed, r[8], r[9], &e))
            return t;
    }
    // When the start month lies after the end month, the period runs over New Year: with start
    // month 9 and end month 3, January counts because it is before the end and November because it
    // is after the start. Otherwise the range includes the start moment and excludes the end.
    const bool inDst = startMonth > endMonth ? (t < e || t >= s) : (s <= t && t < e);
    // The shift is hours and minutes together: 1 and 30 add 90 * 60 = 5400 seconds.
    return inDst ? t + (d.offsetHours * 60 + d.offsetMinutes) * 60 : t;
}

// Format 1 puts the month first, 2 the day first, and any other value the year first. Months come
// counted from 0, so each form adds 1.
CString SetupNtpFormatClock(std::int64_t wall, int dateFormat) {
    const SetupWallFields f = SetupWallFieldsOf(wall);
    char buf[64];
    if (dateFormat == 1)
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d  %02d:%02d:%02d", f.month + 1, f.day, f.year, f.hour,
                      f.minute, f.second);
    else if (dateFormat == 2)
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d  %02d:%02d:%02d", f.day, f.month + 1, f.year, f.hour,
                      f.minute, f.second);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d  %02d:%02d:%02d", f.year, f.month + 1, f.day, f.hour,
                      f.minute, f.second);
    return buf;
}

// The strip is as high as the map, 200, and its top must match where OnEraseBkgnd draws the map:
// 97 below the tabs, 73 without them. Zone 24 has no edges of its own and gives an empty
// rectangle.
CRect SetupNtpZoneRect(int zone, bool ntpLayout) {
    if (zone < 1 || zone > 23) return CRect();
    const int top = ntpLayout ? 97 : 73;
    return CRect(kNtpZoneEdges[zone - 1][0], top, kNtpZoneEdges[zone - 1][1], top + 200);
}

// The special cases come first, because zone 11 has a different picture in the extended set and
// would otherwise match the general range. The others follow IDB_NTP_MAP in zone order, so zone 5
// is IDB_NTP_MAP + 5. 0 means no picture, as for zone 24 without extended zones.
UINT SetupNtpZoneBitmap(int zone, bool extended) {
    if (extended && zone == 11) return IDB_NTP_ZONE_11_EXT;
    if (extended && zone == 24) return IDB_NTP_ZONE_CST;
    if (zone >= 1 && zone <= 23) return IDB_NTP_MAP + static_cast<UINT>(zone);
    return 0;
}

CSetupNtpSetupPage::CSetupNtpSetupPage() : CSetupPage(IDD_SETUP_NTP, {}, IDB_NTP_OLD_BG) {}

CSetupNtpSetupPage::~CSetupNtpSetupPage() = default;

CString CSetupNtpSetupPage::ZoneName(int zone) const {
    if (zone == 0) return LoadResString(m_flags.ntpLayout ? IDS_NONE : IDS_OFF);
    // The names have consecutive string ids: zone 24 is IDS_TIME_ZONE_01 + 23.
    if (zone >= 1 && zone <= 24) return LoadResString(IDS_TIME_ZONE_01 + static_cast<UINT>(zone - 1));
    return CString();
}

// Mode 2 exists only where the protocol can be chosen. The record may hold a value outside the
// range; the page then shows an empty mode and keeps the server rows hidden.
bool CSetupNtpSetupPage::ModeValid(int mode) const {
    return mode >= 0 && mode <= (m_flags.protocolChoice ? 2 : 1);
}

CString CSetupNtpSetupPage::ModeName(int mode) const {
    if (!ModeValid(mode)) return CString();
    if (mode == 0) return LoadResString(IDS_OFF);
    if (mode == 2) return kNtpSntpName;
    // Mode 1 is a plain "On" where there is nothing to choose, and the protocol's name where there
    // is.
    return m_flags.protocolChoice ? CString(kNtpRfc868Name) : LoadResString(IDS_ON);
}

CString CSetupNtpSetupPage::KindName(int kind) const {
    switch (kind) {
        case 0:
            return LoadResString(IDS_DEFAULT);
        case 1:
            return LoadResString(IDS_DOMAIN);
        case 2:
            return LoadResString(IDS_IP);
        default:
            return CString();
    }
}

// The two layouts keep the zone in different record fields. OnListPopupResult must write to the
// same one that is read here.
int CSetupNtpSetupPage::StoredZone() const {
    return m_flags.ntpLayout ? Record().Get(db::time_zone) : Record().Get(db::time_zone_old);
}

// Gathers the rule from the record being edited and the preset table from the setup window's
// facts, so the conversion itself needs neither.
SetupNtpDst CSetupNtpSetupPage::DstOfRecord() const {
    const DbRecord& db = Record();
    SetupNtpDst d;
    d.mode = db.Get(db::dst_mode);
    for (int i = 0; i < 6; ++i) {
        d.start[static_cast<std::size_t>(i)] = db.Get(db::dst_start, i);
        d.end[static_cast<std::size_t>(i)] = db.Get(db::dst_end, i);
    }
    d.offsetHours = db.Get(db::dst_offset_hours);
    d.offsetMinutes = db.Get(db::dst_offset_minutes);
    if (m_pSetup) d.presets = m_pSetup->m_facts.dstPresets;
    return d;
}

// Takes a position counted from 0 and adds 1 to get the zone, so TakeTime passes m_nZone - 1.
// Position -1 becomes zone 0, which leaves t unchanged.
std::int64_t CSetupNtpSetupPage::GetZoneTime(int nZonePos, std::int64_t t) const {
    return SetupNtpZoneTime(t, nZonePos + 1, DstOfRecord());
}

BOOL CSetupNtpSetupPage::OnInitDialog() {
    // The flags and the background have to be set before the base call, and all layout choices
    // below depend on them.
    if (m_pSetup) m_flags = ComputeSetupNtpFlags(m_pSetup->m_nFamily, m_pSetup->m_nMajor, m_pSetup->m_nMinor);
    if (m_flags.ntpLayout) m_nBackBitmap = IDB_NTP_TAB_OFF_BG;
    CSetupPage::OnInitDialog();
    m_bmpBackOff.LoadBitmap(IDB_NTP_TAB_OFF_BG);
    m_bmpBackOn.LoadBitmap(IDB_NTP_TAB_BG);
    m_bmpCity.LoadBitmap(IDB_NTP_CITY_BG);
    m_bmpMap.LoadBitmap(IDB_NTP_MAP);
    // A zone without a picture is skipped and its bitmap stays empty; OnEraseBkgnd makes the same
    // test before drawing.
    for (int z = 1; z <= 24; ++z)
        if (const UINT id = SetupNtpZoneBitmap(z, m_flags.extendedZones))
            m_bmpZone[static_cast<std::size_t>(z)].LoadBitmap(id);
    // 790 zone, 791 clock, 792 "NTP", 793 "Type", 794 "Time Server", 795 mode, 796 kind.
    const CRect two[7] = {NtpRect(50, 31, 300, 14), NtpRect(50, 54, 300, 14), NtpRect(10, 31, 120, 14),
                          NtpRect(10, 54, 120, 14), NtpRect(10, 77, 120, 14), NtpRect(170, 31, 180, 14),
                          NtpRect(170, 54, 180, 14)};
    const CRect old[2] = {NtpRect(50, 8, 300, 14), NtpRect(50, 31, 300, 14)};
    const UINT texts[3] = {IDS_NTP, IDS_TYPE, IDS_TIME_SERVER};
    for (int i = 0; i < 7; ++i) {
        CSetupCell& l = m_label[static_cast<std::size_t>(i)];
        // The older layout uses only the zone and the clock. The other five labels are still
        // created, in a dummy rectangle and without WS_VISIBLE, so that Label() finds every one of
        // them.
        const CRect rc = m_flags.ntpLayout ? two[i] : i < 2 ? old[i] : CRect(0, 0, 10, 10);
        l.Create("", WS_CHILD | SS_NOTIFY, rc, this, IDC_NTP_LABEL + static_cast<UINT>(i));
        l.SetBitmap(0, IDB_VALUE_LABEL);
        const bool value = i == 0 || i == 5 || i == 6;
        l.SetStyle(value ? RGB(0, 210, 230) : RGB(60, 60, 120), RGB(60, 60, 120), RGB(60, 60, 120), TRUE,
                   TRUE, 9, "Arial Bold");
        l.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        if (i >= 2 && i <= 4) l.SetText(LoadResString(texts[i - 2]).c_str());
    }
    m_edDomain.Create(WS_CHILD | ES_AUTOHSCROLL, NtpRect(170, 75, 190, 14), this, IDC_NTP_DOMAIN);
    // Matches the 32 bytes of the name field in the record.
    m_edDomain.SetLimitText(32);
    m_edDomain.SetTextColor(RGB(60, 60, 120));
    m_ip.Create(WS_CHILD, NtpRect(154, 74, 248, 19), this, IDC_NTP_IP);
    CSkinTextButton* tabs[2] = {&m_btnNtp, &m_btnCity};
    const UINT tabIds[2] = {IDC_NTP_TAB_NTP, IDC_NTP_TAB_CITY};
    const UINT tabStrips[2] = {IDB_TAB2_LEFT, IDB_TAB2_RIGHT};
    const UINT tabTexts[2] = {IDS_NTP, IDS_CITY};
    for (int k = 0; k < 2; ++k) {
        CSkinTextButton& b = *tabs[k];
        const CRect rc = NtpRect(2 + 200 * k, 0, 200, 24);
        b.Create("", WS_CHILD | BS_PUSHBUTTON, rc, this, tabIds[k]);
        b.SetBitmap(tabStrips[k]);
        b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        b.m_crCaption[0] = RGB(255, 255, 255);
        b.m_crCaption[1] = RGB(97, 184, 13);
        b.m_crCaption[2] = RGB(97, 184, 13);
        b.m_crCaption[3] = RGB(171, 174, 178);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(0, LoadResString(tabTexts[k]), TRUE);
    }
    // Set before StartClock, which starts nothing while the zone is outside 1 to 24.
    m_nZone = StoredZone();
    Label(790).SetText(ZoneName(m_nZone).c_str());
    if (m_flags.ntpLayout) {
        m_btnNtp.ShowWindow(SW_SHOW);
        m_btnCity.ShowWindow(SW_SHOW);
        m_bCityShown = 0;
        ShowNtpTab();
    } else {
        // The older layout has no tabs.
        m_btnNtp.ShowWindow(SW_HIDE);
        m_btnCity.ShowWindow(SW_HIDE);
        Label(790).ShowWindow(SW_SHOW);
        Label(791).ShowWindow(SW_SHOW);
    }
    const int mode = Record().Get(db::ntp_mode);
    // The City tab is reachable only with a valid mode other than Off; OnCommand applies the same
    // test to a click.
    m_btnCity.EnableButton(mode != 0 && ModeValid(mode));
    StartClock();
    // Five ticks a second keep the display close to the true change of second; OnTimer redraws
    // only when the second count has grown.
    SetTimer(kNtpClockTimer, 200);
    return TRUE;
}

void CSetupNtpSetupPage::ShowServerRows(bool shown) {
    const int sw = shown ? SW_SHOW : SW_HIDE;
    Label(793).ShowWindow(sw);
    Label(794).ShowWindow(sw);
    Label(796).ShowWindow(sw);
    // Hiding takes both entry controls along. Showing leaves them alone, because only
    // ShowServerField knows which one the kind needs, so callers call it next.
    if (!shown) {
        m_edDomain.ShowWindow(SW_HIDE);
        m_ip.ShowWindow(SW_HIDE);
    }
}

void CSetupNtpSetupPage::ShowNtpTab() {
    m_btnNtp.SetState(1);
    m_btnCity.SetState(0);
    // An open list belongs to a cell that is about to be hidden, and its answer would be read by
    // the rules of the other tab.
    if (m_pSetup) m_pSetup->ClosePopups();
    m_bCityShown = 0;
    Label(790).ShowWindow(SW_HIDE);
    Label(791).ShowWindow(SW_HIDE);
    Label(792).ShowWindow(SW_SHOW);
    Label(795).ShowWindow(SW_SHOW);
    const int mode = Record().Get(db::ntp_mode);
    Label(795).SetText(ModeName(mode).c_str());
    // With an empty or Off mode just the mode cell stays, so the user can still pick another one.
    if (mode != 0 && ModeValid(mode)) {
        Label(796).SetText(KindName(Record().Get(db::time_server_kind)).c_str());
        ShowServerRows(true);
        ShowServerField();
    } else {
        ShowServerRows(false);
    }
    Invalidate();
}

void CSetupNtpSetupPage::ShowCityTab() {
    m_btnNtp.SetState(0);
    m_btnCity.SetState(1);
    if (m_pSetup) m_pSetup->ClosePopups();
    m_bCityShown = 1;
    Label(790).ShowWindow(SW_SHOW);
    Label(791).ShowWindow(SW_SHOW);
    for (UINT id = 792; id <= 796; ++id) Label(id).ShowWindow(SW_HIDE);
    m_edDomain.ShowWindow(SW_HIDE);
    m_ip.ShowWindow(SW_HIDE);
    // The clock text is not updated while the NTP tab is up, so it may be stale by now.
    // m_bCityShown must already be set, or RefreshClock returns at once.
    RefreshClock();
    Invalidate();
}

// Fills and shows the entry control for the server kind found in the record, so a new kind must be
// stored before the call.
void CSetupNtpSetupPage::ShowServerField() {
    const DbRecord& db = Record();
    const int kind = db.Get(db::time_server_kind);
    // SetWindowText makes the edit control send EN_CHANGE at once. The flag stops OnCommand from
    // taking that for typing and writing the name back into the record.
    m_bLoadingDomain = true;
    switch (kind) {
        case 0:
            m_ip.ShowWindow(SW_HIDE);
            m_edDomain.SetWindowText(db.GetText(db::time_server_default).c_str());
            // The default server is shown for reading only; typing is allowed just for kind 1.
            m_edDomain.EnableWindow(FALSE);
            m_edDomain.ShowWindow(SW_SHOW);
            break;
        case 1:
            m_ip.ShowWindow(SW_HIDE);
            m_edDomain.SetWindowText(db.GetText(db::time_server_name).c_str());
            m_edDomain.EnableWindow(TRUE);
            m_edDomain.ShowWindow(SW_SHOW);
            m_edDomain.SetFocus();
            break;
        case 2:
            m_edDomain.ShowWindow(SW_HIDE);
            m_ip.ShowWindow(SW_SHOW);
            m_ip.SendMessage(IPM_SETADDRESS, 0,
                             MAKEIPADDRESS(db.Get(db::time_server_ip, 0), db.Get(db::time_server_ip, 1),
                                           db.Get(db::time_server_ip, 2), db.Get(db::time_server_ip, 3)));
            m_ip.SetFieldFocus(0);
            break;
        default:
            m_edDomain.SetWindowText("");
            break;
    }
    m_bLoadingDomain = false;
}

void CSetupNtpSetupPage::OpenList(UINT id) {
    CSetupCell& cell = Label(id);
    CString text;
    cell.GetWindowText(text);
    // Hidden cells open no list, which also leaves the zone as the only list on the City tab.
    if (!m_pSetup || !cell.IsWindowVisible()) return;
    // An empty cell opens nothing, except a zone or mode outside its list, which the user may still set.
    ListPopupRequest req;
    int item = 0;
    if (id == 790) {
        for (int z : SetupNtpZoneList(m_flags.extendedZones)) req.texts.push_back(ZoneName(z));
        req.nWidth = 350;
    } else if (id == 795) {
        const int n = m_flags.protocolChoice ? 3 : 2;
        for (int i = 0; i < n; ++i) req.texts.push_back(ModeName(i));
        req.nWidth = m_flags.protocolChoice ? 200 : 100;
        item = 1;
    } else if (id == 796) {
        if (text.IsEmpty()) return;
        const bool sntp = m_flags.protocolChoice && Record().Get(db::ntp_mode) == 2;
        // SNTP offers no default server, so its list starts at kind 1 and index 0 means "Domain".
        // OnListPopupResult adds the 1 back.
        for (int k = sntp ? 1 : 0; k < 3; ++k) req.texts.push_back(KindName(k));
        req.nWidth = 130;
        item = 2;
    } else {
        return;
    }
    RECT rc;
    cell.GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = cell.PressPoint().x;
    req.nAnchorY = cell.PressPoint().y;
    m_pSetup->OpenListPopup(this, item, req, FALSE);
}

void CSetupNtpSetupPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving() || nIndex < 0) return;
    DbRecord& db = Record();
    // On the NTP tab the answer is a mode (item 1) or a server kind (item 2). On the City tab and
    // in the older layout it is a zone, handled below.
    if (m_flags.ntpLayout && !m_bCityShown) {
        if (nItemType == 1) {
            if (!ModeValid(nIndex)) return;
            db.Set(db::ntp_mode, static_cast<BYTE>(nIndex));
            Label(795).SetText(ModeName(nIndex).c_str());
            if (nIndex != 0) {
                // Kind 0 is not available with SNTP, so it moves to the domain name. This has to
                // happen before the label and the entry control are filled from the record.
                if (m_flags.protocolChoice && nIndex == 2 && db.Get(db::time_server_kind) == 0)
                    db.Set(db::time_server_kind, BYTE(1));
                Label(796).SetText(KindName(db.Get(db::time_server_kind)).c_str());
                ShowServerRows(true);
                ShowServerField();
                m_btnCity.EnableButton(TRUE);
            } else {
                ShowServerRows(false);
                m_btnCity.EnableButton(FALSE);
            }
        } else if (nItemType == 2) {
            const bool sntp = m_flags.protocolChoice && db.Get(db::ntp_mode) == 2;
            const int kind = sntp ? nIndex + 1 : nIndex;
            // With SNTP, index 1 becomes kind 2 and index 2 would become 3, which is refused.
            if (kind > 2) return;
            db.Set(db::time_server_kind, static_cast<BYTE>(kind));
            Label(796).SetText(KindName(kind).c_str());
            ShowServerField();
        }
        // The whole page is repainted because the background differs between mode 0 and the
        // others.
        Invalidate();
        return;
    }
    const int zone = SetupNtpZoneOfIndex(nIndex, m_flags.extendedZones);
    // Refused before the cast to BYTE, which would turn -1 into 255.
    if (zone < 0) return;
    db.Set(m_flags.ntpLayout ? db::time_zone : db::time_zone_old, static_cast<BYTE>(zone));
    m_nZone = zone;
    Label(790).SetText(ZoneName(zone).c_str());
    StartClock();
    Invalidate();
}

// The clock restarts once the internet time is in; until then it shows nothing.
void CSetupNtpSetupPage::StartClock() {
    // A new serial makes the answer to any earlier query stale, for instance when the zone is
    // changed twice in quick succession.
    ++m_nQuerySerial;
    m_bClockOn = false;
    m_bQueryPending = false;
    KillTimer(kNtpQueryTimer);
    Label(791).SetText("");
    if (m_nZone < 1 || m_nZone > 24) return;
    m_bQueryPending = SetupStartTimeQuery(m_hWnd, WM_SETUP_NTP_TIME, m_nQuerySerial, SetupTimeServers());
    // If no query could be started, the PC's clock is used straight away instead of waiting for
    // the timer.
    if (!m_bQueryPending) {
        TakeTime(static_cast<std::int64_t>(ClockTime()), true);
        return;
    }
    // The page keeps its own limit too: a name look-up may hang past the worker's.
    SetTimer(kNtpQueryTimer, kTimeQueryLimitMs + 500);
}

// Ends the waiting, whatever the source of t, and starts the clock. fromPc only adds a mark to the
// text. Without a valid zone or a positive time the clock stays off and empty.
void CSetupNtpSetupPage::TakeTime(std::int64_t t, bool fromPc) {
    m_bQueryPending = false;
    KillTimer(kNtpQueryTimer);
    m_bClockFromPc = fromPc;
    const std::int64_t z = GetZoneTime(m_nZone - 1, t);
    if (m_nZone < 1 || m_nZone > 24 || z <= 0) {
        m_bClockOn = false;
        Label(791).SetText("");
        return;
    }
    // The base stays fixed and OnTimer adds the elapsed seconds to it, so late ticks do not add up
    // to an error.
    m_tClockBase = m_tClockShown = z;
    m_dwClockTick = GetTickCount() / 1000;
    m_nClockElapsed = 0;
    m_bClockOn = true;
    RefreshClock();
}

void CSetupNtpSetupPage::RefreshClock() {
    if (!m_bClockOn) return;
    // The label is hidden on the NTP tab; the time itself keeps counting in OnTimer.
    if (m_flags.ntpLayout && !m_bCityShown) return;
    CString text = SetupNtpFormatClock(m_tClockShown, Record().Get(db::date_format));
    if (m_bClockFromPc) text += CString("  ") + LoadResString(IDS_NTP_PC_CLOCK_MARK);
    Label(791).SetText(text.c_str());
}

LRESULT CSetupNtpSetupPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_NTP_TIME) {
        // Only the answer to the latest question counts; a late one is dropped.
        if (wParam == m_nQuerySerial && m_bQueryPending) {
            const std::int64_t r = static_cast<std::int64_t>(lParam);
            // A negative value reports that the query failed, and the PC's clock takes over.
            if (r >= 0)
                TakeTime(r, false);
            else
                TakeTime(static_cast<std::int64_t>(ClockTime()), true);
        }
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}

void CSetupNtpSetupPage::OnTimer(UINT_PTR id) {
    if (id == kNtpQueryTimer) {
        // Windows timers repeat, so this one is stopped to act only once.
        KillTimer(kNtpQueryTimer);
        if (m_bQueryPending) {
            ++m_nQuerySerial;  // the worker's answer, if it still comes, is late
            TakeTime(static_cast<std::int64_t>(ClockTime()), true);
        }
        return;
    }
    if (id != kNtpClockTimer) return;
    if (m_nZone <= 0 || !m_bClockOn) return;
    const DWORD e = GetTickCount() / 1000 - m_dwClockTick;
    // A delayed tick catches up in one step: if e goes from 3 to 6, the clock shows base + 6.
    if (e > m_nClockElapsed) {
        m_tClockShown = m_tClockBase + e;
        RefreshClock();
        m_nClockElapsed = e;
    }
}

void CSetupNtpSetupPage::OnClose() {
    KillTimer(kNtpClockTimer);
    KillTimer(kNtpQueryTimer);
    DestroyWindow();
}

BOOL CSetupNtpSetupPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (Leaving()) return TRUE;
    if (code == BN_CLICKED && id == IDC_NTP_TAB_NTP && m_flags.ntpLayout) {
        ShowNtpTab();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_NTP_TAB_CITY && m_flags.ntpLayout) {
        const int mode = Record().Get(db::ntp_mode);
        if (mode != 0 && ModeValid(mode)) ShowCityTab();
        return TRUE;
    }
    // Code 0 is the click notice of a static control, which the labels send because they have
    // SS_NOTIFY.
    if (code == 0 && (id == 790 || id == 795 || id == 796)) {
        OpenList(id);
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_NTP_DOMAIN) {
        // The same edit box shows the default server under kind 0, so only text entered under kind
        // 1 may reach the name field.
        if (!m_bLoadingDomain && Record().Get(db::time_server_kind) == 1) {
            CString text;
            m_edDomain.GetWindowText(text);
            // The whole field is cleared, then the name goes in (32 characters fill it unterminated).
            if (BYTE* f = Record().Span(db::time_server_name.f)) {
                // Clearing first removes the tail of a longer old name: "abc" leaves 3 characters
                // and 29 zero bytes.
                std::memset(f, 0, 32);
                std::memcpy(f, text.c_str(), std::min<std::size_t>(32, std::strlen(text.c_str())));
            }
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSetupNtpSetupPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_NTP_IP && hdr->code == IPN_FIELDCHANGED) {
        BYTE b[4];
        m_ip.GetAddress(b[0], b[1], b[2], b[3]);
        // A change in one field rewrites all four bytes of the address.
        for (int i = 0; i < 4; ++i) Record().Set(db::time_server_ip, i, b[i]);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CSetupPage::OnNotify(wParam, lParam, pResult);
}

BOOL CSetupNtpSetupPage::OnEraseBkgnd(CDC* pDC) {
    const bool ext = m_flags.extendedZones;
    if (!m_flags.ntpLayout) {
        DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
        DrawSkinBitmap(pDC, m_bmpMap, 13, 73, 393, 273, TRUE, 0);
    } else if (!m_bCityShown) {
        const int mode = Record().Get(db::ntp_mode);
        DrawSkinBitmap(pDC, mode == 0 ? m_bmpBackOff : m_bmpBackOn, 0, 0, 403, 417, TRUE, 0);
        // The NTP tab has no map, so it is done before the zone highlight.
        return TRUE;
    } else {
        DrawSkinBitmap(pDC, m_bmpCity, 0, 0, 403, 417, TRUE, 0);
        DrawSkinBitmap(pDC, m_bmpMap, 13, 97, 393, 297, TRUE, 0);
    }
    // A zone outside the table, or one without a place on the map, draws no highlight.
    const int z = m_nZone;
    // Zone 24 borrows the strip of zone 11, 171 to 203 across, but keeps its own picture. Without
    // extended zones its rectangle is empty and nothing is drawn.
    const CRect rc = SetupNtpZoneRect(ext && z == 24 ? 11 : z, m_flags.ntpLayout);
    if (z >= 1 && z <= 24 && !rc.IsRectEmpty() && SetupNtpZoneBitmap(z, ext))
        DrawSkinBitmap(pDC, m_bmpZone[static_cast<std::size_t>(z)], rc.left, rc.top, rc.right, rc.bottom,
                       TRUE, 0);
    return TRUE;
}
