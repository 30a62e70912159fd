// A new user's first hour as one test: the real Zelkom on two dvrsim recorders under a private Xvfb,
// driven by real X input (pointer and keys through XTEST), step by step from one table. Each step is an
// action and what must follow it: a window shown or gone, a region of the screen changed or unchanged,
// a file written or a message at a recorder (its --log). Every step keeps its screenshot under
// screens/walk/ in the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/LocalSetup.h"
#include "app/ProgramLog.h"
#include "app/ScreenControls.h"
#include "app/TopBar.h"
#include "devices/emap/EMapFile.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/Types.h"
#include "platform/sys/Locale.h"
#include "playback/DateRangeForm.h"
#include "playback/SearchCalendarDlg.h"
#include "records/ModelFamily.h"
#include "setup/SetupMenu.h"
#include "setup/schedule/MotionAreaPage.h"
#include "setup/schedule/PrivacyRegionPage.h"
#include "sim/SimStore.h"
#include "support/DvrsimProcess.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1024, kH = 768;
constexpr unsigned kEscape = 0xff1b, kReturn = 0xff0d, kBackSpace = 0xff08;
// The second recorder's login, as scripts/run gives it.
constexpr char kSim2Password[] = "sim1234";

CRect ControlRect(std::span<const DlgControl> table, UINT id) {
    for (const DlgControl& c : table)
        if (c.id == id) return CRect(c.rect);
    ADD_FAILURE() << "no control " << id;
    return {};
}
CRect Top(UINT id) {
    return ControlRect(TopBarControlTable(), id);
}
CRect ScreenButton(UINT id) {
    return ControlRect(ScreenControlTable(), id);
}
QRect Q(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Share of sampled pixels of rc that differ between two shots.
double Changed(const QImage& a, const QImage& b, const QRect& rc) {
    const QRect r = rc.intersected(a.rect()).intersected(b.rect());
    int diff = 0, total = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2, ++total)
            diff += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return total ? static_cast<double>(diff) / total : 0;
}

// Lines with `text` from line `from` on (all lines with an empty text).
int CountLines(const fs::path& file, const std::string& text, int from = 0) {
    std::ifstream in(file);
    int n = 0, at = 0;
    for (std::string line; std::getline(in, line); ++at)
        n += at >= from && line.find(text) != std::string::npos;
    return n;
}

int CountFiles(const fs::path& folder) {
    std::error_code ec;
    int n = 0;
    if (fs::exists(folder, ec))
        for (const auto& e : fs::recursive_directory_iterator(folder, ec)) n += e.is_regular_file();
    return n;
}

// What must follow a step's action.
enum class Expect {
    None,        // only the screenshot
    Window,      // a new top-level window (title containing `text` when given, at least `size`)
    WindowGone,  // the last new window has gone
    Changed,     // `region` differs from the shot before the action
    Unchanged,   // `region` stays as it was before the action
    File,        // a new file under `text` (relative to the home)
    SimLog,      // one more line with `text` in recorder `sim`'s log
    Shows,       // `shows` holds for a shot
};

class Walk;

// The application image the first recorder is offered: a leading header (magic, header CRC, time,
// data size, data CRC, name) over 12 MB, more than the socket buffers between the two hold.
constexpr char kFwName[] = "APP P6000";
void WriteUpgradeImage(const fs::path& file) {
    constexpr std::size_t kData = 12000000;
    std::vector<std::uint8_t> f(64 + kData);
    for (std::size_t i = 0; i < kData; ++i) f[64 + i] = static_cast<std::uint8_t>(i * 7 + 3);
    bo::WriteBE32(f.data(), 0x27051956);
    bo::WriteBE32(f.data() + 8, 2000);
    bo::WriteBE32(f.data() + 12, static_cast<std::uint32_t>(kData));
    bo::WriteBE32(f.data() + 24,
                  static_cast<std::uint32_t>(crc32(0L, f.data() + 64, static_cast<uInt>(kData))));
    std::memcpy(f.data() + 32, kFwName, sizeof kFwName - 1);
    bo::WriteBE32(f.data() + 4, static_cast<std::uint32_t>(crc32(0L, f.data(), 64)));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
}

// An e-map of the site plan with one icon of each recorder, the first recorder's selected: what a user
// made with New and Add and saved, in ~/Zelkom/SavedEMap.
constexpr char kEMapName[] = "two.cef";
const QRgb kEMapPlanColour = qRgb(214, 208, 190);
const CRect kEMapIcon[2] = {{372, 221, 393, 243}, {472, 301, 493, 323}};
void WriteEMap(const fs::path& file, int port1, int port2) {
    QImage plan(517, 411, QImage::Format_RGB32);
    plan.fill(kEMapPlanColour);
    QPainter paint(&plan);
    paint.setPen(QPen(QColor(60, 60, 70), 4));
    paint.drawRect(20, 20, 477, 371);
    paint.drawLine(250, 20, 250, 250);
    paint.drawLine(20, 250, 400, 250);
    paint.end();
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    plan.save(&buffer, "BMP");
    std::list<CGridItem> icons(2);
    int i = 0;
    for (CGridItem& icon : icons) {
        icon.m_rect = kEMapIcon[i];
        icon.m_bOn = i == 0;
        icon.m_nIndex = i;  // channel 1 of the first, 2 of the second
        icon.m_nValue = i == 0 ? port1 : port2;
        icon.m_strText = "127.0.0.1";
        ++i;
    }
    fs::create_directories(file.parent_path());
    WriteNewEMapFile(file.string().c_str(), BuildEMapHeader(icons),
                     std::vector<BYTE>(bmp.begin(), bmp.end()));
}

struct Step {
    const char* name;
    std::function<void(Walk&)> act = {};
    Expect expect = Expect::None;
    std::string text = {};
    std::function<QRect(Walk&)> region = {};
    int sim = 0;
    QSize size = {};
    // Set: the step is known to fail, for this reason; it is run and reported, its failure not counted,
    // and `recover` brings the program to where the next step starts.
    const char* knownFault = nullptr;
    std::function<void(Walk&)> recover = {};
    // A step without an action whose region is compared with the shot before the last action, for what
    // may have come before this step began.
    bool sinceAction = false;
    std::function<bool(Walk&, const QImage&)> shows = {};
};

// Zelkom in a home of its own on a private Xvfb, with its two recorders.
class Walk {
public:
    std::string Unavailable() {
        if (!ztest::XvfbServer::Available()) return "Xvfb not installed";
        for (const char* p : {"Zelkom", "dvrsim"})
            if (!fs::exists(ztest::BinaryDir() / "bin" / p)) return std::string(p) + " is not built";
        return {};
    }

    // The first recorder's options replace the walk's when given; the shots go to screens/<shots>.
    // bothSites: the second recorder is on the command line too, not left for the user to register.
    ::testing::AssertionResult Start(const std::string& shots = "walk",
                                     std::vector<std::string> firstSim = {}, bool bothSites = false) {
        m_shots = shots;
        fs::remove_all(Shots());
        fs::create_directories(Shots());
        for (int i = 0; i < 2; ++i) m_simLog[i] = m_home.path() / ("dvrsim" + std::to_string(i + 1) + ".log");
        // As scripts/run starts them: the first on the command line, the second for the user to register;
        // a reboot keeps them away for a second.
        // The first also holds an image older than the one in ~/Zelkom/Upgrade.
        // A P6000 lists its application image third (from 0): the program shows it on its APP row. The
        // recorder stops reading for a while after 2 MB of it, so the dialog shows the image part sent.
        if (firstSim.empty())
            firstSim = {
                "--channels",       "16",          "--fps",      "5",
                "--reboot-seconds", "1",           "--fw-image", std::string("3=") + kFwName + "@1000",
                "--fw-stall",       "2000000@6000"};
        for (const char* a : {"--port", "0", "--log"}) firstSim.emplace_back(a);
        firstSim.push_back(m_simLog[0].string());
        if (!m_sims[0].Start(firstSim) ||
            !m_sims[1].Start({"--port", "0", "--channels", "4", "--fps", "5", "--password", kSim2Password,
                              "--reboot-seconds", "1", "--log", m_simLog[1].string()}))
            return ::testing::AssertionFailure() << "dvrsim did not start";
        if (!m_x.Start(std::to_string(kW) + "x" + std::to_string(kH) + "x24"))
            return ::testing::AssertionFailure() << m_x.Error();
        m_input = std::make_unique<ztest::XClient>(m_x.Display());
        if (!m_input->Ok()) return ::testing::AssertionFailure() << "no X connection with XTEST";
        QProcessEnvironment env = m_x.Environment();
        const fs::path runtime = m_home.path() / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        env.insert("HOME", QString::fromStdString(m_home.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_home.path() / ".config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("ZELKOM_TRACE", QString::fromStdString(Trace().string()));
        WriteUpgradeImage(m_home.path() / "Zelkom" / "Upgrade" / "app.bin");
        WriteEMap(m_home.path() / "Zelkom" / "SavedEMap" / kEMapName, m_sims[0].Port(), m_sims[1].Port());
        m_prog.setProcessEnvironment(env);
        m_prog.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args = {"--sim-site", QString("127.0.0.1:%1").arg(m_sims[0].Port())};
        if (bothSites) {
            const fs::path password = m_home.path() / "sim2.password";
            std::ofstream(password) << kSim2Password << "\n";
            fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
            args << "--sim-site" << QString("127.0.0.1:%1").arg(m_sims[1].Port()) << "--sim-password-file"
                 << QString::fromStdString(password.string());
        }
        m_prog.start(QString::fromStdString((ztest::BinaryDir() / "bin" / "Zelkom").string()), args);
        if (!m_prog.waitForStarted(10000)) return ::testing::AssertionFailure() << "Zelkom did not start";
        return ::testing::AssertionSuccess();
    }

    ~Walk() {
        if (m_prog.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_prog.processId()), SIGTERM);
            if (!m_prog.waitForFinished(30000)) m_prog.kill();
        }
    }

    const fs::path& Home() const { return m_home.path(); }
    fs::path Trace() const { return m_home.path() / "trace.log"; }
    fs::path Shots() const { return ztest::BinaryDir() / "screens" / m_shots; }
    const fs::path& SimLog(int i) const { return m_simLog[i]; }
    int SimPort(int i) const { return m_sims[i].Port(); }
    QProcess& Program() { return m_prog; }
    std::string Output() {
        m_out += QString::fromLocal8Bit(m_prog.readAll()).toStdString();
        std::ifstream in(Trace());
        std::string trace((std::istreambuf_iterator<char>(in)), {});
        if (trace.size() > 2000) trace = trace.substr(trace.size() - 2000);
        return "\n--- output:\n" + m_out + "\n--- trace (end):\n" + trace;
    }

    // ---- input ----
    void Click(int x, int y, int button = 1) { m_input->Click(x, y, button); }
    void Click(const CRect& rc) { Click(rc.CenterPoint().x, rc.CenterPoint().y); }
    void DoubleClick(int x, int y) {
        m_input->Click(x, y);
        m_input->Click(x, y);
    }
    void Drag(QPoint from, QPoint to) { m_input->Drag(from.x(), from.y(), to.x(), to.y()); }
    void Move(int x, int y) { m_input->Move(x, y); }
    void Key(unsigned keysym) { EXPECT_TRUE(m_input->Key(keysym)) << keysym; }
    void Type(const std::string& text) { EXPECT_TRUE(m_input->Type(text)) << text; }
    // A point of the last new window, from its top-left corner.
    QPoint In(int x, int y) const { return m_window.topLeft() + QPoint(x, y); }
    void ClickIn(int x, int y, int button = 1) { Click(In(x, y).x(), In(x, y).y(), button); }
    const QRect& LastWindow() const { return m_window; }
    // The shot the last step kept.
    const QImage& LastShot() const { return m_last; }
    unsigned LastWindowId() const { return m_windowId; }
    // The window that has the keyboard now.
    unsigned Focus() { return m_input->InputFocus(); }

    // ---- what follows ----
    QImage Grab() { return m_input->Grab(); }
    std::vector<ztest::XClient::Window> Windows() { return m_input->ShownTopWindows(); }
    // Grabs until done holds for a shot, which is kept as the step's last shot.
    bool WaitShot(const std::function<bool(const QImage&)>& done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ztest::TimeLimit(ms));
        for (;;) {
            m_last = Grab();
            if (!m_last.isNull() && done(m_last)) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            ztest::Pump(100);
        }
    }

    // Runs one step: its action, then waits for what must follow. The step's shot is kept either way.
    ::testing::AssertionResult Run(int index, const Step& s) {
        // A step without an action waits for what the step before set going: its windows and log lines
        // count from that step's action, and with sinceAction its region too.
        const QImage before = !s.act && s.sinceAction ? m_shotAtLastAction : Grab();
        if (s.act) m_shotAtLastAction = before;
        const std::vector<ztest::XClient::Window> windowsNow = Windows();
        const std::vector<ztest::XClient::Window> windowsBefore = s.act ? windowsNow : m_windowsAtLastAction;
        if (s.act) m_windowsAtLastAction = windowsNow;
        // Files: new since the last step that looked at the same folder.
        const int filesBefore = s.expect == Expect::File ? m_filesSeen[s.text] : 0;
        if (s.act)
            for (int i = 0; i < 2; ++i) m_logAtLastAction[i] = CountLines(m_simLog[i], "");
        const int logFrom = m_logAtLastAction[s.sim];
        const QRect region = s.region ? s.region(*this) : QRect();
        if (s.act) s.act(*this);
        bool ok = true;
        std::string what;
        switch (s.expect) {
            case Expect::None:
                m_last = Grab();
                break;
            case Expect::Window: {
                std::optional<ztest::XClient::Window> found;
                ok = WaitShot(
                    [&](const QImage&) {
                        for (const auto& w : Windows()) {
                            const bool isNew = std::none_of(windowsBefore.begin(), windowsBefore.end(),
                                                            [&](const auto& b) { return b.id == w.id; });
                            if (isNew && (s.text.empty() || w.title.find(s.text) != std::string::npos) &&
                                w.rect.width() >= s.size.width() && w.rect.height() >= s.size.height())
                                found = w;
                        }
                        return found.has_value();
                    },
                    20000);
                if (found) {
                    m_window = found->rect;
                    m_windowId = found->id;
                    // Painted: shots until the window's place stops changing from the one before.
                    QImage prev = m_last;
                    WaitShot(
                        [&](const QImage& shot) {
                            const bool settled = Changed(prev, shot, m_window) < 0.002;
                            prev = shot;
                            return settled;
                        },
                        3000);
                }
                what = "no new window" + (s.text.empty() ? std::string() : " titled \"" + s.text + "\"");
                break;
            }
            case Expect::WindowGone: {
                const unsigned id = m_windowId;
                ok = WaitShot(
                    [&](const QImage&) {
                        const auto now = Windows();
                        return std::none_of(now.begin(), now.end(),
                                            [&](const auto& w) { return w.id == id; });
                    },
                    20000);
                what = "the window stayed";
                break;
            }
            case Expect::Changed:
                ok =
                    WaitShot([&](const QImage& shot) { return Changed(before, shot, region) > 0.05; }, 30000);
                what = "the region did not change";
                break;
            case Expect::Unchanged: {
                // The action takes effect behind the frames already on their way, which a loaded machine
                // may go on drawing for a second or more, with pauses between them: the step holds once the
                // region has stayed still for 1.5 s on end (a live picture never does).
                QImage still = Grab();
                auto since = std::chrono::steady_clock::now();
                const auto end = since + std::chrono::milliseconds(ztest::TimeLimit(15000));
                ok = false;
                while (std::chrono::steady_clock::now() < end) {
                    ztest::Pump(100);
                    m_last = Grab();
                    if (m_last.isNull()) continue;
                    const auto now = std::chrono::steady_clock::now();
                    if (still.isNull() || Changed(still, m_last, region) > 0.05) {
                        still = m_last;
                        since = now;
                    } else if (now - since >= std::chrono::milliseconds(1500)) {
                        ok = true;
                        break;
                    }
                }
                what = "the region did not hold still";
                break;
            }
            case Expect::File:
                ok = WaitShot([&](const QImage&) { return CountFiles(m_home.path() / s.text) > filesBefore; },
                              30000);
                m_filesSeen[s.text] = CountFiles(m_home.path() / s.text);
                what = "no new file under ~/" + s.text;
                break;
            case Expect::SimLog:
                ok = WaitShot([&](const QImage&) { return CountLines(m_simLog[s.sim], s.text, logFrom) > 0; },
                              60000);
                what = "recorder " + std::to_string(s.sim + 1) + " got no \"" + s.text + "\"";
                break;
            case Expect::Shows:
                ok = WaitShot([&](const QImage& shot) { return s.shows(*this, shot); }, 30000);
                what = "what the step waits for did not show";
                break;
        }
        char file[128];
        std::snprintf(file, sizeof file, "%02d-%s.png", index, s.name);
        m_last.save(QString::fromStdString((Shots() / file).string()), "PNG");
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "step " << index << " \"" << s.name << "\": " << what
                                             << " (see " << (Shots() / file).string() << ")";
    }

private:
    std::string m_shots = "walk";
    ztest::DvrsimProcess m_sims[2];
    fs::path m_simLog[2];
    ztest::XvfbServer m_x;
    ztest::TempDir m_home;
    std::unique_ptr<ztest::XClient> m_input;
    QProcess m_prog;
    QImage m_last;
    QImage m_shotAtLastAction;
    QRect m_window;
    unsigned m_windowId = 0;
    std::map<std::string, int> m_filesSeen;
    int m_logAtLastAction[2] = {};
    std::vector<ztest::XClient::Window> m_windowsAtLastAction;
    std::string m_out;
};

QRect Screens(Walk&) {
    return Q(ComputeScreenArea(kW, kH).area);
}
// A name into a name box's field, then Return. Typed until its text shows: keys that come before the
// box has the focus are lost.
void TypeNameAndReturn(Walk& w) {
    const QRect field(w.In(130, 21), QSize(210, 18));
    for (int i = 0; i < 5; ++i) {
        const QImage empty = w.Grab();
        w.ClickIn(234, 30);
        w.Type("walk");
        if (w.WaitShot([&](const QImage& shot) { return Changed(empty, shot, field) > 0.02; }, 3000)) break;
    }
    w.Key(kReturn);
}

// A tile of the first recorder's pictures clear of the site menu: row 1, column 5 of the 64.
QRect PictureTile(Walk&) {
    const CRect a = ComputeScreenArea(kW, kH).area;
    const int w = a.Width() / 8, h = a.Height() / 8;
    return QRect(a.left + 5 * w + 4, a.top + h + 4, w - 8, h - 8);
}
QRect Quadrant4(Walk&) {
    return Q(ComputeScreenArea(kW, kH).quadrant[3]);
}
QRect SiteTree(Walk&) {
    return Q(ComputeMainWindowLayout(kW, kH).siteTree);
}
// Tile t of the Single screen's 64-tile split.
QRect SingleTile(int t) {
    const CRect a = ComputeScreenArea(kW, kH).area;
    const int w = a.Width() / 8, h = a.Height() / 8;
    return QRect(a.left + (t % 8) * w + 4, a.top + (t / 8) * h + 4, w - 8, h - 8);
}
// The tiles the second recorder's four channels take after the first's sixteen: 16-19.
QRect SecondRecorderTiles(Walk&) {
    return SingleTile(16).united(SingleTile(19));
}
// The panel split row's buttons "4" to "16".
QRect SplitRowFourToSixteen(Walk&) {
    return Q(ScreenButton(IDC_SPLIT_ROW_FIRST + 1)).united(Q(ScreenButton(IDC_SPLIT_ROW_FIRST + 8)));
}

// The site tree's rows, from its top: the root, the group, the first site (then its channels).
constexpr int kTreeRow = 18;
QPoint TreeRow(int row) {
    const CRect t = ComputeMainWindowLayout(kW, kH).siteTree;
    return QPoint(t.left + 90, t.top + 13 + row * kTreeRow);
}

// The site menu's entry `i` (22 pixels a row), from the menu's top-left corner.
QPoint MenuEntry(int i) {
    return QPoint(60, 11 + 22 * i);
}

std::optional<QRect> WindowOfSize(Walk& w, QSize size) {
    for (const auto& win : w.Windows())
        if (win.rect.size() == size) return win.rect;
    return std::nullopt;
}

// The PTZ pad's size.
constexpr int kPadW = 147, kPadH = 171;
// A point of the pad, from its top-left corner (the pad stands at the main window's bottom right).
QPoint PadPoint(Walk& w, int x, int y) {
    const auto pad = WindowOfSize(w, QSize(kPadW, kPadH));
    return (pad ? pad->topLeft() : QPoint(kW - 165, kH - 217)) + QPoint(x, y);
}
// The remote setup window of the first recorder (family 3, record version 3.2): its category buttons,
// the menu's rows and the page's place.
QPoint SetupCategoryButton(int category) {
    return QPoint(57 + 71 * category, 33);
}
QPoint SetupMenuEntry(int category, UINT id, int family = MF_P6000, DbVersion version = {3, 2}) {
    SetupMenuInput in;
    in.family = family;
    in.version = version;
    in.profiles = family == MF_VX3020N || family == MF_TW7000;
    for (const SetupMenuRow& r : SetupMenuRows(category, in))
        if (r.id == id && r.shown) return QPoint(14 + 2 + 85, 74 + 1 + 40 * r.row + 17);
    ADD_FAILURE() << "no menu entry " << id;
    return {};
}
// The entry's button: it shows pressed once its page opens (pages of one family may look alike as
// they open).
std::function<QRect(Walk&)> SetupMenuButton(int category, UINT id, int family = MF_P6000,
                                            DbVersion version = {3, 2}) {
    return [=](Walk& w) {
        const QPoint p = SetupMenuEntry(category, id, family, version);
        return QRect(w.In(p.x() - 85, p.y() - 17), QSize(170, 35));
    };
}
QRect SetupPage(Walk& w) {
    return QRect(w.In(197, 83), QSize(403, 417));
}

// The e-map window (651 x 450) and its live popup (458 x 318).
constexpr QSize kEMapSize(651, 450), kEMapPopupSize(458, 318);
QPoint EMapPoint(Walk& w, int x, int y) {
    const auto win = WindowOfSize(w, kEMapSize);
    return win ? win->topLeft() + QPoint(x, y) : QPoint(x, y);
}
// The file dialog's name field, from the dialog's top-left corner.
QRect EMapFileNameField(Walk& w) {
    return QRect(w.In(100, 351), QSize(420, 15));
}
// The map's name into the file dialog, then Return. The keys wait until the dialog has the keyboard,
// and the name is typed again (over what is there) until the field shows it.
void TypeEMapNameAndOpen(Walk& w) {
    ztest::WaitUntil([&] { return w.Focus() == w.LastWindowId(); }, 10000);
    for (int i = 0; i < 5; ++i) {
        const QImage empty = w.Grab();
        for (int k = 0; i > 0 && k < 16; ++k) w.Key(kBackSpace);
        w.Type(kEMapName);
        if (w.WaitShot([&](const QImage& shot) { return Changed(empty, shot, EMapFileNameField(w)) > 0.02; },
                       3000))
            break;
    }
    w.Key(kReturn);
}
// The loaded map drawn: its plan fills the map area, and no window but the main and e-map windows is
// left. A click before that may go to a popup of the file dialog still shown (the name's completer
// list holds the pointer until it goes), or to a map whose icons are not read yet.
bool EMapPlanShown(Walk& w, const QImage& shot) {
    for (const auto& win : w.Windows())
        if (win.rect.size() != QSize(kW, kH) && win.rect.size() != kEMapSize) return false;
    const auto win = WindowOfSize(w, kEMapSize);
    if (!win) return false;
    const QRect area = Q(kEMapArea).translated(win->topLeft()).intersected(shot.rect());
    int plan = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4, ++total)
            plan += (shot.pixel(x, y) & 0xFFFFFF) == (kEMapPlanColour & 0xFFFFFF);
    return total > 0 && plan * 2 > total;
}
// The live popup's video rectangle (the last new window is the popup).
QRect EMapPopupVideo(Walk& w) {
    return QRect(w.In(68, 24), QSize(380, 285));
}
// A camera's picture in the popup's video rectangle, not its idle or covert picture: many colours.
bool EMapPopupShowsVideo(Walk& w, const QImage& shot) {
    const QRect r = EMapPopupVideo(w).intersected(shot.rect());
    std::set<QRgb> colours;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    return colours.size() >= 200;
}
// A click on the e-map's icon i.
std::function<void(Walk&)> EMapClickIcon(int i) {
    return [i](Walk& w) {
        const QPoint p = EMapPoint(w, kEMapIcon[i].CenterPoint().x, kEMapIcon[i].CenterPoint().y);
        w.Click(p.x(), p.y());
    };
}

// The first file under dir, other than those named, whose bytes hold text; empty when none does.
std::string FileHolding(const fs::path& dir, const std::string& text, const std::set<std::string>& except) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file() || except.count(e.path().filename().string())) continue;
        std::ifstream f(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) return e.path().string();
    }
    return {};
}

// Remote Setup from the site menu; a recorder that asks its setup password first gets the login's
// (the simulator's empty one) in its box.
void OpenSetupAnsweringItsPassword(Walk& w) {
    const auto before = w.Windows();
    w.ClickIn(MenuEntry(3).x(), MenuEntry(3).y());
    std::optional<QRect> shown;
    ztest::WaitUntil(
        [&] {
            for (const auto& win : w.Windows())
                if (std::none_of(before.begin(), before.end(),
                                 [&](const auto& b) { return b.id == win.id; }) &&
                    win.rect.width() > 150)
                    shown = win.rect;
            return shown.has_value();
        },
        20000);
    if (!shown || shown->width() >= 600) return;
    // Return until the box goes: a key before the box has the focus is lost.
    const QRect box = *shown;
    for (int i = 0; i < 5; ++i) {
        w.Key(kReturn);
        if (ztest::WaitUntil(
                [&] {
                    const auto now = w.Windows();
                    return std::none_of(now.begin(), now.end(), [&](const auto& x) { return x.rect == box; });
                },
                3000))
            return;
    }
}

// Waits until the last new window is painted: its place differs from the last step's shot, taken when
// it was mapped.
void WaitPainted(Walk& w) {
    const QImage mapped = w.LastShot();
    const QRect win = w.LastWindow();
    w.WaitShot([&](const QImage& shot) { return Changed(mapped, shot, win) > 0.3; }, 20000);
}

// The pad's Up key, pressed and released until the recorder hears it move: a press before the pad has
// its recorder's answer meets a disabled key.
void PressPadUp(Walk& w) {
    for (int i = 0; i < 5; ++i) {
        const int from = CountLines(w.SimLog(0), "");
        w.Click(PadPoint(w, 74, 61).x(), PadPoint(w, 74, 61).y());
        if (w.WaitShot([&](const QImage&) { return CountLines(w.SimLog(0), "PTZ_MOVE_REQ", from) > 0; },
                       3000))
            return;
    }
}

// The remote panel's close button, at its top right. A page of the panel that is not built yet says
// so in a box first, which takes the input while it shows: a box seen over the main window goes with
// Return, and the close is pressed again until the panel has gone.
void CloseRemotePanel(Walk& w) {
    const QRect panel = w.LastWindow();
    const auto shown = [&] {
        const auto now = w.Windows();
        return std::any_of(now.begin(), now.end(), [&](const auto& x) { return x.rect == panel; });
    };
    for (int i = 0; i < 5 && shown(); ++i) {
        for (const auto& win : w.Windows())
            if (win.rect != panel && win.rect.width() < kW) {
                w.Key(kReturn);
                break;
            }
        w.Click(panel.left() + 593, panel.top() + 25);
        if (w.WaitShot([&](const QImage&) { return !shown(); }, 5000)) return;
    }
}

// The newer firmware dialog's size, and its Start (Stop in the same place) and Close buttons.
constexpr int kFwW = 398, kFwH = 222;

// The full-screen split bar (347 x 44) shows at the bottom centre while the pointer moves there; its last
// button is ESC.
constexpr int kBarW = 347, kBarH = 44;
std::optional<QRect> SplitBar(Walk& w) {
    for (const auto& win : w.Windows())
        if (win.rect.width() == kBarW && win.rect.height() == kBarH) return win.rect;
    return std::nullopt;
}
// Moves the pointer in the bottom band until the bar shows; true once it does.
bool ShowSplitBar(Walk& w) {
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 6; ++j) w.Move(kW / 2 - 30 + 12 * j, kH - 20 + (i % 2));
        if (ztest::WaitUntil([&] { return SplitBar(w).has_value(); }, 500)) return true;
    }
    return false;
}
void SplitBarEsc(Walk& w) {
    if (!ShowSplitBar(w)) return;  // the step's window stays, and says so
    if (const auto bar = SplitBar(w)) w.Click(bar->right() - 20, bar->center().y());
}

// A point of the setup window's page (the page stands at 197, 83 of the window).
QPoint SetupPagePoint(Walk& w, int x, int y) {
    return w.In(197 + x, 83 + y);
}
// A rectangle of the page, from page coordinates.
QRect SetupPageRect(Walk& w, const CRect& rc) {
    return QRect(SetupPagePoint(w, rc.left, rc.top), QSize(rc.Width(), rc.Height()));
}
// Share of the region's pixels for which `test` holds.
double ShareOf(const QImage& shot, const QRect& rc, const std::function<bool(QRgb)>& test) {
    const QRect r = rc.intersected(shot.rect());
    int hits = 0, total = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++total) hits += test(shot.pixel(x, y));
    return total ? double(hits) / total : 0.0;
}
// A pixel the area grid's tint (blue - 80, green and red + 80, clamped) cannot give; near-black pixels
// (the cells' frames) are left out.
bool UntintedPixel(QRgb p) {
    if (qRed(p) + qGreen(p) + qBlue(p) < 40) return false;
    return qRed(p) < 80 || qGreen(p) < 80 || qBlue(p) > 175;
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define SKIP_IN_SANITIZER_BUILDS() GTEST_SKIP() << "the programs of sanitizer builds are not the ones shipped"
#else
#define SKIP_IN_SANITIZER_BUILDS() (void)0
#endif

}  // namespace

TEST(Walk, ANewUsersFirstHour) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(w.Start());

    const auto click = [](UINT id) { return [id](Walk& w) { w.Click(Top(id)); }; };
    const auto screenButton = [](UINT id) { return [id](Walk& w) { w.Click(ScreenButton(id)); }; };
    const auto key = [](unsigned k) { return [k](Walk& w) { w.Key(k); }; };
    // Right-click on the first recorder in the tree, then entry i of its menu.
    const auto siteMenu = [](int row) {
        return [row](Walk& w) { w.Click(TreeRow(row).x(), TreeRow(row).y(), 3); };
    };
    const auto entry = [](int i) { return [i](Walk& w) { w.ClickIn(MenuEntry(i).x(), MenuEntry(i).y()); }; };
    const auto setupEntry = [](int category, UINT id) {
        return [category, id](Walk& w) {
            const QPoint p = SetupMenuEntry(category, id);
            w.ClickIn(p.x(), p.y());
        };
    };

    const std::vector<Step> steps = {
        // Start: the first recorder is registered, connected through the tree and asked for live video.
        {"start", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        // Splits and groups of the Single screen.
        {"split-16", screenButton(IDC_SINGLE_SPLIT_FIRST + 4), Expect::Changed, "", Screens},
        {"split-4", screenButton(IDC_SINGLE_SPLIT_FIRST + 1), Expect::Changed, "", Screens},
        {"group-2", screenButton(IDC_GROUP_FIRST + 1), Expect::Changed, "", Screens},
        {"group-1", screenButton(IDC_GROUP_FIRST), Expect::Changed, "", Screens},
        {"split-1", screenButton(IDC_SINGLE_SPLIT_FIRST), Expect::Changed, "", Screens},
        {"split-64", screenButton(IDC_SINGLE_SPLIT_FIRST + 8), Expect::Changed, "", Screens},
        // Full of the Single screen, left by its split bar's ESC and by the Escape key.
        {"single-full", click(IDC_TOP_FULL), Expect::Window, "", nullptr, 0, QSize(kW, kH)},
        {"single-full-bar-esc", SplitBarEsc, Expect::WindowGone},
        {"single-full-again", click(IDC_TOP_FULL), Expect::Window, "", nullptr, 0, QSize(kW, kH)},
        {"single-full-esc", key(kEscape), Expect::WindowGone},
        // Save keeps the pictures the screen shows: on a slow machine they come back a while after
        // full screen ends.
        {"pictures-back", nullptr, Expect::Changed, "", PictureTile},
        // Save: the file name box, then the saved pictures in ~/Zelkom/Saved.
        {"save", click(IDC_TOP_SAVE_IMAGE), Expect::Window, "", nullptr, 0, QSize(300, 60)},
        {"save-name", TypeNameAndReturn, Expect::File, "Zelkom/Saved"},
        {"save-done-box", nullptr, Expect::Window, "", nullptr, 0, QSize(300, 120)},
        {"save-ok", [](Walk& w) { w.ClickIn(160, 117); }, Expect::WindowGone},
        // Load: the file dialog with its preview, then the picture in the image view.
        {"load", click(IDC_TOP_VIEW_IMAGE), Expect::Window, "Open", nullptr, 0, QSize(600, 500)},
        {"load-preview", [](Walk& w) { w.ClickIn(170, 70); }, Expect::Changed, "",
         [](Walk& w) { return w.LastWindow().adjusted(0, w.LastWindow().height() / 2, 0, 0); }},
        {"load-open", [](Walk& w) { w.ClickIn(w.LastWindow().width() - 52, 340); }, Expect::Window, "",
         nullptr, 0, QSize(300, 200)},
        {"load-close", key(kReturn), Expect::WindowGone},
        // Registration of the second recorder: IP Control, its five fields, Add, OK.
        {"registration", click(IDC_TOP_REGISTRATION), Expect::Window, "", nullptr, 0, QSize(382, 516)},
        {"registration-ip-control", [](Walk& w) { w.ClickIn(269, 55); }, Expect::Changed, "",
         [](Walk& w) { return w.LastWindow(); }},
        {"registration-fields",
         [](Walk& w) {
             const std::string fields[5] = {"127.0.0.1", std::to_string(w.SimPort(1)), "admin", kSim2Password,
                                            "Two"};  // after "Simulated recorder" in the tree
             for (int i = 0; i < 5; ++i) {
                 w.ClickIn(245, 305 + 28 * i);
                 w.Type(fields[i]);
             }
         },
         Expect::Changed, "", [](Walk& w) { return QRect(w.In(165, 295), QSize(162, 132)); }},
        {"registration-add", [](Walk& w) { w.ClickIn(178, 446); }, Expect::Changed, "",
         [](Walk& w) { return QRect(w.In(52, 132), QSize(120, 14)); }},  // the list's second row
        {"registration-ok",
         [](Walk& w) { w.ClickIn(w.LastWindow().width() - 70, w.LastWindow().height() - 16); },
         Expect::WindowGone},
        // Connect: the new site from All List to Connection List with the arrow button, OK; then a double
        // click in the tree connects it.
        {"connect", click(IDC_TOP_CONNECT), Expect::Window, "", nullptr, 0, QSize(600, 300)},
        {"connect-pick-site",
         [](Walk& w) {
             // All List: the root, the groups in order ("Simulator" first), then their sites.
             w.ClickIn(37 + 120, 74 + 9 + 18 * 3);
         },
         Expect::Changed, "", [](Walk& w) { return QRect(w.In(37, 74), QSize(261, 308)); }},
        {"connect-arrow", [](Walk& w) { w.ClickIn(308 + 15, 184 + 12); }, Expect::Changed, "",
         [](Walk& w) { return QRect(w.In(353, 74), QSize(261, 308)); }},
        {"connect-ok", key(kReturn), Expect::WindowGone},
        // The tree: the first recorder with its 16 channels (rows 2-18), then "Two".
        {"tree-connects-the-second", [](Walk& w) { w.DoubleClick(TreeRow(19).x(), TreeRow(19).y()); },
         Expect::SimLog, "HELLO", nullptr, 1},
        // Connecting shows nothing yet: live video is asked by a drag onto the screen (or Live On). The
        // second recorder's channels then take the tiles after the first's.
        {"second-to-single-screen", [](Walk& w) { w.Drag(TreeRow(19), Screens(w).center()); }, Expect::Changed,
         "", SecondRecorderTiles},
        {"second-live-asked", nullptr, Expect::SimLog, " code 16 ", nullptr, 1},
        // Health Check over both recorders (its button is laid out at the top bar's right end, away from
        // its place in the control table); its Reload, then its close button at the top right.
        {"health", [](Walk& w) { w.Click(CRect(kW - 165, 9, kW - 111, 35)); }, Expect::Window, "", nullptr, 0,
         QSize(800, 500)},
        {"health-reload", [](Walk& w) { w.ClickIn(w.LastWindow().width() - 88, 21); }, Expect::SimLog,
         " code 326 ", nullptr, 1},
        {"health-close", [](Walk& w) { w.ClickIn(w.LastWindow().width() - 22, 21); }, Expect::WindowGone},
        // The first recorder's site menu, entry by entry.
        {"menu", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-live-off", entry(1), Expect::SimLog, "LIVE_STOP", nullptr, 0},
        {"menu-again", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-live-on", entry(1), Expect::SimLog, " code 16 ", nullptr, 0},
        {"menu-recording",
         [&](Walk& w) {
             siteMenu(2)(w);
             ztest::WaitUntil([&] { return w.Windows().size() > 1; }, 10000);
             ztest::Pump(300);
         },
         Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-recording-on", entry(4), Expect::SimLog, "REC_ON", nullptr, 0},
        {"menu-audio", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-audio-on", entry(7), Expect::SimLog, " code 23 ", nullptr, 0},
        {"menu-freeze", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-freeze-on", entry(8), Expect::Unchanged, "", PictureTile},
        {"menu-freeze-2", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-freeze-off", entry(8), Expect::Changed, "", PictureTile},
        // Remote Search opens the remote panel over the main window; its close button at the top right.
        {"menu-search", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-search-window", entry(2), Expect::Window, "", nullptr, 0, QSize(600, 500)},
        {"menu-search-painted", WaitPainted, Expect::None},
        {"menu-search-close", CloseRemotePanel, Expect::WindowGone},
        {"menu-setup", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-setup-window", entry(3), Expect::Window, "", nullptr, 0, QSize(200, 80)},
        // The record pages from the Record menu, then Auto Delete Mode from the System menu; the window
        // closes without OK below, so the recorder keeps its record.
        {"setup-record-global",
         [](Walk& w) { w.ClickIn(SetupCategoryButton(1).x(), SetupCategoryButton(1).y()); }, Expect::Changed,
         "", SetupPage},
        {"setup-record-normal", setupEntry(kCategoryRecord, 451), Expect::Changed, "",
         SetupMenuButton(kCategoryRecord, 451)},
        {"setup-record-alarm", setupEntry(kCategoryRecord, 452), Expect::Changed, "",
         SetupMenuButton(kCategoryRecord, 452)},
        {"setup-record-motion", setupEntry(kCategoryRecord, 453), Expect::Changed, "",
         SetupMenuButton(kCategoryRecord, 453)},
        {"setup-record-schedule", setupEntry(kCategoryRecord, 454), Expect::Changed, "",
         SetupMenuButton(kCategoryRecord, 454)},
        {"setup-record-duration", setupEntry(kCategoryRecord, 456), Expect::Changed, "",
         SetupMenuButton(kCategoryRecord, 456)},
        {"setup-system", [](Walk& w) { w.ClickIn(SetupCategoryButton(2).x(), SetupCategoryButton(2).y()); },
         Expect::Changed, "", SetupPage},
        {"setup-system-auto-delete", setupEntry(kCategorySystem, 453), Expect::Changed, "",
         SetupMenuButton(kCategorySystem, 453)},
        {"setup-system-etc", setupEntry(kCategorySystem, 459), Expect::Changed, "", SetupPage},
        {"setup-display", [](Walk& w) { w.ClickIn(SetupCategoryButton(0).x(), SetupCategoryButton(0).y()); },
         Expect::Changed, "", SetupPage},
        {"setup-display-spot", setupEntry(kCategoryDisplay, 453), Expect::Changed, "", SetupPage},
        // The remote setup window takes no key: its close button at the top right (a password box
        // before it, where the recorder asks one, goes with Escape).
        {"menu-setup-close",
         [](Walk& w) {
             if (w.LastWindow().width() >= 600)
                 w.ClickIn(w.LastWindow().width() - 25, 25);
             else
                 w.Key(kEscape);
         },
         Expect::WindowGone},
        // Arrange puts the channels in their order: the first recorder's 1-16 on tiles 0-15.
        {"arrange", click(IDC_TOP_ARRANGE), Expect::None},
        {"menu-ptz", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        // PTZ Control opens the pad (147 x 171) on the first shown channel, which has no PTZ camera on
        // this recorder (its second has): the keys stay disabled. A double click shows CH02 alone, the
        // pad follows it and its keys come on; Up moves the camera while it is held.
        {"menu-ptz-window", entry(5), Expect::Window, "", nullptr, 0, QSize(kPadW, kPadH)},
        {"ptz-channel-2",
         [](Walk& w) { w.DoubleClick(SingleTile(1).center().x(), SingleTile(1).center().y()); },
         Expect::SimLog, "PTZ_CHANNEL_REQ", nullptr, 0},
        {"ptz-up", PressPadUp, Expect::SimLog, "PTZ_MOVE_REQ", nullptr, 0},
        {"ptz-up-released", nullptr, Expect::SimLog, "PTZ_MOVE_STOP", nullptr, 0},
        {"menu-ptz-close",
         [](Walk& w) {
             for (const auto& win : w.Windows())
                 if (win.rect.width() == kPadW && win.rect.height() == kPadH)
                     w.Click(win.rect.left() + 130, win.rect.top() + 154);
         },
         Expect::WindowGone},
        {"ptz-split-64", screenButton(IDC_SINGLE_SPLIT_FIRST + 8), Expect::Changed, "", Screens},
        {"menu-firmware", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        // The newer firmware dialog, after "New program found!", with the image of ~/Zelkom/Upgrade
        // checked on its row (APP, the fourth); Start sends it and the status strip shows it going (the
        // recorder holds it part sent for a while), then the row the recorder's verdict; Close offers the
        // reboot, which is declined.
        {"menu-firmware-found", entry(6), Expect::Window, "", nullptr, 0, QSize(300, 100)},
        {"menu-firmware-window", key(kReturn), Expect::Window, "", nullptr, 0, QSize(kFwW, kFwH)},
        {"firmware-start", [](Walk& w) { w.ClickIn(263, 200); }, Expect::Changed, "",
         [](Walk& w) { return QRect(w.In(19, 155), QSize(342, 22)); }},
        {"firmware-success", nullptr, Expect::Changed, "",
         [](Walk& w) { return QRect(w.In(243, 19 + 23 * 3), QSize(132, 14)); }, 0, {}, nullptr, nullptr, true},
        {"firmware-uploaded", nullptr, Expect::SimLog, "firmware upload: type 3", nullptr, 0},
        {"firmware-close", [](Walk& w) { w.ClickIn(349, 200); }, Expect::Window, "", nullptr, 0, QSize(200, 60)},
        {"firmware-reboot-declined", key(kEscape), Expect::WindowGone},
        // Reboot: the password, "Reboot DVR?", yes; the recorder goes away and the program reconnects it.
        {"menu-reboot", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-reboot-password", entry(9), Expect::Window, "", nullptr, 0, QSize(200, 60)},
        {"menu-reboot-question", key(kReturn), Expect::Window, "", nullptr, 0, QSize(200, 60)},
        {"menu-reboot-yes", key(kReturn), Expect::SimLog, "restart:", nullptr, 0},
        {"reboot-reconnects", nullptr, Expect::SimLog, "HELLO", nullptr, 0},
        {"reboot-live-again", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        // Multi: its split row, a page turn and the views; then its Full.
        {"multi", click(IDC_TOP_MULTI), Expect::Changed, "", Screens},
        {"multi-split-4", screenButton(IDC_SPLIT_ROW_FIRST + 1), Expect::Changed, "", Screens},
        {"multi-split-4-next-page", screenButton(IDC_SPLIT_ROW_FIRST + 1), Expect::Changed, "", Screens},
        {"multi-view-2", screenButton(IDC_VIEW_FIRST + 1), Expect::Changed, "", Screens},
        {"multi-view-1", screenButton(IDC_VIEW_FIRST), Expect::Changed, "", Screens},
        {"multi-split-16", screenButton(IDC_SPLIT_ROW_FIRST + 8), Expect::Changed, "", Screens},
        // The first recorder's live video off, then the site dragged from the tree onto the free fourth
        // screen: that screen asks it for live video again and shows it.
        // Its live stop puts the screen back to 16 tiles, and its row says so.
        {"multi-split-4-again", screenButton(IDC_SPLIT_ROW_FIRST + 1), Expect::Changed, "", Screens},
        {"multi-menu-live-off", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"multi-live-off", entry(1), Expect::Changed, "", SplitRowFourToSixteen},
        {"multi-live-off-sent", nullptr, Expect::SimLog, "LIVE_STOP", nullptr, 0},
        {"multi-drag-site-to-screen-4", [](Walk& w) { w.Drag(TreeRow(2), Quadrant4(w).center()); },
         Expect::SimLog, " code 16 ", nullptr, 0},
        {"multi-screen-4-shows", nullptr, Expect::Changed, "", Quadrant4},
        {"multi-full", click(IDC_TOP_FULL), Expect::Window, "", nullptr, 0, QSize(kW, kH)},
        {"multi-full-bar-esc", SplitBarEsc, Expect::WindowGone},
        {"multi-full-again", click(IDC_TOP_FULL), Expect::Window, "", nullptr, 0, QSize(kW, kH)},
        {"multi-full-esc", key(kEscape), Expect::WindowGone},
        {"menu-save-position", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-save-position-name", entry(10), Expect::Window, "", nullptr, 0, QSize(300, 60)},
        {"menu-save-position-cancel", [](Walk& w) { w.ClickIn(293, 66); }, Expect::WindowGone},
        // Save the fourth screen's position under a name.
        {"menu-save-position-2", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-save-position-name-2", entry(10), Expect::Window, "", nullptr, 0, QSize(300, 60)},
        {"menu-save-position-ok", TypeNameAndReturn, Expect::WindowGone},
        // Load it back: the list, its newest row chosen by a click, OK.
        {"menu-load-position", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-load-position-list", entry(11), Expect::Window, "", nullptr, 0, QSize(600, 650)},
        {"menu-load-position-row", [](Walk& w) { w.ClickIn(60, 36); }, Expect::None},
        {"menu-load-position-ok", [](Walk& w) { w.ClickIn(457, 676); }, Expect::WindowGone},
        {"single", click(IDC_TOP_SINGLE), Expect::Changed, "", Screens},
        // E-Map: the saved map with an icon of each recorder; View opens the live popup.
        {"emap", click(IDC_TOP_EMAP), Expect::Window, "", nullptr, 0, kEMapSize},
        {"emap-load", [](Walk& w) { w.Click(EMapPoint(w, 60, 87).x(), EMapPoint(w, 60, 87).y()); },
         Expect::Window, "", nullptr, 0, QSize(400, 300)},
        {"emap-load-file",
         TypeEMapNameAndOpen,
         Expect::Shows,
         "",
         nullptr,
         0,
         {},
         nullptr,
         nullptr,
         false,
         EMapPlanShown},
        {"emap-view", [](Walk& w) { w.Click(EMapPoint(w, 60, 416).x(), EMapPoint(w, 60, 416).y()); },
         Expect::Window, "", nullptr, 0, kEMapPopupSize},
        // The selected icon's recorder gets the popup's live request, and its picture shows.
        {"emap-live-request", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        {"emap-live-shows",
         nullptr,
         Expect::Shows,
         "",
         nullptr,
         0,
         {},
         nullptr,
         nullptr,
         false,
         EMapPopupShowsVideo},
        {"emap-close", [](Walk& w) { w.Click(EMapPoint(w, 634, 12).x(), EMapPoint(w, 634, 12).y()); },
         Expect::WindowGone},
        {"menu-disconnect", siteMenu(2), Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"menu-disconnect-tree", entry(0), Expect::Changed, "", SiteTree},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), s);
        if (s.knownFault) {
            if (r)
                std::printf("[ walk ] step \"%s\" passed although marked: %s\n", s.name, s.knownFault);
            else
                std::printf("[ walk ] step \"%s\" fails as known: %s\n", s.name, s.knownFault);
            if (!r && s.recover) s.recover(w);
            continue;
        }
        EXPECT_TRUE(r);
        if (!r) {
            // On to the next step from the main window: whatever the failed step left open goes.
            w.Key(kEscape);
            w.Key(kEscape);
        }
    }

    // The end by SIGTERM: an orderly shut-down, noted in the program log.
    ::kill(static_cast<pid_t>(w.Program().processId()), SIGTERM);
    ASSERT_TRUE(w.Program().waitForFinished(ztest::TimeLimit(30000))) << w.Output();
    EXPECT_EQ(w.Program().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(w.Program().exitCode(), 0);
    // Nothing the run wrote (trace, program and connection logs, settings, saved files) holds the
    // password typed into the Connect dialog; the password file and the recorders' logs are not the
    // program's.
    EXPECT_EQ(FileHolding(w.Home(), kSim2Password, {"sim2.password", "dvrsim1.log", "dvrsim2.log"}), "");
}

// The e-map's live popup on both recorders: the saved map with an icon of each, View, then a click on
// the other icon. Each recorder gets its live request, and the popup's video rectangle shows its
// camera: many colours, and two shots differ there. The shots are kept under screens/emap/.
TEST(Walk, EMapPopupOnTwoRecorders) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(w.Start("emap", {"--channels", "4", "--fps", "5"}, true));
    const auto live = [](const char* name) {
        return Step{name,    nullptr, Expect::Shows,      "", nullptr, 0, {}, nullptr,
                    nullptr, false,   EMapPopupShowsVideo};
    };
    const std::vector<Step> steps = {
        {"start-1", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        {"start-2", nullptr, Expect::SimLog, " code 16 ", nullptr, 1},
        {"emap", [](Walk& w) { w.Click(Top(IDC_TOP_EMAP)); }, Expect::Window, "", nullptr, 0, kEMapSize},
        {"emap-load", [](Walk& w) { w.Click(EMapPoint(w, 60, 87).x(), EMapPoint(w, 60, 87).y()); },
         Expect::Window, "", nullptr, 0, QSize(400, 300)},
        {"emap-load-file",
         TypeEMapNameAndOpen,
         Expect::Shows,
         "",
         nullptr,
         0,
         {},
         nullptr,
         nullptr,
         false,
         EMapPlanShown},
        {"view", [](Walk& w) { w.Click(EMapPoint(w, 60, 416).x(), EMapPoint(w, 60, 416).y()); },
         Expect::Window, "", nullptr, 0, kEMapPopupSize},
        {"view-live-request-1", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        live("view-shows-1"),
        {"view-moves-1", nullptr, Expect::Changed, "", EMapPopupVideo},
        live("view-still-shows-1"),
        {"icon-2", EMapClickIcon(1), Expect::SimLog, " code 16 ", nullptr, 1},
        live("view-shows-2"),
        {"view-moves-2", nullptr, Expect::Changed, "", EMapPopupVideo},
        live("view-still-shows-2"),
        {"icon-1", EMapClickIcon(0), Expect::SimLog, " code 16 ", nullptr, 0},
        live("view-shows-1-again"),
        {"close", [](Walk& w) { w.Click(EMapPoint(w, 634, 12).x(), EMapPoint(w, 634, 12).y()); },
         Expect::WindowGone},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), steps[i]);
        EXPECT_TRUE(r);
        if (!r) break;  // each step needs the one before
    }
}

// The record pages of the other page families as the real program shows them on a recorder of each:
// the Record menu's entries one by one (on family 8 the weekly table, then its "Set" to the Schedule
// page), each step's shot kept under screens/record-pages-<family>/.
TEST(Walk, RecordPagesOfEachFamily) {
    SKIP_IN_SANITIZER_BUILDS();
    const struct {
        const char* name;
        int family;
        DbVersion version;
        std::vector<std::string> sim;
    } families[] = {
        {"family-1", MF_K7000, {3, 14}, {"--family", "1", "--db-version", "3.14"}},
        {"family-2-linked",
         MF_P7000,
         {4, 8},
         {"--family", "2", "--db-version", "4.8", "--hello-byte", "14=1"}},
        {"family-8", MF_VX3020N, {1, 0}, {"--family", "8", "--db-version", "1.0"}},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.name);
        Walk w;
        if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
        std::vector<std::string> sim = f.sim;
        for (const char* a : {"--channels", "4", "--fps", "5"}) sim.emplace_back(a);
        ASSERT_TRUE(w.Start(std::string("record-pages-") + f.name, sim));
        const int family = f.family;
        const DbVersion version = f.version;
        const auto entry = [family, version](UINT id) {
            return [family, version, id](Walk& w) {
                const QPoint p = SetupMenuEntry(kCategoryRecord, id, family, version);
                w.ClickIn(p.x(), p.y());
            };
        };
        const auto button = [family, version](UINT id) {
            return SetupMenuButton(kCategoryRecord, id, family, version);
        };
        std::vector<Step> steps = {
            {"start", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
            {"menu", [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); }, Expect::Window, "", nullptr,
             0, QSize(150, 200)},
            {"setup-window", OpenSetupAnsweringItsPassword, Expect::Window, "", nullptr, 0, QSize(600, 500)},
            {"record-global",
             [](Walk& w) { w.ClickIn(SetupCategoryButton(1).x(), SetupCategoryButton(1).y()); },
             Expect::Changed, "", SetupPage},
            {"record-normal", entry(451), Expect::Changed, "", button(451)},
            {"record-motion", entry(453), Expect::Changed, "", button(453)},
            {"record-schedule", entry(454), Expect::Changed, "", button(454)},
        };
        if (family == MF_VX3020N)
            steps.push_back(
                {"record-schedule-set", [](Walk& w) { w.ClickIn(197 + 352, 83 + 407); }, Expect::None});
        if (family != MF_VX3020N)
            steps.push_back({"record-alarm", entry(452), Expect::Changed, "", button(452)});
        steps.push_back({"record-audio-event", entry(455), Expect::Changed, "", button(455)});
        steps.push_back({"record-duration", entry(456), Expect::Changed, "", button(456)});
        steps.push_back(
            {"setup-close", [](Walk& w) { w.ClickIn(w.LastWindow().width() - 25, 25); }, Expect::WindowGone});
        for (size_t i = 0; i < steps.size(); ++i) EXPECT_TRUE(w.Run(static_cast<int>(i), steps[i]));
    }
}

// The area editors as the real program shows them on a family-3 recorder whose Global page offers
// Privacy Region (record 5.0, the sub-variant, 8 channels), its camera 1 on the screen: Record > Motion >
// Region, Global > Privacy Region and Schedule > Set, each opened from its button. The two canvases show
// the recorder's moving picture; one drag on each page: the motion cells it turns on show the picture
// tinted, the privacy rectangle black, the weekly table's cells on. OK sends the record. Camera 1's
// area, mask and the dragged hours start off. The shots are kept under screens/area-editors/.
TEST(Walk, AreaEditorsOverTheLivePicture) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    const DbVersion version{5, 0};
    std::vector<std::string> sim = {"--family",   "3", "--db-version", "5.0", "--hello-byte", "14=6",
                                    "--channels", "8", "--fps",        "5",   "--db-byte",    "2=0"};
    const auto seed = [&](int offset) {
        sim.emplace_back("--db-byte");
        sim.push_back(std::to_string(offset) + "=0");
    };
    for (int i = 0; i < 99; ++i) seed(768 + i);
    for (const int edge : {4528, 4544, 4560, 4576}) seed(edge);
    for (int day = 0; day < 3; ++day)
        for (int hour = 0; hour < 4; ++hour) seed(2384 + 24 * day + hour);
    ASSERT_TRUE(w.Start("area-editors", sim));
    const auto entry = [version](UINT id) {
        return [version, id](Walk& w) {
            const QPoint p = SetupMenuEntry(kCategoryRecord, id, MF_P6000, version);
            w.ClickIn(p.x(), p.y());
        };
    };
    const auto button = [version](UINT id) {
        return SetupMenuButton(kCategoryRecord, id, MF_P6000, version);
    };
    // The page's bottom right button (Region on the Motion page, Set on the Schedule page).
    const auto pageButton = [](Walk& w) {
        w.Click(SetupPagePoint(w, 352, 407).x(), SetupPagePoint(w, 352, 407).y());
    };
    const CRect motion = ComputeMotionAreaGeometry(MF_P6000, false).canvas;
    const CRect privacy = ComputePrivacyRegionLayout(false).canvas;
    const auto motionCanvas = [motion](Walk& w) { return SetupPageRect(w, motion); };
    const auto privacyCanvas = [privacy](Walk& w) { return SetupPageRect(w, privacy); };
    // Drags in canvas coordinates: motion cells columns 0-3, rows 0-2 (36 x 36); the privacy band
    // (40, 40)-(120, 80); the weekly table Sunday 0:00 to Tuesday 3:00.
    const auto drag = [](CRect canvas, QPoint from, QPoint to) {
        return [=](Walk& w) {
            const QPoint o = SetupPagePoint(w, canvas.left, canvas.top);
            w.Drag(o + from, o + to);
        };
    };
    const CRect grid(53, 30, 53 + 350, 30 + 360);
    const auto motionTinted = [motion](Walk& w, const QImage& shot) {
        const QRect on =
            SetupPageRect(w, CRect(motion.left + 2, motion.top + 2, motion.left + 106, motion.top + 70));
        const QRect off =
            SetupPageRect(w, CRect(motion.left + 220, motion.top + 150, motion.right - 2, motion.bottom - 2));
        return ShareOf(shot, on, UntintedPixel) < 0.02 && ShareOf(shot, off, UntintedPixel) > 0.02;
    };
    const auto privacyMasked = [privacy](Walk& w, const QImage& shot) {
        const QRect band = SetupPageRect(
            w, CRect(privacy.left + 40, privacy.top + 40, privacy.left + 120, privacy.top + 80));
        return ShareOf(shot, band, [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 30; }) > 0.98;
    };
    const auto shows = [](const char* name, std::function<void(Walk&)> act,
                          std::function<bool(Walk&, const QImage&)> check) {
        return Step{name, std::move(act), Expect::Shows, "",    nullptr,         0,
                    {},   nullptr,        nullptr,       false, std::move(check)};
    };
    const std::vector<Step> steps = {
        {"start", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        {"menu", [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); }, Expect::Window, "", nullptr, 0,
         QSize(150, 200)},
        {"setup-window", OpenSetupAnsweringItsPassword, Expect::Window, "", nullptr, 0, QSize(600, 500)},
        {"record-global", [](Walk& w) { w.ClickIn(SetupCategoryButton(1).x(), SetupCategoryButton(1).y()); },
         Expect::Changed, "", SetupPage},
        {"record-motion", entry(453), Expect::Changed, "", button(453)},
        {"motion-area", pageButton, Expect::Changed, "", SetupPage},
        {"motion-area-live", nullptr, Expect::Changed, "", motionCanvas},
        shows("motion-area-drag", drag(motion, {10, 10}, {120, 90}), motionTinted),
        {"record-global-again", entry(450), Expect::Changed, "", SetupPage},
        {"privacy-region",
         [](Walk& w) { w.Click(SetupPagePoint(w, 321, 379).x(), SetupPagePoint(w, 321, 379).y()); },
         Expect::Changed, "", SetupPage},
        {"privacy-region-live", nullptr, Expect::Changed, "", privacyCanvas},
        shows("privacy-region-drag", drag(privacy, {40, 40}, {120, 80}), privacyMasked),
        {"record-schedule", entry(454), Expect::Changed, "", button(454)},
        {"schedule-table", pageButton, Expect::Changed, "", SetupPage},
        {"schedule-table-drag", drag(grid, {5, 3}, {125, 50}), Expect::Changed, "",
         [grid](Walk& w) {
             return SetupPageRect(w, CRect(grid.left, grid.top, grid.left + 150, grid.top + 60));
         }},
        {"setup-ok", [](Walk& w) { w.ClickIn(448, 527); }, Expect::SimLog, "DB_UPDATE_REQ", nullptr, 0},
        {"setup-gone", nullptr, Expect::WindowGone},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), steps[i]);
        EXPECT_TRUE(r);
        if (!r) break;  // each step needs the one before
    }
}

namespace {

// ---- a download played back from the local search window ----

// The sets a family-3 recorder's download writes (the local model "H264"), in the walk's home.
fs::path P6000Downloads(Walk& w) {
    return w.Home() / "Zelkom" / "Download" / "P6000";
}
// The sets of the folder whose summary holds their times: the earliest start and latest end (the .idx's
// words at 64 + 24 and 64 + 28, as stored).
struct DownloadedSet {
    std::string name;
    std::uint32_t start = 0, end = 0;
};
std::vector<DownloadedSet> TimedSets(const fs::path& folder) {
    std::vector<DownloadedSet> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".idx") continue;
        std::ifstream in(it->path(), std::ios::binary);
        unsigned char b[96] = {};
        if (!in.read(reinterpret_cast<char*>(b), sizeof b)) continue;
        const auto word = [&](int at) {
            return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                   std::uint32_t(b[at + 3]) << 24;
        };
        if (word(88) != 0 && word(92) >= word(88))
            out.push_back({it->path().stem().string(), word(88), word(92)});
    }
    return out;
}
int IdxFiles(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".idx";
    return n;
}

// The model box's search form (516 x 258): the "H264" radio (family 3), second on the right.
constexpr QSize kModelBoxSize(516, 258);
constexpr QPoint kModelH264Radio(266 + 8, 84 + 8);
// The local search window (618 x 546): the search menu's File List, fifth of its buttons (at 14, 74,
// 40 px apart), the content page at (197, 83), its list at (2, 2) 399 x 390 and Play at (304, 396).
constexpr QSize kLocalSearchSize(618, 546);
constexpr QPoint kLocalFileListButton(14 + 2 + 85, 74 + 1 + 40 * 4 + 17);
constexpr QRect kLocalFileRows(197 + 2, 83 + 2, 399, 360);  // clear of the list's scroll bar
constexpr QPoint kLocalFilePlay(197 + 304 + 48, 83 + 396 + 11);

// The file list's text (0x783C3C on the rows' light ground): the pixel rows of the list holding some,
// gathered in lines of text.
bool ListInk(QRgb p) {
    return std::abs(qRed(p) - 0x3C) <= 48 && std::abs(qGreen(p) - 0x3C) <= 48 &&
           std::abs(qBlue(p) - 0x78) <= 48;
}
std::vector<std::pair<int, int>> InkLines(const QImage& shot, const QRect& rc) {
    std::vector<std::pair<int, int>> lines;
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        int ink = 0;
        for (int x = rc.left(); x <= rc.right(); ++x) ink += ListInk(shot.pixel(x, y));
        if (ink < 2) continue;
        if (!lines.empty() && lines.back().second >= y - 2)
            lines.back().second = y;
        else
            lines.emplace_back(y, y);
    }
    return lines;
}

// Tile t (channel t + 1) of panel 1's screen: the view's first quarter, split in four for four channels.
QRect PanelOneTile(int t) {
    const QRect screen = Q(ComputeScreenArea(kW, kH).quadrant[0]);
    return QRect(screen.left() + screen.width() * (t % 2) / 2 + 4,
                 screen.top() + screen.height() * (t / 2) / 2 + 4, screen.width() / 2 - 8,
                 screen.height() / 2 - 8);
}
// The tiles of panel 1's screen holding a picture: many colours, where an idle tile shows few.
std::set<int> PanelOnePictures(const QImage& shot) {
    std::set<int> out;
    for (int t = 0; t < 4; ++t) {
        const QRect tile = PanelOneTile(t);
        std::set<QRgb> colours;
        for (int y = tile.top(); y <= tile.bottom(); y += 2)
            for (int x = tile.left(); x <= tile.right(); x += 2) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        if (colours.size() >= 150) out.insert(t);
    }
    return out;
}

}  // namespace

// A download and its play as the real program does them: on a recorder of half an hour that holds a few
// minutes of one day, the remote panel's Backup menu, Calendar, the day, Calculate and Backup with the
// name box, the set on disk under ~/Zelkom/Download; then, in Multi mode, the panel's Play with no player
// yet: the model box, "H264" and OK, the local search window, its File List with one row for the set,
// that row and Play, the window gone and the set's pictures on a tile of the panel's screen, moving on
// between two shots; Stop, and Play asking the model again; then, with live video on the screen, Play
// stopping it before the box asks. The shots are kept under screens/download/.
TEST(Walk, ADownloadFromTheRemotePanel) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // 2023-11-15, ten minutes into the day: seed 5 records channels 2 and 3 for a few minutes of it. The
    // test makes the recorder's store from the same options: the set's first second is the store's, and
    // the channels recording then are the ones a play from the set's start shows.
    SimStoreConfig recorder;
    recorder.channels = 4;
    recorder.days = 1;
    recorder.seed = 5;
    recorder.now = 1700007000;
    const std::vector<SimSpan> spans = CSimStore(recorder).Spans(recorder.now);
    ASSERT_FALSE(spans.empty());
    std::uint32_t first = spans[0].start;
    for (const SimSpan& sp : spans) first = std::min(first, sp.start);
    std::set<int> recordingFirst;
    for (const SimSpan& sp : spans)
        if (sp.start <= first && first < sp.end) recordingFirst.insert(sp.channel);
    ASSERT_LT(recordingFirst.size(), 4u) << "the play needs a channel without pictures too";
    ASSERT_TRUE(w.Start("download", {"--channels", std::to_string(recorder.channels), "--fps", "2", "--days",
                                     std::to_string(recorder.days), "--now", std::to_string(recorder.now),
                                     "--seed", std::to_string(recorder.seed)}));
    const auto panelAt = [](int x, int y) { return [x, y](Walk& w) { w.ClickIn(x, y); }; };
    // The panel's page area, from the panel's top left.
    const auto page = [](Walk& w) { return QRect(w.In(197, 83), QSize(403, 417)); };
    // November 2023 begins on a Wednesday: the 15th is the calendar's third row, fourth column.
    const CRect day = CalendarDayRect(3, 14);
    std::vector<Step> steps = {
        {"start", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        {"menu", [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); }, Expect::Window, "", nullptr, 0,
         QSize(150, 200)},
        {"panel", [](Walk& w) { w.ClickIn(MenuEntry(2).x(), MenuEntry(2).y()); }, Expect::Window, "", nullptr,
         0, QSize(600, 500)},
        {"panel-painted", WaitPainted, Expect::None},
        {"backup-menu", panelAt(128, 33), Expect::Changed, "",
         [](Walk& w) { return QRect(w.In(93, 1), QSize(71, 65)); }},
        {"backup-calendar", panelAt(14 + 87, 74 + 98), Expect::SimLog, "TRANS_INFO_MONTH_REQ", nullptr, 0},
        {"backup-calendar-shown", nullptr, Expect::Changed, "", page, 0, {}, nullptr, nullptr, true},
        {"backup-day", panelAt(197 + day.CenterPoint().x, 83 + day.CenterPoint().y), Expect::SimLog,
         "TRANS_INFO_DAY_REQ", nullptr, 0},
        {"backup-time-range", nullptr, Expect::Changed, "", page, 0, {}, nullptr, nullptr, true},
        {"backup-calculate", panelAt(197 + 50, 83 + 407), Expect::SimLog, "TRANS_ON_REQ", nullptr, 0},
        {"backup-size",
         nullptr,
         Expect::Changed,
         "",
         [](Walk& w) { return QRect(w.In(197 + 103, 83 + 400), QSize(97, 14)); },
         0,
         {},
         nullptr,
         nullptr,
         true},
        {"backup-start", panelAt(197 + 352, 83 + 407), Expect::Window, "", nullptr, 0, QSize(300, 60)},
        {"backup-name", TypeNameAndReturn, Expect::SimLog, "TRANS_DATA_REQ", nullptr, 0},
        {"backup-set", nullptr, Expect::File, "Zelkom/Download"},
    };
    const auto shows = [](const char* name, std::function<void(Walk&)> act,
                          std::function<bool(Walk&, const QImage&)> check) {
        return Step{name, std::move(act), Expect::Shows, "",    nullptr,         0,
                    {},   nullptr,        nullptr,       false, std::move(check)};
    };
    std::vector<std::pair<int, int>> rows;
    std::string listSaw;
    std::string playSaw;
    QRect tile;
    QImage playing;
    const std::vector<Step> play = {
        // The recorder's TRANS_ON_DONE: the program turns the transfer off, then closes the set, which
        // holds its first and last second.
        {"backup-done", nullptr, Expect::SimLog, "TRANS_OFF_REQ", nullptr, 0},
        shows("backup-closed", nullptr,
              [](Walk& w, const QImage&) {
                  const int n = IdxFiles(P6000Downloads(w));
                  return n > 0 && static_cast<int>(TimedSets(P6000Downloads(w)).size()) == n;
              }),
        {"multi", [](Walk& w) { w.Click(Top(IDC_TOP_MULTI)); }, Expect::Changed, "", Screens},
        // Panel 1's Play with no player on its screen asks which recorder the files are from.
        {"play", [](Walk& w) { w.Click(ScreenButton(IDC_PLAY_FIRST + 2)); }, Expect::Window, "", nullptr, 0,
         kModelBoxSize},
        {"model-h264", [](Walk& w) { w.ClickIn(kModelH264Radio.x(), kModelH264Radio.y()); }, Expect::Changed,
         "", [](Walk& w) { return QRect(w.In(266, 84), QSize(16, 16)); }},
        {"model-ok", [](Walk& w) { w.ClickIn(w.LastWindow().width() - 177, w.LastWindow().height() - 16); },
         Expect::Window, "", nullptr, 0, kLocalSearchSize},
        // File List: a line of text for each set of the folder.
        shows(
            "file-list", [](Walk& w) { w.ClickIn(kLocalFileListButton.x(), kLocalFileListButton.y()); },
            [&](Walk& w, const QImage& shot) {
                const QRect list = kLocalFileRows.translated(w.LastWindow().topLeft());
                rows = InkLines(shot, list);
                const int sets = IdxFiles(P6000Downloads(w));
                listSaw =
                    std::to_string(rows.size()) + " lines of text for " + std::to_string(sets) + " sets";
                if (rows.empty() || static_cast<int>(rows.size()) != sets) return false;
                // Each line has its name, start and end: text in each of the three columns (200, 145
                // and the rest of the 399).
                for (const auto& [from, to] : {std::pair{0, 200}, std::pair{200, 345}, std::pair{345, 399}})
                    for (const auto& [top, bottom] : rows)
                        if (InkLines(shot, QRect(list.left() + from, top, to - from, bottom - top + 1))
                                .empty()) {
                            listSaw += "; a line without text at x " + std::to_string(from);
                            return false;
                        }
                return true;
            }),
        {"file-row",
         [&](Walk& w) { w.Click(w.LastWindow().left() + 197 + 100, (rows[0].first + rows[0].second) / 2); },
         Expect::Changed, "",
         [&](Walk& w) {
             return QRect(w.LastWindow().left() + 199, rows[0].first - 2, 399,
                          rows[0].second - rows[0].first + 5);
         }},
        {"file-play", [](Walk& w) { w.ClickIn(kLocalFilePlay.x(), kLocalFilePlay.y()); }, Expect::WindowGone},
        // The play from the set's start: pictures in the tiles of the channels recording then, and only
        // there; then one of them moved on.
        shows("play-shows", nullptr,
              [&](Walk&, const QImage& shot) {
                  const std::set<int> shown = PanelOnePictures(shot);
                  const auto names = [](const std::set<int>& tiles) {
                      std::string t;
                      for (int i : tiles) t += " " + std::to_string(i + 1);
                      return t.empty() ? std::string(" none") : t;
                  };
                  playSaw = "pictures in tiles" + names(shown) + ", want" + names(recordingFirst);
                  if (shown != recordingFirst) return false;
                  tile = PanelOneTile(*shown.begin());
                  playing = shot;
                  return true;
              }),
        shows("play-moves", nullptr,
              [&](Walk&, const QImage& shot) { return Changed(playing, shot, tile) > 0.05; }),
        // Stop leaves the screen idle and no player behind: Play asks the model again, and Cancel goes.
        shows(
            "play-stop", [](Walk& w) { w.Click(ScreenButton(IDC_PLAY_FIRST + 5)); },
            [](Walk&, const QImage& shot) { return PanelOnePictures(shot).empty(); }),
        {"play-again", [](Walk& w) { w.Click(ScreenButton(IDC_PLAY_FIRST + 2)); }, Expect::Window, "",
         nullptr, 0, kModelBoxSize},
        {"model-cancel",
         [](Walk& w) { w.ClickIn(w.LastWindow().width() - 70, w.LastWindow().height() - 16); },
         Expect::WindowGone},
        {"model-box-gone",
         nullptr,
         Expect::Changed,
         "",
         [](Walk& w) { return w.LastWindow(); },
         0,
         {},
         nullptr,
         nullptr,
         true},
        // A screen showing live video gives it up before the box asks.
        {"live-menu", [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); }, Expect::Window, "",
         nullptr, 0, QSize(150, 200)},
        {"live-on", [](Walk& w) { w.ClickIn(MenuEntry(1).x(), MenuEntry(1).y()); }, Expect::SimLog,
         " code 16 ", nullptr, 0},
        shows("live-shows", nullptr,
              [](Walk&, const QImage& shot) { return !PanelOnePictures(shot).empty(); }),
        {"live-play", [](Walk& w) { w.Click(ScreenButton(IDC_PLAY_FIRST + 2)); }, Expect::SimLog, "LIVE_STOP",
         nullptr, 0},
        {"live-model-box", nullptr, Expect::Window, "", nullptr, 0, kModelBoxSize},
        {"live-model-cancel",
         [](Walk& w) { w.ClickIn(w.LastWindow().width() - 70, w.LastWindow().height() - 16); },
         Expect::WindowGone},
    };
    steps.insert(steps.end(), play.begin(), play.end());
    for (size_t i = 0; i < steps.size(); ++i) {
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), steps[i]);
        EXPECT_TRUE(r) << (steps[i].name == std::string("file-list")    ? listSaw
                           : steps[i].name == std::string("play-shows") ? playSaw
                                                                        : std::string());
        if (!r) break;  // each step needs the one before
    }
    // The set the list played from begins at the recorder's first recorded second.
    const std::vector<DownloadedSet> sets = TimedSets(P6000Downloads(w));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].start, first);
}

namespace {

// ---- the remote panel's search pages ----

// The remote panel (618 x 546, centred over the main window) and its parts, from its top-left corner.
std::optional<QRect> RemotePanel(Walk& w) {
    for (const auto& win : w.Windows())
        if (win.rect.width() == 618 && win.rect.height() == 546) return win.rect;
    return std::nullopt;
}
QPoint PanelPoint(Walk& w, int x, int y) {
    const auto p = RemotePanel(w);
    return (p ? p->topLeft() : QPoint(203, 111)) + QPoint(x, y);
}
void ClickPanel(Walk& w, int x, int y) {
    const QPoint p = PanelPoint(w, x, y);
    w.Click(p.x(), p.y());
}
// The Search menu's buttons (0 Date/Time, 1 Event, 2 Calendar, 3 Select Channel): the menu page stands at
// (14, 74), its 170 x 35 buttons 40 px apart, Select Channel at the page's foot.
std::function<void(Walk&)> SearchMenuButton(int i) {
    return [i](Walk& w) { ClickPanel(w, 14 + 2 + 85, 74 + (i == 3 ? 395 : 1 + 40 * i) + 17); };
}
// The work page at (197, 83), 403 x 417; points of it from its top-left corner.
QPoint PanelPagePoint(Walk& w, int x, int y) {
    return PanelPoint(w, 197 + x, 83 + y);
}
QRect PanelPageArea(Walk& w) {
    return QRect(PanelPagePoint(w, 0, 0), QSize(403, 417));
}

int ColoursIn(const QImage& shot, const QRect& rc) {
    const QRect r = rc.intersected(shot.rect());
    std::set<QRgb> colours;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    return static_cast<int>(colours.size());
}

// The search steps' recorder: dvrsim makes its store from these options, and so does the test.
constexpr std::uint32_t kSearchNow = 1772712000;  // 2026-03-05 12:00:00
constexpr int kSearchDays = 10, kSearchChannels = 4, kSearchFamily = 3;
constexpr std::uint32_t kSearchSeed = 5;
constexpr std::uint32_t kDaySeconds = 86400;

SimStoreConfig SearchStoreConfig() {
    SimStoreConfig c;
    c.family = kSearchFamily;
    c.channels = kSearchChannels;
    c.days = kSearchDays;
    c.seed = kSearchSeed;
    c.now = kSearchNow;
    return c;
}

std::tm UtcFields(std::uint32_t t) {
    const std::time_t tt = t;
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return tm;
}

// The strip colours of the kind indexes (Normal, Alarm, Motion, Schedule, Audio, Duration).
const QRgb kStripColour[6] = {qRgb(51, 110, 202), qRgb(225, 94, 39),  qRgb(77, 143, 23),
                              qRgb(214, 174, 26), qRgb(167, 16, 158), qRgb(215, 22, 66)};
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
bool AnyStripColour(QRgb p) {
    return std::any_of(std::begin(kStripColour), std::end(kStripColour),
                       [p](QRgb c) { return Near(p, c, 30); });
}

// What the day's bar must show of one channel: its spans, and its events with the kind index each
// draws with on a P6000 (the lowest kind bit; Alarm or Motion with the channel's second flag as Normal).
struct DayRow {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    struct Event {
        std::uint32_t start, end;
        int index;
    };
    std::vector<Event> events;
};
std::vector<DayRow> DayRows(const CSimStore& store, std::uint32_t dayStart) {
    std::vector<DayRow> rows(kSearchChannels);
    const std::uint32_t dayEnd = dayStart + kDaySeconds;
    for (const SimSpan& s : store.Spans(kSearchNow))
        if (s.channel < kSearchChannels && s.end > dayStart && s.start < dayEnd)
            rows[s.channel].spans.emplace_back(std::max(s.start, dayStart), std::min(s.end, dayEnd));
    for (const SimEvent& e : store.Events()) {
        if (e.channel >= kSearchChannels || e.end <= dayStart || e.start >= dayEnd) continue;
        const int bit = e.kind == 1 ? 1 : e.kind == 2 ? 2 : e.kind == 4 ? 4 : 3;
        const int index = (e.kind == 1 || e.kind == 2) && CSimStore::SecondFlag(kSearchFamily, e) ? 0 : bit;
        rows[e.channel].events.push_back({std::max(e.start, dayStart), std::min(e.end, dayEnd), index});
    }
    return rows;
}

// Pixel x of the whole-day bar (288 px from x 113, 300 s each; the first two under the cursor) against what
// the store holds at its seconds: clear of every record (with a pixel's margin) it shows no strip colour,
// inside a span with no event near it the Normal colour, inside one event alone that event's colour. Returns
// the pixels that disagree, and counts the pixels judged.
int TimeLineMismatches(const QImage& shot, QPoint barOrigin, const std::vector<DayRow>& rows,
                       std::uint32_t dayStart, int* judged, std::string* first) {
    int bad = 0;
    *judged = 0;
    for (int c = 0; c < static_cast<int>(rows.size()); ++c) {
        const DayRow& r = rows[c];
        // The bar's last pixel is left out: a record clipped to the day's last second may end short of it.
        for (int x = 115; x < 400; ++x) {
            const std::uint32_t a = dayStart + static_cast<std::uint32_t>(x - 113) * 300, b = a + 300;
            const auto overlaps = [&](std::uint32_t s, std::uint32_t e) {
                return s < b + 300 && e + 300 > a;
            };
            bool spanNear = false, spanFull = false;
            for (const auto& [s, e] : r.spans) {
                spanNear |= overlaps(s, e);
                spanFull |= s <= a && e >= b;
            }
            std::vector<const DayRow::Event*> near;
            for (const DayRow::Event& e : r.events)
                if (overlaps(e.start, e.end)) near.push_back(&e);
            int want = -2;  // -2 not judged, -1 no strip
            if (!spanNear && near.empty())
                want = -1;
            else if (spanFull && near.empty())
                want = 0;
            else if (near.size() == 1 && near[0]->start + 300 <= a && near[0]->end >= b + 300)
                want = near[0]->index;
            if (want == -2) continue;
            ++*judged;
            const QRgb p = shot.pixel(barOrigin.x() + x, barOrigin.y() + 80 + 18 * c);
            const bool ok = want < 0 ? !AnyStripColour(p) : Near(p, kStripColour[want], 30);
            if (!ok && bad++ == 0)
                *first = "channel " + std::to_string(c + 1) + " x " + std::to_string(x) + ": want " +
                         std::to_string(want) + ", shows " + QColor(p).name().toStdString();
        }
    }
    return bad;
}

// The payload (hex) of the last line of the log with `text`.
std::string LastPayload(const fs::path& log, const std::string& text) {
    std::ifstream in(log);
    std::string found;
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) found = line.substr(line.rfind(' ') + 1);
    return found;
}
std::string Hex32(std::uint32_t v) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// A tile of the Multi screens (a quarter of one of the four screens a view shows, where a recorder of
// four channels draws one) holding a picture: many colours, where an idle screen shows few. Empty when none.
QRect VideoTile(const QImage& shot) {
    for (int q = 0; q < 4; ++q) {
        const QRect screen = Q(ComputeScreenArea(kW, kH).quadrant[q]);
        for (int t = 0; t < 4; ++t) {
            const QRect tile(screen.left() + screen.width() * (t % 2) / 2 + 4,
                             screen.top() + screen.height() * (t / 2) / 2 + 4, screen.width() / 2 - 8,
                             screen.height() / 2 - 8);
            if (ColoursIn(shot, tile) >= 150) return tile;
        }
    }
    return {};
}

}  // namespace

// Remote Search on the real program, its recorder's live video off in Multi mode: the Date/Time, Event and
// Select Channel pages, the calendar, whose marked days are the store's recorded days of the month it
// opens on, a day's time line, whose strips per channel row are the store's spans and events of that day,
// and a play from a second picked on the bar: the request's bytes as laid down for it, the panel gone, and
// two shots of the play's screen that differ where its pictures are. The shots are kept under
// screens/remote-search/.
TEST(Walk, RemoteSearchPagesAndATimeLinePlay) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    const CSimStore store(SearchStoreConfig());
    // The calendar opens on the latest month with recordings; the days of it that hold any.
    std::set<int> recorded;  // year * 10000 + month index * 100 + day index
    for (const SimSpan& s : store.Spans(kSearchNow))
        for (std::uint32_t t = s.start - s.start % kDaySeconds; t < s.end; t += kDaySeconds) {
            const std::tm tm = UtcFields(t);
            recorded.insert((tm.tm_year + 1900) * 10000 + tm.tm_mon * 100 + tm.tm_mday - 1);
        }
    ASSERT_FALSE(recorded.empty());
    const int year = *recorded.rbegin() / 10000, month = *recorded.rbegin() / 100 % 100;
    std::set<int> marked;
    for (int key : recorded)
        if (key / 100 == year * 100 + month) marked.insert(key % 100);
    std::tm first{};
    first.tm_year = year - 1900;
    first.tm_mon = month;
    first.tm_mday = 1;
    const std::uint32_t monthStart = static_cast<std::uint32_t>(timegm(&first));
    const int firstWeekday = UtcFields(monthStart).tm_wday;
    int monthDays = 0;
    while (UtcFields(monthStart + monthDays * kDaySeconds).tm_mon == month) ++monthDays;
    ASSERT_LT(static_cast<int>(marked.size()), monthDays) << "the month needs days without recordings too";

    // The day to open: the one of that month with channel 1's longest span inside it (not today's, which
    // is still recording), and a second in the middle of that span to play from.
    int day = -1;
    std::uint32_t pick = 0, longest = 0;
    for (int d : marked) {
        const std::uint32_t from = monthStart + d * kDaySeconds;
        if (from + kDaySeconds > kSearchNow) continue;
        const std::vector<DayRow> dayRows = DayRows(store, from);
        for (const auto& [s, e] : dayRows[0].spans)
            if (e - s > longest) {
                longest = e - s;
                day = d;
                pick = s + (e - s) / 2;
            }
    }
    ASSERT_GE(day, 0);
    ASSERT_GE(longest, 3600u) << "channel 1 needs an hour's span to play from";
    const std::uint32_t dayStart = monthStart + day * kDaySeconds;
    const std::vector<DayRow> rows = DayRows(store, dayStart);
    const int pickX = 113 + static_cast<int>((pick - dayStart) / 300);
    // The time search plays from a day's first second (the page's time as it opens): the latest day
    // before the store's last at whose midnight one of the four channels records.
    std::uint32_t midnight = 0;
    for (std::uint32_t t = kSearchNow - kSearchNow % kDaySeconds - kDaySeconds;
         !midnight && t + kSearchDays * kDaySeconds > kSearchNow; t -= kDaySeconds)
        for (const SimSpan& s : store.Spans(kSearchNow))
            if (s.channel < kSearchChannels && s.start <= t && t < s.end) midnight = t;
    ASSERT_GT(midnight, 0u) << "a span across a midnight";
    const std::tm searchDay = UtcFields(midnight);
    // The page counts its fields as wall-clock seconds (as if UTC); its end stays at its default, the
    // last second of 2037.
    std::tm startFields = searchDay, endFields{};
    endFields.tm_year = 2037 - 1900;
    endFields.tm_mon = 11;
    endFields.tm_mday = 31;
    endFields.tm_hour = 23;
    endFields.tm_min = 59;
    endFields.tm_sec = 59;
    const std::uint32_t searchStart = static_cast<std::uint32_t>(timegm(&startFields));
    const std::uint32_t searchEnd = static_cast<std::uint32_t>(timegm(&endFields));
    // The page opens on the PC's date; today has no recordings: the store ends long before it.
    const std::time_t nowSeconds = std::time(nullptr);
    std::tm todayFields{};
    localtime_r(&nowSeconds, &todayFields);
    todayFields.tm_hour = todayFields.tm_min = todayFields.tm_sec = 0;
    const std::uint32_t today = static_cast<std::uint32_t>(timegm(&todayFields));
    ASSERT_GT(today, kSearchNow);
    // The date parts stand in the order of the program's date format, which a fresh home takes from the
    // locale.
    const int dateFormat = DateFormatForLangId(GetUserDefaultLangID());
    const auto partX = [dateFormat](DatePart part) {
        int k = 0;
        while (k < 2 && DatePartAt(dateFormat, k) != part) ++k;
        return 175 + 75 * k;
    };

    ASSERT_TRUE(w.Start("remote-search",
                        {"--channels", std::to_string(kSearchChannels), "--fps", "5", "--family",
                         std::to_string(kSearchFamily), "--days", std::to_string(kSearchDays), "--seed",
                         std::to_string(kSearchSeed), "--now", std::to_string(kSearchNow)}));

    const auto siteMenu = [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); };
    const auto entry = [](int i) { return [i](Walk& w) { w.ClickIn(MenuEntry(i).x(), MenuEntry(i).y()); }; };
    const auto shows = [](const char* name, std::function<void(Walk&)> act,
                          std::function<bool(Walk&, const QImage&)> check) {
        return Step{name, std::move(act), Expect::Shows, "",    nullptr,         0,
                    {},   nullptr,        nullptr,       false, std::move(check)};
    };
    // The calendar: every day of the month laid out, the recorded ones in one look, the others in another;
    // the other months with recordings enabled, in a look of their own, the months without disabled (four
    // points inside each day, clear of its text and marks; the top two of a month, whose name is wider).
    std::set<int> months;
    for (int key : recorded)
        if (key / 10000 == year && key / 100 % 100 != month) months.insert(key / 100 % 100);
    ASSERT_FALSE(months.empty()) << "the recordings need another month of the year";
    std::string calendarSaw;
    const auto calendarShows = [&](Walk& w, const QImage& shot) {
        const QPoint page = PanelPagePoint(w, 0, 0);
        const auto lookOf = [&](const CRect& r, bool bottom) {
            std::vector<QRgb> look;
            for (int k = 0; k < (bottom ? 4 : 2); ++k) {
                const QPoint o(k % 2 ? r.Width() - 4 : 3, k / 2 ? r.Height() - 4 : 3);
                look.push_back(shot.pixel(page + QPoint(r.left + o.x(), r.top + o.y())) & 0xFFFFFF);
            }
            return look;
        };
        std::set<std::vector<QRgb>> on, off, monthOn, monthOff;
        for (int j = 0; j < monthDays; ++j)
            (marked.count(j) ? on : off).insert(lookOf(CalendarDayRect(firstWeekday, j), true));
        for (int m = 0; m < 12; ++m)
            if (m != month)
                (months.count(m) ? monthOn : monthOff).insert(lookOf(CalendarMonthRect(m), false));
        calendarSaw = std::to_string(on.size()) + " looks of recorded days, " + std::to_string(off.size()) +
                      " of the others; " + std::to_string(monthOn.size()) + " of months with recordings, " +
                      std::to_string(monthOff.size()) + " of the others";
        return on.size() == 1 && off.size() == 1 && *on.begin() != *off.begin() && monthOn.size() == 1 &&
               monthOff.size() == 1 && *monthOn.begin() != *monthOff.begin();
    };
    std::string timeLineSaw;
    const auto timeLineShows = [&](Walk& w, const QImage& shot) {
        int judged = 0;
        std::string firstBad;
        const int bad = TimeLineMismatches(shot, PanelPagePoint(w, 0, 0), rows, dayStart, &judged, &firstBad);
        timeLineSaw = std::to_string(bad) + " of " + std::to_string(judged) + " pixels wrong; " + firstBad;
        return judged > 500 && bad == 0;
    };
    QRect tile;
    QImage playing;
    int reopenedAt = 0;
    QImage lineShot;  // the time line before the pick moved its cursor
    // A start date part's popup, from its label on the Date/Time page (the recorder takes an end, so
    // the page shows a start and an end; x of the label's middle), and a pick in a popup of four
    // columns `width` wide (21 px rows).
    const auto popup = [](const char* name, int x, QSize size) {
        return Step{name,
                    [x](Walk& w) {
                        const QPoint p = PanelPagePoint(w, x, 37);
                        w.Click(p.x(), p.y());
                    },
                    Expect::Window,
                    "",
                    nullptr,
                    0,
                    size};
    };
    const auto fourColumnPick = [](int index, int width) {
        const int column = (width - 13) / 4;
        return [=](Walk& w) {
            w.ClickIn((column + 1) * (index % 4) + 13 + (column - 16) / 2, 21 * (index / 4) + 16);
        };
    };
    const std::vector<Step> steps = {
        {"start", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        {"multi", [](Walk& w) { w.Click(Top(IDC_TOP_MULTI)); }, Expect::Changed, "", Screens},
        {"menu", siteMenu, Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"live-off", entry(1), Expect::SimLog, "LIVE_STOP", nullptr, 0},
        {"menu-again", siteMenu, Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"panel", entry(2), Expect::Window, "", nullptr, 0, QSize(600, 500)},
        // The panel opens on Search's Date/Time page.
        shows("date-time", nullptr,
              [](Walk& w, const QImage& shot) { return ColoursIn(shot, PanelPageArea(w)) >= 12; }),
        {"event", SearchMenuButton(1), Expect::Changed, "", PanelPageArea},
        {"select-channel", SearchMenuButton(3), Expect::Changed, "", PanelPageArea},
        shows("calendar", SearchMenuButton(2), calendarShows),
        {"calendar-day",
         [&](Walk& w) {
             const CRect r = CalendarDayRect(firstWeekday, day);
             const QPoint p = PanelPagePoint(w, r.CenterPoint().x, r.CenterPoint().y);
             w.Click(p.x(), p.y());
         },
         Expect::SimLog, " code 263 ", nullptr, 0},
        shows("time-line", nullptr,
              [&](Walk& w, const QImage& shot) {
                  lineShot = shot;
                  return timeLineShows(w, shot);
              }),
        // A click on channel 1's row picks the second under it: the cursor moves there.
        {"time-line-pick",
         [&](Walk& w) {
             const QPoint p = PanelPagePoint(w, pickX, 80);
             w.Click(p.x(), p.y());
         },
         Expect::Changed, "", [](Walk& w) { return QRect(PanelPagePoint(w, 113, 70), QSize(289, 289)); }},
        {"time-line-play", [](Walk& w) { ClickPanel(w, 197 + 352, 83 + 407); }, Expect::SimLog, " code 51 ",
         nullptr, 0},
        {"panel-closed", nullptr, Expect::WindowGone},
        // The play's picture on a tile of the screens, then the same tile again later, moved on.
        shows("play-shows", nullptr,
              [&](Walk&, const QImage& shot) {
                  tile = VideoTile(shot);
                  playing = shot;
                  return !tile.isEmpty();
              }),
        shows("play-moves", nullptr,
              [&](Walk&, const QImage& shot) { return Changed(playing, shot, tile) > 0.05; }),
        // Opened again while it plays, the panel shows that day's time line from what it kept, asking
        // the recorder for nothing.
        {"menu-reopen",
         [&](Walk& w) {
             reopenedAt = CountLines(w.SimLog(0), "");
             siteMenu(w);
         },
         Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"panel-reopened", entry(2), Expect::Window, "", nullptr, 0, QSize(600, 500)},
        shows("time-line-kept", nullptr,
              [&](Walk& w, const QImage& shot) {
                  // The cursor stands at the play's second now: its columns as they were before.
                  QImage kept = shot;
                  const QPoint page = PanelPagePoint(w, 0, 0);
                  for (int x = pickX - 3; x <= pickX + 3; ++x)
                      for (int y = 60; y < 380; ++y)
                          kept.setPixel(page + QPoint(x, y), lineShot.pixel(page + QPoint(x, y)));
                  return timeLineShows(w, kept) && CountLines(w.SimLog(0), " code 260 ", reopenedAt) == 0 &&
                         CountLines(w.SimLog(0), " code 263 ", reopenedAt) == 0;
              }),
        // The Date/Time page's start set through its popups (year, month, day; the time stays
        // 00:00:00), then its Play.
        {"date-time-again", SearchMenuButton(0), Expect::Changed, "", PanelPageArea},
        popup("year-list", partX(DatePart::Year), QSize(200, 200)),
        {"year-pick", fourColumnPick(searchDay.tm_year + 1900 - 2000, 210), Expect::WindowGone},
        popup("month-list", partX(DatePart::Month), QSize(40, 240)),
        {"month-pick", [&](Walk& w) { w.ClickIn(27, 16 + 21 * searchDay.tm_mon); }, Expect::WindowGone},
        popup("day-list", partX(DatePart::Day), QSize(170, 100)),
        {"day-pick", fourColumnPick(searchDay.tm_mday - 1, 180), Expect::WindowGone},
        {"time-search-play", [](Walk& w) { ClickPanel(w, 197 + 352, 83 + 407); }, Expect::SimLog, " code 51 ",
         nullptr, 0},
        {"time-search-panel-closed", nullptr, Expect::WindowGone},
        shows("time-search-shows", nullptr,
              [&](Walk&, const QImage& shot) {
                  tile = VideoTile(shot);
                  playing = shot;
                  return !tile.isEmpty();
              }),
        shows("time-search-moves", nullptr,
              [&](Walk&, const QImage& shot) { return Changed(playing, shot, tile) > 0.05; }),
        // Opened again, the panel shows a new Date/Time page on today, long after the recordings: its Play
        // is refused for want of data, and the box asks to retry (two lines, OK and Cancel); OK opens the
        // panel again.
        {"menu-gap", siteMenu, Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"panel-gap", entry(2), Expect::Window, "", nullptr, 0, QSize(600, 500)},
        {"gap-play", [](Walk& w) { ClickPanel(w, 197 + 352, 83 + 407); }, Expect::Window, "", nullptr, 0,
         QSize(300, 120)},
        shows("no-data-retry", nullptr,
              [](Walk& w, const QImage& shot) {
                  const auto at = [&](int x, int y, int width, int height) {
                      return ColoursIn(shot, QRect(w.In(x, y), QSize(width, height)));
                  };
                  // Text on the first two line rows, the third as bare as the box's ground.
                  const int blank = at(60, 68, 190, 20);
                  return at(60, 22, 190, 20) > blank + 2 && at(60, 45, 190, 20) > blank + 2 &&
                         at(55, 106, 90, 20) >= 3 && at(163, 106, 90, 20) >= 3;
              }),
        {"retry", [](Walk& w) { w.ClickIn(100, 116); }, Expect::Window, "", nullptr, 0, QSize(600, 500)},
        {"retry-close", CloseRemotePanel, Expect::WindowGone},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), steps[i]);
        if (steps[i].knownFault) {
            std::printf("[ walk ] step \"%s\" %s: %s\n", steps[i].name,
                        r ? "passed although marked" : "fails as known", steps[i].knownFault);
            continue;
        }
        EXPECT_TRUE(r) << (steps[i].name == std::string("calendar")    ? calendarSaw
                           : steps[i].name == std::string("time-line") ? timeLineSaw
                                                                       : std::string());
        if (!r) break;  // each step needs the one before
    }
    // The day asked for: year, month and day from 1, two zero bytes.
    char monthDay[9];
    std::snprintf(monthDay, sizeof monthDay, "%02x%02x0000", month + 1, day + 1);
    EXPECT_EQ(LastPayload(w.SimLog(0), " code 263 "), Hex32(static_cast<std::uint32_t>(year)) + monthDay);
    // The time line's play: the four channels, no kind, no event words, the picked second, no end.
    std::ifstream log(w.SimLog(0));
    std::vector<std::string> plays;
    for (std::string line; std::getline(log, line);)
        if (line.find(" code 51 ") != std::string::npos) plays.push_back(line.substr(line.rfind(' ') + 1));
    ASSERT_EQ(plays.size(), 3u);
    const std::string& play = plays[0];
    ASSERT_EQ(play.size(), 48u) << play;
    EXPECT_EQ(play.substr(0, 32), "0000000f" + std::string(24, '0'));
    EXPECT_EQ(play.substr(40), "00000000");
    const std::uint32_t from = std::stoul(play.substr(32, 8), nullptr, 16);
    EXPECT_GE(from, dayStart + static_cast<std::uint32_t>(pickX - 113) * 300);
    EXPECT_LT(from, dayStart + static_cast<std::uint32_t>(pickX - 112) * 300);
    // The time search's: the four channels, every kind, the picked day's first second, the default end.
    ASSERT_EQ(plays[1].size(), 48u) << plays[1];
    EXPECT_EQ(plays[1].substr(0, 32), "0000000f3f" + std::string(22, '0'));
    EXPECT_EQ(plays[1].substr(32), Hex32(searchStart) + Hex32(searchEnd));
    // The gap's: today's first second.
    EXPECT_EQ(plays[2].substr(32), Hex32(today) + Hex32(searchEnd));
}

namespace {

// ---- the older recorder's lists ----

// The older dialogs' sizes: Time set (516 x 154), Time set with the channel boxes (516 x 290), the
// interval list (522 x 432); OK, Start and End stand 227 px from the right, 28 from the bottom.
constexpr QSize kTimeSetSize(516, 154), kTimeSetChannelsSize(516, 290), kIntervalListSize(522, 432);
void ClickDialogOk(Walk& w) {
    w.ClickIn(w.LastWindow().width() - 177, w.LastWindow().height() - 16);
}
// The interval list's first row, and the rows' top band, where the selection bar shows.
void ClickFirstInterval(Walk& w) {
    w.ClickIn(100, 56);
}
QRect IntervalRows(Walk& w) {
    return QRect(w.In(42, 48), QSize(433, 28));
}

}  // namespace

// An older-generation recorder (MPEG-4 family) in Multi mode: Remote Play On from the site menu stops its
// live video, asks for its list and shows Time set; OK gives the interval list, a row and Start the play,
// whose pictures move on a screen; Remote Play Off ends it. Download Start shows Time set with the channel
// boxes, then the start and the end lists, and the transfer goes out; Download Stop ends it. The shots are
// kept under screens/older-lists/.
TEST(Walk, OlderRecorderRemotePlayAndDownload) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // The recordings' clock is fixed, so the test knows the list's first interval: its start is the
    // play's (the slider left at the entry's start).
    SimStoreConfig config;
    config.channels = 4;
    config.now = kSearchNow;
    std::vector<SimSpan> spans = CSimStore(config).Spans(kSearchNow);
    ASSERT_FALSE(spans.empty());
    std::stable_sort(spans.begin(), spans.end(),
                     [](const SimSpan& a, const SimSpan& b) { return a.start < b.start; });
    ASSERT_TRUE(w.Start("older-lists", {"--generation", "0", "--channels", "4", "--fps", "5", "--now",
                                        std::to_string(kSearchNow)}));
    // The older generation asks for live video with its own request (code 23).
    const auto siteMenu = [](const char* name) {
        return Step{name,           [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); },
                    Expect::Window, "",
                    nullptr,        0,
                    QSize(150, 150)};
    };
    const auto entry = [](int i) { return [i](Walk& w) { w.ClickIn(MenuEntry(i).x(), MenuEntry(i).y()); }; };
    const auto window = [](const char* name, std::function<void(Walk&)> act, QSize size) {
        return Step{name, std::move(act), Expect::Window, "", nullptr, 0, size};
    };
    const auto shows = [](const char* name, std::function<bool(Walk&, const QImage&)> check) {
        return Step{name, nullptr, Expect::Shows, "",    nullptr,         0,
                    {},   nullptr, nullptr,       false, std::move(check)};
    };
    QRect tile;
    QImage playing;
    const std::vector<Step> steps = {
        {"start", nullptr, Expect::SimLog, " code 23 ", nullptr, 0},
        // Multi once the live pictures show: its screen then takes the recorder's live video.
        shows("live", [](Walk&, const QImage& shot) { return !VideoTile(shot).isEmpty(); }),
        {"multi", [](Walk& w) { w.Click(Top(IDC_TOP_MULTI)); }, Expect::Changed, "", Screens},
        shows("multi-live", [](Walk&, const QImage& shot) { return !VideoTile(shot).isEmpty(); }),
        siteMenu("menu"),
        window("remote-play-on", entry(2), kTimeSetSize),
        {"live-stopped", nullptr, Expect::SimLog, "LIVE_STOP", nullptr, 0},
        {"list-asked", nullptr, Expect::SimLog, " code 48 ", nullptr, 0},
        // Time set comes with the list's whole range: OK keeps it.
        window("time-set-ok", ClickDialogOk, kIntervalListSize),
        {"interval-row", ClickFirstInterval, Expect::Changed, "", IntervalRows},
        {"interval-start", ClickDialogOk, Expect::SimLog, " code 59 ", nullptr, 0},
        {"interval-list-gone", nullptr, Expect::WindowGone},
        // Live video is off: a picture that moves on is the play's.
        shows("play-shows",
              [&](Walk&, const QImage& shot) {
                  tile = VideoTile(shot);
                  playing = shot;
                  return !tile.isEmpty();
              }),
        shows("play-moves",
              [&](Walk&, const QImage& shot) {
                  return !tile.isEmpty() && Changed(playing, shot, tile) > 0.05;
              }),
        siteMenu("menu-play-off"),
        {"remote-play-off", entry(2), Expect::SimLog, " code 55 ", nullptr, 0},
        siteMenu("menu-download"),
        window("download-start", entry(3), kTimeSetChannelsSize),
        {"download-list-asked", nullptr, Expect::SimLog, " code 96 ", nullptr, 0},
        window("channels-ok", ClickDialogOk, kIntervalListSize),
        {"start-row", ClickFirstInterval, Expect::Changed, "", IntervalRows},
        window("start-chosen", ClickDialogOk, kIntervalListSize),
        {"end-row", ClickFirstInterval, Expect::Changed, "", IntervalRows},
        {"end-chosen", ClickDialogOk, Expect::SimLog, " code 106 ", nullptr, 0},
        siteMenu("menu-download-stop"),
        {"download-stop", entry(3), Expect::SimLog, " code 102 ", nullptr, 0},
    };
    bool finished = true;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), steps[i]);
        finished = r || steps[i].knownFault;
        if (steps[i].knownFault) {
            std::printf("[ walk ] step \"%s\" %s: %s\n", steps[i].name,
                        r ? "passed although marked" : "fails as known", steps[i].knownFault);
            continue;
        }
        EXPECT_TRUE(r) << w.Output();
        if (!r) {
            std::ifstream in(w.SimLog(0));
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            for (std::size_t k = lines.size() > 15 ? lines.size() - 15 : 0; k < lines.size(); ++k)
                std::printf("[ walk ] recorder: %s\n", lines[k].c_str());
            break;  // each step needs the one before
        }
    }
    if (!finished) return;
    // The play: all channels (the mask's high half), the first interval's start (or the second after it),
    // the end a day short of the largest time.
    const std::string play = LastPayload(w.SimLog(0), " code 59 ");
    ASSERT_EQ(play.size(), 24u) << play;
    EXPECT_EQ(play.substr(0, 8), "ffff0000");
    const std::uint32_t from = std::stoul(play.substr(8, 8), nullptr, 16);
    EXPECT_GE(from, spans[0].start);
    EXPECT_LE(from, spans[0].start + 1);
    EXPECT_EQ(play.substr(16), "7ffeae7f");
}

namespace {

// Rows of text in the event list's start column: bands of the rows' ink, RGB(60, 60, 120), one a row.
int EventListInkRows(Walk& w, const QImage& shot) {
    int rows = 0;
    bool inRow = false;
    const QPoint page = PanelPagePoint(w, 0, 0);
    for (int y = 28; y < 386; ++y) {
        bool ink = false;
        for (int x = 6; x < 180 && !ink; ++x) {
            const QPoint p = page + QPoint(x, y);
            ink = shot.rect().contains(p) && Near(shot.pixel(p), qRgb(60, 60, 120), 30);
        }
        rows += ink && !inRow;
        inRow = ink;
    }
    return rows;
}

}  // namespace

// The event list of a recorder whose list comes in pages (S7000): Event opens it on Motion, each filter
// button shows as many rows as the store holds events of that kind, and a row's Play asks the recorder
// for that event, closes the panel and shows the pictures moving on a screen. The shots are kept under
// screens/remote-event-list/.
TEST(Walk, RemoteEventListFiltersAndPlay) {
    SKIP_IN_SANITIZER_BUILDS();
    Walk w;
    if (const std::string why = w.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    SimStoreConfig config;
    config.family = MF_S7000;
    config.channels = 4;
    config.days = 1;
    config.seed = 3;
    config.now = kSearchNow;
    const CSimStore store(config);
    // Alarm, Motion, Video loss: the filter buttons' kinds; a page holds 20.
    int count[3] = {};
    for (const SimEvent& e : store.Events())
        count[e.kind == 1 ? 0 : e.kind == 2 ? 1 : 2] += e.kind == 1 || e.kind == 2 || e.kind == 7;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(count[k] >= 1 && count[k] <= 17) << k << ": " << count[k];
    ASSERT_TRUE(
        w.Start("remote-event-list", {"--channels", "4", "--fps", "5", "--family", std::to_string(MF_S7000),
                                      "--days", "1", "--seed", "3", "--now", std::to_string(kSearchNow)}));
    const auto siteMenu = [](Walk& w) { w.Click(TreeRow(2).x(), TreeRow(2).y(), 3); };
    const auto entry = [](int i) { return [i](Walk& w) { w.ClickIn(MenuEntry(i).x(), MenuEntry(i).y()); }; };
    const auto shows = [](const char* name, std::function<void(Walk&)> act,
                          std::function<bool(Walk&, const QImage&)> check) {
        return Step{name, std::move(act), Expect::Shows, "",    nullptr,         0,
                    {},   nullptr,        nullptr,       false, std::move(check)};
    };
    int seen = -1;
    const auto rowsOf = [&](int k) {
        return [&, k](Walk& w, const QImage& shot) { return (seen = EventListInkRows(w, shot)) == count[k]; };
    };
    const auto filter = [](int k) {
        return [k](Walk& w) {
            w.Click(PanelPagePoint(w, 2 + 133 * k + 66, 12).x(), PanelPagePoint(w, 2 + 133 * k + 66, 12).y());
        };
    };
    QRect tile;
    QImage playing;
    const std::vector<Step> steps = {
        {"start", nullptr, Expect::SimLog, " code 16 ", nullptr, 0},
        {"multi", [](Walk& w) { w.Click(Top(IDC_TOP_MULTI)); }, Expect::Changed, "", Screens},
        {"menu", siteMenu, Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"live-off", entry(1), Expect::SimLog, "LIVE_STOP", nullptr, 0},
        {"menu-again", siteMenu, Expect::Window, "", nullptr, 0, QSize(150, 200)},
        {"panel", entry(2), Expect::Window, "", nullptr, 0, QSize(600, 500)},
        shows("event-list-motion", SearchMenuButton(1), rowsOf(1)),
        shows("event-list-alarm", filter(0), rowsOf(0)),
        shows("event-list-video-loss", filter(2), rowsOf(2)),
        {"event-list-row",
         [](Walk& w) { w.Click(PanelPagePoint(w, 100, 36).x(), PanelPagePoint(w, 100, 36).y()); },
         Expect::Changed, "", [](Walk& w) { return QRect(PanelPagePoint(w, 4, 28), QSize(395, 16)); }},
        {"event-list-play", [](Walk& w) { ClickPanel(w, 197 + 352, 83 + 407); }, Expect::SimLog, " code 64 ",
         nullptr, 0},
        {"panel-closed", nullptr, Expect::WindowGone},
        shows("play-shows", nullptr,
              [&](Walk&, const QImage& shot) {
                  tile = VideoTile(shot);
                  playing = shot;
                  return !tile.isEmpty();
              }),
        shows("play-moves", nullptr,
              [&](Walk&, const QImage& shot) { return Changed(playing, shot, tile) > 0.05; }),
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const ::testing::AssertionResult r = w.Run(static_cast<int>(i), steps[i]);
        EXPECT_TRUE(r) << "rows seen " << seen;
        if (!r) return;  // each step needs the one before
    }
    // The play of the list's first Video loss row, the earliest: the panel's four channels, the kind's bit
    // (1 << 7), the event's two words, its start, and no end (events of this model run on).
    const std::vector<SimEvent> events = store.Events();
    const SimEvent* firstLoss = nullptr;
    for (const SimEvent& e : events)
        if (e.kind == 7 && (!firstLoss || e.start < firstLoss->start)) firstLoss = &e;
    ASSERT_NE(firstLoss, nullptr);
    EXPECT_EQ(LastPayload(w.SimLog(0), " code 64 "), "0000000f80000000" + Hex32(firstLoss->id[0]) +
                                                         Hex32(firstLoss->id[1]) + Hex32(firstLoss->start) +
                                                         "7fe8177f");
}
