// Small services the whole program uses: local seconds, their broken-down form and the PC's clock
// offset, and the program's version. Texts of the string table come from
// platform/resources/ResourceStrings.h.
#pragma once

#include <ctime>
#include <filesystem>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/Locale.h"  // GetUserDefaultLangID, which the setup pages read through here

// A broken-down local time: month 0-11, day 0-30 (day of the month minus one).
struct UserTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct ProgramVersion {
    WORD major = 0;
    WORD minor = 0;
    WORD build = 0;
    WORD revision = 0;
};

// Splits local seconds into fields by UTC rules (no zone). A negative value leaves `out`
// as it was and traces.
void GetTime_tToUsertime(time_t t, UserTime& out);
// The local seconds whose split is `u` (fields out of range carry over, as with timegm).
time_t UsertimeToSeconds(const UserTime& u);

// The PC's offset of local standard time from UTC, and the local wall-clock seconds read with it.
class CLocalClock {
public:
    // The offset into m_nUtcOffset*.
    void InitUtcOffset();
    time_t GetUsertimeToTime_t(const UserTime& u) const;
    // Local wall-clock seconds now (UTC plus the PC offset and the daylight-saving hour).
    time_t LocalSecondsNow() const;
    // UTC seconds now, from the drivable clock (tests set its wall time).
    static time_t UtcNow();

    int m_nUtcOffsetHour = 0;
    int m_nUtcOffsetMin = 0;
    int m_nUtcOffsetSec = 0;

private:
    bool IsDaylightSaving(time_t utc) const;
};

// The version stamped into the program by the build. `path` names the program file
// (empty: the running program); false when it names no file.
bool GetProgramVersion(const char* path, ProgramVersion& out);
// Parses "major.minor.build.revision" (missing parts 0); false for anything else.
bool ParseProgramVersion(const char* text, ProgramVersion& out);

// The folder of the running program (the branding file lives there).
std::filesystem::path ProgramFolder();

// Copies `src` into a fixed field of `size` bytes: cut to size - 1, zero-filled.
void CopyField(char* dst, size_t size, const char* src);
