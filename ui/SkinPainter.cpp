/*
 * Provides the font, bitmap, window and message helpers that skinned controls and dialogs share.
 * They keep no state between calls: each works on the DC, window or message passed to it, and the
 * caller keeps ownership of bitmaps.
 */
#include "ui/SkinPainter.h"

#include <cstring>

BOOL CreateSkinFont(CFont& font, int nPoints, LONG nWeight, LPCSTR szFace) {
    font.DeleteObject();
    LOGFONT lf;
    lf.lfHeight = SkinFontHeight(nPoints);
    lf.lfWeight = nWeight;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::strncpy(lf.lfFaceName, szFace, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return font.CreateFontIndirect(&lf);
}

void GetSkinFont(const CFont* base, LOGFONT* out, int nPointSize) {
    if (!out) return;
    *out = LOGFONT{};
    // Attributes not set below, such as italic and character set, carry over from the base font.
    if (base && base->IsValid()) base->GetLogFont(out);
    out->lfHeight = SkinFontHeight(nPointSize);
    out->lfWidth = 0;
    out->lfWeight = FW_BOLD;
    out->lfQuality = ANTIALIASED_QUALITY;
    SetFaceName(*out, "Arial Bold");
}

void CSkinPainter::DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, int left, int top, int right, int bottom,
                                  BOOL bStretch, int nFrame) {
    if (!hBitmap || !pDC) return;
    CBitmap bmp;
    bmp.Attach(hBitmap);
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    mem.SelectObject(&bmp);
    const int w = right - left, h = bottom - top;
    if (bStretch) {
        BITMAP bm{};
        bmp.GetBitmap(&bm);
        pDC->StretchBlt(left, top, w, h, &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    } else {
        // Frames lie side by side: with a 20 pixel wide target, frame 2 starts at x = 40.
        pDC->BitBlt(left, top, w, h, &mem, w * nFrame, 0, SRCCOPY);
    }
    mem.SelectObject(static_cast<CBitmap*>(nullptr));
    // The handle was only borrowed; without Detach the local CBitmap would delete the caller's
    // bitmap.
    bmp.Detach();
}

void CSkinPainter::SetWindowAlpha(HWND hWnd, BYTE alpha) {
    if (!::IsWindow(hWnd)) return;
    // The layered style must be on before the attributes can be set.
    if (CWnd* w = CWnd::FromHandle(hWnd)) w->ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(hWnd, SKIN_KEY_COLOR, alpha, LWA_COLORKEY | LWA_ALPHA);
}

BOOL DialogPreTranslateMessage(CDialog* pDlg, MSG* pMsg) {
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return FALSE;
    // The qualified call bypasses virtual dispatch; otherwise a dialog override that calls this
    // function would recurse.
    return pDlg->CDialog::PreTranslateMessage(pMsg);
}

LRESULT SkinDragHitTest(CWnd* pWnd, CPoint ptScreen, const RECT& rcDrag, LRESULT defResult) {
    CPoint pt = ptScreen;
    pWnd->ScreenToClient(&pt);
    // Only client hits are changed, so borders and buttons keep their own results.
    if (defResult == HTCLIENT && CRect(rcDrag).PtInRect(pt)) return HTCAPTION;
    return defResult;
}
