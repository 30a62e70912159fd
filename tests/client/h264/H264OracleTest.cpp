// The parser against libavcodec on real libx264 streams: every slice parses
// to its end, every macroblock is counted, and type and QP agree.
#include <gtest/gtest.h>

#include "H264TestUtil.h"
#include "client/h264/H264Parser.h"
#include "client/h264/WmDecoder.h"

using namespace h264test;

namespace {

// One encoder setup and what its stream must contain. minSlicesPerUnit is multiplied by the packet
// count, and kinds uses the letters of ExpectedTypeChar; an empty string asks for no particular
// kind.
struct StreamCase {
    const char* name;
    EncodeSpec spec;
    int minSlicesPerUnit = 1;
    const char* kinds = "";  // macroblock kinds the stream must contain
};

// Translates the parser's macroblock kind into the letter libavcodec prints in its debug map.
// Intra 4x4 and 8x8 share 'i'. For the remaining inter kinds lists decides: 1 gives '>' (list 0),
// 2 gives '<' (list 1), and another value such as 3 gives 'X'.
char ExpectedTypeChar(const H264Trace::Mb& m) {
    switch (m.kind) {
        case kMbIPcm:
            return 'P';
        case kMbI4x4:
        case kMbI8x8:
            return 'i';
        case kMbI16x16:
            return 'I';
        case kMbPSkip:
            return 'S';
        case kMbBSkip:
            return 'd';
        case kMbBDirect16x16:
            return 'D';
        default:
            return m.lists == 1 ? '>' : m.lists == 2 ? '<' : 'X';
    }
}

// Counterpart of ExpectedTypeChar for the partition column of the map; kinds without a split give
// a space.
char ExpectedPartChar(const H264Trace::Mb& m) {
    switch (m.kind) {
        case kMbInter16x8:
            return '-';
        case kMbInter8x16:
            return '|';
        case kMbInter8x8:
            return '+';
        default:
            return ' ';
    }
}

class H264Oracle : public ::testing::TestWithParam<StreamCase> {};

// Decodes the same packets with libavcodec and with the parser, then joins the two records by
// packet index and macroblock address. The slice checks come first, since a slice that ended early
// would make the macroblock comparison incomplete.
TEST_P(H264Oracle, EveryMacroblockAgreesWithLibavcodec) {
    const StreamCase& sc = GetParam();
    std::vector<Packet> packets = EncodeX264(sc.spec);
    ASSERT_FALSE(packets.empty()) << "libx264 not available through libavcodec";
    DecodeReport ref = DecodeWithLibavcodec(packets, true);
    ASSERT_EQ(ref.errors, 0) << ref.firstError;
    // Packets are matched to maps by index, so a picture without a map would leave its macroblocks
    // with nothing to compare against.
    ASSERT_EQ(ref.mapsByCodedIndex.size(), packets.size());

    WmDecoder* dec = nullptr;
    ASSERT_EQ(WmDecoderCall(kWmOpOpen, nullptr, &dec), 0);
    H264Trace trace;
    // The trace has to be attached before the first decode; it then gathers the slices and
    // macroblocks of all packets, told apart by accessUnit.
    WmDecoderSetTrace(dec, &trace);
    WatermarkState state;
    for (const Packet& p : packets) {
        WatermarkPrepareCall(&state, WmParserConfig{});
        WmDecodeIo io;
        io.data = p.data();
        io.length = static_cast<int32_t>(p.size());
        io.state = &state;
        EXPECT_EQ(WmDecoderCall(kWmOpDecode, dec, &io), static_cast<int>(p.size()));
        EXPECT_EQ(io.result, 0);
    }
    WatermarkReleaseBuffers(&state);
    // Rounds up to whole macroblocks: 720x576 gives 45x36, or 1620 macroblocks per picture.
    const int mbW = (sc.spec.width + 15) / 16, mbH = (sc.spec.height + 15) / 16;

    std::map<int, int> mbsPerUnit;
    int slices = 0;
    for (const H264Trace::Slice& s : trace.slices) {
        ++slices;
        EXPECT_FALSE(s.refused) << "unit " << s.accessUnit;
        EXPECT_FALSE(s.error) << "unit " << s.accessUnit << " first mb " << s.firstMb;
        // A parse that has lost its place can still finish without an error flag, so the end
        // position is checked as well.
        EXPECT_TRUE(s.endedAtDataEnd) << "unit " << s.accessUnit << " first mb " << s.firstMb;
        mbsPerUnit[s.accessUnit] += s.mbCount;
    }
    EXPECT_GE(slices, static_cast<int>(packets.size()));
    // A unit for which no slice was traced reads as 0 from the map and fails here too.
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(mbsPerUnit[static_cast<int>(i)], mbW * mbH) << "unit " << i;

    int compared = 0, mismatches = 0, fieldMbs = 0;
    std::map<char, int> seen;
    for (const H264Trace::Mb& m : trace.mbs) {
        auto it = ref.mapsByCodedIndex.find(m.accessUnit);
        ASSERT_NE(it, ref.mapsByCodedIndex.end());
        const MbMap& map = it->second;
        ASSERT_LT(m.mbAddress, static_cast<int>(map.typeChars.size()));
        const char want = map.typeChars[m.mbAddress];
        const char got = ExpectedTypeChar(m);
        seen[got]++;
        fieldMbs += m.field;
        bool ok = want == got && map.qp[m.mbAddress] == m.qp;
        // Skipped and direct macroblocks carry no partitioning of their own in the stream, as it
        // is derived, so the partition character is left out for them.
        if (got != 'd' && got != 'D' && got != 'S')
            ok = ok && map.partChars[m.mbAddress] == ExpectedPartChar(m);
        // '=' in the interlace column marks a field macroblock. The column is compared for
        // interlaced streams only.
        if (sc.spec.interlaced) ok = ok && (map.fieldChars[m.mbAddress] == '=') == m.field;
        // The count goes on past five, but only the first five disagreements are printed, so that
        // one early slip doesn't flood the log.
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << "unit " << m.accessUnit << " mb " << m.mbAddress << ": libavcodec '" << want
                          << map.partChars[m.mbAddress] << map.fieldChars[m.mbAddress] << "' qp "
                          << map.qp[m.mbAddress] << ", parser '" << got << ExpectedPartChar(m)
                          << (m.field ? '=' : ' ') << "' qp " << m.qp;
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(packets.size()) * mbW * mbH);
    EXPECT_EQ(mismatches, 0);
    // The streams really hold what they are meant to exercise.
    EXPECT_GE(slices, static_cast<int>(packets.size()) * sc.minSlicesPerUnit);
    // An MBAFF stream has to mix both modes; all frame or all field macroblocks would leave the
    // switch between them untested.
    if (sc.spec.interlaced) {
        EXPECT_GT(fieldMbs, 0);
        EXPECT_LT(fieldMbs, compared);
    }
    for (char kind : std::string(sc.kinds)) EXPECT_GT(seen[kind], 0) << "no macroblock of kind " << kind;
    WmDecoderCall(kWmOpClose, dec, nullptr);
}

// Fills the fields the cases vary and fixes the GOP at 12, so that a case with more frames, such
// as the 20 of Baseline, runs on into another GOP.
EncodeSpec Spec(int w, int h, int frames, const char* profile, const char* params, bool interlaced = false,
                int64_t rate = 0) {
    EncodeSpec s;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.profile = profile;
    s.x264Params = params;
    s.interlaced = interlaced;
    s.bitRate = rate;
    s.gop = 12;
    return s;
}

// The cases differ in coding tools, slice count, interlacing and size. The lambda turns the case
// name into the test suffix, so names must be unique and made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Streams, H264Oracle,
    ::testing::Values(
        StreamCase{"Baseline", Spec(176, 144, 20, "baseline", ""), 1, "iIS>"},
        StreamCase{"MainCavlcBFrames",
                   Spec(352, 288, 16, "main",
                        "cabac=0:bframes=3:b-adapt=2:weightp=2:ref=4:partitions=all:direct=auto"),
                   1, "iIS>dX"},
        StreamCase{"HighCavlc8x8", Spec(640, 480, 12, "high",
                                        "cabac=0:bframes=2:8x8dct=1:partitions=all:weightb=1:ref=3:b-pyramid="
                                        "normal:direct=temporal")},
        StreamCase{"SeveralSlices", Spec(352, 288, 10, "main", "cabac=0:slices=4:bframes=1"), 4},
        StreamCase{"Mbaff", Spec(720, 576, 8, "high", "cabac=0:bframes=2:8x8dct=1", true)},
        StreamCase{"FullHd", Spec(1920, 1088, 4, "high", "cabac=0:bframes=1:8x8dct=1", false, 8000000)}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
