// One real window on a real X server (Xvfb): the window layer shows a painted frame on screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <cstdlib>

#include "platform/ui/Wnd.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "support/UiTestSupport.h"

namespace {

// The child paints with these two colours and the parent looks for them in the screenshot, so both
// processes depend on them.
constexpr COLORREF kPanel = RGB(46, 52, 72);
constexpr COLORREF kBand = RGB(88, 110, 160);

// A skinned popup: a dark slate panel, a lighter drag band along the top and a caption.
class SkinnedDlg : public CDialog {
protected:
    // Order matters: the band covers the top of the panel, and the frame goes over both.
    BOOL OnEraseBkgnd(CDC* dc) override {
        CRect rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, kPanel);
        dc->FillSolidRect(0, 0, rc.Width(), 20, kBand);
        CBrush edge(RGB(200, 200, 210));
        dc->FrameRect(&rc, &edge);
        LOGFONT lf;
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        SetFaceName(lf, "Arial Bold");
        CFont f;
        f.CreateFontIndirect(&lf);
        CFont* old = dc->SelectObject(&f);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        CRect band(0, 0, rc.Width(), 20);
        dc->DrawText("Zelkom", &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The old font goes back before f is destroyed at the end of the function, so the DC is
        // not left holding a dead font.
        dc->SelectObject(old);
        return TRUE;
    }
    // The base class needs the point in screen coordinates, and ScreenToClient then changes p in
    // place, so the base call comes first. With the window's top at y 30, a screen y of 45 becomes
    // 15 and the hit turns from client into caption.
    LRESULT OnNcHitTest(CPoint p) override {
        const LRESULT hit = CDialog::OnNcHitTest(p);
        ScreenToClient(&p);
        return hit == HTCLIENT && p.y < 20 ? HTCAPTION : hit;
    }
};

// Each channel may differ by up to 5, so a red of 46 accepts 41 to 51.
int CountNear(const QImage& img, COLORREF c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - GetRValue(c)) < 6 && std::abs(qGreen(p) - GetGValue(c)) < 6 &&
                std::abs(qBlue(p) - GetBValue(c)) < 6)
                ++n;
        }
    return n;
}

}  // namespace

TEST(UiSmoke, ChildShowsSkinnedWindow) {
    const char* shot = std::getenv("ZTEST_SMOKE_SHOT");
    if (!shot) GTEST_SKIP() << "runs as the child of UiSmoke.RealWindowUnderXvfbIsNotBlank";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    SkinnedDlg dlg;
    ASSERT_TRUE(dlg.Create(103));
    dlg.MoveWindow(40, 30, 320, 200);
    ztest::ShowAndWait(&dlg);
    // Gives the window time to reach the X server's screen before the grab.
    ztest::Pump(500);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Window 0 means the whole screen, so the parent reads the image in screen coordinates.
    ASSERT_TRUE(screen->grabWindow(0).save(shot, "PNG"));
}

TEST(UiSmoke, RealWindowUnderXvfbIsNotBlank) {
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer server;
    ASSERT_TRUE(server.Start("640x480x24")) << server.Error();

    ztest::TempDir dir;
    const QString shot = QString::fromStdString((dir.path() / "screen.png").string());
    QProcess child;
    QProcessEnvironment env = server.Environment();
    env.insert("ZTEST_SMOKE_SHOT", shot);
    child.setProcessEnvironment(env);
    // On Linux this path names the running binary, so the child is this same test program, started
    // with the private server's environment.
    child.start("/proc/self/exe", {"--gtest_filter=UiSmoke.ChildShowsSkinnedWindow"});
    const bool finished = child.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    // The server is stopped before the assertions, because a failed ASSERT returns from the test
    // at once.
    server.Stop();
    ASSERT_TRUE(finished) << out.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();

    QImage img;
    ASSERT_TRUE(img.load(shot)) << out.toStdString();
    // The panel and the band are on screen where the window is; the rest of the screen is not them.
    EXPECT_GT(CountNear(img, kPanel), 300 * 150);
    // The band is 320 x 20 = 6400 pixels; the limit of 4500 leaves room for the frame and the
    // caption's letters.
    EXPECT_GT(CountNear(img, kBand), 300 * 15);
    // The middle of the 320 x 200 window placed at (40, 30), well away from band and frame.
    const QRgb inside = img.pixel(40 + 160, 30 + 100);
    EXPECT_LT(std::abs(qRed(inside) - GetRValue(kPanel)), 6);
    int white = 0;
    // Scans just the band, rows 30 to 49. The frame's red is exactly 200, so it does not count as
    // white.
    for (int y = 30; y < 50; ++y)
        for (int x = 40; x < 360; ++x)
            if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) > 200 && qBlue(img.pixel(x, y)) > 200)
                ++white;
    EXPECT_GT(white, 20);  // the caption's letters
}
