// Save image end to end: the real main window live on a simulated four-channel recorder of a family
// whose decode loop pads its lines; Save in Single and in Multi mode writes one file per shown tile
// with a picture into the save root's "Saved" folder, under the names of the tile or channel; a tile
// without a picture writes nothing; the button is busy until the batch is reaped and says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/ProgramLog.h"
#include "platform/sys/StandInScreenSaver.h"
#include "protocol/DvrConnection.h"
#include "sim/SimLive.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/CommonDlgs.h"
#include "app/TopBar.h"

namespace fs = std::filesystem;

namespace {

struct SaveWindow : apptest::ConnectedWindow {
    int asked = 0;
    SaveWindow() : apptest::ConnectedWindow(1, 4) {  // the family's loop stores lines of the width + 32
        SimLiveConfig lc = rec.Live().Config();
        lc.audioMask = 0;
        for (auto& f : lc.format) f = {352, 240, 25};
        rec.Live().SetConfig(lc);
        dlg.m_askImageName = [this](CString* name) {
            ++asked;
            *name = "cam";
            return true;
        };
    }
    bool Connect() {
        return apptest::ConnectedWindow::Connect(true, [this] {
            {
                // The connections' log writers read the save root under the program log's lock.
                CCsGuard g(dlg.App().Logs().m_csProgramLog);
                dlg.App().Prefs().m_strSaveRoot = dir.path().c_str();
            }
            dlg.App().Prefs().m_nSaveFormat = 1;  // BMP
        });
    }
    CStripButton& SaveButton() { return Top(IDC_TOP_SAVE_IMAGE); }
    fs::path Saved() const { return dir.path() / "Saved"; }
    std::set<std::string> SavedNames() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Saved(), ec)) names.insert(e.path().filename().string());
        return names;
    }
    // The program log's records of the Save image command.
    int SaveImageLogRecords() const {
        std::ifstream in(dir.path() / "Log" / "cms.log", std::ios::binary);
        const std::string f(std::istreambuf_iterator<char>(in), {});
        if (f.size() < std::size_t(kProgramLogHeaderSize)) return -1;
        const ProgramLogHeader h = DecodeProgramLogHeader(reinterpret_cast<const BYTE*>(f.data()));
        int n = 0;
        for (DWORD i = 0; i < h.nextIndex; ++i) {
            const std::size_t at = kProgramLogHeaderSize + i * kProgramLogRecordSize;
            if (at + kProgramLogRecordSize > f.size()) break;
            const ProgramLogRecord r = DecodeProgramLogRecord(reinterpret_cast<const BYTE*>(f.data() + at));
            n += r.kind == kLogKindLocalOperation && r.subKind == kLogSaveImage;
        }
        return n;
    }
    // Clicks Save and waits for the batch's box; its line, "" when none came.
    std::string SaveAndReadBox(int waitMs = 20000) {
        std::string line;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!box || !line.empty()) return;
            line = box->m_szLine[0];
            box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
        });
        watch.start();
        Click(IDC_TOP_SAVE_IMAGE);
        ztest::PumpUntil([&] { return !line.empty(); }, waitMs);
        return line;
    }
};

// Pixel (x, y) of a bottom-up 24-bit BMP file, as B, G, R.
std::array<int, 3> BmpPixel(const std::string& f, int x, int y) {
    const std::size_t at = 54 + (std::size_t(599 - y) * 800 + std::size_t(x)) * 3;
    return {std::uint8_t(f[at]), std::uint8_t(f[at + 1]), std::uint8_t(f[at + 2])};
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The zero bytes of the lines' padding convert to this green; none of it reaches the snapshot.
bool IsPaddingGreen(const std::array<int, 3>& bgr) {
    return bgr[0] < 12 && bgr[2] < 12 && bgr[1] > 120 && bgr[1] < 150;
}

}  // namespace

TEST(MainSaveImage, SingleAndMultiSaveOneFilePerShownTileWithAPicture) {
    SaveWindow w;
    ASSERT_TRUE(w.Connect());
    CSingleScreenDlg& s = w.dlg.App().Live().Single();
    ASSERT_EQ(s.CurrentGroup(), 0);
    // Four tiles of group 0 draw pictures; a fifth pair (no such recorder) holds a tile without one.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            for (int t = 0; t < 4; ++t)
                if (s.Tile(0, t).slot != 0 || !s.PositionHoldsOwnPicture(t)) return false;
            return true;
        },
        20000));
    s.AssignTile(7, 3);
    ASSERT_EQ(s.FindTile(7, 3), 4);

    EXPECT_EQ(w.SaveAndReadBox(), "Image saved!");
    EXPECT_EQ(w.asked, 1);
    const std::set<std::string> single = {"cam_0001.bmp", "cam_0002.bmp", "cam_0003.bmp", "cam_0004.bmp"};
    EXPECT_EQ(w.SavedNames(), single);
    for (const std::string& n : single) {
        const std::string f = ReadAll(w.Saved() / n);
        ASSERT_EQ(f.size(), 1440054u) << n;
        int padding = 0, lit = 0;
        for (int y = 20; y < 540; y += 8) {
            for (int x = 780; x < 800; x += 2) padding += IsPaddingGreen(BmpPixel(f, x, y));
            for (int x = 0; x < 800; x += 16) {
                const auto p = BmpPixel(f, x, y);
                lit += p[0] + p[1] + p[2] > 60;
            }
        }
        EXPECT_EQ(padding, 0) << n;
        EXPECT_GT(lit, 100) << n;  // a picture, not a blank
    }
    // The button came back with the box; the command is in the program log.
    EXPECT_EQ(w.SaveButton().m_nState, 0);
    EXPECT_EQ(w.SaveImageLogRecords(), 1);

    // Multi mode: leaving Single mode stops its live video, the recorder takes screen 1 and its four
    // channels are saved under its number.
    fs::remove_all(w.Saved());
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& m = *w.dlg.App().Live().Multi(1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return apptest::TilesDraw(m, 0x000F, TileDrawing::Picture); }, 20000));
    EXPECT_EQ(w.SaveAndReadBox(), "Image saved!");
    EXPECT_EQ(w.SavedNames(),
              (std::set<std::string>{"cam_0101.bmp", "cam_0102.bmp", "cam_0103.bmp", "cam_0104.bmp"}));

    // Nothing shown with a picture: nothing saved, no box, the button stays as it was.
    fs::remove_all(w.Saved());
    w.c->LiveStop();
    EXPECT_EQ(w.SaveAndReadBox(2000), "");
    EXPECT_TRUE(w.SavedNames().empty());
    EXPECT_EQ(w.asked, 3);
    EXPECT_EQ(w.SaveImageLogRecords(), 3);
}

namespace {
struct GrabHolder : IPictureHolder {
    void* owner = reinterpret_cast<void*>(1);
    int width = 0, height = 0, pictures = 0, received = 0;
    long lit = 0;
    void SetPicture(void* o, const BYTE* rgb, int, int w, int h) override {
        owner = o;
        width = w;
        height = h;
        ++pictures;
        lit = 0;
        for (int i = 0; i < w * h * 3; i += 97) lit += rgb[i] > 20;
    }
    void SetPictureReceived() override { ++received; }
};
}  // namespace

// The area editors' grab: the shown picture of a channel, converted, in Single and in Multi mode;
// nothing for a channel not on screen or a slot without a recorder.
TEST(MainSaveImage, GrabHandsOverTheShownPictureOnly) {
    SaveWindow w;
    ASSERT_TRUE(w.Connect());
    CSingleScreenDlg& s = w.dlg.App().Live().Single();
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return s.FindTile(0, 2) >= 0 && s.PositionHoldsOwnPicture(s.FindTile(0, 2)); }, 20000));
    GrabHolder single;
    w.dlg.GrabChannelPicture(single, 0, 2);
    EXPECT_EQ(single.received, 1);
    ASSERT_EQ(single.pictures, 1);
    EXPECT_EQ(single.owner, &w.dlg);
    EXPECT_EQ(single.width, s.Tile(0, s.FindTile(0, 2)).width);  // as the tile's record holds it
    EXPECT_EQ(single.height, 240);
    EXPECT_GT(single.lit, 100);  // a picture, not a blank

    GrabHolder none;
    w.dlg.GrabChannelPicture(none, 0, 9);  // no such channel
    w.dlg.GrabChannelPicture(none, 5, 0);  // no recorder
    w.dlg.GrabChannelPicture(none, -1, 0);
    w.dlg.GrabChannelPicture(none, 0, -1);
    EXPECT_EQ(none.received, 0);

    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& m = *w.dlg.App().Live().Multi(1);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return m.TileDrawingOf(m.FindChannelTile(3)) == TileDrawing::Picture; }, 20000));
    // The loop may still be changing the line width (the draw mode settles after the screens come): a
    // grab counts once the width held still around it.
    GrabHolder multi;
    int shownWidth = -1;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            multi = GrabHolder{};
            const int before = m.m_nChannelWidth[3].load();
            w.dlg.GrabChannelPictureForArea(multi, 0, 3);
            shownWidth = m.m_nChannelWidth[3].load();
            return before == shownWidth;
        },
        20000));
    ASSERT_EQ(multi.pictures, 1);
    EXPECT_EQ(multi.owner, nullptr);
    EXPECT_EQ(multi.width, shownWidth);  // the loop's padded lines, as the screen holds them
    EXPECT_EQ(multi.height, 240);
    EXPECT_GT(multi.lit, 100);
}
