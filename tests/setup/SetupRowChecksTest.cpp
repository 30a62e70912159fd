// The row pages' part of the page pattern: the row count from the recorder, row checkboxes with Select
// all and Unselect all, the ticked-rows rule and choice buttons latched by the stored value.
#include <gtest/gtest.h>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

constexpr UINT kRowChecksOnOff[] = {IDS_ON, IDS_OFF};
constexpr BYTE kRowChecksOnOffValues[] = {1, 0};

// Sixteen camera rows of On/Off buttons over the covert bytes.
constexpr auto kRowChecksRows = [] {
    std::array<SetupRow, 16> rows{};
    for (int r = 0; r < 16; ++r) {
        SetupRow& row = rows[static_cast<std::size_t>(r)];
        row.captionId = 800 + static_cast<UINT>(r);
        row.valueId = 550 + static_cast<UINT>(r);
        row.caption = IDS_CAMERA_COVERT;
        row.kind = SetupRowKind::Buttons;
        row.field = FieldOf(db::cam_covert);
        row.index = r;
        row.choices = kRowChecksOnOff;
        row.choiceCount = 2;
        row.pickerWidth = 80;
        row.y = 7 + 23 * r;
        row.values = kRowChecksOnOffValues;
    }
    return rows;
}();

class CRowChecksPage : public CSetupPage {
public:
    CRowChecksPage() : CSetupPage(155, kRowChecksRows) { EnableRowChecks(7); }
};

struct RowChecksWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    CRowChecksPage* page = nullptr;
    RowChecksWindow(bool connected, int channels, int slot = 0) {
        db.Set(db::db_major, 3);
        db.Set(db::db_minor, 2);
        for (int r = 0; r < 16; ++r) db.Set(db::cam_covert, r, 7);  // a byte no button stores
        db.ToNetworkOrder();
        host.facts = Connected(1, channels);
        host.facts.connected = connected;
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, slot, 250);
        dlg->SetPageFactory(
            SetupSwitch::CameraSetting,
            [this](CRemoteSetupDlg&, int, int) {
                page = new CRowChecksPage;
                return page;
            },
            0);
    }
    bool Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        return page != nullptr && dlg->CurrentPage() == page;
    }
    ~RowChecksWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    std::uint8_t Covert(int r) const { return dlg->m_pDB->Get(db::cam_covert, r); }
};

TEST(SetupRowRules, RowCountBoundAndTargets) {
    SetupFacts f;
    EXPECT_EQ(SetupRowCount(f), 16);  // no recorder
    f = Connected(1, 4);
    EXPECT_EQ(SetupRowCount(f), 4);
    f.channelNum = 9;
    EXPECT_EQ(SetupRowCount(f), 16);
    // A bound of one row or of four is taken as it stands; ascending; unticked rows alone.
    EXPECT_EQ(SetupApplyRows(0, 0xFFFF, 1), (std::vector<int>{0}));
    EXPECT_TRUE(SetupApplyRows(1, 0xFFFF, 1).empty());
    EXPECT_EQ(SetupApplyRows(3, 0b1011'1010, 4), (std::vector<int>{1, 3}));
    EXPECT_EQ(SetupApplyRows(2, 0b1010, 4), (std::vector<int>{2}));
    EXPECT_EQ(SetupApplyRows(1, 0b0010, 16), (std::vector<int>{1}));
    EXPECT_TRUE(SetupApplyRows(-1, 0xFFFF, 16).empty());
    // Buttons: value of a button and the button of a value.
    const SetupRow& r = kRowChecksRows[0];
    EXPECT_EQ(SetupButtonValue(r, 0), 1u);
    EXPECT_EQ(SetupButtonOfValue(r, 0), 1);
    EXPECT_EQ(SetupButtonOfValue(r, 7), -1);
}

TEST(SetupRowRules, FourChannelsSelectAllAndTheTickedRowsRule) {
    RowChecksWindow w(true, 4);
    ASSERT_TRUE(w.Open());
    CRowChecksPage* p = w.page;
    // Checkboxes only for the four rows; all unticked on creation; no button latched on a byte of 7.
    for (int r = 0; r < 4; ++r) {
        ASSERT_TRUE(p->RowCheck(r));
        EXPECT_NE(p->RowCheck(r)->GetCheck(), BST_CHECKED);
    }
    EXPECT_FALSE(p->RowCheck(4));
    EXPECT_EQ(p->ChoiceButton(0, 0)->m_nState, 0);
    EXPECT_EQ(p->ChoiceButton(0, 1)->m_nState, 0);
    // An unticked row changes alone, even with others ticked.
    ztest::MouseClick(p->RowCheck(2), CPoint(7, 7));
    ztest::MouseClick(p->RowCheck(3), CPoint(7, 7));
    EXPECT_EQ(p->RowCheckMask(), 0b1100u);
    ztest::MouseClick(p->ChoiceButton(0, 0), CPoint(10, 8));
    EXPECT_EQ(w.Covert(0), 1);
    EXPECT_EQ(p->ChoiceButton(0, 0)->m_nState, 1);
    EXPECT_EQ(w.Covert(2), 7);
    // A ticked row carries its value to every ticked row.
    ztest::MouseClick(p->ChoiceButton(3, 1), CPoint(10, 8));
    EXPECT_EQ(w.Covert(2), 0);
    EXPECT_EQ(w.Covert(3), 0);
    EXPECT_EQ(p->ChoiceButton(2, 1)->m_nState, 1);
    EXPECT_EQ(w.Covert(1), 7);
    // Select all reaches the four rows only; a value then reaches them and never rows 4-15.
    ztest::MouseClick(p->GetDlgItem(IDC_SETUP_SELECT_ALL), CPoint(10, 10));
    EXPECT_EQ(p->RowCheckMask(), 0b1111u);
    ztest::MouseClick(p->ChoiceButton(1, 0), CPoint(10, 8));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(w.Covert(r), 1) << r;
    for (int r = 4; r < 16; ++r) EXPECT_EQ(w.Covert(r), 7) << r;
    ztest::MouseClick(p->GetDlgItem(IDC_SETUP_UNSELECT_ALL), CPoint(10, 10));
    EXPECT_EQ(p->RowCheckMask(), 0u);
    // A ticked row with no other ticked changes alone.
    ztest::MouseClick(p->RowCheck(1), CPoint(7, 7));
    ztest::MouseClick(p->ChoiceButton(1, 1), CPoint(10, 8));
    EXPECT_EQ(w.Covert(1), 0);
    EXPECT_EQ(w.Covert(0), 1);
}

TEST(SetupRowRules, WithoutARecorderSixteenRows) {
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        RowChecksWindow w(how == 0 ? false : true, 4, how == 0 ? 0 : -1);
        ASSERT_TRUE(w.Open());
        EXPECT_EQ(w.page->RowCount(), 16);
        EXPECT_TRUE(w.page->RowCheck(15));
    }
}

}  // namespace
