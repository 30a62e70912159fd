// The connect dialog: the one recorder the client connects to (address, port, user id, password and a
// description), opened with the last connection and stored again, without its password, on OK.
#pragma once

#include <filesystem>
#include <functional>

#include "client/ConnectBook.h"
#include "platform/base/CString.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Wnd.h"

inline constexpr UINT IDD_CLIENT_CONNECT = 105;
inline constexpr UINT IDC_CONNECT_ADDRESS = 380;
inline constexpr UINT IDC_CONNECT_PORT = 381;
inline constexpr UINT IDC_CONNECT_USER = 382;
inline constexpr UINT IDC_CONNECT_PASSWORD = 383;
inline constexpr UINT IDC_CONNECT_DEFAULT = 384;
inline constexpr UINT IDC_CONNECT_MODIFY = 385;
inline constexpr UINT IDC_CONNECT_DESCRIPTION = 386;
inline constexpr UINT IDC_CONNECT_BOOK = 993;
inline constexpr int kClientConnectWidth = 356, kClientConnectHeight = 182;

class CClientConnectDlg : public CDialog {
public:
    // `root` holds the last connection (HKEY_CURRENT_USER); the book is kept in `bookFolder`.
    // `passSave` off: the user id and password start empty.
    CClientConnectDlg(CWnd* pMain, BYTE alpha, HKEY root, std::filesystem::path bookFolder, bool passSave);
    ~CClientConnectDlg() override;

    // After IDOK: the address resolved to dotted text (empty when it did not resolve), the port, the
    // user id, the password and the description.
    CString m_strAddress, m_strUserId, m_strPassword, m_strDescription;
    int m_nPort = 2000;
    bool m_bDefaultPort = true;

    CEdit m_edAddress, m_edPort, m_edUser, m_edPassword, m_edDescription;
    CButton m_btnDefault, m_btnModify, m_btnOk, m_btnCancel, m_btnBook;
    // Runs the book's list for ">": true with the chosen record. Empty: the connection list dialog.
    std::function<bool(ConnectInfoRecord* out)> m_runBook;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    void ShowPortMode();
    void PickFromBook();
    BYTE m_nAlpha;
    HKEY m_hRoot;
    std::filesystem::path m_bookFolder;
    bool m_bPassSave;
    bool m_bReady = false;
};
