/*
 * Draws privacy masks over a camera picture, or over a grid bitmap when there is none, and turns
 * mouse drags into presses on the mask model. A picture arrives in two steps: SetPicture copies
 * the pixels, then SetPictureReceived makes them valid for OnPaint. The drag's two end points go
 * to the model on button release, and the bounds it returns are passed to m_onPressed.
 */
#include "setup/schedule/PrivacyMaskCanvas.h"

#include <cstdint>
#include <cstring>

#include "resources/ResourceIds.h"
#include "ui/RegionGridModel.h"
#include "ui/SkinSlider.h"

CPrivacyMaskCanvas::CPrivacyMaskCanvas() : m_picture(kRegionPictureBytes) {}
CPrivacyMaskCanvas::~CPrivacyMaskCanvas() = default;

void CPrivacyMaskCanvas::LoadCellBitmaps() {
    // The old bitmaps are released first, so the method can be called again on objects that
    // already hold one.
    m_bmpBack.DeleteObject();
    m_bmpOn.DeleteObject();
    m_bmpBack.LoadBitmap(IDB_PRIVACY_GRID_BG);
    m_bmpOn.LoadBitmap(IDB_PRIVACY_GRID_ON);
}

// The mask copy is all black, so on cells are painted black rather than from a second buffer.
void CPrivacyMaskCanvas::SetPicture(void*, const BYTE* pixels, int, int width, int height) {
    // The product is taken in 64 bits so that a large width and height cannot overflow; RGB24
    // takes 3 bytes a pixel. A picture larger than the fixed buffer is refused, not cut.
    const std::int64_t bytes = std::int64_t(width) * height * 3;
    m_bFresh = pixels && width > 0 && height > 0 && bytes <= std::int64_t(kRegionPictureBytes);
    if (!m_bFresh) {
        m_nWidth = m_nHeight = 0;
        return;
    }
    std::memcpy(m_picture.data(), pixels, static_cast<std::size_t>(bytes));
    m_nWidth = width;
    m_nHeight = height;
}

void CPrivacyMaskCanvas::SetPictureReceived() {
    // Freshness is used up here, so a second call without a new SetPicture in between marks the
    // picture invalid.
    m_bPictureValid = m_bFresh ? 1 : 0;
    m_bFresh = false;
}

void CPrivacyMaskCanvas::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC off(&dc, &rc);
    off.FillSolidRect(&rc, dc.GetBkColor());
    const bool picture = m_bPictureValid == 1 && HasPicture();
    CDC src;
    src.CreateCompatibleDC(&off);
    if (picture) {
        // Scaled straight from the copy the tick took, not copied once more into the surface.
        const std::size_t bytes = std::size_t(m_nWidth) * std::size_t(m_nHeight) * 3;
        if (m_surface.ScaleFrom(m_picture.data(), bytes, VideoFormat::RGB24, m_nWidth, m_nHeight,
                                CRect(0, 0, m_nWidth, m_nHeight), rc.Width(), rc.Height()))
            m_surface.BltScaled(&off, rc);
    } else if (m_bmpBack.GetSafeHandle()) {
        src.SelectObject(&m_bmpBack);
        off.BitBlt(0, 0, rc.Width(), rc.Height(), &src, 0, 0, SRCCOPY);
    }
    // The source DC changes from the background to the "on" bitmap. Masks are then copied from the
    // same coordinates they are drawn at, so that bitmap has to line up with the whole grid.
    if (!picture && m_bmpOn.GetSafeHandle()) src.SelectObject(&m_bmpOn);
    for (const CRect& r : m_model.MaskRects()) {
        if (picture)
            off.FillSolidRect(&r, RGB(0, 0, 0));
        else if (m_bmpOn.GetSafeHandle())
            off.BitBlt(r.left, r.top, r.Width(), r.Height(), &src, r.left, r.top, SRCCOPY);
    }
}

void CPrivacyMaskCanvas::OnLButtonDown(UINT, CPoint point) {
    m_bTracking = true;
    m_ptStart = point;
    // Capture brings the button release here even when the drag ends outside the window.
    SetCapture();
    Default();
}

void CPrivacyMaskCanvas::OnLButtonUp(UINT, CPoint point) {
    // A release without a press seen by this window has no start point and changes no mask.
    if (m_bTracking) {
        m_bTracking = false;
        if (GetCapture() == this) ReleaseCapture();
        const PrivacyBounds b = m_model.Press(m_ptStart, point);
        if (m_onPressed) m_onPressed(b);
    }
    // The window is tested after the callback has run, since Invalidate needs a live one.
    if (IsWindow()) Invalidate(FALSE);
    Default();
}
