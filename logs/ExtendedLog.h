// The extended log of model type 6 (608-byte records, five words already in host order in the panel's
// table): kind texts, the list pages' rows and selection, and the detail page's rows decoded from the
// record's two value blocks or its archive ranges. Everything here is pure.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr int kExLogRecordSize = 608;
inline constexpr int kExLogOldBlock = 112, kExLogNewBlock = 312, kExLogBlockSize = 200;
// Archive ranges lie at 24-byte steps from the first block; 20 of them end inside the record.
inline constexpr int kExLogMaxRanges = 20;

using ExLogRecord = std::vector<BYTE>;

// The host-order words and the fields a page reads; a record shorter than 608 bytes reads as zeros.
DWORD ExLogType(const ExLogRecord& r);
DWORD ExLogTime(const ExLogRecord& r);
DWORD ExLogSubCode(const ExLogRecord& r);
int ExLogChannel(const ExLogRecord& r);
DWORD ExLogTextFlag(const ExLogRecord& r);
CString ExLogOperator(const ExLogRecord& r);    // up to 8 characters, terminated or not
CString ExLogDetailText(const ExLogRecord& r);  // up to 79 characters
bool ExLogIsNewDetail(const ExLogRecord& r);    // "new log detail", any case

// The kind text, spaced; empty for a type or sub-code outside the tables.
CString ExLogKindText(DWORD type, DWORD subCode);

// The six list pages, as the panel numbers them (0 All ... 5 Archive); the type each lists (-1 all).
inline constexpr int kExLogPages = 6;
int ExLogPageType(int page);

inline constexpr int kExLogColumns = 6;
using ExLogColumnTexts = std::array<CString, kExLogColumns>;
// The row of record `index` of a table of `count`; false when the page does not list it.
bool ExLogListRow(const ExLogRecord& r, int page, int index, int count, int dateFormat,
                  ExLogColumnTexts* out);
// Table indexes of a page's rows, in table order.
std::vector<int> ExLogRowMap(int page, const std::vector<ExLogRecord>& table);
// The row that brings back record `reselect`; 0 when it is not listed (or -1), -1 when there are no rows.
int ExLogReselectRow(const std::vector<int>& rows, int reselect, bool* found);

// A selected record: Details enabled, and the detail option (1 for a "new log detail" record).
struct ExLogSelection {
    bool details = false;
    int option = 0;
};
ExLogSelection ExLogSelect(const ExLogRecord& r);

// The detail page's rows [label | value] and whether the Region button shows.
struct ExLogDetail {
    std::vector<std::pair<CString, CString>> rows;
    bool region = false;
};
ExLogDetail ExLogDetailRows(const ExLogRecord& r, int option, int dateFormat);

// The motion grid of a block in row order (index 16 r + c), from the record's column order.
std::array<BYTE, 192> ExLogRegionCells(const ExLogRecord& r, bool newBlock);
