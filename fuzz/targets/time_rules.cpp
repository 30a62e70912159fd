// The time pages' readers of outside bytes: a time server setting (host or host:port), the four bytes of
// a Time Protocol answer, and the daylight-saving rule of a recorder's record and preset table as the
// zone clock and the DST page's calendar read them.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "setup/SetupCalendar.h"
#include "setup/display_system/SetupNtpSetupPage.h"
#include "setup/display_system/SetupTimeQuery.h"

Z_FUZZ_TARGET(time_rules) {
    zfuzz::InputBytes in(data, size);
    // The length byte is taken before what is left bounds it (an argument order would be unspecified).
    const std::size_t wanted = in.Byte();
    const std::size_t textLen = std::min<std::size_t>(wanted, in.Left());
    const std::string_view text(reinterpret_cast<const char*>(in.Data()), textLen);
    TimeServerAddress a;
    if (SetupParseTimeServer(text, &a) && (a.host.empty() || a.port < 1 || a.port > 65535)) std::abort();
    for (std::size_t i = 0; i < textLen; ++i) in.Byte();
    BYTE answer[4];
    for (BYTE& b : answer) b = in.Byte();
    const std::int64_t t = SetupTimeProtocolSeconds(answer);
    SetupNtpDst d;
    d.mode = in.Byte();
    for (BYTE& b : d.start) b = in.Byte();
    for (BYTE& b : d.end) b = in.Byte();
    d.offsetHours = in.Byte();
    d.offsetMinutes = in.Byte();
    const int zone = in.Byte();
    for (std::size_t i = 0; i < d.presets.size() && in.Left(); ++i) d.presets[i] = in.Byte();
    const std::int64_t z = SetupNtpZoneTime(t, zone, d);
    // No zone and daylight saving together move the clock by more than a day.
    if (z - t > 2 * 86400 || t - z > 2 * 86400) std::abort();
    (void)SetupNtpFormatClock(z, d.offsetHours);
    const int year = 1970 + (static_cast<int>(answer[0]) % 100);
    const int day = SetupRuleToDay(year, d.start[0], d.start[1], d.start[2]);
    if (day < 0 || day > 31) std::abort();
    int w = 0, wd = 0;
    if (SetupDayToRule(year, d.start[0], d.start[3], &w, &wd) && (w < 0 || w > 4 || wd < 0 || wd > 6))
        std::abort();
    const std::int64_t c =
        SetupClampDvrTime(static_cast<std::uint32_t>(t), static_cast<long>(d.mode - 128) * 3600);
    if (c > kSetupLatestDvrTime) std::abort();
    return 0;
}
