/*
 * Checks the path of a site from the registry into the program's memory and back. Sites are
 * written under the group key, LoadSiteTree turns the registered ones into a sorted table and a
 * flat list of name entries, and edited camera titles are saved from there. LoadSiteTree has to
 * run before the table or the entries are looked at. The password tests also search the raw store
 * file, since the read functions alone cannot show what is on disk.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/SiteTree.h"
#include "app/ZelkomApp.h"
#include "platform/registry/RegistryStore.h"

namespace {

// Writes a site as the group editor and the connect dialog would.
void AddSite(const char* group, const char* key, const char* name, DWORD registered,
             const char* cam1 = nullptr) {
    SiteValues v;
    v.port = "80";
    v.id = "admin";
    v.password = "pw";
    v.name = name;
    ASSERT_TRUE(WriteSiteValues(group, key, v));
    CRegKey site;
    ASSERT_EQ(site.Open(HKEY_CURRENT_USER, (CString(kGroupIpKey) + "\\" + group + "\\" + key).c_str()),
              ERROR_SUCCESS);
    // 0xFFFFFFFF stands for "write no IsRegistered value", so a test can tell a missing value from
    // a stored 0.
    if (registered != 0xFFFFFFFF) {
        ASSERT_EQ(site.SetDWORDValue("IsRegistered", registered), ERROR_SUCCESS);
    }
    if (cam1) {
        CRegKey cams;
        ASSERT_EQ(cams.Create(site, "CameraName"), ERROR_SUCCESS);
        ASSERT_EQ(cams.SetStringValue("01", cam1), ERROR_SUCCESS);
    }
}

// Keeps the table's own order, so comparing the result checks both the sorting and the choice of
// display name.
std::vector<std::string> Names(const SiteGroupRecord& g) {
    std::vector<std::string> out;
    for (const auto& s : g.sites) out.push_back(SiteDisplayName(s));
    return out;
}

}  // namespace

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace siteregistry_test {
class SiteRegistry : public apptest::StoreTest {};
}  // namespace siteregistry_test
using siteregistry_test::SiteRegistry;

TEST_F(SiteRegistry, TableHoldsRegisteredSitesSortedByDisplayName) {
    AddSite("West", "10.0.0.2:80", "b", 1, "West door");
    AddSite("West", "10.0.0.1:80", "a", 1);
    // Has no description, so its key "c" serves as the display name and is sorted as such.
    AddSite("West", "c", "", 1);
    AddSite("West", "10.0.0.9:80", "0 hidden", 0);          // not in the Connection List
    AddSite("West", "10.0.0.8:80", "0 unset", 0xFFFFFFFF);  // no IsRegistered at all
    AddSite("Empty", "10.0.1.1:80", "x", 2);                // a group without registered sites
    AddSite("east", "10.0.2.1:80", "b", 1, "East door");    // same description as in West
    AddSite("east", "10.0.2.2:80", "10.0.0.1:80", 1);       // description equals another site key

    CCmsDlg dlg;
    dlg.App().Sites().LoadSiteTree();
    const SiteTable& t = *dlg.App().Sites().m_pSiteTable;
    // Only "east" and "West" are left. The one site in "Empty" has IsRegistered set to 2, which
    // does not count as registered, and a group with no registered site is dropped.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_STREQ(t[0].groupName, "east");  // enumeration order of the store
    EXPECT_STREQ(t[1].groupName, "West");
    EXPECT_EQ(Names(t[0]), (std::vector<std::string>{"10.0.0.1:80", "b"}));
    EXPECT_EQ(Names(t[1]), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_STREQ(t[0].sites[1].cameraName[0], "East door");
    EXPECT_STREQ(t[0].sites[1].cameraNameCopy[0], "East door");
    EXPECT_STREQ(t[1].sites[2].address, "c");

    // Site-name entries in table order; the first site with a matching key or name gives
    // the camera titles.
    std::vector<std::string> entries;
    // The list ends at its first null pointer. Two sites in "east" and three in "West" give
    // indexes 0 to 4.
    for (size_t i = 0; dlg.App().Sites().m_pSiteName[i]; ++i)
        entries.push_back(dlg.App().Sites().m_pSiteName[i]->displayName);
    EXPECT_EQ(entries, (std::vector<std::string>{"10.0.0.1:80", "b", "a", "b", "c"}));
    EXPECT_STREQ(dlg.App().Sites().m_pSiteName[1]->cameraName[0], "East door");
    // Entry 3 is the West site described as "b", whose own title is "West door". The lookup goes
    // through the table from the start and stops at the first site called "b", which is the one in
    // "east".
    EXPECT_STREQ(dlg.App().Sites().m_pSiteName[3]->cameraName[0],
                 "East door");  // West's "b" takes east's titles
    EXPECT_STREQ(dlg.App().Sites().m_pSiteName[0]->cameraName[0],
                 "");  // key of east's second site, not West's "a"
    EXPECT_STREQ(dlg.App().Sites().m_pSiteNameEdit[3]->cameraName[0], "East door");
    EXPECT_FALSE(dlg.App().Sites().m_pSiteNameEdit[5]);

    char titles[kCameraCount][kTitleSize];
    EXPECT_TRUE(dlg.App().FindSiteCameraNames("10.0.2.1:80", "b", titles));
    EXPECT_STREQ(titles[0], "East door");
    // An empty name matches nothing, not even the West site "c", whose description is empty too.
    EXPECT_FALSE(dlg.App().FindSiteCameraNames("10.9.9.9:80", "", titles));
    ASSERT_NE(dlg.App().Sites().FindSite("West", "c"), nullptr);
    // The site exists in the registry, but the search covers the loaded table, which leaves out
    // unregistered sites.
    EXPECT_EQ(dlg.App().Sites().FindSite("West", "0 hidden"), nullptr);
}

TEST_F(SiteRegistry, CameraTitlesWrittenBackAsFixedSizeValues) {
    AddSite("G", "10.0.0.1:80", "Lobby", 1);
    CCmsDlg dlg;
    dlg.App().Sites().LoadSiteTree();
    ASSERT_TRUE(dlg.App().Sites().m_pSiteName[0]);
    // Only the name entry is changed, not the site in the table, so the save has to take its
    // titles from the entries. Index 2 is stored as value "03".
    CopyField(dlg.App().Sites().m_pSiteName[0]->cameraName[2], kTitleSize, "Stairs");
    dlg.App().Sites().SaveSiteCameraNames();

    CRegKey cams;
    ASSERT_EQ(cams.Open(HKEY_CURRENT_USER, (CString(kGroupIpKey) + "\\G\\10.0.0.1:80\\CameraName").c_str()),
              ERROR_SUCCESS);
    BYTE data[300];
    DWORD type = 0, size = sizeof data;
    ASSERT_EQ(RegQueryValueEx(cams, "03", nullptr, &type, data, &size), ERROR_SUCCESS);
    // The value has the full title size however short the text is. The buffer of 300 bytes is
    // larger than that, so a longer value would show in size.
    EXPECT_EQ(size, 260u);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "Stairs");
    // The query above replaced size with the length it found, so the buffer's full size has to be
    // set again before the next call.
    size = sizeof data;
    EXPECT_EQ(RegQueryValueEx(cams, "16", nullptr, &type, data, &size), ERROR_SUCCESS);
    // Camera 16 never had a title, yet its value is written, as an empty text.
    EXPECT_EQ(data[0], 0);

    // A second dialog loads from the registry, so the title cannot come from the first one's
    // memory.
    CCmsDlg again;
    again.App().Sites().LoadSiteTree();
    EXPECT_STREQ(again.App().Sites().m_pSiteTable->at(0).sites[0].cameraName[2], "Stairs");
}

TEST_F(SiteRegistry, PasswordsAreSealedAtRest) {
    SiteValues v;
    v.port = "9000";
    v.id = "operator";
    v.password = "Tr0ub4dor&3";
    v.name = "Depot";
    ASSERT_TRUE(WriteSiteValues("G", "10.0.0.1:9000", v));

    SiteValues back;
    ASSERT_TRUE(ReadSiteValues("G", "10.0.0.1:9000", back));
    EXPECT_EQ(back.password, "Tr0ub4dor&3");
    EXPECT_EQ(back.id, "operator");
    EXPECT_EQ(back.port, "9000");
    EXPECT_EQ(back.name, "Depot");
    const std::string file = apptest::ReadFile(StoreFile());
    // The description can be found as plain text, which gives the failed search for the password
    // its meaning: a store file that hid everything would pass that check for the wrong reason.
    EXPECT_NE(file.find("Depot"), std::string::npos);
    EXPECT_EQ(file.find("Tr0ub4dor"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(StoreFile().parent_path() / "secret.key"));

    // Longer than the login field: the first 15 characters are used.
    v.password = "0123456789abcdefXYZ";
    ASSERT_TRUE(WriteSiteValues("G", "10.0.0.1:9000", v));
    ASSERT_TRUE(ReadSiteValues("G", "10.0.0.1:9000", back));
    EXPECT_EQ(back.password, "0123456789abcde");
    EXPECT_FALSE(ReadSiteValues("G", "10.0.0.2:9000", back));
    // A key name never reaches into other keys.
    EXPECT_FALSE(WriteSiteValues("G", "10.0.0.1:9000\\CameraName", v));
    EXPECT_FALSE(WriteSiteValues("G\\10.0.0.1:9000", "x", v));
    EXPECT_FALSE(ReadSiteValues("G\\10.0.0.1:9000", "CameraName", back));
}

TEST_F(SiteRegistry, PlainPasswordOfAnOlderWriterIsReadThenSealed) {
    // Each pass writes the plain password again over the sealed value of the pass before. The
    // first seals it by reading the one site, the second by loading the whole tree.
    for (const bool viaLoad : {false, true}) {
        CRegKey site;
        ASSERT_EQ(site.Create(HKEY_CURRENT_USER, (CString(kGroupIpKey) + "\\Old\\10.0.0.3:80").c_str()),
                  ERROR_SUCCESS);
        ASSERT_EQ(site.SetStringValue("Password", "legacy-pw"), ERROR_SUCCESS);
        // Makes sure the plain text really is on disk first; otherwise its absence later would
        // prove nothing.
        ASSERT_NE(apptest::ReadFile(StoreFile()).find("legacy-pw"), std::string::npos);

        if (viaLoad) {
            CCmsDlg dlg;
            dlg.App().Sites().LoadSiteTree();  // seals what it finds even for sites it does not load
        } else {
            SiteValues v;
            ASSERT_TRUE(ReadSiteValues("Old", "10.0.0.3:80", v));
            EXPECT_EQ(v.password, "legacy-pw");
        }
        EXPECT_EQ(apptest::ReadFile(StoreFile()).find("legacy-pw"), std::string::npos) << viaLoad;
        DWORD type = 0;
        EXPECT_EQ(site.QueryValueType("Password", type), ERROR_SUCCESS);
        EXPECT_EQ(type, DWORD(REG_BINARY));
        SiteValues v;
        ASSERT_TRUE(ReadSiteValues("Old", "10.0.0.3:80", v));
        EXPECT_EQ(v.password, "legacy-pw");
    }
}

TEST_F(SiteRegistry, UnopenableSealedPasswordReadsEmpty) {
    SiteValues v;
    v.password = "secret";
    ASSERT_TRUE(WriteSiteValues("G", "h:1", v));
    // The password was sealed with the key in the old folder. With the folder changed it cannot be
    // opened, but the read still succeeds and only the password comes back empty.
    secretbox::SetKeyFolder(Root() / "another-user");
    SiteValues back;
    ASSERT_TRUE(ReadSiteValues("G", "h:1", back));
    EXPECT_EQ(back.password, "");
    // Takes back the change of key folder, which would otherwise outlast this test.
    secretbox::SetKeyFolder({});
}

TEST_F(SiteRegistry, LimitsOfTheTable) {
    {
        // The batch ends with this block, before the tree is loaded.
        CRegBatch batch;
        for (int i = 0; i < 105; ++i) {
            CRegKey site;
            CString key;
            key.Format("%s\\Big\\10.1.%d.%d:80", kGroupIpKey, i / 100, i % 100);
            ASSERT_EQ(site.Create(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
            ASSERT_EQ(site.SetDWORDValue("IsRegistered", 1), ERROR_SUCCESS);
        }
    }
    CRegKey site;
    ASSERT_EQ(site.Create(HKEY_CURRENT_USER, (CString(kGroupIpKey) + "\\Big\\10.1.0.0:80").c_str()),
              ERROR_SUCCESS);
    const std::string longName(200, 'n');
    ASSERT_EQ(site.SetStringValue("Name", longName.c_str()), ERROR_SUCCESS);
    CCmsDlg dlg;
    dlg.App().Sites().LoadSiteTree();
    ASSERT_EQ(dlg.App().Sites().m_pSiteTable->size(), 1u);
    EXPECT_EQ(dlg.App().Sites().m_pSiteTable->at(0).sites.size(), 100u);
    EXPECT_EQ(std::string(dlg.App().Sites().m_pSiteTable->at(0).sites[0].address),
              "10.1.0.10:80");  // byte order: "10:" before "1:"
    // The last site is the one with the long name, as "n" sorts after the digits of the other
    // display names. It is still in the table, so the limit of 100 is applied before the sorting.
    // Its name is cut from 200 characters to 127.
    EXPECT_EQ(std::strlen(dlg.App().Sites().m_pSiteTable->at(0).sites.back().name), 127u);
}

// The command line's simulated recorder joins the registry only with a login that fits its 16-byte fields:
// a longer one is left for the connection to refuse with its reason, not stored cut.
TEST_F(SiteRegistry, SimulatedRecorderIsRegisteredOnlyWithALoginThatFits) {
    // A login may fill all 16 bytes of its field with no terminating zero, so 16 characters are
    // the longest that fit and 17 the shortest that do not.
    const std::string sixteen(16, 'p'), seventeen(17, 'p');
    const struct {
        const char* user;
        std::string password;
        bool stored;
    } cases[] = {
        {"admin", sixteen, true},
        {"admin", seventeen, false},
        {"a-user-of-17-char", "pw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + std::string("/") + std::to_string(c.password.size()));
        CRegKey root;
        // Removes the site an earlier case stored, so that finding it below says something about
        // this case alone. The root key may not exist yet, hence the check.
        if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) == ERROR_SUCCESS) root.RecurseDeleteKey("Simulator");
        const SiteLogin login = SiteLogin::Of("127.0.0.1:4000", 4000, c.user, c.password.c_str(), "");
        // The result is the group and the description joined by a slash, or an empty text when
        // nothing was stored.
        EXPECT_EQ(RegisterSimulatedSite(login), c.stored ? "Simulator/Simulated recorder" : "");
        CRegKey site;
        const bool exists =
            site.Open(HKEY_CURRENT_USER, (CString(kGroupIpKey) + "\\Simulator\\127.0.0.1:4000").c_str()) ==
            ERROR_SUCCESS;
        EXPECT_EQ(exists, c.stored);
        if (!exists) continue;
        SiteValues v;
        // This read passes false and must return all 16 characters; the default read in
        // PasswordsAreSealedAtRest stops at 15.
        ASSERT_TRUE(ReadSiteValues("Simulator", "127.0.0.1:4000", v, false));
        EXPECT_EQ(std::string(v.password.c_str()), c.password);
    }
}
