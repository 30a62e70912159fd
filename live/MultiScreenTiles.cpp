// The Multi screen's tile side: the channel's tile as the decode loops draw it.
#include <cstring>
#include <memory>
#include <new>

#include <algorithm>

#include "live/Deinterlace.h"
#include "live/MultiScreenDlg.h"
#include "platform/ui/VideoSurface.h"
#include "records/ModelFamily.h"

TileFacts CMultiScreenDlg::Facts() const {
    TileFacts f;
    f.family = m_nStreamFamily;
    f.sourceKind = Source() == 0 ? kTileSourceLive : Source();
    f.wholePictures = m_bWholePictures;
    return f;
}

std::size_t CMultiScreenDlg::TileCapacity() const {
    const std::size_t own = m_nTileCapacity;
    return own ? own : TileBufferCapacity(m_nStreamFamily);
}

void CMultiScreenDlg::ClearTileBuffer(int tile, std::size_t bytes) {
    BYTE* b = GetTileBuffer(tile);
    if (b) std::memset(b, 0, std::min(bytes, TileCapacity()));
}

void CMultiScreenDlg::PrepareYuvSurface(int tile, int width, int height) {
    m_tileSide.PrepareYuvSurface(tile, width, height);
}

void CMultiScreenDlg::DrawTile(int tile) {
    if (tile < 0 || tile >= kChannels) return;
    const int w = m_nChannelWidth[tile], h = m_nChannelHeight[tile];
    const bool shown = (GetVisibleChannelMask() >> tile) & 1;
    if (m_tileSide.DrawTile(tile, GetTileBuffer(tile), TileCapacity(), w, h, Facts(), shown))
        RepaintChannelTile(tile);
}

void CMultiScreenDlg::RepaintChannelTile(int channel) {
    const int p = IsWindow() ? FindChannelTile(channel) : -1;
    if (p < 0) return;
    // A layout writes the rectangles under every channel lock while decode threads ask for repaints:
    // the rectangle is read under its lock, and a thread that finds it taken repaints the whole screen
    // rather than wait against the painting's lock order.
    CCriticalSection& cs = m_csChannel[static_cast<std::size_t>(p)];
    if (!cs.TryLock()) {
        RepaintAll(false);
        return;
    }
    const RECT rc = m_rcTile[m_view.SplitMode()][p];
    cs.Unlock();
    RepaintRect(&rc);
}

void CMultiScreenDlg::StoreRgbPicture(int tile, int width, int height, BYTE* work) {
    BYTE* b = GetTileBuffer(tile);
    if (!b) return;
    const std::size_t scratch = work && width > 0 && height > 0 ? std::size_t(width) * height * 3 : 0;
    ::StoreRgbPicture(b, TileCapacity(), width, height, work, scratch, Facts());
}

void CMultiScreenDlg::Deinterlace(int tile, int width, int height, BOOL bRgb, int method) {
    ::Deinterlace(GetTileBuffer(tile), TileCapacity(), width, height, bRgb != 0, method);
}

SIZE CMultiScreenDlg::GetTileSize(int channel) const {
    // Every channel has a tile, shown or not.
    const int p = FindChannelTile(channel);
    const int mode = m_view.SplitMode();
    if (p < 0 || mode < 0 || mode >= kModes) return SIZE{0, 0};
    // The rectangles change under the channel locks (SetScreenRect).
    CCsGuard g(m_csChannel[channel]);
    const RECT rc = m_rcTile[mode][p];
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void CMultiScreenDlg::SetTileTitle(int channel, int tileWidth, char* title) {
    if (!title || channel < 0 || channel >= kChannels) return;
    // "CH%d " goes ahead of a camera's own name.
    bool named = false;
    const int source = Source();
    if (source == kTileSourceLive || source == kTileSourceRemote) {
        ScreenRecorderState rec;
        named = Recorder(&rec) && (rec.cameraNamed >> channel & 1);
    } else {
        ScreenLocalState local;
        if (m_pHost) m_pHost->LocalState(m_nIndex, &local);
        named = local.cameraNamed >> channel & 1;
    }
    title[kTileTitleSize - 1] = '\0';
    m_tileSide.Osd().FitTitle(title, tileWidth, channel, named);
    m_tileSide.StoreTitle(channel, title);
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

void CMultiScreenDlg::SetTilePtzState(int channel, int state) {
    if (channel < 0 || channel >= kChannels) return;
    m_nPtzState[channel] = state;
    RepaintChannelTile(channel);
}

void CMultiScreenDlg::SetWatermarkState(int channel, int state) {
    if (channel >= 0 && channel < kChannels) m_nWatermarkState[channel] = state;
}

TileOverlay CMultiScreenDlg::OverlayOf(int tile) {
    TileOverlay o;
    o.osdMode = m_nOsdMode;
    const int c = GetTileChannel(tile);
    if (c < 0 || c >= kChannels) return o;
    ScreenRecorderState rec;
    const bool has = Recorder(&rec);
    ScreenLocalState local;
    if (m_pHost) m_pHost->LocalState(m_nIndex, &local);
    const int source = Source(), mode = m_view.SplitMode();
    // The sound icon: where the source's audio can be heard at all.
    if (local.audioOut) {
        if (source == kTileSourceLive)
            o.sound = has && rec.newer && (rec.family != MF_P7000 || mode == SPLIT_1);
        else if (source == kTileSourceRemote)
            o.sound = has && (rec.newer ? rec.family != MF_P7000 || mode == SPLIT_1 : c < 4);
        else if (source == kTileSourceLocal)
            o.sound = local.k6000Player || (local.filePlayer && (local.modelIndex != 2 || mode == SPLIT_1));
    }
    // The play state: the player's or the connection's when there is one, else the last one.
    if (source == kTileSourceRemote || source == kTileSourceLocal) {
        if (source == kTileSourceRemote && has)
            m_nPlayState = rec.remotePlaySpeed;
        else if (source == kTileSourceLocal && local.hasPlayState)
            m_nPlayState = local.playState;
        o.playState = true;
        o.playValue = m_nPlayState;
    }
    if (source == kTileSourceLocal) {
        o.watermark = true;
        o.watermarkState = m_nWatermarkState[c];
        o.tamperedMark = true;
    }
    // The PTZ marker on the channel the recorder's PTZ window controls.
    if (source == kTileSourceLive && has && rec.ptzControl && rec.ptzChannel == c) {
        if (!rec.newer)
            o.ptzState = m_nPtzState[c] >= 0 ? m_nPtzState[c].load() : 0;
        else
            o.ptzState = rec.ptzPadMode;
    }
    return o;
}
