/*
 * Checks how the local setup is loaded, saved, applied and reverted. A setting lives in the
 * registry, in the preference members that are in force, and in the m_LocalSetup record that the
 * window edits. InitLocalSetup fills the members and the record from the registry or from
 * defaults, SaveLocalSetup writes the members out, ApplyLocalSetup puts the edited record in
 * force, and RevertLocalSetup copies what is in force back over it. Site names follow the same
 * pattern with an edit copy and a live table. Stored and Store reach the registry directly, so the
 * tests see and plant raw values.
 */
#include <gtest/gtest.h>
#include <QLocale>
#include <cstring>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace localsetup_test {
class LocalSetup : public apptest::StoreTest {};
}  // namespace localsetup_test
using localsetup_test::LocalSetup;

namespace {

// Reads the raw bytes and takes their count as the length, so a stored terminator would show up in
// the comparison. Answers "<missing>" when the key or value is absent, is not REG_SZ or exceeds
// the 600-byte buffer.
CString Stored(const char* sub, const char* name, DWORD* size = nullptr) {
    CRegKey k;
    BYTE buf[600] = {};
    DWORD type = 0, cb = sizeof buf;
    if (k.Open(HKEY_CURRENT_USER, (CString(kLocalSetupKey) + sub).c_str()) != ERROR_SUCCESS ||
        RegQueryValueEx(k, name, nullptr, &type, buf, &cb) != ERROR_SUCCESS || type != REG_SZ)
        return "<missing>";
    if (size) *size = cb;
    return CString(reinterpret_cast<char*>(buf), static_cast<int>(cb));
}

// Writes the text without a terminator, the same form the program stores.
void Store(const char* sub, const char* name, const std::string& text) {
    CRegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, (CString(kLocalSetupKey) + sub).c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                            static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);
}

}  // namespace

// The branding's texts choose the record's values; when the date text gives 0, the format in force
// comes from the language instead. So en_US with "YYYY-MM-DD" writes with 1 while the window shows
// 0, but ja_JP with "dd-mm-yyyy" has 2 in both. Texts match in either case but not with extra
// characters: "rgb" gives draw mode 1, "RGB " falls back to 0.
TEST_F(LocalSetup, FirstStartDefaultsByLanguageAndBranding) {
    struct {
        const char* locale;
        const char* dateText;
        const char* drawText;
        int dateFormat;  // what the program writes with
        int recordDate;  // what the local setup window shows
        int drawMode;
    } const cases[] = {
        {"en_US", "YYYY-MM-DD", "YUV", 1, 0, 0},  {"ja_JP", "YYYY-MM-DD", "YUV", 0, 0, 0},
        {"de_DE", "YYYY-MM-DD", "YUV", 2, 0, 0},  {"fr_CA", "YYYY-MM-DD", "YUV", 0, 0, 0},
        {"en_GB", "YYYY-MM-DD", "yuv", 2, 0, 0},  {"ja_JP", "dd-mm-yyyy", "rgb", 2, 2, 1},
        {"en_US", "MM-DD-YYYY", "RGB ", 1, 1, 0},
    };
    // The default locale is shared by the whole process, so it is put back after the loop.
    const QLocale before;
    int n = 0;
    for (const auto& c : cases) {
        // A new store folder makes each case a first start; otherwise the values saved by the case
        // before would be read instead of the defaults. Locale and branding must be set before
        // InitLocalSetup, which draws on both.
        RegSetStoreFolder((Root() / ("case" + std::to_string(n++))).string());
        QLocale::setDefault(QLocale(c.locale));
        CCmsDlg dlg;
        dlg.App().Branding().m_strDateFormatText = c.dateText;
        dlg.App().Branding().m_strDrawModeText = c.drawText;
        dlg.App().Prefs().InitLocalSetup();
        EXPECT_EQ(dlg.App().Prefs().m_nDateFormat, c.dateFormat) << c.locale << " " << c.dateText;
        EXPECT_EQ(dlg.App().Prefs().m_LocalSetup.dateFormat, c.recordDate) << c.locale << " " << c.dateText;
        EXPECT_EQ(dlg.App().Prefs().m_nDrawMode, c.drawMode) << c.drawText;
        EXPECT_EQ(dlg.App().Prefs().m_nSaveFormat, 0);
        EXPECT_EQ(dlg.App().Prefs().m_nHourSystem, 1);
        EXPECT_EQ(
            dlg.App().Prefs().m_nWatermark + dlg.App().Prefs().m_nMaxAlarm + dlg.App().Prefs().m_nDeinterlace,
            0);
        // The stored value is inverted: 0 means deinterlacing is on.
        EXPECT_TRUE(dlg.App().Prefs().IsDeinterlaceOn());
        EXPECT_EQ(std::string(dlg.App().Prefs().m_strSaveRoot), (ztest::TestHome() / "Zelkom").string());
        EXPECT_STREQ(dlg.App().Prefs().m_LocalSetup.location, dlg.App().Prefs().m_strSaveRoot.c_str());
    }
    QLocale::setDefault(before);
    // The key and its 16 camera subkeys exist after the first start.
    CRegKey cams;
    // The store still points at the last case's folder, so this looks at the keys made by that
    // case.
    ASSERT_EQ(cams.Open(HKEY_CURRENT_USER, (CString(kLocalSetupKey) + "\\CameraName").c_str()),
              ERROR_SUCCESS);
    EXPECT_EQ(cams.SubKeyNames().size(), 16u);
    EXPECT_EQ(cams.SubKeyNames().front(), "01");
}

// The primary language alone does not decide. 0x0409 and 0x0809 share the low ten bits yet give 1
// and 2, and the three identifiers ending in 0A give 1, 2 and 0. Identifiers without a rule,
// 0x0000 among them, give 0.
TEST_F(LocalSetup, DateFormatOfLanguageIdentifiers) {
    struct {
        WORD id;
        int want;
    } const cases[] = {{0x0409, 1}, {0x180A, 1}, {0x3409, 1}, {0x0407, 2}, {0x0809, 2}, {0x500A, 2},
                       {0x0C04, 2}, {0x0411, 0}, {0x0C0C, 0}, {0x040A, 0}, {0x0404, 0}, {0x0000, 0}};
    for (const auto& c : cases) EXPECT_EQ(DateFormatForLangId(c.id), c.want) << std::hex << c.id;
}

// Each value differs from its first-start default, so reading it back proves it was stored. The
// date format has to be other than 0, because a stored 0 is replaced by the language's. Camera
// indexes 0 and 15 cover both ends; index 15 is stored under "16".
TEST_F(LocalSetup, SavedValuesReadBack) {
    CCmsDlg dlg;
    dlg.App().Prefs().m_nDrawMode = 1;
    dlg.App().Prefs().m_nDateFormat = 2;
    dlg.App().Prefs().m_nSaveFormat = 2;
    dlg.App().Prefs().m_strSaveRoot = "/srv/video";
    dlg.App().Prefs().m_nDeinterlace = 1;
    dlg.App().Prefs().m_nHourSystem = 0;
    dlg.App().Prefs().m_nWatermark = 1;
    dlg.App().Prefs().m_nMaxAlarm = 1;
    dlg.App().Prefs().m_strLocalCamName[0] = "Gate";
    dlg.App().Prefs().m_strLocalCamName[15] = "Yard";
    dlg.App().Prefs().SaveLocalSetup();
    DWORD size = 0;
    EXPECT_EQ(Stored("", "DrawMode", &size), "1");
    EXPECT_EQ(size, 1u);  // decimal text without a terminator
    EXPECT_EQ(Stored("\\CameraName\\16", "16"), "Yard");

    // A second window starts with preferences of its own, so what it shows can only come from the
    // store.
    CCmsDlg again;
    again.App().Prefs().InitLocalSetup();
    EXPECT_EQ(std::vector<int>({again.App().Prefs().m_nDrawMode, again.App().Prefs().m_nDateFormat,
                                again.App().Prefs().m_nSaveFormat, again.App().Prefs().m_nDeinterlace,
                                again.App().Prefs().m_nHourSystem, again.App().Prefs().m_nWatermark,
                                again.App().Prefs().m_nMaxAlarm}),
              std::vector<int>({1, 2, 2, 1, 0, 1, 1}));
    EXPECT_FALSE(again.App().Prefs().IsDeinterlaceOn());
    EXPECT_EQ(again.App().Prefs().m_strSaveRoot, "/srv/video");
    EXPECT_EQ(again.App().Prefs().m_strLocalCamName[0], "Gate");
    EXPECT_STREQ(again.App().Prefs().m_szLocalCamName[15], "Yard");
    EXPECT_STREQ(again.App().Prefs().m_LocalSetup.cameraName[15], "Yard");
}

TEST_F(LocalSetup, StoredOddValues) {
    // Text that is not a number reads as 0. For HourSystem that differs from the default of 1,
    // which shows that a stored value, even an odd one, keeps the default out.
    Store("", "SaveFormat", "abc");
    Store("", "HourSystem", " 0x");
    Store("", "DateFormat", "0");
    // 259 characters plus the terminator just fill a title buffer of 260; one more character
    // leaves no room for it.
    Store("\\CameraName\\01", "01", std::string(259, 't'));
    Store("\\CameraName\\02", "02", std::string(260, 't'));
    QLocale::setDefault(QLocale("en_US"));
    CCmsDlg dlg;
    dlg.App().Prefs().InitLocalSetup();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dlg.App().Prefs().m_nSaveFormat, 0);
    EXPECT_EQ(dlg.App().Prefs().m_nHourSystem, 0);
    EXPECT_EQ(dlg.App().Prefs().m_nDateFormat, 1);  // a stored 0 gives way to the language at every start
    EXPECT_EQ(dlg.App().Prefs().m_strLocalCamName[0].GetLength(), 259);
    EXPECT_EQ(dlg.App().Prefs().m_strLocalCamName[1], "");  // too long for the buffer: empty
}

TEST_F(LocalSetup, ApplyTakesTheEditedCopyEverywhere) {
    ztest::TempDir save;
    CCmsDlg dlg;
    dlg.App().Prefs().InitLocalSetup();
    dlg.App().Prefs().m_strSaveRoot = save.path().string().c_str();
    // Brings the record in line with the new save root before Apply takes the record's values. The
    // log checked below is written under that folder.
    dlg.App().Prefs().RevertLocalSetup(dlg.App().Sites());

    // One registered site, so the site-name edit copy has an entry to carry over.
    CRegKey site;
    ASSERT_EQ(site.Create(HKEY_CURRENT_USER, (CString(kGroupIpKey) + "\\G\\10.0.0.1:80").c_str()),
              ERROR_SUCCESS);
    // The site must be marked as registered before the tree is loaded, so that the edit copy gets
    // an entry 0 for it.
    ASSERT_EQ(site.SetDWORDValue("IsRegistered", 1), ERROR_SUCCESS);
    dlg.App().Sites().LoadSiteTree();
    CopyField(dlg.App().Sites().m_pSiteNameEdit[0]->cameraName[0], kTitleSize, "Edited");

    LocalSetupRecord& r = dlg.App().Prefs().m_LocalSetup;
    r.saveFormat = 1;
    r.hourSystem = 0;
    // Longer than the title field, so the copy fills the field to its last byte and leaves no
    // terminator.
    const std::string longTitle(300, 'L');
    std::memcpy(r.cameraName[4], longTitle.data(), kTitleSize);  // unterminated: cut to 259
    dlg.App().Prefs().ApplyLocalSetup(dlg.App().Sites(), dlg.App().Logs());

    EXPECT_EQ(dlg.App().Prefs().m_nSaveFormat, 1);
    EXPECT_EQ(dlg.App().Prefs().m_nHourSystem, 0);
    EXPECT_EQ(dlg.App().Prefs().m_strLocalCamName[4].GetLength(), 259);
    EXPECT_EQ(Stored("", "SaveFormat"), "1");
    // The edited name has to reach both the live table and the site's own registry key, where the
    // titles are values of a single CameraName key rather than one subkey per camera.
    EXPECT_STREQ(dlg.App().Sites().m_pSiteName[0]->cameraName[0], "Edited");
    CRegKey cams;
    CString title;
    ASSERT_EQ(cams.Open(site, "CameraName"), ERROR_SUCCESS);
    ASSERT_EQ(cams.QueryStringValue("01", title), ERROR_SUCCESS);
    EXPECT_EQ(title, "Edited");
    const std::string log = apptest::ReadFile(save.path() / "Log" / "cms.log");
    // Eight bytes at the front and one record of 184: Apply logged exactly one entry. Decoding
    // therefore starts at offset 8.
    ASSERT_EQ(log.size(), 8u + 184u);
    EXPECT_EQ(DecodeProgramLogRecord(reinterpret_cast<const BYTE*>(log.data()) + 8).kind, 8u);

    // Cancel: the record and the edit copy return to what is in force.
    r.saveFormat = 2;
    CopyField(dlg.App().Sites().m_pSiteNameEdit[0]->cameraName[0], kTitleSize, "Dropped");
    dlg.App().Prefs().RevertLocalSetup(dlg.App().Sites());
    // r refers to the record inside the preferences, so it shows the reverted value: 1, as
    // applied, and not the first default of 0.
    EXPECT_EQ(r.saveFormat, 1);
    EXPECT_STREQ(dlg.App().Sites().m_pSiteNameEdit[0]->cameraName[0], "Edited");
}

// The short name becomes a folder under the home folder and must not lead out of it. A slash turns
// into an underscore, so "../etc" becomes the plain name ".._etc"; a name that is empty or just
// ".." gives way to the default one.
TEST_F(LocalSetup, SaveRootFolderNameFromBrandingStaysOneFolder) {
    CCmsDlg dlg;
    struct {
        const char* shortName;
        const char* folder;
    } const cases[] = {
        {"Zelkom", "Zelkom"}, {"Vigil", "Vigil"}, {"../etc", ".._etc"}, {"..", "Zelkom"}, {"", "Zelkom"}};
    for (const auto& c : cases) {
        // DefaultSaveRoot works from the branding at the time of the call, so one window serves
        // all the cases.
        dlg.App().Branding().m_strShortName = c.shortName;
        EXPECT_EQ(dlg.App().Prefs().DefaultSaveRoot(), ztest::TestHome() / c.folder) << c.shortName;
    }
}
