/*
 * Builds the lookup tables with which an H.264 CAVLC reader turns bits into symbols. The codes are
 * kept as strings of 0 and 1, and the functions in namespace cavlc return the string for given
 * parameters, or nullptr when there is no such code. InitCavlcTables feeds them to the VlcTable
 * objects with Add, then calls Build, and fills direct tables for short codes through AddFast.
 * Last it decodes every possible short window in advance, so that one lookup can yield up to three
 * levels or three runs. FreeCavlcTables clears the VlcTable objects and the built flag.
 */
#include "client/h264/CavlcTables.h"

#include <algorithm>
#include <cstring>

namespace cavlc {
namespace {

// Order within each table: TotalCoeff 0 (T1 0); 1 (T1 0,1); 2 (T1 0-2); 3-16 (T1 0-3).
const char* const kCoeffToken0[62] = {
    "1",
    "000101",
    "01",
    "00000111",
    "000100",
    "001",
    "000000111",
    "00000110",
    "0000101",
    "00011",
    "0000000111",
    "000000110",
    "00000101",
    "000011",
    "00000000111",
    "0000000110",
    "000000101",
    "0000100",
    "0000000001111",
    "00000000110",
    "0000000101",
    "00000100",
    "0000000001011",
    "0000000001110",
    "00000000101",
    "000000100",
    "0000000001000",
    "0000000001010",
    "0000000001101",
    "0000000100",
    "00000000001111",
    "00000000001110",
    "0000000001001",
    "00000000100",
    "00000000001011",
    "00000000001010",
    "00000000001101",
    "0000000001100",
    "000000000001111",
    "000000000001110",
    "00000000001001",
    "00000000001100",
    "000000000001011",
    "000000000001010",
    "000000000001101",
    "00000000001000",
    "0000000000001111",
    "000000000000001",
    "000000000001001",
    "000000000001100",
    "0000000000001011",
    "0000000000001110",
    "0000000000001101",
    "000000000001000",
    "0000000000000111",
    "0000000000001010",
    "0000000000001001",
    "0000000000001100",
    "0000000000000100",
    "0000000000000110",
    "0000000000000101",
    "0000000000001000",
};
const char* const kCoeffToken2[62] = {
    "11",
    "001011",
    "10",
    "000111",
    "00111",
    "011",
    "0000111",
    "001010",
    "001001",
    "0101",
    "00000111",
    "000110",
    "000101",
    "0100",
    "00000100",
    "0000110",
    "0000101",
    "00110",
    "000000111",
    "00000110",
    "00000101",
    "001000",
    "00000001111",
    "000000110",
    "000000101",
    "000100",
    "00000001011",
    "00000001110",
    "00000001101",
    "0000100",
    "000000001111",
    "00000001010",
    "00000001001",
    "000000100",
    "000000001011",
    "000000001110",
    "000000001101",
    "00000001100",
    "000000001000",
    "000000001010",
    "000000001001",
    "00000001000",
    "0000000001111",
    "0000000001110",
    "0000000001101",
    "000000001100",
    "0000000001011",
    "0000000001010",
    "0000000001001",
    "0000000001100",
    "0000000000111",
    "00000000001011",
    "0000000000110",
    "0000000001000",
    "00000000001001",
    "00000000001000",
    "00000000001010",
    "0000000000001",
    "00000000000111",
    "00000000000110",
    "00000000000101",
    "00000000000100",
};
const char* const kCoeffToken4[62] = {
    "1111",       "001111",     "1110",       "001011",     "01111",      "1101",       "001000",
    "01100",      "01110",      "1100",       "0001111",    "01010",      "01011",      "1011",
    "0001011",    "01000",      "01001",      "1010",       "0001001",    "001110",     "001101",
    "1001",       "0001000",    "001010",     "001001",     "1000",       "00001111",   "0001110",
    "0001101",    "01101",      "00001011",   "00001110",   "0001010",    "001100",     "000001111",
    "00001010",   "00001101",   "0001100",    "000001011",  "000001110",  "00001001",   "00001100",
    "000001000",  "000001010",  "000001101",  "00001000",   "0000001101", "000000111",  "000001001",
    "000001100",  "0000001001", "0000001100", "0000001011", "0000001010", "0000000101", "0000001000",
    "0000000111", "0000000110", "0000000001", "0000000100", "0000000011", "0000000010",
};
const char* const kCoeffTokenChromaDc[14] = {
    "01",      "000111",  "1",      "000100", "000110",   "001",      "000011",
    "0000011", "0000010", "000101", "000010", "00000011", "00000010", "0000000",
};
// Entry i is i in six bits, found at (tc - 1) * 4 + t1. Entry 3 would be one coefficient with
// three trailing ones, which cannot occur; CoeffTokenCode uses that code for tc 0.
const char* const kCoeffToken8Codes[64] = {
    "000000", "000001", "000010", "000011", "000100", "000101", "000110", "000111", "001000", "001001",
    "001010", "001011", "001100", "001101", "001110", "001111", "010000", "010001", "010010", "010011",
    "010100", "010101", "010110", "010111", "011000", "011001", "011010", "011011", "011100", "011101",
    "011110", "011111", "100000", "100001", "100010", "100011", "100100", "100101", "100110", "100111",
    "101000", "101001", "101010", "101011", "101100", "101101", "101110", "101111", "110000", "110001",
    "110010", "110011", "110100", "110101", "110110", "110111", "111000", "111001", "111010", "111011",
    "111100", "111101", "111110", "111111",
};

// Row tz - 1 holds the codes for tz coefficients, and the column is the number of zeros. Each row
// is one shorter than the one before; the unused ends are null pointers, kept out of reach by
// TotalZerosCount.
const char* const kTotalZeros[15][16] = {
    {"1", "011", "010", "0011", "0010", "00011", "00010", "000011", "000010", "0000011", "0000010",
     "00000011", "00000010", "000000011", "000000010", "000000001"},
    {"111", "110", "101", "100", "011", "0101", "0100", "0011", "0010", "00011", "00010", "000011", "000010",
     "000001", "000000"},
    {"0101", "111", "110", "101", "0100", "0011", "100", "011", "0010", "00011", "00010", "000001", "00001",
     "000000"},
    {"00011", "111", "0101", "0100", "110", "101", "100", "0011", "011", "0010", "00010", "00001", "00000"},
    {"0101", "0100", "0011", "111", "110", "101", "100", "011", "0010", "00001", "0001", "00000"},
    {"000001", "00001", "111", "110", "101", "100", "011", "010", "0001", "001", "000000"},
    {"000001", "00001", "101", "100", "011", "11", "010", "0001", "001", "000000"},
    {"000001", "0001", "00001", "011", "11", "10", "010", "001", "000000"},
    {"000001", "000000", "0001", "11", "10", "001", "01", "00001"},
    {"00001", "00000", "001", "11", "10", "01", "0001"},
    {"0000", "0001", "001", "010", "1", "011"},
    {"0000", "0001", "01", "1", "001"},
    {"000", "001", "1", "01"},
    {"00", "01", "1"},
    {"0", "1"},
};
const char* const kTotalZerosChromaDc[3][4] = {
    {"1", "01", "001", "000"},
    {"1", "01", "00"},
    {"1", "0"},
};
// Row zerosLeft - 1, the column being the run. The last row serves every zerosLeft above 6.
const char* const kRunBefore[7][15] = {
    {"1", "0"},
    {"1", "01", "00"},
    {"11", "10", "01", "00"},
    {"11", "10", "01", "001", "000"},
    {"11", "10", "011", "010", "001", "000"},
    {"11", "000", "001", "011", "010", "101", "100"},
    {"111", "110", "101", "100", "011", "010", "001", "0001", "00001", "000001", "0000001", "00000001",
     "000000001", "0000000001", "00000000001"},
};

// Position in the 62-entry tables, or -1 when there are more trailing ones than coefficients or
// than three. Two coefficients with one trailing one give 3 + 1 = 4; from three coefficients on
// each takes four entries, so 16 with 3 gives 6 + 52 + 3 = 61, the last. There is no upper limit
// on totalCoeff here; the caller must check it.
int TokenIndex(int totalCoeff, int trailingOnes) {
    if (trailingOnes > std::min(totalCoeff, 3)) return -1;
    if (totalCoeff <= 2) return totalCoeff * (totalCoeff + 1) / 2 + trailingOnes;
    return 6 + (totalCoeff - 3) * 4 + trailingOnes;
}

}  // namespace

// Tables 0 to 2 are the variable-length sets, 3 the fixed six-bit codes, 4 the chroma DC set. The
// limit on tc is tested before the index is used: chroma DC ends at 4 coefficients, whose last
// index is 6 + 4 + 3 = 13.
const char* CoeffTokenCode(int table, int tc, int t1) {
    if (tc < 0 || t1 < 0) return nullptr;
    if (table == 3) {
        if (tc > 16 || t1 > std::min(tc, 3)) return nullptr;
        return tc == 0 ? "000011" : kCoeffToken8Codes[(tc - 1) * 4 + t1];
    }
    int idx = TokenIndex(tc, t1);
    if (idx < 0) return nullptr;
    switch (table) {
        case 0:
            return tc <= 16 ? kCoeffToken0[idx] : nullptr;
        case 1:
            return tc <= 16 ? kCoeffToken2[idx] : nullptr;
        case 2:
            return tc <= 16 ? kCoeffToken4[idx] : nullptr;
        case 4:
            return tc <= 4 ? kCoeffTokenChromaDc[idx] : nullptr;
        default:
            return nullptr;
    }
}

// A luma block of 16 with tz coefficients can have 0 to 16 - tz zeros, hence 17 - tz codes; chroma
// DC has 4 places, hence 5 - tz. Other values of tz give 0.
int TotalZerosCount(bool chromaDc, int tz) {
    if (chromaDc) return (tz >= 1 && tz <= 3) ? 5 - tz : 0;
    return (tz >= 1 && tz <= 15) ? 17 - tz : 0;
}

const char* TotalZerosCode(bool chromaDc, int tz, int zeros) {
    // This one test also guards tz: out of range it makes the count 0, so no value of `zeros`
    // passes.
    if (zeros < 0 || zeros >= TotalZerosCount(chromaDc, tz)) return nullptr;
    return chromaDc ? kTotalZerosChromaDc[tz - 1][zeros] : kTotalZeros[tz - 1][zeros];
}

int RunBeforeCount(int zerosLeft) {
    if (zerosLeft < 1) return 0;
    // With 3 zeros left the run is 0 to 3, so 4 codes. Above 6 all 15 codes of the last row are
    // offered, even runs longer than zerosLeft; whoever decodes must reject those.
    return zerosLeft > 6 ? 15 : zerosLeft + 1;
}

const char* RunBeforeCode(int zerosLeft, int run) {
    if (run < 0 || run >= RunBeforeCount(zerosLeft)) return nullptr;
    return kRunBefore[std::min(zerosLeft, 7) - 1][run];
}

}  // namespace cavlc

// The bits are kept right-aligned, so leading zeros survive only in the length: "0001" becomes
// bits 1, len 4. Codes must be added before Build succeeds, as later calls to Build return at
// once.
void VlcTable::Add(const char* code, int symbol) {
    Code c{0, 0, symbol};
    for (const char* p = code; *p; ++p) {
        c.bits = (c.bits << 1) | (*p == '1' ? 1u : 0u);
        c.len++;
    }
    m_codes.push_back(c);
}

// The table is indexed by the number of leading zeros and the next suffixBits bits after the first
// one. For "00101" there are 2 leading zeros and the suffix 01; with suffixBits 3 the code fills
// entries 2 and 3 of group 2, that is 18 and 19. This keeps the table small although codes are
// long, because long codes start with many zeros. On false the table is not marked built.
bool VlcTable::Build() {
    if (m_built) return true;
    int maxLen = 1, suffixBits = 1;
    for (const Code& c : m_codes) {
        if (c.len < 1 || c.len > kMaxLen) return false;
        // An all-zero code has no first one, and __builtin_clz(0) is undefined, so its zero count
        // is simply its length.
        const int lz = c.bits ? c.len - (32 - __builtin_clz(c.bits)) : c.len;
        maxLen = std::max(maxLen, c.len);
        suffixBits = std::max(suffixBits, c.len - lz - 1);
    }
    if (suffixBits > kMaxSuffixBits) return false;
    m_suffixBits = suffixBits;
    // A single one just below the longest code in a left-aligned 32-bit window. Set in such a
    // window, it holds the count of leading zeros to maxLen at most: for 16 it is bit 15.
    m_stop = 1u << (31 - maxLen);
    // Windows that match no code keep the default Entry.
    std::fill(std::begin(m_table), std::end(m_table), Entry{});
    const int span = 1 << suffixBits;
    for (const Code& c : m_codes) {
        const Entry e{static_cast<uint8_t>(c.symbol), static_cast<uint8_t>(c.len)};
        if (c.bits == 0) {
            // All zeros: any window starting with len zeros, up to the cap.
            for (int lz = c.len; lz <= maxLen; ++lz)
                for (int i = 0; i < span; ++i) m_table[(lz << suffixBits) | i] = e;
            continue;
        }
        const int lz = c.len - (32 - __builtin_clz(c.bits));
        const int rest = c.len - lz - 1;  // bits after the first one
        const uint32_t suffix = c.bits & ((1u << rest) - 1);
        // A suffix shorter than suffixBits is moved to the top of the field. The low bits belong
        // to whatever follows in the stream, so every value of them gets the same entry.
        const uint32_t first = suffix << (suffixBits - rest);
        for (uint32_t i = 0; i < (1u << (suffixBits - rest)); ++i)
            m_table[(lz << suffixBits) | (first + i)] = e;
    }
    m_codes.clear();
    m_built = true;
    return true;
}

namespace {

// Fills the entries of one code in a table read by the next kFastBits bits;
// longer codes stay out.
void AddFast(VlcTable::Entry* fast, const char* code, int symbol) {
    constexpr int kBits = CavlcTables::kFastBits;
    const int len = static_cast<int>(std::strlen(code));
    if (len > kBits) return;
    uint32_t bits = 0;
    for (const char* p = code; *p; ++p) bits = (bits << 1) | (*p == '1' ? 1u : 0u);
    // The bits after the code can be anything, so it fills 2^(kBits - len) neighbouring entries:
    // "01" takes the second quarter of the table.
    for (uint32_t i = 0; i < (1u << (kBits - len)); ++i)
        fast[(bits << (kBits - len)) | i] =
            VlcTable::Entry{static_cast<uint8_t>(symbol), static_cast<uint8_t>(len)};
}

}  // namespace

void InitCavlcTables(CavlcTables* t) {
    // A set already built is left as it is, so repeated calls cost nothing.
    if (!t || t->built) return;
    for (auto& table : t->coeffTokenFast) std::fill(std::begin(table), std::end(table), VlcTable::Entry{});
    for (auto& table : t->totalZerosFast) std::fill(std::begin(table), std::end(table), VlcTable::Entry{});
    // A table that does not build stays empty: its reads fail.
    bool ok = true;
    for (int table = 0; table < 5; ++table) {
        int maxTc = table == 4 ? 4 : 16;
        for (int tc = 0; tc <= maxTc; ++tc)
            for (int t1 = 0; t1 <= std::min(tc, 3); ++t1)
                if (const char* code = cavlc::CoeffTokenCode(table, tc, t1)) {
                    // The symbol packs both numbers: 5 coefficients with 2 trailing ones give 22,
                    // from which 22 >> 2 is 5 and 22 & 3 is 2. The largest, 67, fits the byte of
                    // an Entry.
                    t->coeffToken[table].Add(code, tc * 4 + t1);
                    AddFast(t->coeffTokenFast[table], code, tc * 4 + t1);
                }
        // `&=` still calls Build after an earlier failure, so one bad table does not keep the
        // others from being built.
        ok &= t->coeffToken[table].Build();
    }
    for (int tz = 1; tz <= 15; ++tz) {
        for (int z = 0; z < cavlc::TotalZerosCount(false, tz); ++z) {
            t->totalZeros[tz].Add(cavlc::TotalZerosCode(false, tz, z), z);
            AddFast(t->totalZerosFast[tz], cavlc::TotalZerosCode(false, tz, z), z);
        }
        ok &= t->totalZeros[tz].Build();
    }
    for (int tz = 1; tz <= 3; ++tz) {
        for (int z = 0; z < cavlc::TotalZerosCount(true, tz); ++z) {
            t->totalZerosChromaDc[tz].Add(cavlc::TotalZerosCode(true, tz, z), z);
            // Both kinds share one array: luma uses slots 1 to 15, chroma DC slots 17 to 19.
            AddFast(t->totalZerosFast[16 + tz], cavlc::TotalZerosCode(true, tz, z), z);
        }
        ok &= t->totalZerosChromaDc[tz].Build();
    }
    // Slot 7 stands for every count above 6.
    for (int zl = 1; zl <= 7; ++zl) {
        for (int r = 0; r < cavlc::RunBeforeCount(zl); ++r) {
            t->runBefore[zl].Add(cavlc::RunBeforeCode(zl, r), r);
        }
        ok &= t->runBefore[zl].Build();
    }
    // Up to 6 zeros left no code is longer than 3 bits, so eight entries decode them all and 3 -
    // len is never negative. With 2 zeros left, "01" fills entries 2 and 3. The set for 7 has
    // codes of up to 11 bits and is left out.
    for (int zl = 1; zl <= 6; ++zl) {
        for (auto& e : t->runBefore3[zl]) e = VlcTable::Entry{};
        for (int r = 0; r < cavlc::RunBeforeCount(zl); ++r) {
            const char* code = cavlc::RunBeforeCode(zl, r);
            const int len = static_cast<int>(std::strlen(code));
            uint32_t bits = 0;
            for (const char* p = code; *p; ++p) bits = (bits << 1) | (*p == '1' ? 1u : 0u);
            for (uint32_t i = 0; i < (1u << (3 - len)); ++i)
                t->runBefore3[zl][(bits << (3 - len)) | i] =
                    VlcTable::Entry{static_cast<uint8_t>(r), static_cast<uint8_t>(len)};
        }
    }
    constexpr int kBits = CavlcTables::kFastBits;
    // One entry for each window, starting suffix length sl0 and bump. Bits 0 and 1 hold the number
    // of levels found; then 7 bits per level give the total bits used so far and, from the fifth
    // bit, the suffix length for the next level. The count of used bits has 4 bits, so kFastBits
    // must stay below 16. The level values are not stored.
    for (int bump = 0; bump < 2; ++bump)
        for (int sl0 = 0; sl0 < 7; ++sl0)
            for (uint32_t bits = 0; bits < (1u << kBits); ++bits) {
                uint32_t e = 0;
                int used = 0, sl = sl0, n = 0;
                while (n < 3) {
                    // The level code from bit `used` of the window, when all of it lies there.
                    const uint32_t w = bits << (32 - kBits) << used;
                    // No one is left in the window, so the prefix does not end in it;
                    // __builtin_clz(0) would also be undefined.
                    if (w == 0) break;
                    const int prefix = __builtin_clz(w);
                    const int len = prefix + 1 + sl;
                    // Prefixes from 14 on can have a suffix of another length than sl and are left
                    // to the reader, as are codes that run past the window.
                    if (prefix >= 14 || used + len > kBits) break;
                    // With sl 0 the shift by 32 would be undefined, so the suffix is set to 0
                    // directly.
                    const int suffix = sl ? static_cast<int>((w << (prefix + 1)) >> (32 - sl)) : 0;
                    // With sl 1 the bits 011 have prefix 1 and suffix 1, so the level code is 3.
                    // `bump` adds 2 to the first level only.
                    const int levelCode = (prefix << sl) + suffix + (n == 0 ? 2 * bump : 0);
                    int next = sl ? sl : 1;
                    // (levelCode + 2) >> 1 is the size of the level without its sign: codes 2 and
                    // 3 both give 2. The suffix length is at least 1 after the first level and
                    // grows by at most one per level.
                    if (((levelCode + 2) >> 1) > cavlc::kLevelGrow[next]) ++next;
                    used += len;
                    sl = next;
                    e |= static_cast<uint32_t>(used | sl << 4) << (2 + 7 * n);
                    ++n;
                }
                // A count of 0 means that not even the first level could be decoded from this
                // window.
                t->levelsFast[bump][sl0][bits] = e | static_cast<uint32_t>(n);
            }
    for (int zl = 1; zl < 16; ++zl)
        for (uint32_t bits = 0; bits < (1u << kBits); ++bits) {
            // Packed like the levels but with 8 bits per run: bits used so far, then zeros left.
            // With 3 zeros left, a window starting 101 gives run 1 for "10", so 2 bits used and 2
            // left, then run 0 for "1", so 3 used and still 2 left.
            uint32_t e = 0;
            int used = 0, left = zl, n = 0;
            // Once no zeros are left the stream has no further run codes, so the bits after that
            // belong to something else and must not be read here.
            while (n < 3 && left > 0) {
                // The run_before code from bit `used`, when all of it lies in the window.
                int len = 0, run = -1;
                // No code is the start of another in its set, so the first match is the only one.
                for (int r = 0; r < cavlc::RunBeforeCount(left) && run < 0; ++r) {
                    const char* code = cavlc::RunBeforeCode(left, r);
                    const int l = static_cast<int>(std::strlen(code));
                    // A code that would reach past the window does not match, which ends the loop
                    // with the runs found so far.
                    bool match = used + l <= kBits;
                    for (int i = 0; match && i < l; ++i)
                        match = ((bits >> (kBits - 1 - used - i)) & 1) == (code[i] == '1' ? 1u : 0u);
                    if (match) {
                        len = l;
                        run = r;
                    }
                }
                // A run beyond the zeros left is an error for the reader to find.
                if (run < 0 || run > left) break;
                used += len;
                left -= run;
                e |= static_cast<uint32_t>(used | left << 4) << (2 + 8 * n);
                ++n;
            }
            t->runsFast[zl][bits] = e | static_cast<uint32_t>(n);
        }
    // Set last, and only when every table was built, so `built` stands for the complete set.
    t->built = ok;
}

// Null is accepted. The fast arrays keep their old entries, so after this only `built` tells that
// the set is not ready.
void FreeCavlcTables(CavlcTables* t) {
    if (!t) return;
    for (auto& v : t->coeffToken) v.Clear();
    for (auto& v : t->totalZeros) v.Clear();
    for (auto& v : t->totalZerosChromaDc) v.Clear();
    for (auto& v : t->runBefore) v.Clear();
    t->built = false;
}
