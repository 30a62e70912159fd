// The site list file: bytes written by hand from the file's layout, both versions read, every bad file
// refused with the settings store untouched, the overwrite answers, connected sites and passwords.
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/SiteListFile.h"
#include "platform/registry/RegistryStore.h"

namespace {

using apptest::Le32;
using apptest::Text;

// The path is relative to HKEY_CURRENT_USER, since the callers open it from there: the fixed root
// key, then the group, then the site key. Camera names sit one level deeper, in a CameraName
// subkey.
CString SitePath(const char* group, const char* key) {
    return CString(kGroupIpKey) + "\\" + group + "\\" + key;
}

// The ASSERT macros return only from this helper, so a failed write marks the test as failed but
// does not stop the test that called it. With registered left at 0 no IsRegistered value is
// written, which is a different state from a stored 0.
void AddSite(const char* group, const char* key, const char* port, const char* id, const char* password,
             const char* name, DWORD registered = 0) {
    SiteValues v;
    v.port = port;
    v.id = id;
    v.password = password;
    v.name = name;
    ASSERT_TRUE(WriteSiteValues(group, key, v));
    if (registered) {
        CRegKey site;
        ASSERT_EQ(site.Open(HKEY_CURRENT_USER, SitePath(group, key)), ERROR_SUCCESS);
        ASSERT_EQ(site.SetDWORDValue("IsRegistered", registered), ERROR_SUCCESS);
    }
}

// The value argument is the camera's two-digit number from "01" to "16", one higher than its slot
// in a record: "01" is slot 0 and "16" is slot 15.
void SetCamera(const char* group, const char* key, const char* value, const char* text) {
    CRegKey cams;
    ASSERT_EQ(cams.Create(HKEY_CURRENT_USER, SitePath(group, key) + "\\CameraName"), ERROR_SUCCESS);
    ASSERT_EQ(cams.SetStringValue(value, text), ERROR_SUCCESS);
}

// The eight bytes before the first record: the magic number, then the version. 8209 is 0x2011, so
// with the low byte first the file starts 0x11 0x20 0 0.
std::string Header(unsigned version) {
    std::string s;
    Le32(s, 8209);
    Le32(s, version);
    return s;
}

// One record as the layout lays it out: group, key, port, id, password, description (+ 16 cameras).
std::string Record(const std::string& group, const std::string& key, unsigned port, const std::string& id,
                   const std::string& password, const std::string& name,
                   const std::vector<std::string>* cams) {
    // The widths fix the offsets the bad-file test writes to by hand: group at 0, key at 260, port
    // at 520, id at 524, password at 540, description at 556, end at 820. A changed width here
    // shifts those numbers too.
    std::string r;
    Text(r, group, 260);
    Text(r, key, 260);
    Le32(r, port);
    Text(r, id, 16);
    Text(r, password, 16);
    Text(r, name, 264);
    // Null gives the 820-byte version 1 record. An empty vector is not the same thing: it still
    // writes 16 empty slots and gives the 4980-byte version 2 record.
    if (cams)
        for (int i = 0; i < 16; ++i) Text(r, i < static_cast<int>(cams->size()) ? (*cams)[i] : "", 260);
    return r;
}

// Returns a value, so it can only use EXPECT; gtest's ASSERT macros need a void function. When the
// read fails the caller gets whatever is in v, and the message names the site.
SiteValues Values(const char* group, const char* key) {
    SiteValues v;
    EXPECT_TRUE(ReadSiteValues(group, key, v, false)) << group << "\\" << key;
    return v;
}

}  // namespace

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace sitelistfile_test {
class SiteListFile : public apptest::StoreTest {
protected:
    std::filesystem::path Put(const std::string& name, const std::string& bytes) {
        const auto p = Root() / name;
        apptest::WriteFile(p, bytes);
        return p;
    }
    // Reads and imports in one step, for files whose header is sound; refused records and a cut
    // tail do not count as a read error. The host list is copied into the callback, so it cannot
    // change during the import. A test that needs that calls ImportSiteList itself.
    SiteImportReport Import(const std::filesystem::path& p, std::vector<CString> connected = {},
                            SiteImportPrompts prompts = {}) {
        SiteListContents c;
        EXPECT_EQ(ReadSiteListFile(p, c), SiteListError::None);
        return ImportSiteList(
            c, [connected] { return connected; }, prompts);
    }
};
}  // namespace sitelistfile_test
using sitelistfile_test::SiteListFile;

TEST_F(SiteListFile, ExportWritesTheLayoutWithoutPasswords) {
    EXPECT_EQ(BuildSiteListFile(), std::vector<BYTE>({0x11, 0x20, 0, 0, 2, 0, 0, 0}));  // empty registry
    AddSite("West", "10.0.0.5:80", "80", "admin", "s3cret", "Front door", 1);
    SetCamera("West", "10.0.0.5:80", "01", "Gate");
    SetCamera("West", "10.0.0.5:80", "16", "Yard");
    AddSite("West", "cam.example:9000", "x9", "a-very-long-user-id", "pw", "");

    int count = 0;
    const std::vector<BYTE> bytes = BuildSiteListFile(&count);
    EXPECT_EQ(count, 2);
    // Only values "01" and "16" were stored, so slots 0 and 15 are filled and the fourteen between
    // them must come out empty.
    const std::vector<std::string> cams = {"Gate", "", "", "", "", "", "", "",
                                           "",     "", "", "", "", "", "", "Yard"};
    // The second site has no CameraName key at all, yet its version 2 record must carry the 16
    // slots. Hence the address of an empty vector and not null.
    const std::vector<std::string> none;
    // Port text that is no number is 0; the ID is cut to 15 characters; IsRegistered is not exported.
    const std::string expected = Header(2) +
                                 Record("West", "10.0.0.5:80", 80, "admin", "", "Front door", &cams) +
                                 Record("West", "cam.example:9000", 0, "a-very-long-use", "", "", &none);
    // 820 bytes of fixed fields and 16 names of 260 make 4980 per record, so two sites give 8 +
    // 9960 = 9968 bytes.
    ASSERT_EQ(bytes.size(), 8u + 2 * 4980u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    const auto out = Root() / "sites.log";
    ASSERT_TRUE(WriteSiteListFile(out, bytes));
    EXPECT_EQ(apptest::ReadFile(out), expected);
    // A failed write reports it and leaves no temporary file behind.
    std::filesystem::create_directory(Root() / "taken.log");
    // The target name is already a directory, so the file cannot take its place. The next call
    // fails for another reason: its parent folder does not exist.
    EXPECT_FALSE(WriteSiteListFile(Root() / "taken.log", bytes));
    EXPECT_FALSE(WriteSiteListFile(Root() / "missing" / "x.log", bytes));
    // Looks only at the top level of Root, which is where a leftover from the "taken.log" attempt
    // would show.
    for (const auto& e : std::filesystem::directory_iterator(Root()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The two files share no key or description with each other or with the store, so no overwrite
// question is due and Import runs without prompts.
TEST_F(SiteListFile, BothVersionsImportAndPlainPasswordsAreSealed) {
    const std::vector<std::string> cams = {"Gate", "", "Dock"};
    const auto v1 =
        Put("v1.log", Header(1) + Record("Old", "10.1.1.1:80", 80, "user", "plainpw", "Shop", nullptr));
    const auto v2 = Put("v2.log", Header(2) + Record("New", "10.2.2.2:8080", 8080, "op", "", "Depot", &cams));
    EXPECT_EQ(Import(v1).imported, 1);
    EXPECT_EQ(Import(v2).imported, 1);

    const SiteValues a = Values("Old", "10.1.1.1:80");
    EXPECT_EQ(a.port, "80");
    EXPECT_EQ(a.id, "user");
    EXPECT_EQ(a.password, "plainpw");
    EXPECT_EQ(a.name, "Shop");
    CRegKey site, cam1;
    ASSERT_EQ(site.Open(HKEY_CURRENT_USER, SitePath("Old", "10.1.1.1:80")), ERROR_SUCCESS);
    DWORD type = 0;
    ASSERT_EQ(site.QueryValueType("Password", type), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));  // sealed at once
    // Checks the bytes on disk as well as the value type, since a plain copy left anywhere else in
    // the store file would escape the type check.
    EXPECT_EQ(apptest::ReadFile(StoreFile()).find("plainpw"), std::string::npos);
    EXPECT_NE(cam1.Open(site, "CameraName"), ERROR_SUCCESS);  // version 1: no camera names
    DWORD reg = 0;
    EXPECT_NE(site.QueryDWORDValue("IsRegistered", reg), ERROR_SUCCESS);  // never in the Connection List

    CRegKey cams2;
    ASSERT_EQ(cams2.Open(HKEY_CURRENT_USER, SitePath("New", "10.2.2.2:8080") + "\\CameraName"),
              ERROR_SUCCESS);
    DWORD values = 0, subKeys = 0;
    ASSERT_EQ(RegQueryInfoKey(cams2, &subKeys, &values), ERROR_SUCCESS);
    // Two of the names are set and fourteen are empty; an import that skipped empty names would
    // leave 2 values here. "Dock" has index 2 in the list and so becomes value "03".
    EXPECT_EQ(values, 16u);  // empty ones included
    CString text;
    ASSERT_EQ(cams2.QueryStringValue("03", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Dock");
}

TEST_F(SiteListFile, RoundTripKeepsStoredPasswordsAndCameraNames) {
    AddSite("G1", "10.0.0.1:80", "80", "admin", "keepme", "Lobby");
    SetCamera("G1", "10.0.0.1:80", "02", "Hall");
    AddSite("G2", "host.example:554", "554", "view", "other", "Car park");
    const auto p = Root() / "all.log";
    ASSERT_TRUE(WriteSiteListFile(p, BuildSiteListFile()));

    // Changed since the export: the import puts back every field it carries, but the stored password
    // stays (the file's is empty), and so would camera names under a version-1 record.
    AddSite("G1", "10.0.0.1:80", "81", "someone", "keepme", "Renamed");
    int asked = 0;
    SiteImportPrompts yes;
    // The comma expression counts the call and then answers yes. Both records clash with stored
    // sites, yet the count must end at 1, because the question covers the whole file.
    yes.overwriteAll = [&] { return ++asked, true; };
    const SiteImportReport r = Import(p, {}, yes);
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(asked, 1);
    const SiteValues a = Values("G1", "10.0.0.1:80");
    EXPECT_EQ(a.port, "80");
    EXPECT_EQ(a.id, "admin");
    EXPECT_EQ(a.name, "Lobby");
    // The exported record holds an empty password, and on import that means "keep what is stored",
    // not "clear it". Otherwise a round trip through the file would wipe the logins.
    EXPECT_EQ(a.password, "keepme");
    EXPECT_EQ(Values("G2", "host.example:554").password, "other");

    // Version 1 over a site with camera names leaves them.
    const auto v1 = Put("v1.log", Header(1) + Record("G1", "10.0.0.1:80", 80, "admin", "", "Lobby", nullptr));
    EXPECT_EQ(Import(v1, {}, yes).imported, 1);
    CRegKey cams;
    CString hall;
    ASSERT_EQ(cams.Open(HKEY_CURRENT_USER, SitePath("G1", "10.0.0.1:80") + "\\CameraName"), ERROR_SUCCESS);
    ASSERT_EQ(cams.QueryStringValue("02", hall), ERROR_SUCCESS);
    EXPECT_EQ(hall, "Hall");
}

TEST_F(SiteListFile, BadFilesChangeNothing) {
    AddSite("Keep", "10.0.0.1:80", "80", "admin", "pw", "Lobby");
    const std::string good = Record("G", "10.9.9.9:80", 80, "u", "", "", nullptr);
    const auto withKey = [](const std::string& group, const std::string& key, unsigned port) {
        return Record(group, key, port, "u", "", "", nullptr);
    };
    // The key field fills bytes 260 to 519. Overwriting the whole of it leaves no zero byte to end
    // the text, so the key has no defined end.
    std::string unterminated = withKey("G", "", 80);
    std::fill(unterminated.begin() + 260, unterminated.begin() + 520, 'k');
    std::string unterminatedGroup = withKey("", "10.0.0.7:80", 80);
    std::fill(unterminatedGroup.begin(), unterminatedGroup.begin() + 260, 'g');
    // Expected outcome of one bad file. Faults in the header show up in error; faults in single
    // records leave error at None and are counted in refused.
    struct Case {
        const char* what;
        std::string bytes;
        SiteListError error;
        int refused;
        // Set when bytes remain that do not fill a whole record. In version 1 that is 819 bytes; a
        // version 1 record under a version 2 header does it too, as 820 is less than 4980.
        bool partial;
    };
    // Ports are accepted from 1 to 65535, so 0 and 65536 test the values just outside. 0xFFFFFFFF
    // is out of range whether it is read as -1 or as 4294967295. The last case shows that reading
    // goes on after a refused record: three are counted and the stray "x" is still noticed.
    const Case cases[] = {
        {"empty file", "", SiteListError::BadMagic, 0, false},
        {"cut header", Header(1).substr(0, 6), SiteListError::BadMagic, 0, false},
        {"bad magic", "\x12\x20\0\0\x01\0\0\0" + good, SiteListError::BadMagic, 0, false},
        {"version 0", Header(0) + good, SiteListError::BadVersion, 0, false},
        {"version 3", Header(3) + good, SiteListError::BadVersion, 0, false},
        {"partial record only", Header(1) + good.substr(0, 819), SiteListError::None, 0, true},
        {"version 2 size of a version-1 record", Header(2) + good, SiteListError::None, 0, true},
        {"empty group", Header(1) + withKey("", "10.0.0.7:80", 80), SiteListError::None, 1, false},
        {"unterminated group", Header(1) + unterminatedGroup, SiteListError::None, 1, false},
        {"empty site key", Header(1) + withKey("G", "", 80), SiteListError::None, 1, false},
        {"unterminated site key", Header(1) + unterminated, SiteListError::None, 1, false},
        {"backslash in key", Header(1) + withKey("G", "10.0.0.7:80\\CameraName", 80), SiteListError::None, 1,
         false},
        {"backslash in group", Header(1) + withKey("Keep\\10.0.0.1:80", "x:80", 80), SiteListError::None, 1,
         false},
        {"control character", Header(1) + withKey("G", "10.0.0.7\n:80", 80), SiteListError::None, 1, false},
        {"port 0", Header(1) + withKey("G", "10.0.0.7:80", 0), SiteListError::None, 1, false},
        {"port 65536", Header(1) + withKey("G", "10.0.0.7:80", 65536), SiteListError::None, 1, false},
        {"negative port", Header(1) + withKey("G", "10.0.0.7:80", 0xFFFFFFFF), SiteListError::None, 1, false},
        {"three bad and a tail",
         Header(1) + withKey("", "a:1", 1) + withKey("G", "", 1) + withKey("G", "b:1", 0) + "x",
         SiteListError::None, 3, true},
    };
    const std::string before = apptest::ReadFile(StoreFile());
    // Without this the comparisons below could pass by comparing one empty string with another.
    ASSERT_FALSE(before.empty());
    for (const Case& c : cases) {
        const auto p = Put("bad.log", c.bytes);
        SiteListContents contents;
        EXPECT_EQ(ReadSiteListFile(p, contents), c.error) << c.what;
        EXPECT_TRUE(contents.records.empty()) << c.what;
        EXPECT_EQ(contents.refused, c.refused) << c.what;
        EXPECT_EQ(contents.partialTail, c.partial) << c.what;
        // With no records there is no site to look up and nothing to ask about, so empty callbacks
        // will do.
        const SiteImportReport r = ImportSiteList(contents, {}, {});
        EXPECT_EQ(r.imported, 0) << c.what;
        EXPECT_EQ(apptest::ReadFile(StoreFile()), before) << c.what;
    }
    // Larger than any registry: refused before it is read (a sparse file).
    const auto big = Put("big.log", Header(2));
    // The header written before is valid, so the size alone can explain the error. Growing the
    // file this way adds the length without writing the data.
    std::filesystem::resize_file(big, kSiteListMaxFileSize + 1);
    SiteListContents contents;
    EXPECT_EQ(ReadSiteListFile(big, contents), SiteListError::TooLarge);
    EXPECT_EQ(ReadSiteListFile(Root() / "nowhere.log", contents), SiteListError::Unreadable);
    EXPECT_EQ(apptest::ReadFile(StoreFile()), before);

    // Sound records beside bad ones still come in; texts past their widths are cut.
    std::string longName = Record("G", "10.0.0.8:80", 80, "", "", "", nullptr);
    // 260 + 260 + 4 puts the id at 524, and 16 bytes on it ends at 540. The description starts
    // after the password at 556 and runs to 820. Unlike a group or key, these texts may lack an
    // end without the record being refused.
    std::fill(longName.begin() + 524, longName.begin() + 540, 'I');  // unterminated id
    std::fill(longName.begin() + 556, longName.begin() + 820, 'n');  // unterminated description
    const auto mixed = Put("mixed.log", Header(1) + withKey("G", "", 80) + longName);
    const SiteImportReport r = Import(mixed);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.refused, 1);
    const SiteValues v = Values("G", "10.0.0.8:80");
    // 15 is the 16-byte field less its terminating zero. The description is cut to 127, well below
    // the 264 bytes it has in the file.
    EXPECT_EQ(v.id, std::string(15, 'I'));
    EXPECT_EQ(v.name, std::string(127, 'n'));
}

// One file is imported against the same starting store under different answers. Its first three
// records clash with stored sites, by key in another case, by key in another group and by
// description in another case; the fourth is new and needs no answer.
TEST_F(SiteListFile, OverwriteAnswersAndConnectedSites) {
    AddSite("G", "cam.example:80", "80", "a", "pw1", "One", 1);
    AddSite("G", "10.0.0.2:80", "80", "b", "pw2", "Two", 1);
    AddSite("G", "10.0.0.3:80", "80", "c", "pw3", "Three");
    const auto p =
        Put("dups.log", Header(1) + Record("G", "Cam.Example:80", 81, "x", "", "One", nullptr) +
                            Record("H", "10.0.0.2:80", 82, "x", "", "", nullptr) +  // key in use, case kept
                            Record("G", "10.0.0.9:80", 89, "x", "", "three", nullptr) +  // name in use
                            Record("G", "10.0.0.5:80", 85, "x", "", "Fresh", nullptr));
    struct Case {
        const char* what;
        bool all;
        std::vector<bool> each;  // answers to "Overwrite?" in order
        std::vector<CString> connected;
        // Each record ends in one of the first three counts, so they add up to 4 in each case.
        // askedEach counts the single questions.
        int imported, inUse, declined, askedEach;
    };
    // In the last case the first record is accepted, the second declined and the third accepted,
    // while the fresh one comes in unasked: 3 imported, 1 declined, 3 questions.
    const Case cases[] = {
        {"all, none connected", true, {}, {}, 4, 0, 0, 0},
        {"all, one connected (key differs in case)", true, {}, {"cam.example:80"}, 3, 1, 0, 0},
        {"each: yes, no", false, {true, false, true}, {}, 3, 0, 1, 3},
    };
    for (const Case& c : cases) {
        const std::string keep = apptest::ReadFile(StoreFile());
        int askedAll = 0, askedEach = 0;
        SiteImportPrompts prompts;
        prompts.overwriteAll = [&] { return ++askedAll, c.all; };
        prompts.overwriteOne = [&](const SiteListRecord&) {
            // A question beyond the listed answers gets a no and is not counted; it would show as
            // a lower imported count.
            return askedEach < static_cast<int>(c.each.size()) ? c.each[static_cast<size_t>(askedEach++)]
                                                               : false;
        };
        std::vector<CString> connected = c.connected;
        // The host is now CAM.EXAMPLE:80, the record says Cam.Example:80 and the store
        // cam.example:80, so three spellings have to meet as one site.
        for (CString& h : connected) h.MakeUpper();  // site keys compare without case
        const SiteImportReport r = Import(p, connected, prompts);
        EXPECT_EQ(askedAll, 1) << c.what;
        EXPECT_EQ(askedEach, c.askedEach) << c.what;
        EXPECT_EQ(r.imported, c.imported) << c.what;
        EXPECT_EQ(r.inUse, c.inUse) << c.what;
        EXPECT_EQ(r.declined, c.declined) << c.what;
        if (!c.connected.empty()) {
            EXPECT_EQ(Values("G", "cam.example:80").port, "80") << c.what;  // untouched
        }
        // Back to the starting store for the next case.
        RegSetStoreFolder((Root() / "elsewhere").string());
        apptest::WriteFile(StoreFile(), keep);
        RegSetStoreFolder((Root() / "config").string());
    }
    // The site that connects while the answer is awaited is still left alone.
    std::vector<CString> hosts;
    SiteImportPrompts late;
    // The host list is empty until this answer is given, and the callback below reads it by
    // reference. An import that fetched the connected sites before asking would miss the new one
    // and store port 99.
    late.overwriteAll = [&] { return hosts.push_back("cam.example:80"), true; };
    const auto one = Put("one.log", Header(1) + Record("G", "cam.example:80", 99, "x", "", "", nullptr));
    SiteListContents c;
    ASSERT_EQ(ReadSiteListFile(one, c), SiteListError::None);
    EXPECT_EQ(ImportSiteList(
                  c, [&] { return hosts; }, late)
                  .inUse,
              1);
    EXPECT_EQ(Values("G", "cam.example:80").port, "80");
}

TEST(SiteListNames, ProgramLogFilesAreRecognisedWithoutCase) {
    for (const char* n : {"cms.log", "EVENT.LOG", "Event.log", "ScreenePosInfo_idx.log",
                          "screeneposinfo_data.log", "BookMarkInfo.log", "BookMarkInfo_P6000.log",
                          "ConnectInfoEx.log", "connectinfo100.log", "PDVR6000.LOG"})
        EXPECT_TRUE(IsProgramLogFileName(n)) << n;
    // The whole name has to match: an added ending, an added beginning, another extension, no
    // extension and an empty name each make it an ordinary file.
    for (const char* n : {"sites.log", "event.log.bak", "myevent.log", "cms.txt", "bookmarkinfo", ""})
        EXPECT_FALSE(IsProgramLogFileName(n)) << n;
}
