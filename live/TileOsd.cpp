/*
 * Draws the texts and icons that lie over a video tile and shortens titles to the tile's width.
 * DrawOverlays is the entry for a tile with a picture: the OSD mode picks the texts and icons, and
 * the tampered mark is decided apart from it. The OSD font and its smaller copies are shared under
 * fontLock, which the text drawing holds for as long as one of them is selected. Icons are loaded
 * by the first Blit and stay in their own memory DCs.
 */
#include "live/TileOsd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/Gdi.h"
#include "resources/ResourceIds.h"

namespace {

// COLORREF holds blue, green, red from the high byte down, so this is green and the next one is
// red.
constexpr COLORREF kVideoLossColour = 0x00FF00;
constexpr COLORREF kTamperedColour = 0x0000FF;
constexpr int kIconSize = 16;

// Icon pairs, mask then image.
enum Icon : int {
    kPause,
    kForward,
    kBackward,
    kStepForward,
    kStepBackward,
    kSoundHeard,
    kSoundOther,
    kPtz2,
    kPtz1,
    kWatermarkSeen,
    kWatermarkNone,
    kIconCount
};
// The rows must follow the order of Icon, whose values index this table and the bitmaps.
constexpr UINT kIconIds[kIconCount][2] = {
    {IDB_OSD_PAUSE_MASK, IDB_OSD_PAUSE},
    {IDB_OSD_FORWARD_MASK, IDB_OSD_FORWARD},
    {IDB_OSD_BACKWARD_MASK, IDB_OSD_BACKWARD},
    {IDB_OSD_STEP_FORWARD_MASK, IDB_OSD_STEP_FORWARD},
    {IDB_OSD_STEP_BACKWARD_MASK, IDB_OSD_STEP_BACKWARD},
    {IDB_OSD_SOUND_MASK, IDB_OSD_SOUND},
    {IDB_OSD_SOUND_OTHER_MASK, IDB_OSD_SOUND_OTHER},
    {IDB_OSD_PTZ2_MASK, IDB_OSD_PTZ2},
    {IDB_OSD_PTZ1_MASK, IDB_OSD_PTZ1},
    {IDB_OSD_WATERMARK_OK_MASK, IDB_OSD_WATERMARK_OK},
    {IDB_OSD_WATERMARK_NONE_MASK, IDB_OSD_WATERMARK_NONE},
};

// The lead byte of the UTF-8 character that ends at text[length - 1].
int LastCharStart(const char* text, int length) {
    // Steps back over continuation bytes, three at most, so broken text cannot pull it far. With
    // "a" and a three-byte character, length 4 gives 1. The length must be at least 1.
    int i = length - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && length - i < 4) --i;
    return i;
}

}  // namespace

int OsdPixelsForTile(int fontPixels, int W, int H) {
    // Returning early also guarantees that the lower bound of the clamp below is not above the
    // upper one.
    if (fontPixels <= kMinOsdPixels) return std::max(fontPixels, 1);
    // A tenth of the height or a sixteenth of the width, whichever is less: 160 x 120 gives
    // min(12, 10) = 10 before the clamp.
    const int fit = std::min(H / 10, W / 16);
    return std::clamp(fit, kMinOsdPixels, fontPixels);
}

struct CTileOsd::Impl {
    mutable std::mutex fontLock;  // the font is read by decode threads fitting titles
    LOGFONT lf;
    CFont font;
    // The OSD font at the smaller heights of small tiles, made on first use; with fontLock held.
    std::map<int, std::unique_ptr<CFont>> scaled;
    CFont* ScaledFont(int pixels) {
        // lfHeight is negative, so its negation is the full size in pixels, for which the main
        // font serves.
        if (pixels == -lf.lfHeight) return &font;
        auto& f = scaled[pixels];
        if (!f) {
            LOGFONT small = lf;
            small.lfHeight = -pixels;
            f = std::make_unique<CFont>();
            f->CreateFontIndirect(&small);
        }
        // The pointer is good only until SetOsdFont clears the map, so the caller keeps fontLock
        // until the font is deselected.
        return f.get();
    }
    // The icons stay selected into memory DCs of their own; loaded on first drawing (GUI thread).
    bool iconsLoaded = false;
    // Declared before dcs, so the DCs are destroyed first, while the bitmaps selected into them
    // still exist.
    CBitmap bitmaps[kIconCount][2];
    CDC dcs[kIconCount][2];
    // No tile width divided by 8 gives -1, so the first tampered mark always creates its font.
    int tamperedHeight = -1;
    CFont tamperedFont;

    void LoadIcons() {
        if (iconsLoaded) return;
        // Set before the loading, so a bitmap that fails is not tried again at every drawing.
        iconsLoaded = true;
        for (int i = 0; i < kIconCount; ++i)
            for (int k = 0; k < 2; ++k)
                if (bitmaps[i][k].LoadBitmap(kIconIds[i][k])) {
                    dcs[i][k].CreateCompatibleDC(nullptr);
                    dcs[i][k].SelectObject(&bitmaps[i][k]);
                }
    }
    // Columns from `from` to `from + width - 1` of an icon at (x, y), mask first. A missing bitmap
    // draws nothing.
    void Blit(CDC* pDC, int icon, int x, int y, int from = 0, int width = kIconSize) {
        LoadIcons();
        if (!bitmaps[icon][0].GetSafeHandle() || !bitmaps[icon][1].GetSafeHandle()) return;
        // The AND blackens the pixels where the mask is black and keeps the rest; the OR then adds
        // the image on top.
        pDC->BitBlt(x, y, width, kIconSize, &dcs[icon][0], from, 0, SRCAND);
        pDC->BitBlt(x, y, width, kIconSize, &dcs[icon][1], from, 0, SRCPAINT);
    }
};

CTileOsd::CTileOsd() : m(new Impl) {
    SetOsdFont(13, FW_NORMAL, "Tahoma");
}

CTileOsd::~CTileOsd() = default;

void CTileOsd::SetOsdFont(int pointSize, int weight, const char* face) {
    std::lock_guard<std::mutex> g(m->fontLock);
    LOGFONT lf;
    lf.lfHeight = -static_cast<LONG>(pointSize * 1.33 + 0.5);
    lf.lfWeight = weight;
    SetFaceName(lf, face ? face : "");
    m->lf = lf;
    m->font.DeleteObject();
    m->font.CreateFontIndirect(&m->lf);
    // The smaller copies were made from the old face and weight, so they go too and are rebuilt on
    // demand.
    m->scaled.clear();
}

void CTileOsd::GetOsdFont(int* pointSize, int* weight, char* faceName) const {
    std::lock_guard<std::mutex> g(m->fontLock);
    if (pointSize) *pointSize = static_cast<int>((m->lf.lfHeight + 0.5) * -0.7518796992);
    if (weight) *weight = m->lf.lfWeight;
    // The caller's buffer must hold LF_FACESIZE bytes.
    if (faceName) std::snprintf(faceName, LF_FACESIZE, "%s", m->lf.lfFaceName);
}

int CTileOsd::FontHeight() const {
    std::lock_guard<std::mutex> g(m->fontLock);
    return m->lf.lfHeight;
}

int CTileOsd::TileFontHeight(int W, int H) const {
    std::lock_guard<std::mutex> g(m->fontLock);
    return -OsdPixelsForTile(-m->lf.lfHeight, W, H);
}

int CTileOsd::TextWidth(const char* text) const {
    LOGFONT lf;
    {
        std::lock_guard<std::mutex> g(m->fontLock);
        // Only the description is copied under the lock; the measuring uses a font and DC of its
        // own, so it does not hold up drawing.
        lf = m->lf;
    }
    CFont font;
    font.CreateFontIndirect(&lf);
    CDC dc;
    dc.SelectObject(&font);
    return dc.GetTextExtent(text ? text : "", -1).cx;
}

// Rewrites the text in place, so the caller's buffer must hold kOsdTextSize bytes. Too long a
// title loses whole UTF-8 characters from its end and gets "..." instead.
void CTileOsd::FitTitle(char* text, int tileWidth, int channel, bool prefix) const {
    if (!text) return;
    char work[kOsdTextSize];
    const int room = kOsdTextSize - 4;  // "..." and the terminator always fit behind
    if (prefix)
        std::snprintf(work, sizeof work, "CH%d %s", channel + 1, text);
    else
        std::snprintf(work, sizeof work, "%s", text);
    int length = static_cast<int>(std::strlen(work));
    bool cut = false;
    if (length > room) {
        // Finds the start of the character that covers byte `room` and drops it whole, leaving at
        // most `room` bytes without splitting a character.
        length = LastCharStart(work, room + 1);
        cut = true;
    }
    work[length] = '\0';
    LOGFONT lf;
    {
        std::lock_guard<std::mutex> g(m->fontLock);
        lf = m->lf;
    }
    CFont font;
    font.CreateFontIndirect(&lf);
    CDC dc;
    dc.SelectObject(&font);
    // A 352-pixel tile leaves 263 for the title. At 89 or less a title with any width shrinks to
    // nothing and just "..." remains.
    const int limit = tileWidth - 89;
    while (length > 0 && dc.GetTextExtent(work, length).cx > limit) {
        length = LastCharStart(work, length);
        cut = true;
    }
    work[length] = '\0';
    if (cut) std::strcat(work, "...");
    // At most room + 3 bytes and the terminator, which is exactly kOsdTextSize.
    std::memcpy(text, work, std::strlen(work) + 1);
}

void CTileOsd::DrawOverlays(CDC* pDC, const RECT& tile, const TileTextState& texts, const TileOverlay& o) {
    if (!pDC) return;
    const int x0 = tile.left, y0 = tile.top, W = tile.right - tile.left, H = tile.bottom - tile.top;
    // Mode 0 draws name, rate and icons, mode 1 the name alone, and any other mode neither.
    if (o.osdMode == 0 || o.osdMode == 1) DrawOsdTexts(pDC, texts, o.osdMode, x0, y0, W, H);
    if (o.osdMode == 0) {
        // An icon is left out unless the tile reaches past its right edge: at offset 340 the tile
        // must be wider than 356.
        if (o.sound && W > texts.audioIconX + kIconSize)
            DrawSoundIcon(pDC, texts.audioIcon, texts.audioIconX, texts.audioIconTop, x0, y0, H);
        if (o.playState && W > texts.playIconX + kIconSize)
            DrawPlayStateIcon(pDC, o.playValue, texts.playIconX, texts.playIconTop, x0, y0, H);
        if (o.watermark && W > texts.playIconX + 75)
            DrawWatermarkIcon(pDC, o.watermarkState, texts.watermarkIconX, x0, y0, H);
        if (W > o.ptzX + kIconSize) DrawPtzIcon(pDC, o.ptzState, o.ptzX, x0, y0, H);
    }
    if (o.tamperedMark) DrawTamperedMark(pDC, o.watermarkState, x0, y0, W, H);
}

void CTileOsd::DrawOsdTexts(CDC* pDC, const TileTextState& texts, int osdMode, int x0, int y0, int W, int H) {
    // Held until the old font is selected again, because SetOsdFont deletes these fonts.
    std::lock_guard<std::mutex> g(m->fontLock);
    const int pixels = OsdPixelsForTile(-m->lf.lfHeight, W, H);
    pDC->SetBkMode(TRANSPARENT);
    CFont* old = pDC->SelectObject(m->ScaledFont(pixels));
    const int x = x0 + 7;
    // The buffers are terminated; strnlen keeps a text a writer is rewriting inside its buffer.
    pDC->SetTextColor(texts.nameColour);
    pDC->TextOut(x, y0 + 3, texts.nameText, static_cast<int>(strnlen(texts.nameText, kOsdTextSize - 1)));
    if (osdMode == 0) {
        pDC->SetTextColor(texts.rateColour);
        // The line sits its own height and 5 pixels above the bottom: 17 pixels in a 576-high tile
        // start at 554.
        pDC->TextOut(x, y0 + H - pixels - 5, texts.rateText,
                     static_cast<int>(strnlen(texts.rateText, kOsdTextSize - 1)));
    }
    pDC->SelectObject(old);
}

void CTileOsd::DrawVideoLossText(CDC* pDC, int channel, int osdMode, int x0, int y0, int W, int H) {
    if (!pDC) return;
    // Starts empty, so an OSD mode other than 0 or 1 prints nothing.
    char text[32] = {};
    if (osdMode == 0)
        std::snprintf(text, sizeof text, "CH%d  Video Loss", channel + 1);
    else if (osdMode == 1)
        std::snprintf(text, sizeof text, "CH%d", channel + 1);
    std::lock_guard<std::mutex> g(m->fontLock);
    pDC->SetBkMode(TRANSPARENT);
    CFont* old = pDC->SelectObject(m->ScaledFont(OsdPixelsForTile(-m->lf.lfHeight, W, H)));
    pDC->SetTextColor(kVideoLossColour);
    pDC->TextOut(x0 + 7, y0 + 3, text, static_cast<int>(std::strlen(text)));
    pDC->SelectObject(old);
}

void CTileOsd::DrawSoundIcon(CDC* pDC, int kind, int x, bool top, int x0, int y0, int H) {
    // An offset of 0 means there is no place for the icon, so nothing is drawn.
    if (!pDC || kind < 0 || kind > 1 || x == 0) return;
    m->Blit(pDC, kind == 0 ? kSoundHeard : kSoundOther, x0 + x, top ? y0 + 3 : y0 + H - kIconSize - 3);
}

void CTileOsd::DrawPlayStateIcon(CDC* pDC, int v, int xOffset, bool top, int x0, int y0, int H) {
    if (!pDC) return;
    const int x = x0 + xOffset, y = top ? y0 + 3 : y0 + H - kIconSize - 2;
    if (v == -1) {
        m->Blit(pDC, kBackward, x, y);
    } else if (v >= -6 && v <= -2) {
        // One arrow for each step of speed, 7 pixels apart, cut to columns 4 to 15: -3 draws at x
        // + 4, x + 11 and x + 18.
        for (int i = 0; i < -v; ++i) m->Blit(pDC, kBackward, x + 4 + 7 * i, y, 4, kIconSize - 4);
    } else if (v == 0) {
        m->Blit(pDC, kPause, x, y);
    } else if (v == 1) {
        m->Blit(pDC, kForward, x, y);
    } else if (v >= 2 && v <= 6) {
        // Forward arrows use columns 5 to 15: a value of 4 draws at x + 5, 12, 19 and 26. Values 7
        // to 9 match no branch and draw nothing.
        for (int i = 0; i < v; ++i) m->Blit(pDC, kForward, x + 5 + 7 * i, y, 5, kIconSize - 5);
    } else if (v == 10) {
        m->Blit(pDC, kStepForward, x + 4, y, 4, 11);
    } else if (v == 11) {
        m->Blit(pDC, kStepBackward, x + 4, y, 4, 11);
    }
}

void CTileOsd::DrawWatermarkIcon(CDC* pDC, int state, int x, int x0, int y0, int H) {
    if (!pDC || state < 0 || state > 2) return;
    // States 1 and 2 share the "seen" icon; DrawTamperedMark tells them apart by reacting to 2
    // alone.
    m->Blit(pDC, state == 0 ? kWatermarkNone : kWatermarkSeen, x0 + x, y0 + H - 18);
}

void CTileOsd::DrawPtzIcon(CDC* pDC, int state, int x, int x0, int y0, int H) {
    if (!pDC || (state != 1 && state != 2)) return;
    m->Blit(pDC, state == 2 ? kPtz2 : kPtz1, x0 + x, y0 + H - kIconSize - 3);
}

void CTileOsd::DrawTamperedMark(CDC* pDC, int watermarkState, int x0, int y0, int W, int H) {
    if (!pDC || watermarkState != 2 || W <= 0 || H <= 0) return;
    // The font follows the tile width, 88 for 704 pixels, and is rebuilt only when that height
    // changes.
    if (m->tamperedHeight != W / 8) {
        m->tamperedHeight = W / 8;
        m->tamperedFont.DeleteObject();
        m->tamperedFont.CreateFont(W / 8, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    }
    CFont* old = pDC->SelectObject(&m->tamperedFont);
    pDC->SetTextColor(kTamperedColour);
    pDC->SetBkMode(TRANSPARENT);
    CRect rc(x0, y0, x0 + W, y0 + H);
    // DT_VCENTER works only together with DT_SINGLELINE.
    pDC->DrawText(LoadResString(IDS_TAMPERED), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(old);
}
