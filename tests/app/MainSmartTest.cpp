// The Smart command against a 16-channel simulated recorder: in Single mode a tile whose channel
// reports an event is shown alone and Smart off gives the view back; in Multi mode a live screen goes
// to 16 tiles, shows the event's channel alone and comes back to the saved split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/MainMessages.h"
#include "app/TopBar.h"

namespace {

struct SmartWindow : apptest::ConnectedWindow {
    SmartWindow() : apptest::ConnectedWindow(1, 16) {}
    int SmartState() { return Top(IDC_TOP_SMART).m_nState; }
};

struct SingleView {
    int group = -1, mode = -1;
    std::uint64_t visible = 0;
    bool operator==(const SingleView&) const = default;
};

SingleView ViewOf(const CSingleScreenDlg& s) {
    SingleView v;
    v.group = s.CurrentGroup();
    v.mode = s.Groups().SplitMode(), v.visible = s.Groups().Visible();
    return v;
}

}  // namespace

TEST(MainSmart, SingleShowsTheEventTileAloneAndSmartOffGivesTheViewBack) {
    SmartWindow w;
    ASSERT_TRUE(w.Connect());
    CSingleScreenDlg& s = w.dlg.App().Live().Single();
    int group = -1, tile = -1;
    ASSERT_TRUE(ztest::PumpUntil([&] { return (tile = s.FindTileAnyGroup(0, 5, &group)) >= 0; }, 45000));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    const SingleView before = ViewOf(s);
    ASSERT_NE(before.mode, 0);

    w.Click(IDC_TOP_SMART);
    EXPECT_EQ(w.SmartState(), 1);
    EXPECT_TRUE(w.dlg.Screens().m_bSmartOn);
    ASSERT_TRUE(s.IsSmartDisplayOn());
    s.SetTileEvents(0, 1u << 5);  // as the recorder's event report sets it
    const SingleView alone{group, 0, std::uint64_t{1} << tile};
    EXPECT_TRUE(ztest::PumpUntil([&] { return ViewOf(s) == alone; }, 15000));

    w.Click(IDC_TOP_SMART);
    EXPECT_EQ(w.SmartState(), 0);
    EXPECT_FALSE(w.dlg.Screens().m_bSmartOn);
    EXPECT_FALSE(s.IsSmartDisplayOn());
    EXPECT_EQ(ViewOf(s), before);
    ztest::Pump(300);
    EXPECT_EQ(ViewOf(s), before);

    // Leaving Single mode ends a running smart display and releases the button.
    w.Click(IDC_TOP_SMART);
    ASSERT_TRUE(s.IsSmartDisplayOn());
    w.c->LiveStop();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    EXPECT_FALSE(s.IsSmartDisplayOn());
    EXPECT_EQ(w.SmartState(), 0);
    EXPECT_FALSE(w.dlg.Screens().m_bSmartOn);
}

TEST(MainSmart, MultiGoesToSixteenTilesShowsTheEventChannelAndComesBackToTheSavedSplit) {
    SmartWindow w;
    ASSERT_TRUE(w.Connect(true));
    w.c->LiveStop();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& s = *w.dlg.App().Live().Multi(1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.Source() == 1 && s.GetChannelMask() == 0xFFFF; }, 15000));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    w.Click(20171);  // row 1 "4"
    int mode = -1;
    s.GetSplitState(&mode, nullptr);
    ASSERT_EQ(mode, 1);

    const std::size_t mark = w.rec.Sim().Messages().size();
    w.Click(IDC_TOP_SMART);
    EXPECT_EQ(w.SmartState(), 1);
    for (int i = 1; i <= 16; ++i) EXPECT_TRUE(w.dlg.App().Live().Multi(i)->IsSmartDisplayOn()) << i;
    s.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 14);
    EXPECT_EQ(w.dlg.Screens().m_btnSplit[0][8].m_nState, 1);
    // The 16 tiles are asked of the recorder, before the smart display keeps the requests to itself.
    EXPECT_TRUE(w.SawLiveRequest(mark, {0, 0, 0xFF, 0xFF}));

    s.SetEventChannels(1u << 7);
    const WORD alone = static_cast<WORD>(1u << s.FindChannelTile(7));
    EXPECT_TRUE(ztest::PumpUntil([&] { return s.GetVisibleChannelMask() == 0x0080; }, 15000));
    WORD visibleTiles = 0;
    s.GetSplitState(&mode, &visibleTiles);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(visibleTiles, alone);

    w.Click(IDC_TOP_SMART);
    EXPECT_EQ(w.SmartState(), 0);
    for (int i = 1; i <= 16; ++i) EXPECT_FALSE(w.dlg.App().Live().Multi(i)->IsSmartDisplayOn()) << i;
    s.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 14);
    EXPECT_EQ(s.GetVisibleChannelMask(), 0xFFFF);
}
