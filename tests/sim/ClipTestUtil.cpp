/*
 * Runs FFmpeg decoders over coded clips, measures how close the result is to the painted picture,
 * and writes by hand the stream headers that some of the clips are decoded behind. A decoder
 * object holds one codec context, one frame and one packet for its whole life. Decode and Flush
 * both end in Drain, which moves each finished picture into the caller's list. The H.264 headers
 * are written bit by bit through a small writer, while the MPEG-4 header is a fixed byte sequence
 * with the picture size patched in.
 */
#include "ClipTestUtil.h"

#include <cmath>
#include <cstring>

// A codec that is not found or does not open leaves m_ctx null, which Open reports and on which
// Decode and Flush return false.
CTestDecoder::CTestDecoder(AVCodecID id, const std::vector<std::uint8_t>& extradata) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return;
    m_ctx = avcodec_alloc_context3(codec);
    // Frame threading would hold pictures back, and the tests count one picture out for each
    // packet in.
    m_ctx->thread_count = 1;
    if (!extradata.empty()) {
        // The context owns this buffer and frees it with itself, so it must come from FFmpeg's
        // allocator, with the zeroed padding that the bit readers may run into.
        m_ctx->extradata =
            static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(m_ctx->extradata, extradata.data(), extradata.size());
        m_ctx->extradata_size = static_cast<int>(extradata.size());
    }
    if (avcodec_open2(m_ctx, codec, nullptr) < 0) {
        avcodec_free_context(&m_ctx);
        return;
    }
    m_frame = av_frame_alloc();
    m_pkt = av_packet_alloc();
}

CTestDecoder::~CTestDecoder() {
    av_packet_free(&m_pkt);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_ctx);
}

void CTestDecoder::Drain(std::vector<DecodedPicture>& out) {
    while (avcodec_receive_frame(m_ctx, m_frame) == 0) {
        DecodedPicture d;
        d.width = m_frame->width;
        d.height = m_frame->height;
        // Rows are copied one at a time because linesize may be wider than the picture; the
        // vectors hold no padding, so whole pictures can be compared.
        for (int y = 0; y < d.height; ++y)
            d.y.insert(d.y.end(), m_frame->data[0] + y * m_frame->linesize[0],
                       m_frame->data[0] + y * m_frame->linesize[0] + d.width);
        for (int y = 0; y < d.height / 2; ++y) {
            d.u.insert(d.u.end(), m_frame->data[1] + y * m_frame->linesize[1],
                       m_frame->data[1] + y * m_frame->linesize[1] + d.width / 2);
            d.v.insert(d.v.end(), m_frame->data[2] + y * m_frame->linesize[2],
                       m_frame->data[2] + y * m_frame->linesize[2] + d.width / 2);
        }
        out.push_back(std::move(d));
        av_frame_unref(m_frame);
    }
}

bool CTestDecoder::Decode(const std::uint8_t* data, size_t size, std::vector<DecodedPicture>& out) {
    if (!m_ctx) return false;
    // The copy adds the zeroed tail that FFmpeg requires. The packet has no reference-counted
    // buffer, so the send copies what it keeps and this vector may go away on return.
    std::vector<std::uint8_t> padded(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data, size);
    m_pkt->data = padded.data();
    m_pkt->size = static_cast<int>(size);
    const int r = avcodec_send_packet(m_ctx, m_pkt);
    m_pkt->data = nullptr;
    m_pkt->size = 0;
    if (r < 0) return false;
    Drain(out);
    return true;
}

bool CTestDecoder::Flush(std::vector<DecodedPicture>& out) {
    if (!m_ctx) return false;
    // A null packet starts draining; after that the decoder takes no further packets.
    avcodec_send_packet(m_ctx, nullptr);
    Drain(out);
    return true;
}

// Returns 0 for a size mismatch, so a threshold check fails, and 99 for identical luma, where the
// division would be by zero. A mean squared error of about 65 gives 30 dB.
double LumaPsnr(const DecodedPicture& d, const ClipPicture& p) {
    if (d.width != p.width || d.height != p.height) return 0;
    double se = 0;
    for (size_t i = 0; i < p.y.size(); ++i) {
        const double e = static_cast<double>(d.y[i]) - p.y[i];
        se += e * e;
    }
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(p.y.size()) / se);
}

namespace {

class Bits {
public:
    void Put(int n, std::uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            if ((m_n & 7) == 0) m_b.push_back(0);
            if ((v >> i) & 1) m_b.back() |= static_cast<std::uint8_t>(0x80 >> (m_n & 7));
            ++m_n;
        }
    }
    // Exp-Golomb code: as many zeros as v + 1 has bits after its first, then v + 1 itself. For v =
    // 5, v + 1 is 110 in binary, len is 2, and 00110 is written.
    void Ue(std::uint32_t v) {
        int len = 0;
        while (((v + 1) >> len) > 1) ++len;
        Put(len, 0);
        Put(len + 1, v + 1);
    }
    // Positive values take the odd codes and the others the even ones: 2 becomes 3, -1 becomes 2,
    // 0 stays 0.
    void Se(int v) { Ue(v > 0 ? 2 * v - 1 : -2 * v); }
    void Trailing() {
        Put(1, 1);
        while (m_n & 7) Put(1, 0);
    }
    std::vector<std::uint8_t> m_b;
    size_t m_n = 0;
};

}  // namespace

std::vector<std::uint8_t> LoopParameterSets(int width, int height) {
    Bits b;
    b.Put(32, 1);
    b.Put(8, 0x67);
    b.Put(8, 66);
    b.Put(8, 0);
    b.Put(8, 30);
    b.Ue(0);
    b.Ue(5);
    b.Ue(0);
    b.Ue(6);
    b.Ue(1);
    b.Put(1, 0);
    // Sizes are sent in macroblocks less one, so 352x240 gives 21 and 14. No cropping is written,
    // so both sides must be multiples of 16.
    b.Ue(width / 16 - 1);
    b.Ue(height / 16 - 1);
    b.Put(1, 1);
    b.Put(1, 1);
    b.Put(1, 0);
    b.Put(1, 0);
    b.Trailing();
    b.Put(32, 1);
    b.Put(8, 0x68);
    b.Ue(0);
    b.Ue(0);
    b.Put(1, 0);
    b.Put(1, 0);
    b.Ue(0);
    b.Ue(0);
    b.Ue(0);
    b.Put(1, 0);
    b.Put(2, 0);
    b.Se(0);
    b.Se(0);
    // The chroma QP offset of 2 and, two lines on, the constrained intra flag have to agree with
    // how the slices were encoded, since the slices do not carry either.
    b.Se(2);
    b.Put(1, 0);
    b.Put(1, 1);
    b.Put(1, 0);
    b.Trailing();
    return b.m_b;
}

std::vector<std::uint8_t> K7000VolTemplate(int w, int h) {
    std::vector<std::uint8_t> t = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x02, 0x48,
                                   0x0D, 0xC0, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x80,
                                   0x00, 0x97, 0x53, 0x0A, 0x2C, 0x08, 0x3C, 0x28, 0x8C, 0x1F};
    // Width and height are 13-bit fields that straddle bytes, with marker bits between them. For
    // 704x480 the five bytes become 0A 2C 08 78 38; for 352x240 they become 0A 16 08 3C 28. The
    // extra 0x10 at 480 and 576 lines is the interlaced flag.
    t[23] = static_cast<std::uint8_t>(0x0A + (w >> 12));
    t[24] = static_cast<std::uint8_t>((w >> 4) & 0xFF);
    t[25] = static_cast<std::uint8_t>(((w & 0x0F) << 4) + 8 + ((h >> 10) & 7));
    t[26] = static_cast<std::uint8_t>((h >> 2) & 0xFF);
    t[27] = static_cast<std::uint8_t>(((h & 3) << 6) + ((h == 480 || h == 576) ? 0x38 : 0x28));
    return t;
}
