// The Multi screen's tile side: the channel's tile as the decode loops draw it.
#include <cstring>
#include <memory>
#include <new>

#include <algorithm>

#include "live/Deinterlace.h"
#include "live/MultiScreenDlg.h"
#include "platform/ui/VideoSurface.h"
#include "protocol/ModelFamily.h"

TileFacts CMultiScreenDlg::Facts() const {
    TileFacts f;
    f.family = m_nStreamFamily;
    f.sourceKind = Source() == 0 ? kTileSourceLive : Source();
    f.wholePictures = m_bWholePictures;
    return f;
}

void CMultiScreenDlg::ClearTileBuffer(int tile, std::size_t bytes) {
    BYTE* b = GetTileBuffer(tile);
    if (b) std::memset(b, 0, std::min(bytes, TileBufferCapacity(m_nStreamFamily)));
}

void CMultiScreenDlg::PrepareYuvSurface(int tile, int width, int height) {
    m_tileSide.PrepareYuvSurface(tile, width, height);
}

void CMultiScreenDlg::DrawTile(int tile) {
    if (tile < 0 || tile >= kChannels) return;
    const int w = m_nChannelWidth[tile], h = m_nChannelHeight[tile];
    const bool shown = (GetVisibleChannelMask() >> tile) & 1;
    if (m_tileSide.DrawTile(tile, GetTileBuffer(tile), TileBufferCapacity(m_nStreamFamily), w, h, Facts(),
                            shown))
        RepaintChannelTile(tile);
}

void CMultiScreenDlg::RepaintChannelTile(int channel) {
    ++m_nPlainPaints;
    if (!IsWindow()) return;
    const int p = FindChannelTile(channel);
    if (p < 0) return;
    const RECT rc = m_rcTile[m_nSplitMode][p];
    InvalidateRect(&rc, FALSE);
}

void CMultiScreenDlg::StoreRgbPicture(int tile, int width, int height, BYTE* work) {
    BYTE* b = GetTileBuffer(tile);
    if (!b) return;
    const std::size_t scratch = work && width > 0 && height > 0 ? std::size_t(width) * height * 3 : 0;
    ::StoreRgbPicture(b, TileBufferCapacity(m_nStreamFamily), width, height, work, scratch, Facts());
}

void CMultiScreenDlg::Deinterlace(int tile, int width, int height, BOOL bRgb, int method) {
    ::Deinterlace(GetTileBuffer(tile), TileBufferCapacity(m_nStreamFamily), width, height, bRgb != 0, method);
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
