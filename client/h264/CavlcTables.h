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

}  // namespace cavlc

// Lookup table built from (code, symbol) pairs: the first level is indexed by
// the next `bits` bits, longer codes continue in sub-tables.
class VlcTable {
public:
    struct Entry {
        int16_t value = 0;  // symbol, or sub-table start
        int8_t len = 0;     // code length at this level; negative: sub-table bits; 0: no code
    };
    void Add(const char* code, int symbol);
    void Build(int bits);
    bool Built() const { return !m_table.empty(); }
    void Clear() {
        m_table.clear();
        m_codes.clear();
    }
    // Symbol, or -1 (and the reader's error flag) for a code not in the table.
    int Read(H264BitReader& br) const {
        int bits = m_bits;
        int base = 0;
        for (int level = 0; level < 4; ++level) {
            const Entry& e = m_table[base + static_cast<int>(br.Peek32() >> (32 - bits))];
            if (e.len > 0) {
                br.Skip(static_cast<uint32_t>(e.len));
                return e.value;
            }
            if (e.len == 0) break;
            br.Skip(static_cast<uint32_t>(bits));
            base = e.value;
            bits = -e.len;
        }
        br.error = true;
        return -1;
    }

private:
    struct Code {
        uint32_t bits;
        int len;
        int symbol;
    };
    void BuildLevel(int base, int bits, const std::vector<Code>& codes);
    std::vector<Code> m_codes;
    std::vector<Entry> m_table;
    int m_bits = 0;
};

// The instance's CAVLC tables (built once when a parser instance opens).
struct CavlcTables {
    VlcTable coeffToken[5];  // symbol: totalCoeff * 4 + trailingOnes
    VlcTable totalZeros[16];
    VlcTable totalZerosChromaDc[4];
    VlcTable runBefore[8];
    bool built = false;
};
void InitCavlcTables(CavlcTables* t);
void FreeCavlcTables(CavlcTables* t);
