// The Alarm Out, Beep Out and E-mail Out pages against an in-process recorder of each newer family, on both
// sides of each version gate: the pages open from the Event menu of the real setup window, clicks change
// every row, and OK sends the record back; the recorder keeps exactly the changed fields' bytes.
// Cancel sends nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupSliderPopup.h"
#include "setup/events/SetupEmailChannelPage.h"
#include "setup/events/SetupEventOutPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Each test pairs a simulated recorder, built with a chosen family and database version, with a
// main window connected to its port. The edits run inside a callback given to SetupWindowDrive,
// because they need the live setup dialog; they read a field, click it to another value and
// collect its byte offsets in a set. Once the recorder has accepted the update, the test compares
// that set, the dialog's working changes and the recorder's image before and after. The recorder
// has to be configured before it listens, and the image copied before the window connects.
struct EventOutRecorder {
    CSimRecorder rec;
    int port = 0;
    EventOutRecorder(int family, int product, BYTE major, BYTE minor, SimLoginConfig login = {})
        : rec(Config(family), Login(login, product)) {
        SimSetupConfig s;
        s.dbMajor = major;
        s.dbMinor = minor;
        rec.Setup().SetConfig(s);
        port = rec.Listen();
    }
    static SimConfig Config(int family) {
        SimConfig sc;
        sc.family = family;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 4;
        return sc;
    }
    // A negative product keeps the product number already in the login, so the tests that pass -1
    // run with the simulator's default.
    static SimLoginConfig Login(SimLoginConfig l, int product) {
        if (product >= 0) l.productNumber = product;
        return l;
    }
};

// Opens Event > entry (1 E-mail Out, 2 Beep Out, 3 Alarm Out) and changes every row by clicks; the working
// bytes of the fields it changed go into `touched`.
void EventOutEditPage(CRemoteSetupDlg& d, int entry, std::set<int>& touched) {
    // A failed ASSERT here returns from this function only, not from the test, so the caller goes
    // on with whatever offsets were collected so far.
    ztest::MouseClick(&d.m_btnEvent, CPoint(35, 30));
    CSetupMenu* m = d.Menu(3);
    ASSERT_TRUE(m && m->Button(IDC_SETUP_MENU_FIRST + entry));
    ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + entry), CPoint(60, 17));
    auto* p = dynamic_cast<CSetupEventOutPage*>(d.CurrentPage());
    ASSERT_TRUE(p);
    auto pick = [&d](int k) {
        ASSERT_TRUE(d.m_pListPopup);
        ztest::MouseClick(&d.m_pListPopup->m_label[k], CPoint(5, 5));
    };
    for (std::size_t i = 0; i < p->Layout().rows.size(); ++i) {
        const EventOutRow& r = p->Layout().rows[i];
        const int row = static_cast<int>(i);
        if (r.form == EventOutForm::Set) continue;
        // Field and index are enough for StoredValue, so the same f reads the value before and
        // after the click.
        SetupRow f{};
        f.field = r.field;
        f.index = r.index;
        const std::uint32_t v = p->StoredValue(f);
        switch (r.form) {
            case EventOutForm::YesNo:
                // Clicks the opposite of the stored answer, where 1 is yes; clicking the current
                // one would change nothing and fail the check below.
                ztest::MouseClick(v == 1 ? p->NoButton(row) : p->YesButton(row), CPoint(10, 8));
                break;
            case EventOutForm::DurationList:
                ztest::MouseClick(p->ValueCell(row), CPoint(20, 7));
                // Entry 9 is 240, so a stored 240 takes entry 0 and any other value takes entry 9.
                pick(v == 240 ? 0 : 9);
                break;
            case EventOutForm::DurationContinue:
                // Zero is the continuous setting, chosen with Yes. From zero, No must bring up the
                // slider, and one plus step is made there before the value is read back.
                if (v != 0) {
                    ztest::MouseClick(p->YesButton(row), CPoint(10, 8));
                } else {
                    ztest::MouseClick(p->NoButton(row), CPoint(10, 8));
                    ASSERT_TRUE(d.m_pSliderPopup);
                    ztest::MouseClick(&d.m_pSliderPopup->m_plus, CPoint(5, 5));
                    ztest::MouseClick(p, CPoint(380, 380));
                }
                break;
            case EventOutForm::RelayControl:
                ztest::MouseClick(p->ValueCell(row), CPoint(20, 7));
                // Steps to the next of three entries and wraps: 0 picks 1, 1 picks 2, and 2 or
                // more picks 0.
                pick(v >= 2 ? 0 : static_cast<int>(v) + 1);
                break;
            case EventOutForm::RelayFollower:
                ztest::MouseClick(p->ValueCell(row), CPoint(20, 7));
                // The same step over five entries: 3 picks 4, and 4 or more picks 0.
                pick(v >= 4 ? 0 : static_cast<int>(v) + 1);
                break;
            default:
                break;
        }
        EXPECT_NE(p->StoredValue(f), v) << "row " << row;
        // Marks the field's full width, though an edit may alter fewer bytes: 5 to 240 in a
        // four-byte value changes just the last one. The set is therefore an upper bound on the
        // changed bytes, not an exact list.
        const int off = r.field.field->Offset(r.index, 0);
        for (int b = 0; b < r.field.field->width; ++b) touched.insert(off + b);
    }
    // E-mail Out's channel page where the recorder has one: channel 2 flipped.
    if (CSkinTextButton* attach = p->AttachImageButton()) {
        ztest::MouseClick(attach, CPoint(20, 10));
        const int slot = FindSetupPage(SetupSwitch::EmailChannel, d.m_nFamily)->slot;
        // The channel page is not there at once after the click, so its slot is polled before the
        // cast.
        ASSERT_TRUE(ztest::PumpUntil([&] { return d.Page(slot) != nullptr; }, 5000));
        auto* ch = dynamic_cast<CSetupEmailChannelPage*>(d.Page(slot));
        ASSERT_TRUE(ch);
        const bool on = d.m_pDB->Get(db::email_attach_image, 1) == 1;
        // Channel indexes start at 0, so 1 is channel 2. Choice 0 turns it on and choice 1 off: a
        // stored 1 clicks choice 1 and must read back as 0.
        ztest::MouseClick(ch->ChoiceButton(1, on ? 1 : 0), CPoint(10, 8));
        EXPECT_EQ(d.m_pDB->Get(db::email_attach_image, 1), on ? 0 : 1);
        touched.insert(db::email_attach_image.f.Offset(1, 0));
    }
}

struct EventOutCase {
    const char* name;
    int family;
    BYTE major, minor;
};

TEST(EventOutEndToEnd, AlarmBeepAndEmailOutEditsReachTheRecorder) {
    // The minor version is a whole number, not a decimal fraction: 3.10 comes before 3.17, and
    // 3.19 after it.
    const EventOutCase cases[] = {
        {"family 1 at 2.4", MF_K7000, 2, 4},   {"family 1 at 3.4", MF_K7000, 3, 4},
        {"family 2 at 4.0", MF_P7000, 4, 0},   {"family 2 at 4.9", MF_P7000, 4, 9},
        {"family 3 at 4.6", MF_P6000, 4, 6},   {"family 3 at 4.7", MF_P6000, 4, 7},
        {"family 3 at 5.0", MF_P6000, 5, 0},   {"family 4 at 3.19", MF_M7000, 3, 19},
        {"family 4 at 3.10", MF_M7000, 3, 10}, {"family 4 at 3.17", MF_M7000, 3, 17},
        {"family 8 at 1.0", MF_VX3020N, 1, 0}, {"family 10 at 0.0", MF_TW7000, 0, 0},
    };
    for (const EventOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventOutRecorder r(c.family, -1, c.major, c.minor);
        ASSERT_GT(r.port, 0);
        const std::vector<std::uint8_t> imageBefore = r.rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(r.port), 0);
        std::set<int> touched;
        // The callback captures drive and touched by reference, so both must outlive it, and it
        // must not run before drive is constructed; Open comes afterwards.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            EventOutEditPage(d, 3, touched);
            EventOutEditPage(d, 2, touched);
            EventOutEditPage(d, 1, touched);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "refused " << r.rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const std::set<int> working = drive.WorkingChanges();
        // Without this check an empty set would let the loop below pass without testing anything.
        EXPECT_FALSE(working.empty());
        for (int off : working) EXPECT_TRUE(touched.count(off)) << "working byte " << off;
        // Equality works in both directions: an edited byte missing from the image fails, and so
        // does a byte changed without an edit.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, r.rec.Setup().Image()),
                  ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

// The durations travel as 32-bit big-endian values at their mapped place.
TEST(EventOutEndToEnd, DurationReachesTheImageBigEndian) {
    EventOutRecorder r(MF_K7000, -1, 3, 4);
    ztest::SetupMainWindow w;
    ASSERT_GE(w.Connect(r.port), 0);
    std::uint32_t picked = 0;
    ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
        ztest::MouseClick(&d.m_btnEvent, CPoint(35, 30));
        ztest::MouseClick(d.Menu(3)->Button(IDC_SETUP_MENU_FIRST + 3), CPoint(60, 17));
        auto* p = dynamic_cast<CSetupEventOutPage*>(d.CurrentPage());
        ASSERT_TRUE(p);
        const int row = p->RowOf(EventOutForm::DurationList);
        // The pick must differ from the stored value, or no change would be sent. Both candidates,
        // 180 and 240, fit in one byte, so the expected bytes are three zeros and then the pick.
        const bool was240 = d.m_pDB->Get(db::alarm_out_duration) == 240;
        ztest::MouseClick(p->ValueCell(row), CPoint(20, 7));
        ASSERT_TRUE(d.m_pListPopup);
        ztest::MouseClick(&d.m_pListPopup->m_label[was240 ? 7 : 9], CPoint(5, 5));
        picked = was240 ? 180 : 240;
        ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
        drive.CloseModals();
    });
    drive.Open();
    ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
        << drive.Report();
    const std::set<int> at = ztest::ImageOffsetsOf(MF_K7000, {4464, 4465, 4466, 4467});
    // Offsets that mapped to the same place would shrink the set. It also iterates in ascending
    // order, so the bytes are read as they lie in the image.
    ASSERT_EQ(at.size(), 4u);
    std::vector<std::uint8_t> bytes;
    for (int off : at) bytes.push_back(r.rec.Setup().Image()[static_cast<std::size_t>(off)]);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, static_cast<std::uint8_t>(picked)}));
}

TEST(EventOutEndToEnd, CancelSendsNothing) {
    EventOutRecorder r(MF_M7000, -1, 3, 17);
    const std::vector<std::uint8_t> imageBefore = r.rec.Setup().Image();
    ztest::SetupMainWindow w;
    ASSERT_GE(w.Connect(r.port), 0);
    bool ran = false;
    ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
        std::set<int> touched;
        EventOutEditPage(d, 3, touched);
        EventOutEditPage(d, 2, touched);
        // Set only if edits were really made; otherwise the wait below times out instead of
        // passing for a window that never opened or changed nothing.
        ran = !touched.empty();
        ztest::MouseClick(&d.m_btnCancel, CPoint(10, 10));
    });
    drive.Open();
    ASSERT_TRUE(ztest::PumpUntil([&] { return ran && !w.windows.RunningSetup(); }, 20000)) << drive.Report();
    // Checked only after the setup window has gone, so an update sent while it was closing has had
    // a chance to show up.
    EXPECT_EQ(r.rec.Setup().UpdatesAccepted(), 0u);
    EXPECT_EQ(r.rec.Setup().Image(), imageBefore);
}

}  // namespace
