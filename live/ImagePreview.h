// The picture control of the preview and the view window: loads a saved picture (BMP and JPEG through
// the window layer's image reader, TIFF through libtiff) and stretches it over its client area.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/Static.h"

class CImagePreviewStatic : public CStatic {
public:
    ~CImagePreviewStatic() override = default;

    // A bitmap of the file, or none: no path, a file that cannot be read, another suffix, no picture.
    // The caller owns it (DeleteObject).
    HBITMAP LoadImageFile(const char* path);
    // Loads the file as the control's picture and draws it; its size and depth are 0 when nothing loaded.
    BOOL ShowFile(const char* path);
    // Drops the picture; the control draws nothing.
    void Forget();

    const CBitmap& GetPicture() const { return m_bmp; }
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPixel = 0;

protected:
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;

private:
    CBitmap m_bmp;
};
