// Static: text, bitmap and owner-drawn labels; SS_NOTIFY lets it take the mouse.
#pragma once

#include "platform/ui/Wnd.h"

class CStatic : public CWnd {
public:
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const { return m_hBitmap; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void OnPaint() override;

private:
    HBITMAP m_hBitmap = nullptr;
};
