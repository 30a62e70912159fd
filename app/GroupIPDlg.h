// The group and site editor: adds, changes and deletes groups and sites of the registry at once (OK
// only closes it), and exports the whole registry to a site list file or imports one. A change to a
// site of the Connection List rebuilds the main window's site table; a connected site is never changed.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "app/SiteListFile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "ui/SkinButton.h"
#include "ui/SkinFrame.h"
#include "ui/SkinLabel.h"

class CCmsDlg;

inline constexpr UINT IDC_GIP_GROUP_NAME = 20090, IDC_GIP_GROUP_LIST = 20091, IDC_GIP_SITE_LIST = 20092,
                      IDC_GIP_GROUP_ADD = 20093, IDC_GIP_GROUP_DEL = 20094, IDC_GIP_VIEW_GROUP = 20096,
                      IDC_GIP_VIEW_SITE = 20097, IDC_GIP_SITE_ADD = 20101, IDC_GIP_SITE_EDIT = 20102,
                      IDC_GIP_SITE_DEL = 20104, IDC_GIP_CLEAR = 20106, IDC_GIP_IP = 20107,
                      IDC_GIP_PORT = 20108, IDC_GIP_ID = 20109, IDC_GIP_PASSWORD = 20110,
                      IDC_GIP_DESCRIPTION = 20111, IDC_GIP_GROUP_COMBO = 20112, IDC_GIP_EXPORT = 22070,
                      IDC_GIP_IMPORT = 22071;

// The five site fields as typed, and what ADD makes of them.
struct SiteFields {
    CString ip, port, id, password, description;
};
struct SiteFieldCheck {
    int badField = -1;  // 0-4: the field that gets the focus; -1 all sound
    CString siteKey;    // host (before any ':'), ':', port
    SiteValues values;  // ID lower-cased, description cut to 127
};
// Empty fields first (IP, port, ID, password in that order), then a host that cannot be a key, a port
// outside 1-65,535, an ID over 15 characters and a password over 16.
SiteFieldCheck CheckSiteFields(const SiteFields& f);

class CGroupIPDlg : public CDialog, public CSkinPainter {
public:
    explicit CGroupIPDlg(CCmsDlg* pMain);

    // What the editor asks of the program; the main window's by default (tests give their own).
    std::function<std::vector<CString>()> m_connectedHosts;
    std::function<void()> m_reloadSiteTable;
    // The file Export writes or Import reads; empty when the user cancels.
    std::function<CString(bool bOpen, const CString& folder)> m_chooseFile;
    // A box of one to three lines at an opacity; IDOK or IDCANCEL.
    std::function<int(BYTE nAlpha, int nLines, const CString* lines, int nButtonMode)> m_runBox;
    // Export to one of the program's own log names (the kind-22 notice).
    std::function<void()> m_onLogNameRefused;

    // The commands, as their buttons run them.
    void ShowView(BOOL bSiteView);
    void OnAddGroup();
    void OnDelGroup();
    void OnGroupComboChange();
    void OnSiteSelChange();
    void OnGroupSelChange();
    void OnAddSite();
    void OnEditSite();
    void OnDelSite();
    void OnClear();
    void OnExport();
    void OnImport();

    SiteFields ReadFields() const;
    void SetFields(const SiteFields& f);
    CString CurrentGroup() const;

    CSkinFrame m_frame;
    CSkinTextButton m_btnEdit, m_btnDelSite, m_btnClear, m_btnAddSite, m_btnDelGroup, m_btnAddGroup;
    CSkinTextButton m_btnOk, m_btnCancel, m_btnViewGroup, m_btnViewSite, m_btnExport, m_btnImport;
    CSkinLabel m_lbl[6];  // 790 title, 791-795 field captions
    CEdit m_edGroup;
    CListBox m_lstGroups;
    CComboBox m_cmbGroup;
    CListBox m_lstSites;
    CEdit m_edField[5];  // 20107-20111

    BOOL m_bView = FALSE;  // 0 group view, 1 site view
    BYTE m_bEditMode = 0;
    CString m_strEditStartName;
    int m_nOverwriteAll = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void RefillGroupLists();
    void RefillSiteList();
    void FocusField(int i, bool selectAll);
    void EnableSiteButtons(bool bSelected);
    int CheckSite(const CString& group, const CString& siteKey) const;
    std::filesystem::path LogFolder() const;
    int Box(std::vector<CString> lines, int nButtonMode, BYTE nAlpha = 255);

    CCmsDlg* m_pMain;
    CBitmap m_bmpBack[2];
    CRect m_rcBack{30, 36, 347, 465};
};
