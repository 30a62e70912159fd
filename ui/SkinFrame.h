// Nine-piece frame of dialogs whose size is not one background bitmap: corners unscaled, edges
// and background stretched, a drag band on top and OK / Cancel places at the bottom right.
#pragma once

#include "ui/SkinButton.h"

class CSkinFrame {
public:
    CSkinFrame() = default;
    // Centres the dialog on its parent, takes its client size, loads the pieces, computes the places.
    void Layout(CWnd* pDlg);
    // The same computation for a client size (no window, no bitmaps).
    void ComputeRects(int nWidth, int nHeight);
    void Paint(CDC* pDC);
    static void DrawPiece(CDC* pDC, HBITMAP hBitmap, int left, int top, int right, int bottom, BOOL bStretch,
                          int nFrame) {
        CSkinPainter::DrawSkinBitmap(pDC, hBitmap, left, top, right, bottom, bStretch, nFrame);
    }
    void SetupOkCancel(CSkinTextButton* pOk, CSkinTextButton* pCancel);
    void SetupOk(CSkinTextButton* pOk);

    enum Piece {
        TopLeft,
        Top,
        TopRight,
        Left,
        Right,
        BottomLeft,
        Bottom,
        BottomRight,
        Background,
        PieceCount
    };
    int m_nWidth = 0, m_nHeight = 0;
    CBitmap m_bmp[PieceCount];
    CRect m_rcPiece[PieceCount];
    CRect m_rcTitle, m_rcOk, m_rcCancel, m_rcDrag;

private:
    void SkinButton(CSkinTextButton* b, UINT nCaption, const CRect& rc);
};
