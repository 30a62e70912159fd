// The recorder's log answer as the log pages load it (256-byte and short records), with the texts
// every list shows of each record. The first byte picks the model type.
#include "fuzz/FuzzTarget.h"
#include "logs/LogRecords.h"

Z_FUZZ_TARGET(log_records) {
    zfuzz::InputBytes in(data, size);
    const int modelType = in.Byte() % 12;
    const int dateFormat = in.Byte() % 4;
    LogLoadInput li;
    li.connected = true;
    li.answer = in.Data();
    li.answerLen = static_cast<int>(in.Left());
    const LogLoadResult r = LoadLogRecords(modelType, li);
    for (const RemoteLogRecord& rec : r.table) {
        const int kind = GetLogKind(rec);
        GetLogItem(rec);
        GetLogItemBit(modelType, kind, rec);
        GetLogItemText(modelType, kind, rec);
        GetLogColumnTexts(modelType, rec, dateFormat);
    }
    const ShortLogLoadResult s = LoadShortLog(li);
    int number = 0;
    for (const RemoteLogRecordB& rec : s.table) {
        ShortLogColumnTexts(rec, ++number, dateFormat);
        ShortLogDetailRows(rec);
    }
    return 0;
}
