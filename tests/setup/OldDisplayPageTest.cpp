// The older generation's Display page and its four dialogs: what they read from hand-written records of
// both forms, and real clicks and keys that change exactly the fields they own. PREV hands a dialog's
// edits to the page, Escape drops them; SAVE & EXIT and the page buttons hand the page's copies on with
// their code, CLOSE and Escape with none.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <functional>
#include <set>
#include <vector>

#include "records/OldDvrDB.h"
#include "resources/ResourceIds.h"
#include "setup/old/OldSetupPages.h"
#include "setup/old/RemoteSetupDisplay.h"
#include "setup/old/RemoteSetupFullSequence.h"
#include "setup/old/RemoteSetupHSCB.h"
#include "setup/old/RemoteSetupOsd.h"
#include "setup/old/RemoteSetupQuadSequence.h"
#include "platform/resources/ResourceStrings.h"
#include "setup/OldSetupTestRun.h"
#include "support/ByteFixture.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace oldsetuptest;

namespace {

// Long record: titles of cameras 1, 2 and 9 (a byte after camera 1's terminator), dwell codes, the OSD,
// the covert mask 0x00010005, quad dwells (the fourth outside its list), hue of camera 1 and camera 9,
// and the status bar's display and blending.
DvrDB2200 OldDisplayLongFixture() {
    return OldPageRecord<DvrDB2200>({
        {324, {'G', 'A', 'T', 'E', 0, 0x77}},
        {357, {3}},
        {358, {'Y', 'A', 'R', 'D', 0}},
        {391, {9}},
        {324 + 34 * 8, {'L', 'O', 'T', 0}},
        {869, {1}},
        {872, {0x00, 0x01, 0x00, 0x05}},
        {884, {1, 2, 3, 9}},
        {1836, {0, 40}},
        {1836 + 16, {0, 70}},
        {2196, {2, 3}},
    });
}
// Short record: titles of cameras 1 and 4, the OSD off, covert bits 1 and 5, saturation of camera 2, the
// status bar.
DvrDB1280 OldDisplayShortFixture() {
    return OldPageRecord<DvrDB1280>({
        {140, {'F', 'R', 'O', 'N', 'T', ' ', 'D', 'O', 'O', 'R', 0}},
        {140 + 34 * 3, {'B', 'A', 'C', 'K', 0}},
        {277, {0}},
        {279, {0x22}},
        {1108 + 8 + 2, {0, 60}},
        {1276, {1, 0}},
    });
}

std::set<int> OldDisplayRange(int from, int n) {
    std::set<int> s;
    for (int i = from; i < from + n; ++i) s.insert(i);
    return s;
}

TEST(OldDisplayLayout, VersionNineAddsTheOsdButtonAndMovesCameraControl) {
    const struct {
        int version;
        UINT background;
        CRect hscb;
        bool osd;
    } cases[] = {
        {2, IDB_OLD_DISPLAY_BG, {522, 445, 577, 469}, false},
        {8, IDB_OLD_DISPLAY_BG, {522, 445, 577, 469}, false},
        {9, IDB_OLD_DISPLAY_BG_OSD, {435, 445, 490, 469}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const OldDisplayLayout l = ComputeOldDisplayLayout(c.version);
        EXPECT_EQ(l.background, c.background);
        EXPECT_EQ(l.hscbSet, c.hscb);
        EXPECT_EQ(l.osdShown, c.osd);
        EXPECT_EQ(l.osdSet, CRect(615, 445, 670, 469));
    }
}

// The background shows unscaled where nothing stands, the SET buttons show their strip at the version's
// places, and a hidden OSD SET leaves its place bare. The pictures are kept for people to look at.
TEST(OldDisplayPage, PixelsShowTheVersionsBackgroundAndButtons) {
    const DvrDB2200 r2200 = OldDisplayLongFixture();
    const DvrDB1280 r1280 = OldDisplayShortFixture();
    std::filesystem::create_directories(ztest::BinaryDir() / "screens");
    for (int version : {8, 9}) {
        SCOPED_TRACE(version);
        const OldDisplayLayout l = ComputeOldDisplayLayout(version);
        const QImage back = ResLoadBitmap(l.background), set = ResLoadBitmap(IDB_OLD_SET);
        ASSERT_FALSE(back.isNull());
        ASSERT_FALSE(set.isNull());
        OldPageRun run(kOldPageDisplay, 1, version, r2200, r1280);
        QImage img;
        run.Run<CRemoteSetupDisplay>([&](CRemoteSetupDisplay& p) {
            img = ztest::RenderWindow(&p);
            ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
        });
        ASSERT_EQ(img.width(), 752);
        ASSERT_EQ(img.height(), 553);
        img.save(QString::fromStdString(
            (ztest::BinaryDir() / "screens" / ("old_display_v" + std::to_string(version) + ".png"))
                .string()));
        for (const CPoint pt : {CPoint(10, 300), CPoint(740, 500), CPoint(745, 300)})
            EXPECT_EQ(ztest::PixelAt(img, pt.x, pt.y), ztest::PixelAt(back, pt.x, pt.y))
                << pt.x << "," << pt.y;
        // Frame 0 of the SET strip at the Camera Control place.
        EXPECT_EQ(ztest::PixelAt(img, l.hscbSet.left + 2, l.hscbSet.top + 12), ztest::PixelAt(set, 2, 12));
        const CPoint osd(l.osdSet.left + 2, l.osdSet.top + 12);
        if (l.osdShown)
            EXPECT_EQ(ztest::PixelAt(img, osd.x, osd.y), ztest::PixelAt(set, 2, 12));
        else
            EXPECT_EQ(ztest::PixelAt(img, osd.x, osd.y), ztest::PixelAt(back, osd.x, osd.y));
    }
}

TEST(OldDisplayPage, OpensOnTheTitlesAndCovertFlagsOfEachForm) {
    const struct {
        int kind;
        int cams;
        std::vector<const char*> titles;
        std::vector<int> covert;
        bool sequences;
    } cases[] = {
        {1, 16, {"GATE", "YARD"}, {0, 2}, true},
        {3, 8, {"GATE", "YARD"}, {0, 2}, true},
        {0, 4, {"FRONT DOOR", "", "", "BACK"}, {1}, false},
        {5, 4, {"FRONT DOOR", "", "", "BACK"}, {1}, false},
    };
    const DvrDB2200 r2200 = OldDisplayLongFixture();
    const DvrDB1280 r1280 = OldDisplayShortFixture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        OldPageRun run(kOldPageDisplay, c.kind, 9, r2200, r1280);
        run.Run<CRemoteSetupDisplay>([&](CRemoteSetupDisplay& p) {
            for (int cam = 0; cam < 16; ++cam) {
                SCOPED_TRACE(cam);
                CString t;
                p.m_edTitle[cam].GetWindowText(t);
                const bool shown = cam < c.cams;
                EXPECT_EQ(p.m_edTitle[cam].IsWindowEnabled() != FALSE, shown);
                EXPECT_EQ(p.m_chkCovert[cam].IsWindowEnabled() != FALSE, shown);
                if (!shown) {
                    // Rows past the cameras stay empty, even where the record has a title (camera 9).
                    EXPECT_EQ(t, "");
                    EXPECT_EQ(p.m_chkCovert[cam].GetCheck(), BST_UNCHECKED);
                    continue;
                }
                EXPECT_EQ(t,
                          cam < static_cast<int>(c.titles.size()) ? c.titles[cam] : (cam == 8 ? "LOT" : ""));
                const bool covert = std::find(c.covert.begin(), c.covert.end(), cam) != c.covert.end();
                EXPECT_EQ(p.m_chkCovert[cam].GetCheck(), covert ? BST_CHECKED : BST_UNCHECKED);
            }
            EXPECT_EQ(p.m_btnSet[0].IsButtonEnabled() != FALSE, c.sequences);
            EXPECT_EQ(p.m_btnSet[1].IsButtonEnabled() != FALSE, c.sequences);
            EXPECT_TRUE(p.m_btnSet[2].IsButtonEnabled());
            ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
        });
        EXPECT_EQ(run.page->NextPage(), kOldSetupClosed);
        // Opening and closing writes nothing.
        EXPECT_TRUE(OldPageDiff(run.page->m_db2200, r2200).empty());
        EXPECT_TRUE(OldPageDiff(run.page->m_db1280, r1280).empty());
        ASSERT_EQ(run.host.registered.size(), 1u);
        EXPECT_FALSE(run.host.unregistered.empty());
    }
}

// A title typed in lower case lands upper case with its terminator (what follows in the slot stays); a
// covert box clicked; SAVE & EXIT hands the copies on with code 0, changed in exactly those bytes. Kind
// 3 clears covert bits 8..31 and the short form bits 4..7, as every save does.
TEST(OldDisplayPage, SaveAndExitKeepsTheTypedTitleAndTheClickedCovertBox) {
    const DvrDB2200 r2200 = OldDisplayLongFixture();
    const DvrDB1280 r1280 = OldDisplayShortFixture();
    const struct {
        int kind;
        int cam;
        std::set<int> changed;
        bool longForm;
        std::uint32_t mask;
    } cases[] = {
        // Camera 2's title "YARD" becomes "YARDX" (its terminator was a zero already); camera 2's box sets
        // bit 1, and bit 16, past the cameras, goes with the save (the mask is in host order).
        {1, 1, {362, 872, 874}, true, 0x00000007},
        {3, 1, {362, 872, 874}, true, 0x00000007},
        // Camera 2's empty title becomes "X"; bit 5 goes, bit 1 is clicked off.
        {0, 1, {174}, false, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        OldPageRun run(kOldPageDisplay, c.kind, 8, r2200, r1280);
        run.Run<CRemoteSetupDisplay>([&](CRemoteSetupDisplay& p) {
            p.m_edTitle[c.cam].SetFocus();
            ztest::TypeText(&p.m_edTitle[c.cam], "x");
            ztest::MouseClick(&p.m_chkCovert[c.cam], CPoint(7, 7));
            ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
        });
        ASSERT_EQ(run.page->NextPage(), kOldPageSave);
        const DbRecord& after =
            c.longForm ? static_cast<const DbRecord&>(run.page->m_db2200) : run.page->m_db1280;
        const DbRecord& before = c.longForm ? static_cast<const DbRecord&>(r2200) : r1280;
        std::set<int> want = c.changed;
        if (!c.longForm) want.insert(279);
        EXPECT_EQ(OldPageDiff(after, before), want);
        if (c.longForm) {
            EXPECT_EQ(after.GetText(db2200::cam_title, c.cam), "YARDX");
            EXPECT_EQ(run.page->m_db2200.Get(db2200::covert_mask), c.mask);
            EXPECT_TRUE(OldPageDiff(run.page->m_db1280, r1280).empty());
        } else {
            EXPECT_EQ(after.GetText(db1280::cam_title, c.cam), "X");
            EXPECT_EQ(run.page->m_db1280.Get(db1280::covert_mask), c.mask);
            EXPECT_TRUE(OldPageDiff(run.page->m_db2200, r2200).empty());
        }
    }
}

TEST(OldDisplayPage, PageButtonsHandOnTheirCodeAndCloseOrEscapeNone) {
    const DvrDB2200 r2200 = OldDisplayLongFixture();
    const DvrDB1280 r1280 = OldDisplayShortFixture();
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        OldPageRun run(kOldPageDisplay, 1, 9, r2200, r1280);
        run.Run<CRemoteSetupDisplay>([&](CRemoteSetupDisplay& p) {
            p.m_edTitle[0].SetFocus();
            ztest::TypeText(&p.m_edTitle[0], "Q");
            if (how == 0) {
                // DISPLAY SET is this page's own button: drawn selected, it does nothing.
                ztest::MouseClick(&p.m_btnPage[0], CPoint(10, 10));
                EXPECT_TRUE(p.IsWindow());
                ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
            } else if (how == 1) {
                ztest::KeyClick(&p.m_edTitle[0], Qt::Key_Return);
                EXPECT_TRUE(p.IsWindow()) << "Enter closes nothing";
                ztest::KeyClick(&p.m_edTitle[0], Qt::Key_Escape);
            } else {
                p.PostMessage(WM_SETUP_CLOSE, 0, 0);
            }
        });
        EXPECT_EQ(run.page->NextPage(), kOldSetupClosed);
    }
    for (int code : {kOldPageRecord, kOldPageSystem, kOldPageEvent}) {
        if (!OldSetupPageAvailable(code)) continue;
        SCOPED_TRACE(code);
        OldPageRun run(kOldPageDisplay, 1, 9, r2200, r1280);
        run.Run<CRemoteSetupDisplay>([&](CRemoteSetupDisplay& p) {
            p.m_edTitle[0].SetFocus();
            ztest::TypeText(&p.m_edTitle[0], "Q");
            ztest::MouseClick(&p.m_btnPage[code - 1], CPoint(10, 10));
        });
        EXPECT_EQ(run.page->NextPage(), code);
        EXPECT_EQ(run.page->m_db2200.GetText(db2200::cam_title, 0), "GATEQ");
    }
}

// Each SET dialog: an edit by keys, then PREV (the page takes it) or Escape (it does not); what a list
// holds that is outside it stays when the dialog is confirmed.
TEST(OldDisplayPage, SetDialogsHandTheirEditsBackOnPrevOnly) {
    const DvrDB2200 r2200 = OldDisplayLongFixture();
    const DvrDB1280 r1280 = OldDisplayShortFixture();
    struct Case {
        const char* what;
        int kind;
        int set;  // 0 Full, 1 Quad, 2 Camera Control, 3 OSD
        std::function<void(COldSetupDialog&)> edit;
        std::set<int> changed;
        bool longForm;
    };
    const Case cases[] = {
        // Camera 1's dwell 3 -> 4; camera 2's 9 is outside the list and stays.
        {"full",
         1,
         0,
         [](COldSetupDialog& d) {
             auto& f = static_cast<CRemoteSetupFullSequence&>(d);
             EXPECT_EQ(f.m_cbDwell[1].GetCurSel(), -1);
             CString t;
             f.m_cbDwell[0].GetLBText(1, t);
             EXPECT_EQ(t, "5 sec");
             f.m_cbDwell[0].SetFocus();
             ztest::KeyClick(&f.m_cbDwell[0], Qt::Key_Down);
         },
         {357},
         true},
        // Quad page 2: 2 -> 3; kind 3 has pages 1 and 2 only.
        {"quad",
         3,
         1,
         [](COldSetupDialog& d) {
             auto& q = static_cast<CRemoteSetupQuadSequence&>(d);
             EXPECT_FALSE(q.m_cbDwell[2].IsWindowEnabled());
             q.m_cbDwell[1].SetFocus();
             ztest::KeyClick(&q.m_cbDwell[1], Qt::Key_Down);
         },
         {885},
         true},
        // Camera 3's Initialize puts 50 in its four values and nothing else; camera 1's hue 40 -> 41.
        {"camera control",
         1,
         2,
         [](COldSetupDialog& d) {
             auto& h = static_cast<CRemoteSetupHSCB&>(d);
             EXPECT_EQ(h.m_cb[0][0].GetCurSel(), 40);
             ztest::MouseClick(&h.m_btnInit[2], CPoint(10, 10));
             h.m_cb[0][0].SetFocus();
             ztest::KeyClick(&h.m_cb[0][0], Qt::Key_Down);
         },
         {1836, 1840, 1872, 1904, 1936},
         true},
        // Short form: camera 2's saturation 60 -> 59; rows past 4 disabled.
        {"camera control short",
         0,
         2,
         [](COldSetupDialog& d) {
             auto& h = static_cast<CRemoteSetupHSCB&>(d);
             EXPECT_FALSE(h.m_cb[1][4].IsWindowEnabled());
             EXPECT_FALSE(h.m_btnInit[4].IsButtonEnabled());
             EXPECT_EQ(h.m_cb[1][1].GetCurSel(), 60);
             h.m_cb[1][1].SetFocus();
             ztest::KeyClick(&h.m_cb[1][1], Qt::Key_Up);
         },
         {1118},
         false},
        // OSD on -> off, status bar "10 sec" -> "Always".
        {"osd",
         1,
         3,
         [](COldSetupDialog& d) {
             auto& o = static_cast<CRemoteSetupOsd&>(d);
             EXPECT_EQ(o.m_cb[0].GetCurSel(), 1);
             EXPECT_EQ(o.m_cb[2].GetCurSel(), 3);
             o.m_cb[0].SetFocus();
             ztest::KeyClick(&o.m_cb[0], Qt::Key_Up);
             o.m_cb[1].SetFocus();
             ztest::KeyClick(&o.m_cb[1], Qt::Key_Down);
         },
         {869, 2196},
         true},
        {"osd short",
         0,
         3,
         [](COldSetupDialog& d) {
             auto& o = static_cast<CRemoteSetupOsd&>(d);
             o.m_cb[2].SetFocus();
             ztest::KeyClick(&o.m_cb[2], Qt::Key_Down);
         },
         {1277},
         false},
    };
    for (const Case& c : cases) {
        for (bool prev : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(prev ? "PREV" : "Escape");
            OldPageRun run(kOldPageDisplay, c.kind, 9, r2200, r1280);
            bool edited = false;
            run.driveSub = [&](COldSetupDialog& d) {
                c.edit(d);
                edited = true;
                CStripButton* btn = nullptr;
                if (auto* f = dynamic_cast<CRemoteSetupFullSequence*>(&d)) btn = &f->m_btnPrev;
                if (auto* q = dynamic_cast<CRemoteSetupQuadSequence*>(&d)) btn = &q->m_btnPrev;
                if (auto* h = dynamic_cast<CRemoteSetupHSCB*>(&d)) btn = &h->m_btnPrev;
                if (auto* o = dynamic_cast<CRemoteSetupOsd*>(&d)) btn = &o->m_btnPrev;
                ASSERT_TRUE(btn);
                if (prev)
                    ztest::MouseClick(btn, CPoint(10, 10));
                else
                    ztest::KeyClick(btn, Qt::Key_Escape);
            };
            run.Run<CRemoteSetupDisplay>([&](CRemoteSetupDisplay& p) {
                ztest::MouseClick(&p.m_btnSet[c.set], CPoint(10, 10));
                // The dialog has ended when the click returns.
                ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
            });
            ASSERT_TRUE(edited);
            ASSERT_EQ(run.page->NextPage(), kOldPageSave);
            const DbRecord& after =
                c.longForm ? static_cast<const DbRecord&>(run.page->m_db2200) : run.page->m_db1280;
            const DbRecord& before = c.longForm ? static_cast<const DbRecord&>(r2200) : r1280;
            std::set<int> diff = OldPageDiff(after, before);
            // The save itself rewrites the covert mask of the kind (bits past the cameras).
            for (int i : OldDisplayRange(c.longForm ? 872 : 279, c.longForm ? 4 : 1)) diff.erase(i);
            EXPECT_EQ(diff, prev ? c.changed : std::set<int>{});
        }
    }
}

}  // namespace
