// The connection book's list: the recorders connected before, newest first; one is picked for the
// connect dialog, records are deleted or their descriptions edited, and OK saves the book again.
#pragma once

#include <filesystem>
#include <vector>

#include "client/ConnectBook.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Wnd.h"

inline constexpr UINT IDD_CONNECTION_LIST = 992;
inline constexpr UINT IDC_CONNLIST_LIST = 914;
inline constexpr UINT IDC_CONNLIST_DELETE = 480;
inline constexpr UINT IDC_CONNLIST_EDIT = 481;
inline constexpr UINT IDC_CONNLIST_SAVE = 482;
inline constexpr UINT IDC_CONNLIST_DESCRIPTION = 530;
inline constexpr int kConnectionListWidth = 433, kConnectionListHeight = 457;

class CConnectionListDlg : public CDialog {
public:
    // `passSave` off: the user id column is left out.
    CConnectionListDlg(CWnd* pParent, std::filesystem::path bookFolder, bool passSave);

    // After IDOK: the chosen record (its password is never kept).
    ConnectInfoRecord m_chosen;
    // The records as the list shows them.
    const std::vector<ConnectInfoRecord>& Records() const { return m_records; }

    CListCtrl m_list;
    CButton m_btnOk, m_btnCancel, m_btnDelete, m_btnEdit, m_btnSave;
    CEdit m_edDescription;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    // Cancel too keeps what was deleted or edited.
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    int Selected() const;
    void Fill();
    void EndEdit();
    void EnableForSelection();
    std::filesystem::path m_bookFolder;
    bool m_bPassSave;
    bool m_bLoaded = false;  // false: the book could not be read and is never saved over
    std::vector<ConnectInfoRecord> m_records;
};
