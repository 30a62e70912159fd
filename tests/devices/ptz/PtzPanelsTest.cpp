// The PTZ pad, preset and dome panels driven by clicks against a fake host: what each key hands the
// main window and the connection, the keys' states, the closing order, and where a dragged panel
// comes to rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "devices/ptz/DomeMenuDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "devices/ptz/PtzPresetDlg.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Stands in for the main window and the connection. It records what a panel asks for and carries
// out almost nothing, so a test reads the outcome from the lists below.
struct PtzPanelsFakeHost final : IPtzHost {
    // Tests change this while a panel is open, and the panel's next click goes by the new values.
    PtzFacts facts;
    // Keeps the order across different kinds of request, which the separate lists can't show. Pad
    // keys are not entered here, only in padKeys.
    std::vector<std::string> calls;
    std::vector<DWORD> padKeys, presets;
    std::vector<WPARAM> wParams;  // of both messages: the panel's slot
    std::vector<int> domeKeys;
    bool domeOpen = false;
    CRect area{0, 0, 1600, 1200}, pad{0, 0, 0, 0};
    // Set to the panel that reported its end and meant for comparing addresses only; the tests
    // don't use the object behind it.
    const IPtzPad* padGone = nullptr;
    const IPtzPresetPanel* presetGone = nullptr;
    const IDomeMenuPanel* domeGone = nullptr;

    PtzFacts Facts() const override { return facts; }
    void SendPadKey(WPARAM w, LPARAM l) override {
        wParams.push_back(w);
        padKeys.push_back(static_cast<DWORD>(l));
    }
    void SendPreset(WPARAM w, LPARAM l) override {
        wParams.push_back(w);
        presets.push_back(static_cast<DWORD>(l));
        calls.push_back("preset");
    }
    void RunMainPtzMode(int) override {}
    // Refuses and records nothing without a connection, so an empty domeKeys means that no command
    // got out, whether or not the panel tried.
    bool SendDomeKey(int sub) override {
        if (!facts.connected) return false;
        domeKeys.push_back(sub);
        calls.push_back("dome " + std::to_string(sub));
        return true;
    }
    // Marks the sequence as running at once, so the facts a panel reads from now on already
    // include it.
    void StartLearn(int n) override {
        facts.learnActive = true;
        calls.push_back("learn " + std::to_string(n));
    }
    void OpenDomeMenuPanel() override { calls.push_back("open dome"); }
    void FocusPad() override { calls.push_back("focus pad"); }
    void ClosePresetPanel() override { calls.push_back("close preset"); }
    void CloseDomeMenuPanel() override { calls.push_back("close dome"); }
    void SetDomeMenuOpen(bool open) override {
        domeOpen = open;
        calls.push_back(open ? "dome flag on" : "dome flag off");
    }
    bool DomeMenuOpen() const override { return domeOpen; }
    void PadGone(const IPtzPad* p) override {
        padGone = p;
        calls.push_back("pad gone");
    }
    void PresetPanelGone(const IPtzPresetPanel* p) override { presetGone = p; }
    void DomeMenuPanelGone(const IDomeMenuPanel* p) override { domeGone = p; }
    CRect VideoArea() const override { return area; }
    CRect PadRect() const override { return pad; }
};

// The usual starting point: a connected, newer recorder with the pad open. The tests alter single
// facts after this, some of them in the middle of a run.
std::shared_ptr<PtzPanelsFakeHost> PtzNewHost(int generation = 1, int family = MF_P6000) {
    auto h = std::make_shared<PtzPanelsFakeHost>();
    h->facts.connected = true;
    h->facts.generation = generation;
    h->facts.family = family;
    h->facts.padOpen = true;
    h->facts.ptzChannel = 2;
    return h;
}

void PtzHold(CWnd* key) {
    ztest::MousePress(key, CPoint(5, 5));
    ztest::MouseRelease(key, CPoint(5, 5));
}

TEST(PtzPad, DirectionKeysWaitForTheConnectionThenSendPressAndRelease) {
    auto host = PtzNewHost();
    auto* pad = new CPtzControlDlg(nullptr, host, 0);
    ASSERT_TRUE(pad->Create());
    ztest::ShowAndWait(pad);
    // Disabled until the connection enables them: a press and release send nothing.
    PtzHold(&pad->m_btnLeft);
    EXPECT_TRUE(host->padKeys.empty());
    // Takes effect through the message loop, so the test pumps until a key reports itself enabled.
    pad->EnableKeys(kPtzDirectionKeys | kPtzPresetKeys, true);
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnLeft.IsButtonEnabled(); }));
    // The low byte numbers the keys: Up 0, Down 1, Left 2, Right 3, preset 4. A release repeats
    // the value with 0x100 added, so Left gives 0x00040002 and then 0x00040102.
    struct Case {
        CSkinButton* key;
        DWORD press;
    } cases[] = {
        {&pad->m_btnUp, 0x00040000},    {&pad->m_btnDown, 0x00040001},      {&pad->m_btnLeft, 0x00040002},
        {&pad->m_btnRight, 0x00040003}, {&pad->m_btnPresetPan, 0x00040004},
    };
    for (const Case& c : cases) {
        host->padKeys.clear();
        PtzHold(c.key);
        ASSERT_EQ(host->padKeys.size(), 2u);
        EXPECT_EQ(host->padKeys[0], c.press);
        EXPECT_EQ(host->padKeys[1], c.press | 0x100);
    }
    // Zoom mode shows the other preset key and reports itself for the next move.
    ztest::MouseClick(&pad->m_btnZoom, CPoint(5, 5));
    EXPECT_EQ(pad->ZoomMode(), 1);
    EXPECT_EQ(pad->m_btnZoom.m_nState, 1);
    EXPECT_EQ(pad->m_btnPan.m_nState, 0);
    EXPECT_FALSE(pad->m_btnPresetPan.IsWindowVisible());
    EXPECT_TRUE(pad->m_btnPresetZoom.IsWindowVisible());
    host->padKeys.clear();
    PtzHold(&pad->m_btnPresetZoom);
    ASSERT_EQ(host->padKeys.size(), 2u);
    // The zoom mode's preset key sends the same number 4 as the pan mode's, so the receiver need
    // not tell the two apart.
    EXPECT_EQ(host->padKeys[0], 0x00040004u);
    // A gone connection takes no key.
    host->facts.connected = false;
    host->padKeys.clear();
    PtzHold(&pad->m_btnUp);
    EXPECT_TRUE(host->padKeys.empty());
    // The latched look the connection asks for during a learn sequence.
    pad->SetPresetKeysState(4);
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnPresetZoom.m_nState == 4; }));
    EXPECT_EQ(pad->m_btnPresetPan.m_nState, 4);
    // X: the preset panel (and a learn sequence) first, then the dome panel, then the pad.
    host->calls.clear();
    // The address is saved before the click, so the comparison doesn't depend on the pad still
    // being there.
    const IPtzPad* self = pad;
    ztest::MouseClick(&pad->m_btnClose, CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->padGone == self; }));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"close preset", "close dome", "pad gone"}));
}

TEST(PtzPad, CloseFromTheConnectionPostsAndKeepsTheOrder) {
    auto host = PtzNewHost();
    auto* pad = new CPtzControlDlg(nullptr, host, 0);
    ASSERT_TRUE(pad->Create());
    const IPtzPad* self = pad;
    pad->Close();
    EXPECT_EQ(host->padGone, nullptr);  // posted, not done under the caller's lock
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->padGone == self; }));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"close preset", "close dome", "pad gone"}));
}

// Types the digits by their values and returns the number the panel then holds. The key for 0 is
// at index 9, and digit d from 1 to 9 is at d - 1.
int PtzClickDigits(CPtzPresetDlg* p, std::initializer_list<int> digits) {
    for (int d : digits) ztest::MouseClick(&p->m_btnDigit[d == 0 ? 9 : d - 1], CPoint(5, 5));
    return p->State().number;
}

TEST(PtzPresetPanel, NumberEntryAndOkByClicks) {
    auto host = PtzNewHost(1, MF_P6000);
    auto* p = new CPtzPresetDlg(nullptr, host, 0, 0);
    ASSERT_TRUE(p->Create());
    ztest::ShowAndWait(p);
    EXPECT_EQ(p->State(), (PtzPresetPanelState{0, 1, 0}));
    EXPECT_EQ(p->m_btnPreset.m_nState, 1);
    EXPECT_EQ(p->m_btnCall.m_nState, 1);
    // The field keeps the last three digits: the fourth pushes out the first, so 1, 2, 3, 4 leaves
    // 234.
    EXPECT_EQ(PtzClickDigits(p, {1, 2, 3, 4}), 234);
    // OK with no number does nothing; Call 12 on a newer P6000 stays open with an empty field.
    ztest::MouseClick(&p->m_btnCall, CPoint(5, 5));
    ztest::MouseClick(&p->m_btnOk, CPoint(5, 5));
    EXPECT_TRUE(host->presets.empty());
    EXPECT_EQ(PtzClickDigits(p, {1, 2}), 12);
    ztest::MouseClick(&p->m_btnOk, CPoint(5, 5));
    ASSERT_EQ(host->presets.size(), 1u);
    // The lower half holds the number, 12 = 0x0C; the 1 in the upper half matches the action the
    // panel started with.
    EXPECT_EQ(host->presets[0], 0x0001000Cu);
    EXPECT_EQ(p->State().number, 0);
    EXPECT_TRUE(p->IsWindowVisible());
    // Tour: 2 then 4 gives 4; Learn: 7 then 8 gives 8 and the key 0 is hidden.
    ztest::MouseClick(&p->m_btnTour, CPoint(5, 5));
    // Tour and Learn take a single digit, so a second one replaces the first instead of making 24.
    EXPECT_EQ(PtzClickDigits(p, {2, 4}), 4);
    ztest::MouseClick(&p->m_btnLearn, CPoint(5, 5));
    EXPECT_FALSE(p->m_btnDigit[9].IsWindowVisible());
    EXPECT_FALSE(p->m_btnTour.IsWindowVisible());
    EXPECT_EQ(PtzClickDigits(p, {7, 8}), 8);
    // Learn, Set, 3, OK: the connection holds the sequence before the preset goes, and the panel closes.
    ztest::MouseClick(&p->m_btnSet, CPoint(5, 5));
    PtzClickDigits(p, {3});
    // The call made earlier left its own entry, which would spoil the exact comparison below.
    host->calls.clear();
    const IPtzPresetPanel* self = p;
    ztest::MouseClick(&p->m_btnOk, CPoint(5, 5));
    // The order matters: the host must know of the sequence by the time the preset command reaches
    // it.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"learn 3", "preset"}));
    EXPECT_EQ(host->presets.back(), 0x00020003u);
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->presetGone == self; }));
}

TEST(PtzPresetPanel, SetAndDomeMenuNeedThePresetRightOnFamily4) {
    auto host = PtzNewHost(1, MF_M7000);
    host->facts.presetRight = false;
    auto* p = new CPtzPresetDlg(nullptr, host, 0, 0);
    ASSERT_TRUE(p->Create());
    ztest::ShowAndWait(p);
    ztest::MouseClick(&p->m_btnSet, CPoint(5, 5));
    EXPECT_EQ(p->State().action, 1);
    ztest::MouseClick(&p->m_btnDomeMenu, CPoint(5, 5));
    EXPECT_TRUE(host->domeKeys.empty());
    EXPECT_TRUE(p->IsWindowVisible());
    // With the right, Dome Menu sends 13, closes the panel and opens the dome panel.
    host->facts.presetRight = true;
    const IPtzPresetPanel* self = p;
    ztest::MouseClick(&p->m_btnDomeMenu, CPoint(5, 5));
    // The exact list also shows that the refused clicks above asked the host for nothing. The
    // command goes out first, then the mark is set, and the new panel opens last.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"dome 13", "dome flag on", "open dome"}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->presetGone == self; }));
}

TEST(PtzPresetPanel, GoneConnectionSendsNothingButOkStillCloses) {
    auto host = PtzNewHost();
    host->facts.connected = false;
    auto* p = new CPtzPresetDlg(nullptr, host, 0, 0);
    ASSERT_TRUE(p->Create());
    ztest::ShowAndWait(p);
    PtzClickDigits(p, {5});
    // Without a connection the dome command can't be sent, so the panel must stay open; the OK
    // after it still needs it.
    ztest::MouseClick(&p->m_btnDomeMenu, CPoint(5, 5));
    const IPtzPresetPanel* self = p;
    ztest::MouseClick(&p->m_btnOk, CPoint(5, 5));
    EXPECT_TRUE(host->presets.empty());
    EXPECT_TRUE(host->domeKeys.empty());
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->presetGone == self; }));
}

TEST(DomeMenuPanel, KeysSendTheirSubCommandsAndXLeaves) {
    auto host = PtzNewHost();
    host->facts.padZoomMode = 1;
    auto* d = new CDomeMenuDlg(nullptr, host, 0);
    ASSERT_TRUE(d->Create());
    ztest::ShowAndWait(d);
    ztest::MouseClick(&d->m_btnSel, CPoint(5, 5));
    ztest::MouseClick(&d->m_btnPrev, CPoint(5, 5));
    const IDomeMenuPanel* self = d;
    ztest::MouseClick(&d->m_btnClose, CPoint(5, 5));
    // The pad gets the focus once, ahead of the first command, although three keys are clicked. X
    // sends 16 before it clears the mark.
    EXPECT_EQ(host->calls,
              (std::vector<std::string>{"focus pad", "dome 14", "dome 15", "dome 16", "dome flag off"}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->domeGone == self; }));
}

TEST(DomeMenuPanel, XClosesWithoutAConnection) {
    auto host = PtzNewHost();
    host->facts.connected = false;
    auto* d = new CDomeMenuDlg(nullptr, host, 0);
    ASSERT_TRUE(d->Create());
    const IDomeMenuPanel* self = d;
    ztest::MouseClick(&d->m_btnClose, CPoint(5, 5));
    // Leaving must work even when the command can't be sent, or the panel would be stuck on the
    // screen after the connection is lost.
    EXPECT_TRUE(host->domeKeys.empty());
    ASSERT_TRUE(ztest::PumpUntil([&] { return host->domeGone == self; }));
}

TEST(PtzPanels, MovesSnapToTheAreaAndTheDomePanelToThePad) {
    auto host = PtzNewHost();
    host->area = CRect(100, 50, 900, 650);
    auto* pad = new CPtzControlDlg(nullptr, host, 0);
    ASSERT_TRUE(pad->Create());
    // 19 pixels from the area's left and top edges, near enough for the pad to be drawn to the
    // corner at 100, 50.
    pad->MoveWindow(119, 69, 147, 171);
    CRect rc;
    pad->GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(100, 50));
    pad->MoveWindow(2000, 2000, 147, 171);
    pad->GetWindowRect(&rc);
    // Far outside, the pad is brought back to the lower right corner: 900 - 147 = 753 and 650 -
    // 171 = 479.
    EXPECT_EQ(rc.TopLeft(), CPoint(753, 479));
    host->pad = CRect(500, 300, 647, 471);
    auto* d = new CDomeMenuDlg(nullptr, host, 0);
    ASSERT_TRUE(d->Create());
    // Left of the pad with a gap of 19 pixels and 20 too low. The panel closes the gap, 500 - 54 =
    // 446, and takes the pad's top, 300.
    d->MoveWindow(500 - 54 - 19, 320, 54, 171);
    d->GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(446, 300));
    // Dropped on top of the pad, the panel moves out to its right edge, 500 + 147 = 647, again
    // level with its top.
    d->MoveWindow(600, 310, 54, 171);
    d->GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(647, 300));
    pad->DestroyWindow();
    d->DestroyWindow();
}

TEST(PtzPanels, PadShowsItsPicturesAtTheirPlaces) {
    auto host = PtzNewHost();
    auto* pad = new CPtzControlDlg(nullptr, host, 0);
    ASSERT_TRUE(pad->Create());
    ztest::ShowAndWait(pad);
    CRect rc;
    pad->m_btnPan.GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates; they are turned into the pad's own, so the expected
    // places don't depend on where the pad opened.
    pad->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(5, 6, 46, 47));
    pad->m_btnPresetPan.GetWindowRect(&rc);
    pad->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(52, 78, 96, 122));
    const QImage img = ztest::RenderWindow(pad);
    EXPECT_EQ(img.width(), 147);
    EXPECT_EQ(img.height(), 171);
    // Saving doesn't create folders, so the directory has to exist first; one left from an earlier
    // run is no error.
    std::filesystem::create_directories(ztest::BinaryDir() / "screens");
    EXPECT_TRUE(img.save((ztest::BinaryDir() / "screens" / "ptz_pad.png").string().c_str()));
    pad->DestroyWindow();
}

}  // namespace
