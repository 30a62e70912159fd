// The local search window's menu column: Search (Date/Time, Event, Calendar, Bookmark, File List), and
// the Log and Info menus, whose one hidden button opens their page at once.
#pragma once

#include <vector>

#include "backup/LocalSearchDlg.h"

inline constexpr UINT IDD_LOCAL_SEARCH_MENU = 131, IDD_LOCAL_LOG_MENU = 132, IDD_LOCAL_INFO_MENU = 133;
inline constexpr UINT IDC_LOCAL_SEARCH_MENU_FIRST = 450;  // 450-454
inline constexpr int kLocalMenuButtons = 5;

// The buttons of a menu: what each opens, and whether bookmark mode refuses it.
struct LocalMenuButton {
    UINT caption = 0;
    LocalPage page = LocalPage::DateTime;
    bool refusedInBookmarkMode = false;
    CRect rect;
};
std::vector<LocalMenuButton> ComputeLocalMenuButtons(LocalMenu menu);

class CLocalMenuDlg : public CDialog, public CSkinPainter {
public:
    CLocalMenuDlg(CLocalSearchDlg* owner, LocalMenu menu);
    BOOL Create();
    LocalMenu Kind() const { return m_menu; }
    void Click(int index);
    CSkinTextButton m_btn[kLocalMenuButtons];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnClose() override { DestroyWindow(); }
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    CLocalSearchDlg* m_pOwner;
    LocalMenu m_menu;
    std::vector<LocalMenuButton> m_buttons;
    CBitmap m_bmpBack;
};
