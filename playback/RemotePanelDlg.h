// The remote panel of one connection: four menus across its top, one menu page at the left and one work
// page at a time at the right, the answer store the connection's receive thread fills, and the state
// its pages share (model type, channel mask, waiting flag, preset time range). It runs modally inside
// the connection's OpenRemotePanel and reaches the connection only through its host, by slot and
// generation.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Wnd.h"
#include "playback/PanelRequests.h"
#include "playback/PopupOwner.h"
#include "protocol/ConnMessages.h"
#include "protocol/RemotePanel.h"
#include "protocol/conn/SearchState.h"
#include "records/Search.h"
#include "ui/SkinButton.h"
#include "ui/PictureHolder.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_REMOTE_PANEL = 219;
inline constexpr UINT IDC_PANEL_SEARCH = 430;  // 430-433: Search, Backup, Log, Info
inline constexpr UINT IDC_PANEL_CLOSE = 435;
inline constexpr UINT IDC_PANEL_CANCEL = 436;

// ---- what the panel decides by itself -----------------------------------------------------------------

// The model type from the login answer's product number; the panel's pages switch on its groups
// {1, 4, 8, 10}, {2}, {3}, {5, 7} and {6}.
int PanelModelType(int productNumber);
// Older firmware of model types 1 and 4 (before 1.1): the account byte, not the rights, decides.
bool PanelOlderFirmware(int modelType, int major, int minor);

enum class PanelMenu : int { None = -1, Search = 0, Backup, Log, Info };
inline constexpr int kPanelMenus = 4;

struct PanelOpenState {
    int modelType = 1;
    bool olderFirmware = false;
    bool withTime = false;
    bool search = true, backup = true;
    bool transferOn = false;
    bool originActive = false, originFromLog = false;
};
struct PanelOpening {
    PanelMenu menu = PanelMenu::None;
    bool enabled[kPanelMenus] = {true, true, true, true};
    bool close = false;  // WM_CLOSE to itself
};
PanelOpening DecidePanelOpening(const PanelOpenState& s);

// WM_RIGHT_CHANGED (0 both rights, 1 backup only, 2 search only) on the rights path.
struct PanelRightsChange {
    bool enabled[kPanelMenus] = {true, true, true, true};
    int state[kPanelMenus] = {0, 0, 0, 0};  // button states where `setStates`
    bool setStates = false;
    PanelMenu menu = PanelMenu::None;  // a menu to switch to
    bool close = false;
};
PanelRightsChange DecideRightsChange(int change, bool transferOn, const bool menuOpen[kPanelMenus],
                                     bool originActive, bool originFromLog);

// Close and Cancel keep the origin while its play is on the screen that would show it (Multi mode's
// selected screen showing remote play, or Single mode).
bool OriginStaysOnClose(bool singleMode, bool selectedScreenExists, bool selectedShowsRemotePlay);

// Where the panel lies on a work area: 618 x 546, centred.
CRect ComputeRemotePanelRect(const RECT& workArea);
inline constexpr RECT kPanelWaitRect = {194, 78, 603, 501};
inline constexpr COLORREF kPanelWaitColour = 0xD7D700;

// ---- the log and info pages' helpers ---------------------------------------------------------------
CString FormatLogTime(long long t, int dateFormat);
CString FormatHourMinute(long long t);
int ClassifyLogDetailText(const CString& text);
CString FormatIpAddress(const BYTE bytes[4]);
CString FormatIndex(int n);
CString FormatChannelList(DWORD mask);

// The extended log answer (608-byte records): at most 5000 records, five words converted to host order.
inline constexpr int kExtendedLogRecordSize = 608, kPanelLogRecords = 5000;
std::vector<std::vector<BYTE>> ParseExtendedLogRecords(const BYTE* buffer, int fill);

// ---- work pages ------------------------------------------------------------------------------------

// One slot per work page; ShowOnly keeps the page of one slot and destroys the others.
enum class PanelPage : int {
    SearchTime,
    SearchEventList,
    SearchCalendar,
    SearchTimeLine,
    SearchChannel,
    EventTime,
    IntervalSearch,
    BackupInterval,
    BackupEventList,
    BackupChannel,
    BackupCalendar,
    BackupTimeRange,
    LogAll,
    LogPower,
    LogRecord,
    LogOperation,
    LogClient,
    LogEvent,
    LogArchive,
    SetupDetail,
    ScheduleDetail,
    RegionDetail,
    ExLogAll,
    ExLogPower,
    ExLogRecord,
    ExLogOperation,
    ExLogEvent,
    ExLogArchive,
    ExSetupDetail,
    ExRegionDetail,
    SystemInfo,
    StatusInfo,
    Count
};
inline constexpr int kPanelPages = static_cast<int>(PanelPage::Count);

// The slot's row: its template and the caption a missing page is named by.
struct PanelPageRow {
    PanelPage slot;
    UINT templateId;
    UINT caption;  // IDS_
};
const PanelPageRow& PanelPageRowOf(PanelPage slot);

class CRemotePanelDlg;

// A work page: a child of the panel at (197, 83), 403 x 417; it forgets its slot when it goes.
class CPanelPage : public CDialog, public CSkinPainter {
public:
    CPanelPage(CRemotePanelDlg* panel, PanelPage slot);
    BOOL Create();
    PanelPage Slot() const { return m_slot; }
    // Picks of the popups the page opened.
    virtual void OnListPick(int /*listId*/, int /*index*/) {}
    virtual void OnSliderPick(int /*id*/, int /*v1*/, int /*v2*/, int /*v3*/) {}
    // A backup page's size answer (KB), on the user-interface thread.
    virtual void OnTransferSize(DWORD /*sizeKB*/) {}
    CRemotePanelDlg* Panel() const { return m_pPanel; }

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    CRemotePanelDlg* m_pPanel;
    PanelPage m_slot;
};

// What an opener hands a page's constructor (the day of a time line, the record of a detail page).
struct PanelPageArgs {
    int year = 0, month = 0, day = 0;
    CWnd* source = nullptr;
    int record = -1, option = 0;
    int sourcePage = 0;  // the list page a detail page returns to
    bool ask = false;    // the All log page: asked of the recorder again, as its menu entry does
};
// Each page's folder registers its page; a slot without one is "not available yet".
using PanelPageFactory = CPanelPage* (*)(CRemotePanelDlg& panel, const PanelPageArgs& args);
void RegisterPanelPage(PanelPage slot, PanelPageFactory factory);
PanelPageFactory PanelPageFactoryOf(PanelPage slot);

// ---- the host ----------------------------------------------------------------------------------------

// What the panel reads of its connection, as it stands when asked.
struct PanelConnInfo {
    bool present = false;  // the connection of the panel's slot and generation is there, logged in
    int family = 0, productNumber = 0, major = 0, minor = 0, channels = 0;
    int account = 0;    // the login answer's account byte
    int userIndex = 0;  // the logged-in user's index
    bool search = true, backup = true, transferOn = false, archiveLog = false, extendedLog = false;
    bool productV11 = false;  // plays of events run to no end
};

// The screens as a play from the panel finds them.
struct PanelScreens {
    bool singleMode = false;   // no Play from the pages
    bool connPlaying = false;  // the connection shows live or remote play already
    bool anyIdle = true;       // one of the 16 screens shows nothing
    int currentScreen = 0;     // view x 4 + the view's selected screen - 1
};

// What the system page shows of the connection: the kept login answer, its version words in host
// order, the site.
struct PanelSystemInfo {
    bool present = false;
    std::vector<BYTE> hello;
    std::array<DWORD, 20> firmVer{};
    CString siteKey, name;
    int port = 0;
};

class IRemotePanelHost {
public:
    virtual ~IRemotePanelHost() = default;
    virtual PanelConnInfo ConnInfo() const = 0;
    virtual PlayOrigin GetPlayOrigin() const = 0;
    virtual void ClearPlayOrigin() = 0;
    virtual ConnSearchState::OriginAnswers OriginAnswers() const = 0;
    // The request through the connection of the panel's slot and generation; false when it went nowhere.
    virtual bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) = 0;
    virtual bool OriginStaysOnClose() const = 0;
    virtual void SetRemotePlayMask(DWORD mask) = 0;
    virtual void RegisterWindow(PostTarget target, HWND hWnd) = 0;
    virtual void UnregisterWindow(HWND hWnd) = 0;
    // A one-line box over the panel.
    virtual void ShowMessage(CWnd* parent, const CString& text) = 0;
    virtual PanelScreens PlayScreens() const = 0;
    // The origin a play from a page leaves, with snapshots of the connection's answers and the event
    // list's page; the two words of the event played.
    virtual void SetPlayOrigin(const PlayOrigin& origin, int eventPage, int eventLastPage) = 0;
    virtual void SetEventWords(DWORD w0, DWORD w1) = 0;
    // The event list's kind and row, for the screen the play it asked for lands on.
    virtual void SetPlayEventIndex(int /*kind*/, int /*row*/) {}
    // A notice of the panel's slot to the main window (WM_ERROR_NOTICE of `kind`, detail 0).
    virtual void PostErrorNotice(int kind) = 0;
    virtual int DateFormat() const = 0;
    // The typed text against the recorder's archive password, in constant time.
    virtual bool ArchivePasswordMatches(const char* typed) const = 0;
    // The parsed extended log, kept by the connection for a reopened panel.
    virtual void SaveExtendedLog(const std::vector<std::vector<BYTE>>& records) = 0;
    // The connection's copy of the last 256-byte or short log (by record size), for a panel that shows
    // the log again after a play from it.
    virtual void SaveLogCache(int /*recordSize*/, const std::vector<std::vector<BYTE>>& /*blocks*/) {}
    virtual std::vector<std::vector<BYTE>> LogCache(int /*recordSize*/) const { return {}; }
    virtual PanelSystemInfo SystemInfo() const { return {}; }
    // The save root's Log folder, where a printout goes as a PDF file when there is no printer; empty:
    // nowhere.
    virtual CString LogFolder() const { return {}; }
    // The shown picture of the panel's recorder's channel (0-15) into a log viewer's canvas; nothing
    // when that channel is not on screen.
    virtual void GrabChannelPicture(IPictureHolder& /*holder*/, int /*channel*/) {}

    // ---- the backup pages
    // Free space of the save root's drive in MiB; false when it cannot be read.
    virtual bool SaveDiskSpaceMB(int* /*freeMB*/) const { return false; }
    // Whether any connected recorder is downloading.
    virtual bool AnyTransferRunning() const { return false; }
    // The capacity notice's figures, kept by the connection for the main window's box.
    virtual void SetCapacityFigures(int /*requiredMB*/, int /*limitedMB*/, int /*marginMB*/) {}
    // Makes the download writer and gives it to the panel's connection; false when it was refused
    // (another download runs, the connection has gone).
    virtual bool StartBackupWriter(DWORD /*sizeKB*/, const std::string& /*fileName*/) { return false; }

    // The panel's window opacity: the client's is a preference.
    virtual BYTE WindowAlpha() const { return 250; }
};

class CMenuPageDlg;
struct ListPopupItems;
struct SliderPopupItems;

class CRemotePanelDlg : public CDialog, public CSkinPainter, public IRemotePanel, public IPopupOwner {
public:
    static constexpr int kMonthRecordSize = 376, kDay24Size = 24, kDay12Size = 12;
    explicit CRemotePanelDlg(int slot, IRemotePanelHost* host = nullptr, CWnd* parent = nullptr);
    ~CRemotePanelDlg() override;
    int RunModal() override;
    bool Ending() const override { return m_bClosing; }
    // Ends the modal loop (the panel's WM_CLOSE); any thread.
    void Close();

    // IRemotePanel: the connection's side, under its panel lock.
    void SetPresetTime(DWORD start, DWORD end) override;
    BYTE* AnswerBuffer() override { return m_pAnswer.data(); }
    int AnswerFill() const override { return m_nAnswerLen; }
    void SetAnswerFill(int fill) override { m_nAnswerLen = fill; }
    void SetMonthRecords(const BYTE* records, int count) override;
    void SetDayRecords24(const BYTE* records, int count) override;
    void SetDayRecords12(const BYTE* records, int count) override;
    void SetDayCount(int count) override { m_nDayCount = count; }
    void SetWaiting(bool waiting) override { m_bWaiting = waiting ? 1 : 0; }
    bool HasEventListPage() const override { return m_bEventListPage; }
    bool HasBackupEventPage() const override { return m_bBackupEventPage; }
    bool OnTransferSize(DWORD sizeKB) override;

    // The arrays as the pages read them, under the panel's lock.
    std::vector<BYTE> MonthRecords(int* count) const;
    std::vector<BYTE> DayRecords(bool small, int* count) const;

    // ---- menus and pages (user-interface thread)
    void SelectMenu(PanelMenu menu);
    CMenuPageDlg* MenuPage(PanelMenu menu) const { return m_pMenu[static_cast<int>(menu)]; }
    void ForgetMenu(const CMenuPageDlg* page);
    CPanelPage* Page(PanelPage slot) const { return m_pPage[static_cast<int>(slot)]; }
    void ForgetPage(const CPanelPage* page);
    // Destroys every work page but the slot's, and both popups.
    void ShowOnly(PanelPage slot);
    // Shows the slot's page, made by its factory when absent; false (with the notice, nothing sent)
    // when the slot has no page yet.
    bool OpenPage(PanelPage slot, const PanelPageArgs& args = {});
    bool PageAvailable(PanelPage slot) const;
    // Opens the slot's page (waiting cleared) once the current message is done: how a page asks for
    // the page that replaces it.
    void PostOpenPage(PanelPage slot);
    void PostOpenPage(PanelPage slot, const PanelPageArgs& args);

    // The openers the menu pages call.
    void ShowSearchTime();
    void ShowSearchChannel();
    void ShowEventSearch(bool backup);
    void ShowIntervalSearch();
    void RequestPlayMonth();
    void RequestTransMonth();
    void ShowBackupInterval();
    void ShowBackupChannel();
    void ShowSearchTimeLine(int year, int month, int day);
    void ShowBackupTimeRange(int year, int month, int day);
    void ShowLogPage(int kind);  // 0 All ... 6 Archive (All asks the recorder when absent)
    void ShowExtendedLogPage(int kind);
    void ShowSystemInfo();
    void ShowStatusInfo();
    void RequestExtendedLog();

    // A page's request: the answer buffer emptied (and the day arrays dropped for day and event
    // requests), waiting set when `wait`; false when it went nowhere.
    bool SendPanelRequest(const PanelRequest& r, bool dropDays, bool wait);
    bool Waiting() const { return m_bWaiting != 0; }
    void ClearWaiting();

    // Popups (owner side): one at a time, opening either closes both; a pick goes to the page that
    // opened the popup while that page is still in its slot.
    bool ShowListPopup(CWnd* opener, int listId, const ListPopupItems& items, int firstEnabled,
                       bool fourColumns);
    bool ShowSliderPopup(CWnd* opener, int id, const SliderPopupItems& items);
    void ClosePopups();
    CWnd* Popup() const { return m_pPopup; }
    void OnListPopupPick(CWnd* opener, int listId, int index) override;
    void OnSliderPopupPick(CWnd* opener, int id, int v1, int v2, int v3) override;
    void ForgetPopup(const CWnd* popup) override {
        if (m_pPopup == popup) m_pPopup = nullptr;
    }
    CWnd* PopupParent() override { return this; }

    IRemotePanelHost* Host() const { return m_pHost; }
    int ModelType() const { return m_nModelType; }
    const PanelConnInfo& Conn() const { return m_conn; }

    const int m_nSlot;
    // The members the connection writes; the pages read them after the posted message.
    std::vector<BYTE> m_pAnswer;
    std::atomic<int> m_nAnswerLen{0};
    std::vector<BYTE> m_pMonth;
    int m_nMonthCount = 0;
    std::vector<BYTE> m_pDay24, m_pDay12;
    std::atomic<int> m_nDayCount{0};
    std::atomic<BYTE> m_bWaiting{0};
    BYTE m_bPresetTime = 0;
    DWORD m_tPresetStart = 0, m_tPresetEnd = 0;
    // Pages that are open; the backup pages that take a size answer, in the order they are asked.
    std::atomic<bool> m_bEventListPage{false}, m_bBackupEventPage{false};
    enum BackupPage { kIntervalPage, kEventPage, kCalendarTimePage, kTimeRangePage, kBackupPages };
    std::atomic<bool> m_bBackupPageOpen[kBackupPages] = {};
    // The size each backup page was last given (KB), and which page took the last one.
    DWORD m_nTransferSizeKB[kBackupPages] = {};
    int m_nLastSizePage = -1;

    // Shared with the pages (user-interface thread).
    DWORD m_dwChannelMask = 0;
    int m_nCapacityMargin = 0;
    BYTE m_bLogParsed = 0;
    int m_nSelectedLog = -1, m_nLogKind = -1, m_nExtendedLogPage = -1;
    std::vector<std::vector<BYTE>> m_ExtendedLog;
    // The extended record a detail page's Prev hands back to its list page; -1 none.
    int m_nReselectIndex = -1;
    // The log pages' record tables: the 256-byte log (six words in host order) and the short log.
    std::vector<RemoteLogRecord> m_pLogRecord;
    std::vector<RemoteLogRecordB> m_pShortRecord;
    CWnd* m_pPasswordPrompt = nullptr;
    // The day the calendar pages asked for (month 0-11, day 0-30); the day answers open it.
    int m_nPickYear = 0, m_nPickMonth = 0, m_nPickDay = 0;

    CSkinButton m_btnMenu[kPanelMenus];
    CSkinTextButton m_btnOk, m_btnCancel;
    CSkinButton m_btnClose;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void OnCloseButton(bool cancel);
    void OnPlayMonthResult();
    void OnTransMonthResult();
    void OnEventInfoResult();
    void OnPlayDayResult();
    void OnTransDayResult();
    void OnLogInfoResult();
    void OnStatusInfoResult();
    void OnRightChanged(int change);
    void ApplyEnabled(const bool enabled[kPanelMenus]);
    void DefaultChannelMask();
    // A requesting opener's page is shown when it exists; else, when its page can come, the request goes.
    void RequestOrShow(PanelPage slot, int code, bool dropDays);
    void RefreshWaiting();
    void UpdateOpenPages();
    void DeliverTransferSize(int page, DWORD sizeKB);

    IRemotePanelHost* m_pHost;
    PanelConnInfo m_conn;
    int m_nModelType = 1;
    bool m_bOlderFirmware = false;
    mutable std::mutex m_m;  // the arrays against the pages' reads
    CMenuPageDlg* m_pMenu[kPanelMenus] = {};
    std::array<CPanelPage*, kPanelPages> m_pPage{};
    CWnd* m_pPopup = nullptr;
    CBitmap m_bmpBack;
    bool m_bClosing = false;
    PanelPageArgs m_postedArgs;
};
