// Variable-length code tables of the MPEG-4 Part 2 macroblock layer, as direct look-up tables.
#pragma once

#include <cstdint>

#include "media/Mpeg4BitReader.h"

struct Mpeg4VlcEntry {
    int16_t value;  // decoded value
    uint8_t len;    // code length, 0 for a code absent from the table
    uint8_t pad;
};

// One run-level event of the TCOEF tables.
struct Mpeg4TcoefEntry {
    uint8_t len;  // 0: invalid, else code length (sign bit excluded)
    uint8_t last;
    uint8_t run;
    uint8_t level;  // 0 marks the escape code
};

struct Mpeg4VlcTables {
    Mpeg4VlcEntry mcbpcIntra[512];  // 9 bits; value mb_type | cbpc << 4, -2 stuffing
    Mpeg4VlcEntry mcbpcInter[512];  // 9 bits
    Mpeg4VlcEntry cbpy[64];         // 6 bits, intra sense
    Mpeg4VlcEntry dcLum[4096];      // 12 bits: dct_dc_size
    Mpeg4VlcEntry dcChrom[4096];
    Mpeg4VlcEntry mv[4096];          // 12 bits: |motion_code| (sign follows)
    // The first 8 bits of dcLum, dcChrom and mv, kMpeg4VlcLong where the code is longer: the frequent
    // codes are looked up in a few cache lines.
    Mpeg4VlcEntry dcLumShort[256], dcChromShort[256], mvShort[256];
    Mpeg4TcoefEntry tcoef[2][4096];  // [0] inter, [1] intra; 12 bits
    // The same by the first 9 bits, which decide the frequent codes; kMpeg4TcoefLong where the code is
    // longer. It keeps most look-ups in a few cache lines.
    Mpeg4TcoefEntry tcoefShort[2][512];
    uint8_t lmax[2][2][64];          // [intra][last][run]
    uint8_t rmax[2][2][32];          // [intra][last][level]
};

constexpr int kMpeg4TcoefShortBits = 9;
constexpr uint8_t kMpeg4TcoefLong = 0xFF;

// Built once, shared read-only by every decoder instance.
const Mpeg4VlcTables& Mpeg4GetVlcTables();

constexpr int16_t kMpeg4McbpcStuffing = -2;

// Decodes one code of a direct table; a code absent from the table sets the reader's error flag
// and yields -1.
template <int Bits>
inline int Mpeg4ReadVlc(Mpeg4BitReader& br, const Mpeg4VlcEntry* table) {
    const Mpeg4VlcEntry& e = table[br.Show(Bits)];
    if (e.len == 0) {
        br.error = 1;
        return -1;
    }
    br.Skip(e.len);
    return e.value;
}

constexpr uint8_t kMpeg4VlcLong = 0xFF;

// As Mpeg4ReadVlc<12>, with the 8-bit table first.
inline int Mpeg4ReadVlc12(Mpeg4BitReader& br, const Mpeg4VlcEntry* shortTable, const Mpeg4VlcEntry* table) {
    const uint32_t bits = br.Peek32();
    Mpeg4VlcEntry e = shortTable[bits >> 24];
    if (e.len == kMpeg4VlcLong) e = table[bits >> 20];
    if (e.len == 0) {
        br.error = 1;
        return -1;
    }
    br.Skip(e.len);
    return e.value;
}

// Standard scan orders and default matrices (raster positions).
extern const uint8_t kMpeg4Zigzag[64];
extern const uint8_t kMpeg4AltHorizontal[64];
extern const uint8_t kMpeg4AltVertical[64];
extern const uint8_t kMpeg4DefaultIntraMatrix[64];
extern const uint8_t kMpeg4DefaultInterMatrix[64];
