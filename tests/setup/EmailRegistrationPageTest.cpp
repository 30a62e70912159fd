// E-mail Registration and its report times: which families offer "Set", what each period's page shows,
// addresses kept whole and typed up to their limit, the pickers' stores, the test mail's block as the
// page holds it, and the one box the setup window shows for the recorder's answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupSliderPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/events/SetupEmailRegistrationPage.h"
#include "setup/events/SetupEmailReportTimePage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

TEST(EmailRegistrationLayout, SetButtonByFamilyAndVersion) {
    struct Case {
        int family;
        BYTE major, minor;
        bool set;
    } cases[] = {
        {MF_K7000, 9, 9, false}, {MF_P7000, 9, 9, false},  {MF_M7000, 3, 18, false},
        {MF_M7000, 3, 19, true}, {MF_M7000, 4, 0, true},   {MF_P6000, 4, 99, false},
        {MF_P6000, 5, 0, true},  {MF_VX3020N, 0, 0, true}, {MF_TW7000, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << int(c.major) << "." << int(c.minor));
        EXPECT_EQ(EmailRegistrationHasSet(c.family, {c.major, c.minor}), c.set);
    }
}

// Modes 0 and 1 have layouts of their own. The values past the list, 3, 255 and -1, must give the
// same layout as 2, so a record with a bad period byte still gets a usable page.
TEST(EmailRegistrationLayout, ReportTimeModesTextsAndAnswers) {
    struct Case {
        int mode;
        const char* shown;  // indices of 790-796 shown
        int bars;
    } cases[] = {{0, "0123", 2}, {1, "4", 1}, {2, "56", 1}, {3, "56", 1}, {255, "56", 1}, {-1, "56", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const EmailReportTimeLayout l = ComputeEmailReportTimeLayout(c.mode);
        std::string shown;
        // Each shown control adds its own digit, so one string compares the whole set: mode 0
        // shows controls 0 to 3 and gives "0123".
        for (int k = 0; k < 7; ++k)
            if (l.shown[static_cast<std::size_t>(k)]) shown += static_cast<char>('0' + k);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(l.bars, c.bars);
    }
    EXPECT_EQ(ComputeEmailReportTimeLayout(0).rect[3], CRect(180, 31, 370, 45));
    EXPECT_EQ(ComputeEmailReportTimeLayout(2).rect[5], CRect(45, 8, 145, 22));
    EXPECT_EQ(ReportTimeText(7, 5, 30), "07 : 05 : 30");
    // The text neither clamps nor rejects a stored byte. Two digits are a minimum width, so 255
    // appears in full while 0 and 9 are padded.
    EXPECT_EQ(ReportTimeText(255, 0, 9), "255 : 00 : 09");
    EXPECT_EQ(ReportDayText(0), "Sunday");
    EXPECT_EQ(ReportDayText(6), "Saturday");
    // The first index past the list gives an empty text, as does period 3 below.
    EXPECT_EQ(ReportDayText(7), "");
    EXPECT_EQ(EmailPeriodText(0), "Immediately");
    EXPECT_EQ(EmailPeriodText(2), "Weekly");
    EXPECT_EQ(EmailPeriodText(3), "");
    EXPECT_EQ(SetupTestMailResultText(kSetupTestMailAccepted), "The recorder accepted the test mail.");
    EXPECT_EQ(SetupTestMailResultText(1), "System error!");
    EXPECT_EQ(SetupTestMailResultText(7), "The recorder refused the test mail (code 7).");
    // Code 0 is a refusal like any other unlisted code; it must not be taken for success.
    EXPECT_EQ(SetupTestMailResultText(0), "The recorder refused the test mail (code 0).");
}

// A host that keeps what the page asked it to send.
struct MailHost : FakeHost {
    std::vector<std::vector<BYTE>> sent;
    // The block is copied, so a test can compare it after the call has returned. Without a
    // connection nothing is recorded and the page gets false.
    bool SendTestMail(const BYTE* block, int length) override {
        if (!facts.connected) return false;
        sent.emplace_back(block, block + length);
        return true;
    }
};

// A setup window over a prepared record and a fake host. The host and the record are declared
// before the dialog that is given both, so they outlive it.
struct EmailWindow {
    MailHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    std::vector<CString> boxes;
    // The fill callback works on the record in host order, after the version is set. A dvrIndex of
    // -1 gives a window with no recorder behind it.
    EmailWindow(int product, BYTE major, BYTE minor, const std::function<void(DvrDB&)>& fill = {},
                int dvrIndex = 0) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        if (fill) fill(db);
        // The conversion comes after the last field is set, because the dialog is handed the
        // record in network order. A multi-byte field set after this would be stored the wrong way
        // round.
        db.ToNetworkOrder();
        host.facts = Connected(product, 4);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, dvrIndex, 250);
        // Texts are collected in order instead of opening a real box, which would hold up the test
        // until someone closed it.
        dlg->m_showBox = [this](const CString& l) { boxes.push_back(l); };
        InstallEventsSetupPages(*dlg);
    }
    ~EmailWindow() {
        // The window goes while the host, the record and the box list still exist, since members
        // are destroyed only after this body. The check covers a dialog that was never created.
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Takes the user's way to the page: the Event button, then the first entry of its menu. Null
    // means that a step failed or that another page is showing, so callers assert on the result
    // first.
    CSetupEmailRegistrationPage* Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        ztest::MouseClick(&dlg->m_btnEvent, CPoint(35, 30));
        CSetupMenu* m = dlg->Menu(kCategoryEvent);
        if (!m || !m->Button(IDC_SETUP_MENU_FIRST)) return nullptr;
        ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST), CPoint(60, 17));
        return dynamic_cast<CSetupEmailRegistrationPage*>(dlg->CurrentPage());
    }
    // Edits are read through the dialog's own record pointer, the one the pages write to.
    DbRecord& Rec() { return *dlg->m_pDB; }
    template <class P>
    P* WaitPage() {
        // The page change may come only after further messages are handled. The wait's result is
        // not needed: after a timeout the cast below gives null and the caller's assertion fails.
        ztest::PumpUntil([this] { return dynamic_cast<P*>(dlg->CurrentPage()) != nullptr; });
        return dynamic_cast<P*>(dlg->CurrentPage());
    }
};

TEST(EmailRegistrationPage, AddressesKeptWholeTypedToTheLimitAndWrittenOnChange) {
    // 127 characters and the final zero fill the 128-byte field exactly, and they exceed the 120
    // that can be typed. The stored address must still be shown and kept in full.
    const std::string longAddress(127, 'A');
    EmailWindow w(4, 5, 0, [&](DvrDB& db) {
        db.SetText(db::mail_recipient_2, longAddress.c_str());
        db.SetText(db::mail_sender, "DVR@SITE.EXAMPLE");
        db.Set(db::mail_report_period, 9);
    });
    CSetupEmailRegistrationPage* p = w.Open();
    ASSERT_TRUE(p);
    // This copy is the base for the byte comparison after the edits.
    const std::vector<BYTE> before(w.Rec().Bytes(), w.Rec().Bytes() + w.Rec().Size());
    CString text;
    p->AddressEdit(1)->GetWindowText(text);
    EXPECT_EQ(std::string(text.c_str()), longAddress);
    // Opening wrote nothing; a period past the list shows an empty cell.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), w.Rec().Bytes()));
    p->PeriodCell()->GetWindowText(text);
    EXPECT_EQ(text, "");
    // Deleting from the long address keeps the rest of it.
    p->AddressEdit(1)->SetFocus();
    p->AddressEdit(1)->SetSel(127, 127);
    // The 126 characters left are still above the typing limit, so the limit stops new characters
    // and does not cut text already there.
    ztest::KeyClick(p->AddressEdit(1), Qt::Key_Backspace);
    EXPECT_EQ(std::string(w.Rec().GetText(db::mail_recipient_2).c_str()), longAddress.substr(0, 126));
    // Typing stops at 120 characters; letters turn capitals.
    const std::string typed(119, 'b');
    p->AddressEdit(0)->SetFocus();
    // 121 characters are typed: 119 times "b", then "c" as the 120th, which is taken, and "d",
    // which is dropped.
    ztest::TypeText(p->AddressEdit(0), (typed + "cd").c_str());
    EXPECT_EQ(std::string(w.Rec().GetText(db::mail_recipient_1).c_str()), std::string(119, 'B').append("C"));
    // Only the edited fields changed.
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The two recipients are neighbouring 128-byte fields, 3512 to 3639 and 3640 to 3767. A
        // write that ran past the second one, or touched the sender or the period, would show
        // here.
        const bool recipient1 = i >= 3512 && i < 3640, recipient2 = i >= 3640 && i < 3768;
        if (!recipient1 && !recipient2) {
            EXPECT_EQ(w.Rec().Bytes()[i], before[i]) << i;
        }
    }
    // The period list stores the index; a new period shows its name.
    ztest::MouseClick(p->PeriodCell(), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[1], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::mail_report_period), 1);
    p->PeriodCell()->GetWindowText(text);
    EXPECT_EQ(text, "Daily");
    // A click on the background closes an open list, unpicked.
    ztest::MouseClick(p->PeriodCell(), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(p, CPoint(200, 300));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.Rec().Get(db::mail_report_period), 1);
}

// Days count from Sunday as 0, so the stored 3 reads Wednesday. In this mode the page works on
// report_time_item for the day and report_time_4 for the time.
TEST(EmailRegistrationPage, SetOpensTheReportTimesOfThePeriodAndPrevComesBack) {
    EmailWindow w(4, 5, 0, [](DvrDB& db) {
        db.Set(db::mail_report_period, 2);
        db.Set(db::report_time_item, 3);
        db.Set(db::report_time_4, 0, 23);
        db.Set(db::report_time_4, 1, 59);
        db.Set(db::report_time_4, 2, 1);
    });
    CSetupEmailRegistrationPage* p = w.Open();
    ASSERT_TRUE(p && p->SetButton());
    ztest::MouseClick(p->SetButton(), CPoint(10, 10));
    auto* t = w.WaitPage<CSetupEmailReportTimePage>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Mode(), 2);
    CString text;
    t->Control(5)->GetWindowText(text);
    EXPECT_EQ(text, "Wednesday");
    t->Control(6)->GetWindowText(text);
    EXPECT_EQ(text, "23 : 59 : 01");
    // A control that does not belong to the mode is null, not merely hidden, so callers must check
    // before using one.
    EXPECT_FALSE(t->Control(2));
    // The day list stores the index.
    ztest::MouseClick(t->Control(5), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[5], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::report_time_item), 5);
    // The weekly time's slider opens on the stored time; what it reports on close is stored.
    ztest::MouseClick(t->Control(6), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pSliderPopup);
    EXPECT_EQ(w.dlg->m_pSliderPopup->A(), 23);
    EXPECT_EQ(w.dlg->m_pSliderPopup->B(), 59);
    // The popup is closed before the result is handed over directly, so that 07:05:30 is the last
    // value written and the slider's own report cannot replace it.
    w.dlg->ClosePopups();
    t->OnSliderPopupResult(kReportTimeWeeklyItem, 7, 5, 30);
    EXPECT_EQ(w.Rec().Get(db::report_time_4, 0), 7);
    EXPECT_EQ(w.Rec().Get(db::report_time_4, 1), 5);
    EXPECT_EQ(w.Rec().Get(db::report_time_4, 2), 30);
    t->Control(6)->GetWindowText(text);
    EXPECT_EQ(text, "07 : 05 : 30");
    // Items of other modes and values past a day change nothing.
    t->OnSliderPopupResult(kReportTimeDailyItem, 1, 2, 3);
    // 24 is the first hour past a day and 7, below, the first index past Saturday. The whole
    // result is dropped: the hour stays 7 and the day stays 5.
    t->OnSliderPopupResult(kReportTimeWeeklyItem, 24, 0, 0);
    t->OnListPopupResult(kReportTimeDayItem, 7);
    // The daily result carried hour 1, so a zero here shows that the weekly page ignored it.
    EXPECT_EQ(w.Rec().Get(db::report_time_3, 0), 0);
    EXPECT_EQ(w.Rec().Get(db::report_time_4, 0), 7);
    EXPECT_EQ(w.Rec().Get(db::report_time_item), 5);
    ztest::MouseClick(t->PrevButton(), CPoint(10, 10));
    EXPECT_TRUE(w.WaitPage<CSetupEmailRegistrationPage>());
}

// Period 0 has a start and an end time, held in report_time_1 and report_time_2. The results are
// passed straight to the page, without moving the sliders.
TEST(EmailRegistrationPage, ImmediatelyPageStoresStartAndEnd) {
    EmailWindow w(30, 0, 0, [](DvrDB& db) { db.Set(db::mail_report_period, 0); });
    CSetupEmailRegistrationPage* p = w.Open();
    ASSERT_TRUE(p && p->SetButton());
    ztest::MouseClick(p->SetButton(), CPoint(10, 10));
    auto* t = w.WaitPage<CSetupEmailReportTimePage>();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->Control(2) && t->Control(3));
    EXPECT_FALSE(t->Control(4));
    t->OnSliderPopupResult(kReportTimeStartItem, 8, 0, 0);
    t->OnSliderPopupResult(kReportTimeEndItem, 17, 30, 0);
    EXPECT_EQ(w.Rec().Get(db::report_time_1, 0), 8);
    EXPECT_EQ(w.Rec().Get(db::report_time_2, 0), 17);
    EXPECT_EQ(w.Rec().Get(db::report_time_2, 1), 30);
}

// Version 9.9 rules out an old version as the reason for the missing button. The test mail does
// not depend on it and stays available.
TEST(EmailRegistrationPage, NoSetOnFamiliesOneAndTwo) {
    for (int product : {1, 2}) {
        EmailWindow w(product, 9, 9);
        CSetupEmailRegistrationPage* p = w.Open();
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->SetButton());
        EXPECT_TRUE(p->TestMailButton());
    }
}

TEST(EmailRegistrationPage, TestMailSendsTheBlockAsThePageHoldsIt) {
    EmailWindow w(4, 5, 0, [](DvrDB& db) {
        db.SetText(db::mail_recipient_1, "OLD@X");
        db.Set(db::mail_report_period, 2);
        db.Set(db::report_time_1, 0, 9);
        // Offset 513 is just behind the period byte at 512. The three distinct values show that
        // the end of the block goes out unchanged and in order.
        BYTE* tail = db.Span(db::mail_block.f) + 513;
        tail[0] = 0xA1;
        tail[1] = 0xB2;
        tail[2] = 0xC3;
    });
    CSetupEmailRegistrationPage* p = w.Open();
    ASSERT_TRUE(p);
    // The edit replaces the stored "OLD@X" before the click, so the block must carry the text now
    // on the page.
    p->AddressEdit(0)->SetWindowText("NEW@SITE");
    ztest::MouseClick(p->TestMailButton(), CPoint(10, 10));
    ASSERT_EQ(w.host.sent.size(), 1u);
    const std::vector<BYTE>& b = w.host.sent[0];
    ASSERT_EQ(b.size(), 516u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "NEW@SITE");
    EXPECT_EQ(b[512], 2);
    EXPECT_EQ(b[513], 0xA1);
    EXPECT_EQ(b[514], 0xB2);
    EXPECT_EQ(b[515], 0xC3);
    // The block is exactly the record's 516 bytes from 3512 on, so the edit had reached the record
    // too.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), w.Rec().Bytes() + 3512));
    EXPECT_TRUE(w.boxes.empty());  // the page itself shows nothing
}

// Two separate reasons to send nothing: no recorder index, and a recorder that is not connected.
// The inner braces destroy the first window before the second is built.
TEST(EmailRegistrationPage, NoRecorderNothingSent) {
    {
        EmailWindow w(4, 5, 0, {}, -1);
        CSetupEmailRegistrationPage* p = w.Open();
        ASSERT_TRUE(p);
        ztest::MouseClick(p->TestMailButton(), CPoint(10, 10));
        EXPECT_TRUE(w.host.sent.empty());
    }
    EmailWindow w(4, 5, 0);
    // The host looks at this flag when asked to send, so changing it after construction is enough.
    w.host.facts.connected = false;
    CSetupEmailRegistrationPage* p = w.Open();
    ASSERT_TRUE(p);
    ztest::MouseClick(p->TestMailButton(), CPoint(10, 10));
    EXPECT_TRUE(w.host.sent.empty());
    EXPECT_TRUE(w.boxes.empty());
}

TEST(EmailRegistrationPage, AnswersShowOneBoxEach) {
    EmailWindow w(4, 5, 0);
    ASSERT_TRUE(w.Open());
    const LPARAM answers[] = {kSetupTestMailAccepted, 1, 7};
    // Posted messages are handled in the order they were posted, which is why the boxes can be
    // compared by index below.
    for (LPARAM a : answers) w.dlg->PostMessage(WM_SETUP_TEST_MAIL_RESULT, 0, a);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.boxes.size() == 3; }));
    EXPECT_EQ(w.boxes[0], "The recorder accepted the test mail.");
    EXPECT_EQ(w.boxes[1], "System error!");
    EXPECT_EQ(w.boxes[2], "The recorder refused the test mail (code 7).");
    // An answer while its box is open is not a second box.
    std::size_t inner = 0;
    // The replacement box reports another answer from inside itself, as if one arrived while the
    // box was open. If that opened a box too, the calls would nest without end; the count of 1
    // shows that the inner answer is dropped.
    w.dlg->m_showBox = [&](const CString&) {
        ++inner;
        w.dlg->ShowTestMailResult(1);
    };
    w.dlg->ShowTestMailResult(7);
    EXPECT_EQ(inner, 1u);
}

}  // namespace
