/*
 * Keeps per-tile state for the decode loops that draw pictures and the painting that reads them.
 * The setters check the tile index first, so a bad index does nothing, and write under that tile's
 * own lock, which leaves other tiles free to work. The planar path needs PrepareSurface before
 * Draw, while the RGB path makes its own surface. Counters are atomics outside the lock:
 * CountFrame adds to a running count and TickSecond turns it into the rate that Fps returns.
 */
#include "live/TileSide.h"

#include <cstdio>
#include <cstring>

#include "records/ModelFamily.h"
#include "platform/ui/VideoSurface.h"

struct CTileSide::Tile {
    // Mutable so that the const method Texts can take it.
    mutable CCriticalSection lock;
    std::unique_ptr<CVideoSurface> surface;
    TileTextState texts;
    std::atomic<int> counted{0}, fps{0}, draws{0};
};

VideoFormat TileSurfaceFormat(int family) {
    switch (family) {
        case MF_UNKNOWN:
        case MF_P7000:
        case MF_S5030:
            return VideoFormat::YV12;
        default:
            return VideoFormat::I420;
    }
}

CTileSide::CTileSide(int tiles) : m_count(tiles), m_tiles(new Tile[tiles]) {}
// Defined here because unique_ptr can only destroy the array where Tile is a complete type.
CTileSide::~CTileSide() = default;

void CTileSide::Lock(int tile) {
    if (Valid(tile)) m_tiles[tile].lock.Lock();
}

void CTileSide::Unlock(int tile) {
    if (Valid(tile)) m_tiles[tile].lock.Unlock();
}

void CTileSide::PrepareSurface(int tile, VideoFormat format, int width, int height) {
    if (!Valid(tile)) return;
    CCsGuard lock(m_tiles[tile].lock);
    auto& s = m_tiles[tile].surface;
    if (!s) s = std::make_unique<CVideoSurface>();
    s->Create(format, width, height);
}

bool CTileSide::Draw(int tile, const BYTE* buffer, std::size_t size, int width, int height, bool bRgb) {
    if (!Valid(tile) || !buffer || width <= 0 || height <= 0) return false;
    Tile& t = m_tiles[tile];
    CCsGuard lock(t.lock);
    if (bRgb) {
        if (!t.surface) t.surface = std::make_unique<CVideoSurface>();
        t.surface->Create(VideoFormat::RGB24, width, height);
        // The cast makes the product size_t, so large dimensions don't overflow int. A 704 x 480
        // picture needs 1,013,760 bytes.
        if (size < std::size_t(width) * height * 3) return false;
        const BYTE* planes[3] = {buffer, nullptr, nullptr};
        const int pitches[3] = {width * 3, 0, 0};
        if (t.surface->Upload(planes, pitches, width, height) != 0) return false;
    } else {
        // Planar data never creates a surface: before PrepareSurface has run for the tile, the
        // call returns false and no draw is counted.
        if (!t.surface || t.surface->UploadPlanar(buffer, size, width, width, height) != 0) return false;
    }
    ++t.draws;
    return true;
}

// Builds and cuts the text in a local buffer, so the lock covers only the final copy. With 70
// pixels at 7 a character, 10 characters fit and "CH1 Entrance" becomes "CH1 Ent...". A null or
// empty title stores an empty text without the channel prefix.
void CTileSide::SetTitle(int tile, int tileWidth, int charWidth, int channel, const char* title) {
    if (!Valid(tile)) return;
    char text[sizeof m_tiles[0].texts.title] = {};
    if (title && title[0]) std::snprintf(text, sizeof text, "CH%d %s", channel + 1, title);
    // Without a usable character width the limit is 260, above the longest possible text of 259,
    // so nothing is cut.
    const int fits = charWidth > 0 ? tileWidth / charWidth : int(sizeof text);
    const int length = int(std::strlen(text));
    if (length > fits && fits >= 3) {
        text[fits - 3] = '\0';
        std::strcat(text, "...");
    } else if (length > fits) {
        // Fewer than three characters leave no room for the dots, so the text is cut bare, and a
        // limit of zero or less empties it.
        text[fits > 0 ? fits : 0] = '\0';
    }
    CCsGuard lock(m_tiles[tile].lock);
    std::snprintf(m_tiles[tile].texts.title, sizeof m_tiles[tile].texts.title, "%s", text);
}

void CTileSide::StoreTitle(int tile, const char* title) {
    if (!Valid(tile)) return;
    CCsGuard lock(m_tiles[tile].lock);
    std::snprintf(m_tiles[tile].texts.title, sizeof m_tiles[tile].texts.title, "%s", title ? title : "");
}

void CTileSide::SetOsdText(int tile, const char* name, const char* rate, int nameLength, int rateLength,
                           COLORREF nameColour, COLORREF rateColour) {
    if (!Valid(tile)) return;
    TileTextState& t = m_tiles[tile].texts;
    // A length from a caller never reads past 259 bytes or past the text's end.
    auto clamp = [](const char* text, int length) {
        if (!text || length <= 0) return 0;
        return int(strnlen(text, std::size_t(length < 259 ? length : 259)));
    };
    const int nl = clamp(name, nameLength), rl = clamp(rate, rateLength);
    CCsGuard lock(m_tiles[tile].lock);
    // A zero length may come with a null pointer, so memcpy is skipped and the terminator alone
    // empties the text.
    if (nl) std::memcpy(t.nameText, name, std::size_t(nl));
    t.nameText[nl] = '\0';
    if (rl) std::memcpy(t.rateText, rate, std::size_t(rl));
    t.rateText[rl] = '\0';
    t.nameColour = nameColour;
    t.rateColour = rateColour;
}

void CTileSide::SetAudioIcon(int tile, int kind, int x, bool top) {
    if (!Valid(tile)) return;
    CCsGuard lock(m_tiles[tile].lock);
    m_tiles[tile].texts.audioIcon = kind;
    m_tiles[tile].texts.audioIconX = x;
    m_tiles[tile].texts.audioIconTop = top;
}

void CTileSide::SetPlayIconPos(int tile, int x, bool top) {
    if (!Valid(tile)) return;
    CCsGuard lock(m_tiles[tile].lock);
    m_tiles[tile].texts.playIconX = x;
    m_tiles[tile].texts.playIconTop = top;
}

void CTileSide::SetWatermarkIconPos(int tile, int x) {
    if (!Valid(tile)) return;
    CCsGuard lock(m_tiles[tile].lock);
    m_tiles[tile].texts.watermarkPlaced = true;
    m_tiles[tile].texts.watermarkIconX = x;
}

void CTileSide::SwapSurfaces(int a, int b) {
    if (Valid(a) && Valid(b) && a != b) m_tiles[a].surface.swap(m_tiles[b].surface);
}

void CTileSide::CountDraw(int tile) {
    if (Valid(tile)) ++m_tiles[tile].draws;
}

int CTileSide::Fps(int tile) const {
    return Valid(tile) ? m_tiles[tile].fps.load() : 0;
}

void CTileSide::CountFrame(int tile) {
    if (Valid(tile)) ++m_tiles[tile].counted;
}

void CTileSide::TickSecond() {
    // The exchange reads and clears in one atomic step, so a frame counted meanwhile falls into
    // this second or the next and is not lost.
    for (int i = 0; i < m_count; ++i) m_tiles[i].fps = m_tiles[i].counted.exchange(0);
}

// Returns a copy made under the lock, so the caller can use it without holding the lock.
TileTextState CTileSide::Texts(int tile) const {
    if (!Valid(tile)) return {};
    CCsGuard lock(m_tiles[tile].lock);
    return m_tiles[tile].texts;
}

int CTileSide::Draws(int tile) const {
    return Valid(tile) ? m_tiles[tile].draws.load() : 0;
}

// The tile keeps ownership. The result is null until a surface has been made, and SwapSurfaces can
// move the object to another tile.
CVideoSurface* CTileSide::Surface(int tile) const {
    return Valid(tile) ? m_tiles[tile].surface.get() : nullptr;
}

// Takes the first square that holds the tiles: 16 gives 4 columns and 176 x 120, while 5 gives 3
// columns and 234 x 160, with the division rounding down. Zero or less gives the whole screen.
SIZE NominalTileSize(int tiles) {
    int columns = 1;
    while (columns * columns < tiles) ++columns;
    return SIZE{kNominalScreenWidth / columns, kNominalScreenHeight / columns};
}
