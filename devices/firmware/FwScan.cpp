/*
 * Works out which files of the Upgrade folder can be offered to a recorder. Both scans walk the
 * folder through FwForEachEntry and open an entry as an FwScanFile, whose first 256 bytes decide
 * its form; a header image then goes through CheckFwHeaderImage. The examine functions judge one
 * file against what the recorder reported, and AddCandidate or CheckNewImageFile then decides
 * whether it takes its kind or row. The recorder structures must therefore be filled before a
 * scan.
 */
#include "devices/firmware/FwScan.h"

#include <cstring>
#include <system_error>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/File.h"
#include "records/ModelFamily.h"

namespace {

// Fixed offsets used below must stay within this many bytes, since At and Text do no range check
// of their own.
constexpr std::size_t kFwScanHead = 256;
constexpr std::time_t kOldBootLoaderLast = 1165417199;  // 2006-12-06 14:59:59 UTC

// One open image file: its size and its first 256 bytes (zeros past a shorter file's end).
class FwScanFile {
public:
    explicit FwScanFile(const std::filesystem::path& path) {
        // A failed status query sets ec instead of throwing; the type is then not a regular file,
        // so m_ok stays false.
        std::error_code ec;
        // Links, folders and other entries are not images.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return;
        m_f = FileOpen(path, FileMode::Read);
        if (m_f == kNoFile || !FileSize(m_f, m_size)) return;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(m_size, kFwScanHead));
        // An empty file counts as readable with an all-zero head; the size checks of the examine
        // functions turn it away.
        m_ok = n == 0 || FileReadAt(m_f, m_head, n, 0);
    }
    ~FwScanFile() {
        if (m_f != kNoFile) FileClose(m_f);
    }
    // A copy would close the same handle twice.
    FwScanFile(const FwScanFile&) = delete;
    FwScanFile& operator=(const FwScanFile&) = delete;

    bool Ok() const { return m_ok; }
    std::uint64_t Size() const { return m_size; }
    const std::uint8_t* Head() const { return m_head; }
    // The text need not end in a zero within the buffer, so callers pass a length along with it.
    const char* Text(std::size_t at) const { return reinterpret_cast<const char*>(m_head + at); }
    // No size check is needed for a short file: its missing bytes are zeros and cannot equal the
    // letters of `text`.
    bool At(std::size_t at, const char* text) const {
        return std::memcmp(m_head + at, text, std::strlen(text)) == 0;
    }
    // The size test keeps the zero padding of a tiny file from standing in for zeros in the
    // pattern.
    bool Starts(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) const {
        return m_size >= 4 && m_head[0] == a && m_head[1] == b && m_head[2] == c && m_head[3] == d;
    }
    // The reader holds a pointer to this object and uses its open handle, so it must not outlive
    // the FwScanFile.
    FwFileReader Reader() const {
        return [this](std::uint64_t at, void* out, std::size_t n) { return FileReadAt(m_f, out, n, at); };
    }

private:
    FileHandle m_f = kNoFile;
    std::uint64_t m_size = 0;
    std::uint8_t m_head[kFwScanHead] = {};
    bool m_ok = false;
};

// strncmp of at most n characters of the file's text against the recorder's name.
bool FwNameMatches(const char* text, std::size_t n, const std::string& name) {
    if (name.empty()) return false;  // an unused entry names no image
    // strncmp stops at a common terminator: a name shorter than n must match the text up to and
    // including a zero, while a longer name counts by its first n characters.
    return std::strncmp(text, name.c_str(), n) == 0;
}

void FwSkipTrace(const std::filesystem::path& path, const char* why) {
    DebugTrace("Firmware...%s skipped: %s\n", path.filename().string().c_str(), why);
}

// A header image's checks; true when it may be offered.
bool FwHeaderImageOk(const FwScanFile& f, const std::filesystem::path& path, std::uint64_t headerAt,
                     FwImageHeader* h) {
    const FwImageCheck c = CheckFwHeaderImage(f.Reader(), f.Size(), headerAt, h);
    if (c == FwImageCheck::Ok) return true;
    if (c == FwImageCheck::BadHeaderCrc || c == FwImageCheck::BadDataCrc) DebugTrace("Crc32 Error \n");
    if (c == FwImageCheck::BadMagic) DebugTrace("Invalid Magic Number!\n");
    FwSkipTrace(path, FwImageCheckText(c));
    return false;
}

// A raw boot loader's banner time from `at` on within the 256 bytes read; false when it does not parse
// or lies outside the 32-bit times.
bool FwBannerTime(const FwScanFile& f, std::size_t at, long long offset, std::uint32_t* out) {
    std::time_t t = 0;
    if (ParseBootBannerTimeUtc(f.Text(at), kFwScanHead - at, offset, &t) != 0) return false;
    // The range is tested after the offset is added, because the offset can push a time near
    // either end out of 32 bits.
    if (t < 0 || static_cast<long long>(t) > 0xFFFFFFFFLL) return false;
    *out = static_cast<std::uint32_t>(t);
    return true;
}

// Calls fn for the direct entries of the folder whose names do not begin with a dot, in whatever
// order the file system gives. Subfolders are passed on too; FwScanFile refuses them. The result
// is -1 only when the folder cannot be opened.
template <class Fn>
int FwForEachEntry(const std::filesystem::path& folder, Fn fn) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) return -1;
    for (; it != end; it.increment(ec)) {
        // An error part way ends the walk but still returns 0, so what was found up to then is
        // kept.
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        fn(it->path());
    }
    return 0;
}

}  // namespace

// ---- older generation ----------------------------------------------------------------------------

void OldFwRecorder::SetRecorderVersions(const std::uint8_t* data, int length) {
    // The banner's state is cleared before the data is checked, which is why SetBootBanner has to
    // come afterwards. Data that is null or too short leaves the times as they were.
    std::memset(bootVersion, 0, sizeof bootVersion);
    oldBootLoader = false;
    bannerRead = false;
    if (!data || length < 16) return;
    // The answer's order differs from the kind numbers: its four times go to kinds 1, 4, 3 and 2.
    // Kind 0, the boot loader, gets its time from the banner alone.
    times[1] = bo::ReadBE32(data + 0);
    times[4] = bo::ReadBE32(data + 4);
    times[3] = bo::ReadBE32(data + 8);
    times[2] = bo::ReadBE32(data + 12);
}

void OldFwRecorder::SetBootBanner(const char* text, int length) {
    // The version is taken from characters 11 to 15, so 16 bytes are the least that can be read.
    if (!text || length < 16) return;
    std::time_t t = 0;
    if (ParseBootBannerTime(text, static_cast<std::size_t>(length), &t) != 0) return;
    // Without a readable time no raw boot loader is offered (bannerRead stays false).
    bannerRead = true;
    times[0] = static_cast<std::uint32_t>(t);
    oldBootLoader = static_cast<long long>(t) <= kOldBootLoaderLast;
    // The same five characters are compared at offset 11 of a boot loader file in
    // ExamineOldImageFile.
    std::memcpy(bootVersion, text + 11, 5);
    bootVersion[5] = 0;
}

void AddCandidate(FwCandidate (&c)[kFwKinds], int kind, const std::string& path, std::uint32_t size,
                  std::uint32_t recorderTime, std::uint32_t imageTime) {
    if (kind < 0 || kind >= kFwKinds) return;
    FwCandidate& k = c[kind];
    // The rule sees both the time of the candidate already held and the recorder's own, so the
    // outcome may depend on the files met before.
    if (!FwTakesCandidate(k.present, k.time, recorderTime, imageTime)) return;
    k.present = true;
    k.path = path;
    k.time = imageTime;
    k.size = size;
}

OldFwImageFacts ExamineOldImageFile(const std::filesystem::path& path,
                                    const std::vector<std::string>& expected, const OldFwRecorder& rec) {
    OldFwImageFacts out;
    FwScanFile f(path);
    if (!f.Ok()) return out;
    // A raw boot loader carries no image header; its banner supplies the time and version instead.
    // It is tested first because its bytes would make no sense as a header.
    if (f.At(3, "VU-Boot")) {
        // The upper limit exists because the size is handed on as 32 bits.
        if (f.Size() < kFwScanHead || f.Size() > 0xFFFFFFFFull) {
            FwSkipTrace(path, "boot loader of another length");
            return out;
        }
        if (!rec.bannerRead) {
            FwSkipTrace(path, "the recorder's boot loader is not known");
            return out;
        }
        std::time_t t = 0;
        // No UTC offset is applied: times[0] was parsed from the recorder's banner in the same
        // way, so the two compare directly.
        if (ParseBootBannerTime(f.Text(0), kFwScanHead, &t) != 0 || t < 0 || t > 0xFFFFFFFFLL) {
            FwSkipTrace(path, "no build time in its banner");
            return out;
        }
        // A recorder with an old boot loader takes any version; otherwise the five version
        // characters must be equal.
        if (!rec.oldBootLoader && std::memcmp(f.Text(11), rec.bootVersion, 5) != 0) {
            FwSkipTrace(path, "boot loader of another version");
            return out;
        }
        out = {0, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(f.Size())};
        return out;
    }
    if (f.Size() < FwImageHeader::kSize) {
        FwSkipTrace(path, "shorter than its header");
        return out;
    }
    // The name is read before the checksums are verified, so a file for another recorder is
    // dropped without its data being read. The header is read again into h by the check itself.
    const FwImageHeader peek = FwImageHeader::Read(f.Head());
    const std::string name = peek.Name();
    int kind = -1;
    if (expected.empty() || expected[0].empty()) {
        kind = GetImageKindByName(name);
    } else {
        // The position in the list is the kind, and the first match ends the loop: a name equal to
        // expected[2] gives kind 2.
        for (std::size_t i = 0; i < expected.size() && kind < 0; ++i) {
            DebugTrace("%s %s %s\n", name.c_str(), expected[i].c_str(), name == expected[i] ? "==" : "!=");
            if (!name.empty() && name == expected[i]) kind = static_cast<int>(i);
        }
    }
    // The recorder's list may be longer than the kinds known here, so a match beyond them is
    // refused as well.
    if (kind < 0 || kind >= kFwKinds) {
        FwSkipTrace(path, "a name the recorder does not know");
        return out;
    }
    FwImageHeader h;
    if (!FwHeaderImageOk(f, path, 0, &h)) return out;
    // Keeps the sum below within 32 bits: with a 64-byte header the largest data size let through
    // is 4294967231, which gives exactly 4294967295.
    if (h.dataSize > 0xFFFFFFFFu - FwImageHeader::kSize) return out;
    out = {kind, h.time, h.dataSize + static_cast<std::uint32_t>(FwImageHeader::kSize)};
    return out;
}

int ScanOldUpgradeFolder(const std::filesystem::path& root, const std::vector<std::string>& expected,
                         const OldFwRecorder& rec, FwCandidate (&c)[kFwKinds]) {
    for (FwCandidate& k : c) k = FwCandidate{};
    const std::filesystem::path folder = root / "Upgrade";
    DebugTrace("szDir : %s\n", folder.string().c_str());
    std::error_code ec;
    // A failure here is not examined; the listing that follows then fails and returns -1.
    std::filesystem::create_directories(folder, ec);
    const int listed = FwForEachEntry(folder, [&](const std::filesystem::path& p) {
        const OldFwImageFacts x = ExamineOldImageFile(p, expected, rec);
        if (x.kind >= 0) AddCandidate(c, x.kind, p.string(), x.size, rec.times[x.kind], x.time);
    });
    if (listed < 0) return -1;
    // The lowest kind wins, so a boot loader (0) is named before an application (4).
    for (int k = 0; k < kFwKinds; ++k)
        if (c[k].present) return k;
    return kFwKinds;
}

// ---- newer generation ----------------------------------------------------------------------------

int ParseBootBannerTimeUtc(const char* text, std::size_t length, long long utcOffsetSec, std::time_t* out) {
    std::time_t t = 0;
    // On failure *out is left untouched. The offset is simply added: a parsed 1000000 with an
    // offset of -32400 becomes 967600.
    if (ParseBootBannerTime(text, length, &t) != 0) return -1;
    *out = static_cast<std::time_t>(t + utcOffsetSec);
    return 0;
}

namespace {

void FwSetDescriptor(FwImageDescriptor* d, int type, std::uint32_t time, const void* name, std::size_t n) {
    *d = FwImageDescriptor{};
    d->type = static_cast<std::uint8_t>(type);
    d->time = time;
    // The descriptor was reset just before, so nothing of an earlier image remains behind a
    // shorter name; min keeps a longer one inside the field.
    std::memcpy(d->name, name, std::min(n, sizeof d->name));
}

// A raw (at 0) or prefixed (at 64) newer boot loader: compared name of `cmpLen` characters at
// at + 4, sent name the 15 bytes at `at`.
int FwNewBootLoader(const FwScanFile& f, const std::filesystem::path& path, const NewFwRecorder& rec,
                    std::size_t at, std::size_t cmpLen, FwImageDescriptor* out) {
    if (f.Size() < kFwScanHead) {
        FwSkipTrace(path, "boot loader shorter than 256 bytes");
        return -1;
    }
    // "VBoot" begins at at + 3, so the comparison starts at its B. For a raw file it covers bytes
    // 4 to 14, for a prefixed one bytes 68 to 77.
    if (!FwNameMatches(f.Text(at + 4), cmpLen, rec.names[0])) {
        FwSkipTrace(path, "boot loader for another recorder");
        return -1;
    }
    std::uint32_t t = 0;
    if (!FwBannerTime(f, at, rec.utcOffsetSec, &t)) {
        FwSkipTrace(path, "no build time in its banner");
        return -1;
    }
    // The name sent starts at `at` itself and so includes the three bytes before "VBoot", which
    // the comparison left out.
    FwSetDescriptor(out, 0, t, f.Head() + at, 15);
    return 0;
}

// A header image's row among the recorder's first `names` images; the header may be a trailer.
int FwNewHeaderImage(const FwScanFile& f, const std::filesystem::path& path, const NewFwRecorder& rec,
                     bool trailer, int names, bool rowIsType, FwRowLayout layout, FwImageDescriptor* out) {
    // This also keeps the trailer's position below from wrapping under zero.
    if (f.Size() < FwImageHeader::kSize) {
        FwSkipTrace(path, "shorter than its header");
        return -1;
    }
    FwImageHeader h;
    // A trailer is the last header-sized piece of the file: with 64 bytes, a file of 1000 has it
    // at 936.
    if (!FwHeaderImageOk(f, path, trailer ? f.Size() - FwImageHeader::kSize : 0, &h)) return -1;
    const std::string name = h.Name();
    for (int t = 0; t < names; ++t) {
        if (name.empty() || name != rec.names[t]) continue;
        // The type is the index among the recorder's names, the row is its place in the
        // candidates. They can differ, so the descriptor keeps the type while the row is returned.
        const int row = rowIsType ? t : GetTypeToIdx(layout, t);
        if (row < 0) return -1;
        FwSetDescriptor(out, t, h.time, h.name, sizeof h.name);
        return row;
    }
    FwSkipTrace(path, "a name the recorder does not know");
    return -1;
}

FwRowLayout FwLayoutOf(const NewFwRecorder& rec) {
    return FwRowLayoutOf(rec.family, rec.productMajor, rec.productMinor);
}

}  // namespace

int ExamineNewImageFile(const std::filesystem::path& path, const NewFwRecorder& rec, FwImageDescriptor* out) {
    FwScanFile f(path);
    if (!f.Ok()) return -1;
    const FwRowLayout layout = FwLayoutOf(rec);
    switch (rec.family) {
        case MF_K7000:
        case MF_P7000:
        case MF_M7000:
        case MF_P6000: {
            if (f.At(3, "VBoot")) return FwNewBootLoader(f, path, rec, 0, 11, out);
            // These four leading bytes mean that the header stands at the end of the file; for the
            // other families of this group it is read from the start.
            const bool trailer = rec.family == MF_P6000 && f.Starts(0x14, 0, 0, 0xEA);
            return FwNewHeaderImage(f, path, rec, trailer, kFwSlots, false, layout, out);
        }
        case MF_S7000:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000: {
            if (f.At(3, "VBoot")) return FwNewBootLoader(f, path, rec, 0, 11, out);
            // The prefixed form has the same banner 64 bytes further on, and one character less of
            // its name is compared.
            if (f.At(67, "VBoot")) return FwNewBootLoader(f, path, rec, 64, 10, out);
            const bool trailer = f.Starts(0x16, 0, 0, 0xEA);
            return FwNewHeaderImage(f, path, rec, trailer, kFwSlots, false, layout, out);
        }
        case MF_N2150: {
            if (f.At(68, "n2151")) {
                // The name fills bytes 68 to 79 and the time text starts at 80, so a file under 90
                // bytes is refused before either is used.
                if (f.Size() < 90 || !FwNameMatches(f.Text(68), 12, rec.names[2])) {
                    FwSkipTrace(path, "special image for another recorder");
                    return -1;
                }
                const long long t = ParseN2150Time(f.Text(80));
                if (t <= 0 || t > 0xFFFFFFFFLL) {
                    FwSkipTrace(path, "no build time");
                    return -1;
                }
                FwSetDescriptor(out, 2, static_cast<std::uint32_t>(t), f.Head() + 68, 12);
                return 2;
            }
            // Here the type itself is the row, and 18 names are searched instead of all 20.
            return FwNewHeaderImage(f, path, rec, false, 18, true, layout, out);
        }
        default:
            return -1;
    }
}

int CheckNewImageFile(const std::filesystem::path& path, const NewFwRecorder& rec, NewFwCandidates& c) {
    FwImageDescriptor d;
    const int row = ExamineNewImageFile(path, rec, &d);
    // The row indexes the slots and the type indexes the recorder's times, so both are checked
    // before use.
    if (row < 0 || row >= kFwSlots || d.type >= kFwSlots) return 0;
    FwImageSlot& s = c.slot[row];
    // The image must be strictly newer than both the recorder's and the one held. With a recorder
    // time of 100 and a held 120, a file of 120 is refused and one of 121 replaces it.
    if (!(rec.times[d.type] < d.time) || !(s.desc.time < d.time)) return 0;
    s.present = true;
    s.path = path.string();
    s.desc = d;
    return 1;
}

int ScanNewUpgradeFolder(const std::filesystem::path& root, const NewFwRecorder& rec, NewFwCandidates& c) {
    if (FwLayoutOf(rec) == FwRowLayout::WithPlayer) c.playerRow = true;
    for (FwImageSlot& s : c.slot) s = FwImageSlot{};
    int count = 0;
    // The walk's result is not used: a folder that cannot be opened counts 0, like one without a
    // fitting file.
    FwForEachEntry(root / "Upgrade",
                   [&](const std::filesystem::path& p) { count += CheckNewImageFile(p, rec, c); });
    return count;
}
