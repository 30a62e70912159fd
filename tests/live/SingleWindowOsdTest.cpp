// The Single screen's on-screen display: the font it reports is the font it draws (the loops place the
// icons by it, the titles are cut by it), the PTZ marker only on the channel an open PTZ control window
// steers, and the three OSD modes in pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "live/SingleScreenDlg.h"
#include "media/LoopText.h"
#include "platform/ui/Gdi.h"

namespace {

// Grants its recorder for slot 0 only; a refusal leaves *out untouched. Both answers come from
// plain fields, so a test can change them between two paints or overlay queries on the same
// window.
struct PtzOwner : ISingleScreenOwner {
    bool recorder = false, audioOut = false;
    SinglePtzState ptz;
    bool PtzState(int slot, SinglePtzState* out) const override {
        if (!recorder || slot != 0) return false;
        *out = ptz;
        return true;
    }
    bool HasAudioOut() const override { return audioOut; }
};

// SetTileTitle edits the text in place, so the title goes into a writable buffer of kTileTitleSize
// first, and what comes back is the fitted form.
std::string Fit(CSingleScreenDlg& s, int width, const char* title) {
    char text[kTileTitleSize] = {};
    std::snprintf(text, sizeof text, "%s", title);
    s.SetTileTitle(0, width, text);
    return text;
}

TEST(SingleWindowOsd, TheFontSetIsReportedAndTitlesAreFittedInIt) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    s.AssignTile(0, 4);  // tile 0, "CH5"
    s.SetOsdFont(13, 400, "Tahoma");
    int points = 0, weight = 0;
    char face[32] = {};
    s.GetOsdFont(&points, &weight, face);
    // 13 points make lfHeight -17, which reads back as 12 points: 10 pixels a character.
    EXPECT_EQ(points, 12);
    EXPECT_EQ(weight, 400);
    EXPECT_STREQ(face, "Tahoma");
    // int(12 * 0.85) = 10, from the points read back and not from the 13 that were set.
    EXPECT_EQ(OsdCharWidth(s), 10);

    // Titles are cut to whole characters of that width, "..." behind.
    const char* longTitle = "Parking level two north entrance";
    // 240 / 10 = 24 characters: 21 of prefix and title, then the three dots. The channel prefix
    // uses up part of the width too.
    EXPECT_EQ(Fit(s, 240, longTitle), "CH5 Parking level two...");  // 24 characters
    EXPECT_EQ(std::string(s.Tiles().Texts(0).title), "CH5 Parking level two...");
    EXPECT_EQ(Fit(s, 1000, "Gate"), "CH5 Gate");
    // An empty title stays empty; it does not even get the "CH5" prefix.
    EXPECT_EQ(Fit(s, 240, ""), "");

    // A larger font: wider characters for the icons, shorter titles.
    s.SetOsdFont(26, 700, "Tahoma");
    s.GetOsdFont(&points, &weight, face);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(OsdCharWidth(s), int(points * 0.85));
    EXPECT_GT(OsdCharWidth(s), 18);
    // The dots count towards the limit, so a cut title fills it exactly. If the size reads back as
    // 25 points, a character is 21 pixels wide and 240 / 21 leaves 11 characters.
    EXPECT_EQ(Fit(s, 240, longTitle).size(), std::size_t(240 / OsdCharWidth(s)));
}

TEST(SingleWindowOsd, PtzMarkerOnlyOnTheChannelTheRecordersControlWindowSteers) {
    struct Case {
        const char* what;
        bool recorder, control, newer;
        int ptzChannel, padMode, positionState, tileWidth;
        int marker;
    } cases[] = {
        {"no recorder", false, true, false, 2, 0, 2, 400, 0},
        {"no PTZ control window", true, false, false, 2, 0, 2, 400, 0},
        {"another channel", true, true, false, 3, 0, 2, 400, 0},
        {"older, marked", true, true, false, 2, 0, 2, 400, 2},
        {"older, other pair", true, true, false, 2, 0, 1, 400, 1},
        {"older, never marked", true, true, false, 2, 2, -1, 400, 0},
        {"newer, by pan/zoom mode", true, true, true, 2, 2, -1, 400, 2},
        {"newer, mode 1", true, true, true, 2, 1, 2, 400, 1},
        {"newer, not answered", true, true, true, 2, 0, 2, 400, 0},
        {"too narrow", true, true, false, 2, 0, 2, 146, 0},
        {"just wide enough", true, true, false, 2, 0, 2, 147, 2},
    };
    PtzOwner o;
    CSingleScreenDlg s({}, &o);
    s.SetCurrentGroup(0);
    s.AssignTile(0, 2);
    ASSERT_EQ(s.FindTile(0, 2), 0);
    for (const Case& c : cases) {
        o.recorder = c.recorder;
        // An older recorder's marker comes from the position's own state, with -1 giving 0; a
        // newer one's comes from padMode, whatever the position holds.
        o.ptz = SinglePtzState{c.newer, c.ptzChannel, c.control, c.padMode};
        s.SetTilePtzState(0, c.positionState);
        // The marker starts at 130 and is 16 pixels wide, so it needs a tile wider than 146. ptzX
        // stays 130 even when no marker is granted.
        const TileOverlay ov = s.OverlayOf(0, c.tileWidth);
        EXPECT_EQ(ov.ptzState, c.marker) << c.what;
        EXPECT_EQ(ov.ptzX, 130) << c.what;
    }
    // A free position has no recorder to ask.
    o.recorder = true;
    // Position 1 has state 2 and ample width, so only its lack of a pair can withhold the marker.
    o.ptz = SinglePtzState{false, -1, true, 0};
    s.SetTilePtzState(1, 2);
    EXPECT_EQ(s.OverlayOf(1, 400).ptzState, 0);
}

struct Canvas {
    CBitmap bmp;
    CDC dc;
    Canvas(int w, int h) {
        bmp.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        // The fill is red (COLORREF keeps red in the low byte), which neither colour test below
        // accepts, so unpainted pixels never count as text.
        dc.FillSolidRect(0, 0, w, h, 0x0000FF);
    }
};

constexpr int kW = 400, kH = 300;
constexpr COLORREF kName = 0x00FFFF, kRate = 0xFFFF00;  // yellow, cyan

// Thresholds instead of equality let blended glyph edges count. The grey border colour, 150 in
// each channel, still fails on blue here and on red in Cyanish.
bool Yellowish(COLORREF c) {
    return GetRValue(c) >= 128 && GetGValue(c) >= 128 && GetBValue(c) <= 100;
}
bool Cyanish(COLORREF c) {
    return GetGValue(c) >= 128 && GetBValue(c) >= 128 && GetRValue(c) <= 100;
}

// One tile over the whole screen with a black picture, its two texts, a sound icon at x 40 and the
// PTZ marker of an older recorder's steered channel when granted.
struct OsdScreen {
    // Declared before the window because the window is constructed with its address.
    PtzOwner owner;
    CSingleScreenDlg s{{}, &owner};
    std::vector<BYTE> picture;
    RECT tile{};
    OsdScreen() {
        s.SetDrawYuv(1);
        s.SetCurrentGroup(0);
        s.SetScreenRect(0, 0, kW, kH, 1, 0x969696);
        s.AssignTile(0, 0);
        s.SetSplitMode(0);
        tile = s.TileRect(0, 0);
        constexpr int W = 352, H = 240;
        // 352 * 240 * 3 / 2 = 126720 bytes: 84480 of luma, set to 16 below, and 42240 of chroma at
        // the neutral 128. The picture is therefore black without a tint that could pass for text.
        picture.assign(std::size_t(W) * H * 3 / 2, 128);
        std::fill(picture.begin(), picture.begin() + W * H, BYTE(16));
        s.SetTileOsdText(0, "CH1 Gate 352x240", "10.0fps", 16, 7, kName, kRate);
        s.SetTileAudioIcon(0, 0, 40, FALSE);
        s.SetTilePtzState(0, 2);
        owner.ptz = SinglePtzState{false, 0, true, 0};
        // Size and buffer are set before DrawTile, which draws nothing if the picture exceeds its
        // buffer. The lock is held over the whole sequence, as a decode loop does it.
        s.LockTile(0);
        s.SetTileInfo(0, W, H, 0, 1, int(picture.size()));
        s.SetTileBuffer(0, picture.data());
        s.PrepareYuvSurface(0, W, H);
        s.DrawTile(0);
        s.UnlockTile(0);
    }
    // Switches sound output and recorder together, so two calls differ only in the icons. The
    // pixels are returned row by row relative to the tile, without the border: index i is x = i %
    // Width(), y = i / Width().
    std::vector<COLORREF> Paint(bool icons) {
        owner.audioOut = icons;
        owner.recorder = icons;
        Canvas c(kW, kH);
        s.PaintTiles(&c.dc, RECT{0, 0, kW, kH});
        std::vector<COLORREF> px;
        for (int y = tile.top; y < tile.bottom; ++y)
            for (int x = tile.left; x < tile.right; ++x) px.push_back(c.dc.GetPixel(x, y));
        return px;
    }
    int Width() const { return tile.right - tile.left; }
    int Height() const { return tile.bottom - tile.top; }
};

TEST(SingleWindowOsd, ModesDrawBothTextsAndIconsTheNameOnlyOrNothing) {
    OsdScreen f;
    ASSERT_GT(f.Width(), 300);
    struct Case {
        int mode;
        bool name, rate, icons;
    } cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, false, false}};
    const int w = f.Width(), h = f.Height();
    for (const Case& c : cases) {
        f.s.SetOsdMode(c.mode);
        int mode = -1;
        f.s.GetOsdMode(&mode);
        EXPECT_EQ(mode, c.mode);
        // Both paints use the same picture and texts, so any differing pixel belongs to an icon.
        const std::vector<COLORREF> with = f.Paint(true), without = f.Paint(false);
        int nameTop = 0, rateBottom = 0, soundDiff = 0, ptzDiff = 0, elsewhere = 0;
        for (std::size_t i = 0; i < with.size(); ++i) {
            const int x = int(i) % w, y = int(i) / w;
            // Text is counted in the paint without icons, so icon pixels cannot add to it. The
            // tile is 298 high, so the name is sought in rows 0 to 98 and the rate from row 199
            // down.
            if (y < h / 3 && Yellowish(without[i])) ++nameTop;
            if (y >= h - h / 3 && Cyanish(without[i])) ++rateBottom;
            if (with[i] == without[i]) continue;
            // Each icon may change only its own 16 columns in the bottom 20 rows: 40 to 55 for the
            // sound icon, 130 to 145 for the marker.
            if (x >= 40 && x < 56 && y >= h - 20)
                ++soundDiff;
            else if (x >= 130 && x < 146 && y >= h - 20)
                ++ptzDiff;
            else
                ++elsewhere;
        }
        EXPECT_EQ(nameTop > 20, c.name) << c.mode << ": " << nameTop;
        EXPECT_EQ(rateBottom > 20, c.rate) << c.mode << ": " << rateBottom;
        EXPECT_EQ(soundDiff > 0, c.icons) << c.mode;
        EXPECT_EQ(ptzDiff > 0, c.icons) << c.mode;
        // A difference outside the two icon boxes would mean that granting the icons had moved or
        // altered the texts. In modes 1 and 2 the two paints must be identical.
        EXPECT_EQ(elsewhere, 0) << c.mode;
    }
}

}  // namespace
