// What a setup-change entry of the 256-byte log shows on its detail page: the entry's own line, an
// empty row, then one row per changed setting [- | name | value], decoded from the two 32-byte blocks
// (before at 88, after at 120) by the family's layout. Pure: the page hands in the record and what it
// knows of the connection, and lists the rows it gets back.
#pragma once

#include <array>
#include <vector>

#include "logs/LogRecords.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

// The detail page's families: K7000 (model types 1, 4, 8, 10), P7000 (2), P6000 (3), S7000 (5, 7).
enum class SetupChangeFamily { K7000, P7000, P6000, S7000, None };
SetupChangeFamily SetupChangeFamilyOf(int modelType);

// A family's row: the page's class name, the item codes it decodes.
struct SetupChangeFamilyRow {
    SetupChangeFamily family;
    const char* detailClass;
    DWORD decodedItems;  // bit n: item n has a decoder
};
const SetupChangeFamilyRow* SetupChangeFamilyRowOf(int modelType);

// What the decoders read besides the record.
struct SetupChangeContext {
    int modelType = 1;
    bool connected = false;
    int helloByte14 = 0;      // the hello answer's byte 14
    bool preEvent = false;    // bit 0 of the hello answer's byte 17
    bool subVariant = false;  // family 3 with hello byte 14 of 6
    int dateFormat = 0;
};
// The context from the connection's kept hello answer (empty when not connected).
SetupChangeContext SetupChangeContextOf(int modelType, bool connected, const std::vector<BYTE>& hello,
                                        int dateFormat);

using SetupChangeRow = LogColumnTexts;
struct SetupChangeDetail {
    std::vector<SetupChangeRow> rows;
    bool region = false;  // the Region button shows (two motion areas differ)
};

// The whole list of the detail page for the record's item code.
SetupChangeDetail DecodeSetupChange(const SetupChangeContext& ctx, const RemoteLogRecord& r, int itemCode);
// Only the item's decoder rows (no header, no empty row).
SetupChangeDetail DecodeSetupChangeItem(const SetupChangeContext& ctx, const RemoteLogRecord& r,
                                        int itemCode);

// The K7000 schedule word's four slots as text ("Al + M + N1 + N2 ", or "None").
CString FormatScheduleSlots(DWORD word);

// ---- the motion area of a change ----
struct SetupChangeGrid {
    int cellW = 0, cellH = 0, cols = 0, rows = 0, areaBytes = 0;
    RECT canvas{};  // in the viewer
};
// The grid of a model type; cols 0 for model types without one.
SetupChangeGrid SetupChangeGridOf(int modelType);
// The marked cells (index cols x row + col, 1 marked) of the area before (`after` false) or after the
// change; item 19 reads its areas from 98 and 129, the others from 93 and 124.
std::vector<BYTE> SetupChangeRegionCells(int modelType, const RemoteLogRecord& r, int itemCode, bool after);
