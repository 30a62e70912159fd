// The parameter sets written in front of key frames: byte fixtures worked out by hand from the field
// table, and FFmpeg's trace_headers filter reading back every picture size the decoders accept.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/BitWriter.h"
#include "media/H264HeaderWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/log.h>
}

namespace {

using Bytes = std::vector<uint8_t>;

// Uses a fresh writer for each call, and checks in passing that the returned length and the one
// stored through the pointer agree.
Bytes Build(int width, int height) {
    CH264HeaderWriter writer;
    uint8_t out[CBitWriter::kBufferBytes] = {};
    int length = -1;
    const int returned = writer.Build(width, height, out, &length);
    EXPECT_EQ(returned, length);
    return Bytes(out, out + length);
}

// Takes the writer as const, so a test can look at the bytes so far and then go on writing to the
// same object.
Bytes Flushed(const CBitWriter& bits) {
    uint8_t out[CBitWriter::kBufferBytes];
    int length = -1;
    bits.Flush(out, &length);
    return Bytes(out, out + length);
}

TEST(BitWriter, WordsCrossAndFlushKeepsTheWriterGoing) {
    CBitWriter bits;
    bits.Reset();
    bits.PutBits(8, 0xAB);
    bits.PutBits(32, 1);  // crosses into the second word
    EXPECT_EQ(Flushed(bits), (Bytes{0xAB, 0x00, 0x00, 0x00, 0x01}));
    bits.PutBits(4, 0xC);
    EXPECT_EQ(Flushed(bits), (Bytes{0xAB, 0x00, 0x00, 0x00, 0x01}));  // half a byte is not copied
    bits.PutBits(4, 0xD);
    EXPECT_EQ(Flushed(bits), (Bytes{0xAB, 0x00, 0x00, 0x00, 0x01, 0xCD}));

    // Trailing bits that complete a word: the word is copied, the empty one behind it is not.
    bits.Reset();
    // The 31 bits start with 0 and alternate; the trailing 1 makes them 0x55555555, exactly four
    // bytes, with no padding needed.
    bits.PutBits(31, 0x2AAAAAAA);
    bits.PutTrailingBits();
    EXPECT_EQ(Flushed(bits), (Bytes{0x55, 0x55, 0x55, 0x55}));
    bits.PutBits(3, 5);
    // 101 and the trailing 1 give 1011, padded with zeros to 0xB0.
    bits.PutTrailingBits();
    EXPECT_EQ(Flushed(bits), (Bytes{0x55, 0x55, 0x55, 0x55, 0xB0}));
}

TEST(H264HeaderWriter, ExpGolombCodes) {
    struct Case {
        int32_t value;
        int bits;
        uint32_t code;
    };
    // The code is value + 1, and the bit count is twice its length less one, which takes in the
    // leading zeros. For 6 the code is 7, three bits long, so 5 bits in all. 65534 gives 31 bits;
    // the next value would need 33.
    for (Case c : {Case{0, 1, 1}, Case{1, 3, 2}, Case{2, 3, 3}, Case{3, 5, 4}, Case{6, 5, 7}, Case{7, 7, 8},
                   Case{119, 13, 120}, Case{65534, 31, 65535}}) {
        int bits = 0;
        uint32_t code = 0;
        CH264HeaderWriter::UeCode(static_cast<uint32_t>(c.value), &bits, &code);
        EXPECT_EQ(bits, c.bits) << "ue " << c.value;
        EXPECT_EQ(code, c.code) << "ue " << c.value;
    }
    // se(v): codeNum 2v - 1 for v > 0 and -2v for v <= 0, written as ue(codeNum).
    for (Case c : {Case{0, 1, 1}, Case{1, 3, 2}, Case{-1, 3, 3}, Case{2, 5, 4}, Case{-2, 5, 5}, Case{3, 5, 6},
                   Case{-3, 5, 7}, Case{4, 7, 8}}) {
        int bits = 0;
        uint32_t code = 0;
        // For example -3 maps to codeNum 6, which is written as code 7 in 5 bits.
        CH264HeaderWriter::SeCode(c.value, &bits, &code);
        EXPECT_EQ(bits, c.bits) << "se " << c.value;
        EXPECT_EQ(code, c.code) << "se " << c.value;
    }
}

// Each fixture is two units behind four-byte start codes. The first, 0x67, holds the size as
// macroblocks minus one: 352 / 16 - 1 = 21 and 240 / 16 - 1 = 14. The last eight bytes, from the
// second start code on, are the same for both sizes.
TEST(H264HeaderWriter, ByteFixtures) {
    // 352 x 240: ue(21) = 000010110, ue(14) = 0001111, then flags 1100 and the trailing 1.
    EXPECT_EQ(Build(352, 240), (Bytes{0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x0B,
                                      0x0F, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x32, 0x28}));
    // 1920 x 1088: ue(119) = 0000001111000, ue(67) = 0000001000100, 1100, trailing 1 and one 0.
    EXPECT_EQ(Build(1920, 1088), (Bytes{0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x03,
                                        0xC0, 0x11, 0x32, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x32, 0x28}));
    // Sizes off the macroblock grid round down: 180 x 120 is 11 x 7 macroblocks, like 176 x 112.
    EXPECT_EQ(Build(180, 120), Build(176, 112));
    // 120 / 16 is 7.5, so rounding the height up would give 8 rows, the same as 128.
    EXPECT_NE(Build(180, 120), Build(176, 128));
    // Each Build starts over.
    CH264HeaderWriter writer;
    uint8_t out[CBitWriter::kBufferBytes];
    int length = 0;
    // The longer result, 22 bytes, goes first, so bits or a length left over from it would show in
    // the 21 bytes of the second.
    writer.Build(1920, 1088, out, &length);
    writer.Build(352, 240, out, &length);
    EXPECT_EQ(Bytes(out, out + length), Build(352, 240));
}

// trace_headers prints each syntax element as "<bit position> <name> <bits> = <value>" under a line
// naming the structure; errors come at error level.
struct Trace {
    // Keyed by structure, then by element name, because names such as nal_unit_type and
    // seq_parameter_set_id occur in both parameter sets.
    std::map<std::string, std::map<std::string, long long>> sections;
    std::string errors;  // one line each
};

// The log callback is a plain function with no argument for the test's own data, so the target
// goes through these globals. While g_trace is null, messages are dropped.
Trace* g_trace = nullptr;
std::string g_section;

// Sorts each log line three ways: errors are collected as text, a known heading switches the
// section, and a line with " = " is stored as an element of the current section. Other lines are
// ignored and leave the section as it was.
void CaptureTrace(void*, int level, const char* fmt, va_list vl) {
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, fmt, vl);
    if (!g_trace) return;
    std::string line(buf);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    // FFmpeg's levels grow as severity falls, so this takes errors and anything worse.
    if (level <= AV_LOG_ERROR) {
        g_trace->errors += line + "\n";
        return;
    }
    const size_t eq = line.rfind(" = ");
    if (eq == std::string::npos) {
        if (line == "Sequence Parameter Set" || line == "Picture Parameter Set") g_section = line;
        return;
    }
    std::istringstream fields(line.substr(0, eq));
    std::string position, name;
    fields >> position >> name;
    auto& section = g_trace->sections[g_section];
    // The first value read for a name wins; a later element of the same name in that section is
    // ignored.
    if (!section.count(name)) section[name] = std::stoll(line.substr(eq + 3));
}

// Sends the units through the filter as a single packet and returns what the callback gathered. If
// the filter cannot be set up, the sections stay empty, which the caller's count checks catch.
// Logging is process-wide, so nothing else should log from another thread meanwhile.
Trace TraceHeaders(const Bytes& units) {
    Trace trace;
    const AVBitStreamFilter* filter = av_bsf_get_by_name("trace_headers");
    if (!filter) return trace;
    AVBSFContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    if (av_bsf_alloc(filter, &ctx) == 0) {
        // The filter checks the codec when it is initialised, so the id has to be in place before
        // av_bsf_init.
        ctx->par_in->codec_id = AV_CODEC_ID_H264;
        const int previousLevel = av_log_get_level();
        g_trace = &trace;
        g_section.clear();
        av_log_set_level(AV_LOG_INFO);
        av_log_set_callback(CaptureTrace);
        if (av_bsf_init(ctx) == 0 && av_new_packet(pkt, static_cast<int>(units.size())) == 0) {
            std::memcpy(pkt->data, units.data(), units.size());
            if (av_bsf_send_packet(ctx, pkt) < 0 || av_bsf_receive_packet(ctx, pkt) < 0)
                trace.errors += "the filter refused the packet\n";
        }
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(previousLevel);
        // Cleared before returning, since it points at the local trace.
        g_trace = nullptr;
    }
    av_packet_free(&pkt);
    av_bsf_free(&ctx);
    return trace;
}

TEST(H264HeaderWriter, FfmpegReadsBackEveryAcceptedSize) {
    // Without the filter no section would be read and every size would fail, so the test is
    // skipped instead.
    if (!av_bsf_get_by_name("trace_headers")) GTEST_SKIP() << "libavcodec has no trace_headers filter";
    struct SizeRow {
        std::vector<int> widths, heights;
    };
    // Every width in a row is paired with every height in it: 4 + 4 + 8 + 4 + 1 + 2 = 23 sizes,
    // the number checked at the end.
    const SizeRow accepted[] = {
        {{176, 180}, {120, 144}}, {{352, 360}, {240, 288}}, {{704, 720}, {240, 288, 480, 576}},
        {{944, 960}, {480, 576}}, {{1280}, {720}},          {{1920}, {1072, 1088}},
    };
    // These elements do not depend on the picture size; the two that do are checked separately in
    // the loop.
    const std::map<std::string, long long> spsFixed = {
        {"nal_unit_type", 7},        {"nal_ref_idc", 3},
        {"profile_idc", 66},         {"constraint_set0_flag", 0},
        {"constraint_set3_flag", 0}, {"level_idc", 30},
        {"seq_parameter_set_id", 0}, {"log2_max_frame_num_minus4", 5},
        {"pic_order_cnt_type", 0},   {"log2_max_pic_order_cnt_lsb_minus4", 6},
        {"max_num_ref_frames", 1},   {"gaps_in_frame_num_allowed_flag", 0},
        {"frame_mbs_only_flag", 1},  {"direct_8x8_inference_flag", 1},
        {"frame_cropping_flag", 0},  {"vui_parameters_present_flag", 0},
    };
    const std::map<std::string, long long> ppsFixed = {
        {"nal_unit_type", 8},
        {"pic_parameter_set_id", 0},
        {"seq_parameter_set_id", 0},
        {"entropy_coding_mode_flag", 0},
        {"bottom_field_pic_order_in_frame_present_flag", 0},
        {"num_slice_groups_minus1", 0},
        {"num_ref_idx_l0_default_active_minus1", 0},
        {"num_ref_idx_l1_default_active_minus1", 0},
        {"weighted_pred_flag", 0},
        {"weighted_bipred_idc", 0},
        {"pic_init_qp_minus26", 0},
        {"pic_init_qs_minus26", 0},
        {"chroma_qp_index_offset", 2},
        {"deblocking_filter_control_present_flag", 0},
        {"constrained_intra_pred_flag", 1},
        {"redundant_pic_cnt_present_flag", 0},
    };
    int sizes = 0;
    for (const SizeRow& row : accepted)
        for (int w : row.widths)
            for (int h : row.heights) {
                ++sizes;
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
                const Bytes units = Build(w, h);
                // Must stop the test when it fails: the subtraction of 8 below is unsigned and
                // would wrap on a shorter result.
                ASSERT_GE(units.size(), 21u);
                ASSERT_LE(units.size(), 22u);
                // Written without emulation prevention: no 00 00 0x (x <= 3) past the start codes.
                const size_t pps = units.size() - 8;
                for (size_t i = 0; i + 2 < units.size(); ++i) {
                    // The two start codes, at 0 and at pps, each hold two such matches: 00 00 00
                    // and then 00 00 01.
                    if (i == 0 || i == 1 || i == pps || i == pps + 1) continue;
                    EXPECT_FALSE(units[i] == 0 && units[i + 1] == 0 && units[i + 2] <= 3) << "at " << i;
                }

                const Trace trace = TraceHeaders(units);
                EXPECT_EQ(trace.errors, "");
                ASSERT_EQ(trace.sections.count("Sequence Parameter Set"), 1u);
                ASSERT_EQ(trace.sections.count("Picture Parameter Set"), 1u);
                const auto& sps = trace.sections.at("Sequence Parameter Set");
                const auto& ppsRead = trace.sections.at("Picture Parameter Set");
                // A failed ASSERT inside the lambda returns from the lambda only, so the remaining
                // elements are still compared.
                auto expect = [](const std::map<std::string, long long>& read, const std::string& name,
                                 long long value) {
                    auto it = read.find(name);
                    ASSERT_NE(it, read.end()) << name << " not read";
                    EXPECT_EQ(it->second, value) << name;
                };
                for (const auto& [name, value] : spsFixed) expect(sps, name, value);
                // Integer division drops a partial macroblock: a width of 180 gives 11 - 1 = 10.
                expect(sps, "pic_width_in_mbs_minus1", w / 16 - 1);
                expect(sps, "pic_height_in_map_units_minus1", h / 16 - 1);
                for (const auto& [name, value] : ppsFixed) expect(ppsRead, name, value);
            }
    EXPECT_EQ(sizes, 23);
}

}  // namespace
