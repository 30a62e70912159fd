// The test mail from the real setup window against an in-process recorder: the bytes the recorder
// receives are the header and the page's 516 bytes, unsaved edits included; its acceptance and
// refusals show as one box each while the window is open, and a system error after it has closed is
// the main window's notice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "ui/CommonDlgs.h"
#include "setup/SetupMenu.h"
#include "setup/events/SetupEmailRegistrationPage.h"
#include "sim/SimRecorder.h"
#include "sim/SimTalk.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/SiteTree.h"

namespace {

// What the window saw while the driver ran it.
struct TestMailE2eRun {
    std::vector<CString> boxes;
    std::vector<std::vector<BYTE>> blocks;  // the page's 516 bytes at each click
    std::vector<std::size_t> received;      // the recorder's count after each click
    bool pageOpened = false;
};

TEST(TestMailEndToEnd, RecorderGetsThePageBytesAndEachAnswerIsOneBox) {
    CSimRecorder rec(ztest::SetupSimConfig(MF_P6000, 4), SimLoginConfig{});
    rec.Setup().SetConfig(ztest::SetupRecord(5, 0));
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    ztest::SetupMainWindow w;
    ASSERT_GE(w.Connect(port), 0);

    TestMailE2eRun run;
    ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
        ztest::MouseClick(&d.m_btnEvent, CPoint(35, 30));
        CSetupMenu* m = d.Menu(kCategoryEvent);
        if (m && m->Button(IDC_SETUP_MENU_FIRST))
            ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST), CPoint(60, 17));
        auto* p = dynamic_cast<CSetupEmailRegistrationPage*>(d.CurrentPage());
        run.pageOpened = p != nullptr;
        if (p) {
            p->AddressEdit(0)->SetWindowText("TEST@SITE");
            const int nacks[] = {0, 1, 7};
            for (int k = 0; k < 3; ++k) {
                SimTalkConfig t;
                t.testMailNack = nacks[k];
                rec.Talk().Configure(t);
                const BYTE* b = d.m_pDB->Bytes() + 3512;
                run.blocks.emplace_back(b, b + 516);
                ztest::MouseClick(p->TestMailButton(), CPoint(10, 10));
                const auto n = static_cast<std::size_t>(k + 1);
                ztest::PumpUntil([&] { return rec.Talk().TestMails().size() == n && run.boxes.size() == n; });
                run.received.push_back(rec.Talk().TestMails().size());
            }
        }
        ztest::MouseClick(&d.m_btnCancel, CPoint(10, 10));
        drive.CloseModals();
    });
    drive.OnOpen(
        [&run](CRemoteSetupDlg& d) { d.m_showBox = [&run](const CString& l) { run.boxes.push_back(l); }; });
    drive.Open();
    ASSERT_TRUE(ztest::PumpUntil([&] { return drive.Acted() && !w.windows.RunningSetup(); }))
        << drive.Report();
    // It would close the main window's notice below before the box closer could read it.
    drive.StopClosingModals();
    ASSERT_TRUE(run.pageOpened);
    ASSERT_EQ(run.received, (std::vector<std::size_t>{1, 2, 3}));
    ASSERT_EQ(run.boxes.size(), 3u);
    EXPECT_EQ(run.boxes[0], "The recorder accepted the test mail.");
    EXPECT_EQ(run.boxes[1], "System error!");
    EXPECT_EQ(run.boxes[2], "The recorder refused the test mail (code 7).");
    // SEND_TEST_MAIL_REQ 339: code word 339 x 128 = 0xA980, payload 516 = 0x204, words 2 and 3 zero.
    const std::vector<std::uint8_t> header = {0x00, 0x00, 0xA9, 0x80, 0x00, 0x00, 0x02, 0x04,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::vector<SimTestMail> mails = rec.Talk().TestMails();
    ASSERT_EQ(mails.size(), 3u);
    for (std::size_t k = 0; k < mails.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::uint8_t>& wire = mails[k].wire;
        ASSERT_EQ(wire.size(), 16u + 516u);
        EXPECT_EQ(std::vector<std::uint8_t>(wire.begin(), wire.begin() + 16), header);
        EXPECT_EQ(std::vector<std::uint8_t>(wire.begin() + 16, wire.end()), run.blocks[k]);
        // The unsaved recipient, NUL-terminated, at payload offset 0.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(wire.data() + 16), 10),
                  std::string("TEST@SITE\0", 10));
    }
    // Cancel sent no record.
    EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0u);
    EXPECT_TRUE(w.boxes.empty());

    // With the window gone, a late system error is the main window's notice, and another code is only
    // traced; an answer of an older connection of the slot is dropped.
    const int slot = w.dlg.GetSlotOfTreeItem(w.dlg.SiteTree().GetSelectedItem());
    ASSERT_GE(slot, 0);
    DWORD gen = 0;
    w.dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) { gen = c.m_nConnGen; });
    QTimer boxCloser;
    QObject::connect(&boxCloser, &QTimer::timeout, [&w] {
        auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!box) return;
        w.boxes.push_back(box->m_szLine[0]);
        box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
    });
    boxCloser.start(20);
    w.dlg.PostMessage(WM_TEST_MAIL_RESULT, TestMailResultWParam(slot, gen + 1), 1);
    w.dlg.PostMessage(WM_TEST_MAIL_RESULT, TestMailResultWParam(slot, gen), 7);
    w.dlg.PostMessage(WM_TEST_MAIL_RESULT, TestMailResultWParam(slot, gen), 1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.boxes.empty(); }));
    ztest::Pump();
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0], "System error!");
}

}  // namespace
