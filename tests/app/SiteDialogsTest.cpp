// The site dialogs: the group and site editor's commands and checks, the System Message lines; a picture
// of each window in the build folder (the Connection Log and the model chooser have files of their own).
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/Helpers.h"
#include "app/GroupIPDlg.h"
#include "app/SystemMessageDlg.h"
#include "platform/base/ByteOrder.h"
#include "support/UiTestSupport.h"

namespace {

// Messages are pumped before rendering so that painting still queued is in the picture. A null
// image fails the test; the picture itself is for looking at and is compared with nothing.
void Shot(CWnd* w, const char* name) {
    ztest::Pump(50);
    const QImage img = ztest::RenderWindow(w);
    EXPECT_FALSE(img.isNull());
    img.save(QString::fromStdString((ztest::BinaryDir() / name).string()), "PNG");
}

// ---- System Message ----

struct Rec {
    const char* user = "system";
    std::int32_t time = 0;
    std::uint32_t ip = 0;
    // High byte is the event's group, low byte its item within the group, counted from 1: 0x0101
    // reads "power on", 0x0502 "remote logout".
    WORD code = 0x0101;
    // Bit 0 is channel 1: 0x05 has bits 0 and 2 set and shows as "01 03 ".
    WORD mask = 0;
};

// Lays out one record as the log reader expects it: name in bytes 0-7, time at 8, address at 12,
// code at 24, one mask byte at 30. The numbers are in host order. strncpy fills unused name bytes
// with zeros but writes no terminator for a name of 8 or more characters, so "operator9" is stored
// as "operator". Only the low byte of the mask is kept.
void Put(BYTE* slot, const Rec& r) {
    std::strncpy(reinterpret_cast<char*>(slot), r.user, 8);
    std::memcpy(slot + 8, &r.time, 4);
    std::memcpy(slot + 12, &r.ip, 4);
    std::memcpy(slot + 24, &r.code, 2);
    slot[30] = static_cast<BYTE>(r.mask);
}

// The form with a two-byte mask: the second copy replaces the byte Put wrote at 30 and fills 31
// too, which a mask such as 0x8001 needs for channel 16.
void PutLong(BYTE* slot, const Rec& r) {
    Put(slot, r);
    std::memcpy(slot + 30, &r.mask, 2);
}

// Fills with blanks up to column n and never shortens, so nested calls build a line column by
// column: each n is where the next column starts.
std::string Pad(std::string s, size_t n) {
    s.resize(std::max(s.size(), n), ' ');
    return s;
}

class SiteDialogs : public apptest::StoreTest {};

}  // namespace

// The columns start at 0 (time), 21 (event text), 52 (user) and 61 (channels or address). Lines of
// the user "system" are filled to 112 characters, the other non-empty ones here to 78. A time of 0
// leaves the first 21 characters blank.
TEST(SystemMessage, LogLinesKeepTheirColumns) {
    struct Case {
        const char* what;
        Rec rec;
        int kind, dateFormat;
        std::string line;
    };
    const std::string tail =
        Pad(Pad(Pad(std::string(21, ' ') + "power on", 52) + "system", 61) + "01 03 ", 112);
    // 0xC0A80105 is read from its highest byte down: C0, A8, 01, 05 give 192.168.1.5. The time
    // 1236262029 is 14:07:09 on 5 March 2009 in UTC, and the lines show that same hour. The kind
    // limits how many mask bits count: 4 for kind 0, 16 for kind 1, 8 for kind 3, so 0xFFFF under
    // kind 3 ends at channel 08. The user "guard" has mask 0x05 as well, but an address takes the
    // place of the channels.
    const Case cases[] = {
        {"recorder's entry, kind 0", {"system", 0, 0, 0x0101, 0x05}, 0, 0, tail},
        {"a user and an address",
         {"guard", 0, 0xC0A80105, 0x0101, 0x05},
         0,
         0,
         Pad(Pad(Pad(std::string(21, ' ') + "power on", 52) + "guard", 61) + "192.168.1.5", 78)},
        {"year first",
         {"system", 1236262029, 0, 0x0101, 0},
         0,
         0,
         Pad(Pad(Pad("2009:03:05 14:07:09", 21) + "power on", 52) + "system", 112)},
        {"month first",
         {"system", 1236262029, 0, 0x0101, 0},
         0,
         1,
         Pad(Pad(Pad("03:05:2009 14:07:09", 21) + "power on", 52) + "system", 112)},
        {"day first",
         {"system", 1236262029, 0, 0x0101, 0},
         0,
         2,
         Pad(Pad(Pad("05:03:2009 14:07:09", 21) + "power on", 52) + "system", 112)},
        {"user cut to 8",
         {"operator9", 0, 0, 0x0501, 0},
         0,
         0,
         Pad(Pad(std::string(21, ' ') + "remote login", 52) + "operator", 78)},
        {"group 0 shows no user",
         {"guard", 0, 0, 0x0007, 0},
         0,
         0,
         Pad(std::string(21, ' ') + "unknown message", 78)},
        {"no line for 0x0402", {"system", 0, 0, 0x0402, 0}, 0, 0, ""},
        {"kind 1: 16 channels",
         {"system", 0, 0, 0x0601, 0x8001},
         1,
         0,
         Pad(Pad(Pad(std::string(21, ' ') + "alarm", 52) + "system", 61) + "01 16 ", 112)},
        {"kind 3: 8 channels",
         {"system", 0, 0, 0x0601, 0xFFFF},
         3,
         0,
         Pad(Pad(Pad(std::string(21, ' ') + "alarm", 52) + "system", 61) + "01 02 03 04 05 06 07 08 ", 112)},
        {"kind 0: 4 channels of the byte",
         {"system", 0, 0, 0x0601, 0xFF},
         0,
         0,
         Pad(Pad(Pad(std::string(21, ' ') + "alarm", 52) + "system", 61) + "01 02 03 04 ", 112)},
    };
    for (const Case& c : cases) {
        // The slot is zeroed for each case, so bytes that Put leaves alone read as 0 and nothing
        // carries over from the case before.
        BYTE slot[36] = {};
        (c.kind == 1 || c.kind == 3) ? PutLong(slot, c.rec) : Put(slot, c.rec);
        EXPECT_EQ(SystemLogLine(slot, c.kind, c.dateFormat).str(), c.line) << c.what;
    }
    // The table's texts keep their capitals, while a log line shows the same "Unknown message" in
    // small letters.
    EXPECT_EQ(SystemEventText(0x0505), " Remote transfer");
    EXPECT_EQ(SystemEventText(0x0104), "Unknown message");  // past the group's last item
    EXPECT_EQ(SystemEventText(0x0701), "Unknown message");
    // Items count from 1, so item 0 of a known group has no text either.
    EXPECT_EQ(SystemEventText(0x0600), "Unknown message");
}

// One list feeds all four tabs. Of the seven records, Log takes 0x0101 and 0x0502 and Event takes
// the two of group 6, even the unknown item 0x0600. 0x0402 and both codes of group 0 appear in
// neither.
TEST(SystemMessage, TabsChooseTheirRecordsAndInfoLines) {
    auto list = std::make_unique<SystemMessageList>();
    // Sub-type 0 goes with slots32 and the one-byte mask; the last test pairs sub-type 3 with
    // slots36 and the two-byte mask.
    list->subType = 0;
    list->recordsFilled = true;
    const WORD codes[] = {0x0101, 0x0402, 0x0600, 0x0603, 0x0000, 0x00FF, 0x0502};
    list->count = 7;
    for (int i = 0; i < 7; ++i) Put(list->slots32[i], {"guard", 0, 0, codes[i], 0});
    // With a capacity of 0 the share of free space must come out as 0% and not divide by zero.
    bo::WriteLE32(list->status, 0);  // host order: capacity 0
    // Megabytes: 102400 / 1024 gives the 100 Gbytes of the info line.
    std::int32_t freeMb = 102400;
    std::memcpy(list->status + 4, &freeMb, 4);
    // The first stamp prints as year to minute, 200903051407, without its 9 seconds. The negative
    // one prints as the start of 1970, not as a moment in 1969.
    std::int32_t stamp = 1236262029, negative = -5;
    std::memcpy(list->status + 8, &stamp, 4);
    std::memcpy(list->status + 12, &negative, 4);
    bo::WriteBE16(list->status + 24, 2);       // motion, network order
    bo::WriteBE16(list->status + 26, 0x0005);  // channels 1 and 3

    const auto first = [](const std::vector<CString>& v) {
        std::vector<std::string> out;
        // Takes 20 characters of the event text column, so time and user play no part. substr
        // throws on a line shorter than 21 characters, so an entry without a line, such as 0x0402,
        // has to be left out and not returned empty.
        for (const CString& s : v) out.push_back(s.str().substr(21, 20));
        return out;
    };
    EXPECT_EQ(first(SystemMessageLines(*list, kSysTabLog, 0)),
              (std::vector<std::string>{Pad("power on", 20), Pad("remote logout", 20)}));
    EXPECT_EQ(first(SystemMessageLines(*list, kSysTabEvent, 0)),
              (std::vector<std::string>{Pad("unknown message", 20), Pad("video loss", 20)}));
    std::vector<CString> info = SystemMessageLines(*list, kSysTabInfo, 0);
    ASSERT_EQ(info.size(), 5u);
    EXPECT_EQ(info[0], "Free Disk space : 100 Gbytes (0%)");
    EXPECT_EQ(info[1], "Version FPGA : 200903051407");
    EXPECT_EQ(info[2], "Application version : 197001010000");
    // 102400 of 409600 is 25%; the free space itself is unchanged.
    std::int32_t capacity = 409600;
    std::memcpy(list->status, &capacity, 4);
    EXPECT_EQ(SystemMessageLines(*list, kSysTabInfo, 0)[0], "Free Disk space : 100 Gbytes (25%)");
    EXPECT_EQ(SystemMessageLines(*list, kSysTabStatus, 0),
              (std::vector<CString>{"1CH : Motion Recording", "3CH : Motion Recording"}));

    CSystemMessageDlg dlg(nullptr, 0, 0);
    dlg.SetList(*list);
    ASSERT_TRUE(dlg.Create(21480, nullptr));
    ztest::ShowAndWait(&dlg);
    EXPECT_EQ(dlg.GetTab(), kSysTabLog);
    EXPECT_EQ(dlg.m_list.GetCount(), 2);
    // SendMessage returns only after the click is handled, so the new tab can be checked at once.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SYSMSG_STATUS, BN_CLICKED), 0);
    EXPECT_EQ(dlg.GetTab(), kSysTabStatus);
    CString line;
    dlg.m_list.GetText(1, line);
    EXPECT_EQ(line, "3CH : Motion Recording");
    // Back to the Log tab, which is the one the picture shows.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SYSMSG_LOG, BN_CLICKED), 0);
    Shot(&dlg, "systemmessage.png");
    dlg.DestroyWindow();
}

TEST(GroupIpEditor, FieldChecks) {
    struct Case {
        SiteFields f;
        int bad;
        const char* key;
    };
    // The lengths sit on the limits: an ID of 15 passes and 16 fails, a password of 16 passes and
    // 17 fails. A description that is too long is cut, not refused.
    const std::string d200(200, 'd'), id16(16, 'i'), pw16(16, 'p'), pw17(17, 'p');
    const Case cases[] = {
        {{"10.0.0.5:9000", "80", "Admin", "PassWord", d200.c_str()}, -1, "10.0.0.5:80"},
        {{"", "80", "a", "p", ""}, 0, ""},
        {{":80", "80", "a", "p", ""}, 0, ""},  // nothing before the colon
        {{"h", "", "a", "p", ""}, 1, ""},
        {{"h", "80", "", "p", ""}, 2, ""},
        {{"h", "80", "a", "", ""}, 3, ""},
        {{"h\\x", "80", "a", "p", ""}, 0, "h\\x:80"},
        {{"h\tx", "80", "a", "p", ""}, 0, "h\tx:80"},
        {{"h", "0", "a", "p", ""}, 1, "h:0"},
        {{"h", "65536", "a", "p", ""}, 1, "h:65536"},
        {{"h", "80x", "a", "p", ""}, 1, "h:80x"},
        {{"h", "65535", id16.c_str(), "p", ""}, 2, "h:65535"},
        {{"h", "1", "a", pw17.c_str(), ""}, 3, "h:1"},
        {{"h", "1", std::string(15, 'i').c_str(), pw16.c_str(), ""}, -1, "h:1"},
    };
    for (const Case& c : cases) {
        const SiteFieldCheck r = CheckSiteFields(c.f);
        EXPECT_EQ(r.badField, c.bad) << c.f.ip << " " << c.f.port;
        EXPECT_EQ(r.siteKey, c.key) << c.f.ip;
    }
    // An accepted site is also normalised: the ID goes to small letters, the password keeps its
    // case, and the 200 characters of description become 127.
    const SiteFieldCheck ok = CheckSiteFields(cases[0].f);
    EXPECT_EQ(ok.values.id, "admin");
    EXPECT_EQ(ok.values.password, "PassWord");
    EXPECT_EQ(ok.values.name, std::string(127, 'd'));
}

// Walks one site through its life in the store: written to West, refused in East, edited in place,
// protected while connected, then deleted with its group. Each stage relies on what the one before
// left in the registry.
TEST_F(SiteDialogs, EditorCommands) {
    std::vector<CString> connected;
    int reloads = 0;
    CGroupIPDlg dlg(nullptr);
    // Reads `connected` by reference, so changing that list later changes which sites the dialog
    // takes for connected.
    dlg.m_connectedHosts = [&] { return connected; };
    dlg.m_reloadSiteTable = [&] { ++reloads; };
    ASSERT_TRUE(dlg.Create(19991, nullptr));
    ztest::ShowAndWait(&dlg);
    const auto exists = [](const CString& path) {
        CRegKey k;
        return k.Open(HKEY_CURRENT_USER, CString(kGroupIpKey) + "\\" + path) == ERROR_SUCCESS;
    };
    const auto addGroup = [&](const char* name) {
        dlg.m_edGroup.SetWindowText(name);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GIP_GROUP_ADD, BN_CLICKED), 0);
    };
    addGroup("West");
    addGroup("East");
    addGroup("bad\\name");
    EXPECT_TRUE(exists("West"));
    // A backslash separates registry keys, so an accepted "bad\name" would have made a key "bad"
    // with "name" inside it; looking for "bad" alone catches that.
    EXPECT_FALSE(exists("bad"));
    EXPECT_EQ(dlg.m_lstGroups.GetCount(), 2);
    Shot(&dlg, "groupip_groups.png");

    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GIP_VIEW_SITE, BN_CLICKED), 0);
    dlg.m_cmbGroup.SetCurSel(dlg.m_cmbGroup.FindStringExact(-1, "West"));
    // SetCurSel sends no change notification, so the handler is called by hand here and after the
    // later selections that need it.
    dlg.OnGroupComboChange();
    const std::string d200(200, 'D');
    dlg.SetFields({"10.0.0.5:9000", "80", "MixedCase", "PassWord", d200.c_str()});
    dlg.OnAddSite();
    ASSERT_TRUE(exists("West\\10.0.0.5:80"));
    SiteValues v;
    ASSERT_TRUE(ReadSiteValues("West", "10.0.0.5:80", v, false));
    EXPECT_EQ(v.id, "mixedcase");
    EXPECT_EQ(v.password, "PassWord");
    EXPECT_EQ(v.name, std::string(127, 'D'));
    EXPECT_EQ(dlg.m_lstSites.GetCount(), 1);
    EXPECT_EQ(dlg.ReadFields().ip, "");  // emptied after a write

    // Refused: key in another group (case aside), a description in use (case aside), bad port, ID, password.
    dlg.m_cmbGroup.SetCurSel(dlg.m_cmbGroup.FindStringExact(-1, "East"));
    dlg.OnGroupComboChange();
    // Equal to the stored description except for case: that one was cut from 200 to 127 capital
    // letters.
    const std::string d127(127, 'd');
    const SiteFields refused[] = {
        {"10.0.0.5", "80", "a", "p", ""},
        {"10.0.0.6", "80", "a", "p", d127.c_str()},
        {"10.0.0.6", "70000", "a", "p", ""},
        {"10.0.0.6", "80", "sixteen-chars-id", "p", ""},
        {"10.0.0.6", "80", "a", "seventeen-chars-p", ""},
    };
    for (const SiteFields& f : refused) {
        dlg.SetFields(f);
        dlg.OnAddSite();
        EXPECT_EQ(dlg.m_lstSites.GetCount(), 0) << f.ip << " " << f.port << " " << f.id;
        EXPECT_EQ(dlg.ReadFields().ip, f.ip) << "fields kept";
    }
    // Neither writing a site nor refusing one rebuilds the main window's table.
    EXPECT_EQ(reloads, 0);

    // EDIT, then ADD with the description unchanged: it is the site's own.
    dlg.m_cmbGroup.SetCurSel(dlg.m_cmbGroup.FindStringExact(-1, "West"));
    dlg.OnGroupComboChange();
    dlg.m_lstSites.SetCurSel(0);
    dlg.OnSiteSelChange();
    dlg.OnEditSite();
    EXPECT_EQ(dlg.m_bEditMode, 1);
    SiteFields f = dlg.ReadFields();
    // The address field gets the whole key back. Since the port field decides the port, ADD builds
    // the same key again and overwrites the site.
    EXPECT_EQ(f.ip, "10.0.0.5:80");
    EXPECT_EQ(f.password, "PassWord");
    Shot(&dlg, "groupip_sites.png");
    f.id = "second";
    dlg.SetFields(f);
    dlg.OnAddSite();
    EXPECT_EQ(dlg.m_bEditMode, 0);
    ASSERT_TRUE(ReadSiteValues("West", "10.0.0.5:80", v, false));
    EXPECT_EQ(v.id, "second");
    EXPECT_EQ(v.port, "80");

    // A connected site of the Connection List is neither deleted nor its group.
    {
        CRegKey site;
        ASSERT_EQ(site.Open(HKEY_CURRENT_USER, CString(kGroupIpKey) + "\\West\\10.0.0.5:80"), ERROR_SUCCESS);
        ASSERT_EQ(site.SetDWORDValue("IsRegistered", 1), ERROR_SUCCESS);
    }
    // Connected hosts are given as site keys, port included.
    connected = {"10.0.0.5:80"};
    dlg.m_lstSites.SetCurSel(0);
    dlg.OnDelSite();
    EXPECT_TRUE(exists("West\\10.0.0.5:80"));
    dlg.ShowView(FALSE);
    dlg.m_lstGroups.SetCurSel(dlg.m_lstGroups.FindStringExact(-1, "West"));
    dlg.OnDelGroup();
    EXPECT_TRUE(exists("West"));
    EXPECT_EQ(reloads, 0);
    // Not connected: deleted, and the main window's site table rebuilt.
    connected.clear();
    // Only the list of connected hosts has changed since the refused try; IsRegistered is still 1,
    // so that mark alone does not hold a deletion back.
    dlg.m_lstGroups.SetCurSel(dlg.m_lstGroups.FindStringExact(-1, "West"));
    dlg.OnDelGroup();
    EXPECT_FALSE(exists("West"));
    EXPECT_EQ(reloads, 1);
    dlg.DestroyWindow();
}

// The file chooser and the message boxes are replaced by hooks, so nothing waits for a user:
// `chosen` is the file picked, `answer` what every box returns, and `boxes` and `alphas` record
// what was shown.
TEST_F(SiteDialogs, EditorExportAndImport) {
    SiteValues v;
    v.port = "80";
    v.id = "admin";
    v.password = "secret";
    v.name = "Lobby";
    ASSERT_TRUE(WriteSiteValues("West", "10.0.0.1:80", v));
    CString chosen;
    std::vector<std::vector<CString>> boxes;
    int refusedNames = 0, answer = IDOK;
    CGroupIPDlg dlg(nullptr);
    dlg.m_connectedHosts = [] { return std::vector<CString>{}; };
    dlg.m_reloadSiteTable = [] {};
    dlg.m_chooseFile = [&](bool, const CString&) { return chosen; };
    std::vector<int> alphas;
    dlg.m_runBox = [&](BYTE alpha, int n, const CString* lines, int) {
        // The lines are copied, since the hook gets only a pointer and a count.
        boxes.emplace_back(lines, lines + n);
        alphas.push_back(alpha);
        return answer;
    };
    dlg.m_onLogNameRefused = [&] { ++refusedNames; };
    ASSERT_TRUE(dlg.Create(19991, nullptr));

    // The name EVENT.LOG is refused before anything is written, and through its own hook instead
    // of a box.
    chosen = CString((Root() / "EVENT.LOG").string());
    dlg.OnExport();
    EXPECT_EQ(refusedNames, 1);
    EXPECT_FALSE(std::filesystem::exists(Root() / "EVENT.LOG"));
    EXPECT_TRUE(boxes.empty());

    chosen = CString((Root() / "sites.log").string());
    dlg.OnExport();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::vector<CString>{"1 sites exported.", "Passwords are not exported."}));
    const std::string file = apptest::ReadFile(Root() / "sites.log");
    ASSERT_EQ(file.size(), 8u + 4980u);
    EXPECT_EQ(file.find("secret"), std::string::npos);

    // The same file back: a duplicate, asked once, overwritten; the stored password stays.
    boxes.clear();
    dlg.OnImport();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (std::vector<CString>{"Overwrite All?"}));
    EXPECT_EQ(boxes[1][0], "1 sites imported.");
    EXPECT_EQ(dlg.m_nOverwriteAll, 1);
    ASSERT_TRUE(ReadSiteValues("West", "10.0.0.1:80", v, false));
    // The file holds no password, so overwriting from it must keep the one in the store.
    EXPECT_EQ(v.password, "secret");

    // "Overwrite All?" declined: each site is asked with its key and description.
    boxes.clear();
    // The same answer now declines both the general question and the one for the site, which
    // leaves the site skipped and counted in the report.
    answer = IDCANCEL;
    dlg.OnImport();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], (std::vector<CString>{"10.0.0.1:80", "Lobby", "Overwrite?"}));
    EXPECT_EQ(boxes[2][1], "1 skipped (unsafe, connected or kept).");
    // The two questions are a little see-through; the reports are not.
    EXPECT_EQ(alphas, (std::vector<int>{255, 250, 255, 250, 250, 255}));

    // Not a site list: said so, nothing written.
    apptest::WriteFile(Root() / "junk.log", "junk file");
    chosen = CString((Root() / "junk.log").string());
    boxes.clear();
    // Compared as a whole file, so any write to the store shows, not just one to this site.
    const std::string before = apptest::ReadFile(StoreFile());
    dlg.OnImport();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::vector<CString>{"The file is not a site list.", "Nothing was imported."}));
    EXPECT_EQ(apptest::ReadFile(StoreFile()), before);
    dlg.DestroyWindow();
}

// ShowSystemMessage returns only once its window is closed. The timer set beforehand fires while
// it runs, counts the lines and presses OK.
TEST(SystemMessage, MainWindowShowsTheListInItsWindow) {
    CCmsDlg main;
    main.App().Prefs().m_nDateFormat = 0;
    auto list = std::make_unique<SystemMessageList>();
    list->subType = 3;
    list->count = 2;
    list->recordsFilled = true;
    PutLong(list->slots36[0], {"system", 0, 0, 0x0601, 0x0003});
    PutLong(list->slots36[1], {"system", 0, 0, 0x0101, 0});
    // Stays -1 if the timer's code never gets as far as the list.
    int shownLines = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return main.SiteDialog() && main.SiteDialog()->IsWindowVisible(); }));
        auto* d = static_cast<CSystemMessageDlg*>(main.SiteDialog());
        shownLines = d->m_list.GetCount();
        // Posted, not sent, so this code finishes with the dialog before the dialog handles its
        // closing.
        d->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    main.ShowSystemMessage(0, *list);
    EXPECT_EQ(shownLines, 1);  // the Log tab: the power-on entry only
    EXPECT_EQ(main.SiteDialog(), nullptr);
}
