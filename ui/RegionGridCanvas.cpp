#include "ui/RegionGridCanvas.h"

#include "resources/ResourceIds.h"
#include "ui/SkinSlider.h"

CRegionGridCanvas::CRegionGridCanvas() = default;
CRegionGridCanvas::~CRegionGridCanvas() = default;

void CRegionGridCanvas::LoadCellBitmaps(int, int family) {
    m_bmpBack.DeleteObject();
    m_bmpOn.DeleteObject();
    m_bmpBack.LoadBitmap(IDB_REGION_GRID_BG);
    m_bmpOn.LoadBitmap(IDB_REGION_GRID_ON);
    m_model.SetFamily(family);
}

void CRegionGridCanvas::Repaint() {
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
    const int srcW = m_model.SourceWidth(), srcH = m_model.PictureHeight();
    if (picture && m_nUploaded != m_model.PictureSerial()) {
        const int w = m_model.PictureWidth();
        const int pitches[3] = {w * 3, 0, 0};
        const std::uint8_t* plain[3] = {m_model.Picture(), nullptr, nullptr};
        const std::uint8_t* tinted[3] = {m_model.Tinted(), nullptr, nullptr};
        m_surfPicture.Create(VideoFormat::RGB24, w, srcH);
        m_surfTinted.Create(VideoFormat::RGB24, w, srcH);
        m_surfPicture.Upload(plain, pitches, w, srcH);
        m_surfTinted.Upload(tinted, pitches, w, srcH);
        m_nUploaded = m_model.PictureSerial();
    }
    CDC src;
    src.CreateCompatibleDC(&off);
    if (picture) {
        m_surfPicture.Blt(&off, rc, CRect(0, 0, srcW, srcH));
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
            m_surfTinted.Blt(&off, r, MapPictureRect(r, rc.Width(), rc.Height(), srcW, srcH));
        } else if (m_bmpOn.GetSafeHandle()) {
            src.SelectObject(&m_bmpOn);
            off.BitBlt(r.left, r.top, r.Width(), r.Height(), &src, r.left, r.top, SRCCOPY);
        }
    }
    CBrush black(RGB(0, 0, 0));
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
    SetCapture();
    Repaint();
    Default();
}

void CRegionGridCanvas::OnMouseMove(UINT, CPoint) {
    Default();
}

void CRegionGridCanvas::OnLButtonUp(UINT, CPoint point) {
    if (m_model.m_bReadOnly == 1) return;
    if (m_bTracking) {
        m_bTracking = false;
        if (GetCapture() == this) ReleaseCapture();
        if (m_model.Press(m_ptStart, point) && m_onChanged) m_onChanged();
    }
    Repaint();
    Default();
}
