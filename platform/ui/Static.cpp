/*
 * Paints a label in one of three ways chosen by its style: through DrawItem, as a bitmap or as
 * text. The style also decides at creation whether the mouse can reach it.
 */
#include "platform/ui/Static.h"

#include <utility>

#include <QtWidgets/QWidget>

#include "platform/ui/WndPrivate.h"

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    return CWnd::Create("STATIC", text, style | WS_CHILD, rect, parent, nID);
}

QWidget* CStatic::CreateWidget(QWidget* parent) {
    QWidget* w = CWnd::CreateWidget(parent);
    // Without SS_NOTIFY a static is transparent to the mouse: clicks reach the window under it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !(m_dwStyle & SS_NOTIFY));
    return w;
}

HBITMAP CStatic::SetBitmap(HBITMAP h) {
    // The previous handle goes back to the caller and is not freed here.
    const HBITMAP old = std::exchange(m_hBitmap, h);
    Invalidate(TRUE);
    return old;
}

void CStatic::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The low five bits hold one type number, not separate flags, hence the comparisons with ==.
    const DWORD kind = m_dwStyle & 0x1F;
    if (kind == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATIC;
        dis.CtlID = m_nID;
        dis.hwndItem = m_hWnd;
        dis.hDC = &dc;
        dis.rcItem = rc;
        DrawItem(&dis);
        return;
    }
    if (kind == SS_BITMAP) {
        if (m_hBitmap)
            dc.DrawImage(QRect(0, 0, m_hBitmap->image.width(), m_hBitmap->image.height()), m_hBitmap->image,
                         m_hBitmap->image.rect());
        return;
    }
    dc.SelectObject(m_pFont);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    // The default colours are set before this query, so a handler that changes them on the dc has
    // the last word. Without a brush the background is not filled here.
    if (HBRUSH b = QueryCtlColor(&dc, CTLCOLOR_STATIC)) dc.FillRect(&rc, b);
    CString text;
    GetWindowText(text);
    UINT fmt = (kind == SS_CENTER) ? DT_CENTER : (kind == SS_RIGHT) ? DT_RIGHT : DT_LEFT;
    // DT_VCENTER works just with DT_SINGLELINE, so vertically centred text does not wrap.
    fmt |= (m_dwStyle & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
    dc.DrawText(text, &rc, fmt);
}
