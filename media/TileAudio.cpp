// The tiles' sound icons and the dual-monitor feed, on the decode thread.
#include <cstring>

#include "media/DecodeLoopSources.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "records/ModelFamily.h"

namespace {

TileAudioIcon Set(int kind, bool atZero = false) {
    return {true, kind, atZero};
}

// 2 heard, 1 shown.
bool ByState(int state, TileAudioIcon* out) {
    // Any other state leaves `out` untouched and returns false, so the caller decides what a
    // hidden or missing tile gets.
    if (state == 2) *out = Set(kTileIconHeard);
    if (state == 1) *out = Set(kTileIconShown);
    return state == 1 || state == 2;
}

}  // namespace

// The first matching rule wins, so the order of the tests matters. An `icon` returned without
// Set() carries no choice made here, and the caller places an icon only when `set` is true.
TileAudioIcon ChooseTileAudioIcon(const TileAudioQuery& q, bool alt) {
    TileAudioIcon icon;
    if (q.single) {
        if (!ByState(q.state, &icon)) icon = Set(kTileIconNone);
        return icon;
    }
    const int kind = q.sourceKind;
    // Passing `alt` as atZero makes the alternate path clear the icon at x 0 instead of behind the
    // rate text.
    if (kind < 1 || kind > 3) return Set(kTileIconNone, alt);
    // A live tile of no slot loses its icon; remote play without its connection keeps it.
    if (kind == 1 && q.slotNegative) return Set(kTileIconNone, alt);
    // Kind 1 without a slot has already returned, so the slot test here concerns remote play. It
    // must come before audioRunning, which means nothing without a connection or player.
    if (!q.present || q.slotNegative) return icon;
    if (!q.audioRunning) return Set(kTileIconNone, alt);
    if (ByState(q.state, &icon)) return icon;
    if (alt) return Set(kTileIconNone);
    // Reached only for a tile neither shown nor focused on the normal path: under the hidden rule
    // it loses its icon if the live state is 0 as well.
    if (q.hiddenRule && q.liveState == 0) return Set(kTileIconNone);
    return icon;
}

std::size_t DualMonitorCopySize(int family) {
    return LargestPictureBytes(family);
}

// Gathers the facts for ChooseTileAudioIcon from whichever screen is active, then applies its
// answer to that same screen.
void CVideoThread::PlaceTileAudioIconAs(bool alt, int sourceKind, int tile, const char* rateText,
                                        int charWidth) {
    if (!m_pMain) return;
    // The icon stands behind the rate text: six characters of width 8 give x = 6 * 8 + 25 = 73.
    const int x = static_cast<int>(std::strlen(rateText)) * charWidth + 25;
    TileAudioQuery q;
    q.sourceKind = sourceKind;
    ITileScreen* screen = nullptr;
    if (m_pMain->ScreenMode() == 1) {
        ISingleTiles* single = m_pMain->SingleTiles();
        if (!single) return;
        q.single = true;
        q.state = single->GetTileState(tile);
        screen = single;
    } else {
        IMultiTiles* multi = m_pMain->MultiTiles(m_nScreenIdx);
        IDecodeLoopSources* sources = m_pMain->LoopSources();
        if (!multi) return;
        screen = multi;
        q.slotNegative = m_nSlot < 0;
        LoopConnectionState conn;
        if (sourceKind == 1 || sourceKind == 2) {
            // The tests short-circuit, so `conn` stays as constructed when there is no slot or no
            // sources; `present` is then false and the chooser returns before it looks at
            // audioRunning.
            q.present = !q.slotNegative && sources && sources->LoopConnection(m_nSlot, m_nChannel, &conn);
            // Live sound needs only a non-zero audio mask; remote play also needs play mode 3 at
            // speed 1.
            q.audioRunning =
                conn.audioMask != 0 && (sourceKind == 1 || (conn.playMode == 3 && conn.playSpeed == 1));
            q.hiddenRule = conn.family == MF_P6000;
        } else if (sourceKind == 3) {
            FilePlayerState player;
            q.present = sources && sources->FilePlayer(&player);
            // File play does not depend on a slot, so a negative m_nSlot must not trigger the
            // chooser's slot rules.
            q.slotNegative = false;
            q.audioRunning = player.playMode == 3 && player.speed == 1;
            int generation = 0, model = 0;
            m_pMain->LocalPlaySource(&generation, &model);
            q.hiddenRule = model == MF_P6000 || model == MF_S5030;
        }
        if (sourceKind >= 1 && sourceKind <= 3) {
            q.state =
                alt ? multi->GetTileStateRemote(sourceKind, tile) : multi->GetTileState(sourceKind, tile);
            // The live state is read for every kind, since the hidden rule compares it with the
            // state of the tile's own source.
            q.liveState = multi->GetTileState(1, tile);
        }
    }
    const TileAudioIcon icon = ChooseTileAudioIcon(q, alt);
    if (icon.set) screen->SetTileAudioIcon(tile, icon.kind, icon.atZero ? 0 : x, FALSE);
}

void CVideoThread::PlaceTileAudioIcon(int sourceKind, int tile, const char* rateText, int charWidth) {
    PlaceTileAudioIconAs(false, sourceKind, tile, rateText, charWidth);
}

void CVideoThread::PlaceTileAudioIconAlt(int sourceKind, int tile, const char* rateText, int charWidth) {
    PlaceTileAudioIconAs(true, sourceKind, tile, rateText, charWidth);
}

// Acts only for the tile the dual monitor mirrors, and only while that monitor is shown. Command 0
// prepares the surface, 1 hands over a picture and 2 asks for a repaint.
void CVideoThread::FeedDualMonitor(int command, int tile, int width, int height, BYTE bYuv, int family) {
    if (!m_pMain) return;
    ISingleTiles* single = m_pMain->SingleTiles();
    IDecodeLoopSources* sources = m_pMain->LoopSources();
    IDualMonitor* dual = sources ? sources->DualMonitor() : nullptr;
    if (!single || tile != single->DualMonitorTile() || !dual || !dual->IsShown()) return;
    switch (command) {
        case 0:
            if (!dual->HasYuvSurface() && bYuv == 1) dual->PrepareYuvSurface(width, height);
            break;
        case 1: {
            int sw = 0, sh = 0;
            dual->GetSurfaceSize(&sw, &sh);
            // The old surface is released before the new size is set, so the HasYuvSurface() test
            // below can make one of the right size.
            if (sw != width || sh != height) {
                dual->ReleaseYuvSurface();
                dual->SetSurfaceSize(width, height);
            }
            if (!dual->HasYuvSurface() && bYuv == 1) dual->PrepareYuvSurface(width, height);
            {
                // One lock covers the picture's size, family and bytes, so a reader holding it
                // never sees new dimensions with old pixels. The scope ends before DrawPicture().
                CCsGuard lock(dual->PictureLock());
                dual->SetPicture(width, height, family);
                const BYTE* from = single->GetTileBuffer(tile);
                BYTE* to = dual->GetPictureBuffer();
                const std::size_t n = DualMonitorCopySize(family);
                // The amount follows the family's largest picture, not width and height. A target
                // too small for it gets no copy, though DrawPicture() still runs.
                if (from && to && n <= dual->PictureBufferSize()) std::memcpy(to, from, n);
            }
            dual->DrawPicture();
            break;
        }
        case 2:
            dual->Invalidate(true);
            break;
        default:
            break;
    }
}
