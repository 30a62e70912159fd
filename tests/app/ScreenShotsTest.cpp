// The real Zelkom under Xvfb on dvrsim recorders, driven by real pointer clicks: screenshots of its
// screens in Single and Multi mode with every tile checked for a picture that moves between two shots.
// The pictures are kept in the build folder, under screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/LocalSetupDlg.h"
#include "app/ScreenControls.h"
#include "app/TopBar.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/StandInScreenSaver.h"
#include "resources/ResourceIds.h"
#include "support/DvrsimProcess.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1024, kH = 768;

CRect ControlRect(std::span<const DlgControl> table, UINT id) {
    for (const DlgControl& c : table)
        if (c.id == id) return CRect(c.rect);
    ADD_FAILURE() << "no control " << id;
    return {};
}
CRect TopRect(UINT id) {
    return ControlRect(TopBarControlTable(), id);
}
CRect ScreenButtonRect(UINT id) {
    return ControlRect(ScreenControlTable(), id);
}

// Whether the button at rc shows frame `frame` of its strip (1 is pressed).
bool ShowsFrame(const QImage& shot, UINT bitmap, int frame, const CRect& rc) {
    static std::map<UINT, QImage> strips;
    QImage& strip = strips[bitmap];
    if (strip.isNull()) strip = ResLoadBitmap(bitmap);
    if (strip.isNull() || shot.isNull()) return false;
    int same = 0, total = 0;
    for (int y = 0; y < rc.Height(); y += 2)
        for (int x = 0; x < rc.Width(); x += 2, ++total)
            same += (shot.pixel(rc.left + x, rc.top + y) & 0xFFFFFF) ==
                    (strip.pixel(frame * rc.Width() + x, y) & 0xFFFFFF);
    return same > total * 9 / 10;
}

// The cells of an n x n grid over rc, row by row, shrunk to their middle half: whatever border or
// rounding the screen uses, the middle of a cell is its tile's picture.
std::vector<CRect> Cells(const CRect& rc, int n) {
    std::vector<CRect> cells;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int l = rc.left + rc.Width() * c / n, rt = rc.left + rc.Width() * (c + 1) / n;
            const int t = rc.top + rc.Height() * r / n, b = rc.top + rc.Height() * (r + 1) / n;
            cells.emplace_back(l + (rt - l) / 4, t + (b - t) / 4, rt - (rt - l) / 4, b - (b - t) / 4);
        }
    return cells;
}

int Colours(const QImage& shot, const CRect& rc) {
    QSet<QRgb> colours;
    for (int y = std::max(0, static_cast<int>(rc.top));
         y < std::min(shot.height(), static_cast<int>(rc.bottom)); y += 2)
        for (int x = std::max(0, static_cast<int>(rc.left));
             x < std::min(shot.width(), static_cast<int>(rc.right)); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// The simulator's pictures are colour ramps: many colours in a cell; an empty tile has one or two.
bool HasPicture(const QImage& shot, const CRect& cell) {
    return Colours(shot, cell) >= 24;
}

// Pixels of the PC status pie's two colours (used and free space) in rc.
int PiePixels(const QImage& shot, const QRect& rc) {
    int n = 0;
    const QRect r = rc.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
            n += p == 0x0000FF || p == 0xFF00FF;
        }
    return n;
}

// Share of the cell's pixels that differ between two shots.
double Changed(const QImage& a, const QImage& b, const CRect& cell) {
    int diff = 0, total = 0;
    for (int y = cell.top; y < cell.bottom; y += 2)
        for (int x = cell.left; x < cell.right; x += 2, ++total) diff += a.pixel(x, y) != b.pixel(x, y);
    return total ? static_cast<double>(diff) / total : 0;
}

// Which of the cells show a picture, as a string of '#' and '.' (row by row) for messages.
std::string PictureMap(const QImage& shot, const std::vector<CRect>& cells) {
    std::string m;
    for (const CRect& c : cells) m += HasPicture(shot, c) ? '#' : '.';
    return m;
}

fs::path ShotFolder() {
    return ztest::BinaryDir() / "screens";
}
void Keep(const QImage& shot, const std::string& file) {
    fs::create_directories(ShotFolder());
    if (!shot.isNull()) shot.save(QString::fromStdString((ShotFolder() / file).string()), "PNG");
}

// Zelkom in a home of its own on a private Xvfb, with a pointer and screenshots.
class Session {
public:
    // Empty when the test can run; otherwise why it skips.
    std::string Unavailable() {
        if (!ztest::XvfbServer::Available()) return "Xvfb not installed";
        if (!fs::exists(ztest::BinaryDir() / "bin" / "Zelkom")) return "Zelkom is not built";
        if (!fs::exists(ztest::BinaryDir() / "bin" / "dvrsim")) return "dvrsim is not built";
        return {};
    }

    ::testing::AssertionResult Start(const QStringList& args) {
        if (!m_x.Start(std::to_string(kW) + "x" + std::to_string(kH) + "x24"))
            return ::testing::AssertionFailure() << m_x.Error();
        m_input = std::make_unique<ztest::XClient>(m_x.Display());
        if (!m_input->Ok()) return ::testing::AssertionFailure() << "no X connection with XTEST";
        QProcessEnvironment env = m_x.Environment();
        const std::string runtime = (m_home.path() / "run").string();
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        env.insert("HOME", QString::fromStdString(m_home.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_home.path() / ".config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        if (!m_bus.address().empty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(m_bus.address()));
        env.insert("ZELKOM_TRACE", QString::fromStdString(Trace().string()));
        m_prog.setProcessEnvironment(env);
        m_prog.setProcessChannelMode(QProcess::MergedChannels);
        m_prog.start(QString::fromStdString((ztest::BinaryDir() / "bin" / "Zelkom").string()), args);
        if (!m_prog.waitForStarted(10000)) return ::testing::AssertionFailure() << "Zelkom did not start";
        // Up when Single shows pressed, as the program starts.
        if (!WaitShot(
                [](const QImage& s) { return ShowsFrame(s, IDB_MODE_SINGLE, 1, TopRect(IDC_TOP_SINGLE)); },
                30000))
            return ::testing::AssertionFailure() << "no main window" << Output();
        return ::testing::AssertionSuccess();
    }

    ~Session() {
        if (m_prog.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_prog.processId()), SIGTERM);
            if (!m_prog.waitForFinished(30000)) m_prog.kill();
        }
    }

    fs::path Trace() const { return m_home.path() / "trace.log"; }
    std::string Output() {
        m_out += QString::fromLocal8Bit(m_prog.readAll()).toStdString();
        std::ifstream in(Trace());
        std::string trace((std::istreambuf_iterator<char>(in)), {});
        if (trace.size() > 3000) trace = trace.substr(trace.size() - 3000);
        return "\n--- output:\n" + m_out + "\n--- trace (end):\n" + trace;
    }

    QImage Grab() { return m_input->Grab(); }
    std::vector<ztest::XClient::Window> Windows() { return m_input->ShownTopWindows(); }
    void Click(const CRect& rc) { m_input->Click(rc.CenterPoint().x, rc.CenterPoint().y); }
    // Grabs until `done` holds for a shot (that shot is kept in m_last); false past the deadline.
    bool WaitShot(const std::function<bool(const QImage&)>& done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            m_last = Grab();
            if (!m_last.isNull() && done(m_last)) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            ztest::Pump(100);
        }
    }
    const QImage& Last() const { return m_last; }

    // Clicks the middle of rc until the button there shows pressed.
    bool Press(const CRect& rc, UINT bitmap) {
        for (int i = 0; i < 5; ++i) {
            m_input->Click(rc.CenterPoint().x, rc.CenterPoint().y);
            if (WaitShot([&](const QImage& s) { return ShowsFrame(s, bitmap, 1, rc); }, 4000)) return true;
        }
        return false;
    }

    // Every cell of `pictured` shows a picture and the others none; then a second shot where each
    // pictured cell has moved. Both are kept as screens/<name>-a.png and -b.png.
    void ExpectMovingPictures(const std::string& name, const std::vector<CRect>& cells,
                              const std::vector<bool>& pictured) {
        std::string want;
        for (bool p : pictured) want += p ? '#' : '.';
        const bool shown = WaitShot([&](const QImage& s) { return PictureMap(s, cells) == want; }, 45000);
        const QImage a = m_last;
        Keep(a, name + "-a.png");
        ASSERT_TRUE(shown) << name << ": tiles with pictures " << PictureMap(a, cells) << ", wanted " << want
                           << Output();
        const bool moved = WaitShot(
            [&](const QImage& s) {
                for (size_t i = 0; i < cells.size(); ++i)
                    if (pictured[i] && Changed(a, s, cells[i]) < 0.05) return false;
                return PictureMap(s, cells) == want;
            },
            20000);
        Keep(m_last, name + "-b.png");
        if (!moved) {
            std::string still;
            for (size_t i = 0; i < cells.size(); ++i)
                still += pictured[i] && Changed(a, m_last, cells[i]) < 0.05 ? 'S' : '-';
            ADD_FAILURE() << name << ": pictures that did not move (S) " << still;
        }
    }

private:
    ztest::XvfbServer m_x;
    ztest::PrivateSessionBus m_bus;
    ztest::TempDir m_home;
    std::unique_ptr<ztest::XClient> m_input;
    QProcess m_prog;
    QImage m_last;
    std::string m_out;
};

std::vector<bool> FirstOf(int n, int count) {
    std::vector<bool> v(static_cast<size_t>(count), false);
    for (int i = 0; i < n && i < count; ++i) v[static_cast<size_t>(i)] = true;
    return v;
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define SKIP_IN_SANITIZER_BUILDS() GTEST_SKIP() << "the programs of sanitizer builds are not the ones shipped"
#else
#define SKIP_IN_SANITIZER_BUILDS() (void)0
#endif

}  // namespace

// As the README's first command starts it: one 16-channel recorder named on the command line, shown in
// Single mode from split 64 down to 1.
TEST(ScreenShots, SingleModeSplits64To1ShowTheRecordersMovingPictures) {
    SKIP_IN_SANITIZER_BUILDS();
    Session s;
    if (const std::string why = s.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    ztest::DvrsimProcess sim;
    ASSERT_TRUE(sim.Start({"--port", "0", "--channels", "16", "--push-every", "10"}));
    ASSERT_TRUE(s.Start({"--sim-site", QString("127.0.0.1:%1").arg(sim.Port())}));
    const CRect area = ComputeScreenArea(kW, kH).area;

    // Split 64 at start: the 16 channels fill the first 16 tiles, the other 48 stay empty.
    ASSERT_TRUE(ShowsFrame(s.Last(), IDB_SPLIT_64, 1, ScreenButtonRect(IDC_SINGLE_SPLIT_FIRST + 8)));
    s.ExpectMovingPictures("single-split64", Cells(area, 8), FirstOf(16, 64));
    const struct {
        int button, side;
        UINT bitmap;
        const char* name;
    } splits[] = {
        {4, 4, IDB_SPLIT_16, "single-split16"},
        {1, 2, IDB_SPLIT_4, "single-split4"},
        {0, 1, IDB_SPLIT_1, "single-split1"},
    };
    for (const auto& sp : splits) {
        SCOPED_TRACE(sp.name);
        ASSERT_TRUE(s.Press(ScreenButtonRect(IDC_SINGLE_SPLIT_FIRST + sp.button), sp.bitmap)) << s.Output();
        s.ExpectMovingPictures(sp.name, Cells(area, sp.side), FirstOf(sp.side * sp.side, sp.side * sp.side));
    }

    // The top bar's Status opens the PC status window: a window of its own, with its pie drawn.
    const std::vector<ztest::XClient::Window> before = s.Windows();
    const int piePixelsBefore = PiePixels(s.Last(), s.Last().rect());
    s.Click(TopRect(IDC_TOP_PC_STATUS));
    QRect status;
    const bool shown = s.WaitShot(
        [&](const QImage& shot) {
            for (const auto& w : s.Windows()) {
                const bool isNew =
                    std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.id == w.id; });
                if (isNew && w.rect.width() >= 400 && w.rect.height() >= 300) status = w.rect;
            }
            return !status.isNull() && PiePixels(shot, status) > piePixelsBefore + 2000;
        },
        20000);
    Keep(s.Last(), "pc-status.png");
    ASSERT_TRUE(shown) << "window " << status.width() << "x" << status.height() << s.Output();
    EXPECT_GE(Colours(s.Last(), CRect(status.left(), status.top(), status.right() + 1, status.bottom() + 1)),
              40);
    // Its OK button keeps its own 100 pixels: right of it the window's background shows, not the rest of
    // the button's strip.
    const QImage back = ResLoadBitmap(IDB_PCSTATUS_BG);
    ASSERT_FALSE(back.isNull());
    int same = 0, total = 0;
    for (int y = 376; y < 395; ++y)
        for (int x = 564; x < 578; ++x, ++total)
            same += (s.Last().pixel(status.left() + x, status.top() + y) & 0xFFFFFF) ==
                    (back.pixel(x, y) & 0xFFFFFF);
    EXPECT_GT(same, total * 9 / 10) << "the OK button reaches past its place";
}

// Four 16-channel recorders on the four screens of Multi mode (64 tiles), then the first screen alone in
// 16, 9, 4 and 1 tiles.
TEST(ScreenShots, MultiModeFourScreensOf16AndOneScreenIn16941Tiles) {
    SKIP_IN_SANITIZER_BUILDS();
    Session s;
    if (const std::string why = s.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // The recorders are held stopped until Multi mode is on: their live video, asked at login, then
    // goes to the Multi screens (the one each recorder is named for, in command-line order).
    ztest::DvrsimProcess sims[4];
    QStringList args;
    for (auto& sim : sims) {
        ASSERT_TRUE(sim.Start({"--port", "0", "--channels", "16", "--fps", "5"}));
        ASSERT_EQ(::kill(sim.Pid(), SIGSTOP), 0);
        args << "--sim-site" << QString("127.0.0.1:%1").arg(sim.Port());
    }
    ASSERT_TRUE(s.Start(args));
    ASSERT_TRUE(s.Press(TopRect(IDC_TOP_MULTI), IDB_MODE_MULTI)) << s.Output();
    for (auto& sim : sims) ASSERT_EQ(::kill(sim.Pid(), SIGCONT), 0);

    const ScreenArea a = ComputeScreenArea(kW, kH);
    std::vector<CRect> all;
    for (const CRect& q : a.quadrant)
        for (const CRect& c : Cells(q, 4)) all.push_back(c);
    s.ExpectMovingPictures("multi-4x16", all, FirstOf(64, 64));

    ASSERT_TRUE(s.Press(ScreenButtonRect(IDC_EXPAND_FIRST), IDB_EXPAND_1)) << s.Output();
    s.ExpectMovingPictures("multi-16", Cells(a.area, 4), FirstOf(16, 16));
    const struct {
        int button, side;
        UINT bitmap;
        const char* name;
    } splits[] = {
        {5, 3, IDB_SPLIT_9, "multi-9"},
        {1, 2, IDB_SPLIT_4, "multi-4"},
        {0, 1, IDB_SPLIT_1, "multi-1"},
    };
    for (const auto& sp : splits) {
        SCOPED_TRACE(sp.name);
        ASSERT_TRUE(s.Press(ScreenButtonRect(IDC_SPLIT_ROW_FIRST + sp.button), sp.bitmap)) << s.Output();
        s.ExpectMovingPictures(sp.name, Cells(a.area, sp.side),
                               FirstOf(sp.side * sp.side, sp.side * sp.side));
    }
}

// Run by the next test as a child on the X server: the windows themselves, shown and grabbed there.
TEST(ScreenShots, ChildShowsLocalSetupPages) {
    if (!std::getenv("ZTEST_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of ScreenShots.LocalSetupPagesWithThePickerOpen";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // Grabs until the window's rectangle is painted (many colours), then keeps the shot.
    const auto shoot = [](CWnd* w, const char* file) {
        CRect rc;
        w->GetWindowRect(&rc);
        QImage img;
        const bool painted = ztest::PumpUntil(
            [&] {
                img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                return Colours(img, rc) >= 40;
            },
            15000);
        Keep(img, file);
        EXPECT_TRUE(painted) << file << ": " << Colours(img, rc) << " colours in the window";
    };

    LocalSetupRecord rec{};
    rec.hourSystem = 1;
    std::strcpy(rec.location, "/home/user/Zelkom");
    std::vector<std::unique_ptr<SiteNameEntry>> sites;
    CLocalSetupDlg dlg(nullptr, &rec, 250, &sites);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pGlobal && dlg.m_pMenu; }));
        // The picker of the hour system, opened by a click on its value.
        ztest::MouseClick(&dlg.m_pGlobal->Value(3), CPoint(20, 5));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pPicker != nullptr; }));
        shoot(&dlg, "local-setup-global-picker.png");
        CRect picker;
        dlg.m_pPicker->GetWindowRect(&picker);
        EXPECT_GE(Colours(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), picker), 3);
        ztest::MouseClick(&dlg.m_pMenu->m_btn[1], CPoint(20, 10));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDeinterlace != nullptr; }));
        shoot(&dlg, "local-setup-deinterlace.png");
        ztest::MouseClick(&dlg.m_pMenu->m_btn[2], CPoint(20, 10));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pCameraName != nullptr; }));
        shoot(&dlg, "local-setup-camera-names.png");
        shown = true;
        ztest::MouseClick(&dlg.m_btnClose, CPoint(10, 10));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
}

TEST(ScreenShots, LocalSetupPagesWithThePickerOpen) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1024x768x24")) << x.Error();
    const char* files[] = {"local-setup-global-picker.png", "local-setup-deinterlace.png",
                           "local-setup-camera-names.png"};
    for (const char* f : files) fs::remove(ShotFolder() / f);
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {"--gtest_filter=ScreenShots.ChildShowsLocalSetupPages"});
    ASSERT_TRUE(child.waitForFinished(90000));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out;
    // Each shot holds its window: far more colours than Xvfb's empty black screen.
    for (const char* f : files) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((ShotFolder() / f).string()))) << f << out;
        EXPECT_GE(Colours(img, CRect(0, 0, img.width(), img.height())), 40) << f;
    }
}
