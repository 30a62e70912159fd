// The record pages and Auto Delete in the real setup window from the site menu, against an in-process
// recorder of families 1, 4, 8 and 10 started from a record such as "16 cameras at 2CIF and 10 fps":
// real clicks on the menus, tabs, buttons, lists and sliders, then OK. The recorder keeps exactly the
// edited fields' bytes at their image offsets; the rest of the image, its tail included, is unchanged.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/SetupListPopup.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/record/RecordPage.h"
#include "setup/schedule/AutoDeletePage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Drops a slider's thumb at `pos` as the mouse does: a click where its pixel mapping reads `pos`, or
// for the far end, which lies past the last pixel, a drag beyond it.
void RecordE2EDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

// Opens a menu entry by its caption, as the user clicks it.
void RecordE2EMenu(CRemoteSetupDlg& d, int category, UINT caption) {
    CSkinButton* cat[4] = {&d.m_btnDisplay, &d.m_btnRecord, &d.m_btnSystem, &d.m_btnEvent};
    ztest::MouseClick(cat[category], CPoint(35, 30));
    CSetupMenu* m = d.Menu(category);
    ASSERT_TRUE(m);
    for (UINT id = IDC_SETUP_MENU_FIRST; id < IDC_SETUP_MENU_FIRST + kSetupMenuMaxButtons; ++id)
        if (CSkinTextButton* b = m->Button(id); b && b->GetCaption() == LoadResString(caption)) {
            ztest::MouseClick(b, CPoint(60, 17));
            return;
        }
    FAIL() << "no menu entry " << caption;
}

CSetupRecordPage* RecordE2EPage(CRemoteSetupDlg& d) {
    return dynamic_cast<CSetupRecordPage*>(d.CurrentPage());
}

void RecordE2EDrag(CRemoteSetupDlg& d, CSkinSlider& s, int pos, std::size_t off, int value) {
    RecordE2EDrop(s, pos);
    EXPECT_TRUE(ztest::PumpUntil([&] { return d.m_pDB->Bytes()[off] == value; })) << off;
}

void RecordE2EClick(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

struct RecordE2ECase {
    const char* name;
    int family;
    BYTE major, minor;
    bool pal;
    // The working record's edits the clicks make: offset -> value.
    std::map<int, int> edits;
};

// The clicks of one case; the window shows its first page.
void RecordE2EEdit(CRemoteSetupDlg& d, const RecordE2ECase& c) {
    const bool vx = c.family == MF_VX3020N || c.family == MF_TW7000;
    RecordE2EMenu(d, 1, IDS_NORMAL_TL);
    CSetupRecordPage* p = RecordE2EPage(d);
    ASSERT_TRUE(p);
    if (vx) {
        // Camera 1 to 1080P (family 8) or 960H (family 10) from its list.
        RecordE2EClick(p->ResolutionCell(0));
        ASSERT_TRUE(d.m_pListPopup);
        ztest::MouseClick(&d.m_pListPopup->m_label[c.family == MF_VX3020N ? 4 : 3], CPoint(5, 5));
    } else if (c.family == MF_P7000) {
        // Cameras 5-8, one group, to CIF: the group's budget split among them.
        RecordE2EClick(p->ResolutionButton(4, kResCif));
    } else {
        // Camera 2 to CIF: the budget the others leave.
        RecordE2EClick(p->ResolutionButton(1, kResCif));
    }
    RecordE2EClick(p->TabButton(CSetupRecordPage::kTabRate));
    const int rateOff = vx ? 11664 + 2 : 656 + 2;
    RecordE2EDrag(d, p->Slider(2), 5, rateOff, c.edits.at(rateOff));
    RecordE2EClick(p->TabButton(CSetupRecordPage::kTabAudio));
    RecordE2EClick(p->AudioOn(3));
    RecordE2EMenu(d, 1, IDS_MOTION);
    p = RecordE2EPage(d);
    ASSERT_TRUE(p);
    RecordE2EClick(p->TabButton(CSetupRecordPage::kTabSensitivity));
    RecordE2EDrag(d, p->Slider(0), 2, 752, 1);
    RecordE2EMenu(d, 1, IDS_AUDIO_EVENT);
    p = RecordE2EPage(d);
    ASSERT_TRUE(p);
    RecordE2EClick(p->TabButton(CSetupRecordPage::kTabRate));
    RecordE2EDrag(d, p->Slider(15), 0, 2552 + 15, 0);
    RecordE2EMenu(d, 2, IDS_AUTO_DELETE_MODE);
    auto* a = dynamic_cast<CSetupAutoDeletePage*>(d.CurrentPage());
    ASSERT_TRUE(a);
    RecordE2EDrag(d, a->m_slider, 45, 3104, 45);
}

TEST(RecordPagesEndToEnd, EditsReachTheRecorderWithinTheBudget) {
    // 16 cameras at 2CIF and 10 fps with audio off in every mode, motion sensitivity High, audio event
    // audio on, auto delete 0.
    const std::map<int, int> common = {{752, 1}, {2567, 0}, {2583, 0}, {3104, 45}};
    auto with = [&](std::map<int, int> m) {
        m.insert(common.begin(), common.end());
        return m;
    };
    const RecordE2ECase cases[] = {
        // NTSC: CIF on camera 2 leaves (480 - 15 x 10 x 2) / 1 = 180: 30.
        {"family 1 at 3.0", MF_K7000, 3, 0, false, with({{4045, kResCif}, {657, 30}, {658, 5}, {675, 1}})},
        // PAL: (400 - 300) / 1 = 100: 25; a drag to 5 snaps to 3 below the middle step 6.
        {"family 4 at 3.8, PAL", MF_M7000, 3, 8, true,
         with({{4045, kResCif}, {657, 25}, {658, 3}, {675, 1}})},
        // Groups of four: CIF on cameras 5-8 gives 120 / 4 = 30 each; camera 3's group leaves it 30.
        {"family 2 at 4.8", MF_P7000, 4, 8, false,
         with({{4048, kResCif},
               {4049, kResCif},
               {4050, kResCif},
               {4051, kResCif},
               {660, 30},
               {661, 30},
               {662, 30},
               {663, 30},
               {658, 5},
               {675, 1}})},
        // The profile 0 arrays; 1080P on camera 1 resets it to 20.
        {"family 8 at 2.0", MF_VX3020N, 2, 0, false,
         with({{11648, kRes1080P}, {11664, 20}, {11666, 5}, {11683, 1}})},
        {"family 10 at 2.0, PAL", MF_TW7000, 2, 0, true,
         with({{11648, kRes960H}, {11664, 25}, {11666, 5}, {11683, 1}})},
    };
    for (const RecordE2ECase& c : cases) {
        SCOPED_TRACE(c.name);
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 16), SimLoginConfig{});
        SimSetupConfig s = ztest::SetupRecord(c.major, c.minor);
        s.dbBytes.push_back({2, c.pal ? 1 : 0});
        for (int cam = 0; cam < 16; ++cam)
            for (const std::size_t base : {4044u, 4076u, 4108u, 11648u})
                s.dbBytes.push_back({base + cam, kRes2Cif});
        for (int cam = 0; cam < 16; ++cam) {
            for (const std::size_t base : {656u, 720u, 2552u, 11664u}) s.dbBytes.push_back({base + cam, 10});
            for (const std::size_t base : {672u, 736u, 11680u}) s.dbBytes.push_back({base + cam, 0});
            s.dbBytes.push_back({2568u + cam, 1});
            s.dbBytes.push_back({752u + cam, 0});
            s.dbBytes.push_back({11564u + cam, 1});
        }
        s.dbBytes.push_back({4456, 0});
        s.dbBytes.push_back({3104, 0});
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        int family = 0;
        ztest::SetupWindowDrive drive(
            w,
            [&](CRemoteSetupDlg& d) {
                family = d.m_nFamily;
                RecordE2EEdit(d, c);
                ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
                drive.CloseModals();
            },
            30000);
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 40000))
            << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        EXPECT_EQ(family, c.family);
        const DvrDB& after = w.dlg.App().WorkingRecord();
        std::set<int> expected;
        for (const auto& [off, value] : c.edits) {
            EXPECT_EQ(after.Bytes()[off], value) << "working byte " << off;
            if (drive.RecordBefore()[static_cast<std::size_t>(off)] != value) expected.insert(off);
        }
        const std::set<int> working = drive.WorkingChanges();
        EXPECT_EQ(working, expected);
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, rec.Setup().Image()),
                  ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

}  // namespace
