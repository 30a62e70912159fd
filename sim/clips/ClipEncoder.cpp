/*
 * Turns a list of raw pictures into one coded packet per picture, using libx264 or FFmpeg's mpeg4
 * encoder. The encoding picks the encoder and its options, which must be set before the codec is
 * opened; headers in the extradata are copied right after that. Pictures then go in one at a time
 * through a single reused frame, and a drain step collects whatever packets are ready, with a last
 * drain after the end-of-stream signal. Callers match packets to pictures by index, so the packet
 * count and the key frame positions are checked before success is reported.
 */
#include "sim/clips/ClipEncoder.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {

// The avcodec and avutil free functions take the address of a pointer and null it; here that is
// the deleter's own parameter.
struct CodecCtxDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool IsFieldPicture(int height) {
    return height == 480 || height == 576;
}

}  // namespace

bool EncodeClipStream(ClipEncoding encoding, const std::vector<ClipPicture>& pictures, int fps,
                      int keyInterval, EncodedStream& out, std::string* error) {
    out = {};
    if (pictures.empty() || fps <= 0 || keyInterval <= 0) return Fail(error, "nothing to encode");
    // The first picture sets the size for the whole stream. The copy loops below use it for each
    // picture, so all must have the same size, with even width and height.
    const int w = pictures[0].width, h = pictures[0].height;
    const bool h264 = encoding == ClipEncoding::H264Constrained || encoding == ClipEncoding::H264;
    const AVCodec* codec =
        h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder_by_name("mpeg4");
    if (!codec) return Fail(error, h264 ? "libx264 encoder not available" : "mpeg4 encoder not available");
    std::unique_ptr<AVCodecContext, CodecCtxDeleter> c(avcodec_alloc_context3(codec));
    if (!c) return Fail(error, "no codec context");
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = AVRational{fps, 1};
    c->gop_size = keyInterval;
    // Without B-frames the coding order is the display order, so packet i belongs to picture i.
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (h264) {
        c->time_base = AVRational{1, fps};
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "profile", "baseline", 0);
        av_opt_set(c->priv_data, "crf", "26", 0);
        // Scene cuts are off and both key intervals are equal, so that key frames come from the
        // interval alone. With an interval of 15 and 30 pictures they are pictures 0 and 15.
        std::string params = "log=-1:ref=1:bframes=0:scenecut=0:sliced-threads=0:slices=1:keyint=" +
                             std::to_string(keyInterval) + ":min-keyint=" + std::to_string(keyInterval);
        // The decode loops' PPS: CAVLC, constrained intra, chroma QP offset 2. Psy tuning off, as it
        // would move the chroma offset away from 2.
        if (encoding == ClipEncoding::H264Constrained)
            params += ":cabac=0:constrained-intra=1:chroma-qp-offset=2:psy=0:weightp=0:8x8dct=0";
        av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    } else {
        c->time_base = AVRational{1, kMpeg4TimeResolution};
        // The global header flag moves the VOL headers out of the packets into extradata, where
        // the caller picks them up. QSCALE with global_quality holds the quantiser at 4 instead of
        // steering by bit rate.
        c->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 4;
        // A threshold this high keeps a scene change from turning a picture into an unplanned key
        // frame.
        av_opt_set_int(c->priv_data, "sc_threshold", 1000000000, 0);
        if (encoding == ClipEncoding::Mpeg4Template) {
            av_opt_set_int(c->priv_data, "mpeg_quant", 1, 0);
            if (IsFieldPicture(h)) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        }
    }
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return Fail(error, "encoder refused the settings");
    if (c->extradata && c->extradata_size > 0)
        out.extradata.assign(c->extradata, c->extradata + c->extradata_size);

    std::unique_ptr<AVFrame, FrameDeleter> f(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f.get(), 32) < 0) return Fail(error, "no frame buffer");
    // Takes packets until the encoder wants more input or has ended. An error ends the loop too
    // and shows up later as a wrong packet count.
    auto drain = [&]() {
        while (avcodec_receive_packet(c.get(), pkt.get()) == 0) {
            EncodedPicture p;
            p.bytes.assign(pkt->data, pkt->data + pkt->size);
            p.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            out.pictures.push_back(std::move(p));
            av_packet_unref(pkt.get());
        }
    };
    for (size_t i = 0; i < pictures.size(); ++i) {
        const ClipPicture& pic = pictures[i];
        // The encoder may still hold a reference to the buffer of the picture before. This gives
        // the frame a buffer of its own in that case, so the copy does not overwrite a picture
        // still in use.
        if (av_frame_make_writable(f.get()) < 0) return Fail(error, "frame not writable");
        // Copied row by row because the frame's rows may be padded, while ClipPicture rows are
        // tight.
        for (int y = 0; y < h; ++y) std::memcpy(f->data[0] + y * f->linesize[0], &pic.y[y * w], w);
        for (int y = 0; y < h / 2; ++y) {
            std::memcpy(f->data[1] + y * f->linesize[1], &pic.u[y * (w / 2)], w / 2);
            std::memcpy(f->data[2] + y * f->linesize[2], &pic.v[y * (w / 2)], w / 2);
        }
        const int n = static_cast<int>(i);
        // H.264 counts pictures, mpeg4 counts ticks of 1/30,000 s: picture 3 at 25 a second gets
        // 3600. Multiplying before dividing keeps rounding from adding up, so at 7 a second
        // picture 1 gets 4285 and picture 7 exactly 30,000.
        f->pts = h264 ? n : static_cast<int64_t>(n) * kMpeg4TimeResolution / fps;
        f->pict_type = n % keyInterval == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // In fixed-quantiser mode the mpeg4 encoder reads the quality from the frame, not from the
        // context.
        f->quality = c->global_quality;
        if (encoding == ClipEncoding::Mpeg4Template && IsFieldPicture(h)) {
            f->interlaced_frame = 1;
            f->top_field_first = 1;
        }
        if (avcodec_send_frame(c.get(), f.get()) < 0) return Fail(error, "encoder refused a picture");
        drain();
    }
    // A null frame ends the stream and makes the encoder give out pictures it still holds back.
    avcodec_send_frame(c.get(), nullptr);
    drain();
    if (out.pictures.size() != pictures.size())
        return Fail(error, "encoder did not give one packet a picture");
    for (size_t i = 0; i < out.pictures.size(); ++i)
        if (out.pictures[i].key != (i % keyInterval == 0)) return Fail(error, "key frames not where asked");
    return true;
}
