// The transfer bar: its layout, the main window's start, progress and end notices, and Stop.
#include <gtest/gtest.h>

#include <vector>

#include "app/ConnectedWindow.h"
#include "backup/TransferBarDlg.h"
#include "protocol/ConnTestUtil.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "backup/WriterTestSupport.h"
#include "backup/BookmarkFile.h"

namespace {

// Keeps the slot of each stop request in order, repeats included, so a test can check both which
// slot was asked for and how many times.
struct TransferBarStops : ITransferBarHost {
    std::vector<int> stopped;
    void StopSlotTransfer(int slot) override { stopped.push_back(slot); }
};

}  // namespace

// The cases pin the arithmetic. Stop is 28 wide and ends 10 short of the right edge, and the
// progress bar runs from 20 to 12 short of Stop: width 600 gives Stop 562 to 590 and progress 20
// to 550. At width 10 the progress bar's right edge would be -40, so it is held at its left edge,
// 20, while Stop is allowed to slide off to the left.
TEST(TransferBarLayout, FollowsTheScreenAreaWidth) {
    struct Case {
        int width, progressHeight;
        CRect progress, stop;
    } cases[] = {
        {1059, 18, {20, 12, 1009, 30}, {1021, 6, 1049, 34}},
        {600, 18, {20, 12, 550, 30}, {562, 6, 590, 34}},
        {70, 10, {20, 12, 20, 22}, {32, 6, 60, 34}},
        {10,
         18,
         {20, 12, 20, 30},
         {-28, 6, 0, 34}},  // narrower than the bar's margins: nothing negative wide
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        const TransferBarLayout l = ComputeTransferBarLayout(k.width, k.progressHeight);
        EXPECT_EQ(l.back, CRect(0, 0, k.width, kTransferBarHeight));
        EXPECT_EQ(l.progress, k.progress);
        EXPECT_EQ(l.stop, k.stop);
    }
    // The bar takes the lowest 40 pixels of the screen area, 978 - 40 = 938, and keeps its left
    // and right edges. The area is 1262 - 203 = 1059 wide, the same as the first case above.
    EXPECT_EQ(TransferBarRect(CRect(203, 119, 1262, 978)), CRect(203, 938, 1262, 978));
}

TEST(TransferBar, StopAsksTheSlotsTransferToStopAndTheBarStays) {
    TransferBarStops host;
    // The host is declared before the bar and so outlives it. Slot 3 is the number every Stop
    // click has to hand back.
    CTransferBarDlg bar(nullptr, host, 3, 600);
    ASSERT_TRUE(bar.Create());
    bar.MoveWindow(0, 0, 600, kTransferBarHeight);
    ztest::ShowAndWait(&bar);
    ASSERT_NE(bar.GetDlgItem(static_cast<int>(IDC_TRANSFER_BAR_STOP)), nullptr);
    // Two clicks on purpose: the second must reach the host as well, so the bar may neither close
    // nor disable its button after the first.
    apptest::ClickControl(bar, IDC_TRANSFER_BAR_STOP);
    apptest::ClickControl(bar, IDC_TRANSFER_BAR_STOP);
    EXPECT_EQ(host.stopped, (std::vector<int>{3, 3}));
    EXPECT_TRUE(bar.IsWindowVisible());
    // Enter and Escape leave it too.
    ztest::KeyClick(&bar, Qt::Key_Escape);
    ztest::KeyClick(&bar, Qt::Key_Return);
    // Lets any close that the keys might have posted be handled first; without it the window check
    // could pass too early.
    ztest::Pump();
    EXPECT_TRUE(bar.IsWindow());
    bar.DestroyWindow();
}

// Follows one bar through the main window's three notices: start creates it over the screen area,
// progress moves it and end removes it. Notices that arrive before a start or after an end have to
// be harmless.
TEST(TransferBar, TheMainWindowShowsMovesAndRemovesIt) {
    apptest::MainWindow w;
    w.Open();
    // Notices without a bar do nothing.
    w.dlg.OnTransferProgress(10);
    w.dlg.OnTransferEnd();
    EXPECT_EQ(w.dlg.TransferBar(), nullptr);

    // Slot 2 with a total of 1000, which makes the later position 250 read as 25.0 %.
    w.dlg.OnTransferStart(2, 1000);
    CTransferBarDlg* bar = w.dlg.TransferBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->Slot(), 2);
    EXPECT_TRUE(bar->IsWindowVisible());
    CRect rc;
    bar->GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates while the screen area is compared in the main
    // window's client coordinates, so the rectangle is converted first.
    w.dlg.ScreenToClient(&rc);
    EXPECT_EQ(rc, TransferBarRect(w.dlg.Screens().m_rcScreenArea));
    EXPECT_EQ(bar->m_progress.GetPos(), 0);
    w.dlg.OnTransferProgress(250);
    EXPECT_EQ(bar->m_progress.GetPos(), 250);
    EXPECT_EQ(std::string(bar->m_progress.GetText().c_str()), "25.0 %");
    w.dlg.OnTransferProgress(5000);  // past the total: held at the end
    EXPECT_EQ(bar->m_progress.GetPos(), 1000);

    // A second start replaces the bar.
    w.dlg.OnTransferStart(4, 50);
    // Asked for again, because the bar that the local pointer named has been replaced by the
    // second start.
    ASSERT_TRUE(w.dlg.TransferBar());
    EXPECT_EQ(w.dlg.TransferBar()->Slot(), 4);
    w.dlg.OnTransferEnd();
    EXPECT_EQ(w.dlg.TransferBar(), nullptr);
    // A repeated end finds no bar and must do nothing.
    w.dlg.OnTransferEnd();
}

// AddBookmark returns the slot it wrote, or -1 when it wrote nothing. The model index selects the
// file: here 5 leads to the S7000 file and 3 to the P6000 one.
TEST(MainBookmarks, AddTakesTheNextSlotOfTheLocalModelsFileUntilFull) {
    conntest::MainFixture f;
    f.dlg.App().Decode().m_nModelIndex = 5;
    const std::filesystem::path file = f.dir.path() / "Log" / "BookMarkInfo_S7000.log";
    EXPECT_EQ(f.dlg.CountBookmarks(), 0);
    // An empty name writes nothing.
    EXPECT_EQ(f.dlg.AddBookmark(1700000000, "/x/a.vid", ""), -1);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Each time is the base plus the slot number, so a record read back later shows which slot it
    // was written to.
    for (int i = 0; i < kBookmarkSlots; ++i)
        ASSERT_EQ(f.dlg.AddBookmark(1700000000 + i, "/x/a.vid", "Door"), i);
    EXPECT_EQ(std::filesystem::file_size(file),
              static_cast<std::uintmax_t>(kBookmarkSlots * kBookmarkRecordSize));
    // A full file is reported as -1, not as the number of slots.
    EXPECT_EQ(f.dlg.CountBookmarks(), -1);
    EXPECT_EQ(f.dlg.AddBookmark(1700000100, "/x/a.vid", "Late"), -1);
    // Both the count and the refused add have met the full file by now, yet only one notice is
    // expected between them.
    int full = 0;
    for (const auto& p : f.poster.Take())
        if (p.msg == WM_ERROR_NOTICE && p.l == NoticeParam(0, 18, 0)) ++full;
    EXPECT_EQ(full, 1);
    const auto bytes = backuptest::ReadAll(file);
    BookmarkRecord r;
    // Records lie end to end, so slot 63 starts at 63 record sizes and must hold the time
    // 1700000000 + 63.
    r.Load(bytes.data() + 63 * kBookmarkRecordSize, kBookmarkRecordSize);
    EXPECT_EQ(r.Get(BookmarkRecord::in_use), 1u);
    EXPECT_EQ(r.Get(BookmarkRecord::time), 1700000063u);
    EXPECT_EQ(std::string(r.GetText(BookmarkRecord::memo).c_str()), "Door");
    EXPECT_EQ(std::string(r.GetText(BookmarkRecord::path).c_str()), "/x/a.vid");
    // Another model has a file of its own.
    f.dlg.App().Decode().m_nModelIndex = 3;
    // The first model's file is full, but this one starts again at slot 0.
    EXPECT_EQ(f.dlg.AddBookmark(1700000200, "/y/b.vid", "Gate"), 0);
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "Log" / "BookMarkInfo_P6000.log"));
}
