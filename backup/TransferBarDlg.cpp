/*
 * Lays out and runs the progress bar shown during a download. The constructor knows just the
 * width, so it keeps a provisional layout, and OnInitDialog computes the final one once the
 * strip's bitmap gives its height. Painting and dragging then use that layout, and the Stop button
 * is passed to the host.
 */
#include "backup/TransferBarDlg.h"

#include <algorithm>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// Placed again from the layout in OnInitDialog; the rows give the classes, skins and order.
constexpr DlgControl kTransferBarControls[] = {
    {IDC_TRANSFER_BAR_STOP,
     CtlClass::Button,
     {272, 0, 300, 28},
     IDB_TRANSFER_STOP,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_TRANSFER_BAR_PROGRESS, CtlClass::Static, {20, 12, 290, 30}, 0, WS_VISIBLE},
};

constexpr COLORREF kTransferBarText = RGB(254, 254, 0);

}  // namespace

TransferBarLayout ComputeTransferBarLayout(int width, int progressHeight) {
    width = std::max(width, 0);
    TransferBarLayout l;
    l.back = CRect(0, 0, width, kTransferBarHeight);
    // For a width of 704 the strip spans 20 to 654 and the button 666 to 694, which leaves 12
    // pixels between them. Under 70 the strip's width is held at 0.
    l.progress = CRect(20, 12, 20 + std::max(width - 70, 0), 12 + std::max(progressHeight, 0));
    l.stop = CRect(width - 38, 6, width - 38 + 28, 6 + 28);
    return l;
}

CRect TransferBarRect(const CRect& screenArea) {
    return CRect(screenArea.left, screenArea.bottom - kTransferBarHeight, screenArea.right,
                 screenArea.bottom);
}

CTransferBarDlg::CTransferBarDlg(CWnd* pMain, ITransferBarHost& host, int slot, int width)
    : CDialog(IDD_TRANSFER_BAR, pMain), m_pMain(pMain), m_host(host), m_nSlot(slot) {
    m_layout = ComputeTransferBarLayout(width, 0);
}

BOOL CTransferBarDlg::Create() {
    return CDialog::Create(IDD_TRANSFER_BAR, m_pMain);
}

BOOL CTransferBarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_TRANSFER_BAR_BG);
    // The pointers stand in the order of the table's rows, Stop first and then the progress strip.
    CreateDlgControls(this, kTransferBarControls, {&m_btnStop, &m_progress}, SkinDlgControl);
    m_progress.SetBackBitmap(IDB_TRANSFER_BAR_BACK);
    m_progress.SetBarBitmap(IDB_TRANSFER_BAR);
    m_progress.SetTextMode(TRUE, kTransferBarText);
    CBitmap back;
    back.LoadBitmap(IDB_TRANSFER_BAR_BACK);
    BITMAP bm{};
    // If the bitmap did not load, bm stays zeroed and the strip gets height 0.
    if (back.GetSafeHandle()) back.GetBitmap(&bm);
    m_layout = ComputeTransferBarLayout(m_layout.back.Width(), bm.bmHeight);
    m_progress.MoveWindow(&m_layout.progress);
    m_btnStop.MoveWindow(&m_layout.stop);
    SetWindowAlpha(GetSafeHwnd(), 150);
    return TRUE;
}

BOOL CTransferBarDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The command counts as handled even with a negative slot, for which the host is not called.
    if (LOWORD(wParam) == IDC_TRANSFER_BAR_STOP) {
        // The bar stays until the transfer's end removes it.
        if (m_nSlot >= 0) m_host.StopSlotTransfer(m_nSlot);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CTransferBarDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

BOOL CTransferBarDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, m_layout.back.right, m_layout.back.bottom, TRUE, 0);
    return TRUE;
}

LRESULT CTransferBarDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_layout.back, CDialog::OnNcHitTest(point));
}
