// The Basic pages: the video-standard rewrite of each family from hand-worked cases, the layouts by
// family and version, the language list, and real clicks that edit the record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupNumberPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupBasicPage.h"
#include "setup/display_system/SetupDeinterlacePage.h"
#include "setup/display_system/SetupVideoStandard.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// The bytes the writes leave in a record of 0xAA, by offset.
std::map<int, int> BasicWritten(const std::vector<SetupByteWrite>& writes) {
    // A write of 0xAA itself would go unseen here, which is fine while the expected values stay
    // small (60 is the largest in these cases).
    DvrDB db;
    // The fill is nonzero because many rewrites store 0, as the P7000 resolution arrays do. On a
    // zeroed record those writes would leave no trace.
    std::memset(db.Bytes(), 0xAA, db.Size());
    ApplyByteWrites(db, writes);
    std::map<int, int> out;
    // The whole record is scanned, not just the expected offsets, so a stray write anywhere makes
    // the map differ from the expected one.
    for (std::size_t i = 0; i < db.Size(); ++i)
        if (db.Bytes()[i] != 0xAA) out[static_cast<int>(i)] = db.Bytes()[i];
    return out;
}

// Cameras 0..n-1 of arrays at `bases` with one value each (or per camera).
void BasicExpect(std::map<int, int>& m, std::initializer_list<int> bases, const std::vector<int>& perCamera) {
    // The length of perCamera decides how many entries of each array are expected. With 8 values
    // at base 720, offsets 720 to 727 are filled in, and a write at 728 would fail the comparison.
    for (int b : bases)
        for (std::size_t c = 0; c < perCamera.size(); ++c) m[b + static_cast<int>(c)] = perCamera[c];
}
std::vector<int> BasicSame(int n, int v) {
    // The parentheses matter: they build n copies of v, where braces would build a two-element
    // list holding n and v.
    return std::vector<int>(static_cast<std::size_t>(n), v);
}

// Each block feeds one input to a family's rule and compares the complete set of bytes written. An
// offset absent from the expected map is therefore a claim that the rule leaves it alone.
TEST(VideoStandardRewrite, EachFamilyFromWorkedCases) {
    // Bases of five arrays with one byte per camera. The P6000 sub-variant and family 10 cases
    // spell out their own lists because they touch a different set.
    const std::initializer_list<int> fiveFps = {2552, 2352, 720, 688, 656};
    {
        SCOPED_TRACE("K7000 3.1: 647 kept, snapped budget 400 / 64 = 6 -> 5");
        VideoStandardInput in;
        in.standard = 1;
        in.major = 3;
        in.minor = 1;
        in.midFps = 5;
        // The map starts without 647, so the test fails if version 3.1 writes that byte. The 16
        // entries per array come from the input's default channel count.
        std::map<int, int> want;
        BasicExpect(want, fiveFps, BasicSame(16, 5));
        EXPECT_EQ(BasicWritten(VideoStandardWritesK7000(in)), want);
    }
    {
        SCOPED_TRACE("K7000 1.0: the arrays take the new 647");
        VideoStandardInput in;
        in.major = 1;
        // Here 647 is expected in the result, and the 5 stored there is also the rate of all 16
        // cameras.
        std::map<int, int> want{{647, 5}};
        BasicExpect(want, fiveFps, BasicSame(16, 5));
        EXPECT_EQ(BasicWritten(VideoStandardWritesK7000(in)), want);
        in.channels = 5;  // counts as 16
        EXPECT_EQ(BasicWritten(VideoStandardWritesK7000(in)), want);
    }
    {
        SCOPED_TRACE("K7000 2.0, 8 cameras, sub-model 1, PAL, res 0, mid 6");
        VideoStandardInput in;
        in.standard = 1;
        in.major = 2;
        in.channels = 8;
        in.subModel = 1;
        in.midFps = 6;
        // 647 = mid; 200 / 32 = 6 -> mid 6
        std::map<int, int> want{{647, 6}};
        // Eight cameras fill half of each array, so entries 8 to 15 must keep the fill byte.
        BasicExpect(want, fiveFps, BasicSame(8, 6));
        EXPECT_EQ(BasicWritten(VideoStandardWritesK7000(in)), want);
    }
    {
        SCOPED_TRACE("P7000 8 cameras NTSC sub-model 2");
        VideoStandardInput in;
        in.channels = 8;
        in.subModel = 2;
        std::map<int, int> want{{647, 15}};
        // These six bases lie 16 bytes apart. With 8 cameras the first half of each block becomes
        // 0 and the second half stays untouched.
        BasicExpect(want, {4044, 4060, 4076, 4092, 4108, 4124}, BasicSame(8, 0));
        BasicExpect(want, fiveFps, BasicSame(8, 15));
        EXPECT_EQ(BasicWritten(VideoStandardWritesP7000(in)), want);
        // The input is reused, so the 8 channels carry over; sub-model, standard and resolution
        // are what change. The new map starts empty, so nothing expected above leaks into it.
        in.subModel = 3;
        in.standard = 1;
        in.resolution = 1;
        // 647 and the camera rates differ in this case: 12 goes to 647, while each camera gets 200
        // / 32 = 6 by integer division.
        std::map<int, int> want3{{647, 12}};
        BasicExpect(want3, {4044, 4060, 4076, 4092, 4108, 4124}, BasicSame(8, 0));
        BasicExpect(want3, fiveFps, BasicSame(8, 6));  // 200 / 32
        EXPECT_EQ(BasicWritten(VideoStandardWritesP7000(in)), want3);
    }
    {
        SCOPED_TRACE("P6000 with the flag, 4 cameras NTSC, res 2");
        VideoStandardInput in;
        in.channels = 4;
        in.extFlag = true;
        in.resolution = 2;
        // The four camera rates add up to the value in 647: 4 * 15 = 60.
        std::map<int, int> want{{647, 60}};
        BasicExpect(want, {4044, 4060, 4076, 4092, 4108, 4124}, BasicSame(4, 0));
        BasicExpect(want, {2552, 2352, 720, 656, 688}, BasicSame(4, 15));
        EXPECT_EQ(BasicWritten(VideoStandardWritesP6000(in)), want);
    }
    {
        SCOPED_TRACE("P6000 16 cameras NTSC, sub-variant: the sensor-profile tables");
        VideoStandardInput in;
        in.subVariant = true;
        // All cameras start at 1 and the first 14 are raised to 2, which uses up the whole budget:
        // 14 * 2 + 2 * 1 = 30.
        std::vector<int> fps = BasicSame(16, 1);
        // 30 units over 16 cameras: the first 14 get 2.
        for (int c = 0; c < 14; ++c) fps[static_cast<std::size_t>(c)] = 2;
        std::map<int, int> want{{647, 1}};
        // 4060 is absent from this list and 688 from the next, although the flagged case above has
        // both. The sub-variant must leave those two arrays alone.
        BasicExpect(want, {4044, 4076, 4092, 4108, 4124, 11972, 11988, 12004, 12020}, BasicSame(16, 0));
        BasicExpect(want, {2552, 2352, 720, 656, 12036, 12052, 12068, 12084}, fps);
        EXPECT_EQ(BasicWritten(VideoStandardWritesP6000(in)), want);
    }
    {
        SCOPED_TRACE("P6000 647 by resolution and budget");
        // The per-camera lists show how a remainder is spread. A budget of 25 over 4 cameras is 6
        // each with 1 left, giving 7, 6, 6, 6; 30 over 8 is 3 each with 6 left, so six cameras get
        // 4. In these rows 647 holds the rate without the remainder. An empty list means that only
        // 647 is checked.
        const struct {
            int channels, standard, res;
            bool flag;
            int fps647;
            std::vector<int> cams;
        } cases[] = {{16, 0, 0, false, 1, {}},          {16, 0, 1, false, 3, {}},
                     {16, 0, 2, false, 7, {}},          {4, 1, 0, true, 12, {13, 13, 12, 12}},
                     {4, 1, 1, true, 25, {}},           {4, 1, 2, true, 50, {}},
                     {4, 1, 0, false, 6, {7, 6, 6, 6}}, {8, 0, 0, false, 3, {4, 4, 4, 4, 4, 4, 3, 3}}};
        for (const auto& c : cases) {
            VideoStandardInput in;
            in.channels = c.channels;
            in.standard = c.standard;
            in.resolution = c.res;
            in.extFlag = c.flag;
            // Reading with at() throws when the offset was not written, so a skipped write fails
            // the test instead of passing as a default 0.
            const std::map<int, int> got = BasicWritten(VideoStandardWritesP6000(in));
            EXPECT_EQ(got.at(647), c.fps647) << c.channels << " " << c.standard << " " << c.res;
            for (std::size_t k = 0; k < c.cams.size(); ++k)
                EXPECT_EQ(got.at(656 + static_cast<int>(k)), c.cams[k]);
        }
    }
    {
        SCOPED_TRACE("VX3020N: family 8 nothing; family 10 with profiles");
        VideoStandardInput in;
        // Families 8 and 10 go through the same function, and the family field picks the branch.
        // Family 8 has to return an empty list, not writes that happen to repeat old values.
        in.family = MF_VX3020N;
        EXPECT_TRUE(VideoStandardWritesVX3020N(in).empty());
        in.family = MF_TW7000;
        in.profiles = true;
        in.resolution = 1;
        in.standard = 1;
        in.channels = 4;
        std::map<int, int> want{{647, 6}};
        // 656 is not among these bases, so family 10 with profiles must not write it, though it is
        // one of the five arrays used for K7000.
        BasicExpect(want, {2552, 2352, 720, 688, 11664, 11712, 11760, 11808}, BasicSame(4, 25));
        EXPECT_EQ(BasicWritten(VideoStandardWritesVX3020N(in)), want);
    }
}

TEST(BasicPageLayout, RowsByFamilyAndVersion) {
    // The rows are filled by position, and long runs of neighbouring fields share a type. Two
    // swapped flags would still compile, so a new field has to go into the same place in every
    // row.
    const struct {
        const char* what;
        int family, subModel;
        BYTE major, minor, productMinor, hello14;
        bool connected, ext;
        bool liveRes, liveQuality, bandwidth, qcif, check4Cif, deinterlace, irSlider, vga;
        UINT irCaption, background;
        // In these rows the count is 4 plus one for each of live resolution, live quality,
        // bandwidth and VGA that is shown: K7000 3.13 has 4 + 3 = 7, VX3020N has 4 + 4 = 8. QCIF
        // adds none, and P7000 has no bars at all.
        std::size_t bars;
    } cases[] = {
        {"K7000 2.2 minor 0",
         MF_K7000,
         0,
         2,
         2,
         0,
         0,
         true,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         5},
        {"K7000 2.2 minor 1",
         MF_K7000,
         0,
         2,
         2,
         1,
         0,
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         6},
        {"K7000 3.12",
         MF_K7000,
         0,
         3,
         12,
         0,
         0,
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         6},
        {"K7000 3.13",
         MF_K7000,
         0,
         3,
         13,
         0,
         0,
         true,
         false,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         7},
        {"K7000 3.13 unconnected",
         MF_K7000,
         0,
         3,
         13,
         0,
         0,
         false,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         5},
        {"K7000 sub-model 1",
         MF_K7000,
         1,
         3,
         13,
         0,
         0,
         true,
         false,
         false,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         5},
        {"M7000 3.29",
         MF_M7000,
         0,
         3,
         29,
         0,
         0,
         true,
         false,
         true,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         7},
        {"M7000 3.28",
         MF_M7000,
         0,
         3,
         28,
         0,
         0,
         true,
         false,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         7},
        {"P7000 4.5",
         MF_P7000,
         2,
         4,
         5,
         0,
         0,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         IDS_SYSTEM_ID,
         IDB_SETUP_BASIC_BG,
         0},
        {"P7000 4.6",
         MF_P7000,
         2,
         4,
         6,
         0,
         0,
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         false,
         false,
         IDS_SYSTEM_ID,
         IDB_SETUP_BASIC_BG_NEW,
         0},
        {"P6000 byte 14 = 5",
         MF_P6000,
         4,
         4,
         6,
         0,
         5,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         4},
        {"P6000 byte 14 = 2",
         MF_P6000,
         4,
         4,
         6,
         0,
         2,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         false,
         IDS_SYSTEM_ID,
         IDB_LOCALSETUP_GLOBAL_BG,
         4},
        {"P6000 ext",
         MF_P6000,
         4,
         4,
         6,
         0,
         0,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         IDS_SYSTEM_ID,
         IDB_LOCALSETUP_GLOBAL_BG,
         4},
        {"VX3020N",
         MF_VX3020N,
         0,
         1,
         0,
         0,
         0,
         true,
         false,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         true,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         8},
        {"TW7000",
         MF_TW7000,
         0,
         0,
         0,
         0,
         0,
         false,
         false,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         IDS_IR_REMOTE_ADDRESS,
         IDB_LOCALSETUP_GLOBAL_BG,
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BasicPageInput in;
        in.family = c.family;
        in.subModel = c.subModel;
        in.version = {c.major, c.minor};
        in.productMinor = c.productMinor;
        in.hello14 = c.hello14;
        // The connection matters for K7000: version 3.13 loses live quality and bandwidth without
        // it. TW7000 shows both rows even when unconnected.
        in.connected = c.connected;
        in.extFlag = c.ext;
        const BasicPageLayout l = ComputeBasicPageLayout(in);
        // The first four rows are expected for every family. The rows after them depend on the
        // model, so they are checked one by one against the table.
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(l.rows[static_cast<std::size_t>(r)].shown);
        EXPECT_EQ(l.rows[kBasicLiveResolution].shown, c.liveRes);
        EXPECT_EQ(l.rows[kBasicLiveQuality].shown, c.liveQuality);
        EXPECT_EQ(l.bandwidth, c.bandwidth);
        EXPECT_EQ(l.qcif, c.qcif);
        EXPECT_EQ(l.check4Cif, c.check4Cif);
        EXPECT_EQ(l.deinterlace, c.deinterlace);
        EXPECT_EQ(l.irSlider, c.irSlider);
        EXPECT_EQ(l.rows[kBasicVga].shown, c.vga);
        EXPECT_EQ(l.rows[kBasicIr].caption, c.irCaption);
        EXPECT_EQ(l.background, c.background);
        EXPECT_EQ(l.bars.size(), c.bars);
    }
    // Places: K7000 rows and the bandwidth row, moved up with sub-model 1.
    BasicPageInput in;
    // The family is left at its default, which lays the page out as a K7000.
    in.connected = true;
    in.version = {3, 13};
    BasicPageLayout l = ComputeBasicPageLayout(in);
    EXPECT_EQ(l.rows[kBasicVideo].captionRc, CRect(10, 55, 150, 69));
    EXPECT_EQ(l.rows[kBasicVideo].valueRc, CRect(190, 54, 340, 68));
    // Rows are 23 pixels apart: the video value starts at 54, and live quality, three rows further
    // down, at 54 + 3 * 23 = 123.
    EXPECT_EQ(l.rows[kBasicLiveQuality].valueRc, CRect(190, 123, 340, 137));
    EXPECT_EQ(l.unlimitedRc, CRect(175, 144, 275, 161));
    EXPECT_EQ(l.bandwidthRc, CRect(285, 144, 385, 161));
    EXPECT_EQ(l.bandwidthCaptionRc, CRect(10, 147, 150, 161));
    // Sub-model 1 has no live resolution or live quality row, so the bandwidth row closes up by
    // two steps of 23: 144 - 46 = 98 for the buttons and 147 - 46 = 101 for the caption.
    in.subModel = 1;
    l = ComputeBasicPageLayout(in);
    EXPECT_EQ(l.unlimitedRc, CRect(175, 98, 275, 115));
    EXPECT_EQ(l.bandwidthCaptionRc, CRect(10, 101, 150, 115));
    // The sub-model is still 1 from the check above, yet both live rows are back in place for this
    // family. Its live resolution cell is 200 pixels wide instead of 150, and VGA sits one step
    // below the bandwidth row.
    in.family = MF_VX3020N;
    l = ComputeBasicPageLayout(in);
    EXPECT_EQ(l.rows[kBasicLiveResolution].valueRc, CRect(190, 100, 390, 114));
    EXPECT_EQ(l.rows[kBasicVga].valueRc, CRect(190, 169, 340, 183));
}

// The list is packed: slots without a usable language are skipped, so a position in the list is
// not a slot number. The record stores the list position, which makes this order matter.
TEST(BasicPageLayout, LanguageListFromCodesOrNames) {
    SetupFacts f;
    f.connected = true;
    // Slot 1 stays 0 and adds no entry, so French from slot 2 becomes the second item in the list.
    f.sysEtcInfo[0] = 1;
    f.sysEtcInfo[2] = 3;
    f.sysEtcInfo[3] = 14;  // no such language
    // Slot 63 is the last one the test fills, which proves that the scan runs that far.
    f.sysEtcInfo[63] = 13;
    std::vector<CString> list = BasicLanguageList(f);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].c_str(), "English");
    EXPECT_STREQ(list[1].c_str(), "French");
    EXPECT_STREQ(list[2].c_str(), "Japanese");
    // Names replace the codes: known ones take their string, others stay, long ones are cut.
    f.sysEtcInfoExValid = 1;
    // Names occupy 16 bytes each, so offset 32 is slot 2 and 48 is slot 3. This one is matched
    // without regard to case and comes back in the spelling of the known language.
    std::memcpy(f.sysEtcInfoEx.data() + 0, "dUTCH", 5);
    std::memcpy(f.sysEtcInfoEx.data() + 32, "Klingon", 7);
    // All 16 bytes are filled, so the reader must stop at the slot's edge. It keeps 15 characters
    // and does not run on into slot 4.
    std::memset(f.sysEtcInfoEx.data() + 48, 'x', 16);  // no terminator
    std::memcpy(f.sysEtcInfoEx.data() + 63 * 16, "t.chinese", 9);
    list = BasicLanguageList(f);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[0].c_str(), "Dutch");
    EXPECT_STREQ(list[1].c_str(), "Klingon");
    EXPECT_STREQ(list[2].c_str(), std::string(15, 'x').c_str());
    EXPECT_STREQ(list[3].c_str(), "T.Chinese");
    // The codes and names are still filled in here; the lost connection alone empties the list.
    f.connected = false;
    EXPECT_TRUE(BasicLanguageList(f).empty());
}

// Owns all that a Basic page test needs. The dialog works on this db directly, so tests read their
// clicks back from it. The dialog is declared last and is therefore destroyed first, before the
// host and record it uses.
struct BasicWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // The first argument is a product number, not a family: product 4 gives family 3, and product
    // 10 gives family 8.
    BasicWindow(int product, BYTE major, BYTE minor, int channels = 16) {
        host.facts = Connected(product, channels);
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        // The pages have to be registered before Open, which asks the dialog to show one of them.
        InstallDisplaySystemPages(*dlg);
    }
    // Kept apart from the constructor so that a test can still change the facts and the record
    // before the window reads them. Returns false when the window can't be created or when another
    // page ends up current.
    bool Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(SetupSwitch::SystemBasic);
        return dynamic_cast<CSetupBasicPage*>(dlg->CurrentPage()) != nullptr;
    }
    // Looked up anew on each call because a click can switch pages; the result is null while
    // another page is current.
    CSetupBasicPage* Page() { return dynamic_cast<CSetupBasicPage*>(dlg->CurrentPage()); }
    ~BasicWindow() {
        // A test that stops before Open has a dialog but no window, hence the check.
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Chooses an entry as a user would: a click on the row's value opens the list, and a second
    // click takes the label at the zero-based index. A failed assertion leaves only this helper,
    // so the calling test carries on.
    void Pick(int row, int index) {
        CSetupBasicPage* p = Page();
        ASSERT_TRUE(p && p->ValueCell(row));
        ztest::MouseClick(p->ValueCell(row), CPoint(20, 7));
        ASSERT_TRUE(dlg->m_pListPopup);
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
    std::vector<BYTE> Bytes() const { return {db.Bytes(), db.Bytes() + db.Size()}; }
};

// The window must exist. A row that is not shown has a null cell, so check for that before
// calling.
std::string BasicText(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s.c_str();
}

// Writes a picture for a person to look at; no test compares it with anything.
void SaveBasicShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

// One window is used from start to end, so each step builds on the record the step before it left.
// Moving a step can change what later ones should expect.
TEST(BasicPage, K7000ClicksEditTheRecord) {
    BasicWindow w(0, 3, 14);
    w.host.facts.sysEtcInfo[0] = 1;
    w.host.facts.sysEtcInfo[2] = 3;
    // This is a list position, not a language code. Code 1 is English, but position 1 in the list
    // of English and French is French.
    w.db.Set(db::osd_language, 1);
    w.db.Set(db::live_quality, 9);  // outside the list
    w.db.ToNetworkOrder();
    ASSERT_TRUE(w.Open());
    CSetupBasicPage* p = w.Page();
    SaveBasicShot(w.dlg.get(), "setup_basic_k7000.png");
    // The language cell shows the list position the record holds.
    EXPECT_EQ(BasicText(p->ValueCell(kBasicLanguage)), "French");
    EXPECT_EQ(BasicText(p->ValueCell(kBasicLiveQuality)), "");
    EXPECT_EQ(BasicText(p->ValueCell(kBasicVideo)), "NTSC");
    // Taken after opening, so the comparison below covers just the clicks that follow.
    const std::vector<BYTE> before = w.Bytes();
    // A cell without text opens nothing.
    ztest::MouseClick(p->ValueCell(kBasicLiveQuality), CPoint(20, 7));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    // The same standard rewrites nothing.
    w.Pick(kBasicVideo, 0);
    // All bytes are compared because choosing the current standard must not trigger the rewrite,
    // which would replace camera rates the user had set.
    EXPECT_EQ(w.Bytes(), before);
    w.Pick(kBasicLanguage, 0);
    EXPECT_EQ(w.db.Get(db::osd_language), 0);
    EXPECT_EQ(BasicText(p->ValueCell(kBasicLanguage)), "English");
    w.Pick(kBasicVideo, 1);
    EXPECT_EQ(w.db.Get(db::video_standard), 1);
    EXPECT_EQ(BasicText(p->ValueCell(kBasicVideo)), "PAL");
    // 3.14 keeps 647; 16 cameras PAL: 400 / 64 = 6 -> 5.
    EXPECT_EQ(w.db.Get(db::pre_alarm_fps), 0);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.db.Get(db::normal_fps, c), 5);
    // The address list starts at 0, so the index, the stored value and the shown text agree.
    w.Pick(kBasicIr, 12);
    EXPECT_EQ(w.db.Get(db::ir_remote_address), 12);
    EXPECT_EQ(BasicText(p->ValueCell(kBasicIr)), "12");
    // Bandwidth: Unlimited while 0; a value through the number picker.
    EXPECT_EQ(p->m_btnUnlimited.m_nState, 1);
    ztest::MouseClick(&p->m_btnBandwidth, CPoint(50, 8));
    ASSERT_TRUE(w.dlg->m_pNumberPopup);
    w.dlg->m_pNumberPopup->m_edit.SetWindowText("1024");
    // A click on the page outside the popup ends the number entry, and the typed 1024 is stored by
    // the time the click returns.
    ztest::MouseClick(p, CPoint(380, 300));
    EXPECT_EQ(w.db.Get(db::bandwidth), 1024u);
    EXPECT_STREQ(p->m_btnBandwidth.GetCaption().c_str(), "1024 K");
    EXPECT_EQ(p->m_btnUnlimited.m_nState, 0);
    // Unlimited is stored as 0, so this click also clears the number from the other button.
    ztest::MouseClick(&p->m_btnUnlimited, CPoint(50, 8));
    EXPECT_EQ(w.db.Get(db::bandwidth), 0u);
    EXPECT_STREQ(p->m_btnBandwidth.GetCaption().c_str(), "");
    // Initialize asks the main window and changes nothing.
    const std::vector<BYTE> beforeInit = w.Bytes();
    ztest::MouseClick(&p->m_btnInitialize, CPoint(50, 10));
    EXPECT_EQ(w.host.initNotices, 1);
    EXPECT_EQ(w.Bytes(), beforeInit);
}

// Each block has its own window, which is destroyed at the closing brace before the next family
// opens one.
TEST(BasicPage, FamilyVariantsAndDeinterlace) {
    {
        BasicWindow w(4, 4, 6, 4);  // family 3
        // With this value the P6000 layout has a Deinterlace button, which the end of this block
        // clicks.
        w.host.facts.hello14 = 2;
        w.db.Set(db::ir_remote_address, 42);
        ASSERT_TRUE(w.Open());
        CSetupBasicPage* p = w.Page();
        SaveBasicShot(w.dlg.get(), "setup_basic_p6000.png");
        EXPECT_EQ(BasicText(p->ValueCell(kBasicIr)), "42");
        EXPECT_FALSE(p->ValueCell(kBasicLiveResolution));
        w.Pick(kBasicVideo, 1);
        EXPECT_EQ(w.db.Get(db::pre_alarm_fps), 6);  // 100 >> 4
        // 25 over 4 cameras is 6 with 1 left, and camera 0 takes the extra one.
        EXPECT_EQ(w.db.Get(db::normal_fps, 0), 7);
        EXPECT_EQ(w.db.Get(db::normal_fps, 4), 0);  // past the four cameras
        ztest::MouseClick(&p->m_btnDeinterlace, CPoint(50, 10));
        // The page may change after the click has returned, so the test runs the message loop
        // until the new page is current.
        EXPECT_TRUE(
            ztest::PumpUntil([&] { return dynamic_cast<CSetupDeinterlacePage*>(w.dlg->CurrentPage()); }));
    }
    {
        BasicWindow w(2, 4, 6);  // family 2 above 4.5
        ASSERT_TRUE(w.Open());
        CSetupBasicPage* p = w.Page();
        SaveBasicShot(w.dlg.get(), "setup_basic_p7000.png");
        // The check box has a window from version 4.6 on, so its presence is confirmed before the
        // click.
        ASSERT_TRUE(p->m_check4Cif.IsWindow());
        ztest::MouseClick(&p->m_check4Cif, CPoint(7, 7));
        EXPECT_EQ(w.db.Get(db::live_4cif_to_2cif), 1);
    }
    {
        BasicWindow w(10, 1, 0);  // family 8
        ASSERT_TRUE(w.Open());
        SaveBasicShot(w.dlg.get(), "setup_basic_vx3020n.png");
        const std::vector<BYTE> before = w.Bytes();
        w.Pick(kBasicVideo, 1);
        std::vector<BYTE> want = before;
        // Offset 2 holds the video standard. Comparing the full record shows that no rate or
        // resolution moved with it.
        want[2] = 1;
        EXPECT_EQ(w.Bytes(), want);  // family 8 changes the standard alone
        w.Pick(kBasicVga, 7);
        EXPECT_EQ(w.db.Get(db::vga_resolution), 7);
        EXPECT_EQ(BasicText(w.Page()->ValueCell(kBasicVga)), "1920 x 1080");
        w.Pick(kBasicLiveResolution, 4);
        EXPECT_EQ(BasicText(w.Page()->ValueCell(kBasicLiveResolution)), "QCIF, Max 25FPS");
    }
}

}  // namespace
