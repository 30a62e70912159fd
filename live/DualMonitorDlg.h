// The window that mirrors one tile of the Single screen on a second monitor: a picture buffer the
// decode thread copies the tile's picture into, a YUV surface for it, and a draw. Headless like the
// screens: the repaints it asks for are counted. No window of the programs makes one yet.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/VideoSurface.h"

class CDualMonitorDlg {
public:
    // The largest picture of any family, RGB24.
    static constexpr std::size_t kPictureBufferSize = 6371328;

    CDualMonitorDlg();

    bool HasYuvSurface() const { return m_surface.IsCreated(); }
    // Surface size and format follow the picture family (YV12 for the families that write it).
    bool PrepareYuvSurface(int width, int height);
    void ReleaseYuvSurface() { m_surface.Release(); }
    BYTE* GetPictureBuffer() { return m_picture.get(); }
    // Uploads the buffer into the surface (YUV) and asks for a repaint.
    void DrawPicture();
    void Invalidate(bool erase);

    // Held by the feed while it copies into the buffer and by DrawPicture, so that no draw reads a
    // half-copied picture.
    CCriticalSection m_csPicture;
    std::atomic<BYTE> m_bShown{0};
    int m_nSurfaceWidth = 0, m_nSurfaceHeight = 0;
    int m_nPictureWidth = 0, m_nPictureHeight = 0;
    int m_nPictureFamily = 0;

    const CVideoSurface& Surface() const { return m_surface; }
    int DrawCount() const { return m_nDraws.load(); }
    int RepaintCount(bool erase) const { return erase ? m_nErasePaints.load() : m_nPlainPaints.load(); }

private:
    std::unique_ptr<BYTE[]> m_picture;
    CVideoSurface m_surface;
    std::atomic<int> m_nDraws{0}, m_nErasePaints{0}, m_nPlainPaints{0};
};
