/*
 * Supplies streams, reference pictures and frame headers for tests of a decoder library, and binds
 * that library's C entry points at run time. EncodeX264 makes the packets, and DecodeWithFfmpeg
 * turns the same packets into packed YV12 pictures to compare against. A Library must report
 * loaded before its function pointers are called, and they are valid only while it lives.
 * GuardedBuffer surrounds an output area with known bytes, so that a write just outside it shows
 * up in GuardsIntact.
 */
#include "H264P7TestUtil.h"

#include "support/X264Encode.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace p7test {
namespace {

Bytes ToYv12(const AVFrame& f) {
    // Width and height must be even, as the halves truncate. A 16x16 frame gives 384 bytes: Y at
    // 0, V at 256 and U at 320.
    const int w = f.width, h = f.height, cw = w / 2, ch = h / 2;
    Bytes out(static_cast<size_t>(w) * h * 3 / 2);
    uint8_t* y = out.data();
    uint8_t* v = y + w * h;
    uint8_t* u = v + cw * ch;
    // Rows are copied one by one because linesize may exceed the width through padding.
    for (int r = 0; r < h; ++r) std::memcpy(y + r * w, f.data[0] + r * f.linesize[0], w);
    for (int r = 0; r < ch; ++r) {
        std::memcpy(v + r * cw, f.data[2] + r * f.linesize[2], cw);
        std::memcpy(u + r * cw, f.data[1] + r * f.linesize[1], cw);
    }
    return out;
}

void PutBE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

std::vector<Bytes> EncodeX264(int width, int height, int frames, int gop, unsigned seed) {
    ztest::X264Spec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.gop = gop;
    spec.seed = seed;
    spec.tune = "zerolatency";
    return ztest::EncodeX264(spec);
}

std::vector<Bytes> DecodeWithFfmpeg(const std::vector<Bytes>& packets) {
    std::vector<Bytes> pictures;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        auto receive = [&]() {
            while (avcodec_receive_frame(c, f) == 0) {
                pictures.push_back(ToYv12(*f));
                av_frame_unref(f);
            }
        };
        for (const Bytes& p : packets) {
            // av_new_packet adds the zeroed padding that the decoder may read past the data, which
            // a Bytes buffer lacks.
            av_new_packet(pkt, static_cast<int>(p.size()));
            std::copy(p.begin(), p.end(), pkt->data);
            avcodec_send_packet(c, pkt);
            av_packet_unref(pkt);
            receive();
        }
        // A null packet starts draining, so pictures still held back come out.
        avcodec_send_packet(c, nullptr);
        receive();
        av_frame_free(&f);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&c);
    return pictures;
}

Bytes P7000VideoHeader(uint32_t dataSize, bool keyFrame, bool twoFields) {
    Bytes h(20, 0);
    PutBE32(h, 0, 1);
    // The size counts 4-byte words, rounded up, above a zero low byte: 10 bytes give 3 words,
    // stored as 00 00 03 00.
    PutBE32(h, 4, ((dataSize + 3) / 4) << 8);
    // Resolution code 2 (bit 0) for two fields, else 1 (bit 3); bit 11 set for a non-key frame.
    PutBE32(h, 8, (twoFields ? 1u : 8u) | (keyFrame ? 0u : 1u << 11) | (3u << 5));
    return h;
}

std::filesystem::path LibraryPath() {
    return std::filesystem::path(Z_BINARY_DIR) / "bin" / "libH264_P7.so";
}

Library::Library() {
    module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    create = reinterpret_cast<PFN_ivnet_h264_decoder_create>(dlsym(module, "ivnet_h264_decoder_create"));
    destroy = reinterpret_cast<PFN_ivnet_h264_decoder_destroy>(dlsym(module, "ivnet_h264_decoder_destroy"));
    open = reinterpret_cast<PFN_ivnet_h264_decoder_open>(dlsym(module, "ivnet_h264_decoder_open"));
    flush = reinterpret_cast<PFN_ivnet_h264_decoder_flush>(dlsym(module, "ivnet_h264_decoder_flush"));
    decode = reinterpret_cast<PFN_ivnet_h264_decoder_decode>(dlsym(module, "ivnet_h264_decoder_decode"));
    convert = reinterpret_cast<PFN_ivnetlib_convertYV12toRGB24>(dlsym(module, "ivnetlib_convertYV12toRGB24"));
    // After a failed lookup the module stays open, and the destructor closes it.
    loaded = create && destroy && open && flush && decode && convert;
}

Library::~Library() {
    if (module) dlclose(module);
}

GuardedBuffer::GuardedBuffer(size_t size, uint8_t fill)
    : m_size(size), m_bytes(size + 2 * kGuard, kGuardByte) {
    // For size 10 the vector holds 522 bytes and fill covers 256 to 265.
    std::fill(m_bytes.begin() + kGuard, m_bytes.begin() + kGuard + size, fill);
}

bool GuardedBuffer::GuardsIntact() const {
    auto isGuard = [](uint8_t b) { return b == kGuardByte; };
    return std::all_of(m_bytes.begin(), m_bytes.begin() + kGuard, isGuard) &&
           std::all_of(m_bytes.end() - kGuard, m_bytes.end(), isGuard);
}

}  // namespace p7test
