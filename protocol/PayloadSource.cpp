/*
 * Gives receive handlers one way to take a payload, from a socket or from bytes in memory, with
 * two helpers built on it. A payload left partly unread would put the next message out of step, so
 * ReadPayloadInto drains what does not fit its destination.
 */
#include "protocol/PayloadSource.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "protocol/Transport.h"

bool SocketPayload::Read(void* dst, int n) {
    return RecvExact(m_s, dst, n);
}

bool SocketPayload::Drain(int n) {
    return DrainPayload(m_s, n);
}

int SocketPayload::ReadNow(void* dst, int n) {
    if (n <= 0) return 0;
    const int r = SockRecvNow(m_s, dst, n);
    if (r > 0) return r;
    // Only a would-block error means nothing has come yet; a 0, which recv gives on a closed
    // connection, ends in -1.
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return -1;
}

bool BytePayload::Read(void* dst, int n) {
    if (n < 0 || static_cast<std::size_t>(n) > Left()) return false;
    if (n > 0) std::memcpy(dst, m_p + m_pos, static_cast<std::size_t>(n));
    m_pos += static_cast<std::size_t>(n);
    return true;
}

int BytePayload::ReadNow(void* dst, int n) {
    if (n <= 0) return 0;
    // An empty source has ended, so a polling caller gets -1 here and not 0.
    if (Left() == 0) return -1;
    const int take = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), Left()));
    std::memcpy(dst, m_p + m_pos, static_cast<std::size_t>(take));
    m_pos += static_cast<std::size_t>(take);
    return take;
}

bool BytePayload::Drain(int n) {
    if (n < 0 || static_cast<std::size_t>(n) > Left()) return false;
    m_pos += static_cast<std::size_t>(n);
    return true;
}

bool ReadPayloadInto(PayloadSource& in, const ProtocolHeader& h, void* dst, int dstSize) {
    const int n = h.PayloadSize();
    const int take = std::min(n, dstSize);
    if (take > 0 && !in.Read(dst, take)) return false;
    return n <= take || in.Drain(n - take);
}

int ReadResultCode(PayloadSource& in, const ProtocolHeader& h, const char* traceLabel) {
    const int n = h.PayloadSize();
    int r = kResultNoPayload;
    if (n != 0) {
        // Zero padding to 4 bytes lets a short payload be read as a word: the single byte 05 gives
        // 0x05000000.
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(n < 4 ? 4 : n), 0);
        r = in.Read(buf.data(), n) ? static_cast<int>(bo::ReadBE32(buf.data())) : kResultUnreadable;
    }
    DebugTrace("%s... %d\n", traceLabel ? traceLabel : "RecvResultCode", r);
    return r;
}
