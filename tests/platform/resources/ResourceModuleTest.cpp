/*
 * Checks resource lookup by numeric id: bitmaps and texts come from the program's own module, a
 * loadable library module or an empty one. The expected values come partly from tab-separated
 * tables in the source tree, which two small readers parse into rows, and partly from literals.
 * The tests share process-wide state, namely the current module, the replaceable string table and
 * Qt's default locale. A test that changes one of these has to put it back before it ends, since
 * later tests start from the program's module and its own texts. The last test scans the source
 * code itself and compares the ids it finds with the tables.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace fs = std::filesystem;

namespace {

// One line of the bitmap table, fields in column order. The width is that of a single frame, so a
// strip's image is width x frames pixels wide.
struct BitmapRow {
    UINT id;
    std::string name;
    int width, height, frames;
    std::string kind, hint;
};

// Empty columns in the middle are kept, but an empty last one is lost, because getline yields
// nothing after a final tab: "a<TAB><TAB>b" gives three columns, "a<TAB>" only one.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) cols.push_back(c);
    return cols;
}

// A file that can't be opened gives an empty list rather than an error, so callers need their own
// check that rows were read. A number column that doesn't start with a number makes std::stoul or
// std::stoi throw, which fails the running test.
std::vector<BitmapRow> ReadBitmapTable(const fs::path& path) {
    std::vector<BitmapRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto c = SplitTabs(line);
        // Six columns are required; the seventh, the hint, may be missing and is then left empty.
        if (c.size() < 6) continue;
        rows.push_back({static_cast<UINT>(std::stoul(c[0])), c[1], std::stoi(c[2]), std::stoi(c[3]),
                        std::stoi(c[4]), c[5], c.size() > 6 ? c[6] : std::string()});
    }
    return rows;
}

struct StringRow {
    std::string name, text;
};

// Rows "id<TAB>IDS_NAME<TAB>text" (the English table) or "id<TAB>text".
std::map<UINT, StringRow> ReadStringTable(const fs::path& path) {
    std::map<UINT, StringRow> table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first tab is looked for here, so that a text without a name column keeps any
        // tabs of its own.
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        StringRow row{std::string(), line.substr(tab + 1)};
        const auto second = row.text.find('\t');
        // rfind with position 0 is a "starts with" test. "7<TAB>IDS_X<TAB>Hello" gives name IDS_X
        // and text Hello, while "7<TAB>Bonjour" keeps an empty name and the text Bonjour.
        if (row.text.rfind("IDS_", 0) == 0 && second != std::string::npos) {
            row.name = row.text.substr(0, second);
            row.text = row.text.substr(second + 1);
        }
        // If an id is listed twice, the later row replaces the earlier one without notice.
        table[static_cast<UINT>(std::stoul(line.substr(0, tab)))] = row;
    }
    return table;
}

const fs::path kBitmaps = ztest::SourceDir() / "resources" / "bitmaps.tsv";
const fs::path kStrings = ztest::SourceDir() / "resources" / "strings" / "en.tsv";

// Restores the default locale after a test that changes it.
struct LocaleGuard {
    // A default-constructed QLocale copies the current default, so the guard must be created
    // before the first setDefault call.
    QLocale saved;
    ~LocaleGuard() { QLocale::setDefault(saved); }
};

}  // namespace

TEST(ResourceModule, UnknownIdsGiveNullBitmapAndEmptyText) {
    EXPECT_TRUE(ResLoadBitmap(9).isNull());
    EXPECT_TRUE(ResLoadBitmap(65535).isNull());
    EXPECT_TRUE(LoadResString(4999).IsEmpty());
    EXPECT_TRUE(LoadResString(0).IsEmpty());
}

// The program's module is embedded in every program that links the static library, tests included.
TEST(ResourceModule, EveryTableBitmapLoadsAtItsListedSize) {
    const auto rows = ReadBitmapTable(kBitmaps);
    // Without this floor an unreadable or empty table would let the loop below pass without
    // checking anything.
    ASSERT_GT(rows.size(), 200u);
    std::set<UINT> ids;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(ids.insert(r.id).second) << "listed twice";
        const QImage img = ResLoadBitmap(r.id);
        ASSERT_FALSE(img.isNull());
        // The table lists one frame's width: 4 frames of 20 pixels must load as an image 80 pixels
        // wide.
        EXPECT_EQ(img.width(), r.width * r.frames);
        EXPECT_EQ(img.height(), r.height);
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
    }
}

// Frame n of a strip starts at x = n x width: the caption of a captioned strip sits at the middle of each
// frame, and every state of a button strip looks different.
TEST(ResourceModule, StripFramesSitSideBySideAtFrameWidth) {
    int captioned = 0;
    for (const auto& r : ReadBitmapTable(kBitmaps)) {
        // Both kinds of strip take part in the comparison of frames; a single frame has nothing to
        // be compared with.
        if ((r.kind != "strip" && r.kind != "textstrip") || r.frames < 2) continue;
        SCOPED_TRACE(r.name);
        const QImage img = ResLoadBitmap(r.id);
        ASSERT_FALSE(img.isNull());
        std::vector<QImage> frames;
        for (int f = 0; f < r.frames; ++f) frames.push_back(img.copy(f * r.width, 0, r.width, r.height));
        for (int a = 0; a < r.frames; ++a)
            for (int b = a + 1; b < r.frames; ++b)
                EXPECT_NE(frames[a], frames[b]) << "frames " << a << ", " << b;

        // Only strips whose hint has a caption and none of the icon, split or expand settings go
        // on to the centring check. The kind "textstrip" stops here too.
        const bool captionOnly = r.kind == "strip" && r.hint.find("caption=") != std::string::npos &&
                                 r.hint.find("icon=") == std::string::npos &&
                                 r.hint.find("split=") == std::string::npos &&
                                 r.hint.find("expand=") == std::string::npos;
        if (!captionOnly) continue;
        ++captioned;
        // Centred: the caption's ink spans as far left of the middle as right of it (its weight need not,
        // as in "EVENT SET").
        for (int f = 0; f < r.frames; ++f) {
            // The background is sampled in each frame separately, 3 pixels from its left edge at
            // half height, because the states of a button may differ in brightness. Pixels more
            // than 50 lightness steps above it count as ink.
            const QColor back = img.pixelColor(f * r.width + 3, r.height / 2);
            // The range starts inverted, so a frame without any ink leaves right below left and
            // fails the assertion after the loops instead of passing as centred.
            int left = r.width, right = -1;
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    if (img.pixelColor(f * r.width + x, y).lightness() > back.lightness() + 50) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, left) << "frame " << f;
            // Both ends are inclusive pixel columns: ink from 20 to 39 in a frame 60 wide has its
            // middle at 29.5, which is 0.5 from 30 and within the tolerance.
            EXPECT_NEAR((left + right) / 2.0, r.width / 2.0, 2.5) << "frame " << f;
        }
    }
    // Shows that the hint filter still lets strips through; otherwise the centring check could be
    // skipped for every row unnoticed.
    EXPECT_GE(captioned, 5);
}

TEST(ResourceModule, QuotedTextsLoadExactly) {
    const struct {
        UINT id;
        const char* text;
    } cases[] = {{IDS_OK, "OK"},
                 {IDS_CANCEL, "Cancel"},
                 {IDS_STEP_BACKWARD, "Step Bakcward"},
                 {IDS_CONTROL_OF_GROUP_IP, "Control of Group & IP"},
                 {IDS_TAMPERED, "Tampered!"},
                 {IDS_RESTORING_FACTORY_DEFAULT, "Restoring Factory Default."}};
    // Texts are compared whole, so spelling, the ampersand and final punctuation must match the
    // loaded text as they stand in the list.
    for (const auto& c : cases) EXPECT_EQ(LoadResString(c.id), c.text) << c.id;
}

TEST(ResourceModule, SwitchesToALibraryModuleAndBack) {
    ASSERT_EQ(ResGetCurrentModule(), ResProgramModule());
    HRESMODULE lib = ResLoadModule("ZResTest.dll");
    ASSERT_NE(lib, nullptr);
    // The module is asked for by a name ending in .dll, yet the file behind it is the shared
    // library with the "lib" prefix and ".so" ending.
    EXPECT_EQ(ResModuleName(lib), "libZResTest.so");

    // The setter returns the module that was current before the call, which the later switches in
    // this test rely on as well.
    EXPECT_EQ(ResSetCurrentModule(lib), ResProgramModule());
    EXPECT_EQ(ResGetCurrentModule(), lib);
    EXPECT_EQ(LoadResString(IDS_OK), "Module OK");
    EXPECT_EQ(LoadResString(60002), "Tab\there\nand a new line");
    EXPECT_TRUE(LoadResString(IDS_STEP_BACKWARD).IsEmpty());  // only in the program's module
    // The same id exists in both modules with different sizes, 80 x 10 here and 196 x 49 in the
    // program's, so the size tells which module answered.
    EXPECT_EQ(ResLoadBitmap(IDB_TOP_REGISTRATION).size(), QSize(80, 10));
    EXPECT_EQ(ResLoadBitmap(60001).size(), QSize(8, 6));
    // Names its module explicitly and so reaches the program's bitmap while the library stays
    // current.
    EXPECT_EQ(ResLoadBitmapFrom(ResProgramModule(), IDB_TOP_REGISTRATION).size(), QSize(196, 49));

    EXPECT_EQ(ResSetCurrentModule(ResProgramModule()), lib);
    EXPECT_EQ(LoadResString(IDS_OK), "OK");
    EXPECT_TRUE(ResLoadBitmap(60001).isNull());
    {
        // The scope makes the library current only until the closing brace; its destructor has to
        // bring back the program's module, as checked right after.
        CResModuleScope scope(lib);
        EXPECT_EQ(LoadResString(IDS_OK), "Module OK");
    }
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());

    // Freeing the current module falls back to the program's; the freed handle finds nothing.
    ResSetCurrentModule(lib);
    ResFreeModule(lib);
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());
    EXPECT_EQ(LoadResString(IDS_OK), "OK");
    EXPECT_TRUE(LoadResStringFrom(lib, IDS_OK).IsEmpty());
    EXPECT_EQ(ResSetCurrentModule(lib), ResProgramModule());  // unknown handle: the program's module
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());
    ResFreeModule(ResProgramModule());  // ignored
    EXPECT_EQ(LoadResString(IDS_OK), "OK");
}

// The empty module answers nothing, not the program's texts; it cannot be freed.
TEST(ResourceModule, TheEmptyModuleHoldsNothing) {
    HRESMODULE none = ResEmptyModule();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ResEmptyModule(), none);
    EXPECT_NE(none, ResProgramModule());
    EXPECT_EQ(ResSetCurrentModule(none), ResProgramModule());
    EXPECT_EQ(ResGetCurrentModule(), none);
    EXPECT_TRUE(LoadResString(IDS_OK).IsEmpty());
    EXPECT_TRUE(ResLoadBitmap(IDB_TOP_REGISTRATION).isNull());
    ResFreeModule(none);  // ignored
    EXPECT_EQ(ResGetCurrentModule(), none);
    // Needed as cleanup too: the ignored free left the empty module current, and later tests
    // expect the program's.
    EXPECT_EQ(ResSetCurrentModule(ResProgramModule()), none);
    EXPECT_EQ(LoadResString(IDS_OK), "OK");
    EXPECT_TRUE(LoadResStringFrom(none, IDS_OK).IsEmpty());
}

TEST(ResourceModule, RefusesMissingForeignAndPathNames) {
    for (const char* name : {"NoSuchModule.dll", "../ZResTest.dll", "/tmp/ZResTest.dll", "", "z.dll"}) {
        HRESMODULE m = ResLoadModule(name);
        EXPECT_EQ(m, nullptr) << name;  // z.dll: libz.so exists but is no resource module
        // A refused load leaves null here, so this also checks that freeing null does no harm.
        ResFreeModule(m);
    }
    EXPECT_EQ(ResLoadModule(nullptr), nullptr);
}

TEST(ResourceModule, StringTableFollowsTheLocaleWithEnglishBehind) {
    LocaleGuard guard;
    HRESMODULE lib = ResLoadModule("ZResTest");
    ASSERT_NE(lib, nullptr);
    const struct {
        const char* locale;
        const char* table;
        const char* okText;
    } cases[] = {{"fr_FR", "fr", "Valider"},
                 {"fr_CA", "fr", "Valider"},
                 {"de_DE", "en", "Module OK"},
                 {"en_US", "en", "Module OK"}};
    // The handle is loaded once, before any locale is set, so the table must be chosen anew when
    // the default locale changes. fr_CA finds the table by its language alone, and de_DE, having
    // none, gets English.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(ResModuleTableLocale(lib), c.table);
        EXPECT_EQ(LoadResStringFrom(lib, IDS_OK), c.okText);
        EXPECT_EQ(LoadResStringFrom(lib, 60001), "Only in the module");  // untranslated: English
        EXPECT_EQ(ResModuleTableLocale(ResProgramModule()), "en");       // only English is shipped
        EXPECT_EQ(LoadResString(IDS_OK), "OK");
    }
    ResFreeModule(lib);
}

TEST(ResourceModule, ReplacedTableAndBackToTheModulesOwn) {
    // The given table replaces the whole set rather than being merged into it, which is why
    // IDS_CANCEL turns up empty. Passing an empty table brings the module's own texts back.
    ResSetStringTable({{IDS_OK, "Replaced"}});
    EXPECT_EQ(LoadResString(IDS_OK), "Replaced");
    EXPECT_TRUE(LoadResString(IDS_CANCEL).IsEmpty());
    ResSetStringTable({});
    EXPECT_EQ(LoadResString(IDS_OK), "OK");
    EXPECT_EQ(LoadResString(IDS_CANCEL), "Cancel");
}

// Worker threads load strings and bitmaps while the current module switches back and forth.
TEST(ResourceModule, LookupsFromWorkerThreadsWhileSwitching) {
    HRESMODULE lib = ResLoadModule("ZResTest.dll");
    ASSERT_NE(lib, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                const CString s = LoadResString(IDS_OK);
                // A switch may fall between the two lookups, so the text and the bitmap can come
                // from different modules. Each is therefore checked alone against both valid
                // answers.
                if (s != "OK" && s != "Module OK") ++bad;
                const QImage img = ResLoadBitmap(IDB_TOP_REGISTRATION);
                if (img.width() != 196 && img.width() != 80) ++bad;
                ++done;
            }
        });
    }
    // Runs until there have been at least 2000 switches and 2000 worker passes. Counting switches
    // alone could end the loop before the threads had done any lookups.
    for (int i = 0; i < 2000 || done < 2000; ++i) ResSetCurrentModule(i % 2 ? lib : ResProgramModule());
    stop = true;
    // The workers must have finished before the library is freed below, so that no lookup is still
    // using it.
    for (auto& w : workers) w.join();
    ResSetCurrentModule(ResProgramModule());
    ResFreeModule(lib);
    EXPECT_EQ(bad, 0);
}

// Every bitmap and string id that the code names is in the tables.
TEST(ResourceModule, IdsUsedByTheCodeAreInTheTables) {
    std::set<std::string> names;
    std::set<UINT> bitmapIds;
    for (const auto& r : ReadBitmapTable(kBitmaps)) {
        names.insert(r.name);
        bitmapIds.insert(r.id);
    }
    const auto strings = ReadStringTable(kStrings);
    ASSERT_GT(strings.size(), 150u);
    for (const auto& [id, row] : strings) names.insert(row.name);

    // Matches names starting with IDB_, IDI_ or IDS_ anywhere in a file's raw text, comments
    // included.
    const QRegularExpression nameRe(QStringLiteral("\\b(ID[BIS]_[A-Z0-9_]+)\\b"));
    // Loaders with the id as the one argument, or as the second of a label's SetBitmap(index, id); the
    // skin setters with ids as their leading arguments.
    const QRegularExpression bitmapRe(
        QStringLiteral("\\b(?:ResLoadBitmap|LoadBitmap|SetBitmap|SetBackBitmap|SetBarBitmap)\\s*\\(\\s*"
                       "(?:[01]\\s*,\\s*)?(\\d{3,5})\\s*\\)"));
    // Captures the leading run of literal numbers, each with its comma: "SetSkin(130, 131, x)"
    // gives "130, 131,". The run ends at the first argument that isn't a plain number.
    const QRegularExpression skinRe(
        QStringLiteral("\\b(SetSkin|SetChannelBitmap|SetThumbBitmap)\\s*\\(((?:\\s*\\d+\\s*,)+)"));
    const QRegularExpression stringRe(
        QStringLiteral("\\b(?:LoadResString|LoadString)\\s*\\(\\s*(\\d{4})\\s*\\)"));
    // Compared with top-level directory names only; a deeper directory of the same name is still
    // scanned. Skipping the tests keeps out ids that are unknown on purpose, such as 4999 above.
    const std::set<std::string> skipDirs = {"build",     "tests",   "tools", "plugins",
                                            "resources", "scripts", "bench"};
    int files = 0;
    for (const auto& top : fs::directory_iterator(ztest::SourceDir())) {
        const std::string dirName = top.path().filename().string();
        if (!top.is_directory() || dirName[0] == '.' || skipDirs.count(dirName)) continue;
        for (const auto& e : fs::recursive_directory_iterator(top.path())) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++files;
            QFile f(QString::fromStdString(e.path().string()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            const std::string where = e.path().lexically_relative(ztest::SourceDir()).string();
            for (auto it = nameRe.globalMatch(text); it.hasNext();) {
                const std::string n = it.next().captured(1).toStdString();
                EXPECT_TRUE(names.count(n)) << n << " in " << where;
            }
            for (auto it = bitmapRe.globalMatch(text); it.hasNext();) {
                const UINT id = it.next().captured(1).toUInt();
                EXPECT_TRUE(bitmapIds.count(id)) << "bitmap " << id << " in " << where;
            }
            for (auto it = skinRe.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                // Only the first six arguments of SetSkin, or two of the other setters, are
                // treated as bitmap ids; numbers after those are ignored.
                const int idArgs = m.captured(1) == QLatin1String("SetSkin") ? 6 : 2;
                const QStringList args = m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (int i = 0; i < idArgs && i < args.size(); ++i) {
                    const UINT id = args[i].trimmed().toUInt();
                    if (id == 0) continue;  // no bitmap
                    // Only the low 16 bits are looked up: 65666 is checked as 130.
                    EXPECT_TRUE(bitmapIds.count(id % 65536)) << "bitmap " << id << " in " << where;
                }
            }
            for (auto it = stringRe.globalMatch(text); it.hasNext();) {
                const UINT id = it.next().captured(1).toUInt();
                EXPECT_TRUE(strings.count(id)) << "string " << id << " in " << where;
            }
        }
    }
    // Fails if the scan found no source files, in which case none of the checks above would have
    // run.
    EXPECT_GT(files, 0);
}
