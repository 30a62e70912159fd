// The setup window's category menus: a column of text buttons, each opening one page through the
// window's switchers. Which buttons a recorder gets, and in which rows, is one pure function of the
// window's flags; each menu presses its first entry when it is created.
#pragma once

#include <vector>

#include "records/DvrDB.h"
#include "setup/RemoteSetupDlg.h"
#include "ui/SkinButton.h"

inline constexpr UINT IDD_SETUP_DISPLAY_MENU = 151;
inline constexpr UINT IDC_SETUP_MENU_FIRST = 450;  // 450-460
inline constexpr int kSetupMenuMaxButtons = 11;

enum SetupCategory { kCategoryDisplay = 0, kCategoryRecord = 1, kCategorySystem = 2, kCategoryEvent = 3 };

// What the rules read.
struct SetupMenuInput {
    int family = MF_K7000;
    int subModel = 0;
    DbVersion version;
    BYTE camEnable = 0, profiles = 0, extFlag = 0, serialPort = 0;
};
struct SetupMenuRow {
    UINT id;       // the button, 450 + its place in the menu
    UINT caption;  // IDS_, 0 for the fixed "Serial Setup"
    bool shown;
    int row;  // 0 from the top, y = 1 + 40 x row
};
// One row per button of the menu, in control order.
std::vector<SetupMenuRow> SetupMenuRows(int category, const SetupMenuInput& in);
int SetupMenuButtonCount(int category);
// The button a new menu presses.
UINT SetupMenuFirstEntry(int category, int family);
// The page a button opens, with its first argument.
struct SetupMenuTarget {
    SetupSwitch sw;
    int arg1 = 0, arg2 = 0;
};
SetupMenuTarget SetupMenuTargetOf(int category, UINT id, BYTE profiles);

class CSetupMenu : public CDialog, public CSkinPainter {
public:
    explicit CSetupMenu(int category);
    BOOL Create(CRemoteSetupDlg* pSetup);
    int Category() const { return m_nCategory; }
    // As a click on the button: selects it and opens its page.
    void Press(UINT id);
    CSkinTextButton* Button(UINT id);
    const std::vector<SetupMenuRow>& Rows() const { return m_rows; }

    CSkinTextButton m_btn[kSetupMenuMaxButtons];

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnClose() override { DestroyWindow(); }
    void PostNcDestroy() override;

private:
    int m_nCategory;
    CRemoteSetupDlg* m_pSetup = nullptr;
    CBitmap m_bmpBack;
    std::vector<SetupMenuRow> m_rows;
};

// The four menus by their names.
class CSetupDisplayMenu : public CSetupMenu {
public:
    CSetupDisplayMenu() : CSetupMenu(kCategoryDisplay) {}
};
class CSetupRecordMenu : public CSetupMenu {
public:
    CSetupRecordMenu() : CSetupMenu(kCategoryRecord) {}
};
class CSetupSystemMenu : public CSetupMenu {
public:
    CSetupSystemMenu() : CSetupMenu(kCategorySystem) {}
};
class CSetupEventMenu : public CSetupMenu {
public:
    CSetupEventMenu() : CSetupMenu(kCategoryEvent) {}
};
