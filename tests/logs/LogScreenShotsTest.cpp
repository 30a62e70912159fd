// Screenshots of the log pages on a private Xvfb, taken from the X server as a user sees them, for
// people to look at (build/<kind>/screens/logs/): the remote panel's All and Operation pages, the
// setup-change detail page, the region viewer and the schedule-change viewer over a simulated
// recorder, and Setup's Local Log in the local search window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/ConnectedWindow.h"
#include "backup/LocalSearchDlg.h"
#include "logs/LocalLogDlg.h"
#include "logs/RemoteLogDetailDlg.h"
#include "logs/RemoteLogListDlg.h"
#include "logs/RemoteLogRegionDlg.h"
#include "logs/RemoteLogScheduleDlg.h"
#include "playback/MenuPageDlg.h"
#include "records/ModelFamily.h"
#include "sim/SimStore.h"
#include "support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

fs::path LogShotFolder() {
    return ztest::BinaryDir() / "screens" / "logs";
}

// The child writes these by index, 0 to 5, and the parent deletes, loads and checks the same list,
// so a new shot needs its name here and its index in the child.
const char* const kLogShotFiles[] = {"xvfb-log-all.png",      "xvfb-log-detail.png",    "xvfb-log-region.png",
                                     "xvfb-log-schedule.png", "xvfb-log-operation.png", "xvfb-local-log.png"};

// Counts the different colours on every second pixel both ways. The rectangle is clipped to the
// picture, so a window partly off the screen or a null image reads no pixel outside it, and the
// mask drops the alpha byte.
int LogShotColours(const QImage& shot, const CRect& rc) {
    QSet<QRgb> colours;
    for (int y = std::max(0, static_cast<int>(rc.top));
         y < std::min(shot.height(), static_cast<int>(rc.bottom)); y += 2)
        for (int x = std::max(0, static_cast<int>(rc.left));
             x < std::min(shot.width(), static_cast<int>(rc.right)); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// Grabs the screen until the window's rectangle is painted (many colours), then keeps that rectangle.
void LogShoot(CWnd* w, const char* file) {
    ztest::Pump(20);
    CRect rc;
    // The rectangle is read once, before the wait, so the window must stay where it is until the
    // picture is cut out.
    w->GetWindowRect(&rc);
    QImage img;
    const bool painted = ztest::PumpUntil(
        [&] {
            // Window 0 is the whole screen, so the window's screen coordinates can be used on the
            // picture as they are.
            img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return LogShotColours(img, rc) >= 40;
        },
        15000);
    // Saving a picture does not make its folder.
    fs::create_directories(LogShotFolder());
    // The picture is kept even when the wait ran out, so that a failed shot can be looked at too.
    if (!img.isNull())
        img.copy(QRect(rc.left, rc.top, rc.Width(), rc.Height()))
            .save(QString::fromStdString((LogShotFolder() / file).string()), "PNG");
    EXPECT_TRUE(painted) << file << ": " << LogShotColours(img, rc) << " colours in the window";
}

void LogShotClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

void LogShotClickRow(CSkinListCtrl& list, int row) {
    // A row scrolled out of view has its rectangle outside the list, where a click would miss it.
    list.EnsureVisible(row, FALSE);
    ztest::Pump(5);
    RECT rc{};
    // A failed ASSERT leaves this function but not its caller, which notices the missing click
    // when the Details button does not become enabled.
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
}

template <class T>
T* LogShotPage(CRemotePanelDlg& p, PanelPage slot) {
    T* page = nullptr;
    // The cast gives null while the slot is empty or holds another kind of page. Waiting is
    // checked too, so the page is normally handed out once the recorder's answer is in.
    ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(p.Page(slot))) != nullptr && !p.Waiting(); },
                     15000);
    return page;
}

// The newest row of an operation record of `item` that `match` accepts, -1 when none.
template <class F>
int LogShotFind(const CRemotePanelDlg& p, const CRemoteLogListDlg& page, int item, F match) {
    const std::vector<int>& rows = page.RowRecords();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // The list's rows are not the records' places: each row holds an index into the panel's
        // record table.
        const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(rows[row])];
        if (GetLogKind(r) == kRemoteLogOperation && GetLogItem(r) == item && match(r))
            return static_cast<int>(row);
    }
    return -1;
}

// Run by the next test as a child on the X server.
TEST(LogScreenShots, ChildShowsTheLogPages) {
    if (!std::getenv("ZTEST_LOG_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of LogScreenShots.LogPagesOnXvfb";
    // The shots are grabbed from the X server, so another Qt platform, such as offscreen, would
    // have nothing to show.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    apptest::ConnectedWindow w(MF_K7000);
    SimStoreConfig store;
    store.family = MF_K7000;
    w.rec.SetStore(store);
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;
    // A failed ASSERT inside the lambda returns from the lambda alone. The flag, set as its last
    // step, tells the test whether the whole walk was done.
    bool walked = false;
    // Queued before RunRemotePanel, which holds this thread until the panel closes, so the walk
    // runs from the event loop while the panel is open.
    QTimer::singleShot(0, [&] {
        CRemotePanelDlg* p = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            const HWND h = w.dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
            return (p = h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr) != nullptr;
        }));
        // Closes the panel however the lambda ends, a failed ASSERT included. Without it
        // RunRemotePanel would not return and the child would hang until the parent's time limit.
        struct Closer {
            CRemotePanelDlg* p;
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        LogShotClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
        auto* all = LogShotPage<CRemoteLogListDlg>(*p, PanelPage::LogAll);
        ASSERT_NE(all, nullptr);
        ASSERT_GT(all->List().GetItemCount(), 0);
        LogShoot(p, kLogShotFiles[0]);

        // The motion change whose areas differ: its detail page and its region viewer.
        const int motion = LogShotFind(*p, *all, 17, [](const RemoteLogRecord& r) {
            // Takes a record whose 13 bytes at 93 differ from the 13 at 124, so that the viewer
            // has a difference to show.
            return r.Data()[88] == 2 && std::memcmp(r.Data() + 93, r.Data() + 124, 13) != 0;
        });
        ASSERT_GE(motion, 0);
        LogShotClickRow(all->List(), motion);
        // The button becomes enabled after the row's selection is handled, so a click sent at once
        // could be lost.
        ASSERT_TRUE(ztest::PumpUntil([&] { return all->DetailsButton().IsWindowEnabled(); }));
        LogShotClick(all->DetailsButton());
        auto* detail = LogShotPage<CRemoteLogDetailDlg>(*p, PanelPage::SetupDetail);
        ASSERT_NE(detail, nullptr);
        LogShoot(p, kLogShotFiles[1]);
        LogShotClick(detail->RegionButton());
        auto* region = LogShotPage<CRemoteLogRegionDlg>(*p, PanelPage::RegionDetail);
        ASSERT_NE(region, nullptr);
        LogShoot(p, kLogShotFiles[2]);
        LogShotClick(region->PrevButton());
        // The pages are looked up again after each step back rather than used through the old
        // pointers, which may not outlive the change of page.
        detail = LogShotPage<CRemoteLogDetailDlg>(*p, PanelPage::SetupDetail);
        ASSERT_NE(detail, nullptr);
        LogShotClick(detail->PrevButton());
        all = LogShotPage<CRemoteLogListDlg>(*p, PanelPage::LogAll);
        ASSERT_NE(all, nullptr);
        ASSERT_TRUE(ztest::PumpUntil([&] { return all->List().GetItemCount() > 0; }));

        // A schedule change in its viewer.
        const int sched = LogShotFind(*p, *all, 15, [](const RemoteLogRecord&) { return true; });
        ASSERT_GE(sched, 0);
        LogShotClickRow(all->List(), sched);
        ASSERT_TRUE(ztest::PumpUntil([&] { return all->DetailsButton().IsWindowEnabled(); }));
        LogShotClick(all->DetailsButton());
        auto* schedule = LogShotPage<CRemoteLogScheduleDlg>(*p, PanelPage::ScheduleDetail);
        ASSERT_NE(schedule, nullptr);
        LogShoot(p, kLogShotFiles[3]);

        // The Log menu's Operation entry.
        CMenuPageDlg* menu = p->MenuPage(PanelMenu::Log);
        ASSERT_NE(menu, nullptr);
        LogShotClick(menu->m_btn[3]);
        auto* ops = LogShotPage<CRemoteLogListDlg>(*p, PanelPage::LogOperation);
        ASSERT_NE(ops, nullptr);
        ASSERT_TRUE(ztest::PumpUntil([&] { return ops->List().GetItemCount() > 0; }));
        LogShoot(p, kLogShotFiles[4]);
        walked = true;
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    ASSERT_TRUE(walked);

    // Setup's Local Log: the local search window in its log form.
    w.dlg.App().Logs().WriteProgramLog(kProgramLogRecordSize, 2, 4, 0, "guest", "Back door");
    bool local = false;
    QTimer::singleShot(0, [&] {
        CLocalLogDlg* page = nullptr;
        const bool shown = ztest::PumpUntil([&] {
            CLocalSearchDlg* s = w.dlg.LocalSearch();
            page = s ? dynamic_cast<CLocalLogDlg*>(s->Page(LocalPage::LocalLog)) : nullptr;
            return page && page->List().GetItemCount() > 0 && s->IsWindowVisible();
        });
        if (shown) {
            LogShoot(w.dlg.LocalSearch(), kLogShotFiles[5]);
            local = true;
        }
        // The window is closed even when the page did not come up, because RunLocalSearch returns
        // only after that.
        if (w.dlg.LocalSearch()) LogShotClick(w.dlg.LocalSearch()->m_btnClose);
    });
    w.dlg.RunLocalSearch(0, 1, false);
    EXPECT_TRUE(local);
}

TEST(LogScreenShots, LogPagesOnXvfb) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    // Pictures left from an earlier run would otherwise pass the checks below although the child
    // wrote none.
    for (const char* f : kLogShotFiles) fs::remove(LogShotFolder() / f);
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_LOG_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again with the child test alone. The variable set above keeps
    // that test from skipping itself.
    child.start("/proc/self/exe", {"--gtest_filter=LogScreenShots.ChildShowsTheLogPages"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(180000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    // A skipped test also ends with exit code 0, so this does not prove that the pages were shown,
    // and the pictures are checked as well.
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const char* f : kLogShotFiles) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((LogShotFolder() / f).string()))) << f << out;
        EXPECT_GE(LogShotColours(img, CRect(0, 0, img.width(), img.height())), 40) << f;
    }
}

}  // namespace
