/*
 * Compares the low bits of chosen levels in one group of macroblocks with a digest made from the
 * group before. For each block CheckWatermarkMacroblock picks levels, clears their low bits in a
 * working copy, appends that copy to the group and collects the original bits. A macroblock in a
 * column divisible by five first closes the previous group through GroupEnd, so calls must follow
 * coding order on one state. A full group is 5 x 6 x 64 = 1920 bytes and at most 5 x (4 x 5 + 2 x
 * 3) = 130 bits.
 */
#include "media/Watermark.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/hmac.h>
}

const int kWatermarkLumaCount[5] = {4, 6, 8, 10, 16};
const int kWatermarkChromaCount[5] = {2, 3, 4, 6, 8};
// High spatial frequencies first.
const uint8_t kWatermarkLumaCandidates[16] = {27, 36, 19, 44, 26, 35, 28, 37, 20, 43, 34, 45, 12, 51, 29, 42};
const uint8_t kWatermarkChromaCandidates[8] = {18, 9, 17, 10, 25, 11, 24, 3};

namespace {

struct HmacContext {
    AVHMAC* ctx = av_hmac_alloc(AV_HMAC_MD5);
    ~HmacContext() { av_hmac_free(ctx); }
};

void GroupEnd(WatermarkCheckState& s, const uint32_t key[16], int early, int mbNum, int32_t* failure,
              int32_t* failureMb) {
    if (mbNum == 0) s.latch = 0;
    // The history must show ten macroblocks in a row without a busy one. Unless early is set,
    // groups closed at macroblocks 0 to 5 are not judged.
    if ((early || mbNum > 5) && s.history == 0) {
        bool failed = false;
        for (int i = 0; i < kWatermarkGroupBits; ++i)
            if (s.collected[i] != kWatermarkNoBit && s.collected[i] != s.expected[i]) failed = true;
        if (failed && !s.latch) {
            s.latch = 1;
            *failureMb = mbNum;
            *failure = 1;
        }
    }
    // The comparison above must come first, because this replaces the expected bits with those for
    // the next group.
    uint8_t digest[16];
    HmacMd5(key, s.group, s.groupLength, digest);
    s.groupLength = 0;
    std::memset(s.group, 0, sizeof s.group);
    for (int i = 0; i < 128; ++i) s.expected[i] = (digest[i >> 3] >> (7 - (i & 7))) & 1;
    // The digest has 128 bits and a group up to 130, so the last two reuse bit 0.
    s.expected[128] = s.expected[129] = s.expected[0];
    std::memset(s.collected, kWatermarkNoBit, sizeof s.collected);
}

}  // namespace

void HmacMd5(const uint32_t key[16], const uint8_t* message, int length, uint8_t digest[16]) {
    thread_local HmacContext hmac;
    uint8_t block[64] = {};
    for (int i = 0; i < 16; ++i) block[48 + i] = uint8_t(key[i]);
    if (!hmac.ctx) {
        std::memset(digest, 0, 16);
        return;
    }
    av_hmac_calc(hmac.ctx, message, unsigned(length), block, sizeof block, digest, 16);
}

void CheckWatermarkMacroblock(WatermarkCheckState& s, int density, const uint32_t key[16], int early,
                              int macroblockNumber, int column, const int16_t blocks[6][64],
                              const uint16_t sizes[6], int32_t* failure, int32_t* failureMacroblock) {
    const bool groupStart = column % 5 == 0;
    const bool validLevel = density >= 0 && density <= 4;
    for (int b = 0; b < 6; ++b) {
        std::memcpy(s.working, blocks[b], sizeof s.working);
        s.selected = 0;
        if (groupStart && b == 0) s.collectedCount = 0;
        const bool luma = b < 4;
        const int count =
            validLevel ? (luma ? kWatermarkLumaCount[density] : kWatermarkChromaCount[density]) : 0;
        const int maxSelected = luma ? 5 : 3;
        const uint8_t* candidates = luma ? kWatermarkLumaCandidates : kWatermarkChromaCandidates;
        for (int i = 0; i < count && s.selected < maxSelected; ++i) {
            const int p = candidates[i];
            const int v = s.working[p];
            // Levels -1 to 1 are passed over: clearing the low bit of 1 would leave 0.
            if (v >= -1 && v <= 1) continue;
            s.marks[p] = 1;
            ++s.selected;
            // Clears the low bit towards zero: 5 becomes 4, -3 becomes -2, -4 stays. The digest
            // therefore does not depend on the bits that carry the mark.
            s.working[p] = int16_t(v > 0 ? (v & ~1) : ((v & 1) ? v + 1 : v));
        }
        for (int j = 0; j < 64; ++j) {
            if (groupStart && b == 0 && j == 0)
                GroupEnd(s, key, early, macroblockNumber, failure, failureMacroblock);
            if (s.groupLength < kWatermarkGroupBytes) s.group[s.groupLength++] = uint8_t(s.working[j]);
        }
        // Bits are collected column by column, not in candidate order: marks at 27, 36 and 19 give
        // 19, 27, 36.
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) {
                const int p = r * 8 + c;
                if (s.marks[p] && s.collectedCount < kWatermarkGroupBits)
                    s.collected[s.collectedCount++] = uint8_t(std::abs(blocks[b][p]) & 1);
            }
        std::memset(s.marks, 0, sizeof s.marks);
    }
    bool busy = false;
    for (int b = 0; b < 6; ++b)
        if (sizes[b] > (b < 4 ? 100 : 60)) busy = true;
    s.history = ((s.history << 1) | (busy ? 1u : 0u)) & 0x3FF;
}
