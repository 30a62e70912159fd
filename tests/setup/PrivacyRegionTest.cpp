// The privacy mask: bounds from a band, a band one cell wide and a click clearing the mask, a stored
// rectangle shown with its last column and row, bounds outside the grid, the mask painted as few
// rectangles, and the page in the setup window writing the four bytes and its bounds line.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/schedule/PrivacyMaskModel.h"
#include "setup/schedule/PrivacyRegionPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

int PrivacyOnCount(const CPrivacyMaskModel& m) {
    int n = 0;
    for (int y = 0; y < m.Rows(); ++y)
        for (int x = 0; x < kPrivacyCols; ++x) n += m.IsOn(y, x) ? 1 : 0;
    return n;
}

TEST(PrivacyMaskModel, BandClickAndNarrowBands) {
    struct Case {
        CPoint from, to;
        PrivacyBounds bounds;
    };
    const Case cases[] = {
        {CPoint(40, 40), CPoint(120, 80), {10, 29, 10, 19}},
        {CPoint(120, 80), CPoint(40, 40), {10, 29, 10, 19}},  // drawn backwards
        {CPoint(41, 40), CPoint(43, 80), {0, 0, 0, 0}},       // one cell wide
        {CPoint(40, 41), CPoint(120, 43), {0, 0, 0, 0}},      // one cell high
        {CPoint(50, 50), CPoint(50, 50), {0, 0, 0, 0}},       // a click
        {CPoint(0, 0), CPoint(-30, -30), {0, 0, 0, 0}},       // a band over no cell
        {CPoint(300, 250), CPoint(900, 900), {75, 88, 62, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
        CPrivacyMaskModel m;
        m.SetCamera(2);
        m.ShowBounds({1, 5, 1, 5});  // an older mask goes with every press
        EXPECT_EQ(m.Press(c.from, c.to), c.bounds);
        const PrivacyBounds& b = c.bounds;
        EXPECT_EQ(PrivacyOnCount(m), b.Empty() ? 0 : (b.right - b.left + 1) * (b.bottom - b.top + 1));
    }
}

TEST(PrivacyMaskModel, StoredBoundsShowTheirLastColumnAndRowInsideTheGrid) {
    CPrivacyMaskModel m;
    m.SetPal(false);
    EXPECT_EQ(m.Rows(), 61);
    m.ShowBounds({10, 29, 10, 19});
    EXPECT_TRUE(m.IsOn(19, 29));
    EXPECT_FALSE(m.IsOn(20, 29));
    EXPECT_FALSE(m.IsOn(19, 30));
    EXPECT_EQ(m.UpdateBounds(), (PrivacyBounds{10, 29, 10, 19}));  // the same reading both ways
    m.ShowBounds({0, 0, 0, 0});
    EXPECT_EQ(PrivacyOnCount(m), 0);
    m.ShowBounds({80, 250, 50, 250});  // past the grid: only its cells
    EXPECT_EQ(PrivacyOnCount(m), 9 * 11);
    m.ShowBounds({30, 10, 5, 9});  // LEFT above RIGHT: nothing
    EXPECT_EQ(PrivacyOnCount(m), 0);
    // Cameras keep their own blocks.
    m.ShowBounds({1, 3, 1, 3});
    m.SetCamera(1);
    EXPECT_EQ(PrivacyOnCount(m), 0);
}

TEST(PrivacyMaskModel, MaskPaintsAsRectanglesOfRuns) {
    CPrivacyMaskModel m;
    m.ShowBounds({0, 88, 0, 72});  // the whole grid: one rectangle, not 6,497 cells
    EXPECT_EQ(m.MaskRects(), (std::vector<CRect>{CRect(0, 0, 356, 292)}));
    m.ShowBounds({10, 29, 10, 19});
    EXPECT_EQ(m.MaskRects(), (std::vector<CRect>{CRect(40, 40, 120, 80)}));
    m.ClearAll();
    EXPECT_TRUE(m.MaskRects().empty());
    m.SetCellsInRect(CRect(0, 0, 9, 8));  // wholly inside: columns 0-1, rows 0-1
    EXPECT_EQ(m.MaskRects(), (std::vector<CRect>{CRect(0, 0, 8, 8)}));
}

struct PrivacyHost : FakeHost {
    std::vector<BYTE> picture;
    int grabs = 0;
    bool forArea = false;
    void GrabChannelPicture(IPictureHolder& holder, int, bool area) override {
        ++grabs;
        forArea = area;
        if (!picture.empty()) holder.SetPicture(nullptr, picture.data(), 0, 356, 292);
        holder.SetPictureReceived();
    }
};

TEST(PrivacyRegionPage, DragStoresTheBoundsAndUnselectClearsThem) {
    PrivacyHost host;
    host.facts = Connected(4);
    host.picture.assign(356 * 292 * 3, 200);
    DvrDB db;
    db.Set(db::db_major, 3);
    db.Set(db::video_standard, 1);
    db.Set(db::privacy_left, 5, 1);
    db.Set(db::privacy_right, 5, 4);
    db.Set(db::privacy_top, 5, 2);
    db.Set(db::privacy_bottom, 5, 3);
    db.ToNetworkOrder();
    CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
    RegisterAreaSchedulePages(dlg);
    ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(&dlg);
    dlg.ShowPage(SetupSwitch::PrivacyRegion);
    auto* p = dynamic_cast<CSetupPrivacyRegionPage*>(dlg.CurrentPage());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Pal());
    EXPECT_TRUE(host.forArea);
    EXPECT_FALSE(p->m_btnSelectAll.IsWindowVisible());
    const std::vector<BYTE> before(dlg.m_pDB->Bytes(), dlg.m_pDB->Bytes() + dlg.m_pDB->Size());
    ztest::MousePress(&p->m_canvas, CPoint(40, 40));
    ztest::MouseMove(&p->m_canvas, CPoint(80, 60));
    ztest::MouseRelease(&p->m_canvas, CPoint(120, 80));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDB->Get(db::privacy_right, 0) == 29; }));
    EXPECT_EQ(p->StoredBounds(0), (PrivacyBounds{10, 29, 10, 19}));
    EXPECT_EQ(PrivacyBoundsText(p->StoredBounds(0)), "LEFT: 10    RIGHT: 29    TOP: 10    BOTTOM: 19");
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += dlg.m_pDB->Bytes()[i] != before[i];
    EXPECT_EQ(changed, 4);
    // The mask is black over the picture; outside it the picture shows.
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->m_canvas.m_bPictureValid == 1; }));
    const QImage img = ztest::RenderWindow(&p->m_canvas);
    EXPECT_EQ(ztest::PixelAt(img, 60, 60), RGB(0, 0, 0));
    EXPECT_EQ(ztest::PixelAt(img, 200, 200), RGB(200, 200, 200));
    // Camera 5's stored mask shows with its last column and row.
    ztest::MouseClick(&p->m_tab[5], CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->CurrentCamera() == 5; }));
    EXPECT_TRUE(p->m_canvas.Model().IsOn(3, 4));
    EXPECT_FALSE(p->m_canvas.Model().IsOn(3, 5));
    ztest::MouseClick(&p->m_btnUnselectAll, CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDB->Get(db::privacy_right, 5) == 0; }));
    EXPECT_EQ(p->StoredBounds(5), PrivacyBounds{});
    EXPECT_EQ(p->StoredBounds(0), (PrivacyBounds{10, 29, 10, 19}));
    // A click clears camera 0's mask again.
    ztest::MouseClick(&p->m_tab[0], CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->CurrentCamera() == 0; }));
    ztest::MouseClick(&p->m_canvas, CPoint(50, 50));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDB->Get(db::privacy_right, 0) == 0; }));
    EXPECT_EQ(p->StoredBounds(0), PrivacyBounds{});
    dlg.DestroyWindow();
}

TEST(PrivacyRegionPage, NtscGridAndNoPicture) {
    PrivacyHost host;
    host.facts = Connected(4);
    DvrDB db;
    db.Set(db::db_major, 3);
    db.Set(db::video_standard, 0);
    db.ToNetworkOrder();
    CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
    RegisterAreaSchedulePages(dlg);
    ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(&dlg);
    dlg.ShowPage(SetupSwitch::PrivacyRegion);
    auto* p = dynamic_cast<CSetupPrivacyRegionPage*>(dlg.CurrentPage());
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->Pal());
    EXPECT_EQ(p->m_canvas.Model().Rows(), 61);
    EXPECT_EQ(ComputePrivacyRegionLayout(false).textStrip, CRect(0, 350, 407, 370));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host.grabs >= 2; }));
    EXPECT_EQ(p->m_canvas.m_bPictureValid, 0);
    const QImage img = ztest::RenderWindow(&p->m_canvas);
    const QImage back = ResLoadBitmap(IDB_PRIVACY_GRID_BG);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(ztest::PixelAt(img, 100, 100), ztest::PixelAt(back, 100, 100));
    dlg.DestroyWindow();
}

}  // namespace
