// Explicit byte-order reads and writes of wire and file formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bo {

// Works byte by byte, so p needs no alignment and the host's own order does not matter: bytes 12
// 34 (hex) give 0x1234.
inline std::uint16_t ReadBE16(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
// Each shifted byte is widened first; as a plain int, a top byte of 0x80 or more would overflow in
// the shift by 24.
inline std::uint32_t ReadBE32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}
// The first byte is the low one: 34 12 (hex) gives 0x1234.
inline std::uint16_t ReadLE16(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t ReadLE32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return b[0] | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}
// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
inline std::uint64_t ReadLE64(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return ReadLE32(b) | (std::uint64_t(ReadLE32(b + 4)) << 32);
}
// The high half comes first here, at p, and the low half at p + 4.
inline std::uint64_t ReadBE64(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (std::uint64_t(ReadBE32(b)) << 32) | ReadBE32(b + 4);
}

// The casts keep the low 8 bits, so 0x1234 is written as 12 34 (hex).
inline void WriteBE16(void* p, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v >> 8), b[1] = static_cast<std::uint8_t>(v);
}
inline void WriteBE32(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v >> 24), b[1] = static_cast<std::uint8_t>(v >> 16);
    b[2] = static_cast<std::uint8_t>(v >> 8), b[3] = static_cast<std::uint8_t>(v);
}
inline void WriteLE16(void* p, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v), b[1] = static_cast<std::uint8_t>(v >> 8);
}
// 0x12345678 is written as 78 56 34 12 (hex).
inline void WriteLE32(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v), b[1] = static_cast<std::uint8_t>(v >> 8);
    b[2] = static_cast<std::uint8_t>(v >> 16), b[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void WriteLE64(void* p, std::uint64_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    // The cast drops the upper 32 bits, which the next call writes.
    WriteLE32(b, static_cast<std::uint32_t>(v));
    WriteLE32(b + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void WriteBE64(void* p, std::uint64_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    WriteBE32(b, static_cast<std::uint32_t>(v >> 32));
    WriteBE32(b + 4, static_cast<std::uint32_t>(v));
}

// Host <-> network order of 16- and 32-bit values (the htonl family without the socket headers).
constexpr std::uint16_t Swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v << 8) | (v >> 8)); }
// For 0x12345678 the four terms are 0x78000000, 0x00560000, 0x00003400 and 0x12, which join to
// 0x78563412.
constexpr std::uint32_t Swap32(std::uint32_t v) {
    return (v << 24) | ((v << 8) & 0x00FF0000u) | ((v >> 8) & 0x0000FF00u) | (v >> 24);
}
// Uses macros predefined by GCC and Clang, so the order is settled at compile time.
constexpr bool kHostIsLittle = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
constexpr std::uint16_t HostToNet16(std::uint16_t v) { return kHostIsLittle ? Swap16(v) : v; }
constexpr std::uint32_t HostToNet32(std::uint32_t v) { return kHostIsLittle ? Swap32(v) : v; }
// Swapping twice restores the value, so one function serves both directions.
constexpr std::uint16_t NetToHost16(std::uint16_t v) { return HostToNet16(v); }
constexpr std::uint32_t NetToHost32(std::uint32_t v) { return HostToNet32(v); }

// A bounded reader over a byte range: a read past the end yields zeros and sets the error flag.
class ByteReader {
public:
    // The bytes are neither copied nor owned and must outlive the reader. Null data counts as size
    // 0, whatever size says.
    ByteReader(const void* data, std::size_t size)
        : m_p(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}

    std::size_t Pos() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    // Cannot wrap below zero, because every step that moves m_pos first checks it against m_size.
    std::size_t Remaining() const { return m_size - m_pos; }
    // Nothing clears the flag, so a caller can make a run of reads and check once at the end.
    bool Failed() const { return m_failed; }
    bool Skip(std::size_t n) {
        // Compares with what is left instead of adding n to m_pos, which could overflow for a huge
        // n.
        if (n > Remaining()) return Fail();
        m_pos += n;
        return true;
    }
    bool Seek(std::size_t pos) {
        // Seeking to m_size itself is allowed and leaves nothing to read.
        if (pos > m_size) return Fail();
        m_pos = pos;
        return true;
    }
    std::uint8_t U8() { return Need(1) ? m_p[m_pos++] : 0; }
    std::uint16_t BE16() { return Take(2, ReadBE16); }
    std::uint32_t BE32() { return Take(4, ReadBE32); }
    std::uint16_t LE16() { return Take(2, ReadLE16); }
    std::uint32_t LE32() { return Take(4, ReadLE32); }
    // All or nothing: on a short read out is zeroed and the position stays. A smaller read can
    // still succeed afterwards: with 3 bytes left LE32 yields 0, yet the next U8 returns a real
    // byte.
    bool Bytes(void* out, std::size_t n) {
        if (!Need(n)) {
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, m_p + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    // Returns false so that a check can fail and return in one statement.
    bool Fail() {
        m_failed = true;
        return false;
    }
    bool Need(std::size_t n) { return n <= Remaining() ? true : Fail(); }
    // n must be the width rd reads, since only n bytes are checked.
    template <typename T>
    T Take(std::size_t n, T (*rd)(const void*)) {
        if (!Need(n)) return 0;
        const T v = rd(m_p + m_pos);
        m_pos += n;
        return v;
    }

    const std::uint8_t* m_p;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// A bounded writer: a write past the end writes nothing and sets the error flag.
class ByteWriter {
public:
    // Null data gives a size of 0, so any write of a byte or more fails.
    ByteWriter(void* data, std::size_t size) : m_p(static_cast<std::uint8_t*>(data)), m_size(data ? size : 0) {}

    // Failed writes do not move the position, so this is the number of bytes written.
    std::size_t Pos() const { return m_pos; }
    bool Failed() const { return m_failed; }
    void U8(std::uint8_t v) {
        if (Need(1)) m_p[m_pos++] = v;
    }
    void BE16(std::uint16_t v) { Put(2, v, WriteBE16); }
    void BE32(std::uint32_t v) { Put(4, v, WriteBE32); }
    void LE16(std::uint16_t v) { Put(2, v, WriteLE16); }
    void LE32(std::uint32_t v) { Put(4, v, WriteLE32); }
    void Bytes(const void* src, std::size_t n) {
        if (!Need(n)) return;
        std::memcpy(m_p + m_pos, src, n);
        m_pos += n;
    }
    void Zeros(std::size_t n) {
        if (!Need(n)) return;
        std::memset(m_p + m_pos, 0, n);
        m_pos += n;
    }

private:
    // Like the reader's flag, m_failed stays set, though a later, smaller write may still fit and
    // go through.
    bool Need(std::size_t n) {
        if (n <= m_size - m_pos) return true;
        m_failed = true;
        return false;
    }
    // T is deduced from both v and wr, so the value must have exactly the writer's parameter type.
    template <typename T>
    void Put(std::size_t n, T v, void (*wr)(void*, T)) {
        if (!Need(n)) return;
        wr(m_p + m_pos, v);
        m_pos += n;
    }

    std::uint8_t* m_p;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

}  // namespace bo
