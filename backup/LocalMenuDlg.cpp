/*
 * Runs the column of buttons that switches the pages of the local search window. The constructor
 * works out the buttons for the chosen menu, and OnInitDialog creates them and opens a first page.
 * Every page change goes through Click, which sets the button states and asks the owner to show
 * the page. The log and information menus have a single hidden button, so for them the menu just
 * opens its page.
 */
#include "backup/LocalMenuDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kLocalMenuW = 174, kLocalMenuH = 430;

// With refused set, the page can't be opened while the owner is in bookmark mode.
struct LocalMenuRow {
    UINT caption;
    LocalPage page;
    bool refused;
};
// The position of a row is its button index. OnInitDialog opens the bookmark page as index 3, so
// moving the rows means changing that number too.
constexpr LocalMenuRow kLocalSearchMenuRows[] = {
    {IDS_DATE_TIME, LocalPage::DateTime, true}, {IDS_EVENT, LocalPage::Event, true},
    {IDS_CALENDAR, LocalPage::Calendar, true},  {IDS_BOOKMARK, LocalPage::Bookmark, false},
    {IDS_FILE_LIST, LocalPage::FileList, true},
};

UINT LocalMenuTemplate(LocalMenu m) {
    return m == LocalMenu::Log    ? IDD_LOCAL_LOG_MENU
           : m == LocalMenu::Info ? IDD_LOCAL_INFO_MENU
                                  : IDD_LOCAL_SEARCH_MENU;
}

}  // namespace

std::vector<LocalMenuButton> ComputeLocalMenuButtons(LocalMenu menu) {
    std::vector<LocalMenuButton> out;
    if (menu == LocalMenu::Search) {
        for (int i = 0; i < static_cast<int>(std::size(kLocalSearchMenuRows)); ++i) {
            const LocalMenuRow& r = kLocalSearchMenuRows[i];
            // The buttons are 35 high at a step of 40, so the fourth one runs from 121 to 156.
            out.push_back({r.caption, r.page, r.refused, CRect(CPoint(2, 1 + 40 * i), CSize(170, 35))});
        }
    } else {
        // One hidden button; the page opens at once.
        out.push_back({0, menu == LocalMenu::Log ? LocalPage::LocalLog : LocalPage::Info, false,
                       CRect(CPoint(2, 1), CSize(130, 35))});
    }
    return out;
}

// The buttons are computed here because OnInitDialog, which runs during Create, already needs
// them.
CLocalMenuDlg::CLocalMenuDlg(CLocalSearchDlg* owner, LocalMenu menu)
    : CDialog(LocalMenuTemplate(menu), owner),
      m_pOwner(owner),
      m_menu(menu),
      m_buttons(ComputeLocalMenuButtons(menu)) {}

BOOL CLocalMenuDlg::Create() {
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(LocalMenuTemplate(m_menu), m_pOwner);
}

BOOL CLocalMenuDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_MENU_BG);
    MoveWindow(14, 74, kLocalMenuW, kLocalMenuH);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        CSkinTextButton& b = m_btn[i];
        // The ids count up from the first one, and OnCommand subtracts it again to get the index
        // for Click.
        const DlgControl row{IDC_LOCAL_SEARCH_MENU_FIRST + static_cast<UINT>(i), CtlClass::Button,
                             m_buttons[i].rect, IDB_LOCALSETUP_MENU_BUTTON, WS_VISIBLE | BS_PUSHBUTTON};
        CreateDlgControls(this, std::span<const DlgControl>(&row, 1), {&b}, SkinDlgControl);
        b.MoveWindow(&m_buttons[i].rect);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        if (m_buttons[i].caption) b.SetCaption(34, LoadResString(m_buttons[i].caption), FALSE);
        const COLORREF c[4] = {0xFBF1D8, 0xF1EB62, 0xF1EB62, 0xFBF1D8};
        std::copy(std::begin(c), std::end(c), b.m_crCaption);
    }
    if (m_menu != LocalMenu::Search) {
        m_btn[0].ShowWindow(SW_HIDE);
        // The log is loaded before Click opens the page that shows it.
        if (m_menu == LocalMenu::Log) m_pOwner->LoadProgramLog();
        Click(0);
    } else if (m_pOwner->BookmarkMode()) {
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i].refusedInBookmarkMode) m_btn[i].EnableButton(FALSE);
        // Index 3 is the bookmark page, the one row that bookmark mode doesn't refuse.
        Click(3);
    } else {
        Click(0);
    }
    return TRUE;
}

// An index out of range or a page refused in bookmark mode changes nothing. The mode is tested
// here as well as on the buttons, since Click is also called directly.
void CLocalMenuDlg::Click(int index) {
    if (index < 0 || index >= static_cast<int>(m_buttons.size())) return;
    const LocalMenuButton& b = m_buttons[static_cast<std::size_t>(index)];
    if (b.refusedInBookmarkMode && m_pOwner->BookmarkMode()) return;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_btn[i].SetState(static_cast<int>(i) == index ? 1 : 0);
    m_pOwner->ShowPage(b.page);
}

BOOL CLocalMenuDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_LOCAL_SEARCH_MENU_FIRST &&
        id < IDC_LOCAL_SEARCH_MENU_FIRST + kLocalMenuButtons) {
        Click(static_cast<int>(id - IDC_LOCAL_SEARCH_MENU_FIRST));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CLocalMenuDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kLocalMenuW, kLocalMenuH, TRUE, 0);
    return TRUE;
}

// The menu deletes itself once its window is gone, so it must be created with new and not deleted
// by its owner. The owner is told first, while the pointer is still valid.
void CLocalMenuDlg::PostNcDestroy() {
    m_pOwner->ForgetMenu(this);
    delete this;
}

BOOL CLocalMenuDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}
