// fuzzseeds: real coded pictures as seeds of the H.264 and MPEG-4 fuzz targets, in each target's input
// form (a choice byte or two, then 16-bit lengths and their bytes), from the simulator's own clips.
// Usage: fuzzseeds CORPUS_FOLDER   (writes CORPUS_FOLDER/h264_units/ and CORPUS_FOLDER/mpeg4_frames/)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/clips/ClipEncoder.h"
#include "sim/clips/ClipPainter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void AddUnit(Bytes& out, const Bytes& unit) {
    out.push_back(static_cast<std::uint8_t>(unit.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(unit.size()));
    out.insert(out.end(), unit.begin(), unit.end());
}

bool Encode(ClipEncoding e, int w, int h, int frames, int keyEvery, EncodedStream& out) {
    std::vector<ClipPicture> pics(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        pics[static_cast<std::size_t>(i)].Resize(w, h);
        PaintClipPicture(pics[static_cast<std::size_t>(i)], i, frames, ClipLabel(i % 4, "seed"));
    }
    std::string error;
    if (!EncodeClipStream(e, pics, 5, keyEvery, out, &error)) {
        std::fprintf(stderr, "fuzzseeds: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool Write(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    std::printf("%s: %zu bytes\n", p.c_str(), b.size());
    return f.good();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds CORPUS_FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "h264_units");
    std::filesystem::create_directories(root / "mpeg4_frames");
    bool ok = true;
    // H.264: a key unit with its parameter sets and the units after it, at each watermark density.
    EncodedStream h264;
    if (Encode(ClipEncoding::H264, 176, 112, 4, 4, h264)) {
        for (int density = 0; density < 3; ++density) {
            Bytes in{static_cast<std::uint8_t>(density)};
            for (const EncodedPicture& p : h264.pictures) AddUnit(in, p.bytes);
            ok &= Write(root / "h264_units" / ("x264-key-and-p-" + std::to_string(density + 1)), in);
        }
        Bytes key{0};
        AddUnit(key, h264.pictures[0].bytes);
        ok &= Write(root / "h264_units" / "x264-key-alone", key);
    } else {
        ok = false;
    }
    // MPEG-4: the headers with the first picture, then the next ones, in both of the simulator's
    // codings; 176 x 144 (size 0) plain and with the watermark reader and post-processing on.
    for (const auto& [e, name] : {std::pair{ClipEncoding::Mpeg4, "h263-quant"},
                                  std::pair{ClipEncoding::Mpeg4Template, "mpeg-quant"}}) {
        EncodedStream s;
        if (!Encode(e, 176, 144, 3, 3, s)) {
            ok = false;
            continue;
        }
        for (const std::uint8_t a : {std::uint8_t{0x00}, std::uint8_t{0x30}}) {
            Bytes in{a, 0};
            Bytes first = s.extradata;
            first.insert(first.end(), s.pictures[0].bytes.begin(), s.pictures[0].bytes.end());
            AddUnit(in, first);
            for (std::size_t i = 1; i < s.pictures.size(); ++i) AddUnit(in, s.pictures[i].bytes);
            char file[64];
            std::snprintf(file, sizeof file, "clip-%s-%02x", name, a);
            ok &= Write(root / "mpeg4_frames" / file, in);
        }
    }
    return ok ? 0 : 1;
}
