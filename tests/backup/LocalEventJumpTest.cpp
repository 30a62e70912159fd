// The local event list's Play on the real main window: the screen keeps the filter's rows and its
// panel shows the file player's sub-buttons (the event jumps for the models that have them); the jump
// rule itself as a table.
#include <gtest/gtest.h>

#include <QTimer>

#include <memory>

#include "app/ConnectedWindow.h"
#include "app/MainMulti.h"
#include "backup/BackupWriter.h"
#include "backup/FilePlayer.h"
#include "backup/LocalEventListDlg.h"
#include "backup/LocalMenuDlg.h"
#include "backup/LocalSearchDlg.h"
#include "backup/ScreenEventIndex.h"
#include "backup/WriterTestSupport.h"
#include "live/MultiScreenDlg.h"
#include "playback/CalendarMath.h"
#include "records/ModelFamily.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

ScreenEventIndex EjIndex() {
    ScreenEventIndex x;
    x.loaded = true;
    x.kind = 2;
    x.items = {{0, 2, 0, 100, 110},
               {0, 2, 1, 200, 210},
               {0, 2, 2, 300, 310},
               {0, 2, 3, 400, 400},
               {0, 2, 4, 500, 510}};
    return x;
}

// Frames of `kind` each second over [from, to), in segment `segment`.
void EjWrite(const fs::path& root, int family, const std::vector<std::array<DWORD, 3>>& spans) {
    FakeWriterHost host(root);
    const BackupModel& m = *FindBackupModel(family);
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, "events");
    ASSERT_TRUE(w->Start());
    for (const auto& [from, to, segment] : spans)
        for (DWORD t = from; t < to; ++t) {
            Bytes b(192 + 64, 0);
            PutWord(m, b.data(), 16, fileset::kVideoMarker);
            PutWord(m, b.data(), 24, t);
            PutWord(m, b.data(), 28, 64);  // the picture's bytes after the header
            PutWord(m, b.data(), 40, segment);
            b[50] = 2;  // Motion
            w->Queue(BackupItem(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, b));
        }
    w->SetStop();
    ASSERT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
}

void EjClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
    ztest::Pump(10);
}

}  // namespace

// Backward takes the nearest earlier event of a lower number that has ended by t, forward the nearest
// later one of a higher number not yet begun; model 5 finds its current event by start alone.
TEST(LocalEventJump, TargetsByTheModelRules) {
    const ScreenEventIndex x = EjIndex();
    struct Case {
        int model;
        DWORD t;
        bool forward;
        int want;
    } cases[] = {
        {MF_M7000, 205, true, 2},  {MF_M7000, 205, false, 0},  {MF_M7000, 105, false, -1},
        {MF_M7000, 150, true, -1}, {MF_M7000, 150, false, -1},  // between events: no current one
        {MF_M7000, 305, true, 4},                               // the empty event is passed over
        {MF_M7000, 505, true, -1}, {MF_M7000, 505, false, 2},   // the last one; back over the empty
        {MF_S7000, 150, true, 1},  {MF_S7000, 150, false, -1}, {MF_S7000, 250, false, 0},
        {MF_S7000, 50, true, -1},  {MF_S7000, 9999, true, -1}, {MF_S7000, 9999, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventJumpTarget(x, c.model, c.t, c.forward), c.want)
            << "model " << c.model << " t " << c.t << (c.forward ? " forward" : " backward");
    ScreenEventIndex none = x;
    none.loaded = false;
    EXPECT_EQ(EventJumpTarget(none, MF_M7000, 205, true), -1);
    EXPECT_EQ(EventJumpTarget(ScreenEventIndex{}, MF_S7000, 205, true), -1);
}

TEST(LocalEventJump, EventPlayOnTheMainWindowKeepsTheRowsAndShowsTheJumps) {
    const int model = MF_M7000;
    apptest::MainWindowOf<> w;
    w.Open();
    w.Click(IDC_TOP_MULTI);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.dlg.Screens().m_nScreenMode == 0 && w.dlg.Multi()->Screen(1); }));
    const fs::path root = static_cast<const char*>(w.dlg.App().Prefs().m_strSaveRoot);
    const DWORD a = static_cast<DWORD>(CalendarSeconds({2013, 4, 2, 8, 0, 0}));
    EjWrite(root, model, {{{a, a + 20, 1}}, {{a + 100, a + 120, 2}}, {{a + 200, a + 220, 3}}});
    w.dlg.App().Decode().m_nModelIndex = model;

    bool played = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return w.dlg.LocalSearch() && w.dlg.LocalSearch()->IsWindowVisible(); }));
        CLocalSearchDlg* s = w.dlg.LocalSearch();
        struct Closer {
            CLocalSearchDlg* s;
            bool done = false;
            ~Closer() {
                if (!done) s->PostMessage(WM_CLOSE);
            }
        } closer{s};
        s->ShowPage(LocalPage::Event);  // the menu's Event, as the window's own pages test clicks it
        CLocalEventListDlg* page = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            return (page = dynamic_cast<CLocalEventListDlg*>(s->Page(LocalPage::Event))) != nullptr;
        }));
        EjClick(page->FilterButton(1));
        ASSERT_EQ(page->List().GetItemCount(), 3);
        CRect rc;
        ASSERT_TRUE(page->List().GetItemRect(1, &rc, LVIR_BOUNDS));  // the middle event
        ztest::MouseClick(&page->List(), CPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
        ztest::Pump(10);
        ASSERT_EQ(page->SelectedRow(), 1);
        closer.done = true;
        EjClick(page->PlayButton());
        played = true;
    });
    w.dlg.RunLocalSearch(2, 0, false);
    ASSERT_TRUE(played);
    const ScreenEventIndex& kept = w.dlg.m_screenEvents[2];
    ASSERT_TRUE(kept.loaded);
    EXPECT_EQ(kept.kind, 2);
    EXPECT_EQ(kept.selected, 1);
    ASSERT_EQ(kept.items.size(), 3u);
    ASSERT_TRUE(w.dlg.FilePlayer());
    ASSERT_FALSE(w.dlg.m_localPlayLists[2].Empty()) << "the screen keeps the list its player plays";
    EXPECT_EQ(w.dlg.m_localPlayLists[2].Head()->position, a + 100);
    // Screen 2 is the first view's second panel: slow modes, bookmarks and both jumps shown.
    const bool* sub = w.dlg.Screens().m_bSubVisible[0][1];
    EXPECT_TRUE(sub[0] && sub[1] && sub[3] && sub[4]);
    EXPECT_FALSE(sub[2]) << "Tagged Archive is remote play's";
    EXPECT_TRUE(sub[5] && sub[6]);

    // Before the player shows a frame its clock is at no event: a jump leaves it playing.
    CFilePlayer* const player = w.dlg.FilePlayer();
    if (player->ClockTime() == 0) {
        ASSERT_TRUE(w.dlg.OnLocalPlayButton(2, 7, true));
        EXPECT_EQ(w.dlg.FilePlayer(), player);
    }

    // Stop takes the sub-buttons away; the rows stay with the screen until another play.
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, 6, false));
    EXPECT_FALSE(w.dlg.FilePlayer());
    for (int k = 0; k < 7; ++k) EXPECT_FALSE(sub[k]) << k;
}
