/*
 * Runs the window in which a user looks for downloaded recordings, and turns the chosen time into
 * playback on a screen. The tabs swap one menu for another through SelectTab, and ShowPage does
 * the same for the search pages, each held by pointer in a slot until ForgetMenu or ForgetPage
 * clears it. A choice to play is posted as a scan followed by a close; OnScanDownloads then takes
 * the pages down, builds the play list and hands it to the host. The range flag and the event rows
 * wait in members between the post and the scan.
 */
#include "backup/LocalSearchDlg.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "backup/LocalBookmarkDlg.h"
#include "backup/LocalCalendarDlg.h"
#include "backup/LocalEventListDlg.h"
#include "backup/LocalFileListDlg.h"
#include "backup/LocalInfoDlg.h"
#include "backup/LocalMenuDlg.h"
#include "backup/LocalSearchTimeDlg.h"
#include "backup/LocalTimeLineDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/File.h"
#include "platform/ui/DlgControls.h"
#include "playback/ListPopupDlg.h"
#include "playback/SliderPopupDlg.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kLocalSearchW = 618, kLocalSearchH = 546;
const CRect kLocalSearchBack(0, 0, kLocalSearchW, kLocalSearchH);
// The searching text is centred here and shows wherever no page covers the background.
const CRect kLocalSearchText(194, 78, 603, 501);
// A page that asks for another page goes first: the switch is posted.
constexpr UINT kLocalShowTimeLineMessage = WM_USER + 0x322;
// Carries the string id of the page's name in wParam, so the host's notice comes after ShowPage
// has returned.
constexpr UINT kLocalNotAvailableMessage = WM_USER + 0x323;
constexpr UINT kLocalShowPageMessage = WM_USER + 0x324;

// Order matters: ComputeLocalTabPlaces takes rows 0 to 2 as the tabs, and OnInitDialog lists its
// control members in the same sequence.
constexpr DlgControl kLocalSearchControls[] = {
    {IDC_LOCAL_TAB_SEARCH, CtlClass::Button, {22, 1, 93, 66}, IDB_PANEL_SEARCH, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_LOCAL_TAB_LOG, CtlClass::Button, {93, 1, 164, 66}, IDB_PANEL_LOG, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_LOCAL_TAB_INFO, CtlClass::Button, {164, 1, 235, 66}, IDB_PANEL_INFO, WS_VISIBLE | BS_PUSHBUTTON},
    {IDOK, CtlClass::Button, {400, 516, 497, 538}, IDB_LOCALSETUP_BUTTON, BS_PUSHBUTTON},
    {IDCANCEL, CtlClass::Button, {501, 516, 598, 538}, IDB_LOCALSETUP_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_LOCAL_SEARCH_CLOSE,
     CtlClass::Button,
     {580, 12, 606, 38},
     IDB_LOCALSETUP_CLOSE,
     WS_VISIBLE | BS_PUSHBUTTON},
};

// Pages a scan takes down: all but the log and the information.
constexpr LocalPage kLocalScanPages[] = {LocalPage::DateTime, LocalPage::Event,    LocalPage::Calendar,
                                         LocalPage::TimeLine, LocalPage::Bookmark, LocalPage::FileList};

}  // namespace

// Indexes are 0 for Search, 1 for Log and 2 for Info. Opened for the log, Log moves to x = 22 and
// Info to x = 93, so hiding Search leaves no gap.
LocalTabPlaces ComputeLocalTabPlaces(int initialPage) {
    LocalTabPlaces p;
    for (int i = 0; i < 3; ++i) p.rect[i] = kLocalSearchControls[i].rect;
    if (initialPage == 1) {
        // Opened for the log: Log and Info take the first two places.
        p.shown[0] = false;
        p.shown[1] = p.shown[2] = true;
        p.rect[1] = kLocalSearchControls[0].rect;
        p.rect[2] = kLocalSearchControls[1].rect;
    }
    return p;
}

// Any initial page other than 1 is taken as 0, which opens the search menu.
CLocalSearchDlg::CLocalSearchDlg(ILocalSearchHost* host, CWnd* parent, int screenIndex, int initialPage,
                                 BYTE alpha)
    : CDialog(IDD_LOCAL_SEARCH, parent),
      m_pHost(host),
      m_nScreenIndex(screenIndex),
      m_nInitialPage(initialPage == 1 ? 1 : 0),
      m_alpha(alpha) {}

CLocalSearchDlg::~CLocalSearchDlg() = default;

BOOL CLocalSearchDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_BG);
    CreateDlgControls(this, kLocalSearchControls,
                      {&m_tab[0], &m_tab[1], &m_tab[2], &m_btnOk, &m_btnCancel, &m_btnClose}, SkinDlgControl);
    for (CSkinTextButton* b : {&m_btnOk, &m_btnCancel}) {
        b->SetCaptionFont(9, 0, 700, "Arial Bold");
        b->SetCaption(0, LoadResString(b == &m_btnOk ? IDS_OK : IDS_CANCEL), TRUE);
        // A COLORREF keeps blue in the high byte, so 0xF1EB62 is red 0x62, green 0xEB and blue
        // 0xF1.
        const COLORREF colours[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
        std::copy(std::begin(colours), std::end(colours), b->m_crCaption);
    }
    // Puts every control at its table place in pixels. The tab loop further down must come later,
    // since it overrides the first three.
    for (const DlgControl& row : kLocalSearchControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    m_btnOk.ShowWindow(SW_HIDE);
    const LocalTabPlaces tabs = ComputeLocalTabPlaces(m_nInitialPage);
    for (int i = 0; i < 3; ++i) {
        m_tab[i].MoveWindow(&tabs.rect[i]);
        m_tab[i].ShowWindow(tabs.shown[i] ? SW_SHOW : SW_HIDE);
    }
    // The size is set before centring, because CenterWindow works from the window's current size.
    MoveWindow(0, 0, kLocalSearchW, kLocalSearchH);
    CenterWindow();
    // The first menu is created last, when the tabs it switches already exist.
    if (m_nInitialPage == 1)
        ShowLogMenu();
    else
        ShowSearchMenu();
    SetWindowAlpha(m_hWnd, m_alpha);
    return TRUE;
}

// Returning TRUE tells Windows the background is done, so the default erase does not paint over
// it.
BOOL CLocalSearchDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, kLocalSearchBack.left, kLocalSearchBack.top, kLocalSearchBack.right,
                   kLocalSearchBack.bottom, TRUE, 0);
    CFont font;
    CreateSkinFont(font, 11);
    CFont* old = pDC->SelectObject(&font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 215, 215));
    CRect rc = kLocalSearchText;
    pDC->DrawText(LoadResString(IDS_DATA_SEARCHING), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The old font goes back before the local one is destroyed; a GDI font must not be deleted
    // while selected.
    pDC->SelectObject(old);
    return TRUE;
}

// Reports the bare client area as caption, so the window can be dragged by its background. Windows
// also asks for this on pointer moves, so an open popup closes as soon as the pointer reaches that
// area.
LRESULT CLocalSearchDlg::OnNcHitTest(CPoint point) {
    const LRESULT r = CDialog::OnNcHitTest(point);
    if (r != HTCLIENT) return r;
    CPoint p = point;
    // The point arrives in screen coordinates, while the rectangle is in client coordinates.
    ScreenToClient(&p);
    if (!kLocalSearchBack.PtInRect(p)) return r;
    ClosePopups();
    return HTCAPTION;
}

// Handles clicks on the tabs and the close button; everything else, IDOK and IDCANCEL included,
// goes on to CDialog.
BOOL CLocalSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_LOCAL_TAB_SEARCH:
                ShowSearchMenu();
                return TRUE;
            case IDC_LOCAL_TAB_LOG:
                ShowLogMenu();
                return TRUE;
            case IDC_LOCAL_TAB_INFO:
                ShowInfoMenu();
                return TRUE;
            case IDC_LOCAL_SEARCH_CLOSE:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Receives the messages this class posts to itself, so their work runs after the page or menu
// handler that asked for it has returned.
LRESULT CLocalSearchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SCAN_DOWNLOADS) {
        OnScanDownloads(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    }
    if (message == kLocalNotAvailableMessage) {
        if (m_pHost) m_pHost->NoticeNotAvailable(static_cast<UINT>(wParam));
        return 0;
    }
    if (message == kLocalShowTimeLineMessage) {
        ShowPage(LocalPage::TimeLine);
        return 0;
    }
    if (message == kLocalShowPageMessage) {
        // WPARAM is unsigned, so this single comparison also keeps out values that were negative
        // before the cast.
        if (wParam < static_cast<WPARAM>(LocalPage::Count)) ShowPage(static_cast<LocalPage>(wParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CLocalSearchDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CLocalSearchDlg::OnDestroy() {
    // Popups before pages: none may reach a page that has gone.
    ClosePopups();
    // Walks copies of the slot pointers, so a slot may be cleared while its window is being
    // destroyed.
    for (CWnd* p : m_pPage)
        if (p) p->DestroyWindow();
    for (CLocalMenuDlg* m : m_pMenu)
        if (m) m->DestroyWindow();
    m_programLog.clear();
    // clear() keeps the capacity; this asks for the log's memory back while the dialog object
    // lives on.
    m_programLog.shrink_to_fit();
    CDialog::OnDestroy();
}

// Leaves one menu alive: the others are destroyed first, and the chosen one is created if its slot
// is empty or just shown again if not.
void CLocalSearchDlg::SelectTab(LocalMenu menu) {
    const int k = static_cast<int>(menu);
    for (CSkinButton& t : m_tab) t.SetState(0);
    m_tab[k].SetState(1);
    for (int i = 0; i < static_cast<int>(LocalMenu::Count); ++i)
        if (i != k && m_pMenu[i]) m_pMenu[i]->DestroyWindow();
    if (!m_pMenu[k]) {
        auto* page = new CLocalMenuDlg(this, menu);
        // The slot is filled before Create, so code that runs during creation already finds the
        // menu. On failure it must be emptied again, or it would point to a deleted object.
        m_pMenu[k] = page;
        if (!page->Create()) {
            m_pMenu[k] = nullptr;
            delete page;
            return;
        }
    }
    m_pMenu[k]->ShowWindow(SW_SHOW);
}

void CLocalSearchDlg::ShowSearchMenu() {
    SelectTab(LocalMenu::Search);
}
void CLocalSearchDlg::ShowLogMenu() {
    SelectTab(LocalMenu::Log);
}
void CLocalSearchDlg::ShowInfoMenu() {
    SelectTab(LocalMenu::Info);
}

// Closes the popups, destroys every other page and shows the wanted one, creating it if its slot
// is empty. A page that already exists is shown as it is, without new constructor arguments. A
// page must not call this directly to switch away from itself, because its window would go while
// its own code still runs.
void CLocalSearchDlg::ShowPage(LocalPage page) {
    const int k = static_cast<int>(page);
    ClosePopups();
    for (int i = 0; i < static_cast<int>(LocalPage::Count); ++i)
        if (i != k && m_pPage[i]) m_pPage[i]->DestroyWindow();
    if (!m_pPage[k]) {
        CLocalPage* p = nullptr;
        switch (page) {
            case LocalPage::Bookmark:
                p = new CLocalBookmarkDlg(this);
                break;
            case LocalPage::FileList:
                p = new CLocalFileListDlg(this);
                break;
            case LocalPage::Info:
                p = new CLocalInfoDlg(this);
                break;
            case LocalPage::Calendar:
                p = new CLocalCalendarDlg(this);
                break;
            case LocalPage::TimeLine:
                // Uses the day that ShowTimeLinePage stored; without one, DayEntries gives an
                // empty list.
                p = new CLocalTimeLineDlg(this, m_nDayYear, m_nDayMonth, m_nDay, DayEntries());
                break;
            case LocalPage::Event:
                p = new CLocalEventListDlg(this);
                break;
            case LocalPage::DateTime:
                p = new CLocalSearchTimeDlg(this);
                break;
            case LocalPage::LocalLog:
                // The host makes the log page and returns it ready to show, so it skips the Create
                // call below. Without a host or a page, a notice is posted instead.
                if (CWnd* log = m_pHost ? m_pHost->CreateLocalLogPage(*this) : nullptr) {
                    m_pPage[k] = log;
                    log->ShowWindow(SW_SHOW);
                } else {
                    PostMessage(kLocalNotAvailableMessage, IDS_LOCAL_LOG);
                }
                return;
            default:
                // Pages still to come show the window's "Data Searching..." meanwhile.
                return;
        }
        // Same rule as for the menus: slot first, then Create, and the slot emptied before the
        // delete when that fails.
        m_pPage[k] = p;
        if (!p->Create()) {
            m_pPage[k] = nullptr;
            delete p;
            return;
        }
    }
    m_pPage[k]->ShowWindow(SW_SHOW);
}

// The way for a page to switch to another one: the call returns first, and the page is destroyed
// later from the message loop.
void CLocalSearchDlg::PostShowPage(LocalPage page) {
    PostMessage(kLocalShowPageMessage, static_cast<WPARAM>(page));
}

void CLocalSearchDlg::ClosePopups() {
    if (CWnd* p = m_pPopup) {
        // Cleared before the destroy, so a nested call made while the popup goes down finds
        // nothing to close.
        m_pPopup = nullptr;
        p->DestroyWindow();
    }
}

// Closes the popup held so far, so there is one at most. False means that no popup was opened.
bool CLocalSearchDlg::ShowListPopup(CWnd* opener, int listId, const ListPopupItems& items, int firstEnabled,
                                    bool fourColumns) {
    ClosePopups();
    m_pPopup = OpenListPopup(this, opener, listId, items, firstEnabled, fourColumns);
    return m_pPopup != nullptr;
}

bool CLocalSearchDlg::ShowSliderPopup(CWnd* opener, int id, const SliderPopupItems& items) {
    ClosePopups();
    m_pPopup = OpenSliderPopup(this, opener, id, items);
    return m_pPopup != nullptr;
}

// Passes the pick on only if the opener still sits in a page slot; the pointer is compared, not
// followed, so a page that has gone is ignored. The opener must be one of the CLocalPage objects
// made in ShowPage, since the cast depends on it. A negative index counts as no pick.
void CLocalSearchDlg::OnListPopupPick(CWnd* opener, int listId, int index) {
    if (index < 0 || !opener) return;
    for (CWnd* p : m_pPage)
        if (p && p == opener) return static_cast<CLocalPage*>(p)->OnListPick(listId, index);
}

void CLocalSearchDlg::OnSliderPopupPick(CWnd* opener, int id, int v1, int v2, int v3) {
    if (!opener) return;
    for (CWnd* p : m_pPage)
        if (p && p == opener) return static_cast<CLocalPage*>(p)->OnSliderPick(id, v1, v2, v3);
}

// Stores the day first and posts afterwards, because the time line page is built from these
// members when the message is handled.
void CLocalSearchDlg::ShowTimeLinePage(int year, int month, int day, std::vector<LocalDayEntry> entries) {
    m_nDayYear = year;
    m_nDayMonth = month;
    m_nDay = day;
    m_dayEntries = std::make_shared<std::vector<LocalDayEntry>>(std::move(entries));
    PostMessage(kLocalShowTimeLineMessage);
}

// The static empty vector keeps the reference valid when no day is stored. The reference should
// not be held across ShowTimeLinePage, which puts another vector in place.
const std::vector<LocalDayEntry>& CLocalSearchDlg::DayEntries() const {
    static const std::vector<LocalDayEntry> kNone;
    return m_dayEntries ? *m_dayEntries : kNone;
}

void CLocalSearchDlg::ForgetPage(const CWnd* page) {
    // The loop variable is a reference to the slot, so the slot itself is cleared; a page that is
    // not held changes nothing.
    for (CWnd*& p : m_pPage)
        if (p == page) p = nullptr;
}

void CLocalSearchDlg::ForgetMenu(const CLocalMenuDlg* menu) {
    for (CLocalMenuDlg*& m : m_pMenu)
        if (m == menu) m = nullptr;
}

void CLocalSearchDlg::PostPlay(DWORD t, DWORD t2, bool rangeMode) {
    // Both message parameters are taken by the times, so the mode travels in a member that
    // OnScanDownloads reads and resets.
    m_bRangeMode = rangeMode;
    // Posting keeps the order: the scan runs, then the window closes.
    PostMessage(WM_SCAN_DOWNLOADS, t, rangeMode ? t2 : 0);
    PostMessage(WM_CLOSE);
}

// The event rows are kept for the scan posted next. The scan runs in point mode, so t2 is sent
// along but does not affect the play list.
void CLocalSearchDlg::PostEventPlay(ScreenEventIndex index, DWORD t, DWORD t2) {
    m_pendingEvents = std::move(index);
    m_bRangeMode = false;
    PostMessage(WM_SCAN_DOWNLOADS, t, t2);
    PostMessage(WM_CLOSE);
}

void CLocalSearchDlg::OnScanDownloads(DWORD t, DWORD t2) {
    // Only the scan the event page posted keeps its rows; any other play leaves the screen none.
    ScreenEventIndex events = std::exchange(m_pendingEvents, ScreenEventIndex{});
    for (LocalPage p : kLocalScanPages)
        if (CWnd* w = Page(p)) w->DestroyWindow();
    // The pages are gone by now, whether or not there is a host to play for.
    if (!m_pHost) return;
    const int model = m_pHost->ModelIndex();
    LocalScanReport report;
    PlayList list = BuildLocalPlayList(m_pHost->SaveRoot(), model, m_bRangeMode, t, t2, &report);
    // Reset at once, so that a later scan message starts in point mode.
    m_bRangeMode = false;
    if (report.damaged > 0) m_pHost->NoticeDamagedSets(report.firstDamaged, report.damaged);
    // Damaged sets are reported even when there is no screen to play on; the steps from here on
    // need one.
    if (m_nScreenIndex <= 0) return;
    // Empty() looks at the head, so a list whose entries all end by t counts as no data, and the
    // running playback is left alone.
    if (list.Empty()) {
        m_pHost->NoticeNoData();
        return;
    }
    // The player held so far goes first, whatever page posted.
    m_pHost->StopLocalPlayback();
    // The rows are set before playback starts, so the screen does not begin with those of an
    // earlier play.
    m_pHost->SetScreenEventIndex(m_nScreenIndex, std::move(events));
    m_pHost->StartLocalPlayback(m_nScreenIndex, std::move(list), model);
}

void CLocalSearchDlg::LoadProgramLog() {
    if (!m_pHost) return;
    const FileHandle f = FileOpen(m_pHost->SaveRoot() / "Log" / "cms.log", FileMode::Read);
    if (f == kNoFile) return;
    std::uint64_t size = 0;
    if (FileSize(f, size)) {
        // Keeps at most kProgramLogSize bytes, taken from the start of the file.
        std::vector<BYTE> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kProgramLogSize)));
        // An empty file replaces the stored log with nothing, while a failed read leaves the
        // earlier contents in place.
        if (bytes.empty() || FileReadAt(f, bytes.data(), bytes.size(), 0)) m_programLog.swap(bytes);
    }
    FileClose(f);
}

void CLocalSearchDlg::InitPageList(CListCtrl& list, int columnCount, const int* widths) {
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The widths array must hold as many values as remain after the clamp: a count of 9 reads
    // widths[0] to widths[5].
    const int n = std::clamp(columnCount, 0, 6);
    for (int i = 0; i < n; ++i) list.InsertColumn(i, "", LVCFMT_LEFT, widths[i]);
}

// Column 0 adds a row and any other column writes into the last row, so a caller gives column 0
// first. Text is cut to 127 characters, and null counts as empty.
void CLocalSearchDlg::AddPageListText(CListCtrl& list, int column, const char* text) {
    char buf[128];
    std::strncpy(buf, text ? text : "", sizeof buf - 1);
    // strncpy writes no terminator when the text fills the space it was given.
    buf[sizeof buf - 1] = 0;
    if (column == 0) {
        list.InsertItem(list.GetItemCount(), buf);
        return;
    }
    // With no rows this is -1, and the text is dropped.
    const int last = list.GetItemCount() - 1;
    if (last >= 0) list.SetItemText(last, column, buf);
}
