// The menu pages: the column of buttons at the left of the remote panel, one per menu (Search,
// Backup, Log, Info). All are one build over one table of buttons; each class names its menu.
#pragma once

#include <vector>

#include "platform/ui/Wnd.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_SEARCH_MENU = 220, IDD_BACKUP_MENU = 221, IDD_LOG_MENU = 222, IDD_INFO_MENU = 223;
inline constexpr UINT IDC_MENU_BUTTON_FIRST = 450;  // 450-456
inline constexpr int kMenuButtonsMax = 7;

// A button of a menu page as laid out: control id, caption, place in the page, shown or not.
struct MenuButtonPlace {
    UINT id = 0;
    UINT caption = 0;
    CRect rect;
    bool shown = true;
};
// The page's buttons for a model type: the Log menu hides Client for type 6 (Event and Archive move up)
// and shows Archive only where the recorder offers the archive log.
std::vector<MenuButtonPlace> ComputeMenuButtons(PanelMenu menu, int modelType, bool archiveLog);

// Whether the Archive button needs the password prompt: the recorder's first account of families 1-3.
bool ArchiveNeedsPassword(bool connPresent, int userIndex, int family);

class CMenuPageDlg : public CDialog, public CSkinPainter {
public:
    CMenuPageDlg(CRemotePanelDlg* panel, PanelMenu menu);
    BOOL Create();
    PanelMenu Menu() const { return m_menu; }
    // A click on button i (0 the top one) as the user's.
    void Click(int index);
    CSkinTextButton m_btn[kMenuButtonsMax];
    int ButtonCount() const { return static_cast<int>(m_places.size()); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnClose() override;
    void PostNcDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void Select(int index);
    void SearchEvent();
    void SearchCalendar();
    void LogAll();
    void LogArchive();
    void OpenFirst();
    CRemotePanelDlg* m_pPanel;
    PanelMenu m_menu;
    std::vector<MenuButtonPlace> m_places;
    CBitmap m_bmpBack;
};

class CSearchMenuDlg : public CMenuPageDlg {
public:
    explicit CSearchMenuDlg(CRemotePanelDlg* panel) : CMenuPageDlg(panel, PanelMenu::Search) {}
};
class CBackupMenuDlg : public CMenuPageDlg {
public:
    explicit CBackupMenuDlg(CRemotePanelDlg* panel) : CMenuPageDlg(panel, PanelMenu::Backup) {}
};
class CLogMenuDlg : public CMenuPageDlg {
public:
    explicit CLogMenuDlg(CRemotePanelDlg* panel) : CMenuPageDlg(panel, PanelMenu::Log) {}
};
class CInfoMenuDlg : public CMenuPageDlg {
public:
    explicit CInfoMenuDlg(CRemotePanelDlg* panel) : CMenuPageDlg(panel, PanelMenu::Info) {}
};
