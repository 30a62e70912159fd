#include "app/Helpers.h"

#include <cstring>
#include <filesystem>

#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"

#ifndef Z_PROGRAM_VERSION
#define Z_PROGRAM_VERSION "0.0.0"
#endif

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

long long FloorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

void GetTime_tToUsertime(time_t t, UserTime& out) {
    if (t < 0) {
        DebugTrace("Error...GetTime_tToUsertime... time : %lld\n", static_cast<long long>(t));
        return;
    }
    const long long days = t / 86400;
    const long long rest = t % 86400;
    long long y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    out.year = static_cast<int>(y);
    out.month = static_cast<int>(m) - 1;
    out.day = static_cast<int>(d) - 1;
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
}

time_t UsertimeToSeconds(const UserTime& u) {
    const long long y = u.year + FloorDiv(u.month, 12);
    const unsigned m = static_cast<unsigned>(u.month - FloorDiv(u.month, 12) * 12) + 1;
    const long long days = DaysFromCivil(y, m, 1) + u.day;
    return static_cast<time_t>(days * 86400 + u.hour * 3600LL + u.minute * 60LL + u.second);
}

time_t CLocalClock::UtcNow() {
    return static_cast<time_t>(CClock::WallMs() / 1000);
}

void CLocalClock::InitUtcOffset() {
    // Local time minus UTC of the same moment, both read as standard time: the offset of
    // local standard time (the daylight-saving hour is added where it applies).
    const time_t now = UtcNow();
    struct tm local {
    }, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    utc.tm_isdst = 0;
    const long long d =
        static_cast<long long>(std::mktime(&local)) - static_cast<long long>(std::mktime(&utc));
    m_nUtcOffsetHour = static_cast<int>(d / 3600);
    m_nUtcOffsetMin = static_cast<int>((d - m_nUtcOffsetHour * 3600LL) / 60);
    m_nUtcOffsetSec = static_cast<int>(d - m_nUtcOffsetHour * 3600LL - m_nUtcOffsetMin * 60LL);
}

bool CLocalClock::IsDaylightSaving(time_t utc) const {
    struct tm local {};
    return localtime_r(&utc, &local) && local.tm_isdst > 0;
}

time_t CLocalClock::GetUsertimeToTime_t(const UserTime& u) const {
    // Local seconds count the wall-clock fields as if they were UTC. Going through the C
    // library (fields -> UTC instant, then + PC offset + daylight hour) gives the same value
    // except in the hours a daylight-saving change skips or repeats, where it breaks the
    // round trip; counting the fields directly keeps it exact.
    return UsertimeToSeconds(u);
}

time_t CLocalClock::LocalSecondsNow() const {
    const time_t utc = UtcNow();
    return utc + m_nUtcOffsetHour * 3600 + m_nUtcOffsetMin * 60 + m_nUtcOffsetSec +
           (IsDaylightSaving(utc) ? 3600 : 0);
}

bool ParseProgramVersion(const char* text, ProgramVersion& out) {
    if (!text) return false;
    unsigned long parts[4] = {0, 0, 0, 0};
    int n = 0;
    const char* p = text;
    while (n < 4) {
        if (*p < '0' || *p > '9') return false;
        unsigned long v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<unsigned long>(*p++ - '0');
            if (v > 0xFFFF) return false;
        }
        parts[n++] = v;
        if (*p == '\0') break;
        if (*p++ != '.') return false;
    }
    if (*p != '\0') return false;
    out.major = static_cast<WORD>(parts[0]);
    out.minor = static_cast<WORD>(parts[1]);
    out.build = static_cast<WORD>(parts[2]);
    out.revision = static_cast<WORD>(parts[3]);
    return true;
}

bool GetProgramVersion(const char* path, ProgramVersion& out) {
    // Every program of the suite is built from one tree and carries that tree's stamp.
    std::error_code ec;
    if (path && *path && !std::filesystem::is_regular_file(path, ec)) return false;
    return ParseProgramVersion(Z_PROGRAM_VERSION, out);
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

void CopyField(char* dst, size_t size, const char* src) {
    if (!dst || size == 0) return;
    std::memset(dst, 0, size);
    if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}
