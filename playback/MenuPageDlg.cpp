/*
 * Runs the panel's column of menu buttons: a table gives each menu its captions, and Click turns a
 * button index into calls on the panel. OnInitDialog builds the buttons and ends with OpenFirst,
 * which opens a first page according to the menu, the preset time and the host's play origin. An
 * active play origin can bring back the page that playback began on, filled from answers the host
 * still holds; paths that begin afresh clear it. The panel's waiting state blocks clicks in the
 * search and backup menus and on the full log.
 */
#include "playback/MenuPageDlg.h"

#include <sodium.h>

#include <algorithm>
#include <ctime>

#include "platform/resources/ResourceStrings.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"

namespace {

struct MenuTable {
    PanelMenu menu;
    UINT templateId;
    int count;
    UINT caption[kMenuButtonsMax];
};
// TableOf looks rows up by position, so they must stay in the order of the PanelMenu values. The
// count says how many captions are in use.
constexpr MenuTable kMenus[kPanelMenus] = {
    {PanelMenu::Search, IDD_SEARCH_MENU, 4, {IDS_DATE_TIME, IDS_EVENT, IDS_CALENDAR, IDS_SELECT_CHANNEL}},
    {PanelMenu::Backup, IDD_BACKUP_MENU, 4, {IDS_DATE_TIME, IDS_EVENT, IDS_CALENDAR, IDS_SELECT_CHANNEL}},
    {PanelMenu::Log,
     IDD_LOG_MENU,
     7,
     {IDS_ALL, IDS_POWER, IDS_RECORD, IDS_OPERATION, IDS_CLIENT, IDS_EVENT, IDS_ARCHIVE}},
    {PanelMenu::Info, IDD_INFO_MENU, 2, {IDS_SYSTEM_INFO, IDS_STATUS_INFO}},
};

// A value outside the menus gives the first or last row instead of an index past the table.
const MenuTable& TableOf(PanelMenu m) {
    return kMenus[std::clamp(static_cast<int>(m), 0, kPanelMenus - 1)];
}

constexpr int kButtonW = 170, kButtonH = 35;

CRect ButtonAt(int top) {
    return CRect(2, top, 2 + kButtonW, top + kButtonH);
}

// Buttons of the Log menu.
enum { kLogAll, kLogPower, kLogRecord, kLogOperation, kLogClient, kLogEvent, kLogArchive };
// Buttons of both search menus.
enum { kDateTime, kEvent, kCalendar, kSelectChannel };

// The archive password prompt: while it is open the connection reaches it through the routes, so a
// close or a lost right takes it away.
class CArchivePasswordDlg : public CPasswordDlg {
public:
    CArchivePasswordDlg(CWnd* parent, IRemotePanelHost* host)
        : CPasswordDlg(parent, 255, FALSE), m_pHost(host) {}

protected:
    BOOL OnInitDialog() override {
        const BOOL r = CPasswordDlg::OnInitDialog();
        // Done after the base call, when the window handle exists; OnDestroy takes the
        // registration back while the handle is still valid.
        if (m_pHost) m_pHost->RegisterWindow(PostTarget::RemotePanelSub, m_hWnd);
        return r;
    }
    void OnDestroy() override {
        if (m_pHost) m_pHost->UnregisterWindow(m_hWnd);
        CPasswordDlg::OnDestroy();
    }

private:
    IRemotePanelHost* m_pHost;
};

}  // namespace

// The tops step by 40 from 1, which leaves 5 between buttons 35 high. Unused buttons are marked as
// not shown but stay in the vector, because the index doubles as button id offset and as the enum
// value that Click tests.
std::vector<MenuButtonPlace> ComputeMenuButtons(PanelMenu menu, int modelType, bool archiveLog) {
    const MenuTable& t = TableOf(menu);
    std::vector<MenuButtonPlace> out;
    for (int i = 0; i < t.count; ++i)
        out.push_back(
            {IDC_MENU_BUTTON_FIRST + static_cast<UINT>(i), t.caption[i], ButtonAt(1 + 40 * i), true});
    // Channel selection stands apart at the foot of the page: 395 + 35 = 430, the page's height.
    if (menu == PanelMenu::Search || menu == PanelMenu::Backup) out[kSelectChannel].rect = ButtonAt(395);
    if (menu == PanelMenu::Log) {
        // Without the client button at 161, the two below it move up one step: event from 201 to
        // 161 and archive from 241 to 201.
        if (modelType == 6) {
            out[kLogClient].shown = false;
            out[kLogEvent].rect = ButtonAt(161);
            out[kLogArchive].rect = ButtonAt(201);
        }
        if (!archiveLog) out[kLogArchive].shown = false;
    }
    return out;
}

// Asked only of user index 0 on these three families, and only while a connection is present.
bool ArchiveNeedsPassword(bool connPresent, int userIndex, int family) {
    return connPresent && userIndex == 0 && (family == MF_K7000 || family == MF_P7000 || family == MF_P6000);
}

CMenuPageDlg::CMenuPageDlg(CRemotePanelDlg* panel, PanelMenu menu)
    : CDialog(TableOf(menu).templateId, panel), m_pPanel(panel), m_menu(menu) {}

BOOL CMenuPageDlg::Create() {
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(GetTemplateId(), m_pPanel);
}

BOOL CMenuPageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveWindow(14, 74, 174, 430);
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_MENU_BG);
    m_places = ComputeMenuButtons(m_menu, m_pPanel->ModelType(), m_pPanel->Conn().archiveLog);
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        const MenuButtonPlace& p = m_places[i];
        CSkinTextButton& b = m_btn[i];
        b.Create("", WS_CHILD | (p.shown ? WS_VISIBLE : 0) | BS_PUSHBUTTON, p.rect, this, p.id);
        b.SetBitmap(IDB_LOCALSETUP_MENU_BUTTON);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(34, LoadResString(p.caption), FALSE);
        const COLORREF colours[4] = {0xFBF1D8, 0xF1EB62, 0xF1EB62, 0xFBF1D8};
        std::copy(std::begin(colours), std::end(colours), b.m_crCaption);
        // Puts the button back on its computed place and size after the picture has been set.
        b.MoveWindow(&p.rect);
    }
    // Must come last: it presses buttons through Click, which needs them created and reads their
    // enabled state.
    OpenFirst();
    return TRUE;
}

// Without a host the origin is a default PlayOrigin, and the unguarded host calls below rely on
// that being inactive.
void CMenuPageDlg::OpenFirst() {
    IRemotePanelHost* host = m_pPanel->Host();
    const PlayOrigin o = host ? host->GetPlayOrigin() : PlayOrigin{};
    switch (m_menu) {
        case PanelMenu::Search:
            // A play that began in the log has no page in this menu to go back to, so the search
            // starts over.
            if (o.active && o.fromLog) {
                host->ClearPlayOrigin();
                Click(kDateTime);
            } else if (o.active && o.originPage == PlayOrigin::kEventList) {
                Click(kEvent);
            } else if (o.active && o.originPage == PlayOrigin::kDayTimeLine) {
                Click(kCalendar);
            } else {
                Click(kDateTime);
            }
            return;
        case PanelMenu::Backup:
            // A preset time leaves only the date and time page and the channel selection of this
            // menu open; the other menus are disabled too.
            if (m_pPanel->m_bPresetTime) {
                for (PanelMenu m : {PanelMenu::Search, PanelMenu::Log, PanelMenu::Info})
                    m_pPanel->m_btnMenu[static_cast<int>(m)].EnableButton(FALSE);
                m_btn[kEvent].EnableButton(FALSE);
                m_btn[kCalendar].EnableButton(FALSE);
            } else if (host) {
                host->ClearPlayOrigin();
            }
            Click(kDateTime);
            return;
        case PanelMenu::Log:
            // The extended log is requested directly, without Click; Select only marks the button.
            if (m_pPanel->ModelType() == 6 && m_pPanel->Conn().extendedLog) {
                Select(kLogAll);
                m_pPanel->RequestExtendedLog();
                return;
            }
            if (o.active && o.fromLog && o.logPage == 1) {
                Click(kLogEvent);
                return;
            }
            // An origin from the log is kept: LogAll sees it as active and opens its page without
            // going through ShowLogPage.
            if (o.active && !o.fromLog) host->ClearPlayOrigin();
            Click(kLogAll);
            return;
        case PanelMenu::Info:
            if (host) host->ClearPlayOrigin();
            Click(0);
            return;
        default:
            return;
    }
}

// Presses one button and releases the others; an index outside the buttons releases them all.
void CMenuPageDlg::Select(int index) {
    for (int i = 0; i < ButtonCount(); ++i) m_btn[i].SetState(i == index ? 1 : 0);
}

// Serves both the user's clicks and those OpenFirst makes, so a disabled button is refused for
// either.
void CMenuPageDlg::Click(int index) {
    if (index < 0 || index >= ButtonCount()) return;
    if (!m_btn[index].IsButtonEnabled()) return;
    CRemotePanelDlg& p = *m_pPanel;
    const bool ext = p.ModelType() == 6 && p.Conn().extendedLog;
    switch (m_menu) {
        case PanelMenu::Search:
            // Tested before Select, so a refused click does not move the mark to a page that is
            // not opened.
            if (p.Waiting()) return;
            Select(index);
            if (index == kDateTime) p.ShowSearchTime();
            if (index == kEvent) SearchEvent();
            if (index == kCalendar) SearchCalendar();
            if (index == kSelectChannel) p.ShowSearchChannel();
            return;
        case PanelMenu::Backup:
            if (p.Waiting()) return;
            if ((index == kEvent || index == kCalendar) && p.m_bPresetTime) return;
            Select(index);
            if (index == kDateTime) p.ShowBackupInterval();
            if (index == kSelectChannel) p.ShowBackupChannel();
            if (index == kEvent) {
                const int t = p.ModelType();
                // Model types 2, 5 and 7 go straight to the event list, type 3 first asks through
                // the event search and the rest through the interval search. The true tells the
                // event search that it is for backup; SearchEvent passes false.
                if (t == 2 || t == 5 || t == 7)
                    p.OpenPage(PanelPage::BackupEventList);
                else if (t == 3)
                    p.ShowEventSearch(true);
                else
                    p.ShowIntervalSearch();
            }
            if (index == kCalendar) p.RequestTransMonth();
            return;
        case PanelMenu::Log:
            // Both return before Select because they mark their button themselves, and only once
            // they go ahead.
            if (index == kLogAll && !ext) return LogAll();
            if (index == kLogArchive) return LogArchive();
            Select(index);
            if (ext) {
                p.ShowExtendedLogPage(index);
                return;
            }
            // With an active play origin the event page is opened directly instead of through
            // ShowLogPage.
            if (index == kLogEvent && p.Host() && p.Host()->GetPlayOrigin().active) {
                p.ShowOnly(p.ModelType() == 6 ? PanelPage::LogEvent : PanelPage::LogEvent);
                p.ClearWaiting();
                p.OpenPage(PanelPage::LogEvent);
                return;
            }
            p.ShowLogPage(index);
            return;
        case PanelMenu::Info:
            Select(index);
            if (index == 0)
                p.ShowSystemInfo();
            else
                p.ShowStatusInfo();
            return;
        default:
            return;
    }
}

void CMenuPageDlg::SearchEvent() {
    CRemotePanelDlg& p = *m_pPanel;
    IRemotePanelHost* host = p.Host();
    const PlayOrigin o = host ? host->GetPlayOrigin() : PlayOrigin{};
    const int t = p.ModelType();
    const bool restore = o.active && o.originPage == PlayOrigin::kEventList;
    // When the play began on the event list, the host's stored answers are put back into the
    // panel, so the list can open without a new search.
    if (restore) {
        const ConnSearchState::OriginAnswers a = host->OriginAnswers();
        const bool small = t == 6;
        // Refers into a, so a must live until the records are set. The chosen vector has to match
        // the setter: day12 for model type 6, day24 for the others.
        const std::vector<BYTE>& rec = small ? a.day12 : a.day24;
        if (small)
            p.SetDayRecords12(rec.data(), a.dayCount);
        else
            p.SetDayRecords24(rec.data(), a.dayCount);
        p.SetDayCount(a.dayCount);
        p.ClearWaiting();
    } else if (o.active) {
        host->ClearPlayOrigin();
    }
    // A restored list opens for every model type, even those that otherwise ask for a range first.
    if (t == 2 || t == 5 || t == 7 || restore) {
        p.OpenPage(PanelPage::SearchEventList);
        return;
    }
    if (t == 3)
        p.ShowEventSearch(false);
    else
        p.ShowIntervalSearch();
}

void CMenuPageDlg::SearchCalendar() {
    CRemotePanelDlg& p = *m_pPanel;
    IRemotePanelHost* host = p.Host();
    const PlayOrigin o = host ? host->GetPlayOrigin() : PlayOrigin{};
    p.SetWaiting(true);
    if (o.active && o.originPage == PlayOrigin::kDayTimeLine) {
        // The day the play began on, from the answers it showed, without asking again.
        const ConnSearchState::OriginAnswers a = host->OriginAnswers();
        p.SetMonthRecords(a.month.data(), a.monthCount);
        if (p.ModelType() == 6)
            p.SetDayRecords12(a.day12.data(), a.dayCount);
        else
            p.SetDayRecords24(a.day24.data(), a.dayCount);
        p.SetDayCount(a.dayCount);
        // The start is read as a signed 32-bit number, and a negative one counts as 0.
        const std::time_t start =
            static_cast<std::int32_t>(o.start) < 0 ? 0 : static_cast<std::time_t>(o.start);
        std::tm tm{};
        gmtime_r(&start, &tm);
        // The panel takes month and day from 0: a start of 86400 is 2 January 1970 in UTC and is
        // passed as 1970, 0, 1.
        p.ShowSearchTimeLine(tm.tm_year + 1900, tm.tm_mon, tm.tm_mday - 1);
        return;
    }
    if (o.active) host->ClearPlayOrigin();
    p.RequestPlayMonth();
}

void CMenuPageDlg::LogAll() {
    CRemotePanelDlg& p = *m_pPanel;
    if (p.Waiting()) return;
    p.SetWaiting(true);
    Select(kLogAll);
    const bool origin = p.Host() && p.Host()->GetPlayOrigin().active;
    // A fresh log page is asked for only if none has been parsed and no play origin is active.
    if (!origin && !p.m_bLogParsed) {
        p.ShowLogPage(0);
        return;
    }
    p.ShowOnly(PanelPage::LogAll);
    // This path skips ShowLogPage, so the waiting state set above is ended here.
    p.ClearWaiting();
    p.OpenPage(PanelPage::LogAll);
}

void CMenuPageDlg::LogArchive() {
    CRemotePanelDlg& p = *m_pPanel;
    IRemotePanelHost* host = p.Host();
    const PanelConnInfo c = host ? host->ConnInfo() : PanelConnInfo{};
    bool allowed = true;
    if (ArchiveNeedsPassword(c.present, c.userIndex, c.family)) {
        CArchivePasswordDlg dlg(&p, host);
        // The panel can reach the prompt only while it is open; the pointer is cleared at once
        // because dlg lives on this stack frame.
        p.m_pPasswordPrompt = &dlg;
        const bool ok = dlg.DoModal() == IDOK;
        p.m_pPasswordPrompt = nullptr;
        // Read again because the connection or the user's rights may have changed while the prompt
        // was open. The password is compared only if OK was pressed and the search right still
        // holds.
        const PanelConnInfo now = host->ConnInfo();
        allowed = ok && now.present && now.search && host->ArchivePasswordMatches(dlg.m_strPassword.c_str());
        // sodium_memzero is used because a compiler may drop an ordinary clear of memory that is
        // not read again. It must follow the comparison above.
        sodium_memzero(dlg.m_strPassword.str().data(), dlg.m_strPassword.str().size());
        // With both rights gone the panel is to close. The message is posted, not sent, so this
        // method can return first.
        if (!now.search && !now.backup) {
            p.PostMessage(WM_CLOSE_WINDOW);
            return;
        }
    }
    if (!allowed) return;
    Select(kLogArchive);
    if (p.ModelType() == 6 && c.extendedLog)
        p.ShowExtendedLogPage(kLogArchive);
    else
        p.ShowLogPage(kLogArchive);
}

BOOL CMenuPageDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The button ids are consecutive, so the distance from the first one is the index Click
    // expects.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_MENU_BUTTON_FIRST &&
        id < IDC_MENU_BUTTON_FIRST + static_cast<UINT>(ButtonCount())) {
        Click(static_cast<int>(id - IDC_MENU_BUTTON_FIRST));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CMenuPageDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 174, 430, TRUE, 0);
    return TRUE;
}

void CMenuPageDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_menu == PanelMenu::Search) m_pPanel->ClosePopups();
    CDialog::OnLButtonDown(nFlags, point);
}

void CMenuPageDlg::OnClose() {
    // The preset belongs to this one opening of the backup menu; left set, it would lock the next
    // one to the same pages.
    if (m_menu == PanelMenu::Backup) {
        m_pPanel->m_bPresetTime = 0;
        m_pPanel->m_tPresetStart = 0;
    }
    DestroyWindow();
}

void CMenuPageDlg::PostNcDestroy() {
    // The panel must drop its pointer before the object is deleted.
    m_pPanel->ForgetMenu(this);
    delete this;
}

BOOL CMenuPageDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}
