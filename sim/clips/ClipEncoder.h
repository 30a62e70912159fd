// One pass of libavcodec over the pictures of a clip, in the coding tools a family's decoders expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/clips/ClipPainter.h"

enum class ClipEncoding {
    H264Constrained,  // libx264 Baseline for slices behind the decode loops' own SPS/PPS
    H264,             // libx264 Baseline with SPS/PPS in band on every key frame
    Mpeg4Template,    // mpeg4: MPEG quantisation, resolution 30,000, interlaced at 480/576 lines
    Mpeg4,            // mpeg4: H.263 quantisation, progressive, resolution 30,000
};

struct EncodedPicture {
    std::vector<std::uint8_t> bytes;
    bool key = false;
};

struct EncodedStream {
    std::vector<std::uint8_t> extradata;  // mpeg4: VOS, VO and VOL headers; H.264: empty (in band)
    std::vector<EncodedPicture> pictures;
};

constexpr int kMpeg4TimeResolution = 30000;

// Encodes the pictures at fps with a key frame every `keyInterval` pictures (starting with the first),
// no B-frames, one output packet per picture. False with a reason when the encoder is missing, refuses
// the settings or holds pictures back.
bool EncodeClipStream(ClipEncoding encoding, const std::vector<ClipPicture>& pictures, int fps,
                      int keyInterval, EncodedStream& out, std::string* error);
