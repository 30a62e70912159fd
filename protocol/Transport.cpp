#include "protocol/Transport.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"

CCriticalSection& GlobalSendLock() {
    static CCriticalSection lock;
    return lock;
}

namespace {

// Sockets whose message is going out now (under the global send lock): a second message for one of
// them waits until the first is out whole.
std::set<SOCKET>& SocketsSending() {
    static std::set<SOCKET> s;
    return s;
}

// Hands `length` bytes to the socket. With `lockEachWrite` every write is made under the global send
// lock and the wait for room outside it, so a peer that takes nothing holds up only its own messages.
bool SendLoop(SOCKET s, const std::uint8_t* p, int length, bool lockEachWrite) {
    int left = length;
    LARGE_INTEGER freq, lastProgress, now;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&lastProgress);
    while (left > 0) {
        int n, err = 0;
        if (lockEachWrite) {
            CCsGuard guard(GlobalSendLock());
            n = SockSend(s, p, left);
            if (n == SOCKET_ERROR) err = WSAGetLastError();
        } else {
            n = SockSend(s, p, left);
            if (n == SOCKET_ERROR) err = WSAGetLastError();
        }
        if (n > 0) {
            p += n;
            left -= n;
            QueryPerformanceCounter(&lastProgress);
            continue;
        }
        if (n == SOCKET_ERROR && err != WSAEWOULDBLOCK) return false;
        QueryPerformanceCounter(&now);
        if ((now.QuadPart - lastProgress.QuadPart) / (freq.QuadPart / 1000) >= kSendStallLimitMs) {
            DebugTrace("SendAll... peer takes nothing, %d bytes dropped\n", left);
            return false;
        }
        // Wait at most 1 ms for room; the socket's readiness ends the wait early.
        if (SockWaitEvents(s, FD_WRITE, 1) == SOCKET_ERROR) return false;
    }
    return true;
}

}  // namespace

bool SendPacket(SOCKET s, ProtocolHeader& header, const void* payload, int length) {
    if (length < 0 || (length > 0 && !payload)) {
        DebugTrace("SendPacket... bad payload %d\n", length);
        return false;
    }
    std::vector<std::uint8_t> buf(ProtocolHeader::kSize + static_cast<std::size_t>(length), 0);
    header.ToWire(buf.data());
    header.SwapNetworkOrder();
    if (length > 0)
        std::memcpy(buf.data() + ProtocolHeader::kSize, payload, static_cast<std::size_t>(length));
    // The socket is claimed for the whole message, so no other message of its connection lands inside
    // this one; other connections' messages go on meanwhile.
    for (;;) {
        {
            CCsGuard guard(GlobalSendLock());
            if (SocketsSending().insert(s).second) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const bool sent = SendLoop(s, buf.data(), static_cast<int>(buf.size()), true);
    {
        CCsGuard guard(GlobalSendLock());
        SocketsSending().erase(s);
    }
    // A login's copy holds the password: no copy goes back to the heap unwiped.
    sodium_memzero(buf.data(), buf.size());
    return sent;
}

bool SendWouldWait(SOCKET s) {
    if (s == INVALID_SOCKET) return false;
    {
        CCsGuard guard(GlobalSendLock());
        if (SocketsSending().count(s)) return true;
    }
    const long ev = SockWaitEvents(s, FD_WRITE, 0);
    return ev != SOCKET_ERROR && !(ev & (FD_WRITE | FD_CLOSE));
}

bool SendAll(SOCKET s, const void* data, int length) {
    if (length < 0 || (length > 0 && !data)) return false;
    return SendLoop(s, static_cast<const std::uint8_t*>(data), length, false);
}

bool RecvExact(SOCKET s, void* buffer, int n) {
    if (n <= 0) return n == 0;
    if (!buffer) return false;
    auto* p = static_cast<std::uint8_t*>(buffer);
    constexpr std::int64_t kLimitNs = static_cast<std::int64_t>(kRecvExactLimitSeconds * 1e9);
    // The limit is counted from the first time the bytes are not there yet: bytes that are read at
    // once take no time worth counting, and the clock is not read for them.
    std::int64_t deadline = -1;
    int got = 0;
    while (got < n) {
        const int r = SockRecv(s, p + got, n - got);
        if (r > 0) {
            got += r;
            continue;
        }
        // The peer closed its end: no more bytes can come, so waiting out the limit gains nothing.
        if (r == 0) return false;
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        const std::int64_t now = CClock::NowNs();
        if (deadline < 0) deadline = now + kLimitNs;
        if (now >= deadline) return false;
        // The wait ends when bytes arrive or the peer goes. On the real clock it may last until the
        // limit; a driven clock can reach the limit while the socket stays silent, so then the clock
        // is looked at again every millisecond.
        const std::int64_t leftMs = (deadline - now + 999999) / 1000000;
        const int waitMs = CClock::Mode() == ClockMode::Real
                               ? static_cast<int>(std::min<std::int64_t>(leftMs, 1 << 30))
                               : 1;
        if (SockWaitEvents(s, FD_READ, waitMs) == SOCKET_ERROR) return false;
    }
    return true;
}

bool DrainPayload(SOCKET s, int n) {
    std::uint8_t chunk[4096];
    while (n > 0) {
        const int k = n < static_cast<int>(sizeof chunk) ? n : static_cast<int>(sizeof chunk);
        if (!RecvExact(s, chunk, k)) return false;
        n -= k;
    }
    return true;
}

static int ReadResult(SOCKET s, const ProtocolHeader& header, BYTE* destination) {
    const int n = header.PayloadSize();
    if (n == 0) return kResultNoPayload;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(n < 4 ? 4 : n), 0);
    if (!RecvExact(s, buf.data(), n)) return kResultUnreadable;
    const int result = static_cast<int>(bo::ReadBE32(buf.data()));
    if (n == 12 && destination) std::memcpy(destination, buf.data() + 4, 8);
    return result;
}

int RecvResultCode(SOCKET s, const ProtocolHeader& header, BYTE* destination) {
    return ReadResult(s, header, destination);
}

int RecvResultCode(SOCKET s, const ProtocolHeader& header, const char* traceLabel) {
    const int r = ReadResult(s, header, nullptr);
    DebugTrace("%s... %d\n", traceLabel ? traceLabel : "RecvResultCode", r);
    return r;
}

void CopyBytes(void* dst, const void* src, std::size_t n) {
    if (n == 0 || !dst || !src) return;
    auto* d = static_cast<std::uint8_t*>(dst);
    const auto* s = static_cast<const std::uint8_t*>(src);
    const std::size_t words = n / 4;
    std::memcpy(d, s, words * 4);
    for (std::size_t i = words * 4; i < n; ++i) d[i] = s[i];
}

bool SendCommand(SOCKET s, int code, const void* payload, int length) {
    ProtocolHeader h = ProtocolHeader::Make(code, length);
    const bool ok = SendPacket(s, h, payload, length);
    Sleep(kSendCommandPauseMs);
    return ok;
}
