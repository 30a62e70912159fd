// Copy Cam in the real setup window opened from the site menu, against an in-process recorder of
// families 4 and 8: the record page's Copy Cam button, a source radio and two target boxes clicked,
// Copy, then OK. The recorder keeps exactly the copied bytes at their image offsets; Copy Cam's Cancel
// keeps the image as it was, and the window's Cancel sends nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "platform/resources/ResourceStrings.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/record/RecordPage.h"
#include "setup/record/CopyCamPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

void CopyCamE2EMenu(CRemoteSetupDlg& d, UINT caption) {
    ztest::MouseClick(&d.m_btnRecord, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategoryRecord);
    ASSERT_TRUE(m);
    for (UINT id = IDC_SETUP_MENU_FIRST; id < IDC_SETUP_MENU_FIRST + kSetupMenuMaxButtons; ++id)
        if (CSkinTextButton* b = m->Button(id); b && b->GetCaption() == LoadResString(caption)) {
            ztest::MouseClick(b, CPoint(60, 17));
            return;
        }
    FAIL() << "no menu entry " << caption;
}

enum class CopyCamE2EEnd { Ok, CopyCamCancel, WindowCancel };

struct CopyCamE2ECase {
    const char* name;
    int family;
    UINT menu;                // the record page's entry
    std::vector<int> arrays;  // the working offsets of camera 0's element of each array the type copies
    bool presets;             // the Alarm type: the preset links of the row too
};

// The record page of the case, its Copy Cam, camera 4 as the source, cameras 2 and 9 as targets.
void CopyCamE2EEdit(CRemoteSetupDlg& d, const CopyCamE2ECase& c, CopyCamE2EEnd end) {
    CopyCamE2EMenu(d, c.menu);
    auto* page = dynamic_cast<CSetupRecordPage*>(d.CurrentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->CopyCamButton().IsWindowVisible());
    ztest::MouseClick(&page->CopyCamButton(), CPoint(20, 8));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupCopyCamPage*>(d.CurrentPage()); }));
    auto* cc = dynamic_cast<CSetupCopyCamPage*>(d.CurrentPage());
    ztest::MouseClick(&cc->m_source[3], CPoint(7, 7));
    ztest::MouseClick(&cc->m_target[1], CPoint(7, 7));
    ztest::MouseClick(&cc->m_target[8], CPoint(7, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return cc->Source() == 3 && cc->TargetMask() == 0x102u; }));
    ztest::MouseClick(end == CopyCamE2EEnd::CopyCamCancel ? &cc->m_btnCancel : &cc->m_btnCopy,
                      CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupRecordPage*>(d.CurrentPage()); }));
}

TEST(CopyCamEndToEnd, TheCopiedBytesReachTheRecorderAndCancelSendsNothing) {
    const CopyCamE2ECase cases[] = {
        {"family 4, Motion", MF_M7000, IDS_MOTION, {4076, 720, 736, 752}, false},
        {"family 4, Alarm with its preset links", MF_M7000, IDS_ALARM, {4060, 688, 704}, true},
        {"family 8, Normal (TL) profile 0", MF_VX3020N, IDS_NORMAL_TL, {11648, 11664, 11680}, false},
    };
    for (const CopyCamE2ECase& c : cases)
        for (const CopyCamE2EEnd end :
             {CopyCamE2EEnd::Ok, CopyCamE2EEnd::CopyCamCancel, CopyCamE2EEnd::WindowCancel}) {
            SCOPED_TRACE(testing::Message() << c.name << ", end " << static_cast<int>(end));
            CSimRecorder rec(ztest::SetupSimConfig(c.family, 16), SimLoginConfig{});
            SimSetupConfig s;
            s.dbMajor = 3;
            s.dbBytes.push_back({2, 0});
            s.dbBytes.push_back({4456, 0});  // Normal alarm mode: no budget on the event modes
            // Every camera enabled and alike but camera 4, so each copied element shows in the bytes.
            for (int cam = 0; cam < 16; ++cam) {
                s.dbBytes.push_back({11564u + cam, 1});
                for (std::size_t k = 0; k < c.arrays.size(); ++k)
                    s.dbBytes.push_back({static_cast<std::size_t>(c.arrays[k] + cam), 0});
            }
            const std::uint8_t source[] = {kRes2Cif, 7, 1, 2};
            for (std::size_t k = 0; k < c.arrays.size(); ++k)
                s.dbBytes.push_back({static_cast<std::size_t>(c.arrays[k] + 3), source[k]});
            if (c.presets)
                for (std::size_t off = 6280; off < 6536; ++off)
                    s.dbBytes.push_back(
                        {off, static_cast<std::uint8_t>(off >= 6408 ? 0x30 + off % 64 : off % 7)});
            rec.Setup().SetConfig(s);
            const int port = rec.Listen();
            ASSERT_GT(port, 0);
            const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
            ztest::SetupMainWindow w;
            ASSERT_GE(w.Connect(port, "Copy"), 0);
            bool closed = false;
            ztest::SetupWindowDrive drive(
                w,
                [&](CRemoteSetupDlg& d) {
                    CopyCamE2EEdit(d, c, end);
                    ztest::MouseClick(
                        end == CopyCamE2EEnd::WindowCancel ? static_cast<CWnd*>(&d.m_btnCancel) : &d.m_btnOK,
                        CPoint(10, 10));
                    closed = true;
                    drive.CloseModals();
                },
                30000);
            drive.Open();
            ASSERT_TRUE(ztest::PumpUntil([&] { return closed && !w.windows.RunningSetup(); }, 40000))
                << drive.Report();
            if (end == CopyCamE2EEnd::WindowCancel) {
                ztest::Pump(200);
                EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0);
                EXPECT_EQ(rec.Setup().Image(), imageBefore);
                continue;
            }
            ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 40000))
                << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
            // Each byte the copy writes, and the byte of camera 4 whose value it takes.
            std::map<int, int> copies;
            if (end == CopyCamE2EEnd::Ok)
                for (const int t : {1, 8}) {
                    for (const int a : c.arrays) copies[a + t] = a + 3;
                    if (!c.presets) continue;
                    for (int k = 0; k < 4; ++k) {
                        copies[6280 + 4 * t + k] = 6280 + 12 + k;
                        copies[6344 + 4 * t + k] = 6344 + 12 + k;
                        copies[6408 + 8 * t + 2 * k] = 6408 + 24 + 2 * k;
                        copies[6408 + 8 * t + 2 * k + 1] = 6408 + 24 + 2 * k + 1;
                    }
                }
            const DvrDB& after = w.dlg.App().WorkingRecord();
            std::set<int> expected;
            for (const auto& [off, from] : copies) {
                EXPECT_EQ(after.Bytes()[off], drive.RecordBefore()[static_cast<std::size_t>(from)])
                    << "working byte " << off;
                if (drive.RecordBefore()[static_cast<std::size_t>(off)] !=
                    drive.RecordBefore()[static_cast<std::size_t>(from)])
                    expected.insert(off);
            }
            const std::set<int> working = drive.WorkingChanges();
            EXPECT_EQ(working, expected);
            EXPECT_EQ(ztest::ChangedBytes(imageBefore, rec.Setup().Image()),
                      ztest::ImageOffsetsOf(c.family, working));
            EXPECT_TRUE(w.boxes.empty());
        }
}

}  // namespace
