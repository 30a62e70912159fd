// The Multi screen as a window: what each painted tile draws, its overlays and fitted titles, the
// mouse (drag swap, click as PTZ follow, 1-tile round trip), Arrange, full screen with its split bar
// and the split bar's timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "media/LoopText.h"
#include "platform/ui/Gdi.h"
#include "records/ModelFamily.h"
#include "support/UiTestSupport.h"

namespace {

// Stands in for the owner of the screen. Requests from the screen are appended to the vectors in
// call order, so a test can compare a whole list or just its last entry. The answers come from
// rec, local and main, which a test may change between two calls.
struct FakeHost : IMultiScreenHost {
    bool hasRecorder = false;
    ScreenRecorderState rec;
    std::vector<int> panels, pressed, ptz;
    std::vector<std::pair<int, int>> splits;  // mode, button
    std::vector<WORD> requests;
    CWnd* main = nullptr;
    ScreenLocalState local;
    void LocalState(int, ScreenLocalState* out) const override { *out = local; }
    // Without a recorder, out is left as the caller made it and false is returned, so setting rec
    // alone has no effect until hasRecorder is true.
    bool ScreenRecorder(int, ScreenRecorderState* out) const override {
        if (hasRecorder) *out = rec;
        return hasRecorder;
    }
    void SelectScreenPanel(int panel) override { panels.push_back(panel); }
    void ChangeScreenSplit(int, int mode, int button) override { splits.emplace_back(mode, button); }
    void PressScreenSplitButton(int, int button) override { pressed.push_back(button); }
    void RequestShownChannels(int, WORD visible) override { requests.push_back(visible); }
    // Besides logging the call, this writes the channel back into rec, so the next ScreenRecorder
    // call already reports the new PTZ channel, as after a real switch.
    void FollowPtzChannel(int, int channel) override {
        ptz.push_back(channel);
        rec.ptzChannel = channel;
    }
    CWnd* MainWindow() override { return main; }
};

struct Owner : CDialog {
    Owner() : CDialog(103) {}
};

// A screen window of 800 x 600 in an owner window, every channel present.
struct ScreenFixture {
    // The screen keeps a pointer to host and its window sits inside owner. Members are destroyed
    // in reverse order of declaration, so screen must stay declared after both of them.
    Owner owner;
    FakeHost host;
    CMultiScreenDlg screen{1, &host};
    // The owner is created first because the screen is made as its child, and it is 20 pixels
    // larger each way than the 800 x 600 screen. Size and channel mask are set before the windows
    // are shown, so the first paint already has them.
    ScreenFixture() {
        owner.Create(103);
        owner.MoveWindow(0, 0, 820, 620);
        host.main = &owner;
        screen.CreateScreen(&owner);
        screen.SetScreenRect(0, 0, 800, 600, 1, kScreenPlainColour);
        screen.SetChannelMask(0xFFFF, true);
        ztest::ShowAndWait(&owner);
    }
    // Gives the point to click for a tile in the split mode current at the time of the call, so
    // the same tile number yields another point after a mode change. A tile at (201,151)-(399,299)
    // gives (300,225). A tile of a later page lies at its place within that page.
    CPoint Centre(int tile) const {
        int mode = 0;
        screen.GetSplitState(&mode, nullptr);
        const RECT r = screen.TileRect(mode, tile);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

// The tile under test is channel 2, so its bit in the covert and video loss masks is 0x0004. Each
// row gives the three tile flags and the recorder state, and names the one drawing that must win.
TEST(MultiScreenWindow, EachTileDrawsByVisibilityMasksAndRecorderState) {
    struct Case {
        const char* what;
        bool visible, video, frame;
        bool recorder;
        ScreenRecorderState rec;
        TileDrawing want;
    };
    // The states are built by copying one another and changing a field or two, so two rows that
    // differ in result also show which field made the difference. The play state starts afresh
    // instead of from live, so liveOn is not set in it.
    ScreenRecorderState live;
    live.newer = true, live.liveOn = true, live.family = 2;
    ScreenRecorderState covert = live;
    covert.covertMask = 0x0004;
    ScreenRecorderState lost = live;
    lost.videoLossMask = 0x0004;
    // covert leaves covertViewRight at the default of the struct, and covertRight clears it. With
    // no video the first gives Empty and the second Covert; a family 6 recorder gives Covert even
    // with the default.
    ScreenRecorderState covertRight = covert;
    covertRight.covertViewRight = false;
    ScreenRecorderState n2150 = covert;
    n2150.family = 6;
    ScreenRecorderState play;
    play.newer = true, play.playOn = true, play.playDrawing = true, play.covertMask = 0x0004;
    ScreenRecorderState playPlain = play;
    playPlain.playDrawing = false;
    ScreenRecorderState older = lost;
    older.newer = false;
    // The rows fix the precedence: a covert channel beats a new frame, while video loss shows only
    // where there is no new frame. Play drawing covers a covert tile even when it is hidden;
    // without play drawing a hidden tile is Empty.
    const Case cases[] = {
        {"no recorder, new frame", true, true, true, false, {}, TileDrawing::Picture},
        {"no recorder, no frame", true, true, false, false, {}, TileDrawing::Empty},
        {"no recorder, hidden", false, true, true, false, {}, TileDrawing::Empty},
        {"live, new frame", true, true, true, true, live, TileDrawing::Picture},
        {"live, covert", true, true, true, true, covert, TileDrawing::Covert},
        {"live, no frame, video loss", true, true, false, true, lost, TileDrawing::VideoLoss},
        {"live, no frame", true, true, false, true, live, TileDrawing::Empty},
        {"live, no video, video loss", true, false, false, true, lost, TileDrawing::VideoLoss},
        {"live, no video, covert with the right", true, false, false, true, covert, TileDrawing::Empty},
        {"live, no video, covert without the right", true, false, false, true, covertRight,
         TileDrawing::Covert},
        {"live, no video, family 6 covert", true, false, false, true, n2150, TileDrawing::Covert},
        {"play drawing, covert", true, true, true, true, play, TileDrawing::Covert},
        {"play drawing, hidden covert", false, true, true, true, play, TileDrawing::Covert},
        {"play without drawing, new frame", true, true, true, true, playPlain, TileDrawing::Picture},
        {"play without drawing, hidden covert", false, true, true, true, playPlain, TileDrawing::Empty},
        {"older recorder, no video, loss", true, false, false, true, older, TileDrawing::Empty},
    };
    // A null recorder pointer is how the function is told that the screen has no recorder, so
    // c.rec is ignored in those rows.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTileDrawing(c.visible, c.video, c.frame, 2, c.recorder ? &c.rec : nullptr), c.want)
            << c.what;
}

// The tile of channel 2 in the 4-tile split, painted offscreen from a grey family-4 picture with the
// rate text "R-PLAY  25" and the icons placed as the decode loops place them from the OSD font.
struct OverlayFixture : ScreenFixture {
    static constexpr int kCh = 2, kW = 704, kH = 480;
    // All bytes start at 128, the neutral chroma value. The constructor then sets the first 704 x
    // 480 bytes, the luma plane, to 60, which makes an even dark grey against which the coloured
    // overlays stand out.
    std::vector<BYTE> buffer = std::vector<BYTE>(TileBufferCapacity(MF_K7000), 128);
    OverlayFixture() {
        // The split and stream family are set before the buffer and picture size are handed over,
        // and the frame is marked before DrawTile, since a tile without a new frame counts as
        // empty. The pointer given to SetTileBuffer is into this fixture's own vector, which must
        // not be resized afterwards.
        screen.SetSplitMode(1);
        screen.SetStreamFamily(MF_K7000);
        std::memset(buffer.data(), 60, std::size_t(kW) * kH);
        screen.SetTileBuffer(kCh, buffer.data());
        screen.SetChannelPicture(kCh, kW, kH);
        screen.PrepareYuvSurface(kCh, kW, kH);
        screen.MarkChannelFrame(kCh);
        screen.DrawTile(kCh);
        const char* rate = "R-PLAY  25";
        // The rate text has 10 characters. At 10 pixels each the text takes 100 pixels, so the
        // play icon goes to 105, the audio icon to 125 and the watermark icon to 180. The
        // rectangles in the drawing test below rest on these positions.
        const int n = int(std::strlen(rate)), cw = OsdCharWidth(screen);
        screen.SetTileOsdText(kCh, "", rate, 0, n, 0x00FF00, 0xFFFF00);
        screen.SetPlayIconPos(kCh, n * cw + 5, FALSE);
        screen.SetWatermarkIconPos(kCh, n * cw + 80, FALSE);
        screen.SetTileAudioIcon(kCh, kTileIconHeard, n * cw + 25, FALSE);
    }
    // The rectangle is that of the 4-tile split whatever mode the screen is in, so Paint and Diff
    // make sense only while split mode 1 is set.
    CRect Tile() const { return screen.TileRect(1, kCh); }
    // The tile's pixels, each as a grey level or marked as ink of the rate colour.
    std::vector<COLORREF> Paint() {
        const CRect t = Tile();
        CBitmap bmp;
        // The bitmap reaches from the window origin to the tile's right and bottom edges, because
        // PaintTile draws at window coordinates. Only the part inside the tile is read back.
        bmp.CreateCompatibleBitmap(nullptr, t.right, t.bottom);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        screen.PaintTile(&dc, t, kCh);
        // Pixels are stored row by row from the tile's top left corner. Diff relies on this order
        // to turn an index into x = i % w and y = i / w.
        std::vector<COLORREF> px;
        for (int y = t.top; y < t.bottom; ++y)
            for (int x = t.left; x < t.right; ++x) px.push_back(dc.GetPixel(x, y));
        return px;
    }
    // Where two paintings differ, in tile coordinates; empty when alike.
    CRect Diff(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) const {
        // Grows a half-open box around the differing pixels; the first one found gives the box its
        // start. Differences at (110,283) and (107,285) give (107,283)-(111,286). Both paintings
        // must have the same size, as only the length of a is checked.
        const int w = Tile().Width();
        CRect box;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                const int x = int(i) % w, y = int(i) / w;
                if (box.IsRectEmpty()) box = CRect(x, y, x + 1, y + 1);
                box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
                box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        return box;
    }
};

TEST(MultiScreenWindow, TheOsdFontSetIsReportedAndPlacesTheIcons) {
    OverlayFixture f;
    int points = 0, weight = 0;
    char face[32] = {};
    f.screen.GetOsdFont(&points, &weight, face);
    // 13 points make lfHeight -17, which reads back as 12 points: 10 pixels a character.
    EXPECT_EQ(points, 12);
    EXPECT_EQ(weight, 400);
    EXPECT_STREQ(face, "Tahoma");
    EXPECT_EQ(OsdCharWidth(f.screen), 10);
    // The play-state icon sits right of the rate text it follows, at 10 x 10 + 5.
    f.screen.SetSource(kTileSourceRemote);
    f.host.hasRecorder = true;
    f.host.rec.newer = true, f.host.rec.playOn = true, f.host.rec.remotePlaySpeed = 1;
    // The two paintings differ in the play speed alone, so the box between them is the ink of the
    // play icon and nothing else.
    const auto with = f.Paint();
    f.host.rec.remotePlaySpeed = 99;  // draws nothing
    const auto without = f.Paint();
    const CRect icon = f.Diff(without, with);
    const int h = f.Tile().Height();
    EXPECT_GE(icon.left, 105);
    EXPECT_LE(icon.left, 112);  // the arrow keeps a margin of its own
    EXPECT_GE(icon.top, h - 18);
    EXPECT_LE(icon.right, 121);
    EXPECT_LE(icon.bottom, h - 2);
    int rateRight = 0;
    const int w = f.Tile().Width();
    // Picks out the rate ink by colour: 0xFFFF00 as a COLORREF has blue and green at 255 and red
    // at 0. The limits let softened glyph edges count too, while the grey background fails the
    // green test. The rightmost hit must end before the icon begins.
    for (std::size_t i = 0; i < without.size(); ++i) {
        const COLORREF c = without[i];
        if (GetGValue(c) >= 128 && GetBValue(c) >= 128 && GetRValue(c) <= 100)
            rateRight = std::max(rateRight, int(i) % w + 1);
    }
    EXPECT_GT(rateRight, 60);
    EXPECT_LT(rateRight, icon.left);
}

// The rows share one fixture and must keep their order, because the last play value is held by the
// screen. The speed -3 of the older recorder is still expected in the next two rows, until the
// file player replaces it with 10, which the K6000 row then inherits.
TEST(MultiScreenWindow, EachOverlayComesFromTheScreensSourceRecorderAndPlayer) {
    struct Case {
        const char* what;
        int source;
        bool recorder;
        ScreenRecorderState rec;
        ScreenLocalState local;
        int split;
        int watermarkState;
        // expected
        bool sound, play;
        int playValue;
        bool watermark, tampered;
        int ptz;
    };
    // As above, the states are copies with small changes, so that family, PTZ control, PTZ channel
    // and recorder generation can each be seen to switch an overlay.
    ScreenRecorderState newer;
    newer.newer = true, newer.family = MF_K7000, newer.liveOn = true;
    ScreenRecorderState p7000 = newer;
    p7000.family = MF_P7000;
    ScreenRecorderState older;
    older.newer = false, older.family = MF_UNKNOWN, older.playOn = true, older.remotePlaySpeed = -3;
    ScreenRecorderState ptzNewer = newer;
    ptzNewer.ptzControl = true, ptzNewer.ptzChannel = OverlayFixture::kCh, ptzNewer.ptzPadMode = 2;
    ScreenRecorderState ptzElsewhere = ptzNewer;
    ptzElsewhere.ptzChannel = 5;
    ScreenRecorderState ptzClosed = ptzNewer;
    ptzClosed.ptzControl = false;
    ScreenRecorderState ptzOlder = ptzNewer;
    ptzOlder.newer = false, ptzOlder.ptzPadMode = 0;
    ScreenLocalState audio;
    audio.audioOut = true;
    ScreenLocalState file = audio;
    file.filePlayer = true, file.modelIndex = 2, file.hasPlayState = true, file.playState = 10;
    ScreenLocalState k6000 = audio;
    k6000.k6000Player = true;
    // Fills the play value column in rows that show no play state; the loop does not compare it
    // there.
    constexpr int kNone = kNoPlayState;
    const Case cases[] = {
        {"live, no audio output", 1, true, newer, {}, 1, -1, false, false, kNone, false, false, 0},
        {"live, newer", 1, true, newer, audio, 1, -1, true, false, kNone, false, false, 0},
        {"live, no recorder", 1, false, {}, audio, 1, -1, false, false, kNone, false, false, 0},
        {"live, P7000 in 4 tiles", 1, true, p7000, audio, 1, -1, false, false, kNone, false, false, 0},
        {"live, P7000 alone", 1, true, p7000, audio, 0, -1, true, false, kNone, false, false, 0},
        {"live, older", 1, true, older, audio, 1, -1, false, false, kNone, false, false, 0},
        {"remote, older, channel 2", 2, true, older, audio, 1, -1, true, true, -3, false, false, 0},
        {"remote, no recorder keeps the value", 2, false, {}, audio, 1, -1, false, true, -3, false, false, 0},
        {"local, no player", 3, false, {}, audio, 1, 2, false, true, -3, true, true, 0},
        {"local, file player of model 2", 3, false, {}, file, 1, 1, false, true, 10, true, true, 0},
        {"local, file player of model 2 alone", 3, false, {}, file, 0, 0, true, true, 10, true, true, 0},
        {"local, K6000 player", 3, false, {}, k6000, 1, -1, true, true, 10, true, true, 0},
        {"ptz, newer pad mode", 1, true, ptzNewer, {}, 1, -1, false, false, kNone, false, false, 2},
        {"ptz, other channel", 1, true, ptzElsewhere, {}, 1, -1, false, false, kNone, false, false, 0},
        {"ptz, window closed", 1, true, ptzClosed, {}, 1, -1, false, false, kNone, false, false, 0},
        {"ptz, older tile state", 1, true, ptzOlder, {}, 1, -1, false, false, kNone, false, false, 1},
        {"ptz, remote play", 2, true, ptzNewer, {}, 1, -1, false, true, 0, false, false, 0},
        {"free screen", 0, true, newer, audio, 1, 2, false, false, kNone, false, false, 0},
    };
    OverlayFixture f;
    // This stored tile state is what the older recorder row expects as its PTZ value 1. The newer
    // recorder rows take theirs from ptzPadMode instead, hence the 2 in the pad mode row.
    f.screen.SetTilePtzState(OverlayFixture::kCh, 1);
    const int tile = f.screen.FindChannelTile(OverlayFixture::kCh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.screen.SetSource(c.source);
        f.host.hasRecorder = c.recorder;
        f.host.rec = c.rec;
        f.host.local = c.local;
        f.screen.SetSplitMode(c.split);
        f.screen.SetWatermarkState(OverlayFixture::kCh, c.watermarkState);
        const TileOverlay o = f.screen.OverlayOf(tile);
        EXPECT_EQ(o.sound, c.sound);
        EXPECT_EQ(o.playState, c.play);
        // The play value and the watermark state below have a meaning only while their overlay is
        // on, so they are checked under that condition.
        if (c.play) {
            EXPECT_EQ(o.playValue, c.playValue);
        }
        EXPECT_EQ(o.watermark, c.watermark);
        EXPECT_EQ(o.tamperedMark, c.tampered);
        if (c.watermark) {
            EXPECT_EQ(o.watermarkState, c.watermarkState);
        }
        EXPECT_EQ(o.ptzState, c.ptz);
    }
}

TEST(MultiScreenWindow, EachOverlayIsDrawnOnlyWhenOn) {
    OverlayFixture f;
    const int h = f.Tile().Height(), w = f.Tile().Width();
    // on / off by the one state that decides it; where it is drawn (tile coordinates)
    struct Case {
        const char* what;
        std::function<void(OverlayFixture&, bool)> set;
        CRect area;
    };
    // Resets the whole recorder state, so nothing set by an earlier row leaks in. The local state
    // is not reset: the sound icon switched on by the first row stays on for the PTZ row, where it
    // appears in both paintings and cancels out.
    auto live = [](OverlayFixture& f) {
        f.screen.SetSource(kTileSourceLive);
        f.host.hasRecorder = true;
        f.host.rec = ScreenRecorderState();
        f.host.rec.newer = true, f.host.rec.liveOn = true, f.host.rec.family = MF_K7000;
    };
    const Case cases[] = {
        {"sound icon",
         [&](OverlayFixture& f, bool on) {
             live(f);
             f.host.local.audioOut = on;
         },
         {125, h - 19, 141, h - 3}},
        {"ptz marker",
         [&](OverlayFixture& f, bool on) {
             live(f);
             f.host.rec.ptzControl = on, f.host.rec.ptzChannel = OverlayFixture::kCh;
             f.host.rec.ptzPadMode = 1;
         },
         {140, h - 19, 156, h - 3}},
        {"play state",
         [&](OverlayFixture& f, bool on) {
             // The source is the switch here: a remote source shows a play state and a live one
             // does not. The recorder state is the same in both paintings.
             f.screen.SetSource(on ? kTileSourceRemote : kTileSourceLive);
             f.host.hasRecorder = true;
             f.host.rec = ScreenRecorderState();
             f.host.rec.newer = true, f.host.rec.playOn = true, f.host.rec.remotePlaySpeed = 0;
         },
         {105, h - 18, 121, h - 2}},
        {"watermark icon",
         [&](OverlayFixture& f, bool on) {
             f.screen.SetSource(kTileSourceLocal);
             f.host.hasRecorder = false;
             f.screen.SetWatermarkState(OverlayFixture::kCh, on ? 1 : -1);
         },
         {180, h - 18, 196, h - 2}},
        {"tampered mark",
         [&](OverlayFixture& f, bool on) {
             f.screen.SetSource(kTileSourceLocal);
             f.host.hasRecorder = false;
             // States 1 and 2 both turn the watermark overlay on, so the icon is in both paintings
             // and the difference is left to the centred mark.
             f.screen.SetWatermarkState(OverlayFixture::kCh, on ? 2 : 1);
         },
         {0, 0, w, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(f, false);
        // Painting the off state twice proves that a repaint without a change gives the same
        // pixels. Without that, a stray difference could pass for the overlay.
        const auto off = f.Paint(), again = f.Paint();
        EXPECT_TRUE(f.Diff(off, again).IsRectEmpty());
        c.set(f, true);
        // The ink need not fill its area, only lie within it, but there must be some. An empty box
        // would otherwise satisfy the bounds.
        const CRect drawn = f.Diff(off, f.Paint());
        ASSERT_FALSE(drawn.IsRectEmpty());
        EXPECT_TRUE(drawn.left >= c.area.left && drawn.top >= c.area.top && drawn.right <= c.area.right &&
                    drawn.bottom <= c.area.bottom)
            << drawn.left << "," << drawn.top << "," << drawn.right << "," << drawn.bottom;
    }
    // "Tampered!" in a 400-pixel tile is 50 pixels high, centred.
    f.screen.SetWatermarkState(OverlayFixture::kCh, 1);
    const auto off = f.Paint();
    f.screen.SetWatermarkState(OverlayFixture::kCh, 2);
    const CRect mark = f.Diff(off, f.Paint());
    EXPECT_NEAR((mark.top + mark.bottom) / 2, h / 2, 6);
    EXPECT_NEAR((mark.left + mark.right) / 2, w / 2, 6);
    // For a tile 397 pixels wide the limits are 49 and 24: the ink of the text is lower than the
    // font height, but not below half of it.
    EXPECT_LE(mark.Height(), w / 8);
    EXPECT_GE(mark.Height(), w / 8 / 2);
}

TEST(MultiScreenWindow, TitlesAreFittedToTheirTilesInPlace) {
    ScreenFixture f;
    f.screen.SetSource(kTileSourceLive);
    f.host.hasRecorder = true;
    f.host.rec.newer = true, f.host.rec.liveOn = true;
    // Marks only channel 3 as having a camera name. Its title gets the prefix CH4, as channels are
    // counted from 1 in the text, while channel 4 keeps its title as given.
    f.host.rec.cameraNamed = 1u << 3;
    struct Case {
        int mode, channel;
        const char* title;
        bool cut;
        const char* want;  // null: cut to fit
    };
    const Case cases[] = {
        {0, 3, "Gate", false, "CH4 Gate"},  // a camera name gets its channel ahead
        {0, 4, "Recorder", false, "Recorder"},
        {14, 3, "Gate", false, "CH4 Gate"},
        {14, 4, "A rather long camera title of the car park by the north gate", true, nullptr},
        {1, 4, "A rather long camera title of the car park by the north gate", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        f.screen.SetSplitMode(c.mode);
        const SIZE size = f.screen.GetTileSize(c.channel);
        const RECT rc = f.screen.TileRect(c.mode, f.screen.FindChannelTile(c.channel));
        EXPECT_EQ(size.cx, rc.right - rc.left);
        EXPECT_EQ(size.cy, rc.bottom - rc.top);
        char text[kTileTitleSize];
        // SetTileTitle fits the text in the caller's buffer, so it needs a writable copy of
        // kTileTitleSize bytes. The same buffer is then compared with the title that the screen
        // has stored.
        std::snprintf(text, sizeof text, "%s", c.title);
        f.screen.SetTileTitle(c.channel, size.cx, text);
        EXPECT_STREQ(f.screen.Tiles().Texts(c.channel).title, text);
        if (c.want) {
            EXPECT_STREQ(text, c.want);
            continue;
        }
        // Where the cut falls depends on the width of the glyphs, so the result is checked by its
        // form: three dots at the end, a true beginning of the title before them, and a width that
        // fits.
        const std::string fitted(text);
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
        const std::string head = fitted.substr(0, fitted.size() - 3);
        // A search by rfind from position 0 can match only at the very start, so a result of 0
        // means that head is a prefix of the title.
        EXPECT_EQ(std::string(c.title).rfind(head, 0), 0u);
        EXPECT_LE(f.screen.Renderer().Osd().TextWidth(head.c_str()), size.cx - 89);
    }
}

TEST(MultiScreenWindow, RefreshTilesEmptiesTheTilesOfChannelsThatLeft) {
    OverlayFixture f;  // 4 tiles, channel 2 has a picture
    EXPECT_TRUE(f.screen.IsChannelShown(2));
    EXPECT_FALSE(f.screen.IsChannelShown(5));  // on another page
    EXPECT_FALSE(f.screen.IsChannelShown(16));
    f.screen.SetChannelMask(0x0003, false);
    EXPECT_FALSE(f.screen.IsChannelShown(2));  // not present
    // Changing the channel mask hides channel 2 but leaves its picture; it is RefreshTiles that
    // drops it. Its argument names the channels that stay, so 0x0004 spares channel 2 even though
    // the mask no longer has it.
    ASSERT_TRUE(f.screen.Renderer().HasPicture(2));
    f.screen.RefreshTiles(0x0004);  // channel 2 stays
    EXPECT_TRUE(f.screen.Renderer().HasPicture(2));
    // Taken after the first refresh, so that the difference counts the repaints of the second one
    // alone.
    const int before = f.screen.RepaintCount(false);
    f.screen.RefreshTiles(0x0003);
    EXPECT_FALSE(f.screen.Renderer().HasPicture(2));
    EXPECT_EQ(f.screen.RepaintCount(false), before + 2);  // tiles of channels 2 and 3
}

TEST(MultiScreenWindow, DraggingATileOntoAnotherSwapsThemAndArrangeRestores) {
    ScreenFixture f;
    f.screen.SetSplitMode(14);
    ztest::MousePress(&f.screen, f.Centre(3));
    EXPECT_TRUE(f.screen.IsDragging());
    EXPECT_EQ(f.host.panels, std::vector<int>{2});  // screen 1 is panel 2 of its view
    ztest::MouseMove(&f.screen, f.Centre(7));
    ztest::MouseRelease(&f.screen, f.Centre(7));
    EXPECT_FALSE(f.screen.IsDragging());
    EXPECT_EQ(f.screen.GetTileChannel(3), 7);
    EXPECT_EQ(f.screen.GetTileChannel(7), 3);
    // A release off every present tile leaves the map.
    f.screen.SetChannelMask(0x00FF, false);
    // With mask 0x00FF tile 12 has no present channel, so the drag starts properly at tile 0 but
    // has no valid target.
    ztest::MousePress(&f.screen, f.Centre(0));
    ztest::MouseRelease(&f.screen, f.Centre(12));
    EXPECT_EQ(f.screen.GetTileChannel(0), 0);
    // No drag from a tile whose channel is absent.
    ztest::MousePress(&f.screen, f.Centre(12));
    EXPECT_FALSE(f.screen.IsDragging());
    ztest::MouseRelease(&f.screen, f.Centre(12));
    f.screen.ArrangeChannels();
    // Checks the whole map, since tiles 3 and 7 are still swapped up to the ArrangeChannels call
    // and the tiles of absent channels must be in order as well.
    for (int p = 0; p < 16; ++p) EXPECT_EQ(f.screen.GetTileChannel(p), p);
}

TEST(MultiScreenWindow, AClickSwapsNothingAndMakesTheTileThePtzChannel) {
    ScreenFixture f;
    f.screen.SetSplitMode(14);
    f.host.hasRecorder = true;
    f.host.rec.newer = true, f.host.rec.liveOn = true;
    f.host.rec.ptzWindowOpen = true;
    // The current PTZ channel differs from the clicked tile, so following it is a real change that
    // the host gets to hear of.
    f.host.rec.ptzChannel = 0;
    f.host.ptz.clear();
    ztest::MouseClick(&f.screen, f.Centre(5));
    EXPECT_EQ(f.screen.GetTileChannel(5), 5);
    EXPECT_EQ(f.host.ptz, std::vector<int>{5});
    // Without the PTZ window nothing follows.
    f.host.rec.ptzWindowOpen = false;
    // The fake host has meanwhile moved its PTZ channel to 5, so tile 6 would again be a change.
    // That the list stays as it was is therefore due to the closed window alone.
    ztest::MouseClick(&f.screen, f.Centre(6));
    EXPECT_EQ(f.host.ptz, std::vector<int>{5});
}

TEST(MultiScreenWindow, DoubleClickShowsOneTileAndReturnsToTheSamePage) {
    ScreenFixture f;
    // With the hold released, choosing the current mode again moves on to its next page, which is
    // how the two calls below reach page 1.
    f.screen.HoldPageAdvance(false);
    f.screen.SetSplitMode(6);
    f.screen.SetSplitMode(6);  // page 1: tiles 9-15
    ASSERT_EQ(f.screen.View().Page(), 1);
    f.host.hasRecorder = true;
    f.host.rec.newer = true, f.host.rec.liveOn = true, f.host.rec.liveChannelMask = 0xFFFF;
    ztest::MouseDoubleClick(&f.screen, f.Centre(10));
    int mode = -1;
    WORD visible = 0;
    f.screen.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(visible, 1u << 10);
    EXPECT_EQ(f.screen.FocusChannel(), 10);
    EXPECT_FALSE(f.screen.IsDragging());  // no drag in the 1-tile mode
    ASSERT_FALSE(f.host.requests.empty());
    EXPECT_EQ(f.host.requests.back(), 1u << 10);
    // In the 1-tile mode Centre(10) is the middle of the whole window, not the place clicked
    // before. The second double click must bring back both the mode and the page.
    ztest::MouseDoubleClick(&f.screen, f.Centre(10));
    f.screen.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(f.screen.View().Page(), 1);
    // Bits 9 to 15: a second page of nine would run to tile 17, but there are 16 channels.
    EXPECT_EQ(visible, 0xFE00);
    EXPECT_EQ(f.host.pressed.back(), 5);  // "9"
    EXPECT_EQ(f.host.requests.back(), 0xFE00);
    // A channel that is not present: nothing changes.
    f.screen.SetChannelMask(0x0001, false);
    EXPECT_FALSE(f.screen.ShowChannelFullIfAvailable(4));
    f.screen.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 6);
}

TEST(MultiScreenWindow, FullScreenFillsTheMonitorWithItsBarAndComesBack) {
    ScreenFixture f;
    // Monitor 1 does not start at x = 0, so a rectangle or bar placed without the monitor's offset
    // would show up in the checks below.
    MONITORINFOEX mons[4];
    mons[0].rcMonitor = {0, 0, 1280, 1024};
    mons[1].rcMonitor = {1920, 0, 3200, 1024};
    f.screen.SetMonitorInfos(mons);
    f.screen.EnterFullScreen(1);
    ASSERT_TRUE(f.screen.IsFullScreen());
    CSplitBarMultiDlg* bar = f.screen.SplitBar();
    ASSERT_NE(bar, nullptr);
    f.screen.EnterFullScreen(1);  // no second bar
    EXPECT_EQ(f.screen.SplitBar(), bar);
    const RECT rc = f.screen.ScreenRect();
    EXPECT_EQ(rc.left, 1920);
    EXPECT_EQ(rc.right, 3200);
    EXPECT_EQ(f.screen.Colour(), kScreenPlainColour);
    CRect barRect;
    bar->GetWindowRect(&barRect);
    // The bar is centred at the foot of the monitor: 1920 + (1280 - 347) / 2 = 2386, and 1024 - 44
    // = 980.
    EXPECT_EQ(barRect.left, 2386);
    EXPECT_EQ(barRect.top, 980);
    // The bar comes up 100 ms after it is made and hides 4 s after the last show.
    EXPECT_TRUE(ztest::PumpUntil([&] { return bar->IsWindowVisible() != FALSE; }, 3000));
    // Its "13" asks the main window for mode 13 with button 7; ESC leaves.
    bar->SendMessage(WM_COMMAND, 21397, 0);
    ASSERT_FALSE(f.host.splits.empty());
    EXPECT_EQ(f.host.splits.back(), (std::pair<int, int>{13, 7}));
    EXPECT_TRUE(f.screen.IsFullScreen());
    MSG alt{};
    alt.message = WM_SYSKEYDOWN;
    alt.wParam = VK_F4;
    // TRUE means the message has been dealt with and goes no further, so Alt+F4 does not close the
    // window in full screen.
    EXPECT_TRUE(f.screen.PreTranslateMessage(&alt));
    bar->SendMessage(WM_COMMAND, 21399, 0);
    EXPECT_FALSE(f.screen.IsFullScreen());
    EXPECT_EQ(f.screen.SplitBar(), nullptr);
    // Leaving restores the size from before full screen, the frame colour and the owner as parent.
    EXPECT_EQ(f.screen.ScreenRect().right, 800);
    EXPECT_EQ(f.screen.Colour(), kScreenFrameColour);
    EXPECT_EQ(f.screen.GetParent(), &f.owner);
    // Escape: in and out; a second Escape does nothing.
    f.screen.EnterFullScreen(0);
    MSG esc{};
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    // FALSE here does not mean that nothing happened: the key ends full screen and the message is
    // still passed on, as the next check shows.
    EXPECT_FALSE(f.screen.PreTranslateMessage(&esc));
    EXPECT_FALSE(f.screen.IsFullScreen());
    EXPECT_FALSE(f.screen.PreTranslateMessage(&esc));
    // The right button leaves too.
    f.screen.EnterFullScreen(0);
    ztest::MouseClick(&f.screen, CPoint(100, 100), Qt::RightButton);
    EXPECT_FALSE(f.screen.IsFullScreen());
}

TEST(MultiScreenWindow, SplitBarHidesFourSecondsAfterTheLastShow) {
    Owner owner;
    owner.Create(103);
    CSplitBarMultiDlg bar(&owner);
    bar.Create(107, &owner);
    // Waits for the bar to come up by itself first, so that its start timer cannot fire later and
    // disturb the timing below.
    EXPECT_TRUE(ztest::PumpUntil([&] { return bar.IsWindowVisible() != FALSE; }, 3000));
    bar.ShowSplitBar(true);
    ztest::Pump(2500);
    bar.ShowSplitBar(true);  // restarts the hide timer
    // By now 5 s have passed since the first show but only 2.5 s since the second, so a bar that
    // is still visible proves that the 4 s were started again.
    ztest::Pump(2500);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(ztest::PumpUntil([&] { return bar.IsWindowVisible() == FALSE; }, 6000));
    const POINT at = CSplitBarDlg::BarPlace(RECT{1920, 0, 3200, 1024}, 347, 44);
    EXPECT_EQ(at.x, 2386);
    EXPECT_EQ(at.y, 980);
}

TEST(MultiScreenWindow, ANewChannelCountBoundsTheShownTilesAndPagesAtOnce) {
    // No window is created and no host is given: the page, masks and repaint counts are kept
    // without them.
    CMultiScreenDlg s(0);
    s.SetChannelMask(0xFFFF, false);
    s.HoldPageAdvance(false);
    s.SetSplitMode(6);
    s.SetSplitMode(6);  // page 1 of the nine-tile split: tiles 9-15
    ASSERT_EQ(s.View().Page(), 1);
    const int erased = s.RepaintCount(true);
    struct Case {
        int channels;
        WORD visible;
        // The second row repeats the count of 8 on purpose: four calls but three changes, which
        // gives the + 3 at the end. The first row also shows the fall from page 1 to page 0. With
        // 16 channels the nine-tile page shows 0x01FF, with 4 just 0x000F.
        int pages;
    } cases[] = {{8, 0x00FF, 1}, {8, 0x00FF, 1}, {16, 0x01FF, 2}, {4, 0x000F, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        s.SetChannelCount(c.channels);
        EXPECT_EQ(s.View().Page(), 0);
        EXPECT_EQ(s.GetVisibleChannelMask(), c.visible);
        EXPECT_EQ(s.View().PageCount(6), c.pages);
    }
    // Only a change repaints.
    EXPECT_EQ(s.RepaintCount(true), erased + 3);
}

}  // namespace
