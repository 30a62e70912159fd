/*
 * Lets the user pick one of the saved connection records, delete records or edit a description.
 * The records are loaded once into m_records and shown so that list row i is m_records[i]; a
 * deletion or edit therefore changes both sides in step. Selection changes arrive in OnNotify,
 * which drops any edit in progress and sets which buttons are enabled, while button clicks arrive
 * in OnCommand. Changes stay in memory until OnOK or OnCancel writes the whole book back, and OnOK
 * also copies the picked record to m_chosen.
 */
#include "client/ConnectionListDlg.h"

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "platform/ui/Gdi.h"
#include "resources/ResourceIds.h"

namespace {

// Edit and Save share one rectangle. Save starts without WS_VISIBLE, and the two are swapped by
// ShowWindow, so only one shows at a time. OnInitDialog lists the member controls in the order of
// these rows; keep the two in step.
constexpr DlgControl kConnectionListControls[] = {
    {IDC_CONNLIST_LIST, CtlClass::ListCtrl, {12, 40, 421, 330}, 0, WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL},
    {IDC_CONNLIST_DESCRIPTION, CtlClass::Edit, {12, 340, 421, 358}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_CONNLIST_DELETE, CtlClass::Button, {12, 370, 112, 397}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CONNLIST_EDIT, CtlClass::Button, {118, 370, 218, 397}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CONNLIST_SAVE, CtlClass::Button, {118, 370, 218, 397}, 0, BS_PUSHBUTTON},
    {IDOK, CtlClass::Button, {215, 420, 315, 447}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDCANCEL, CtlClass::Button, {321, 420, 421, 447}, 0, WS_VISIBLE | BS_PUSHBUTTON},
};

}  // namespace

CConnectionListDlg::CConnectionListDlg(CWnd* pParent, std::filesystem::path bookFolder, bool passSave)
    : CDialog(IDD_CONNECTION_LIST, pParent), m_bookFolder(std::move(bookFolder)), m_bPassSave(passSave) {}

BOOL CConnectionListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CreateDlgControls(
        this, kConnectionListControls,
        {&m_list, &m_edDescription, &m_btnDelete, &m_btnEdit, &m_btnSave, &m_btnOk, &m_btnCancel});
    m_btnOk.SetWindowText(LoadResString(IDS_OK));
    m_btnCancel.SetWindowText(LoadResString(IDS_CANCEL));
    m_btnDelete.SetWindowText("Delete");
    m_btnEdit.SetWindowText("Edit");
    m_btnSave.SetWindowText("Save");
    MoveWindow(0, 0, kConnectionListWidth, kConnectionListHeight);
    CenterWindow();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    int col = 0;
    m_list.InsertColumn(col++, "", LVCFMT_LEFT, 220);
    m_list.InsertColumn(col++, "", LVCFMT_LEFT, 50);
    // The user id column shifts the description from column 2 to column 3. Fill and the Save
    // branch of OnCommand count on the same layout.
    if (m_bPassSave) m_list.InsertColumn(col++, "", LVCFMT_LEFT, 70);
    m_list.InsertColumn(col, "", LVCFMT_LEFT, 250);
    m_bLoaded = LoadConnectBook(m_bookFolder, &m_records);
    Fill();
    // Leaves the description box closed; with no row selected yet, the next call disables OK,
    // Delete and Edit.
    EndEdit();
    EnableForSelection();
    return TRUE;
}

void CConnectionListDlg::Fill() {
    m_list.DeleteAllItems();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const ConnectInfoRecord& r = m_records[i];
        const int row = m_list.InsertItem(static_cast<int>(i), r.address.c_str());
        CString port;
        port.Format("%d", r.port);
        int col = 1;
        m_list.SetItemText(row, col++, port);
        if (m_bPassSave) m_list.SetItemText(row, col++, r.userId.c_str());
        m_list.SetItemText(row, col, r.description.c_str());
    }
}

// Returns -1 for no selection and also for a row without a record. The second case arises while
// deleting: with three records and row 2 deleted, m_records already holds two while the list still
// has its third row.
int CConnectionListDlg::Selected() const {
    const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
    return sel >= 0 && sel < static_cast<int>(m_records.size()) ? sel : -1;
}

void CConnectionListDlg::EnableForSelection() {
    const BOOL any = Selected() >= 0 ? TRUE : FALSE;
    m_btnOk.EnableWindow(any);
    m_btnDelete.EnableWindow(any);
    m_btnEdit.EnableWindow(any);
}

// Drops text that was typed but not saved, and brings Edit back in place of Save.
void CConnectionListDlg::EndEdit() {
    m_edDescription.SetWindowText("");
    m_edDescription.EnableWindow(FALSE);
    m_btnSave.ShowWindow(SW_HIDE);
    m_btnEdit.ShowWindow(SW_SHOW);
}

BOOL CConnectionListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    // Any item change ends the edit, so text typed for one row cannot be saved into another.
    if (h && h->idFrom == IDC_CONNLIST_LIST && h->code == LVN_ITEMCHANGED) {
        EndEdit();
        EnableForSelection();
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CConnectionListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    const int sel = Selected();
    switch (LOWORD(wParam)) {
        case IDC_CONNLIST_DELETE:
            if (sel < 0) return TRUE;
            EndEdit();
            m_records.erase(m_records.begin() + sel);
            m_list.DeleteItem(sel);
            // The selection moves to the row that slid into the gap, or to the new last row: of
            // three rows, deleting row 0 selects row 0 again, deleting row 2 selects row 1. An
            // emptied list has no selection, and the buttons go grey.
            if (!m_records.empty())
                m_list.SetItemState(
                    sel < static_cast<int>(m_records.size()) ? sel : static_cast<int>(m_records.size()) - 1,
                    LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            EnableForSelection();
            return TRUE;
        case IDC_CONNLIST_EDIT:
            if (sel < 0) return TRUE;
            m_edDescription.EnableWindow(TRUE);
            m_edDescription.SetWindowText(m_records[static_cast<std::size_t>(sel)].description.c_str());
            m_edDescription.SetFocus();
            m_btnEdit.ShowWindow(SW_HIDE);
            m_btnSave.ShowWindow(SW_SHOW);
            return TRUE;
        case IDC_CONNLIST_SAVE: {
            if (sel < 0) return TRUE;
            CString t;
            m_edDescription.GetWindowText(t);
            // Copied out before the list item is touched, because an item change runs EndEdit,
            // which clears the box.
            std::string text = t.c_str();
            // Cut to 259 bytes, which leaves the 260-byte field of the record one byte for the
            // terminating zero.
            if (text.size() > kConnectDescriptionField - 1) text.resize(kConnectDescriptionField - 1);
            m_records[static_cast<std::size_t>(sel)].description = text;
            m_list.SetItemText(sel, m_bPassSave ? 3 : 2, text.c_str());
            EndEdit();
            // EndEdit has just hidden the Save button that was clicked, so the focus is moved to a
            // visible control.
            m_list.SetFocus();
            return TRUE;
        }
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CConnectionListDlg::OnOK() {
    const int sel = Selected();
    // Without a selection the dialog stays open and nothing is saved.
    if (sel < 0) return;
    m_chosen = m_records[static_cast<std::size_t>(sel)];
    // A book that could not be read is never written over.
    if (m_bLoaded) SaveConnectBook(m_bookFolder, m_records);
    EndDialog(IDOK);
}

void CConnectionListDlg::OnCancel() {
    // Writes only what is in m_records; a description still being typed is lost.
    if (m_bLoaded) SaveConnectBook(m_bookFolder, m_records);
    EndDialog(IDCANCEL);
}

BOOL CConnectionListDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(40, 60, 90));
    return TRUE;
}
