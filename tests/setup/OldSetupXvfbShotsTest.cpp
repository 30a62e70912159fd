// The older recorders' setup pages and their dialogs on a private Xvfb, taken from the X server as a
// user sees them (build/<kind>/screens/older/xvfb-*.png): both record forms, the versions whose layouts
// differ, every record view and every dialog.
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
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/OldSetupTestRun.h"
#include "setup/old/RemoteSetupAlarm.h"
#include "setup/old/RemoteSetupDST.h"
#include "setup/old/RemoteSetupDisplay.h"
#include "setup/old/RemoteSetupEvent.h"
#include "setup/old/RemoteSetupFullSequence.h"
#include "setup/old/RemoteSetupHSCB.h"
#include "setup/old/RemoteSetupOsd.h"
#include "setup/old/RemoteSetupQuadSequence.h"
#include "setup/old/RemoteSetupRecord.h"
#include "setup/old/RemoteSetupSchedule.h"
#include "setup/old/RemoteSetupSystem.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"

using namespace oldsetuptest;

namespace {

namespace fs = std::filesystem;

// Both the child that saves and the parent that loads build their paths from this. It does not
// create the folder; OldXvfbShoot does.
fs::path OldXvfbFolder() {
    return ztest::BinaryDir() / "screens" / "older";
}

// Counts distinct colours on every second pixel of every second row, about a quarter of the
// picture. The mask drops alpha, so one colour with two alphas counts once. A null image gives 0.
int OldXvfbColours(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// The shots the child keeps, as the parent checks them.
std::vector<std::string> OldXvfbNames() {
    // These must match the names the child passes to its shots: a name listed here with no shot
    // fails the parent's load, and a shot missing here goes unchecked. Each form adds 10 page
    // names, then come 3 event, 5 plain dialog and 8 display dialog names, 36 in all.
    std::vector<std::string> names;
    for (const char* kind : {"long", "short"}) {
        for (const char* v : {"v8", "v9"}) names.push_back(std::string("display_") + kind + "_" + v);
        for (const char* view : {"basic", "normal", "alarm", "motion", "schedule", "priority"})
            names.push_back(std::string("record_") + kind + "_" + view);
        for (const char* v : {"v4", "v9"}) names.push_back(std::string("system_") + kind + "_" + v);
    }
    for (const char* kind : {"1", "3", "0"}) names.push_back(std::string("event_kind") + kind);
    for (const char* d : {"alarm", "schedule", "dst_day", "dst_date", "dst_time"})
        names.push_back(std::string("dialog_") + d);
    for (const char* kind : {"long", "short"})
        for (const char* d : {"full_sequence", "quad_sequence", "hscb", "osd"})
            names.push_back(std::string("dialog_") + d + "_" + kind);
    return names;
}

// Grabs the X screen until the window's place is painted (many colours), then keeps that place.
void OldXvfbShoot(CWnd* w, const std::string& name) {
    CRect rc;
    w->GetWindowRect(&rc);
    // Declared outside the lambda so that the last grab is still there after a timeout.
    QImage part;
    const bool painted = ztest::PumpUntil(
        [&] {
            // Window 0 is the whole screen, so the picture holds what the X server really shows,
            // including anything lying over the window.
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            part = screen.copy(QRect(rc.left, rc.top, rc.Width(), rc.Height()));
            // An unpainted window is a few flat colours at most; 40 is the same bar the parent
            // sets for the saved file.
            return !part.isNull() && OldXvfbColours(part) >= 40;
        },
        15000);
    fs::create_directories(OldXvfbFolder());
    // Saved even when the wait ran out, so a failed shot can be looked at.
    if (!part.isNull())
        part.save(QString::fromStdString((OldXvfbFolder() / ("xvfb-" + name + ".png")).string()), "PNG");
    EXPECT_TRUE(painted) << name << ": " << (part.isNull() ? 0 : OldXvfbColours(part)) << " colours";
}

template <class Page>
void OldXvfbPage(int code, int kind, int version, const std::string& name,
                 const std::function<void(Page&)>& before = {}) {
    SCOPED_TRACE(name);
    OldPageRun run(code, kind, version, DvrDB2200{}, DvrDB1280{});
    run.Run<Page>([&](Page& p) {
        // An empty std::function tests false; calling it would throw.
        if (before) before(p);
        OldXvfbShoot(&p, name);
        // Ends the modal loop; without it the page would stay up until the run's guard closes it.
        ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
    });
}

// The caller owns the dialog. The timer is started before DoModal but fires inside its loop, so
// the shot is taken while the dialog is up, and EndDialog hands control back.
void OldXvfbDialog(COldSetupDialog& dlg, const std::string& name) {
    SCOPED_TRACE(name);
    QTimer t;
    t.setSingleShot(true);
    QObject::connect(&t, &QTimer::timeout, [&] {
        OldXvfbShoot(&dlg, name);
        dlg.EndDialog(IDCANCEL);
    });
    t.start(0);
    dlg.DoModal();
}

// Run by the next test as a child on the X server.
TEST(OldSetupXvfbShots, ChildShowsEveryPageAndDialog) {
    // An ordinary run of all cases has no such variable and skips here; only the parent below sets
    // it.
    if (!std::getenv("ZTEST_OLD_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of OldSetupXvfbShots.PagesAndDialogsOnXvfb";
    // The grabs need a real X server, so another platform plugin fails at once instead of giving
    // pictures of something else.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    for (int kind : {1, 0}) {
        const std::string form = kind ? "long" : "short";
        for (int version : {8, 9})
            OldXvfbPage<CRemoteSetupDisplay>(kOldPageDisplay, kind, version,
                                             "display_" + form + "_v" + std::to_string(version));
        const struct {
            const char* name;
            int view, mode;  // mode -1: the view's own start
        } views[] = {{"basic", kOldRecBasic, -1},   {"normal", kOldRecGroup, -1},
                     {"alarm", kOldRecGroup, 1},    {"motion", kOldRecGroup, 2},
                     {"schedule", kOldRecGroup, 3}, {"priority", kOldRecPriority, -1}};
        for (const auto& v : views)
            OldXvfbPage<CRemoteSetupRecord>(kOldPageRecord, kind, 9, "record_" + form + "_" + v.name,
                                            [&](CRemoteSetupRecord& p) {
                                                // The view is opened before the mode is picked, and
                                                // both before the shot, as this runs ahead of
                                                // OldXvfbShoot.
                                                if (v.view != kOldRecBasic)
                                                    ztest::MouseClick(&p.m_btnView[v.view], CPoint(10, 10));
                                                if (v.mode >= 0)
                                                    ztest::MouseClick(&p.m_btnMode[v.mode], CPoint(10, 10));
                                            });
        for (int version : {4, 9})
            OldXvfbPage<CRemoteSetupSystem>(kOldPageSystem, kind, version,
                                            "system_" + form + "_v" + std::to_string(version));
    }
    for (int kind : {1, 3, 0})
        OldXvfbPage<CRemoteSetupEvent>(kOldPageEvent, kind, 9, "event_kind" + std::to_string(kind));
    DvrDB2200 dateRule;
    // The same dialog class is shot twice below; this field is all that differs between the
    // records of dst_day and dst_date.
    dateRule.Set(db2200::dst_form, 1);
    CRemoteSetupAlarm alarm(nullptr, 1, 9, DvrDB2200{}, DvrDB1280{});
    OldXvfbDialog(alarm, "dialog_alarm");
    CRemoteSetupSchedule schedule(nullptr, 1, DvrDB2200{}, DvrDB1280{});
    OldXvfbDialog(schedule, "dialog_schedule");
    CRemoteSetupDST day(nullptr, 1, DvrDB2200{}, DvrDB1280{});
    OldXvfbDialog(day, "dialog_dst_day");
    CRemoteSetupDST date(nullptr, 1, dateRule, DvrDB1280{});
    OldXvfbDialog(date, "dialog_dst_date");
    CRemoteSetupDSTTime time(nullptr, 0, DvrDB2200{}, DvrDB1280{});
    OldXvfbDialog(time, "dialog_dst_time");
    // The display page's sub-dialogs, in both forms.
    for (int kind : {1, 0}) {
        // The underscore leads here because the form ends these names, while in the page names
        // above it stands in the middle.
        const std::string form = kind ? "_long" : "_short";
        CRemoteSetupFullSequence full(nullptr, kind, DvrDB2200{}, DvrDB1280{});
        OldXvfbDialog(full, "dialog_full_sequence" + form);
        CRemoteSetupQuadSequence quad(nullptr, kind, DvrDB2200{}, DvrDB1280{});
        OldXvfbDialog(quad, "dialog_quad_sequence" + form);
        CRemoteSetupHSCB hscb(nullptr, kind, DvrDB2200{}, DvrDB1280{});
        OldXvfbDialog(hscb, "dialog_hscb" + form);
        CRemoteSetupOsd osd(nullptr, kind, DvrDB2200{}, DvrDB1280{});
        OldXvfbDialog(osd, "dialog_osd" + form);
    }
}

TEST(OldSetupXvfbShots, PagesAndDialogsOnXvfb) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    // Declared before the child process, so it is destroyed after it and the server outlasts its
    // client.
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    const std::vector<std::string> names = OldXvfbNames();
    // Clears earlier pictures, or one left from a previous run could pass for a shot the child
    // never took. Removing a file that isn't there is no error.
    for (const std::string& n : names) fs::remove(OldXvfbFolder() / ("xvfb-" + n + ".png"));
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_OLD_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    // Puts stderr in with stdout, so the failure messages below can quote everything the child
    // wrote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test binary again, with the filter cutting it down to the child case.
    child.start("/proc/self/exe", {"--gtest_filter=OldSetupXvfbShots.ChildShowsEveryPageAndDialog"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(240000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    // A failed check in the child gives a nonzero code. A skipped child would still exit with 0,
    // which the loads below catch, as the old files are gone.
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const std::string& n : names) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((OldXvfbFolder() / ("xvfb-" + n + ".png")).string())))
            << n << out;
        // Counts again from the file on disk, so a picture that was saved badly fails too.
        EXPECT_GE(OldXvfbColours(img), 40) << n;
    }
}

}  // namespace
