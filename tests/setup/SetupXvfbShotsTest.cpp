// The remote setup window on a private Xvfb, taken from the X server as a user sees it
// (build/<kind>/screens/setup/xvfb-*.png): each family's four menus and every page their entries open,
// and the three pickers over a page.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/ptz/PtzSetupPages.h"
#include "platform/resources/ResourceStrings.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/schedule/AutoDeletePage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"

using namespace setuptest;

namespace {

namespace fs = std::filesystem;

fs::path SetupXvfbFolder() {
    return ztest::BinaryDir() / "screens" / "setup";
}

// Counts distinct colours as a cheap sign that something was drawn. It samples every second pixel
// both ways, so 100 by 100 pixels give 2500 samples, and masks out alpha. A null image gives 0.
int SetupXvfbColours(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// The families by the product number their recorders report.
const struct {
    const char* name;
    int product;
} kSetupXvfbFamilies[] = {{"family1", 0},  {"family2", 2}, {"family3", 4},
                          {"family4", 30}, {"family8", 5}, {"family10", 10}};
// The order must match the button array in the child test and the index passed to Menu().
const char* const kSetupXvfbMenus[] = {"display", "record", "system", "event"};
const char* const kSetupXvfbPickers[] = {"picker-list", "picker-slider", "picker-number"};

// Lists the shots that must exist: 6 families by 4 menus plus 3 pickers, 27 names. Shots of single
// entries are left out, because which entries exist is known only once a menu is built.
std::vector<std::string> SetupXvfbNames() {
    std::vector<std::string> names;
    for (const auto& f : kSetupXvfbFamilies)
        for (const char* m : kSetupXvfbMenus) names.push_back(std::string(f.name) + "-" + m);
    for (const char* p : kSetupXvfbPickers) names.push_back(p);
    return names;
}

// A file name part of an entry: its caption in lower case, words joined by '-'.
std::string SetupXvfbSlug(const SetupMenuRow& r) {
    // An entry without a caption id gets a fixed text, so it still has a readable file name.
    const std::string caption = r.caption ? LoadResString(r.caption).c_str() : "serial setup";
    // A run of other characters becomes one dash, and none is put at the start: " A / B." grows to
    // "a-b-" and the loop below cuts it to "a-b". The unsigned char casts matter because the ctype
    // functions are undefined for negative values.
    std::string out;
    for (char ch : caption) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A caption with no letter or digit falls back to the menu id, so the name is never empty.
    return out.empty() ? std::to_string(r.id) : out;
}

// Grabs the X screen until the window's place is painted, then keeps that place.
void SetupXvfbShoot(CWnd* w, const std::string& name) {
    CRect rc;
    w->GetWindowRect(&rc);
    QImage part;
    // Painting reaches the X server some time after the click, so the grab is repeated until the
    // cut-out holds at least 40 colours or the time runs out. `part` keeps the last attempt.
    const bool painted = ztest::PumpUntil(
        [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            part = screen.copy(QRect(rc.left, rc.top, rc.Width(), rc.Height()));
            return !part.isNull() && SetupXvfbColours(part) >= 40;
        },
        15000);
    // The last grab is saved even when it never looked painted, so a failed shot can be inspected.
    // The check below is an EXPECT, which lets the remaining shots still be taken.
    fs::create_directories(SetupXvfbFolder());
    if (!part.isNull())
        part.save(QString::fromStdString((SetupXvfbFolder() / ("xvfb-" + name + ".png")).string()), "PNG");
    EXPECT_TRUE(painted) << name << ": " << (part.isNull() ? 0 : SetupXvfbColours(part)) << " colours";
}

// The window as the program builds it: every page registered.
std::unique_ptr<CRemoteSetupDlg> SetupXvfbWindow(FakeHost& host, DvrDB& db) {
    // The window keeps a pointer to `host`, so the caller's host must outlive it. Pages are
    // registered here, before the caller creates the window.
    auto dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
    RegisterRecordPages(*dlg);
    RegisterAutoDeletePage(*dlg);
    RegisterAreaSchedulePages(*dlg);
    InstallDisplaySystemPages(*dlg);
    InstallEventsSetupPages(*dlg);
    InstallPtzSetupPages(*dlg);
    return dlg;
}

// Run by the next test as a child on the X server.
TEST(SetupXvfbShots, ChildShowsEveryFamilysMenusAndThePickers) {
    // In an ordinary run of the test program the variable is unset and this test skips; the parent
    // test sets it for its child.
    if (!std::getenv("ZTEST_SETUP_SHOTS_CHILD"))
        GTEST_SKIP() << "runs as the child of SetupXvfbShots.WindowPerFamilyAndPickersOnXvfb";
    // The pictures are meant to come from a real X server, so any other Qt platform fails here at
    // once.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    for (const auto& f : kSetupXvfbFamilies) {
        SCOPED_TRACE(f.name);
        FakeHost host;
        host.facts = Connected(f.product, 16);
        DvrDB db;
        db.Set(db::db_major, 3);
        db.Set(db::db_minor, 2);
        db.ToNetworkOrder();
        auto dlg = SetupXvfbWindow(host, db);
        ASSERT_TRUE(dlg->Create(IDD_REMOTE_SETUP, nullptr));
        ztest::ShowAndWait(dlg.get());
        // Same order as kSetupXvfbMenus, since `c` picks the button, the menu and the file name
        // together.
        CSkinButton* categories[] = {&dlg->m_btnDisplay, &dlg->m_btnRecord, &dlg->m_btnSystem,
                                     &dlg->m_btnEvent};
        for (int c = 0; c < 4; ++c) {
            ztest::MouseClick(categories[c], CPoint(35, 30));
            CSetupMenu* menu = dlg->Menu(c);
            ASSERT_TRUE(menu) << kSetupXvfbMenus[c];
            const std::string prefix = std::string(f.name) + "-" + kSetupXvfbMenus[c];
            SetupXvfbShoot(dlg.get(), prefix);
            // Then every entry the family's menu shows, each with the page it opens.
            const std::vector<SetupMenuRow> rows = menu->Rows();
            for (const SetupMenuRow& r : rows) {
                // The menu is fetched anew for each entry, so nothing relies on `menu` surviving
                // the previous click. Entries that are hidden or have no button are passed over
                // without a failure.
                if (!r.shown || !dlg->Menu(c) || !dlg->Menu(c)->Button(r.id)) continue;
                ztest::MouseClick(dlg->Menu(c)->Button(r.id), CPoint(60, 17));
                ztest::Pump(0);
                SetupXvfbShoot(dlg.get(), prefix + "-" + SetupXvfbSlug(r));
                // Closes whatever the page opened, so it can't cover the next entry's shot.
                dlg->ClosePopups();
            }
        }
        dlg->DestroyWindow();
    }
    // The pickers, over the pattern's page of one row of each kind.
    FakeHost host;
    host.facts = Connected(0);
    DvrDB db;
    db.ToNetworkOrder();
    CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
    CTestPage* page = nullptr;
    // The factory fills `page` when the window builds its page, so it has to be installed before
    // Create; the assertion below confirms that it ran.
    UseTestPage(dlg, &page);
    ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(&dlg);
    ASSERT_TRUE(page);
    // Same order as kSetupXvfbPickers and as the popup tested for each `i`.
    const int rows[] = {kRowChoice, kRowSlider, kRowNumber};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(page->Cell(rows[i]));
        ztest::MouseClick(page->Cell(rows[i]), CPoint(20, 8));
        const bool open = i == 0   ? dlg.m_pListPopup != nullptr
                          : i == 1 ? dlg.m_pSliderPopup != nullptr
                                   : dlg.m_pNumberPopup != nullptr;
        ASSERT_TRUE(open) << kSetupXvfbPickers[i];
        SetupXvfbShoot(&dlg, kSetupXvfbPickers[i]);
        dlg.ClosePopups();
    }
    dlg.DestroyWindow();
}

TEST(SetupXvfbShots, WindowPerFamilyAndPickersOnXvfb) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    const std::vector<std::string> names = SetupXvfbNames();
    // Old shots go first, or leftovers from an earlier run could satisfy the checks below. Files
    // without the prefix are kept.
    if (fs::exists(SetupXvfbFolder()))
        for (const auto& e : fs::directory_iterator(SetupXvfbFolder()))
            if (e.path().filename().string().starts_with("xvfb-")) fs::remove(e.path());
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert("ZTEST_SETUP_SHOTS_CHILD", "1");
    child.setProcessEnvironment(env);
    // Both output streams end up in `out`, so a failure message shows all the child wrote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again, limited to the child test.
    child.start("/proc/self/exe", {"--gtest_filter=SetupXvfbShots.ChildShowsEveryFamilysMenusAndThePickers"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(240000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    // A skipped test also exits with 0, so this alone doesn't prove that shots were taken; the
    // file checks that follow do.
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const std::string& n : names)
        EXPECT_TRUE(fs::exists(SetupXvfbFolder() / ("xvfb-" + n + ".png"))) << n << out;
    // Every shot the child kept, the menus' entries included, shows a painted window.
    int shots = 0;
    for (const auto& e : fs::directory_iterator(SetupXvfbFolder())) {
        if (!e.path().filename().string().starts_with("xvfb-")) continue;
        ++shots;
        // Each file is read back and counted again, so a damaged or blank PNG fails even if the
        // child was content.
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString(e.path().string()))) << e.path();
        EXPECT_GE(SetupXvfbColours(img), 40) << e.path();
    }
    // More than the 27 fixed names means that at least one menu entry was opened and shot too.
    EXPECT_GT(shots, static_cast<int>(names.size()));
}

}  // namespace
