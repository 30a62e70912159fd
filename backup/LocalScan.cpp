/*
 * Turns a folder of downloaded recordings into the list of segments a screen plays.
 * ScanAndReadLocalSets keeps the sets whose .vid carries the model's tag, reads their links and
 * segments while the files are open, sorts the sets and pulls the parts of split downloads
 * together. BuildLocalPlayListIn walks that order once, and LocalReadEntries makes the entries,
 * with LocalFlags carried from set to set so that a start or an end is marked once. Readers are
 * templates on the field order, chosen by the model's bigEndian flag.
 */
#include "backup/LocalScan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <optional>
#include <unordered_map>

#include "platform/base/ByteOrder.h"
#include "platform/sys/File.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kLocalTimeLimit = 0x80000000u;  // times from 2^31 on are no recording's

// A file opened for reading, closed on every way out. Small reads come from a window of the file read
// once: a set's header, summary and segment entries lie together, and so do its index entries.
class LocalFile {
public:
    // An empty path is a file the model does not have.
    explicit LocalFile(const std::string& path)
        : m_f(path.empty() ? kNoFile : FileOpen(path, FileMode::Read)) {
        // A file whose size cannot be had counts as empty, so the bound check in Read refuses it.
        if (m_f != kNoFile && !FileSize(m_f, m_size)) m_size = 0;
    }
    ~LocalFile() {
        if (m_f != kNoFile) FileClose(m_f);
    }
    // The destructor closes the handle, so a copy would close it a second time. This is also why
    // LocalSetFiles holds references.
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    bool Open() const { return m_f != kNoFile; }
    std::uint64_t Size() const { return m_size; }
    // Copies from the window when it holds the whole range, and refills it first when it does not.
    // A range that crosses the file's end is refused whole, with no partial copy.
    bool Read(void* p, std::size_t n, std::uint64_t at) const {
        if (!Open() || at + n > m_size) return false;
        if (at < m_windowAt || at + n > m_windowAt + m_windowSize) {
            // A request larger than the window goes straight to the file and leaves the window as
            // it was.
            if (n > sizeof m_window) return FileReadAt(m_f, p, n, at);
            // A window that would pass the file's end starts earlier: the trailer's read then takes the
            // last index entries too.
            const std::uint64_t start =
                std::min<std::uint64_t>(at, m_size > sizeof m_window ? m_size - sizeof m_window : 0);
            // In a 10000-byte file a 20-byte read at 9980 starts the window at 5904 and fills all
            // 4096 bytes; a 1000-byte file is held whole from 0.
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof m_window, m_size - start));
            // A failed read may leave the buffer half overwritten. With the size already 0, the
            // next request refills the window instead of copying from it.
            m_windowSize = 0;
            if (!FileReadAt(m_f, m_window, size, start)) return false;
            m_windowAt = start;
            m_windowSize = size;
        }
        std::memcpy(p, m_window + (at - m_windowAt), n);
        return true;
    }

private:
    FileHandle m_f;
    std::uint64_t m_size = 0;
    // Read is const but moves the window, so two threads must not read through one LocalFile at
    // the same time.
    mutable std::uint64_t m_windowAt = 0;
    mutable std::size_t m_windowSize = 0;
    mutable BYTE m_window[4096];
};

// Having an .aud file decides the group: audio offsets are filled in by LocalReadSetT and kept by
// LocalReadEntries for these models alone.
bool LocalIsK7000Group(const BackupModel& m) {
    return m.hasAud;
}

// Gathers the record types of one field order, so that each reader is written once and
// instantiated for BE and LE.
template <FieldOrder O>
struct LocalRecords {
    using Header = DownloadFileHeaderT<O>;
    using Summary = DownloadSummaryT<O>;
    using Segment = DownloadSegmentEntryT<O>;
    using Index = DownloadIndexEntryT<O>;
    using Trailer = DownloadTrailerT<O>;
    using Frame = BackupFrameHeaderT<O>;
};

// False means either that the bytes lie outside the file or that the record's Load refused them.
template <class R>
bool LocalLoad(const LocalFile& f, R& r, std::uint64_t at) {
    BYTE b[R::kSize];
    if (!f.Read(b, sizeof b, at)) return false;
    return r.Load(b, sizeof b);
}

// Where a set's index entries end: the range area for N2150, else the trailer (or the file's end).
std::uint64_t LocalIndexEnd(const BackupModel& m, const LocalFile& idx) {
    // The smaller of the two, so that a file cut off before the range area does not stretch the
    // index past its own end.
    if (m.rangeArea) return std::min<std::uint64_t>(idx.Size(), fileset::kRangeAreaAt);
    // A file shorter than a trailer gives 0, and then no index offset passes the bound checks.
    return idx.Size() >= fileset::kTrailerSize ? idx.Size() - fileset::kTrailerSize : 0;
}

// A set's files as a reader sees them; the scan passes the ones it holds open.
struct LocalSetFiles {
    const LocalFile &idx, &data, &aud, &vih;
    // Frame offsets in the index point into the .vih file when the model has one, so bounds and
    // frame headers must come from this file and not from .vid.
    const LocalFile& Headers(const BackupModel& m) const { return m.hasVih ? vih : data; }
};

// What a reader opens for frame searches.
struct LocalOpenSet {
    LocalFile idx, data, aud, vih;
    LocalOpenSet(const BackupModel& m, const std::string& base)
        : idx(base + ".idx"),
          data(base + ".vid"),
          aud(m.hasAud ? base + ".aud" : std::string()),
          vih(m.hasVih ? base + ".vih" : std::string()) {}
    LocalSetFiles Files() const { return {idx, data, aud, vih}; }
};

// Works in two passes. The first loads every segment entry with its first index entry and rejects
// the whole set at the first bad one; the second builds the segments, whose ends come from their
// successors. No segment is added before all checks have passed, but audioFile is set early, so a
// caller should not use `out` after false.
template <FieldOrder O>
bool LocalReadSetT(const BackupModel& m, const LocalSetFiles& f, LocalSetData* out) {
    using R = LocalRecords<O>;
    typename R::Header h;
    if (!LocalLoad(f.idx, h, 0) || h.Get(h.marker) != fileset::kFileMarker) return false;
    if (!f.data.Open() || (m.hasVih && !f.vih.Open())) return false;
    typename R::Summary s;
    if (!LocalLoad(f.idx, s, fileset::kSummaryAt)) return false;
    const DWORD declared = s.Get(s.segment_count);
    // The declared count comes from the file. The cap bounds the allocation and keeps the loop
    // inside the segment table: 5000 declared with 200 slots gives 200.
    const int count = static_cast<int>(std::min<DWORD>(declared, static_cast<DWORD>(m.segmentSlots)));
    const LocalFile& headers = f.Headers(m);
    const std::uint64_t indexFirst = fileset::IndexStart(m), indexEnd = LocalIndexEnd(m, f.idx);
    out->audioFile = f.aud.Open();

    struct Raw {
        typename R::Segment e;
        DWORD data = 0, audio = 0;
    };
    std::vector<Raw> raw(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Raw& r = raw[static_cast<std::size_t>(i)];
        if (!LocalLoad(f.idx, r.e,
                       fileset::kSegmentsAt + static_cast<std::uint64_t>(i) * fileset::kSegmentEntrySize))
            return false;
        const DWORD at = r.e.Get(r.e.index_at);
        typename R::Index ie;
        // The entry must lie wholly inside the index area, or bytes of another part of the file
        // would be decoded as offsets.
        if (at < indexFirst || at + fileset::kIndexEntrySize > indexEnd || !LocalLoad(f.idx, ie, at))
            return false;
        r.data = ie.Get(ie.frame_at);
        r.audio = ie.Get(ie.audio_at);
        // The first frame has to lie past the file header and inside the file that holds the frame
        // headers.
        if (r.data < fileset::kFileHeaderSize || r.data >= headers.Size()) return false;
    }
    // The last segment has no successor, so it ends 64 bytes before the file's end: 1000 bytes
    // give 936. A file of 64 bytes or fewer gives 0.
    const DWORD dataLast = headers.Size() > 64 ? static_cast<DWORD>(headers.Size() - 64) : 0;
    const DWORD audioLast = f.aud.Open() && f.aud.Size() > 64 ? static_cast<DWORD>(f.aud.Size() - 64) : 0;
    const bool k7000 = LocalIsK7000Group(m);
    for (int i = 0; i < count; ++i) {
        const Raw& r = raw[static_cast<std::size_t>(i)];
        LocalSegment g;
        g.start = r.e.Get(r.e.start);
        g.end = r.e.Get(r.e.end);
        g.indexAt = r.e.Get(r.e.index_at);
        g.dataStart = r.data;
        // With first frames at 500, 900 and 1400 the first segment spans 500 to 900. The raw
        // neighbour counts even if it is left out below, so dropping a segment does not stretch
        // the one before it.
        g.dataEnd = i + 1 < count ? raw[static_cast<std::size_t>(i) + 1].data : dataLast;
        if (k7000) {
            g.audioStart = r.audio;
            g.audioEnd = i + 1 < count ? raw[static_cast<std::size_t>(i) + 1].audio : audioLast;
        }
        const DWORD w36 = r.e.Get(r.e.video_mask), w40 = r.e.Get(r.e.audio_mask),
                    w44 = r.e.Get(r.e.video_mask2);
        // Only bits set in both words survive: 0x0F and 0x05 give 0x05. The audio mask follows a
        // different rule for each kind of model.
        g.videoMask = w44 & w36;
        if (m.rangeArea)
            g.audioMask = w40;
        else if (m.hasVih)
            g.audioMask = w40 & 1u;
        else
            g.audioMask = w44 & w40;
        // Equal bounds mean no audio lies between this segment's start and its end, so the entry
        // must not announce any.
        if (k7000 && g.audioEnd == g.audioStart) g.audioMask = 0;
        g.word52 = r.e.Get(r.e.word_52);
        g.kind50 = r.e.Get(r.e.kind_50);
        g.kind60 = r.e.Get(r.e.kind_60);
        g.changeMask = r.e.Get(r.e.change_mask);
        for (int c = 0; c < 16; ++c) g.kinds[c] = r.e.Get(r.e.kinds, c);
        // Leaving a segment out does not fail the set, but positions in out->segments can then
        // differ from the slots in the file.
        if (g.start >= kLocalTimeLimit || g.end >= kLocalTimeLimit || g.end < g.start) continue;
        // Frame offsets need not rise from one segment to the next; an end before the start
        // becomes an empty span instead of wrapping in unsigned arithmetic.
        if (g.dataEnd < g.dataStart) g.dataEnd = g.dataStart;
        out->segments.push_back(g);
    }
    return true;
}

bool LocalReadSet(const BackupModel& m, const LocalSetFiles& f, LocalSetData* out) {
    return m.bigEndian ? LocalReadSetT<FieldOrder::BE>(m, f, out) : LocalReadSetT<FieldOrder::LE>(m, f, out);
}

// N2150: every used record of the range area, the area read in one go.
std::vector<LocalRangeRecord> LocalReadRanges(const LocalFile& idx) {
    std::vector<LocalRangeRecord> out;
    if (idx.Size() <= fileset::kRangeAreaAt) return out;
    const std::uint64_t have = std::min<std::uint64_t>(
        idx.Size() - fileset::kRangeAreaAt, std::uint64_t(fileset::kRangeSlots) * fileset::kRangeRecordSize);
    // Dividing and multiplying rounds down to whole records, so a record cut off by the file's end
    // is ignored.
    std::vector<BYTE> b(
        static_cast<std::size_t>(have / fileset::kRangeRecordSize * fileset::kRangeRecordSize));
    if (b.empty() || !idx.Read(b.data(), b.size(), fileset::kRangeAreaAt)) return out;
    for (std::size_t at = 0; at + fileset::kRangeRecordSize <= b.size(); at += fileset::kRangeRecordSize) {
        // The times are read big-endian without asking the model's flag; bytes 2 and 3 are passed
        // over.
        const LocalRangeRecord r{b[at], b[at + 1], bo::ReadBE32(&b[at + 4]), bo::ReadBE32(&b[at + 8])};
        // A zero in either time marks the slot as unused.
        if (r.start && r.end) out.push_back(r);
    }
    return out;
}

// The index entry whose frame is the first with a time at or after t (after t when `after`), searched
// from the segment's first entry up to `limit`; the last entry read when none is.
struct LocalFound {
    DWORD data = 0, audio = 0, time = 0;
};
template <FieldOrder O>
LocalFound LocalSearchT(const BackupModel& m, const LocalSetFiles& f, const LocalSegment& g,
                        std::uint64_t limit, DWORD t, bool after) {
    using R = LocalRecords<O>;
    // Starting from the segment's own values gives the caller usable offsets even when the first
    // entry cannot be read.
    LocalFound found{g.dataStart, g.audioStart, g.start};
    const LocalFile& headers = f.Headers(m);
    // The entries are walked one by one, and each needs a second read for its frame's header,
    // where the time is taken from.
    for (std::uint64_t at = g.indexAt; at + fileset::kIndexEntrySize <= limit;
         at += fileset::kIndexEntrySize) {
        typename R::Index ie;
        if (!LocalLoad(f.idx, ie, at)) break;
        typename R::Frame fh;
        if (!LocalLoad(headers, fh, ie.Get(ie.frame_at))) break;
        found = {ie.Get(ie.frame_at), ie.Get(ie.audio_at), fh.Get(fh.time)};
        // With frames at 100, 105 and 110 and t = 105, the plain search stops at 105 and the
        // `after` search at 110. With t = 120 both end on 110.
        if (after ? found.time > t : found.time >= t) break;
    }
    return found;
}

LocalFound LocalSearch(const BackupModel& m, const LocalSetFiles& f, const LocalSegment& g,
                       std::uint64_t limit, DWORD t, bool after) {
    return m.bigEndian ? LocalSearchT<FieldOrder::BE>(m, f, g, limit, t, after)
                       : LocalSearchT<FieldOrder::LE>(m, f, g, limit, t, after);
}

// Shared by all sets of one play list, so that when sets overlap in time the first match wins and
// later ones are queued as ordinary segments.
struct LocalFlags {
    bool found = false, startFound = false, endFound = false;
};

// One set's entries onto the list: the point reader, or the range reader for [t, t2].
void LocalReadEntries(const BackupModel& m, const LocalScannedSet& scanned, bool rangeMode, bool lastSet,
                      DWORD t, DWORD t2, LocalFlags& flags, PlayList& list, LocalScanReport* report) {
    // A set whose index did not open is passed over silently; one that opened but failed its
    // checks is counted as damaged, and the first such name is kept.
    if (!scanned.indexOpen) return;
    const LocalSet& set = scanned.set;
    if (!scanned.read) {
        if (report && report->damaged++ == 0) report->firstDamaged = set.name;
        return;
    }
    const LocalSetData& d = scanned.data;
    const bool k7000 = LocalIsK7000Group(m);
    const std::size_t n = d.segments.size();
    // The scan read the segments; the files are opened again only for a frame search, which one or two
    // sets of a play list need.
    std::optional<LocalOpenSet> open;
    // Opens the files at the first call and reuses them for a second one on the same set.
    auto search = [&](std::size_t i, DWORD at, bool after) {
        if (!open) open.emplace(m, set.base);
        const LocalSetFiles f = open->Files();
        // A next segment whose index offset is not greater cannot serve as a bound; the search may
        // then run to the end of the index.
        const LocalSegment& g = d.segments[i];
        // Entries of this segment run up to the next one's first entry.
        const std::uint64_t limit = i + 1 < n && d.segments[i + 1].indexAt > g.indexAt
                                        ? d.segments[i + 1].indexAt
                                        : LocalIndexEnd(m, f.idx);
        return LocalSearch(m, f, g, limit, at, after);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const LocalSegment& g = d.segments[i];
        PlayListEntry e;
        e.segmentIndex = static_cast<int>(i);
        e.dataPath = set.base + ".vid";
        if (k7000) e.audioPath = set.base + ".aud";
        if (m.hasVih) e.headerPath = set.base + ".vih";
        e.start = g.start;
        e.end = g.end;
        e.dataStart = g.dataStart;
        e.dataEnd = g.dataEnd;
        e.audioStart = g.audioStart;
        e.audioEnd = g.audioEnd;
        e.videoMask = g.videoMask;
        e.audioMask = g.audioMask;
        // Only a set's outer segments touch its neighbours, so the flags of joined parts go to the
        // first and the last one.
        e.continuesPrevious = i == 0 && set.continuesPrevious;
        e.continuesNext = i + 1 == n && set.continuesNext;
        // An entry plays from its segment's start unless a branch below moves these three values.
        e.dataOffset = g.dataStart;
        e.audioOffset = g.audioStart;
        e.position = g.start;
        if (!rangeMode) {
            // Both ends count as inside. The position becomes the requested time itself, while the
            // offsets are those of the first frame at or after it.
            if (!flags.found && t >= g.start && t <= g.end) {
                flags.found = true;
                const LocalFound x = search(i, t, false);
                e.dataOffset = x.data;
                e.audioOffset = x.audio;
                e.position = t;
            }
        } else {
            // Strict on both sides: a segment that ends exactly at t or begins exactly at t2 is
            // left out.
            if (!(g.start < t2 && t < g.end)) continue;
            // For a range of 100 to 200 over segments 90-120, 120-180 and 180-240 the kinds come
            // out as 2, 1 and 3.
            if (!flags.startFound && t >= g.start) {
                e.kind = 2;
                flags.startFound = true;
                const LocalFound x = search(i, t, false);
                e.dataOffset = x.data;
                e.audioOffset = x.audio;
                e.position = x.time;
            } else if (flags.endFound || (g.end < t2 && !(lastSet && i + 1 == n))) {
                e.kind = 1;
            } else {
                // Reached by the first segment that runs to t2 or beyond, or by the very last one
                // when the recording stops earlier. Position and offsets now tell where the range
                // ends, not where playing starts.
                e.kind = 3;
                flags.endFound = true;
                if (g.end < t2) {
                    e.position = g.end;
                    e.dataOffset = g.dataEnd;
                    e.audioOffset = g.audioEnd;
                } else {
                    // Looking for a frame later than t2 keeps frames stamped exactly t2 inside the
                    // range.
                    const LocalFound x = search(i, t2, true);
                    e.dataOffset = x.data;
                    e.audioOffset = x.audio;
                    e.position = x.time;
                }
            }
        }
        // Without an .aud file these offsets have nothing to point into. The clearing comes after
        // the searches because a search fills audioOffset.
        if (!k7000) e.audioOffset = e.audioStart = e.audioEnd = 0;
        // An index entry carries the last audio block written before its frame, so those of a set's first
        // segment, written before any block came, say 0: that segment's sound begins at the first block.
        if (k7000 && e.audioOffset < fileset::kFileHeaderSize && e.audioEnd > fileset::kFileHeaderSize)
            e.audioOffset = static_cast<DWORD>(fileset::kFileHeaderSize);
        // With an .aud file, audio needs the file, a mask bit and an offset that is neither
        // 0xFFFFFFFF nor inside the file header. For other models the mask alone decides.
        e.audioPresent = k7000 ? d.audioFile && e.audioMask != 0 && e.audioOffset != 0xFFFFFFFFu &&
                                     e.audioOffset >= fileset::kFileHeaderSize
                               : e.audioMask != 0;
        list.entries.push_back(std::move(e));
    }
}

// Fills the sort key and the links used for joining. What cannot be read stays 0: a set with a bad
// header sorts to the front and joins no other.
template <FieldOrder O>
void LocalLinksT(const LocalFile& idx, LocalSet& s) {
    using R = LocalRecords<O>;
    typename R::Header h;
    typename R::Summary sum;
    typename R::Trailer tr;
    if (!LocalLoad(idx, h, 0) || h.Get(h.marker) != fileset::kFileMarker) return;
    s.previousLink = h.Get(h.split_time);
    if (LocalLoad(idx, sum, fileset::kSummaryAt)) s.start = sum.Get(sum.earliest_start);
    // The size test keeps the trailer from overlapping the header or summary of a short file.
    if (idx.Size() >= fileset::kSummaryAt + fileset::kSummarySize + fileset::kTrailerSize &&
        LocalLoad(idx, tr, idx.Size() - fileset::kTrailerSize) &&
        tr.Get(tr.marker) == fileset::kTrailerMarker)
        s.nextLink = tr.Get(tr.next_split);
}

}  // namespace

// Looks at all entries because play order follows starts and joined parts, so the last entry need
// not have the latest end.
DWORD PlayList::LastEnd() const {
    DWORD e = 0;
    for (const PlayListEntry& x : entries) e = std::max(e, x.end);
    return e;
}

const BackupModel& LocalModel(int localModelIndex) {
    const BackupModel* m = FindBackupModel(localModelIndex);
    // The fallback is dereferenced without a test, so the model table must keep its MF_K7000 row.
    return m ? *m : *FindBackupModel(MF_K7000);
}

bool LocalModelHasRange(int localModelIndex) {
    return localModelIndex == MF_P7000 || localModelIndex == MF_P6000 || localModelIndex == MF_S5030;
}

std::filesystem::path LocalFolder(const std::filesystem::path& saveRoot, int localModelIndex) {
    return BackupFolder(saveRoot, LocalModel(localModelIndex));
}

// Needs at least 9 readable bytes in tag16. Characters of the model's tag beyond the ninth do not
// count.
bool LocalTagMatches(const BackupModel& m, const BYTE* tag16) {
    char want[16] = {};
    std::memcpy(want, m.tag, strnlen(m.tag, sizeof want));
    for (int i = 0; i < 9; ++i) {
        const int a = std::tolower(static_cast<unsigned char>(want[i]));
        const int b = std::tolower(tag16[i]);
        if (a != b) return false;
        // Both tags end here, so whatever follows the zero in the file does not matter.
        if (a == 0) return true;
    }
    return true;
}

bool ReadLocalSet(const BackupModel& m, const std::string& base, LocalSetData* out) {
    const LocalOpenSet f(m, base);
    *out = {};
    return f.idx.Open() && LocalReadSet(m, f.Files(), out);
}

std::vector<LocalScannedSet> ScanAndReadLocalSets(const std::filesystem::path& folder, const BackupModel& m,
                                                  bool read, bool ranges) {
    std::vector<LocalScannedSet> sets;
    std::error_code ec;
    // A folder that cannot be opened gives no sets, and an error on the way ends the walk with
    // those found so far. The cap counts kept sets, not directory entries.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && sets.size() < kLocalScanMaxSets;
         it.increment(ec)) {
        // The extension test on the text, as path::extension() makes it: ".idx" alone is no extension.
        const std::string& path = it->path().native();
        const std::size_t slash = path.rfind('/');
        const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
        // "a.idx" has 5 characters and passes; ".idx" has 4 and does not. The comparison is
        // case-sensitive.
        if (path.size() - nameAt <= 4 || path.compare(path.size() - 4, 4, ".idx") != 0) continue;
        LocalScannedSet s;
        s.set.base = path.substr(0, path.size() - 4);
        const LocalFile v(s.set.base + ".vid");
        BYTE tag[16];
        // A missing .vid, one shorter than 16 bytes or another model's tag drops the set before
        // its index is opened.
        if (!v.Read(tag, sizeof tag, 0) || !LocalTagMatches(m, tag)) continue;
        s.set.name = path.substr(nameAt);
        const LocalFile idx(path);
        // A set whose index does not open is still kept, with zero links and start.
        if (idx.Open()) {
            s.indexOpen = true;
            if (m.bigEndian)
                LocalLinksT<FieldOrder::BE>(idx, s.set);
            else
                LocalLinksT<FieldOrder::LE>(idx, s.set);
            if (read) {
                const LocalFile aud(m.hasAud ? s.set.base + ".aud" : std::string()),
                    vih(m.hasVih ? s.set.base + ".vih" : std::string());
                s.read = LocalReadSet(m, {idx, v, aud, vih}, &s.data);
                if (!s.read)
                    s.data = {};
                else if (ranges && m.rangeArea)
                    s.ranges = LocalReadRanges(idx);
            }
        }
        sets.push_back(std::move(s));
    }
    // The file system's order is no order: by start, ties by name.
    std::sort(sets.begin(), sets.end(), [](const LocalScannedSet& a, const LocalScannedSet& b) {
        // The name breaks ties so that the order is the same on every scan.
        return a.set.start != b.set.start ? a.set.start < b.set.start : a.set.name < b.set.name;
    });
    // Each part is followed by the first later part that continues it. Sets not yet walked keep their
    // relative order, so a queue per link value in sorted order finds that part without a search.
    std::list<std::size_t> order;
    // List iterators stay valid when nodes are spliced, so these positions hold through all the
    // moves below.
    std::vector<std::list<std::size_t>::iterator> where(sets.size());
    std::unordered_map<DWORD, std::vector<std::size_t>> byPrevious;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        where[i] = order.insert(order.end(), i);
        if (sets[i].set.previousLink) byPrevious[sets[i].set.previousLink].push_back(i);
    }
    std::unordered_map<DWORD, std::size_t> taken;
    std::vector<bool> walked(sets.size(), false);
    for (auto it = order.begin(); it != order.end(); ++it) {
        // Marked before the lookup, so a set whose two links are equal is not taken as its own
        // continuation.
        const std::size_t c = *it;
        walked[c] = true;
        const DWORD link = sets[c].set.nextLink;
        if (!link) continue;
        const auto q = byPrevious.find(link);
        if (q == byPrevious.end()) continue;
        // The position in each queue only moves forward. Two parts with the same next link
        // therefore take two different continuations, in sorted order.
        std::size_t& k = taken[link];
        while (k < q->second.size() && walked[q->second[k]]) ++k;
        if (k == q->second.size()) continue;
        const std::size_t d = q->second[k];
        // With A linking to C, the order A, B, C becomes A, C, B. The loop visits C next, so a
        // chain of many parts is gathered in one walk.
        order.splice(std::next(it), order, where[d]);
    }
    std::vector<LocalScannedSet> out;
    out.reserve(sets.size());
    for (const std::size_t i : order) out.push_back(std::move(sets[i]));
    for (std::size_t i = 0; i < out.size(); ++i) {
        LocalSet& x = out[i].set;
        // Set from the final neighbours, so a part whose partner is absent or stands elsewhere is
        // not flagged. A link of 0 joins nothing.
        x.continuesPrevious = i > 0 && x.previousLink != 0 && x.previousLink == out[i - 1].set.nextLink;
        x.continuesNext = i + 1 < out.size() && x.nextLink != 0 && x.nextLink == out[i + 1].set.previousLink;
    }
    return out;
}

// Passes read = false, so the links are read but the segments are not.
std::vector<LocalSet> ScanLocalSets(const std::filesystem::path& folder, const BackupModel& m) {
    std::vector<LocalScannedSet> scanned = ScanAndReadLocalSets(folder, m, false);
    std::vector<LocalSet> out;
    out.reserve(scanned.size());
    for (LocalScannedSet& s : scanned) out.push_back(std::move(s.set));
    return out;
}

PlayList BuildLocalPlayList(const std::filesystem::path& saveRoot, int localModelIndex, bool rangeMode,
                            DWORD t, DWORD t2, LocalScanReport* report) {
    return BuildLocalPlayListIn(LocalFolder(saveRoot, localModelIndex), localModelIndex, rangeMode, t, t2,
                                report);
}

PlayList BuildLocalPlayListIn(const std::filesystem::path& folder, int localModelIndex, bool rangeMode,
                              DWORD t, DWORD t2, LocalScanReport* report) {
    PlayList list;
    // An empty list is the answer for a model without a range reader; the folder is not touched.
    if (rangeMode && !LocalModelHasRange(localModelIndex)) return list;
    const BackupModel& m = LocalModel(localModelIndex);
    const std::vector<LocalScannedSet> sets = ScanAndReadLocalSets(folder, m);
    LocalFlags flags;
    for (std::size_t i = 0; i < sets.size(); ++i)
        LocalReadEntries(m, sets[i], rangeMode, i + 1 == sets.size(), t, t2, flags, list, report);
    // With entries ending at 100, 200 and 300 and t = 200 the head becomes 2. If it reaches the
    // end, Empty() holds although entries are there.
    while (list.head < list.entries.size() && list.entries[list.head].start <= t &&
           list.entries[list.head].end <= t)
        ++list.head;
    return list;
}
