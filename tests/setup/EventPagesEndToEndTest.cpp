// The sensor, e-mail and relay pages from the site menu against an in-process recorder of each newer
// family: fields changed by clicks, OK sends the record, and the recorder keeps exactly those bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/events/SetupEmailRegistrationPage.h"
#include "setup/events/SetupEventOutPage.h"
#include "setup/events/SetupRelaySelectPage.h"
#include "setup/events/SetupSensorPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Opens one page as a user would: a click on the category button, then one on the entry in that
// category's menu. The entry number is added to IDC_SETUP_MENU_FIRST. If the menu or the button is
// not there, the second click is skipped and the page stays as it was, so callers have to check
// CurrentPage() themselves.
void EventE2eMenu(CRemoteSetupDlg& d, CSkinButton& category, int menu, int entry) {
    ztest::MouseClick(&category, CPoint(35, 30));
    CSetupMenu* m = d.Menu(menu);
    if (m && m->Button(IDC_SETUP_MENU_FIRST + static_cast<UINT>(entry)))
        ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + static_cast<UINT>(entry)), CPoint(60, 17));
}

// What the driver did; the steps that found their page.
struct EventE2eSteps {
    bool sensor = false, mail = false, relay = false;
};

// Makes the edits page by page in one open window, without OK in between, so they gather in the
// working record. A page that does not appear leaves its flag false and the test reports it
// afterwards.
void EventE2eEdit(CRemoteSetupDlg& d, EventE2eSteps& steps, bool relays) {
    EventE2eMenu(d, d.m_btnSystem, kCategorySystem, 2);
    if (auto* s = dynamic_cast<CSetupSensorPage*>(d.CurrentPage())) {
        // Where the page has type cells, the third row of the second sensor's list is picked.
        // Otherwise the first sensor's choice buttons are used.
        if (s->TypeCell(1)) {
            ztest::MouseClick(s->TypeCell(1), CPoint(20, 7));
            if (d.m_pListPopup) ztest::MouseClick(&d.m_pListPopup->m_label[2], CPoint(5, 5));
        } else {
            const int stored = d.m_pDB->Get(db::sensor_type, 0);
            // A stored 2 leads to choice 1 and any other value to choice 2, so a recorder that
            // already holds 2 still gets a change to send.
            ztest::MouseClick(s->Choice(0, stored == 2 ? 1 : 2), CPoint(10, 8));
        }
        steps.sensor = true;
    }
    EventE2eMenu(d, d.m_btnEvent, kCategoryEvent, 0);
    if (auto* m = dynamic_cast<CSetupEmailRegistrationPage*>(d.CurrentPage())) {
        m->AddressEdit(1)->SetWindowText("E2E@SITE.EXAMPLE");
        steps.mail = true;
    }
    if (!relays) return;
    EventE2eMenu(d, d.m_btnEvent, kCategoryEvent, 3);
    auto* a = dynamic_cast<CSetupEventOutPage*>(d.CurrentPage());
    if (!a || !a->ValueCell(6)) return;
    ztest::MouseClick(a->ValueCell(6), CPoint(20, 7));  // Duration: the relay select page
    // The result of the wait is not used: the cast below decides, and a null page leaves
    // steps.relay false.
    ztest::PumpUntil([&] { return dynamic_cast<CSetupRelaySelectPage*>(d.CurrentPage()) != nullptr; });
    auto* r = dynamic_cast<CSetupRelaySelectPage*>(d.CurrentPage());
    if (!r) return;
    ztest::MouseClick(r->Cell(2), CPoint(20, 7));
    if (d.m_pListPopup) ztest::MouseClick(&d.m_pListPopup->m_label[3], CPoint(5, 5));
    steps.relay = true;
}

// For each family, one full session: start the recorder, connect, edit, press OK, then compare
// both the working record and the recorder's image with their state before. A failed ASSERT ends
// the whole test, so the families after it do not run.
TEST(EventPagesEndToEnd, EditsReachTheRecorderExactly) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
    } cases[] = {{"family 1", MF_K7000, 3, 24}, {"family 1 old", MF_K7000, 3, 14},
                 {"family 2", MF_P7000, 4, 8},  {"family 3", MF_P6000, 5, 0},
                 {"family 4", MF_M7000, 3, 19}, {"family 8", MF_VX3020N, 1, 0},
                 {"family 10", MF_TW7000, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 4), SimLoginConfig{});
        rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        // Taken before the window connects, so that the later comparison covers the whole session.
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        const bool relays = c.family == MF_VX3020N || c.family == MF_TW7000;
        EventE2eSteps steps;
        // The lambda names drive inside drive's own initialiser, which works only because it is
        // called later, from Open(). It also holds steps and relays by reference.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            EventE2eEdit(d, steps, relays);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        EXPECT_TRUE(steps.sensor);
        EXPECT_TRUE(steps.mail);
        EXPECT_EQ(steps.relay, relays);
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        // Only the fields edited: one sensor byte, the second recipient, one relay's duration.
        const bool cells = c.family == MF_K7000 && c.minor >= 24;  // the newer layout from 3.24
        int sensorBytes = 0, mailBytes = 0, relayBytes = 0;
        for (int off : working) {
            // The cell layout edits the second sensor, one byte after the first: 3089 instead of
            // 3088. Family 1 at 3.24 takes 3089, and at 3.14 it takes 3088.
            if (off == (cells ? 3089 : 3088))
                ++sensorBytes;
            else if (off >= 3640 && off < 3768)
                ++mailBytes;
            else if (off == 12243)
                ++relayBytes;
            else
                ADD_FAILURE() << "working byte " << off;
        }
        EXPECT_EQ(sensorBytes, 1);
        EXPECT_GT(mailBytes, 0);
        EXPECT_EQ(relayBytes, relays ? 1 : 0);
        EXPECT_EQ(after.Get(db::relay_duration, 1), relays ? 60 : drive.RecordBefore()[12243]);
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        // Working offsets are translated to the family's image offsets first. Equality of the two
        // sets then catches an edit that was lost as well as a byte that nobody edited.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

}  // namespace
