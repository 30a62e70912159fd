// 16 channels of older-generation MPEG-4 (704 x 480, 25 fps clips of the simulated recorder) through the
// Multi decode loops, against FFmpeg's mpeg4 decoder and our own decoder decoding the same packets
// bare, single-threaded, in the same run. Prints processor time per picture and the ratios, frames
// decoded and dropped, context switches per picture, and how long the producer waited for a queue
// while the loops decode outside and inside the queue lock.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "records/FrameQueueItem.h"
#include "sim/clips/ClipCache.h"
#include "tests/media/LoopTestHost.h"
#include "tests/media/Mpeg4TestStreams.h"
#include "bench/BenchRow.h"

namespace {

constexpr int kChannels = 16;
constexpr int kFrames = 250;  // per channel: five passes of the 2 s clip
constexpr int kWidth = 704, kHeight = 480;
constexpr std::size_t kPesHeader = CClipStream::kPesHeaderSize;

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

using bench::ProcessUsage;
using bench::Usage;

using Packets = std::vector<std::vector<uint8_t>>;

FrameBlockPtr OlderItem(const std::vector<uint8_t>& pes, int channel, DWORD sequence) {
    FrameItemParts parts;
    parts.prefix.dataLength = DWORD(pes.size());
    parts.prefix.liveSeq = sequence;
    parts.header.SetCamID(channel);
    parts.header.SetLastFragment(true);
    return MakeFrameItem(FrameItemLayout::kOlder, parts, pes.data(), pes.size());
}

struct LoopRun {
    double cpu = 0, wall = 0;
    long switches = 0;
    long shown = 0, dropped = 0;
    long measured = 0;  // pictures shown while measured
    double longestQueueWaitMs = 0;
};

LoopRun RunLoops(const std::vector<Packets>& channels, bool decodeHoldsQueue, bool serialised = false) {
    looptest::LoopHost host;
    host.mpeg4Serialised = serialised;
    host.generation = 0;
    host.family = 0;
    auto& screen = *host.multi[0];
    screen.SetSource(1);
    screen.SetChannelMask(0xFFFF, false);
    screen.SetDrawYuv(1);
    screen.log.SetKeep(0);
    std::vector<CVideoThread*> loops;
    for (int k = 0; k < kChannels; ++k) {
        loops.push_back(new CVideoThread(&host, 0, 1, k));
        loops.back()->m_bMpeg4DecodeHoldsQueue = decodeHoldsQueue;
    }
    // The measurement starts once every loop has primed on its second intra picture (25), so the
    // loops' start-up (buffers, decoder set-up) is not counted; it ends when all pictures are in.
    constexpr int kWarmUp = 30;
    Usage before{};
    auto start = std::chrono::steady_clock::now();
    long shownBefore = 0;
    double longest = 0;
    for (int i = 0; i <= kFrames; ++i) {
        if (i == kWarmUp) {
            for (CVideoThread* v : loops)
                while (long(v->m_nFramesShown + v->m_nFramesDropped) < kWarmUp - 1)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (CVideoThread* v : loops) shownBefore += v->m_nFramesShown;
            before = ProcessUsage();
            start = std::chrono::steady_clock::now();
        }
        for (int k = 0; k < kChannels; ++k) {
            // The last round only pushes the held-back picture out.
            const auto& pes = channels[k][std::min(i, kFrames - 1)];
            while (loops[k]->QueueCount() >= 12) std::this_thread::sleep_for(std::chrono::microseconds(200));
            FrameBlockPtr item = OlderItem(pes, k, 1);
            const auto t0 = std::chrono::steady_clock::now();
            loops[k]->QueueFrameOlder(std::move(item));
            longest = std::max(
                longest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    for (CVideoThread* v : loops)
        while (long(v->m_nFramesShown + v->m_nFramesDropped) < kFrames)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LoopRun r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = ProcessUsage();
    r.cpu = after.cpu - before.cpu;
    r.switches = after.switches - before.switches;
    r.longestQueueWaitMs = longest;
    r.measured = -shownBefore;
    for (CVideoThread*& v : loops) {
        r.measured += v->m_nFramesShown;
        r.shown += v->m_nFramesShown;
        r.dropped += v->m_nFramesDropped;
        StopVideoThread(v, StopDrain::kNone, 1);
    }
    return r;
}

}  // namespace

int main() {
    CClipCache cache{std::filesystem::path{}};
    std::vector<Packets> pes(kChannels);
    for (int k = 0; k < kChannels; ++k) {
        ClipParams p;
        p.generation = 0;
        p.family = 0;
        p.channel = k;
        p.width = kWidth;
        p.height = kHeight;
        p.fps = 25;
        std::string error;
        auto clip = cache.Get(p, &error);
        if (!clip) {
            std::fprintf(stderr, "no clip: %s\n", error.c_str());
            return 1;
        }
        CClipStream stream(clip, 0);
        for (int i = 0; i < kFrames; ++i) {
            const StreamFrame& f = stream.Next();
            pes[k].emplace_back(f.data, f.data + f.size);
        }
    }
    const double pictures = double(kChannels) * kFrames;

    // Bare, one single-threaded decoder per channel, two ways: channel after channel (each stream's
    // pictures and references stay in the caches), and a picture of each channel in turn as the loops
    // get them (sixteen streams' pictures share the caches). The ratios take the second.
    auto bare = [&](auto makeDecoder, auto decode, bool interleaved) {
        std::vector<decltype(makeDecoder())> decoders;
        for (int k = 0; k < kChannels; ++k) decoders.push_back(makeDecoder());
        const double t = ThreadCpu();
        if (interleaved) {
            for (int i = 0; i < kFrames; ++i)
                for (int k = 0; k < kChannels; ++k) decode(*decoders[k], pes[k][i]);
        } else {
            for (int k = 0; k < kChannels; ++k)
                for (const auto& packet : pes[k]) decode(*decoders[k], packet);
        }
        return ThreadCpu() - t;
    };
    auto makeFfmpeg = [] { return std::make_unique<mp4test::FfmpegDecoder>(AV_CODEC_ID_MPEG4, false); };
    auto decodeFfmpeg = [](mp4test::FfmpegDecoder& dec, const std::vector<uint8_t>& packet) {
        dec.Decode(std::vector<uint8_t>(packet.begin() + kPesHeader, packet.end()));
    };
    auto makeOurs = [] { return std::make_unique<mp4test::OurDecoder>(kWidth, kHeight); };
    auto decodeOurs = [](mp4test::OurDecoder& dec, const std::vector<uint8_t>& packet) {
        dec.Decode(packet.data() + kPesHeader, packet.size() - kPesHeader);
    };
    const double ffmpegApart = bare(makeFfmpeg, decodeFfmpeg, false);
    const double oursApart = bare(makeOurs, decodeOurs, false);
    const double ffmpeg = bare(makeFfmpeg, decodeFfmpeg, true);
    const double ours = bare(makeOurs, decodeOurs, true);

    const LoopRun outside = RunLoops(pes, false);
    const LoopRun inside = RunLoops(pes, true);
    const LoopRun serialised = RunLoops(pes, false, true);

    auto perPicture = [](double cpu, double n) { return n > 0 ? cpu / n * 1e3 : 0; };
    const double ff = perPicture(ffmpeg, pictures), own = perPicture(ours, pictures);
    const double loops = perPicture(outside.cpu, double(outside.measured));
    std::printf("MPEG-4 %dx%d, %d channels x %d pictures\n", kWidth, kHeight, kChannels, kFrames);
    std::printf("  FFmpeg mpeg4 bare   %.3f ms/picture (%.3f channel after channel)\n", ff,
                perPicture(ffmpegApart, pictures));
    std::printf("  our decoder bare    %.3f ms/picture (%.3f channel after channel)\n", own,
                perPicture(oursApart, pictures));
    std::printf(
        "  through the loops   %.3f ms/picture (%.2f s processor, %.2f s wall for the last %ld pictures), "
        "decoded "
        "%ld, dropped %ld, %.2f context switches/picture\n",
        loops, outside.cpu, outside.wall, outside.measured, outside.shown, outside.dropped,
        outside.measured ? double(outside.switches) / double(outside.measured) : 0.0);
    const double loopsSerialised = perPicture(serialised.cpu, double(serialised.measured));
    std::printf(
        "  with one decoder lock for all loops: %.3f ms/picture, %.2f context switches/picture, %.2f s "
        "wall\n",
        loopsSerialised,
        serialised.measured ? double(serialised.switches) / double(serialised.measured) : 0.0,
        serialised.wall);
    std::printf("  ratio loops / FFmpeg bare       %.2f x (target <= 1.2)\n", loops / ff);
    std::printf("  ratio loops / our decoder bare  %.2f x\n", loops / own);
    bench::Row("MPEG-4 decode in turn, 16 ch 704x480, vs FFmpeg mpeg4", 1e3 / own, 1e3 / ff, "pictures/s",
               bench::Want::AtLeast, 1.0);
    bench::Row("older loops, 16 ch 704x480, vs FFmpeg mpeg4 bare in turn", loops, ff, "ms/picture",
               bench::Want::AtMost, 1.2);
    std::printf(
        "  longest producer wait for a queue: decode outside the queue lock %.2f ms, inside %.2f ms\n",
        outside.longestQueueWaitMs, inside.longestQueueWaitMs);
    return 0;
}
