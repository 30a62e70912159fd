// Pictures of the older Record and System pages and their dialogs (screens/older/ in the build folder),
// with the pixels that show each view's background and its SAVE & EXIT and CLOSE strips uncovered: a
// moved row's list must not lie over the buttons under it, nor a strip button's later frames over its
// neighbours.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "setup/OldSetupTestRun.h"
#include "setup/old/RemoteSetupAlarm.h"
#include "setup/old/RemoteSetupDST.h"
#include "setup/old/RemoteSetupRecord.h"
#include "setup/old/RemoteSetupSchedule.h"
#include "setup/old/RemoteSetupSystem.h"
#include "support/UiTestSupport.h"

using namespace oldsetuptest;

namespace {

// Makes the folder on each call, so a save can't fail for want of it; create_directories leaves an
// existing folder as it is.
std::filesystem::path OldScreensDir() {
    const auto dir = ztest::BinaryDir() / "screens" / "older";
    std::filesystem::create_directories(dir);
    return dir;
}

// A failed write is an EXPECT, so the case still goes on to its pixel checks.
void OldScreensSave(const QImage& img, const std::string& name) {
    EXPECT_TRUE(img.save(QString::fromStdString((OldScreensDir() / (name + ".png")).string()))) << name;
}

// The pixel of frame 0 of a strip at a button's place.
void OldScreensExpectStrip(const QImage& img, UINT strip, const CRect& at) {
    const QImage s = ResLoadBitmap(strip);
    // ASSERT in a helper returns from the helper only: a strip that does not load fails the case,
    // but the caller carries on with its next check.
    ASSERT_FALSE(s.isNull());
    // Frame 0 starts at the strip's left edge, so the same offset of 3 pixels on both sides
    // compares like with like and stays off the button's border line.
    EXPECT_EQ(ztest::PixelAt(img, at.left + 3, at.top + 3), ztest::PixelAt(s, 3, 3))
        << at.left << "," << at.top;
}

TEST(OldSetupScreens, RecordViewsAndModesShowTheirBackgroundAndButtons) {
    for (int kind : {1, 0}) {
        const struct {
            const char* name;
            int view, modeButton;  // -1: the view's own start
            UINT background;
        } shots[] = {
            {"basic", kOldRecBasic, -1, kind ? IDB_OLD_REC_BASIC_BG : IDB_OLD_REC_BASIC_BG_SHORT},
            {"normal", kOldRecGroup, -1, IDB_OLD_REC_NORMAL_BG},
            {"alarm", kOldRecGroup, 1, kind ? IDB_OLD_REC_ALARM_BG : IDB_OLD_REC_ALARM_BG_SHORT},
            {"motion", kOldRecGroup, 2, IDB_OLD_REC_MOTION_BG},
            {"schedule", kOldRecGroup, 3, IDB_OLD_REC_SCHEDULE_BG},
            {"priority", kOldRecPriority, -1, IDB_OLD_REC_PRIORITY_BG},
        };
        // Each shot gets its own page and records, so the clicks that open one view can't carry
        // over to the next.
        for (const auto& s : shots) {
            SCOPED_TRACE(s.name);
            OldPageRun run(kOldPageRecord, kind, 9, DvrDB2200{}, DvrDB1280{});
            QImage img;
            // The lambda runs inside the page's modal loop and fills img by reference; the click
            // on close ends that loop, so img is ready once Run returns.
            run.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
                // The page opens on the basic view, which needs no click. The view goes first
                // because the mode buttons are used within the group view.
                if (s.view != kOldRecBasic) ztest::MouseClick(&p.m_btnView[s.view], CPoint(10, 10));
                if (s.modeButton >= 0) ztest::MouseClick(&p.m_btnMode[s.modeButton], CPoint(10, 10));
                img = ztest::RenderWindow(&p);
                ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
            });
            // The page's height goes with the view, so the points near the bottom are counted up
            // from h rather than fixed.
            const int h = OldRecordViewHeight(s.view);
            // The sizes are asserted before any pixel is read: had the page ended without a
            // picture, img would be null and the case stops here.
            ASSERT_EQ(img.width(), 616);
            ASSERT_EQ(img.height(), h);
            OldScreensSave(img, std::string("record_") + (kind ? "long_" : "short_") + s.name);
            const QImage back = ResLoadBitmap(s.background);
            EXPECT_EQ(ztest::PixelAt(img, 10, h - 40), ztest::PixelAt(back, 10, h - 40));
            // A strip button is one frame wide: past EVENT SET the background shows, not its next frames.
            EXPECT_EQ(ztest::PixelAt(img, 600, 40), ztest::PixelAt(back, 600, 40));
            // The two buttons are 116 wide with a gap of 4. The CLOSE sample is at x 483, 7 past
            // the right edge of SAVE & EXIT at 476, where a second frame of that strip would show.
            OldScreensExpectStrip(img, IDB_OLD_SAVE_EXIT, CRect(360, h - 27, 476, h - 3));
            OldScreensExpectStrip(img, IDB_OLD_CLOSE, CRect(480, h - 27, 596, h - 3));
        }
    }
}

TEST(OldSetupScreens, SystemPageByVersionAndTheDialogs) {
    for (int version : {4, 9})
        for (int kind : {1, 0}) {
            OldPageRun run(kOldPageSystem, kind, version, DvrDB2200{}, DvrDB1280{});
            QImage img;
            run.Run<CRemoteSetupSystem>([&](CRemoteSetupSystem& p) {
                img = ztest::RenderWindow(&p);
                ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
            });
            ASSERT_EQ(img.width(), 892);
            OldScreensSave(img,
                           "system_" + std::string(kind ? "long" : "short") + "_v" + std::to_string(version));
            // Fixed places here, unlike the record page: both buttons must sit at the same spot
            // for each version and form.
            OldScreensExpectStrip(img, IDB_OLD_SAVE_EXIT, CRect(636, 640, 752, 664));
            OldScreensExpectStrip(img, IDB_OLD_SYSTEM_ADD, CRect(322, 98, 377, 122));
        }
    // The dialogs, each rendered once it runs and closed by the watchdog's IDCANCEL or its own OK.
    struct Dlg {
        const char* name;
        // A factory rather than a dialog, so each one is built only when its turn in the loop
        // comes.
        std::function<std::unique_ptr<COldSetupDialog>()> make;
        int w, h;
    };
    // The dst_date factory captures this record by reference, so it has to outlive the loop below.
    DvrDB2200 dateRule;
    dateRule.Set(db2200::dst_form, 1);
    const Dlg dialogs[] = {
        {"alarm", [] { return std::make_unique<CRemoteSetupAlarm>(nullptr, 1, 9, DvrDB2200{}, DvrDB1280{}); },
         563, 565},
        {"schedule",
         [] { return std::make_unique<CRemoteSetupSchedule>(nullptr, 1, DvrDB2200{}, DvrDB1280{}); }, 721,
         313},
        {"dst_day", [] { return std::make_unique<CRemoteSetupDST>(nullptr, 1, DvrDB2200{}, DvrDB1280{}); },
         458, 281},
        {"dst_date", [&] { return std::make_unique<CRemoteSetupDST>(nullptr, 1, dateRule, DvrDB1280{}); },
         458, 281},
        {"dst_time",
         [] { return std::make_unique<CRemoteSetupDSTTime>(nullptr, 0, DvrDB2200{}, DvrDB1280{}); }, 351,
         121},
    };
    for (const Dlg& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<COldSetupDialog> dlg = d.make();
        QImage img;
        QTimer t;
        t.setSingleShot(true);
        QObject::connect(&t, &QTimer::timeout, [&] {
            img = ztest::RenderWindow(dlg.get());
            dlg->EndDialog(IDCANCEL);
        });
        // A zero timer started before DoModal fires only when the modal loop takes events, and its
        // EndDialog then lets DoModal return.
        t.start(0);
        dlg->DoModal();
        ASSERT_EQ(img.width(), d.w);
        ASSERT_EQ(img.height(), d.h);
        OldScreensSave(img, std::string("dialog_") + d.name);
    }
}

}  // namespace
