// Screenshots of the serial setup pages, the PTZ pad in both modes and its preset and dome panels on a
// private Xvfb, taken from the X server as a user sees them (build/<kind>/screens/xvfb-ptz-*.png): each
// painted, the pad's preset key changing with its mode, and the preset panel's number field with a number.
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
#include <memory>
#include <string>

#include "devices/ptz/DomeMenuDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "devices/ptz/PtzPresetDlg.h"
#include "devices/ptz/PtzSetupPages.h"
#include "devices/ptz/SetupPtzLimitPage.h"
#include "devices/ptz/SetupPtzSetupPage.h"
#include "devices/ptz/SetupSerialSetupPage.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

// Looks at every second pixel of every second row, so a 54 by 172 rectangle gives at most 27 × 86
// = 2322 samples. rc is in screen coordinates and is clipped to the shot; a null image has no rows
// and gives 0. The mask drops alpha, so only RGB makes a colour distinct.
int PtzShotColours(const QImage& shot, const CRect& rc) {
    QSet<QRgb> colours;
    for (int y = std::max(0, static_cast<int>(rc.top));
         y < std::min(shot.height(), static_cast<int>(rc.bottom)); y += 2)
        for (int x = std::max(0, static_cast<int>(rc.left));
             x < std::min(shot.width(), static_cast<int>(rc.right)); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

fs::path PtzShotFolder() {
    return ztest::BinaryDir() / "screens";
}

// Grabs the screen until the window's rectangle is painted (many colours), then keeps the shot.
QImage PtzShoot(CWnd* w, const char* file, int minColours = 40) {
    // The rectangle is read once, before the wait, so the window must already stand at its final
    // place.
    CRect rc;
    w->GetWindowRect(&rc);
    QImage img;
    // Each round replaces img, so after a timeout the last grab is still saved and can be looked
    // at.
    const bool painted = ztest::PumpUntil(
        [&] {
            img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return PtzShotColours(img, rc) >= minColours;
        },
        15000);
    fs::create_directories(PtzShotFolder());
    if (!img.isNull()) img.save(QString::fromStdString((PtzShotFolder() / file).string()), "PNG");
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(painted) << file << ": " << PtzShotColours(img, rc) << " colours in the window";
    return img;
}

// The child picks its files by index and the parent walks the whole list, so each name here needs
// a shot in the child. The order is not the order of shooting: entry 7 is taken first.
const char* const kPtzShotFiles[] = {"xvfb-ptz-setup-protocol-list.png",
                                     "xvfb-ptz-limit.png",
                                     "xvfb-ptz-serial-setup.png",
                                     "xvfb-ptz-pad.png",
                                     "xvfb-ptz-pad-zoom.png",
                                     "xvfb-ptz-preset.png",
                                     "xvfb-ptz-dome-menu.png",
                                     "xvfb-ptz-setup-protocol-tab.png"};

// Share of the pixels of rc (screen coordinates) that differ between two shots.
double PtzShotChanged(const QImage& a, const QImage& b, const CRect& rc) {
    // Unlike the colour count, this visits each pixel and does not clip, so rc has to lie inside
    // both shots, and both must be grabs of the same screen.
    int diff = 0, total = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x, ++total) diff += a.pixel(x, y) != b.pixel(x, y);
    // An empty rectangle counts as unchanged, which also avoids dividing by zero.
    return total ? static_cast<double>(diff) / total : 0;
}

CRect PtzShotRect(CWnd* w) {
    CRect rc;
    w->GetWindowRect(&rc);
    return rc;
}

// Grabs until the screen differs from `before` over most of rc, keeps that shot and returns it.
QImage PtzShootChange(const QImage& before, const CRect& rc, const char* file) {
    QImage img;
    const bool changed = ztest::PumpUntil(
        [&] {
            // The inner assignment keeps the grab being compared. More than 5% must differ: in a
            // 100 by 20 rectangle that is over 100 of its 2000 pixels.
            return PtzShotChanged(before, img = QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                  rc) > 0.05;
        },
        15000);
    fs::create_directories(PtzShotFolder());
    if (!img.isNull()) img.save(QString::fromStdString((PtzShotFolder() / file).string()), "PNG");
    EXPECT_TRUE(changed) << file << ": the screen did not change there";
    return img;
}

// Stands in for the main window: it reports a connected recorder with the pad open and drops
// whatever the pad and panels send, so they can be shown alone.
struct PtzShotPadHost final : IPtzHost {
    PtzFacts Facts() const override {
        PtzFacts f;
        f.connected = true;
        f.generation = 1;
        f.padOpen = true;
        return f;
    }
    void SendPadKey(WPARAM, LPARAM) override {}
    void SendPreset(WPARAM, LPARAM) override {}
    void RunMainPtzMode(int) override {}
    bool SendDomeKey(int) override { return true; }
    void StartLearn(int) override {}
    void OpenDomeMenuPanel() override {}
    void FocusPad() override {}
    void ClosePresetPanel() override {}
    void CloseDomeMenuPanel() override {}
    void SetDomeMenuOpen(bool) override {}
    bool DomeMenuOpen() const override { return false; }
    void PadGone(const IPtzPad*) override {}
    void PresetPanelGone(const IPtzPresetPanel*) override {}
    void DomeMenuPanelGone(const IDomeMenuPanel*) override {}
    // The same size as the screen the parent test starts.
    CRect VideoArea() const override { return {0, 0, 1024, 768}; }
    CRect PadRect() const override { return {}; }
};

// Run by the next test as a child on the X server.
TEST(PtzScreenShots, ChildShowsThePtzPages) {
    // Only the variable's presence counts, not its value. In an ordinary run the test skips here,
    // as it needs the parent's X server.
    if (!std::getenv("ZTEST_PTZ_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of PtzScreenShots.SerialPagesAndPanelsOnXvfb";
    // The grabs must come from a real X server, so another Qt platform plugin fails at once.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    setuptest::FakeHost host;
    host.facts = setuptest::Connected(4, 8);
    host.facts.serialPort = 1;
    // Two bytes per protocol from offset 64, name code then rate count: these are entries 0 and 1,
    // the two that i % 2 stores below.
    host.facts.sysEtcInfo[64] = 1;  // Pelco-P, 4 rates
    host.facts.sysEtcInfo[65] = 4;
    host.facts.sysEtcInfo[66] = 2;  // Pelco-D, 6 rates
    host.facts.sysEtcInfo[67] = 6;
    DvrDB db;
    db.Set(db::db_major, 3);
    db.Set(db::db_minor, 2);
    for (int i = 0; i < 8; ++i) {
        db.Set(db::ptz_id, i, static_cast<std::uint8_t>(i + 1));
        db.Set(db::ptz_protocol, i, static_cast<std::uint8_t>(i % 2));
        // Stored limits count from 0 and the page shows one more, so rows 1 to 8 show 1 to 8.
        db.Set(db::ptz_limit, 0, i, static_cast<std::uint16_t>(i));
    }
    // Comes after the last Set and before the dialog is given the record.
    db.ToNetworkOrder();
    CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
    InstallPtzSetupPages(dlg);
    ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(&dlg);
    ztest::MouseClick(&dlg.m_btnSystem, CPoint(35, 30));
    dlg.ShowPtzSetupPage();
    auto* setup = dynamic_cast<CSetupPtzSetupPage*>(dlg.CurrentPage());
    ASSERT_TRUE(setup);
    ztest::MouseClick(&setup->m_btnTab[1], CPoint(50, 12));
    // Kept now because the next two pages are compared over this same area once the setup page has
    // been replaced.
    const CRect pageRect = PtzShotRect(setup);
    // Each shot waits for the screen to show what changed: the list over the page, then each page.
    QImage shot = PtzShoot(&dlg, kPtzShotFiles[7]);
    ztest::MouseClick(&setup->m_value[1], CPoint(20, 7));
    ASSERT_TRUE(dlg.m_pListPopup);
    shot = PtzShootChange(shot, PtzShotRect(dlg.m_pListPopup), kPtzShotFiles[0]);
    // The last shot still has the list in it; it is closed before the page changes.
    dlg.ClosePopups();
    dlg.ShowPtzLimitPage();
    ASSERT_TRUE(dynamic_cast<CSetupPtzLimitPage*>(dlg.CurrentPage()));
    shot = PtzShootChange(shot, pageRect, kPtzShotFiles[1]);
    dlg.ShowSerialSetupPage();
    ASSERT_TRUE(dynamic_cast<CSetupSerialSetupPage*>(dlg.CurrentPage()));
    PtzShootChange(shot, pageRect, kPtzShotFiles[2]);
    dlg.DestroyWindow();

    auto* pad = new CPtzControlDlg(nullptr, std::make_shared<PtzShotPadHost>(), 0);
    ASSERT_TRUE(pad->Create());
    ztest::ShowAndWait(pad);
    pad->EnableKeys(kPtzDirectionKeys | kPtzPresetKeys, true);
    // The keys must be seen enabled before the shot, or it could show them greyed.
    ASSERT_TRUE(ztest::PumpUntil([&] { return pad->m_btnUp.IsButtonEnabled(); }));
    PtzShoot(pad, kPtzShotFiles[3]);
    // A fresh grab in pan mode, the base for both comparisons below.
    const QImage pan = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // Zoom mode: the preset key shows its other picture.
    ztest::MouseClick(&pad->m_btnZoom, CPoint(5, 5));
    ASSERT_TRUE(pad->m_btnPresetZoom.IsWindowVisible());
    const QImage zoom = PtzShootChange(pan, PtzShotRect(&pad->m_btnPresetZoom), kPtzShotFiles[4]);
    // The rest of the pad but the mode keys stays as it was.
    EXPECT_EQ(PtzShotChanged(pan, zoom, PtzShotRect(&pad->m_btnDown)), 0.0);
    pad->DestroyWindow();

    // The preset panel, then 2, 3, 4 in its number field.
    auto padHost = std::make_shared<PtzShotPadHost>();
    auto* preset = new CPtzPresetDlg(nullptr, padHost, 0, 0);
    ASSERT_TRUE(preset->Create());
    preset->MoveWindow(200, 150, 320, 200);
    ztest::ShowAndWait(preset);
    PtzShoot(preset, kPtzShotFiles[5]);
    const QImage empty = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // Index i carries digit i + 1, so indices 1, 2 and 3 type 234.
    for (CSkinButton* d : {&preset->m_btnDigit[1], &preset->m_btnDigit[2], &preset->m_btnDigit[3]})
        ztest::MouseClick(d, CPoint(5, 5));
    ASSERT_EQ(preset->State().number, 234);
    // NumberRect is in the panel's client coordinates, while the shots are in screen coordinates.
    CRect field = CPtzPresetDlg::NumberRect();
    preset->ClientToScreen(&field);
    QImage number;
    // The state already holds 234; this waits until the number is also painted.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            number = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return PtzShotChanged(empty, number, field) > 0.05;
        },
        15000))
        << "the number never showed";
    // Overwrites the empty panel's shot, so the file kept is the one with the number.
    number.save(QString::fromStdString((PtzShotFolder() / kPtzShotFiles[5]).string()), "PNG");
    EXPECT_EQ(PtzShotChanged(empty, number, PtzShotRect(&preset->m_btnOk)), 0.0);
    preset->DestroyWindow();

    auto* dome = new CDomeMenuDlg(nullptr, padHost, 0);
    ASSERT_TRUE(dome->Create());
    dome->MoveWindow(600, 150, 54, 171);
    ztest::ShowAndWait(dome);
    // The panel is only 54 by 171, so it is asked for 12 colours instead of 40.
    PtzShoot(dome, kPtzShotFiles[6], 12);
    dome->DestroyWindow();
}

TEST(PtzScreenShots, SerialPagesAndPanelsOnXvfb) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1024x768x24")) << x.Error();
    // Old shots go first, so a picture left by an earlier run cannot satisfy the checks below.
    for (const char* f : kPtzShotFiles) fs::remove(PtzShotFolder() / f);
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_PTZ_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same binary again, with a filter that selects the child test alone, so the parent
    // does not start itself again.
    child.start("/proc/self/exe", {"--gtest_filter=PtzScreenShots.ChildShowsThePtzPages"});
    ASSERT_TRUE(child.waitForFinished(90000));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    // A skipped child also exits with 0; the missing files then fail the loop below.
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const char* f : kPtzShotFiles) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((PtzShotFolder() / f).string()))) << f << out;
        // Counted over the whole screen, not one window, so the dome panel's shot has to reach 40
        // here too.
        EXPECT_GE(PtzShotColours(img, CRect(0, 0, img.width(), img.height())), 40) << f;
    }
}

}  // namespace
