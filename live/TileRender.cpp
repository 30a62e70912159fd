#include "live/TileRender.h"

#include <cstring>
#include <new>
#include <vector>

#include "live/Deinterlace.h"
#include "media/TileScreen.h"
#include "platform/base/DebugTrace.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/VideoSurface.h"
#include "records/ModelFamily.h"

namespace {

// Shared by all renderers: it blocks SetDrawYuv(true) and makes PrepareYuvSurface give up the
// slot's surface.
std::atomic<bool> g_surfacesFail{false};

// Only the two full frame heights count; a 240 or 288 line picture is a single field and gets the
// smaller crop margins below.
bool Interlaced(int height) {
    return height == 480 || height == 576;
}

// The values index the Pictures arrays and the file list in LoadPictures, so their order must
// match; kPictureKinds stays last as the count.
enum PictureKind : int { kEmpty, kVideoLoss, kCovert, kPictureKinds };

}  // namespace

// A family not listed gets the smallest size. At three bytes a pixel a 704x576 picture needs
// 1216512 bytes and fits in it.
std::size_t TileBufferCapacity(int family) {
    switch (family) {
        case MF_VX3020:
        case MF_VX3020N:
            return 6371328;  // 1952 x 1088 x 3
        case MF_TW7000:
            return 1686528;  // 976 x 576 x 3
        default:
            return 1299456;  // 752 x 576 x 3
    }
}

bool TileChromaVFirst(int family) {
    return family == MF_UNKNOWN || family == MF_P7000 || family == MF_S5030;
}

// Decides whether WeaveFields runs on the buffer: an MF_P6000 picture of 704x480 qualifies, one of
// 704x240 or one flagged wholePictures does not.
bool TileComesAsFields(const TileFacts& facts, int height) {
    return facts.family == MF_P6000 && !facts.wholePictures && Interlaced(height);
}

// The rectangle holds edges, not sizes: MF_UNKNOWN at 704x480 gives (12, 12, 680, 456), so 12
// columns go on the left and 24 on the right. A very small picture can yield an empty rectangle,
// which callers test before drawing.
RECT YuvSourceRect(const TileFacts& f, int W, int H) {
    if (W <= 0 || H <= 0) return CRect();
    const bool tall = Interlaced(H);
    switch (f.family) {
        case MF_UNKNOWN:
            return tall ? CRect(12, 12, W - 24, H - 24) : CRect(6, 6, W - 12, H - 12);
        case MF_P7000:
            return tall ? CRect(0, 16, W, H - 24) : CRect(0, 8, W, H - 12);
        case MF_P6000: {
            // Only a 352 wide picture that does not come whole loses 3 columns on each side
            // besides the 32 on the right: 352x240 gives (3, 8, 317, 228).
            const int L = f.wholePictures ? 0 : (W == 352 ? 3 : 0);
            return tall ? CRect(L, 16, W - 32 - L, H - 24) : CRect(L, 8, W - 32 - L, H - 12);
        }
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000: {
            // The side margin is halved for the two narrow widths: 352x288 gives (6, 6, 314, 278),
            // 704x576 gives (12, 12, 660, 556).
            const int M = W == 352 || W == 384 ? 6 : 12;
            return tall ? CRect(M, 12, W - 32 - M, H - 20) : CRect(M, 6, W - 32 - M, H - 10);
        }
        default:
            return CRect(0, 0, W, H);
    }
}

// Collects margins first and turns them into edges at the end. They differ from the YUV crops:
// MF_P6000 at 352x240 gives (3, 8, 352, 236), with nothing cut on the right. An unlisted family
// keeps zero margins and shows the whole picture.
RECT RgbSourceRect(const TileFacts& f, int W, int H) {
    if (W <= 0 || H <= 0) return CRect();
    const bool tall = Interlaced(H);
    int l = 0, t = 0, r = 0, b = 0;
    switch (f.family) {
        case MF_UNKNOWN:
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000:
            l = t = r = b = tall ? 12 : 6;
            break;
        case MF_P7000:
            t = tall ? 16 : 8, b = tall ? 8 : 4;
            break;
        case MF_P6000:
            l = !f.wholePictures && W == 352 ? 3 : 0;
            t = tall ? 16 : 8, b = tall ? 8 : 4;
            break;
        default:
            break;
    }
    return CRect(l, t, W - r, H - b);
}

// The picture is validated before the sizes are compared, so 1 means a good picture that needs a
// surface of another size, while -1 means nothing can be done with it.
int CopyPictureToSurface(CVideoSurface* surface, const YuvPicture* pic, int width, int height) {
    if (!surface) return 0;
    if (!pic || !pic->y || !pic->u || !pic->v || width <= 0 || height <= 0) return -1;
    if (!surface->IsCreated() || surface->Format() != VideoFormat::YV12) return -1;
    if (surface->Width() != width || surface->Height() != height) return 1;
    // A pitch shorter than its row would make the upload read into the next row and past the end
    // of the plane.
    if (pic->lumaPitch < width || pic->chromaPitch < width / 2) return -1;
    // A YV12 surface holds V before U.
    const std::uint8_t* planes[3] = {pic->y, pic->v, pic->u};
    // The pitches go with the planes by index; both chroma planes share one pitch, so swapping U
    // and V needs no change here.
    const int pitches[3] = {pic->lumaPitch, pic->chromaPitch, pic->chromaPitch};
    return surface->Upload(planes, pitches, width, height);
}

// Turning the picture over in place needs a second copy of it, hence the scratch buffer. The
// capacity check comes first, so nothing is written when the picture is too large.
bool StoreRgbPicture(BYTE* buffer, std::size_t capacity, int W, int H, BYTE* scratch, std::size_t scratchSize,
                     const TileFacts& facts) {
    const std::size_t need = PictureBytes(W, H, true);
    if (!buffer || need == 0 || need > capacity) {
        DebugTrace("StoreRgbPicture: a %dx%d picture does not fit its buffer of %zu bytes\n", W, H, capacity);
        return false;
    }
    // Holds the fallback copy until the function returns; it must outlive the StoreRgbBottomUp
    // call that works through scratch.
    std::unique_ptr<BYTE[]> own;
    if (!scratch || scratchSize < need) {
        own.reset(new (std::nothrow) BYTE[need + 1]);
        if (!own) return false;
        scratch = own.get();
    }
    StoreRgbBottomUp(buffer, W, H, scratch, TileComesAsFields(facts, H));
    return true;
}

// Everything here is read and written under the slot's lock. rgbPicture tells which of the two
// surfaces holds the current picture, and hasPicture whether that surface's content may be shown
// at all.
struct CTileRenderer::Slot {
    std::unique_ptr<CVideoSurface> yuv;  // the YV12 surface of the YUV drawing
    std::unique_ptr<CVideoSurface> rgb;  // the bottom-up picture of the RGB drawing
    int width = 0, height = 0;           // of the picture the slot shows
    bool hasPicture = false, rgbPicture = false, covert = false;
    // The size the tile was last painted at; a picture handed over is scaled to it at once from the
    // decode buffer (scaledOnly: the surface keeps only that scaled picture).
    int paintW = 0, paintH = 0;
    bool scaledOnly = false;
    // number counts the pictures taken and paintedNumber is the last one shown; while they differ,
    // the newest picture still waits for its first painting.
    std::uint64_t number = 0, paintedNumber = 0;
};

// Indexed by PictureKind. No slot lock covers these: LoadPictures writes and PaintPicture reads
// them directly, so loading must not overlap painting.
struct CTileRenderer::Pictures {
    std::unique_ptr<CVideoSurface> surface[kPictureKinds];
    int width[kPictureKinds] = {}, height[kPictureKinds] = {};
};

CTileRenderer::CTileRenderer(int count)
    : CTileSide(count), m_nSlots(count), m_slots(new Slot[count]), m_pictures(new Pictures) {}

// Defined here because the unique_ptr members need the complete Slot, Pictures and CVideoSurface
// types to delete them.
CTileRenderer::~CTileRenderer() = default;

// A refused request for YUV also switches to RGB, so the caller must hand over RGB pictures after
// false. Pictures already held stay, but PaintTile shows the empty tile until one arrives in the
// new mode.
bool CTileRenderer::SetDrawYuv(bool yuv) {
    if (yuv && g_surfacesFail) {
        m_bYuv = false;
        return false;
    }
    m_bYuv = yuv;
    return true;
}

namespace {
std::atomic<int> g_deinterlace{0};
}  // namespace

// TileFacts reads this value when it is constructed, so a change reaches only facts built
// afterwards.
void SetTileDeinterlace(int setting) {
    g_deinterlace = setting;
}

int TileDeinterlace() {
    return g_deinterlace.load();
}

// Renderers already in YUV mode are not switched by this; their windows have to call SetDrawYuv.
void CTileRenderer::SetSurfacesFail(bool fail) {
    g_surfacesFail = fail;
}

bool CTileRenderer::SurfacesFail() {
    return g_surfacesFail;
}

namespace {

// The slot's lock of the tile side, for a scope.
struct SlotLock {
    // DrawTile and PaintTile call methods that lock the same slot again, so the lock of the tile
    // side has to allow nesting on one thread.
    CTileSide& side;
    int slot;
    SlotLock(CTileSide& s, int n) : side(s), slot(n) { side.Lock(slot); }
    ~SlotLock() { side.Unlock(slot); }
};

}  // namespace

// On failure the old surface is dropped as well, so a later copy returns false instead of filling
// a surface of the wrong size.
bool CTileRenderer::PrepareYuvSurface(int slot, int width, int height) {
    if (!Valid(slot)) return false;
    SlotLock lock(*this, slot);
    Slot& s = m_slots[slot];
    if (g_surfacesFail) {
        s.yuv.reset();
        return false;
    }
    if (!s.yuv) s.yuv = std::make_unique<CVideoSurface>();
    if (s.yuv->Create(VideoFormat::YV12, width, height)) return true;
    DebugTrace("PrepareYuvSurface: no %dx%d surface\n", width, height);
    s.yuv.reset();
    return false;
}

bool CTileRenderer::CopyYuvToTileSurface(int slot, BYTE* buffer, std::size_t capacity, int W, int H,
                                         const TileFacts& facts, bool skipRework) {
    if (!Valid(slot) || !buffer) return false;
    SlotLock lock(*this, slot);
    const std::size_t need = PictureBytes(W, H, false);
    // The chroma planes are half as wide and half as high as the luma plane, so odd sizes cannot
    // be split and are refused.
    if (need == 0 || need > capacity || W % 2 || H % 2) {
        DebugTrace("CopyYuvToTileSurface: a %dx%d picture does not fit its buffer of %zu bytes\n", W, H,
                   capacity);
        ++m_nRefused;
        return false;
    }
    if (!skipRework && TileComesAsFields(facts, H))
        WeaveFields(buffer, capacity, W, H, facts.deinterlace != 0);
    Slot& s = m_slots[slot];
    // Tested after the weaving on purpose: the buffer is reworked even when there is no surface to
    // copy it to.
    if (!m_bYuv || !s.yuv) return false;
    // The three planes lie back to back. For 704x480 the luma takes 337920 bytes and each chroma
    // plane 84480, so the second chroma plane starts at 422400.
    const std::size_t ySize = std::size_t(W) * H, cSize = std::size_t(W / 2) * (H / 2);
    const BYTE* first = buffer + ySize;
    const BYTE* second = first + cSize;
    const bool vFirst = TileChromaVFirst(facts.family);
    YuvPicture pic;
    pic.width = W, pic.height = H;
    pic.y = buffer;
    pic.u = vFirst ? second : first;
    pic.v = vFirst ? first : second;
    pic.lumaPitch = W, pic.chromaPitch = W / 2;
    // A size mismatch counts as failure too; the slot then keeps its previous picture and flags.
    if (CopyPictureToSurface(s.yuv.get(), &pic, W, H) != 0) return false;
    s.width = W, s.height = H;
    s.hasPicture = true, s.rgbPicture = false, s.scaledOnly = false;
    return true;
}

// Takes no lock itself, so the caller must hold the slot's. False sends the caller to the full
// copy, but the buffer may already be woven by then; reworked reports that, so that the fields are
// not woven twice.
bool CTileRenderer::ScaleAtHandOver(int slot, BYTE* buffer, std::size_t capacity, int W, int H,
                                    const TileFacts& facts, bool rgb, bool* reworked) {
    Slot& s = m_slots[slot];
    // A slot that has not been painted yet has no target size.
    if (s.paintW <= 0 || s.paintH <= 0) return false;
    const CRect src = rgb ? RgbSourceRect(facts, W, H) : YuvSourceRect(facts, W, H);
    if (src.IsRectEmpty()) return false;
    if (!rgb) {
        // The prepared surface decides the picture size, as for an upload.
        if (!s.yuv || s.yuv->Width() != W || s.yuv->Height() != H) return false;
        if (TileComesAsFields(facts, H)) {
            WeaveFields(buffer, capacity, W, H, facts.deinterlace != 0);
            *reworked = true;
        }
    } else if (!s.rgb) {
        s.rgb = std::make_unique<CVideoSurface>();
    }
    // The buffer is read in its own plane order, so the chroma order is told by the format here
    // rather than by swapping pointers as for an upload.
    const VideoFormat format = rgb                              ? VideoFormat::RGB24
                               : TileChromaVFirst(facts.family) ? VideoFormat::YV12
                                                                : VideoFormat::I420;
    CVideoSurface* surface = rgb ? s.rgb.get() : s.yuv.get();
    if (!surface->ScaleFrom(buffer, capacity, format, W, H, src, s.paintW, s.paintH)) return false;
    // The size kept is that of the decoded picture, not of the scaled one, so StoredWidth and
    // StoredHeight mean the same on both paths.
    s.width = W, s.height = H;
    s.hasPicture = true, s.rgbPicture = rgb, s.scaledOnly = true;
    return true;
}

bool CTileRenderer::DrawTile(int slot, BYTE* buffer, std::size_t capacity, int W, int H,
                             const TileFacts& facts, bool shown) {
    if (!Valid(slot)) return false;
    SlotLock lock(*this, slot);
    Slot& s = m_slots[slot];
    // Read once, so that the size check and the branch taken below agree if the mode is switched
    // meanwhile.
    const bool yuv = m_bYuv;
    const std::size_t need = PictureBytes(W, H, !yuv);
    if (!buffer || need == 0 || need > capacity || (yuv && (W % 2 || H % 2))) {
        // Nothing that could be drawn: the tile shows empty.
        DebugTrace("DrawTile: slot %d, a %dx%d picture does not fit its buffer of %zu bytes\n", slot, W, H,
                   capacity);
        ++m_nRefused;
        // True only if the tile was showing something, so the window repaints it once as empty and
        // a run of bad pictures causes no further repaints.
        const bool had = s.hasPicture || s.covert;
        s.hasPicture = s.covert = false;
        return had;
    }
    bool got = false;
    if (yuv) {
        // A family-3 picture is reworked once per picture, shown or not.
        if (!shown && !TileComesAsFields(facts, H)) return false;
        // A shown tile painted before gets the picture scaled to its size from the buffer at hand;
        // otherwise the picture is copied in and scaled when painted.
        bool reworked = false;
        // The order matters: scaling is tried first and sets reworked, which the copy then
        // receives. A hidden tile skips scaling, is woven and uploaded by the copy, and still
        // yields false because there is nothing to repaint.
        got = (shown && ScaleAtHandOver(slot, buffer, capacity, W, H, facts, false, &reworked)) ||
              (CopyYuvToTileSurface(slot, buffer, capacity, W, H, facts, reworked) && shown);
    } else {
        // A hidden RGB tile keeps its older picture and its number.
        if (!shown) return false;
        bool reworked = false;
        got = ScaleAtHandOver(slot, buffer, capacity, W, H, facts, true, &reworked);
        if (!got) {
            if (!s.rgb) s.rgb = std::make_unique<CVideoSurface>();
            if (s.rgb->Create(VideoFormat::RGB24, W, H)) {
                // RGB24 is one packed plane, so only the first pointer and pitch are used.
                const BYTE* planes[3] = {buffer, nullptr, nullptr};
                const int pitches[3] = {W * 3, 0, 0};
                got = s.rgb->Upload(planes, pitches, W, H) == 0;
            }
            if (got)
                s.width = W, s.height = H, s.hasPicture = true, s.rgbPicture = true, s.scaledOnly = false;
        }
    }
    if (!got) return false;
    // Reached only when a new picture was taken, which is what ends the covert display.
    s.covert = false;
    // Compared before the number goes up: with number 5 and paintedNumber 4, picture 5 is replaced
    // without having been seen. For the first picture both are 0 and nothing is counted.
    if (s.number != s.paintedNumber) ++m_nSuperseded;
    ++s.number;
    ++m_nPictures;
    return true;
}

// Only hides the picture; setting it back to false brings the held one back at the next painting.
void CTileRenderer::SetCovert(int slot, bool covert) {
    if (!Valid(slot)) return;
    SlotLock lock(*this, slot);
    m_slots[slot].covert = covert;
}

bool CTileRenderer::IsCovert(int slot) const {
    if (!Valid(slot)) return false;
    // Locking changes the tile side, so the const getters cast their constness away for the lock
    // alone.
    SlotLock lock(const_cast<CTileRenderer&>(*this), slot);
    return m_slots[slot].covert;
}

// The size, the covert flag and the picture number stay as they were; only drawing the held
// picture is ruled out.
void CTileRenderer::ClearPicture(int slot) {
    if (!Valid(slot)) return;
    SlotLock lock(*this, slot);
    m_slots[slot].hasPicture = false;
}

bool CTileRenderer::HasPicture(int slot) const {
    if (!Valid(slot)) return false;
    SlotLock lock(const_cast<CTileRenderer&>(*this), slot);
    return m_slots[slot].hasPicture;
}

int CTileRenderer::StoredWidth(int slot) const {
    if (!Valid(slot)) return 0;
    SlotLock lock(const_cast<CTileRenderer&>(*this), slot);
    return m_slots[slot].width;
}

int CTileRenderer::StoredHeight(int slot) const {
    if (!Valid(slot)) return 0;
    SlotLock lock(const_cast<CTileRenderer&>(*this), slot);
    return m_slots[slot].height;
}

// Takes no lock. Surfaces, paint sizes and picture numbers all change places, so a number read by
// slot index can jump after a swap.
void CTileRenderer::SwapSlots(int a, int b) {
    if (Valid(a) && Valid(b) && a != b) std::swap(m_slots[a], m_slots[b]);
}

bool CTileRenderer::PaintTile(CDC* pDC, const RECT& tile, int slot, const TileFacts& facts,
                              const TileOverlay& overlay) {
    if (!pDC || !Valid(slot)) return false;
    // Outside the update area nothing is drawn and the picture stays unpainted in the counters;
    // the result only tells whether one is held.
    if (!pDC->RectVisible(&tile)) return HasPicture(slot);
    std::uint64_t first = 0;
    bool drawn = false;
    {
        SlotLock lock(*this, slot);
        Slot& s = m_slots[slot];
        if (s.covert) {
            PaintCovertTile(pDC, tile, facts.family == MF_UNKNOWN);
            return true;
        }
        CVideoSurface* surface = s.rgbPicture ? s.rgb.get() : s.yuv.get();
        // A picture left from the other draw mode is not drawn.
        if (!s.hasPicture || !surface || s.rgbPicture == m_bYuv.load()) {
            PaintEmptyTile(pDC, tile);
            return false;
        }
        const CRect src =
            s.rgbPicture ? RgbSourceRect(facts, s.width, s.height) : YuvSourceRect(facts, s.width, s.height);
        // The picture fills the tile exactly; only the overlays' texts could reach past it.
        const bool overlays = overlay.osdMode == 0 || overlay.osdMode == 1 || overlay.tamperedMark;
        if (overlays) {
            pDC->SaveDC();
            pDC->IntersectClipRect(tile.left, tile.top, tile.right, tile.bottom);
        }
        if (s.scaledOnly) {
            // Scaled at hand-over for the size this tile had; a tile that changed size meanwhile gets
            // that picture stretched, and the next picture is scaled for its new size.
            surface->BltScaled(pDC, tile);
        } else if (!src.IsRectEmpty()) {
            surface->Blt(pDC, tile, src);
        }
        // Stored under the lock for ScaleAtHandOver, which scales the next picture to exactly this
        // size.
        s.paintW = tile.right - tile.left, s.paintH = tile.bottom - tile.top;
        if (overlays) {
            m_osd.DrawOverlays(pDC, tile, Texts(slot), overlay);
            pDC->RestoreDC(-1);
        }
        drawn = true;
        // A repaint of the same picture, as after a window was uncovered, is neither counted nor
        // reported again.
        if (s.number != s.paintedNumber) {
            s.paintedNumber = s.number;
            first = s.number;
            ++m_nPainted;
        }
    }
    // Called after the lock is released, so a slow observer does not hold up the decode thread.
    // Picture numbers start at 1, so 0 means nothing new was painted.
    if (first && m_observer) m_observer(slot, first);
    return drawn;
}

// A picture that was not loaded has size 0, which makes the cropped or full rectangle empty and
// leads to the black fill, as does a failed Blt.
void CTileRenderer::PaintPicture(CDC* pDC, const RECT& tile, int which, bool yuvCrop) {
    CVideoSurface* surface = m_pictures->surface[which].get();
    const int w = m_pictures->width[which], h = m_pictures->height[which];
    // The video path shows the picture without its frame; the RGB path stretches all of it.
    const CRect src = yuvCrop ? CRect(12, 12, w - 12, h - 8) : CRect(0, 0, w, h);
    if (!surface || src.IsRectEmpty() || !surface->Blt(pDC, tile, src)) pDC->FillSolidRect(&tile, 0x000000);
}

void CTileRenderer::PaintEmptyTile(CDC* pDC, const RECT& tile) {
    if (!pDC || !pDC->RectVisible(&tile)) return;
    PaintPicture(pDC, tile, kEmpty, m_bYuv);
}

void CTileRenderer::PaintVideoLossTile(CDC* pDC, const RECT& tile, int channel, int osdMode,
                                       bool cameraPresent) {
    if (!pDC || !pDC->RectVisible(&tile)) return;
    PaintPicture(pDC, tile, kVideoLoss, m_bYuv);
    if ((osdMode == 0 || osdMode == 1) && cameraPresent) {
        pDC->SaveDC();
        pDC->IntersectClipRect(tile.left, tile.top, tile.right, tile.bottom);
        m_osd.DrawVideoLossText(pDC, channel, osdMode, tile.left, tile.top, tile.right - tile.left,
                                tile.bottom - tile.top);
        pDC->RestoreDC(-1);
    }
}

void CTileRenderer::PaintCovertTile(CDC* pDC, const RECT& tile, bool olderGeneration) {
    if (!pDC || !pDC->RectVisible(&tile)) return;
    PaintPicture(pDC, tile, olderGeneration ? kCovert : kVideoLoss, m_bYuv);
}

// A missing file does not stop the loop, so the other pictures still load; its size is reset to 0
// so that no earlier value remains.
bool CTileRenderer::LoadPictures(const std::filesystem::path& folder) {
    static constexpr const char* kFiles[kPictureKinds] = {kEmptyTileFile, kVideoLossFile, kCovertFile};
    bool all = true;
    for (int k = 0; k < kPictureKinds; ++k) {
        const std::string path = (folder / kFiles[k]).string();
        int w = 0, h = 0;
        m_pictures->surface[k] = LoadBitmapSurface(path.c_str(), &w, &h);
        m_pictures->width[k] = m_pictures->surface[k] ? w : 0;
        m_pictures->height[k] = m_pictures->surface[k] ? h : 0;
        if (!m_pictures->surface[k]) {
            DebugTrace("LoadPictures: no picture %s\n", path.c_str());
            all = false;
        }
    }
    return all;
}

void CTileRenderer::SetTileTitle(int slot, int tileWidth, int channel, bool prefix, const char* title) {
    if (!Valid(slot)) return;
    // Zero filled and given at most 259 bytes, so the text stays terminated. A null title leaves
    // it empty, and the channel prefix can still be added. FitTitle edits in place, hence the
    // full-size local copy.
    char text[kOsdTextSize] = {};
    if (title) std::memcpy(text, title, strnlen(title, kOsdTextSize - 1));
    m_osd.FitTitle(text, tileWidth, channel, prefix);
    StoreTitle(slot, text);
}

// Each counter is read on its own, so figures taken while pictures arrive may not add up exactly.
CTileRenderer::Stats CTileRenderer::GetStats() const {
    Stats st;
    st.pictures = m_nPictures;
    st.superseded = m_nSuperseded;
    st.painted = m_nPainted;
    st.refused = m_nRefused;
    return st;
}

// No lock guards the observer, so set it on the painting thread or before painting starts; an
// empty function turns reporting off.
void CTileRenderer::SetPaintObserver(std::function<void(int, std::uint64_t)> observer) {
    m_observer = std::move(observer);
}

// 0 until the first picture is taken; refused pictures and those of hidden tiles do not raise it.
std::uint64_t CTileRenderer::PictureNumber(int slot) const {
    if (!Valid(slot)) return 0;
    SlotLock lock(const_cast<CTileRenderer&>(*this), slot);
    return m_slots[slot].number;
}
