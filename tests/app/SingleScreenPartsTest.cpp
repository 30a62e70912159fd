// What the main window tells its Single screen: the OSD font it draws in, and the PTZ marker's
// condition from the recorder and the main window's record of an open PTZ control window, which no
// program opens yet, so the marker stays off until that record says otherwise.
#include <gtest/gtest.h>

#include "ConnectedWindow.h"
#include "live/SingleScreenDlg.h"

namespace {

TEST(SingleScreenParts, TheScreenDrawsInTheMainWindowsFontAndMarksOnlyASteeredChannel) {
    apptest::ConnectedWindow w;
    ASSERT_TRUE(w.Connect(true));
    CSingleScreenDlg& s = w.dlg.App().Live().Single();
    int points = 0, weight = 0;
    char face[32] = {};
    s.GetOsdFont(&points, &weight, face);
    EXPECT_EQ(points, 12);  // 13 points, as read back
    EXPECT_EQ(weight, 400);
    EXPECT_STREQ(face, "Tahoma");

    int tile = -1;
    ASSERT_TRUE(ztest::PumpUntil([&] { return (tile = s.FindTile(0, 1)) >= 0; }, 45000));
    const bool newer = w.c->m_nGeneration != 0;
    w.c->m_nPtzChannel = 1;
    w.c->m_nPtzMode = 2;
    s.SetTilePtzState(tile, 1);
    const int marked = newer ? 2 : 1;
    struct Case {
        const char* what;
        bool open;
        int slot, channel;
        int marker;
    } cases[] = {
        {"no PTZ control window", false, -1, 1, 0},
        {"window of another recorder", true, 1, 1, 0},
        {"window of this recorder", true, 0, 1, marked},
        {"another channel steered", true, 0, 2, 0},
    };
    for (const Case& c : cases) {
        w.dlg.App().SetPtzPadMark(0, false);
        w.dlg.App().SetPtzPadMark(1, false);
        if (c.open) w.dlg.App().SetPtzPadMark(c.slot, true);
        w.c->m_nPtzChannel = c.channel;
        EXPECT_EQ(s.OverlayOf(tile, 400).ptzState, c.marker) << c.what;
    }
    w.dlg.App().SetPtzPadMark(0, false);
}

}  // namespace
