// The extended log answer as the panel parses it (608-byte records), with every page's rows, the
// selection, the detail rows of both options and the region grids; then the same bytes as a status
// answer and as a login answer for the Info pages. The first bytes pick the date format and family.
#include <algorithm>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "logs/ExtendedLog.h"
#include "logs/InfoRows.h"
#include "playback/RemotePanelDlg.h"

Z_FUZZ_TARGET(extended_log) {
    zfuzz::InputBytes in(data, size);
    const int dateFormat = in.Byte() % 4;
    const int modelType = in.Byte() % 12;
    const int channels = static_cast<int>(in.Byte() % 20);
    const BYTE* rest = in.Data();
    const int len = static_cast<int>(std::min<std::size_t>(in.Left(), 1 << 20));
    const std::vector<ExLogRecord> table = ParseExtendedLogRecords(rest, len);
    for (int page = 0; page < kExLogPages; ++page) {
        const std::vector<int> rows = ExLogRowMap(page, table);
        bool found = false;
        ExLogReselectRow(rows, static_cast<int>(table.size()) / 2, &found);
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ExLogRecord& r = table[i];
        ExLogColumnTexts texts;
        for (int page = 0; page < kExLogPages; ++page)
            ExLogListRow(r, page, static_cast<int>(i), static_cast<int>(table.size()), dateFormat, &texts);
        ExLogSelect(r);
        for (int option = 0; option < 2; ++option) ExLogDetailRows(r, option, dateFormat);
        ExLogRegionCells(r, false);
        ExLogRegionCells(r, true);
    }
    // A short record reads as zeros.
    ExLogDetailRows(ExLogRecord(rest, rest + std::min(len, 100)), 1, dateFormat);
    StatusInfoRows(rest, len, modelType, channels);
    std::vector<DWORD> words(20, 0);
    for (int i = 0; i < 20 && 4 * i + 3 < len; ++i)
        words[static_cast<std::size_t>(i)] = static_cast<DWORD>(rest[4 * i]) << 24 | rest[4 * i + 1] << 16 |
                                             rest[4 * i + 2] << 8 | rest[4 * i + 3];
    SystemInfoInput sys;
    sys.present = true;
    sys.hello = rest;
    sys.helloLen = len;
    sys.firmVer = words.data();
    sys.modelType = modelType;
    sys.siteKey = "10.0.0.1";
    SystemInfoRows(sys);
    return 0;
}
