// PTZ end to end: the pad opened and placed, the channel chosen through the screens, every key in both
// modes on both generations, presets and the pending preset, the channel answer; the recorder's decoded
// commands and the wire bytes against hand-written fixtures.
#include <atomic>
#include <future>

#include "app/MainMessages.h"
#include "records/CommandCodes.h"
#include "protocol/SetupTestUtil.h"
#include "support/ByteFixture.h"

using namespace conntest;

namespace {

std::vector<std::uint8_t> Wire(const SimMessage& m) {
    std::vector<std::uint8_t> b(ProtocolHeader::kSize);
    m.header.ToWire(b.data());
    b.insert(b.end(), m.payload.begin(), m.payload.end());
    return b;
}

// The next PTZ command the recorder decodes after `from` commands.
bool WaitPtz(SetupLogged& t, std::size_t count) {
    return WaitUntil([&] { return t.rec.Setup().PtzCommands().size() >= count; });
}

void Key(SetupLogged& t, int key, int action) {
    const LPARAM l = static_cast<LPARAM>((1u << t.c->m_nPtzChannel) << 16 | action << 8 | key);
    t.f.dlg.Messages().Dispatch(WM_PTZ_PAD_KEY, static_cast<WPARAM>(t.slot), l, nullptr);
}

}  // namespace

TEST(PtzCommands, NewerGenerationKeysInBothModesAndThePadFollowsTheChannelAnswer) {
    SetupLogged t(MF_K7000);
    ASSERT_TRUE(t.ok);
    t.c->m_bLiveOn = 1;
    t.c->m_wCovertMask = 0x0001;  // channel 0 covert: the pad starts from channel 1
    t.c->OpenPtzControl();
    EXPECT_TRUE(t.f.dlg.App().IsPtzPadOpen());
    EXPECT_EQ(t.f.dlg.App().PtzPadSlot(), t.slot);
    EXPECT_TRUE(t.windows.Called("pad create " + std::to_string(t.slot) + " at 1115,807 147x171"));
    ASSERT_TRUE(WaitPtz(t, 1));
    EXPECT_EQ(t.rec.Setup().PtzCommands()[0].text, "channel 1 pan");
    ASSERT_TRUE(t.Sync());
    // The recorder's record has PTZ on channel 1: keys on, mode 2, the tile's mark reset.
    EXPECT_TRUE(t.windows.Called("pad keys 3 on"));
    EXPECT_EQ(t.c->m_nPtzMode, 2);
    EXPECT_TRUE(t.windows.Called("mark ch1 0"));

    struct Step {
        int zoom, key;
        const char* press;
    } steps[] = {
        {0, 0, "tilt-up"}, {0, 1, "tilt-down"}, {0, 2, "pan-left"},   {0, 3, "pan-right"},
        {1, 0, "zoom-in"}, {1, 1, "zoom-out"},  {1, 2, "focus-near"}, {1, 3, "focus-far"},
    };
    std::size_t seen = t.rec.Setup().PtzCommands().size();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        t.windows.pad.zoom = s.zoom;
        Key(t, s.key, 0);
        Key(t, s.key, 1);
        ASSERT_TRUE(WaitPtz(t, seen + 2));
        const auto cmds = t.rec.Setup().PtzCommands();
        EXPECT_EQ(cmds[seen].text, s.press);
        EXPECT_EQ(cmds[seen].code, cmd::PTZ_MOVE_REQ);
        EXPECT_EQ(cmds[seen + 1].text, "stop");
        EXPECT_EQ(cmds[seen + 1].payloadSize, 0);
        seen += 2;
    }
    // Right pressed in pan mode: PTZ_MOVE_REQ 00 00 00 00.
    t.windows.pad.zoom = 0;
    const std::size_t before = t.rec.Sim().MessageCount();
    Key(t, 3, 0);
    const auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    EXPECT_EQ(Wire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}}, {4, {0x00, 0x00, 0x00, 0x04}}}));

    // Without live video the main window drops pad keys.
    ASSERT_TRUE(WaitPtz(t, seen + 1));
    t.c->m_bLiveOn = 0;
    const std::size_t n = t.rec.Setup().PtzCommands().size();
    Key(t, 0, 0);
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(t.rec.Setup().PtzCommands().size(), n);
}

TEST(PtzCommands, TheChannelChoiceGoesThroughTheScreens) {
    struct Case {
        int generation;
        WORD covert, visible;
        int channel;
        bool sent;  // newer: PTZ_CHANNEL_REQ; older: the tile mark and DB_INFO_REQ
    } cases[] = {
        {1, 0x0003, 0xFFFF, 2, true},  // covert 0 and 1
        {1, 0x0000, 0x0030, 4, true},  // channel 0 not shown: the lowest shown one
        {1, 0x0010, 0x0030, 5, true},  // the lowest shown one that is not covert
        {1, 0x0000, 0x0000, 0, false}, {0, 0x0000, 0x0008, 3, true},
        {0, 0x0000, 0x0000, 0, true},  // none shown: channel 0 stays
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.generation << " covert " << k.covert << " visible " << k.visible);
        SetupLogged t(k.generation ? MF_K7000 : MF_K7000, k.generation);
        ASSERT_TRUE(t.ok);
        t.c->m_wCovertMask = k.covert;
        t.windows.visible = k.visible;
        t.c->OpenPtzControl();
        ASSERT_TRUE(t.Sync());
        EXPECT_EQ(t.c->m_nPtzChannel, k.channel);
        const int code = k.generation ? cmd::PTZ_CHANNEL_REQ : cmd::DB_INFO_REQ;
        EXPECT_EQ(t.rec.Sim().WaitForMessage(code, k.sent ? 5000 : 100).has_value(), k.sent);
        if (k.generation == 0 && k.visible) {
            EXPECT_TRUE(t.windows.Called("mark ch" + std::to_string(k.channel) + " 2"));
        }
        // A second open only brings the pad forward.
        t.c->OpenPtzControl();
        EXPECT_TRUE(t.windows.Called("pad focus"));
    }
}

TEST(PtzCommands, OlderGenerationMovesCarryTheChannelMaskInTheHeader) {
    SimSetupConfig sc;
    sc.oldPtzIds = {0, 0, 0, 0, 0, 7};  // channel 5 has a PTZ setting
    sc.oldSubType = 1;
    SetupLogged t(MF_K7000, 0, {}, sc);
    ASSERT_TRUE(t.ok);
    t.c->m_bLiveOn = 1;
    t.windows.visible = 0x0020;
    t.c->OpenPtzControl();
    ASSERT_TRUE(t.rec.Sim().WaitForMessage(cmd::DB_INFO_REQ));
    EXPECT_TRUE(WaitUntil([&] { return t.windows.Called("pad keys 1 on"); }));  // the channel has a setting
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(t.c->m_nPtzChannel, 5);
    EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
    EXPECT_EQ(t.CountPosts(WM_REMOTE_SETUP_PAGE, static_cast<WPARAM>(t.slot)), 0);

    struct Step {
        int zoom, key, code;
    } steps[] = {{0, 0, 66}, {0, 1, 67}, {0, 2, 64}, {0, 3, 65},
                 {1, 0, 68}, {1, 1, 69}, {1, 2, 70}, {1, 3, 71}};
    std::size_t seen = t.rec.Setup().PtzCommands().size();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        t.windows.pad.zoom = s.zoom;
        Key(t, s.key, 0);
        Key(t, s.key, 1);
        ASSERT_TRUE(WaitPtz(t, seen + 2));
        const auto cmds = t.rec.Setup().PtzCommands();
        EXPECT_EQ(cmds[seen].code, s.code);
        EXPECT_EQ(cmds[seen].channelMask, 0x0020);
        EXPECT_EQ(cmds[seen + 1].code, 72);
        EXPECT_EQ(cmds[seen + 1].channelMask, 0x0020);
        seen += 2;
    }
    // Zoom mode, channel 5, Down: header only, code 69, mask 0x0020; released: code 72.
    const auto msgs = t.rec.Sim().Messages();
    std::vector<std::vector<std::uint8_t>> down;
    for (const auto& m : msgs)
        if (m.Command() == 69 || (m.Command() == 72 && !down.empty() && down.size() < 2))
            down.push_back(Wire(m));
    ASSERT_GE(down.size(), 2u);
    EXPECT_EQ(down[0], ztest::Fixture(16, {{0, {0x00, 0x20, 0x22, 0x80}}}));
    EXPECT_EQ(down[1], ztest::Fixture(16, {{0, {0x00, 0x20, 0x24, 0x00}}}));
}

TEST(PtzCommands, OlderPadKeysStayOffWithoutASettingOrTheOlderPath) {
    {
        SetupLogged t(MF_K7000, 0);  // no PTZ settings
        ASSERT_TRUE(t.ok);
        t.c->OpenPtzControl();
        ASSERT_TRUE(t.rec.Sim().WaitForMessage(cmd::DB_INFO_REQ));
        EXPECT_TRUE(WaitUntil([&] { return t.windows.Called("pad keys 1 off"); }));
    }
    SimLoginConfig login;
    login.olderPtzWord = 0;
    SetupLogged t(MF_K7000, 0, login);
    ASSERT_TRUE(t.ok);
    t.c->OpenPtzControl();
    ASSERT_TRUE(t.Sync());
    EXPECT_TRUE(t.f.dlg.App().IsPtzPadOpen());
    EXPECT_EQ(t.rec.Sim().WaitForMessage(cmd::DB_INFO_REQ, 100), std::nullopt);
}

TEST(PtzCommands, PresetsAndThePendingPreset) {
    SetupLogged t(MF_P6000);
    ASSERT_TRUE(t.ok);
    t.c->m_bLiveOn = 1;
    t.windows.visible = 0x0004;
    t.c->OpenPtzControl();
    ASSERT_TRUE(WaitPtz(t, 1));
    EXPECT_EQ(t.c->m_nPtzChannel, 2);
    // Preset 300 with command 1 on channel 2: 09 2C 02 01.
    const std::size_t before = t.rec.Sim().MessageCount();
    t.f.dlg.Messages().Dispatch(WM_PTZ_PRESET, static_cast<WPARAM>(t.slot), 1 << 16 | 300, nullptr);
    const auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    EXPECT_EQ(Wire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                            {4, {0x00, 0x00, 0x00, 0x04}},
                                            {16, {0x09, 0x2C, 0x02, 0x01}}}));
    ASSERT_TRUE(WaitPtz(t, 2));  // the channel request and this preset

    // The preset key opens the panel on a press, at the client's left edge 261 above its bottom.
    Key(t, 4, 0);
    EXPECT_TRUE(t.windows.Called("preset create mode 0 at 0,739 320x200"));
    Key(t, 4, 1);
    Key(t, 4, 0);
    EXPECT_TRUE(t.windows.Called("preset mode 0"));
    t.c->OnPresetPanelClosed(&t.windows.preset);

    // A learn sequence waits (latched keys); the preset key ends it with command 3 and opens nothing.
    t.c->m_bPresetMode = 1;
    t.c->m_nPendingPreset = 3;
    const std::size_t learn = t.rec.Setup().PtzCommands().size();
    t.f.dlg.Messages().Dispatch(WM_PTZ_PRESET, static_cast<WPARAM>(t.slot), 2 << 16 | 3, nullptr);
    EXPECT_TRUE(t.windows.Called("pad preset state 4"));
    ASSERT_TRUE(WaitPtz(t, learn + 1));
    EXPECT_EQ(t.rec.Setup().PtzCommands()[learn].text, "sub 10 number 3 ch2");
    t.windows.ClearCalls();
    const std::size_t n = t.rec.Setup().PtzCommands().size();
    Key(t, 4, 0);
    ASSERT_TRUE(WaitPtz(t, n + 1));
    EXPECT_EQ(t.rec.Setup().PtzCommands()[n].text, "sub 11 number 3 ch2");
    EXPECT_FALSE(t.c->m_bPresetMode);
    EXPECT_EQ(t.c->m_nPendingPreset, 0);
    EXPECT_TRUE(t.windows.Called("pad preset state 0"));
    EXPECT_FALSE(t.windows.Called("preset create mode 0 at 0,739 320x200"));

    // Closing the pad during a learn sequence sends it first; the dome panel opens at its place.
    t.c->OpenDomeMenuPanel();
    EXPECT_TRUE(t.windows.Called("dome create at 1079,800 54x171"));
    t.c->m_bPresetMode = 1;
    t.c->m_nPendingPreset = 9;
    t.c->LiveStop();
    ASSERT_TRUE(WaitPtz(t, n + 2));
    EXPECT_EQ(t.rec.Setup().PtzCommands()[n + 1].text, "sub 11 number 9 ch2");
    EXPECT_TRUE(t.windows.Called("dome close"));
    EXPECT_TRUE(t.windows.Called("pad close"));
    EXPECT_FALSE(t.f.dlg.App().IsPtzPadOpen());
}

TEST(PtzCommands, ChannelAnswerWithoutPtzOrWithoutAPad) {
    SetupLogged t(MF_K7000);
    ASSERT_TRUE(t.ok);
    // No pad: read and ignored.
    ASSERT_TRUE(t.Send(cmd::PTZ_CHANNEL_ACK, {1, 9, 9, 9, 9, 9}));
    ASSERT_TRUE(t.Sync());
    EXPECT_TRUE(t.windows.Calls().empty());
    EXPECT_EQ(t.c->m_nPtzMode, 0);
    t.windows.visible = 0x0001;  // channel 0: no PTZ in the recorder's record
    t.c->OpenPtzControl();
    ASSERT_TRUE(WaitPtz(t, 1));
    ASSERT_TRUE(t.Sync());
    EXPECT_TRUE(t.windows.Called("pad keys 3 off"));
    EXPECT_EQ(t.c->m_nPtzMode, 1);
    // An empty answer is no PTZ either, and the next message is still handled.
    ASSERT_TRUE(t.Send(cmd::PTZ_CHANNEL_ACK, {}));
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(t.c->m_nPtzMode, 1);
}

// The channel answer marks the tile without the PTZ lock: the screen's thread takes its tile lock and
// then asks for the pad under the PTZ lock, so a mark made under it could deadlock the two.
TEST(PtzCommands, TheChannelAnswerMarksTheTileOutsideThePtzLock) {
    SetupLogged t(MF_K7000);
    ASSERT_TRUE(t.ok);
    t.c->m_bLiveOn = 1;
    t.c->m_wCovertMask = 0x0001;
    std::atomic<int> marks{0}, underLock{0};
    t.windows.onTileMark = [&] {
        ++marks;
        // Tried from another thread, as the screen's is: this one would get the recursive lock anyway.
        const bool free = std::async(std::launch::async, [&] {
                              if (!t.c->m_csPtz.TryLock()) return false;
                              t.c->m_csPtz.Unlock();
                              return true;
                          }).get();
        if (!free) ++underLock;
    };
    t.c->OpenPtzControl();
    ASSERT_TRUE(WaitPtz(t, 1));
    ASSERT_TRUE(t.Sync());
    EXPECT_TRUE(t.windows.Called("mark ch1 0"));
    EXPECT_GT(marks, 0);
    EXPECT_EQ(underLock, 0);
    t.windows.onTileMark = nullptr;
}
