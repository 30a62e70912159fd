// The Upgrade folder's scanners over hand-written image files of each form (CRCs from zlib): one table
// of good and failing files through both scanners, the candidate rules, the recorder's expected names,
// the old boot loader's date, banners with TZ pinned, trailers, the N2150 image and the row layouts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "devices/firmware/FwScan.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"

namespace {

using FwBytes = std::vector<std::uint8_t>;

// Writes in place, highest byte first, so b must already hold at + 4 bytes.
void FwScPut32(FwBytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v >> 24;
    b[at + 1] = (v >> 16) & 0xFF;
    b[at + 2] = (v >> 8) & 0xFF;
    b[at + 3] = v & 0xFF;
}

std::uint32_t FwScCrc(const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

// `at` is where the header starts: 0 when it leads, size - 64 when it trails. The field is zeroed
// first because the CRC covers it, so sealing again after an edit gives a correct CRC.
void FwScSeal(FwBytes& f, std::size_t at) {
    FwScPut32(f, at + 4, 0);
    FwScPut32(f, at + 4, FwScCrc(f.data() + at, 64));
}

// A header image: the header first (or last, after `lead` bytes of data), name, time, CRCs.
FwBytes FwScHeaderImage(const char* name, std::uint32_t time, std::size_t data, bool trailer = false,
                        std::uint8_t lead = 0x14) {
    FwBytes d(data);
    for (std::size_t i = 0; i < data; ++i) d[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The four lead bytes replace the pattern before the data CRC is computed, so the stored CRC
    // matches the finished data. The size test keeps these writes inside d.
    if (trailer && data >= 4) {
        d[0] = lead, d[1] = 0, d[2] = 0, d[3] = 0xEA;
    }
    FwBytes h(64, 0);
    FwScPut32(h, 0, 0x27051956);
    FwScPut32(h, 8, time);
    // The size counts the data alone in both forms, never the 64 header bytes.
    FwScPut32(h, 12, static_cast<std::uint32_t>(data));
    FwScPut32(h, 24, FwScCrc(d.data(), d.size()));
    // No terminator is copied; the zeroed header supplies it. The name must fit the 32 bytes from
    // offset 32 to the end, since memcpy does not check.
    std::memcpy(h.data() + 32, name, std::strlen(name));
    FwBytes f;
    if (trailer) {
        f = d;
        f.insert(f.end(), h.begin(), h.end());
        // Sealing comes after the parts are joined, because the trailing header's position is
        // known only then: for 4000 data bytes it starts at 4000 of 4064.
        FwScSeal(f, f.size() - 64);
    } else {
        f = h;
        f.insert(f.end(), d.begin(), d.end());
        FwScSeal(f, 0);
    }
    return f;
}

// A raw boot loader of 256 bytes (or more): `sig` at `at`, then `text` right after it.
FwBytes FwScRaw(std::size_t at, const char* sig, const std::string& text, std::size_t size = 300) {
    // The caller must keep at, signature and text within size. The default old boot loader ends at
    // 3 + 7 + 1 + 5 + 25 = 41, far below 300, and the rest stays zero.
    FwBytes f(size, 0);
    std::memcpy(f.data() + at, sig, std::strlen(sig));
    std::memcpy(f.data() + at + std::strlen(sig), text.data(), text.size());
    return f;
}

const char* const kFwScBanner = " (Dec  6 2006 - 14:59:59)";

// "VU-Boot" at 3, version at 11.
FwBytes FwScOldBoot(const char* version, const char* banner = " (Jan  1 2008 - 00:00:00)") {
    return FwScRaw(3, "VU-Boot", std::string(" ") + version + banner);
}
// "VBoot" at 3 (+ 64 prefixed); the compared name starts at 4 (68).
FwBytes FwScNewBoot(const std::string& name11, bool prefixed = false, const char* banner = kFwScBanner) {
    // Only "V" goes in as the signature, so the name lands right behind it, at 4 or 68. An
    // 11-character name puts the banner at 15 or 79.
    FwBytes f = FwScRaw(prefixed ? 67 : 3, "V", name11 + banner);
    return f;
}

void FwScWrite(const std::filesystem::path& p, const FwBytes& b) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a scan reads it. The folder must already exist; a failed open is not reported here.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// TZ for one test, restored afterwards.
class FwScTz {
public:
    explicit FwScTz(const char* tz) {
        // The comma puts both assignments under the if, so m_had is set only when TZ existed. The
        // value is copied before setenv, which may invalidate the pointer.
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so a pinned zone
    // cannot leak into the next test.
    ~FwScTz() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

// The names are indexed by image type, not by dialog row: the kernel is type 3 here but shows up
// in row 1. Tests change family, version, names or times on their own copy.
NewFwRecorder FwScK7000() {
    NewFwRecorder r;
    r.family = MF_K7000;
    r.productMajor = 1;
    r.names[0] = "Boot-K70001";
    r.names[3] = "KERNEL K7000";
    r.names[5] = "TORVANE APP";
    return r;
}

OldFwRecorder FwScOldRecorder(const char* banner = "           1.1.4 (Dec  6 2006 - 14:59:59)") {
    OldFwRecorder r;
    // Zero words leave the recorded times of kinds 1 to 4 at 0, so an image dated as low as 10
    // still counts as newer.
    const std::uint8_t zero[16] = {};
    r.SetRecorderVersions(zero, 16);
    // The buffer is zeroed and passed at its full 48 bytes, so the text must fit in it and is
    // followed by NULs. The eleven blanks put the version at offset 11, the same offset as in the
    // old boot loader images.
    char b[48] = {};
    std::memcpy(b, banner, std::strlen(banner));
    r.SetBootBanner(b, 48);
    return r;
}

}  // namespace

TEST(FwScan, OneTableOfFilesThroughBothScanners) {
    // The older scanner reads banner dates as local time, so the boot loader cases need a fixed
    // zone.
    FwScTz utc("UTC0");
    const FwBytes good = FwScHeaderImage("TORVANE APP", 0x5F000000, 3000);
    FwBytes badHeaderCrc = good;
    // Byte 40 is inside the name. The file is not resealed, so the header CRC no longer matches.
    badHeaderCrc[40] ^= 1;
    FwBytes badMagic = good;
    badMagic[0] = 0x28;
    FwScSeal(badMagic, 0);
    FwBytes badDataCrc = good;
    // Offset 1000 is past the 64 header bytes, so the header stays valid and just the data CRC is
    // wrong.
    badDataCrc[1000] ^= 1;
    FwBytes pastEnd = good;
    // One byte more than the 3000 present, the smallest overrun. Resealing leaves the size as the
    // only fault.
    FwScPut32(pastEnd, 12, 3001);
    FwScSeal(pastEnd, 0);
    const FwBytes shortFile(good.begin(), good.begin() + 40);
    FwBytes shortBoot = FwScOldBoot("1.1.4");
    // The cut removes nothing but zeros, since signature, version and banner end at 41. The file
    // is refused for its length alone.
    shortBoot.resize(200);
    struct Case {
        const char* name;
        FwBytes file;
        int oldKind;   // the older scanner's first kind (5 none)
        int newCount;  // the newer scanner's count for a K7000
    } cases[] = {
        {"good", good, 4, 1},
        {"bad header CRC", badHeaderCrc, 5, 0},
        {"bad magic", badMagic, 5, 0},
        {"bad data CRC", badDataCrc, 5, 0},
        {"size past the end", pastEnd, 5, 0},
        {"short", shortFile, 5, 0},
        {"empty", {}, 5, 0},
        {"older boot loader", FwScOldBoot("1.1.4"), 0, 0},
        {"older boot loader, bad banner", FwScOldBoot("1.1.4", " (Dec  6 20"), 5, 0},
        {"older boot loader, dec", FwScOldBoot("1.1.4", " (dec  6 2006 - 14:59:59)"), 5, 0},
        {"older boot loader, 200 bytes", shortBoot, 5, 0},
        {"newer boot loader", FwScNewBoot("Boot-K70001"), 5, 1},
        {"newer boot loader, dec", FwScNewBoot("Boot-K70001", false, " (dec  6 2006 - 14:59:59)"), 5, 0},
        {"newer boot loader, another name", FwScNewBoot("Boot-K70002"), 5, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets a new folder holding one file, so no earlier image can be counted. Each
        // boot loader form is taken by one scanner and ignored by the other, while a plain header
        // image is taken by both.
        ztest::TempDir dir;
        std::filesystem::create_directories(dir.path() / "Upgrade");
        FwScWrite(dir.path() / "Upgrade" / "image.bin", k.file);
        FwCandidate c[kFwKinds];
        // The empty list of expected names makes the scanner use its built-in name table, which
        // gives "TORVANE APP" kind 4.
        EXPECT_EQ(ScanOldUpgradeFolder(dir.path(), {}, FwScOldRecorder(), c), k.oldKind);
        NewFwCandidates n;
        EXPECT_EQ(ScanNewUpgradeFolder(dir.path(), FwScK7000(), n), k.newCount);
    }
}

TEST(FwScan, FolderEntriesThatAreNotImagesAndFoldersThatCannotBeListed) {
    ztest::TempDir dir;
    FwCandidate c[kFwKinds];
    NewFwCandidates n;
    // No folder yet: the older scan makes it; both find nothing.
    EXPECT_EQ(ScanOldUpgradeFolder(dir.path(), {}, FwScOldRecorder(), c), 5);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Upgrade"));
    EXPECT_EQ(ScanNewUpgradeFolder(dir.path(), FwScK7000(), n), 0);
    // A folder, a link to a good image elsewhere, a hidden file: none is offered.
    const auto up = dir.path() / "Upgrade";
    std::filesystem::create_directories(up / "sub.bin");
    // The linked file and the hidden one hold well-formed images with a known name, so it is the
    // kind of folder entry that keeps them out, not their content.
    FwScWrite(dir.path() / "outside.bin", FwScHeaderImage("TORVANE APP", 0x5F000000, 100));
    std::filesystem::create_symlink(dir.path() / "outside.bin", up / "link.bin");
    FwScWrite(up / ".hidden.bin", FwScHeaderImage("TORVANE APP", 0x5F000000, 100));
    EXPECT_EQ(ScanOldUpgradeFolder(dir.path(), {}, FwScOldRecorder(), c), 5);
    EXPECT_EQ(ScanNewUpgradeFolder(dir.path(), FwScK7000(), n), 0);
    // Upgrade is a file: the older scan cannot list it.
    ztest::TempDir other;
    FwScWrite(other.path() / "Upgrade", {1, 2, 3});
    // -1 tells a folder that cannot be listed from one without images, which gives 5. The newer
    // scan makes no such difference and returns 0 for both.
    EXPECT_EQ(ScanOldUpgradeFolder(other.path(), {}, FwScOldRecorder(), c), -1);
    EXPECT_EQ(ScanNewUpgradeFolder(other.path(), FwScK7000(), n), 0);
}

TEST(FwScan, CandidateRules) {
    struct Case {
        std::uint32_t recorder;
        std::vector<std::uint32_t> times;  // in the order examined
        bool present;
        std::uint32_t time;
        int which;  // index of the file that stays
    } cases[] = {
        {150, {100, 200}, true, 200, 1}, {250, {100, 200}, false, 0, -1},
        {150, {200, 100}, true, 200, 0}, {100, {300, 300}, true, 300, 0},  // a tie: the first examined stays
        {0xFFFFFFFF, {1}, false, 0, -1},                                   // unsigned
    };
    for (const Case& k : cases) {
        // A fresh array for each case, as AddCandidate compares with what the slot already holds.
        FwCandidate c[kFwKinds];
        for (std::size_t i = 0; i < k.times.size(); ++i)
            AddCandidate(c, 2, "f" + std::to_string(i), 10, k.recorder, k.times[i]);
        // For 150 with 200 then 100, f0 is taken, and 100 fails against both the recorder and f0.
        // The last case would go wrong with signed times: 0xFFFFFFFF would read as -1 and a time
        // of 1 would look newer.
        EXPECT_EQ(c[2].present, k.present);
        if (k.present) {
            EXPECT_EQ(c[2].time, k.time);
            EXPECT_EQ(c[2].path, "f" + std::to_string(k.which));
        }
    }
    // The newer rule over files: 100 and 200 against 150, then against 250.
    for (std::uint32_t recorder : {150u, 250u}) {
        ztest::TempDir dir;
        std::filesystem::create_directories(dir.path() / "Upgrade");
        // The result does not depend on the order in which the folder is listed: against 150 only
        // the 200 of b.bin is newer, and against 250 neither file is.
        FwScWrite(dir.path() / "Upgrade" / "a.bin", FwScHeaderImage("KERNEL K7000", 100, 50));
        FwScWrite(dir.path() / "Upgrade" / "b.bin", FwScHeaderImage("KERNEL K7000", 200, 50));
        NewFwRecorder r = FwScK7000();
        r.times[3] = recorder;
        NewFwCandidates n;
        const int count = ScanNewUpgradeFolder(dir.path(), r, n);
        // Slots are indexed by row while desc.type keeps the type. Type 3 is row 1 in this layout,
        // so using the type as the index would look at the player row.
        const int row = GetTypeToIdx(FwRowLayout::WithPlayer, 3);
        EXPECT_EQ(n.slot[row].present, recorder == 150);
        if (recorder == 150) {
            EXPECT_EQ(n.slot[row].desc.time, 200u);
            EXPECT_EQ(n.slot[row].desc.type, 3);
            EXPECT_GE(count, 1);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
}

TEST(FwScan, OlderKindsByTheRecordersNamesAndTheBootLoadersDate) {
    FwScTz utc("UTC0");
    ztest::TempDir dir;
    const auto up = dir.path() / "Upgrade";
    std::filesystem::create_directories(up);
    // With expected names only they count: position 2 a kernel, position 5 nothing, the table unused.
    const std::vector<std::string> expected = {"b", "f", "MY KERNEL", "r", "a", "SPARE", "", ""};
    FwScWrite(up / "k.bin", FwScHeaderImage("MY KERNEL", 10, 100));
    FwScWrite(up / "s.bin", FwScHeaderImage("SPARE", 10, 100));
    FwScWrite(up / "t.bin", FwScHeaderImage("TORVANE APP", 10, 100));
    const OldFwRecorder rec = FwScOldRecorder();
    EXPECT_EQ(ExamineOldImageFile(up / "k.bin", expected, rec).kind, 2);
    // The size is that of the whole file, 64 header bytes plus 100 of data.
    EXPECT_EQ(ExamineOldImageFile(up / "k.bin", expected, rec).size, 164u);
    EXPECT_EQ(ExamineOldImageFile(up / "s.bin", expected, rec).kind, -1);
    EXPECT_EQ(ExamineOldImageFile(up / "t.bin", expected, rec).kind, -1);
    // The same file that the expected names just refused is kind 4 once the list is empty and the
    // table applies.
    EXPECT_EQ(ExamineOldImageFile(up / "t.bin", {}, rec).kind, 4);

    // The recorder's boot loader built at 2006-12-06 14:59:59 UTC takes any version; a second later only
    // its own; without a banner none.
    FwScWrite(up / "boot.bin", FwScOldBoot("2.0.0", " (Jan  1 2008 - 00:00:00)"));
    FwScWrite(up / "same.bin", FwScOldBoot("1.1.4", " (Jan  1 2008 - 00:00:00)"));
    const OldFwRecorder old = FwScOldRecorder("           1.1.4 (Dec  6 2006 - 14:59:59)");
    // One second apart, the two banners pin the limit: 14:59:59 is the last build time that counts
    // as an old boot loader, and 15:00:00 is already past it.
    const OldFwRecorder newer = FwScOldRecorder("           1.1.4 (Dec  6 2006 - 15:00:00)");
    EXPECT_TRUE(old.oldBootLoader);
    EXPECT_EQ(old.times[0], 1165417199u);
    EXPECT_FALSE(newer.oldBootLoader);
    EXPECT_EQ(ExamineOldImageFile(up / "boot.bin", {}, old).kind, 0);
    EXPECT_EQ(ExamineOldImageFile(up / "boot.bin", {}, old).size, 300u);
    EXPECT_EQ(ExamineOldImageFile(up / "boot.bin", {}, newer).kind, -1);
    EXPECT_EQ(ExamineOldImageFile(up / "same.bin", {}, newer).kind, 0);
    // SetBootBanner is not called on this recorder, so there is neither a build date nor a version
    // to match, and even the 1.1.4 image is refused.
    OldFwRecorder noBanner;
    // The words are big-endian and all different, so a mix-up in their order would show. They do
    // not follow the kind numbers: the values 1, 2, 3, 4 go to times[1], times[4], times[3] and
    // times[2].
    const std::uint8_t words[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    noBanner.SetRecorderVersions(words, 16);
    EXPECT_EQ(ExamineOldImageFile(up / "same.bin", {}, noBanner).kind, -1);
    // The four words: FPGA, application, ramdisk, kernel.
    EXPECT_EQ(noBanner.times[1], 1u);
    EXPECT_EQ(noBanner.times[4], 2u);
    EXPECT_EQ(noBanner.times[3], 3u);
    EXPECT_EQ(noBanner.times[2], 4u);
}

TEST(FwScan, BannerTimesWithTheZonePinned) {
    const char banner[] = "(Dec  6 2006 - 14:59:59)";
    {
        // In a POSIX TZ string the sign counts westward, so XST-9 is nine hours ahead of UTC.
        FwScTz tokyo("XST-9");
        std::time_t older = 0, newer = 0;
        ASSERT_EQ(ParseBootBannerTime(banner, sizeof banner - 1, &older), 0);
        // The offset passed equals the pinned zone's and cancels it. The local reading is
        // 1165417199 - 32400 = 1165384799, and adding 9 * 3600 gives the banner's clock time taken
        // as UTC.
        ASSERT_EQ(ParseBootBannerTimeUtc(banner, sizeof banner - 1, 9 * 3600, &newer), 0);
        EXPECT_EQ(newer - older, 32400);
        EXPECT_EQ(newer, 1165417199);  // the banner's date and time as UTC
    }
    // The block above has ended, so its zone is already put back when this one saves the TZ it
    // will restore.
    FwScTz utc("UTC0");
    std::time_t t = 0;
    const char lower[] = "(dec  6 2006 - 14:59:59)";
    EXPECT_EQ(ParseBootBannerTime(lower, sizeof lower - 1, &t), -1);
    // Cut before its seconds: not read past the bytes given.
    EXPECT_EQ(ParseBootBannerTime(banner, 20, &t), -1);
}

TEST(FwScan, FamiliesFormsAndRows) {
    FwScTz utc("UTC0");
    ztest::TempDir dir;
    const auto up = dir.path() / "Upgrade";
    std::filesystem::create_directories(up);
    // A P6000 trailer (14 00 00 EA): found for P6000, read from the start (and failing) for M7000.
    FwScWrite(up / "p6000.bin", FwScHeaderImage("TORVANE APP", 500, 4000, true, 0x14));
    // Only the family changes. The K7000 names stay, so names[5] still matches "TORVANE APP".
    NewFwRecorder p6000 = FwScK7000();
    p6000.family = MF_P6000;
    FwImageDescriptor d;
    // Without the player row type 5 sits in row 3.
    EXPECT_EQ(ExamineNewImageFile(up / "p6000.bin", p6000, &d), GetTypeToIdx(FwRowLayout::WithoutPlayer, 5));
    NewFwRecorder m7000 = FwScK7000();
    m7000.family = MF_M7000;
    // For M7000 the header is expected at offset 0, where this file has its lead bytes 14 00 00
    // EA.
    EXPECT_EQ(ExamineNewImageFile(up / "p6000.bin", m7000, &d), -1);
    // S7000's trailer is 16 00 00 EA, and its prefixed boot loader compares 10 characters.
    FwScWrite(up / "s7000.bin", FwScHeaderImage("TORVANE APP", 500, 4000, true, 0x16));
    NewFwRecorder s7000 = FwScK7000();
    s7000.family = MF_S7000;
    // Ten characters, the length compared for this family's prefixed form. The file below says
    // "Boot-S7000x" and still matches, because the x is the eleventh.
    s7000.names[0] = "Boot-S7000";
    EXPECT_GE(ExamineNewImageFile(up / "s7000.bin", s7000, &d), 0);
    FwScWrite(up / "prefixed.bin", FwScNewBoot("Boot-S7000x", true));
    EXPECT_EQ(ExamineNewImageFile(up / "prefixed.bin", s7000, &d), 0);
    // The name is copied from offset 64 of the file, not from the "V" at 67, hence the three
    // leading zeros. The explicit length of 15 is needed because a plain C string would end at the
    // first of them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.name), 15), std::string("\0\0\0VBoot-S7000x", 15));
    EXPECT_EQ(d.time, 1165417199u);
    // S5030 takes nothing.
    NewFwRecorder s5030 = FwScK7000();
    s5030.family = MF_S5030;
    NewFwCandidates none;
    EXPECT_EQ(ScanNewUpgradeFolder(dir.path(), s5030, none), 0);

    // N2150: the special image fills row 2 whatever rows 0 and 1 are named; its time is decimal.
    NewFwRecorder n2150;
    n2150.family = MF_N2150;
    n2150.names[0] = n2150.names[1] = n2150.names[2] = "n2151-system";
    FwBytes special(400, 0);
    // The 12-character name runs from 68 to 79 and the ten time digits follow at 80 with no
    // separator.
    std::memcpy(special.data() + 68, "n2151-system", 12);
    std::memcpy(special.data() + 80, "1700000000", 10);
    FwScWrite(up / "n2150.bin", special);
    EXPECT_EQ(ExamineNewImageFile(up / "n2150.bin", n2150, &d), 2);
    EXPECT_EQ(d.type, 2);
    EXPECT_EQ(d.time, 1700000000u);
    // Blanks and zeros parse as 0, and an image with that time is refused although its name still
    // matches.
    std::memcpy(special.data() + 80, "   0000000", 10);
    FwScWrite(up / "n2150.bin", special);
    EXPECT_EQ(ExamineNewImageFile(up / "n2150.bin", n2150, &d), -1);

    // Rows with and without the player row: M7000 0.1 has none, 0.2 and 1.0 have it.
    struct Row {
        int major, minor;
        FwRowLayout layout;
    } rows[] = {
        {0, 1, FwRowLayout::WithoutPlayer}, {0, 2, FwRowLayout::WithPlayer}, {1, 0, FwRowLayout::WithPlayer}};
    for (const Row& r : rows) EXPECT_EQ(FwRowLayoutOf(MF_M7000, r.major, r.minor), r.layout);
    m7000.productMajor = 0;
    m7000.productMinor = 1;
    // Separate candidate sets are used for versions 0.1 and 0.2, so what the first scan found
    // cannot satisfy the second. The same data.bin moves from slot 4 to slot 5 just because the
    // minor version changes.
    NewFwCandidates c;
    FwScWrite(up / "data.bin", FwScHeaderImage("DATA M7000", 900, 100));
    m7000.names[6] = "DATA M7000";
    ScanNewUpgradeFolder(dir.path(), m7000, c);
    EXPECT_FALSE(c.playerRow);
    EXPECT_TRUE(c.slot[4].present);  // type 6 in row 4 without the player row
    m7000.productMinor = 2;
    NewFwCandidates c2;
    ScanNewUpgradeFolder(dir.path(), m7000, c2);
    EXPECT_TRUE(c2.playerRow);
    EXPECT_TRUE(c2.slot[5].present);
}

TEST(FwScan, RowPlansByFamily) {
    struct Case {
        int family;
        bool player;
        bool laidOut;
        int shown, sendCount;
        std::vector<std::string> names;
    } cases[] = {
        {MF_K7000, true, true, 6, 6, {"BOOT", "OS", "CLIENT", "PLAYER", "APP", "DATA"}},
        {MF_M7000, false, true, 5, 5, {"BOOT", "OS", "CLIENT", "APP", "DATA", ""}},
        {MF_VX3020, true, true, 3, 6, {"BOOT", "OS", "CLIENT", "PLAYER", "APP", "DATA"}},
        {MF_TW7000, false, true, 3, 5, {"BOOT", "OS", "CLIENT", "APP", "DATA", ""}},
        {MF_P6000, true, true, 5, 5, {"BOOT", "OS", "CLIENT", "APP", "DATA", ""}},
        {MF_N2150, false, true, 3, 3, {"System", "Client", "Boot", "", "", ""}},
        {MF_S5030, false, false, 0, 0, {"", "", "", "", "", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.family);
        const FwRowPlan p = PlanFwRows(k.family, k.player);
        EXPECT_EQ(p.laidOut, k.laidOut);
        // The rows shown and the count to send are separate. VX3020 shows 3 rows yet sends 6 and
        // names all six, so the shown count must not be used as the length of what is sent. P6000
        // gets five rows even when asked for the player row.
        EXPECT_EQ(p.shown, k.shown);
        EXPECT_EQ(p.sendCount, k.sendCount);
        for (int r = 0; r < kFwExRows; ++r) {
            // A literal name wins over a string ID, and a row with neither has an empty name. The
            // text is copied into the string within this one statement, while a temporary returned
            // by LoadResString is still alive.
            const std::string name = p.literal[r]  ? p.literal[r]
                                     : p.nameId[r] ? LoadResString(p.nameId[r]).c_str()
                                                   : "";
            EXPECT_EQ(name, k.names[static_cast<std::size_t>(r)]) << r;
        }
    }
    EXPECT_EQ(FwRowType(MF_N2150, false, 2), 2);
    // The same row 3 is type 2 with the player row and type 5 without it, so a row number means
    // nothing without its layout.
    EXPECT_EQ(FwRowType(MF_K7000, true, 3), 2);
    EXPECT_EQ(FwRowType(MF_K7000, false, 3), 5);
    EXPECT_EQ(FwRowType(MF_P6000, true, 3), 5);  // P6000 never has the player row
    EXPECT_EQ(FwUpdateNackTextId(17), static_cast<UINT>(IDS_FW_VERSION_MISMATCH));
    // 0 means the code has no text of its own; of the two codes tried here only 17 has one.
    EXPECT_EQ(FwUpdateNackTextId(2), 0u);
}
