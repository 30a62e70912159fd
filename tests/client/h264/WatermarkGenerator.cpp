/*
 * Writes small CAVLC H.264 streams bit by bit, hiding a 32-bit key in the parity of one luma
 * coefficient per macroblock. GenerateWatermarked derives the marked position from the key, writes
 * the parameter sets once, then builds each slice in a BitWriter and wraps it with AppendNal.
 * WriteBlock codes the coefficients of a block, and its result goes into Picture, from which
 * PredictNc picks the code table for later blocks. Blocks therefore have to be written in coding
 * order, with each count stored before the next prediction. The random choices come from one
 * seeded generator, so the same spec gives the same stream.
 */
#include "WatermarkGenerator.h"

#include <algorithm>
#include <random>

#include "client/h264/CavlcTables.h"

namespace h264test {
namespace {

// Collects bits with the most significant first. Bytes() holds complete bytes only, so Trailing()
// must come before it or the last bits are missing.
class BitWriter {
public:
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) PutBit((value >> i) & 1);
    }
    void PutCode(const char* code) {
        for (const char* p = code; *p; ++p) PutBit(*p == '1');
    }
    // Exp-Golomb code: v + 1 in binary, preceded by as many zeros as it has bits after the first.
    // For v = 3, x is 4 and len is 2, which writes 00 and then 100.
    void Ue(uint32_t v) {
        uint64_t x = uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        Put(0, len);
        Put(static_cast<uint32_t>(x), len + 1);
    }
    // Maps signed values to unsigned ones in the order 0, 1, -1, 2, -2, so 2 becomes 3 and -2
    // becomes 4.
    void Se(int v) { Ue(v > 0 ? static_cast<uint32_t>(2 * v - 1) : static_cast<uint32_t>(-2 * v)); }
    // Writes the stop bit, then zeros up to the byte boundary. If the stop bit itself fills the
    // byte, no zeros follow.
    void Trailing() {
        PutBit(1);
        while (m_bits) PutBit(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_out; }

private:
    void PutBit(bool b) {
        m_cur = static_cast<uint8_t>((m_cur << 1) | (b ? 1 : 0));
        if (++m_bits == 8) {
            m_out.push_back(m_cur);
            m_cur = 0;
            m_bits = 0;
        }
    }
    std::vector<uint8_t> m_out;
    uint8_t m_cur = 0;
    int m_bits = 0;
};

// Adds start code, NAL header and payload. After two zero bytes a 3 goes in before a byte of 0 to
// 3, so the payload can't imitate a start code: 00 00 01 becomes 00 00 03 01.
void AppendNal(Packet& out, int refIdc, int type, const std::vector<uint8_t>& rbsp) {
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStart, kStart + 4);
    out.push_back(static_cast<uint8_t>((refIdc << 5) | type));
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            // Counting restarts after the inserted byte, and the payload byte then counts itself:
            // 00 00 00 00 becomes 00 00 03 00 00.
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

// Column and row of a 4x4 block within its macroblock, by block index. The blocks run in groups of
// four per 8x8 quarter, so block 5 sits at column 3, row 0.
const uint8_t kBlkX[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
const uint8_t kBlkY[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
const uint8_t kZigzag[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
// Coded block pattern by code number for inter macroblocks. The writer searches it backwards, from
// pattern to number.
const uint8_t kCbpInter[48] = {0,  16, 1,  2,  4,  8,  32, 3,  5,  10, 12, 15, 47, 7,  11, 13,
                               14, 6,  9,  31, 35, 37, 42, 44, 33, 34, 36, 40, 39, 43, 45, 46,
                               17, 18, 20, 24, 19, 21, 26, 28, 23, 27, 29, 30, 22, 25, 38, 41};

// Writes one CAVLC block; coefficients by scan index from `start`. Returns TotalCoeff.
int WriteBlock(BitWriter& bw, const int* coef, int maxCoeff, int nC) {
    // Levels are gathered from the highest scan index down, the order in which CAVLC sends them;
    // positions[0] is thus the last nonzero coefficient.
    int levels[16], positions[16], tc = 0;
    for (int i = maxCoeff - 1; i >= 0; --i)
        if (coef[i]) {
            levels[tc] = coef[i];
            positions[tc] = i;
            ++tc;
        }
    // Up to three leading entries of magnitude 1 are sent as bare sign bits; the first larger one
    // ends the run.
    int t1 = 0;
    while (t1 < tc && t1 < 3 && std::abs(levels[t1]) == 1) ++t1;
    // The predicted count nC picks the table: 0 to 1, 2 to 3, 4 to 7, and 8 or more.
    const int table = nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3;
    bw.PutCode(cavlc::CoeffTokenCode(table, tc, t1));
    if (tc == 0) return 0;
    for (int i = 0; i < t1; ++i) bw.Put(levels[i] < 0 ? 1 : 0, 1);
    int suffixLength = (tc > 10 && t1 < 3) ? 1 : 0;
    for (int i = t1; i < tc; ++i) {
        const int level = levels[i];
        int levelCode = level > 0 ? 2 * level - 2 : -2 * level - 1;
        // With fewer than three trailing ones, the next level can't be 1 or -1, so the code drops
        // those two values. A lone -3 gives 5, then 3, and is sent as three zeros and a one.
        if (i == t1 && t1 < 3) levelCode -= 2;
        int prefix, suffix = 0, suffixSize = 0;
        // Without a suffix, codes below 14 are pure prefix, 14 to 29 take prefix 14 with 4 bits,
        // and larger ones escape to prefix 15 with 12 bits. The generator's levels stay within -3
        // to 3.
        if (suffixLength == 0) {
            if (levelCode < 14) {
                prefix = levelCode;
            } else if (levelCode < 30) {
                prefix = 14;
                suffix = levelCode - 14;
                suffixSize = 4;
            } else {
                prefix = 15;
                suffix = levelCode - 30;
                suffixSize = 12;
            }
        } else if (levelCode < (15 << suffixLength)) {
            prefix = levelCode >> suffixLength;
            suffix = levelCode & ((1 << suffixLength) - 1);
            suffixSize = suffixLength;
        } else {
            prefix = 15;
            suffix = levelCode - (15 << suffixLength);
            suffixSize = 12;
        }
        bw.Put(1, prefix + 1);
        bw.Put(static_cast<uint32_t>(suffix), suffixSize);
        if (suffixLength == 0) suffixLength = 1;
        // The suffix grows once a level passes the threshold of its current length: above 3 at
        // length 1, above 6 at length 2, up to length 6.
        if (std::abs(level) > (3 << (suffixLength - 1)) && suffixLength < 6) ++suffixLength;
    }
    // Zeros below the last nonzero coefficient: a single level at scan index 8 has 8. A full block
    // has no room for zeros, so the count isn't sent.
    const int totalZeros = positions[0] + 1 - tc;
    if (tc < maxCoeff) bw.PutCode(cavlc::TotalZerosCode(false, tc, totalZeros));
    int zerosLeft = totalZeros;
    // The run before the lowest coefficient isn't written, because it equals the zeros that are
    // left.
    for (int i = 0; i < tc - 1 && zerosLeft > 0; ++i) {
        const int run = positions[i] - positions[i + 1] - 1;
        bw.PutCode(cavlc::RunBeforeCode(zerosLeft, run));
        zerosLeft -= run;
    }
    return tc;
}

// Per-picture bookkeeping for nC prediction. nz stays 0 for blocks that aren't written, which is
// the count that skipped and uncoded blocks must show to their neighbours.
struct Picture {
    int mbW, mbH;
    std::vector<int> nz;       // per 4x4 block, picture raster
    std::vector<int> sliceOf;  // per macroblock
    int Nz(int bx, int by) const { return nz[static_cast<size_t>(by) * mbW * 4 + bx]; }
    int& NzRef(int bx, int by) { return nz[static_cast<size_t>(by) * mbW * 4 + bx]; }
    // Averages the counts of the left and upper blocks, rounding up: 2 and 3 give 3. A neighbour
    // outside the picture or in another slice is left out, and with neither available the result
    // is 0.
    int PredictNc(int mbAddr, int bx, int by) const {
        const int mx = mbAddr % mbW, my = mbAddr / mbW;
        const int gx = mx * 4 + bx, gy = my * 4 + by;
        auto avail = [&](int x, int y) {
            if (x < 0 || y < 0) return false;
            return sliceOf[static_cast<size_t>(y / 4) * mbW + x / 4] == sliceOf[static_cast<size_t>(mbAddr)];
        };
        const bool a = avail(gx - 1, gy), b = avail(gx, gy - 1);
        const int nA = a ? Nz(gx - 1, gy) : 0, nB = b ? Nz(gx, gy - 1) : 0;
        if (a && b) return (nA + nB + 1) >> 1;
        return a ? nA : b ? nB : 0;
    }
};

int ScanIndexOf(int raster) {
    for (int i = 0; i < 16; ++i)
        if (kZigzag[i] == raster) return i;
    return 0;
}

}  // namespace

std::vector<Packet> GenerateWatermarked(const WmGenSpec& spec) {
    std::mt19937 rng(spec.seed);
    const int mbW = spec.mbWidth, mbH = spec.mbHeight, total = mbW * mbH;
    const int markedBlock = static_cast<int>((spec.key >> 23) & 15);
    const int code = static_cast<int>((spec.key >> 21) & 3);
    // The marked coefficient lies at column 3 - code, row code. Code 2 gives raster 9, which is
    // scan index 8. The four codes give scan indices 6 to 9, so the DC coefficient is never the
    // marked one.
    const int markedScan = ScanIndexOf((3 - code) + 4 * code);
    // Rounds up, so the last slice may be shorter: 99 macroblocks in 2 slices give 50 and 49.
    // slicesPerFrame must not be 0.
    const int perSlice = (total + spec.slicesPerFrame - 1) / spec.slicesPerFrame;

    std::vector<Packet> packets;
    Packet first;
    {
        BitWriter sps;
        sps.Put(66, 8);
        sps.Put(0xC0, 8);
        sps.Put(30, 8);
        sps.Ue(0);      // sps id
        // The value 0 makes frame_num 4 bits wide, which the slice header below has to match with
        // its f % 16.
        sps.Ue(0);      // log2_max_frame_num - 4
        // With type 2 the output order follows the decoding order, so the slice headers carry no
        // picture order fields.
        sps.Ue(2);      // poc type
        sps.Ue(1);      // references
        sps.Put(0, 1);  // gaps
        sps.Ue(static_cast<uint32_t>(mbW - 1));
        sps.Ue(static_cast<uint32_t>(mbH - 1));
        sps.Put(1, 1);  // frame_mbs_only
        sps.Put(1, 1);  // direct_8x8_inference
        sps.Put(0, 1);  // cropping
        sps.Put(0, 1);  // vui
        sps.Trailing();
        AppendNal(first, 3, 7, sps.Bytes());
        BitWriter pps;
        pps.Ue(0);
        pps.Ue(0);
        pps.Put(0, 1);  // CAVLC
        pps.Put(0, 1);
        pps.Ue(0);  // slice groups
        // One reference by default; the P macroblocks below therefore write no reference index.
        pps.Ue(0);
        pps.Ue(0);
        pps.Put(0, 1);
        pps.Put(0, 2);
        pps.Se(0);
        pps.Se(0);
        pps.Se(0);
        // Because of this flag the slice headers must contain the deblocking field.
        pps.Put(1, 1);  // deblocking control present
        pps.Put(0, 1);
        pps.Put(0, 1);
        pps.Trailing();
        AppendNal(first, 3, 8, pps.Bytes());
    }

    for (int f = 0; f < spec.frames; ++f) {
        Packet out = f == 0 ? first : Packet{};
        const bool idr = f == 0;
        Picture pic{mbW, mbH, std::vector<int>(static_cast<size_t>(total) * 16, 0),
                    std::vector<int>(total, 0)};
        // The slice map is complete before the first block is written, since PredictNc compares
        // its entries.
        for (int a = 0; a < total; ++a) pic.sliceOf[a] = a / perSlice;
        for (int firstMb = 0; firstMb < total; firstMb += perSlice) {
            const int last = std::min(total, firstMb + perSlice);
            BitWriter bw;
            bw.Ue(static_cast<uint32_t>(firstMb));
            bw.Ue(idr ? 7 : 5);
            bw.Ue(0);
            bw.Put(static_cast<uint32_t>(f % 16), 4);
            if (idr) {
                bw.Ue(0);  // idr_pic_id
                bw.Put(0, 1);
                bw.Put(0, 1);
            } else {
                bw.Put(0, 1);  // num_ref_idx_override
                bw.Put(0, 1);  // list modification
                bw.Put(0, 1);  // adaptive marking
            }
            bw.Se(0);  // slice_qp_delta
            bw.Ue(1);  // deblocking off
            int skipRun = 0;
            for (int a = firstMb; a < last; ++a) {
                const int k = a - firstMb;
                // k restarts with each slice: its first macroblock takes bit 31, and k = 33 takes
                // bit 30.
                int bit = static_cast<int>((spec.key >> (31 - (k % 32))) & 1);
                // Flipped before the level is chosen, so the stream stays decodable and carries
                // the wrong parity. In a P picture the macroblock may still be skipped, and then
                // nothing is tampered.
                if (f == spec.tamperFrame && a == spec.tamperMb) bit ^= 1;
                // Luma coefficients of the macroblock by block index and scan index.
                int coef[16][16] = {};
                // A 1 needs an odd level and so must be coded, while a 0 may go without
                // coefficients. The draw happens only for a 0 bit, so another key also shifts the
                // random choices that follow.
                bool coded = !spec.allZeroCbp && (bit == 1 || rng() % 3 != 0);
                if (!idr && rng() % 4 == 0) {
                    ++skipRun;  // a skipped macroblock takes its bit and is never compared
                    continue;
                }
                if (coded) {
                    // Odd levels, 1 or -3, stand for a 1 and even ones, 2 or -2, for a 0.
                    int level = bit ? ((rng() & 1) ? 1 : -3) : ((rng() & 1) ? 2 : -2);
                    if (!bit && rng() % 3 == 0) level = 0;  // absent coefficient: parity 0
                    coef[markedBlock][markedScan] = level;
                    if (spec.decoys) {
                        // Odd levels elsewhere change nothing.
                        coef[(markedBlock + 5) % 16][markedScan] = (rng() & 1) ? 1 : -1;
                        // Another odd level inside the marked block, past the marked scan index,
                        // shows whether a checker looks at the right coefficient.
                        if (markedScan != 11) coef[markedBlock][11] = 3;
                    }
                }
                // One bit per 8x8 quarter: a level in block 9 sets bit 2, giving 4. Chroma bits
                // stay clear.
                int cbp = 0;
                for (int b = 0; b < 16; ++b)
                    for (int i = 0; i < 16; ++i)
                        if (coef[b][i]) cbp |= 1 << (b / 4);
                if (idr) {
                    const bool luma = cbp != 0;
                    // Intra16x16 can code the luma AC of all sixteen blocks or of none, so a
                    // single level switches all of them on: type 15 with, type 3 without.
                    bw.Ue(luma ? 15 : 3);  // Intra16x16, DC prediction
                    bw.Ue(0);              // chroma DC prediction
                    bw.Se(0);
                    int dc[16] = {};
                    // The DC block is present even when no AC follows. Its count isn't stored,
                    // since neighbours are predicted from the AC counts.
                    WriteBlock(bw, dc, 16, pic.PredictNc(a, 0, 0));
                    if (luma) {
                        for (int b = 0; b < 16; ++b) {
                            int ac[15];
                            // AC blocks begin at scan index 1, so everything moves down by one;
                            // index 0 holds no level here.
                            for (int i = 0; i < 15; ++i) ac[i] = coef[b][i + 1];
                            const int bx = kBlkX[b], by = kBlkY[b];
                            pic.NzRef((a % mbW) * 4 + bx, (a / mbW) * 4 + by) =
                                WriteBlock(bw, ac, 15, pic.PredictNc(a, bx, by));
                        }
                    }
                } else {
                    // A P slice sends the number of skipped macroblocks before each coded one,
                    // even when it is 0.
                    bw.Ue(static_cast<uint32_t>(skipRun));
                    skipRun = 0;
                    bw.Ue(0);  // P_L0_16x16
                    bw.Se(0);
                    bw.Se(0);
                    // The search ends because the pattern is at most 15 and the table holds each
                    // value from 0 to 15.
                    int codeNum = 0;
                    while (kCbpInter[codeNum] != cbp) ++codeNum;
                    bw.Ue(static_cast<uint32_t>(codeNum));
                    if (cbp) {
                        bw.Se(0);
                        for (int b = 0; b < 16; ++b) {
                            // Quarters without a level aren't written, and their counts stay 0.
                            if (!(cbp & (1 << (b / 4)))) continue;
                            const int bx = kBlkX[b], by = kBlkY[b];
                            pic.NzRef((a % mbW) * 4 + bx, (a / mbW) * 4 + by) =
                                WriteBlock(bw, coef[b], 16, pic.PredictNc(a, bx, by));
                        }
                    }
                }
            }
            // Skipped macroblocks at the end of a slice have no coded one after them, so their run
            // is sent here; otherwise the slice would come out short.
            if (skipRun) bw.Ue(static_cast<uint32_t>(skipRun));
            bw.Trailing();
            AppendNal(out, idr ? 3 : 2, idr ? 5 : 1, bw.Bytes());
        }
        packets.push_back(std::move(out));
    }
    return packets;
}

}  // namespace h264test
