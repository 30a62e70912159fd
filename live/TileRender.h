// The tile renderer both screen windows paint through. Per slot (a Multi screen's channel, a Single
// screen's tile position) it keeps the picture surface and stored size on top of the tile side's lock,
// texts and counters. A decode thread hands each picture over under the slot's lock (DrawTile: the
// YUV upload, or the bottom-up RGB picture stored); the window then invalidates the tile without
// erase, and only its OnPaint on the GUI thread draws: the family's crop of the picture scaled into
// the tile, then the OSD. Pictures drawn instead of video (empty tile, video loss, covert) come from
// "ComMark.bmp", "VdoLoss.bmp" and "zvCovert.bmp" in the program's folder.
//
// A window uses it so: its tile-side calls forward here (PrepareYuvSurface, StoreRgbPicture, then
// DrawTile with the slot's buffer, its capacity and TileFacts; on true, InvalidateRect(tile, FALSE));
// its OnPaint makes a CPaintDC and, per tile, calls PaintTile / PaintEmptyTile / PaintVideoLossTile /
// PaintCovertTile with the tile's rectangle (tiles outside the update area are skipped); its
// one-second timer calls TickSecond.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "live/TileOsd.h"
#include "live/TileSide.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

class CDC;
class CVideoSurface;

// Source kinds of a tile.
inline constexpr int kTileSourceLive = 1, kTileSourceRemote = 2, kTileSourceLocal = 3;

// The stand-in pictures, read from the program's folder.
inline constexpr char kEmptyTileFile[] = "ComMark.bmp";
inline constexpr char kVideoLossFile[] = "VdoLoss.bmp";
inline constexpr char kCovertFile[] = "zvCovert.bmp";

// What a decode object's picture buffer holds at least, by the family of its recorder.
std::size_t TileBufferCapacity(int family);

// The Deinterlace preference every renderer follows (0 line-doubles family-3 fields, else they are
// woven). Written on the user-interface thread when the preferences are read or the local setup's OK
// applies them; read by decode threads as they hand pictures over.
void SetTileDeinterlace(int setting);
int TileDeinterlace();

// What a tile's picture depends on beside its pixels; the window fills it from its source.
struct TileFacts {
    int family = 1;  // the source family (Multi) or the tile family code (Single), 0-10
    int sourceKind = kTileSourceLive;
    bool wholePictures = false;           // family-3 pictures come whole: the recorder's extension flag, or
                                          // local playback of local model index 9 (Multi only)
    int deinterlace = TileDeinterlace();  // the Deinterlace preference: 0 deinterlaces, else the fields weave
};

// Crops of a picture of stored width W (the row stride) and height H, as source rectangles in picture
// coordinates (y from the top line). Empty for a picture that has none.
RECT YuvSourceRect(const TileFacts& facts, int W, int H);
RECT RgbSourceRect(const TileFacts& facts, int W, int H);
// Families whose YUV buffers hold V before U (YV12); the others hold U before V (I420).
bool TileChromaVFirst(int family);
// Whether a family-3 picture of this height comes as two fields.
bool TileComesAsFields(const TileFacts& facts, int height);

// A YUV picture as a decoder hands it.
struct YuvPicture {
    int width = 0, height = 0;
    const BYTE* y = nullptr;
    const BYTE* u = nullptr;
    const BYTE* v = nullptr;
    int lumaPitch = 0, chromaPitch = 0;
};
// Into a YV12 surface of exactly width x height: 0 copied, 1 the size differs (nothing copied),
// -1 bad picture. A null surface copies nothing and returns 0. Also for the e-map's live window.
int CopyPictureToSurface(CVideoSurface* surface, const YuvPicture* picture, int width, int height);

// The top-down RGB24 picture in `buffer` turned bottom-up in place (family-3 fields woven); `scratch`
// of `scratchSize` bytes is the working copy when it holds the picture, else one is made. False (and a
// trace) when the picture does not fit `capacity`.
bool StoreRgbPicture(BYTE* buffer, std::size_t capacity, int W, int H, BYTE* scratch, std::size_t scratchSize,
                     const TileFacts& facts);

class CTileRenderer : public CTileSide {
public:
    explicit CTileRenderer(int count);
    ~CTileRenderer();

    // YUV surfaces (the default) or RGB pictures. YUV is refused while surfaces fail.
    bool SetDrawYuv(bool yuv);
    bool DrawYuv() const { return m_bYuv.load(); }
    // Test switch for every renderer: video surfaces cannot be made, as where the video device
    // fails; the renderers draw RGB.
    static void SetSurfacesFail(bool fail);
    static bool SurfacesFail();

    // ---- decode thread, with the slot's lock held ----
    // The slot's YV12 surface of exactly width x height; false when it cannot be made.
    bool PrepareYuvSurface(int slot, int width, int height);
    // The slot's YUV buffer (family-3 fields reworked in place first unless skipRework) into its
    // surface; false when nothing was uploaded.
    bool CopyYuvToTileSurface(int slot, BYTE* buffer, std::size_t capacity, int W, int H,
                              const TileFacts& facts, bool skipRework);
    // Takes the slot's new picture in the current draw mode (YUV upload, or the stored bottom-up RGB
    // picture kept); `shown` says whether its tile is visible (a hidden tile's picture is not
    // uploaded, except family 3's, whose rework has to happen once per picture). True when the slot
    // has a new picture to paint: the window then invalidates the tile without erase. A picture of
    // zero, odd or oversized size, or one past `capacity`, is traced and the tile shows empty.
    bool DrawTile(int slot, BYTE* buffer, std::size_t capacity, int W, int H, const TileFacts& facts,
                  bool shown);
    // The covert picture instead of the slot's pictures until its next picture.
    void SetCovert(int slot, bool covert);
    bool IsCovert(int slot) const;
    // The Single screen's swaps move the pictures with their tiles; the caller holds both slots' locks.
    void SwapSlots(int a, int b);
    // Forget the slot's picture: it paints empty until the next one.
    void ClearPicture(int slot);
    bool HasPicture(int slot) const;
    int StoredWidth(int slot) const;
    int StoredHeight(int slot) const;

    // ---- GUI thread: OnPaint, each takes the slot's lock ----
    // The slot's picture (crop by family, scaled into `tile`), then its OSD; the covert picture when
    // the slot is covert; the empty tile when it has no drawable picture (then false).
    bool PaintTile(CDC* pDC, const RECT& tile, int slot, const TileFacts& facts, const TileOverlay& overlay);
    void PaintEmptyTile(CDC* pDC, const RECT& tile);
    // With the video-loss text when the recorder has the camera.
    void PaintVideoLossTile(CDC* pDC, const RECT& tile, int channel, int osdMode, bool cameraPresent);
    // "zvCovert.bmp" for an older-generation recorder, else the video-loss picture without text.
    void PaintCovertTile(CDC* pDC, const RECT& tile, bool olderGeneration);

    // The stand-in pictures from `folder` (the program's folder); a missing, truncated or huge file
    // leaves that picture black. True when all three were read.
    bool LoadPictures(const std::filesystem::path& folder);

    CTileOsd& Osd() { return m_osd; }
    const CTileOsd& Osd() const { return m_osd; }
    // The title fitted to the tile in the OSD font, kept as the slot's title.
    void SetTileTitle(int slot, int tileWidth, int channel, bool prefix, const char* title);

    // Counters for the bench and tests.
    struct Stats {
        std::uint64_t pictures = 0;    // pictures handed over
        std::uint64_t superseded = 0;  // replaced before they were painted
        std::uint64_t painted = 0;     // pictures painted
        std::uint64_t refused = 0;     // pictures that did not fit and were not drawn
    };
    Stats GetStats() const;
    // Called on the GUI thread with the slot and number (1, 2, ... per slot) of each picture painted
    // the first time.
    void SetPaintObserver(std::function<void(int slot, std::uint64_t picture)> observer);
    std::uint64_t PictureNumber(int slot) const;

private:
    struct Slot;
    struct Pictures;
    void PaintPicture(CDC* pDC, const RECT& tile, int which, bool yuvCrop);
    bool ScaleAtHandOver(int slot, BYTE* buffer, std::size_t capacity, int W, int H, const TileFacts& facts,
                         bool rgb, bool* reworked);
    int m_nSlots;
    std::unique_ptr<Slot[]> m_slots;
    std::unique_ptr<Pictures> m_pictures;
    CTileOsd m_osd;
    std::atomic<bool> m_bYuv{true};
    std::function<void(int, std::uint64_t)> m_observer;
    std::atomic<std::uint64_t> m_nPictures{0}, m_nSuperseded{0}, m_nPainted{0}, m_nRefused{0};
};
