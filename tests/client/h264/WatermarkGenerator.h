#pragma once
// Test-only encoder of watermarked H.264 (Baseline, CAVLC): an IDR picture of
// Intra16x16 macroblocks followed by P pictures, where the k-th macroblock of
// every slice carries bit 31 - (k mod 32) of the key in the parity of the
// marked coefficient of its marked 4x4 luma block.
#include <cstdint>
#include <vector>

#include "H264TestUtil.h"

namespace h264test {

struct WmGenSpec {
    int mbWidth = 11;
    int mbHeight = 9;
    int frames = 4;  // first IDR, then P
    int slicesPerFrame = 1;
    uint32_t key = 0;
    bool allZeroCbp = false;  // IDR only: every macroblock Intra16x16 with cbp 0
    bool decoys = true;       // odd levels outside the marked coefficient
    int tamperFrame = -1;     // picture and macroblock whose carried bit is inverted
    int tamperMb = -1;
    unsigned seed = 1;
};

// Packet 0 holds SPS, PPS and the IDR slices; each further packet one P picture.
std::vector<Packet> GenerateWatermarked(const WmGenSpec& spec);

}  // namespace h264test
