/*
 * Keeps a fixed-size picture buffer and uploads it into a surface whose plane order follows the
 * picture family. DrawPicture counts a draw and a plain repaint even when it uploaded nothing.
 */
#include "live/DualMonitorDlg.h"

#include "records/ModelFamily.h"

namespace {

// YV12 for the older generation and the families whose decoders write V before U.
VideoFormat PlaneOrderOf(int family) {
    return family == MF_UNKNOWN || family == MF_P7000 || family == MF_S5030 ? VideoFormat::YV12
                                                                            : VideoFormat::I420;
}

}  // namespace

CDualMonitorDlg::CDualMonitorDlg() : m_picture(new BYTE[kPictureBufferSize]()) {}

bool CDualMonitorDlg::PrepareYuvSurface(int width, int height) {
    return m_surface.Create(PlaneOrderOf(m_nPictureFamily), width, height);
}

void CDualMonitorDlg::DrawPicture() {
    {
        CCsGuard lock(m_csPicture);
        if (m_surface.IsCreated()) {
            const int w = m_nPictureWidth, h = m_nPictureHeight;
            // Widened before multiplying; 4:2:0 takes one and a half bytes a pixel, so 720 x 480
            // needs 518400. A size that fails leaves the surface unchanged.
            if (w > 0 && h > 0 && static_cast<std::size_t>(w) * h * 3 / 2 <= kPictureBufferSize)
                m_surface.UploadPlanar(m_picture.get(), kPictureBufferSize, w, w, h);
        }
    }
    ++m_nDraws;
    Invalidate(false);
}

void CDualMonitorDlg::Invalidate(bool erase) {
    ++(erase ? m_nErasePaints : m_nPlainPaints);
}
