// The Record > Alarm pages of families 1, 4 and 2: the record frame on the Alarm arrays, where the
// alarm mode decides what the families 1 and 4 rule caps (the Normal page always caps), "Preset" by
// the record's version, Copy Cam on family 4 only, and no page at all on families 8 and 10.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/events/SetupAlarmPresetPage.h"
#include "setup/events/SetupSensorLinkPage.h"
#include "setup/record/RecordAlarmPages.h"
#include "setup/record/RecordPageRegistry.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

void RecordAlarmDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

void RecordAlarmClick(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

CString RecordAlarmText(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return s;
}

struct RecordAlarmWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // `init` edits the record in host order before it goes to the window in network order.
    RecordAlarmWindow(int product, BYTE major, BYTE minor, const std::function<void(DvrDB&)>& init = {}) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, 16);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
        InstallEventsSetupPages(*dlg);
    }
    ~RecordAlarmWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    CSetupPage* Open(SetupSwitch sw) {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(sw);
        return dlg->CurrentPage();
    }
    DbRecord& Rec() { return *dlg->m_pDB; }
};

TEST(RecordAlarmRules, PresetFollowsTheRecordVersion) {
    const struct {
        BYTE group;
        int major, minor;
        bool shown;
    } rows[] = {
        {kGroupK7000, 3, 1, false}, {kGroupK7000, 3, 2, true},    {kGroupK7000, 2, 9, false},
        {kGroupK7000, 4, 0, true},  {kGroupP7000, 4, 0, false},   {kGroupP7000, 4, 1, true},
        {kGroupP7000, 3, 9, false}, {kGroupP7000, 5, 0, true},    {kGroupP6000, 4, 0, false},
        {kGroupP6000, 4, 1, true},  {kGroupVX3020N, 9, 9, false}, {0, 9, 9, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RecordAlarmPresetShown(r.group, r.major, r.minor), r.shown)
            << int(r.group) << " " << r.major << "." << r.minor;
}

// The same record and the same click on the Normal and the Alarm page of families 1 and 4: the Alarm
// page caps only in Exclusive alarm mode from record version 2 on, and refills a pick to the full rate
// in Normal alarm mode; below version 2 both keep the plain budget.
TEST(RecordAlarmPages, K7000RulesThatDifferFromTheNormalPage) {
    enum Act { kPick4Cif, kDragTo30 };
    const struct {
        const char* name;
        int product;
        BYTE major;
        bool pal;
        std::uint32_t mode;
        Act act;
        int alarm, normal;
    } rows[] = {
        // Cameras 2 to 16 at 4CIF and 7 fps use 420 of 480: camera 1 at 4CIF may take 15.
        {"pick, mode Normal", 0, 3, false, 0, kPick4Cif, 30, 15},
        {"pick, mode Exclusive", 0, 3, false, 1, kPick4Cif, 15, 15},
        {"pick, mode Normal, PAL", 5, 3, true, 0, kPick4Cif, 25, 0},  // 420 is over PAL's 400
        {"drag, mode Normal", 0, 3, false, 0, kDragTo30, 30, 15},
        {"drag, mode Exclusive", 0, 3, false, 1, kDragTo30, 15, 15},
        // Below version 2 the plain 120 frames, whatever the alarm mode: 120 - 105 = 15.
        {"drag, old record, mode Normal", 0, 1, false, 0, kDragTo30, 15, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordAlarmWindow w(row.product, row.major, 2, [&](DvrDB& db) {
            db.Set(db::video_standard, std::uint8_t{row.pal});
            db.Set(db::alarm_mode, row.mode);
            for (int c = 0; c < 16; ++c) {
                const std::uint8_t fps = c == 0 ? 0 : 7;
                db.Set(db::alarm_resolution, c, std::uint8_t{kRes4Cif});
                db.Set(db::alarm_fps, c, fps);
                db.Set(db::normal_resolution, c, std::uint8_t{kRes4Cif});
                db.Set(db::normal_fps, c, fps);
            }
        });
        for (const bool alarm : {true, false}) {
            SCOPED_TRACE(alarm ? "Alarm" : "Normal");
            auto* p = dynamic_cast<CSetupRecordPage*>(
                w.Open(alarm ? SetupSwitch::RecordAlarm : SetupSwitch::RecordNormal));
            ASSERT_TRUE(p);
            if (alarm) {
                ASSERT_TRUE(dynamic_cast<CSetupRecordAlarmPage_K7000*>(p));
                EXPECT_EQ(p->Spec().kind, RecordPageKind::Alarm);
                EXPECT_EQ(p->CurrentTab(),
                          row.major >= 2 ? CSetupRecordPage::kTabResolution : CSetupRecordPage::kTabRate);
            }
            const DbU8& fps = alarm ? db::alarm_fps : db::normal_fps;
            const int want = alarm ? row.alarm : row.normal;
            if (row.act == kPick4Cif) {
                RecordAlarmClick(p->ResolutionButton(0, kRes4Cif));
                EXPECT_EQ(w.Rec().Get(fps, 0), want);
            } else {
                RecordAlarmClick(p->TabButton(CSetupRecordPage::kTabRate));
                RecordAlarmDrop(p->Slider(0), 30);
                EXPECT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(fps, 0) == want; }))
                    << int(w.Rec().Get(fps, 0));
            }
        }
        // Each page wrote its own array only.
        for (int c = 1; c < 16; ++c) {
            EXPECT_EQ(w.Rec().Get(db::alarm_fps, c), 7);
            EXPECT_EQ(w.Rec().Get(db::normal_fps, c), 7);
        }
    }
}

// The buttons by family and version: Preset opens the family's alarm preset page, Copy Cam stands on
// family 4 only, family 2 has three tabs and no Copy Cam.
TEST(RecordAlarmPages, ButtonsByFamilyAndVersion) {
    const struct {
        const char* name;
        int product;
        BYTE major, minor;
        bool preset, copyCam;
    } rows[] = {
        {"family 1, 3.1", 0, 3, 1, false, false}, {"family 1, 3.2", 0, 3, 2, true, false},
        {"family 4, 3.1", 5, 3, 1, false, true},  {"family 4, 3.2", 5, 3, 2, true, true},
        {"family 2, 4.0", 2, 4, 0, false, false}, {"family 2, 4.1", 2, 4, 1, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordAlarmWindow w(row.product, row.major, row.minor);
        auto* p = dynamic_cast<CSetupRecordPage*>(w.Open(SetupSwitch::RecordAlarm));
        ASSERT_TRUE(p);
        const bool family2 = row.product == 2;
        EXPECT_EQ(dynamic_cast<CSetupRecordAlarmPage_P7000*>(p) != nullptr, family2);
        EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
        EXPECT_FALSE(p->TabButton(CSetupRecordPage::kTabSensitivity).IsWindowVisible());
        EXPECT_EQ(p->CopyCamButton().IsWindowVisible(), row.copyCam);
        EXPECT_EQ(p->RegionButton().IsWindowVisible(), row.preset);
        if (row.copyCam) {
            RecordAlarmClick(p->CopyCamButton());
            ASSERT_TRUE(ztest::PumpUntil([&] {
                return w.dlg->CurrentPage() &&
                       w.dlg->CurrentPage()->Slot() == FindSetupPage(SetupSwitch::CopyCam, MF_M7000)->slot;
            }));
            p = dynamic_cast<CSetupRecordPage*>(w.Open(SetupSwitch::RecordAlarm));
            ASSERT_TRUE(p);
        }
        if (!row.preset) {
            // Hidden, the button opens nothing even when its command arrives.
            p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RECORD_REGION, BN_CLICKED), 0);
            ztest::Pump();
            EXPECT_EQ(w.dlg->CurrentPage(), p);
            continue;
        }
        RecordAlarmClick(p->RegionButton());
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return dynamic_cast<CSetupAlarmPresetPage_K7000*>(w.dlg->CurrentPage()) != nullptr; }));
    }
}

TEST(RecordAlarmRules, P6000LayoutByConnection) {
    using L = RecordAlarmP6000Layout;
    const struct {
        bool connected, subVariant;
        BYTE func1;
        L layout;
    } rows[] = {
        {true, true, 4, L::SubVariant}, {true, true, 0, L::SubVariant}, {true, false, 4, L::SensorLink},
        {true, false, 0xFB, L::Plain},  {false, false, 4, L::Plain},    {false, true, 4, L::Plain},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RecordAlarmP6000LayoutOf(r.connected, r.subVariant, r.func1), r.layout)
            << r.connected << r.subVariant << int(r.func1);
}

// Family 3's plain layout: the preset split on the Alarm rates, one audio switch for camera 1's byte,
// and Preset from 4.1; the sensor layouts are not built yet and keep the placeholder.
TEST(RecordAlarmPages, P6000PlainLayoutSplitsTheAlarmBudget) {
    for (const BYTE minor : {0, 1}) {
        SCOPED_TRACE(int(minor));
        RecordAlarmWindow w(4, 4, minor);
        w.host.facts.channelNum = 8;
        auto* p = dynamic_cast<CSetupRecordAlarmPage_P6000*>(w.Open(SetupSwitch::RecordAlarm));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->RegionButton().IsWindowVisible(), minor == 1);
        EXPECT_FALSE(p->TabButton(CSetupRecordPage::kTabSensitivity).IsWindowVisible());
        RecordAlarmClick(p->ResolutionButton(0, kRes4Cif));
        const std::uint8_t want[] = {4, 4, 4, 4, 4, 4, 3, 3};
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(w.Rec().Get(db::alarm_resolution, c), kRes4Cif) << c;
            EXPECT_EQ(w.Rec().Get(db::alarm_fps, c), want[c]) << c;
            EXPECT_EQ(w.Rec().Get(db::normal_fps, c), 0) << c;
        }
        RecordAlarmClick(p->TabButton(CSetupRecordPage::kTabAudio));
        EXPECT_TRUE(p->AudioOn(0).IsWindowEnabled());
        EXPECT_FALSE(p->AudioOn(1).IsWindowVisible());
        RecordAlarmClick(p->AudioOn(0));
        EXPECT_EQ(w.Rec().Get(db::alarm_audio, 0), 1);
        EXPECT_EQ(w.Rec().Get(db::alarm_audio, 1), 0);
    }
    {
        RecordAlarmWindow w(4, 4, 1);
        w.Rec().Set(db::alarm_fps, 0, std::uint8_t{0});
        auto* p = dynamic_cast<CSetupRecordAlarmPage_P6000*>(w.Open(SetupSwitch::RecordAlarm));
        ASSERT_TRUE(p);
        RecordAlarmClick(p->TabButton(CSetupRecordPage::kTabAudio));
        EXPECT_FALSE(p->AudioOn(0).IsWindowEnabled());
    }
}

// Family 3 with func_descript1 bit 2: the fourth tab "Sensor" switches each camera's link to sensor 1
// by the checked rows, and leaves the Alarm arrays alone; with the extension flag it opens the sensor
// link page instead.
TEST(RecordAlarmPages, P6000SensorTabLinksCamerasToSensorOne) {
    RecordAlarmWindow w(4, 4, 1, [](DvrDB& db) {
        db.Set(db::sensor_link, 0, 1, std::uint8_t{1});
        db.Set(db::sensor_link, 1, 0, std::uint8_t{7});  // sensor 2 is not this tab's
    });
    w.host.facts.channelNum = 4;
    w.host.facts.hello16 = 4;
    auto* p = dynamic_cast<CSetupRecordAlarmPage_P6000*>(w.Open(SetupSwitch::RecordAlarm));
    ASSERT_TRUE(p);
    const std::vector<BYTE> before(w.Rec().Bytes(), w.Rec().Bytes() + w.Rec().Size());
    ASSERT_TRUE(p->TabButton(CSetupRecordAlarmPage_P6000::kTabSensor).IsWindowVisible());
    EXPECT_EQ(p->TabButton(CSetupRecordAlarmPage_P6000::kTabSensor).GetCaption(), "Sensor");
    RecordAlarmClick(p->TabButton(CSetupRecordAlarmPage_P6000::kTabSensor));
    ASSERT_EQ(p->CurrentTab(), CSetupRecordAlarmPage_P6000::kTabSensor);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(p->AudioOn(r).IsWindowVisible(), r < 4) << r;
        EXPECT_EQ(p->RowCheck(r).IsWindowVisible(), r < 4) << r;
        EXPECT_FALSE(p->Slider(r).IsWindowVisible()) << r;
    }
    EXPECT_TRUE(p->SelectAllButton().IsWindowVisible());
    EXPECT_EQ(p->AudioOn(1).m_nState, 1);
    EXPECT_EQ(p->AudioOn(0).m_nState, 0);
    ztest::MouseClick(&p->RowCheck(0), CPoint(7, 7));
    ztest::MouseClick(&p->RowCheck(2), CPoint(7, 7));
    RecordAlarmClick(p->AudioOn(0));
    RecordAlarmClick(p->AudioOff(1));  // unchecked: itself only
    std::set<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != w.Rec().Bytes()[i]) changed.insert(i);
    EXPECT_EQ(changed, (std::set<std::size_t>{6216, 6217, 6218}));
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 0, 0), 1);
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 0, 1), 0);
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 0, 2), 1);
    EXPECT_EQ(p->AudioOn(2).m_nState, 1);
    // Back on the Audio tab the switch is the audio one again.
    RecordAlarmClick(p->TabButton(CSetupRecordPage::kTabAudio));
    EXPECT_FALSE(p->AudioOn(1).IsWindowVisible());

    RecordAlarmWindow ext(4, 4, 1);
    ext.host.facts.hello16 = 4;
    ext.host.facts.extFlag = 1;
    auto* q = dynamic_cast<CSetupRecordAlarmPage_P6000*>(ext.Open(SetupSwitch::RecordAlarm));
    ASSERT_TRUE(q);
    RecordAlarmClick(q->TabButton(CSetupRecordAlarmPage_P6000::kTabSensor));
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return dynamic_cast<CSetupSensorLinkPage*>(ext.dlg->CurrentPage()) != nullptr; }));
}

// The family-3 sub-variant: the page opens on "Set" for sensor profile 1, Prev and Next walk the four
// profiles round, and every tab edits the arrays of the profile shown; with the extension flag too the
// page still opens on "Set", and only a click on the tab opens the sensor link page.
TEST(RecordAlarmPages, P6000SubVariantEditsTheSensorProfiles) {
    RecordAlarmWindow w(4, 5, 0, [](DvrDB& db) {
        db.Set(db::sensor_profile_on, 0, std::uint8_t{1});
        db.Set(db::audio_input_camera, 0, std::uint8_t{0});
        for (int i = 1; i < 4; ++i) db.Set(db::audio_input_camera, i, std::uint8_t{9});
        for (int c = 0; c < 16; ++c)
            db.Set(db::cam_enable, c, std::uint8_t{1});  // enabled under the sub-variant's rule
    });
    w.host.facts.channelNum = 4;
    w.host.facts.subVariant = 1;
    auto* p = dynamic_cast<CSetupRecordAlarmPage_P6000*>(w.Open(SetupSwitch::RecordAlarm));
    ASSERT_TRUE(p);
    const std::vector<BYTE> before(w.Rec().Bytes(), w.Rec().Bytes() + w.Rec().Size());
    EXPECT_EQ(p->CurrentTab(), CSetupRecordAlarmPage_P6000::kTabSensor);
    EXPECT_EQ(p->TabButton(CSetupRecordAlarmPage_P6000::kTabSensor).GetCaption(), "Set");
    EXPECT_EQ(RecordAlarmText(p->ProfileLabel()), "Sensor : 1 profile");
    EXPECT_TRUE(p->PrevProfileButton().IsWindowVisible());
    EXPECT_TRUE(p->NextProfileButton().IsWindowVisible());
    EXPECT_FALSE(p->SelectAllButton().IsWindowVisible());
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(p->AudioOn(r).IsWindowVisible(), r == 0) << r;
        EXPECT_FALSE(p->RowCheck(r).IsWindowVisible()) << r;
    }
    EXPECT_EQ(p->AudioOn(0).m_nState, 1);
    RecordAlarmClick(p->AudioOff(0));
    EXPECT_EQ(w.Rec().Get(db::sensor_profile_on, 0), 0);
    for (int k = 0; k < 4; ++k) RecordAlarmClick(p->NextProfileButton());
    EXPECT_EQ(p->SensorProfile(), 0);
    EXPECT_EQ(RecordAlarmText(p->ProfileLabel()), "Sensor : 1 profile");
    RecordAlarmClick(p->PrevProfileButton());
    EXPECT_EQ(p->SensorProfile(), 3);
    RecordAlarmClick(p->NextProfileButton());
    RecordAlarmClick(p->NextProfileButton());
    ASSERT_EQ(p->SensorProfile(), 1);
    EXPECT_EQ(RecordAlarmText(p->ProfileLabel()), "Sensor : 2 profile");
    RecordAlarmClick(p->AudioOn(0));
    EXPECT_EQ(w.Rec().Get(db::sensor_profile_on, 1), 1);
    // Profile 2's Rate tab: camera 1 at 4CIF alone takes 120 / 4 = 30 at most.
    RecordAlarmClick(p->TabButton(CSetupRecordPage::kTabRate));
    RecordAlarmDrop(p->Slider(0), 10);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::sensor_profile_fps, 1, 0) == 10; }));
    // Only camera 1 has a sound input.
    RecordAlarmClick(p->TabButton(CSetupRecordPage::kTabAudio));
    EXPECT_TRUE(p->AudioOn(0).IsButtonEnabled());
    EXPECT_FALSE(p->AudioOn(1).IsButtonEnabled());
    RecordAlarmClick(p->AudioOn(0));
    EXPECT_EQ(w.Rec().Get(db::sensor_profile_audio, 1, 0), 1);
    std::set<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != w.Rec().Bytes()[i]) changed.insert(i);
    EXPECT_EQ(changed, (std::set<std::size_t>{11968, 11969, 12036 + 16, 12100 + 16}));

    RecordAlarmWindow ext(4, 5, 0);
    ext.host.facts.subVariant = 1;
    ext.host.facts.extFlag = 1;
    auto* q = dynamic_cast<CSetupRecordAlarmPage_P6000*>(ext.Open(SetupSwitch::RecordAlarm));
    ASSERT_TRUE(q);
    ztest::Pump();
    ASSERT_EQ(ext.dlg->CurrentPage(), q);
    EXPECT_EQ(q->CurrentTab(), CSetupRecordAlarmPage_P6000::kTabSensor);
    RecordAlarmClick(q->TabButton(CSetupRecordAlarmPage_P6000::kTabSensor));
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return dynamic_cast<CSetupSensorLinkPage*>(ext.dlg->CurrentPage()) != nullptr; }));
}

TEST(RecordAlarmPages, FamiliesWithoutTheAlarmPageKeepTheCurrentPage) {
    for (const int product : {10, 30}) {
        SCOPED_TRACE(product);
        RecordAlarmWindow w(product, 2, 0);
        CSetupPage* normal = w.Open(SetupSwitch::RecordNormal);
        ASSERT_TRUE(normal);
        EXPECT_EQ(w.Open(SetupSwitch::RecordAlarm), normal);
        EXPECT_TRUE(normal->IsWindowVisible());
    }
}

}  // namespace
