// The Spot Setting and its ETC. sub-page, the ETC. pages of families 2 and 3 and the Smart page: the
// dwell grouping, the Duration tab and the mode rows by mode, family and channel count worked out by
// hand; and real clicks on tabs, mode and event buttons, sliders and pickers, with values outside
// their lists kept until a pick.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupEtcPage.h"
#include "setup/display_system/SetupSmartPage.h"
#include "setup/display_system/SetupSpotEtcPage.h"
#include "setup/display_system/SetupSpotSettingPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Modes 1 and 2 overwrite the dwell of a group with the value of its first camera; modes 0, 3 and
// 6 must leave the sixteen values alone. Groups are four cameras in mode 1 and eight in mode 2, so
// camera 6 ends with camera 4's 20 in mode 1 and camera 0's 0 in mode 2.
TEST(SpotGrouping, NewModeGivesEachGroupItsLeadersDwell) {
    using V = std::vector<int>;
    const struct {
        int mode;
        V dwell;
    } cases[] = {
        {0, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75}},
        {1, {0, 0, 0, 0, 20, 20, 20, 20, 40, 40, 40, 40, 60, 60, 60, 60}},
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 40, 40, 40, 40, 40, 40, 40, 40}},
        {3, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75}},
        {6, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        DvrDB db;
        // Every camera starts with a different value, so the number found afterwards tells which
        // camera it was copied from.
        for (int i = 0; i < 16; ++i) db.Set(db::spot_dwell, i, static_cast<std::uint8_t>(5 * i));
        const std::vector<BYTE> before(db.Bytes(), db.Bytes() + db.Size());
        ApplySpotGrouping(db, c.mode);
        V got;
        // The raw bytes are read instead of going through Get, which also pins the field to
        // offsets 604 to 619.
        for (int i = 0; i < 16; ++i) got.push_back(db.Bytes()[604 + i]);
        EXPECT_EQ(got, c.dwell);
        // Grouping may write nothing outside the sixteen dwell bytes.
        for (std::size_t i = 0; i < before.size(); ++i)
            if (i < 604 || i >= 620) {
                ASSERT_EQ(before[i], db.Bytes()[i]) << "byte " << i;
            }
    }
}

TEST(SpotGrouping, SliderTargetsByModeTicksAndChannels) {
    using V = std::vector<int>;
    // Turns row numbers into the tick mask, bit r for row r: {3, 5, 9} gives 8 + 32 + 512 = 552.
    // Row numbers must stay below the bit width of unsigned.
    auto mask = [](V rows) {
        unsigned m = 0;
        for (int r : rows) m |= 1u << r;
        return m;
    };
    // In mode 0 the ticked rows follow the moved slider if its own row is ticked; otherwise it
    // moves alone. In modes 1 and 2 the moved row's whole group is always a target, and other
    // ticked groups join it when the moved group is ticked too. Rows at or past the channel count
    // n drop out, as row 6 does with 4 channels.
    const struct {
        const char* name;
        int mode, moved;
        unsigned ticked;
        int n;
        V targets;
    } cases[] = {
        {"mode 0, 3 5 9 ticked", 0, 3, mask({3, 5, 9}), 16, {3, 5, 9}},
        {"mode 0, 3 unticked", 0, 3, mask({5, 9}), 16, {3}},
        {"mode 0, ticked past the channels", 0, 1, mask({1, 6}), 4, {1}},
        {"mode 1, group alone", 1, 4, 0, 16, {4, 5, 6, 7}},
        {"mode 1, two groups ticked",
         1,
         0,
         mask({0, 1, 2, 3, 12, 13, 14, 15}),
         16,
         {0, 1, 2, 3, 12, 13, 14, 15}},
        {"mode 1, 8 channels", 1, 4, mask({4, 5, 6, 7, 8}), 8, {4, 5, 6, 7}},
        {"mode 2", 2, 8, 0, 16, {8, 9, 10, 11, 12, 13, 14, 15}},
        {"mode 3 has no dwell", 3, 0, mask({0, 1}), 16, {}},
        {"mode 5 has no dwell", 5, 0, 0, 16, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpotDwellTargets(c.mode, c.moved, c.ticked, c.n), c.targets);
    }
    EXPECT_STREQ(SpotDwellText(240).c_str(), "240 s");
}

TEST(SpotLayout, DurationTabByModeAndChannels) {
    // A row is shown for each group leader, and a mode that needs more channels than the unit has
    // shows none. Background 0 goes with an empty list, 1 with single cameras, 2 with groups of
    // four and 3 with groups of eight.
    const struct {
        const char* name;
        int mode, n, background;
        std::vector<int> shown;
    } cases[] = {
        {"mode 0", 0, 16, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"mode 0, 4 channels", 0, 4, 1, {0, 1, 2, 3}},
        {"mode 1, 4 channels: nothing", 1, 4, 0, {}},
        {"mode 1, 8 channels", 1, 8, 2, {0, 4}},
        {"mode 1", 1, 16, 2, {0, 4, 8, 12}},
        {"mode 2, 8 channels: nothing", 2, 8, 0, {}},
        {"mode 2", 2, 16, 3, {0, 8}},
        {"mode 3: never", 3, 16, 0, {}},
        {"mode 4: never", 4, 16, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpotDurationLayout l = ComputeSpotDurationLayout(c.mode, c.n);
        EXPECT_EQ(l.background, c.background);
        std::vector<int> shown;
        // Rows are indexed by camera, not by their line on the page, so mode 1 fills entries 0, 4,
        // 8 and 12 and leaves the others hidden.
        for (int i = 0; i < 16; ++i)
            if (l.rows[static_cast<std::size_t>(i)].shown) shown.push_back(i);
        EXPECT_EQ(shown, c.shown);
    }
    const SpotDurationLayout m0 = ComputeSpotDurationLayout(0, 16);
    // CRect takes left, top, right, bottom: the box is 15 by 15 pixels, the slider 190 by 9 and
    // the text 72 by 14. The other modes move these down the page but keep the columns.
    EXPECT_EQ(m0.rows[3].check, CRect(6, 99, 21, 114));
    EXPECT_EQ(m0.rows[3].slider, CRect(103, 102, 293, 111));
    EXPECT_EQ(m0.rows[3].text, CRect(315, 100, 387, 114));
    EXPECT_EQ(m0.rows[3].textId, 812u);
    const SpotDurationLayout m1 = ComputeSpotDurationLayout(1, 16);
    EXPECT_EQ(m1.rows[4].check, CRect(6, 157, 21, 172));
    EXPECT_EQ(m1.rows[4].slider, CRect(103, 159, 293, 168));
    EXPECT_EQ(m1.rows[12].textId, 828u);
    const SpotDurationLayout m2 = ComputeSpotDurationLayout(2, 16);
    EXPECT_EQ(m2.rows[8].check, CRect(6, 295, 21, 310));
    EXPECT_EQ(m2.rows[8].text, CRect(315, 295, 387, 309));
    EXPECT_EQ(m2.rows[8].textId, 830u);
}

TEST(SpotLayout, ModeRowsByFamilyAndChannels) {
    using B = std::array<bool, kSpotModes>;
    // With all seven modes shown, the last row sits at 167. Family 3 hides modes 4 and 6 and
    // closes the gap: mode 5 becomes the fifth line, two lines of 23 pixels higher, at 167 - 46 =
    // 121.
    const SpotModeLayout k = ComputeSpotModeLayout(MF_K7000, 16);
    EXPECT_EQ(k.shown, (B{true, true, true, true, true, true, true}));
    EXPECT_EQ(k.y[6], 167);
    const SpotModeLayout p6 = ComputeSpotModeLayout(MF_P6000, 16);
    EXPECT_EQ(p6.shown, (B{true, true, true, true, false, true, false}));
    EXPECT_EQ(p6.y[5], 121);
    // Too few channels disable a mode's buttons rather than hide them: 4 channels rule out modes 2
    // and 3, 8 channels rule out mode 3 alone. Modes 4 to 6 stay enabled in both cases.
    EXPECT_EQ(ComputeSpotModeLayout(MF_K7000, 4).enabled, (B{true, true, false, false, true, true, true}));
    EXPECT_EQ(ComputeSpotModeLayout(MF_P7000, 8).enabled, (B{true, true, true, false, true, true, true}));
}

TEST(EtcLayout, ConditionalRowsOfTheFamily3Page) {
    // Captions 790 and 792 are present in every case. The RS485 row (794) needs a connection, no
    // serial port flag and version 5.0 or later; the alarm server row (796) needs a connection,
    // its flag and version 4.7 or later. Lines are 23 pixels apart and close up, so 796 stands at
    // 54 without the RS485 row and at 77 below it.
    const struct {
        const char* name;
        bool connected;
        BYTE hello14, serial, alarm;
        DbVersion v;
        EtcRowFlags flags;
        std::vector<UINT> captions;
        std::vector<int> ys;
    } cases[] = {
        {"5.0, RS485 port", true, 5, 0, 0, {5, 0}, {true, false}, {790, 792, 794}, {8, 31, 54}},
        {"4.7, alarm server on the third line",
         true,
         0,
         0,
         1,
         {4, 7},
         {false, true},
         {790, 792, 796},
         {8, 31, 54}},
        {"5.1, both", true, 5, 0, 1, {5, 1}, {true, true}, {790, 792, 794, 796}, {8, 31, 54, 77}},
        {"4.6 alarm server too old", true, 0, 0, 1, {4, 6}, {false, false}, {790, 792}, {8, 31}},
        {"serial port flag", true, 5, 1, 0, {5, 0}, {false, false}, {790, 792}, {8, 31}},
        {"4.9 no RS485 below 5", true, 5, 0, 0, {4, 9}, {false, false}, {790, 792}, {8, 31}},
        {"no connection", false, 5, 0, 1, {5, 0}, {false, false}, {790, 792}, {8, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFacts f;
        f.connected = c.connected;
        f.hello14 = c.hello14;
        f.serialPort = c.serial;
        f.alarmServer = c.alarm;
        const EtcRowFlags flags = ComputeEtcRowFlags(c.connected, f, c.v);
        EXPECT_EQ(flags, c.flags);
        std::vector<UINT> captions;
        std::vector<int> ys;
        for (const SetupRow& r : EtcRowsP6000(flags)) {
            captions.push_back(r.captionId);
            ys.push_back(r.y);
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(ys, c.ys);
        EXPECT_EQ(EtcRowBars(static_cast<int>(ys.size())).size(), ys.size());
    }
    EXPECT_EQ(EtcRowsP7000().size(), 1u);
    // Each bar starts 3 pixels above the text line it belongs to: 5, 28 and 51 against 8, 31 and
    // 54.
    EXPECT_EQ(EtcRowBars(3), (std::vector<int>{5, 28, 51}));
    // Zero means no limit and is shown as a word; other values are padded to two digits.
    EXPECT_STREQ(SmartTempText(0).c_str(), "None");
    EXPECT_STREQ(SmartTempText(7).c_str(), "07 (C)");
    EXPECT_STREQ(SmartTempText(99).c_str(), "99 (C)");
}

// Holds one open setup dialog with the host and record it works on. The dialog edits db directly,
// so a test reads the effect of a click from db. Members are destroyed in reverse order, so dlg
// has to stay last: it goes before the host and record it was given.
struct SpotEtcWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    SpotEtcWindow(int product, BYTE major, BYTE minor, int channels = 16) {
        host.facts = Connected(product, channels);
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
    }
    ~SpotEtcWindow() {
        // The window is closed while host, db and the dialog object still exist; the IsWindow test
        // covers a dialog that was never created.
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Facts and record values that a page should show when it opens must be set before this call.
    // True means that some page is showing, not that it is the wanted one, so callers check the
    // type through Page.
    bool Open(SetupSwitch sw) {
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        // The pages are registered before Create, and ShowPage comes after the window exists.
        InstallDisplaySystemPages(*dlg);
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(sw);
        return dlg->CurrentPage() != nullptr;
    }
    template <class T>
    T* Page() {
        // Gives null when the current page has another type, which the tests use both to wait for
        // a page change and to prove that a page is absent.
        return dynamic_cast<T*>(dlg->CurrentPage());
    }
    // The first click opens the list and the second takes the entry at the zero-based index. A
    // failed ASSERT here leaves this helper alone; the calling test carries on and fails at its
    // later checks.
    void Pick(CSetupCell* cell, int index) {
        ASSERT_TRUE(cell);
        ztest::MouseClick(cell, CPoint(20, 7));
        ASSERT_TRUE(dlg->m_pListPopup);
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
    // A full copy of the record, so that comparing two of them shows any byte a click changed by
    // mistake.
    std::vector<BYTE> Bytes() const { return {db.Bytes(), db.Bytes() + db.Size()}; }
};

void SaveSpotEtcShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    // The pictures are for looking at: no test compares them, and the result of save is ignored.
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

std::string CellText(CWnd* w) {
    CString s;
    // A null window gives the same empty text as a cell with no matching entry.
    if (w) w->GetWindowText(s);
    return s.c_str();
}

void ClickButton(CWnd& b) {
    ztest::MouseClick(&b, CPoint(50, 8));
}

TEST(SpotSettingPage, ModeTabButtonsAndGrouping) {
    SpotEtcWindow w(0, 3, 14);
    // Distinct values make the grouping visible once mode 1 is pressed.
    for (int i = 0; i < 16; ++i) w.db.Set(db::spot_dwell, i, static_cast<std::uint8_t>(5 * i));
    w.db.Set(db::spot_mode, BYTE(0));
    ASSERT_TRUE(w.Open(SetupSwitch::SpotSetting));
    auto* p = w.Page<CSetupSpotSettingPage>();
    ASSERT_TRUE(p);
    SaveSpotEtcShot(w.dlg.get(), "setup_spot_mode.png");
    EXPECT_EQ(p->Tab(), 0);
    // A state of 1 means the button is latched. Each mode has an On and an Off button, and the
    // pair mirrors whether the record holds that mode.
    EXPECT_EQ(p->m_btnModeOn[0].m_nState, 1);
    EXPECT_TRUE(p->m_rowLabel[0].IsWindowVisible());
    EXPECT_FALSE(p->m_btnEtc.IsWindowVisible());
    EXPECT_FALSE(p->m_check[0].IsWindowVisible());
    // An "Off" button chooses nothing.
    const std::vector<BYTE> before = w.Bytes();
    ClickButton(p->m_btnModeOff[2]);
    EXPECT_EQ(w.Bytes(), before);
    EXPECT_EQ(p->m_btnModeOn[0].m_nState, 1);
    // Quads: each group takes its leader's dwell at once.
    ClickButton(p->m_btnModeOn[1]);
    EXPECT_EQ(w.db.Get(db::spot_mode), 1);
    EXPECT_EQ(p->m_btnModeOn[1].m_nState, 1);
    EXPECT_EQ(p->m_btnModeOff[0].m_nState, 1);
    // Integer division finds the leader: for camera 6, 6 / 4 * 4 = 4, so its dwell becomes 20.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(w.db.Get(db::spot_dwell, i), 5 * (i / 4 * 4)) << i;
    EXPECT_TRUE(p->m_btnTab[1].IsWindowVisible());
    EXPECT_FALSE(p->m_btnTab[2].IsWindowVisible());
    // An event mode trades the Duration tab for the event tab.
    ClickButton(p->m_btnModeOn[5]);
    EXPECT_EQ(w.db.Get(db::spot_mode), 5);
    EXPECT_FALSE(p->m_btnTab[1].IsWindowVisible());
    EXPECT_TRUE(p->m_btnTab[2].IsWindowVisible());
}

TEST(SpotSettingPage, DurationSlidersFollowTickedRowsAndGroups) {
    SpotEtcWindow w(0, 3, 14);
    w.db.Set(db::spot_mode, BYTE(0));
    w.db.Set(db::spot_dwell, 7, BYTE(250));  // past the slider: shown at 240, kept
    ASSERT_TRUE(w.Open(SetupSwitch::SpotSetting));
    auto* p = w.Page<CSetupSpotSettingPage>();
    ASSERT_TRUE(p);
    ztest::MouseClick(&p->m_btnTab[1], CPoint(100, 12));
    EXPECT_EQ(p->Tab(), 1);
    EXPECT_EQ(p->BackgroundIndex(), 1);
    SaveSpotEtcShot(w.dlg.get(), "setup_spot_duration.png");
    EXPECT_TRUE(p->m_slider[15].IsWindowVisible());
    // The text shows the slider's limit while the record still holds 250; opening the tab must not
    // write the clamped value back.
    EXPECT_EQ(CellText(&p->m_dwellText[7]), "240 s");
    EXPECT_EQ(w.db.Get(db::spot_dwell, 7), 250);
    for (int c : {3, 5, 9}) ztest::MouseClick(&p->m_check[static_cast<std::size_t>(c)], CPoint(7, 7));
    ztest::MouseClick(&p->m_slider[3], CPoint(150, 4));
    // The position is read back rather than worked out from the pixel, so the checks hold for
    // whatever step the click lands on.
    const int pos = p->m_slider[3].m_nPos;
    // At position 0 the expected dwell would equal the starting 0, and the checks below would
    // prove nothing.
    ASSERT_GT(pos, 0);
    for (int c : {3, 5, 9}) {
        // One slider step is 5 seconds. The other ticked rows must follow in the record, in their
        // slider and in their text.
        EXPECT_EQ(w.db.Get(db::spot_dwell, c), 5 * pos) << c;
        EXPECT_EQ(p->m_slider[static_cast<std::size_t>(c)].m_nPos, pos);
        EXPECT_EQ(CellText(&p->m_dwellText[static_cast<std::size_t>(c)]), std::to_string(5 * pos) + " s");
    }
    EXPECT_EQ(w.db.Get(db::spot_dwell, 4), 0);
    EXPECT_EQ(w.db.Get(db::spot_dwell, 7), 250);
    // Box 3 unticked: only camera 3 moves.
    ztest::MouseClick(&p->m_check[3], CPoint(7, 7));
    ztest::MouseClick(&p->m_slider[3], CPoint(10, 4));
    EXPECT_EQ(w.db.Get(db::spot_dwell, 3), 5 * p->m_slider[3].m_nPos);
    EXPECT_EQ(w.db.Get(db::spot_dwell, 5), 5 * pos);
    // Quads: a ticked leader's box ticks its group, and a ticked group follows another's slider.
    ztest::MouseClick(&p->m_btnTab[0], CPoint(100, 12));
    // Grouping resets everything here: leaders 0, 4, 8 and 12 still hold 0, so the values of
    // cameras 3, 5 and 9 and the 250 of camera 7 are all replaced by 0. The check over sixteen
    // cameras below relies on this.
    ClickButton(p->m_btnModeOn[1]);
    ztest::MouseClick(&p->m_btnTab[1], CPoint(100, 12));
    EXPECT_EQ(p->BackgroundIndex(), 2);
    SaveSpotEtcShot(w.dlg.get(), "setup_spot_duration_quad.png");
    EXPECT_FALSE(p->m_slider[1].IsWindowVisible());
    EXPECT_TRUE(p->m_slider[4].IsWindowVisible());
    ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
    ztest::MouseClick(&p->m_check[8], CPoint(7, 7));
    // Box 3 belongs to a row with no slider of its own in this mode, yet it must carry the tick of
    // leader 0.
    EXPECT_EQ(p->m_check[3].GetCheck(), BST_CHECKED);
    ztest::MouseClick(&p->m_slider[0], CPoint(170, 4));
    const int quad = p->m_slider[0].m_nPos;
    ASSERT_GT(quad, 0);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(w.db.Get(db::spot_dwell, c), c < 4 || (c >= 8 && c < 12) ? 5 * quad : 0) << c;
    EXPECT_EQ(p->m_slider[8].m_nPos, quad);
    // The group texts are indexed by group, not by camera: entry 2 belongs to leader 8.
    EXPECT_EQ(CellText(&p->m_quadText[2]), std::to_string(5 * quad) + " s");
    // The top of the slider stores 240 s.
    p->OnDwellSlider(4, kSpotDwellSteps);
    // Camera 7 is a follower of the moved leader 4, so this also proves that the group was
    // written. 240 is 48 steps of 5 seconds and still fits the one-byte field.
    EXPECT_EQ(w.db.Get(db::spot_dwell, 7), 240);
    EXPECT_EQ(CellText(&p->m_quadText[1]), "240 s");
    // Nine-way: the two groups of 8, their leaders' sliders only.
    ztest::MouseClick(&p->m_btnTab[0], CPoint(100, 12));
    // The mode buttons are on the first tab, so each change of mode goes back there before the
    // Duration tab is opened again.
    ClickButton(p->m_btnModeOn[2]);
    ztest::MouseClick(&p->m_btnTab[1], CPoint(100, 12));
    EXPECT_EQ(p->BackgroundIndex(), 3);
    SaveSpotEtcShot(w.dlg.get(), "setup_spot_duration_nine.png");
    EXPECT_TRUE(p->m_slider[8].IsWindowVisible());
    EXPECT_FALSE(p->m_slider[4].IsWindowVisible());
    EXPECT_TRUE(p->m_nineText[1].IsWindowVisible());
    EXPECT_FALSE(p->m_quadText[1].IsWindowVisible());
    // Sixteen-way has no dwell: the Duration tab leaves the page as it is.
    ztest::MouseClick(&p->m_btnTab[0], CPoint(100, 12));
    ClickButton(p->m_btnModeOn[3]);
    ztest::MouseClick(&p->m_btnTab[1], CPoint(100, 12));
    // Index 0 is the background of the mode tab, so the click has not switched pages.
    EXPECT_EQ(p->BackgroundIndex(), 0);
    EXPECT_TRUE(p->m_btnModeOn[3].IsWindowVisible());
    EXPECT_FALSE(p->m_slider[0].IsWindowVisible());
}

TEST(SpotSettingPage, EventTabAndChannelCounts) {
    SpotEtcWindow w(0, 3, 14, 8);
    w.db.Set(db::spot_mode, BYTE(4));
    w.db.Set(db::spot_event, 1, BYTE(9));  // not 1: shows Off, kept until pressed
    ASSERT_TRUE(w.Open(SetupSwitch::SpotSetting));
    auto* p = w.Page<CSetupSpotSettingPage>();
    ASSERT_TRUE(p);
    // With 8 channels the sixteen-way mode cannot be pressed, while the nine-way one can; box 8 is
    // the first past the last camera.
    EXPECT_FALSE(p->m_btnModeOn[3].IsWindowEnabled());
    EXPECT_TRUE(p->m_btnModeOn[2].IsWindowEnabled());
    EXPECT_FALSE(p->m_check[8].IsWindowEnabled());
    ztest::MouseClick(&p->m_btnTab[2], CPoint(100, 12));
    EXPECT_EQ(p->Tab(), 2);
    SaveSpotEtcShot(w.dlg.get(), "setup_spot_event.png");
    EXPECT_TRUE(p->m_btnEventOn[7].IsWindowVisible());
    EXPECT_FALSE(p->m_btnEventOn[8].IsWindowVisible());
    EXPECT_EQ(p->m_btnEventOff[1].m_nState, 1);
    ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
    ztest::MouseClick(&p->m_check[2], CPoint(7, 7));
    ClickButton(p->m_btnEventOn[0]);
    // Button 0 is ticked, so ticked camera 2 follows it. Camera 1 is unticked and keeps its odd 9.
    EXPECT_EQ(w.db.Get(db::spot_event, 0), 1);
    EXPECT_EQ(w.db.Get(db::spot_event, 2), 1);
    EXPECT_EQ(w.db.Get(db::spot_event, 1), 9);
    ClickButton(p->m_btnEventOff[1]);  // unticked: itself only
    EXPECT_EQ(w.db.Get(db::spot_event, 1), 0);
    EXPECT_EQ(w.db.Get(db::spot_event, 0), 1);
    // Select-all ticks the eight existing cameras, so the Off button of camera 3 then clears them
    // all; box 8 must stay unticked.
    ztest::MouseClick(&p->m_btnSelectAll, CPoint(10, 10));
    ClickButton(p->m_btnEventOff[3]);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(w.db.Get(db::spot_event, c), 0) << c;
    EXPECT_EQ(w.db.Get(db::spot_event, 8), 0);
    EXPECT_EQ(p->m_check[8].GetCheck(), BST_UNCHECKED);
}

TEST(SpotSettingPage, Family3RowsAndTheEtcSubPage) {
    {
        // The inner block closes this window before the second one is opened.
        SpotEtcWindow w(4, 4, 7);
        ASSERT_TRUE(w.Open(SetupSwitch::SpotSetting));
        auto* p = w.Page<CSetupSpotSettingPage>();
        ASSERT_TRUE(p);
        SaveSpotEtcShot(w.dlg.get(), "setup_spot_mode_p6000.png");
        EXPECT_FALSE(p->m_btnModeOn[4].IsWindowVisible());
        EXPECT_FALSE(p->m_btnModeOn[6].IsWindowVisible());
        EXPECT_FALSE(p->m_rowLabel[0].IsWindowVisible());
        CRect rc;
        p->m_btnModeOn[5].GetWindowRect(&rc);
        // GetWindowRect returns screen coordinates; they are converted to the page's own so that
        // the top can be compared with the 121 of the layout test.
        p->ScreenToClient(&rc);
        EXPECT_EQ(rc.top, 121);
    }
    SpotEtcWindow w(5, 3, 23);            // family 4 from 3.23 has the ETC. button
    w.db.Set(db::spot_monitor, BYTE(7));  // outside the list
    w.db.Set(db::spot_skip_live, BYTE(1));
    ASSERT_TRUE(w.Open(SetupSwitch::SpotSetting));
    auto* p = w.Page<CSetupSpotSettingPage>();
    ASSERT_TRUE(p && p->m_btnEtc.IsWindowVisible());
    ztest::MouseClick(&p->m_btnEtc, CPoint(10, 10));
    // The change of page may not be complete when the click returns, so messages are pumped until
    // the sub-page is current. The old page pointer is not used after this.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Page<CSetupSpotEtcPage>() != nullptr; }));
    auto* e = w.Page<CSetupSpotEtcPage>();
    SaveSpotEtcShot(w.dlg.get(), "setup_spot_etc.png");
    EXPECT_EQ(CellText(e->Cell(kSpotEtcSkipLive)), "On");
    // A stored value with no entry in the list leaves the cell empty instead of showing a wrong
    // choice.
    EXPECT_EQ(CellText(e->Cell(kSpotEtcMonitor)), "");
    const std::vector<BYTE> before = w.Bytes();
    w.Pick(e->Cell(kSpotEtcMonitor), 1);
    EXPECT_EQ(w.db.Get(db::spot_monitor), 1);
    EXPECT_EQ(CellText(e->Cell(kSpotEtcMonitor)), "Spot");
    std::vector<BYTE> want = before;
    // The expected record is the earlier copy with one byte replaced, so the comparison checks the
    // offset and that nothing else was written.
    want[11593] = 1;
    EXPECT_EQ(w.Bytes(), want);
    ztest::MouseClick(&e->m_btnPrev, CPoint(10, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Page<CSetupSpotSettingPage>() != nullptr; }));
    EXPECT_EQ(w.Page<CSetupSpotSettingPage>()->Tab(), 0);
}

TEST(EtcPages, Family3PicksAndUntouchedValues) {
    SpotEtcWindow w(4, 5, 0);
    // With version 5.0, this and the alarm server flag bring up both conditional rows, giving four
    // cells: key beep, mouse sensitivity, RS485 and alarm server.
    w.host.facts.hello14 = 5;
    w.host.facts.alarmServer = 1;
    w.db.Set(db::key_beep, BYTE(9));  // outside the list: empty until picked
    w.db.Set(db::mouse_sensitivity, BYTE(1));
    ASSERT_TRUE(w.Open(SetupSwitch::Etc));
    auto* p = w.Page<CSetupEtcPage_P6000>();
    ASSERT_TRUE(p);
    SaveSpotEtcShot(w.dlg.get(), "setup_etc_p6000.png");
    EXPECT_TRUE(p->Flags().rs485 && p->Flags().alarmServer);
    EXPECT_EQ(CellText(p->Cell(0)), "");
    EXPECT_EQ(CellText(p->Cell(1)), "Medium");
    EXPECT_EQ(w.db.Get(db::key_beep), 9);
    // The value the field has: page and record untouched.
    const std::vector<BYTE> before = w.Bytes();
    w.Pick(p->Cell(1), 1);
    EXPECT_EQ(w.Bytes(), before);
    w.Pick(p->Cell(1), 2);
    w.Pick(p->Cell(2), 1);
    w.Pick(p->Cell(3), 1);
    w.Pick(p->Cell(0), 1);
    std::vector<BYTE> want = before;
    // The four bytes belong, in this order, to cells 1, 2, 3 and 0, the order of the picks. One
    // comparison at the end also shows that no pick disturbed another's field.
    want[4527] = 2;
    want[6750] = 1;
    want[12168] = 1;
    want[4526] = 1;
    EXPECT_EQ(w.Bytes(), want);
    EXPECT_EQ(CellText(p->Cell(1)), "Low");
    EXPECT_EQ(CellText(p->Cell(2)), "PTZ Camera");
}

TEST(EtcPages, Family2KeyBeepOnly) {
    SpotEtcWindow w(2, 4, 8);
    // This family's page has no mouse row, so the value must come through the key beep pick
    // unchanged.
    w.db.Set(db::mouse_sensitivity, BYTE(2));
    ASSERT_TRUE(w.Open(SetupSwitch::Etc));
    auto* p = w.Page<CSetupEtcPage_P7000>();
    ASSERT_TRUE(p);
    SaveSpotEtcShot(w.dlg.get(), "setup_etc_p7000.png");
    EXPECT_TRUE(p->Cell(0));
    EXPECT_FALSE(p->Cell(1));
    const std::vector<BYTE> before = w.Bytes();
    w.Pick(p->Cell(0), 1);
    std::vector<BYTE> want = before;
    want[4526] = 1;
    EXPECT_EQ(w.Bytes(), want);
    // Other families have no ETC. page.
    SpotEtcWindow k(0, 3, 14);
    // Open still succeeds because some page is showing; the cast to the common base class rules
    // out both ETC. variants.
    ASSERT_TRUE(k.Open(SetupSwitch::Etc));
    EXPECT_FALSE(k.Page<CSetupEtcPage>());
}

TEST(SmartPage, ButtonsSliderAndKeptValues) {
    SpotEtcWindow w(0, 3, 14);
    w.db.Set(db::smart_check, BYTE(3));  // neither button latched, kept
    w.db.Set(db::smart_temp_limit, BYTE(0));
    w.db.Set(db::smart_message, BYTE(1));
    ASSERT_TRUE(w.Open(SetupSwitch::Smart));
    auto* p = w.Page<CSetupSmartPage>();
    ASSERT_TRUE(p);
    SaveSpotEtcShot(w.dlg.get(), "setup_smart.png");
    EXPECT_EQ(CellText(&p->m_tempValue), "None");
    // Button 0 stands for the stored value 1 and button 1 for 0. A stored 3 matches neither, so
    // both stay up.
    EXPECT_EQ(p->ChoiceButton(kSmartCheck, 0)->m_nState, 0);
    EXPECT_EQ(p->ChoiceButton(kSmartCheck, 1)->m_nState, 0);
    EXPECT_EQ(p->ChoiceButton(kSmartMessage, 0)->m_nState, 1);
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(&p->m_slider, CPoint(20, 4));
    const int pos = p->m_slider.m_nPos;
    ASSERT_GT(pos, 0);
    ASSERT_LE(pos, kSmartTempMax);
    EXPECT_EQ(CellText(&p->m_tempValue), SmartTempText(pos).c_str());
    // The second click, near the right end, replaces the first value, and this is the one expected
    // in the record.
    ztest::MouseClick(&p->m_slider, CPoint(149, 4));
    const int top = p->m_slider.m_nPos;
    EXPECT_GT(top, 90);
    EXPECT_LE(top, kSmartTempMax);
    ClickButton(*p->ChoiceButton(kSmartCheck, 0));
    ClickButton(*p->ChoiceButton(kSmartMessage, 1));
    std::vector<BYTE> want = before;
    want[4516] = 1;
    // The slider position is stored as it is, without the factor of 5 used for the dwell.
    want[4517] = static_cast<BYTE>(top);
    want[4518] = 0;
    EXPECT_EQ(w.Bytes(), want);
    EXPECT_EQ(CellText(&p->m_tempValue), SmartTempText(top).c_str());
    EXPECT_EQ(p->ChoiceButton(kSmartCheck, 0)->m_nState, 1);
}

// The backgrounds the tabs switch between, the sliders they show, and the row bars of the ETC. pages.
TEST(SpotEtcSmartPixels, BackgroundsSlidersAndBars) {
    const QImage mode = ResLoadBitmap(IDB_SPOT_MODE_BG), quads = ResLoadBitmap(IDB_RECORD_GROUPS4_BG),
                 slider = ResLoadBitmap(IDB_SETUP_SLIDER), global = ResLoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    // A missing bitmap stops the test here, before any pixel is compared.
    for (const QImage* i : {&mode, &quads, &slider, &global}) ASSERT_FALSE(i->isNull());
    {
        SpotEtcWindow w(0, 3, 14);
        w.db.Set(db::spot_mode, BYTE(1));
        ASSERT_TRUE(w.Open(SetupSwitch::SpotSetting));
        auto* p = w.Page<CSetupSpotSettingPage>();
        ASSERT_TRUE(p);
        QImage img = ztest::RenderWindow(p);
        ASSERT_EQ(img.width(), 403);
        EXPECT_EQ(ztest::PixelAt(img, 150, 40), ztest::PixelAt(mode, 150, 40));
        ztest::MouseClick(&p->m_btnTab[1], CPoint(100, 12));
        img = ztest::RenderWindow(p);
        // In mode 1 leader 4's slider starts at (103, 159), so page point (150, 163) is point (47,
        // 4) of the slider bitmap.
        EXPECT_EQ(ztest::PixelAt(img, 150, 163), ztest::PixelAt(slider, 47, 4));  // leader 4's slider
        EXPECT_EQ(ztest::PixelAt(img, 150, 60), ztest::PixelAt(quads, 150, 60));  // camera 1 has none
    }
    for (int product : {4, 2}) {
        SCOPED_TRACE(testing::Message() << "product " << product);
        // At version 4.8 the RS485 row is ruled out, and no alarm server is set, so family 3 is
        // left with two rows.
        SpotEtcWindow w(product, 4, 8);
        ASSERT_TRUE(w.Open(SetupSwitch::Etc));
        CWnd* p = w.dlg->CurrentPage();
        const QImage img = ztest::RenderWindow(p);
        // A row's bar shows right of its cell, over the band of its line.
        auto barAt = [&](int top) {
            for (int y = top; y < top + 23; ++y)
                if (ztest::PixelAt(img, 370, y) != ztest::PixelAt(global, 370, y)) return true;
            return false;
        };
        EXPECT_TRUE(barAt(5));
        // Family 3 has a second row and its bar; family 2 one row only; neither a third here.
        EXPECT_EQ(barAt(28), product == 4);
        EXPECT_FALSE(barAt(51));
        // Below the rows the plain background must show through, which confirms that the page uses
        // the bitmap barAt compares against.
        EXPECT_EQ(ztest::PixelAt(img, 100, 200), ztest::PixelAt(global, 100, 200));
    }
}

}  // namespace
