// Drawing helpers and key rules shared by every skinned dialog.
#pragma once

#include "platform/ui/Wnd.h"

inline constexpr UINT WM_RADIO_UNCHECK = 0x0500;
inline constexpr UINT WM_SKINBUTTON_STATE = 0x0BD0;
inline constexpr UINT WM_SLIDER_DOWN = 0x0D60;
inline constexpr UINT WM_SLIDER_MOVE = 0x0D61;
inline constexpr UINT WM_SLIDER_UP = 0x0D62;

inline constexpr COLORREF SKIN_KEY_COLOR = 0xFF00FF;
inline constexpr COLORREF SKIN_TEXT_DARK = 0x783C3C;
inline constexpr COLORREF SKIN_TEXT_WHITE = 0xFFFFFF;
inline constexpr COLORREF SKIN_TEXT_HOVER = 0x00FFFF00;
inline constexpr COLORREF SKIN_TEXT_DISABLED = 0xA6A6A6;

// Point size to LOGFONT height: -(int)(points * 1.33 + 0.5).
constexpr LONG SkinFontHeight(int nPoints) {
    return -static_cast<LONG>(static_cast<double>(nPoints) * 1.33 + 0.5);
}

// Builds the skin font ("Arial Bold", bold, anti-aliased) of a point size.
BOOL CreateSkinFont(CFont& font, int nPoints, LONG nWeight = FW_BOLD, LPCSTR szFace = "Arial Bold");

// The skin font of a point size over a window's current font (the main window's GetSkinFont): height
// SkinFontHeight, width 0, weight 700, anti-aliased, "Arial Bold". base may be null.
void GetSkinFont(const CFont* base, LOGFONT* out, int nPointSize);

// Mix-in of the skinned dialogs; holds no data.
class CSkinPainter {
public:
    CSkinPainter() = default;
    // bStretch: the whole bitmap scaled into the rectangle; else frame nFrame (frames are as wide
    // as the rectangle) copied unscaled. A NULL bitmap draws nothing.
    static void DrawSkinBitmap(CDC* pDC, HBITMAP hBitmap, int left, int top, int right, int bottom,
                               BOOL bStretch, int nFrame);
    // Layered window with the magenta colour key and the given alpha.
    static void SetWindowAlpha(HWND hWnd, BYTE alpha);
};

// Key filter of pages, panels and setup windows: Alt+F4 is swallowed; Enter and Escape go to the
// focused control instead of closing the dialog. pDlg is the dialog whose filter this is.
BOOL DialogPreTranslateMessage(CDialog* pDlg, MSG* pMsg);

// Hit test of a skinned dialog: inside rcDrag (client coordinates) a client hit becomes a caption
// hit so the window drags. defResult is the default handling's result.
LRESULT SkinDragHitTest(CWnd* pWnd, CPoint ptScreen, const RECT& rcDrag, LRESULT defResult);
