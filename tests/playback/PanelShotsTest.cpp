// Under Xvfb, the real main window's remote panel over a simulated recorder, as the X server shows it
// (build/<kind>/screens/panel/): each of the four menus with its first page, "Data Searching..." while
// the recorder holds its answer back, and a list popup and a slider popup open on the backup
// Date/Time page. A child on the X server takes the pictures; the parent checks they were drawn. And
// the backup pages as the backup page tests leave them, run again in a child (screens/backup/).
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
#include <string>

#include "app/ConnectedWindow.h"
#include "app/WindowRoutes.h"
#include "playback/DateRangePage.h"
#include "playback/ListPopupDlg.h"
#include "playback/MenuPageDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/SliderPopupDlg.h"
#include "playback/TimeLineView.h"
#include "records/ModelFamily.h"
#include "support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

fs::path PanelShotFolder() {
    return ztest::BinaryDir() / "screens" / "panel";
}

// The panel's pictures, each its client area (so picture coordinates are the panel's); the popups' are
// the popups alone.
const char* const kPanelShotFiles[] = {"search.png", "waiting.png",    "backup.png",      "log.png",
                                       "info.png",   "list-popup.png", "slider-popup.png"};
enum { kShotSearch, kShotWaiting, kShotBackup, kShotLog, kShotInfo, kShotList, kShotSlider };

int PanelShotColours(const QImage& img, const QRect& rc) {
    QSet<QRgb> colours;
    const QRect r = rc.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) colours.insert(img.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// Pixels within `tolerance` of a COLORREF.
int PanelShotInk(const QImage& img, const QRect& rc, COLORREF colour, int tolerance = 40) {
    const int r0 = GetRValue(colour), g0 = GetGValue(colour), b0 = GetBValue(colour);
    int n = 0;
    const QRect r = rc.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - r0) < tolerance && std::abs(qGreen(p) - g0) < tolerance &&
                std::abs(qBlue(p) - b0) < tolerance)
                ++n;
        }
    return n;
}

// The menu page at the left and the work page at the right of a menu's picture.
const QRect kMenuPage(14, 74, 174, 430), kWorkPage(197, 83, 403, 417);
const QRect kWaitRect(kPanelWaitRect.left, kPanelWaitRect.top, kPanelWaitRect.right - kPanelWaitRect.left,
                      kPanelWaitRect.bottom - kPanelWaitRect.top);

// Whether a picture holds what the parent checks in it. On a loaded machine the X server can show the
// work page before the menu's captions, so a shot waits for all of it.
bool PanelShotDrawn(int file, const QImage& shot) {
    if (PanelShotColours(shot, shot.rect()) < 12) return false;
    switch (file) {
        case kShotSearch:
        case kShotBackup:
        case kShotLog:
        case kShotInfo:
            if (PanelShotColours(shot, kMenuPage) < 8 || PanelShotColours(shot, kWorkPage) < 12) return false;
            if (PanelShotInk(shot, kMenuPage, 0xFBF1D8) + PanelShotInk(shot, kMenuPage, 0xF1EB62) < 40)
                return false;
            return file != kShotLog || PanelShotInk(shot, kWorkPage, 0x783C3C) >= 100;
        case kShotWaiting:
            return PanelShotInk(shot, kWaitRect, kPanelWaitColour) >= 40;
        default:
            return true;
    }
}

// Grabs the screen until the window's client area holds its whole picture, then keeps it.
void PanelShoot(CWnd* w, int file) {
    ztest::Pump(20);
    CRect rc;
    w->GetClientRect(&rc);
    w->ClientToScreen(&rc);
    const QRect area(rc.left, rc.top, rc.Width(), rc.Height());
    QImage img;
    const bool painted = ztest::PumpUntil(
        [&] {
            img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return PanelShotDrawn(file, img.copy(area));
        },
        15000);
    fs::create_directories(PanelShotFolder());
    if (!img.isNull())
        img.copy(area).save(QString::fromStdString((PanelShotFolder() / kPanelShotFiles[file]).string()),
                            "PNG");
    EXPECT_TRUE(painted) << kPanelShotFiles[file];
}

void PanelShotClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

template <class T = CPanelPage>
T* PanelShotPage(CRemotePanelDlg& p, PanelPage slot) {
    T* page = nullptr;
    ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(p.Page(slot))) != nullptr && !p.Waiting(); },
                     15000);
    return page;
}

// The main window registers every page of the panel; the other tests of this program expect none.
struct PanelShotPagesGone {
    ~PanelShotPagesGone() {
        for (int i = 0; i < kPanelPages; ++i) RegisterPanelPage(static_cast<PanelPage>(i), nullptr);
    }
};

// Run by the next test as a child on the X server.
TEST(PanelShots, ChildShowsThePanel) {
    if (!std::getenv("ZTEST_PANEL_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of PanelShots.PanelOnXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const PanelShotPagesGone pagesGone;
    apptest::ConnectedWindow w(MF_K7000, 4);
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;
    bool walked = false;
    QTimer::singleShot(0, [&] {
        CRemotePanelDlg* p = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            const HWND h = w.dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
            return (p = h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr) != nullptr;
        }));
        struct Closer {
            CRemotePanelDlg* p;
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        ASSERT_NE(PanelShotPage(*p, PanelPage::SearchTime), nullptr);
        PanelShoot(p, kShotSearch);

        // The recorder holds its month answer back while the picture is taken.
        const std::vector<int> conns = w.rec.LoggedInConnections();
        ASSERT_FALSE(conns.empty());
        for (int c : conns) w.rec.Sim().Stall(c, true);
        PanelShotClick(p->MenuPage(PanelMenu::Search)->m_btn[2]);  // Calendar
        ASSERT_TRUE(p->Waiting());
        PanelShoot(p, kShotWaiting);
        for (int c : conns) w.rec.Sim().Stall(c, false);
        ASSERT_NE(PanelShotPage(*p, PanelPage::SearchCalendar), nullptr);

        PanelShotClick(p->m_btnMenu[static_cast<int>(PanelMenu::Backup)]);
        auto* range = PanelShotPage<CDateRangePage>(*p, PanelPage::BackupInterval);
        ASSERT_NE(range, nullptr);
        PanelShoot(p, kShotBackup);
        // The start year's list (where the date format puts the year), then the start time's sliders.
        UINT year = 796;
        for (UINT id = 796; id <= 798; ++id) {
            CString t;
            range->Label(id).GetWindowText(t);
            if (t.GetLength() == 5) year = id;
        }
        PanelShotClick(range->Label(year));
        CWnd* list = nullptr;
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return (list = dynamic_cast<CListPopupDlg*>(p->Popup())) != nullptr; }));
        ztest::ShowAndWait(list);
        PanelShoot(list, kShotList);
        PanelShotClick(range->Label(799));
        CWnd* slider = nullptr;
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return (slider = dynamic_cast<CSliderPopupDlg*>(p->Popup())) != nullptr; }));
        ztest::ShowAndWait(slider);
        PanelShoot(slider, kShotSlider);
        p->ClosePopups();

        PanelShotClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
        ASSERT_NE(PanelShotPage(*p, PanelPage::LogAll), nullptr);
        PanelShoot(p, kShotLog);
        PanelShotClick(p->m_btnMenu[static_cast<int>(PanelMenu::Info)]);
        ASSERT_NE(PanelShotPage(*p, PanelPage::SystemInfo), nullptr);
        PanelShoot(p, kShotInfo);
        walked = true;
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    EXPECT_TRUE(walked);
}

TEST(PanelShots, PanelOnXvfb) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    for (const char* f : kPanelShotFiles) fs::remove(PanelShotFolder() / f);
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_PANEL_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {"--gtest_filter=PanelShots.ChildShowsThePanel"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(180000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out;
    QImage shot[std::size(kPanelShotFiles)];
    for (std::size_t i = 0; i < std::size(kPanelShotFiles); ++i)
        ASSERT_TRUE(shot[i].load(QString::fromStdString((PanelShotFolder() / kPanelShotFiles[i]).string())))
            << kPanelShotFiles[i] << out;
    // The menu page at the left and the work page at the right are drawn in every menu's picture.
    const QRect &menuPage = kMenuPage, &workPage = kWorkPage;
    for (int i : {kShotSearch, kShotBackup, kShotLog, kShotInfo}) {
        SCOPED_TRACE(kPanelShotFiles[i]);
        EXPECT_EQ(shot[i].size(), QSize(618, 546));
        EXPECT_GE(PanelShotColours(shot[i], menuPage), 8) << "no menu page";
        EXPECT_GE(PanelShotColours(shot[i], workPage), 12) << "no work page";
        // The menu's buttons: their captions in the normal or selected ink.
        EXPECT_GE(PanelShotInk(shot[i], menuPage, 0xFBF1D8) + PanelShotInk(shot[i], menuPage, 0xF1EB62), 40);
    }
    // The log list's rows show text in the list ink.
    EXPECT_GE(PanelShotInk(shot[kShotLog], workPage, 0x783C3C), 100) << "the All page lists nothing";
    // While the answer is held back, "Data Searching..." in its colour over the page area.
    const QRect& waitRect = kWaitRect;
    EXPECT_GE(PanelShotInk(shot[kShotWaiting], waitRect, kPanelWaitColour), 40) << "no Data Searching...";
    // The popups: the year list in four columns of item text, the slider rows with their unit and value
    // labels.
    EXPECT_EQ(shot[kShotList].width(), 210);
    EXPECT_GE(PanelShotColours(shot[kShotList], shot[kShotList].rect()), 8);
    EXPECT_GE(PanelShotInk(shot[kShotList], shot[kShotList].rect(), 0x783C3C), 200)
        << "the year list shows no years";
    EXPECT_EQ(shot[kShotSlider].width(), 358);
    EXPECT_GE(PanelShotColours(shot[kShotSlider], shot[kShotSlider].rect()), 8);
    EXPECT_GE(PanelShotInk(shot[kShotSlider], shot[kShotSlider].rect(), 0x783C3C), 50)
        << "the sliders show no values";
}

}  // namespace

namespace {

// The backup pages' pictures, as the in-process backup page tests keep them.
const char* const kBackupShotFiles[] = {"backup/calendar.png", "backup/time_range.png", "backup/interval.png",
                                        "backup/event.png"};
enum { kBackupCalendar, kBackupTimeRange, kBackupInterval, kBackupEvent };

// A page's rectangle in the panel's picture: the work page lies at (197, 83).
QRect BackupShotRect(int left, int top, int right, int bottom) {
    return QRect(197 + left, 83 + top, right - left, bottom - top);
}

// The tallest column of marker ink (cyan start, yellow end) over the time line's bar.
int BackupShotMarkerColumn(const QImage& img) {
    const QRect bar = BackupShotRect(kTimeLineLeft, kTimeLineTop, kTimeLineRight, kTimeLineBottom);
    int tallest = 0;
    for (int x = bar.left(); x <= bar.right(); ++x) {
        const QRect column(x, bar.top(), 1, bar.height());
        tallest = std::max(tallest, PanelShotInk(img, column, RGB(0, 255, 255), 30) +
                                        PanelShotInk(img, column, RGB(255, 255, 0), 30));
    }
    return tallest;
}

}  // namespace

// The backup pages with what the user set on them and what the recorder answered: the calendar's
// month, the day page's two markers and its size text, the date/time and event pages' size texts.
TEST(BackupShots, KeptFromARealXServer) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    const fs::path dir = ztest::BinaryDir() / "screens";
    for (const char* f : kBackupShotFiles) fs::remove(dir / f);
    QProcess child;
    child.setProcessEnvironment(x.Environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe",
                {"--gtest_filter=BackupPagesEndToEnd.CalendarDayMarkersCalculateAndBackupLeaveTheRangeOnDisk:"
                 "BackupPagesEndToEnd.DateTimeSizesCapacityAndAnotherDownload:"
                 "BackupPagesEndToEnd.EventPageSizesOneMinuteAndStartsOnlyWithItsWriter"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(300000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out;
    QImage shot[std::size(kBackupShotFiles)];
    for (std::size_t i = 0; i < std::size(kBackupShotFiles); ++i) {
        SCOPED_TRACE(kBackupShotFiles[i]);
        ASSERT_TRUE(shot[i].load(QString::fromStdString((dir / kBackupShotFiles[i]).string()))) << out;
        ASSERT_EQ(shot[i].size(), QSize(618, 546));
        EXPECT_GE(PanelShotColours(shot[i], BackupShotRect(0, 0, 403, 417)), 12) << "no work page";
    }
    // The size text in the page ink where each sizing page shows it; the calendar shows none there.
    const QRect size = BackupShotRect(103, 400, 200, 414);
    for (int i : {kBackupTimeRange, kBackupInterval, kBackupEvent})
        EXPECT_GE(PanelShotInk(shot[i], size, RGB(60, 60, 120), 30), 15)
            << kBackupShotFiles[i] << ": no size text";
    EXPECT_LT(PanelShotInk(shot[kBackupCalendar], size, RGB(60, 60, 120), 30), 15);
    // The month's days with recordings in their strong blue, below the year and month rows.
    int recordedDays = 0;
    const QRect days = BackupShotRect(0, 100, 403, 417);
    for (int y = days.top(); y <= days.bottom(); ++y)
        for (int x = days.left(); x <= days.right(); ++x) {
            const QRgb c = shot[kBackupCalendar].pixel(x, y);
            recordedDays += qBlue(c) > 150 && qRed(c) < 110 && qBlue(c) - qRed(c) > 80;
        }
    EXPECT_GE(recordedDays, 500) << "no day with recordings shown";
    // A marker line across the bar, and both markers' times in their labels.
    EXPECT_GE(BackupShotMarkerColumn(shot[kBackupTimeRange]), 200) << "no marker on the bar";
    for (const QRect& label : {BackupShotRect(260, 8, 390, 22), BackupShotRect(260, 31, 390, 45)})
        EXPECT_GE(PanelShotColours(shot[kBackupTimeRange], label), 4) << "a marker's time is not shown";
}
