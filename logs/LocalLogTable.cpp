/*
 * Decodes the ring log's bytes into records ordered oldest to newest and turns a record into the
 * five list texts. LoadLogTable takes the record size from the first record, works out how many
 * whole records fit, and starts at the header's next index when the ring has wrapped. The text
 * functions then read single records, picking the lowest set bit of the kind and sub-kind words to
 * find a resource string.
 */
#include "logs/LocalLogTable.h"

#include <algorithm>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "playback/RemotePanelDlg.h"
#include "resources/ResourceIds.h"

namespace {

constexpr int kLocalLogTableLogOnKind = 1;
// Texts by kind bit 0-3 and sub-kind bit 0-2; 0 where none.
constexpr UINT kLocalLogTableTexts[4][3] = {
    {IDS_PROGRAM_START, IDS_PROGRAM_END, 0},
    {IDS_LOGIN, IDS_LOGOUT, IDS_LOGFAIL},
    {IDS_LOCAL_PLAY_START, IDS_LOCAL_PLAY_STOP, 0},
    {IDS_LOCAL_SETUP, IDS_SAVE_IMAGE, 0},
};

// Where several bits are set the lowest wins: 0x06 gives 1. Bits at or above count are ignored,
// and -1 means none was found.
int LocalLogTableLowest(DWORD bits, int count) {
    for (int i = 0; i < count; ++i)
        if (bits & (1u << i)) return i;
    return -1;
}

}  // namespace

std::vector<LocalLogRecord> LoadLogTable(const BYTE* file, long long length,
                                         const LocalLogTableLimits& limits) {
    std::vector<LocalLogRecord> table;
    // Sixteen bytes are needed to reach the end of the first record's size field, at offset 12.
    if (!file || length < kLocalLogHeaderSize + 8) return table;
    const std::uint32_t size = bo::ReadLE32(file + kLocalLogHeaderSize + 4);
    if (size == 0) {
        DebugTrace("LoadLogTable...record size 0\n");
        return table;
    }
    // Whole records only: 610 bytes with size 184 leave 602 after the header, which is 3 records
    // and a dropped tail.
    const long long present = (length - kLocalLogHeaderSize) / size;
    const int capacity = std::max(0, limits.capacity);
    const int count = static_cast<int>(std::min<long long>(present, capacity));
    if (count <= 0) return table;
    const std::uint32_t wrapped = bo::ReadLE32(file);
    std::uint32_t next = bo::ReadLE32(file + 4);
    // A ring the file does not hold whole reads as not wrapped.
    const bool ring = wrapped != 0 && next < static_cast<std::uint32_t>(capacity) && count == capacity;
    if (!ring) next = 0;
    // The file's size remains the stride between records, while the bytes copied from each never
    // exceed the 184 a record can hold.
    const std::size_t keep = std::min<std::size_t>(
        size, static_cast<std::size_t>(std::clamp(limits.blockSize, 0, kLocalLogRecordSize)));
    table.resize(static_cast<std::size_t>(count));
    for (int pos = 0; pos < count; ++pos) {
        // In a wrapped ring the slot to be written next holds the oldest record. With 2,500
        // records and next 3, position 0 reads slot 3, position 2496 slot 2499 and position 2497
        // slot 0.
        const long long ringIndex = (static_cast<long long>(next) + pos) % count;
        table[static_cast<std::size_t>(pos)].Load(file + kLocalLogHeaderSize + ringIndex * size, keep);
    }
    return table;
}

CString LocalLogKindText(const LocalLogRecord& r) {
    CString s;
    const int kind = LocalLogTableLowest(r.Get(LocalLogRecord::kind), 4);
    if (kind < 0) return s;
    const int sub = LocalLogTableLowest(r.Get(LocalLogRecord::sub_kind), 3);
    // Sub-kind bit 2 has a text only for log-on records; with the other kinds the table holds 0
    // and the text stays empty.
    if (sub < 0 || !kLocalLogTableTexts[kind][sub]) return s;
    LoadResStringSpaced(s, kLocalLogTableTexts[kind][sub]);
    return s;
}

std::array<CString, 5> LocalLogColumnTexts(const LocalLogRecord& r, int position, int dateFormat,
                                           bool printout) {
    std::array<CString, 5> c;
    c[0].Format("%04d", printout ? static_cast<int>(r.Get(LocalLogRecord::index)) : position + 1);
    c[1] = FormatLogTime(static_cast<std::int32_t>(r.Get(LocalLogRecord::time)), dateFormat);
    c[2] = LocalLogKindText(r);
    // User and site are filled in for log-on records only; for other kinds both columns stay
    // empty.
    if (LocalLogTableLowest(r.Get(LocalLogRecord::kind), 4) == kLocalLogTableLogOnKind) {
        c[3] = r.GetText(LocalLogRecord::user);
        c[4] = r.GetText(LocalLogRecord::site);
    }
    return c;
}
