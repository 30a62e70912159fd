// The NTP page's look-up of the internet time: the Time Protocol (RFC 868) over TCP, asked of the two
// configured time servers in turn on a worker thread, within a time limit, the answer posted to a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"

// The settings, in the remote setup key of the registry store; "host" or "host:port" (port 37 when
// none is given).
inline constexpr char kTimeServerSettingsKey[] = "Software\\Pellorn\\DUR_OZU\\Remote Setup";
inline constexpr char kTimeServer1Value[] = "TimeServer1";
inline constexpr char kTimeServer2Value[] = "TimeServer2";
inline constexpr char kDefaultTimeServer1[] = "time.nist.gov";
inline constexpr char kDefaultTimeServer2[] = "time-a-g.nist.gov";
inline constexpr int kTimeProtocolPort = 37;
// How long the whole look-up may take.
inline constexpr int kTimeQueryLimitMs = 3000;

// Failures, as the page tells them apart; the time itself is 0 or above.
inline constexpr std::int64_t kTimeNoHost = -1;     // no server name resolves
inline constexpr std::int64_t kTimeNoSocket = -2;   // no socket
inline constexpr std::int64_t kTimeNoConnect = -3;  // refused, unreachable or not in time
inline constexpr std::int64_t kTimeShort = -4;      // fewer than 4 bytes before the close or the limit

struct TimeServerAddress {
    std::string host;
    int port = kTimeProtocolPort;
};
// "host" or "host:port"; false for an empty host, or a port that is not a number in 1..65535.
bool SetupParseTimeServer(std::string_view text, TimeServerAddress* out);

// The four bytes of the answer (seconds since 1900, most significant first) as seconds since 1970, in
// 32-bit arithmetic.
inline constexpr std::uint32_t kSeconds1900To1970 = 2208988800u;
constexpr std::uint32_t SetupTimeProtocolSeconds(const BYTE b[4]) {
    return ((static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
            (static_cast<std::uint32_t>(b[2]) << 8) | b[3]) -
           kSeconds1900To1970;
}

// The configured servers, defaults for those not set.
std::vector<std::string> SetupTimeServers();

// Blocking: the servers in turn until one answers, all within `limitMs` of real time (name look-ups
// excepted); the time or the failure of the last server tried.
std::int64_t SetupQueryTimeProtocol(const std::vector<std::string>& servers, int limitMs);

// Runs the look-up on a worker and posts `message` to hWnd with wParam = serial and lParam = the result.
// False when no worker could start.
bool SetupStartTimeQuery(HWND hWnd, UINT message, WPARAM serial, std::vector<std::string> servers,
                         int limitMs = kTimeQueryLimitMs);
// Workers still running (tests wait for none before they end).
int SetupTimeQueriesRunning();
