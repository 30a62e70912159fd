// The Multi screen's tile side: the channel's tile as the decode loops draw it.
#include <cstring>
#include <memory>
#include <new>

#include "live/MultiScreenDlg.h"
#include "platform/ui/VideoSurface.h"
#include "protocol/ModelFamily.h"

namespace {

bool Interlaced(int height) {
    return height == 480 || height == 576;
}

// Families whose loops hand a work buffer; the others get one made here.
bool HandsWorkBuffer(int family) {
    return family == MF_K7000 || (family >= MF_P6000 && family <= MF_VX3020N) || family == MF_TW7000;
}

}  // namespace

void CMultiScreenDlg::ClearTileBuffer(int tile, std::size_t bytes) {
    BYTE* b = GetTileBuffer(tile);
    if (b) std::memset(b, 0, bytes);
}

void CMultiScreenDlg::PrepareYuvSurface(int tile, int width, int height) {
    m_tileSide.PrepareSurface(tile, TileSurfaceFormat(m_nStreamFamily), width, height);
}

void CMultiScreenDlg::DrawTile(int tile) {
    if (tile < 0 || tile >= kChannels) return;
    const int w = m_nChannelWidth[tile], h = m_nChannelHeight[tile];
    const bool rgb = !m_bDrawYuv;
    const std::size_t size = rgb ? std::size_t(w) * h * 3 : std::size_t(w) * h * 3 / 2;
    if (m_tileSide.Draw(tile, GetTileBuffer(tile), size, w, h, rgb)) Repaint(false);
}

void CMultiScreenDlg::StoreRgbPicture(int tile, int width, int height, BYTE* work) {
    BYTE* b = GetTileBuffer(tile);
    if (!b) return;
    const int family = m_nStreamFamily;
    std::unique_ptr<BYTE[]> own;
    if (!HandsWorkBuffer(family) || !work) {
        own.reset(new (std::nothrow) BYTE[std::size_t(width) * height * 3 + 1]);
        work = own.get();
    }
    const bool weave = family == MF_P6000 && Interlaced(height) && !m_bWholePictures;
    StoreRgbBottomUp(b, width, height, work, weave);
}

void CMultiScreenDlg::Deinterlace(int tile, int width, int height, BOOL bRgb, int method) {
    DeinterlacePicture(GetTileBuffer(tile), width, height, bRgb != 0, method);
}

void CMultiScreenDlg::GetOsdFont(int* pointSize, int* weight, char* faceName) const {
    *pointSize = kNominalOsdPointSize;
    *weight = 400;
    std::strcpy(faceName, "Arial");
}

SIZE CMultiScreenDlg::GetTileSize(int) const {
    return NominalTileSize(TilesPerPage(m_nSplitMode));
}

void CMultiScreenDlg::SetTileTitle(int tile, int tileWidth, const char* title) {
    m_tileSide.SetTitle(tile, tileWidth, int(kNominalOsdPointSize * 0.85), tile, title);
}

void CMultiScreenDlg::SetTileOsdText(int tile, const char* nameText, const char* rateText, int nameLength,
                                     int rateLength, COLORREF nameColour, COLORREF rateColour) {
    m_tileSide.SetOsdText(tile, nameText, rateText, nameLength, rateLength, nameColour, rateColour);
}

void CMultiScreenDlg::SetTileAudioIcon(int tile, int kind, int x, BOOL) {
    m_tileSide.SetAudioIcon(tile, kind, x);
}

void CMultiScreenDlg::SetPlayIconPos(int tile, int x, BOOL) {
    m_tileSide.SetPlayIconPos(tile, x);
}

void CMultiScreenDlg::SetWatermarkIconPos(int tile, int x, BOOL) {
    m_tileSide.SetWatermarkIconPos(tile, x);
}

void CMultiScreenDlg::SetChannelPicture(int channel, int width, int height) {
    if (channel < 0 || channel >= kChannels) return;
    m_nChannelWidth[channel] = width;
    m_nChannelHeight[channel] = height;
}

void CMultiScreenDlg::SetChannelTime(int channel, DWORD time) {
    if (channel >= 0 && channel < kChannels) m_nChannelTime[channel] = time;
}

int CMultiScreenDlg::GetTileState(int sourceKind, int channel) const {
    if (channel < 0 || channel >= kChannels || Source() != sourceKind) return -1;
    if (!((GetVisibleChannelMask() >> channel) & 1)) return 0;
    return FocusChannel() == channel ? 2 : 1;
}
