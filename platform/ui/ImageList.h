// Image list: equal-sized pictures by index, drawn with a mask, and the drag image.
#pragma once

#include <map>
#include <vector>

#include <QImage>

#include "platform/ui/Wnd.h"

inline constexpr UINT ILC_MASK = 0x1;
inline constexpr UINT ILC_COLOR8 = 0x8;
inline constexpr UINT ILC_COLOR24 = 0x18;
inline constexpr UINT ILC_COLOR32 = 0x20;
inline constexpr UINT ILD_NORMAL = 0x0;
inline constexpr UINT ILD_TRANSPARENT = 0x1;
inline constexpr UINT ILD_MASK = 0x10;
inline constexpr UINT ILD_IMAGE = 0x20;

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // Images cut from bitmap nBitmapID, cx wide each, crMask see-through.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();
    // Adds the bitmap cut into images of the list's width; crMask pixels become see-through.
    // Returns the index of the first image added, -1 on failure.
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int Add(const QImage& image, COLORREF crMask);
    BOOL Remove(int nImage);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CSize GetImageSize() const { return CSize(m_cx, m_cy); }
    BOOL SetOverlayImage(int nImage, int nOverlay);
    int GetOverlayImage(int nOverlay) const;
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const;
    // The picture of one image (ARGB, see-through where masked); null for a bad index.
    QImage GetImage(int nImage) const;

    // Drag images: one drag at a time, shown over every window.
    BOOL BeginDrag(int nImage, CPoint ptHotSpot);
    static BOOL DragEnter(CWnd* pWndLock, CPoint point);
    static BOOL DragMove(CPoint pt);
    static BOOL DragLeave(CWnd* pWndLock);
    static BOOL DragShowNolock(BOOL bShow);
    static void EndDrag();

private:
    int m_cx = 16, m_cy = 16;
    std::vector<QImage> m_images;
    std::map<int, int> m_overlays;
};
BOOL ImageList_Draw(const CImageList* list, int i, CDC* dc, int x, int y, UINT style);
