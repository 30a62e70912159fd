// Writes an H.264 sequence and picture parameter set (Annex B, each behind a 4-byte start code) for a
// Baseline stream of the given picture size, for decoders fed pictures without their own.
#pragma once

#include <cstdint>

class CBitWriter;

class CH264HeaderWriter {
public:
    CH264HeaderWriter();
    virtual ~CH264HeaderWriter();
    CH264HeaderWriter(const CH264HeaderWriter&) = delete;
    CH264HeaderWriter& operator=(const CH264HeaderWriter&) = delete;

    // Writes SPS and PPS to out (32 bytes are enough for every picture size in use) and returns
    // their length, also stored in *outLength. Sizes are taken in whole macroblocks, rounded down.
    int Build(int width, int height, uint8_t* out, int* outLength);

    void WriteSps(int width, int height);
    void WritePps();
    void WriteUe(uint32_t value);
    void WriteSe(int32_t value);

    static void UeCode(uint32_t value, int* bitCount, uint32_t* code);
    static void SeCode(int32_t value, int* bitCount, uint32_t* code);

private:
    CBitWriter* m_pBits;
};
