// Test streams made with FFmpeg's own encoders, FFmpeg's decoder as the judge, and a small owner of
// our MPEG-4 decoder's buffers. Header-only so that the benchmarks can use it too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "media/Mpeg4Decoder.h"

namespace mp4test {

// Synthetic pictures go through FFmpeg's encoder into one byte vector per packet, which either
// FFmpeg's decoder or ours turns back into planar pictures that Psnr can compare. Both decoders
// keep state between calls, so packets must be fed in stream order, starting with an intra
// picture. Our decoder's owner asks for the buffer sizes, allocates, then initialises, all in its
// constructor, and its caller checks initResult before decoding. Pictures are tightly packed 4:2:0
// planes, whatever row padding FFmpeg uses.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, cb, cr;
    Picture() = default;
    // cr takes its size from cb, which works because members are initialised in declaration order
    // and cb comes first. A 352x240 picture gets 84480 luma samples and 21120 in each chroma
    // plane.
    Picture(int w, int h)
        : width(w), height(h), y(size_t(w) * h), cb(size_t(w / 2) * (h / 2)), cr(cb.size()) {}
};

// A moving test picture with texture, edges and colour, different in every frame.
inline Picture MakeTestPicture(int w, int h, int frame) {
    Picture p(w, h);
    // The seed restarts for every picture, so a given pixel draws the same noise value in each
    // frame and encoded clips are repeatable.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic, so the multiplication may wrap. It advances for every pixel,
            // even where the noise goes unused, which keeps the value tied to the position.
            seed = seed * 1103515245u + 12345u;
            int v = 40 + ((x + 3 * frame) * 160 / w) + ((y * 60) / h);
            // The modulo makes the bright box wrap round the picture edges as it moves four pixels
            // right and two down per frame.
            const int bx = (x + 4 * frame) % w, by = (y + 2 * frame) % h;
            if (bx > w / 4 && bx < w / 2 && by > h / 3 && by < 2 * h / 3) v = 220 - ((x ^ y) & 31);
            // Noise of -20 to 19 lands on one in eight diagonals of 8x8 cells, and the pattern
            // shifts by one cell every three frames.
            if (((x / 8 + y / 8 + frame / 3) & 7) == 0) v += int((seed >> 16) % 40) - 20;
            v += int(20 * std::sin((x + frame * 5) * 0.15) * std::cos(y * 0.1));
            // Clamping has to come before the narrowing: in the bottom right corner of frame 0 the
            // ramp alone reaches 40 + 159 + 59 = 258, which would wrap to 2.
            p.y[size_t(y) * w + x] = uint8_t(std::clamp(v, 16, 235));
        }
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            p.cb[size_t(y) * (w / 2) + x] =
                uint8_t(std::clamp(128 + ((x + frame) % 64) - 32 + (y & 15), 16, 240));
            p.cr[size_t(y) * (w / 2) + x] = uint8_t(std::clamp(128 + ((y * 2 + frame) % 80) - 40, 16, 240));
        }
    return p;
}

struct EncodeOptions {
    // With no B-frames, packets come out in display order, so packet i belongs to picture i.
    int width = 352, height = 240, frames = 10, gop = 12, bFrames = 0;
    bool mpegQuant = false, fourMv = false, interlaced = false, adaptiveQuant = false;
    int64_t bitRate = 1500000;
};

// Returns the packets in coding order, or an empty list when the encoder does not open with these
// options.
inline std::vector<std::vector<uint8_t>> EncodeMpeg4(const EncodeOptions& o) {
    std::vector<std::vector<uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = o.width;
    c->height = o.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame, which is why the frame index can serve directly as the pts.
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = o.gop;
    c->max_b_frames = o.bFrames;
    c->bit_rate = o.bitRate;
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (o.fourMv) c->flags |= AV_CODEC_FLAG_4MV;
    if (o.interlaced) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    // Either masking value makes the encoder vary the quantiser between macroblocks, so the stream
    // carries quantiser changes inside a picture.
    if (o.adaptiveQuant) c->lumi_masking = 0.2f, c->dark_masking = 0.2f;
    // A private option of the encoder, so it goes through priv_data and has to be set before the
    // codec is opened.
    if (o.mpegQuant) av_opt_set_int(c->priv_data, "mpeg_quant", 1, 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return packets;
    }
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = o.width;
    f->height = o.height;
    av_frame_get_buffer(f, 0);
    AVPacket* pkt = av_packet_alloc();
    // Takes packets until the encoder wants more input or has ended. The bytes are copied out
    // before the unref releases them.
    auto drain = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            packets.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < o.frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own copy before the planes are overwritten.
        av_frame_make_writable(f);
        const Picture p = MakeTestPicture(o.width, o.height, i);
        // Copied row by row because linesize may be larger than the width.
        for (int y = 0; y < o.height; ++y)
            std::memcpy(f->data[0] + y * f->linesize[0], &p.y[size_t(y) * o.width], o.width);
        for (int y = 0; y < o.height / 2; ++y) {
            std::memcpy(f->data[1] + y * f->linesize[1], &p.cb[size_t(y) * (o.width / 2)], o.width / 2);
            std::memcpy(f->data[2] + y * f->linesize[2], &p.cr[size_t(y) * (o.width / 2)], o.width / 2);
        }
        f->pts = i;
        avcodec_send_frame(c, f);
        drain();
    }
    // A null frame starts the flush, and the drain after it collects packets the encoder still
    // held back.
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return packets;
}

// FFmpeg's decoder of the given codec, single-threaded.
class FfmpegDecoder {
public:
    explicit FfmpegDecoder(AVCodecID id, bool bitexact = true) {
        const AVCodec* codec = avcodec_find_decoder(id);
        m_ctx = avcodec_alloc_context3(codec);
        m_ctx->thread_count = 1;
        if (bitexact) m_ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        avcodec_open2(m_ctx, codec, nullptr);
        m_frame = av_frame_alloc();
        m_pkt = av_packet_alloc();
    }
    ~FfmpegDecoder() {
        av_packet_free(&m_pkt);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_ctx);
    }
    // Decodes one packet; true when a picture came out (left in frame()).
    bool Decode(const std::vector<uint8_t>& data) {
        // Allocates the payload with the zeroed padding that FFmpeg's bitstream readers need past
        // the end of the data.
        av_new_packet(m_pkt, int(data.size()));
        std::memcpy(m_pkt->data, data.data(), data.size());
        avcodec_send_packet(m_ctx, m_pkt);
        av_packet_unref(m_pkt);
        // Takes at most one picture per packet. The next call reuses the same frame, so a caller
        // that wants to keep the picture must Copy it first.
        return avcodec_receive_frame(m_ctx, m_frame) == 0;
    }
    const AVFrame* frame() const { return m_frame; }
    Picture Copy() const {
        Picture p(m_frame->width, m_frame->height);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(&p.y[size_t(y) * p.width], m_frame->data[0] + y * m_frame->linesize[0], p.width);
        for (int y = 0; y < p.height / 2; ++y) {
            std::memcpy(&p.cb[size_t(y) * (p.width / 2)], m_frame->data[1] + y * m_frame->linesize[1],
                        p.width / 2);
            std::memcpy(&p.cr[size_t(y) * (p.width / 2)], m_frame->data[2] + y * m_frame->linesize[2],
                        p.width / 2);
        }
        return p;
    }

private:
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_pkt = nullptr;
};

// A packet that yields no picture adds nothing, so the result can be shorter than the input;
// comparing the sizes shows whether indices still match.
inline std::vector<Picture> DecodeAllWithFfmpeg(const std::vector<std::vector<uint8_t>>& packets) {
    std::vector<Picture> out;
    FfmpegDecoder d(AV_CODEC_ID_MPEG4);
    for (const auto& p : packets)
        if (d.Decode(p)) out.push_back(d.Copy());
    return out;
}

// Owner of one instance's seven buffers, allocated as the program does (C filled with 127).
class OurDecoder {
public:
    OurDecoder(int w, int h, int format = MP4D_OUT_YV12, int32_t keyMode = 0,
               int32_t codecKind = MP4D_CODEC_MPEG4) {
        params.codecKind = codecKind;
        params.width = w;
        params.height = h;
        params.outputFormat = format;
        // The query needs the codec, size and format set above, and its answer gives the size of
        // every allocation below.
        Mpeg4Decode(1, MP4D_QUERY_MEMORY, &params, &needs);
        auto alloc = [](std::unique_ptr<uint8_t[]>& b, uint32_t n, uint8_t fill) {
            b.reset(new uint8_t[n]);
            std::memset(b.get(), fill, n);
            return b.get();
        };
        // params keeps bare pointers while the unique_ptr members own the memory, so the buffers
        // live exactly as long as this object.
        params.frameBufferA = alloc(m_a, needs.frameBufferA, 0);
        params.frameBufferB = alloc(m_b, needs.frameBufferB, 0);
        params.frameBufferC = alloc(m_c, needs.frameBufferC, 127);
        params.displayBuffer = alloc(m_d, needs.displayBuffer, 0);
        params.stateBlock = alloc(m_s, needs.stateBlock, 0);
        params.tablesBlock = alloc(m_t, needs.tablesBlock, 0);
        params.readerBlock = alloc(m_r, needs.readerBlock, 0);
        // Must follow the allocations, since it receives the buffers through params. A constructor
        // cannot return the status, so it is kept for the test to check.
        initResult = Mpeg4Decode(1, MP4D_INIT, &params, &keyMode);
        // Room for four bytes per pixel covers both YV12 and RGB24: 352x240 needs 126720 or 253440
        // bytes and gets 337984.
        output.resize(size_t(w) * h * 4 + 64);
    }
    // Decodes one frame into output (YV12 at stride = width for format 3).
    int Decode(const uint8_t* data, size_t len, int render = 1) {
        Mpeg4FrameRecord rec;
        rec.output = output.data();
        rec.data = data;
        rec.length = uint32_t(len);
        rec.render = render;
        rec.outputStride = params.width;
        const int r = Mpeg4Decode(1, MP4D_DECODE, &rec, &params);
        // The record is local to this call, so its flag is saved here; it is reported apart from
        // the returned status, and tests check both.
        errorFlag = rec.errorFlag;
        return r;
    }
    int Decode(const std::vector<uint8_t>& d, int render = 1) { return Decode(d.data(), d.size(), render); }
    // Only meaningful for YV12 output. It holds what the latest Decode wrote, which for a stream
    // without B-frames is the picture before the one just passed in.
    Picture OutputPicture() const {
        const int w = params.width, h = params.height;
        Picture p(w, h);
        std::memcpy(p.y.data(), output.data(), p.y.size());
        // Format 3 stores Cr before Cb.
        std::memcpy(p.cr.data(), output.data() + size_t(w) * h, p.cr.size());
        // Cb follows luma and a quarter-size Cr: for 352x240, Cr starts at 84480 and Cb at 84480 *
        // 5 / 4 = 105600.
        std::memcpy(p.cb.data(), output.data() + size_t(w) * h * 5 / 4, p.cb.size());
        return p;
    }

    Mpeg4DecoderParams params;
    Mpeg4MemoryNeeds needs;
    std::vector<uint8_t> output;
    int initResult = -1;
    int errorFlag = 0;

private:
    std::unique_ptr<uint8_t[]> m_a, m_b, m_c, m_d, m_s, m_t, m_r;
};

// Expects lists of equal length, as the mean is taken over the size of a. If every sample is off
// by one, the result is about 48.1 dB; 45 dB corresponds to a mean squared error of about 2.06.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double se = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    // Identical input would divide by zero, so it gets a fixed high value instead.
    if (se == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

// PSNR over the three planes together.
inline double Psnr(const Picture& a, const Picture& b) {
    // Joining the planes gives each sample equal weight, so luma makes up two thirds of the
    // result. Both sides must use the same plane order.
    std::vector<uint8_t> x(a.y), y(b.y);
    x.insert(x.end(), a.cb.begin(), a.cb.end());
    x.insert(x.end(), a.cr.begin(), a.cr.end());
    y.insert(y.end(), b.cb.begin(), b.cb.end());
    y.insert(y.end(), b.cr.begin(), b.cr.end());
    return Psnr(x, y);
}

}  // namespace mp4test
