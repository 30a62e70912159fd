// Both firmware dialogs mid-upload on a private Xvfb, taken from the X server as a user sees them
// (build/<kind>/screens/xvfb-fw-*.png). The recorder stops reading part-way through the image, so each
// dialog sits with its bar part filled: the bar's start differs from the shot before the upload, its end
// does not.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FwE2eFixture.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

using namespace fwe2e;

namespace {

namespace fs = std::filesystem;

fs::path FwShotFolder() {
    return ztest::BinaryDir() / "screens";
}

const char* const kFwShotFiles[] = {"xvfb-fw-upgrade-ex-mid-upload.png", "xvfb-fw-upgrade-mid-upload.png"};

QImage FwGrab() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

int FwColours(const QImage& shot, const CRect& rc) {
    QSet<QRgb> colours;
    for (int y = std::max(0, static_cast<int>(rc.top));
         y < std::min(shot.height(), static_cast<int>(rc.bottom)); y += 2)
        for (int x = std::max(0, static_cast<int>(rc.left));
             x < std::min(shot.width(), static_cast<int>(rc.right)); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// Share of the pixels of rc that differ between two shots.
double FwChanged(const QImage& a, const QImage& b, const CRect& rc) {
    int diff = 0, total = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x, ++total) diff += a.pixel(x, y) != b.pixel(x, y);
    return total ? static_cast<double>(diff) / total : 0;
}

CRect FwScreenRect(CWnd* w) {
    CRect rc;
    w->GetWindowRect(&rc);
    return rc;
}

// The first and last tenth of a bar, inside its frame.
CRect FwBarStart(const CRect& bar) {
    return CRect(bar.left + 2, bar.top + 2, bar.left + 2 + bar.Width() / 10, bar.bottom - 2);
}
CRect FwBarEnd(const CRect& bar) {
    return CRect(bar.right - 2 - bar.Width() / 10, bar.top + 2, bar.right - 2, bar.bottom - 2);
}

void FwKeep(const QImage& shot, const char* file) {
    fs::create_directories(FwShotFolder());
    if (!shot.isNull()) shot.save(QString::fromStdString((FwShotFolder() / file).string()), "PNG");
}

// 12 MB images; the recorder stops reading after 2 MB for 8 s, with a small receive buffer, so what the
// sender's socket holds leaves the bar well short of its end. Stop and Cancel return at once; the worker
// ends after the packet being sent, once the recorder reads again.
SimFwFaults FwStall() {
    SimFwFaults f;
    f.stallAfterBytes = 2'000'000;
    f.stallMs = 8'000;
    return f;
}
constexpr std::size_t kFwShotImage = 12'000'000;

// Run by the next test as a child on the X server.
TEST(FwScreenShots, ChildShowsBothDialogsMidUpload) {
    if (!std::getenv("ZTEST_FW_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of FwScreenShots.BothDialogsMidUploadOnXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    {
        FwE2e e(MF_K7000, 1, FwE2eNewerInventory(), FwStall());
        ASSERT_TRUE(e.ok);
        e.Write("app.bin", FwE2eImage("APP K7000", 2000, kFwShotImage));
        auto dlg = e.NewDialog();
        ASSERT_EQ(dlg->ScanUpgradeFolder(), 1);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE_EX, nullptr));
        ztest::ShowAndWait(dlg.get());
        const CRect win = FwScreenRect(dlg.get()), bar = FwScreenRect(&dlg->m_progress[kFwE2eAppRow]);
        QImage before, mid;
        ASSERT_TRUE(ztest::PumpUntil([&] { return FwColours(before = FwGrab(), win) >= 20; },
                                     ztest::TimeLimit(15000)));
        dlg->OnStart();
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->m_progress[kFwE2eAppRow].GetPos() >= 5; }));
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] {
            return FwChanged(before, mid = FwGrab(), FwBarStart(bar)) > 0.5;
        })) << "the bar's start never showed on the screen";
        FwKeep(mid, kFwShotFiles[0]);
        EXPECT_GE(FwColours(mid, win), 20);
        EXPECT_LT(dlg->m_progress[kFwE2eAppRow].GetPos(), 90);
        EXPECT_EQ(FwChanged(before, mid, FwBarEnd(bar)), 0.0) << "the bar is not part filled";
        EXPECT_EQ(dlg->Status(), 1);  // the recorder accepted; the strip shows the image going
        dlg->OnStop();
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->m_btnClose.IsButtonEnabled(); }));
        EXPECT_FALSE(dlg->WorkerRunning());
        dlg->DestroyWindow();
    }
    {
        FwE2e e(MF_K7000, 0, FwE2eOlderInventory(), FwStall());
        ASSERT_TRUE(e.ok);
        e.Write("kernel.bin", FwE2eImage("KERNEL K3021", 5000, kFwShotImage));
        auto dlg = FwE2eOlderDialog(e);
        ASSERT_GE(dlg->ScanUpgradeFolder(), 1);
        ASSERT_TRUE(dlg->Create(IDD_FW_UPGRADE, nullptr));
        ztest::ShowAndWait(dlg.get());
        const CRect win = FwScreenRect(dlg.get()), bar = FwScreenRect(&dlg->m_progress);
        // The first request went with Create; the shot before its answer is handed on shows the empty bar.
        QImage before, mid;
        ASSERT_TRUE(ztest::PumpUntil([&] { return FwColours(before = FwGrab(), win) >= 20; },
                                     ztest::TimeLimit(15000)));
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->m_progress.GetPos() >= 5; }));
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] {
            return FwChanged(before, mid = FwGrab(), FwBarStart(bar)) > 0.5;
        })) << "the bar's start never showed on the screen";
        FwKeep(mid, kFwShotFiles[1]);
        EXPECT_GE(FwColours(mid, win), 20);
        EXPECT_LT(dlg->m_progress.GetPos(), 90);
        EXPECT_EQ(FwChanged(before, mid, FwBarEnd(bar)), 0.0) << "the bar is not part filled";
        EXPECT_EQ(dlg->StatusPicture(), 1);
        dlg->OnCancelButton();
        ASSERT_TRUE(e.PumpUntil(*dlg, [&] { return dlg->Finished(); }));
        EXPECT_FALSE(dlg->WorkerRunning());
        dlg->DestroyWindow();
    }
}

TEST(FwScreenShots, BothDialogsMidUploadOnXvfb) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1024x768x24")) << x.Error();
    for (const char* f : kFwShotFiles) fs::remove(FwShotFolder() / f);
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_FW_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {"--gtest_filter=FwScreenShots.ChildShowsBothDialogsMidUpload"});
    const bool finished = child.waitForFinished(90000);
    if (!finished) child.kill(), child.waitForFinished(10000);
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_TRUE(finished) << out;
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const char* f : kFwShotFiles) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((FwShotFolder() / f).string()))) << f << out;
    }
}

}  // namespace
