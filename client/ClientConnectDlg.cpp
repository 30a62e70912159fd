/*
 * Lets the user enter one recorder's address, port, login and description, and hands the checked
 * result to the caller through the dialog's public members. Opening fills the boxes from the last
 * stored connection; the book button can overwrite them with a chosen record. OK validates the
 * port, stores the connection and adds it to the book, then resolves the address and ends the
 * dialog. m_bDefaultPort decides whether the port box or the built-in port counts. Changes to the
 * address or port empty the description, so code that fills the boxes after opening must write the
 * description last.
 */
#include "client/ClientConnectDlg.h"

#include <sodium.h>

#include <ctime>
#include <string>

#include "client/ConnectAddress.h"
#include "client/ConnectBook.h"
#include "client/ServerIP.h"
#include "client/ConnectionListDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "platform/ui/Gdi.h"
#include "resources/ResourceIds.h"
#include "ui/SkinPainter.h"

namespace {

// CreateDlgControls pairs these rows with the member list in OnInitDialog by position, so a row
// added or moved here needs the same change there. Default and Modify share one rectangle;
// ShowPortMode shows one and hides the other.
constexpr DlgControl kClientConnectControls[] = {
    {IDC_CONNECT_ADDRESS, CtlClass::Edit, {130, 23, 282, 39}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_CONNECT_PORT, CtlClass::Edit, {130, 46, 237, 62}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_CONNECT_USER, CtlClass::Edit, {130, 69, 340, 85}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_CONNECT_PASSWORD, CtlClass::Edit, {130, 92, 340, 108}, 0, WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD},
    {IDC_CONNECT_DESCRIPTION, CtlClass::Edit, {130, 115, 340, 131}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_CONNECT_DEFAULT, CtlClass::Button, {246, 41, 346, 68}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CONNECT_MODIFY, CtlClass::Button, {246, 41, 346, 68}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDOK, CtlClass::Button, {138, 148, 238, 175}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDCANCEL, CtlClass::Button, {244, 148, 344, 175}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CONNECT_BOOK, CtlClass::Button, {327, 20, 344, 43}, 0, WS_VISIBLE | BS_PUSHBUTTON},
};
// Drawn from top to bottom by OnEraseBkgnd, so the order follows the five rows of edit boxes.
constexpr UINT kClientConnectLabels[5] = {IDS_IP, IDS_PORT, IDS_ID, IDS_PASSWORD, IDS_DESCRIPTION};

// A second bound beside the SetLimitText calls: those restrict typing, but not text put in with
// SetWindowText, such as a stored description.
std::string ClientConnectText(const CEdit& e, int maxChars) {
    CString t;
    e.GetWindowText(t);
    std::string s = t.c_str();
    if (static_cast<int>(s.size()) > maxChars) s.resize(static_cast<std::size_t>(maxChars));
    return s;
}

}  // namespace

CClientConnectDlg::CClientConnectDlg(CWnd* pMain, BYTE alpha, HKEY root, std::filesystem::path bookFolder,
                                     bool passSave)
    : CDialog(IDD_CLIENT_CONNECT, pMain),
      m_nAlpha(alpha),
      m_hRoot(root),
      m_bookFolder(std::move(bookFolder)),
      m_bPassSave(passSave) {}

CClientConnectDlg::~CClientConnectDlg() {
    // sodium_memzero is used because a compiler may drop a plain memset on memory that is about to
    // be released.
    if (!m_strPassword.IsEmpty())
        sodium_memzero(m_strPassword.GetBuffer(m_strPassword.GetLength()), m_strPassword.GetLength());
}

BOOL CClientConnectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // SetWindowText raises EN_CHANGE while the boxes are being filled; with m_bReady false,
    // OnCommand leaves the description alone.
    m_bReady = false;
    CreateDlgControls(this, kClientConnectControls,
                      {&m_edAddress, &m_edPort, &m_edUser, &m_edPassword, &m_edDescription, &m_btnDefault,
                       &m_btnModify, &m_btnOk, &m_btnCancel, &m_btnBook});
    m_btnBook.SetWindowText(">");
    m_edAddress.SetLimitText(256);
    m_edPort.SetLimitText(5);
    m_edUser.SetLimitText(15);
    m_edPassword.SetLimitText(15);
    m_edDescription.SetLimitText(256);
    m_btnOk.SetWindowText(LoadResString(IDS_OK));
    m_btnCancel.SetWindowText(LoadResString(IDS_CANCEL));
    m_btnModify.SetWindowText(LoadResString(IDS_MODIFY));
    m_btnDefault.SetWindowText(LoadResString(IDS_DEFAULT));
    MoveWindow(0, 0, kClientConnectWidth, kClientConnectHeight);
    CenterWindow();

    const ServerIPRecord last = LoadServerIP(m_hRoot);
    m_edAddress.SetWindowText(last.address.c_str());
    // The password is never stored, so only the user id comes back.
    if (m_bPassSave) m_edUser.SetWindowText(last.userId.c_str());
    m_edDescription.SetWindowText(last.description.c_str());
    // A stored port opens the dialog in modify mode with that port shown; a record without one
    // opens it in default mode.
    m_bDefaultPort = !last.hasPort;
    m_nPort = last.hasPort ? last.port : kClientDefaultPort;
    ShowPortMode();
    CSkinPainter::SetWindowAlpha(m_hWnd, m_nAlpha);
    m_bReady = true;
    return TRUE;
}

// In default mode the box is emptied and disabled, and OnOK does not read it. In modify mode
// m_nPort is written as it stands, so callers set it first.
void CClientConnectDlg::ShowPortMode() {
    m_btnModify.ShowWindow(m_bDefaultPort ? SW_SHOW : SW_HIDE);
    m_btnDefault.ShowWindow(m_bDefaultPort ? SW_HIDE : SW_SHOW);
    CString port;
    if (!m_bDefaultPort) port.Format("%d", m_nPort);
    m_edPort.SetWindowText(port);
    m_edPort.EnableWindow(m_bDefaultPort ? FALSE : TRUE);
}

BOOL CClientConnectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_CHANGE && (id == IDC_CONNECT_ADDRESS || id == IDC_CONNECT_PORT)) {
        // Another recorder: its old description no longer fits.
        if (m_bReady) m_edDescription.SetWindowText("");
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_CONNECT_BOOK) {
        PickFromBook();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_CONNECT_DEFAULT) {
        m_bDefaultPort = true;
        ShowPortMode();
        // ShowPortMode has just emptied the box, so this text goes in after it. It is for display:
        // in this mode OnOK takes kClientDefaultPort.
        m_edPort.SetWindowText("2000");
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_CONNECT_MODIFY) {
        // Switches the controls as ShowPortMode would, except that the box starts empty for typing
        // instead of showing m_nPort.
        m_bDefaultPort = false;
        m_btnModify.ShowWindow(SW_HIDE);
        m_btnDefault.ShowWindow(SW_SHOW);
        m_edPort.EnableWindow(TRUE);
        m_edPort.SetWindowText("");
        m_edPort.SetFocus();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CClientConnectDlg::PickFromBook() {
    // Hidden while the list is up, and shown again at the end whether or not a record was chosen.
    ShowWindow(SW_HIDE);
    ConnectInfoRecord r;
    bool chosen = false;
    if (m_runBook) {
        chosen = m_runBook(&r);
    } else {
        CConnectionListDlg list(this, m_bookFolder, m_bPassSave);
        chosen = list.DoModal() == IDOK;
        if (chosen) r = list.m_chosen;
    }
    if (chosen) {
        m_edAddress.SetWindowText(r.address.c_str());
        // The book's port is the one meant: the dialog takes it in modify mode.
        m_bDefaultPort = false;
        m_nPort = r.port;
        ShowPortMode();
        m_edUser.SetWindowText(m_bPassSave ? r.userId.c_str() : "");
        // A password typed earlier was meant for another entry, so the user has to type one for
        // the chosen recorder.
        m_edPassword.SetWindowText("");
        // Last: the address and port changes have emptied it.
        m_edDescription.SetWindowText(r.description.c_str());
    }
    ShowWindow(SW_SHOW);
}

void CClientConnectDlg::OnOK() {
    m_nPort = m_bDefaultPort ? kClientDefaultPort : ParseConnectPort(ClientConnectText(m_edPort, 5));
    // An unusable port leaves the dialog open with nothing stored, because both saves come after
    // this check.
    if (!ConnectPortValid(m_nPort)) {
        m_edPort.SetWindowText("");
        m_edPort.SetFocus();
        return;
    }
    const std::string typed = ClientConnectText(m_edAddress, 259);
    ServerIPRecord r;
    // The address is stored as typed, before it is resolved, so a host name stays a name and an
    // entry that does not resolve is kept too.
    r.address = typed;
    r.hasPort = true;
    r.port = m_nPort;
    r.userId = ClientConnectText(m_edUser, 15);
    r.description = ClientConnectText(m_edDescription, 259);
    SaveServerIP(m_hRoot, r);
    ConnectInfoRecord book;
    book.address = typed;
    book.port = m_nPort;
    book.userId = r.userId;
    book.description = r.description;
    AppendConnectInfo(m_bookFolder, book, static_cast<std::int32_t>(std::time(nullptr)));

    // An address that does not resolve leaves m_strAddress empty, yet the dialog still ends with
    // IDOK; the caller has to test for it.
    m_strAddress = ResolveConnectAddress(typed).c_str();
    m_strUserId = r.userId.c_str();
    std::string password = ClientConnectText(m_edPassword, 15);
    m_strPassword = password.c_str();
    sodium_memzero(password.data(), password.size());
    // The box forgets what was typed once it has been handed on.
    m_edPassword.SetWindowText("");
    m_strDescription = r.description.c_str();
    EndDialog(IDOK);
}

BOOL CClientConnectDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(40, 60, 90));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(255, 255, 255));
    // The rows are 23 apart like the edit boxes: i = 2 gives top 24 + 46 = 70 and bottom 85,
    // beside the user box at 69 to 85.
    for (int i = 0; i < 5; ++i) {
        CRect label(14, 24 + 23 * i, 120, 39 + 23 * i);
        pDC->DrawText(LoadResString(kClientConnectLabels[i]), &label, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    return TRUE;
}

// Reporting the client area as caption lets Windows drag the dialog by its background. The child
// controls are windows with hit tests of their own, so clicks still reach them.
LRESULT CClientConnectDlg::OnNcHitTest(CPoint point) {
    const LRESULT hit = CDialog::OnNcHitTest(point);
    return hit == HTCLIENT ? HTCAPTION : hit;
}
