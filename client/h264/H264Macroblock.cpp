// Macroblock layer of the CAVLC parser, with the watermark comparison.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "client/h264/H264Parser.h"

namespace {

// Scan position -> coefficient position (column + 4 x row).
const uint8_t kZigzag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
const uint8_t kFieldScan4x4[16] = {0, 4, 1, 8, 12, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
const uint8_t kChromaDcScan[4] = {0, 1, 2, 3};
// coded_block_pattern by codeNum (4:2:0).
const uint8_t kCbpIntra[48] = {47, 31, 15, 0,  23, 27, 29, 30, 7,  11, 13, 14, 39, 43, 45, 46,
                               16, 3,  5,  10, 12, 19, 21, 26, 28, 35, 37, 42, 44, 1,  2,  4,
                               8,  17, 18, 20, 24, 6,  9,  22, 25, 32, 33, 34, 36, 40, 38, 41};
const uint8_t kCbpInter[48] = {0,  16, 1,  2,  4,  8,  32, 3,  5,  10, 12, 15, 47, 7,  11, 13,
                               14, 6,  9,  31, 35, 37, 42, 44, 33, 34, 36, 40, 39, 43, 45, 46,
                               17, 18, 20, 24, 19, 21, 26, 28, 23, 27, 29, 30, 22, 25, 38, 41};
// B macroblock types 1-21: prediction of each partition (1 list 0, 2 list 1, 3 both).
const uint8_t kBPred[22][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2},
                               {1, 2}, {1, 2}, {2, 1}, {2, 1}, {1, 3}, {1, 3}, {2, 3}, {2, 3},
                               {3, 1}, {3, 1}, {3, 2}, {3, 2}, {3, 3}, {3, 3}};
// B sub-macroblock types: prediction and number of sub-partitions (0: direct).
const uint8_t kBSubPred[13] = {0, 1, 2, 3, 1, 1, 2, 2, 3, 3, 1, 2, 3};
const uint8_t kBSubParts[13] = {4, 1, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 4};
const uint8_t kPSubParts[4] = {1, 2, 2, 4};
const char kSliceLetter[8] = {'?', 'I', 'P', 'B', 'S', 'i', 'p', 'b'};

constexpr int kUnavailable = 64;

struct Neighbours {
    const H264MbInfo* leftY[4];
    uint8_t leftRowY[4];
    const H264MbInfo* leftC[2];
    uint8_t leftRowC[2];
    const H264MbInfo* up;
};

const H264MbInfo* Available(const H264Context* h, int x, int y) {
    if (x < 0 || y < 0 || x >= h->mbWidth || y >= h->mbHeight) return nullptr;
    const H264MbInfo* m = &h->mbs[static_cast<size_t>(y) * h->mbWidth + x];
    return m->slice == h->sliceNum ? m : nullptr;
}

// Left neighbour of luma/chroma row yN in an MBAFF frame (6.4.12.2): returns
// which macroblock of the left pair (0 top, 1 bottom) and the row in it.
void MbaffLeft(bool curFrame, bool curBottom, bool leftField, int yN, int maxH, int* which, int* yM) {
    if (curFrame) {
        if (!leftField) {
            *which = curBottom ? 1 : 0;
            *yM = yN;
        } else {
            *which = yN & 1;
            *yM = curBottom ? (yN + maxH) >> 1 : yN >> 1;
        }
    } else if (!leftField) {
        int y2 = (yN << 1) + (curBottom ? 1 : 0);
        *which = yN < maxH / 2 ? 0 : 1;
        *yM = yN < maxH / 2 ? y2 : y2 - maxH;
    } else {
        *which = curBottom ? 1 : 0;
        *yM = yN;
    }
}

void FillNeighbourCache(const H264Context* h, Neighbours* nb) {
    const int x = h->mbX, y = h->mbY;
    if (!h->mbaffFrame) {
        const int step = h->fieldPic ? 2 : 1;
        const H264MbInfo* a = Available(h, x - 1, y);
        for (int r = 0; r < 4; ++r) {
            nb->leftY[r] = a;
            nb->leftRowY[r] = static_cast<uint8_t>(r);
        }
        for (int r = 0; r < 2; ++r) {
            nb->leftC[r] = a;
            nb->leftRowC[r] = static_cast<uint8_t>(r);
        }
        nb->up = Available(h, x, y - step);
        return;
    }
    const bool bottom = (y & 1) != 0;
    const int topRow = y & ~1;
    const bool curFrame = !h->mbField;
    const H264MbInfo* pairA = Available(h, x - 1, topRow);
    const H264MbInfo* pairB = Available(h, x, topRow - 2);
    if (curFrame)
        nb->up = bottom ? &h->mbs[static_cast<size_t>(topRow) * h->mbWidth + x]
                        : (pairB ? pairB + h->mbWidth : nullptr);
    else if (!bottom)
        nb->up = pairB ? (pairB->field ? pairB : pairB + h->mbWidth) : nullptr;
    else
        nb->up = pairB ? pairB + h->mbWidth : nullptr;
    for (int r = 0; r < 4; ++r) {
        nb->leftY[r] = nullptr;
        nb->leftRowY[r] = 0;
        if (pairA) {
            int which, yM;
            MbaffLeft(curFrame, bottom, pairA->field != 0, 4 * r, 16, &which, &yM);
            nb->leftY[r] = pairA + which * h->mbWidth;
            nb->leftRowY[r] = static_cast<uint8_t>(yM >> 2);
        }
    }
    for (int r = 0; r < 2; ++r) {
        nb->leftC[r] = nullptr;
        nb->leftRowC[r] = 0;
        if (pairA) {
            int which, yM;
            MbaffLeft(curFrame, bottom, pairA->field != 0, 4 * r, 8, &which, &yM);
            nb->leftC[r] = pairA + which * h->mbWidth;
            nb->leftRowC[r] = static_cast<uint8_t>(yM >> 2);
        }
    }
}

constexpr int CombineNc(int nA, int nB) {
    int sum = nA + nB;
    if (sum < kUnavailable) sum = (sum + 1) >> 1;
    return sum & 31;
}

// Non-zero counts of the macroblock with the left column and upper row of
// its neighbours, so that nA is one entry before a block and nB eight before:
// luma block (x, y) at kNzLuma + x + 8 * y, chroma c at kNzChroma[c] + x + 8 * y.
constexpr int kNzLuma = 9;
constexpr int kNzChroma[2] = {49, 73};
constexpr int kNzSize = 96;
// Cache entry of each luma block in 8x8 quadrant order.
const uint8_t kNzBlk[16] = {9, 10, 17, 18, 11, 12, 19, 20, 25, 26, 33, 34, 27, 28, 35, 36};

void FillNonZeroCache(const H264Context* h, uint8_t* nz) {
    // Only the macroblock's own entries start at zero; the edges are filled
    // below and nothing else is read.
    for (int y = 0; y < 4; ++y) std::memset(&nz[kNzLuma + 8 * y], 0, 4);
    for (int c = 0; c < 2; ++c)
        for (int y = 0; y < 2; ++y) std::memset(&nz[kNzChroma[c] + 8 * y], 0, 2);
    if (!h->mbaffFrame) {
        // One left and one upper neighbour: their right column and bottom row.
        const int step = (h->fieldPic ? 2 : 1) * h->mbWidth;
        const H264MbInfo* cur = &h->mbs[static_cast<size_t>(h->mbY) * h->mbWidth + h->mbX];
        const H264MbInfo* a = h->mbX > 0 && cur[-1].slice == h->sliceNum ? cur - 1 : nullptr;
        const H264MbInfo* b =
            h->mbY * h->mbWidth >= step && cur[-step].slice == h->sliceNum ? cur - step : nullptr;
        if (b) {
            std::memcpy(&nz[kNzLuma - 8], &b->nzY[12], 4);
            for (int c = 0; c < 2; ++c) std::memcpy(&nz[kNzChroma[c] - 8], &b->nzC[c][2], 2);
        } else {
            std::memset(&nz[kNzLuma - 8], kUnavailable, 4);
            for (int c = 0; c < 2; ++c) std::memset(&nz[kNzChroma[c] - 8], kUnavailable, 2);
        }
        if (a) {
            for (int y = 0; y < 4; ++y) nz[kNzLuma - 1 + 8 * y] = a->nzY[3 + 4 * y];
            for (int c = 0; c < 2; ++c)
                for (int y = 0; y < 2; ++y) nz[kNzChroma[c] - 1 + 8 * y] = a->nzC[c][1 + 2 * y];
        } else {
            for (int y = 0; y < 4; ++y) nz[kNzLuma - 1 + 8 * y] = kUnavailable;
            for (int c = 0; c < 2; ++c)
                for (int y = 0; y < 2; ++y) nz[kNzChroma[c] - 1 + 8 * y] = kUnavailable;
        }
        return;
    }
    Neighbours nb;
    FillNeighbourCache(h, &nb);
    for (int x = 0; x < 4; ++x) nz[kNzLuma - 8 + x] = nb.up ? nb.up->nzY[12 + x] : kUnavailable;
    for (int y = 0; y < 4; ++y)
        nz[kNzLuma - 1 + 8 * y] = nb.leftY[y] ? nb.leftY[y]->nzY[3 + 4 * nb.leftRowY[y]] : kUnavailable;
    for (int c = 0; c < 2; ++c) {
        for (int x = 0; x < 2; ++x) nz[kNzChroma[c] - 8 + x] = nb.up ? nb.up->nzC[c][2 + x] : kUnavailable;
        for (int y = 0; y < 2; ++y)
            nz[kNzChroma[c] - 1 + 8 * y] =
                nb.leftC[y] ? nb.leftC[y]->nzC[c][1 + 2 * nb.leftRowC[y]] : kUnavailable;
    }
}

// coeff_token table (0-3) by nA + nB, an unavailable side counting 64.
constexpr std::array<uint8_t, 2 * kUnavailable + 1> kTokenTableBySum = [] {
    std::array<uint8_t, 2 * kUnavailable + 1> t{};
    for (int sum = 0; sum <= 2 * kUnavailable; ++sum) {
        const int nC = CombineNc(sum, 0);
        t[static_cast<size_t>(sum)] = static_cast<uint8_t>(nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3);
    }
    return t;
}();

// coeff_token table of the block at cache entry `at`.
inline int TokenTable(const uint8_t* nz, int at) {
    return kTokenTableBySum[nz[at - 1] + nz[at - 8]];
}

// Field decoding of a skipped pair: the left pair's, else the upper pair's,
// when they lie in the same slice; else frame.
bool InferFieldDecodingFlag(const H264Context* h) {
    const int topRow = h->mbY & ~1;
    if (const H264MbInfo* a = Available(h, h->mbX - 1, topRow)) return a->field != 0;
    if (const H264MbInfo* b = Available(h, h->mbX, topRow - 2)) return b->field != 0;
    return false;
}

// Bits of one residual block held in a register: the window is reloaded
// from memory only when fewer than 32 bits remain, and the payload bound is
// checked at each reload and at the end of the block. A reload happens only
// at or before the payload's end, so the 8-byte load stays in the padding.
struct BlockBits {
    const uint8_t* data;
    uint64_t cache;  // next bits, MSB first
    uint32_t end;    // bit position just past the cache's valid bits
    uint32_t limit;  // payload bits
    int avail;       // valid bits in the cache

    uint32_t Pos() const { return end - static_cast<uint32_t>(avail); }
    void Load(uint32_t pos) {
        uint64_t w;
        std::memcpy(&w, data + (pos >> 3), sizeof(w));
        cache = __builtin_bswap64(w) << (pos & 7);
        avail = 64 - static_cast<int>(pos & 7);
        end = (pos & ~7u) + 64;
    }
    // False once the payload is overrun.
    bool Ensure32() {
        if (avail >= 32) return true;
        return Refill();
    }
    // At least 57 bits, with no test on how many are left (that test
    // would mispredict about once a block).
    bool Refill() {
        const uint32_t pos = Pos();
        if (pos > limit) return false;
        Load(pos);
        return true;
    }
    uint32_t Peek32() const { return static_cast<uint32_t>(cache >> 32); }
    void Skip(int n) {
        cache <<= n;
        avail -= n;
    }
    bool Overrun() const { return Pos() > limit; }
};

inline VlcTable::Entry RunBefore(const CavlcTables& t, int zerosLeft, uint32_t w) {
    return zerosLeft <= 6 ? t.runBefore3[zerosLeft][w >> 29] : t.runBefore[7].Probe(w);
}

// level_prefix and level_suffix of one level from the window w (at least
// 28 bits): levelCode without the first level's bump, or -1.
inline int ReadLevelCode(H264Context* h, BlockBits& br, uint32_t w, int suffixLength) {
    const int prefix = w ? __builtin_clz(w) : 32;
    if (prefix < 14) {
        // suffixLength 0 shifts the 64-bit value out entirely.
        br.Skip(prefix + 1 + suffixLength);
        return (prefix << suffixLength) +
               static_cast<int>(uint64_t(w << (prefix + 1)) >> (32 - suffixLength));
    }
    if (prefix > 15) {
        H264Log(h, 0, "prefix too large at %d %d\n", h->mbX, h->mbY);
        return -1;
    }
    int levelCode = prefix << suffixLength;
    const int suffixSize = (prefix == 14 && suffixLength == 0) ? 4 : prefix == 15 ? 12 : suffixLength;
    // prefix + 1 + suffixSize <= 28 bits, all inside the window.
    if (suffixSize) levelCode += static_cast<int>((w << (prefix + 1)) >> (32 - suffixSize));
    br.Skip(prefix + 1 + suffixSize);
    if (prefix == 15 && suffixLength == 0) levelCode += 15;
    return levelCode;
}

inline int NextSuffixLength(int suffixLength, int levelCode) {
    if (suffixLength == 0) suffixLength = 1;
    // (levelCode + 2) >> 1 is the level's magnitude for either sign.
    return ((levelCode + 2) >> 1) > cavlc::kLevelGrow[suffixLength] ? suffixLength + 1 : suffixLength;
}

inline VlcTable::Entry ReadCoeffToken(H264Context* h, const BlockBits& br, int table) {
    const uint32_t w = br.Peek32();
    VlcTable::Entry tok = h->tables.coeffTokenFast[table][w >> (32 - CavlcTables::kFastBits)];
    if (tok.len == 0) {
        tok = h->tables.coeffToken[table].Probe(w);
        if (tok.len == 0) H264Log(h, 0, "corrupted macroblock %d %d (total_coeff=%d)\n", h->mbX, h->mbY, -1);
    }
    return tok;
}

// total_zeros of a block with tc coefficients (tc < maxCoeff), or -1.
inline int ReadTotalZeros(H264Context* h, BlockBits& br, bool chromaDc, int tc, int maxCoeff) {
    const uint32_t w = br.Peek32();
    VlcTable::Entry z = h->tables.totalZerosFast[chromaDc ? 16 + tc : tc][w >> (32 - CavlcTables::kFastBits)];
    if (z.len == 0)
        z = chromaDc ? h->tables.totalZerosChromaDc[tc].Probe(w) : h->tables.totalZeros[tc].Probe(w);
    if (z.len == 0 || z.symbol > maxCoeff - tc) {
        H264Log(h, 0, "corrupted macroblock %d %d (total_coeff=%d)\n", h->mbX, h->mbY, tc);
        return -1;
    }
    br.Skip(z.len);
    return z.symbol;
}

// Skips the levels after the trailing ones by their lengths alone.
inline __attribute__((always_inline)) int SkipLevels(H264Context* h, BlockBits& br, int tc, int t1) {
    int levels = tc - t1;
    if (levels > 0) {
        int suffixLength = (tc > 10 && t1 < 3) ? 1 : 0;
        int bump = t1 < 3 ? 1 : 0;  // the first level after fewer than 3 trailing ones
        const uint32_t* row = h->tables.levelsFast[bump][suffixLength];
        do {
            if (!br.Ensure32()) return -1;
            const uint32_t w = br.Peek32();
            const uint32_t e = row[w >> (32 - CavlcTables::kFastBits)];
            if (e & 3) {
                const int k = std::min(static_cast<int>(e & 3), levels);
                const uint32_t f = e >> (2 + 7 * (k - 1));
                br.Skip(static_cast<int>(f & 15));
                suffixLength = static_cast<int>((f >> 4) & 7);
                levels -= k;
            } else {
                const int levelCode = ReadLevelCode(h, br, w, suffixLength);
                if (levelCode < 0) return -1;
                suffixLength = NextSuffixLength(suffixLength, levelCode + 2 * bump);
                --levels;
            }
            bump = 0;
            row = h->tables.levelsFast[0][suffixLength];
        } while (levels > 0);
    }
    return 0;
}

// One residual block read with coeff_token table `table` (4: chroma DC) of
// which nothing but the lengths and the total (for the neighbours' nC)
// matters. The payload bound is left to the caller: past the payload the
// window holds only the stop bit and padding, and the caller's check fails
// the macroblock.
inline __attribute__((always_inline)) int SkipResidualBlock(H264Context* h, BlockBits& br, int table,
                                                            int maxCoeff, uint8_t* totalOut) {
    // A block's token and signs take at most 19 bits.
    if (!br.Refill()) return -1;
    const VlcTable::Entry tok = ReadCoeffToken(h, br, table);
    if (tok.len == 0) return -1;
    const int tc = tok.symbol >> 2, t1 = tok.symbol & 3;
    // The token with the trailing ones' signs.
    br.Skip(tok.len + t1);
    if (totalOut) *totalOut = static_cast<uint8_t>(tc);
    if (tc == 0) return 0;
    if (tc > maxCoeff) {
        H264Log(h, 0, "corrupted macroblock %d %d (total_coeff=%d)\n", h->mbX, h->mbY, tc);
        return -1;
    }
    if (SkipLevels(h, br, tc, t1) < 0) return -1;
    if (tc == maxCoeff) return 0;
    if (!br.Ensure32()) return -1;
    int zerosLeft = ReadTotalZeros(h, br, table == 4, tc, maxCoeff);
    if (zerosLeft < 0) return -1;
    // Only the runs' lengths matter: several at a time.
    int runsLeft = tc - 1;
    while (runsLeft > 0 && zerosLeft > 0) {
        if (!br.Ensure32()) return -1;
        const uint32_t w = br.Peek32();
        const uint32_t e = h->tables.runsFast[zerosLeft][w >> (32 - CavlcTables::kFastBits)];
        if (e & 3) {
            const int k = std::min(static_cast<int>(e & 3), runsLeft);
            const uint32_t f = e >> (2 + 8 * (k - 1));
            br.Skip(static_cast<int>(f & 15));
            zerosLeft = static_cast<int>((f >> 4) & 15);
            runsLeft -= k;
        } else {
            // A code longer than the window (or a run beyond the zeros left).
            const VlcTable::Entry r = h->tables.runBefore[7].Probe(w);
            if (r.len == 0) return -1;
            br.Skip(r.len);
            zerosLeft -= r.symbol;
            --runsLeft;
        }
    }
    if (zerosLeft < 0) {
        H264Log(h, 0, "negative number of zero coeffs at %d %d\n", h->mbX, h->mbY);
        return -1;
    }
    return 0;
}

// The marked block of a checked macroblock: the coefficient at the marked
// position has its parity compared with the key bit. The window goes in and
// out by value, so that the caller's copy never leaves its registers.
struct MarkedBlockResult {
    BlockBits bits;
    int r;
};
__attribute__((noinline)) MarkedBlockResult ReadMarkedBlock(H264Context* h, BlockBits bits, int table,
                                                            int maxCoeff, int start, const uint8_t* scan,
                                                            uint8_t* totalOut);

int ReadMarkedBlockCoefficients(H264Context* h, BlockBits& br, int table, int maxCoeff, int start,
                                const uint8_t* scan, uint8_t* totalOut) {
    WatermarkState* s = h->wm;
    if (!br.Ensure32()) return -1;
    const VlcTable::Entry tok = ReadCoeffToken(h, br, table);
    if (tok.len == 0) return -1;
    br.Skip(tok.len);
    const int tc = tok.symbol >> 2, t1 = tok.symbol & 3;
    if (totalOut) *totalOut = static_cast<uint8_t>(tc);
    if (tc == 0) return br.Overrun() ? -1 : 0;
    if (tc > maxCoeff) {
        H264Log(h, 0, "corrupted macroblock %d %d (total_coeff=%d)\n", h->mbX, h->mbY, tc);
        return -1;
    }
    // First pass by lengths; the marked coefficient's level is read again
    // only when the runs place a coefficient there.
    const BlockBits signsAt = br;
    br.Skip(t1);
    if (SkipLevels(h, br, tc, t1) < 0) return -1;
    if (!br.Ensure32()) return -1;
    int totalZeros = 0;
    if (tc < maxCoeff) {
        totalZeros = ReadTotalZeros(h, br, table == 4, tc, maxCoeff);
        if (totalZeros < 0) return -1;
    }
    const int at = s->coefColumn + 4 * s->coefRow;
    int markedIndex = -1;  // coefficient (in reverse scan order) at the marked position
    int zerosLeft = totalZeros;
    int pos = tc + totalZeros - 1;
    for (int i = 0; i < tc; ++i) {
        if (pos >= 0 && scan[start + pos] == at) markedIndex = i;
        int run = 0;
        if (i < tc - 1 && zerosLeft > 0) {
            if (!br.Ensure32()) return -1;
            const VlcTable::Entry r = RunBefore(h->tables, zerosLeft, br.Peek32());
            if (r.len == 0) return -1;
            br.Skip(r.len);
            run = r.symbol;
            zerosLeft -= run;
        }
        pos -= 1 + run;
    }
    // An overrun block carries nothing to compare.
    if (br.Overrun()) return -1;
    int marked = 0;  // levels are never 0
    if (markedIndex >= 0 && markedIndex < t1) {
        marked = (signsAt.Peek32() << markedIndex) >> 31 ? -1 : 1;
    } else if (markedIndex >= 0) {
        BlockBits lb = signsAt;
        lb.Skip(t1);
        int suffixLength = (tc > 10 && t1 < 3) ? 1 : 0;
        int firstBump = t1 < 3 ? 2 : 0;  // the first level after fewer than 3 trailing ones
        for (int i = t1; i <= markedIndex; ++i) {
            // The first pass read these codes without error.
            lb.Ensure32();
            int levelCode = ReadLevelCode(h, lb, lb.Peek32(), suffixLength) + firstBump;
            firstBump = 0;
            marked = (levelCode & 1) ? (-levelCode - 1) >> 1 : (levelCode + 2) >> 1;
            suffixLength = NextSuffixLength(suffixLength, levelCode);
        }
    }
    if (marked != 0) {
        s->found = 1;
        if ((marked & 1) != s->expectedBit) WatermarkRecordMismatch(s);
    }
    if (zerosLeft < 0) {
        H264Log(h, 0, "negative number of zero coeffs at %d %d\n", h->mbX, h->mbY);
        return -1;
    }
    return 0;
}

// The macroblock's residual reads through one register window; the slice's
// reader takes its position (or the overrun) back when the residual ends.
struct ResidualBits {
    H264BitReader& hb;
    BlockBits bits;
    explicit ResidualBits(H264BitReader& r) : hb(r), bits{r.data, 0, 0, r.sizeBits, 0} { bits.Load(r.pos); }
    ~ResidualBits() {
        if (bits.Overrun()) {
            hb.error = true;
            hb.pos = hb.sizeBits + 1;
        } else {
            hb.pos = bits.Pos();
        }
    }
};

MarkedBlockResult ReadMarkedBlock(H264Context* h, BlockBits bits, int table, int maxCoeff, int start,
                                  const uint8_t* scan, uint8_t* totalOut) {
    const int r = ReadMarkedBlockCoefficients(h, bits, table, maxCoeff, start, scan, totalOut);
    return {bits, r};
}

inline __attribute__((always_inline)) int ParseResidualBlockCavlc(H264Context* h, BlockBits& br, int table,
                                                                  int maxCoeff, int start,
                                                                  const uint8_t* scan, bool marked,
                                                                  uint8_t* totalOut) {
    if (marked && h->wm && h->wm->enabled) {
        const MarkedBlockResult m = ReadMarkedBlock(h, br, table, maxCoeff, start, scan, totalOut);
        br = m.bits;
        return m.r;
    }
    return SkipResidualBlock(h, br, table, maxCoeff, totalOut);
}

// Residual of one macroblock; the marked 4x4 block (or -1) of a checked
// macroblock carries the bit. Kept out of line so that the reader's window
// stays in registers.
__attribute__((noinline)) int ParseResidual(H264Context* h, H264MbInfo& mb, int cbpLuma, int cbpChroma,
                                            bool intra16, int marked, bool check, const uint8_t* scan) {
    uint8_t nz[kNzSize];
    FillNonZeroCache(h, nz);
    ResidualBits rb(h->br);
    BlockBits& bits = rb.bits;
    WatermarkState* s = h->wm && h->wm->enabled ? h->wm : nullptr;
    if (s) s->markedBlockFlag = 0;
    if (intra16) {
        if (ParseResidualBlockCavlc(h, bits, TokenTable(nz, kNzLuma), 16, 0, scan, false, nullptr) < 0)
            return -1;
        if (cbpLuma == 15) {
            for (int blk = 0; blk < 16; ++blk) {
                const int at = kNzBlk[blk];
                if (blk == marked) {
                    // Earlier blocks must lie inside the payload before this one is compared.
                    if (bits.Overrun()) return -1;
                    s->markedBlockFlag = 1;
                }
                if (ParseResidualBlockCavlc(h, bits, TokenTable(nz, at), 15, 1, scan, blk == marked,
                                            &nz[at]) < 0)
                    return -1;
                if (blk == marked) s->markedBlockFlag = 0;
            }
        }
    } else {
        // Only the 8x8 quadrants with coefficients.
        for (unsigned quads = static_cast<unsigned>(cbpLuma) & 15; quads; quads &= quads - 1) {
            const int q = __builtin_ctz(quads);
            for (int i = 0; i < 4; ++i) {
                const int blk = 4 * q + i;
                const int at = kNzBlk[blk];
                if (blk == marked) {
                    // Earlier blocks must lie inside the payload before this one is compared.
                    if (bits.Overrun()) return -1;
                    s->markedBlockFlag = 1;
                }
                if (ParseResidualBlockCavlc(h, bits, TokenTable(nz, at), 16, 0, scan, blk == marked,
                                            &nz[at]) < 0)
                    return -1;
                if (blk == marked) s->markedBlockFlag = 0;
            }
        }
    }
    // The luma blocks must lie inside the payload before a missing marked
    // coefficient may count.
    if (bits.Overrun()) return -1;
    if (check && !s->found) {
        // An absent or zero marked coefficient counts as parity 0.
        s->found = 1;
        if (s->expectedBit == 1) WatermarkRecordMismatch(s);
    }
    if (cbpChroma) {
        for (int c = 0; c < 2; ++c)
            if (ParseResidualBlockCavlc(h, bits, 4, 4, 0, kChromaDcScan, false, nullptr) < 0) return -1;
        if (cbpChroma == 2) {
            for (int c = 0; c < 2; ++c)
                for (int blk = 0; blk < 4; ++blk) {
                    const int at = kNzChroma[c] + (blk & 1) + 8 * (blk >> 1);
                    if (ParseResidualBlockCavlc(h, bits, TokenTable(nz, at), 15, 1, kZigzag4x4, false,
                                                &nz[at]) < 0)
                        return -1;
                }
        }
    }
    if (bits.Overrun()) return -1;
    for (int y = 0; y < 4; ++y) std::memcpy(&mb.nzY[4 * y], &nz[kNzLuma + 8 * y], 4);
    for (int c = 0; c < 2; ++c)
        for (int y = 0; y < 2; ++y) std::memcpy(&mb.nzC[c][2 * y], &nz[kNzChroma[c] + 8 * y], 2);
    return 0;
}

__attribute__((noinline)) void TraceRecord(H264Context* h, int addr, uint8_t kind, uint8_t lists, int qp) {
    h->trace->mbs.push_back({h->accessUnit, addr, kind, lists, h->mbField, qp});
}

inline void Trace(H264Context* h, int addr, uint8_t kind, uint8_t lists, int qp) {
    if (h->trace) TraceRecord(h, addr, kind, lists, qp);
}

inline int ReadRefIdx(H264Context* h, H264BitReader& br, int list, int* out) {
    const int range = h->numRefIdx[list] * (h->mbaffFrame && h->mbField ? 2 : 1);
    uint32_t v = br.ReadTe(range);
    if (v >= static_cast<uint32_t>(range)) {
        H264Log(h, 0, "ref %u overflow\n", v);
        return -1;
    }
    *out = static_cast<int>(v);
    return 0;
}

// Both components of a motion-vector difference; only their lengths matter.
inline void ReadMvd(H264BitReader& br) {
    br.SkipUe();
    br.SkipUe();
}

}  // namespace

// The macroblock layer through a local copy of the slice's reader, so that
// its position and error flag stay in registers.
inline __attribute__((always_inline)) int ParseMacroblock(H264Context* h, H264BitReader& br) {
    WatermarkState* s = h->wm && h->wm->enabled ? h->wm : nullptr;
    const bool check = s && s->checkThisUnit == 1;
    const int addr = h->mbY * h->mbWidth + h->mbX;
    if (check) {
        s->mbAddress = addr;
        WatermarkNextBit(s);
    }
    H264MbInfo& mb = h->mbs[static_cast<size_t>(addr)];
    mb = H264MbInfo{};
    mb.slice = h->sliceNum;
    const bool top = !h->mbaffFrame || (h->mbY & 1) == 0;
    if (!h->mbaffFrame) h->mbField = h->fieldPic;

    if (h->sliceType != kSliceI) {
        if (h->skipRun == -1) {
            uint32_t run = br.ReadUe();
            if (br.error || run > static_cast<uint32_t>(h->mbCount)) return -1;
            h->skipRun = static_cast<int>(run);
        }
        if (h->skipRun == 0) {
            h->skipRun = -1;
        } else {
            h->skipRun--;
            if (h->mbaffFrame && top) {
                // A coded bottom macroblock carries the pair's flag; nothing lies between.
                if (h->skipRun == 0 && !br.AtEnd())
                    h->mbField = br.Read1();
                else
                    h->mbField = InferFieldDecodingFlag(h);
            }
            h->prevMbSkipped = true;
            mb.field = h->mbField;
            mb.qp = static_cast<int8_t>(h->qp);
            mb.kind = h->sliceType == kSliceB ? kMbBSkip : kMbPSkip;
            Trace(h, addr, mb.kind, h->sliceType == kSliceB ? 0 : 1, h->qp);
            return br.error ? -1 : 0;
        }
    }
    if (h->mbaffFrame && top) h->mbField = br.Read1();
    h->prevMbSkipped = false;
    mb.field = h->mbField;

    uint32_t mbType = br.ReadUe();
    if (br.error) return -1;
    int intraType = -1;
    if (h->sliceType == kSliceI)
        intraType = static_cast<int>(std::min<uint32_t>(mbType, 1000));
    else if (h->sliceType == kSliceP && mbType >= 5)
        intraType = static_cast<int>(std::min<uint32_t>(mbType - 5, 1000));
    else if (h->sliceType == kSliceB && mbType >= 23)
        intraType = static_cast<int>(std::min<uint32_t>(mbType - 23, 1000));
    if (intraType > 25) {
        H264Log(h, 0, "mb_type %d in %c slice too large at %d %d\n", intraType,
                kSliceLetter[h->sliceType & 7], h->mbX, h->mbY);
        return -1;
    }

    if (intraType == 25) {
        // I_PCM: byte-aligned 8-bit samples, 256 luma and 128 chroma.
        br.AlignByte();
        br.Skip(384 * 8);
        if (br.error) return -1;
        std::memset(mb.nzY, 16, sizeof(mb.nzY));
        std::memset(mb.nzC, 16, sizeof(mb.nzC));
        mb.kind = kMbIPcm;
        mb.qp = static_cast<int8_t>(h->qp);
        Trace(h, addr, kMbIPcm, 0, 0);
        return 0;
    }

    int cbpLuma = 0, cbpChroma = 0;
    bool transform8x8 = false;
    bool intra16 = false;
    uint8_t lists = 0;
    uint8_t kind = 0;
    if (intraType >= 0) {
        if (intraType == 0) {
            if (h->pps.transform8x8) transform8x8 = br.Read1();
            const int n = transform8x8 ? 4 : 16;
            // prev_intra_pred_mode flags, each clear one followed by 3 bits:
            // 8 of them take at most 32 bits, measured in one window.
            for (int first = 0; first < n; first += 8) {
                const uint32_t w = br.Peek32();
                int used = 0;
                for (int i = first; i < n && i < first + 8; ++i) used += (w << used) >> 31 ? 1 : 4;
                br.Skip(static_cast<uint32_t>(used));
            }
            kind = transform8x8 ? kMbI8x8 : kMbI4x4;
        } else {
            intra16 = true;
            cbpLuma = intraType >= 13 ? 15 : 0;
            cbpChroma = ((intraType - 1) / 4) % 3;
            kind = kMbI16x16;
        }
        if (br.ReadUe() > 3 || br.error) return -1;
    } else {
        bool noSubSmallerThan8x8 = true;
        bool direct16 = false;
        int ref;
        if (h->sliceType == kSliceB && mbType == 0) {
            direct16 = true;
            kind = kMbBDirect16x16;
            lists = 3;
        } else if ((h->sliceType == kSliceP && mbType >= 3) || (h->sliceType == kSliceB && mbType == 22)) {
            const bool isB = h->sliceType == kSliceB;
            const bool ref0 = !isB && mbType == 4;
            uint32_t sub[4];
            for (int i = 0; i < 4; ++i) {
                sub[i] = br.ReadUe();
                if (!isB && sub[i] > 3) {
                    H264Log(h, 0, "P sub_mb_type %u out of range at %d %d\n", sub[i], h->mbX, h->mbY);
                    return -1;
                }
                if (isB && sub[i] > 12) {
                    H264Log(h, 0, "B sub_mb_type %u out of range at %d %d\n", sub[i], h->mbX, h->mbY);
                    return -1;
                }
                if (isB && sub[i] == 0) {
                    if (!h->sps.direct8x8Inference) noSubSmallerThan8x8 = false;
                } else if ((isB ? kBSubParts[sub[i]] : kPSubParts[sub[i]]) > 1) {
                    noSubSmallerThan8x8 = false;
                }
            }
            auto pred = [&](int i) -> int { return isB ? kBSubPred[sub[i]] : 1; };
            for (int list = 0; list < h->listCount; ++list)
                for (int i = 0; i < 4; ++i)
                    if (!ref0 && (pred(i) & (1 << list)))
                        if (ReadRefIdx(h, br, list, &ref) < 0) return -1;
            for (int list = 0; list < h->listCount; ++list)
                for (int i = 0; i < 4; ++i)
                    if (pred(i) & (1 << list)) {
                        const int parts = isB ? kBSubParts[sub[i]] : kPSubParts[sub[i]];
                        for (int j = 0; j < parts; ++j) ReadMvd(br);
                    }
            // B_8x8 is a bi-predictive type whatever its sub-macroblocks use.
            for (int i = 0; i < 4; ++i) lists |= isB ? 3 : pred(i);
            kind = kMbInter8x8;
        } else {
            int parts = 1;
            uint8_t p[2] = {1, 1};
            if (h->sliceType == kSliceP) {
                parts = mbType == 0 ? 1 : 2;
                kind = mbType == 0 ? kMbInter16x16 : mbType == 1 ? kMbInter16x8 : kMbInter8x16;
            } else {
                p[0] = kBPred[mbType][0];
                p[1] = kBPred[mbType][1];
                parts = mbType <= 3 ? 1 : 2;
                kind = mbType <= 3 ? kMbInter16x16 : (mbType & 1) ? kMbInter8x16 : kMbInter16x8;
            }
            for (int list = 0; list < h->listCount; ++list)
                for (int i = 0; i < parts; ++i)
                    if (p[i] & (1 << list))
                        if (ReadRefIdx(h, br, list, &ref) < 0) return -1;
            for (int list = 0; list < h->listCount; ++list)
                for (int i = 0; i < parts; ++i)
                    if (p[i] & (1 << list)) ReadMvd(br);
            for (int i = 0; i < parts; ++i) lists |= p[i];
        }
        if (br.error) return -1;
        const uint32_t code = br.ReadUe();
        if (br.error || code > 47) {
            H264Log(h, 0, "cbp too large (%u) at %d %d\n", code, h->mbX, h->mbY);
            return -1;
        }
        cbpLuma = kCbpInter[code] & 15;
        cbpChroma = kCbpInter[code] >> 4;
        if (cbpLuma && h->pps.transform8x8 && noSubSmallerThan8x8 && (!direct16 || h->sps.direct8x8Inference))
            transform8x8 = br.Read1();
    }
    if (intraType == 0) {
        const uint32_t code = br.ReadUe();
        if (br.error || code > 47) {
            H264Log(h, 0, "cbp too large (%u) at %d %d\n", code, h->mbX, h->mbY);
            return -1;
        }
        cbpLuma = kCbpIntra[code] & 15;
        cbpChroma = kCbpIntra[code] >> 4;
    }
    if (cbpLuma || cbpChroma || intra16) {
        const int dqp = br.ReadSe();
        if (br.error || dqp < -26 || dqp > 25) {
            H264Log(h, 0, "dquant out of range (%d) at %d %d\n", dqp, h->mbX, h->mbY);
            return -1;
        }
        int qp = h->qp + dqp;
        if (qp < 0)
            qp += 52;
        else if (qp > 51)
            qp -= 52;
        h->qp = qp;
    }
    mb.qp = static_cast<int8_t>(h->qp);
    mb.kind = kind;

    // Residual. The marked 4x4 block of a checked macroblock carries the bit.
    const uint8_t* scan = h->mbField ? kFieldScan4x4 : kZigzag4x4;
    const bool addressable = !transform8x8;
    if (check && !addressable) {
        // An 8x8 transform has no 4x4 coefficient to compare.
        h->unaddressable = true;
        s->found = 1;
    }
    const int marked = check && addressable ? s->markedBlock : -1;
    if (br.error) return -1;
    if (!cbpLuma && !cbpChroma && !intra16) {
        // No residual: the counts stay zero.
        if (check && !s->found) {
            s->found = 1;
            if (s->expectedBit == 1) WatermarkRecordMismatch(s);
        }
        if (s) s->markedBlockFlag = 0;
        Trace(h, addr, kind, lists, h->qp);
        return 0;
    }
    h->br = br;
    const int r = ParseResidual(h, mb, cbpLuma, cbpChroma, intra16, marked, check, scan);
    br = h->br;
    if (r < 0) return -1;
    Trace(h, addr, kind, lists, h->qp);
    return 0;
}

static __attribute__((noinline)) int ParseMacroblockWithReader(H264Context* h) {
    H264BitReader br = h->br;
    const int r = ParseMacroblock(h, br);
    h->br = br;
    return r;
}

int ParseMacroblockCavlc(H264Context* h) {
    if (h->skipRun > 0 && !h->mbaffFrame && h->sliceType != kSliceI) {
        // Inside a run of skipped macroblocks nothing is read.
        WatermarkState* s = h->wm && h->wm->enabled ? h->wm : nullptr;
        const int addr = h->mbY * h->mbWidth + h->mbX;
        if (s && s->checkThisUnit == 1) {
            s->mbAddress = addr;
            WatermarkNextBit(s);
        }
        H264MbInfo& mb = h->mbs[static_cast<size_t>(addr)];
        mb = H264MbInfo{};
        mb.slice = h->sliceNum;
        h->mbField = h->fieldPic;
        h->skipRun--;
        h->prevMbSkipped = true;
        mb.field = h->mbField;
        mb.qp = static_cast<int8_t>(h->qp);
        mb.kind = h->sliceType == kSliceB ? kMbBSkip : kMbPSkip;
        Trace(h, addr, mb.kind, h->sliceType == kSliceB ? 0 : 1, h->qp);
        return h->br.error ? -1 : 0;
    }
    return ParseMacroblockWithReader(h);
}
