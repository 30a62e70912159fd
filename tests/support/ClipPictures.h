#pragma once
// The older generation's and P7000's clips as FFmpeg decodes them, and the closeness of a tile's picture
// to a clip: the judge of the loops that do not go through an FFmpeg binding.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/Mpeg4TestStreams.h"
#include "support/FfmpegReference.h"
#include "sim/SimLive.h"
#include "sim/clips/ClipCache.h"

namespace ztest {

// Each channel's pictures as its clip gives them, decoded by FFmpeg: the older generation's elementary
// stream, or P7000's two field streams woven (whole pictures as they are), as YV12. The clip is the
// one the simulator streams, from the shared cache: libx264 does not give the same bytes for every
// encode of the same pictures, so a clip encoded anew is no reference for exact pictures.
inline std::vector<Picture> ClipPictures(int generation, int family, int channel, int w, int h,
                                         int fps = 25) {
    CClipCache& cache = *CSimLive::SharedCache();
    ClipParams p;
    p.generation = generation;
    p.family = family;
    p.channel = channel;
    p.width = w;
    p.height = h;
    p.fps = fps;
    auto clip = cache.Get(p);
    std::vector<Picture> out;
    if (!clip) return out;
    auto toYv12 = [](const AVFrame& f, Picture& pic, int w, int h, int first, int step) {
        const int cw = w / 2, ch = h / 2;
        uint8_t* v = pic.data() + std::size_t(w) * h;
        uint8_t* u = v + std::size_t(cw) * ch;
        for (int r = 0; r < f.height; ++r)
            std::memcpy(pic.data() + std::size_t(first + r * step) * w, f.data[0] + r * f.linesize[0], w);
        for (int r = 0; r < f.height / 2; ++r) {
            std::memcpy(v + std::size_t(first + r * step) * cw, f.data[2] + r * f.linesize[2], cw);
            std::memcpy(u + std::size_t(first + r * step) * cw, f.data[1] + r * f.linesize[1], cw);
        }
    };
    const AVCodecID id = generation == 0 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_H264;
    mp4test::FfmpegDecoder top(id, false), bottom(id, false);
    const bool fields = generation != 0 && h >= 480;
    for (const ClipFrame& f : clip->frames) {
        Picture pic(std::size_t(w) * h * 3 / 2, 0);
        const std::size_t firstSize = fields ? f.firstFieldSize : f.data.size();
        if (top.Decode(Picture(f.data.begin(), f.data.begin() + firstSize)))
            toYv12(*top.frame(), pic, w, h, 0, fields ? 2 : 1);
        if (fields && bottom.Decode(Picture(f.data.begin() + firstSize, f.data.end())))
            toYv12(*bottom.frame(), pic, w, h, 1, 2);
        out.push_back(std::move(pic));
    }
    return out;
}

// The best PSNR of `picture` against any of `clip`'s pictures.
inline double BestPsnr(const Picture& picture, const std::vector<Picture>& clip) {
    double best = 0;
    for (const Picture& c : clip) best = std::max(best, mp4test::Psnr(picture, c));
    return best;
}

}  // namespace ztest
