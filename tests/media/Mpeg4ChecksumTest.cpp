// Every picture our MPEG-4 decoder gives for the test streams, as recorded from it: a change in the
// decoder's arithmetic, however small, shows here even where the PSNR tests still pass. The streams
// come from libavcodec's encoder (directly and through the simulator's clips); a libavcodec that
// encodes other bytes makes the recording meaningless, so a stream whose bytes differ from the
// recorded ones is skipped, not failed.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "sim/clips/ClipCache.h"
#include "tests/media/Mpeg4TestStreams.h"

namespace mpeg4sums {

using Packets = std::vector<std::vector<uint8_t>>;

uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 14695981039346656037ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t StreamHash(const Packets& packets) {
    uint64_t h = Fnv(nullptr, 0);
    for (const auto& p : packets) h = Fnv(p.data(), p.size(), h);
    return h;
}

struct Recorded {
    const char* name;
    uint64_t input;                 // the stream's bytes
    std::vector<uint32_t> pictures; // per frame: the YV12 output, result and error flag
};

// One picture's mark: the output as YV12, the result and the error flag.
uint32_t PictureMark(const mp4test::OurDecoder& d, int result) {
    const size_t n = size_t(d.params.width) * d.params.height * 3 / 2;
    uint64_t h = Fnv(d.output.data(), n);
    const uint8_t tail[2] = {uint8_t(result), uint8_t(d.errorFlag)};
    h = Fnv(tail, 2, h);
    return uint32_t(h ^ (h >> 32));
}

std::vector<uint32_t> DecodeMarks(const Packets& packets, int w, int h, size_t skip = 0) {
    mp4test::OurDecoder d(w, h);
    std::vector<uint32_t> marks;
    for (const auto& p : packets) {
        const int r = d.Decode(p.data() + skip, p.size() - skip);
        marks.push_back(PictureMark(d, r));
    }
    return marks;
}

mp4test::EncodeOptions Opt(int w, int h, bool mpegQuant, bool fourMv, bool interlaced, bool aq, int frames,
                           int gop = 12, int bFrames = 0) {
    mp4test::EncodeOptions o;
    o.width = w;
    o.height = h;
    o.mpegQuant = mpegQuant;
    o.fourMv = fourMv;
    o.interlaced = interlaced;
    o.adaptiveQuant = aq;
    o.frames = frames;
    o.gop = gop;
    o.bFrames = bFrames;
    o.bitRate = int64_t(w) * h * 12;
    return o;
}

Packets OlderClip(int channel, int w, int h, int frames) {
    static CClipCache cache{std::filesystem::path{}};
    ClipParams p;
    p.generation = 0;
    p.family = 0;
    p.channel = channel;
    p.width = w;
    p.height = h;
    p.fps = 25;
    Packets out;
    auto clip = cache.Get(p);
    if (!clip) return out;
    CClipStream stream(clip, 0);
    for (int i = 0; i < frames; ++i) {
        const StreamFrame& f = stream.Next();
        out.emplace_back(f.data, f.data + f.size);
    }
    return out;
}

// Broken copies of a stream (truncated, bit-flipped, random tails), as the fuzz test makes them.
Packets Broken(const Packets& packets) {
    std::mt19937 rng(7);
    Packets out;
    for (int round = 0; round < 60; ++round)
        for (const auto& p : packets) {
            std::vector<uint8_t> f(p);
            switch (round % 3) {
                case 0:
                    f.resize(rng() % (f.size() + 1));
                    break;
                case 1:
                    for (int k = int(rng() % 8) + 1; k > 0; --k) f[rng() % f.size()] ^= uint8_t(1u << (rng() % 8));
                    break;
                default:
                    for (size_t i = 16 + rng() % 16; i < f.size(); ++i) f[i] = uint8_t(rng());
                    break;
            }
            out.push_back(std::move(f));
        }
    return out;
}

struct Stream {
    std::string name;
    int w, h;
    Packets packets;
    size_t skip = 0;  // PES header bytes before the elementary data
};

std::vector<Stream> Streams() {
    std::vector<Stream> s;
    auto encoded = [&](const char* name, const mp4test::EncodeOptions& o) {
        s.push_back({name, o.width, o.height, mp4test::EncodeMpeg4(o)});
    };
    encoded("352x240_h263", Opt(352, 240, false, false, false, false, 14));
    encoded("352x240_mpeg", Opt(352, 240, true, false, false, false, 14));
    encoded("352x240_4mv_aq", Opt(352, 240, false, true, false, true, 14));
    encoded("704x480_h263_4mv", Opt(704, 480, false, true, false, false, 14));
    encoded("704x480_mpeg_interlaced", Opt(704, 480, true, false, true, false, 14));
    encoded("704x480_h263_interlaced_4mv", Opt(704, 480, false, true, true, false, 14));
    encoded("720x576_mpeg_4mv", Opt(720, 576, true, true, false, true, 14));
    encoded("352x240_bframes", Opt(352, 240, false, true, false, false, 20, 12, 2));
    encoded("704x480_mpeg_interlaced_bframes", Opt(704, 480, true, false, true, false, 20, 12, 2));
    encoded("704x480_bench", Opt(704, 480, false, false, false, false, 60));
    encoded("352x240_bench", Opt(352, 240, false, false, false, false, 60));
    {
        mp4test::EncodeOptions o = Opt(176, 144, false, true, true, false, 8);
        s.push_back({"176x144_broken", 176, 144, Broken(mp4test::EncodeMpeg4(o))});
    }
    s.push_back({"clip_704x480", 704, 480, OlderClip(0, 704, 480, 60), CClipStream::kPesHeaderSize});
    s.push_back({"clip_352x240", 352, 240, OlderClip(3, 352, 240, 60), CClipStream::kPesHeaderSize});
    return s;
}

// Recorded with the decoder as it was before its speed work (Z_MPEG4_RECORD=1 prints a new table).
const Recorded kRecorded[] = {
#include "tests/media/Mpeg4Checksums.inc"
};

TEST(Mpeg4Checksums, EveryPictureAsRecorded) {
    const bool record = std::getenv("Z_MPEG4_RECORD") != nullptr;
    int compared = 0;
    for (const Stream& s : Streams()) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.packets.empty());
        const uint64_t input = StreamHash(s.packets);
        const std::vector<uint32_t> marks = DecodeMarks(s.packets, s.w, s.h, s.skip);
        if (record) {
            std::printf("    {\"%s\", 0x%016" PRIx64 "ull, {", s.name.c_str(), input);
            for (size_t i = 0; i < marks.size(); ++i)
                std::printf("%s0x%08" PRIx32 "u", i ? ", " : "", marks[i]);
            std::printf("}},\n");
            continue;
        }
        const Recorded* rec = nullptr;
        for (const Recorded& r : kRecorded)
            if (s.name == r.name) rec = &r;
        ASSERT_NE(rec, nullptr) << "no recording";
        if (rec->input != input) {
            std::printf("[ %s ] stream bytes differ from the recorded ones: not compared\n", s.name.c_str());
            continue;
        }
        ++compared;
        ASSERT_EQ(marks.size(), rec->pictures.size());
        for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i], rec->pictures[i]) << "frame " << i;
    }
    if (!record && compared == 0) GTEST_SKIP() << "no stream encodes as recorded with this libavcodec";
}

}  // namespace mpeg4sums
