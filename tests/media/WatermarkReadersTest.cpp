// The JPEG coefficient reader on FFmpeg's mjpeg output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/Mpeg4DecoderState.h"
#include "tests/media/Mpeg4TestStreams.h"

namespace {

// This size gives 11 x 9 = 99 whole macroblocks of 16x16, the count both readers are expected to
// reach, so the tests must change with it.
constexpr int kW = 176, kH = 144;

// Returns one encoded picture, or an empty vector if the encoder does not open or yields no
// packet.
std::vector<uint8_t> EncodeJpeg() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = kW;
    c->height = kH;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->time_base = {1, 25};
    // The QSCALE flag makes the encoder take its quantiser from global_quality, here 4 in lambda
    // units, instead of from a bit rate.
    c->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 4;
    av_opt_set(c->priv_data, "huffman", "default", 0);
    std::vector<uint8_t> out;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* f = av_frame_alloc();
        f->format = c->pix_fmt;
        f->width = kW;
        f->height = kH;
        av_frame_get_buffer(f, 0);
        const auto p = mp4test::MakeTestPicture(kW, kH, 3);
        // Planes are copied row by row because linesize may be larger than the picture width.
        for (int y = 0; y < kH; ++y) std::memcpy(f->data[0] + y * f->linesize[0], &p.y[size_t(y) * kW], kW);
        for (int y = 0; y < kH / 2; ++y) {
            std::memcpy(f->data[1] + y * f->linesize[1], &p.cb[size_t(y) * kW / 2], kW / 2);
            std::memcpy(f->data[2] + y * f->linesize[2], &p.cr[size_t(y) * kW / 2], kW / 2);
        }
        f->pts = 0;
        AVPacket* pkt = av_packet_alloc();
        avcodec_send_frame(c, f);
        // A null frame ends the input, so the single packet is delivered without waiting for more
        // frames.
        avcodec_send_frame(c, nullptr);
        if (avcodec_receive_packet(c, pkt) == 0) out.assign(pkt->data, pkt->data + pkt->size);
        av_packet_free(&pkt);
        av_frame_free(&f);
    }
    avcodec_free_context(&c);
    return out;
}

// Results copied by value, since the decoder whose blocks they come from is destroyed when Walk
// returns.
struct JpegWalk {
    int result;
    int error;
    int frameNumber;
    int mbNum;
    int16_t lastDc[6];
};

// Takes the frame by value, so nothing done to the bytes during decoding could show in the
// caller's vector. A test about that has to call the decoder itself.
JpegWalk Walk(std::vector<uint8_t> frame, bool checkOn = true) {
    mp4test::OurDecoder d(kW, kH, MP4D_OUT_YV12, 0, MP4D_CODEC_JPEG);
    Mpeg4WatermarkParams wm;
    wm.words[0] = checkOn ? 1 : 0;
    // Has to come before Decode: with words[0] at 0 the same JPEG gives MP4D_NOT_DECODED.
    Mpeg4Decode(1, MP4D_SET_WATERMARK, &d.params, &wm);
    JpegWalk w{};
    w.result = d.Decode(frame);
    w.error = d.errorFlag;
    const auto* st = static_cast<const Mpeg4DecoderState*>(d.params.stateBlock);
    const auto* br = static_cast<const Mpeg4BitReader*>(d.params.readerBlock);
    w.frameNumber = st->frameNumber;
    w.mbNum = st->mbNum;
    // Blocks 0 to 3 are the luma blocks of the last MCU walked and 4 and 5 its chroma; element 0
    // of each is the DC.
    for (int b = 0; b < 6; ++b) w.lastDc[b] = br->saved[b][0];
    return w;
}

TEST(WatermarkJpeg, WalksEveryMcuOfFfmpegsPicture) {
    const auto jpeg = EncodeJpeg();
    ASSERT_FALSE(jpeg.empty());
    const JpegWalk w = Walk(jpeg);
    EXPECT_EQ(w.result, MP4D_OK);
    EXPECT_EQ(w.error, 0);
    EXPECT_EQ(w.frameNumber, 1);
    EXPECT_EQ(w.mbNum, 99);
    // The DC of the last MCU's bottom-right luma block, summed over the whole scan, gives its mean.
    size_t dqt = 0;
    while (dqt + 6 < jpeg.size() && !(jpeg[dqt] == 0xFF && jpeg[dqt + 1] == 0xDB)) ++dqt;
    // After the two marker bytes come two length bytes and one precision/table byte, so offset 5
    // is the table's first entry, the quantiser of the DC.
    const int q0 = jpeg[dqt + 5];
    mp4test::FfmpegDecoder ff(AV_CODEC_ID_MJPEG);
    ASSERT_TRUE(ff.Decode(jpeg));
    const auto pic = ff.Copy();
    double mean = 0;
    for (int y = kH - 8; y < kH; ++y)
        for (int x = kW - 8; x < kW; ++x) mean += pic.y[size_t(y) * kW + x];
    mean /= 64;
    // The DC of an 8x8 DCT is eight times the block's mean, taken after 128 is subtracted. With a
    // stored DC of 10 and q0 of 8 the mean is 128 + 10 * 8 / 8 = 138. DCs are coded as
    // differences, so one misread anywhere earlier in the luma scan would shift this value.
    EXPECT_NEAR(128 + w.lastDc[3] * q0 / 8.0, mean, 3.0);
}

TEST(WatermarkJpeg, PesPacketsWithDifferingHeaderLengths) {
    const auto jpeg = EncodeJpeg();
    const JpegWalk plain = Walk(jpeg);
    std::vector<uint8_t> pes;
    // Three pieces that join without gap or overlap; the cuts ignore JPEG structure, so they may
    // fall inside a marker or a code.
    const size_t cut[4] = {0, jpeg.size() / 3, 2 * jpeg.size() / 3 + 1, jpeg.size()};
    for (int k = 0; k < 3; ++k) {
        const size_t n = cut[k + 1] - cut[k];
        // Gives 2, 5 and 8 extra header bytes, so a reader that assumed one fixed header size
        // would fail on some packet.
        const uint8_t hdl = uint8_t(2 + 3 * k);
        // The PES length counts what follows its own field: two flag bytes, the header-length
        // byte, the extra header bytes and the payload. For n = 1000 and hdl = 5 it is 1008,
        // stored as 0x03, 0xF0.
        const size_t pesLength = n + hdl + 3;
        const uint8_t head[9] = {0, 0, 1, 0xD0, uint8_t(pesLength >> 8), uint8_t(pesLength), 0x80, 0, hdl};
        pes.insert(pes.end(), head, head + 9);
        // Filler that must be skipped; if it reached the scan, the DCs would differ from those of
        // the unwrapped frame.
        pes.insert(pes.end(), hdl, 0xEE);
        pes.insert(pes.end(), jpeg.begin() + long(cut[k]), jpeg.begin() + long(cut[k + 1]));
    }
    const JpegWalk split = Walk(pes);
    EXPECT_EQ(split.result, MP4D_OK);
    EXPECT_EQ(split.error, 0);
    EXPECT_EQ(0, std::memcmp(split.lastDc, plain.lastDc, sizeof plain.lastDc));
}

// The frame record's bytes are const: walking a PES-wrapped frame with stuffed bytes must not gather
// them in the caller's buffer.
TEST(WatermarkJpeg, CallersBytesStayAsTheyCame) {
    const auto jpeg = EncodeJpeg();
    ASSERT_FALSE(jpeg.empty());
    // Nine header bytes with no extra ones; the zeros at 4 and 5 are replaced by the length below.
    std::vector<uint8_t> pes = {0, 0, 1, 0xD0, 0, 0, 0x80, 0, 0};
    const size_t pesLength = jpeg.size() + 3;
    // The length field has 16 bits, so a larger picture would not fit in one packet.
    ASSERT_LT(pesLength, 0x10000u);
    pes[4] = uint8_t(pesLength >> 8);
    pes[5] = uint8_t(pesLength);
    pes.insert(pes.end(), jpeg.begin(), jpeg.end());
    size_t stuffed = 0;
    // In scan data a 0xFF byte is followed by a stuffed 0x00, which a reader has to drop.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) stuffed += jpeg[i] == 0xFF && jpeg[i + 1] == 0x00;
    EXPECT_GT(stuffed, 0u);  // else the plain frame would not show a rewrite
    const std::vector<uint8_t>* const frames[] = {&jpeg, &pes};
    for (const std::vector<uint8_t>* frame : frames) {
        const std::vector<uint8_t> before = *frame;
        mp4test::OurDecoder d(kW, kH, MP4D_OUT_YV12, 0, MP4D_CODEC_JPEG);
        Mpeg4WatermarkParams wm;
        wm.words[0] = 1;
        Mpeg4Decode(1, MP4D_SET_WATERMARK, &d.params, &wm);
        // Passes the vector's own storage rather than a copy, so the comparison below would see
        // any write to it.
        EXPECT_EQ(d.Decode(frame->data(), frame->size()), MP4D_OK);
        EXPECT_EQ(*frame, before);
    }
}

TEST(WatermarkJpeg, RefusedFrames) {
    auto jpeg = EncodeJpeg();
    EXPECT_EQ(Walk(jpeg, false).result, MP4D_NOT_DECODED);  // check off
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Only the frame header's marker changes, from baseline to progressive; the rest of
            // the file stays valid baseline data.
            jpeg[i + 1] = 0xC2;  // progressive
            break;
        }
    EXPECT_EQ(Walk(jpeg).result, MP4D_NOT_DECODED);
    EXPECT_EQ(Walk(std::vector<uint8_t>(300, 0x11)).result, MP4D_NOT_DECODED);
    // Cut inside the scan: walked, with the error recorded.
    auto cutJpeg = EncodeJpeg();
    cutJpeg.resize(cutJpeg.size() / 2);
    const JpegWalk w = Walk(cutJpeg);
    EXPECT_EQ(w.result, MP4D_OK);
    // Damage in the scan shows in the error flag and not in the result, unlike the refusals above.
    EXPECT_EQ(w.error, 1);
}

}  // namespace

namespace {

struct Mpeg2Variant {
    const char* name;
    int intraVlc, alternateScan, bFrames;
};

// Returns one packet per picture in coding order, so B-pictures come after both pictures they
// refer to.
std::vector<std::vector<uint8_t>> EncodeMpeg2(const Mpeg2Variant& v) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = kW;
    c->height = kH;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = 4;
    c->max_b_frames = v.bFrames;
    c->bit_rate = 600000;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    av_opt_set_int(c->priv_data, "intra_vlc", v.intraVlc, 0);
    av_opt_set_int(c->priv_data, "alternate_scan", v.alternateScan, 0);
    std::vector<std::vector<uint8_t>> out;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* f = av_frame_alloc();
        f->format = c->pix_fmt;
        f->width = kW;
        f->height = kH;
        av_frame_get_buffer(f, 0);
        AVPacket* pkt = av_packet_alloc();
        // Takes every packet ready at the moment. One sent frame may give none while the encoder
        // holds pictures back for B-pictures.
        auto drain = [&] {
            while (avcodec_receive_packet(c, pkt) == 0) {
                out.emplace_back(pkt->data, pkt->data + pkt->size);
                av_packet_unref(pkt);
            }
        };
        for (int i = 0; i < 6; ++i) {
            // The encoder may still hold a reference to the frame's buffer; without this, the next
            // picture could overwrite one waiting to be coded.
            av_frame_make_writable(f);
            const auto p = mp4test::MakeTestPicture(kW, kH, i);
            for (int y = 0; y < kH; ++y)
                std::memcpy(f->data[0] + y * f->linesize[0], &p.y[size_t(y) * kW], kW);
            for (int y = 0; y < kH / 2; ++y) {
                std::memcpy(f->data[1] + y * f->linesize[1], &p.cb[size_t(y) * kW / 2], kW / 2);
                std::memcpy(f->data[2] + y * f->linesize[2], &p.cr[size_t(y) * kW / 2], kW / 2);
            }
            f->pts = i;
            avcodec_send_frame(c, f);
            drain();
        }
        // Releases the pictures still held back; without it the last packets would be missing.
        avcodec_send_frame(c, nullptr);
        drain();
        av_packet_free(&pkt);
        av_frame_free(&f);
    }
    avcodec_free_context(&c);
    return out;
}

using mp4test::Picture;

// Finds the first picture start code and returns its coding type: 1 for I, 2 for P, 3 for B, or 0
// if there is none. Ten bits of temporal reference precede the type, which puts it in bits 5 to 3
// of the second byte after the code: 0x1A gives (0x1A >> 3) & 7 = 3.
int PictureType(const std::vector<uint8_t>& p) {
    for (size_t i = 0; i + 6 <= p.size(); ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0) return (p[i + 5] >> 3) & 7;
    return 0;
}

// One intra picture through FFmpeg's decoder, flushed.
Picture DecodeAlone(const std::vector<uint8_t>& packet) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_open2(c, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    // Allocates the padding that FFmpeg's decoders require behind the data, which the vector does
    // not have.
    av_new_packet(pkt, int(packet.size()));
    std::memcpy(pkt->data, packet.data(), packet.size());
    avcodec_send_packet(c, pkt);
    // The decoder keeps a reference picture back for reordering, so the flush is needed to get it
    // out.
    avcodec_send_packet(c, nullptr);
    AVFrame* f = av_frame_alloc();
    Picture p(kW, kH);
    if (avcodec_receive_frame(c, f) == 0)
        for (int y = 0; y < kH; ++y) std::memcpy(&p.y[size_t(y) * kW], f->data[0] + y * f->linesize[0], kW);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return p;
}

class WatermarkMpeg2 : public ::testing::TestWithParam<Mpeg2Variant> {};

// Every macroblock of FFmpeg's I- and P-pictures is walked without error; the DC of the last
// intra macroblock, predicted over the whole picture, gives its block's mean.
TEST_P(WatermarkMpeg2, WalksEveryMacroblock) {
    const auto packets = EncodeMpeg2(GetParam());
    ASSERT_GE(packets.size(), 6u);
    mp4test::OurDecoder d(kW, kH, MP4D_OUT_YV12, 0, MP4D_CODEC_MPEG2);
    Mpeg4WatermarkParams wm;
    wm.words[0] = 1;
    ASSERT_EQ(Mpeg4Decode(1, MP4D_SET_WATERMARK, &d.params, &wm), MP4D_OK);
    // Both pointers lead into the decoder's live blocks, so each read below shows the state after
    // the latest Decode.
    const auto* st = static_cast<const Mpeg4DecoderState*>(d.params.stateBlock);
    const auto* br = static_cast<const Mpeg4BitReader*>(d.params.readerBlock);
    for (size_t i = 0; i < packets.size(); ++i) {
        // Kept because a B-picture must leave the count as it was, while frameNumber still
        // advances.
        const int previousMb = st->mbNum;
        EXPECT_EQ(d.Decode(packets[i]), MP4D_OK) << i;
        EXPECT_EQ(d.errorFlag, 0) << i;
        EXPECT_EQ(st->frameNumber, int(i) + 1);
        const int type = PictureType(packets[i]);
        if (type == 3) {
            EXPECT_EQ(st->mbNum, previousMb) << i;  // B-pictures are not walked
            continue;
        }
        EXPECT_EQ(st->mbNum, 99) << i;
        // Only an I-picture is sure to end in an intra macroblock and can be decoded without its
        // neighbours.
        if (type == 1) {
            const Picture pic = DecodeAlone(packets[i]);
            double mean = 0;
            for (int y = kH - 8; y < kH; ++y)
                for (int x = kW - 8; x < kW; ++x) mean += pic.y[size_t(y) * kW + x];
            // No 128 or quantiser here, unlike the JPEG test: MPEG-2 DC prediction starts at
            // mid-grey, and at 8-bit DC precision one step equals one grey level of the mean.
            EXPECT_NEAR(br->saved[3][0], mean / 64, 3.0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, WatermarkMpeg2,
                         ::testing::Values(Mpeg2Variant{"table_zero", 0, 0, 0},
                                           Mpeg2Variant{"table_one", 1, 0, 0},
                                           Mpeg2Variant{"alternate_scan", 1, 1, 0},
                                           Mpeg2Variant{"with_b_pictures", 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
