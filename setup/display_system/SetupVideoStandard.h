// What a change of the video standard rewrites in the record, one pure function per page family: the
// non-alarmed frame rate, the per-camera record rates and, for some families, the record resolutions.
#pragma once

#include <cstdint>
#include <vector>

#include "records/DvrDB.h"
#include "records/ModelFamily.h"

struct VideoStandardInput {
    int standard = 0;   // the new standard: 0 NTSC, else PAL
    int channels = 16;  // the connection's count; anything but 4, 8 or 16 counts as 16
    bool connected = true;
    int subModel = 0;
    int resolution = 0;         // the non-alarmed resolution (644)
    int nonAlarmFps = 0;        // the stored non-alarmed rate (647)
    int midFps = 5;             // the PAL middle step, 5 or 6
    BYTE major = 0, minor = 0;  // the record's version
    bool extFlag = false;
    bool subVariant = false;
    bool profiles = false;
    int family = MF_K7000;  // families 8 and 10 differ
};

// One byte to write: field element (i, j).
struct SetupByteWrite {
    const DbU8* field;
    int i, j;
    std::uint8_t value;
};

std::vector<SetupByteWrite> VideoStandardWritesK7000(const VideoStandardInput& in);
std::vector<SetupByteWrite> VideoStandardWritesP7000(const VideoStandardInput& in);
std::vector<SetupByteWrite> VideoStandardWritesP6000(const VideoStandardInput& in);
std::vector<SetupByteWrite> VideoStandardWritesVX3020N(const VideoStandardInput& in);
// The page family's function (SetupGroupOf).
std::vector<SetupByteWrite> VideoStandardWrites(int group, const VideoStandardInput& in);
void ApplyByteWrites(DbRecord& db, const std::vector<SetupByteWrite>& writes);
