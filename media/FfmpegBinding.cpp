/*
 * Adapts libavcodec, libavutil and libswscale to the older call shapes the decode loops use. Bind
 * fills a table with these functions and Get copies it out to a loop, which then owns the frames,
 * contexts and scalers it allocates. Decoding folds the library's send and receive steps into one
 * call per packet.
 */
#include "media/FfmpegBinding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

void RegisterAll() {}  // today's libavcodec registers its codecs itself

// An unknown id gives null, which Open turns into -1.
const AVCodec* FindDecoder(int id) {
    switch (id) {
        case kFfCodecH264:
            return avcodec_find_decoder(AV_CODEC_ID_H264);
        case kFfCodecMpeg4:
            return avcodec_find_decoder(AV_CODEC_ID_MPEG4);
        default:
            return nullptr;
    }
}

AVFrame* AllocFrame() {
    return av_frame_alloc();
}

AVCodecContext* AllocContext() {
    return avcodec_alloc_context3(nullptr);
}

int Open(AVCodecContext* c, const AVCodec* codec) {
    if (!c || !codec) return -1;
    // Nothing held back: the parameter sets written for the slices carry no reorder limit.
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Frame threading would hold pictures back by several packets, breaking the rule of one packet
    // in, its picture out.
    c->thread_count = 1;
    // A damaged picture is an error, as the loops expect, not a concealed picture.
    c->err_recognition |= AV_EF_EXPLODE;
    return avcodec_open2(c, codec, nullptr);
}

int PictureFill(AVFrame* f, BYTE* buffer, int pixFmt, int width, int height) {
    if (!f) return -1;
    f->width = width;
    f->height = height;
    f->format = pixFmt;
    // Alignment 1 packs the rows: BGR24 at width 352 gets a line size of 1056. The frame only
    // points into the buffer, so freeing the frame leaves the buffer alone.
    return av_image_fill_arrays(f->data, f->linesize, buffer, static_cast<AVPixelFormat>(pixFmt), width,
                                height, 1);
}

// One packet per decode thread, reused.
struct ThreadPacket {
    AVPacket* p = av_packet_alloc();
    ~ThreadPacket() { av_packet_free(&p); }
};

int DecodeVideo2(AVCodecContext* c, AVFrame* frame, int* got, const BYTE* data, int size) {
    *got = 0;
    thread_local ThreadPacket packet;
    if (!packet.p || !c || !frame || size < 0) return -1;
    packet.p->data = const_cast<BYTE*>(data);
    packet.p->size = size;
    int r = avcodec_send_packet(c, packet.p);
    if (r == AVERROR(EAGAIN)) {
        // A picture of the last packet was still out: it is taken (and replaced by this one's).
        avcodec_receive_frame(c, frame);
        r = avcodec_send_packet(c, packet.p);
    }
    // The packet outlives this call, so it must not keep pointing at the caller's buffer, which
    // the next frame overwrites.
    packet.p->data = nullptr;
    packet.p->size = 0;
    if (r < 0) return r;
    r = avcodec_receive_frame(c, frame);
    if (r == 0) {
        *got = 1;
        return size;
    }
    // A packet that was taken but gave no picture still returns its size, with *got left 0. For
    // 5000 bytes the caller sees 5000 and 1, 5000 and 0, or a negative error.
    return r == AVERROR(EAGAIN) ? size : r;
}

int Close(AVCodecContext*) {
    return 0;  // the context is closed when it is freed
}

void FreeFrame(AVFrame* f) {
    // Only the local copy of the pointer is nulled, so the caller must not use its own afterwards.
    av_frame_free(&f);
}

void FreeContext(AVCodecContext* c) {
    avcodec_free_context(&c);
}

SwsContext* GetContext(int sw, int sh, int sf, int dw, int dh, int df, int flags) {
    // Returns null when no scaler can be made for the sizes and formats; FfmpegLoop::Convert tests
    // for that.
    return sws_getContext(sw, sh, static_cast<AVPixelFormat>(sf), dw, dh, static_cast<AVPixelFormat>(df),
                          flags, nullptr, nullptr, nullptr);
}

int Scale(SwsContext* c, const BYTE* const src[], const int srcStride[], int y, int h, BYTE* const dst[],
          const int dstStride[]) {
    return sws_scale(c, src, srcStride, y, h, dst, dstStride);
}

void FreeSws(SwsContext* c) {
    sws_freeContext(c);
}

}  // namespace

bool CFfmpegBinding::Bind() {
    m_entries.avcodec_register_all = RegisterAll;
    m_entries.avcodec_find_decoder = FindDecoder;
    m_entries.avcodec_alloc_frame = AllocFrame;
    m_entries.avcodec_alloc_context = AllocContext;
    m_entries.avcodec_open = Open;
    m_entries.avpicture_fill = PictureFill;
    m_entries.avcodec_decode_video2 = DecodeVideo2;
    m_entries.avcodec_close = Close;
    m_entries.av_free_frame = FreeFrame;
    m_entries.av_free_context = FreeContext;
    m_entries.sws_getContext = GetContext;
    m_entries.sws_scale = Scale;
    m_entries.sws_freeContext = FreeSws;
    // Set last, so a thread that sees the flag also sees the filled table.
    m_bBound = true;
    return true;
}

bool CFfmpegBinding::Get(FfmpegEntryPoints* out) const {
    if (!m_bBound.load()) return false;
    *out = m_entries;
    return true;
}
