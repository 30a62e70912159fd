// Where a receive handler reads its message's payload from: the connection's socket in the program,
// a byte string in a unit test. A handler reads exactly the payload the header announces, so the
// next message stays in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/Types.h"
#include "platform/net/Socket.h"
#include "records/ProtocolHeader.h"

class PayloadSource {
public:
    virtual ~PayloadSource() = default;
    // Exactly `n` bytes into `dst`; false when they cannot be had.
    virtual bool Read(void* dst, int n) = 0;
    // Reads and drops `n` bytes.
    virtual bool Drain(int n) = 0;
    // Up to `n` bytes into `dst` that can be had without waiting (0 when none); -1 when the source
    // has failed or ended.
    virtual int ReadNow(void* dst, int n) = 0;
};

// The payload as it arrives on a socket (RecvExact and DrainPayload).
class SocketPayload final : public PayloadSource {
public:
    explicit SocketPayload(SOCKET s) : m_s(s) {}
    bool Read(void* dst, int n) override;
    bool Drain(int n) override;
    int ReadNow(void* dst, int n) override;

private:
    SOCKET m_s;
};

// A payload held in memory; reading past its end fails, as a closed socket does.
class BytePayload final : public PayloadSource {
public:
    BytePayload(const void* data, std::size_t size) : m_p(static_cast<const BYTE*>(data)), m_size(size) {}
    explicit BytePayload(const std::vector<BYTE>& b) : BytePayload(b.data(), b.size()) {}
    bool Read(void* dst, int n) override;
    bool Drain(int n) override;
    int ReadNow(void* dst, int n) override;
    std::size_t Left() const { return m_size - m_pos; }

private:
    const BYTE* m_p;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// At most `dstSize` bytes of the payload into `dst`, the rest read past.
bool ReadPayloadInto(PayloadSource& in, const ProtocolHeader& h, void* dst, int dstSize);

// The payload's first 32-bit word from network order (RecvResultCode's contract).
int ReadResultCode(PayloadSource& in, const ProtocolHeader& h, const char* traceLabel);
