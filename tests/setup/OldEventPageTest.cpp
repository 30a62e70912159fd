// The older generation's Event page: the e-mail block read from hand-written records of both forms, and
// typed texts and chosen notifications that land at once in exactly their bytes; texts fit their fields
// with the terminator, bits the matrix does not show stay, the other record is not touched.
#include <gtest/gtest.h>

#include <string>

#include "setup/OldSetupTestRun.h"
#include "setup/old/RemoteSetupEvent.h"
#include "support/UiTestSupport.h"

using namespace oldsetuptest;

namespace {

// Long record: address 1, the sender, masks Beep 0x0022 (Alarm, and bit 5 that no row shows), E-mail
// 0x0009 (Video Loss, Power Loss), Alarm 0, and report mode 3, outside the list.
DvrDB2200 OldEventLongFixture() {
    return OldPageRecord<DvrDB2200>({
        {1530, {'A', '@', 'B', '.', 'C', 0}},
        {1710, {'D', 'V', 'R', 0}},
        {1740, {'X', '.', 'Y', 0}},
        {1772, {0x00, 0x09, 0x00, 0x22, 0x00, 0x00, 0x00, 0x03}},
    });
}
// Short record: address 3, E-mail mask 0x0004 (Motion), report mode Weekly.
DvrDB1280 OldEventShortFixture() {
    return OldPageRecord<DvrDB1280>({
        {946, {'Q', '@', 'R', 0}},
        {1068, {0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
    });
}

TEST(OldEventPage, NotificationRowsTakeTheirBits) {
    const int rowOfBit[4] = {3, 0, 1, 4};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(OldEventRowOfBit(b), rowOfBit[b]);
        EXPECT_EQ(OldEventBitOfRow(rowOfBit[b]), b);
    }
    EXPECT_EQ(OldEventBitOfRow(2), -1);
    EXPECT_EQ(OldEventBitOfRow(5), -1);
    EXPECT_EQ(OldEventRowOfBit(4), -1);
}

TEST(OldEventPage, OpensOnTheMailBlockOfTheForm) {
    const DvrDB2200 r2200 = OldEventLongFixture();
    const DvrDB1280 r1280 = OldEventShortFixture();
    for (int kind : {1, 3, 0}) {
        SCOPED_TRACE(kind);
        OldPageRun run(kOldPageEvent, kind, 9, r2200, r1280);
        run.Run<CRemoteSetupEvent>([&](CRemoteSetupEvent& p) {
            const bool lng = kind != 0;
            const char* texts[5] = {lng ? "A@B.C" : "", "", lng ? "" : "Q@R", lng ? "DVR" : "",
                                    lng ? "X.Y" : ""};
            for (int i = 0; i < 5; ++i) {
                CString t;
                p.m_edText[i].GetWindowText(t);
                EXPECT_EQ(t, texts[i]) << i;
            }
            EXPECT_EQ(p.m_edText[0].GetLimitText(), 59u);
            EXPECT_EQ(p.m_edText[3].GetLimitText(), 29u);
            EXPECT_EQ(p.m_cbReport.GetCurSel(), lng ? -1 : 1);
            // Beep column: Alarm row yes for the long form; E-mail column: Video Loss and Power Loss rows.
            EXPECT_EQ(p.m_cbNotify[0][0].GetCurSel(), lng ? 1 : 0);
            EXPECT_EQ(p.m_cbNotify[1][3].GetCurSel(), lng ? 1 : 0);
            EXPECT_EQ(p.m_cbNotify[1][4].GetCurSel(), lng ? 1 : 0);
            EXPECT_EQ(p.m_cbNotify[1][1].GetCurSel(), lng ? 0 : 1);
            for (int col = 0; col < 3; ++col)
                for (int row : {2, 5}) {
                    EXPECT_EQ(p.m_cbNotify[col][row].GetCurSel(), -1);
                    EXPECT_FALSE(p.m_cbNotify[col][row].IsWindowEnabled());
                }
            EXPECT_FALSE(p.m_btnPage[3].IsWindowEnabled());
            ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
        });
        EXPECT_EQ(run.page->NextPage(), kOldSetupClosed);
        EXPECT_TRUE(OldPageDiff(run.page->m_db2200, r2200).empty());
        EXPECT_TRUE(OldPageDiff(run.page->m_db1280, r1280).empty());
    }
}

// Typed into the sender ID (upper case, its terminator, nothing past it), a full-length address (59
// characters, the 60th byte the terminator, the next field untouched), Yes on Motion in the Alarm column,
// No on Alarm in the Beep column (bit 5 stays), and a report mode.
TEST(OldEventPage, EditsLandAtOnceInExactlyTheirBytes) {
    const DvrDB2200 r2200 = OldEventLongFixture();
    const DvrDB1280 r1280 = OldEventShortFixture();
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        const bool lng = kind != 0;
        const int base = lng ? 1530 : 826;
        OldPageRun run(kOldPageEvent, kind, 9, r2200, r1280);
        run.Run<CRemoteSetupEvent>([&](CRemoteSetupEvent& p) {
            p.m_edText[3].SetFocus();
            ztest::KeyClick(&p.m_edText[3], Qt::Key_End);
            ztest::TypeText(&p.m_edText[3], "x+1");  // '+' is refused as typed
            p.m_edText[1].SetFocus();
            ztest::TypeText(&p.m_edText[1], std::string(65, 'k').c_str());
            p.m_cbNotify[2][1].SetFocus();
            ztest::KeyClick(&p.m_cbNotify[2][1], Qt::Key_Down);
            p.m_cbNotify[0][0].SetFocus();
            ztest::KeyClick(&p.m_cbNotify[0][0], Qt::Key_Up);
            p.m_cbReport.SetFocus();
            ztest::KeyClick(&p.m_cbReport, Qt::Key_Down);
            ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
        });
        ASSERT_EQ(run.page->NextPage(), kOldPageSave);
        const DbRecord& after = lng ? static_cast<const DbRecord&>(run.page->m_db2200) : run.page->m_db1280;
        const DbRecord& before = lng ? static_cast<const DbRecord&>(r2200) : r1280;
        std::set<int> want;
        // Sender ID: "DVRX1" (long) or "X1" (short) and its terminator.
        const int idLen = lng ? 3 : 0;
        for (int i = 0; i < 2; ++i) want.insert(base + 180 + idLen + i);
        // Address 2: 59 characters; its terminator was a zero already.
        for (int i = 0; i < 59; ++i) want.insert(base + 60 + i);
        // Masks in host order: Alarm column gains bit 2 (low byte), Beep loses bit 1 on the long form
        // (the short one had it clear: Up on "No" keeps it).
        want.insert(base + 246);
        if (lng) want.insert(base + 244);
        // Report mode: none shown -> Down picks "Daily" (0 from 3); Weekly -> Immediately on the short form.
        want.insert(base + 248);
        EXPECT_EQ(OldPageDiff(after, before), want);
        EXPECT_EQ(after.GetText(lng ? db2200::mail_sender_id : db1280::mail_sender_id), lng ? "DVRX1" : "X1");
        EXPECT_EQ(after.GetText(lng ? db2200::mail_address : db1280::mail_address, 1),
                  std::string(59, 'K').c_str());
        EXPECT_EQ(after.Bytes()[base + 119], 0);
        if (lng) {
            EXPECT_EQ(run.page->m_db2200.Get(db2200::notify_beep), 0x0020);
            EXPECT_EQ(run.page->m_db2200.Get(db2200::notify_alarm), 0x0004);
            EXPECT_EQ(run.page->m_db2200.Get(db2200::mail_report_mode), 0);
            EXPECT_TRUE(OldPageDiff(run.page->m_db1280, r1280).empty());
        } else {
            EXPECT_EQ(run.page->m_db1280.Get(db1280::notify_alarm), 0x0004);
            EXPECT_EQ(run.page->m_db1280.Get(db1280::mail_report_mode), 2);
            EXPECT_TRUE(OldPageDiff(run.page->m_db2200, r2200).empty());
        }
    }
}

TEST(OldEventPage, PageButtonsHandOnTheirCodeAndEscapeDropsTheEdits) {
    const DvrDB2200 r2200 = OldEventLongFixture();
    const DvrDB1280 r1280 = OldEventShortFixture();
    OldPageRun run(kOldPageEvent, 1, 9, r2200, r1280);
    run.Run<CRemoteSetupEvent>([&](CRemoteSetupEvent& p) {
        p.m_edText[0].SetFocus();
        ztest::TypeText(&p.m_edText[0], "Z");
        ztest::MouseClick(&p.m_btnPage[0], CPoint(10, 10));
    });
    EXPECT_EQ(run.page->NextPage(), kOldPageDisplay);
    EXPECT_EQ(run.page->m_db2200.GetText(db2200::mail_address, 0), "A@B.CZ");

    OldPageRun esc(kOldPageEvent, 1, 9, r2200, r1280);
    esc.Run<CRemoteSetupEvent>([&](CRemoteSetupEvent& p) {
        p.m_edText[0].SetFocus();
        ztest::TypeText(&p.m_edText[0], "Z");
        ztest::KeyClick(&p.m_edText[0], Qt::Key_Escape);
    });
    EXPECT_EQ(esc.page->NextPage(), kOldSetupClosed);
}

}  // namespace
