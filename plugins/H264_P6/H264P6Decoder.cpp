// The H264_P6 decoder library over FFmpeg's H.264 decoder: one decoder per caller's context.
#include "H264P6Api.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

// Turns H.264 data into pictures in the caller's output buffer, either as packed Y, U and V planes
// or as B, G, R rows. The caller's context holds a handle, a check word, the format and the last
// picture size, while the decoder itself lives in a table shared by the contexts. Init must come
// first and puts a decoder in the table, each frame call finds it there and decodes under its
// lock, and Uninit takes it out. The table lock is let go before a decoder's lock is taken, so a
// slow decode does not hold up other contexts.
#define H264P6_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's bytes of the context: a handle into the table and its check word, so that a context
// the caller garbled or copied is refused rather than taken for another one.
constexpr std::size_t kHandleAt = 0, kCheckAt = 8, kHoldsAt = 16, kFormatAt = 24, kWidthAt = 28,
                      kHeightAt = 32;
// With this mask a zeroed context cannot pass: handle 0 would need the mask itself as its check
// word, not 0.
constexpr std::uint64_t kCheckMask = 0x5036483236345036ull;

// The accessors go through memcpy because the context is plain caller memory, with no alignment
// promised for the 4 and 8 byte values.
std::uint32_t Word(const void* c, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(c) + at, 4);
    return v;
}
void SetWord(void* c, std::size_t at, std::uint32_t v) {
    std::memcpy(static_cast<std::uint8_t*>(c) + at, &v, 4);
}
std::uint64_t Quad(const void* c, std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(c) + at, 8);
    return v;
}
void SetQuad(void* c, std::size_t at, std::uint64_t v) {
    std::memcpy(static_cast<std::uint8_t*>(c) + at, &v, 8);
}

struct Decoder {
    std::mutex lock;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;

    // Also runs on a decoder that Open left half built, as the FFmpeg free calls accept null.
    ~Decoder() {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
    }
};

std::mutex g_tableLock;
std::map<std::uint64_t, std::shared_ptr<Decoder>> g_decoders;
std::uint64_t g_lastHandle = 0;

// The returned reference keeps the decoder alive after the table lock is released, even if Uninit
// removes the entry meanwhile.
std::shared_ptr<Decoder> Find(const void* c) {
    if (Word(c, kHoldsAt) == 0) return nullptr;
    const std::uint64_t handle = Quad(c, kHandleAt);
    if ((handle ^ kCheckMask) != Quad(c, kCheckAt)) return nullptr;
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_decoders.find(handle);
    return it == g_decoders.end() ? nullptr : it->second;
}

// Leaves the format word alone, because Init reads it after its call to Uninit has come through
// here.
void Forget(void* c) {
    SetQuad(c, kHandleAt, 0);
    SetQuad(c, kCheckAt, 0);
    SetWord(c, kHoldsAt, 0);
}

bool Open(Decoder& d) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return false;
    d.context = avcodec_alloc_context3(codec);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.context || !d.packet || !d.frame) return false;
    // One picture in, one picture out: each frame is shown as it arrives, and sixteen channels
    // decode on their own threads already.
    d.context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    d.context->thread_count = 1;
    return avcodec_open2(d.context, codec, nullptr) >= 0;
}

// Rows in the decoder's frame may be padded (stride 768 for width 704, say); the copy drops the
// padding so that output rows follow each other directly.
void CopyPlane(std::uint8_t* dst, const std::uint8_t* src, int stride, int width, int rows) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * width,
                    src + static_cast<std::ptrdiff_t>(y) * stride, width);
}

int WritePicture(Decoder& d, const AVFrame& f, std::uint32_t format, std::uint8_t* output) {
    const int w = f.width, h = f.height;
    const bool planar420 = f.format == AV_PIX_FMT_YUV420P || f.format == AV_PIX_FMT_YUVJ420P;
    // Odd sizes are refused because the chroma planes are taken as exactly w/2 by h/2.
    if (!planar420 || w <= 0 || h <= 0 || w % 2 || h % 2 || w > H264P6_MAX_WIDTH || h > H264P6_MAX_HEIGHT)
        return H264P6_E_PICTURE;
    if (format == H264P6_FORMAT_YUV) {
        const std::size_t ySize = std::size_t(w) * h;
        CopyPlane(output, f.data[0], f.linesize[0], w, h);
        // For 704x576 the Y plane takes 405504 bytes, U starts there and V at 506880, 608256 bytes
        // in all.
        CopyPlane(output + ySize, f.data[1], f.linesize[1], w / 2, h / 2);
        CopyPlane(output + ySize + ySize / 4, f.data[2], f.linesize[2], w / 2, h / 2);
        return H264P6_PICTURE;
    }
    // The scaler is kept between pictures and replaced when the size changes. Source and target
    // sizes are equal, so only the pixel format is converted.
    d.scaler = sws_getCachedContext(d.scaler, w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr);
    if (!d.scaler) return H264P6_E_PICTURE;
    std::uint8_t* dst[4] = {output, nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 3, 0, 0, 0};
    sws_scale(d.scaler, f.data, f.linesize, 0, h, dst, dstStride);
    return H264P6_PICTURE;
}

// Needs the decoder's lock held, since packet, frame and scaler are reused from call to call.
int Decode(Decoder& d, const std::uint8_t* data, int length, std::uint32_t format, std::uint8_t* output,
           void* c) {
    if (length == 0) return H264P6_NO_PICTURE;
    // The data is copied because FFmpeg may read past the end of a packet, and av_new_packet adds
    // the padding for that, which the caller's buffer need not have.
    if (av_new_packet(d.packet, length) < 0) return H264P6_E_DATA;
    std::memcpy(d.packet->data, data, std::size_t(length));
    const int sent = avcodec_send_packet(d.context, d.packet);
    av_packet_unref(d.packet);
    // Should a picture ever be held back, the caller gives the same data again once it is out.
    const bool again = sent == AVERROR(EAGAIN);
    if (sent < 0 && !again) return H264P6_E_DATA;
    bool got = false;
    int result = H264P6_NO_PICTURE;
    // Reading until the decoder is empty makes room for the next packet. Each frame goes to the
    // same output, so the last one decides both picture and result.
    while (avcodec_receive_frame(d.context, d.frame) == 0) {
        result = WritePicture(d, *d.frame, format, output);
        if (result == H264P6_PICTURE) {
            // The size is stored only for a picture that was written, so a refused one leaves the
            // earlier values.
            SetWord(c, kWidthAt, std::uint32_t(d.frame->width));
            SetWord(c, kHeightAt, std::uint32_t(d.frame->height));
        }
        av_frame_unref(d.frame);
        got = true;
    }
    // The packet was not taken in this case. Without a frame drained, giving it again would not
    // help, so that is an error.
    if (again) return got ? H264P6_AGAIN : H264P6_E_DATA;
    return result;
}

}  // namespace

// Safe to repeat: a context without a valid handle is just cleared. Otherwise it waits for a
// decode that holds the decoder's lock before it returns.
H264P6_EXPORT void PT_H264dec_Uninit(void* context) {
    if (!context) return;
    std::shared_ptr<Decoder> d;
    if (Word(context, kHoldsAt) != 0) {
        const std::uint64_t handle = Quad(context, kHandleAt);
        if ((handle ^ kCheckMask) == Quad(context, kCheckAt)) {
            std::lock_guard<std::mutex> guard(g_tableLock);
            auto it = g_decoders.find(handle);
            if (it != g_decoders.end()) {
                // Taking the reference out of the table lets the decoder be freed after the table
                // lock is released.
                d = std::move(it->second);
                g_decoders.erase(it);
            }
        }
    }
    Forget(context);
    // A call still running on another thread keeps its own reference; the last one frees it.
    if (d) std::lock_guard<std::mutex> guard(d->lock);
}

H264P6_EXPORT int PT_H264dec_Init(void* context) {
    if (!context) return H264P6_E_ARGUMENT;
    // Initialising a context again first drops the decoder it holds, so a failure below leaves it
    // with none.
    PT_H264dec_Uninit(context);
    const std::uint32_t format = Word(context, kFormatAt);
    if (format != H264P6_FORMAT_YUV && format != H264P6_FORMAT_RGB24) return H264P6_E_ARGUMENT;
    try {
        auto d = std::make_shared<Decoder>();
        if (!Open(*d)) return H264P6_E_INIT;
        std::lock_guard<std::mutex> guard(g_tableLock);
        // Counting up under the table lock gives each decoder a new number, so an old handle finds
        // nothing.
        const std::uint64_t handle = ++g_lastHandle;
        g_decoders.emplace(handle, std::move(d));
        // Written only after the table has taken the decoder; if emplace throws, the context stays
        // empty.
        SetQuad(context, kHandleAt, handle);
        SetQuad(context, kCheckAt, handle ^ kCheckMask);
        SetWord(context, kHoldsAt, 1);
        return 0;
    } catch (...) {
        return H264P6_E_INIT;
    }
}

H264P6_EXPORT int PT_H264dec_GetOneFrame(void* context, const std::uint8_t* data, int length,
                                         std::uint8_t* output) {
    if (!context || !data || !output || length < 0) return H264P6_E_ARGUMENT;
    // Read on every call, so the format may change between frames without a new Init.
    const std::uint32_t format = Word(context, kFormatAt);
    if (format != H264P6_FORMAT_YUV && format != H264P6_FORMAT_RGB24) return H264P6_E_ARGUMENT;
    // Declared before the guard so that the mutex is unlocked before this reference, perhaps the
    // last, is dropped.
    std::shared_ptr<Decoder> d = Find(context);
    if (!d) return H264P6_E_INIT;
    std::lock_guard<std::mutex> guard(d->lock);
    try {
        return Decode(*d, data, length, format, output, context);
    } catch (...) {
        return H264P6_E_DATA;
    }
}
