// The Single screen's tile side: a tile of the current group as the decode loops draw it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "live/Deinterlace.h"
#include "live/SingleScreenDlg.h"
#include "platform/ui/VideoSurface.h"
#include "records/ModelFamily.h"

namespace {

// Families for which StoreRgbPicture works in the buffer its caller passes; for the others it
// allocates one, even when a buffer was passed.
bool HandsWorkBuffer(int family) {
    return family == MF_K7000 || (family >= MF_P6000 && family <= MF_VX3020N) || family == MF_TW7000;
}

}  // namespace

BYTE* CSingleScreenDlg::GetTileBuffer(int tile) const {
    return tile >= 0 && tile < kTiles ? m_pTileBuffer[m_view.CurrentGroup()][tile].load() : nullptr;
}

void CSingleScreenDlg::SetTileBuffer(int tile, BYTE* buffer) {
    if (tile >= 0 && tile < kTiles) m_pTileBuffer[m_view.CurrentGroup()][tile] = buffer;
}

// Clears at most the recorded bufferSize: 1000 bytes asked of an 800-byte buffer clear 800. The
// lock keeps SetTileInfo from changing that size meanwhile, and a tile out of range has no buffer,
// so nothing is written.
void CSingleScreenDlg::ClearTileBuffer(int tile, std::size_t bytes) {
    CCsGuard lock(m_csTiles);
    BYTE* b = GetTileBuffer(tile);
    const std::size_t size =
        tile >= 0 && tile < kTiles ? std::size_t(m_tiles[m_view.CurrentGroup()][tile].bufferSize) : 0;
    if (b) std::memset(b, 0, bytes < size ? bytes : size);
}

// Writes the fields under one lock, so DrawTile, which copies them under the same lock, can't pair
// a new width with an old height. The tile's slot and channel are left as they were.
void CSingleScreenDlg::SetTileInfo(int tile, int width, int height, DWORD pictureTime, int family,
                                   int bufferSize) {
    if (tile < 0 || tile >= kTiles) return;
    CCsGuard lock(m_csTiles);
    SingleTileInfo& t = m_tiles[m_view.CurrentGroup()][tile];
    t.width = width;
    t.height = height;
    t.pictureTime = static_cast<int>(pictureTime);
    t.family = family;
    t.bufferSize = bufferSize;
}

// FactsOf reads this family, while StoreRgbPicture reads the one SetTileInfo stores; setting one
// leaves the other unchanged.
void CSingleScreenDlg::SetTileFamily(int group, int tile, int family) {
    if (group >= 0 && group < kGroups && tile >= 0 && tile < kTiles) m_nTileFamily[group][tile] = family;
}

void CSingleScreenDlg::PrepareYuvSurface(int tile, int width, int height) {
    if (tile < 0 || tile >= kTiles) return;
    // The stride changes only when the surface was prepared; after a failure DrawTile goes on with
    // the earlier one.
    if (m_tileSide.PrepareYuvSurface(tile, width, height)) m_nStride[tile] = width;
}

// A tile out of range gets default facts. The lock covers only the copy of the slot, and a slot of
// -1 makes WholePictures answer false.
TileFacts CSingleScreenDlg::FactsOf(int tile) const {
    TileFacts f;
    if (tile < 0 || tile >= kTiles) return f;
    const int gi = m_view.CurrentGroup();
    f.family = m_nTileFamily[gi][tile];
    f.sourceKind = kTileSourceLive;
    int slot = -1;
    {
        CCsGuard lock(m_csTiles);
        slot = m_tiles[gi][tile].slot;
    }
    // Only the tile's own recorder decides; there is no local-play exception here.
    f.wholePictures = WholePictures(slot);
    return f;
}

// Copies the tile's facts under the lock and releases it before drawing, so the drawing works on
// one consistent set without holding up other users of the tile table. An empty size, a zero stamp
// or a negative buffer size ends the call with the holder untouched.
void CSingleScreenDlg::DrawTile(int tile) {
    if (tile < 0 || tile >= kTiles) return;
    int w = 0, h = 0, bufferSize = 0;
    std::uint32_t stamp = 0;
    {
        CCsGuard lock(m_csTiles);
        const SingleTileInfo& t = m_tiles[m_view.CurrentGroup()][tile];
        w = t.width;
        h = t.height;
        bufferSize = t.bufferSize;
        stamp = Stamp(m_view.CurrentGroup(), t);
    }
    if (w <= 0 || h <= 0 || !stamp || bufferSize < 0) return;
    // The YUV buffer's lines are as long as the surface the loop prepared.
    const int stride = m_bDrawYuv && m_nStride[tile] >= w ? m_nStride[tile].load() : w;
    if (m_tileSide.DrawTile(tile, GetTileBuffer(tile), std::size_t(bufferSize), stride, h, FactsOf(tile),
                            IsTileShown(tile) != 0)) {
        // Reached only when the draw succeeded: a failed one leaves the earlier holder, isn't
        // counted and asks for no repaint.
        m_nHolder[tile] = stamp;
        m_tileSide.CountDraw(tile);
        // Only the tile's own rectangle is painted again.
        const RECT rc = TileRect(m_view.Current().mode, tile);
        RepaintRect(&rc);
    }
}

// Marks the tile covert and stamps its position as held without reading a buffer, so it works for
// a tile that has no picture data.
void CSingleScreenDlg::DrawTileNoUpdate(int tile) {
    if (tile < 0 || tile >= kTiles) return;
    std::uint32_t stamp = 0;
    {
        CCsGuard lock(m_csTiles);
        stamp = Stamp(m_view.CurrentGroup(), m_tiles[m_view.CurrentGroup()][tile]);
    }
    if (!stamp) return;
    m_tileSide.SetCovert(tile, true);
    m_nHolder[tile] = stamp;
    const RECT rc = TileRect(m_view.Current().mode, tile);
    RepaintRect(IsTileShown(tile) ? &rc : nullptr);
}

void CSingleScreenDlg::SetWholePictures(int slot, bool whole) {
    if (slot < 0 || slot >= kSlots) return;
    // One bit per slot in 32-bit words: slot 37 is bit 5 of word 1.
    const std::uint32_t bit = 1u << (slot % 32);
    if (whole)
        m_nWholeSlots[slot / 32] |= bit;
    else
        m_nWholeSlots[slot / 32] &= ~bit;
}

bool CSingleScreenDlg::WholePictures(int slot) const {
    return slot >= 0 && slot < kSlots && ((m_nWholeSlots[slot / 32] >> (slot % 32)) & 1);
}

// Copies the tile's facts under the lock, then converts outside it. The picture is dropped when
// the tile has no buffer, the size is empty, the tile's buffer is too small or no work buffer can
// be had.
void CSingleScreenDlg::StoreRgbPicture(int tile, int width, int height, BYTE* work) {
    BYTE* b = GetTileBuffer(tile);
    if (!b || tile < 0 || tile >= kTiles || width <= 0 || height <= 0) return;
    int family = 0, slot = -1, bufferSize = 0;
    {
        CCsGuard lock(m_csTiles);
        family = m_tiles[m_view.CurrentGroup()][tile].family;
        slot = m_tiles[m_view.CurrentGroup()][tile].slot;
        bufferSize = m_tiles[m_view.CurrentGroup()][tile].bufferSize;
    }
    // The cast makes the whole product std::size_t instead of int; 704 x 576 needs 1,216,512
    // bytes.
    if (bufferSize < 0 || std::size_t(width) * height * 3 > std::size_t(bufferSize)) return;
    std::unique_ptr<BYTE[]> own;
    // An allocated work buffer belongs to own and is freed on return; a failed allocation gives
    // null, which the next check catches.
    if (!HandsWorkBuffer(family) || !work) {
        own.reset(new (std::nothrow) BYTE[std::size_t(width) * height * 3 + 1]);
        work = own.get();
    }
    if (!work) return;
    // Only these two full heights count as interlaced, so a 240 or 288 line picture passes false
    // whatever its family.
    const bool interlaced = height == 480 || height == 576;
    StoreRgbBottomUp(b, width, height, work, family == MF_P6000 && interlaced && !WholePictures(slot));
}

// Finds the tile by recorder slot and channel, and does nothing when the current group has none.
// The leading :: on the last call picks the free function; without it the name would mean this
// method.
void CSingleScreenDlg::Deinterlace(int slot, int channel, int width, int height, BOOL bRgb, int method) {
    const int tile = FindTile(slot, channel);
    if (tile < 0) return;
    std::size_t capacity = 0;
    {
        CCsGuard lock(m_csTiles);
        // A negative size becomes 0 here; cast directly, it would turn into a huge capacity.
        capacity = std::size_t(std::max(m_tiles[m_view.CurrentGroup()][tile].bufferSize, 0));
    }
    // Bounded by the tile's buffer as every other write into it.
    ::Deinterlace(GetTileBuffer(tile), capacity, width, height, bRgb != 0, method);
}

SIZE CSingleScreenDlg::GetTileSize(int tile) const {
    // A tile out of range is answered with the size of tile 0.
    const RECT rc = TileRect(m_view.Current().mode, tile < 0 || tile >= kTiles ? 0 : tile);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void CSingleScreenDlg::SetTileTitle(int tile, int tileWidth, char* title) {
    int channel = 0;
    if (tile >= 0 && tile < kTiles) {
        CCsGuard lock(m_csTiles);
        channel = m_tiles[m_view.CurrentGroup()][tile].channel;
    }
    // Cut by the character width of the font the texts are drawn in, the width the loops place the
    // icons by. Not to the pixel with 89 pixels kept free: on 64 tiles that leaves "CH1..." for every
    // channel.
    int points = 0, weight = 0;
    char face[LF_FACESIZE] = {};
    GetOsdFont(&points, &weight, face);
    // The character width is taken as 0.85 of the point size, cut to an integer: 12 points give
    // 10.
    m_tileSide.SetTitle(tile, tileWidth, int(points * 0.85), channel, title);
    if (title && m_tileSide.Valid(tile))
        std::snprintf(title, kTileTitleSize, "%s", m_tileSide.Texts(tile).title);
}
