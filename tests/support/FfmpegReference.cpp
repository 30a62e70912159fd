/*
 * Decodes a simulated clip with a plain FFmpeg context, and turns one decoded frame into the bytes
 * a tile's buffer should hold. ReferenceDecode puts stream headers before the key frames of some
 * families, feeds the frames in order and collects every picture that comes out. Expected lays a
 * picture out as planar or BGR24 and then deinterlaces it where the family, view and setting call
 * for it. The caller owns the frames ReferenceDecode returns; ReferenceFrames frees those put in
 * it.
 */
#include "support/FfmpegReference.h"

#include <cstring>

#include "media/H264HeaderWriter.h"
#include "media/TileScreen.h"
#include "records/ModelFamily.h"
#include "sim/clips/FamilyStreams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace ztest {

std::vector<AVFrame*> ReferenceDecode(const CClip& clip, int count) {
    const int family = clip.params.family;
    const bool mpeg4 = family == MF_K7000;
    const AVCodec* codec = avcodec_find_decoder(mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) != 0) {
        avcodec_free_context(&c);
        return {};
    }
    std::vector<AVFrame*> out;
    AVPacket* p = av_packet_alloc();
    // Takes all pictures that are ready. A nonzero result means more input is needed, the stream
    // has ended or decoding failed; each of these ends the loop, and the unused frame is freed.
    auto drain = [&] {
        for (;;) {
            AVFrame* f = av_frame_alloc();
            if (avcodec_receive_frame(c, f) != 0) {
                av_frame_free(&f);
                return;
            }
            out.push_back(f);
        }
    };
    // Zero, a negative count or one past the end all mean the whole clip.
    if (count <= 0 || count > int(clip.frames.size())) count = int(clip.frames.size());
    for (int i = 0; i < count; ++i) {
        const ClipFrame& fr = clip.frames[std::size_t(i)];
        std::vector<uint8_t> bytes;
        if (fr.key && (family == MF_M7000 || family == MF_S7000 || family == MF_N2150)) {
            CH264HeaderWriter w;
            uint8_t ps[32];
            int n = 0;
            w.Build(clip.params.width, clip.params.height, ps, &n);
            bytes.assign(ps, ps + n);
        } else if (fr.key && mpeg4 && !fr.data.empty() && fr.data[0] == 0) {
            const int wd = clip.params.width, h = clip.params.height;
            uint8_t vol[30] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x02, 0x48,
                               0x0D, 0xC0, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x80,
                               0x00, 0x97, 0x53, 0x0A, 0x2C, 0x08, 0x3C, 0x28, 0x8C, 0x1F};
            // Width and height are 13-bit fields that straddle bytes 23 to 27, so each byte takes
            // a slice. For 720x480 the bytes are 0x0A, 0x2D (720 >> 4), 0x08, 0x78 (480 >> 2) and
            // 0x38; a height other than 480 or 576 ends in 0x28 plus its two low bits on top.
            vol[23] = uint8_t(0x0A + (wd >> 12));
            vol[24] = uint8_t((wd >> 4) & 0xFF);
            vol[25] = uint8_t(((wd & 0x0F) << 4) + 8 + ((h >> 10) & 7));
            vol[26] = uint8_t((h >> 2) & 0xFF);
            vol[27] = uint8_t(((h & 3) << 6) + ((h == 480 || h == 576) ? 0x38 : 0x28));
            bytes.assign(vol, vol + 30);
        }
        bytes.insert(bytes.end(), fr.data.begin(), fr.data.end());
        // FFmpeg may read past the end of a packet, so zeroed padding follows the data and is left
        // out of p->size.
        bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        p->data = bytes.data();
        p->size = int(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        avcodec_send_packet(c, p);
        drain();
    }
    // A null packet tells the decoder that the input is over, so that it gives out the pictures it
    // still holds back.
    avcodec_send_packet(c, nullptr);
    drain();
    av_packet_free(&p);
    avcodec_free_context(&c);
    return out;
}

ReferenceFrames::~ReferenceFrames() {
    for (AVFrame*& f : frames) av_frame_free(&f);
}

// What the screens would hold for reference picture `f`: planar at the width + 32 stride, or
// bottom-up BGR24 from libswscale, then deinterlaced as the family and view ask.
Picture Expected(const AVFrame* f, int family, bool single, bool rgb, int deinterlaceSetting) {
    const int w = f->width, h = f->height;
    Picture out;
    int lineWidth = w;
    if (!rgb) {
        lineWidth = w + 32;
        out.assign(std::size_t(lineWidth) * h * 3 / 2, 0);
        // The chroma planes follow at half the stride, data[1] before data[2]. At 704x480 the line
        // is 736 bytes, so they start at 353280 and 441600. The 32 bytes right of each luma line
        // stay zero.
        const int ySize = lineWidth * h;
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[std::size_t(y) * lineWidth], f->data[0] + y * f->linesize[0], w);
        for (int y = 0; y < h / 2; ++y) {
            std::memcpy(&out[ySize + std::size_t(y) * (lineWidth / 2)], f->data[1] + y * f->linesize[1],
                        w / 2);
            std::memcpy(&out[ySize + ySize / 4 + std::size_t(y) * (lineWidth / 2)],
                        f->data[2] + y * f->linesize[2], w / 2);
        }
    } else {
        out.assign(std::size_t(w) * h * 3, 0);
        SwsContext* s = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                       nullptr, nullptr);
        uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 3, 0, 0, 0};
        sws_scale(s, f->data, f->linesize, 0, h, dst, dstStride);
        sws_freeContext(s);
        std::vector<BYTE> work(out.size());
        StoreRgbBottomUp(out.data(), w, h, work.data(), family == MF_P6000 && (h == 480 || h == 576));
    }
    // Other heights are left as they are. The first group is deinterlaced in a single view
    // whatever the setting, MF_P6000 only as RGB, and the VX3020 pair only outside a single view;
    // a family not named here keeps its lines.
    if (h == 480 || h == 576) {
        bool on = false;
        switch (family) {
            case MF_M7000:
            case MF_S7000:
            case MF_N2150:
            case MF_K7000:
                on = single || deinterlaceSetting == 0;
                break;
            case MF_P6000:
                on = rgb && deinterlaceSetting == 0;
                break;
            case MF_VX3020:
            case MF_VX3020N:
                on = !single && deinterlaceSetting == 0;
                break;
        }
        if (on) DeinterlacePicture(out.data(), lineWidth, h, rgb, single ? 1 : 0);
    }
    return out;
}

}  // namespace ztest
