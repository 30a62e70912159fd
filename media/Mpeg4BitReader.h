// Bounded most-significant-bit-first reader over one frame's bytes. Bits past the end read as
// zeros, and consuming them sets the error flag, so no stream can make it read outside its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Mpeg4BitReader {
    const uint8_t* data = nullptr;
    size_t length = 0;  // bytes
    size_t pos = 0;     // bit position
    size_t limit = 0;   // length in bits
    int32_t error = 0;
    int16_t work[64] = {};       // working coefficient block
    int16_t saved[6][64] = {};   // quantised levels of the last macroblock (watermark input)
    uint16_t savedSize[6] = {};  // coded bytes per block

    void Reset(const uint8_t* d, size_t len) {
        data = d;
        length = len;
        limit = len * 8;
        pos = 0;
        error = 0;
    }

    // The 32 bits at the reader, zeros past the end.
    uint32_t Peek32() const {
        const size_t byte = pos >> 3;
        const unsigned shift = pos & 7;
        if (byte + 8 <= length) {
            uint64_t v;
            std::memcpy(&v, data + byte, 8);
            v = __builtin_bswap64(v);
            return static_cast<uint32_t>((v << shift) >> 32);
        }
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i) v = (v << 8) | (byte + i < length ? data[byte + i] : 0u);
        return static_cast<uint32_t>((v << shift) >> 32);
    }
    // The 64 bits at bit position p of d (n bytes), zeros past the end; at least 57 of them are the
    // stream's when p is inside it.
    static uint64_t Peek64At(const uint8_t* d, size_t n, size_t p) {
        const size_t byte = p >> 3;
        uint64_t v;
        if (byte + 8 <= n) {
            std::memcpy(&v, d + byte, 8);
            v = __builtin_bswap64(v);
        } else {
            v = 0;
            for (size_t i = 0; i < 8; ++i) v = (v << 8) | (byte + i < n ? d[byte + i] : 0u);
        }
        return v << (p & 7);
    }
    // n from 0 to 32 (a JPEG magnitude category of 0 reads no bits).
    uint32_t Show(int n) const { return n <= 0 ? 0 : Peek32() >> (32 - n); }
    void Skip(int n) {
        pos += static_cast<size_t>(n);
        if (pos > limit) {
            error = 1;
            pos = limit;
        }
    }
    uint32_t Read(int n) {
        const uint32_t v = Show(n);
        Skip(n);
        return v;
    }
    uint32_t Read1() { return Read(1); }
    bool Aligned() const { return (pos & 7) == 0; }
    void Align() {
        if (pos & 7) Skip(8 - static_cast<int>(pos & 7));
    }
    size_t BitsLeft() const { return limit - pos; }
    size_t BytePos() const { return pos >> 3; }
};
