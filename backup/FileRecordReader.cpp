/*
 * Reads the records of one recorded file set through an index file, a data file and, for some
 * models, a separate file of headers. Open takes the handles and sets the position to the first
 * record. Parse decodes the record at a given offset without moving, and ReadNext, ReadPrev and
 * PositionByIndex build on it, sharing the position and the back link they leave for one another.
 * A frame describes only where its bytes lie; ReadData fetches them while the set is still open.
 * The free functions at the end keep no state and work on frame data or values already read.
 */
#include "backup/FileRecordReader.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"

namespace {

// Also the lowest valid record offset: a link below it, such as 0, means there is no record.
constexpr DWORD kFirstRecord = 64;
constexpr int kS7000AudioHeader = 64, kP7000AudioHeader = 128;
// How far a seek walks back links looking for a key frame before it takes the indexed frame.
constexpr int kKeySearchRecords = 4096;

// These models keep 192-byte record headers back to back in a file of their own, so neighbours are
// found by arithmetic and not by stored links.
bool HasVih(int model) {
    return model == MF_P6000 || model == MF_S5030;
}
bool HasAudioRecords(int model) {
    return model == MF_P7000 || model == MF_S7000 || model == MF_N2150 || model == MF_VX3020;
}

}  // namespace

CFileRecordReader::CFileRecordReader(int localModelIndex)
    : m_model(localModelIndex),
      m_convert(LocalModel(localModelIndex).bigEndian),
      m_vih(HasVih(localModelIndex)) {}

CFileRecordReader::~CFileRecordReader() {
    Close();
}

// Without a header file m_head is the same handle as m_vid, so it is closed only when it differs.
// The handles are reset, which makes a second call harmless.
void CFileRecordReader::Close() {
    if (m_idx != kNoFile) FileClose(m_idx);
    if (m_head != kNoFile && m_head != m_vid) FileClose(m_head);
    if (m_vid != kNoFile) FileClose(m_vid);
    m_idx = m_vid = m_head = kNoFile;
    m_idxSize = m_vidSize = m_headSize = 0;
}

// All or nothing: if one file fails to open or give its size, those already open are closed again.
bool CFileRecordReader::Open(const PlayListEntry& e) {
    Close();
    // A shorter path would make the position size() - 3 below wrap around.
    if (e.dataPath.size() < 3) return false;
    std::string idx = e.dataPath;
    idx.replace(idx.size() - 3, 3, "idx");
    m_idx = FileOpen(idx, FileMode::Read);
    m_vid = FileOpen(e.dataPath, FileMode::Read);
    m_head = m_vih ? FileOpen(e.headerPath, FileMode::Read) : m_vid;
    if (m_idx == kNoFile || m_vid == kNoFile || m_head == kNoFile || !FileSize(m_idx, m_idxSize) ||
        !FileSize(m_vid, m_vidSize) || !FileSize(m_head, m_headSize)) {
        Close();
        return false;
    }
    m_pos = kFirstRecord;
    m_backLink = 0;
    return true;
}

DWORD CFileRecordReader::Word(const BYTE* p, int at) const {
    return m_convert ? bo::ReadBE32(p + at) : bo::ReadLE32(p + at);
}

// Serves all three files. Comparing n with size - at, after at <= size, avoids an overflowing sum:
// with size 100 and at 90, a read of 20 is refused because 10 bytes are left.
bool CFileRecordReader::ReadHead(FileHandle h, std::uint64_t size, std::uint64_t at, void* out,
                                 std::size_t n) const {
    return h != kNoFile && at <= size && n <= size - at && FileReadAt(h, out, n, at);
}

bool CFileRecordReader::TrailerLastFrame(DWORD* at) const {
    // Room for the 64 leading bytes and the 64-byte trailer; it also keeps the subtraction below
    // from wrapping.
    if (m_headSize < 2 * kFirstRecord) return false;
    BYTE t[64];
    if (!ReadHead(m_head, m_headSize, m_headSize - 64, t, sizeof t)) return false;
    if (Word(t, 16) != fileset::kTrailerMarker) return false;
    const DWORD last = Word(t, 36);
    if (last < kFirstRecord || last >= m_headSize - 64) return false;
    *at = last;
    return true;
}

// Leaves m_pos and m_backLink alone, so callers can probe any offset. kEnd also stands for a
// record that is cut off or has impossible sizes. kPassed is a record with an invalid picture size
// whose data bounds are already checked, so a walk can step over it.
FileReadResult CFileRecordReader::Parse(DWORD at, FileFrame* f) {
    *f = FileFrame{};
    f->at = at;
    if (at < kFirstRecord) return FileReadResult::kEnd;
    // A marker first: the models with audio records tell them from frames by it.
    BYTE* h = f->header;
    // Only 64 bytes at first, since a short audio record at the end of the file may not have 192
    // behind it.
    if (!ReadHead(m_head, m_headSize, at, h, 64)) return FileReadResult::kEnd;
    const DWORD marker = Word(h, 16);
    if (HasAudioRecords(m_model) && marker != fileset::kVideoMarker) {
        const int size = m_model == MF_P7000 ? kP7000AudioHeader : kS7000AudioHeader;
        if (size > 64 && !ReadHead(m_head, m_headSize, at, h, static_cast<std::size_t>(size)))
            return FileReadResult::kEnd;
        f->audio = true;
        f->time = Word(h, 24);
        f->length = Word(h, 28);
        f->backLink = Word(h, 32);
        f->dataAt = at + static_cast<DWORD>(size);
        if (f->length > fileset::kFrameBufferSize || f->dataAt > m_vidSize ||
            f->length > m_vidSize - f->dataAt)
            return FileReadResult::kEnd;
        return FileReadResult::kFrame;
    }
    if (!ReadHead(m_head, m_headSize, at, h, 192)) return FileReadResult::kEnd;
    f->time = Word(h, 24);
    f->length = Word(h, 28);
    f->backLink = Word(h, 32);
    f->dataAt = at + 192;
    if (m_vih) {
        // The recorder's frame header leads the frame in .vid; its sizes say how much follows.
        f->dataAt = Word(h, 44);
        if (!ReadHead(m_vid, m_vidSize, f->dataAt, f->p6000Head, 40)) return FileReadResult::kEnd;
        P6000FrameFields pf;
        ParseFrameHeader_P6000(f->p6000Head, &pf);
        FillFrameInfo_P6000(pf, &f->info);
        // The 64-bit sum cannot wrap before the limit check. The length then covers the 40-byte
        // head, the video and the audio, so ReadData returns the head too.
        const std::uint64_t whole = 40ull + pf.videoSize + pf.audioLength;
        if (whole > fileset::kFrameBufferSize) return FileReadResult::kEnd;
        f->length = static_cast<DWORD>(whole);
        f->key = f->info.frameKind == 1;
        f->mediaMs = static_cast<std::int64_t>(f->info.timeSeconds) * 1000 + f->info.timeFraction;
    } else if (m_model == MF_P7000) {
        BYTE p[kP7000FrameHeaderSize];
        if (!ReadHead(m_vid, m_vidSize, f->dataAt, p, sizeof p)) return FileReadResult::kEnd;
        if (ParseFrameHeader_P7000(p, &f->p7000) != 1) return FileReadResult::kEnd;
        f->key = f->p7000.keyFrame == 1;
        f->info.width = f->p7000.width;
        f->info.height = f->p7000.height;
        f->info.channel = f->p7000.channel;
        f->mediaMs = static_cast<std::int64_t>(Word(h, 80)) * 1000 + Word(h, 84) / 1000;
    } else {
        const BYTE* s = h + kDownloadStreamHeaderOffset;
        if (m_model == MF_K7000 || m_model == MF_M7000)
            ParseFrameHeader_K7000(s, &f->info);
        else
            ParseFrameHeader(s, &f->info);
        f->info.dataLength = f->length;
        // Keeps this size within the frame's own data.
        f->info.size20 = std::min(f->info.size20, f->length);
        f->key = f->info.frameKind == 0;
        // The shift divides by 1024: a fraction of 512000 adds 500.
        f->mediaMs = static_cast<std::int64_t>(f->info.timeSeconds) * 1000 + (f->info.timeFraction >> 10);
    }
    // Keeps the channel within 0-15.
    f->channel = (m_model == MF_P7000 ? f->p7000.channel : f->info.channel) & 15;
    if (f->length > fileset::kFrameBufferSize || f->dataAt > m_vidSize || f->length > m_vidSize - f->dataAt)
        return FileReadResult::kEnd;
    if (!IsValidVideoSize(f->info.width, f->info.height)) return FileReadResult::kPassed;
    return FileReadResult::kFrame;
}

// On kEnd the position stays where it was. Offsets are 32-bit, so the next one is computed in 64
// bits and the walk ends if it does not fit.
FileReadResult CFileRecordReader::ReadNext(FileFrame* f) {
    const FileReadResult r = Parse(m_pos, f);
    if (r == FileReadResult::kEnd) return r;
    // The next record: behind this one's data, or the next .vih header.
    const std::uint64_t next = m_vih ? std::uint64_t(m_pos) + 192 : std::uint64_t(f->dataAt) + f->length;
    if (next > 0xFFFFFFFFull) return FileReadResult::kEnd;
    m_backLink = m_vih ? m_pos : f->backLink;
    m_pos = static_cast<DWORD>(next);
    return r;
}

// Leaves m_pos on the record it returns, so a following ReadNext gives that same record again. A
// back link that does not point lower becomes 0, which makes the next call return kEnd.
FileReadResult CFileRecordReader::ReadPrev(FileFrame* f) {
    const DWORD link = m_backLink;
    if (link < kFirstRecord) return FileReadResult::kEnd;
    const FileReadResult r = Parse(link, f);
    if (r == FileReadResult::kEnd) return r;
    // Links only go down the file, so a walk back always ends.
    const DWORD back = m_vih ? (link >= kFirstRecord + 192 ? link - 192 : 0) : f->backLink;
    m_backLink = back < link ? back : 0;
    m_pos = link;
    return r;
}

FileReadResult CFileRecordReader::ReadAt(DWORD at, FileFrame* f) {
    return Parse(at, f);
}

// Looks the time up in the segment's table of 8-byte entries, corrects for gaps, then goes back to
// a key frame. On false, the position and *f are unchanged.
bool CFileRecordReader::PositionByIndex(const PlayListEntry& e, std::int32_t target, FileFrame* f) {
    BYTE seg[256];
    const std::uint64_t segAt = fileset::kSegmentsAt + 256ull * static_cast<std::uint32_t>(e.segmentIndex);
    if (e.segmentIndex < 0 || !ReadHead(m_idx, m_idxSize, segAt, seg, sizeof seg)) return false;
    const auto start = static_cast<std::int64_t>(Word(seg, 24));
    const std::uint64_t first = Word(seg, 32);
    const BackupModel& m = LocalModel(m_model);
    std::uint64_t limit = m.rangeArea ? std::min<std::uint64_t>(fileset::kRangeAreaAt, m_idxSize)
                                      : (m_idxSize >= 64 ? m_idxSize - 64 : 0);
    if (first < 64 || first + 8 > limit) return false;
    // Cuts the table to whole entries: first 4096 and limit 4150 give 4144.
    limit = first + (limit - first) / 8 * 8;
    const std::int64_t t = std::max<std::int64_t>(target, start);
    // One entry per time unit: start 1000 and target 1010 give first + 80. A target past the table
    // takes the last entry.
    std::uint64_t at = first + static_cast<std::uint64_t>(t - start) * 8;
    if (at + 8 > limit) at = limit - 8;
    // An entry counts only if it leads to a valid video frame below the entry's data end.
    auto entryAt = [&](std::uint64_t where, FileFrame* out) {
        BYTE ie[8];
        if (!ReadHead(m_idx, m_idxSize, where, ie, sizeof ie)) return false;
        const DWORD frameAt = Word(ie, 0);
        if (frameAt < kFirstRecord || frameAt >= e.dataEnd) return false;
        return Parse(frameAt, out) == FileReadResult::kFrame && !out->audio && out->time > 0;
    };
    // Back while the entry lies after the target, then forward to the first at or after it: both walks
    // only go one way, so a target in a gap ends at the first frame after it.
    FileFrame cand;
    bool have = entryAt(at, &cand);
    // Example: entries with times 10, 11, 20, 21 and target 15 start at the last one, 21. This
    // loop goes back to 11, and the next one goes forward to 20.
    while (at > first && (!have || static_cast<std::int64_t>(cand.time) > t)) {
        FileFrame before;
        if (!entryAt(at - 8, &before)) break;
        at -= 8;
        cand = before;
        have = true;
        if (static_cast<std::int64_t>(cand.time) <= t) break;
    }
    while (have && static_cast<std::int64_t>(cand.time) < t && at + 16 <= limit) {
        FileFrame after;
        if (!entryAt(at + 8, &after)) break;
        at += 8;
        cand = after;
    }
    if (!have) return false;
    // The decoders start at a key frame: the latest one at or before the indexed frame.
    FileFrame k = cand;
    DWORD cur = cand.at, link = cand.backLink;
    for (int i = 0; i < kKeySearchRecords && !k.key; ++i) {
        const DWORD prev = m_vih ? (cur >= kFirstRecord + 192 ? cur - 192 : 0) : link;
        // Stops at the start of the entry's data, and at a link that does not go down.
        if (prev < std::max<DWORD>(kFirstRecord, e.dataStart) || prev >= cur) break;
        FileFrame p;
        const FileReadResult r = Parse(prev, &p);
        if (r == FileReadResult::kEnd) break;
        cur = prev;
        link = p.backLink;
        // The key frame must be of the same channel, as another channel's cannot start this
        // decoder. Other records only supply the next link.
        if (r == FileReadResult::kFrame && !p.audio && p.key && p.channel == cand.channel) k = p;
    }
    *f = k.key ? k : cand;
    // Stays on the chosen frame, so the next ReadNext returns it again.
    m_pos = f->at;
    m_backLink = m_vih ? (f->at >= kFirstRecord + 192 ? f->at - 192 : 0) : f->backLink;
    return true;
}

bool CFileRecordReader::ReadData(const FileFrame& f, BYTE* buffer, std::size_t capacity) const {
    return f.length <= capacity && ReadHead(m_vid, m_vidSize, f.dataAt, buffer, f.length);
}

// Samples the data: the low three bits of each byte added set the step to the next, from 2 to 16
// bytes. A byte of 5 adds 5 and moves on 12. The sum wraps at 16 bits, and empty data gives 0.
WORD FileFrameSum(const BYTE* data, std::size_t length) {
    WORD sum = 0;
    for (std::size_t at = 0; at < length; at += static_cast<std::size_t>((data[at] & 7) * 2 + 2))
        sum = static_cast<WORD>(sum + data[at]);
    return sum;
}

// Returns -1 not checked, 0 no mark, 1 sum matches, 2 sum differs.
int WatermarkVerdict(const WatermarkCheck& c) {
    if (c.model == MF_P7000 || !c.settingOn || c.speed != 1) return -1;
    const bool p6000 = c.model == MF_P6000 || c.model == MF_S5030;
    if (c.kindByte == 0) return 0;
    if (c.kindByte != (p6000 ? 3 : 2)) return -1;  // a mark we cannot check
    if (p6000 && c.length <= 40) return -1;
    // A sum over partial data would differ and show as 2.
    if (!c.dataWhole) return -1;
    return c.sum == c.expected ? 1 : 2;
}

// The audio follows the 40-byte head and the video. Shares lie 512 bytes apart in reverse order,
// place 0 last, and a negative place counts as 0. With 1000 bytes of video, 2048 of audio and
// place 1, the share is 512 bytes at 40 + 1000 + 1024 = 2064.
bool P6000AudioShare(const FrameInfo& info, DWORD length, int place, FrameAudioShare* out) {
    constexpr std::uint64_t kHead = 40, kShares = 4, kShareSpacing = 512;
    const std::uint64_t audioAt = kHead + info.videoSize, size = info.audioLength;
    if (place >= static_cast<int>(kShares) || size < kShares || audioAt + size > length) return false;
    const std::uint64_t from =
        (kShares - 1 - static_cast<std::uint64_t>(place < 0 ? 0 : place)) * kShareSpacing;
    const std::uint64_t share = size / kShares;
    // Smaller audio may not reach the later offsets: with 1024 bytes, place 0 would start at 1536
    // and is refused, while place 3 starts at 0 and fits.
    if (from + share > size) return false;
    out->at = static_cast<std::size_t>(audioAt + from);
    out->size = static_cast<std::size_t>(share);
    return true;
}
