/*
 * Checks conversions between raw values and the forms the program shows: numbered texts, seconds
 * and calendar fields, version strings, disk space and language identifiers. Months and days count
 * from zero in the calendar fields, so {2010, 0, 0} is 1 January. GetTime_tToUsertime splits
 * seconds without regard to the time zone, and the clock's GetUsertimeToTime_t has to undo that
 * under the zones set here. The string table and Qt's default locale belong to the whole process,
 * so the tests that change them reset them before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLocale>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/Helpers.h"
#include "platform/resources/ResourceStrings.h"

using apptest::ScopedTz;

TEST(Helpers, ResourceTexts) {
    ResSetStringTable({{5360, "Program start"}, {5540, "Name"}});
    CString s = "stale";
    s = LoadResString(5360);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s, "Program start");
    // An id that is not in the table gives an empty text, so the assignment also clears what s
    // held.
    s = LoadResString(4999);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s, "");
    LoadResStringSpaced(s, 5540);
    EXPECT_EQ(s, " Name");
    // The leading space is put in even when the text is missing.
    LoadResStringSpaced(s, 4999);
    EXPECT_EQ(s, " ");
    ResSetStringTable({});
}

TEST(Helpers, SecondsToFields) {
    struct {
        time_t t;
        UserTime want;
    } const cases[] = {
        {0, {1970, 0, 0, 0, 0, 0}},
        {1262304000, {2010, 0, 0, 0, 0, 0}},
        {951825599, {2000, 1, 28, 11, 59, 59}},    // leap day
        {4102444799, {2099, 11, 30, 23, 59, 59}},  // past 2038
    };
    for (const auto& c : cases) {
        UserTime u;
        GetTime_tToUsertime(c.t, u);
        EXPECT_EQ(std::vector<int>({u.year, u.month, u.day, u.hour, u.minute, u.second}),
                  std::vector<int>(
                      {c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute, c.want.second}))
            << c.t;
    }
    // Minus one is not converted: the first and the last field keep their values.
    UserTime kept{1999, 5, 6, 7, 8, 9};
    GetTime_tToUsertime(-1, kept);
    EXPECT_EQ(kept.year, 1999);
    EXPECT_EQ(kept.second, 9);
}

// Local midnight of 1 January 2010 gives 1262304000, which is that midnight read as UTC. The true
// instant at UTC+9 is 32400 seconds earlier, so the nine hours are added back. InitUtcOffset has
// to run after the zone is set.
TEST(Helpers, FieldsToLocalSecondsAtUtcPlusNine) {
    ScopedTz tz("JST-9");
    CCmsDlg dlg;
    dlg.App().Clock().InitUtcOffset();
    EXPECT_EQ(dlg.App().Clock().m_nUtcOffsetHour, 9);
    EXPECT_EQ(dlg.App().Clock().m_nUtcOffsetMin, 0);
    EXPECT_EQ(dlg.App().Clock().GetUsertimeToTime_t(UserTime{2010, 0, 0, 0, 0, 0}), 1262304000);
}

TEST(Helpers, FieldsRoundTripThroughEveryHourOfAYearWithDaylightSaving) {
    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    CCmsDlg dlg;
    dlg.App().Clock().InitUtcOffset();
    EXPECT_EQ(dlg.App().Clock().m_nUtcOffsetHour, 1);  // standard time offset, also in summer

    // Where the C library's result is defined (no skipped or repeated hour), the local
    // seconds are the UTC instant plus offset plus the daylight hour.
    struct tm summer {};
    // tm_mon 6 is July, and tm_isdst -1 leaves it to mktime to find that summer time applies. Noon
    // there is 10:00 UTC, so the two added hours bring the expected value to 12:00 counted as UTC.
    summer.tm_year = 110, summer.tm_mon = 6, summer.tm_mday = 1, summer.tm_hour = 12, summer.tm_isdst = -1;
    const time_t instant = mktime(&summer);
    EXPECT_EQ(dlg.App().Clock().GetUsertimeToTime_t(UserTime{2010, 6, 0, 12, 0, 0}), instant + 3600 + 3600);

    int checked = 0;
    // 366 days run through 1 January 2011, so the turn of the year is crossed as well as both
    // clock changes.
    for (time_t t = 1262304000; t < 1262304000 + 366 * 86400; t += 3600) {  // 2010, hour by hour
        UserTime u;
        GetTime_tToUsertime(t, u);
        ASSERT_EQ(dlg.App().Clock().GetUsertimeToTime_t(u), t)
            << u.year << "-" << u.month << "-" << u.day << " " << u.hour;
        ++checked;
    }
    EXPECT_EQ(checked, 366 * 24);
    // The hour the spring change skips (2010-03-28 02:30) still maps one to one.
    UserTime gap{2010, 2, 27, 2, 30, 0}, back;
    GetTime_tToUsertime(dlg.App().Clock().GetUsertimeToTime_t(gap), back);
    EXPECT_EQ(std::vector<int>({back.day, back.hour, back.minute}), std::vector<int>({27, 2, 30}));
}

TEST(Helpers, ProgramVersion) {
    ProgramVersion v;
    ASSERT_TRUE(GetProgramVersion(nullptr, v));
    ProgramVersion stamped;
    ASSERT_TRUE(ParseProgramVersion(Z_PROGRAM_VERSION, stamped));
    EXPECT_EQ(std::vector<int>({v.major, v.minor, v.build, v.revision}),
              std::vector<int>({stamped.major, stamped.minor, stamped.build, stamped.revision}));
    EXPECT_FALSE(GetProgramVersion("/no/such/program", v));

    // One to four numbers parse, and parts left out become zero; a part above 65535, an empty
    // part, a fifth part or a letter refuses the whole text.
    struct {
        const char* text;
        bool ok;
        std::vector<int> want;
    } const cases[] = {{"1.2.3.4", true, {1, 2, 3, 4}},
                       {"7.0", true, {7, 0, 0, 0}},
                       {"65535.1.0", true, {65535, 1, 0, 0}},
                       {"65536", false, {}},
                       {"1..2", false, {}},
                       {"1.2.3.4.5", false, {}},
                       {"v1", false, {}},
                       {"", false, {}}};
    for (const auto& c : cases) {
        ProgramVersion p;
        ASSERT_EQ(ParseProgramVersion(c.text, p), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::vector<int>({p.major, p.minor, p.build, p.revision}), c.want) << c.text;
        }
    }
}

TEST(Helpers, SaveDiskSpace) {
    ztest::TempDir dir;
    CCmsDlg dlg;
    int freeMB = -1, totalMB = -1;
    dlg.App().Prefs().m_strSaveRoot = (dir.path() / "missing").string().c_str();
    EXPECT_FALSE(dlg.GetSaveDiskSpace(freeMB, totalMB));
    EXPECT_EQ(freeMB, -1);  // outputs untouched
    dlg.App().Prefs().m_strSaveRoot = dir.path().string().c_str();
    ASSERT_TRUE(dlg.GetSaveDiskSpace(freeMB, totalMB));
    EXPECT_GE(freeMB, 0);
    EXPECT_GT(totalMB, 0);
    EXPECT_LE(freeMB, totalMB);
}

// The low ten bits hold the language and the bits above them the regional variant: de_AT is
// 0x0C07, 3 << 10 plus 7.
TEST(Helpers, LanguageIdentifiers) {
    struct {
        const char* locale;
        WORD id;
    } const cases[] = {{"en_US", 0x0409}, {"en_GB", 0x0809}, {"de_DE", 0x0407}, {"de_AT", 0x0C07},
                       {"fr_CA", 0x0C0C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"ja_JP", 0x0411},
                       {"ko_KR", 0x0412}, {"pt_BR", 0x0416}, {"zh_HK", 0x0C04}, {"C", 0x0409}};
    for (const auto& c : cases) EXPECT_EQ(LangIdFromLocale(QLocale(c.locale)), c.id) << c.locale;
    const QLocale before;
    QLocale::setDefault(QLocale("de_CH"));
    EXPECT_EQ(GetUserDefaultLangID(), 0x0807);
    QLocale::setDefault(before);
}
