// The Alarm Out and Beep Out pages: which rows each family and record version shows in which slot, the
// duration list and its Continue form, and the pages driven by real clicks in the setup window.
#include <gtest/gtest.h>

#include <string>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupPlaceholderPage.h"
#include "setup/SetupSliderPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/events/SetupEmailChannelPage.h"
#include "setup/events/SetupEventOutPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// A layout as "tag+slot" words: V video loss, A alarm, M motion, U audio, P power loss, S smart,
// F relay follower (Yes/No or the relay cell), D duration list, C Continue form, R relay control, T "Set".
std::string EventOutLayoutWords(const EventOutLayout& l) {
    // Rows are written in layout order, each with its own slot number, so an order change or a
    // skipped slot shows up in the compared text.
    std::string s;
    for (const EventOutRow& r : l.rows) {
        // The '?' survives for a form the switch does not handle, so such a row fails the
        // comparison with a readable word instead of passing as another tag.
        char tag = '?';
        switch (r.form) {
            case EventOutForm::DurationList:
                tag = 'D';
                break;
            case EventOutForm::DurationContinue:
                tag = 'C';
                break;
            case EventOutForm::RelayControl:
                tag = 'R';
                break;
            case EventOutForm::Set:
                tag = 'T';
                break;
            case EventOutForm::RelayFollower:
                tag = 'F';
                break;
            case EventOutForm::YesNo:
                // Yes/No rows share one form and are told apart by caption alone. A caption
                // outside this list falls through to 'F', so "F7" does not tell whether the
                // follower is a Yes/No pair or the relay cell.
                tag = r.caption == IDS_VIDEO_LOSS   ? 'V'
                      : r.caption == IDS_ALARM      ? 'A'
                      : r.caption == IDS_MOTION     ? 'M'
                      : r.caption == IDS_AUDIO      ? 'U'
                      : r.caption == IDS_POWER_LOSS ? 'P'
                      : r.caption == IDS_SMART      ? 'S'
                                                    : 'F';
                break;
        }
        // The blank goes before every word but the first, so the text has no trailing blank and
        // can be compared exactly with the table's literals.
        if (!s.empty()) s += ' ';
        s += tag;
        s += std::to_string(r.slot);
    }
    return s;
}

// Checks the pure layout computation, without a window. Neighbouring cases sit on both sides of a
// version step: family 4 has Relay Control at 3.17 but not at 3.16, and family 1 does not have it
// even at 3.17. When a step moves, change both of its cases.
TEST(EventOutLayout, RowsAndBandsByFamilyVersionAndLogin) {
    using K = EventOutKind;
    struct Case {
        K kind;
        int family;
        BYTE major, minor, subVariant;
        bool model5;
        const char* rows;
        // One bit per slot that has a band, bit 0 for slot 0. Slots 0 to 4 give 0x1F; slots 0 to 4
        // plus 6 give 0x1F + 0x40 = 0x5F, so a bare slot stays a zero bit.
        unsigned bands;
    } cases[] = {
        {K::AlarmK7000, 1, 2, 4, 0, false, "V0 A1 M2 P3", 0x0F},
        {K::AlarmK7000, 1, 2, 5, 0, false, "V0 A1 M2 P3 D4", 0x1F},
        {K::AlarmK7000, 1, 2, 7, 0, false, "V0 A1 M2 P3 S4 D5", 0x3F},
        {K::AlarmK7000, 1, 3, 4, 0, false, "V0 A1 M2 P3 S4 D5 F6", 0x7F},
        {K::AlarmK7000, 4, 3, 17, 0, false, "V0 A1 M2 U3 P4 S5 D6 F7 R8", 0x1FF},
        {K::AlarmK7000, 4, 3, 16, 0, false, "V0 A1 M2 U3 P4 S5 D6 F7", 0xFF},
        {K::AlarmK7000, 1, 3, 17, 0, false, "V0 A1 M2 P3 S4 D5 F6", 0x7F},
        {K::BeepK7000, 4, 3, 11, 0, false, "V0 A1 M2 U3 P4 S5 D6", 0x7F},
        {K::BeepK7000, 8, 3, 11, 0, false, "V0 A1 M2 U3 P4 S5 D6", 0x7F},
        {K::BeepK7000, 10, 3, 11, 0, false, "V0 A1 M2 U3 P4 S5 D6", 0x7F},
        {K::BeepK7000, 1, 3, 11, 0, false, "V0 A1 M2 P3 S4 D5", 0x3F},
        {K::BeepK7000, 4, 3, 10, 0, false, "V0 A1 M2 P3 S4 D5", 0x3F},
        {K::AlarmP7000, 2, 4, 0, 0, false, "V0 A1 M2 P3 D4", 0x1F},
        {K::AlarmP7000, 2, 4, 5, 0, false, "V0 A1 M2 P3 S4 D5", 0x3F},
        {K::AlarmP7000, 2, 4, 9, 0, false, "V0 A1 M2 P3 S4 C5", 0x3F},
        {K::BeepP7000, 2, 4, 8, 0, false, "V0 A1 M2 P3 S4 D5", 0x3F},
        {K::AlarmP6000, 3, 4, 6, 0, false, "V0 A1 M2 P3 D4", 0x1F},
        {K::AlarmP6000, 3, 4, 7, 0, false, "V0 A1 M2 P3 S4 C5", 0x3F},
        // The sub-variant's Relay Follower stands in slot 6 and slot 5 stays bare.
        {K::AlarmP6000, 3, 4, 0, 1, false, "V0 A1 M2 P3 D4 F6", 0x5F},
        {K::AlarmP6000, 3, 5, 0, 0, true, "V0 A1 M2 P3 S4 C5 F6", 0x7F},
        {K::AlarmP6000, 3, 4, 9, 0, true, "V0 A1 M2 P3 S4 C5", 0x3F},
        {K::BeepP6000, 3, 4, 0, 1, false, "V0 A1 M2 P3 D4", 0x1F},
        {K::AlarmVX3020N, 8, 0, 0, 0, false, "T0 T1 T2 T3 T4 T5 T6 F7 T8", 0x1FF},
        {K::EmailP6000, 3, 4, 6, 0, false, "V0 A1 M2 P3", 0x0F},
        {K::EmailP6000, 3, 4, 7, 0, false, "V0 A1 M2 P3 S4", 0x1F},
        {K::EmailP7000, 2, 4, 0, 0, false, "V0 A1 M2 P3", 0x0F},
        {K::EmailP7000, 2, 4, 1, 0, false, "V0 A1 M2 P3 S4", 0x1F},
        {K::EmailK7000, 4, 3, 18, 0, false, "V0 A1 M2 U3 P4 S5", 0x3F},
        {K::EmailK7000, 1, 3, 19, 0, false, "V0 A1 M2 P3 S4", 0x1F},
        {K::EmailK7000, 1, 2, 6, 0, false, "V0 A1 M2 P3", 0x0F},
    };
    for (const Case& c : cases) {
        // The version bytes are cast to int because a BYTE streamed as it is would print as a
        // character, not as a number.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " family " << c.family << " at "
                                          << int(c.major) << "." << int(c.minor));
        // A new input object for each case keeps one case's sub-variant or model flag from leaking
        // into the next.
        EventOutInputs in;
        in.family = c.family;
        in.version = {c.major, c.minor};
        in.subVariant = c.subVariant;
        in.model5 = c.model5;
        const EventOutLayout l = ComputeEventOutLayout(c.kind, in);
        EXPECT_EQ(EventOutLayoutWords(l), c.rows);
        EXPECT_EQ(l.bands, c.bands);
    }
}

// The two flags are independent: the K7000 kind has On/Off captions in each case here, while its
// image button depends on family and version. Family 4 gains the button between 3.18 and 3.19,
// family 1 still lacks it at 3.19, and families 8 and 10 have it even at 0.0.
TEST(EventOutLayout, EmailCaptionsAndAttachImage) {
    using K = EventOutKind;
    struct Case {
        K kind;
        int family;
        BYTE major, minor;
        bool attach, onOff;
    } cases[] = {
        {K::EmailP6000, 3, 4, 9, false, false}, {K::EmailP6000, 3, 5, 0, true, false},
        {K::EmailP7000, 2, 9, 9, false, false}, {K::EmailK7000, 4, 3, 18, false, true},
        {K::EmailK7000, 4, 3, 19, true, true},  {K::EmailK7000, 4, 4, 0, true, true},
        {K::EmailK7000, 1, 3, 19, false, true}, {K::EmailK7000, 8, 0, 0, true, true},
        {K::EmailK7000, 10, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.family << " at " << int(c.major) << "." << int(c.minor));
        EventOutInputs in;
        in.family = c.family;
        in.version = {c.major, c.minor};
        const EventOutLayout l = ComputeEventOutLayout(c.kind, in);
        EXPECT_EQ(l.attachImage, c.attach);
        EXPECT_EQ(l.onOffCaptions, c.onOff);
    }
    // At 3.18 family 4 has the Audio row but not yet the image button, so this input checks how
    // Audio shifts the rows below it.
    EventOutInputs in;
    in.family = 4;
    in.version = {3, 18};
    const EventOutLayout l = ComputeEventOutLayout(K::EmailK7000, in);
    EXPECT_EQ(l.rows[3].field.field, &db::email_out_audio.f);
    EXPECT_EQ(l.rows[3].labelId, 795u);
    EXPECT_EQ(l.rows[3].n, 5);
    EXPECT_EQ(l.rows[5].field.field, &db::email_out_smart.f);
    EXPECT_EQ(l.rows[4].field.field, &db::email_out_event.f);
    // The index belongs to the record field, not to the screen. Audio takes row 3 and has its own
    // field, so Power Loss moves down to row 4 but must still use element 3 of the event array.
    // Using the row number here would address the wrong element.
    EXPECT_EQ(l.rows[4].index, 3);
}

// Pins each row to the record field and element it edits, using the nine-row K7000 alarm layout.
// Audio and Smart have fields of their own, so the event array's elements 0 to 3 are spread over
// rows 0, 1, 2 and 4.
TEST(EventOutLayout, FieldsAndButtonsOfTheRows) {
    EventOutInputs in;
    in.family = 4;
    in.version = {3, 17};
    const EventOutLayout alarm = ComputeEventOutLayout(EventOutKind::AlarmK7000, in);
    struct Want {
        const DbField* field;
        int index, n;
        UINT label;
    } want[] = {
        {&db::alarm_out_event.f, 0, 0, 790},    {&db::alarm_out_event.f, 1, 1, 791},
        {&db::alarm_out_event.f, 2, 2, 792},    {&db::alarm_out_audio.f, 0, 6, 799},
        {&db::alarm_out_event.f, 3, 3, 793},    {&db::alarm_out_smart.f, 0, 4, 797},
        {&db::alarm_out_duration.f, 0, 5, 794}, {&db::relay_follower.f, 0, 5, 798},
        {&db::relay_control.f, 0, 0, 800},
    };
    // This must stop the test on a mismatch, because the loop runs over the layout's rows and
    // would read past the end of the table if the layout were longer.
    ASSERT_EQ(alarm.rows.size(), std::size(want));
    for (std::size_t i = 0; i < alarm.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alarm.rows[i].field.field, want[i].field);
        EXPECT_EQ(alarm.rows[i].index, want[i].index);
        EXPECT_EQ(alarm.rows[i].labelId, want[i].label);
        // The n column is compared for Yes/No rows alone; the table's values for the duration list
        // and Relay Control rows are not checked.
        if (alarm.rows[i].form == EventOutForm::YesNo) {
            EXPECT_EQ(alarm.rows[i].n, want[i].n);
        }
    }
    // The same input gives the beep page other numbers: Audio is n 5 with label 798 here, but n 6
    // with label 799 on the alarm page, where 798 labels the relay follower. A label id therefore
    // has a meaning only together with its page kind.
    const EventOutLayout beep = ComputeEventOutLayout(EventOutKind::BeepK7000, in);
    EXPECT_EQ(beep.rows[3].field.field, &db::beep_out_audio.f);
    EXPECT_EQ(beep.rows[3].n, 5);
    EXPECT_EQ(beep.rows[3].labelId, 798u);
    EXPECT_EQ(beep.rows[6].field.field, &db::beep_out_duration.f);
    // Slot geometry.
    EXPECT_EQ(EventOutBandRect(2), CRect(2, 51, 402, 70));
    // The expected tops fit slots 23 pixels apart: the cell of slot 8 starts at 8 + 8 x 23 = 192
    // and the unit of slot 4 at 8 + 4 x 23 = 100. The Yes and No buttons leave one pixel between
    // them, at x 275.
    EXPECT_EQ(EventOutLabelRect(1), CRect(14, 32, 144, 46));
    EXPECT_EQ(EventOutYesRect(0), CRect(175, 6, 275, 23));
    EXPECT_EQ(EventOutNoRect(0), CRect(276, 6, 376, 23));
    EXPECT_EQ(EventOutCellRect(8), CRect(225, 192, 325, 206));
    EXPECT_EQ(EventOutUnitRect(4), CRect(350, 100, 390, 114));
}

TEST(EventOutLayout, DurationsAndCellTexts) {
    const int seconds[] = {5, 10, 30, 60, 90, 120, 150, 180, 210, 240};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(DurationIndexToSeconds(i), seconds[i]);
    // An index on either side of the ten entries falls back to the first entry, 5 seconds.
    EXPECT_EQ(DurationIndexToSeconds(-1), 5);
    EXPECT_EQ(DurationIndexToSeconds(10), 5);
    EXPECT_EQ(EventOutDurationText(45), "45");
    EXPECT_EQ(EventOutDurationText(0), "0");
    // The stored value is shown as a signed number, so all bits set reads as -1.
    EXPECT_EQ(EventOutDurationText(0xFFFFFFFFu), "-1");
    // In the Continue form 0 is not a length but the "Continue" choice, so the value text is
    // empty, whereas the duration list shows a plain "0".
    EXPECT_EQ(EventOutContinueValueText(0), "");
    EXPECT_EQ(EventOutContinueValueText(45), "45 s");
    EXPECT_EQ(EventOutRelayControlText(0), "Normal");
    EXPECT_EQ(EventOutRelayControlText(1), "Off");
    EXPECT_EQ(EventOutRelayControlText(2), "On");
    // The two relay texts treat unknown values differently: Relay Control falls back to "Off",
    // while the follower shows an empty cell, so that a value past its list is not mistaken for a
    // real choice.
    EXPECT_EQ(EventOutRelayControlText(7), "Off");
    EXPECT_EQ(EventOutRelayFollowerText(0), "Off");
    EXPECT_EQ(EventOutRelayFollowerText(3), "Relay 3");
    EXPECT_EQ(EventOutRelayFollowerText(5), "");
    EXPECT_EQ(EventOutRelayFollowerText(255), "");
}

// The setup window on a record of a version, with a fake host of a product, the event pages installed.
struct EventOutWindow {
    // The window gets a pointer to this host. Members are destroyed in reverse order, so dlg has
    // to stay declared after host and db to be gone before them.
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    EventOutWindow(int product, BYTE major, BYTE minor, const std::function<void(DvrDB&)>& fill = {}) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        // The default argument is an empty std::function, and calling one throws, hence the test.
        // The fill runs after the version is set, so it may also replace the version.
        if (fill) fill(db);
        // Comes after the fill so that the test's values are converted together with the version
        // bytes, and before the window is built on the record.
        db.ToNetworkOrder();
        // The first argument is a product code, not a family number: product 4 opens the P6000
        // pages, which the layout tests above compute with family 3.
        host.facts = Connected(product, 4);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallEventsSetupPages(*dlg);
    }
    // Also runs when an ASSERT leaves a test early or when Open was never called, so it destroys
    // the window only if one exists.
    ~EventOutWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Opens Event > entry k (2 Beep Out, 3 Alarm Out) and returns its page.
    CSetupEventOutPage* Open(int entry) {
        // Takes the user's path, the Event button and then the menu entry, so the menu wiring is
        // tested too. A failed creation, a missing entry or a page of another class all give null,
        // which callers must check before using the page.
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        ztest::MouseClick(&dlg->m_btnEvent, CPoint(35, 30));
        CSetupMenu* m = dlg->Menu(3);
        // Entries count from 0 at the first menu id: entry 1 is E-mail Out, used by the last test.
        if (!m || !m->Button(IDC_SETUP_MENU_FIRST + entry)) return nullptr;
        ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + entry), CPoint(60, 17));
        return dynamic_cast<CSetupEventOutPage*>(dlg->CurrentPage());
    }
    // The record that the window edits. Tests read clicks back from here, not from db, which is
    // what the window was started with.
    DbRecord& Rec() { return *dlg->m_pDB; }
};

// The version is the same for every case, so the product alone picks the kind. Products 10 and 30
// share the VX3020N alarm page, yet product 10's beep page is the K7000 one, so the two entries
// must be mapped separately.
TEST(EventOutPages, EachFamilyGetsItsClass) {
    struct Case {
        int product, entry;
        EventOutKind kind;
    } cases[] = {
        {1, 3, EventOutKind::AlarmK7000},    {2, 3, EventOutKind::AlarmP7000},
        {4, 3, EventOutKind::AlarmP6000},    {5, 3, EventOutKind::AlarmK7000},
        {10, 3, EventOutKind::AlarmVX3020N}, {30, 3, EventOutKind::AlarmVX3020N},
        {1, 2, EventOutKind::BeepK7000},     {2, 2, EventOutKind::BeepP7000},
        {4, 2, EventOutKind::BeepP6000},     {10, 2, EventOutKind::BeepK7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        EventOutWindow w(c.product, 3, 2);
        CSetupEventOutPage* p = w.Open(c.entry);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Kind(), c.kind);
    }
}

TEST(EventOutPages, YesNoDurationListAndRelayControlByClicks) {
    EventOutWindow w(5, 3, 17, [](DvrDB& db) {
        // Neither value is one its list offers: 45 is not among the ten durations and 7 is not a
        // relay state. This shows how the page displays odd stored values and that it leaves them
        // alone until a pick.
        db.Set(db::alarm_out_duration, 45);
        db.Set(db::relay_control, 7);
    });
    CSetupEventOutPage* p = w.Open(3);
    ASSERT_TRUE(p);
    // Slot 3 is Audio only in the layout that has that row, so the row count is settled before any
    // slot number is used.
    ASSERT_EQ(p->Layout().rows.size(), 9u);
    // Yes and No on Audio (slot 3) write its byte and latch the pair.
    ztest::MouseClick(p->YesButton(3), CPoint(10, 8));
    EXPECT_EQ(w.Rec().Get(db::alarm_out_audio), 1);
    EXPECT_EQ(p->YesButton(3)->m_nState, 1);
    EXPECT_EQ(p->NoButton(3)->m_nState, 0);
    ztest::MouseClick(p->NoButton(3), CPoint(10, 8));
    EXPECT_EQ(w.Rec().Get(db::alarm_out_audio), 0);
    EXPECT_EQ(p->NoButton(3)->m_nState, 1);
    // A stored 45 stays shown until a pick; a Yes click while the list is open closes it, unpicked.
    const int dur = p->RowOf(EventOutForm::DurationList);
    ASSERT_GE(dur, 0);
    CString text;
    p->ValueCell(dur)->GetWindowText(text);
    EXPECT_EQ(text, "45");
    ztest::MouseClick(p->ValueCell(dur), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(p->YesButton(0), CPoint(10, 8));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.Rec().Get(db::alarm_out_duration), 45u);
    // The click that closed the list is not swallowed: the same click also sets Video Loss to Yes.
    EXPECT_EQ(w.Rec().Get(db::alarm_out_event, 0), 1);
    ztest::MouseClick(p->ValueCell(dur), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // Label 9 is the tenth entry, which DurationIndexToSeconds turns into 240. The record holds
    // the seconds, not the index.
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[9], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::alarm_out_duration), 240u);
    p->ValueCell(dur)->GetWindowText(text);
    EXPECT_EQ(text, "240");
    // Relay Control of 7 shows "Off"; "Normal" stores 0.
    const int rc = p->RowOf(EventOutForm::RelayControl);
    p->ValueCell(rc)->GetWindowText(text);
    EXPECT_EQ(text, "Off");
    ztest::MouseClick(p->ValueCell(rc), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[0], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::relay_control), 0);
    // An item code the page does not use changes nothing.
    p->OnListPopupResult(7, 2);
    p->OnSliderPopupResult(5, 300, 0, 0);
    // Had the page taken either result, the duration could now read 30, the list's entry 2, or 300
    // from the slider.
    EXPECT_EQ(w.Rec().Get(db::alarm_out_duration), 240u);
}

// Runs once from "Continue" (0) and once from a real length (45), because the two start with
// opposite buttons latched.
TEST(EventOutPages, ContinueFormAndItsSlider) {
    for (std::uint32_t stored : {0u, 45u}) {
        SCOPED_TRACE(stored);
        // Version 4.9 matters here: at 4.8 the P7000 beep page still has the duration list in slot
        // 5 instead of this form.
        EventOutWindow w(2, 4, 9, [stored](DvrDB& db) { db.Set(db::beep_out_duration, stored); });
        CSetupEventOutPage* p = w.Open(2);
        ASSERT_TRUE(p);
        const int row = p->RowOf(EventOutForm::DurationContinue);
        ASSERT_EQ(row, 5);
        // The row reuses the Yes/No pair: the Yes button stands for "Continue" and the No button
        // carries the length. Exactly one is latched, and which one follows from whether the
        // stored value is 0.
        EXPECT_EQ(p->YesButton(row)->m_nState, stored == 0 ? 1 : 0);
        EXPECT_EQ(p->NoButton(row)->m_nState, stored == 0 ? 0 : 1);
        EXPECT_EQ(p->NoButton(row)->GetCaption(), stored == 0 ? "" : "45 s");
        // The value button opens the slider at the stored value (at least 1); closing it stores.
        ztest::MouseClick(p->NoButton(row), CPoint(10, 8));
        ASSERT_TRUE(w.dlg->m_pSliderPopup);
        ztest::MouseClick(&w.dlg->m_pSliderPopup->m_plus, CPoint(5, 5));
        // The point lies well below the slots, whose last cell ends at y 206, so the click lands
        // on bare page and does nothing but close the popup.
        ztest::MouseClick(p, CPoint(380, 380));
        EXPECT_FALSE(w.dlg->m_pSliderPopup);
        // A stored 0 opens the slider at 1 and one plus makes 2; a stored 45 becomes 46.
        const std::uint32_t want = (stored == 0 ? 1 : stored) + 1;
        EXPECT_EQ(w.Rec().Get(db::beep_out_duration), want);
        EXPECT_EQ(p->NoButton(row)->GetCaption(), EventOutContinueValueText(want));
        EXPECT_EQ(p->YesButton(row)->m_nState, 0);
        // Results past the range are clamped; "Continue" stores 0 and empties the value button.
        p->OnSliderPopupResult(kEventOutDurationSliderItem, 0, 0, 0);
        // The lower limit is 1 because a 0 from the slider would turn a chosen length into
        // "Continue". That value is reached through the Yes button alone.
        EXPECT_EQ(w.Rec().Get(db::beep_out_duration), 1u);
        p->OnSliderPopupResult(kEventOutDurationSliderItem, 1200, 0, 0);
        EXPECT_EQ(w.Rec().Get(db::beep_out_duration), 999u);
        ztest::MouseClick(p->YesButton(row), CPoint(10, 8));
        EXPECT_EQ(w.Rec().Get(db::beep_out_duration), 0u);
        EXPECT_EQ(p->NoButton(row)->GetCaption(), "");
        EXPECT_EQ(p->YesButton(row)->m_nState, 1);
    }
}

// The same row can lead to different pages: row 3 opens the relay map on product 10 and the relay
// grid on product 30.
TEST(EventOutPages, RelayCellsOpenTheSubPagesAfterTheirHandler) {
    struct Case {
        int product, row;
        SetupSwitch sw;
    } cases[] = {{10, 3, SetupSwitch::RelayMap},
                 {30, 3, SetupSwitch::RelayGrid},
                 {10, 6, SetupSwitch::RelaySelect},
                 {30, 8, SetupSwitch::RelaySelect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EventOutWindow w(c.product, 1, 0);
        CSetupEventOutPage* p = w.Open(3);
        ASSERT_TRUE(p);
        // A sub-page's slot is looked up by switch and family, so the test does not depend on how
        // the page table is ordered.
        const int slot = FindSetupPage(c.sw, w.dlg->m_nFamily)->slot;
        ztest::MouseClick(p->ValueCell(c.row), CPoint(20, 7));
        // The page is not expected to exist as soon as the click returns. Messages are pumped
        // until it appears, which lets the click handler finish before the pages change.
        ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->Page(slot) != nullptr; }, 5000));
        EXPECT_EQ(w.dlg->CurrentPage(), w.dlg->Page(slot));
    }
}

TEST(EventOutPages, RelayFollowerCellKeepsValuesPastItsList) {
    // 3 is a relay the list knows and 9 lies past it; both must survive a look at the list.
    for (BYTE stored : {BYTE{3}, BYTE{9}}) {
        SCOPED_TRACE(int(stored));
        EventOutWindow w(10, 1, 0, [stored](DvrDB& db) { db.Set(db::relay_follower, stored); });
        CSetupEventOutPage* p = w.Open(3);
        ASSERT_TRUE(p);
        CString text;
        p->ValueCell(7)->GetWindowText(text);
        EXPECT_EQ(text, stored == 3 ? "Relay 3" : "");
        // Even an empty cell opens the list; closing it unpicked keeps the byte.
        ztest::MouseClick(p->ValueCell(7), CPoint(20, 7));
        ASSERT_TRUE(w.dlg->m_pListPopup);
        ztest::MouseClick(p, CPoint(380, 380));
        // Opening and closing the list must not write back what the cell shows, or the stored 9
        // would be lost just by looking.
        EXPECT_EQ(w.Rec().Get(db::relay_follower), stored);
        ztest::MouseClick(p->ValueCell(7), CPoint(20, 7));
        ASSERT_TRUE(w.dlg->m_pListPopup);
        ztest::MouseClick(&w.dlg->m_pListPopup->m_label[0], CPoint(5, 5));
        EXPECT_EQ(w.Rec().Get(db::relay_follower), 0);
    }
}

TEST(EventOutPages, EmailOutAndItsChannelPage) {
    EventOutWindow w(10, 1, 0, [](DvrDB& db) {
        // 2 is neither of the bytes the page writes (1 and 0), so any channel still holding it was
        // not touched. All 16 elements are filled to catch writes past the channels shown.
        for (int ch = 0; ch < 16; ++ch) db.Set(db::email_attach_image, ch, 2);
    });
    CSetupEventOutPage* p = w.Open(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Kind(), EventOutKind::EmailK7000);
    EXPECT_EQ(p->YesButton(0)->GetCaption(), "On");
    ztest::MouseClick(p->YesButton(2), CPoint(10, 8));
    EXPECT_EQ(w.Rec().Get(db::email_out_event, 2), 1);
    ASSERT_TRUE(p->AttachImageButton());
    ztest::MouseClick(p->AttachImageButton(), CPoint(20, 10));
    const int slot = FindSetupPage(SetupSwitch::EmailChannel, w.dlg->m_nFamily)->slot;
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->Page(slot) != nullptr; }, 5000));
    auto* ch = dynamic_cast<CSetupEmailChannelPage*>(w.dlg->Page(slot));
    ASSERT_TRUE(ch);
    // Four channels: CH01 to CH04, none latched on a byte of 2, none ticked.
    EXPECT_TRUE(ch->Cell(0) == nullptr && ch->ChoiceButton(3, 0));
    // Rows count from 0, so row 4 would be a fifth channel; it has neither buttons nor a tick box.
    EXPECT_FALSE(ch->ChoiceButton(4, 0));
    EXPECT_FALSE(ch->RowCheck(4));
    EXPECT_EQ(ch->RowCaption(0), "CH01");
    EXPECT_EQ(ch->ChoiceButton(0, 0)->m_nState, 0);
    EXPECT_EQ(ch->ChoiceButton(0, 1)->m_nState, 0);
    ztest::MouseClick(ch->RowCheck(0), CPoint(7, 7));
    ztest::MouseClick(ch->RowCheck(2), CPoint(7, 7));
    ztest::MouseClick(ch->ChoiceButton(0, 0), CPoint(10, 8));
    // A choice on a ticked row goes to every ticked row: the click on channel 0 also writes
    // channel 2, while the unticked channel 1 keeps its 2.
    EXPECT_EQ(w.Rec().Get(db::email_attach_image, 0), 1);
    EXPECT_EQ(w.Rec().Get(db::email_attach_image, 2), 1);
    EXPECT_EQ(w.Rec().Get(db::email_attach_image, 1), 2);
    ztest::MouseClick(ch->ChoiceButton(1, 0), CPoint(10, 8));
    // Row 1 is not ticked, so the click writes its own byte and channel 3 stays at 2.
    EXPECT_EQ(w.Rec().Get(db::email_attach_image, 1), 1);
    EXPECT_EQ(w.Rec().Get(db::email_attach_image, 3), 2);
    ztest::MouseClick(ch->GetDlgItem(IDC_SETUP_SELECT_ALL), CPoint(10, 10));
    ztest::MouseClick(ch->ChoiceButton(3, 1), CPoint(10, 8));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(w.Rec().Get(db::email_attach_image, c), 0) << c;
    // Select All reaches the four rows on the page. The record's other twelve elements have no row
    // and must keep their value.
    for (int c = 4; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::email_attach_image, c), 2) << c;
    // Prev opens E-mail Out anew; the channel page opened again shows the record, its boxes clear.
    ztest::MouseClick(ch->PrevButton(), CPoint(20, 10));
    const int mailSlot = FindSetupPage(SetupSwitch::EmailOut, w.dlg->m_nFamily)->slot;
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->Page(mailSlot) != nullptr; }, 5000));
    // The page was opened anew, so p has to be fetched again before use; the same goes for ch
    // further down.
    p = dynamic_cast<CSetupEventOutPage*>(w.dlg->Page(mailSlot));
    ASSERT_TRUE(p);
    // The Yes clicked before the detour is still latched because the new page reads it from the
    // shared record.
    EXPECT_EQ(p->YesButton(2)->m_nState, 1);
    ztest::MouseClick(p->AttachImageButton(), CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->Page(slot) != nullptr; }, 5000));
    ch = dynamic_cast<CSetupEmailChannelPage*>(w.dlg->Page(slot));
    ASSERT_TRUE(ch);
    // Ticks belong to the page and are not stored, so they start clear, while the choices come
    // back from the record: channel 1 holds 0, which latches its second button.
    EXPECT_EQ(ch->RowCheckMask(), 0u);
    EXPECT_EQ(ch->ChoiceButton(1, 1)->m_nState, 1);
}

}  // namespace
