// The camera setting, covert and name pages: their row controls' places, the channel count, and real
// clicks that edit the record with the ticked-row rule; opening writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupCameraCovertPage.h"
#include "setup/display_system/SetupCameraNamePage.h"
#include "setup/display_system/SetupCameraSettingPage.h"
#include "setup/display_system/SetupCameraStatusPage.h"
#include "setup/display_system/SetupDeinterlacePage.h"
#include "setup/SetupListPopup.h"
#include "records/ModelFamily.h"
#include <set>
#include "setup/SetupTestPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Checks each table at a sampled row against numbers written out by hand, so a change to a table's
// origin, size, row step or first id fails here. Rows lie 23 pixels apart: the setting label of
// row 15 sits 15 * 23 = 345 below row 0, which is why its top is spelled 32 + 345.
TEST(CameraPagesLayout, RowControlsStandWhereTheTablesPutThem) {
    const struct {
        const char* what;
        const SetupRowControl& c;
        int row;
        CRect rc;
        UINT id;
    } cases[] = {
        {"setting check", kCameraSettingCheck, 0, {6, 30, 21, 45}, 490},
        {"setting label", kCameraSettingLabel, 15, {28, 32 + 345, 78, 46 + 345}, 805},
        {"setting slider", kCameraSettingSlider, 3, {103, 102, 293, 111}, 513},
        {"setting value", kCameraSettingValue, 1, {315, 54, 387, 68}, 807},
        {"covert check", kOnOffPageCheck, 2, {6, 53, 21, 68}, 492},
        {"covert label", kOnOffPageLabel, 0, {28, 9, 88, 23}, 790},
        {"covert on", kOnOffPageOn, 15, {135, 351, 235, 368}, 565},
        {"covert off", kOnOffPageOff, 1, {236, 29, 336, 46}, 571},
        {"name edit", kCameraNameEdit, 4, {87, 98, 365, 115}, 534},
        {"name label", kCameraNameLabel, 0, {9, 9, 59, 23}, 790},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetupRowControlRect(c.c, c.row), c.rc);
        // Control ids run on from firstId by row, so the setting label's 790 gives 805 at row 15.
        // A table's ids must leave room for its rows before the next table of the same page
        // begins.
        EXPECT_EQ(c.c.firstId + static_cast<UINT>(c.row), c.id);
    }
    // The caption takes a row index from 0 and shows a number from 1, padded to two digits.
    EXPECT_STREQ(SetupChannelCaption(0).c_str(), "CH01");
    EXPECT_STREQ(SetupChannelCaption(15).c_str(), "CH16");
}

// A live connection's count is used when it is 4, 8 or 16. Another count, such as 0, 5 or 32,
// falls back to 16 rows, and without a connection the count is ignored, so {false, 4} still gives
// 16.
TEST(CameraPagesLayout, ChannelCountIsTheConnectionsOr16) {
    const struct {
        bool connected;
        int channels, rows;
    } cases[] = {{false, 4, 16}, {true, 4, 4},  {true, 8, 8},  {true, 16, 16},
                 {true, 0, 16},  {true, 5, 16}, {true, 32, 16}};
    for (const auto& c : cases) {
        SetupFacts f;
        f.connected = c.connected;
        f.channelNum = c.channels;
        EXPECT_EQ(SetupPageChannelCount(f), c.rows) << c.connected << " " << c.channels;
    }
}

// Builds the record the window tests start from. Hue is 10 + i and saturation 30 + i, so a page
// that reads the wrong row or the wrong array shows a number that does not match. Covert holds the
// odd value 2 for camera 0 and 1 for camera 2, which lets the on/off pages be tested with a value
// that is neither on nor off.
DvrDB CameraPagesRecord() {
    DvrDB db;
    db.Set(db::db_major, 3);
    db.Set(db::db_minor, 2);
    for (int i = 0; i < 16; ++i) {
        db.Set(db::cam_hue, i, static_cast<std::uint8_t>(10 + i));
        db.Set(db::cam_saturation, i, static_cast<std::uint8_t>(30 + i));
        db.Set(db::cam_covert, i, static_cast<std::uint8_t>(i == 0 ? 2 : i == 2 ? 1 : 0));
    }
    db.Set(db::cam_hue, 2, 150);  // outside the slider's range
    db.SetText(db::cam_title, 0, "Gate");
    db.ToNetworkOrder();
    return db;
}

// Owns the setup window together with the host and record it works on. The dialog's edits are read
// back through db, and dlg is declared last so that it is destroyed before the host and the
// record. Building the object shows nothing yet: a test may still change db between the
// constructor and Create, and several do.
struct CameraPagesWindow {
    FakeHost host;
    DvrDB db = CameraPagesRecord();
    std::unique_ptr<CRemoteSetupDlg> dlg;
    explicit CameraPagesWindow(int channels, bool connected = true, int product = 0) {
        host.facts = Connected(product, channels);
        // Overrides the flag after Connected() has filled the whole facts structure; the other
        // order would lose the argument.
        host.facts.connected = connected;
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallDisplaySystemPages(*dlg);
    }
    bool Create() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        return true;
    }
    // The window is destroyed while the dialog object and its record still exist. The test on
    // IsWindow covers a test that ended before Create or whose Create failed.
    ~CameraPagesWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    void Press(UINT entry) {
        CSetupMenu* m = dlg->Menu(kCategoryDisplay);
        // A failed ASSERT returns from Press alone and the calling test runs on, so callers check
        // with Current() that the expected page really came up.
        ASSERT_TRUE(m && m->Button(entry));
        ztest::MouseClick(m->Button(entry), CPoint(60, 17));
    }
    // Gives null when the page on show is of another type, which turns a wrong menu entry into a
    // failed ASSERT_TRUE in the caller instead of a bad cast.
    template <class T>
    T* Current() {
        return dynamic_cast<T*>(dlg->CurrentPage());
    }
};

// Leaves a picture of the window for a person to look at. The result of save is not tested, so the
// picture decides no test.
void SaveCameraShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

std::string CameraPagesText(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return s.c_str();
}

// Clicks inside the box, which flips it: a second call on the same row takes the tick away again,
// as the status test relies on.
void CameraPagesTick(CSkinCheckButton& c) {
    ztest::MouseClick(&c, CPoint(7, 7));
}

// Follows the ticked-row rule through the sliders: moving a slider in a ticked row writes its
// value to all ticked rows, while moving one in an unticked row writes that row alone, even when
// others are ticked. Each tab edits its own array of the record, and the ticks belong to the tab
// on show.
TEST(CameraPages, SettingSlidersMoveTickedRowsOfTheChosenTab) {
    CameraPagesWindow w(8);
    ASSERT_TRUE(w.Create());
    auto* p = w.Current<CSetupCameraSettingPage>();
    ASSERT_TRUE(p);
    SaveCameraShot(w.dlg.get(), "setup_camera_setting.png");
    // A copy of the whole record, so the comparisons below catch a write to any byte and not just
    // to the fields under test.
    const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
    EXPECT_EQ(p->Tab(), 0);
    EXPECT_EQ(p->m_btnTab[0].m_nState, 1);
    EXPECT_EQ(p->m_btnTab[1].m_nState, 0);
    // Eight rows; the ninth has no controls.
    EXPECT_TRUE(p->m_slider[7].IsWindow());
    EXPECT_FALSE(p->m_slider[8].IsWindow());
    EXPECT_FALSE(p->m_channelRows.m_check[8].IsWindow());
    // 150 shows as 100 and stays in the record.
    EXPECT_EQ(p->m_slider[2].m_nPos, 100);
    EXPECT_EQ(CameraPagesText(p->m_value[2]), "100");
    EXPECT_EQ(CameraPagesText(p->m_value[1]), "11");
    EXPECT_EQ(std::vector<BYTE>(w.db.Bytes(), w.db.Bytes() + w.db.Size()), before);

    // Reset with nothing ticked changes nothing.
    ztest::MouseClick(&p->m_btnReset, CPoint(10, 10));
    EXPECT_EQ(std::vector<BYTE>(w.db.Bytes(), w.db.Bytes() + w.db.Size()), before);

    // Rows 2 and 5 ticked: dragging row 2 sets both, in the Saturation array only.
    ztest::MouseClick(&p->m_btnTab[1], CPoint(50, 12));
    EXPECT_EQ(p->Tab(), 1);
    EXPECT_EQ(p->m_btnTab[1].m_nState, 1);
    CameraPagesTick(p->m_channelRows.m_check[1]);
    CameraPagesTick(p->m_channelRows.m_check[4]);
    // Bit i stands for row i counted from 0, so rows 1 and 4 give 0x02 + 0x10 = 0x12.
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0x12u);
    ztest::MouseClick(&p->m_slider[1], CPoint(150, 4));
    // The position a click gives depends on the slider's geometry, so the test reads it back
    // instead of naming a number. It must differ from the stored 30 + 1 = 31, or the checks after
    // it would pass without a move.
    const int v = p->m_slider[1].m_nPos;
    EXPECT_NE(v, 31);
    EXPECT_EQ(w.db.Get(db::cam_saturation, 1), v);
    EXPECT_EQ(w.db.Get(db::cam_saturation, 4), v);
    EXPECT_EQ(p->m_slider[4].m_nPos, v);
    EXPECT_EQ(CameraPagesText(p->m_value[4]), std::to_string(v));
    // Row 0 has no tick and keeps 30, and the Hue array, edited by the first tab, keeps its 10 + 1
    // for row 1.
    EXPECT_EQ(w.db.Get(db::cam_saturation, 0), 30);
    EXPECT_EQ(w.db.Get(db::cam_hue, 1), 11);
    // An unticked row moves alone.
    ztest::MouseClick(&p->m_slider[2], CPoint(20, 4));
    const int v2 = p->m_slider[2].m_nPos;
    EXPECT_EQ(w.db.Get(db::cam_saturation, 2), v2);
    EXPECT_EQ(w.db.Get(db::cam_saturation, 1), v);
    // Reset sets the ticked rows to 50.
    ztest::MouseClick(&p->m_btnReset, CPoint(10, 10));
    EXPECT_EQ(w.db.Get(db::cam_saturation, 1), 50);
    EXPECT_EQ(w.db.Get(db::cam_saturation, 4), 50);
    EXPECT_EQ(w.db.Get(db::cam_saturation, 2), v2);
    // Another tab clears the ticks; Select all ticks the eight rows only.
    ztest::MouseClick(&p->m_btnTab[3], CPoint(50, 12));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0u);
    ztest::MouseClick(&p->m_btnSelectAll, CPoint(10, 10));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0xFFu);
    ztest::MouseClick(&p->m_slider[0], CPoint(100, 4));
    // The fourth tab edits brightness. One click on row 0 reaches all eight ticked rows, and
    // camera 8, which has no row here, stays at the 0 it started with.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w.db.Get(db::cam_brightness, i), p->m_slider[0].m_nPos);
    EXPECT_EQ(w.db.Get(db::cam_brightness, 8), 0);
    ztest::MouseClick(&p->m_btnUnselectAll, CPoint(10, 10));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0u);
}

// Shows the same rule with pairs of buttons. On stores 1 and Off stores 0, and the pressed state
// of both buttons in a changed row follows the record, also in rows that changed only because they
// were ticked.
TEST(CameraPages, CovertButtonsFollowTheTickedRowRule) {
    CameraPagesWindow w(16, false);  // without a connection: 16 rows
    ASSERT_TRUE(w.Create());
    w.Press(IDC_SETUP_MENU_FIRST + 1);
    auto* p = w.Current<CSetupCameraCovertPage>();
    ASSERT_TRUE(p);
    SaveCameraShot(w.dlg.get(), "setup_camera_covert.png");
    EXPECT_EQ(p->m_rcBack, CRect(0, 0, 403, 417));
    EXPECT_FALSE(p->m_btnPrev.IsWindow());  // a page of the menu
    EXPECT_TRUE(p->m_btnOn[15].IsWindow());
    // A stored 2 shows Off and stays until pressed; 1 shows On.
    EXPECT_EQ(p->m_btnOn[0].m_nState, 0);
    EXPECT_EQ(p->m_btnOff[0].m_nState, 1);
    EXPECT_EQ(p->m_btnOn[2].m_nState, 1);
    // Drawing a 2 as Off must not tidy the record: the value is replaced when a button of that
    // row, or of another ticked row while this one is ticked, is pressed.
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 2);
    CameraPagesTick(p->m_channelRows.m_check[0]);
    CameraPagesTick(p->m_channelRows.m_check[2]);
    // Row 1 unticked: alone.
    ztest::MouseClick(&p->m_btnOn[1], CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::cam_covert, 1), 1);
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 2);
    EXPECT_EQ(p->m_btnOn[1].m_nState, 1);
    EXPECT_EQ(p->m_btnOff[1].m_nState, 0);
    // Row 0 ticked: rows 0 and 2.
    ztest::MouseClick(&p->m_btnOff[0], CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 0);
    EXPECT_EQ(w.db.Get(db::cam_covert, 2), 0);
    EXPECT_EQ(w.db.Get(db::cam_covert, 1), 1);
    // Row 2 was not clicked itself; its button has to be redrawn because the press on row 0 wrote
    // it too.
    EXPECT_EQ(p->m_btnOff[2].m_nState, 1);
    ztest::MouseClick(&p->m_btnOn[0], CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 1);
    EXPECT_EQ(w.db.Get(db::cam_covert, 2), 1);
}

// Titles reach the record as the edit text changes, with no separate save step. The test therefore
// has to show both sides: loading text into the edits must not count as a change, and a real edit
// must write its own title and leave the neighbours alone.
TEST(CameraPages, NamesWriteOnlyWhenEditedAndKeepOutOtherCharacters) {
    CameraPagesWindow w(4);
    // Bytes after a title's end that a rewrite would clear.
    std::uint8_t* title1 = w.db.Bytes() + 88 + 32;
    // Titles take 32 bytes each from offset 88, so camera 1 begins at 120. The nine bytes are four
    // letters, the end mark and four more letters behind it; they go in before Create so the page
    // loads them.
    std::memcpy(title1, "Yard\0junk", 9);
    ASSERT_TRUE(w.Create());
    w.Press(IDC_SETUP_MENU_FIRST + 2);
    auto* p = w.Current<CSetupCameraNamePage>();
    ASSERT_TRUE(p);
    SaveCameraShot(w.dlg.get(), "setup_camera_name.png");
    const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
    EXPECT_EQ(CameraPagesText(p->m_edTitle[0]), "Gate");
    EXPECT_EQ(CameraPagesText(p->m_edTitle[1]), "Yard");
    EXPECT_FALSE(p->m_edTitle[4].IsWindow());
    // Opening and leaving wrote nothing.
    w.dlg->ShowPage(SetupSwitch::CameraCovert);
    w.dlg->ShowPage(SetupSwitch::CameraName);
    // Switching pages can do away with the old page object, so the pointer is fetched again before
    // it is used.
    p = w.Current<CSetupCameraNamePage>();
    ASSERT_TRUE(p);
    EXPECT_EQ(std::vector<BYTE>(w.db.Bytes(), w.db.Bytes() + w.db.Size()), before);

    ztest::MouseClick(&p->m_edTitle[3], CPoint(5, 5));
    ztest::TypeText(&p->m_edTitle[3], "a#b*c-d.e/f@g_h 1234567890123456789012345");
    const std::string typed = CameraPagesText(p->m_edTitle[3]);
    // The # and * are dropped and take no place in the count. What is left before the digits is 14
    // characters long, so 16 of the 25 digits fit and the text stops at 30.
    EXPECT_EQ(typed, "abc-d.e/f@g_h 1234567890123456");
    EXPECT_EQ(static_cast<int>(typed.size()), kSetupCameraTitleChars);
    EXPECT_STREQ(w.db.GetText(db::cam_title, 3).c_str(), typed.c_str());
    // Clearing writes an empty title.
    p->m_edTitle[0].SetWindowText("");
    EXPECT_STREQ(w.db.GetText(db::cam_title, 0).c_str(), "");
    // Edits to titles 0 and 3 left title 1 alone, including the letters behind its end mark.
    EXPECT_EQ(std::memcmp(title1, "Yard\0junk", 9), 0);
}

// The bytes a camera out of use has zeroed, by family: hand-written from the record's map.
TEST(CameraStatusZeroing, EachFamilyZeroesItsRateAndAudioArrays) {
    // Each number is the first byte of an array with one byte per camera, so camera 5 of a plain
    // family loses bytes 661, 677 and so on up to 2637.
    const std::set<int> plain = {656, 672, 688, 704, 720, 736, 2352, 2368, 2552, 2568, 2616, 2632};
    std::set<int> profiles = {688, 704, 720, 736, 2352, 2368, 2552, 2568, 2616, 2632};
    // These families have four profiles 48 bytes apart in place of the plain pair 656 and 672.
    // Profile 3, for example, adds 11808 and 11824.
    for (int p = 0; p < 4; ++p) profiles.insert({11664 + 48 * p, 11680 + 48 * p});
    std::set<int> sensors = {656, 672, 720, 736, 2352, 2368, 2552, 2568, 2616, 2632};
    // Here the pair 688 and 704 is replaced by two runs of four arrays, each array 16 bytes after
    // the last: 12036 to 12084 and 12100 to 12148.
    for (int k = 0; k < 4; ++k) sensors.insert({12036 + 16 * k, 12100 + 16 * k});
    const struct {
        int family;
        const std::set<int>& bases;
    } cases[] = {{MF_K7000, plain},      {MF_M7000, plain},     {MF_P7000, plain},
                 {MF_VX3020N, profiles}, {MF_TW7000, profiles}, {MF_P6000, sensors}};
    for (const auto& c : cases) {
        for (int cam : {0, 5, 15}) {
            SCOPED_TRACE(testing::Message() << "family " << c.family << " camera " << cam);
            DvrDB db;
            // The fill is a value other than 0, so a byte that gets zeroed stands out and the scan
            // can compare the full set of touched offsets with the expected one, finding both
            // missed and extra writes.
            std::memset(db.Bytes(), 0xAA, db.Size());
            ApplyCameraStatusZeroing(db, c.family, cam);
            std::set<int> zeroed;
            for (std::size_t i = 0; i < db.Size(); ++i)
                if (db.Bytes()[i] != 0xAA) zeroed.insert(static_cast<int>(i));
            std::set<int> want;
            for (int b : c.bases) want.insert(b + cam);
            EXPECT_EQ(zeroed, want);
        }
    }
    DvrDB db;
    std::memset(db.Bytes(), 0xAA, db.Size());
    // Camera 16 is one past the last. It must be ignored, since base + 16 would land in the array
    // that follows.
    ApplyCameraStatusZeroing(db, MF_K7000, 16);
    for (std::size_t i = 0; i < db.Size(); ++i) ASSERT_EQ(db.Bytes()[i], 0xAA);
}

// Choices come from a list popup instead of buttons, but the ticked-row rule is the same.
// Disconnecting a camera also zeroes its rates, and connecting it again does not bring them back.
TEST(CameraPages, CameraStatusChoicesFollowTheTickedRowRule) {
    CameraPagesWindow w(4, true, 10);  // family 8
    for (int i = 0; i < 16; ++i) {
        // Camera 1 gets 7 to show that the page tests for non-zero and not for 1. The rates of 9
        // are there to be seen zeroed or kept.
        w.db.Set(db::cam_enable, i, static_cast<std::uint8_t>(i == 1 ? 7 : 1));
        w.db.Set(db::normal_fps, i, 9);
        w.db.Set(db::record_profile_fps, 2, i, 9);
    }
    ASSERT_TRUE(w.Create());
    w.dlg->ShowPage(SetupSwitch::CameraStatus);
    auto* p = w.Current<CSetupCameraStatusPage>();
    ASSERT_TRUE(p);
    SaveCameraShot(w.dlg.get(), "setup_camera_status.png");
    EXPECT_EQ(CameraPagesText(p->m_value[1]), "Connected");  // any non-zero value
    EXPECT_FALSE(p->m_value[4].IsWindow());
    ztest::MouseClick(&p->m_btnSelectAll, CPoint(10, 10));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0xFu);
    CameraPagesTick(p->m_channelRows.m_check[1]);
    CameraPagesTick(p->m_channelRows.m_check[3]);  // rows 0 and 2 stay ticked
    // Opens the list from the row's value and clicks an entry: 0 is Disconnected and 1 is
    // Connected. The popup must exist before its labels are touched, hence the ASSERT.
    auto pick = [&](int row, int choice) {
        ztest::MouseClick(&p->m_value[row], CPoint(20, 7));
        ASSERT_TRUE(w.dlg->m_pListPopup);
        EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 2);
        ztest::MouseClick(&w.dlg->m_pListPopup->m_label[choice], CPoint(5, 5));
    };
    pick(1, 0);  // unticked: alone
    EXPECT_EQ(w.db.Get(db::cam_enable, 1), 0);
    EXPECT_EQ(w.db.Get(db::cam_enable, 0), 1);
    EXPECT_EQ(CameraPagesText(p->m_value[1]), "Disconnected");
    EXPECT_EQ(w.db.Get(db::record_profile_fps, 2, 1), 0);
    EXPECT_EQ(w.db.Get(db::normal_fps, 1), 9);  // family 8 keeps the plain Normal array
    pick(0, 0);                                 // ticked: rows 0 and 2
    EXPECT_EQ(w.db.Get(db::cam_enable, 0), 0);
    EXPECT_EQ(w.db.Get(db::cam_enable, 2), 0);
    // Row 3 lost its tick above, so neither its state nor its rate changes.
    EXPECT_EQ(w.db.Get(db::cam_enable, 3), 1);
    EXPECT_EQ(w.db.Get(db::record_profile_fps, 2, 3), 9);
    pick(1, 1);
    EXPECT_EQ(w.db.Get(db::cam_enable, 1), 1);
    EXPECT_EQ(w.db.Get(db::record_profile_fps, 2, 1), 0);  // nothing restored
    EXPECT_EQ(CameraPagesText(p->m_value[1]), "Connected");
}

// Covers the on/off page that is reached from another page: it has a Prev button, which leads back
// to the basic page and takes this one down.
TEST(CameraPages, DeinterlaceRowsAndPrevBackToBasic) {
    CameraPagesWindow w(4, true, 2);  // family 2
    w.db.Set(db::cam_deinterlace, 0, 2);
    w.db.Set(db::cam_deinterlace, 3, 1);
    ASSERT_TRUE(w.Create());
    w.dlg->ShowPage(SetupSwitch::Deinterlace);
    auto* p = w.Current<CSetupDeinterlacePage>();
    ASSERT_TRUE(p);
    SaveCameraShot(w.dlg.get(), "setup_deinterlace.png");
    EXPECT_FALSE(p->m_btnOn[4].IsWindow());
    // A stored 2 shows as Off here too, the same reading as on the covert page.
    EXPECT_EQ(p->m_btnOff[0].m_nState, 1);
    EXPECT_EQ(p->m_btnOn[3].m_nState, 1);
    EXPECT_STREQ(p->m_btnPrev.GetCaption().c_str(), "Prev");
    ztest::MouseClick(&p->m_btnSelectAll, CPoint(10, 10));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0xFu);
    ztest::MouseClick(&p->m_btnOff[3], CPoint(50, 8));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.db.Get(db::cam_deinterlace, i), 0) << i;
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 2);  // another page's field
    ztest::MouseClick(&p->m_btnUnselectAll, CPoint(10, 10));
    ztest::MouseClick(&p->m_btnOn[0], CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::cam_deinterlace, 0), 1);
    EXPECT_EQ(w.db.Get(db::cam_deinterlace, 1), 0);
    ztest::MouseClick(&p->m_btnPrev, CPoint(10, 10));
    const SetupPageRow* basic = FindSetupPage(SetupSwitch::SystemBasic, MF_P7000);
    ASSERT_TRUE(basic);
    // The page change may finish after the click returns, so messages are pumped until the basic
    // page stands in its slot. Only then is the old slot expected to be empty.
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->Page(basic->slot) != nullptr; }));
    EXPECT_FALSE(w.dlg->Page(FindSetupPage(SetupSwitch::Deinterlace, MF_P7000)->slot));
}

}  // namespace
