/*
 * Turns the big-endian block index beside a data file into recording list entries. ScanK6000 walks
 * a folder and hands an index to ReadK6000Index, which first settles the header size and kind,
 * then follows the next-block offsets from header to header and refines a block's times from its
 * entries. The parsing reads through IK6000Bytes, so it works alike on memory and on files, and a
 * read that does not fit whole fails instead of giving part. Block ends and next offsets count
 * from the start of the index.
 */
#include "backup/K6000Index.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "backup/TransferWriter_K6000.h"
#include "platform/base/ByteOrder.h"

namespace fs = std::filesystem;

bool CK6000MemoryBytes::ReadAt(void* out, std::size_t n, std::uint64_t at) {
    // The subtraction comes after the test of `at`, so a huge offset cannot wrap the sum at + n
    // round to a small number.
    if (at > m_size || n > m_size - at) return false;
    std::memcpy(out, m_data + at, n);
    return true;
}

CK6000FileBytes::CK6000FileBytes(FileHandle f) : m_file(f) {
    // A missing handle, or one that does not tell its size, counts as an empty file, so a read of
    // one byte or more fails.
    if (f == kNoFile || !FileSize(f, m_size)) m_size = 0;
}

bool CK6000FileBytes::ReadAt(void* out, std::size_t n, std::uint64_t at) {
    if (m_file == kNoFile || at > m_size || n > m_size - at) return false;
    return FileReadAt(m_file, out, n, at);
}

bool K6000IndexEntry::Valid() const {
    return marker == k6000::kEntryMarker;
}

// Looks at offsets 0, 4, 8 and so on to 396. The first marker decides: one at 96 gives 0 even if
// another stands at 200.
int K6000HeaderSizeOf(IK6000Bytes& idx) {
    for (int i = 0; i < k6000::kMaxHeaderWords; ++i) {
        BYTE w[4];
        if (!idx.ReadAt(w, 4, static_cast<std::uint64_t>(i) * 4)) return 0;
        if (bo::ReadBE32(w) == k6000::kEntryMarker) {
            const int at = i * 4;
            return at == 92 || at == 200 ? at : 0;
        }
    }
    return 0;
}

int K6000KindOf(IK6000Bytes& idx, int headerSize) {
    if (headerSize == 92) return 2;
    if (headerSize != 200) return 0;
    BYTE w[4];
    if (!idx.ReadAt(w, 4, 8)) return 0;
    // This is the word ReadK6000Header takes as the channel mask: 0xFF gives kind 3, 0x100 gives
    // kind 1.
    return bo::ReadBE32(w) < 256 ? 3 : 1;
}

// `out` is written only once the size, the read and the marker have passed, so a false result
// leaves it as it was.
bool ReadK6000Header(IK6000Bytes& idx, std::uint64_t at, int headerSize, K6000IndexHeader* out) {
    if (headerSize != 92 && headerSize != 200) return false;
    BYTE h[200];
    if (!idx.ReadAt(h, static_cast<std::size_t>(headerSize), at)) return false;
    if (bo::ReadBE32(h) != k6000::kHeaderMarker) return false;
    if (headerSize == 200) {
        out->videoMask = bo::ReadBE32(h + 8);
        out->firstTime = bo::ReadBE32(h + 36);
        out->lastTime = bo::ReadBE32(h + 40);
        out->entriesEnd = std::min(bo::ReadBE32(h + 60), bo::ReadBE32(h + 48));
        out->next = bo::ReadBE32(h + 64);
    } else {
        // The short form keeps its mask in one byte, so only bits 0 to 7 can be set.
        out->videoMask = h[4];
        out->firstTime = bo::ReadBE32(h + 24);
        out->lastTime = bo::ReadBE32(h + 28);
        out->entriesEnd = std::min(bo::ReadBE32(h + 48), bo::ReadBE32(h + 36));
        out->next = bo::ReadBE32(h + 52);
    }
    return true;
}

K6000IndexEntry ParseK6000Entry(const BYTE* p) {
    K6000IndexEntry e;
    e.marker = bo::ReadBE32(p);
    e.channel = p[4];
    e.kind = p[6];
    e.dataOffset = bo::ReadBE32(p + 8);
    e.audioOffset = bo::ReadBE32(p + 12);
    e.time = bo::ReadBE32(p + 16);
    e.videoLength = bo::ReadBE32(p + 20);
    e.audioLength = bo::ReadBE32(p + 24);
    return e;
}

int ReadK6000Entry(IK6000Bytes& idx, std::uint64_t pos, std::uint64_t blockEnd, K6000IndexEntry* out) {
    // Only the entry's start is held against blockEnd; a caller that needs the whole entry inside
    // the block tests that itself, as RefineK6000Times does.
    if (pos >= blockEnd) return -1;
    BYTE p[k6000::kEntrySize];
    if (!idx.ReadAt(p, sizeof p, pos)) return 0;
    *out = ParseK6000Entry(p);
    return out->Valid() ? 2 : 1;
}

namespace {

// Times from 2^31 on are no moments of the lists.
bool K6000TimeUsable(DWORD t) {
    return t <= 0x7FFFFFFFu;
}

// The block's first key frame and its last valid entry refine the header's times. A wrong marker on
// the way to the first key frame is passed over.
void RefineK6000Times(IK6000Bytes& idx, std::uint64_t first, std::uint64_t end, DWORD* start, DWORD* last) {
    K6000IndexEntry e;
    for (std::uint64_t pos = first; pos + k6000::kEntrySize <= end; pos += k6000::kEntrySize) {
        const int r = ReadK6000Entry(idx, pos, end, &e);
        // Leaving here, or finding no key frame, keeps the header's own times.
        if (r == 0 || r == -1) return;
        if (r != 2 || e.kind != k6000::kEntryVideoKey) continue;
        *start = e.time;
        // From the block's last entry back to the key frame: the first valid one gives the end.
        const std::uint64_t span = (end - pos) / k6000::kEntrySize;
        // With five whole entries from the key frame on, span is 5 and q starts at the fifth. The
        // loop condition above makes span at least 1, so q never starts below pos.
        for (std::uint64_t q = pos + (span - 1) * k6000::kEntrySize;; q -= k6000::kEntrySize) {
            K6000IndexEntry t;
            if (ReadK6000Entry(idx, q, end, &t) == 2) {
                *last = t.time;
                return;
            }
            // The test stands before the step down, so the unsigned q cannot pass below the key
            // frame.
            if (q == pos) return;
        }
    }
}

}  // namespace

void ReadK6000Index(IK6000Bytes& idx, const fs::path& dataPath, const fs::path& indexPath,
                    const K6000ScanBounds& bounds, std::vector<RecordingListEntry>* out) {
    const int headerSize = K6000HeaderSizeOf(idx);
    const int kind = K6000KindOf(idx, headerSize);
    if (!kind) return;
    const std::string data = dataPath.string(), index = indexPath.string();
    // The list keeps paths of at most 259 bytes; longer ones could not be reopened from it.
    if (data.size() >= sizeof RecordingListEntry::dataPath ||
        index.size() >= sizeof RecordingListEntry::indexPath)
        return;
    const std::uint64_t size = idx.Size();
    std::uint64_t pos = 0;
    // The limit counts what `out` already holds from earlier files, not just this file's blocks.
    while (pos + 4 <= size && out->size() < static_cast<std::size_t>(bounds.limit)) {
        BYTE w[4];
        if (!idx.ReadAt(w, 4, pos)) return;
        // Where no header stands, the walk goes on word by word until it meets one.
        if (bo::ReadBE32(w) != k6000::kHeaderMarker) {
            pos += 4;
            continue;
        }
        K6000IndexHeader h;
        if (!ReadK6000Header(idx, pos, headerSize, &h)) return;
        const std::uint64_t first = pos + static_cast<std::uint64_t>(headerSize);
        const std::uint64_t end = std::min<std::uint64_t>(h.entriesEnd, size);
        DWORD start = h.firstTime, last = h.lastTime;
        if (end > first) RefineK6000Times(idx, first, end, &start, &last);
        const WORD mask = static_cast<WORD>(h.videoMask & bounds.channelMask);
        // The usable test comes first, so the casts below cannot turn negative. Touching is not
        // overlap: with bounds 1000 and 2000, a block from 500 to 1000 is left out, while one from
        // 500 to 1001 is kept and clipped to 1000 to 1001.
        if (K6000TimeUsable(start) && K6000TimeUsable(last) && start <= last &&
            static_cast<std::int32_t>(start) < bounds.upper &&
            bounds.lower < static_cast<std::int32_t>(last) && mask != 0) {
            RecordingListEntry e;
            std::memcpy(e.dataPath, data.c_str(), data.size() + 1);
            std::memcpy(e.indexPath, index.c_str(), index.size() + 1);
            e.indexPos = static_cast<std::int32_t>(std::min<std::uint64_t>(pos, 0x7FFFFFFF));
            // dataPos takes the next block's offset in the index, cut to the largest signed value.
            e.dataPos = static_cast<std::int32_t>(std::min<DWORD>(h.next, 0x7FFFFFFF));
            e.start = std::max(static_cast<std::int32_t>(start), bounds.lower);
            e.end = std::min(static_cast<std::int32_t>(last), bounds.upper);
            e.channelWord = mask;
            e.kind = static_cast<BYTE>(kind);
            e.continued = 1;
            e.valid = 1;
            out->push_back(e);
        }
        // Only forward: a next block at or before this one would walk the file for ever.
        if (h.next == 0 || h.next <= pos || pos > 0x7FFFFFFF) return;
        pos = h.next;
    }
}

std::vector<RecordingListEntry> ScanK6000(const fs::path& folder, const K6000ScanBounds& bounds) {
    std::vector<RecordingListEntry> out;
    std::error_code ec;
    std::vector<fs::path> names;
    for (fs::directory_iterator it(folder, ec), last; !ec && it != last; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".idx" && it->is_regular_file(ec)) names.push_back(p);
    }
    // A directory iterator promises no order; sorting makes the list, and what the limit cuts off,
    // the same for the same files.
    std::sort(names.begin(), names.end());
    for (const fs::path& index : names) {
        if (out.size() >= static_cast<std::size_t>(bounds.limit)) break;
        fs::path data = index;
        // Without an argument this drops the last suffix, so "a.dat.idx" belongs to "a.dat".
        data.replace_extension();
        const FileHandle d = FileOpen(data, FileMode::Read);
        std::uint64_t dataSize = 0;
        const bool dataOk = d != kNoFile && FileSize(d, dataSize) && dataSize > 0;
        if (d != kNoFile) FileClose(d);
        if (!dataOk) continue;
        const FileHandle f = FileOpen(index, FileMode::Read);
        if (f == kNoFile) continue;
        CK6000FileBytes bytes(f);
        ReadK6000Index(bytes, data, index, bounds, &out);
        FileClose(f);
    }
    return out;
}
