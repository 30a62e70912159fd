// The OSD Setting pages: rows, ids and backgrounds by family and version from the cases worked out by
// hand, the choice lists, and real clicks: a pick stores its index, the ticked rows follow an On/Off
// click (hidden ones too on the K7000 page), and the VX3020N page changes only the clicked row.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupOsdSettingPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// The shown items' caption y, in item order; -1 for a hidden item.
std::vector<int> OsdYs(const OsdPageLayout& l) {
    std::vector<int> out;
    for (const auto& it : l.items) out.push_back(it.shown ? it.caption.top : -1);
    return out;
}

// The cases sit on both sides of the version steps: P6000 gains rows between 4.3 and 4.4, P7000
// between 4.4 and 4.5. MF_M7000 stands in the table at 3.20; MF_K7000 at 3.20 is looked at after
// the loop.
TEST(OsdLayout, RowsByFamilyAndVersion) {
    // Items: StatusBar, Event, CameraName, Blending, PtzDisplay, Menu, Password, PtzTimeout, PtzMode, Hdd,
    // PlaybackBar, PtzChannel, AudioChannel, CameraInfo.
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
        // Caption tops in item order, not screen order. Rows start at 9 and step by 23, so Hdd at
        // 285 is the thirteenth row: 9 + 12 * 23. Hiding a row shifts those below it by 23.
        std::vector<int> ys;
        UINT background;
        // Zero for the families with a background of their own; for the two on
        // IDB_LOCALSETUP_GLOBAL_BG it equals the number of shown rows, 14 with Camera Info and 13
        // without.
        int strips;
    } cases[] = {
        {"K7000 3.21: every row",
         MF_K7000,
         3,
         21,
         {9, 101, 124, 262, 147, 216, 239, 170, 193, 285, 32, 55, 78, -1},
         IDB_SETUP_OSD_FULL_BG,
         0},
        {"K7000 3.20: seven rows",
         MF_M7000,
         3,
         20,
         {9, 32, 55, 147, 78, 101, 124, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_MID_BG,
         0},
        {"K7000 3.0: four rows",
         MF_K7000,
         3,
         0,
         {9, 32, 55, 78, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_SHORT_BG,
         0},
        {"K7000 2.9",
         MF_K7000,
         2,
         9,
         {9, 32, 55, 78, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_SHORT_BG,
         0},
        {"P6000 4.3: four rows",
         MF_P6000,
         4,
         3,
         {9, 32, 55, 78, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_SHORT_BG,
         0},
        {"P6000 4.4: seven rows",
         MF_P6000,
         4,
         4,
         {9, 32, 55, 147, 78, 101, 124, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_MID_BG,
         0},
        {"P7000 4.4: four rows",
         MF_P7000,
         4,
         4,
         {9, 32, 55, 78, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_SHORT_BG,
         0},
        {"P7000 4.5: seven rows",
         MF_P7000,
         4,
         5,
         {9, 32, 55, 147, 78, 101, 124, -1, -1, -1, -1, -1, -1, -1},
         IDB_SETUP_OSD_MID_BG,
         0},
        {"family 8: Camera Info, 14 strips",
         MF_VX3020N,
         1,
         0,
         {9, 101, 124, 285, 170, 239, 262, 193, 216, 308, 32, 55, 78, 147},
         IDB_LOCALSETUP_GLOBAL_BG,
         14},
        {"family 10: no Camera Info, rows under it moved up",
         MF_TW7000,
         1,
         0,
         {9, 101, 124, 262, 147, 216, 239, 170, 193, 285, 32, 55, 78, -1},
         IDB_LOCALSETUP_GLOBAL_BG,
         13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OsdPageLayout l = ComputeOsdPageLayout(c.family, {c.major, c.minor});
        // Comparing the whole list also catches a row that should be hidden but is shown, since
        // its -1 would become a position.
        EXPECT_EQ(OsdYs(l), c.ys);
        EXPECT_EQ(l.background, c.background);
        EXPECT_EQ(l.strips, c.strips);
    }
    // Ids and places that differ by family.
    const OsdPageLayout k = ComputeOsdPageLayout(MF_K7000, {3, 21});
    EXPECT_EQ(k.items[kOsdStatusBar].caption, CRect(26, 9, 160, 23));
    EXPECT_EQ(k.items[kOsdStatusBar].value, CRect(185, 8, 340, 22));
    // `row` counts the On/Off rows, not the screen rows. On K7000 the order is Event 0, Camera
    // Name 1, PTZ Channel 2, Audio Channel 3, although PTZ Channel is drawn above Event. Its
    // caption top is 55, so the On button starts at 52 and the tick box at 53.
    EXPECT_EQ(k.items[kOsdPtzChannel].row, 2);
    EXPECT_EQ(k.items[kOsdPtzChannel].on, CRect(175, 52, 275, 69));
    EXPECT_EQ(k.items[kOsdPtzChannel].check, CRect(6, 53, 21, 68));
    EXPECT_EQ(k.items[kOsdHdd].pickerItem, 8);
    EXPECT_EQ(k.items[kOsdHdd].width, 220);
    const OsdPageLayout p = ComputeOsdPageLayout(MF_P7000, {4, 5});
    EXPECT_EQ(p.items[kOsdStatusBar].valueId, 793u);
    EXPECT_EQ(p.items[kOsdPtzDisplay].valueId, 799u);
    EXPECT_EQ(p.items[kOsdBlending].width, 100);
    // Event and Camera Name; PTZ Channel and Audio Channel are hidden at this version and are not
    // counted.
    EXPECT_EQ(p.onOffRows, 2);
    const OsdPageLayout v = ComputeOsdPageLayout(MF_VX3020N, {1, 0});
    // Here the On/Off rows are numbered from the top of the screen: PTZ Channel at 55 is 0, and
    // Camera Name at 124 is 3. An index into m_btnOn therefore means another item than on K7000.
    EXPECT_EQ(v.items[kOsdPtzChannel].row, 0);
    EXPECT_EQ(v.items[kOsdCameraName].row, 3);
    EXPECT_EQ(v.items[kOsdHdd].pickerItem, 24);
    EXPECT_FALSE(v.rowChecks);
    // The older K7000 layout keeps the hidden rows' places in the row order.
    const OsdPageLayout old = ComputeOsdPageLayout(MF_K7000, {3, 20});
    EXPECT_FALSE(old.items[kOsdAudioChannel].shown);
    // Select All relies on this row number to reach the hidden item.
    EXPECT_EQ(old.items[kOsdAudioChannel].row, 3);
}

TEST(OsdLayout, ChoiceListsAndCaptions) {
    using V = std::vector<std::string>;
    // Copies the CStrings into std::string so that a whole list can be compared in one step. Order
    // matters as well as wording, because a pick stores the position in this list.
    auto texts = [](int item, int family) {
        V out;
        for (const CString& s : OsdChoiceTexts(item, family)) out.emplace_back(s.c_str());
        return out;
    };
    EXPECT_EQ(texts(kOsdStatusBar, MF_K7000), (V{"Off", "5s", "10s", "Always"}));
    // The blank before the unit belongs to the P6000 Status Bar list alone; the same family's PTZ
    // Display list below has none.
    EXPECT_EQ(texts(kOsdStatusBar, MF_P6000), (V{"Off", "5 s", "10 s", "Always"}));
    EXPECT_EQ(texts(kOsdPtzDisplay, MF_P6000), (V{"Off", "5s", "10s", "Always"}));
    EXPECT_EQ(texts(kOsdBlending, MF_P7000), (V{"100 %", "75 %", "50 %"}));
    EXPECT_EQ(texts(kOsdBlending, MF_P6000).size(), 7u);
    EXPECT_EQ(texts(kOsdPtzTimeout, MF_K7000), (V{"Off", "30s", "1m", "5m", "10m"}));
    EXPECT_EQ(texts(kOsdPtzMode, MF_K7000), (V{"Off", "Local", "Client", "All"}));
    EXPECT_EQ(texts(kOsdHdd, MF_K7000), (V{"HDD/Duration", "HDD", "Duration"}));
    EXPECT_EQ(texts(kOsdMenu, MF_K7000), (V{"1m", "5m"}));
    // Event Display is switched with On/Off buttons, so it has no list to choose from.
    EXPECT_TRUE(texts(kOsdEventDisplay, MF_K7000).empty());
    EXPECT_STREQ(OsdCaption(kOsdPtzTimeout, MF_K7000).c_str(), "PTZ Time out");
    EXPECT_STREQ(OsdCaption(kOsdAudioChannel, MF_K7000).c_str(), "Audio Channel");
    EXPECT_STREQ(OsdCaption(kOsdEventDisplay, MF_K7000).c_str(), "Event Display");
    EXPECT_STREQ(OsdCaption(kOsdEventDisplay, MF_P7000).c_str(), "Event");
}

// Opens the real dialog on a fake host and a record the tests can read back. dlg is declared last,
// so it is destroyed before the host and record it was given.
struct OsdWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // `product` is the number passed to Connected, not an MF_ family: the tests use 0 for K7000, 2
    // for P7000, 4 for P6000, 10 for VX3020N and 30 for TW7000.
    OsdWindow(int product, BYTE major, BYTE minor) {
        host.facts = Connected(product);
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallDisplaySystemPages(*dlg);
    }
    // Covers a test that stops at a failed ASSERT with the window still open, and one where Create
    // never succeeded.
    ~OsdWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // False if the window cannot be created or if the page shown is of another type. Page() gives
    // null in that second case, so tests must assert Open() before using it.
    bool Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(SetupSwitch::OsdSetting);
        return Page() != nullptr;
    }
    CSetupOsdSettingPage* Page() { return dynamic_cast<CSetupOsdSettingPage*>(dlg->CurrentPage()); }
    // The item must be shown: a hidden one has no value cell, and the call would go through null.
    std::string Text(int item) {
        CString s;
        Page()->ValueCell(item)->GetWindowText(s);
        return s.c_str();
    }
    // Clicks the value cell to open the list, then the entry at the zero-based index. A failed
    // ASSERT here leaves Pick only; the calling test goes on.
    void Pick(int item, int index) {
        ASSERT_TRUE(Page()->ValueCell(item));
        ztest::MouseClick(Page()->ValueCell(item), CPoint(20, 7));
        ASSERT_TRUE(dlg->m_pListPopup);
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
};

// Writes a picture under the test binary's folder; nothing is compared with it.
void SaveOsdShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

TEST(OsdSettingPage, K7000PicksAndTickedRows) {
    OsdWindow w(0, 3, 21);
    w.db.Set(db::osd_ptz_timeout, BYTE(7));  // outside its list
    ASSERT_TRUE(w.Open());
    CSetupOsdSettingPage* p = w.Page();
    SaveOsdShot(w.dlg.get(), "setup_osd_k7000.png");
    // The list has five entries, 0 to 4, so the stored 7 shows as blank. A pick still works from
    // there: index 3 stores 3 and shows "5m".
    EXPECT_EQ(w.Text(kOsdPtzTimeout), "");
    w.Pick(kOsdPtzTimeout, 3);
    EXPECT_EQ(w.db.Get(db::osd_ptz_timeout), 3);
    EXPECT_EQ(w.Text(kOsdPtzTimeout), "5m");
    w.Pick(kOsdHdd, 2);
    EXPECT_EQ(w.db.Get(db::osd_hdd), 2);
    w.Pick(kOsdStatusBar, 3);
    EXPECT_EQ(w.db.Get(db::osd_status_bar), 3);
    EXPECT_EQ(w.Text(kOsdStatusBar), "Always");
    // Rows 0 and 2 ticked: On of row 1 (unticked) alone, then Off of row 0 reaches row 2 too.
    ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
    ztest::MouseClick(&p->m_check[2], CPoint(7, 7));
    // Row 1 is not ticked, so its click stays with Camera Name and leaves the ticked Event at 0.
    ztest::MouseClick(&p->m_btnOn[1], CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::osd_camera_name), 1);
    EXPECT_EQ(w.db.Get(db::osd_event_display), 0);
    // On of a ticked row goes to the ticked rows together: Event (row 0) and PTZ Channel (row 2)
    // become 1, while the unticked Audio Channel stays 0.
    ztest::MouseClick(&p->m_btnOn[0], CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::osd_event_display), 1);
    EXPECT_EQ(w.db.Get(db::osd_ptz_channel), 1);
    EXPECT_EQ(w.db.Get(db::osd_audio_channel), 0);
    // The buttons of row 2 must follow too, although the click landed on row 0.
    EXPECT_EQ(p->m_btnOn[2].m_nState, 1);
    EXPECT_EQ(p->m_btnOff[2].m_nState, 0);
}

TEST(OsdSettingPage, OlderK7000SelectAllReachesHiddenRows) {
    OsdWindow w(0, 3, 20);
    ASSERT_TRUE(w.Open());
    CSetupOsdSettingPage* p = w.Page();
    SaveOsdShot(w.dlg.get(), "setup_osd_k7000_320.png");
    // Row 2 is PTZ Channel, hidden at 3.20 but still holding its place, so Select All ticks it and
    // the click on row 0 writes its field.
    EXPECT_FALSE(p->m_check[2].IsWindowVisible());
    ztest::MouseClick(&p->m_btnSelectAll, CPoint(10, 10));
    ztest::MouseClick(&p->m_btnOn[0], CPoint(50, 8));
    for (const DbU8* f :
         {&db::osd_event_display, &db::osd_camera_name, &db::osd_ptz_channel, &db::osd_audio_channel})
        EXPECT_EQ(w.db.Get(*f), 1);
}

TEST(OsdSettingPage, FamilyVariants) {
    {
        OsdWindow w(2, 4, 5);  // P7000
        w.db.Set(db::osd_blending, BYTE(2));
        ASSERT_TRUE(w.Open());
        SaveOsdShot(w.dlg.get(), "setup_osd_p7000.png");
        EXPECT_EQ(w.Text(kOsdBlending), "50 %");
        w.Pick(kOsdBlending, 0);
        EXPECT_EQ(w.db.Get(db::osd_blending), 0);
        w.Pick(kOsdMenu, 1);
        EXPECT_EQ(w.db.Get(db::osd_menu), 1);
    }
    {
        OsdWindow w(4, 4, 3);  // P6000 below its threshold
        ASSERT_TRUE(w.Open());
        SaveOsdShot(w.dlg.get(), "setup_osd_p6000.png");
        // Below 4.4 this row is hidden, and a hidden item has no cell at all.
        EXPECT_FALSE(w.Page()->ValueCell(kOsdPtzDisplay));
        ztest::MouseClick(&w.Page()->m_btnOn[1], CPoint(50, 8));
        EXPECT_EQ(w.db.Get(db::osd_camera_name), 1);
    }
    for (int product : {10, 30}) {
        SCOPED_TRACE(testing::Message() << "product " << product);
        OsdWindow w(product, 1, 0);
        ASSERT_TRUE(w.Open());
        SaveOsdShot(w.dlg.get(), product == 10 ? "setup_osd_vx3020n.png" : "setup_osd_tw7000.png");
        CSetupOsdSettingPage* p = w.Page();
        EXPECT_EQ(p->ValueCell(kOsdCameraInfo) != nullptr, product == 10);
        // Taken after the page has opened, so the comparison below sees the click alone.
        const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
        ztest::MouseClick(&p->m_btnOn[0], CPoint(50, 8));
        std::vector<BYTE> want = before;
        // Row 0's On may change this one byte. Comparing the full record shows that no other row
        // or field was touched, as these pages have no row ticks.
        want[11589] = 1;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), w.db.Bytes()));
        if (product == 10) {
            w.Pick(kOsdCameraInfo, 1);
            EXPECT_EQ(w.db.Get(db::osd_camera_info), 1);
        }
    }
}

}  // namespace
