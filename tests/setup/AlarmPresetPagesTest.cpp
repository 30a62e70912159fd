// The alarm preset pages and the sensor link page: input layouts by family and login, cameras used once
// per input, numbers 1-999 stored also when no edit loses the focus, and the sensor link's ticked rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/events/SetupAlarmPresetPage.h"
#include "setup/events/SetupSensorLinkPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Writes a layout as one line of text so that a whole case compares at once. An input with index
// 1, no sensor caption and its corner at 57,6 becomes "C2@57,6"; S in place of C marks a sensor
// caption.
std::string PresetInputWords(const AlarmPresetLayout& l) {
    std::string s;
    for (const auto& i : l.inputs) {
        if (!s.empty()) s += ' ';
        s += (i.sensorCaption ? "S" : "C") + std::to_string(i.input + 1) + "@" + std::to_string(i.rect.left) +
             "," + std::to_string(i.rect.top);
    }
    return s;
}

TEST(AlarmPresetLayout, InputsByFamilyAndLogin) {
    // Several rows differ in little, to pin down one condition each. Versions 5.1 and 5.2 with the
    // same login differ only in `ps`. The single input needs both the last flag and a version
    // above 4.9, as the two rows after it show. Without a connection, even 5.2 falls back to one
    // button per camera.
    struct Case {
        const char* name;
        AlarmPresetInputs in;
        const char* inputs;
        bool ps;
    } cases[] = {
        {"K7000 4 ch", {false, 4, {3, 0}, true, 0, 0, 0, false}, "C1@8,6 C2@57,6 C3@106,6 C4@155,6", false},
        {"K7000 8 ch",
         {false, 8, {3, 0}, true, 0, 0, 0, false},
         "C1@8,6 C2@57,6 C3@106,6 C4@155,6 C5@204,6 C6@253,6 C7@302,6 C8@351,6",
         false},
        {"P6000 ext 16",
         {true, 16, {4, 0}, true, 0, 1, 0, false},
         "S1@2,6 S2@103,6 S3@204,6 S4@305,6 S5@2,33 S6@103,33 S7@204,33 S8@305,33",
         false},
        {"P6000 ext 4", {true, 4, {4, 0}, true, 0, 1, 0, false}, "S1@2,6 S2@103,6 S3@204,6 S4@305,6", false},
        {"P6000 sub 5.1",
         {true, 16, {5, 1}, true, 1, 0, 6, false},
         "S1@2,6 S2@103,6 S3@204,6 S4@305,6",
         false},
        {"P6000 sub 5.2",
         {true, 16, {5, 2}, true, 1, 0, 6, false},
         "S1@2,6 S2@103,6 S3@204,6 S4@305,6",
         true},
        {"P6000 single", {true, 4, {5, 0}, true, 0, 0, 5, true}, "C1@8,6", false},
        {"P6000 single not linked",
         {true, 4, {5, 0}, true, 0, 0, 5, false},
         "C1@8,6 C2@57,6 C3@106,6 C4@155,6",
         false},
        {"P6000 single 4.9",
         {true, 4, {4, 9}, true, 0, 0, 5, true},
         "C1@8,6 C2@57,6 C3@106,6 C4@155,6",
         false},
        {"P6000 no connection",
         {true, 4, {5, 2}, false, 0, 0, 6, true},
         "C1@8,6 C2@57,6 C3@106,6 C4@155,6",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlarmPresetLayout l = ComputeAlarmPresetLayout(c.in);
        EXPECT_EQ(PresetInputWords(l), c.inputs);
        EXPECT_EQ(l.primarySecondary, c.ps);
        // The primary and secondary form has a third kind, Off, and its camera cells start further
        // right, at 116 and not at 20.
        EXPECT_EQ(l.kinds, c.ps ? 3 : 2);
        EXPECT_EQ(l.camera[1], c.ps ? CRect(116, 98, 200, 112) : CRect(20, 98, 134, 112));
    }
    const AlarmPresetLayout k16 = ComputeAlarmPresetLayout({false, 16, {3, 0}, true, 0, 0, 0, false});
    // Eight buttons fill a row at steps of 49, from 8 to 351, so the ninth input is back at left 8
    // on the second row, at top 33.
    ASSERT_EQ(k16.inputs.size(), 16u);
    EXPECT_EQ(k16.inputs[8].rect, CRect(8, 33, 53, 55));
}

TEST(AlarmPresetLayout, TextsNumbersAndCameras) {
    // A stored camera counts from 1, with 0 for Off. The text has no upper limit, as 200 shows.
    EXPECT_EQ(AlarmPresetCameraText(0), "Off");
    EXPECT_EQ(AlarmPresetCameraText(2), "Camera 2");
    EXPECT_EQ(AlarmPresetCameraText(200), "Camera 200");
    EXPECT_EQ(AlarmPresetKindText(0, false), "Preset");
    EXPECT_EQ(AlarmPresetKindText(1, false), "Tour");
    // A kind out of range still gets a text: Tour where there are two kinds, Preset where there
    // are three.
    EXPECT_EQ(AlarmPresetKindText(9, false), "Tour");
    EXPECT_EQ(AlarmPresetKindText(2, true), "Off");
    EXPECT_EQ(AlarmPresetKindText(9, true), "Preset");
    const struct {
        const char* text;
        int n;
    } numbers[] = {{"25", 25}, {"999", 999}, {"1", 1},     {"0", 1},     {"1000", 1},
                   {"", 1},    {"abc", 1},   {"0025", 25}, {"99999", 1}, {"-5", 1}};
    // A text that is no number from 1 to 999 becomes 1 and is not clamped to the nearest end, so
    // "1000" gives 1 and not 999. Leading zeros don't count, so "0025" is 25.
    for (const auto& k : numbers) EXPECT_EQ(AlarmPresetNumberOf(k.text), k.n) << k.text;
    DvrDB db;
    db.Set(db::preset_camera, 3, 0, BYTE{2});
    db.Set(db::preset_camera, 3, 1, BYTE{0});
    // Only the other slots of the same input can block a camera: slot 0 of input 3 holds camera 2,
    // so slot 1 can't have it.
    EXPECT_FALSE(AlarmPresetCameraFree(db, 3, 1, 2));
    EXPECT_TRUE(AlarmPresetCameraFree(db, 3, 0, 2));  // its own slot
    EXPECT_TRUE(AlarmPresetCameraFree(db, 4, 0, 2));  // another input
    EXPECT_TRUE(AlarmPresetCameraFree(db, 3, 2, 0));  // Off always
}

// Holds a setup window with its host and record. Members are destroyed in reverse order, so `dlg`
// goes before the host it has a pointer to; keep `host` declared first.
struct PresetWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    PresetWindow(int product, BYTE major, BYTE minor, int channels,
                 const std::function<void(DvrDB&)>& fill = {}) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        // `fill` runs after the version is set and before the byte order is changed, so it writes
        // plain values and may replace the version.
        if (fill) fill(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallEventsSetupPages(*dlg);
    }
    ~PresetWindow() {
        // The window is taken down while the host and the record still exist.
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Creates the window on the first call and only switches pages on later ones. Null means
    // either that the window could not be created or that the page shown is not a P, so a test
    // that cares which must create the window itself.
    template <class P>
    P* Open(SetupSwitch sw) {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(sw);
        return dynamic_cast<P*>(dlg->CurrentPage());
    }
    // Edits are checked here, in the record the dialog works on, and not in the member `db` it was
    // built from.
    DbRecord& Rec() { return *dlg->m_pDB; }
};

void PresetType(CDigitEdit* e, const char* text) {
    e->SetFocus();
    // Everything is selected and deleted first, so the typed digits replace the old number and
    // don't join it.
    e->SetSel(0, -1);
    ztest::KeyClick(e, Qt::Key_Delete);
    ztest::TypeText(e, text);
}

TEST(AlarmPresetPage, NumbersStoredOnSwitchAndLeaveCamerasOncePerInput) {
    PresetWindow w(1, 3, 20, 4, [](DvrDB& db) {
        // 0 and 1200 both lie outside 1 to 999. They are there to show that a number nobody
        // touches is kept as stored and not turned into 1.
        db.Set(db::preset_number, 0, 3, std::uint16_t{0});
        db.Set(db::preset_number, 1, 0, std::uint16_t{1200});
        db.Set(db::preset_camera, 3, 0, BYTE{2});
    });
    auto* p = w.Open<CSetupAlarmPresetPage>(SetupSwitch::AlarmPreset);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->InputButton(3));
    // Four channels give the buttons 0 to 3, and asking for one past them returns null.
    EXPECT_FALSE(p->InputButton(4));
    EXPECT_EQ(p->CurrentInput(), 0);
    CString text;
    p->NumberEdit(3)->GetWindowText(text);
    EXPECT_EQ(text, "0");
    // The camera list offers Off and the recorder's four cameras.
    ztest::MouseClick(p->CameraCell(0), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 5);
    w.dlg->ClosePopups();
    // CH04, slot 2, "25": stored when another input is shown, though no edit lost the focus.
    ztest::MouseClick(p->InputButton(3), CPoint(10, 10));
    EXPECT_EQ(p->CurrentInput(), 3);
    PresetType(p->NumberEdit(2), "25");
    ztest::MouseClick(p->InputButton(1), CPoint(10, 10));
    EXPECT_EQ(w.Rec().Get(db::preset_number, 3, 2), 25);
    // The number is stored low byte first: 25 in byte 6436 and 0 in byte 6437.
    EXPECT_EQ(w.Rec().Bytes()[6436] | (w.Rec().Bytes()[6437] << 8), 25);
    // Input 2's stored 1200 is shown as it is and kept while untouched.
    p->NumberEdit(0)->GetWindowText(text);
    EXPECT_EQ(text, "1200");
    // Camera 2 for slot 1 of CH04, whose slot 0 holds it: refused; for another input: taken.
    ztest::MouseClick(p->InputButton(3), CPoint(10, 10));
    // The first argument names the cell and the second the row picked: 1 is the camera cell of
    // slot 1, and row 2 is Camera 2.
    p->OnListPopupResult(1, 2);
    EXPECT_EQ(w.Rec().Get(db::preset_camera, 3, 1), 0);
    p->CameraCell(1)->GetWindowText(text);
    EXPECT_EQ(text, "Off");
    p->OnListPopupResult(1, 0);
    // Cell 5 is the kind cell of slot 1, where row 1 is Tour.
    p->OnListPopupResult(5, 1);
    EXPECT_EQ(w.Rec().Get(db::preset_kind, 3, 1), 1);
    p->OnListPopupResult(5, 2);  // no third kind here
    EXPECT_EQ(w.Rec().Get(db::preset_kind, 3, 1), 1);
    // Rows 0 to 4 are Off and the four cameras, so row 5 is refused and slot 0 keeps camera 2.
    p->OnListPopupResult(0, 5);  // past the cameras
    EXPECT_EQ(w.Rec().Get(db::preset_camera, 3, 0), 2);
    ztest::MouseClick(p->InputButton(0), CPoint(10, 10));
    p->OnListPopupResult(1, 2);
    EXPECT_EQ(w.Rec().Get(db::preset_camera, 0, 1), 2);
    // "1000" typed, then the page is left: stored as 1; the untouched 0 of slot 3 stays.
    PresetType(p->NumberEdit(0), "1000");
    // Read only for the failure message, to show what the edit held just before the page was left.
    p->NumberEdit(0)->GetWindowText(text);
    // Showing another page replaces the current one, so `p` must not be used after this until it
    // is fetched again.
    w.dlg->ShowPage(SetupSwitch::SensorLink);
    EXPECT_EQ(w.Rec().Get(db::preset_number, 0, 0), 1) << text.c_str();
    EXPECT_EQ(w.Rec().Get(db::preset_number, 0, 3), 0);
    EXPECT_EQ(w.Rec().Get(db::preset_number, 1, 0), 1200);
    // Reopened, the page starts on input 1.
    p = w.Open<CSetupAlarmPresetPage>(SetupSwitch::AlarmPreset);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CurrentInput(), 0);
}

TEST(AlarmPresetPage, FamilyThreePrimarySecondaryHasKindOff) {
    PresetWindow w(4, 5, 2, 16);
    // The facts are changed after the dialog is built but before Open shows the page, which is
    // early enough for its layout. With version 5.2 they match the "P6000 sub 5.2" row of the
    // layout test.
    w.host.facts.hello14 = 6;
    w.host.facts.subVariant = 1;
    auto* p = w.Open<CSetupAlarmPresetPage>(SetupSwitch::AlarmPreset);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Layout().primarySecondary);
    CString text;
    p->RowLabel(0)->GetWindowText(text);
    EXPECT_EQ(text, "Primary");
    p->RowLabel(3)->GetWindowText(text);
    EXPECT_EQ(text, "Secondary");
    ztest::MouseClick(p->KindCell(2), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 3);
    // Row 2 exists only in this form of the page. The two-kind page above refuses the same row.
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[2], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::preset_kind, 0, 2), 2);
    p->KindCell(2)->GetWindowText(text);
    EXPECT_EQ(text, "Off");
}

TEST(AlarmPresetPage, FamiliesEightAndTenHaveNone) {
    PresetWindow w(10, 1, 0, 16);
    // Created here and not through Open, whose null would not tell a window that failed to open
    // from a page that does not exist.
    ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
    w.dlg->ShowPage(SetupSwitch::AlarmPreset);
    EXPECT_FALSE(dynamic_cast<CSetupAlarmPresetPage*>(w.dlg->CurrentPage()));
}

TEST(SensorLinkPage, TickedRowsPerSensorAndTabsUntick) {
    // The stored 7 is neither 0 nor 1, to see how the page shows such a value and whether it
    // leaves it alone.
    PresetWindow w(4, 4, 6, 8, [](DvrDB& db) { db.Set(db::sensor_link, 1, 5, BYTE{7}); });
    auto* p = w.Open<CSetupSensorLinkPage>(SetupSwitch::SensorLink);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Sensor(), 0);
    EXPECT_EQ(p->Tab(0)->m_nState, 1);
    EXPECT_TRUE(p->OnButton(7));
    // Eight channels give the rows 0 to 7, so there is no button for row 8.
    EXPECT_FALSE(p->OnButton(8));
    EXPECT_EQ(p->RowCheckMask(), 0u);
    ztest::MouseClick(p->Tab(1), CPoint(20, 10));
    EXPECT_EQ(p->Sensor(), 1);
    // A stored 7 shows Off.
    EXPECT_EQ(p->OffButton(5)->m_nState, 1);
    // Copied after the tab change, so the differences below come from the ticks and the On click
    // alone.
    const std::vector<BYTE> before(w.Rec().Bytes(), w.Rec().Bytes() + w.Rec().Size());
    ztest::MouseClick(p->RowCheck(1), CPoint(7, 7));
    ztest::MouseClick(p->RowCheck(3), CPoint(7, 7));
    ztest::MouseClick(p->OnButton(1), CPoint(10, 8));
    std::vector<int> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != w.Rec().Bytes()[i]) changed.push_back(static_cast<int>(i));
    // On in ticked row 1 also sets ticked row 3, and ticking by itself writes nothing. Row 5 would
    // be byte 6237, and its absence shows that the stored 7 is still there although the page
    // displays Off.
    EXPECT_EQ(changed, (std::vector<int>{6233, 6235}));
    // An unticked row takes it alone.
    ztest::MouseClick(p->OnButton(6), CPoint(10, 8));
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 1, 6), 1);
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 1, 1), 1);
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 1, 3), 1);
    ztest::MouseClick(p->Tab(2), CPoint(20, 10));
    EXPECT_EQ(p->RowCheckMask(), 0u);
    ztest::MouseClick(p->GetDlgItem(IDC_SETUP_SELECT_ALL), CPoint(10, 10));
    EXPECT_EQ(p->RowCheckMask(), 0xFFu);
    // Off in one ticked row goes to all ticked rows, here all eight.
    ztest::MouseClick(p->OffButton(0), CPoint(10, 8));
    for (int c = 0; c < 8; ++c) EXPECT_EQ(w.Rec().Get(db::sensor_link, 2, c), 0);
    EXPECT_EQ(w.Rec().Get(db::sensor_link, 2, 8), 0);
}

}  // namespace
