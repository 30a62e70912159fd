/*
 * Paints a picture with its grid of cells and turns mouse presses into cell changes, while m_model
 * holds the state. A picture comes in two steps: SetPicture stores it and notes the outcome in
 * m_bFresh, then SetPictureReceived turns that into m_bPictureValid, which OnPaint reads. Neither
 * step invalidates the window. A press is only recorded on button down; the cells change on button
 * up.
 */
#include "ui/RegionGridCanvas.h"

#include "resources/ResourceIds.h"
#include "ui/SkinSlider.h"

CRegionGridCanvas::CRegionGridCanvas() = default;
CRegionGridCanvas::~CRegionGridCanvas() = default;

void CRegionGridCanvas::LoadCellBitmaps(int, int family) {
    // The old bitmaps go first so that a repeated call can load into the same objects.
    m_bmpBack.DeleteObject();
    m_bmpOn.DeleteObject();
    m_bmpBack.LoadBitmap(IDB_REGION_GRID_BG);
    m_bmpOn.LoadBitmap(IDB_REGION_GRID_ON);
    m_model.SetFamily(family);
}

void CRegionGridCanvas::Repaint() {
    // Cells may be changed before the window exists; there is nothing to invalidate then.
    if (IsWindow()) Invalidate(FALSE);
}

void CRegionGridCanvas::SelectAll() {
    m_model.SelectAll();
    Repaint();
}

void CRegionGridCanvas::ClearAll() {
    m_model.ClearAll();
    Repaint();
}

void CRegionGridCanvas::SetCellOnByRect(const RECT& rc) {
    m_model.SetCellOnByRect(rc);
    Repaint();
}

void CRegionGridCanvas::SetCellOffByRect(const RECT& rc) {
    m_model.SetCellOffByRect(rc);
    Repaint();
}

void CRegionGridCanvas::DeleteAllCells() {
    m_model.DeleteAllCells();
    Repaint();
}

void CRegionGridCanvas::SetPicture(void*, const BYTE* pixels, int yuvSource, int width, int height) {
    m_bFresh = m_model.SetPicture(pixels, static_cast<BYTE>(yuvSource), width, height);
}

// A grab answered without a picture (or with one refused) leaves the bitmaps, never an old picture.
void CRegionGridCanvas::SetPictureReceived() {
    // Each answer uses up m_bFresh, so a second answer without a new SetPicture sets the flag to
    // 0.
    m_bPictureValid = m_bFresh ? 1 : 0;
    m_bFresh = false;
}

void CRegionGridCanvas::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC off(&dc, &rc);
    off.FillSolidRect(&rc, dc.GetBkColor());
    const bool picture = m_bPictureValid == 1 && m_model.HasPicture();
    // srcW is the width shown, w the width of a stored row. With w = 704 and srcW = 672 the rows
    // are still read 704 pixels apart, but only the left 672 are sampled.
    const int srcW = m_model.SourceWidth(), srcH = m_model.PictureHeight();
    const int w = m_model.PictureWidth();
    const std::size_t bytes = std::size_t(w) * static_cast<std::size_t>(srcH) * 3;
    // Scaled straight from the model's picture: a tick copies it once, not once more per surface. On
    // cells sample it through the tint's tables, the pixels of the tinted copy at the cost of those shown.
    auto draw = [&](CVideoSurface& s, const RECT& from, const CRect& to, const RgbChannelTables* tables) {
        if (s.ScaleFrom(m_model.Picture(), bytes, VideoFormat::RGB24, w, srcH, from, to.Width(), to.Height(),
                        tables))
            s.BltScaled(&off, to);
    };
    CDC src;
    src.CreateCompatibleDC(&off);
    if (picture) {
        draw(m_surfPicture, CRect(0, 0, srcW, srcH), rc, nullptr);
    } else if (m_bmpBack.GetSafeHandle()) {
        src.SelectObject(&m_bmpBack);
        off.BitBlt(0, 0, rc.Width(), rc.Height(), &src, 0, 0, SRCCOPY);
    }
    const auto& cells = m_model.Cells();
    // In the order the cells were added: the list's tail first.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        if (!it->m_bOn) continue;
        const CRect& r = it->m_rect;
        if (picture) {
            draw(m_surfTinted, MapPictureRect(r, rc.Width(), rc.Height(), srcW, srcH), r,
                 &RegionTintTables());
        } else if (m_bmpOn.GetSafeHandle()) {
            src.SelectObject(&m_bmpOn);
            // Source and destination offsets are the same: the on-bitmap is laid out like the
            // whole client, and a cell shows its own piece of it.
            off.BitBlt(r.left, r.top, r.Width(), r.Height(), &src, r.left, r.top, SRCCOPY);
        }
    }
    CBrush black(RGB(0, 0, 0));
    // A second pass, because each frame lies one pixel outside its cell and the fill of an
    // adjoining cell could cover it.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        CRect f = it->m_rect;
        f.InflateRect(1, 1);
        off.FrameRect(&f, &black);
    }
}

void CRegionGridCanvas::OnLButtonDown(UINT, CPoint point) {
    if (m_model.m_bReadOnly == 1) return;
    m_bTracking = true;
    m_ptStart = point;
    // With the capture the release reaches this window even when the mouse has left it.
    SetCapture();
    Repaint();
    Default();
}

void CRegionGridCanvas::OnMouseMove(UINT, CPoint) {
    Default();
}

void CRegionGridCanvas::OnLButtonUp(UINT, CPoint point) {
    if (m_model.m_bReadOnly == 1) return;
    // A release without a press recorded here toggles nothing.
    if (m_bTracking) {
        m_bTracking = false;
        if (GetCapture() == this) ReleaseCapture();
        if (m_model.Press(m_ptStart, point) && m_onChanged) m_onChanged();
    }
    Repaint();
    Default();
}
