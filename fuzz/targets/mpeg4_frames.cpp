// Frames through the program's own MPEG-4 decoder and its MPEG-2 and JPEG watermark readers: a stream of
// frames, each a 16-bit length and its bytes, into one decoder of the codec, picture size, output
// format and watermark setting the first two bytes pick; the VOL size query over each frame too.
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "media/Mpeg4Decoder.h"

namespace {

// One instance's seven buffers, allocated as the program does (C filled with 127).
struct FuzzMpeg4Decoder {
    FuzzMpeg4Decoder(int codec, int w, int h, int format) {
        params.codecKind = codec;
        params.width = w;
        params.height = h;
        params.outputFormat = format;
        Mpeg4Decode(1, MP4D_QUERY_MEMORY, &params, &needs);
        params.frameBufferA = Alloc(needs.frameBufferA, 0);
        params.frameBufferB = Alloc(needs.frameBufferB, 0);
        params.frameBufferC = Alloc(needs.frameBufferC, 127);
        params.displayBuffer = Alloc(needs.displayBuffer, 0);
        params.stateBlock = Alloc(needs.stateBlock, 0);
        params.tablesBlock = Alloc(needs.tablesBlock, 0);
        params.readerBlock = Alloc(needs.readerBlock, 0);
        output.resize(static_cast<std::size_t>(w) * h * 4 + 64);
    }
    // As new: the buffers filled as allocated and the instance initialised again, so no input sees
    // what the one before left (the buffers are kept: allocating them is most of an input's time).
    bool Reset() {
        for (const Block& b : blocks) std::memset(b.p.get(), b.fill, b.n);
        int32_t keyMode = 0;
        return Mpeg4Decode(1, MP4D_INIT, &params, &keyMode) == MP4D_OK;
    }
    std::uint8_t* Alloc(std::uint32_t n, std::uint8_t fill) {
        blocks.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[n ? n : 1]), n, fill});
        return blocks.back().p.get();
    }
    struct Block {
        std::unique_ptr<std::uint8_t[]> p;
        std::uint32_t n;
        std::uint8_t fill;
    };
    Mpeg4DecoderParams params;
    Mpeg4MemoryNeeds needs;
    std::vector<Block> blocks;
    std::vector<std::uint8_t> output;
};

}  // namespace

Z_FUZZ_TARGET(mpeg4_frames) {
    zfuzz::InputBytes in(data, size);
    const std::uint8_t a = in.Byte(), b = in.Byte();
    static const int codecs[] = {MP4D_CODEC_MPEG4, MP4D_CODEC_MPEG2, MP4D_CODEC_JPEG};
    static const int sizes[][2] = {{176, 144}, {352, 240}, {16, 16}, {720, 480}};
    const int codec = codecs[a % 3];
    const int w = sizes[(a >> 2) & 3][0], h = sizes[(a >> 2) & 3][1];
    const int format = MP4D_OUT_YUY2 + (b % 7);
    static std::map<int, std::unique_ptr<FuzzMpeg4Decoder>> decoders;
    auto& slot = decoders[a % 3 | ((a >> 2) & 3) << 2 | (b % 7) << 4];
    if (!slot) slot = std::make_unique<FuzzMpeg4Decoder>(codec, w, h, format);
    FuzzMpeg4Decoder& d = *slot;
    if (!d.Reset()) return 0;
    if (a & 0x10) {
        Mpeg4WatermarkParams wm;
        wm.words[0] = 1 | ((b >> 3) & 1) << 1;
        wm.words[1] = (b >> 4) & 3;
        for (int i = 2; i < 18; ++i) wm.words[i] = static_cast<std::uint32_t>(i * 37);
        Mpeg4Decode(1, MP4D_SET_WATERMARK, &d.params, &wm);
    }
    if (a & 0x20) {
        int32_t level = 75;
        Mpeg4Decode(1, MP4D_SET_POSTPROC, &level, nullptr);
    }
    for (int frames = 0; in.Left() > 0 && frames < 8; ++frames) {
        const std::size_t want = (static_cast<std::size_t>(in.Byte()) << 8) | in.Byte();
        const std::size_t n = std::min(want, in.Left());
        std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[n ? n : 1]);
        for (std::size_t i = 0; i < n; ++i) frame[i] = in.Byte();
        std::uint32_t word = static_cast<std::uint32_t>(n);
        Mpeg4Decode(1, MP4D_PARSE_VOL_SIZE, frame.get(), &word);
        Mpeg4FrameRecord rec;
        rec.output = d.output.data();
        rec.data = frame.get();
        rec.length = static_cast<std::uint32_t>(n);
        rec.render = 1;
        rec.outputStride = w;
        Mpeg4Decode(1, MP4D_DECODE, &rec, &d.params);
        int32_t frameNumber = 0, macroblock = 0;
        Mpeg4Decode(1, MP4D_QUERY_WATERMARK, &frameNumber, &macroblock);
    }
    return 0;
}
