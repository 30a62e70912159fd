/*
 * Paints two kinds of static control. The picture static loads a bitmap by resource id or file
 * name, stretches it over the client area while erasing, and draws any window text over it in the
 * owner-draw step. The blink static keeps a font, text colour and background brush, and hands them
 * over when its colours are requested.
 */
#include "ui/SkinStatics.h"

#include <cstring>

namespace {
constexpr UINT kWmSysColorChange = 0x0015;
}  // namespace

BOOL CPictureStatic::Take(CBitmap& loaded) {
    // The old bitmap must go before the new handle is attached. Detach passes ownership to the
    // member, so the caller's local destructor cannot delete the picture.
    m_bmp.DeleteObject();
    m_bmp.Attach(loaded.Detach());
    m_bmp.GetBitmap(&m_bm);
    if (IsWindow()) Invalidate(TRUE);
    return TRUE;
}

BOOL CPictureStatic::SetBitmap(UINT nBitmapId) {
    CBitmap b;
    // Only the low 16 bits count, so 65636 loads id 100. A failed load returns before any member
    // changes, and the old picture stays.
    if (!b.LoadBitmap(nBitmapId % 65536)) return FALSE;
    m_nBitmapId = static_cast<int>(nBitmapId % 65536);
    return Take(b);
}

BOOL CPictureStatic::SetBitmap(LPCSTR szName) {
    CBitmap b;
    if (!szName || !b.LoadFromFile(szName)) return FALSE;
    m_strName = szName;
    // Minus one marks the picture as named, so a colour change reloads it from m_strName.
    m_nBitmapId = -1;
    return Take(b);
}

void CPictureStatic::PreSubclassWindow() {
    ModifyStyle(0x1F, SS_OWNERDRAW);
}

BOOL CPictureStatic::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    if (m_bmp.GetSafeHandle()) {
        CDC src;
        src.CreateCompatibleDC(pDC);
        src.SelectObject(&m_bmp);
        // The last column and row of the picture are not used.
        pDC->StretchBlt(0, 0, rc.Width(), rc.Height(), &src, 0, 0, m_bm.bmWidth - 1, m_bm.bmHeight - 1,
                        SRCCOPY);
    } else {
        pDC->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    }
    return TRUE;
}

void CPictureStatic::DrawItem(LPDRAWITEMSTRUCT dis) {
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    CDC* dc = dis->hDC;
    // The picture is drawn by the erase; the layer's paint starts clean, so draw it again here.
    OnEraseBkgnd(dc);
    dc->SetBkMode(TRANSPARENT);
    UINT fmt = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_WORDBREAK;
    if (GetStyle() & SS_CENTERIMAGE) fmt |= DT_VCENTER;
    if (GetStyle() & SS_CENTER)
        fmt |= DT_CENTER;
    else if (GetStyle() & SS_RIGHT)
        fmt |= DT_RIGHT;
    CRect rc = dis->rcItem;
    dc->DrawText(text, &rc, fmt);
}

LRESULT CPictureStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
    if (message == kWmSysColorChange) {
        // The id is tested first because loading by id leaves an earlier m_strName in place.
        if (m_nBitmapId > 0)
            SetBitmap(static_cast<UINT>(m_nBitmapId));
        else if (!m_strName.IsEmpty())
            SetBitmap(static_cast<LPCSTR>(m_strName));
    }
    return r;
}

CBlinkStatic::CBlinkStatic() : m_crText(GetSysColor(COLOR_WINDOWTEXT)) {
    m_brBack.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_lf.lfHeight = -12;
    std::strcpy(m_lf.lfFaceName, "Arial");
    m_font.CreateFontIndirect(&m_lf);
}

void CBlinkStatic::SetStyle(const CString& strFace, int nPixelHeight, BOOL bBold, COLORREF crText,
                            COLORREF crBack) {
    std::strncpy(m_lf.lfFaceName, strFace, LF_FACESIZE - 1);
    // strncpy adds no terminator when the name fills the limit.
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // A negative height asks for character height rather than cell height: 12 becomes -12.
    m_lf.lfHeight = -nPixelHeight;
    m_lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    m_crText = crText;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(crBack);
    if (IsWindow()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

HBRUSH CBlinkStatic::CtlColor(CDC* pDC, UINT) {
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_crText);
    pDC->SetBkMode(TRANSPARENT);
    // The brush stays owned by this object, so it must outlive the painting.
    return m_brBack.GetSafeHandle();
}
