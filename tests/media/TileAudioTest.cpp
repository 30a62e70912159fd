// Which sound icon a tile gets, by view, source, audio state and tile state, in both forms.
#include <gtest/gtest.h>

#include "LoopTestHost.h"
#include "media/DecodeLoopSources.h"

namespace {

// Differs from -1, 0 and 1 because those are icon kinds that do get set; -1 in particular is a
// change of icon, not the absence of one.
constexpr int kKeep = -2;  // the icon stays as it was

// One row of the choice table: the query's fields, the form to ask, and the icon wanted.
struct Case {
    const char* what;
    bool alt;
    bool single;
    // 1 is live, 2 remote play and 3 local play; the rows for a free screen use 0 and 5.
    int kind;
    bool present, slotNegative, audio;
    // 2 is focused, 1 shown, 0 hidden and -1 no tile. The two differ only in remote rows: a
    // focused tile gets icon 0 even with liveState 0, while a hidden one under hiddenRule gets -1
    // if liveState is 0 and keeps its icon if it is 1.
    int state, liveState;
    bool hiddenRule;
    int want;
    // Tells apart the two ways the other form reaches -1: a silent source sets it, a hidden tile
    // does not.
    bool atZero;
};

TEST(TileAudioIcon, ChoiceByViewSourceAudioAndTileState) {
    // The order of the tests matters where conditions overlap. A live tile with neither slot nor
    // connection gets -1, so the slot counts before the connection, whereas a remote one without a
    // slot keeps its icon even though its connection is present.
    const Case cases[] = {
        {"single focused", false, true, 1, true, false, true, 2, 2, false, 0, false},
        {"single shown", false, true, 1, true, false, true, 1, 1, false, 1, false},
        {"single absent", false, true, 1, true, false, true, 0, 0, false, -1, false},
        {"single no tile", true, true, 1, true, false, true, -1, -1, false, -1, false},
        {"live no connection", false, false, 1, false, false, true, 2, 2, false, kKeep, false},
        {"live no slot", false, false, 1, false, true, true, 2, 2, false, -1, false},
        {"live audio off", false, false, 1, true, false, false, 2, 2, false, -1, false},
        {"live focused", false, false, 1, true, false, true, 2, 2, false, 0, false},
        {"live shown", false, false, 1, true, false, true, 1, 1, false, 1, false},
        {"live hidden, not P6000", false, false, 1, true, false, true, 0, 0, false, kKeep, false},
        {"live hidden, P6000", false, false, 1, true, false, true, 0, 0, true, -1, false},
        {"live no source, P6000", false, false, 1, true, false, true, -1, -1, true, kKeep, false},
        {"remote no connection", false, false, 2, false, false, true, 2, 2, false, kKeep, false},
        {"remote no slot", false, false, 2, true, true, true, 2, 2, false, kKeep, false},
        {"remote paused or fast", false, false, 2, true, false, false, 2, 2, false, -1, false},
        {"remote focused", false, false, 2, true, false, true, 2, 0, false, 0, false},
        {"remote hidden, P6000 live tile absent", false, false, 2, true, false, true, 0, 0, true, -1, false},
        {"remote hidden, P6000 live tile shown", false, false, 2, true, false, true, 0, 1, true, kKeep,
         false},
        {"local no player", false, false, 3, false, false, true, 2, 2, false, kKeep, false},
        {"local not forward", false, false, 3, true, false, false, 1, 1, false, -1, false},
        {"local shown", false, false, 3, true, false, true, 1, 1, false, 1, false},
        {"local hidden, model 9", false, false, 3, true, false, true, 0, 0, true, -1, false},
        {"free screen", false, false, 0, true, false, true, 2, 2, false, -1, false},
        // The other form: never keeps the icon once the audio runs; silence puts it at x 0.
        {"alt live audio off", true, false, 1, true, false, false, 2, 2, false, -1, true},
        {"alt live no slot", true, false, 1, false, true, true, 2, 2, false, -1, true},
        {"alt live no connection", true, false, 1, false, false, true, 2, 2, false, kKeep, false},
        {"alt live hidden", true, false, 1, true, false, true, 0, 0, false, -1, false},
        {"alt remote focused", true, false, 2, true, false, true, 2, 2, false, 0, false},
        {"alt remote silent", true, false, 2, true, false, false, 2, 2, false, -1, true},
        {"alt remote no connection", true, false, 2, false, false, true, 2, 2, false, kKeep, false},
        {"alt local shown", true, false, 3, true, false, true, 1, 1, false, 1, false},
        {"alt local silent", true, false, 3, true, false, false, 1, 1, false, -1, true},
        {"alt free screen", true, false, 5, true, false, true, 2, 2, false, -1, true},
    };
    for (const Case& c : cases) {
        TileAudioQuery q;
        q.single = c.single;
        q.sourceKind = c.kind;
        q.present = c.present;
        q.slotNegative = c.slotNegative;
        q.audioRunning = c.audio;
        q.state = c.state;
        q.liveState = c.liveState;
        q.hiddenRule = c.hiddenRule;
        const TileAudioIcon icon = ChooseTileAudioIcon(q, c.alt);
        // With nothing set, kind and atZero carry no meaning, so they are not compared.
        if (c.want == kKeep) {
            EXPECT_FALSE(icon.set) << c.what;
            continue;
        }
        EXPECT_TRUE(icon.set) << c.what;
        EXPECT_EQ(icon.kind, c.want) << c.what;
        EXPECT_EQ(icon.atZero, c.atZero) << c.what;
    }
}

// Families 7, 8 and 10 have sizes of their own; the others listed, the unknown family -1 among
// them, share one.
TEST(TileAudioIcon, DualMonitorCopySizeByFamily) {
    const std::pair<int, std::size_t> sizes[] = {{0, 1299456}, {2, 1299456},  {3, 1299456}, {7, 6371328},
                                                 {8, 6371328}, {10, 1686528}, {-1, 1299456}};
    for (const auto& [family, bytes] : sizes) EXPECT_EQ(DualMonitorCopySize(family), bytes) << family;
}

// The feed of the dual-monitor window: only the mirrored tile while the window is shown; prepare,
// copy by family and draw, stop with an erase.
TEST(TileAudioIcon, DualMonitorFeedByCommandTileAndWindow) {
    looptest::LoopHost host;
    host.screenMode = 1;
    host.hasConnection = false;  // no family: the object runs no loop, its calls are the test's
    host.dual = std::make_unique<looptest::DualMonitorWindow>();
    CVideoThread v(&host, 0, 1, 0);
    while (v.m_nThreadID.load() != 0) Sleep(1);
    host.single->AssignTile(0, 0);
    const int mirrored = host.single->DualMonitorTile();
    // Larger than the biggest copy size, 6371328, so a copy by family cannot read past its end.
    // The fill value differs from the zeros expected in the window's buffer, which makes the end
    // of a copy visible.
    std::vector<BYTE> picture(6422528, 0x5A);
    host.single->SetTileBuffer(mirrored, picture.data());
    CDualMonitorDlg& dlg = host.dual->dlg;

    // The steps run in order on one window, and the counts are totals since the start, not per
    // step. The prepare at 352x240 makes prepares 1; the copy at 704x480 then releases and
    // prepares again, giving 2 and 1, and draws once. The next copy has the same size, so only
    // draws grows, to 2.
    struct Step {
        const char* what;
        bool shown;
        int command, tile, width, height;
        BYTE yuv;
        int family;
        int prepares, releases, draws, erases;
        std::size_t copied;  // bytes of the picture in the window's buffer
    } steps[] = {
        {"hidden window", false, 1, 0, 352, 240, 1, 0, 0, 0, 0, 0, 0},
        {"another tile", true, 1, 1, 352, 240, 1, 0, 0, 0, 0, 0, 0},
        {"prepare in RGB", true, 0, 0, 352, 240, 0, 0, 0, 0, 0, 0, 0},
        {"prepare in YUV", true, 0, 0, 352, 240, 1, 0, 1, 0, 0, 0, 0},
        {"copy, new size", true, 1, 0, 704, 480, 1, 0, 2, 1, 1, 0, 1299456},
        {"copy, family 10", true, 1, 0, 704, 480, 1, 10, 2, 1, 2, 0, 1686528},
        {"unknown command", true, 5, 0, 704, 480, 1, 10, 2, 1, 2, 0, 1686528},
        {"stop", true, 2, 0, 304, 240, 0, 0, 2, 1, 2, 1, 1686528},
    };
    for (const Step& s : steps) {
        dlg.m_bShown = s.shown ? 1 : 0;
        // The step's tile is a switch rather than an index: 0 stands for the mirrored tile,
        // anything else for its neighbour, which must have no effect.
        v.FeedDualMonitor(s.command, s.tile == 0 ? mirrored : mirrored + 1, s.width, s.height, s.yuv,
                          s.family);
        EXPECT_EQ(host.dual->prepares, s.prepares) << s.what;
        EXPECT_EQ(host.dual->releases, s.releases) << s.what;
        EXPECT_EQ(dlg.DrawCount(), s.draws) << s.what;
        EXPECT_EQ(dlg.RepaintCount(true), s.erases) << s.what;
        const BYTE* b = dlg.GetPictureBuffer();
        if (s.copied) {
            // The last byte copied and the first one behind it pin the length exactly. This works
            // only while the copies grow, here from 1299456 to 1686528: after a larger copy, old
            // picture bytes would still lie behind a smaller one.
            EXPECT_EQ(b[s.copied - 1], 0x5A) << s.what;
            EXPECT_EQ(b[s.copied], 0) << s.what;
        } else {
            EXPECT_EQ(b[0], 0) << s.what;
        }
    }
    // The stop passed family 0 and 304x240, yet the values of the last copy remain.
    EXPECT_EQ(dlg.m_nPictureFamily, 10);
    EXPECT_EQ(dlg.m_nSurfaceWidth, 704);
    // The tile holds a bare pointer into picture, which is destroyed before v and host because it
    // was declared after them, so the pointer is taken back first.
    host.single->SetTileBuffer(mirrored, nullptr);
    v.DestroyWindow();
}

}  // namespace
