/*
 * Runs H.264 packets through libavcodec and turns its debug log into macroblock maps that a test
 * can compare against. DecodeWithLibavcodec installs CaptureLog as the log callback, which
 * collects text and errors through global pointers while the packets are decoded. ParseMaps then
 * cuts the text into one map per picture. Each packet's index travels through the decoder as its
 * pts, which lets maps found in output order be filed under coding order. The log callback is
 * shared by the whole process, so a mutex admits one decode at a time.
 */
#include "H264TestUtil.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace h264test {
namespace {

// Guards the pointers below and libavutil's global callback and level. The pointers are set only
// while DecodeWithLibavcodec holds the lock, and they refer to its local variables.
std::mutex g_logLock;
std::string* g_logText = nullptr;
std::string* g_errorText = nullptr;
int* g_errorCount = nullptr;

// Lower levels are more severe, so errors, fatal messages and panics all count, while only the
// first text is kept. Debug text is appended without separators, so a row logged in pieces ends up
// whole.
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
    // A map is kept only when all of its rows are long enough; otherwise the search for the next
    // marker goes on from the row that failed.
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
            // Each macroblock takes five characters, so a picture 11 macroblocks wide needs at
            // least 55 per row.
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

// Reports frames, errors and, on request, maps. A decoder that fails to open counts as an error
// too, so callers need only look at errors.
DecodeReport DecodeWithLibavcodec(const std::vector<Packet>& packets, bool withMaps) {
    DecodeReport rep;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // With one thread the log lines of different pictures can't interleave, which ParseMaps
    // depends on.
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
                    // The pts holds the packet's index, so this list gives the coding index of the
                    // n-th output frame.
                    outputOrder.push_back(f->pts);
                    w = f->width;
                    h = f->height;
                    av_frame_unref(f);
                }
            };
            for (size_t i = 0; i < packets.size(); ++i) {
                // av_new_packet also allocates the padding that libavcodec needs behind the data,
                // which the caller's vector doesn't promise.
                av_new_packet(pkt, static_cast<int>(packets[i].size()));
                std::copy(packets[i].begin(), packets[i].end(), pkt->data);
                pkt->pts = static_cast<int64_t>(i);
                if (avcodec_send_packet(c, pkt) < 0) ++rep.errors;
                av_packet_unref(pkt);
                receive();
            }
            // A null packet starts draining, which brings out the frames still held back for
            // reordering.
            avcodec_send_packet(c, nullptr);
            receive();
            av_frame_free(&f);
            av_packet_free(&pkt);
        } else {
            ++rep.errors;
        }
        // Put back before the lock is released and before text goes out of scope, so that later
        // log output can't reach the local variables.
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(previousLevel);
        g_logText = nullptr;
        g_errorText = nullptr;
        g_errorCount = nullptr;
    }
    if (withMaps && w > 0) {
        // The coded height includes rows that cropping removes from the output; the frame height
        // is the fallback.
        const int mbW = (w + 15) / 16, mbH = (c->coded_height + 15) / 16;
        std::vector<MbMap> maps = ParseMaps(text, mbW, mbH > 0 ? mbH : (h + 15) / 16);
        // Pairs the n-th map with the n-th output frame, which relies on maps being logged in
        // output order.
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
