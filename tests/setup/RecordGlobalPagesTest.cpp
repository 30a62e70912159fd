// The Record > Global pages: the row sets, rate lists, resets and layouts as pure rules, and the four
// pages in the setup window driven by clicks offscreen.
#include <gtest/gtest.h>

#include <functional>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupSliderPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordGlobalPage.h"
#include "setup/record/RecordGlobalRules.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/record/RecordRules.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// The keys are compared as ordered lists, so the order of the rows counts as well as their
// presence. Key 4 arrives with 2.3, and 3.1 adds 5 and 6 and moves 16, 18 and 20 to the end.
TEST(RecordGlobalRules, K7000RowSetsByVersion) {
    const struct {
        BYTE major, minor;
        std::vector<int> keys;
    } cases[] = {
        {2, 2, {1, 2, 16, 18, 20, 7, 3}},    {2, 3, {1, 2, 16, 18, 20, 7, 3, 4}},
        {3, 0, {1, 2, 16, 18, 20, 7, 3, 4}}, {3, 1, {1, 2, 3, 4, 5, 6, 7, 16, 18, 20}},
        {1, 9, {1, 2, 16, 18, 20, 7, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalK7000RowKeys({c.major, c.minor}), c.keys) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(GlobalVX3020NRowKeys(), (std::vector<int>{1, 2, 3, 4, 23, 5, 6, 7, 25, 27, 16, 18, 20}));
}

TEST(RecordGlobalRules, K7000RateListsMapBothWays) {
    // index -> rate and back, NTSC and PAL with both middle steps.
    EXPECT_EQ(GlobalK7000Rates(false, 5), (std::vector<int>{0, 1, 3, 5, 10, 15, 30}));
    EXPECT_EQ(GlobalK7000Rates(true, 6), (std::vector<int>{0, 1, 3, 6, 12, 25}));
    for (bool pal : {false, true})
        for (int mid : {5, 6})
            for (int i = 0; i < static_cast<int>(GlobalK7000Rates(pal, mid).size()); ++i) {
                // Only PAL uses the middle step: index 3 gives 5 or 6 there and 5 on NTSC. The way
                // back takes no middle step, so on PAL both 5 and 6 must lead to index 3.
                const int r = GlobalK7000RateOfIndex(i, pal, mid);
                EXPECT_EQ(GlobalK7000PreRateIndex(r, pal), i) << pal << mid << i;
            }
    // An index outside the list gives rate 0. The NTSC list has seven entries, so 7 is the first
    // one past its end.
    EXPECT_EQ(GlobalK7000RateOfIndex(7, false, 5), 0);
    EXPECT_EQ(GlobalK7000RateOfIndex(-1, true, 5), 0);
    // Rates of the other standard, and unknown rates, show entry 0.
    EXPECT_EQ(GlobalK7000PreRateIndex(12, false), 0);
    EXPECT_EQ(GlobalK7000PreRateIndex(30, true), 0);
    EXPECT_EQ(GlobalK7000PreRateIndex(7, false), 0);
    // The non-alarmed list stops at index 3, which 5 and 6 share as the middle step of either
    // standard. Rates beyond it, such as 10 or 30, show entry 0.
    const int nonAlarm[][2] = {{0, 0}, {1, 1}, {3, 2}, {5, 3}, {6, 3}, {10, 0}, {12, 0}, {30, 0}};
    for (const auto& c : nonAlarm) EXPECT_EQ(GlobalK7000NonAlarmRateIndex(c[0]), c[1]) << c[0];
}

TEST(RecordGlobalRules, K7000PreRateTopAndCounts) {
    // sub-model, channels, code -> NTSC top, PAL top (mid 6)
    const int cases[][5] = {
        {0, 4, 0, 30, 25},  {0, 4, 2, 30, 25},  {0, 8, 0, 15, 12},  {0, 8, 1, 30, 25}, {0, 16, 0, 5, 6},
        {0, 16, 1, 15, 12}, {0, 16, 2, 30, 25}, {1, 4, 0, 15, 12},  {1, 8, 0, 5, 6},   {1, 8, 1, 15, 12},
        {1, 16, 0, 3, 3},   {1, 16, 1, 5, 6},   {1, 16, 2, 15, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobalK7000TopPreRate(c[0], c[1], c[2], false, 6), c[3])
            << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(GlobalK7000TopPreRate(c[0], c[1], c[2], true, 6), c[4])
            << c[0] << " " << c[1] << " " << c[2];
        // The list offers "0" up to the top.
        const int n = GlobalK7000RateCount(true, false, c[2], c[0], c[1], false, 6);
        EXPECT_EQ(GlobalK7000RateOfIndex(n - 1, false, 6), c[3]);
    }
    // A code without a row: four entries, three on the half-budget models.
    EXPECT_EQ(GlobalK7000RateCount(true, false, 7, 0, 16, false, 5), 4);
    EXPECT_EQ(GlobalK7000RateCount(true, false, 7, 1, 16, false, 5), 3);
    // The alarm wording and the non-alarmed row count by code alone.
    const int byCode[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 2}, {200, 2}};
    // The two calls pass different sub-models, channel counts and standards yet expect the same
    // number, which shows that none of these matters here. Codes 3 and 200 have no row and fall
    // back to two entries, 0 and 1.
    for (const auto& c : byCode) {
        EXPECT_EQ(GlobalK7000RateCount(true, true, c[0], 1, 16, true, 6), c[1]);
        EXPECT_EQ(GlobalK7000RateCount(false, false, c[0], 0, 4, false, 5), c[1]);
    }
}

TEST(RecordGlobalRules, ResolutionPicksResetTheRate) {
    // Alarm wording: 1, 3, then 5 or 6 (PAL with the middle step 6); item 10 in Exclusive gives 0.
    EXPECT_EQ(GlobalK7000DefaultFps(17, 0, true, 0, false, 5, 0, 16), 1);
    EXPECT_EQ(GlobalK7000DefaultFps(17, 1, true, 1, false, 5, 0, 16), 3);
    EXPECT_EQ(GlobalK7000DefaultFps(17, 2, true, 0, true, 6, 0, 16), 6);
    EXPECT_EQ(GlobalK7000DefaultFps(17, 2, true, 0, true, 5, 0, 16), 5);
    EXPECT_EQ(GlobalK7000DefaultFps(10, 2, true, 0, false, 5, 0, 16), 5);
    EXPECT_EQ(GlobalK7000DefaultFps(10, 2, true, 1, false, 5, 0, 16), 0);
    EXPECT_EQ(GlobalK7000DefaultFps(17, 3, true, 0, false, 5, 0, 16), -1);
    // Before it: the top of the table, for item 17 only.
    EXPECT_EQ(GlobalK7000DefaultFps(17, 0, false, 0, false, 5, 0, 16), 5);
    // PAL, half-budget sub-model, 16 channels, code 2: the table's top of 12 from the test above.
    EXPECT_EQ(GlobalK7000DefaultFps(17, 2, false, 0, true, 6, 1, 16), 12);
    EXPECT_EQ(GlobalK7000DefaultFps(10, 0, false, 0, false, 5, 0, 16), -1);
    // Families 8 and 10.
    const int f8[] = {3, 6, 12, 2, 1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GlobalVX3020NDefaultFps(i, false), f8[i]);
    const int f10[] = {3, 6, 12, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GlobalVX3020NDefaultFps(i, true), f10[i]);
    EXPECT_EQ(GlobalVX3020NDefaultFps(4, true), -1);
    // With the flag set, the fourth list entry stands for code 5, so an index must go through this
    // mapping before it is stored or used to look up a count.
    EXPECT_EQ(GlobalVX3020NCodeOfIndex(3, true), 5);
    EXPECT_EQ(GlobalVX3020NCodeOfIndex(3, false), 3);
    const int counts[][2] = {{0, 4}, {1, 7}, {2, 13}, {3, 3}, {4, 2}, {5, 4}, {6, 2}, {255, 2}};
    for (const auto& c : counts) EXPECT_EQ(GlobalVX3020NRateCount(c[0]), c[1]) << c[0];
}

TEST(RecordGlobalRules, P6000PreRatesAndDurations) {
    // channels, code -> NTSC count, PAL count, NTSC default, PAL default
    const int cases[][6] = {
        {4, 0, 8, 7, 7, 6},  {4, 1, 16, 13, 15, 12}, {4, 2, 31, 26, 30, 25},
        {8, 0, 4, 4, 3, 3},  {8, 2, 16, 13, 15, 12}, {16, 0, 2, 2, 1, 1},
        {16, 1, 4, 4, 3, 3}, {16, 2, 8, 7, 7, 6},    {16, 9, 2, 2, 1, 1},  // a code above 2 counts as 4CIF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobalP6000PreRateCount(c[0], c[1], false), c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(GlobalP6000PreRateCount(c[0], c[1], true), c[3]) << c[0] << " " << c[1];
        EXPECT_EQ(GlobalP6000DefaultPreFps(c[0], c[1], false), c[4]) << c[0] << " " << c[1];
        EXPECT_EQ(GlobalP6000DefaultPreFps(c[0], c[1], true), c[5]) << c[0] << " " << c[1];
    }
    // Twelve channels: the count as up to four, the default as more than eight.
    EXPECT_EQ(GlobalP6000PreRateCount(12, 2, false), 31);
    EXPECT_EQ(GlobalP6000DefaultPreFps(12, 2, false), 7);
    // The flag selects a shorter list in which index 1 is 10 seconds and nothing follows. An index
    // outside the list in use gives 0 seconds.
    const int dur[][3] = {{0, 0, 0}, {1, 5, 10}, {2, 10, 0}, {3, 15, 0}, {4, 20, 0}, {5, 0, 0}, {-1, 0, 0}};
    for (const auto& c : dur) {
        EXPECT_EQ(GlobalDurationSeconds(c[0], false), c[1]);
        EXPECT_EQ(GlobalDurationSeconds(c[0], true), c[2]);
    }
    // A stored duration that the list does not hold shows entry 0. With the short list that
    // includes 5, 15 and 20, which the long list knows.
    const int back[][3] = {{5, 1, 0}, {10, 2, 1}, {15, 3, 0}, {20, 4, 0}, {7, 0, 0}, {65535, 0, 0}};
    for (const auto& c : back) {
        EXPECT_EQ(GlobalDurationIndex(c[0], false), c[1]);
        EXPECT_EQ(GlobalDurationIndex(c[0], true), c[2]);
    }
}

// Each layout gives a row number per kind, with -1 for a kind that is not shown. The bars must
// follow the rows in use, so nearly every case checks pairRows or valueRows together with the
// rows.
TEST(RecordGlobalRules, P6000LayoutsAndTheirBars) {
    using R = std::vector<int>;
    // Copies the layout's row array into a vector, so that it can be compared with a literal list
    // and printed when it differs.
    auto rows = [](const GlobalP6000Layout& l) {
        R out(std::begin(l.row), std::end(l.row));
        return out;
    };
    // Rows by kind: watermark, overwrite, pre res, pre fps, pre duration, post duration, quality, audio,
    // mode.
    GlobalP6000Input base;
    base.version = {4, 2};
    base.connected = true;
    GlobalP6000Layout l = ComputeGlobalP6000Layout(base);
    EXPECT_EQ(rows(l), (R{0, 1, 2, 3, 4, 5, 6, 7, -1}));
    EXPECT_EQ(l.pairRows, (R{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(l.valueRows.empty());
    EXPECT_EQ(l.privacyY, 396);
    // A not newer sub-variant record: the bars follow the base rows it shows.
    GlobalP6000Input sub = base;
    sub.subVariant = true;
    sub.preEventFlag = true;
    EXPECT_EQ(ComputeGlobalP6000Layout(sub).pairRows, (R{0, 1, 2, 3, 4, 5, 6, 7}));

    // 5.0, pre-event flag, byte 14 = 5: the alarm extension.
    GlobalP6000Input alarm = base;
    alarm.version = {5, 0};
    alarm.preEventFlag = true;
    alarm.hello14 = 5;
    l = ComputeGlobalP6000Layout(alarm);
    EXPECT_EQ(rows(l), (R{-1, 0, -1, -1, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(l.alarmExtension);
    // The block starts right after the last ordinary row, 5, and takes three rows: 6 as a pair
    // row, and 7 and 8 as value rows.
    EXPECT_EQ(l.blockRow, 6);
    EXPECT_FALSE(l.nonMotionCaption);
    EXPECT_EQ(l.pairRows, (R{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(l.valueRows, (R{7, 8}));

    // Sub-variant, 8 channels, newer, pre-event flag clear: plain with the event extension.
    GlobalP6000Input ev = base;
    // 4.3 is the lowest version in these cases to get the newer layout; 4.2 above still gets the
    // base one.
    ev.version = {4, 3};
    ev.subVariant = true;
    ev.channels = 8;
    l = ComputeGlobalP6000Layout(ev);
    EXPECT_EQ(rows(l), (R{-1, 0, -1, -1, -1, 1, 2, -1, 3}));
    EXPECT_TRUE(l.eventWording);
    EXPECT_TRUE(l.nonMotionCaption);
    // Fewer rows come before the block than in the alarm case, so it starts at 4 and its two value
    // rows are 5 and 6.
    EXPECT_EQ(l.blockRow, 4);
    EXPECT_EQ(l.privacyY, 368);
    EXPECT_TRUE(l.audioConfig);
    EXPECT_EQ(l.pairRows, (R{0, 1, 2, 3, 4}));
    EXPECT_EQ(l.valueRows, (R{5, 6}));
    // The flag takes away the Privacy Region button, shown as -1, but not the audio configuration.
    ev.extFlag = true;
    l = ComputeGlobalP6000Layout(ev);
    EXPECT_EQ(l.privacyY, -1);
    EXPECT_TRUE(l.audioConfig);
    ev.extFlag = false;
    ev.channels = 4;
    // The audio configuration and the raised Privacy Region go together: eight channels have both
    // at 368, and four have the button at 396 and no audio configuration.
    EXPECT_EQ(ComputeGlobalP6000Layout(ev).privacyY, 396);
    EXPECT_FALSE(ComputeGlobalP6000Layout(ev).audioConfig);

    // No connection on a newer record: plain with the event extension.
    GlobalP6000Input none;
    none.version = {5, 1};
    l = ComputeGlobalP6000Layout(none);
    EXPECT_EQ(rows(l), (R{-1, 0, -1, -1, -1, 1, 2, -1, 3}));
    // Pre-event, connected, no extension: the audio row closes the rows.
    GlobalP6000Input pre = base;
    pre.version = {4, 3};
    // Unlike the alarm case, byte 14 is not 5 here. The mode row and the block therefore drop out,
    // and the bars end at row 4.
    pre.preEventFlag = true;
    l = ComputeGlobalP6000Layout(pre);
    EXPECT_EQ(rows(l), (R{-1, 0, -1, -1, 1, 2, 3, 4, -1}));
    EXPECT_EQ(l.blockRow, -1);
    EXPECT_EQ(l.pairRows, (R{0, 1, 2, 3, 4}));
    // Byte 14 = 2: no Privacy Region.
    GlobalP6000Input b2 = base;
    b2.hello14 = 2;
    EXPECT_EQ(ComputeGlobalP6000Layout(b2).privacyY, -1);
}

TEST(RecordGlobalRules, P6000ApplyResolutionPresetsTheMotionRates) {
    for (int channels : {4, 8, 16}) {
        DvrDB db;
        // 77 marks the Audio Event rates. Cameras past the channel count must still hold it
        // afterwards, which shows that the linked write stops at the last connected camera.
        for (int c = 0; c < 16; ++c) db.Set(db::audio_event_fps, c, std::uint8_t{77});
        P6000ApplyResolution(db, kResCif, channels, false, false, true);
        const std::vector<std::uint8_t> split = P6000PresetSplit(kResCif, channels, false, false);
        for (int c = 0; c < 16; ++c) {
            const bool in = c < channels;
            EXPECT_EQ(db.Get(db::motion_resolution, c), in ? kResCif : 0) << channels << " " << c;
            EXPECT_EQ(db.Get(db::motion_fps, c), in ? split[static_cast<std::size_t>(c)] : 0);
            EXPECT_EQ(db.Get(db::audio_event_fps, c), in ? split[static_cast<std::size_t>(c)] : 77);
        }
    }
    // Unlinked: the Audio Event rates stay. Six cameras: the codes and no rates.
    DvrDB db;
    for (int c = 0; c < 16; ++c) db.Set(db::motion_fps, c, std::uint8_t{9});
    // There is no preset split for six cameras. The resolution goes to the first six, but every
    // motion rate keeps the 9 set above.
    P6000ApplyResolution(db, kRes2Cif, 6, true, true, false);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(db.Get(db::motion_resolution, c), c < 6 ? kRes2Cif : 0);
        EXPECT_EQ(db.Get(db::motion_fps, c), 9);
        EXPECT_EQ(db.Get(db::audio_event_fps, c), 0);
    }
}

// ---- the pages

struct GlobalWindow {
    // The dialog keeps a pointer to host, so host must outlive it; declaring dlg last has it
    // destroyed first.
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    GlobalWindow(int product, int channels, BYTE major, BYTE minor, const std::function<void(DvrDB&)>& init,
                 const std::function<void(SetupFacts&)>& facts = {}) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        if (init) init(db);
        // Called once, after init, so tests write plain values and must not add to db later. Edits
        // during a test go through Rec instead.
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        if (facts) facts(host.facts);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    ~GlobalWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // P is the page class the test expects. The cast gives null when the model and version led to
    // another page, so asserting the result also checks which page was chosen.
    template <class P>
    P* Open() {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(SetupSwitch::RecordGlobal);
        return dynamic_cast<P*>(dlg->CurrentPage());
    }
    DbRecord& Rec() { return *dlg->m_pDB; }
    // Clicks a value label; the texts its list offers (empty when none opened).
    std::vector<CString> Offered(CSetupRecordGlobalPage& p, UINT id) {
        // Any popup still open is closed first. Otherwise a list left by an earlier call could be
        // taken for this label's when the click opens nothing.
        dlg->ClosePopups();
        CSetupCell* cell = p.ValueLabel(id);
        // A label that is not on the page gives the same empty result as a locked one, so an empty
        // list alone does not prove that the row exists.
        if (!cell) return {};
        ztest::MouseClick(cell, CPoint(20, 7));
        std::vector<CString> out;
        if (!dlg->m_pListPopup) return out;
        // Cells without a window or hidden ones are not part of the offer and are skipped.
        for (CSetupCell& l : dlg->m_pListPopup->m_label)
            if (l.IsWindow() && l.IsWindowVisible()) {
                CString s;
                l.GetWindowText(s);
                out.push_back(s);
            }
        return out;
    }
    void Pick(CSetupRecordGlobalPage& p, UINT id, int index) {
        // Offered does more than check here: it opens the list and leaves it open for the click
        // below. The index is the position in that list, which need not be the code that gets
        // stored.
        ASSERT_FALSE(Offered(p, id).empty());
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
};

std::vector<CString> GlobalTexts(std::initializer_list<const char*> t) {
    std::vector<CString> out;
    for (const char* s : t) out.push_back(s);
    return out;
}

TEST(RecordGlobalPages, K7000Version30KeepsTheOldWording) {
    // 5 lies below this version's slider range, so the test can tell a value that is merely shown
    // at the limit from one that is written.
    GlobalWindow w(0, 16, 3, 0, [](DvrDB& db) { db.Set(db::post_alarm_duration, std::uint16_t{5}); });
    auto* p = w.Open<CSetupRecordGlobalPage_K7000>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GlobalPlaces().size(), 8u);
    EXPECT_EQ(p->CaptionOf(kGlobalAlarmMode), "Alarm/Event Mode");
    EXPECT_EQ(p->CaptionOf(kGlobalPreRes), "Pre Resolution");
    EXPECT_EQ(p->CaptionOf(kGlobalPreFps), "Pre FPS");
    EXPECT_EQ(p->CaptionOf(kGlobalPreDuration), "Pre Duration");
    EXPECT_EQ(p->CaptionOf(kGlobalPostDuration), "Post Duration");
    EXPECT_FALSE(p->RowShown(kGlobalNonAlarmRes));
    // The post duration's slider runs 10..240: a stored 5 opens at 10 and stays while it closes there.
    ztest::MouseClick(p->ValueLabel(801), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pSliderPopup);
    EXPECT_EQ(w.dlg->m_pSliderPopup->A(), 10);
    w.dlg->ClosePopups();
    EXPECT_EQ(w.Rec().Get(db::post_alarm_duration), 5);
    // Hands the page a result directly, far above what the slider could give, to show that the
    // page applies the upper limit of 240 itself.
    p->OnSliderPopupResult(12, 500, 0, 0);
    EXPECT_EQ(w.Rec().Get(db::post_alarm_duration), 240);
    EXPECT_EQ(p->ValueText(801), "240");
}

TEST(RecordGlobalPages, K7000Version31PicksAndTheExclusiveRule) {
    // Family 4 above 3.7 on PAL: the middle step is 6.
    GlobalWindow w(5, 16, 3, 8, [](DvrDB& db) {
        db.Set(db::video_standard, std::uint8_t{1});
        db.Set(db::non_alarm_fps, std::uint8_t{3});
        db.Set(db::non_alarm_resolution, std::uint8_t{1});
        db.Set(db::post_alarm_duration, std::uint16_t{5});
    });
    auto* p = w.Open<CSetupRecordGlobalPage_K7000>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GlobalPlaces().size(), 10u);
    EXPECT_EQ(p->CaptionOf(kGlobalAlarmMode), "Alarm Mode");
    EXPECT_EQ(p->CaptionOf(kGlobalPreFps), "Pre-Alarm FPS");
    ztest::MouseClick(p->ValueLabel(801), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pSliderPopup);
    EXPECT_EQ(w.dlg->m_pSliderPopup->A(), 5);  // 1..99
    w.dlg->ClosePopups();
    // Pre-alarm 2CIF: 3 fps, and the list then offers 0, 1, 3.
    w.Pick(*p, 806, 1);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_resolution), 1);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 3);
    EXPECT_EQ(p->ValueText(808), "3");
    EXPECT_EQ(w.Offered(*p, 808), GlobalTexts({"0", "1", "3"}));
    // Non-alarmed CIF on PAL with step 6.
    w.Pick(*p, 799, 2);
    EXPECT_EQ(w.Rec().Get(db::non_alarm_fps), 6);
    EXPECT_EQ(p->ValueText(800), "6");
    EXPECT_EQ(w.Offered(*p, 800), GlobalTexts({"0", "1", "3", "6"}));
    // Normal to Exclusive: the event rates take the middle step, the non-alarmed rate 0 and locked.
    w.Pick(*p, 798, 1);
    EXPECT_EQ(w.Rec().Get(db::alarm_mode), 1u);
    // The three event rate arrays are written for all sixteen cameras, each with 6, the PAL middle
    // step of this record.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(w.Rec().Get(db::audio_event_fps, c), 6);
        EXPECT_EQ(w.Rec().Get(db::motion_fps, c), 6);
        EXPECT_EQ(w.Rec().Get(db::alarm_fps, c), 6);
    }
    EXPECT_EQ(w.Rec().Get(db::non_alarm_fps), 0);
    EXPECT_EQ(p->ValueText(800), "0");
    // No list opens for a locked row, so Offered returns nothing although the label still shows 0.
    EXPECT_TRUE(w.Offered(*p, 800).empty());
    // A non-alarmed resolution pick in Exclusive keeps the rate at 0; Exclusive again changes no rate.
    w.Pick(*p, 799, 0);
    EXPECT_EQ(w.Rec().Get(db::non_alarm_fps), 0);
    // Plants a rate that the Exclusive rule would overwrite. The mode is already Exclusive, so
    // picking it again is no change and the 2 must survive.
    w.Rec().Set(db::motion_fps, 3, std::uint8_t{2});
    w.Pick(*p, 798, 1);
    EXPECT_EQ(w.Rec().Get(db::motion_fps, 3), 2);
    // Quality, duration and the switches.
    w.Pick(*p, 797, 2);
    EXPECT_EQ(w.Rec().Get(db::rec_quality), 2);
    EXPECT_EQ(p->ValueText(797), "Standard");
    // Entry 3 of the duration list is stored as seconds, 15, not as the index.
    w.Pick(*p, 810, 3);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_duration), 15);
    ztest::MouseClick(&p->OnButton(1), CPoint(50, 8));
    EXPECT_EQ(w.Rec().Get(db::hdd_overwrite), 1);
    ztest::MouseClick(&p->OffButton(1), CPoint(50, 8));
    EXPECT_EQ(w.Rec().Get(db::hdd_overwrite), 0);
}

TEST(RecordGlobalPages, K7000OlderRecordsCarryThePreRateToEveryMode) {
    // The resolution starts at 2 so that picking D1 is a real change, since the copy to the other
    // rates happens only then.
    GlobalWindow w(0, 16, 1, 5, [](DvrDB& db) { db.Set(db::pre_alarm_resolution, std::uint8_t{2}); });
    auto* p = w.Open<CSetupRecordGlobalPage_K7000>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GlobalPlaces().size(), 7u);
    w.Pick(*p, 806, 0);
    // 5 is the NTSC top for sub-model 0 with 16 channels at code 0. All five rate arrays below
    // must receive it for each camera.
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 5);
    for (int c = 0; c < 16; ++c)
        for (const DbU8* f :
             {&db::normal_fps, &db::audio_event_fps, &db::schedule_fps, &db::motion_fps, &db::alarm_fps})
            EXPECT_EQ(w.Rec().Get(*f, c), 5) << f->f.name << " " << c;
    // D1 again: only the pre-alarm rate is written again.
    w.Rec().Set(db::normal_fps, 0, std::uint8_t{1});
    w.Rec().Set(db::pre_alarm_fps, std::uint8_t{30});
    w.Pick(*p, 806, 0);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 5);
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 0), 1);
    // NTSC 16 cameras at D1: 0, 1, 3, 5.
    EXPECT_EQ(w.Offered(*p, 808), GlobalTexts({"0", "1", "3", "5"}));
}

TEST(RecordGlobalPages, VX3020NListsAndResets) {
    {
        // This model's list has four entries, and the fourth is stored as the 960H code and not as
        // its index, 3.
        GlobalWindow w(30, 16, 1, 0, {});
        auto* p = w.Open<CSetupRecordGlobalPage_VX3020N>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GlobalPlaces().size(), 13u);
        EXPECT_EQ(w.Offered(*p, 806), GlobalTexts({"D1", "2CIF", "CIF", "960H"}));
        w.Pick(*p, 806, 3);
        EXPECT_EQ(w.Rec().Get(db::pre_alarm_resolution), kRes960H);
        // 960H has four rates, 0 to 3, and a pick starts at the highest.
        EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 3);
        EXPECT_EQ(p->ValueText(806), "960H");
        EXPECT_EQ(w.Offered(*p, 808), GlobalTexts({"0", "1", "2", "3"}));
        w.Pick(*p, 808, 2);
        EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 2);
        w.Pick(*p, 815, 2);
        EXPECT_EQ(w.Rec().Get(db::alarm_display_mode), 2);
        EXPECT_EQ(p->ValueText(815), "Quad");
        w.Pick(*p, 813, 1);
        EXPECT_EQ(w.Rec().Get(db::non_alarm_mode), 1);
        w.Pick(*p, 817, 1);
        EXPECT_EQ(w.Rec().Get(db::alarm_display_freeze), 1);
    }
    {
        GlobalWindow w(10, 16, 1, 0, [](DvrDB& db) {
            db.Set(db::non_alarm_fps, std::uint8_t{9});
            db.Set(db::non_alarm_resolution, std::uint8_t{2});
            // A code outside the list, so the test can see that showing the page, and opening and
            // closing the list, do not write it back changed.
            db.Set(db::pre_alarm_resolution, std::uint8_t{9});  // no name
        });
        auto* p = w.Open<CSetupRecordGlobalPage_VX3020N>();
        ASSERT_TRUE(p);
        // A code without a name shows an empty label that still opens the list, and is kept until a pick.
        EXPECT_EQ(p->ValueText(806), "");
        EXPECT_EQ(w.Offered(*p, 806), GlobalTexts({"D1", "2CIF", "CIF", "720P", "1080P"}));
        w.dlg->ClosePopups();
        EXPECT_EQ(w.Rec().Get(db::pre_alarm_resolution), 9);
        w.Pick(*p, 806, 4);
        EXPECT_EQ(w.Rec().Get(db::pre_alarm_resolution), kRes1080P);
        // 1080P has only two rates, so the reset goes to 1, which is also the highest on offer.
        EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 1);
        EXPECT_EQ(w.Offered(*p, 808), GlobalTexts({"0", "1"}));
        // Exclusive: the non-alarmed rate becomes 0 and cannot be picked.
        EXPECT_EQ(p->ValueText(800), "9");
        w.Pick(*p, 798, 1);
        EXPECT_EQ(w.Rec().Get(db::non_alarm_fps), 0);
        EXPECT_TRUE(w.Offered(*p, 800).empty());
        // Outside Exclusive a 2CIF pick would reset the rate to 6. In Exclusive the resolution is
        // stored and the rate stays 0.
        w.Pick(*p, 799, 1);
        EXPECT_EQ(w.Rec().Get(db::non_alarm_resolution), 1);
        EXPECT_EQ(w.Rec().Get(db::non_alarm_fps), 0);
    }
}

TEST(RecordGlobalPages, P7000SixRows) {
    // 7 seconds is not in the duration list, so the label shows entry 0, "0". Entry 4 is then
    // picked and stored as 20.
    GlobalWindow w(2, 16, 4, 8, [](DvrDB& db) { db.Set(db::pre_alarm_duration, std::uint16_t{7}); });
    auto* p = w.Open<CSetupRecordGlobalPage_P7000>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GlobalPlaces().size(), 6u);
    EXPECT_EQ(p->ValueText(799), "0");
    EXPECT_EQ(w.Offered(*p, 801), GlobalTexts({"High", "Medium", "Low"}));
    w.Pick(*p, 799, 4);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_duration), 20);
    w.Pick(*p, 806, 1);
    EXPECT_EQ(w.Rec().Get(db::alarm_mode), 1u);
    ztest::MouseClick(&p->OnButton(0), CPoint(50, 8));
    EXPECT_EQ(w.Rec().Get(db::watermark), 1);
    p->OnSliderPopupResult(10, 45, 0, 0);
    EXPECT_EQ(w.Rec().Get(db::post_alarm_duration), 45);
    EXPECT_EQ(p->ValueText(800), "45");
    // 9 is below the lower limit, so the label shows 10, just as the older K7000 page holds its
    // own duration to a range.
    p->OnSliderPopupResult(10, 9, 0, 0);
    EXPECT_EQ(p->ValueText(800), "10");
}

TEST(RecordGlobalPages, P6000BaseLayoutPicks) {
    GlobalWindow w(4, 16, 4, 2, [](DvrDB& db) {
        db.Set(db::video_standard, std::uint8_t{1});
        db.Set(db::watermark, std::uint8_t{1});
    });
    auto* p = w.Open<CSetupRecordGlobalPage_P6000>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GlobalPlaces().size(), 8u);
    // The watermark shows, off and disabled, whatever it holds.
    EXPECT_FALSE(p->OnButton(0).IsWindowEnabled());
    // Off already shows, but the record holds 1. The click on the disabled row must not write that
    // 0.
    ztest::MouseClick(&p->OffButton(0), CPoint(50, 8));
    EXPECT_EQ(w.Rec().Get(db::watermark), 1);
    EXPECT_TRUE(p->m_btnPrivacy.IsWindow());
    w.Pick(*p, 797, 2);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_resolution), 2);
    // 16 cameras at CIF on PAL have seven rates, 0 to 6, and the pick sets the highest. The same
    // pick on NTSC would give 7.
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 6);
    EXPECT_EQ(p->ValueText(798), "6");
    EXPECT_EQ(w.Offered(*p, 798), GlobalTexts({"0", "1", "2", "3", "4", "5", "6"}));
    w.Pick(*p, 798, 4);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_fps), 4);
    // This page uses the short duration list, where entry 1 means 10 seconds; in the long list it
    // would mean 5.
    w.Pick(*p, 799, 1);
    EXPECT_EQ(w.Rec().Get(db::pre_alarm_duration), 10);
    // Channels are stored from 0 and shown from 1, so entry 15 reads CH16.
    w.Pick(*p, 808, 15);
    EXPECT_EQ(w.Rec().Get(db::rec_audio_p6000), 15);
    EXPECT_EQ(p->ValueText(808), "CH16");
    p->OnSliderPopupResult(10, 45, 0, 0);
    EXPECT_EQ(p->ValueText(800), "45");
}

TEST(RecordGlobalPages, P6000SubVariantExclusiveAndTheBlock) {
    GlobalWindow w(
        4, 8, 4, 3,
        [](DvrDB& db) {
            // Only the first camera gets a resolution. Picking Exclusive further down spreads it
            // to all eight cameras and takes their motion rates from the preset for it.
            db.Set(db::motion_resolution, 0, std::uint8_t{kRes2Cif});
            db.Set(db::global_p6000_8_10, 2, std::uint8_t{6});  // out of its range
            for (int c = 0; c < 16; ++c) db.Set(db::audio_event_fps, c, std::uint8_t{2});
        },
        [](SetupFacts& f) {
            f.hello14 = 6;
            f.subVariant = 1;
        });
    auto* p = w.Open<CSetupRecordGlobalPage_P6000>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CaptionOf(kP6000Mode), "Event Mode");
    EXPECT_EQ(p->CaptionOf(kP6000PostDuration), "Post Event Duration");
    EXPECT_FALSE(p->RowShown(kP6000Audio));
    EXPECT_TRUE(p->m_btnAudioConfig.IsWindow());
    EXPECT_EQ(p->P6000Layout().privacyY, 368);
    // The stored 6 has no entry in the list of 0 to 3, so the label shows "0". The pick in the
    // neighbouring row leaves the 6 in the record.
    EXPECT_EQ(p->ValueText(818), "0");
    EXPECT_EQ(w.Offered(*p, 817), GlobalTexts({"0", "1", "2", "3"}));
    w.Pick(*p, 817, 3);
    EXPECT_EQ(w.Rec().Get(db::global_p6000_8_10, 1), 3);
    EXPECT_EQ(w.Rec().Get(db::global_p6000_8_10, 2), 6);
    w.Pick(*p, 806, 1);
    const std::vector<std::uint8_t> split = P6000PresetSplit(kRes2Cif, 8, false, false);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(w.Rec().Get(db::motion_resolution, c), kRes2Cif);
        EXPECT_EQ(w.Rec().Get(db::motion_fps, c), split[static_cast<std::size_t>(c)]);
        EXPECT_EQ(w.Rec().Get(db::audio_event_fps, c), 2);  // not linked
    }
    // Index 8 is the first camera past the eight connected ones, so the preset must not reach it.
    EXPECT_EQ(w.Rec().Get(db::motion_resolution, 8), 0);
    // Exclusive again changes nothing.
    w.Rec().Set(db::motion_fps, 0, std::uint8_t{1});
    w.Pick(*p, 806, 1);
    EXPECT_EQ(w.Rec().Get(db::motion_fps, 0), 1);
    // The Audio Configuration button opens its page.
    ztest::MouseClick(&p->m_btnAudioConfig, CPoint(50, 10));
    // The page may change some time after the click, so the test waits for it. p is only compared
    // as a pointer here and must not be used once another page is shown.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->CurrentPage() != p; }));
}

}  // namespace
