// The Auto Delete page in the setup window: the label's texts, every position written as it stands,
// and a stored period above the range kept until the slider moves.
#include <gtest/gtest.h>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/schedule/AutoDeletePage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Drops a slider's thumb at `pos` as the mouse does: a click where its pixel mapping reads `pos`, or
// for the far end, which lies past the last pixel, a drag beyond it.
void AutoDeleteDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

TEST(AutoDeletePage, LabelTexts) {
    EXPECT_EQ(AutoDeleteText(0), "None");
    EXPECT_EQ(AutoDeleteText(-4), "None");
    EXPECT_EQ(AutoDeleteText(1), "1 days");
    EXPECT_EQ(AutoDeleteText(99), "99 days");
}

TEST(AutoDeletePage, SliderWritesTheDaysAndKeepsAValueAboveTheRange) {
    for (const std::uint8_t stored : {std::uint8_t{0}, std::uint8_t{120}}) {
        SCOPED_TRACE(int(stored));
        FakeHost host;
        host.facts = Connected(0);
        DvrDB db;
        db.Set(db::db_major, 3);
        db.Set(db::auto_delete_days, stored);
        db.ToNetworkOrder();
        CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
        RegisterAutoDeletePage(dlg);
        ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
        ztest::ShowAndWait(&dlg);
        dlg.ShowPage(SetupSwitch::AutoDelete);
        auto* p = dynamic_cast<CSetupAutoDeletePage*>(dlg.CurrentPage());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->LabelText(), stored ? "99 days" : "None");
        EXPECT_EQ(p->m_slider.m_nPos, stored ? 99 : 0);
        EXPECT_EQ(dlg.m_pDB->Get(db::auto_delete_days), stored);  // opening writes nothing
        for (const int pos : {30, 1, 0, 99}) {
            AutoDeleteDrop(p->m_slider, pos);
            ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDB->Get(db::auto_delete_days) == pos; })) << pos;
            EXPECT_EQ(p->LabelText(), AutoDeleteText(pos));
        }
        dlg.DestroyWindow();
    }
}

}  // namespace
