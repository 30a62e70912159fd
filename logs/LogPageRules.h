// What the remote log list pages decide without a window: one row per group of model types (operation
// range, Details items, list and print rules), one row per page (records listed, buttons, print title),
// the rights rules, the rows a page lists and the buttons a selected record enables.
#pragma once

#include <vector>

#include "logs/LogRecords.h"
#include "platform/base/Types.h"

// The rights inputs: the connection of the panel's slot, whether its recorder restricts the log by
// user, and the account's index (0 the administrator).
struct LogRights {
    bool connected = false;
    bool userRights = false;
    int userIndex = 0;
    bool Admin() const { return userIndex == 0; }
};

enum class LogRule { A, B, C };
// Whether a record of this kind and item (lowest bits, 0 when none) is listed.
bool LogRuleAllows(LogRule rule, const LogRights& rights, int kind, int item);
// The Record page: only the administrator, while the recorder restricts the log (model type 5 exempt).
bool LogRecordRuleAllows(const LogRights& rights, int modelType);
// The Archive page: the recorder restricts the log, and model type 5 or the administrator.
bool LogArchiveRuleAllows(const LogRights& rights, int modelType);

// A group of model types: CRemoteLogAllDlg_K7000 ... _S7000 and CRemoteLogOperationDlg_K7000 ... _S7000.
struct LogModelRow {
    const char* allClass;
    const char* operationClass;
    int lastOperationBit;
    DWORD detailsItems;  // operation items whose Details open a detail view
    LogRule allListRule, allPrintRule, operationRule;
    bool scheduleSetItem;  // operation item 20 is the schedule set (second viewer variant)
};
// The row of a model type; nullptr for model types without 256-byte log pages.
const LogModelRow* LogModelRowOf(int modelType);

// The seven Log menu entries, as the panel numbers them.
enum class LogPageKind : int { All = 0, Power, Record, Operation, Client, Event, Archive };
inline constexpr int kLogPageKinds = 7;

struct LogPageRow {
    LogPageKind kind;
    UINT templateId;
    const char* documentName;
    UINT titleId;
    UINT detailsId;  // 0: no Details; else its control id
    bool play;
    bool reselect;  // re-selects the record a detail view's Prev left
};
const LogPageRow& LogPageRowOf(LogPageKind kind);

// Whether a record is listed (or, `printing`, printed) on a page.
bool LogPageListsRecord(LogPageKind page, int modelType, const LogRights& rights, const RemoteLogRecord& r,
                        bool printing);
// The five texts of a record as the page shows it (the filtered pages show the item of their own kind).
LogColumnTexts LogPageColumnTexts(LogPageKind page, int modelType, const RemoteLogRecord& r, int dateFormat);
// Table indexes of the listed records, newest (the answer's last) first.
std::vector<int> LogPageRowMap(LogPageKind page, int modelType, const LogRights& rights,
                               const std::vector<RemoteLogRecord>& table);

// A selected record: whether Details opens and with which item, and whether Play may go.
struct LogSelection {
    bool details = false;
    int item = 0;
    enum class Play { Disable, Screen, Keep } play = Play::Disable;  // Screen: by the screen rule
};
LogSelection LogPageSelection(LogPageKind page, int modelType, const RemoteLogRecord& r);

// Where Details goes: a schedule-change viewer (variant 0 or 1) or the setup-change detail page.
struct LogDetailTarget {
    bool schedule = false;
    int variant = 0;
    int option = 0;  // the detail page's item
};
LogDetailTarget LogPageDetailTarget(LogPageKind page, int modelType, const RemoteLogRecord& r, int selItem);

// The row that brings back the record of sequence number `seq`, or -1: the table searched from its end,
// the expected row (count - 1 - index) and the rows above it searched for that index.
int LogReselectRow(const std::vector<RemoteLogRecord>& table, const std::vector<int>& rowMap, int seq);
