#pragma once
// Bounded MSB-first bit reader over an unescaped RBSP. The buffer must hold at
// least 8 readable bytes past the payload (the parser pads its copies), so a
// 64-bit window never leaves it; reading past the payload sets the error flag.
#include <cstdint>
#include <cstring>

struct H264BitReader {
    const uint8_t* data = nullptr;
    uint32_t sizeBits = 0;  // payload bits without the stop bit
    uint32_t pos = 0;
    bool error = false;

    void Init(const uint8_t* d, uint32_t bits) {
        data = d;
        sizeBits = bits;
        pos = 0;
        error = false;
    }
    uint32_t BitsLeft() const { return pos < sizeBits ? sizeBits - pos : 0; }
    bool AtEnd() const { return pos >= sizeBits; }

    // Next 32 bits without consuming them (zeros past the payload).
    uint32_t Peek32() const {
        // Skip() keeps pos at most one past the payload, inside the padding.
        uint64_t w;
        std::memcpy(&w, data + (pos >> 3), sizeof(w));
        w = __builtin_bswap64(w);
        return static_cast<uint32_t>((w << (pos & 7)) >> 32);
    }
    uint32_t Peek(int n) const { return n ? Peek32() >> (32 - n) : 0; }
    void Skip(uint32_t n) {
        pos += n;
        if (pos > sizeBits) {
            error = true;
            pos = sizeBits + 1;  // stays inside the padded window
        }
    }
    // n from 0 to 32.
    uint32_t Read(int n) {
        if (n == 0) return 0;
        uint32_t v = n == 32 ? Peek32() : Peek32() >> (32 - n);
        Skip(static_cast<uint32_t>(n));
        return error ? 0 : v;
    }
    uint32_t Read1() { return Read(1); }

    // ue(v); a prefix of 32 or more zeros is an error.
    uint32_t ReadUe() {
        uint32_t w = Peek32();
        if (w == 0) {
            error = true;
            return 0;
        }
        int lz = __builtin_clz(w);
        if (lz < 16) {
            Skip(static_cast<uint32_t>(2 * lz + 1));
            return error ? 0 : (w >> (31 - 2 * lz)) - 1;
        }
        Skip(static_cast<uint32_t>(lz));
        uint64_t v = Read(lz + 1);
        return error ? 0 : static_cast<uint32_t>(v - 1);
    }
    // An ue(v) or se(v) whose value is not needed.
    void SkipUe() {
        const uint32_t w = Peek32();
        if (w >> 16) {
            Skip(static_cast<uint32_t>(2 * __builtin_clz(w) + 1));
            return;
        }
        ReadUe();
    }
    int32_t ReadSe() {
        uint32_t k = ReadUe();
        int64_t v = (k & 1) ? (int64_t(k) + 1) / 2 : -(int64_t(k) / 2);
        return static_cast<int32_t>(v);
    }
    // te(v) for a range of n values.
    uint32_t ReadTe(int range) {
        if (range <= 1) return 0;
        if (range == 2) return Read1() ^ 1u;
        return ReadUe();
    }
    void AlignByte() {
        uint32_t r = pos & 7;
        if (r) Skip(8 - r);
    }
};
