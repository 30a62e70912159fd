/*
 * Reads a recorder's log answer, or the cached blocks of an earlier one, into record tables and
 * turns single records into display texts. The loaders bring the integer words to host order once,
 * so the cache, built from a table by LogBlocksOf, is reloaded without swapping. For a 256-byte
 * record the text path goes from kind to item bit to a table entry, with operation items depending
 * on the model group. Short records have their own loader and look their texts up by type and
 * sub-code.
 */
#include "logs/LogRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/base/FieldRecord.h"
#include "platform/resources/ResourceStrings.h"
#include "playback/RemotePanelDlg.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

// The six words a 256-byte record carries in the recorder's order.
constexpr int kLogRecordsWordOffsets[6] = {0, 4, 8, 12, 16, 20};
// The short record's fifth word sits at 28, not 16; the bytes between are left as received.
constexpr int kLogRecordsShortWordOffsets[5] = {0, 4, 8, 12, 28};

// Decides both how the record size is read and whether the words are swapped after loading.
bool LogRecordsLittleEndian(int modelType) {
    return modelType == MF_VX3020;
}

// Operation item groups; the other kinds read the same bits on every model type.
enum class LogRecordsGroup { K7000, P7000, P6000, S7000, None };

// Model types outside these groups get None, which leaves them without operation items; their
// other kinds still have texts.
LogRecordsGroup LogRecordsGroupOf(int modelType) {
    switch (modelType) {
        case MF_K7000:
        case MF_M7000:
        case MF_VX3020N:
        case MF_TW7000:
            return LogRecordsGroup::K7000;
        case MF_P7000:
            return LogRecordsGroup::P7000;
        case MF_P6000:
            return LogRecordsGroup::P6000;
        case MF_S7000:
        case MF_VX3020:
            return LogRecordsGroup::S7000;
        default:
            return LogRecordsGroup::None;
    }
}

// An item's text: a string (with its leading blank), a format of the camera number, or two strings.
struct LogRecordsItem {
    // GetLogItemText tries camFormat first and ignores id when it is set; second is appended to
    // id's string.
    UINT id = 0;
    const char* camFormat = nullptr;
    UINT second = 0;
};

// In this and the following item tables the position is the item bit, so entries must not be
// reordered.
constexpr LogRecordsItem kLogRecordsPower[] = {{IDS_POWER_ON}, {IDS_POWER_OFF}, {IDS_POWER_FAIL}};
constexpr LogRecordsItem kLogRecordsRecord[] = {
    {IDS_REC_FAIL}, {IDS_REC_START}, {IDS_REC_STOP}, {IDS_REC_ERROR}, {IDS_REC_FULL}};
constexpr LogRecordsItem kLogRecordsRemote[] = {{IDS_R_LOGIN},   {IDS_R_LOGOUT},   {IDS_R_LOGFAIL},
                                                {IDS_R_PLAY},    {IDS_R_TRANSFER}, {IDS_R_REC_ON},
                                                {IDS_R_REC_OFF}, {IDS_R_UPGRADE}};
constexpr LogRecordsItem kLogRecordsEvent[] = {
    {IDS_ALARM}, {IDS_MOTION}, {IDS_AUDIO_EVENT}, {IDS_VIDEO_LOSS}, {IDS_EMAIL_FAIL}};
// Bits 0-17 of every group.
constexpr LogRecordsItem kLogRecordsOperation[] = {
    {IDS_PLAY_START}, {IDS_PLAY_STOP}, {IDS_HDD_FORMAT},   {IDS_MENU_SET},       {IDS_MENU_SET},
    {IDS_ARCHIVE},    {IDS_UPDATE},    {IDS_INITIALIZE},   {IDS_TIME_SET},       {IDS_ARCHIVE},
    {IDS_LOGIN},      {IDS_LOGOUT},    {IDS_LOGFAIL},      {0, " Cam%02d Name"}, {IDS_GLOBAL},
    {IDS_SCHEDULE},   {IDS_PRIORITY},  {0, " Cam%02d Rec"}};
constexpr LogRecordsItem kLogRecordsK7000More[] = {
    {IDS_ALARM_RECORDING}, {IDS_SCHEDULE}, {IDS_SCHEDULE, nullptr, IDS_SET}};
constexpr LogRecordsItem kLogRecordsP6000More[] = {{0, " Preset on Alarm"}, {IDS_NETWORK_CABLE_LOSS}};
// The list's "Actione" was a misspelling; lists and printouts both say "Action".
constexpr LogRecordsItem kLogRecordsS7000More[] = {
    {0, " Cam%02d Frame"},   {0, " Cam%02d Event"},  {0, " Cam%02d Action"},   {0, " Rec Schedule Set"},
    {0, " Rec Holiday Set"}, {0, " Rec Time Set"},   {IDS_NETWORK_CABLE_LOSS}, {0, " Text-In Start"},
    {0, " Text-In End"},     {0, " Text-In Ignore"}, {0, " Text-In Set"}};

// Eighteen entries, so operation bit 18 is index 0 of a group's own table.
constexpr int kLogRecordsCommonOps = static_cast<int>(std::size(kLogRecordsOperation));

// The highest item bit of the kind, -1 when the kind has no items here.
int LogRecordsLastBit(int modelType, int kind) {
    // These limits must match the table sizes, since LogRecordsItemOf indexes by them: S7000 has
    // 18 common and 11 own items, so its last bit is 28. Adding an item means raising the limit
    // here too.
    switch (kind) {
        case kRemoteLogPower:
            return 2;
        case kRemoteLogRecord:
        case kRemoteLogEvent:
            return 4;
        case kRemoteLogRemote:
            return 7;
        case kRemoteLogOperation:
            switch (LogRecordsGroupOf(modelType)) {
                case LogRecordsGroup::K7000:
                    return 20;
                case LogRecordsGroup::P7000:
                    return 17;
                case LogRecordsGroup::P6000:
                    return 19;
                case LogRecordsGroup::S7000:
                    return 28;
                default:
                    return -1;
            }
        default:
            return -1;
    }
}

const LogRecordsItem* LogRecordsItemOf(int modelType, int kind, int bit) {
    // This check keeps every index below inside its table, and also turns the -1 of a record
    // without an item into nullptr.
    if (bit < 0 || bit > LogRecordsLastBit(modelType, kind)) return nullptr;
    switch (kind) {
        case kRemoteLogPower:
            return &kLogRecordsPower[bit];
        case kRemoteLogRecord:
            return &kLogRecordsRecord[bit];
        case kRemoteLogRemote:
            return &kLogRecordsRemote[bit];
        case kRemoteLogEvent:
            return &kLogRecordsEvent[bit];
        case kRemoteLogOperation:
            if (bit < kLogRecordsCommonOps) return &kLogRecordsOperation[bit];
            // P7000 does not get this far, because its last bit, 17, is still a common one.
            switch (LogRecordsGroupOf(modelType)) {
                case LogRecordsGroup::K7000:
                    return &kLogRecordsK7000More[bit - kLogRecordsCommonOps];
                case LogRecordsGroup::P6000:
                    return &kLogRecordsP6000More[bit - kLogRecordsCommonOps];
                case LogRecordsGroup::S7000:
                    return &kLogRecordsS7000More[bit - kLogRecordsCommonOps];
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

// Gives -1 for zero; 0x14 gives 2.
int LogRecordsLowestBit(DWORD bits) {
    for (int i = 0; i < 32; ++i)
        if (bits & (1u << i)) return i;
    return -1;
}

CString LogRecordsCut(CString s) {
    return s.GetLength() > kLogRowTextMax ? s.Left(kLogRowTextMax) : s;
}

}  // namespace

// ---- loading ----

LogLoadResult LoadLogRecords(int modelType, const LogLoadInput& in, const LogTableLimits& limits) {
    LogLoadResult out;
    if (!in.connected) return out;
    // A smaller block size, such as the client's 200, shortens what is copied, not the distance
    // between records in the answer.
    const int keep = std::clamp(limits.blockSize, 0, kLogRecordBlock);
    const int maxRecords = std::max(0, limits.maxRecords);
    // Cached blocks are already in host order, so they are loaded without swapping, and
    // cacheReplaced stays false because the cache is their source.
    if (in.fromCache) {
        if (!in.cache) return out;
        const std::size_t n = std::min<std::size_t>(in.cache->size(), static_cast<std::size_t>(maxRecords));
        out.table.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<BYTE>& b = (*in.cache)[i];
            out.table[i].Load(b.data(), std::min<std::size_t>(b.size(), static_cast<std::size_t>(keep)));
        }
        return out;
    }
    if (!in.answer || in.answerLen <= 0) return out;
    // From here the answer decides: even no whole record replaces the cache by an empty one.
    out.cacheReplaced = true;
    // The size word at offset 4 needs eight bytes. The table stays empty, and cacheReplaced is
    // already set.
    if (in.answerLen < 8) return out;
    const bool le = LogRecordsLittleEndian(modelType);
    // The first record's size word sets the spacing for the whole answer, and must be read in the
    // recorder's byte order because nothing has been swapped yet.
    const std::uint32_t size = le ? bo::ReadLE32(in.answer + 4) : bo::ReadBE32(in.answer + 4);
    if (size == 0) {
        // Nothing can be divided by it; the cache keeps what it had.
        DebugTrace("LoadLogRecords...record size 0, nothing loaded\n");
        out.cacheReplaced = false;
        return out;
    }
    // Not even one whole record. Past this test the size fits an int, so the cast below keeps its
    // value.
    if (size > static_cast<std::uint32_t>(in.answerLen)) return out;
    // A partial record at the end is ignored: 1000 bytes at size 256 give 3 records.
    const int count = in.answerLen / static_cast<int>(size);
    // The recorder sends its log oldest first: past the table's size the last records stay.
    const int first = std::max(0, count - maxRecords);
    if (first > 0) {
        // With 5200 records and room for 5000, first is 200: records 200 to 5199 are kept and 200
        // are reported dropped.
        out.dropped = first;
        DebugTrace("LoadLogRecords...%d records, the oldest %d dropped\n", count, first);
    }
    out.table.resize(static_cast<std::size_t>(count - first));
    const std::size_t copy = std::min<std::size_t>(size, static_cast<std::size_t>(keep));
    for (int i = first; i < count; ++i) {
        RemoteLogRecord& r = out.table[static_cast<std::size_t>(i - first)];
        // Steps by the full record size even when fewer bytes are copied.
        r.Load(in.answer + static_cast<std::size_t>(i) * size, copy);
        if (le) continue;  // already in host order
        // Swaps the six words in place, so later field reads need not know the model type; the
        // text bytes are not touched.
        for (const int at : kLogRecordsWordOffsets) bo::WriteLE32(r.Data() + at, bo::ReadBE32(r.Data() + at));
    }
    return out;
}

// Unlike LoadLogRecords it needs no model type: the record size is fixed at 96 and the words are
// always read as big-endian.
ShortLogLoadResult LoadShortLog(const LogLoadInput& in, int maxRecords) {
    ShortLogLoadResult out;
    if (!in.connected) return out;
    maxRecords = std::max(0, maxRecords);
    if (in.fromCache) {
        if (!in.cache) return out;
        const std::size_t n = std::min<std::size_t>(in.cache->size(), static_cast<std::size_t>(maxRecords));
        out.table.resize(n);
        // Blocks from the cache are in host order already and are loaded at their own length.
        for (std::size_t i = 0; i < n; ++i) out.table[i].Load((*in.cache)[i].data(), (*in.cache)[i].size());
        return out;
    }
    if (!in.answer || in.answerLen <= 0) return out;
    // Set before counting, so an answer shorter than one record also replaces the cache, by an
    // empty one.
    out.cacheReplaced = true;
    const int count = in.answerLen / kShortLogRecordSize;
    // The short log comes newest first: past the table's size the first records stay.
    const int n = std::min(count, maxRecords);
    if (n < count) {
        // With 5200 records and room for 5000, the first 5000 are kept and the 200 at the end are
        // dropped.
        out.dropped = count - n;
        DebugTrace("LoadShortLog...%d records, the oldest %d dropped\n", count, count - n);
    }
    out.table.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        RemoteLogRecordB& r = out.table[static_cast<std::size_t>(i)];
        r.Load(in.answer + static_cast<std::size_t>(i) * kShortLogRecordSize, kShortLogRecordSize);
        for (const int at : kLogRecordsShortWordOffsets)
            bo::WriteLE32(r.Data() + at, bo::ReadBE32(r.Data() + at));
    }
    return out;
}

// Copies the start of each record in its loaded form, words in host order, which is why the cache
// path of LoadLogRecords must not swap again.
LogBlocks LogBlocksOf(const std::vector<RemoteLogRecord>& table, int blockSize) {
    LogBlocks b;
    b.reserve(table.size());
    const std::size_t n = static_cast<std::size_t>(std::clamp(blockSize, 0, kLogRecordBlock));
    for (const RemoteLogRecord& r : table) b.emplace_back(r.Data(), r.Data() + n);
    return b;
}

LogBlocks LogBlocksOf(const std::vector<RemoteLogRecordB>& table) {
    LogBlocks b;
    b.reserve(table.size());
    for (const RemoteLogRecordB& r : table) b.emplace_back(r.Data(), r.Data() + RemoteLogRecordB::kSize);
    return b;
}

// ---- the 256-byte record ----

int GetLogKind(const RemoteLogRecord& r) {
    // The bit number is the LogKind value itself: 0x0C has bits 2 and 3 set and gives 2,
    // kRemoteLogOperation. Bits above 4 are masked off.
    const int bit = LogRecordsLowestBit(r.Get(RemoteLogRecord::kind_le) & 0x1F);
    return bit < 0 ? kRemoteLogNone : bit;
}

int GetLogItem(const RemoteLogRecord& r) {
    // No item and item 0 look the same here; GetLogItemBit tells them apart with -1.
    return std::max(0, LogRecordsLowestBit(r.Get(RemoteLogRecord::item_le)));
}

int GetLogItemBit(int modelType, int kind, const RemoteLogRecord& r) {
    const int last = LogRecordsLastBit(modelType, kind);
    if (last < 0) return -1;
    // Bits beyond the kind's range must not hide or replace an item: a record kind's last bit is
    // 4, the mask is 0x1F, and item bits 0x120 give -1, where GetLogItem gives 5. A shift by 32
    // would be undefined, hence the separate case for 31.
    const DWORD mask = last >= 31 ? 0xFFFFFFFFu : ((1u << (last + 1)) - 1);
    return LogRecordsLowestBit(r.Get(RemoteLogRecord::item_le) & mask);
}

CString GetLogItemText(int modelType, int kind, const RemoteLogRecord& r) {
    // An unknown kind, a model type without operation items and a record without an item all end
    // as nullptr and give an empty text.
    const LogRecordsItem* item = LogRecordsItemOf(modelType, kind, GetLogItemBit(modelType, kind, r));
    CString s;
    if (!item) return s;
    if (item->camFormat) {
        // The channel word is used here as a plain number, without adding one: 3 gives " Cam03
        // Name". Formats without a placeholder ignore it.
        s.Format(item->camFormat, static_cast<int>(r.Get(RemoteLogRecord::channel_le)));
        return s;
    }
    LoadResStringSpaced(s, item->id);
    if (item->second) {
        CString more;
        LoadResStringSpaced(more, item->second);
        s += more;
    }
    return s;
}

CString FormatLogChannels(DWORD channelBits) {
    CString s;
    // Here the channel word is a bit mask, one bit per channel: 0x5 gives "01 03 ". Bits 16 and up
    // are ignored.
    for (int n = 0; n < 16; ++n)
        if (channelBits & (1u << n)) s.AppendFormat("%02d ", n + 1);
    return s;
}

LogColumnTexts GetLogColumnTexts(int modelType, const RemoteLogRecord& r, int dateFormat) {
    LogColumnTexts c;
    c[0].Format("%05d", static_cast<int>(r.Get(RemoteLogRecord::seq_le)));
    c[1] = FormatLogTime(static_cast<std::int32_t>(r.Get(RemoteLogRecord::time_le)), dateFormat);
    const int kind = GetLogKind(r);
    // Without a kind the number and time are still shown; the other three columns stay empty.
    if (kind == kRemoteLogNone) return c;
    const int bit = GetLogItemBit(modelType, kind, r);
    c[2] = LogRecordsCut(GetLogItemText(modelType, kind, r));
    // The group must be tested as well, because bit 20 is a camera action in the S7000 group.
    const bool scheduleSet =
        kind == kRemoteLogOperation && bit == 20 && LogRecordsGroupOf(modelType) == LogRecordsGroup::K7000;
    c[3] = r.GetText(scheduleSet ? RemoteLogRecord::set_text : RemoteLogRecord::text);
    const CString shortText = r.GetText(RemoteLogRecord::short_text);
    switch (kind) {
        case kRemoteLogPower:
            // Only the power-off item shows the short text.
            if (bit == 1) c[4] = shortText;
            break;
        case kRemoteLogRecord:
        case kRemoteLogRemote:
            c[4] = shortText;
            break;
        case kRemoteLogOperation:
            // The format and time-set items, bits 2 and 8, leave the last column empty.
            if (bit != 2 && bit != 8) c[4] = shortText;
            break;
        case kRemoteLogEvent:
            // Sixteen channels of three characters make 48 at most, so this needs no cutting to
            // kLogRowTextMax.
            c[4] = FormatLogChannels(r.Get(RemoteLogRecord::channel_le));
            break;
        default:
            break;
    }
    return c;
}

// ---- the short record ----

namespace {

// The position is the sub-code. Off comes before on here, the reverse of kLogRecordsPower, so the
// two tables cannot be exchanged.
constexpr const char* kShortLogPowerTexts[] = {" POWER OFF", " POWER ON"};
constexpr const char* kShortLogRecordTexts[] = {" RECORD STOP", " RECORD START", " RECORD MODE CHANGE",
                                                " RECORD FAIL (HDD ERROR)", " RECORD FAIL (HDD FULL)"};
constexpr const char* kShortLogOperationTexts[] = {
    " PLAY STOP", " PLAY START", " APLAY STOP", " APLAY START", " FACTORY SET", " HDD FORMAT",
    " UPDATE",    " TIME SET",   " LOG IN",     " LOG OUT",     " LOG FAIL",    " MENU CHANGE"};
constexpr const char* kShortLogEventTexts[] = {" VIDEO LOSS", " VIDEO MOTION", " VIDEO ALARM", " EMAIL FAIL"};
constexpr const char* kShortLogArchiveTexts[] = {" ARCHIVE STOP", " ARCHIVE START"};

struct ShortLogTypeTexts {
    const char* const* texts;
    int count;
    const char* unknown;
};
// The position is the record's type. Each count must equal the length of its array, since
// ShortLogSubCodeText checks the sub-code against nothing else.
constexpr ShortLogTypeTexts kShortLogTypeTexts[kShortLogTypes] = {
    {kShortLogPowerTexts, 2, "POWER...UNKNOWN"},          {kShortLogRecordTexts, 5, "RECORD...UNKNOWN"},
    {kShortLogOperationTexts, 12, "OPERATION...UNKNOWN"}, {kShortLogEventTexts, 4, "EVENT...UNKNOWN"},
    {kShortLogArchiveTexts, 2, "ARCHIVE...UNKNOWN"},
};

}  // namespace

// For type 1, sub-code 3 gives " RECORD FAIL (HDD ERROR)" and sub-code 5 gives "RECORD...UNKNOWN".
CString ShortLogSubCodeText(int type, int subCode) {
    if (type < 0 || type >= kShortLogTypes) return CString();
    const ShortLogTypeTexts& t = kShortLogTypeTexts[type];
    return CString(subCode >= 0 && subCode < t.count ? t.texts[subCode] : t.unknown);
}

std::array<CString, 3> ShortLogColumnTexts(const RemoteLogRecordB& r, int number, int dateFormat) {
    std::array<CString, 3> c;
    c[0].Format("%05d", number);
    c[1] = FormatLogTime(static_cast<std::int32_t>(r.Get(RemoteLogRecordB::time_le)), dateFormat);
    // Both words are read as signed, so a type of 0xFFFFFFFF becomes -1 and gives an empty text.
    c[2] = ShortLogSubCodeText(static_cast<std::int32_t>(r.Get(RemoteLogRecordB::type_le)),
                               static_cast<std::int32_t>(r.Get(RemoteLogRecordB::sub_code_le)));
    return c;
}

// Builds four rows: a heading, a blank one, the operator beside a text or channel, and the remote
// address. The row count is the same for every record.
std::vector<std::pair<CString, CString>> ShortLogDetailRows(const RemoteLogRecordB& r) {
    std::vector<std::pair<CString, CString>> rows;
    rows.emplace_back(" Log Detail Info", CString());
    rows.emplace_back(CString(), CString());
    CString op, second;
    op.Format(" Operator : %s", r.GetText(RemoteLogRecordB::user).c_str());
    const int channel = static_cast<std::int32_t>(r.Get(RemoteLogRecordB::channel_le));
    // A set flag makes the second column the record's text, whatever the channel holds.
    if (r.Get(RemoteLogRecordB::text_flag_le) != 0) {
        // The whole 64-byte field: a text that fills it has no terminator.
        second.Format(" %s", ReadFieldText(r.Data() + 32, 64, 64).c_str());
    } else if (channel >= 0 && channel < 16) {
        // Channels are stored from 0 and shown from 1, so 0 reads " ch01"; a channel outside 0 to
        // 15 leaves the column empty.
        second.Format(" ch%02d", channel + 1);
    }
    rows.emplace_back(LogRecordsCut(op), LogRecordsCut(second));
    const std::span<const BYTE> a = r.Span(RemoteLogRecordB::address);
    CString ip;
    // An address of four zero bytes is shown as no address at all.
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0)
        ip = " Remote IP : NONE";
    else
        ip.Format(" Remote IP : %d:%d:%d:%d", a[0], a[1], a[2], a[3]);
    rows.emplace_back(ip, CString());
    return rows;
}
