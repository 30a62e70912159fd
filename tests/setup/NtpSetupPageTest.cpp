// The NTP page: layouts and lists by family and version, the zone time with daylight saving (across the
// new year, presets, values outside their lists), the date formats, the Time Protocol against a stub
// server that answers whole, split, short, refuses or hangs, and real clicks on both layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCalendar.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupDstSetupPage.h"
#include "setup/display_system/SetupNtpSetupPage.h"
#include "setup/display_system/SetupTimeQuery.h"
#include "sim/SimNotify.h"
#include "support/TestSupport.h"
#include "support/TimeProtocolStub.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// The flags are, in order, the tabbed NTP layout, the choice of protocol, and the extended zone
// list. The rows stand on both sides of the version limits: 2.0 and 2.1 for the first flag in
// family 1, 4.1 and 4.2 for the third in family 2. MF_P6000 has the first flag even at 1.0.
TEST(NtpTables, LayoutsByFamilyAndVersion) {
    const struct {
        int family;
        BYTE major, minor;
        SetupNtpFlags want;
    } cases[] = {
        {MF_K7000, 2, 0, {false, false, false}},   {MF_K7000, 2, 1, {true, false, false}},
        {MF_M7000, 3, 4, {true, false, false}},    {MF_K7000, 3, 5, {true, true, false}},
        {MF_VX3020N, 2, 0, {false, false, false}}, {MF_TW7000, 3, 11, {true, true, false}},
        {MF_P7000, 4, 1, {true, false, false}},    {MF_P7000, 4, 2, {true, false, true}},
        {MF_P6000, 1, 0, {true, false, false}},    {MF_P6000, 4, 2, {true, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeSetupNtpFlags(c.family, c.major, c.minor), c.want)
            << c.family << " " << int(c.major) << "." << int(c.minor);
}

// A list position is not a zone number. The extended list puts zone 24 at position 11, which moves
// the zones behind it down by one: position 12 holds zone 11, while in the short list zone 11 is
// at position 11. Positions outside the list give -1.
TEST(NtpTables, ZoneListsOffsetsAndRects) {
    EXPECT_EQ(SetupNtpZoneList(false).size(), 24u);
    const std::vector<int> ext = SetupNtpZoneList(true);
    ASSERT_EQ(ext.size(), 25u);
    EXPECT_EQ(ext[11], 24);  // "Australia CST" 12th
    EXPECT_EQ(ext[12], 11);
    EXPECT_EQ(SetupNtpZoneOfIndex(11, true), 24);
    EXPECT_EQ(SetupNtpZoneOfIndex(12, true), 11);
    EXPECT_EQ(SetupNtpZoneOfIndex(11, false), 11);
    EXPECT_EQ(SetupNtpZoneOfIndex(24, false), -1);
    EXPECT_EQ(SetupNtpZoneOfIndex(-1, true), -1);
    // Zones 1 to 13 count up from zero, so zone 10 is 9 hours. From zone 14 the offsets are
    // negative: zone 14 is -11 hours and zone 23 is -2. Zone 24 breaks the pattern with 34200
    // seconds, which is 9:30. Numbers outside the table give 0 and no error.
    const struct {
        int zone, offset;
    } offsets[] = {{1, 0},          {2, 3600},   {10, 9 * 3600}, {13, 12 * 3600}, {14, -11 * 3600},
                   {23, -2 * 3600}, {24, 34200}, {0, 0},         {25, 0},         {-3, 0}};
    for (const auto& c : offsets) EXPECT_EQ(SetupNtpZoneOffset(c.zone), c.offset) << c.zone;
    EXPECT_EQ(SetupNtpZoneRect(1, true), CRect(23, 97, 43, 297));
    EXPECT_EQ(SetupNtpZoneRect(23, false), CRect(382, 73, 391, 273));
    EXPECT_TRUE(SetupNtpZoneRect(0, true).IsRectEmpty());
    // Zone 24 has no strip on the map, even in the extended layout, but it does have a bitmap of
    // its own there.
    EXPECT_TRUE(SetupNtpZoneRect(24, true).IsRectEmpty());
    EXPECT_TRUE(SetupNtpZoneRect(200, true).IsRectEmpty());
    EXPECT_EQ(SetupNtpZoneBitmap(24, false), 0u);
    EXPECT_EQ(SetupNtpZoneBitmap(24, true), static_cast<UINT>(IDB_NTP_ZONE_CST));
    EXPECT_EQ(SetupNtpZoneBitmap(30, true), 0u);
}

// Builds a daylight saving setting with the simulator's preset table in it. Mode 0 is off, mode 1
// uses the start and end given here, and from 2 upwards the mode selects preset mode - 2. In start
// and end, byte 0 is the month and byte 3 the day, both counted from zero: {9, 0, 0, 0, 2, 0} is
// October 1st.
SetupNtpDst NtpRule(int mode, std::array<BYTE, 6> start, std::array<BYTE, 6> end, int offH = 1,
                    int offM = 0) {
    SetupNtpDst d;
    d.mode = mode;
    d.start = start;
    d.end = end;
    d.offsetHours = offH;
    d.offsetMinutes = offM;
    const std::vector<std::uint8_t> p = SimDstPresetPayload();
    std::copy(p.begin(), p.end(), d.presets.begin());
    return d;
}

TEST(NtpTables, ZoneTimeWithDaylightSaving) {
    // Months count from zero here too, so 0 is January and 6 is July.
    const std::int64_t noon = SetupWallSeconds(2026, 0, 15, 12, 0, 0);  // 15 January 12:00 UTC
    const std::int64_t july = SetupWallSeconds(2026, 6, 15, 12, 0, 0);
    // October 1st .. March 31st by date: across the new year.
    const SetupNtpDst winter = NtpRule(1, {9, 0, 0, 0, 2, 0}, {2, 0, 0, 30, 3, 0});
    // Here the start comes before the end in the year. In winter it comes after, so the period is
    // what lies outside the gap between end and start.
    const SetupNtpDst summer = NtpRule(1, {2, 0, 0, 28, 2, 0}, {9, 0, 0, 24, 3, 0});
    // Most rows use zone 1, whose offset is 0, so that a difference from t can only come from
    // daylight saving. The rows for zones 0 and 31 use the winter rule with a January time, which
    // shows that without a valid zone the saving is left out too. An invalid rule or preset counts
    // as no daylight saving.
    const struct {
        const char* name;
        std::int64_t t;
        int zone;
        SetupNtpDst dst;
        std::int64_t want;
    } cases[] = {
        {"no DST, zone 10", noon, 10, NtpRule(0, {}, {}), noon + 9 * 3600},
        {"no DST, zone 24", noon, 24, NtpRule(0, {}, {}), noon + 34200},
        {"zone 0 adds nothing", noon, 0, winter, noon},
        {"zone outside the table adds nothing", noon, 31, winter, noon},
        {"across the new year: January inside", noon, 1, winter, noon + 3600},
        {"across the new year: July outside", july, 1, winter, july},
        {"summer rule: July inside", july, 1, summer, july + 3600},
        {"summer rule: January outside", noon, 1, summer, noon},
        {"offset 2:30", july, 1, NtpRule(1, {2, 0, 0, 28, 2, 0}, {9, 0, 0, 24, 3, 0}, 2, 30), july + 9000},
        {"preset 0 (EU rule): July inside", july, 2, NtpRule(2, {}, {}), july + 2 * 3600},
        {"preset 0: January outside", noon, 2, NtpRule(2, {}, {}), noon + 3600},
        {"USA preset (last one): July inside", july, 20, NtpRule(26, {}, {}), july - 4 * 3600},
        {"empty preset: no DST", july, 1, NtpRule(40, {}, {}), july},
        {"preset past the table: no DST", july, 1, NtpRule(102, {}, {}), july},
        {"preset index past the byte table", july, 1, NtpRule(255, {}, {}), july},
        {"rule month outside its list", july, 1, NtpRule(1, {14, 0, 0, 0, 2, 0}, {9, 0, 0, 24, 3, 0}), july},
        {"rule day outside its month", july, 1, NtpRule(1, {1, 0, 0, 30, 2, 0}, {9, 0, 0, 24, 3, 0}), july},
        {"offset hours outside the list", july, 1, NtpRule(1, {2, 0, 0, 28, 2, 0}, {9, 0, 0, 24, 3, 0}, 30),
         july},
    };
    // Worked example: zone 20 is -5 hours and the USA preset adds one in July, so the result is
    // july - 4 * 3600. With an offset of 2:30 the addition is 7200 + 1800 = 9000 seconds.
    for (const auto& c : cases) EXPECT_EQ(SetupNtpZoneTime(c.t, c.zone, c.dst), c.want) << c.name;
    // The preset's own start: the last Sunday of March 2026 is the 29th, from 02:00.
    const SetupNtpDst eu = NtpRule(2, {}, {});
    const std::int64_t at = SetupWallSeconds(2026, 2, 29, 2, 0, 0);
    // The start is inclusive: one second before it the time is unchanged, and at the start itself
    // the hour is added, so the clock goes from 01:59:59 to 03:00:00.
    EXPECT_EQ(SetupNtpZoneTime(at - 1, 1, eu), at - 1);
    EXPECT_EQ(SetupNtpZoneTime(at, 1, eu), at + 3600);
}

TEST(NtpTables, DateFormats) {
    // 5 March: day and month differ, so formats 1 and 2 cannot be mistaken for each other. A
    // format number outside the list, such as 9, is written year first like format 0.
    const std::int64_t t = SetupWallSeconds(2009, 2, 5, 14, 7, 0);
    EXPECT_STREQ(SetupNtpFormatClock(t, 2).c_str(), "05-03-2009  14:07:00");
    EXPECT_STREQ(SetupNtpFormatClock(t, 1).c_str(), "03-05-2009  14:07:00");
    EXPECT_STREQ(SetupNtpFormatClock(t, 0).c_str(), "2009-03-05  14:07:00");
    EXPECT_STREQ(SetupNtpFormatClock(t, 9).c_str(), "2009-03-05  14:07:00");
}

// Without a port the standard 37 is used. Spaces around the text are dropped but one inside it is
// refused, as are a second colon, an empty host and ports outside 1 to 65535. "host:0000037" is
// refused although its value would be in range.
TEST(TimeProtocol, ServerSettingsParse) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"time.nist.gov", true, "time.nist.gov", 37},
        {"127.0.0.1:4037", true, "127.0.0.1", 4037},
        {" host:65535 ", true, "host", 65535},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {":37", false, "", 0},
        {"", false, "", 0},
        {"host:3x", false, "", 0},
        {"a b", false, "", 0},
        {"a:b:37", false, "", 0},
        {"host:0000037", false, "", 0},
    };
    for (const auto& c : cases) {
        TimeServerAddress a;
        EXPECT_EQ(SetupParseTimeServer(c.text, &a), c.ok) << c.text;
        // On failure only the return value is checked, not the address.
        if (!c.ok) continue;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    // The answer: seconds since 1900, most significant first.
    const BYTE b[4] = {0xE1, 0x2C, 0x7C, 0x48};  // 3777789000 - 2208988800
    // The four bytes make 3777789000. Subtracting the 2208988800 seconds between 1900 and 1970
    // gives 1568800200 in Unix time.
    EXPECT_EQ(SetupTimeProtocolSeconds(b), 3777789000u - 2208988800u);
}

// Larger than a signed 32-bit integer can hold, so the type and the suffix have to stay unsigned.
constexpr std::uint32_t kNtpStubTime = 3777789000u;  // 2019-09-18 09:50:00 UTC, in seconds since 1900

std::string NtpLocal(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// The query returns either a Unix time or one of the kTime codes. A split answer must be put
// together from its parts, while an incomplete one and none at all both give kTimeShort. Each stub
// must see exactly one connection, so a failed server is not asked again.
TEST(TimeProtocol, EachKindOfServer) {
    using M = ztest::TimeProtocolStub::Mode;
    const std::int64_t want = kNtpStubTime - 2208988800u;
    const struct {
        const char* name;
        M mode;
        std::int64_t result;
    } cases[] = {
        {"whole", M::Whole, want},
        {"split 1 + 3 with a delay", M::Split, want},
        {"short", M::Short, kTimeShort},
        {"silent", M::Silent, kTimeShort},
    };
    for (const auto& c : cases) {
        ztest::TimeProtocolStub stub(c.mode, kNtpStubTime);
        EXPECT_EQ(SetupQueryTimeProtocol({NtpLocal(stub.Port())}, kTimeQueryLimitMs), c.result) << c.name;
        EXPECT_EQ(stub.Accepted(), 1) << c.name;
    }
    // A refused connection has a code of its own, separate from a server that accepts and then
    // does not answer in full.
    const int refused = ztest::TimeProtocolStub::RefusedPort();
    EXPECT_EQ(SetupQueryTimeProtocol({NtpLocal(refused)}, kTimeQueryLimitMs), kTimeNoConnect);
    // Neither text is a valid setting: the first has spaces inside and the second has no host.
    EXPECT_EQ(SetupQueryTimeProtocol({"no such host.invalid", ":x"}, kTimeQueryLimitMs), kTimeNoHost);
    // The second server answers for the first.
    ztest::TimeProtocolStub whole(M::Whole, kNtpStubTime);
    EXPECT_EQ(SetupQueryTimeProtocol({NtpLocal(refused), NtpLocal(whole.Port())}, kTimeQueryLimitMs), want);
}

// Writes the two time servers to the user's registry settings, where the query finds them. Call it
// before the page opens, because the older layout asks for the time at once. An ASSERT here leaves
// only this helper, not the test that called it.
void NtpSetServers(const std::string& first, const std::string& second) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTimeServerSettingsKey), ERROR_SUCCESS);
    key.SetStringValue(kTimeServer1Value, first.c_str());
    key.SetStringValue(kTimeServer2Value, second.c_str());
}

// The constructor only fills the record; dlg stays null until Open(). Between the two a test can
// change w.db to set up stored values. The dialog works on this same db, so the tests read the
// results of their clicks from it.
struct NtpWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    NtpWindow(int product, BYTE major, BYTE minor) {
        host.facts = Connected(product);
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        db.Set(db::ntp_mode, 1);
        db.Set(db::time_server_kind, 0);
        db.SetText(db::time_server_default, "pool.example");
        // Both zone fields start at 10, since the older layout uses time_zone_old and the newer
        // one time_zone.
        db.Set(db::time_zone, 10);
        db.Set(db::time_zone_old, 10);
    }
    // The window goes first, then the wait for its workers. Tests declare their server stub before
    // the window, so the stub is still there while a worker finishes its query.
    ~NtpWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
        // No worker outlives the case.
        EXPECT_TRUE(ztest::PumpUntil([] { return SetupTimeQueriesRunning() == 0; }, 8000));
    }
    // Converts the record, registers the pages, creates the window and reaches the NTP page
    // through the System menu. Returns null when the window cannot be created or another page is
    // showing.
    CSetupNtpSetupPage* Open() {
        db.ToNetworkOrder();
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallDisplaySystemPages(*dlg);
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        ztest::MouseClick(&dlg->m_btnSystem, CPoint(35, 30));
        Press(IDC_SETUP_MENU_FIRST + 7);
        return Page();
    }
    void Press(UINT id) {
        CSetupMenu* m = dlg->Menu(kCategorySystem);
        ASSERT_TRUE(m && m->Button(id));
        ztest::MouseClick(m->Button(id), CPoint(60, 17));
    }
    CSetupNtpSetupPage* Page() { return dynamic_cast<CSetupNtpSetupPage*>(dlg->CurrentPage()); }
    // Rows a list does not need are hidden labels in the popup, so only the visible ones count.
    int ListCount() const {
        int n = 0;
        for (const CSetupCell& l : dlg->m_pListPopup->m_label)
            if (l.IsWindowVisible()) ++n;
        return n;
    }
    // Opens the list of a label and clicks the row at index. The index is the position in the
    // list, not the value that gets stored. With an expectCount of 0 or more the number of rows is
    // checked first; the default of -1 skips that.
    void Pick(UINT label, int index, int expectCount = -1) {
        CSetupNtpSetupPage* p = Page();
        ASSERT_TRUE(p);
        ztest::MouseClick(&p->Label(label), CPoint(20, 7));
        ASSERT_TRUE(dlg->m_pListPopup) << label;
        if (expectCount >= 0) {
            EXPECT_EQ(ListCount(), expectCount) << label;
        }
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
};

std::string NtpText(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s.c_str();
}

// The result of the save is not checked, so a picture that cannot be written does not fail a test.
void NtpShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

// Walks one window through the modes, server kinds, address and City tab, each step building on
// the one before. Label 795 is the mode, 796 the server kind, 790 the zone and 791 the clock.
TEST(NtpPage, ProtocolChoiceServerKindsAndTheAddress) {
    ztest::TimeProtocolStub stub(ztest::TimeProtocolStub::Mode::Whole, kNtpStubTime);
    NtpSetServers(NtpLocal(stub.Port()), NtpLocal(stub.Port()));
    NtpWindow w(0, 3, 5);  // family 1, 3.5: Off / RFC868 (TCP) / SNTP
    CSetupNtpSetupPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Flags().ntpLayout && p->Flags().protocolChoice);
    EXPECT_EQ(NtpText(&p->Label(795)), "RFC868 (TCP)");
    EXPECT_EQ(NtpText(&p->Label(796)), "Default");
    EXPECT_TRUE(p->DomainEdit().IsWindowVisible());
    // With the Default kind the server name can be seen but not changed.
    EXPECT_FALSE(p->DomainEdit().IsWindowEnabled());
    EXPECT_EQ(NtpText(&p->DomainEdit()), "pool.example");
    NtpShot(w.dlg.get(), "setup_ntp_tab.png");
    // SNTP while the kind is Default turns it to Domain; the kind list then offers Domain and IP.
    w.Pick(795, 2, 3);
    EXPECT_EQ(w.db.Get(db::ntp_mode), 2);
    EXPECT_EQ(w.db.Get(db::time_server_kind), 1);
    EXPECT_EQ(NtpText(&p->Label(796)), "Domain");
    EXPECT_TRUE(p->DomainEdit().IsWindowEnabled());
    // The domain edit writes the whole field.
    p->DomainEdit().SetWindowText("time.example.org");
    EXPECT_STREQ(w.db.GetText(db::time_server_name).c_str(), "time.example.org");
    // With Default gone from the list, row 0 stores kind 1 and row 1 stores kind 2.
    w.Pick(796, 0, 2);
    EXPECT_EQ(w.db.Get(db::time_server_kind), 1);
    w.Pick(796, 1, 2);
    EXPECT_EQ(w.db.Get(db::time_server_kind), 2);
    EXPECT_TRUE(p->IpControl().IsWindowVisible());
    EXPECT_FALSE(p->DomainEdit().IsWindowVisible());
    // Typing into the address fields stores each one.
    p->IpControl().SetFieldFocus(0);
    // Three digits fill a field and move the focus on, so "168" lands in the second field without
    // a call. The single digit "7" does not, which is why the focus is set by hand for the last
    // field.
    ztest::TypeText(&p->IpControl(), "192");
    ztest::TypeText(&p->IpControl(), "168");
    ztest::TypeText(&p->IpControl(), "7");
    p->IpControl().SetFieldFocus(3);
    ztest::TypeText(&p->IpControl(), "300");  // above 255: the field keeps 255
    EXPECT_EQ(w.db.Get(db::time_server_ip, 0), 192);
    EXPECT_EQ(w.db.Get(db::time_server_ip, 1), 168);
    EXPECT_EQ(w.db.Get(db::time_server_ip, 2), 7);
    EXPECT_EQ(w.db.Get(db::time_server_ip, 3), 255);
    NtpShot(w.dlg.get(), "setup_ntp_ip.png");
    // The City tab: the clock of zone 10 from the server's time.
    ztest::MouseClick(&p->CityTab(), CPoint(50, 12));
    ASSERT_TRUE(p->CityShown());
    // The time comes from a worker, so the label is empty until the answer has been pumped
    // through.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !NtpText(&p->Label(791)).empty(); }, 8000));
    EXPECT_FALSE(p->ClockFromPc());
    const std::int64_t want = static_cast<std::int64_t>(kNtpStubTime - 2208988800u) + 9 * 3600;
    // At least, not equal: the clock may have moved on since the answer. The 9 hours are the
    // offset of zone 10.
    EXPECT_GE(p->ClockShown(), want);
    EXPECT_EQ(NtpText(&p->Label(791)).find(LoadResString(IDS_NTP_PC_CLOCK_MARK).c_str()), std::string::npos);
    EXPECT_EQ(NtpText(&p->Label(790)), "Seoul, Tokyo");
    NtpShot(w.dlg.get(), "setup_ntp_city.png");
    // Off: the server rows go and the City tab cannot be reached.
    ztest::MouseClick(&p->NtpTab(), CPoint(50, 12));
    w.Pick(795, 0);
    EXPECT_EQ(w.db.Get(db::ntp_mode), 0);
    EXPECT_FALSE(p->Label(796).IsWindowVisible());
    EXPECT_FALSE(p->IpControl().IsWindowVisible());
    // The click must have no effect while the mode is Off.
    ztest::MouseClick(&p->CityTab(), CPoint(50, 12));
    EXPECT_FALSE(p->CityShown());
}

TEST(NtpPage, ExtendedZonesAndTheOlderLayout) {
    ztest::TimeProtocolStub stub(ztest::TimeProtocolStub::Mode::Whole, kNtpStubTime);
    NtpSetServers(NtpLocal(stub.Port()), NtpLocal(stub.Port()));
    {
        NtpWindow w(4, 4, 2);  // family 3, 4.2: 25 zones
        CSetupNtpSetupPage* p = w.Open();
        ASSERT_TRUE(p);
        // This family has no protocol choice, so the same stored 1 that reads "RFC868 (TCP)" in
        // family 1 reads "On" here.
        EXPECT_EQ(NtpText(&p->Label(795)), "On");
        ztest::MouseClick(&p->CityTab(), CPoint(50, 12));
        // Row 11 stores zone 24 and row 12 below stores zone 11, the order that
        // ZoneListsOffsetsAndRects checks.
        w.Pick(790, 11, 25);
        EXPECT_EQ(w.db.Get(db::time_zone), 24);
        EXPECT_EQ(NtpText(&p->Label(790)), "Australia CST");
        w.Pick(790, 12);
        EXPECT_EQ(w.db.Get(db::time_zone), 11);
        // Zone 0 has no time to show, so the clock is emptied as well.
        w.Pick(790, 0);
        EXPECT_EQ(w.db.Get(db::time_zone), 0);
        EXPECT_EQ(NtpText(&p->Label(790)), "None");
        EXPECT_EQ(NtpText(&p->Label(791)), "");
    }
    {
        NtpWindow w(0, 2, 0);  // family 1, 2.0: the zone and clock only, at 4040
        // Differs from the 10 in time_zone_old, so the zone name below shows which field this
        // layout reads. At the end the 3 must still be there after a pick.
        w.db.Set(db::time_zone, 3);
        CSetupNtpSetupPage* p = w.Open();
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->Flags().ntpLayout);
        EXPECT_FALSE(p->NtpTab().IsWindowVisible());
        EXPECT_EQ(NtpText(&p->Label(790)), "Seoul, Tokyo");
        ASSERT_TRUE(ztest::PumpUntil([&] { return !NtpText(&p->Label(791)).empty(); }, 8000));
        NtpShot(w.dlg.get(), "setup_ntp_older.png");
        // Zone 10's highlight stands over the map in its own strip; beside it the map shows.
        {
            const QImage img = ztest::RenderWindow(p);
            const QImage map = ResLoadBitmap(IDB_NTP_MAP), mark = ResLoadBitmap(IDB_NTP_MAP + 10);
            ASSERT_FALSE(map.isNull() || mark.isNull());
            const CRect rc = SetupNtpZoneRect(10, false);
            EXPECT_EQ(ztest::PixelAt(img, rc.CenterPoint().x, rc.CenterPoint().y),
                      ztest::PixelAt(mark, mark.width() / 2, mark.height() / 2));
            // The same map pixel in both images: the map's top left corner is at (13, 73) on the
            // page.
            EXPECT_EQ(ztest::PixelAt(img, 100, 173), ztest::PixelAt(map, 87, 100));
        }
        // The older list has 24 rows, and its row 0 reads "Off" where the newer one reads "None".
        w.Pick(790, 0, 24);
        EXPECT_EQ(w.db.Get(db::time_zone_old), 0);
        EXPECT_EQ(NtpText(&p->Label(790)), "Off");
        EXPECT_EQ(w.db.Get(db::time_zone), 3);
    }
}

// A stored value that is not in its list leaves the label empty and is kept in the record until
// the user picks another. Opening the page must not put it right silently.
TEST(NtpPage, StoredValuesOutsideTheirListsShowEmpty) {
    ztest::TimeProtocolStub stub(ztest::TimeProtocolStub::Mode::Whole, kNtpStubTime);
    NtpSetServers(NtpLocal(stub.Port()), NtpLocal(stub.Port()));
    NtpWindow w(2, 4, 2);  // family 2
    w.db.Set(db::ntp_mode, 9);
    w.db.Set(db::time_zone, 30);
    CSetupNtpSetupPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(NtpText(&p->Label(795)), "");
    // Mode 9 is not a known mode, so the server rows stay hidden as they do for Off.
    EXPECT_FALSE(p->Label(796).IsWindowVisible());
    EXPECT_EQ(NtpText(&p->Label(790)), "");
    EXPECT_FALSE(p->QueryPending());  // no zone: no clock, nothing asked
    EXPECT_EQ(stub.Accepted(), 0);
    EXPECT_EQ(w.db.Get(db::ntp_mode), 9);
    // The mode can still be picked; then the kind outside its list shows empty too.
    w.db.Set(db::time_server_kind, 7);
    // Picking a mode brings the kind row back, and it shows the 7 set directly in the record as
    // empty without replacing it.
    w.Pick(795, 1);
    EXPECT_EQ(w.db.Get(db::ntp_mode), 1);
    EXPECT_TRUE(p->Label(796).IsWindowVisible());
    EXPECT_EQ(NtpText(&p->Label(796)), "");
    EXPECT_EQ(w.db.Get(db::time_server_kind), 7);
}

// When no server gives a whole answer, the page falls back to the PC's clock and marks it as such.
// The second half leaves the page while a query is still under way.
TEST(NtpPage, SilentOrFailingServersGiveTheMarkedPcClockAndTheWindowStaysLive) {
    using M = ztest::TimeProtocolStub::Mode;
    const CString mark = LoadResString(IDS_NTP_PC_CLOCK_MARK);
    ASSERT_FALSE(mark.IsEmpty());
    for (M mode : {M::Short, M::Silent}) {
        SCOPED_TRACE(mode == M::Short ? "short" : "silent");
        ztest::TimeProtocolStub stub(mode, kNtpStubTime);
        // The second server refuses, so it cannot stand in for the first one and hide the
        // fallback.
        NtpSetServers(NtpLocal(stub.Port()), NtpLocal(ztest::TimeProtocolStub::RefusedPort()));
        NtpWindow w(0, 2, 0);  // the older layout shows the clock at once
        CSetupNtpSetupPage* p = w.Open();
        ASSERT_TRUE(p);
        ASSERT_TRUE(ztest::PumpUntil([&] { return !p->QueryPending(); }, 10000));
        EXPECT_TRUE(p->ClockFromPc());
        EXPECT_NE(NtpText(&p->Label(791)).find(mark.c_str()), std::string::npos) << NtpText(&p->Label(791));
        // An answer to an earlier question is dropped.
        const std::int64_t shown = p->ClockShown();
        // The message carries the query's serial and the time. The first call has an old serial.
        // The second has the current one, but that query is already finished, so it must be
        // ignored too.
        p->SendMessage(WM_SETUP_NTP_TIME, p->QuerySerial() - 1, 12345);
        p->SendMessage(WM_SETUP_NTP_TIME, p->QuerySerial(), 12345);
        EXPECT_EQ(p->ClockShown(), shown);
        EXPECT_TRUE(p->ClockFromPc());
    }
    // While the server hangs, the window takes clicks: another page opens at once.
    ztest::TimeProtocolStub silent(M::Silent, kNtpStubTime);
    NtpSetServers(NtpLocal(silent.Port()), NtpLocal(silent.Port()));
    NtpWindow w(0, 2, 0);
    CSetupNtpSetupPage* p = w.Open();
    ASSERT_TRUE(p);
    // Waits for the connection, so that a query is really in progress when the page is left.
    ASSERT_TRUE(ztest::PumpUntil([&] { return silent.Accepted() == 1; }, 5000));
    w.Press(IDC_SETUP_MENU_FIRST + 6);
    EXPECT_TRUE(dynamic_cast<CSetupDstSetupPage*>(w.dlg->CurrentPage()));
    // The worker's answer, when it comes, finds no page.
    silent.Release();
    // The worker has to finish after its page is gone, and its late answer must not disturb the
    // daylight saving page now showing.
    EXPECT_TRUE(ztest::PumpUntil([] { return SetupTimeQueriesRunning() == 0; }, 8000));
    EXPECT_TRUE(dynamic_cast<CSetupDstSetupPage*>(w.dlg->CurrentPage()));
}

}  // namespace
