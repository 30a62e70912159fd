#pragma once
// libx264 streams through libavcodec for the H.264 tests: a moving picture with every kind of
// macroblock, one access unit per packet, Annex B, parameter sets in band.
#include <cstdint>
#include <string>
#include <vector>

namespace ztest {

struct X264Spec {
    int width = 176;
    int height = 144;
    int frames = 10;
    std::string profile = "baseline";
    std::string tune;        // empty: none
    std::string x264Params;  // key=value:key=value
    int64_t bitRate = 0;     // 0: constant quality
    bool interlaced = false;
    int gop = 250;
    unsigned seed = 1;  // the picture content depends on it, so two streams of one size differ
};

// Empty when libx264 is missing or refuses the settings.
std::vector<std::vector<uint8_t>> EncodeX264(const X264Spec& spec);

}  // namespace ztest
