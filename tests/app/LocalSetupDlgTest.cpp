/*
 * Runs the local setup window as a user would, with synthetic clicks and typing, and checks the
 * controls against the LocalSetupRecord and site entries they edit. DoModal and OpenLocalSetup
 * block, so a test first queues a zero-delay QTimer whose lambda runs inside the modal loop,
 * drives the window and closes it last. Effects that arrive through the event loop are waited for
 * with PumpUntil. One test goes through the main window to tell OK from Cancel, and the last one
 * checks the folder path call on its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/LocalSetupDlg.h"
#include "platform/ui/CommonDialogs.h"
#include "support/UiTestSupport.h"

using namespace ztest;

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace localsetupwindow_test {
class LocalSetupWindow : public apptest::StoreTest {};
}  // namespace localsetupwindow_test
using localsetupwindow_test::LocalSetupWindow;

namespace {

std::string Text(const CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return std::string(t);
}

// The memset leaves the names not given here as empty strings. strcpy checks no length, so both
// arguments must fit their fields with the terminator.
std::unique_ptr<SiteNameEntry> Entry(const char* name, const char* cam0) {
    auto e = std::make_unique<SiteNameEntry>();
    std::memset(e.get(), 0, sizeof *e);
    std::strcpy(e->displayName, name);
    std::strcpy(e->cameraName[0], cam0);
    return e;
}

}  // namespace

// One long run in which later steps lean on earlier ones: the hour system and date format picked
// at the start are read again at the end, after the Global page has been dropped and made anew.
TEST_F(LocalSetupWindow, PickerPagesCameraNamesAndClose) {
    // Fields not set here are zero. The indexes chosen differ from zero so that the opening texts
    // prove the record was read: hourSystem 1 shows 24-Hours, saveFormat 2 shows TIF, and
    // deinterlace 1 means Off.
    LocalSetupRecord rec{};
    rec.hourSystem = 1;
    rec.deinterlace = 1;
    rec.saveFormat = 2;
    std::strcpy(rec.location, "/home/u/Zelkom");
    std::strcpy(rec.cameraName[0], "Door");
    // Order matters: the empty display name in the third slot ends the list, so the page counts 2
    // sites although there are 4 entries. The camera name of the "Local" entry must not appear,
    // because the record's "Door" is shown instead.
    std::vector<std::unique_ptr<SiteNameEntry>> sites;
    sites.push_back(Entry("Shop", "ShopCam"));
    sites.push_back(Entry("Local", "unused"));
    sites.push_back(Entry("", ""));
    sites.push_back(Entry("After the gap", ""));

    // The window edits rec and the site entries in place, so both must outlive it.
    CLocalSetupDlg dlg(nullptr, &rec, 250, &sites);
    // An ASSERT inside the lambda leaves just the lambda, not the test. This flag is set after the
    // last check and proves that the whole sequence ran.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pGlobal && dlg.m_pMenu; }));
        CLocalGlobalPage* g = dlg.m_pGlobal;
        EXPECT_EQ(Text(g->Value(3)), "24-Hours");
        EXPECT_EQ(Text(g->Value(2)), "TIF");
        EXPECT_EQ(Text(g->Value(6)), "/home/u/Zelkom");

        // A value click opens the picker centred under the mouse, one row per value.
        MouseClick(&g->Value(3), CPoint(20, 5));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pPicker != nullptr; }));
        CRect label, picker;
        g->Value(3).GetWindowRect(&label);
        dlg.m_pPicker->GetWindowRect(&picker);
        // The click was at x 20, y 5 in the label. Half of the picker's width of 150 is 75, so its
        // left edge lies at 20 - 75 + 1 = -54 from the label's, and its top 6 below the label's.
        EXPECT_EQ(picker.left, label.left + 20 - 75 + 1);
        EXPECT_EQ(picker.top, label.top + 5 + 1);
        EXPECT_EQ(picker.Width(), 150);
        // Two values give two rows of 21 pixels plus 10 around them: 52.
        EXPECT_EQ(picker.Height(), 2 * 21 + 10);
        EXPECT_EQ(Text(dlg.m_pPicker->m_lbl[0]), "12-Hours");
        CRect item;
        dlg.m_pPicker->m_lbl[1].GetWindowRect(&item);
        // Integer division: the row starts at 37 and is 750 / 8 = 93 wide. The second row's top is
        // 9 + 21 = 30.
        EXPECT_EQ(item.left - picker.left, 150 / 4);
        EXPECT_EQ(item.top - picker.top, 9 + 21);
        EXPECT_EQ(item.Width(), 150 * 5 / 8);
        MouseClick(&dlg.m_pPicker->m_lbl[0], CPoint(5, 5));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pPicker == nullptr; }));
        // The choice is in the record as soon as the picker closes, without OK.
        EXPECT_EQ(rec.hourSystem, 0);
        EXPECT_EQ(Text(g->Value(3)), "12-Hours");
        // Date format: the third value stores 2.
        MouseClick(&g->Value(1), CPoint(10, 5));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pPicker != nullptr; }));
        EXPECT_EQ(Text(dlg.m_pPicker->m_lbl[2]), "DD-MM-YYYY");
        MouseClick(&dlg.m_pPicker->m_lbl[2], CPoint(5, 5));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pPicker == nullptr; }));
        EXPECT_EQ(rec.dateFormat, 2);

        // A page switch closes an open picker and drops the page; Deinterlace On stores 0.
        MouseClick(&g->Value(2), CPoint(10, 5));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pPicker != nullptr; }));
        // The menu still takes clicks while the picker is open, which is what lets a page switch
        // close it.
        MouseClick(&dlg.m_pMenu->m_btn[1], CPoint(20, 10));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pDeinterlace != nullptr; }));
        EXPECT_EQ(dlg.m_pPicker, nullptr);
        EXPECT_EQ(dlg.m_pGlobal, nullptr);
        EXPECT_EQ(dlg.m_pDeinterlace->m_btnOff.m_nState, 1);
        MouseClick(&dlg.m_pDeinterlace->m_btnOn, CPoint(10, 8));
        EXPECT_TRUE(PumpUntil([&] { return rec.deinterlace == 0; }));
        EXPECT_EQ(dlg.m_pDeinterlace->m_btnOn.m_nState, 1);

        // Camera names: the sites up to the first empty slot; "Local" edits the record's names.
        MouseClick(&dlg.m_pMenu->m_btn[2], CPoint(20, 10));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pCameraName != nullptr; }));
        CLocalCameraNamePage* c = dlg.m_pCameraName;
        EXPECT_EQ(c->m_nSites, 2);
        EXPECT_EQ(Text(c->m_edName[0]), "ShopCam");
        EXPECT_EQ(Text(c->m_lbl[15]), "CH16");
        c->m_edName[0].SetFocus();
        TypeText(&c->m_edName[0], "X");
        // Waits for any change first, then compares the exact text, which also shows that typing
        // went on at the end of the old name.
        EXPECT_TRUE(PumpUntil([&] { return std::string(sites[0]->cameraName[0]) != "ShopCam"; }));
        EXPECT_EQ(std::string(sites[0]->cameraName[0]), "ShopCamX");
        c->m_cbSite.SetCurSel(1);
        // Setting the selection from code sends no CBN_SELCHANGE, as in Win32, so the notification
        // is sent by hand to make the page load the other site's names.
        c->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOCAL_SITE, CBN_SELCHANGE), 0);
        EXPECT_EQ(Text(c->m_edName[0]), "Door");
        c->m_edName[1].SetFocus();
        TypeText(&c->m_edName[1], "abcdefghijklmnopqrstuvwxyz01234");  // 31 characters
        // The edit stops at 30 characters, so the final "4" is dropped.
        EXPECT_TRUE(PumpUntil([&] { return std::strlen(rec.cameraName[1]) == 30; }));
        EXPECT_EQ(Text(c->m_edName[1]).size(), 30u);
        // With "Local" selected the typing went to the record, and the site entry of that name
        // stays untouched.
        EXPECT_EQ(std::string(sites[1]->cameraName[1]), "");

        // Back to Global: the values chosen before are there (they live in the record).
        MouseClick(&dlg.m_pMenu->m_btn[0], CPoint(20, 10));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pGlobal != nullptr; }));
        EXPECT_EQ(Text(dlg.m_pGlobal->Value(3)), "12-Hours");
        EXPECT_EQ(Text(dlg.m_pGlobal->Value(1)), "DD-MM-YYYY");
        checked = true;
        MouseClick(&dlg.m_btnClose, CPoint(10, 10));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(checked);
}

TEST_F(LocalSetupWindow, DrawModeRowFollowsTheScreensAndEmptyValuesOpenNothing) {
    LocalSetupRecord rec{};
    // The rule both enables the row and forces RGB; forcing wins, and the row ends up disabled.
    // The null site list is what leaves the camera-name page empty.
    CLocalSetupDlg dlg(nullptr, &rec, 250, nullptr, DrawModeRule{true, true});
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pGlobal != nullptr; }));
        EXPECT_EQ(Text(dlg.m_pGlobal->Value(0)), "RGB");  // no video surface: RGB whatever is stored
        MouseClick(&dlg.m_pGlobal->Value(0), CPoint(10, 5));
        // Nothing can be waited for when nothing should happen, so events run for a while to give
        // a picker the chance to appear.
        Pump(50);
        EXPECT_EQ(dlg.m_pPicker, nullptr);
        EXPECT_FALSE(dlg.m_pGlobal->Value(0).IsWindowEnabled());
        // No site: empty, disabled camera-name edits.
        MouseClick(&dlg.m_pMenu->m_btn[2], CPoint(20, 10));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_pCameraName != nullptr; }));
        EXPECT_FALSE(dlg.m_pCameraName->m_edName[0].IsWindowEnabled());
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Forced RGB is display only: the stored draw mode is still 0 after OK, although the row read
    // RGB.
    EXPECT_EQ(rec.drawMode, 0);
}

TEST_F(LocalSetupWindow, OkAppliesAtOnceAndCancelRestores) {
    CCmsDlg main;
    main.App().Prefs().InitLocalSetup();
    ASSERT_EQ(main.App().Prefs().m_nHourSystem, 1);
    // Opens the window through the main window, makes the same two choices each time and leaves by
    // the given button, so the runs differ only in how they end.
    const auto run = [&](int button) {
        QTimer::singleShot(0, [&, button] {
            CLocalSetupDlg* dlg = nullptr;
            ASSERT_TRUE(PumpUntil([&] {
                // OpenLocalSetup makes the window itself, so it is found as Qt's active modal
                // widget. The cast gives null for other windows, and the wait goes on.
                dlg = dynamic_cast<CLocalSetupDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
                return dlg && dlg->m_pGlobal;
            }));
            // Arguments are row and value index. Calling the handler directly skips the picker,
            // which has its own test above.
            dlg->m_pGlobal->OnPickerResult(3, 0);  // 12-Hours
            dlg->m_pGlobal->OnPickerResult(2, 1);  // BMP
            MouseClick(button == IDOK ? static_cast<CWnd*>(&dlg->m_btnOk) : &dlg->m_btnCancel,
                       CPoint(20, 10));
        });
        return main.OpenLocalSetup();
    };
    // Cancel runs first, while the defaults are in force, so a value that leaked through would
    // show before OK changes them on purpose.
    EXPECT_EQ(run(IDCANCEL), IDCANCEL);
    EXPECT_EQ(main.App().Prefs().m_nHourSystem, 1);
    EXPECT_EQ(main.App().Prefs().m_LocalSetup.hourSystem, 1);  // the record equals what is in force again
    EXPECT_EQ(main.App().Prefs().m_LocalSetup.saveFormat, 0);
    EXPECT_EQ(run(IDOK), IDOK);
    EXPECT_EQ(main.App().Prefs().m_nHourSystem, 0);
    EXPECT_EQ(main.App().Prefs().m_nSaveFormat, 1);
}

TEST(LocalSetupLocation, APathThatDoesNotFitIsRefusedNotCut) {
    LPITEMIDLIST root = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &root), 0);
    char buf[4] = {'x', 'x', 'x', 0};
    // The size counts the terminator: "/" needs 2, so 2 is just enough and 1 is refused. The id
    // list belongs to the caller, who frees it at the end.
    EXPECT_TRUE(SHGetPathFromIDListEx(root, buf, 2));
    EXPECT_EQ(std::string(buf), "/");
    std::strcpy(buf, "abc");
    EXPECT_FALSE(SHGetPathFromIDListEx(root, buf, 1));
    EXPECT_EQ(std::string(buf), "abc");  // nothing written
    CoTaskMemFree(root);
}
