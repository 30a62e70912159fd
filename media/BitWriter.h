// MSB-first bit writer over a fixed 128-byte buffer of 32-bit words: the filling word is kept in host
// order and turned big-endian when full, so the buffer reads as a plain byte stream.
#pragma once

#include <cstdint>

class CBitWriter {
public:
    static constexpr int kBufferBytes = 128;

    CBitWriter();
    virtual ~CBitWriter();
    CBitWriter(const CBitWriter&) = delete;
    CBitWriter& operator=(const CBitWriter&) = delete;

    void Reset();
    // Appends the low count (1-32) bits of value, which must fit in them (it is not masked).
    void PutBits(int count, uint32_t value);
    // Moves on by count bits; the bits passed over keep their value.
    void Advance(int count);
    // rbsp_trailing_bits: a 1 bit, then 0 bits up to the next byte boundary.
    void PutTrailingBits();
    // Copies the whole bytes written so far to out (at least kBufferBytes long); returns their number,
    // also stored in *outLength. The writer carries on where it was.
    int Flush(uint8_t* out, int* outLength) const;

private:
    static constexpr int kWords = kBufferBytes / 4;

    uint32_t* m_pBuffer;
    uint32_t* m_pBegin;
    uint32_t* m_pCurrent;
    int m_nBitCount = 0;
};
