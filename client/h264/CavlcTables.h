#pragma once
// CAVLC code tables of ITU-T H.264 (coeff_token, total_zeros, run_before) as
// code strings, and the multi-level lookup tables the parser reads them with.
#include <cstdint>
#include <vector>

#include "client/h264/H264BitReader.h"

namespace cavlc {

// coeff_token by table (0: 0<=nC<2, 1: 2<=nC<4, 2: 4<=nC<8, 3: nC>=8,
// 4: chroma DC), TotalCoeff and TrailingOnes; nullptr where no code exists.
const char* CoeffTokenCode(int table, int totalCoeff, int trailingOnes);
// total_zeros for 4x4 blocks (tzVlcIndex 1-15) and chroma DC (chromaDc, 1-3).
const char* TotalZerosCode(bool chromaDc, int tzVlcIndex, int totalZeros);
int TotalZerosCount(bool chromaDc, int tzVlcIndex);
// run_before for zerosLeft 1-6 and above 6 (zerosLeft clamped to 7).
const char* RunBeforeCode(int zerosLeft, int runBefore);
int RunBeforeCount(int zerosLeft);
// Level magnitude above which suffixLength grows, by suffixLength.
constexpr int kLevelGrow[7] = {0, 3, 6, 12, 24, 48, 1 << 30};

}  // namespace cavlc

// Lookup table built from (code, symbol) pairs, read with one probe: the
// count of leading zeros (capped at the longest code) and the few bits after
// the first one select the entry. Every CAVLC table has at most 16 bits per
// code and at most 5 bits after its leading zeros.
class VlcTable {
public:
    struct Entry {
        uint8_t symbol = 0;
        uint8_t len = 0;  // 0: no code
    };
    static constexpr int kMaxLen = 16;
    static constexpr int kMaxSuffixBits = 5;
    void Add(const char* code, int symbol);
    // False when a code does not fit the probe.
    bool Build();
    bool Built() const { return m_built; }
    void Clear() {
        m_codes.clear();
        m_built = false;
    }
    // Symbol, or -1 (and the reader's error flag) for a code not in the table.
    int Read(H264BitReader& br) const {
        const Entry e = Probe(br.Peek32());
        if (e.len == 0) {
            br.error = true;
            return -1;
        }
        br.Skip(e.len);
        return e.symbol;
    }

    // Entry for the next 32 bits w; len 0 when no code matches.
    Entry Probe(uint32_t w) const {
        const int lz = __builtin_clz(w | m_stop);
        return m_table[(lz << m_suffixBits) | ((w << lz << 1) >> (32 - m_suffixBits))];
    }

private:
    struct Code {
        uint32_t bits;
        int len;
        int symbol;
    };
    std::vector<Code> m_codes;
    uint32_t m_stop = 1;
    int m_suffixBits = 1;
    bool m_built = false;
    Entry m_table[(kMaxLen + 1) << kMaxSuffixBits];
};

// The instance's CAVLC tables (built once when a parser instance opens).
struct CavlcTables {
    VlcTable coeffToken[5];  // symbol: totalCoeff * 4 + trailingOnes
    VlcTable totalZeros[16];
    VlcTable totalZerosChromaDc[4];
    VlcTable runBefore[8];
    // run_before for zerosLeft 1-6 by the next 3 bits.
    VlcTable::Entry runBefore3[7][8];
    // Short codes by the next kFastBits bits: coeff_token by table, total_zeros
    // by tzVlcIndex (16-19: chroma DC 0-3). len 0: longer code, use the probe.
    static constexpr int kFastBits = 8;
    VlcTable::Entry coeffTokenFast[5][1 << kFastBits];
    VlcTable::Entry totalZerosFast[20][1 << kFastBits];
    // Up to 3 level codes within the next kFastBits bits, by [the first is
    // the level after fewer than 3 trailing ones][suffixLength]: bits 0-1 the
    // count n (0: the next code is longer), then for each k = 1..n 7 bits from
    // bit 2 + 7 (k - 1): the bits consumed by the first k levels (4 bits) and
    // the suffixLength after them (3 bits).
    uint32_t levelsFast[2][7][1 << kFastBits];
    // Up to 3 run_before codes within the next kFastBits bits by zerosLeft,
    // stopping when no zeros are left: bits 0-1 the count n (0: the next code
    // is longer), then for each k = 1..n 8 bits from bit 2 + 8 (k - 1): the
    // bits consumed by the first k runs (4 bits) and zerosLeft after them.
    uint32_t runsFast[16][1 << kFastBits];
    bool built = false;
};
void InitCavlcTables(CavlcTables* t);
void FreeCavlcTables(CavlcTables* t);
