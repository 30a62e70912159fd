#include "H264TestUtil.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace h264test {
namespace {

void FillPicture(AVFrame* f, int index, unsigned seed) {
    std::mt19937 rng(seed * 7919u + static_cast<unsigned>(index));
    const int w = f->width, h = f->height;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            // Panning texture, a moving bright disc, a static noisy band and
            // a flat area: enough to draw every kind of macroblock.
            int v = ((x + 3 * index) * 7 ^ (y + index) * 5) & 0xff;
            int dx = x - (w / 4 + index * 5 % (w / 2)), dy = y - h / 2;
            if (dx * dx + dy * dy < (h / 6) * (h / 6)) v = 230;
            if (y > h * 3 / 4) v = 60 + static_cast<int>(rng() % 120);
            if (x < w / 8) v = 128;
            row[x] = static_cast<uint8_t>(v);
        }
    }
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* row = f->data[p] + y * f->linesize[p];
            for (int x = 0; x < w / 2; ++x)
                row[x] = static_cast<uint8_t>(128 + ((x * p + y + index) & 31) - 16);
        }
}

std::mutex g_logLock;
std::string* g_logText = nullptr;
std::string* g_errorText = nullptr;
int* g_errorCount = nullptr;

void CaptureLog(void*, int level, const char* fmt, va_list vl) {
    char buf[4096];
    std::vsnprintf(buf, sizeof(buf), fmt, vl);
    if (level <= AV_LOG_ERROR && g_errorCount) {
        ++*g_errorCount;
        if (g_errorText && g_errorText->empty()) *g_errorText = buf;
    }
    if (level == AV_LOG_DEBUG && g_logText) *g_logText += buf;
}

// The decoder prints "New frame, type: X" and then one line per macroblock
// row with, per macroblock, the QP (2 characters) and the type (3 characters).
std::vector<MbMap> ParseMaps(const std::string& text, int mbW, int mbH) {
    std::vector<MbMap> maps;
    size_t at = 0;
    const std::string marker = "New frame, type: ";
    while ((at = text.find(marker, at)) != std::string::npos) {
        at = text.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
        MbMap m;
        m.mbWidth = mbW;
        m.mbHeight = mbH;
        bool ok = true;
        for (int y = 0; y < mbH && ok; ++y) {
            size_t eol = text.find('\n', at);
            if (eol == std::string::npos || eol - at < static_cast<size_t>(mbW) * 5) {
                ok = false;
                break;
            }
            for (int x = 0; x < mbW; ++x) {
                const char* c = text.data() + at + x * 5;
                m.qp.push_back(std::atoi(std::string(c, 2).c_str()));
                m.typeChars += c[2];
                m.partChars += c[3];
                m.fieldChars += c[4];
            }
            at = eol + 1;
        }
        if (ok) maps.push_back(std::move(m));
    }
    return maps;
}

}  // namespace

std::vector<Packet> EncodeX264(const EncodeSpec& spec) {
    std::vector<Packet> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = spec.width;
    c->height = spec.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->gop_size = spec.gop;
    c->thread_count = 1;
    if (spec.bitRate > 0) {
        c->bit_rate = spec.bitRate;
        c->rc_max_rate = spec.bitRate;
        c->rc_buffer_size = static_cast<int>(spec.bitRate);
    }
    if (spec.interlaced) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    av_opt_set(c->priv_data, "preset", "fast", 0);
    av_opt_set(c->priv_data, "profile", spec.profile.c_str(), 0);
    std::string params = spec.x264Params;
    if (spec.interlaced) params += (params.empty() ? "" : ":") + std::string("interlaced=1:tff=1");
    if (!params.empty()) av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    if (spec.bitRate == 0) av_opt_set(c->priv_data, "crf", "23", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = spec.width;
    f->height = spec.height;
    av_frame_get_buffer(f, 32);
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&]() {
        while (avcodec_receive_packet(c, pkt) == 0) {
            out.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < spec.frames; ++i) {
        av_frame_make_writable(f);
        FillPicture(f, i, spec.seed);
        f->pts = i;
        if (spec.interlaced) {
            f->interlaced_frame = 1;
            f->top_field_first = 1;
        }
        if (avcodec_send_frame(c, f) < 0) break;
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

DecodeReport DecodeWithLibavcodec(const std::vector<Packet>& packets, bool withMaps) {
    DecodeReport rep;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    c->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE | AV_EF_CAREFUL;
    if (withMaps) c->debug = FF_DEBUG_MB_TYPE | FF_DEBUG_QP;
    std::string text;
    std::vector<int64_t> outputOrder;
    int w = 0, h = 0;
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        int previousLevel = av_log_get_level();
        g_logText = &text;
        g_errorText = &rep.firstError;
        g_errorCount = &rep.errors;
        av_log_set_level(withMaps ? AV_LOG_DEBUG : AV_LOG_ERROR);
        av_log_set_callback(CaptureLog);
        if (avcodec_open2(c, codec, nullptr) == 0) {
            AVPacket* pkt = av_packet_alloc();
            AVFrame* f = av_frame_alloc();
            auto receive = [&]() {
                while (avcodec_receive_frame(c, f) == 0) {
                    ++rep.frames;
                    if (f->decode_error_flags || (f->flags & AV_FRAME_FLAG_CORRUPT)) ++rep.errors;
                    outputOrder.push_back(f->pts);
                    w = f->width;
                    h = f->height;
                    av_frame_unref(f);
                }
            };
            for (size_t i = 0; i < packets.size(); ++i) {
                av_new_packet(pkt, static_cast<int>(packets[i].size()));
                std::copy(packets[i].begin(), packets[i].end(), pkt->data);
                pkt->pts = static_cast<int64_t>(i);
                if (avcodec_send_packet(c, pkt) < 0) ++rep.errors;
                av_packet_unref(pkt);
                receive();
            }
            avcodec_send_packet(c, nullptr);
            receive();
            av_frame_free(&f);
            av_packet_free(&pkt);
        } else {
            ++rep.errors;
        }
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(previousLevel);
        g_logText = nullptr;
        g_errorText = nullptr;
        g_errorCount = nullptr;
    }
    if (withMaps && w > 0) {
        const int mbW = (w + 15) / 16, mbH = (c->coded_height + 15) / 16;
        std::vector<MbMap> maps = ParseMaps(text, mbW, mbH > 0 ? mbH : (h + 15) / 16);
        for (size_t i = 0; i < maps.size() && i < outputOrder.size(); ++i)
            rep.mapsByCodedIndex[outputOrder[i]] = std::move(maps[i]);
    }
    avcodec_free_context(&c);
    return rep;
}

Packet Join(const std::vector<Packet>& packets) {
    Packet all;
    for (const Packet& p : packets) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace h264test
