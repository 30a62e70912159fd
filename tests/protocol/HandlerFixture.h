// Messages written byte by byte for the receive handlers, and a feed that proves the stream is still in
// step behind them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/PayloadSource.h"

namespace handlertest {

using Bytes = std::vector<BYTE>;

// The 16-byte header as it travels: code in word 0 (shifted by 7), size and last flag in word 1, with
// whatever else the message puts in word 1 (speed and channel bits).
inline Bytes Header(int code, int size, bool last, DWORD word1Bits = 0) {
    const DWORD w0 = static_cast<DWORD>(code) << 7;
    const DWORD w1 = static_cast<DWORD>(size) | (last ? 0x40000000u : 0u) | word1Bits;
    return {BYTE(w0 >> 24),
            BYTE(w0 >> 16),
            BYTE(w0 >> 8),
            BYTE(w0),
            BYTE(w1 >> 24),
            BYTE(w1 >> 16),
            BYTE(w1 >> 8),
            BYTE(w1),
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0};
}

inline Bytes Msg(int code, const Bytes& payload, bool last = true) {
    Bytes out = Header(code, static_cast<int>(payload.size()), last);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes Pattern(std::size_t n, BYTE seed, int step = 7) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + i * step);
    return b;
}

// A big-endian word.
inline Bytes Be(DWORD v) {
    return {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
}

// Words in this machine's order, as the connection keeps converted headers.
inline Bytes HostWords(std::initializer_list<DWORD> ws) {
    Bytes out;
    for (DWORD w : ws) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&w);
        out.insert(out.end(), p, p + 4);
    }
    return out;
}

inline Bytes HostHeader(const Bytes& wire) {
    const ProtocolHeader h = ProtocolHeader::FromWire(wire.data());
    const BYTE* p = reinterpret_cast<const BYTE*>(h.w);
    return Bytes(p, p + 16);
}

// Runs every message of `stream`; a trailing REC_STATUS_ON proves the stream is still in step.
inline void Feed(CDvrConnection& c, const Bytes& stream) {
    Bytes all = stream;
    const Bytes probe = Msg(cmd::REC_STATUS_ON, {});
    all.insert(all.end(), probe.begin(), probe.end());
    c.m_bRecording = 0;
    BytePayload in(all);
    while (in.Left()) {
        BYTE raw[ProtocolHeader::kSize];
        ASSERT_TRUE(in.Read(raw, sizeof raw));
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        ASSERT_TRUE(c.Dispatch(h, in)) << "code " << h.Command();
    }
    EXPECT_EQ(c.m_bRecording.load(), 1) << "the message behind was not read in step";
}

}  // namespace handlertest
