// The recorder-wide record settings of the Record > Global pages below their windows: which rows each
// family and version shows, the rate lists and what a resolution pick resets the rate to, and the
// layouts of the family-3 page. Pure functions of the values passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "records/DbRecord.h"
#include "records/DvrDB.h"

// Row keys: the caption label's control id less 789. The value label's id less 789 is the item number
// a picker hands back.
enum GlobalRowKey : int {
    kGlobalWatermark = 1,
    kGlobalOverwrite = 2,
    kGlobalQuality = 3,
    kGlobalAlarmMode = 4,
    kGlobalNonAlarmRes = 5,
    kGlobalNonAlarmFps = 6,
    kGlobalPostDuration = 7,
    kGlobalPreRes = 16,
    kGlobalPreFps = 18,
    kGlobalPreDuration = 20,
    kGlobalNonAlarmMode = 23,
    kGlobalDisplayMode = 25,
    kGlobalDisplayFreeze = 27,
};

// Families 1 and 4: the rows top to bottom for a record version; the alarm wording (captions, the
// non-alarmed rows, the 1..99 post duration) comes above 3.0, the Alarm Mode row from 2.3.
std::vector<int> GlobalK7000RowKeys(DbVersion v);
bool GlobalK7000AlarmWording(DbVersion v);
bool GlobalK7000AlarmEventMode(DbVersion v);
std::vector<int> GlobalVX3020NRowKeys();

// The rates of the families-1/4 rate lists in list order: NTSC 0 1 3 5 10 15 30, PAL 0 1 3 mid 12 25.
std::vector<int> GlobalK7000Rates(bool pal, int midFps);
int GlobalK7000RateOfIndex(int index, bool pal, int midFps);
// The list entry a stored rate shows: the pre-alarm rate maps every step back, the non-alarmed rate
// only its lowest three; other values show entry 0.
int GlobalK7000PreRateIndex(int rate, bool pal);
int GlobalK7000NonAlarmRateIndex(int rate);
// The top pre-alarm rate below the alarm wording, by the half-budget sub-model, channels and code.
int GlobalK7000TopPreRate(int subModel, int channels, int code, bool pal, int midFps);
// How many entries a rate list offers.
int GlobalK7000RateCount(bool preRow, bool alarmWording, int code, int subModel, int channels, bool pal,
                         int midFps);
// What a resolution pick (item 10 or 17) resets its rate to; -1 when it leaves the rate alone.
int GlobalK7000DefaultFps(int item, int index, bool alarmWording, std::uint32_t alarmMode, bool pal,
                          int midFps, int subModel, int channels);

// Families 8 and 10: a rate list "0".."12" whose length follows the row's resolution code; the
// resolution list's codes (family 10: D1 2CIF CIF 960H); the reset rate of a picked list index.
int GlobalVX3020NRateCount(int code);
int GlobalVX3020NDefaultFps(int index, bool family10);
std::uint8_t GlobalVX3020NCodeOfIndex(int index, bool family10);
int GlobalVX3020NResolutionCount(bool family10);

// The pre-alarm duration lists: families 1, 2, 4, 8 and 10 offer 0 5 10 15 20 seconds, family 3 0 10.
int GlobalDurationSeconds(int index, bool p6000);
int GlobalDurationIndex(int seconds, bool p6000);

// Family 3: the pre-event rate list's length and the rate a resolution pick resets it to.
int GlobalP6000PreRateCount(int channels, int code, bool pal);
int GlobalP6000DefaultPreFps(int channels, int code, bool pal);

// Family 3's rows. A row stands at y = 8 + 23 row; the non-event block takes three rows from its start.
struct GlobalP6000Input {
    DbVersion version;
    bool connected = false;
    bool preEventFlag = false;  // the login answer's byte 17 bit 0
    bool subVariant = false;
    int hello14 = 0;
    int channels = 16;
    bool extFlag = false;
};
enum GlobalP6000Row : int {
    kP6000Watermark,
    kP6000Overwrite,
    kP6000PreRes,
    kP6000PreFps,
    kP6000PreDuration,
    kP6000PostDuration,
    kP6000Quality,
    kP6000Audio,
    kP6000Mode,
    kP6000RowKinds
};
struct GlobalP6000Layout {
    int row[kP6000RowKinds];      // the row each stands on, -1 hidden
    bool eventWording = false;    // "Event Mode" / "Pre Event Duration" / "Post Event Duration"
    bool alarmExtension = false;  // "Alarm Mode" beside "Audio"
    int blockRow = -1;            // the non-event block's first row, -1 none
    bool nonMotionCaption = false;
    int privacyY = 396;  // -1 hidden
    bool audioConfig = false;
    // The bars behind the rows: a pair (caption and value) or a value bar alone, one entry per row.
    std::vector<int> pairRows, valueRows;
};
GlobalP6000Layout ComputeGlobalP6000Layout(const GlobalP6000Input& in);

// Family 3's Exclusive rule: every camera below `channels` takes resolution `code` on the Motion page
// and its preset rate, the Audio Event rate too when `linked`. A camera count other than 4, 8 or 16
// stores the codes and no rates.
void P6000ApplyResolution(DbRecord& db, int code, int channels, bool pal, bool ext, bool linked);
