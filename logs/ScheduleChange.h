// A weekly-schedule change of the 256-byte log as its viewer shows it: the blocks before and after the
// change unpacked into 7 x 24 tables (index 24 x day + hour, Sunday first) by the family's layout.
#pragma once

#include <array>

#include "platform/base/Types.h"
#include "records/Search.h"

// Bits day by day (S7000, K7000), bits hour by hour (P7000, P6000), or the K7000 profile schedule's
// 4-bit values.
enum class ScheduleLayout { DayBits, HourBits, Nibbles };
using ScheduleChangeTable = std::array<BYTE, 7 * 24>;

ScheduleChangeTable UnpackScheduleBlock(ScheduleLayout layout, const BYTE* block);

// CRemoteLogScheduleDlg_K7000 ... _S7000: one row per family.
struct ScheduleChangeRow {
    const char* className;
    ScheduleLayout bits;  // the layout without the profile flag
    bool profiles;        // K7000: the schedule set carries the profile schedule
    bool helloMode;       // P6000: the grid mode is the hello answer's byte 14
};
// nullptr for model types without a schedule viewer.
const ScheduleChangeRow* ScheduleChangeRowOf(int modelType);

struct ScheduleChangeView {
    ScheduleChangeTable before{}, after{};
    int gridMode = 0;
    int limit = 1;  // values above are shown as this
};
// `profile`: the K7000 schedule set (84-byte blocks at 40 and 124); the other blocks are 21 bytes at
// 88 and 120.
ScheduleChangeView ScheduleChangeOf(int modelType, const RemoteLogRecord& r, bool profile, int helloByte14);
