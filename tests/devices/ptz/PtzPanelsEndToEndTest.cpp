// The real pad and preset panel on an in-process recorder of each generation: clicks on their keys
// reach the recorder as the hand-written bytes say, through the main window's handlers and the
// connection's senders; the panels reach the connection by slot and generation only.
#include <gtest/gtest.h>

#include "app/DeviceWindows.h"
#include "devices/ptz/DomeMenuDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "devices/ptz/PtzPresetDlg.h"
#include "protocol/SetupTestUtil.h"
#include "support/ByteFixture.h"
#include "support/UiTestSupport.h"

using namespace conntest;

namespace {

// The main window's panels with the screens answered by a mask (the test's main window has none).
struct PtzEndToEndWindows final : IDeviceWindows {
    // The real panel factory is built on the test's main window, so the pad, preset and dome
    // panels made below are the dialogs the program itself uses, with that window's handlers
    // behind them.
    explicit PtzEndToEndWindows(CCmsDlg& main) : real(main) {}
    bool RunRemoteSetup(int, DvrDB&) override { return false; }
    int RunOldSetupPage(const OldSetupPageArgs&, DbRecord&, DbRecord&) override { return kOldPageClosed; }
    bool OpenWebSetup(const std::string&, CProcess*) override { return false; }
    void ShowRemoteSetupError() override {}
    MainGeometry GetMainGeometry() const override { return {800, 600, 0, 0, 800, 600}; }
    IPtzPad* CreatePtzPad(int slot, SOCKET s, const ScreenRect& p) override {
        return real.CreatePtzPad(slot, s, p);
    }
    IPtzPresetPanel* CreatePresetPanel(int slot, SOCKET s, int mode, const ScreenRect& p) override {
        return real.CreatePresetPanel(slot, s, mode, p);
    }
    IDomeMenuPanel* CreateDomeMenuPanel(int slot, SOCKET s, const ScreenRect& p) override {
        return real.CreateDomeMenuPanel(slot, s, p);
    }
    // Only the channel counts; the first two arguments are ignored. With visible = 0x0008, channel
    // 3 gives (8 >> 3) & 1 = 1 and channel 2 gives (8 >> 2) & 1 = 0.
    bool PtzChannelVisible(int, int, int channel) const override { return (visible >> channel) & 1; }
    void SetTilePtzState(int, int, int, int) override {}
    std::unique_ptr<IOldFwUpgradeDlg> CreateOldFwUpgradeDlg(int) override { return nullptr; }
    std::unique_ptr<INewFwUpgradeDlg> CreateNewFwUpgradeDlg(SOCKET, int) override { return nullptr; }
    void RunSystemMessage(int, const SystemMessageList&, int) override {}

    CMainDeviceWindows real;
    // One bit per channel, bit 0 for channel 0. All sixteen are visible unless a test narrows it,
    // which it must do before the pad opens and picks its channel.
    WORD visible = 0xFFFF;
};

// Turns a recorded message back into the bytes it had on the wire: the header first, then the
// payload. A move request with four payload bytes therefore compares with a 20-byte fixture, and a
// message without payload with a 16-byte one.
std::vector<std::uint8_t> PtzWire(const SimMessage& m) {
    std::vector<std::uint8_t> b(ProtocolHeader::kSize);
    m.header.ToWire(b.data());
    b.insert(b.end(), m.payload.begin(), m.payload.end());
    return b;
}

// Opens the pad through the connection and returns the dialog it registered, or null when there is
// none or it is of another class. The pointer is read under m_csPtz, the lock these tests take
// whenever they read the connection's panel pointers. It is good only until the pad closes.
CPtzControlDlg* PtzOpenPad(SetupLogged& t) {
    t.c->OpenPtzControl();
    CCsGuard g(t.c->m_csPtz);
    return dynamic_cast<CPtzControlDlg*>(t.c->m_pPtzWnd);
}

// Press and release are separate calls because each sends its own message: a test can look for the
// move while the key is still down and for the stop after it comes up.
void PtzPress(CWnd* key, bool down) {
    if (down)
        ztest::MousePress(key, CPoint(5, 5));
    else
        ztest::MouseRelease(key, CPoint(5, 5));
}

TEST(PtzPanelsEndToEnd, NewerPadAndPresetPanelByClicks) {
    SetupLogged t(MF_P6000);
    ASSERT_TRUE(t.ok);
    PtzEndToEndWindows windows(t.f.dlg);
    // The app gets the address of a local object, so this must happen before the pad opens, and
    // the fixture's own windows must be put back before the local goes out of scope.
    t.f.dlg.App().SetDeviceWindows(&windows);
    // Bit 0 takes channel 0 out of the choice, so the pad begins on channel 1. That is the 01 in
    // the third payload byte of the preset commands further down.
    t.c->m_wCovertMask = 0x0001;  // the pad starts from channel 1, which has PTZ in the record
    // Live off: keys send nothing.
    t.c->m_bLiveOn = 0;
    CPtzControlDlg* pad = PtzOpenPad(t);
    ASSERT_TRUE(pad);
    EXPECT_TRUE(t.f.dlg.App().IsPtzPadOpen());
    // The keys wait for the channel answer.
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnLeft.IsButtonEnabled(); }, ztest::TimeLimit(5000)));
    ASSERT_TRUE(t.Settle());
    // The count marks where the recorder's log stands now. Waits given this mark look only at
    // later messages, so an earlier command of the same kind can't satisfy them.
    std::size_t before = t.rec.Sim().MessageCount();
    PtzPress(&pad->m_btnUp, true);
    PtzPress(&pad->m_btnUp, false);
    ASSERT_TRUE(t.Settle());
    // A wait of 0 ms only looks at what has already arrived, so the absence means something only
    // because Settle has run first.
    EXPECT_FALSE(t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 0, before));

    // Zoom, Left held: 07 00 00 00 on the press, PTZ_MOVE_STOP on the release.
    t.c->m_bLiveOn = 1;
    ztest::MouseClick(&pad->m_btnZoom, CPoint(5, 5));
    // The mark is taken after the mode click and before the press, so the message found can only
    // come from the held key.
    before = t.rec.Sim().MessageCount();
    PtzPress(&pad->m_btnLeft, true);
    auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    // The fixture pairs are offset and bytes. Bytes 4 to 7 spell 4, the size of the payload that
    // starts at offset 16. Its first byte is 7 because Zoom was clicked; in pan mode the same key
    // sends 1.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x07, 0x00, 0x00, 0x00}}}));
    before = t.rec.Sim().MessageCount();
    PtzPress(&pad->m_btnLeft, false);
    m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_STOP, 5000, before);
    ASSERT_TRUE(m);
    // A stop has no payload, so the message ends at 16 bytes and no length is listed. 8E 80 is
    // 0x80 above the request's 8E 00, one step of a command code kept shifted left by seven.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(16, {{0, {0x00, 0x00, 0x8E, 0x80}}}));

    // The preset key opens the panel; Set, 3, 0, 0 and OK: 08 2C 01 01, and the panel goes.
    ztest::MouseClick(&pad->m_btnPan, CPoint(5, 5));
    PtzPress(&pad->m_btnPresetPan, true);
    PtzPress(&pad->m_btnPresetPan, false);
    CPtzPresetDlg* panel = nullptr;
    {
        // The lock covers just the pointer read and is dropped at the end of the block, before any
        // further click runs the panel's handlers.
        CCsGuard g(t.c->m_csPtz);
        panel = dynamic_cast<CPtzPresetDlg*>(t.c->m_pPresetPanel);
    }
    ASSERT_TRUE(panel);
    // Call 12 on a newer P6000: 09 0C 01 00, and the panel stays for the next call.
    for (int i : {0, 1}) ztest::MouseClick(&panel->m_btnDigit[i], CPoint(5, 5));
    before = t.rec.Sim().MessageCount();
    ztest::MouseClick(&panel->m_btnOk, CPoint(5, 5));
    m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    // The payload is the sub-command 9, the low byte of the number, the channel and the high byte
    // of the number. For 12 that is 0C with a high byte of 00, on channel 1.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x09, 0x0C, 0x01, 0x00}}}));
    EXPECT_TRUE(panel->IsWindowVisible());
    // A call that leaves the panel open also empties the number, so the next digits start afresh
    // instead of being added to 12.
    EXPECT_EQ(panel->State().number, 0);
    ztest::MouseClick(&panel->m_btnSet, CPoint(5, 5));
    // Indexes 2, 9 and 9 are the digits 3, 0 and 0, as index 9 holds the key 0. The number 300 is
    // chosen because it doesn't fit in one byte.
    for (int i : {2, 9, 9}) ztest::MouseClick(&panel->m_btnDigit[i], CPoint(5, 5));
    EXPECT_EQ(panel->State().number, 300);
    before = t.rec.Sim().MessageCount();
    ztest::MouseClick(&panel->m_btnOk, CPoint(5, 5));
    m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    // 300 is 0x012C, so the low byte 2C stands second and the high byte 01 last, with channel 1
    // between them: 1 * 256 + 44 = 300. With a smaller number a lost high byte would go unnoticed.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x08, 0x2C, 0x01, 0x01}}}));
    // The panel goes through the message loop, so the test pumps until the connection has dropped
    // its pointer. The lock is taken anew on each try and not held while messages run. From here
    // on the old panel pointer must not be used.
    ASSERT_TRUE(ztest::PumpUntil([&] {
        CCsGuard g(t.c->m_csPtz);
        return t.c->m_pPresetPanel == nullptr;
    }));

    // Learn, Set, 3, OK latches the pad's preset keys; closing the pad ends the sequence first.
    PtzPress(&pad->m_btnPresetPan, true);
    PtzPress(&pad->m_btnPresetPan, false);
    {
        CCsGuard g(t.c->m_csPtz);
        panel = dynamic_cast<CPtzPresetDlg*>(t.c->m_pPresetPanel);
    }
    ASSERT_TRUE(panel);
    // Learn comes first, then Set, then the digit, since OK sends whatever those three have built
    // up. Index 2 is the digit 3.
    ztest::MouseClick(&panel->m_btnLearn, CPoint(5, 5));
    ztest::MouseClick(&panel->m_btnSet, CPoint(5, 5));
    ztest::MouseClick(&panel->m_btnDigit[2], CPoint(5, 5));
    before = t.rec.Sim().MessageCount();
    ztest::MouseClick(&panel->m_btnOk, CPoint(5, 5));
    m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    // Starting to learn has its own sub-command, 0A, with the number 3 and channel 1 in the same
    // places as for a call.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x0A, 0x03, 0x01, 0x00}}}));
    // State 4 is the latched look. It reaches the key after the command has gone out, hence the
    // pumping before the pad is closed.
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnPresetPan.m_nState == 4; }));
    before = t.rec.Sim().MessageCount();
    // The mark above was set after the 0A command, so the next move request has to be the one that
    // closing the pad causes: 0B with the learned number 3.
    ztest::MouseClick(&pad->m_btnClose, CPoint(5, 5));
    m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x0B, 0x03, 0x01, 0x00}}}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
    {
        CCsGuard g(t.c->m_csPtz);
        EXPECT_EQ(t.c->m_pPtzWnd, nullptr);
    }
    // The local windows object is declared after t and so is destroyed before it. The app must be
    // back on the fixture's own object by then, or it would keep a dangling pointer while t is
    // taken down.
    t.f.dlg.App().SetDeviceWindows(&t.windows);
}

TEST(PtzPanelsEndToEnd, OlderPadUpOnChannel3CarriesTheMask) {
    SimSetupConfig sc;
    // The index is the channel, so the first three have no setting and only channel 3 can be
    // steered.
    sc.oldPtzIds = {0, 0, 0, 7};  // channel 3 has a PTZ setting
    sc.oldSubType = 1;
    SetupLogged t(MF_K7000, 0, {}, sc);
    ASSERT_TRUE(t.ok);
    PtzEndToEndWindows windows(t.f.dlg);
    // 0x0008 is 1 << 3: channel 3 alone is on screen, which is how the older pad comes to start
    // there. The newer tests pick the channel with the covert mask instead.
    windows.visible = 0x0008;
    t.f.dlg.App().SetDeviceWindows(&windows);
    t.c->m_bLiveOn = 1;
    CPtzControlDlg* pad = PtzOpenPad(t);
    ASSERT_TRUE(pad);
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnUp.IsButtonEnabled(); }, ztest::TimeLimit(5000)));
    std::size_t before = t.rec.Sim().MessageCount();
    PtzPress(&pad->m_btnUp, true);
    // 66 is the code for Up in pan mode. Shifted left by seven it is 0x2100, the 21 00 expected in
    // bytes 2 and 3.
    auto m = t.rec.Sim().WaitForMessage(66, 5000, before);
    ASSERT_TRUE(m);
    // The older message has no payload; the channel travels as the mask 00 08 in the first two
    // bytes, and the key is told by the code alone.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(16, {{0, {0x00, 0x08, 0x21, 0x00}}}));
    before = t.rec.Sim().MessageCount();
    PtzPress(&pad->m_btnUp, false);
    m = t.rec.Sim().WaitForMessage(72, 5000, before);
    ASSERT_TRUE(m);
    // The stop is code 72, and 72 << 7 is 0x2400. It repeats the channel mask, as the header is
    // the only place that names the channel.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(16, {{0, {0x00, 0x08, 0x24, 0x00}}}));
    // Close only posts the request, so the pad is still there when it returns and the loop below
    // has to run before the windows object is swapped back.
    pad->Close();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
    t.f.dlg.App().SetDeviceWindows(&t.windows);
}

// Every direction key in both modes on both generations, against the key table written out by hand:
// the newer recorder gets PTZ_MOVE_REQ {sub-command, 0, 0, 0} on the press and PTZ_MOVE_STOP on the
// release; the older one codes 64-71 on the press and 72 on the release, each with the channel's mask.
TEST(PtzPanelsEndToEnd, EveryDirectionKeyInBothModesOnBothGenerations) {
    struct Key {
        const char* name;
        // A pointer to member instead of a button address, because each generation opens its own
        // pad and the one table serves both.
        CSkinButton CPtzControlDlg::*key;
        std::uint8_t newerPan, newerZoom;        // sub-commands
        // Worked out from the codes: Left, Right, Up and Down are 64 to 67 in pan mode, and Up,
        // Down, Left and Right are 68 to 71 in zoom mode. Zoom Down is 69, and 69 << 7 is 0x2280,
        // written 22 80.
        std::uint8_t olderPan[2], olderZoom[2];  // header word 0 bytes 2 and 3 (code << 7)
    };
    const Key keys[] = {
        {"Up", &CPtzControlDlg::m_btnUp, 2, 4, {0x21, 0x00}, {0x22, 0x00}},
        {"Down", &CPtzControlDlg::m_btnDown, 3, 5, {0x21, 0x80}, {0x22, 0x80}},
        {"Left", &CPtzControlDlg::m_btnLeft, 1, 7, {0x20, 0x00}, {0x23, 0x00}},
        {"Right", &CPtzControlDlg::m_btnRight, 0, 6, {0x20, 0x80}, {0x23, 0x80}},
    };
    // The fixture, the windows object and the pad are built anew in each pass, so nothing of the
    // newer recorder's run carries over to the older one.
    for (int generation : {1, 0}) {
        SCOPED_TRACE(generation ? "newer" : "older");
        SimSetupConfig sc;
        sc.oldPtzIds = {0, 0, 0, 7};
        sc.oldSubType = 1;
        SetupLogged t(generation ? MF_P6000 : MF_K7000, generation, {}, sc);
        ASSERT_TRUE(t.ok);
        PtzEndToEndWindows windows(t.f.dlg);
        // Either way just one channel is meant to be used, but the generations choose it
        // differently: the newer pad skips the covert channel 0, the older one takes the channel
        // that is visible.
        if (generation)
            t.c->m_wCovertMask = 0x0001;
        else
            windows.visible = 0x0008;  // channel 3: mask 0x0008
        t.f.dlg.App().SetDeviceWindows(&windows);
        t.c->m_bLiveOn = 1;
        CPtzControlDlg* pad = PtzOpenPad(t);
        ASSERT_TRUE(pad);
        ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnUp.IsButtonEnabled(); }, ztest::TimeLimit(5000)));
        for (bool zoom : {false, true}) {
            // The mode key is clicked in the pan round too, so each round sets its mode itself and
            // doesn't lean on the state the pad opened with.
            ztest::MouseClick(zoom ? &pad->m_btnZoom : &pad->m_btnPan, CPoint(5, 5));
            for (const Key& k : keys) {
                SCOPED_TRACE(std::string(k.name) + (zoom ? " zoom" : " pan"));
                CSkinButton& key = pad->*k.key;
                std::size_t before = t.rec.Sim().MessageCount();
                PtzPress(&key, true);
                if (generation) {
                    auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
                    ASSERT_TRUE(m);
                    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                                               {16, {zoom ? k.newerZoom : k.newerPan}}}));
                } else {
                    const std::uint8_t* code = zoom ? k.olderZoom : k.olderPan;
                    // Undoes the shift by seven to get the code to wait for. For zoom Down, 22 80
                    // gives (0x22 << 1) | (0x80 >> 7) = 68 + 1 = 69.
                    auto m = t.rec.Sim().WaitForMessage((code[0] << 1) | (code[1] >> 7), 5000, before);
                    ASSERT_TRUE(m);
                    EXPECT_EQ(PtzWire(*m), ztest::Fixture(16, {{0, {0x00, 0x08, code[0], code[1]}}}));
                }
                // A new mark for every release: the keys before this one left the same stop in the
                // log, and an older mark would let one of those pass for this key's.
                before = t.rec.Sim().MessageCount();
                PtzPress(&key, false);
                auto m = t.rec.Sim().WaitForMessage(generation ? cmd::PTZ_MOVE_STOP : 72, 5000, before);
                ASSERT_TRUE(m);
                // The stop names neither key nor mode, so one expected message per generation
                // serves all eight combinations.
                EXPECT_EQ(PtzWire(*m), generation ? ztest::Fixture(16, {{0, {0x00, 0x00, 0x8E, 0x80}}})
                                                  : ztest::Fixture(16, {{0, {0x00, 0x08, 0x24, 0x00}}}));
            }
        }
        // The pad has to be gone and the app back on t.windows before the pass ends, since windows
        // and t are both destroyed there.
        pad->Close();
        ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
        t.f.dlg.App().SetDeviceWindows(&t.windows);
    }
}

// A learn sequence ends with the pad's preset key: kind 3 with the learned number, the keys back from
// their latched look, and no preset panel.
TEST(PtzPanelsEndToEnd, PresetKeyEndsALearnSequence) {
    SetupLogged t(MF_P6000);
    ASSERT_TRUE(t.ok);
    PtzEndToEndWindows windows(t.f.dlg);
    t.f.dlg.App().SetDeviceWindows(&windows);
    t.c->m_wCovertMask = 0x0001;
    t.c->m_bLiveOn = 1;
    CPtzControlDlg* pad = PtzOpenPad(t);
    ASSERT_TRUE(pad);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return pad->m_btnPresetPan.IsButtonEnabled(); }, ztest::TimeLimit(5000)));
    PtzPress(&pad->m_btnPresetPan, true);
    PtzPress(&pad->m_btnPresetPan, false);
    CPtzPresetDlg* panel = nullptr;
    {
        CCsGuard g(t.c->m_csPtz);
        panel = dynamic_cast<CPtzPresetDlg*>(t.c->m_pPresetPanel);
    }
    ASSERT_TRUE(panel);
    ztest::MouseClick(&panel->m_btnLearn, CPoint(5, 5));
    ztest::MouseClick(&panel->m_btnSet, CPoint(5, 5));
    ztest::MouseClick(&panel->m_btnDigit[2], CPoint(5, 5));
    std::size_t before = t.rec.Sim().MessageCount();
    ztest::MouseClick(&panel->m_btnOk, CPoint(5, 5));
    auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x0A, 0x03, 0x01, 0x00}}}));
    // Both results of OK arrive through the message loop, so they are awaited together: the
    // connection has forgotten the panel, and the preset key shows its latched state.
    ASSERT_TRUE(ztest::PumpUntil([&] {
        CCsGuard g(t.c->m_csPtz);
        return t.c->m_pPresetPanel == nullptr && pad->m_btnPresetPan.m_nState == 4;
    }));
    // Both preset keys latch, also the one hidden in pan mode, so the look stays right if the user
    // changes the mode while learning.
    EXPECT_EQ(pad->m_btnPresetZoom.m_nState, 4);
    before = t.rec.Sim().MessageCount();
    // Only the press is made here. The end command must already be on the wire while the key is
    // down, which the wait before the release proves.
    PtzPress(&pad->m_btnPresetPan, true);
    m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x0B, 0x03, 0x01, 0x00}}}));
    PtzPress(&pad->m_btnPresetPan, false);
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnPresetPan.m_nState == 0; }));
    EXPECT_EQ(pad->m_btnPresetZoom.m_nState, 0);
    // Settling first gives a wrongly opened preset panel the time to appear; a null pointer read
    // at once would prove little.
    ASSERT_TRUE(t.Settle());
    {
        CCsGuard g(t.c->m_csPtz);
        EXPECT_EQ(t.c->m_pPresetPanel, nullptr);
    }
    // Closing the pad now ends nothing more.
    before = t.rec.Sim().MessageCount();
    pad->Close();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
    ASSERT_TRUE(t.Settle());
    // The sequence was ended by the key, so closing the pad must not send a second 0B.
    EXPECT_FALSE(t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 0, before));
    t.f.dlg.App().SetDeviceWindows(&t.windows);
}

// The recorder answers PTZ_CHANNEL_ACK 0 for a channel without a PTZ protocol: the direction and preset
// keys stay disabled and a press sends nothing.
TEST(PtzPanelsEndToEnd, KeysStayDisabledWhileTheChannelAnswersNoPtz) {
    SimSetupConfig sc;
    // The offset is 3124 plus the channel. No covert mask is set in this test, so the pad starts
    // on channel 0, the one without a protocol.
    sc.dbBytes = {{3124, 0}, {3125, 1}};  // channel 0 without a protocol, channel 1 with one
    SetupLogged t(MF_P6000, 1, {}, sc);
    ASSERT_TRUE(t.ok);
    PtzEndToEndWindows windows(t.f.dlg);
    t.f.dlg.App().SetDeviceWindows(&windows);
    t.c->m_bLiveOn = 1;
    CPtzControlDlg* pad = PtzOpenPad(t);
    ASSERT_TRUE(pad);
    // Waits until the recorder has logged the pad's question about the channel. Without this the
    // keys could be found disabled merely because no answer had been given yet.
    ASSERT_TRUE(ztest::PumpUntil([&] {
        for (const SimPtzCommand& c : t.rec.Setup().PtzCommands())
            if (c.code == cmd::PTZ_CHANNEL_REQ) return true;
        return false;
    }));
    ASSERT_TRUE(t.Settle());
    // The answer reaches the pad as a post.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !pad->m_btnPresetPan.IsButtonEnabled(); }));
    EXPECT_FALSE(pad->m_btnPresetZoom.IsButtonEnabled());
    EXPECT_FALSE(pad->m_btnUp.IsButtonEnabled());
    const std::size_t before = t.rec.Sim().MessageCount();
    PtzPress(&pad->m_btnUp, true);
    PtzPress(&pad->m_btnUp, false);
    ASSERT_TRUE(t.Settle());
    EXPECT_FALSE(t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 0, before));
    // The one stop is the one Settle sends itself.
    int stops = 0;
    // The count taken earlier is also the index of the first message after it, so the loop sees
    // just what came after the mark, where Settle ran once.
    const std::vector<SimMessage> sent = t.rec.Sim().Messages();
    for (std::size_t k = before; k < sent.size(); ++k) stops += sent[k].Command() == cmd::PTZ_MOVE_STOP;
    EXPECT_EQ(stops, 1);
    pad->Close();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
    t.f.dlg.App().SetDeviceWindows(&t.windows);
}

// The Dome Menu key and the dome panel's keys reach the recorder through the slot's connection:
// {13, 0, channel, 0} opens the dome's menu, Sel 14 and Prev 15 walk it, X 16 leaves it and clears the
// pad's dome-menu mark, which refuses the screens' drags meanwhile.
TEST(PtzPanelsEndToEnd, DomeKeysGoThroughTheConnection) {
    SetupLogged t(MF_P6000);
    ASSERT_TRUE(t.ok);
    PtzEndToEndWindows windows(t.f.dlg);
    t.f.dlg.App().SetDeviceWindows(&windows);
    t.c->m_wCovertMask = 0x0001;
    t.c->m_bLiveOn = 1;
    CPtzControlDlg* pad = PtzOpenPad(t);
    ASSERT_TRUE(pad);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return pad->m_btnPresetPan.IsButtonEnabled(); }, ztest::TimeLimit(5000)));
    // The Dome Menu key sits on the preset panel, so that panel has to be opened first.
    PtzPress(&pad->m_btnPresetPan, true);
    PtzPress(&pad->m_btnPresetPan, false);
    CPtzPresetDlg* panel = nullptr;
    {
        CCsGuard g(t.c->m_csPtz);
        panel = dynamic_cast<CPtzPresetDlg*>(t.c->m_pPresetPanel);
    }
    ASSERT_TRUE(panel);
    std::size_t before = t.rec.Sim().MessageCount();
    ztest::MouseClick(&panel->m_btnDomeMenu, CPoint(5, 5));
    auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    // 0D is 13. The dome commands have no number, so the second and fourth bytes stay 0 and only
    // channel 1 is filled in.
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x0D, 0x00, 0x01, 0x00}}}));
    CDomeMenuDlg* dome = nullptr;
    // The dome panel replaces the preset panel, and the wait ends only when both halves are done.
    // The lambda also leaves the new panel's pointer in dome for the clicks below.
    ASSERT_TRUE(ztest::PumpUntil([&] {
        CCsGuard g(t.c->m_csPtz);
        dome = dynamic_cast<CDomeMenuDlg*>(t.c->m_pDomeMenuPanel);
        return dome && t.c->m_pPresetPanel == nullptr;
    }));
    EXPECT_TRUE(t.f.dlg.App().IsPtzDomeMenuOpen(t.slot));
    // The close key must stay last in the table: its click takes the panel away, and dome can't be
    // used after it.
    const struct {
        CSkinButton CDomeMenuDlg::*key;
        std::uint8_t sub;
    } keys[] = {
        {&CDomeMenuDlg::m_btnSel, 0x0E}, {&CDomeMenuDlg::m_btnPrev, 0x0F}, {&CDomeMenuDlg::m_btnClose, 0x10}};
    for (const auto& k : keys) {
        before = t.rec.Sim().MessageCount();
        ztest::MouseClick(&(dome->*k.key), CPoint(5, 5));
        m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
        ASSERT_TRUE(m);
        EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                                   {4, {0x00, 0x00, 0x00, 0x04}},
                                                   {16, {k.sub, 0x00, 0x01, 0x00}}}));
    }
    ASSERT_TRUE(ztest::PumpUntil([&] {
        CCsGuard g(t.c->m_csPtz);
        return t.c->m_pDomeMenuPanel == nullptr;
    }));
    EXPECT_FALSE(t.f.dlg.App().IsPtzDomeMenuOpen(t.slot));
    pad->Close();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
    t.f.dlg.App().SetDeviceWindows(&t.windows);
}

}  // namespace

// An M7000 account without the preset right: Set and Dome Menu do nothing on the wire, the other keys
// work; the first PTZ_MOVE_REQ after them is the preset called.
TEST(PtzPanelsEndToEnd, M7000WithoutThePresetRightSendsNoSetAndNoDomeMenu) {
    SetupLogged t(MF_M7000);
    ASSERT_TRUE(t.ok);
    PtzEndToEndWindows windows(t.f.dlg);
    t.f.dlg.App().SetDeviceWindows(&windows);
    {
        // The rights are changed under the state lock and before the pad opens. The index is
        // checked against both ends first, as it comes from the login and is used to write into
        // the array.
        CCsGuard g(t.c->m_csState);
        ASSERT_GE(t.c->m_nAccountIndex, 0);
        ASSERT_LT(t.c->m_nAccountIndex, static_cast<int>(sizeof t.c->m_PresetRights));
        t.c->m_PresetRights[t.c->m_nAccountIndex] = 0;
    }
    t.c->m_wCovertMask = 0x0001;
    t.c->m_bLiveOn = 1;
    CPtzControlDlg* pad = PtzOpenPad(t);
    ASSERT_TRUE(pad);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return pad->m_btnPresetPan.IsButtonEnabled(); }, ztest::TimeLimit(5000)));
    PtzPress(&pad->m_btnPresetPan, true);
    PtzPress(&pad->m_btnPresetPan, false);
    CPtzPresetDlg* panel = nullptr;
    {
        CCsGuard g(t.c->m_csPtz);
        panel = dynamic_cast<CPtzPresetDlg*>(t.c->m_pPresetPanel);
    }
    ASSERT_TRUE(panel);
    const std::size_t before = t.rec.Sim().MessageCount();
    ztest::MouseClick(&panel->m_btnSet, CPoint(5, 5));
    // Action 1 is Call, the panel's starting choice, so the refused Set left the selection alone.
    // Otherwise the OK below would not send a call.
    EXPECT_EQ(panel->State().action, 1);
    ztest::MouseClick(&panel->m_btnDomeMenu, CPoint(5, 5));
    EXPECT_TRUE(panel->IsWindowVisible());
    // The digits are written as their values here and turned into indexes by d - 1; together they
    // make 12, sent as 0C.
    for (int d : {1, 2}) ztest::MouseClick(&panel->m_btnDigit[d - 1], CPoint(5, 5));
    ztest::MouseClick(&panel->m_btnOk, CPoint(5, 5));
    auto m = t.rec.Sim().WaitForMessage(cmd::PTZ_MOVE_REQ, 5000, before);
    ASSERT_TRUE(m);
    EXPECT_EQ(PtzWire(*m), ztest::Fixture(20, {{0, {0x00, 0x00, 0x8E, 0x00}},
                                               {4, {0x00, 0x00, 0x00, 0x04}},
                                               {16, {0x09, 0x0C, 0x01, 0x00}}}));
    EXPECT_FALSE(t.f.dlg.App().IsPtzDomeMenuOpen(t.slot));
    // The preset panel is still open, since a call doesn't close it here. Closing the pad takes it
    // along.
    pad->Close();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !t.f.dlg.App().IsPtzPadOpen(); }));
    t.f.dlg.App().SetDeviceWindows(&t.windows);
}
