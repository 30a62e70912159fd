// The H264_P7 decoder library over FFmpeg's H.264 decoder: one decoder context per handle.
#include "H264P7Api.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#define H264P7_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Decoder {
    std::mutex lock;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int width = 0;
    int height = 0;

    ~Decoder() { Close(); }

    void Close() {
        avcodec_free_context(&context);
        av_packet_free(&packet);
        av_frame_free(&frame);
        width = height = 0;
    }
};

// Handles map to decoders through a table, so that a stale or made-up handle is refused. A call
// keeps its decoder alive while it runs even if another thread destroys the handle meanwhile.
std::mutex g_tableLock;
std::map<H264P7Handle, std::shared_ptr<Decoder>> g_decoders;
H264P7Handle g_lastHandle = 0;

std::shared_ptr<Decoder> Find(H264P7Handle handle) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_decoders.find(handle);
    return it == g_decoders.end() ? nullptr : it->second;
}

bool IsAcceptedSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > H264P7_MAX_DIMENSION || height > H264P7_MAX_DIMENSION)
        return false;
    if (width % 2 != 0 || height % 2 != 0) return false;
    return static_cast<int64_t>(width) * height * 3 <= H264P7_MAX_RGB24_BYTES;
}

int64_t Yv12Bytes(int32_t width, int32_t height) {
    return static_cast<int64_t>(width) * height * 3 / 2;
}

int32_t Open(Decoder& d, int32_t width, int32_t height) {
    d.Close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return H264P7_E_MEMORY;
    d.context = avcodec_alloc_context3(codec);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.context || !d.packet || !d.frame) {
        d.Close();
        return H264P7_E_MEMORY;
    }
    // One picture in, one picture out: the caller shows each frame as it arrives.
    d.context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    d.context->thread_count = 1;
    if (avcodec_open2(d.context, codec, nullptr) < 0) {
        d.Close();
        return H264P7_E_MEMORY;
    }
    d.width = width;
    d.height = height;
    return H264P7_PICTURE;
}

// The recorder's frame header begins with the word 1 (00 00 00 01), which looks like a start code;
// the byte behind it is the header's next word and never a valid NAL unit header (type 0).
size_t SkipFrameHeader(const uint8_t* data, size_t length) {
    constexpr size_t kFrameHeaderSize = 20;
    if (length >= kFrameHeaderSize && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1 &&
        (data[4] & 0x1F) == 0)
        return kFrameHeaderSize;
    return 0;
}

// Offset of the first 00 00 01 (or 00 00 00 01) at or after from; length when there is none.
size_t FindStartCode(const uint8_t* data, size_t length, size_t from) {
    for (size_t i = from; i + 3 <= length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0) {
            if (data[i + 2] == 1) return (i > from && data[i - 1] == 0) ? i - 1 : i;
        }
    }
    return length;
}

void CopyPlane(uint8_t* dst, int dstRowStep, const uint8_t* src, int srcStride, int width, int rows) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstRowStep, src + static_cast<ptrdiff_t>(y) * srcStride,
                    width);
}

// Writes the decoded frame (whole picture, or one field into every second line) as YV12.
void WritePicture(const AVFrame& f, uint8_t* output, int width, int height, int mode) {
    const int fieldLine = mode == 0 ? 0 : mode - 1;
    const int lineStep = mode == 0 ? 1 : 2;
    const int rows = height / lineStep;
    const int cw = width / 2, ch = height / 2;
    uint8_t* y = output;
    uint8_t* v = y + static_cast<ptrdiff_t>(width) * height;
    uint8_t* u = v + static_cast<ptrdiff_t>(cw) * ch;
    CopyPlane(y + fieldLine * width, width * lineStep, f.data[0], f.linesize[0], width, rows);
    CopyPlane(v + fieldLine * cw, cw * lineStep, f.data[2], f.linesize[2], cw, rows / 2);
    CopyPlane(u + fieldLine * cw, cw * lineStep, f.data[1], f.linesize[1], cw, rows / 2);
}

// Decodes at the size of the last open; the caller has checked the arguments against it.
int32_t Decode(Decoder& d, const uint8_t* data, int32_t length, uint8_t* output, int32_t mode) {
    const int width = d.width, height = d.height;
    const size_t size = static_cast<size_t>(length);
    const size_t start = FindStartCode(data, size, SkipFrameHeader(data, size));
    if (start >= size) return H264P7_E_DECODE;
    const int payload = static_cast<int>(size - start);
    if (av_new_packet(d.packet, payload) < 0) return H264P7_E_MEMORY;
    std::memcpy(d.packet->data, data + start, payload);
    int sent = avcodec_send_packet(d.context, d.packet);
    av_packet_unref(d.packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return H264P7_E_DECODE;

    // Low delay gives at most one picture per packet; should there be more, the last one counts.
    bool got = false;
    AVFrame* latest = av_frame_alloc();
    if (!latest) return H264P7_E_MEMORY;
    while (avcodec_receive_frame(d.context, d.frame) == 0) {
        av_frame_unref(latest);
        av_frame_move_ref(latest, d.frame);
        got = true;
    }
    int32_t result = H264P7_NO_PICTURE;
    if (got) {
        const int expectedHeight = mode == 0 ? height : height / 2;
        const bool planar420 = latest->format == AV_PIX_FMT_YUV420P || latest->format == AV_PIX_FMT_YUVJ420P;
        if (!planar420 || latest->width != width || latest->height != expectedHeight) {
            result = H264P7_E_FORMAT;
        } else {
            WritePicture(*latest, output, width, height, mode);
            result = H264P7_PICTURE;
        }
    } else if (sent < 0) {
        result = H264P7_E_DECODE;
    }
    av_frame_free(&latest);
    return result;
}

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

H264P7_EXPORT H264P7Handle ivnet_h264_decoder_create(void) {
    std::shared_ptr<Decoder> d;
    try {
        d = std::make_shared<Decoder>();
        std::lock_guard<std::mutex> guard(g_tableLock);
        const H264P7Handle handle = ++g_lastHandle;
        g_decoders.emplace(handle, std::move(d));
        return handle;
    } catch (...) {
        return 0;
    }
}

H264P7_EXPORT void ivnet_h264_decoder_destroy(H264P7Handle handle) {
    std::shared_ptr<Decoder> d;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        auto it = g_decoders.find(handle);
        if (it == g_decoders.end()) return;
        d = std::move(it->second);
        g_decoders.erase(it);
    }
    // A call still running on another thread holds its own reference; the last one frees it.
    std::lock_guard<std::mutex> guard(d->lock);
}

H264P7_EXPORT int32_t ivnet_h264_decoder_open(H264P7Handle handle, int32_t width, int32_t height) {
    std::shared_ptr<Decoder> d = Find(handle);
    if (!d) return H264P7_E_HANDLE;
    if (!IsAcceptedSize(width, height)) return H264P7_E_SIZE;
    std::lock_guard<std::mutex> guard(d->lock);
    return Open(*d, width, height);
}

H264P7_EXPORT int32_t ivnet_h264_decoder_flush(H264P7Handle handle) {
    // Low delay holds no pictures back, so there is nothing to flush.
    return Find(handle) ? H264P7_PICTURE : H264P7_E_HANDLE;
}

H264P7_EXPORT int32_t ivnet_h264_decoder_decode(H264P7Handle handle, const uint8_t* data, int32_t length,
                                                uint8_t* output, int32_t outputCapacity, uint32_t* outputInfo,
                                                int32_t mode) {
    if (outputInfo) *outputInfo = 0;
    std::shared_ptr<Decoder> d = Find(handle);
    if (!d) return H264P7_E_HANDLE;
    if (!data || !output || length < 0 || outputCapacity < 0 || mode < 0 || mode > 2)
        return H264P7_E_ARGUMENT;
    std::lock_guard<std::mutex> guard(d->lock);
    if (!d->context) return H264P7_E_SIZE;  // never opened: the size is not known
    const int32_t width = d->width, height = d->height;
    if (mode != 0 && height % 4 != 0) return H264P7_E_SIZE;
    if (outputCapacity < Yv12Bytes(width, height)) return H264P7_E_CAPACITY;
    int32_t result = Decode(*d, data, length, output, mode);
    if (result == H264P7_PICTURE && outputInfo) *outputInfo = 1;
    return result;
}

H264P7_EXPORT int32_t ivnetlib_convertYV12toRGB24(const uint8_t* source, uint8_t* destination, int32_t width,
                                                  int32_t height) {
    if (!source || !destination) return H264P7_E_ARGUMENT;
    if (!IsAcceptedSize(width, height)) return H264P7_E_SIZE;
    const int cw = width / 2;
    const uint8_t* yPlane = source;
    const uint8_t* vPlane = yPlane + static_cast<ptrdiff_t>(width) * height;
    const uint8_t* uPlane = vPlane + static_cast<ptrdiff_t>(cw) * (height / 2);
    // Studio-range BT.601 in 16-bit fixed point.
    for (int y = 0; y < height; ++y) {
        const uint8_t* yr = yPlane + static_cast<ptrdiff_t>(y) * width;
        const uint8_t* ur = uPlane + static_cast<ptrdiff_t>(y / 2) * cw;
        const uint8_t* vr = vPlane + static_cast<ptrdiff_t>(y / 2) * cw;
        uint8_t* out = destination + static_cast<ptrdiff_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int l = (yr[x] - 16) * 76309;
            const int u = ur[x / 2] - 128, v = vr[x / 2] - 128;
            constexpr int kHalf = 1 << 15;
            out[0] = Clamp((l + 132201 * u + kHalf) >> 16);
            out[1] = Clamp((l - 25675 * u - 53279 * v + kHalf) >> 16);
            out[2] = Clamp((l + 104597 * v + kHalf) >> 16);
            out += 3;
        }
    }
    return H264P7_PICTURE;
}
