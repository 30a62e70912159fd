/*
 * Looks up the internet time without blocking the caller. SetupStartTimeQuery launches a detached
 * worker, which runs SetupQueryTimeProtocol over the servers in order and posts the seconds or a
 * negative failure code to the window. One steady-clock deadline is shared by all servers, so a
 * slow first server leaves less time for the second. A count of running workers links the start,
 * the worker and an exit handler that waits for the count to reach zero.
 */
#include "setup/display_system/SetupTimeQuery.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/base/DebugTrace.h"
#include "platform/net/Socket.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Wnd.h"

namespace {

std::atomic<int> g_timeQueriesRunning{0};

using TimeClock = std::chrono::steady_clock;

int TimeLeftMs(TimeClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TimeClock::now()).count();
    // Clamped at 0, which the callers read as time used up.
    return left > 0 ? static_cast<int>(left) : 0;
}

// One server: connect, then read until four bytes are in, the peer closes or the time is up.
std::int64_t QueryOneTimeServer(const TimeServerAddress& a, TimeClock::time_point deadline) {
    std::uint32_t addr = 0;
    if (!SockResolveIPv4(a.host, &addr)) return kTimeNoHost;
    const SOCKET s = SockCreateTcp();
    if (s == INVALID_SOCKET) return kTimeNoSocket;
    // Measured after the name look-up, which the deadline cannot interrupt, so a slow look-up can
    // leave nothing for the connect.
    const int left = TimeLeftMs(deadline);
    if (left <= 0 || SockConnect(s, addr, a.port, left) != 0) {
        closesocket(s);
        return kTimeNoConnect;
    }
    BYTE b[4];
    int got = 0;
    // TCP may deliver the four bytes in pieces; asking for 4 - got keeps the buffer from
    // overrunning, and the wait shrinks on each pass.
    while (got < 4) {
        const int wait = TimeLeftMs(deadline);
        if (wait <= 0) break;
        const long ev = SockWaitEvents(s, FD_READ | FD_CLOSE, wait);
        if (ev <= 0) break;
        const int n = SockRecv(s, b + got, 4 - got);
        if (n <= 0) break;  // closed, or broken
        got += n;
    }
    closesocket(s);
    if (got < 4) return kTimeShort;
    // The unsigned 32-bit result widens to a non-negative value, so it cannot be mistaken for a
    // failure code.
    return SetupTimeProtocolSeconds(b);
}

// At exit, a worker still waiting for a server is given the rest of its time limit, so that it does not
// post into a window layer that is being torn down.
void WaitForTimeQueriesAtExit() {
    const TimeClock::time_point until =
        TimeClock::now() + std::chrono::milliseconds(kTimeQueryLimitMs + 1000);
    // Gives up after 4000 ms (3000 + 1000), since a name look-up may outlast the limit.
    while (g_timeQueriesRunning.load() > 0 && TimeClock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

bool SetupParseTimeServer(std::string_view text, TimeServerAddress* out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    TimeServerAddress a;
    // Splits at the last colon; an earlier one stays in the host and is refused below, so a bare
    // IPv6 address fails.
    const std::size_t colon = text.rfind(':');
    std::string_view host = text;
    if (colon != std::string_view::npos) {
        host = text.substr(0, colon);
        const std::string_view port = text.substr(colon + 1);
        // Five digits at most keep p within int: 70000 gets through the loop and fails the range
        // check.
        if (port.empty() || port.size() > 5) return false;
        int p = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return false;
        a.port = p;
    }
    if (host.empty() || host.find(':') != std::string_view::npos) return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) return false;
    a.host = std::string(host);
    if (out) *out = a;
    return true;
}

std::vector<std::string> SetupTimeServers() {
    std::vector<std::string> out = {kDefaultTimeServer1, kDefaultTimeServer2};
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, kTimeServerSettingsKey) != ERROR_SUCCESS) return out;
    const char* names[2] = {kTimeServer1Value, kTimeServer2Value};
    for (int i = 0; i < 2; ++i) {
        CString v;
        // Each value replaces its own default; a missing or empty one leaves that default in
        // place.
        if (key.QueryStringValue(names[i], v, 512) == ERROR_SUCCESS && !v.IsEmpty())
            out[static_cast<std::size_t>(i)] = v.c_str();
    }
    return out;
}

std::int64_t SetupQueryTimeProtocol(const std::vector<std::string>& servers, int limitMs) {
    const TimeClock::time_point deadline = TimeClock::now() + std::chrono::milliseconds(limitMs);
    std::int64_t result = kTimeNoHost;
    for (const std::string& text : servers) {
        TimeServerAddress a;
        // An entry that does not parse is skipped and leaves the previous server's failure as the
        // result.
        if (!SetupParseTimeServer(text, &a)) continue;
        if (TimeLeftMs(deadline) <= 0) break;
        result = QueryOneTimeServer(a, deadline);
        if (result >= 0) return result;
    }
    return result;
}

bool SetupStartTimeQuery(HWND hWnd, UINT message, WPARAM serial, std::vector<std::string> servers,
                         int limitMs) {
    static const bool waitAtExit = std::atexit(WaitForTimeQueriesAtExit) == 0;
    (void)waitAtExit;
    // Counted before the thread exists, so the exit wait cannot miss a worker that is just
    // starting; the catch takes it back.
    ++g_timeQueriesRunning;
    try {
        std::thread([hWnd, message, serial, servers = std::move(servers), limitMs] {
            const std::int64_t r = SetupQueryTimeProtocol(servers, limitMs);
            // A page that has gone takes nothing; its handle no longer names a window.
            PostMessage(hWnd, message, serial, static_cast<LPARAM>(r));
            // Lowered only after the post, so the exit wait covers the post as well.
            --g_timeQueriesRunning;
        }).detach();
    } catch (...) {
        --g_timeQueriesRunning;
        DebugTrace("time query: no worker\n");
        return false;
    }
    return true;
}

int SetupTimeQueriesRunning() {
    return g_timeQueriesRunning.load();
}
