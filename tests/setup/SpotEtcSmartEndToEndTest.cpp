// The Spot Setting, OSD, ETC. and Smart pages from the site menu against an in-process recorder of each
// newer family: a field is changed on each page by clicks, OK sends the record, the recorder checks it
// and keeps exactly those bytes plus the dwell grouping a new spot mode derives; Cancel sends nothing.
// The recorder's language pushes reach the setup window as the hand-written bytes say.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/SetupListPopup.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/display_system/SetupBasicPage.h"
#include "setup/display_system/SetupEtcPage.h"
#include "setup/display_system/SetupOsdSettingPage.h"
#include "setup/display_system/SetupSmartPage.h"
#include "setup/display_system/SetupSpotEtcPage.h"
#include "setup/display_system/SetupSpotSettingPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// The category's menu has to be open already. A missing menu, or an entry that is absent or
// hidden, gives false and no click, so callers can assert on it.
bool SpotE2ePress(CRemoteSetupDlg& d, int category, UINT entry) {
    CSetupMenu* m = d.Menu(category);
    if (!m || !m->Button(entry) || !m->Button(entry)->IsWindowVisible()) return false;
    ztest::MouseClick(m->Button(entry), CPoint(60, 17));
    return true;
}

// `index` counts the labels on view, which equals the place in the list only while the picker
// isn't scrolled. A failed ASSERT leaves just this helper; the caller goes on.
void SpotE2ePick(CRemoteSetupDlg& d, CSetupCell* cell, int index) {
    ASSERT_TRUE(cell);
    ztest::MouseClick(cell, CPoint(20, 7));
    ASSERT_TRUE(d.m_pListPopup);
    ztest::MouseClick(&d.m_pListPopup->m_label[index], CPoint(5, 5));
}

struct SpotE2eCase {
    const char* name;
    int family;
    BYTE major, minor;
    // These say which pages the case edits. `spotEtc` counts only together with `spot`, because
    // that page is opened from the Spot Setting page.
    bool spot, etc, spotEtc;
    int hello14 = 0, hello17 = 0;  // family 3 from 5.0: 5 and 2 give the RS485 and alarm server rows
};

// Changes one field on each page the family has; `want` gathers the working record's bytes that must
// change, the spot grouping's worked out on a copy of the record.
void SpotE2eEdit(CRemoteSetupDlg& d, const SpotE2eCase& c, std::set<int>& want) {
    DbRecord& db = *d.m_pDB;
    ztest::MouseClick(&d.m_btnDisplay, CPoint(35, 30));
    if (c.spot) {
        ASSERT_TRUE(SpotE2ePress(d, kCategoryDisplay, IDC_SETUP_MENU_FIRST + 3));
        auto* s = dynamic_cast<CSetupSpotSettingPage*>(d.CurrentPage());
        ASSERT_TRUE(s);
        // Picks a mode that differs from the stored one: 1 becomes 2, anything else becomes 1. The
        // later edits choose their values the same way, since picking the stored value would
        // change no byte.
        const int mode = db.Get(db::spot_mode) == 1 ? 2 : 1;
        DvrDB copy;
        std::memcpy(copy.Bytes(), db.Bytes(), copy.Size());
        // Taken before the mode is set, so the comparison below yields the mode's byte as well as
        // those the grouping alters. Bytes the grouping rewrites with the same value are not
        // expected to change.
        const std::vector<BYTE> was(copy.Bytes(), copy.Bytes() + copy.Size());
        copy.Set(db::spot_mode, static_cast<std::uint8_t>(mode));
        // Runs on the copy, so the window's own record changes only through the click below.
        ApplySpotGrouping(copy, mode);
        for (int off : ztest::ChangedBytes(was.data(), copy.Bytes(), copy.Size())) want.insert(off);
        ztest::MouseClick(&s->m_btnModeOn[static_cast<std::size_t>(mode)], CPoint(50, 8));
        if (c.spotEtc) {
            ASSERT_TRUE(s->m_btnEtc.IsWindowVisible());
            ztest::MouseClick(&s->m_btnEtc, CPoint(10, 10));
            // The button replaces the current page, so the test waits for the new one and no
            // longer uses `s`.
            ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupSpotEtcPage*>(d.CurrentPage()); }));
            auto* e = dynamic_cast<CSetupSpotEtcPage*>(d.CurrentPage());
            SpotE2ePick(d, e->Cell(kSpotEtcMonitor), db.Get(db::spot_monitor) == 2 ? 3 : 2);
            // Offsets such as this one are written as numbers rather than taken from the field
            // table, so a field that moved in the table would fail the test.
            want.insert(11593);
        }
    }
    // The Display menu isn't clicked again: it must still be open after the spot pages, or just
    // opened when the case has none.
    ASSERT_TRUE(SpotE2ePress(d, kCategoryDisplay, IDC_SETUP_MENU_FIRST + 4));
    auto* o = dynamic_cast<CSetupOsdSettingPage*>(d.CurrentPage());
    ASSERT_TRUE(o);
    SpotE2ePick(d, o->ValueCell(kOsdStatusBar), db.Get(db::osd_status_bar) == 1 ? 2 : 1);
    want.insert(636);
    ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
    ASSERT_TRUE(SpotE2ePress(d, kCategorySystem, IDC_SETUP_MENU_FIRST + 8));
    auto* sm = dynamic_cast<CSetupSmartPage*>(d.CurrentPage());
    ASSERT_TRUE(sm);
    // A stored 1 presses button 1 and anything else button 0, so the press always goes for the
    // other value.
    ztest::MouseClick(sm->ChoiceButton(kSmartCheck, db.Get(db::smart_check) == 1 ? 1 : 0), CPoint(50, 8));
    want.insert(4516);
    if (c.etc) {
        ASSERT_TRUE(SpotE2ePress(d, kCategorySystem, IDC_SETUP_MENU_FIRST + 9));
        auto* e = dynamic_cast<CSetupEtcPage*>(d.CurrentPage());
        ASSERT_TRUE(e);
        SpotE2ePick(d, e->Cell(0), db.Get(db::key_beep) == 1 ? 0 : 1);
        want.insert(4526);
        // Cells 2 and 3 are edited only in the case with hello14 set to 5. Each pick there adds
        // one expected byte.
        if (c.hello14 == 5) {
            ASSERT_TRUE(e->Cell(3));
            SpotE2ePick(d, e->Cell(2), db.Get(db::rs485_role) == 1 ? 0 : 1);
            SpotE2ePick(d, e->Cell(3), db.Get(db::alarm_server) == 1 ? 0 : 1);
            want.insert(6750);
            want.insert(12168);
        }
    }
}

TEST(SpotEtcSmartEndToEnd, EditsReachTheRecorderExactly) {
    const SpotE2eCase cases[] = {
        {"family 1", MF_K7000, 3, 14, true, false, false},
        {"family 2", MF_P7000, 4, 8, true, true, false},
        {"family 3", MF_P6000, 4, 7, true, true, false},
        {"family 3, 5.0 with RS485 and alarm server", MF_P6000, 5, 0, true, true, false, 5, 2},
        {"family 4", MF_M7000, 3, 23, true, false, true},
        {"family 8", MF_VX3020N, 1, 0, false, false, false},
        {"family 10", MF_TW7000, 1, 0, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLoginConfig login;
        // hello14 and hello17 reach the window through the simulated login, so they must be in
        // place before the recorder is built.
        login.subMajor = c.hello14;
        login.func2 = c.hello17;
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 16), login);
        rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        // The recorder's image before anyone connects; the final comparison is made against this.
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        std::set<int> want;
        // The lambda refers to `drive` inside its own initializer. That works because it runs only
        // after Open is called below, when `drive` is fully built.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            SpotE2eEdit(d, c, want);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        // Waits for exactly one accepted update. If the recorder refuses the record, the wait runs
        // out and the message gives the refused count.
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        // Whole sets are compared, so a byte changed by accident fails just like an expected byte
        // that stayed the same.
        EXPECT_EQ(working, want);
        // Checks one offset apart from the worked-out set: byte 600 changes in the cases that set
        // a spot mode and in no other.
        EXPECT_TRUE(working.count(600) == (c.spot ? 1u : 0u));
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        // The recorder's image has its own layout for each family, so the record offsets are
        // mapped before the comparison.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

TEST(SpotEtcSmartEndToEnd, CancelKeepsNothing) {
    CSimRecorder rec(ztest::SetupSimConfig(MF_P6000), SimLoginConfig{});
    rec.Setup().SetConfig(ztest::SetupRecord(4, 7));
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
    ztest::SetupMainWindow w;
    ASSERT_GE(w.Connect(port), 0);
    bool edited = false;
    ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
        // The offsets aren't compared here; a filled set only shows that the edits took place.
        std::set<int> want;
        SpotE2eEdit(d, {"family 3", MF_P6000, 4, 7, true, true, false}, want);
        // Without this flag the test could pass on a window that was closed before anything was
        // edited.
        edited = !want.empty();
        ztest::MouseClick(&d.m_btnCancel, CPoint(10, 10));
    });
    drive.Open();
    // The counters are read only after the setup window has gone, so an update sent while it
    // closes would be seen.
    ASSERT_TRUE(ztest::PumpUntil([&] { return edited && !w.windows.RunningSetup(); }, 20000))
        << drive.Report();
    // Both counters must be 0: a refused update would also mean that Cancel had sent the record.
    EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0u);
    EXPECT_EQ(rec.Setup().UpdatesRefused(), 0u);
    EXPECT_EQ(rec.Setup().Image(), imageBefore);
}

std::vector<std::string> SpotE2eManyNames() {
    std::vector<std::string> out;
    for (int i = 0; i < 64; ++i) out.push_back("Lang" + std::to_string(i));
    return out;
}

// SYS_ETC_INFO and SYS_ETC_INFO_EX as the setup window holds them after the login, against bytes
// written out by hand; the Basic page's language list skips unknown codes and empty names.
TEST(SpotEtcSmartEndToEnd, LanguagePushesReachTheSetupWindow) {
    // In the first case codes 1, 3 and 4 give English, French and German, while 0 and 14 are
    // skipped. In the second, names are present and the list comes from them, not from the codes.
    const struct {
        const char* name;
        std::vector<int> codes;
        std::vector<std::string> names;
        std::vector<std::string> list;
    } cases[] = {
        {"codes only", {1, 0, 3, 14, 4}, {}, {"English", "French", "German"}},
        {"names",
         {1, 0, 3},
         {"English", "", "Klingon-language", "Deutsch"},
         {"English", "Klingon-languag", "Deutsch"}},
        {"64 names scroll", {}, SpotE2eManyNames(), SpotE2eManyNames()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimRecorder rec(ztest::SetupSimConfig(MF_K7000), SimLoginConfig{});
        SimSetupConfig s = ztest::SetupRecord(3, 14);
        s.ptzTables = 0;
        s.languages = c.codes;
        s.languageNames = c.names;
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        SetupFacts facts;
        int pickedLanguage = -1;
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            // Copied out because the checks below run after the window has closed.
            facts = d.m_facts;
            if (c.list.size() == 64) {
                // The whole list scrolls in the picker; a pick stores its place.
                ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
                // The click on System is enough to bring up the Basic page; no menu entry is
                // pressed.
                auto* b = dynamic_cast<CSetupBasicPage*>(d.CurrentPage());
                ASSERT_TRUE(b && b->ValueCell(kBasicLanguage));
                ztest::MouseClick(b->ValueCell(kBasicLanguage), CPoint(20, 7));
                ASSERT_TRUE(d.m_pListPopup);
                d.m_pListPopup->Scroll(64);
                // Read back after scrolling, so the test needn't know how many rows fit. If the
                // first row shown were 50, label 1 would read "Lang51" and picking it would store
                // 51.
                const int first = d.m_pListPopup->FirstShown();
                EXPECT_GT(first, 0);
                CString shown;
                d.m_pListPopup->m_label[1].GetWindowText(shown);
                EXPECT_STREQ(shown.c_str(), ("Lang" + std::to_string(first + 1)).c_str());
                ztest::MouseClick(&d.m_pListPopup->m_label[1], CPoint(5, 5));
                // Read before Cancel, since the pick goes into the window's working record at
                // once.
                pickedLanguage = d.m_pDB->Get(db::osd_language);
                EXPECT_EQ(pickedLanguage, first + 1);
            }
            ztest::MouseClick(&d.m_btnCancel, CPoint(10, 10));
        });
        drive.Open();
        // Waits until the lambda has copied the facts and the window is gone, so `facts` is
        // complete when compared.
        ASSERT_TRUE(ztest::PumpUntil([&] { return facts.connected && !w.windows.RunningSetup(); }, 20000))
            << drive.Report();
        std::array<BYTE, 320> info{};
        info[0] = 1;  // without codes: English alone
        // Given codes overwrite the 1 set above from place 0 on; the remaining bytes stay 0.
        for (std::size_t i = 0; i < c.codes.size(); ++i) info[i] = static_cast<BYTE>(c.codes[i]);
        EXPECT_EQ(facts.sysEtcInfo, info);
        EXPECT_EQ(facts.sysEtcInfoExValid != 0, !c.names.empty());
        if (c.list.size() == 64) {
            EXPECT_GT(pickedLanguage, 0);
        } else if (!c.names.empty()) {
            // Names sit in slots of 16 bytes: the empty second name leaves 16 to 31 at zero, the
            // third starts at 32 and the fourth at 48. The third fills its slot to the last byte,
            // and the list then shows it cut to 15 characters.
            std::array<BYTE, 3200> ex{};
            std::memcpy(ex.data(), "English", 7);
            std::memcpy(ex.data() + 32, "Klingon-language", 16);  // 16 bytes: no NUL
            std::memcpy(ex.data() + 48, "Deutsch", 7);
            EXPECT_EQ(facts.sysEtcInfoEx, ex);
        }
        std::vector<std::string> list;
        for (const CString& l : BasicLanguageList(facts)) list.emplace_back(l.c_str());
        EXPECT_EQ(list, c.list);
    }
}

}  // namespace

namespace {

// The recording state a factory reset's question reads comes from the recorder at login.
TEST(SpotEtcSmartEndToEnd, RecordingStateAtLogin) {
    // Both states are run, so a flag stuck at one value fails one of them.
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        CSimRecorder rec(ztest::SetupSimConfig(MF_K7000), SimLoginConfig{});
        SimSetupConfig s;
        s.recording = recording;
        s.users = 6;
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        ztest::SetupMainWindow w;
        const int slot = w.Connect(port);
        ASSERT_GE(slot, 0);
        // The rights records follow the recording state; once they are in, so is the state.
        int source = 0;
        bool on = false;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            // Both values are copied in one callback, so `on` belongs to the same moment as the
            // `source` that ends the wait.
            w.dlg.App().WithSlotConnection(slot, [&](CDvrConnection& conn) {
                source = conn.m_nAccountSource;
                on = conn.m_bRecording != 0;
            });
            return source != 0;
        }));
        EXPECT_EQ(on, recording);
    }
}

}  // namespace
