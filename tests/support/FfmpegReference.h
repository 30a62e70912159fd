#pragma once
// FFmpeg's own decode of the simulated recorders' clips, and the picture a screen holds for a decoded
// picture: the judge of the decode loops.
#include <cstdint>
#include <vector>

struct AVFrame;
struct CClip;

namespace ztest {

using Picture = std::vector<std::uint8_t>;

// The first `count` pictures (0: all) of the clip, decoded by a plain FFmpeg context, as the stream
// defines them: bare slices behind the parameter sets the loops write, bare VOPs behind the VOL header
// the loops patch, the others as they are.
std::vector<AVFrame*> ReferenceDecode(const CClip& clip, int count);

struct ReferenceFrames {
    std::vector<AVFrame*> frames;
    ReferenceFrames() = default;
    ReferenceFrames(const ReferenceFrames&) = delete;
    ReferenceFrames& operator=(const ReferenceFrames&) = delete;
    ~ReferenceFrames();
};

// What a tile's buffer holds for decoded picture `f`: planar at the width + 32 stride, or bottom-up
// BGR24 from libswscale (family-3 stacked fields woven), deinterlaced as the family and view ask.
Picture Expected(const AVFrame* f, int family, bool single, bool rgb, int deinterlaceSetting);

}  // namespace ztest
