/*
 * Runs the dialog that lists stored screen positions and lets one be chosen or deleted.
 * OnInitDialog turns the used entries of the dialog's own copy into rows. A selection reaches
 * ChooseRow through OnNotify, which records the row and enables the buttons; OnCommand then
 * deletes it or ends the dialog. A row number serves directly as an index into the copy, so used
 * entries must stand first without gaps, and OnDelete keeps list and copy in step.
 */
#include "live/ScreenPosListDlg.h"

#include <ctime>

#include "platform/resources/ResourceStrings.h"
#include "protocol/LiveSplit.h"
#include "resources/ResourceIds.h"

namespace {

// COLORREF keeps blue in the high byte: red 0x3C, green 0x3C, blue 0x78.
constexpr COLORREF kListText = 0x783C3C;
constexpr int kPosColumns = 4;

void SkinTextButton(CSkinTextButton& b, CWnd* parent, UINT id, int x, int y, UINT caption) {
    b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(x, y, x + 97, y + 22), parent, id);
    b.SetBitmap(IDB_SAVEDPOS_BUTTON);
    b.MoveWindow(x, y, 97, 22);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.m_crCaption[0] = 0xFFFFFF, b.m_crCaption[1] = 0xFFFFFF, b.m_crCaption[2] = 0xFFFF00;
    b.m_crCaption[3] = 0x9C9C9C;
    b.SetCaption(0, LoadResString(caption), TRUE);
}

}  // namespace

// The reserved variants share the text of their tile count, and an unknown mode reads as
// "Split-16".
const char* ScreenPosSplitText(int splitMode) {
    switch (splitMode) {
        case SPLIT_1:
            return "Split-1";
        case SPLIT_4:
            return "Split-4";
        case SPLIT_6:
            return "Split-6";
        case SPLIT_7:
        case SPLIT_7_RESERVED:
            return "Split-7";
        case SPLIT_8:
            return "Split-8";
        case SPLIT_9:
            return "Split-9";
        case SPLIT_10:
        case SPLIT_10_RESERVED_A:
        case SPLIT_10_RESERVED_B:
        case SPLIT_10_RESERVED_C:
            return "Split-10";
        case SPLIT_13_RESERVED_A:
        case SPLIT_13_RESERVED_B:
        case SPLIT_13:
            return "Split-13";
        default:
            return "Split-16";
    }
}

void ScreenPosTimeTexts(DWORD time, int dateFormat, CString* date, CString* clock) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    // The stored value counts seconds in UTC and is shown in this machine's time zone, so the same
    // entry can read differently elsewhere.
    localtime_r(&t, &tm);
    const int y = tm.tm_year + 1900, m = tm.tm_mon + 1, d = tm.tm_mday;
    if (dateFormat == 1)
        date->Format("%02d-%02d-%04d", m, d, y);
    else if (dateFormat == 2)
        date->Format("%02d-%02d-%04d", d, m, y);
    else
        date->Format("%04d-%02d-%02d", y, m, d);
    clock->Format("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

CScreenPosListDlg::CScreenPosListDlg(CWnd* pParent, BYTE alpha, const ScreenPosInfo list[kScreenPosPerSite],
                                     const CScreenPositions* store, int dateFormat)
    : CDialog(10103, pParent), m_nAlpha(alpha), m_pStore(store), m_nDateFormat(dateFormat) {
    // Copied, so deleting moves entries in the dialog's array and not in the caller's.
    for (int i = 0; i < kScreenPosPerSite; ++i) m_list[static_cast<std::size_t>(i)] = list[i];
}

BOOL CScreenPosListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveWindow(0, 0, 626, 700);
    CenterWindow();
    m_bmpBack.LoadBitmap(IDB_SAVEDPOS_BG);
    m_lstPos.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(12, 27, 614, 652), this,
                    IDC_POS_LIST);
    m_lstPos.SetSkin(kPosColumns, kListText, TRUE, 9, "Arial Bold");
    // Only the first four widths are used; the two zeros fill the unused parameters.
    SetListColumns(4, 100, 100, 100, 300, 0, 0);
    SkinTextButton(m_btnDelete, this, IDC_POS_DELETE, 13, 665, IDS_DEL);
    SkinTextButton(m_btnOk, this, IDC_POS_OK, 409, 665, IDS_OK);
    SkinTextButton(m_btnCancel, this, IDC_POS_CANCEL, 516, 665, IDS_CANCEL);
    // Both stay disabled until ChooseRow has a valid row, so neither can be pressed with nothing
    // chosen.
    m_btnOk.EnableWindow(FALSE);
    m_btnDelete.EnableWindow(FALSE);
    for (const ScreenPosInfo& e : m_list) {
        // A time of 0 marks an unused entry, which gets no row.
        if (e.dwTime == 0) continue;
        CString date, clock;
        ScreenPosTimeTexts(e.dwTime, m_nDateFormat, &date, &clock);
        // Column 0 has to come first: it adds the row, and the other columns then fill the last
        // row there is.
        SetListItem(0, date);
        SetListItem(1, clock);
        SetListItem(2, ScreenPosSplitText(e.nMode));
        if (e.szName[0]) SetListItem(3, e.szName);
    }
    // 255 is fully opaque, so the window needs no alpha then.
    if (m_nAlpha != 255) SetWindowAlpha(m_hWnd, m_nAlpha);
    return TRUE;
}

void CScreenPosListDlg::SetListColumns(int count, int w1, int w2, int w3, int w4, int w5, int w6) {
    m_lstPos.SetTextColor(kListText);
    m_lstPos.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const int widths[6] = {w1, w2, w3, w4, w5, w6};
    for (int i = 0; i < count && i < 6; ++i) m_lstPos.InsertColumn(i, "", LVCFMT_LEFT, widths[i]);
}

void CScreenPosListDlg::SetListItem(int column, const char* text) {
    if (column == 0)
        m_lstPos.InsertItem(m_lstPos.GetItemCount(), text);
    else if (m_lstPos.GetItemCount() > 0)
        m_lstPos.SetItemText(m_lstPos.GetItemCount() - 1, column, text);
}

BOOL CScreenPosListDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    DrawSkinBitmap(pDC, m_bmpBack.GetSafeHandle(), rc.left, rc.top, rc.right, rc.bottom, TRUE, 0);
    return TRUE;
}

LRESULT CScreenPosListDlg::OnNcHitTest(CPoint point) {
    const LRESULT hit = CDialog::OnNcHitTest(point);
    // Reporting the client area as the caption lets the user drag the window by its background.
    return hit == HTCLIENT ? HTCAPTION : hit;
}

void CScreenPosListDlg::ChooseRow(int row) {
    // Rows outside the list are ignored, so the earlier choice and the button states stay.
    if (row < 0 || row >= Rows()) return;
    m_nChosen = row;
    m_btnOk.EnableWindow(TRUE);
    m_btnDelete.EnableWindow(TRUE);
}

BOOL CScreenPosListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // A row counts as chosen only when the new state has both bits. The notice that a row lost its
    // selection lacks them and so does not change the choice.
    if (nm && nm->hdr.idFrom == IDC_POS_LIST && nm->hdr.code == LVN_ITEMCHANGED &&
        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED)) {
        ChooseRow(nm->iItem);
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CScreenPosListDlg::OnDelete() {
    if (m_nChosen < 0 || m_nChosen >= kScreenPosPerSite) return;
    // Done before the entries move up, while the index still points at the one to delete.
    if (m_pStore) m_pStore->Delete(m_list[static_cast<std::size_t>(m_nChosen)]);
    // Closes the gap: with entries A, B, C and row 1 chosen, the copy becomes A, C, and the last
    // place is reset.
    for (int i = m_nChosen; i + 1 < kScreenPosPerSite; ++i)
        m_list[static_cast<std::size_t>(i)] = m_list[static_cast<std::size_t>(i) + 1];
    m_list.back() = ScreenPosInfo{};
    m_lstPos.DeleteItem(m_nChosen);
    if (Rows() > 0) {
        // The choice stays on the same row number, now the next entry, or moves up one when the
        // last row was deleted. From row 2 of 3 it goes to row 1.
        m_nChosen = std::min(m_nChosen, Rows() - 1);
        m_lstPos.SetItemState(m_nChosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_btnOk.EnableWindow(TRUE);
        m_btnDelete.EnableWindow(TRUE);
    } else {
        m_nChosen = -1;
        m_btnOk.EnableWindow(FALSE);
        m_btnDelete.EnableWindow(FALSE);
    }
}

BOOL CScreenPosListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDC_POS_DELETE:
            OnDelete();
            return TRUE;
        case IDC_POS_OK:
            EndDialog(IDOK);
            return TRUE;
        case IDC_POS_CANCEL:
            EndDialog(IDCANCEL);
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}
