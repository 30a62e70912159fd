/*
 * Decides which remote log records each page lists, what its columns say, and what a selected row
 * allows. Constant tables describe the model families and the pages; LogPageListsRecord combines
 * them with the user's rights, and LogPageRowMap applies it to a whole table to map list rows to
 * table indexes. LogPageSelection and LogPageDetailTarget then work on the record behind a row,
 * and LogReselectRow uses the same map to find a record again by its sequence number. All
 * functions are pure.
 */
#include "logs/LogPageRules.h"

#include "platform/resources/ResourceStrings.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

// Sets the bits from and to inclusive: 13 to 20 gives 0x1FE000. A from above to gives 0, and to
// must stay below 32 for the shift to be valid.
constexpr DWORD LogPageRulesBits(int from, int to) {
    DWORD m = 0;
    for (int i = from; i <= to; ++i) m |= 1u << i;
    return m;
}

// Operation items 4 and 9 have details in all four model rows; each row adds its own range from 13
// up.
constexpr DWORD kLogPageRulesCommonDetails = (1u << 4) | (1u << 9);

constexpr LogModelRow kLogPageRulesK7000 = {"CRemoteLogAllDlg_K7000",
                                            "CRemoteLogOperationDlg_K7000",
                                            20,
                                            kLogPageRulesCommonDetails | LogPageRulesBits(13, 20),
                                            LogRule::B,
                                            LogRule::B,
                                            LogRule::B,
                                            true};
constexpr LogModelRow kLogPageRulesP7000 = {"CRemoteLogAllDlg_P7000",
                                            "CRemoteLogOperationDlg_P7000",
                                            17,
                                            kLogPageRulesCommonDetails | LogPageRulesBits(13, 17),
                                            LogRule::A,
                                            LogRule::B,
                                            LogRule::A,
                                            false};
// The search for an item goes up to bit 19 but details end at 18, so an item 19 record is
// recognised and offers none.
constexpr LogModelRow kLogPageRulesP6000 = {"CRemoteLogAllDlg_P6000",
                                            "CRemoteLogOperationDlg_P6000",
                                            19,
                                            kLogPageRulesCommonDetails | LogPageRulesBits(13, 18),
                                            LogRule::A,
                                            LogRule::B,
                                            LogRule::A,
                                            false};
// Bit 24 is left out between the two ranges, so that item has no details although its neighbours
// do.
constexpr LogModelRow kLogPageRulesS7000 = {
    "CRemoteLogAllDlg_S7000",
    "CRemoteLogOperationDlg_S7000",
    28,
    kLogPageRulesCommonDetails | LogPageRulesBits(13, 23) | LogPageRulesBits(25, 28),
    LogRule::C,
    LogRule::C,
    LogRule::C,
    false};

// LogPageRowOf indexes this table by the enum value, so the rows must stay in the order of
// LogPageKind, with All first as the fallback.
constexpr LogPageRow kLogPageRulesPages[kLogPageKinds] = {
    {LogPageKind::All, 232, "Remote Log All", IDS_REMOTE_LOG_ALL, 481, true, true},
    {LogPageKind::Power, 235, "Remote Log Power", IDS_REMOTE_LOG_POWER, 0, false, false},
    {LogPageKind::Record, 237, "Remote Log Record", IDS_REMOTE_LOG_RECORD, 0, false, false},
    {LogPageKind::Operation, 233, "Remote Log Operation", IDS_REMOTE_LOG_OPERATION, 482, false, true},
    {LogPageKind::Client, 236, "Remote Log Client", IDS_REMOTE_LOG_CLIENT, 0, false, false},
    {LogPageKind::Event, 234, "Remote Log Event", IDS_REMOTE_LOG_EVENT, 0, true, false},
    {LogPageKind::Archive, 19970, "Remote Log Archive", IDS_REMOTE_LOG_ARCHIVE, 482, false, true},
};

// Indexed by page kind. All has 0 because it is not tied to one kind bit, and Archive shares 0x04
// with Operation because its records are operation records narrowed further by item bit 9.
constexpr DWORD kLogPageRulesKindBit[kLogPageKinds] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x04};
constexpr DWORD kLogPageRulesArchiveItem = 0x200;
constexpr int kLogPageRulesArchiveBit = 9, kLogPageRulesScheduleBit = 15, kLogPageRulesScheduleSetBit = 20;

int LogPageRulesLowestIn(DWORD bits, int last) {
    for (int i = 0; i <= last && i < 32; ++i)
        if (bits & (1u << i)) return i;
    return -1;
}

}  // namespace

// With a connection and user rights present, rule C allows everything, while A and B act alike:
// Admin() loses only operation item 9, and others lose all record entries and operation items 2,
// 8, 9 and 13 up. Without them, A allows everything, while B and C hide operation items from 13
// up. Item 15 is thus visible under A but not under B when there is no connection.
bool LogRuleAllows(LogRule rule, const LogRights& rights, int kind, int item) {
    const bool restricted = rights.connected && rights.userRights;
    const bool operation = kind == kRemoteLogOperation;
    if (restricted) {
        if (rule == LogRule::C) return true;
        if (rights.Admin()) return !(operation && item == 9);
        if (kind == kRemoteLogRecord) return false;
        return !(operation && (item == 2 || item == 8 || item == 9 || item >= 13));
    }
    if (rule == LogRule::A) return true;
    return !(operation && item >= 13);
}

// The model type itself is compared, not its table row, so MF_VX3020 needs Admin() here although
// it shares a row with MF_S7000.
bool LogRecordRuleAllows(const LogRights& rights, int modelType) {
    if (rights.connected && rights.userRights && modelType != MF_S7000) return rights.Admin();
    return true;
}

// Unlike the record rule, this one refuses when there is no connection or there are no user
// rights.
bool LogArchiveRuleAllows(const LogRights& rights, int modelType) {
    return rights.connected && rights.userRights && (modelType == MF_S7000 || rights.Admin());
}

// A null result means the model has no row. LogPageListsRecord then lists nothing on the All and
// Operation pages, while the other pages work without a row.
const LogModelRow* LogModelRowOf(int modelType) {
    switch (modelType) {
        case MF_K7000:
        case MF_M7000:
        case MF_VX3020N:
        case MF_TW7000:
            return &kLogPageRulesK7000;
        case MF_P7000:
            return &kLogPageRulesP7000;
        case MF_P6000:
            return &kLogPageRulesP6000;
        case MF_S7000:
        case MF_VX3020:
            return &kLogPageRulesS7000;
        default:
            return nullptr;
    }
}

const LogPageRow& LogPageRowOf(LogPageKind kind) {
    const int i = static_cast<int>(kind);
    return kLogPageRulesPages[i >= 0 && i < kLogPageKinds ? i : 0];
}

// The kind word is tested as a mask, so a record with kind 0x05 passes the bit test of both Power
// and Operation. Printing makes a difference on the All page only, where list and printout have
// separate rules. The page value indexes the bit table unchecked and must be a valid kind.
bool LogPageListsRecord(LogPageKind page, int modelType, const LogRights& rights, const RemoteLogRecord& r,
                        bool printing) {
    const LogModelRow* m = LogModelRowOf(modelType);
    const DWORD kind = r.Get(RemoteLogRecord::kind_le);
    const DWORD bit = kLogPageRulesKindBit[static_cast<int>(page)];
    switch (page) {
        case LogPageKind::All:
            return m && LogRuleAllows(printing ? m->allPrintRule : m->allListRule, rights, GetLogKind(r),
                                      GetLogItem(r));
        case LogPageKind::Operation:
            return m && (kind & bit) && LogRuleAllows(m->operationRule, rights, GetLogKind(r), GetLogItem(r));
        case LogPageKind::Record:
            return (kind & bit) && LogRecordRuleAllows(rights, modelType);
        case LogPageKind::Archive:
            return (kind & bit) && (r.Get(RemoteLogRecord::item_le) & kLogPageRulesArchiveItem) &&
                   LogArchiveRuleAllows(rights, modelType);
        default:
            return (kind & bit) != 0;
    }
}

// Starts from the general texts and replaces columns 2 to 4 where the page has its own; the first
// two columns are kept throughout, and All and Operation keep the whole row.
LogColumnTexts LogPageColumnTexts(LogPageKind page, int modelType, const RemoteLogRecord& r, int dateFormat) {
    LogColumnTexts c = GetLogColumnTexts(modelType, r, dateFormat);
    const CString shortText = r.GetText(RemoteLogRecord::short_text);
    const CString text = r.GetText(RemoteLogRecord::text);
    switch (page) {
        case LogPageKind::Power:
            c[2] = GetLogItemText(modelType, kRemoteLogPower, r);
            c[3] = text;
            // On the Power page the short text belongs to item bit 1 alone; other power records
            // leave the column empty.
            c[4] = GetLogItemBit(modelType, kRemoteLogPower, r) == 1 ? shortText : CString();
            break;
        case LogPageKind::Record:
            c[2] = GetLogItemText(modelType, kRemoteLogRecord, r);
            c[3] = text;
            c[4] = shortText;
            break;
        case LogPageKind::Client:
            c[2] = GetLogItemText(modelType, kRemoteLogRemote, r);
            c[3] = text;
            c[4] = shortText;
            break;
        case LogPageKind::Event:
            c[2] = GetLogItemText(modelType, kRemoteLogEvent, r);
            c[3] = text;
            c[4] = FormatLogChannels(r.Get(RemoteLogRecord::channel_le));
            break;
        case LogPageKind::Archive:
            LoadResStringSpaced(c[2], IDS_ARCHIVE);
            c[3] = text;
            c[4] = shortText;
            break;
        default:
            break;
    }
    return c;
}

// Walks the table from its end, so the last record comes first: if indexes 0, 2 and 3 of five are
// listed, the result is 3, 2, 0. LogReselectRow relies on this descending order.
std::vector<int> LogPageRowMap(LogPageKind page, int modelType, const LogRights& rights,
                               const std::vector<RemoteLogRecord>& table) {
    std::vector<int> rows;
    for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i)
        if (LogPageListsRecord(page, modelType, rights, table[static_cast<std::size_t>(i)], false))
            rows.push_back(i);
    return rows;
}

LogSelection LogPageSelection(LogPageKind page, int modelType, const RemoteLogRecord& r) {
    LogSelection s;
    const int kind = GetLogKind(r);
    const DWORD item = r.Get(RemoteLogRecord::item_le);
    const LogModelRow* m = LogModelRowOf(modelType);
    switch (page) {
        case LogPageKind::All:
        case LogPageKind::Operation:
            if (m && kind == kRemoteLogOperation) {
                // Only the lowest set bit decides. Item 0x2010 gives bit 4 and enables details;
                // 0x2002 gives bit 1 and does not, even though bit 13 alone would.
                const int bit = LogPageRulesLowestIn(item, m->lastOperationBit);
                if (bit >= 0 && (m->detailsItems & (1u << bit))) {
                    s.details = true;
                    s.item = bit;
                }
            }
            break;
        case LogPageKind::Archive:
            // Bit 9 has to be the lowest one set: item 0x200 enables details, 0x210 does not.
            if (kind == kRemoteLogOperation && LogPageRulesLowestIn(item, 17) == kLogPageRulesArchiveBit) {
                s.details = true;
                s.item = kLogPageRulesArchiveBit;
            }
            break;
        default:
            break;
    }
    if (page == LogPageKind::All || page == LogPageKind::Event) {
        // Bits 0 to 2 can be played, and so can an event with none of the bits 0 to 4 set; bit 3
        // or 4 as the lowest disables play.
        const int eventBit = LogPageRulesLowestIn(item, 4);
        const bool playable = eventBit < 0 || eventBit <= 2;
        // A video-loss, e-mail-failure or non-event row has nothing to play, on both pages.
        s.play =
            kind == kRemoteLogEvent && playable ? LogSelection::Play::Screen : LogSelection::Play::Disable;
    }
    return s;
}

// The option is the caller's selected item, passed through unchanged. The schedule flag is set
// only for operation records outside the Archive page; item 20 also needs a model row with
// scheduleSetItem and is told apart from item 15 by variant 1.
LogDetailTarget LogPageDetailTarget(LogPageKind page, int modelType, const RemoteLogRecord& r, int selItem) {
    LogDetailTarget t;
    t.option = selItem;
    if (page == LogPageKind::Archive) return t;
    const LogModelRow* m = LogModelRowOf(modelType);
    if (GetLogKind(r) != kRemoteLogOperation) return t;
    const int item = GetLogItem(r);
    if (item == kLogPageRulesScheduleBit) {
        t.schedule = true;
    } else if (m && m->scheduleSetItem && item == kLogPageRulesScheduleSetBit) {
        t.schedule = true;
        t.variant = 1;
    }
    return t;
}

// Expects a map that LogPageRowMap made from this same table. Returns -1 for a negative number, an
// empty map or a sequence number that is gone; a record that exists but is not listed gives a
// nearby row instead.
int LogReselectRow(const std::vector<RemoteLogRecord>& table, const std::vector<int>& rowMap, int seq) {
    if (seq < 0 || rowMap.empty()) return -1;
    const int count = static_cast<int>(table.size());
    int index = -1;
    // Searching from the end means that the latest record wins if a sequence number occurs twice.
    for (int i = count - 1; i >= 0; --i)
        if (static_cast<int>(table[static_cast<std::size_t>(i)].Get(RemoteLogRecord::seq_le)) == seq) {
            index = i;
            break;
        }
    if (index < 0) return -1;
    // Unfiltered, index i would sit at row count - 1 - i. Filtering only removes rows, so the true
    // row is there or above, and the search runs upwards from it. With 10 records, index 6 and map
    // 9, 7, 6, the start is min(3, 2) = 2, which matches at once.
    const int expected = std::min(count - 1 - index, static_cast<int>(rowMap.size()) - 1);
    for (int row = expected; row >= 0; --row)
        if (rowMap[static_cast<std::size_t>(row)] == index) return row;
    return expected;
}
