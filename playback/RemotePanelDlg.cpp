/*
 * Runs the modal remote panel: a menu button opens a menu page, and the menus open one content
 * page at a time beside it. Free functions take the decisions from plain values, and the dialog
 * applies them to its windows. A request goes out through the host, and its answer comes back as a
 * window message to WindowProc, which opens the page that shows it. The arrays m_pMenu and m_pPage
 * hold the live windows; ForgetMenu and ForgetPage empty a slot, so a null slot means no such
 * window. The month and day records are guarded by m_m, as other threads may touch them.
 */
#include "playback/RemotePanelDlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "playback/ListPopupDlg.h"
#include "playback/MenuPageDlg.h"
#include "playback/SliderPopupDlg.h"
#include "platform/ui/Monitors.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The rectangles in the table below are in pixels inside this area, and centring, background and
// drag area use the same size.
constexpr int kPanelW = 618, kPanelH = 546;

// The rows stand in the order of the button list OnInitDialog passes to CreateDlgControls. The
// four menu ids must run on from IDC_PANEL_SEARCH in the order of PanelMenu, because OnCommand
// turns the id's distance from the first into the menu.
constexpr DlgControl kPanelControls[] = {
    {IDC_PANEL_SEARCH + 0, CtlClass::Button, {22, 1, 93, 66}, IDB_PANEL_SEARCH, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PANEL_SEARCH + 1, CtlClass::Button, {93, 1, 164, 66}, IDB_PANEL_BACKUP, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PANEL_SEARCH + 2, CtlClass::Button, {164, 1, 235, 66}, IDB_PANEL_LOG, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PANEL_SEARCH + 3, CtlClass::Button, {235, 1, 306, 66}, IDB_PANEL_INFO, WS_VISIBLE | BS_PUSHBUTTON},
    {IDOK, CtlClass::Button, {400, 516, 497, 538}, IDB_LOCALSETUP_BUTTON, BS_PUSHBUTTON},
    {IDC_PANEL_CANCEL,
     CtlClass::Button,
     {501, 516, 598, 538},
     IDB_LOCALSETUP_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PANEL_CLOSE, CtlClass::Button, {580, 12, 606, 38}, IDB_LOCALSETUP_CLOSE, WS_VISIBLE | BS_PUSHBUTTON},
};

// Rows are found by position, not by their first field, so they must stand in the order of the
// PanelPage values. The caption names the page in the notice OpenPage shows when it cannot be
// made.
constexpr PanelPageRow kPageRows[kPanelPages] = {
    {PanelPage::SearchTime, 224, IDS_DATE_TIME},
    {PanelPage::SearchEventList, 225, IDS_EVENT},
    {PanelPage::SearchCalendar, 226, IDS_CALENDAR},
    {PanelPage::SearchTimeLine, 227, IDS_CALENDAR},
    {PanelPage::SearchChannel, 981, IDS_SELECT_CHANNEL},
    {PanelPage::EventTime, 19976, IDS_EVENT},
    {PanelPage::IntervalSearch, 1026, IDS_EVENT},
    {PanelPage::BackupInterval, 228, IDS_DATE_TIME},
    {PanelPage::BackupEventList, 229, IDS_EVENT},
    {PanelPage::BackupChannel, 980, IDS_SELECT_CHANNEL},
    {PanelPage::BackupCalendar, 19981, IDS_CALENDAR},
    {PanelPage::BackupTimeRange, 19982, IDS_CALENDAR},
    {PanelPage::LogAll, 0, IDS_ALL},
    {PanelPage::LogPower, 0, IDS_POWER},
    {PanelPage::LogRecord, 0, IDS_RECORD},
    {PanelPage::LogOperation, 0, IDS_OPERATION},
    {PanelPage::LogClient, 0, IDS_CLIENT},
    {PanelPage::LogEvent, 0, IDS_EVENT},
    {PanelPage::LogArchive, 0, IDS_ARCHIVE},
    {PanelPage::SetupDetail, 997, IDS_ALL},
    {PanelPage::ScheduleDetail, 0, IDS_ALL},
    {PanelPage::RegionDetail, 19972, IDS_ALL},
    {PanelPage::ExLogAll, 10082, IDS_ALL},
    {PanelPage::ExLogPower, 10086, IDS_POWER},
    {PanelPage::ExLogRecord, 10087, IDS_RECORD},
    {PanelPage::ExLogOperation, 10085, IDS_OPERATION},
    {PanelPage::ExLogEvent, 10084, IDS_EVENT},
    {PanelPage::ExLogArchive, 10083, IDS_ARCHIVE},
    {PanelPage::ExSetupDetail, 997, IDS_ALL},
    {PanelPage::ExRegionDetail, 19972, IDS_ALL},
    {PanelPage::SystemInfo, 238, IDS_SYSTEM_INFO},
    {PanelPage::StatusInfo, 239, IDS_STATUS_INFO},
};

// Filled through RegisterPanelPage. A null entry means the page cannot be made, and OpenPage then
// tells the user so.
PanelPageFactory g_factories[kPanelPages] = {};

// Indexed by the log kind 0-6 that ShowLogPage takes, so kind 5 gives the Event page.
constexpr PanelPage kLogPages[7] = {PanelPage::LogAll,       PanelPage::LogPower,  PanelPage::LogRecord,
                                    PanelPage::LogOperation, PanelPage::LogClient, PanelPage::LogEvent,
                                    PanelPage::LogArchive};
// Entry 4 only holds the place so that 5 and 6 still give Event and Archive; ShowExtendedLogPage
// turns kind 4 away.
constexpr PanelPage kExLogPages[7] = {
    PanelPage::ExLogAll,   PanelPage::ExLogPower, PanelPage::ExLogRecord, PanelPage::ExLogOperation,
    PanelPage::ExLogPower, PanelPage::ExLogEvent, PanelPage::ExLogArchive};

int Idx(PanelMenu m) {
    return static_cast<int>(m);
}

}  // namespace

// ---- decisions ---------------------------------------------------------------------------------------

int PanelModelType(int productNumber) {
    // Several product numbers can share a type, as 5 and 8 both give 4. An unknown number counts
    // as type 1 instead of failing.
    switch (productNumber) {
        case 2:
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
        case 8:
            return 4;
        case 10:
            return 8;
        case 11:
            return 5;
        case 12:
            return 7;
        case 20:
            return 6;
        case 30:
            return 10;
        default:
            return 1;
    }
}

bool PanelOlderFirmware(int modelType, int major, int minor) {
    // Versions 0.9 and 1.0 of types 1 and 4 count as older, 1.1 does not; for the other types the
    // answer is false whatever the version.
    return (modelType == 1 || modelType == 4) && (major < 1 || (major == 1 && minor == 0));
}

PanelOpening DecidePanelOpening(const PanelOpenState& s) {
    PanelOpening o;
    // A play that was started from the log brings the user back to the Log menu. The fromLog flag
    // counts only while the origin is active.
    auto searchOrLog = [&] { return s.originActive && s.originFromLog ? PanelMenu::Log : PanelMenu::Search; };
    // The order of the branches is the rule: older firmware is settled before the search and
    // backup rights are looked at, and a preset time comes before a missing search right.
    if (s.olderFirmware) {
        if (s.transferOn) o.enabled[Idx(PanelMenu::Backup)] = false;
        o.menu = searchOrLog();
    } else if (s.withTime) {
        // A preset time leads straight to Backup; while a transfer is on, no menu is chosen.
        o.menu = s.transferOn ? PanelMenu::None : PanelMenu::Backup;
    } else if (!s.search) {
        o.enabled[Idx(PanelMenu::Search)] = o.enabled[Idx(PanelMenu::Log)] = o.enabled[Idx(PanelMenu::Info)] =
            false;
        // Without the search right Backup is the one menu left. A transfer already on rules that
        // out too, so there is nothing to show and the panel closes.
        if (s.transferOn)
            o.close = true;
        else
            o.menu = PanelMenu::Backup;
    } else {
        // Either a missing backup right or a transfer already on is enough to disable Backup.
        if (!s.backup || s.transferOn) o.enabled[Idx(PanelMenu::Backup)] = false;
        o.menu = searchOrLog();
    }
    return o;
}

PanelRightsChange DecideRightsChange(int change, bool transferOn, const bool menuOpen[kPanelMenus],
                                     bool originActive, bool originFromLog) {
    PanelRightsChange r;
    // Makes the button states follow the menus that are open, for a change that moves the panel to
    // no other menu.
    const auto statesFromMenus = [&] {
        r.setStates = true;
        for (int i = 0; i < kPanelMenus; ++i) r.state[i] = menuOpen[i] ? 1 : 0;
    };
    switch (change) {
        case 0:
            statesFromMenus();
            break;
        case 1:
            // Only Backup remains, the same outcome DecidePanelOpening gives without the search
            // right.
            r.enabled[Idx(PanelMenu::Search)] = r.enabled[Idx(PanelMenu::Log)] =
                r.enabled[Idx(PanelMenu::Info)] = false;
            if (transferOn)
                r.close = true;
            else
                r.menu = PanelMenu::Backup;
            break;
        case 2:
            r.enabled[Idx(PanelMenu::Backup)] = false;
            // With the Backup menu open the panel has to move to a menu that is still allowed.
            // With another menu open it can stay, and only the button states are set again.
            if (menuOpen[Idx(PanelMenu::Backup)])
                r.menu = originActive && originFromLog ? PanelMenu::Log : PanelMenu::Search;
            else
                statesFromMenus();
            break;
        default:
            break;
    }
    return r;
}

bool OriginStaysOnClose(bool singleMode, bool selectedScreenExists, bool selectedShowsRemotePlay) {
    // One true condition is enough to keep the origin. It goes only outside single mode, when the
    // selected screen exists and does not show the remote play.
    return singleMode || !selectedScreenExists || selectedShowsRemotePlay;
}

CRect ComputeRemotePanelRect(const RECT& wa) {
    // For a work area of 1920 by 1080 at 0,0 this gives x = (1920 - 618) / 2 = 651 and y = (1080 -
    // 546) / 2 = 267. A smaller area gives a negative offset, so the panel overhangs it on both
    // sides.
    const int x = wa.left + ((wa.right - wa.left) - kPanelW) / 2;
    const int y = wa.top + ((wa.bottom - wa.top) - kPanelH) / 2;
    return CRect(x, y, x + kPanelW, y + kPanelH);
}

// ---- helpers of the log pages ------------------------------------------------------------------------

CString FormatLogTime(long long t, int dateFormat) {
    // The seconds are read with gmtime_r, so the PC's time zone does not shift them. A negative
    // time counts as 0 and prints as 1970-01-01 00:00:00 in the default format.
    const std::time_t tt = static_cast<std::time_t>(t < 0 ? 0 : t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    CString s;
    // Format 1 puts the month first, 2 the day first, and any other value the year first.
    if (dateFormat == 1)
        s.Format("%02d-%02d-%04d %02d:%02d:%02d", mo, d, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else if (dateFormat == 2)
        s.Format("%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        s.Format("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return s;
}

CString FormatHourMinute(long long t) {
    // Clamped and read as in FormatLogTime, so both show the same hour for one time. The seconds
    // are cut, not rounded: 86399 gives 23:59.
    const std::time_t tt = static_cast<std::time_t>(t < 0 ? 0 : t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    CString s;
    s.Format("%02d:%02d", tm.tm_hour, tm.tm_min);
    return s;
}

int ClassifyLogDetailText(const CString& text) {
    std::string low = text.c_str();
    // The cast to unsigned char is needed for bytes above 0x7F, since std::tolower is undefined
    // for negative values other than EOF.
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low.empty()) return 0;
    // The whole text has to match, in any case of letters; a longer text that merely contains
    // these words gives 1.
    return low == "new log detail" ? 2 : 1;
}

CString FormatIpAddress(const BYTE b[4]) {
    CString s;
    if (b[0] || b[1] || b[2] || b[3]) s.Format(" %d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return s;
}

CString FormatIndex(int n) {
    CString s;
    // The index counts from 0 and the text from 1, so 0 gives " 1"; a negative index gives an
    // empty string.
    if (n >= 0) s.Format(" %d", n + 1);
    return s;
}

CString FormatChannelList(DWORD mask) {
    CString s;
    // Only the low 16 bits are listed. Mask 0x8005 gives "1 3 16 ", with the blank after the last
    // number kept.
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        CString one;
        one.Format("%d ", i + 1);
        s += one;
    }
    return s;
}

std::vector<std::vector<BYTE>> ParseExtendedLogRecords(const BYTE* buffer, int fill) {
    std::vector<std::vector<BYTE>> out;
    if (!buffer || fill <= 0) return out;
    // Only whole records count, so a part record at the end is dropped, and never more than
    // kPanelLogRecords are taken however large the fill.
    const int n = std::min(fill / kExtendedLogRecordSize, kPanelLogRecords);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const BYTE* r = buffer + static_cast<std::size_t>(i) * kExtendedLogRecordSize;
        std::vector<BYTE>& rec = out.emplace_back(r, r + kExtendedLogRecordSize);
        // The words at these five offsets arrive in network order and are rewritten in the
        // machine's order, in the copy and not in the caller's buffer. The other bytes stay as
        // received. Converting a record twice would swap them back on a little-endian machine.
        for (const int at : {0, 4, 8, 12, 28}) {
            const std::uint32_t v = bo::ReadBE32(rec.data() + at);
            std::memcpy(rec.data() + at, &v, 4);
        }
    }
    return out;
}

// ---- page slots ------------------------------------------------------------------------------------------

const PanelPageRow& PanelPageRowOf(PanelPage slot) {
    // An out-of-range slot is clamped to the nearest row, so the returned reference is valid for
    // any value. The two functions below ignore such a slot or give null instead.
    const int i = std::clamp(static_cast<int>(slot), 0, kPanelPages - 1);
    return kPageRows[i];
}

void RegisterPanelPage(PanelPage slot, PanelPageFactory factory) {
    const int i = static_cast<int>(slot);
    // A second registration for the same slot replaces the first; a slot out of range is ignored.
    if (i >= 0 && i < kPanelPages) g_factories[i] = factory;
}

PanelPageFactory PanelPageFactoryOf(PanelPage slot) {
    const int i = static_cast<int>(slot);
    return i >= 0 && i < kPanelPages ? g_factories[i] : nullptr;
}

CPanelPage::CPanelPage(CRemotePanelDlg* panel, PanelPage slot)
    : CDialog(PanelPageRowOf(slot).templateId, panel), m_pPanel(panel), m_slot(slot) {}

BOOL CPanelPage::Create() {
    // The style has to be set before Create, so that the page is made as a child of the panel and
    // not as a window of its own.
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(GetTemplateId(), m_pPanel);
}

BOOL CPanelPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // All pages take the same place beside the menu column, whatever size their template has. It
    // ends at 197 + 403 = 600 and 83 + 417 = 500, inside the panel.
    MoveWindow(197, 83, 403, 417);
    return TRUE;
}

void CPanelPage::PostNcDestroy() {
    // A page deletes itself when its window has gone, so it must be made with new. The slot is
    // emptied first, or the panel would keep a pointer to a deleted page.
    if (m_pPanel) m_pPanel->ForgetPage(this);
    delete this;
}

BOOL CPanelPage::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

// ---- the panel ---------------------------------------------------------------------------------------

CRemotePanelDlg::CRemotePanelDlg(int slot, IRemotePanelHost* host, CWnd* parent)
    : CDialog(IDD_REMOTE_PANEL, parent),
      m_nSlot(slot),
      m_pAnswer(static_cast<std::size_t>(kAnswerSize)),
      m_pHost(host) {
    // Without a host there is no connection to read, and RunModal later answers IDCANCEL without
    // showing anything.
    if (!m_pHost) return;
    m_conn = m_pHost->ConnInfo();
    m_nModelType = PanelModelType(m_conn.productNumber);
    m_bOlderFirmware = PanelOlderFirmware(m_nModelType, m_conn.major, m_conn.minor);
    const PlayOrigin o = m_pHost->GetPlayOrigin();
    // A play under way brings its own channels; otherwise all the recorder's channels are chosen.
    if (o.active)
        m_dwChannelMask = o.mask;
    else
        DefaultChannelMask();
}

CRemotePanelDlg::~CRemotePanelDlg() {
    // A panel never run modally may still hold children that would call back.
    if (IsWindow()) DestroyWindow();
}

void CRemotePanelDlg::DefaultChannelMask() {
    const int n = std::clamp(m_conn.channels, 0, 32);
    // 4 channels give 0x0000000F and none gives 0. 32 is handled apart because shifting a 32-bit
    // value by 32 is undefined.
    m_dwChannelMask = n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
}

int CRemotePanelDlg::RunModal() {
    if (!m_pHost) return IDCANCEL;
    return static_cast<int>(DoModal());
}

void CRemotePanelDlg::Close() {
    // Posted, so a page that calls this can finish its own handler before the windows are
    // destroyed. Without a window nothing happens.
    if (const HWND h = SafeHandle()) ::PostMessage(h, WM_CLOSE_WINDOW, 0, 0);
}

void CRemotePanelDlg::SetPresetTime(DWORD start, DWORD end) {
    // To take effect this must be set before the dialog is initialised, as OnInitDialog reads the
    // flag when it chooses the opening menu. OnDestroy clears it, so a preset serves one run.
    m_bPresetTime = 1;
    m_tPresetStart = start;
    m_tPresetEnd = end;
}

void CRemotePanelDlg::SetMonthRecords(const BYTE* records, int count) {
    // Bytes and count change under one lock, so MonthRecords cannot pair the bytes of one answer
    // with the count of another.
    std::lock_guard<std::mutex> g(m_m);
    if (!records || count <= 0) {
        m_pMonth.clear();
        m_nMonthCount = 0;
        return;
    }
    m_pMonth.assign(records, records + static_cast<std::size_t>(count) * kMonthRecordSize);
    m_nMonthCount = count;
}

void CRemotePanelDlg::SetDayRecords24(const BYTE* records, int count) {
    std::lock_guard<std::mutex> g(m_m);
    if (!records || count <= 0) return m_pDay24.clear();
    // The count is in records, not bytes. The records are copied, so the caller keeps its own
    // buffer.
    m_pDay24.assign(records, records + static_cast<std::size_t>(count) * kDay24Size);
}

void CRemotePanelDlg::SetDayRecords12(const BYTE* records, int count) {
    std::lock_guard<std::mutex> g(m_m);
    if (!records || count <= 0) return m_pDay12.clear();
    m_pDay12.assign(records, records + static_cast<std::size_t>(count) * kDay12Size);
}

std::vector<BYTE> CRemotePanelDlg::MonthRecords(int* count) const {
    std::lock_guard<std::mutex> g(m_m);
    if (count) *count = m_nMonthCount;
    // A copy leaves the function, made while the lock is held, so the caller can read it while the
    // original is being replaced.
    return m_pMonth;
}

std::vector<BYTE> CRemotePanelDlg::DayRecords(bool small, int* count) const {
    std::lock_guard<std::mutex> g(m_m);
    if (count) *count = m_nDayCount;
    return small ? m_pDay12 : m_pDay24;
}

namespace {
// Carries the size in wParam and the backup page's index in lParam.
constexpr UINT kRemotePanelTransferSizeMessage = WM_USER + 0x322;
}  // namespace

bool CRemotePanelDlg::OnTransferSize(DWORD sizeKB) {
    // Receive thread: the page takes the size on the user-interface thread.
    for (int p = 0; p < kBackupPages; ++p) {
        // The first open page in index order takes the size. When none is open the result is
        // false, which tells the caller that nobody took it.
        if (!m_bBackupPageOpen[p]) continue;
        {
            // The lock is released before the message is posted and covers just the two fields.
            std::lock_guard<std::mutex> g(m_m);
            m_nTransferSizeKB[p] = sizeKB;
            m_nLastSizePage = p;
        }
        if (const HWND h = SafeHandle())
            ::PostMessage(h, kRemotePanelTransferSizeMessage, static_cast<WPARAM>(sizeKB),
                          static_cast<LPARAM>(p));
        return true;
    }
    return false;
}

void CRemotePanelDlg::DeliverTransferSize(int page, DWORD sizeKB) {
    // The wait ends even when no page takes the size; otherwise SelectMenu would go on ignoring
    // the menu buttons.
    ClearWaiting();
    // Maps the backup page index to its slot by position; the last two indexes both lead to
    // BackupTimeRange.
    static constexpr PanelPage kSlots[kBackupPages] = {PanelPage::BackupInterval, PanelPage::BackupEventList,
                                                       PanelPage::BackupTimeRange,
                                                       PanelPage::BackupTimeRange};
    if (page < 0 || page >= kBackupPages || m_bClosing) return;
    // The page that was asked may have gone since: the answer is dropped.
    if (CPanelPage* p = Page(kSlots[page])) p->OnTransferSize(sizeKB);
}

void CRemotePanelDlg::UpdateOpenPages() {
    // These flags are derived from m_pPage, so this must run after each change to a slot.
    // OnTransferSize reads them on the receive thread instead of looking at the windows there.
    m_bEventListPage = Page(PanelPage::SearchEventList) != nullptr;
    m_bBackupEventPage = Page(PanelPage::BackupEventList) != nullptr;
    m_bBackupPageOpen[kIntervalPage] = Page(PanelPage::BackupInterval) != nullptr;
    m_bBackupPageOpen[kEventPage] = Page(PanelPage::BackupEventList) != nullptr;
    m_bBackupPageOpen[kTimeRangePage] = Page(PanelPage::BackupTimeRange) != nullptr;
}

BOOL CRemotePanelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_BG);
    CreateDlgControls(
        this, kPanelControls,
        {&m_btnMenu[0], &m_btnMenu[1], &m_btnMenu[2], &m_btnMenu[3], &m_btnOk, &m_btnCancel, &m_btnClose},
        SkinDlgControl);
    for (CSkinTextButton* b : {&m_btnOk, &m_btnCancel}) {
        b->SetCaptionFont(9, 0, 700, "Arial Bold");
        b->SetCaption(0, LoadResString(b == &m_btnOk ? IDS_OK : IDS_CANCEL), TRUE);
        const COLORREF colours[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
        std::copy(std::begin(colours), std::end(colours), b->m_crCaption);
    }
    // Skinning sized the buttons to their frames; the table holds their places.
    for (const DlgControl& row : kPanelControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    m_btnOk.ShowWindow(SW_HIDE);  // made for the dialog's default id, never shown
    if (m_pHost) {
        // With no parent the rectangle is the panel's own size, so centring puts it at 0,0.
        RECT wa{0, 0, kPanelW, kPanelH};
        if (CWnd* p = GetParent()) p->GetWindowRect(&wa);
        const CRect rc = ComputeRemotePanelRect(wa);
        MoveWindow(&rc);
        // From here on the host has a window to post answers to; OnDestroy takes the registration
        // back.
        m_pHost->RegisterWindow(PostTarget::RemotePanel, m_hWnd);
        // Read again because the connection may have changed since the constructor ran; the type
        // and firmware are worked out anew from it below.
        m_conn = m_pHost->ConnInfo();
    } else {
        MoveWindow(0, 0, kPanelW, kPanelH);
    }
    if (m_pHost && m_conn.present) {
        m_nModelType = PanelModelType(m_conn.productNumber);
        m_bOlderFirmware = PanelOlderFirmware(m_nModelType, m_conn.major, m_conn.minor);
        const PlayOrigin o = m_pHost->GetPlayOrigin();
        PanelOpenState s;
        s.modelType = m_nModelType;
        s.olderFirmware = m_bOlderFirmware;
        s.withTime = m_bPresetTime != 0;
        s.search = m_conn.search;
        s.backup = m_conn.backup;
        s.transferOn = m_conn.transferOn;
        s.originActive = o.active != 0;
        s.originFromLog = o.fromLog != 0;
        const PanelOpening open = DecidePanelOpening(s);
        ApplyEnabled(open.enabled);
        // Posted because the dialog is still being initialised; the close is then handled like any
        // other WM_CLOSE_WINDOW.
        if (open.close)
            PostMessage(WM_CLOSE_WINDOW);
        else if (open.menu != PanelMenu::None)
            SelectMenu(open.menu);
    }
    SetWindowAlpha(m_hWnd, m_pHost ? m_pHost->WindowAlpha() : 250);
    return TRUE;
}

void CRemotePanelDlg::OnDestroy() {
    if (m_pHost) {
        // The registration goes first, before the windows that would show an answer. The channel
        // mask is handed to the host because the panel's own copy ends with it.
        m_pHost->UnregisterWindow(m_hWnd);
        m_pHost->SetRemotePlayMask(m_dwChannelMask);
    }
    // Popups before pages, pages before menus: none may reach a page that has gone.
    ClosePopups();
    // Each page empties its own slot through ForgetPage during this loop. The array keeps its
    // length, so the walk goes on undisturbed.
    for (CPanelPage* p : m_pPage)
        if (p) p->DestroyWindow();
    for (CMenuPageDlg* m : m_pMenu)
        if (m) m->DestroyWindow();
    {
        // The setters may be called from another thread while the window goes, so the buffers are
        // cleared under their lock.
        std::lock_guard<std::mutex> g(m_m);
        m_pMonth.clear();
        m_pDay24.clear();
        m_pDay12.clear();
        m_nMonthCount = 0;
    }
    m_ExtendedLog.clear();
    m_pLogRecord.clear();
    m_pShortRecord.clear();
    m_bPresetTime = 0;
    m_tPresetStart = m_tPresetEnd = 0;
    CDialog::OnDestroy();
}

void CRemotePanelDlg::ApplyEnabled(const bool enabled[kPanelMenus]) {
    for (int i = 0; i < kPanelMenus; ++i) m_btnMenu[i].EnableButton(enabled[i] ? TRUE : FALSE);
}

namespace {
// Only the slot travels in wParam; the arguments do not fit in a message and wait in m_postedArgs.
constexpr UINT kRemotePanelOpenPageMessage = WM_USER + 0x321;
}  // namespace

void CRemotePanelDlg::PostOpenPage(PanelPage slot) {
    PostOpenPage(slot, PanelPageArgs{});
}

void CRemotePanelDlg::PostOpenPage(PanelPage slot, const PanelPageArgs& args) {
    // There is one place for the arguments, so the latest call decides them for any open message
    // still queued.
    m_postedArgs = args;
    if (const HWND h = SafeHandle())
        ::PostMessage(h, kRemotePanelOpenPageMessage, static_cast<WPARAM>(slot), 0);
}

LRESULT CRemotePanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kRemotePanelOpenPageMessage:
            // An open request still queued when the panel began to close is dropped, so no page is
            // made during the teardown.
            if (static_cast<int>(wParam) < kPanelPages && !m_bClosing) {
                // With ask set, the All log goes the same way as ShowLogPage(0), which may send a
                // request. The wait is therefore not cleared here, as it is after a plain open.
                if (m_postedArgs.ask && static_cast<PanelPage>(wParam) == PanelPage::LogAll) {
                    ShowLogPage(0);
                } else {
                    OpenPage(static_cast<PanelPage>(wParam), m_postedArgs);
                    ClearWaiting();
                }
            }
            return 0;
        case kRemotePanelTransferSizeMessage:
            DeliverTransferSize(static_cast<int>(lParam), static_cast<DWORD>(wParam));
            return 0;
        case WM_PLAY_MONTH_RESULT:
            OnPlayMonthResult();
            return 0;
        case WM_EVENT_INFO_RESULT:
            OnEventInfoResult();
            return 0;
        case WM_TRANS_MONTH_RESULT:
            OnTransMonthResult();
            return 0;
        case WM_PLAY_DAY_RESULT:
            OnPlayDayResult();
            return 0;
        case WM_TRANS_DAY_RESULT:
            OnTransDayResult();
            return 0;
        case WM_LOG_INFO_RESULT:
            OnLogInfoResult();
            return 0;
        // ShowSystemInfo opens its page without sending a request, so this message is only
        // consumed.
        case WM_SYSTEM_INFO_RESULT:
            return 0;
        case WM_STATUS_INFO_RESULT:
            OnStatusInfoResult();
            return 0;
        case WM_RIGHT_CHANGED:
            OnRightChanged(static_cast<int>(wParam));
            return 0;
        case WM_CLOSE_WINDOW:
            // A page that started a play, a rights change or the connection: the origin stays.
            if (!m_bClosing) {
                // Set before anything else, so that a second close does nothing and late pages and
                // sizes are dropped.
                m_bClosing = true;
                // An open password prompt gets the same message, so that it is not left standing
                // over a panel that is ending.
                if (m_pPasswordPrompt) m_pPasswordPrompt->PostMessage(WM_CLOSE_WINDOW);
                EndDialog(IDCANCEL);
            }
            return 0;
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CRemotePanelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        if (id >= IDC_PANEL_SEARCH && id < IDC_PANEL_SEARCH + kPanelMenus) {
            // ApplyEnabled sets the state tested here. A click on a disabled menu button is still
            // consumed, but opens nothing.
            if (m_btnMenu[id - IDC_PANEL_SEARCH].IsButtonEnabled())
                SelectMenu(static_cast<PanelMenu>(id - IDC_PANEL_SEARCH));
            return TRUE;
        }
        if (id == IDC_PANEL_CLOSE || id == IDC_PANEL_CANCEL) {
            OnCloseButton(id == IDC_PANEL_CANCEL);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) return TRUE;  // Enter and Escape never end the panel
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CRemotePanelDlg::OnCloseButton(bool cancel) {
    if (m_bClosing) return;
    // Only the Cancel button sends this, not the close button. It asks for no wait, since the
    // panel is about to go.
    if (cancel) SendPanelRequest(HeaderOnlyRequest(cmd::CAPA_CAL_CANCEL), false, false);
    // This is where closing by the user differs from WM_CLOSE_WINDOW, which leaves the origin
    // alone: here the host decides whether it stays.
    if (m_pHost && !m_pHost->OriginStaysOnClose()) m_pHost->ClearPlayOrigin();
    m_bClosing = true;
    EndDialog(IDCANCEL);
}

BOOL CRemotePanelDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

BOOL CRemotePanelDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kPanelW, kPanelH, TRUE, 0);
    // The waiting text is painted as part of the background, so a change of m_bWaiting shows only
    // after a repaint, which RefreshWaiting asks for.
    if (m_bWaiting) {
        LOGFONT lf{};
        GetSkinFont(GetFont(), &lf, 11);
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = pDC->SelectObject(&font);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(kPanelWaitColour);
        CRect rc(kPanelWaitRect);
        pDC->DrawText(LoadResString(IDS_DATA_SEARCHING), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The old font goes back before the local one is destroyed at the end of the block,
        // because GDI does not delete a font still selected in a device context.
        pDC->SelectObject(old);
    }
    return TRUE;
}

LRESULT CRemotePanelDlg::OnNcHitTest(CPoint point) {
    const LRESULT def = CDialog::OnNcHitTest(point);
    // Hit tests come with mouse movement as well as clicks, so moving the pointer onto the panel's
    // own surface is enough to close an open popup.
    if (def == HTCLIENT) ClosePopups();
    return SkinDragHitTest(this, point, CRect(0, 0, kPanelW, kPanelH), def);
}

// ---- menus -------------------------------------------------------------------------------------------

void CRemotePanelDlg::SelectMenu(PanelMenu menu) {
    const int m = Idx(menu);
    // The menus stay put while an answer is awaited, because the answer may choose its page by the
    // menu that is open, as OnEventInfoResult does.
    if (m < 0 || m >= kPanelMenus || m_bWaiting) return;
    if (menu == PanelMenu::Backup && !m_pMenu[m] && m_conn.present && !m_bOlderFirmware && !m_conn.backup) {
        // The rights allow no backup: another menu that exists, else Search, else the panel goes.
        if (!m_conn.search) {
            PostMessage(WM_CLOSE_WINDOW);
        } else {
            PanelMenu other = PanelMenu::Search;
            for (PanelMenu c : {PanelMenu::Search, PanelMenu::Log, PanelMenu::Info})
                if (m_pMenu[Idx(c)]) {
                    other = c;
                    break;
                }
            // The menu chosen here is never Backup, so the inner call cannot come back into this
            // branch.
            SelectMenu(other);
            return;
        }
    }
    for (int i = 0; i < kPanelMenus; ++i) m_btnMenu[i].SetState(i == m ? 1 : 0);
    // One menu exists at a time: the others are destroyed, not hidden, and are built anew when
    // they are next chosen.
    for (int i = 0; i < kPanelMenus; ++i)
        if (i != m && m_pMenu[i]) m_pMenu[i]->DestroyWindow();
    // A menu that is already open is just shown, which leaves the user's channel choice as it is;
    // the reset below belongs to a newly made menu.
    if (m_pMenu[m]) {
        m_pMenu[m]->ShowWindow(SW_SHOW);
        return;
    }
    // A new Search menu starts from the channels of the play under way, or from all of them.
    // Backup starts from all even during a play, and Log and Info leave the mask alone.
    if (menu == PanelMenu::Search) {
        const PlayOrigin o = m_pHost ? m_pHost->GetPlayOrigin() : PlayOrigin{};
        if (o.active)
            m_dwChannelMask = o.mask;
        else
            DefaultChannelMask();
    } else if (menu == PanelMenu::Backup) {
        DefaultChannelMask();
    }
    CMenuPageDlg* page = nullptr;
    switch (menu) {
        case PanelMenu::Search:
            page = new CSearchMenuDlg(this);
            break;
        case PanelMenu::Backup:
            page = new CBackupMenuDlg(this);
            break;
        case PanelMenu::Log:
            page = new CLogMenuDlg(this);
            break;
        default:
            page = new CInfoMenuDlg(this);
            break;
    }
    // The slot is filled before the window is made, so that whatever its initialisation sets off
    // already finds its menu open.
    m_pMenu[m] = page;
    if (!page->Create()) {
        m_pMenu[m] = nullptr;
        delete page;
        return;
    }
    // The slot is read again instead of the local pointer, as ForgetMenu may have emptied it while
    // the window was being made.
    if (m_pMenu[m]) m_pMenu[m]->ShowWindow(SW_SHOW);
}

void CRemotePanelDlg::ForgetMenu(const CMenuPageDlg* page) {
    // Only addresses are compared, so this can be called while the menu page is being torn down.
    for (auto& m : m_pMenu)
        if (m == page) m = nullptr;
}

// ---- pages -------------------------------------------------------------------------------------------

void CRemotePanelDlg::ForgetPage(const CPanelPage* page) {
    for (auto& p : m_pPage)
        if (p == page) p = nullptr;
    // The flags must follow at once, or OnTransferSize would accept a size for a page that has
    // gone.
    UpdateOpenPages();
}

void CRemotePanelDlg::ShowOnly(PanelPage slot) {
    // Popups go first, since the page that opened one may be among those destroyed next. A slot
    // out of range matches no page, so all of them go.
    ClosePopups();
    for (int i = 0; i < kPanelPages; ++i)
        if (i != static_cast<int>(slot) && m_pPage[i]) m_pPage[i]->DestroyWindow();
}

bool CRemotePanelDlg::PageAvailable(PanelPage slot) const {
    // True for an open page or one that can be made. It lets a caller find out without the notice
    // OpenPage would show.
    return Page(slot) || PanelPageFactoryOf(slot);
}

bool CRemotePanelDlg::OpenPage(PanelPage slot, const PanelPageArgs& args) {
    ShowOnly(slot);
    const int i = static_cast<int>(slot);
    if (i < 0 || i >= kPanelPages) return false;
    // The arguments reach only a page made here; one that is already open is shown as it stands.
    if (!m_pPage[i]) {
        const PanelPageFactory make = PanelPageFactoryOf(slot);
        if (!make) {
            // No answer will be shown for a page that cannot be made, so the wait ends before the
            // notice appears.
            ClearWaiting();
            if (m_pHost)
                m_pHost->ShowMessage(this, LoadResString(PanelPageRowOf(slot).caption) + " " +
                                               LoadResString(IDS_NOT_AVAILABLE_YET));
            return false;
        }
        CPanelPage* page = make(*this, args);
        if (!page) return false;
        m_pPage[i] = page;
        // Before it is made: a page that asks from its initialisation gets the answer however soon.
        UpdateOpenPages();
        if (!page->Create()) {
            // The slot and the flags are put right before the object is deleted, so that neither
            // refers to it afterwards.
            m_pPage[i] = nullptr;
            UpdateOpenPages();
            delete page;
            return false;
        }
    }
    // The page may have closed itself while it was being made or shown and so deleted itself. Only
    // the slot tells whether it is still there; the local pointer must not be used any more.
    if (m_pPage[i]) m_pPage[i]->ShowWindow(SW_SHOW);
    return m_pPage[i] != nullptr;
}

bool CRemotePanelDlg::SendPanelRequest(const PanelRequest& r, bool dropDays, bool wait) {
    // Each request asks the host to clear the previous answer; dropping the day records and
    // waiting are up to the caller.
    unsigned flags = kPanelClearAnswer;
    if (dropDays) flags |= kPanelDropDays;
    if (wait) flags |= kPanelWait;
    const bool sent = m_pHost && m_pHost->SendRequest(this, r, flags);
    // A request that did not go out gets no answer to end the wait, and the menu buttons would
    // stay without effect.
    if (!sent && wait) m_bWaiting = 0;
    // Repaints after either outcome, as the waiting text may have to appear or to go.
    RefreshWaiting();
    return sent;
}

void CRemotePanelDlg::ClearWaiting() {
    m_bWaiting = 0;
    RefreshWaiting();
}

void CRemotePanelDlg::RefreshWaiting() {
    if (IsWindow()) Invalidate();
}

void CRemotePanelDlg::RequestOrShow(PanelPage slot, int code, bool dropDays) {
    // An open page is shown again without asking the recorder. Otherwise the request goes out
    // first, and the page is opened by the handler of its answer, such as OnPlayMonthResult.
    if (Page(slot)) {
        ShowOnly(slot);
        OpenPage(slot);
        ClearWaiting();
        return;
    }
    // The previous page goes before the request is sent, so that it does not stay on view while
    // the answer is awaited.
    ShowOnly(slot);
    if (!PanelPageFactoryOf(slot)) {
        OpenPage(slot);  // says it is not available; nothing goes to the recorder
        return;
    }
    SendPanelRequest(HeaderOnlyRequest(code), dropDays, true);
}

void CRemotePanelDlg::ShowSearchTime() {
    OpenPage(PanelPage::SearchTime);
}

void CRemotePanelDlg::ShowSearchChannel() {
    OpenPage(PanelPage::SearchChannel);
}

void CRemotePanelDlg::ShowIntervalSearch() {
    OpenPage(PanelPage::IntervalSearch);
}

void CRemotePanelDlg::ShowBackupInterval() {
    OpenPage(PanelPage::BackupInterval);
}

void CRemotePanelDlg::ShowBackupChannel() {
    OpenPage(PanelPage::BackupChannel);
}

void CRemotePanelDlg::ShowEventSearch(bool backup) {
    const PanelPage list = backup ? PanelPage::BackupEventList : PanelPage::SearchEventList;
    // A list that is already open is shown again as it stands, and no request goes out.
    if (Page(list)) {
        OpenPage(list);
        ClearWaiting();
        return;
    }
    // For type 3, version 1.4 still asks for the list, while 1.5 and 2.0 open the event time page
    // first.
    const bool eventTime = m_nModelType == 3 && (m_conn.major > 1 || (m_conn.major == 1 && m_conn.minor > 4));
    if (eventTime) {
        OpenPage(PanelPage::EventTime);
        ClearWaiting();
        return;
    }
    // Unlike the month, log and status requests, this one also has the day records dropped.
    RequestOrShow(list, cmd::EVENT_INFO_REQ, true);
}

void CRemotePanelDlg::RequestPlayMonth() {
    RequestOrShow(PanelPage::SearchCalendar, cmd::PLAY_INFO_MONTH_REQ, false);
}

void CRemotePanelDlg::RequestTransMonth() {
    RequestOrShow(PanelPage::BackupCalendar, cmd::TRANS_INFO_MONTH_REQ, false);
}

void CRemotePanelDlg::ShowSearchTimeLine(int year, int month, int day) {
    ClearWaiting();
    PanelPageArgs a;
    a.year = year, a.month = month, a.day = day;
    // Opening the time line destroys the calendar, because OpenPage keeps one page. The date
    // therefore travels in the arguments.
    OpenPage(PanelPage::SearchTimeLine, a);
}

void CRemotePanelDlg::ShowBackupTimeRange(int year, int month, int day) {
    ClearWaiting();
    PanelPageArgs a;
    a.year = year, a.month = month, a.day = day;
    // As with the search time line, the calendar page is destroyed here and the date goes along in
    // the arguments.
    OpenPage(PanelPage::BackupTimeRange, a);
}

void CRemotePanelDlg::ShowLogPage(int kind) {
    if (kind < 0 || kind > 6) return;
    if (kind == 4 && m_nModelType == 6) return;  // no Client log there
    // The selected row belongs to the list of the previous kind and is dropped on a change; asking
    // for the same kind again keeps it.
    if (kind != m_nLogKind) m_nSelectedLog = -1;
    m_nLogKind = kind;
    if (kind == 0) {
        // After a play from the log the All page shows the connection's copy: nothing is asked.
        if (m_pHost && m_pHost->GetPlayOrigin().active && PanelPageFactoryOf(PanelPage::LogAll)) {
            ShowOnly(PanelPage::LogAll);
            OpenPage(PanelPage::LogAll);
            return;
        }
        RequestOrShow(PanelPage::LogAll, cmd::LOG_INFO_REQ, false);
        return;
    }
    // Kinds 1-6 open at once; only kind 0 can send a request.
    OpenPage(kLogPages[kind]);
}

void CRemotePanelDlg::ShowExtendedLogPage(int kind) {
    // Kind 4 is refused for every model, as the extended log has no Client page.
    if (kind < 0 || kind > 6 || kind == 4) return;
    OpenPage(kExLogPages[kind]);
}

void CRemotePanelDlg::RequestExtendedLog() {
    ShowOnly(PanelPage::ExLogAll);
    // Checked before sending: without a page to show the answer nothing is asked, and OpenPage
    // gives the notice.
    if (!PanelPageFactoryOf(PanelPage::ExLogAll)) {
        OpenPage(PanelPage::ExLogAll);
        return;
    }
    SendPanelRequest(HeaderOnlyRequest(cmd::LOG_DETAIL_INFO_REQ), false, true);
}

void CRemotePanelDlg::ShowSystemInfo() {
    OpenPage(PanelPage::SystemInfo);
}

void CRemotePanelDlg::ShowStatusInfo() {
    RequestOrShow(PanelPage::StatusInfo, cmd::STATUS_INFO_REQ, false);
}

// ---- answers -----------------------------------------------------------------------------------------

void CRemotePanelDlg::OnPlayMonthResult() {
    ClearWaiting();
    // The request went out because no calendar was open, so the page is normally made here and
    // finds the month records already stored.
    if (!Page(PanelPage::SearchCalendar)) OpenPage(PanelPage::SearchCalendar);
}

void CRemotePanelDlg::OnTransMonthResult() {
    ClearWaiting();
    if (!Page(PanelPage::BackupCalendar)) OpenPage(PanelPage::BackupCalendar);
}

void CRemotePanelDlg::OnEventInfoResult() {
    ClearWaiting();
    // One message serves both event lists, and the open menu decides which is meant. With neither
    // Search nor Backup open the answer is dropped.
    if (m_pMenu[Idx(PanelMenu::Search)])
        OpenPage(PanelPage::SearchEventList);
    else if (m_pMenu[Idx(PanelMenu::Backup)])
        OpenPage(PanelPage::BackupEventList);
}

void CRemotePanelDlg::OnPlayDayResult() {
    // The day the calendar asked for; without the calendar the answer has no page.
    if (Page(PanelPage::SearchCalendar)) ShowSearchTimeLine(m_nPickYear, m_nPickMonth, m_nPickDay);
}

void CRemotePanelDlg::OnTransDayResult() {
    if (Page(PanelPage::BackupCalendar)) ShowBackupTimeRange(m_nPickYear, m_nPickMonth, m_nPickDay);
}

void CRemotePanelDlg::OnLogInfoResult() {
    ClearWaiting();
    // Type 6 with the extended log has its own record layout and pages; any other recorder goes on
    // to the plain All page.
    if (m_nModelType == 6 && m_conn.extendedLog) {
        if (Page(PanelPage::ExLogAll)) {
            OpenPage(PanelPage::ExLogAll);
            return;
        }
        // The length is clamped so that the parser stays inside the buffer. The parsed records are
        // copies, so they outlive the wipe below, which also keeps the same answer from being read
        // a second time.
        m_ExtendedLog =
            ParseExtendedLogRecords(m_pAnswer.data(), std::clamp(m_nAnswerLen.load(), 0, kAnswerSize));
        if (m_pHost) m_pHost->SaveExtendedLog(m_ExtendedLog);
        std::memset(m_pAnswer.data(), 0, m_pAnswer.size());
        m_nAnswerLen = 0;
        // Opened last, so that the page finds m_ExtendedLog filled while it initialises.
        OpenPage(PanelPage::ExLogAll);
        return;
    }
    if (!Page(PanelPage::LogAll)) OpenPage(PanelPage::LogAll);
}

void CRemotePanelDlg::OnStatusInfoResult() {
    ClearWaiting();
    if (!Page(PanelPage::StatusInfo)) OpenPage(PanelPage::StatusInfo);
}

void CRemotePanelDlg::OnRightChanged(int change) {
    // Older firmware is left out here just as DecidePanelOpening opens its menus without looking
    // at the rights.
    if (m_bOlderFirmware || !m_pHost) return;
    // Has to come before the menu switch, because SelectMenu tests the backup and search rights in
    // m_conn.
    m_conn = m_pHost->ConnInfo();
    bool open[kPanelMenus];
    for (int i = 0; i < kPanelMenus; ++i) open[i] = m_pMenu[i] != nullptr;
    const PlayOrigin o = m_pHost->GetPlayOrigin();
    const PanelRightsChange r = DecideRightsChange(change, m_conn.transferOn, open, o.active, o.fromLog);
    ApplyEnabled(r.enabled);
    // The states are set only when the decision says so; otherwise SelectMenu sets them as it
    // switches.
    if (r.setStates)
        for (int i = 0; i < kPanelMenus; ++i) m_btnMenu[i].SetState(r.state[i]);
    // Returns at once, so that no menu is built for a panel about to close.
    if (r.close) {
        PostMessage(WM_CLOSE_WINDOW);
        return;
    }
    if (r.menu != PanelMenu::None) {
        // The switch goes whatever is asked now: the rights, not the user, moved the panel.
        m_bWaiting = 0;
        SelectMenu(r.menu);
    }
}

// ---- popups ------------------------------------------------------------------------------------------

void CRemotePanelDlg::ClosePopups() {
    if (CWnd* p = m_pPopup) {
        // The slot is emptied before the window is destroyed, so a call back into the panel during
        // the destruction finds no popup to close again.
        m_pPopup = nullptr;
        p->DestroyWindow();
    }
}

bool CRemotePanelDlg::ShowListPopup(CWnd* opener, int listId, const ListPopupItems& items, int firstEnabled,
                                    bool fourColumns) {
    // The old popup goes before the new one is made, which keeps the rule of one popup at a time.
    // If the new one cannot be opened the slot stays null and the result is false.
    ClosePopups();
    m_pPopup = OpenListPopup(this, opener, listId, items, firstEnabled, fourColumns);
    return m_pPopup != nullptr;
}

bool CRemotePanelDlg::ShowSliderPopup(CWnd* opener, int id, const SliderPopupItems& items) {
    ClosePopups();
    m_pPopup = OpenSliderPopup(this, opener, id, items);
    return m_pPopup != nullptr;
}

void CRemotePanelDlg::OnListPopupPick(CWnd* opener, int listId, int index) {
    // A negative index is no pick.
    if (index < 0 || !opener) return;
    // The opener is only compared by address with the open pages and never used itself, so a pick
    // for a page that has gone is dropped.
    for (CPanelPage* p : m_pPage)
        if (p && p == opener) return p->OnListPick(listId, index);
}

void CRemotePanelDlg::OnSliderPopupPick(CWnd* opener, int id, int v1, int v2, int v3) {
    if (!opener) return;
    // Same search as for a list pick; the three values go to the page as they come, without a
    // range check here.
    for (CPanelPage* p : m_pPage)
        if (p && p == opener) return p->OnSliderPick(id, v1, v2, v3);
}
