// The record setup pages as they look: family 3's Global bars follow the rows its layout shows, and a
// picture of every page class, each Global row set and family 2's group layout is kept under screens/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordGlobalPage.h"
#include "setup/record/RecordPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Opens the record setup pages in an offscreen dialog over a fake host, checks drawn pixels for
// one family's Global page and saves pictures of the others. The window struct builds a record and
// the connection facts, creates the dialog from them and switches it to the wanted page. Every
// case makes a new window, so no page state carries over from one case to the next. The rendered
// image is compared with the bitmaps the page is drawn from, while the saved pictures are for
// looking at and are not compared with anything.
struct RecordLookWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // The version goes in before the record is turned to network order, the form the dialog is
    // given. `facts` adjusts the host's facts before the dialog is constructed, so the dialog sees
    // the final values from the start.
    RecordLookWindow(int product, int channels, BYTE major, BYTE minor,
                     const std::function<void(SetupFacts&)>& facts = {}) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        if (facts) facts(host.facts);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    // The window is destroyed here, while the host and record it was built on still exist.
    ~RecordLookWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // The first call creates and shows the window; later calls only switch the page. It returns
    // the base page type because Global pages and the tabbed record pages are different classes,
    // and null if the window can't be created.
    CSetupPage* Open(SetupSwitch sw) {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(sw);
        ztest::Pump();
        return dlg->CurrentPage();
    }
};

// `name` becomes the file name without its extension, so it must be unique among the cases, or a
// later picture replaces an earlier one.
void RecordLookSave(CWnd* w, const std::string& name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens" / "record";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / (name + ".png")).string()));
}

TEST(RecordPagesLook, P6000GlobalBarsFollowTheRows) {
    const struct {
        const char* name;
        BYTE major, minor;
        BYTE hello14, hello17, subVariant;
    } cases[] = {
        {"base", 4, 2, 0, 0, 0},
        {"base sub-variant", 4, 2, 6, 1, 1},  // the bars once disagreed with these rows
        {"alarm extension", 5, 0, 5, 1, 0},
        {"event extension", 4, 3, 6, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordLookWindow w(4, 8, c.major, c.minor, [&](SetupFacts& f) {
            f.hello14 = c.hello14;
            f.hello17 = c.hello17;
            f.subVariant = c.subVariant;
        });
        // The cast also proves that the facts led to the P6000 page; any other class gives null
        // and ends the test.
        auto* p = dynamic_cast<CSetupRecordGlobalPage_P6000*>(w.Open(SetupSwitch::RecordGlobal));
        ASSERT_TRUE(p);
        const QImage img = ztest::RenderWindow(p);
        // These two bitmaps supply the expected colours: the bar's top line where a row has a bar,
        // the page background where it has none.
        const QImage bar = ResLoadBitmap(IDB_SETUP_ITEMBAR_MID),
                     back = ResLoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
        const GlobalP6000Layout& l = p->P6000Layout();
        auto has = [](const std::vector<int>& v, int r) {
            return std::find(v.begin(), v.end(), r) != v.end();
        };
        for (int r = 0; r < 16; ++r) {
            // Rows are 23 pixels apart: row 0 is sampled at y 5, row 3 at 74 and row 15 at 350.
            const int y = 5 + 23 * r;  // the bar's top line, above the labels and buttons
            if (y + 19 > 417) break;
            // A pair row has both a label bar and a value bar, a value row only the second. A row
            // in neither list must show plain background at both sample points.
            const bool pair = has(l.pairRows, r), value = pair || has(l.valueRows, r);
            // The background is read at the same coordinates as the page, which works because it
            // is drawn from the page's top left corner.
            EXPECT_EQ(ztest::PixelAt(img, 80, y),
                      pair ? ztest::PixelAt(bar, 8, 0) : ztest::PixelAt(back, 80, y))
                << "label bar of row " << r;
            EXPECT_EQ(ztest::PixelAt(img, 395, y),
                      value ? ztest::PixelAt(bar, 8, 0) : ztest::PixelAt(back, 395, y))
                << "value bar of row " << r;
        }
        // The rows the layout shows each have their bar pair.
        for (int k = 0; k < kP6000RowKinds; ++k)
            if (l.row[k] >= 0) {
                // A negative entry means the layout leaves that kind of row out. This covers what
                // the pixel loop can't: that loop takes the lists as given, so a shown row missing
                // from pairRows would still match its pixels.
                EXPECT_TRUE(has(l.pairRows, l.row[k])) << k;
            }
        std::string file = std::string("global_p6000_") + c.name;
        // Case names double as file names, with spaces replaced: "alarm extension" is saved as
        // global_p6000_alarm_extension.png.
        std::replace(file.begin(), file.end(), ' ', '_');
        RecordLookSave(w.dlg.get(), file);
    }
}

TEST(RecordPagesLook, EveryPageClassPictured) {
    const struct {
        const char* name;
        int product, channels;
        BYTE major, minor, hello14;
        SetupSwitch sw;
        int tab;  // -1 as it opens
    } cases[] = {
        {"global_k7000_old", 0, 16, 2, 2, 0, SetupSwitch::RecordGlobal, -1},
        {"global_k7000_mid", 0, 16, 3, 0, 0, SetupSwitch::RecordGlobal, -1},
        {"global_k7000_new", 0, 16, 3, 14, 0, SetupSwitch::RecordGlobal, -1},
        {"global_vx3020n", 10, 16, 1, 0, 0, SetupSwitch::RecordGlobal, -1},
        {"global_p7000", 2, 16, 4, 8, 0, SetupSwitch::RecordGlobal, -1},
        {"schedule_k7000", 5, 16, 3, 8, 0, SetupSwitch::RecordSchedule, -1},
        {"schedule_p7000_groups", 2, 16, 4, 8, 0, SetupSwitch::RecordSchedule, -1},
        {"schedule_p7000_linked", 2, 16, 4, 8, 1, SetupSwitch::RecordSchedule, -1},
        {"schedule_p6000", 4, 16, 4, 6, 0, SetupSwitch::RecordSchedule, 1},
        {"duration_k7000_video", 0, 8, 3, 14, 0, SetupSwitch::RecordDuration, 1},
        {"duration_vx3020n", 30, 16, 2, 0, 0, SetupSwitch::RecordDuration, -1},
        {"duration_p7000_days", 3, 8, 4, 8, 0, SetupSwitch::RecordDuration, 3},
        {"duration_p6000_audio", 4, 16, 4, 6, 0, SetupSwitch::RecordDuration, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordLookWindow w(c.product, c.channels, c.major, c.minor,
                           [&](SetupFacts& f) { f.hello14 = c.hello14; });
        CSetupPage* p = w.Open(c.sw);
        ASSERT_TRUE(p);
        // Without this, a switch that opened some unrelated page would still produce a picture and
        // pass.
        ASSERT_TRUE(dynamic_cast<CSetupRecordPage*>(p) || dynamic_cast<CSetupRecordGlobalPage*>(p));
        // Only the tabbed pages have tab buttons. A Global page gives null here, and a tab of -1
        // leaves the page on the tab it opened with, so schedule_p6000 clicks tab 1 while
        // schedule_k7000 clicks nothing.
        if (auto* r = dynamic_cast<CSetupRecordPage*>(p); r && c.tab >= 0) {
            ztest::MouseClick(&r->TabButton(c.tab), CPoint(20, 8));
            ztest::Pump();
        }
        // The whole dialog is pictured, not just the page, so the frame around it is in the image
        // too.
        RecordLookSave(w.dlg.get(), c.name);
    }
}

}  // namespace
