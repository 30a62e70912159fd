// Watermark check of decoded coefficients: in each group of five macroblocks the lowest bits of
// chosen quantised levels must equal the bits of an HMAC-MD5 digest of the group before.
#pragma once

#include <cstdint>

constexpr int kWatermarkGroupBytes = 1920;
constexpr int kWatermarkGroupBits = 130;
constexpr uint8_t kWatermarkNoBit = 'X';

struct WatermarkCheckState {
    int16_t working[64] = {};
    uint8_t marks[64] = {};
    int32_t selected = 0;
    uint8_t collected[kWatermarkGroupBits] = {};
    int32_t collectedCount = 0;
    uint8_t group[kWatermarkGroupBytes] = {};
    int32_t groupLength = 0;
    uint8_t expected[kWatermarkGroupBits] = {};
    uint32_t history = 0;  // busy macroblocks, last ten
    int32_t latch = 0;

    WatermarkCheckState() {
        for (auto& c : collected) c = kWatermarkNoBit;
    }
};

// Candidate counts per density level (luma, chroma) and the candidate lists (raster positions).
extern const int kWatermarkLumaCount[5];
extern const int kWatermarkChromaCount[5];
extern const uint8_t kWatermarkLumaCandidates[16];
extern const uint8_t kWatermarkChromaCandidates[8];

// HMAC-MD5 over message with the 64-byte key block of 48 zero bytes and the low bytes of the 16 key
// words in order.
void HmacMd5(const uint32_t key[16], const uint8_t* message, int length, uint8_t digest[16]);

// One macroblock: column is the macroblock's own column (groups start at multiples of five);
// blocks are the four luma and the Cb and Cr levels at raster positions, sizes their coded bytes.
void CheckWatermarkMacroblock(WatermarkCheckState& s, int density, const uint32_t key[16], int early,
                              int macroblockNumber, int column, const int16_t blocks[6][64],
                              const uint16_t sizes[6], int32_t* failure, int32_t* failureMacroblock);
