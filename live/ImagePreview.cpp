/*
 * Decodes a file into a bitmap by its suffix and paints that bitmap as the background of a static
 * control. ShowFile replaces m_bmp and its size fields together, and CtlColor uses those fields as
 * the source rectangle. LoadImageFile changes no member, so it also works on an object without a
 * window.
 */
#include "live/ImagePreview.h"

#include <filesystem>
#include <fstream>

#include "live/ImageLoad.h"

HBITMAP CImagePreviewStatic::LoadImageFile(const char* path) {
    if (!path || !*path) return nullptr;
    std::error_code ec;
    // A folder named like a picture is no picture.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    // Turns away a file that exists but cannot be opened before a decoder is chosen.
    if (!std::ifstream(path, std::ios::binary)) return nullptr;
    CBitmap b;
    switch (ImageFileKindOf(path)) {
        case ImageFileKind::Bmp:
        case ImageFileKind::Jpeg:
            if (!b.LoadFromFile(path)) return nullptr;
            break;
        case ImageFileKind::Tiff: {
            LoadedDib dib;
            if (!LoadTiffDib(path, dib)) return nullptr;
            BITMAPINFOHEADER h;
            h.biWidth = dib.width;
            h.biHeight = dib.height;
            h.biBitCount = 24;
            h.biSizeImage = static_cast<DWORD>(dib.bits.size());
            if (!b.CreateFromDib(h, dib.bits.data(), dib.bits.size())) return nullptr;
            break;
        }
        case ImageFileKind::None:
            return nullptr;
    }
    // Ownership leaves the local b here, so the handle outlives it.
    return b.Detach();
}

BOOL CImagePreviewStatic::ShowFile(const char* path) {
    // Dropping the old picture first leaves m_bmp empty for Attach, and a failed load leaves no
    // picture and zero sizes.
    Forget();
    const HBITMAP h = LoadImageFile(path);
    if (h) {
        m_bmp.Attach(h);
        BITMAP bm;
        m_bmp.GetBitmap(&bm);
        m_nWidth = bm.bmWidth;
        m_nHeight = bm.bmHeight;
        // TIFF pictures are made 24-bit; the reader's pictures come in the layer's 32 bits.
        m_nBitsPixel = ImageFileKindOf(path) == ImageFileKind::Tiff ? 24 : bm.bmBitsPixel;
    }
    if (IsWindow()) Invalidate(TRUE);
    return h != nullptr;
}

void CImagePreviewStatic::Forget() {
    m_bmp.DeleteObject();
    m_nWidth = m_nHeight = m_nBitsPixel = 0;
    if (IsWindow()) Invalidate(TRUE);
}

HBRUSH CImagePreviewStatic::CtlColor(CDC* pDC, UINT) {
    if (pDC && m_bmp.GetSafeHandle()) {
        CRect rc;
        GetClientRect(&rc);
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(&m_bmp);
        pDC->SetStretchBltMode(COLORONCOLOR);
        pDC->StretchBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, m_nWidth, m_nHeight, SRCCOPY);
        // The old bitmap goes back so that m_bmp is not left selected in a DC that is about to
        // end.
        mem.SelectObject(old);
    }
    // The null brush: the static paints nothing over the picture.
    return nullptr;
}
