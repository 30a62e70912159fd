/*
 * Runs a dialog that takes its size from the picture it shows. OnInitDialog loads the file,
 * resizes the window and only then lays out the frame and its button; OnEraseBkgnd paints the
 * frame first and the picture over it.
 */
#include "live/ImageView.h"

CImageViewDlg::CImageViewDlg(CWnd* pParent) : CDialog(IDD_IMAGE_VIEW, pParent) {}

CImageViewDlg::~CImageViewDlg() {
    m_bmpImage.DeleteObject();
}

BOOL CImageViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const HBITMAP h = m_loader.LoadImageFile(m_strPath.c_str());
    if (!h) {
        // Nothing to show: the window goes at once, without a word.
        PostMessage(WM_CLOSE);
        // m_bmpImage stays empty, so an erase that comes before the posted close skips the
        // picture.
        return TRUE;
    }
    m_bmpImage.Attach(h);
    BITMAP bm;
    m_bmpImage.GetBitmap(&bm);
    m_nImageWidth = bm.bmWidth;
    m_nImageHeight = bm.bmHeight;
    CRect rc;
    GetWindowRect(&rc);
    // OnEraseBkgnd subtracts the same 44 and 76, so the two places must change together: a 640 x
    // 480 picture asks for a 684 x 556 window.
    MoveWindow(rc.left, rc.top, m_nImageWidth + 44, m_nImageHeight + 76);
    m_frame.Layout(this);
    m_btnOk.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 100, 24), this, IDOK);
    m_frame.SetupOk(&m_btnOk);
    return TRUE;
}

BOOL CImageViewDlg::OnEraseBkgnd(CDC* pDC) {
    m_frame.Paint(pDC);
    if (m_bmpImage.GetSafeHandle()) {
        CRect rc;
        GetClientRect(&rc);
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(&m_bmpImage);
        pDC->SetStretchBltMode(COLORONCOLOR);
        // The area inside the frame is the picture's own size: shown 1:1.
        pDC->StretchBlt(20, 34, rc.Width() - 44, rc.Height() - 76, &mem, 0, 0, m_nImageWidth, m_nImageHeight,
                        SRCCOPY);
        mem.SelectObject(old);
    }
    return TRUE;
}

LRESULT CImageViewDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}

void CImageViewDlg::OnClose() {
    EndDialog(IDCANCEL);
}
