// The motion area page in the setup window, driven by clicks offscreen: the canvas over a known
// picture and over its bitmaps, the grid and tabs by family, Select all's row 8, family 10's packed
// bytes written on every change, a stored 2 shown off, and Prev.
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
#include "setup/schedule/MotionAreaPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Answers every grab with its picture, or without one when it has none.
struct MotionAreaHost : FakeHost {
    std::vector<BYTE> picture;
    int width = 0, height = 0;
    int grabs = 0, lastChannel = -1;
    void GrabChannelPicture(IPictureHolder& holder, int channel, bool) override {
        ++grabs;
        lastChannel = channel;
        if (!picture.empty()) holder.SetPicture(nullptr, picture.data(), 0, width, height);
        holder.SetPictureReceived();
    }
};

struct MotionAreaWindow {
    MotionAreaHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    MotionAreaWindow(int product, int channels, BYTE pal, const std::function<void(DvrDB&)>& init = {}) {
        db.Set(db::db_major, 3);
        db.Set(db::video_standard, pal);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterAreaSchedulePages(*dlg);
    }
    ~MotionAreaWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    CSetupMotionAreaPage* Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(SetupSwitch::MotionArea);
        return dynamic_cast<CSetupMotionAreaPage*>(dlg->CurrentPage());
    }
    BYTE At(int offset) const { return dlg->m_pDB->Bytes()[offset]; }
};

void MotionAreaClick(CWnd& w, CPoint p = CPoint(20, 10)) {
    ztest::MouseClick(&w, p);
    ztest::Pump();
}

TEST(MotionAreaPage, CanvasShowsTintedOnCellsOverThePictureAndBitmapsWithout) {
    MotionAreaWindow w(4, 16, 0);
    // A flat picture of the canvas's size: on cells show it tinted, off cells as it is.
    w.host.width = 360;
    w.host.height = 288;
    w.host.picture.assign(360 * 288 * 3, 0);
    for (std::size_t i = 0; i < w.host.picture.size(); i += 3) {
        w.host.picture[i] = 40;       // blue
        w.host.picture[i + 1] = 100;  // green
        w.host.picture[i + 2] = 150;  // red
    }
    CSetupMotionAreaPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(w.host.lastChannel, 0);
    MotionAreaClick(p->m_canvas, CPoint(40, 40));  // cell (1, 1) on
    ASSERT_EQ(w.At(768 + 11 + 1), 1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->m_canvas.m_bPictureValid == 1; }));
    QImage img = ztest::RenderWindow(&p->m_canvas);
    EXPECT_EQ(ztest::PixelAt(img, 54, 54), RGB(230, 180, 0));   // on: tinted
    EXPECT_EQ(ztest::PixelAt(img, 10, 10), RGB(150, 100, 40));  // off: the picture
    EXPECT_EQ(ztest::PixelAt(img, 36, 50), RGB(0, 0, 0));       // frames
    EXPECT_EQ(ztest::PixelAt(img, 35, 50), RGB(0, 0, 0));
    EXPECT_EQ(ztest::PixelAt(img, 50, 71), RGB(0, 0, 0));
    // The next grabs come without a picture: the bitmaps show, never the old picture.
    w.host.picture.clear();
    const int grabs = w.host.grabs;
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.host.grabs > grabs + 1; }));
    ztest::Pump();
    EXPECT_EQ(p->m_canvas.m_bPictureValid, 0);
    img = ztest::RenderWindow(&p->m_canvas);
    const QImage back = ResLoadBitmap(IDB_REGION_GRID_BG), on = ResLoadBitmap(IDB_REGION_GRID_ON);
    ASSERT_FALSE(back.isNull());
    ASSERT_FALSE(on.isNull());
    EXPECT_EQ(ztest::PixelAt(img, 10, 10), ztest::PixelAt(back, 10, 10));
    EXPECT_EQ(ztest::PixelAt(img, 54, 54), ztest::PixelAt(on, 54, 54));
    EXPECT_EQ(ztest::PixelAt(img, 36, 50), RGB(0, 0, 0));
}

TEST(MotionAreaPage, Family1NtscGridTabsAndRow8) {
    MotionAreaWindow w(0, 4, 0, [](DvrDB& db) {
        db.Set(db::motion_area, 1, 3, BYTE{2});  // camera 1, row 0, column 3 holds a 2
    });
    CSetupMotionAreaPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Geometry().rows, 8);
    EXPECT_EQ(p->m_canvas.Model().Cells().size(), 88u);
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(p->m_tab[static_cast<std::size_t>(t)].IsWindowVisible() != FALSE, t < 4) << t;
    EXPECT_EQ(p->m_tab[0].GetCaption(), "CH01");
    EXPECT_EQ(p->m_tab[3].GetCaption(), "CH04");
    const std::vector<BYTE> before(w.dlg->m_pDB->Bytes(), w.dlg->m_pDB->Bytes() + w.dlg->m_pDB->Size());
    MotionAreaClick(p->m_btnSelectAll);
    for (int i = 0; i < 99; ++i) EXPECT_EQ(w.At(768 + i), 1) << i;  // rows 0-7 and row 8
    EXPECT_EQ(w.At(768 + 99), 0);
    MotionAreaClick(p->m_btnUnselectAll);
    for (int i = 0; i < 99; ++i) EXPECT_EQ(w.At(768 + i), 0) << i;
    // Camera 1: the stored 2 shows off; a click on it writes 1 into camera 1's block.
    MotionAreaClick(p->m_tab[1]);
    ASSERT_EQ(p->CurrentCamera(), 1);
    EXPECT_EQ(w.host.lastChannel, 1);
    EXPECT_FALSE(p->m_canvas.Model().IsCellOn(CRect(99, 0, 132, 36)));
    MotionAreaClick(p->m_canvas, CPoint(100, 1));
    EXPECT_EQ(w.At(768 + 99 + 3), 1);
    // Only the bytes of the clicks changed.
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += w.dlg->m_pDB->Bytes()[i] != before[i];
    EXPECT_EQ(changed, 1);
    // A tab past the channel count shows nothing.
    p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MOTION_AREA_TAB_FIRST + 6, BN_CLICKED), 0);
    EXPECT_EQ(p->CurrentCamera(), 1);
    // Prev goes back to the Motion page.
    MotionAreaClick(p->m_btnPrev);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !dynamic_cast<CSetupMotionAreaPage*>(w.dlg->CurrentPage()); }));
    EXPECT_TRUE(w.dlg->CurrentPage());
}

TEST(MotionAreaPage, PalAndFamily8DragsOverNineRows) {
    for (const int product : {0, 10}) {
        SCOPED_TRACE(product);
        MotionAreaWindow w(product, 16, 1);
        CSetupMotionAreaPage* p = w.Open();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Geometry().rows, 9);
        // A band over the bottom row's first two cells.
        ztest::MousePress(&p->m_canvas, CPoint(5, 260));
        ztest::MouseMove(&p->m_canvas, CPoint(40, 280));
        ztest::MouseRelease(&p->m_canvas, CPoint(40, 280));
        ztest::Pump();
        EXPECT_EQ(w.At(768 + 88), 1);
        EXPECT_EQ(w.At(768 + 89), 1);
        EXPECT_EQ(w.At(768 + 90), 0);
        EXPECT_EQ(w.At(768 + 77), 0);
    }
}

TEST(MotionAreaPage, Family10WritesThePackedBytesOnEveryChange) {
    MotionAreaWindow w(30, 16, 0, [](DvrDB& db) {
        db.Set(db::motion_area_packed, 4, 0, BYTE{0x81});  // camera 4, row 0: columns 0 and 7
    });
    CSetupMotionAreaPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Geometry().cols, 16);
    const std::vector<BYTE> before(w.dlg->m_pDB->Bytes(), w.dlg->m_pDB->Bytes() + w.dlg->m_pDB->Size());
    MotionAreaClick(p->m_tab[3]);
    ASSERT_EQ(p->CurrentCamera(), 3);
    MotionAreaClick(p->m_canvas, CPoint(23 * 9 + 2, 24 * 2 + 2));  // row 2, column 9
    // In the record at once, before any camera switch or destruction.
    EXPECT_EQ(w.At(840 + 4), 0x00);
    EXPECT_EQ(w.At(840 + 5), 0x02);
    MotionAreaClick(p->m_tab[4]);
    EXPECT_TRUE(p->m_canvas.Model().IsCellOn(CRect(0, 0, 23, 24)));
    EXPECT_TRUE(p->m_canvas.Model().IsCellOn(CRect(23 * 7, 0, 23 * 8, 24)));
    EXPECT_FALSE(p->m_canvas.Model().IsCellOn(CRect(23, 0, 46, 24)));
    MotionAreaClick(p->m_btnSelectAll);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(w.At(768 + 24 * 4 + i), 0xFF) << i;
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += w.dlg->m_pDB->Bytes()[i] != before[i];
    EXPECT_EQ(changed, 1 + 24);
    // Bytes past the packed form stay.
    EXPECT_EQ(w.At(1152), before[1152]);
}

}  // namespace
