// The client program's form of the PTZ pad, preset and dome panels on a fake client host: its own ids,
// messages without slot or mask, payloads without the channel, the alpha its main window gives, the
// pad's mode keys run through the main window, Set held by the connection and Dome Menu for every account.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "devices/ptz/DomeMenuDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "devices/ptz/PtzLogic.h"
#include "devices/ptz/PtzPresetDlg.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// The client's main window as far as the panels reach it: its message handlers record what arrives, and
// its Pan and Zoom operations follow the main window's rule over the one pad.
struct PtzClientFakeHost final : IPtzHost {
    PtzFacts facts;
    CPtzControlDlg* pad = nullptr;
    std::vector<PtzMessage> padKeys, presets;
    std::vector<std::string> calls;
    bool padGone = false, presetGone = false, domeGone = false;

    PtzFacts Facts() const override { return facts; }
    void SendPadKey(WPARAM w, LPARAM l) override { padKeys.push_back({w, l}); }
    void SendPreset(WPARAM w, LPARAM l) override { presets.push_back({w, l}); }
    bool SendDomeKey(int sub) override {
        calls.push_back("dome " + std::to_string(sub));
        return true;
    }
    void StartLearn(int n) override { calls.push_back("learn " + std::to_string(n)); }
    void OpenDomeMenuPanel() override { calls.push_back("open dome"); }
    void FocusPad() override {}
    void ClosePresetPanel() override { calls.push_back("close preset"); }
    void CloseDomeMenuPanel() override { calls.push_back("close dome"); }
    void SetDomeMenuOpen(bool) override {}
    bool DomeMenuOpen() const override { return false; }
    void PadGone(const IPtzPad*) override {
        padGone = true;
        pad = nullptr;
    }
    void PresetPanelGone(const IPtzPresetPanel*) override { presetGone = true; }
    void DomeMenuPanelGone(const IDomeMenuPanel*) override { domeGone = true; }
    CRect VideoArea() const override { return {0, 0, 1600, 1200}; }
    CRect PadRect() const override { return {}; }
    void RunMainPtzMode(int mode) override {
        calls.push_back("main mode " + std::to_string(mode));
        if (!pad) return;
        switch (PtzModeButtonOf(true, true, true, pad->ZoomMode(), mode)) {
            case PtzModeButtonAction::Switch:
                pad->SelectMode(mode);
                break;
            case PtzModeButtonAction::Close:
                pad->Close();
                break;
            default:
                break;
        }
    }
};

std::shared_ptr<PtzClientFakeHost> PtzClientHost() {
    auto h = std::make_shared<PtzClientFakeHost>();
    h->facts.connected = true;
    h->facts.generation = 1;
    h->facts.family = MF_P6000;
    h->facts.padOpen = true;
    h->facts.ptzChannel = 5;
    return h;
}

BYTE PtzAlphaOf(const CWnd* w) {
    BYTE alpha = 0;
    EXPECT_TRUE(w->GetLayeredWindowAttributes(nullptr, &alpha, nullptr));
    return alpha;
}

TEST(PtzClientForm, MessagesPayloadsPlacesAndModeButtons) {
    using P = PtzProgram;
    // Zelkom: slot in wParam, mask | action | key in lParam; the client: action and key, kind and number.
    EXPECT_EQ(PtzPadKeyMessage(P::Zelkom, 3, 3, 0, 0), (PtzMessage{3, 0x00080000}));
    EXPECT_EQ(PtzPadKeyMessage(P::Zelkom, 1, 0, 1, 2), (PtzMessage{1, 0x00010102}));
    EXPECT_EQ(PtzPadKeyMessage(P::Client, 3, 3, 0, 0), (PtzMessage{0, 0}));
    EXPECT_EQ(PtzPadKeyMessage(P::Client, 0, 7, 1, 2), (PtzMessage{1, 2}));
    EXPECT_EQ(PtzPadKeyMessage(P::Client, 0, 7, 0, 4), (PtzMessage{0, 4}));
    EXPECT_EQ(PtzPresetMessage(P::Zelkom, 2, kPtzKindSet, 300), (PtzMessage{2, 0x0000012C}));
    EXPECT_EQ(PtzPresetMessage(P::Client, 2, kPtzKindSet, 300), (PtzMessage{0, 300}));
    EXPECT_EQ(PtzPresetMessage(P::Client, 0, kPtzKindTour, 4), (PtzMessage{9, 4}));
    // PTZ_MOVE_REQ payloads: byte 2 is the channel in Zelkom and 0 in the client.
    using B4 = std::array<BYTE, 4>;
    EXPECT_EQ(PtzMoveReqPayload(P::Zelkom, 8, 300, 5), (B4{0x08, 0x2C, 0x05, 0x01}));
    EXPECT_EQ(PtzMoveReqPayload(P::Client, 8, 300, 5), (B4{0x08, 0x2C, 0x00, 0x01}));
    EXPECT_EQ(PtzMoveReqPayload(P::Client, 9, 12, 5), (B4{0x09, 0x0C, 0x00, 0x00}));
    EXPECT_EQ(PtzMoveReqPayload(P::Zelkom, kPtzDomeMenuAccess, 0, 5), (B4{0x0D, 0x00, 0x05, 0x00}));
    EXPECT_EQ(PtzMoveReqPayload(P::Client, kPtzDomeMenuEnter, 0, 5), (B4{0x0E, 0x00, 0x00, 0x00}));
    // Places: Zelkom's pad from the main window's size, the client's from its client origin.
    MainGeometry g;
    g.width = 928, g.height = 698;
    g.clientLeft = 100, g.clientTop = 50, g.clientRight = 1028, g.clientBottom = 748;
    const PtzPanelPlaces z = PtzPanelPlacesOf(P::Zelkom, g), c = PtzPanelPlacesOf(P::Client, g);
    auto same = [](const ScreenRect& r, int x, int y, int cx, int cy) {
        return r.x == x && r.y == y && r.cx == cx && r.cy == cy;
    };
    EXPECT_TRUE(same(z.pad, 763, 481, 147, 171));
    EXPECT_TRUE(same(c.pad, 830, 600, 147, 171));
    for (const PtzPanelPlaces* p : {&z, &c}) {
        EXPECT_TRUE(same(p->preset, 100, 487, 320, 200));
        EXPECT_TRUE(same(p->dome, 827, 548, 54, 171));
    }
    EXPECT_EQ(PtzPanelFormOf(P::Zelkom).alpha, 200);
    EXPECT_EQ(PtzPanelFormOf(P::Client).alpha, 0);
    // The client main window's Pan (0) and Zoom (1).
    using A = PtzModeButtonAction;
    struct Case {
        bool live, right, open;
        int mode, pressed;
        A want;
    } cases[] = {
        {false, true, true, 0, 0, A::Nothing}, {true, false, true, 0, 1, A::Refuse},
        {true, true, false, 0, 1, A::Open},    {true, true, true, 0, 0, A::Close},
        {true, true, true, 0, 1, A::Switch},   {true, true, true, 1, 0, A::Switch},
        {true, true, true, 1, 1, A::Close},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PtzModeButtonOf(k.live, k.right, k.open, k.mode, k.pressed), k.want)
            << k.live << k.right << k.open << k.mode << k.pressed;
}

TEST(PtzClientForm, PadKeysByItsOwnIdsAndModesThroughTheMainWindow) {
    auto host = PtzClientHost();
    auto* pad = new CPtzControlDlg(nullptr, host, -1);
    host->pad = pad;
    pad->SetClientForm(ResProgramModule(), 180);
    ASSERT_TRUE(pad->Create());
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());
    ztest::ShowAndWait(pad);
    EXPECT_EQ(PtzAlphaOf(pad), 180);
    const std::pair<UINT, CWnd*> ids[] = {
        {440, &pad->m_btnUp},    {441, &pad->m_btnDown},      {442, &pad->m_btnLeft},
        {443, &pad->m_btnRight}, {444, &pad->m_btnPan},       {445, &pad->m_btnZoom},
        {446, &pad->m_btnClose}, {447, &pad->m_btnPresetPan}, {448, &pad->m_btnPresetZoom},
    };
    for (const auto& [id, w] : ids) EXPECT_EQ(pad->GetDlgItem(static_cast<int>(id)), w) << id;
    pad->EnableKeys(kPtzDirectionKeys | kPtzPresetKeys, true);
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnUp.IsButtonEnabled(); }));
    // Without a slot the keys still reach the client's main window: action in wParam, key in lParam.
    for (auto [key, code] : {std::pair{&pad->m_btnUp, 0}, {&pad->m_btnRight, 3}, {&pad->m_btnPresetPan, 4}}) {
        host->padKeys.clear();
        ztest::MousePress(key, CPoint(5, 5));
        ztest::MouseRelease(key, CPoint(5, 5));
        EXPECT_EQ(host->padKeys, (std::vector<PtzMessage>{{0, code}, {1, code}})) << code;
    }
    // No show handling: a running learn sequence does not latch the preset keys when the pad is shown.
    host->facts.learnActive = true;
    pad->ShowWindow(SW_HIDE);
    pad->ShowWindow(SW_SHOW);
    EXPECT_EQ(pad->m_btnPresetPan.m_nState, 0);
    host->facts.learnActive = false;
    // Pan in Pan mode changes nothing; Zoom asks the main window, which switches the pad.
    ztest::MouseClick(&pad->m_btnPan, CPoint(5, 5));
    EXPECT_TRUE(host->calls.empty());
    ztest::MouseClick(&pad->m_btnZoom, CPoint(5, 5));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"main mode 1"}));
    EXPECT_EQ(pad->ZoomMode(), 1);
    EXPECT_TRUE(pad->m_btnPresetZoom.IsWindowVisible());
    EXPECT_FALSE(pad->m_btnPresetPan.IsWindowVisible());
    // X runs the current mode's operation, which closes the pad; its close takes no other panel.
    host->calls.clear();
    ztest::MouseClick(&pad->m_btnClose, CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->padGone; }));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"main mode 1"}));
}

TEST(PtzClientForm, PresetPanelSetHeldByTheConnectionAndDomeMenuForEveryAccount) {
    auto host = PtzClientHost();
    host->facts.family = MF_M7000;  // the Dome Menu key is not gated by the family here
    host->facts.presetRight = false;
    host->facts.setLocked = true;
    auto* p = new CPtzPresetDlg(nullptr, host, -1, 0);
    p->SetClientForm(ResProgramModule(), 120);
    ASSERT_TRUE(p->Create());
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());
    ztest::ShowAndWait(p);
    EXPECT_EQ(PtzAlphaOf(p), 120);
    EXPECT_FALSE(p->m_btnSet.IsButtonEnabled());
    p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PTZP_SET, BN_CLICKED), 0);
    EXPECT_EQ(p->State().action, 1);
    // The lock lifted: the next key shows Set enabled and Set acts (the family-4 right is Zelkom's).
    host->facts.setLocked = false;
    host->facts.family = MF_P6000;
    ztest::MouseClick(&p->m_btnPreset, CPoint(5, 5));
    EXPECT_TRUE(p->m_btnSet.IsButtonEnabled());
    ztest::MouseClick(&p->m_btnSet, CPoint(5, 5));
    EXPECT_EQ(p->State().action, 0);
    for (int d : {3, 0, 0}) ztest::MouseClick(&p->m_btnDigit[d == 0 ? 9 : d - 1], CPoint(5, 5));
    // OK: kind in wParam, the number in lParam; Set closes the panel.
    ztest::MouseClick(&p->m_btnOk, CPoint(5, 5));
    EXPECT_EQ(host->presets, (std::vector<PtzMessage>{{0, 300}}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->presetGone; }));

    // A family-4 account without the preset right still opens the dome menu.
    host->facts.family = MF_M7000;
    host->presetGone = false;
    auto* q = new CPtzPresetDlg(nullptr, host, -1, 0);
    q->SetClientForm(ResProgramModule(), 120);
    ASSERT_TRUE(q->Create());
    ztest::ShowAndWait(q);
    host->calls.clear();
    ztest::MouseClick(&q->m_btnDomeMenu, CPoint(5, 5));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"dome 13", "open dome"}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->presetGone; }));

    auto* d = new CDomeMenuDlg(nullptr, host, -1);
    d->SetClientForm(ResProgramModule(), 90);
    ASSERT_TRUE(d->Create());
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());
    ztest::ShowAndWait(d);
    EXPECT_EQ(PtzAlphaOf(d), 90);
    d->DestroyWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->domeGone; }));
}

}  // namespace
