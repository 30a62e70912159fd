/*
 * Draws a dialog frame from nine bitmap pieces and styles the dialog's OK and Cancel buttons to
 * match. Layout comes first: it loads the pieces and computes, from the client size, the
 * rectangles that Paint and the Setup methods read.
 */
#include "ui/SkinFrame.h"

#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {
// The order must follow the piece enum, since one index selects the id, the bitmap and the
// rectangle.
constexpr UINT kPieceIds[CSkinFrame::PieceCount] = {IDB_FRAME_TL,     IDB_FRAME_TOP,   IDB_FRAME_TR,
                                                    IDB_FRAME_LEFT,   IDB_FRAME_RIGHT, IDB_FRAME_BL,
                                                    IDB_FRAME_BOTTOM, IDB_FRAME_BR,    IDB_FRAME_FILL};
constexpr COLORREF kFrameCaption[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
}  // namespace

void CSkinFrame::ComputeRects(int W, int H) {
    m_nWidth = W;
    m_nHeight = H;
    m_rcPiece[TopLeft] = CRect(0, 0, 21, 36);
    m_rcPiece[Top] = CRect(21, 0, W, 36);
    m_rcPiece[TopRight] = CRect(W - 25, 0, W, 36);
    m_rcPiece[Left] = CRect(0, 36, 21, H - 43);
    m_rcPiece[Right] = CRect(W - 25, 36, W, H - 43);
    m_rcPiece[BottomLeft] = CRect(0, H - 43, 21, H);
    m_rcPiece[Bottom] = CRect(21, H - 43, W - 25, H);
    m_rcPiece[BottomRight] = CRect(W - 25, H - 43, W, H);
    m_rcPiece[Background] = CRect(0, 0, W, H);
    m_rcTitle = CRect(W / 6, 0, (W / 6) * 5, 20);
    // For W = 400 and H = 300 OK spans x 173 to 273 and Cancel 280 to 380, both from y 272 to 296.
    m_rcOk = CRect(W - 227, H - 28, W - 127, H - 4);
    m_rcCancel = CRect(W - 120, H - 28, W - 20, H - 4);
    m_rcDrag = CRect(0, 0, W, 20);
}

void CSkinFrame::Layout(CWnd* pDlg) {
    pDlg->CenterWindow();
    CRect rc;
    pDlg->GetClientRect(&rc);
    for (int i = 0; i < PieceCount; ++i) {
        m_bmp[i].DeleteObject();
        m_bmp[i].LoadBitmap(kPieceIds[i]);
    }
    ComputeRects(rc.Width(), rc.Height());
}

void CSkinFrame::Paint(CDC* pDC) {
    const CRect& bg = m_rcPiece[Background];
    // The background covers the whole client area, so it has to go down before the other pieces.
    DrawPiece(pDC, m_bmp[Background], bg.left, bg.top, bg.right, bg.bottom, TRUE, 0);
    for (int i = TopLeft; i <= BottomRight; ++i) {
        const bool corner = i == TopLeft || i == TopRight || i == BottomLeft || i == BottomRight;
        const CRect& r = m_rcPiece[i];
        DrawPiece(pDC, m_bmp[i], r.left, r.top, r.right, r.bottom, corner ? FALSE : TRUE, 0);
    }
}

void CSkinFrame::SkinButton(CSkinTextButton* b, UINT nCaption, const CRect& rc) {
    if (!b) return;
    b->SetBitmap(IDB_BUTTON);
    std::memcpy(b->m_crCaption, kFrameCaption, sizeof kFrameCaption);
    b->SetCaptionFont(9, 0, 700, "Arial Bold");
    b->SetCaption(0, LoadResString(nCaption), TRUE);
    // Comes after SetBitmap, which resizes the window to the whole strip.
    if (b->IsWindow()) b->MoveWindow(&rc);
}

void CSkinFrame::SetupOkCancel(CSkinTextButton* pOk, CSkinTextButton* pCancel) {
    SkinButton(pOk, IDS_OK, m_rcOk);
    SkinButton(pCancel, IDS_CANCEL, m_rcCancel);
}

void CSkinFrame::SetupOk(CSkinTextButton* pOk) {
    // A lone OK button takes the right-hand place that Cancel has in the two-button layout.
    SkinButton(pOk, IDS_OK, m_rcCancel);
}
