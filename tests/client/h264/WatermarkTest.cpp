// Watermark verdicts on generated streams, tampered variants and the key schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "H264TestUtil.h"
#include "WatermarkGenerator.h"
#include "client/h264/H264BitReader.h"
#include "client/h264/WmDecoder.h"

using namespace h264test;

namespace {

constexpr uint32_t kTestKey = 0x2c5a93e7u;  // bits 23-26: block 8; bits 21-22: code 2

// What one Check call leaves behind, copied out so that it outlives the state's buffers. Verdict
// -1 stands until a check has set it.
struct UnitResult {
    int verdict = -1;
    int mismatches = 0;
    int callResult = 0;
    std::vector<uint8_t> mbFlags;
};

// Keeps one decoder open over several calls. Only packet 0 of a generated stream holds parameter
// sets, so it has to be checked before the stream's later packets.
class Checker {
public:
    Checker() { EXPECT_EQ(WmDecoderCall(kWmOpOpen, nullptr, &m_dec), 0); }
    ~Checker() { WmDecoderCall(kWmOpClose, m_dec, nullptr); }
    UnitResult Check(const Packet& p, uint32_t key, int period = 1) {
        // Prepared anew for each packet, which lets one Checker change key and period between
        // calls.
        WatermarkPrepareCall(&m_state, WmParserConfig{key, period});
        WmDecodeIo io;
        io.data = p.data();
        io.length = static_cast<int32_t>(p.size());
        io.state = &m_state;
        UnitResult r;
        r.callResult = WmDecoderCall(kWmOpDecode, m_dec, &io);
        r.verdict = WatermarkGetVerdict(&m_state);
        r.mismatches = m_state.mismatchCount;
        // The flags are copied before the release below, after which the state's pointer must not
        // be used.
        if (m_state.mbFlags) r.mbFlags.assign(m_state.mbFlags, m_state.mbFlags + m_state.mbFlagsCount);
        WatermarkReleaseBuffers(&m_state);
        return r;
    }
    // Direct access for tests that decode without the preparation that Check does.
    WatermarkState& State() { return m_state; }
    WmDecoder* Decoder() { return m_dec; }

private:
    WmDecoder* m_dec = nullptr;
    WatermarkState m_state;
};

WmGenSpec Gen(int w, int h, int frames, int slices = 1) {
    WmGenSpec s;
    s.mbWidth = w;
    s.mbHeight = h;
    s.frames = frames;
    s.slicesPerFrame = slices;
    s.key = kTestKey;
    return s;
}

// Covers one, three and two slices per picture with 99, 396 and 200 macroblocks, so that the
// 32-bit key repeats within slices and restarts at their borders.
TEST(Watermark, GeneratedStreamsDecodeStrictlyAndVerify) {
    for (WmGenSpec spec : {Gen(11, 9, 6), Gen(22, 18, 4, 3), Gen(5, 40, 3, 2)}) {
        std::vector<Packet> units = GenerateWatermarked(spec);
        DecodeReport ref = DecodeWithLibavcodec(units, false);
        // Strict decoding by libavcodec comes first: if the generator wrote a broken stream, it
        // shows here and isn't taken for a fault of the checker.
        EXPECT_EQ(ref.errors, 0) << ref.firstError;
        EXPECT_EQ(ref.frames, spec.frames);
        Checker c;
        for (size_t i = 0; i < units.size(); ++i) {
            UnitResult r = c.Check(units[i], kTestKey);
            EXPECT_EQ(r.verdict, kWmVerified) << "unit " << i;
            EXPECT_EQ(r.mismatches, 0) << "unit " << i;
            EXPECT_EQ(r.callResult, static_cast<int>(units[i].size()));
        }
    }
}

TEST(Watermark, TamperedVariants) {
    const WmGenSpec base = Gen(11, 9, 4, 2);
    const std::vector<Packet> clean = GenerateWatermarked(base);

    {  // A checker with one key bit flipped sees the stream as tampered.
        Checker c;
        int tampered = 0;
        // Bit 30 lies outside the fields for block and coefficient, so the checker looks in the
        // right place and expects the wrong value at k = 1 and 33 of each slice.
        for (const Packet& p : clean) tampered += c.Check(p, kTestKey ^ (1u << 30)).verdict == kWmTampered;
        EXPECT_EQ(tampered, static_cast<int>(clean.size()));
    }
    {  // One changed parity: exactly one mismatch, flagged at its macroblock,
       // also when it lies in the first of two slices.
        for (int mb : {0, 7, 60}) {
            // With 50 macroblocks in the first slice, 0 and 7 lie in it and 60 is number 10 of the
            // second. Frame 0 has no skipped macroblocks, so the tampering takes effect.
            WmGenSpec spec = base;
            spec.tamperFrame = 0;
            spec.tamperMb = mb;
            std::vector<Packet> units = GenerateWatermarked(spec);
            Checker c;
            UnitResult r = c.Check(units[0], kTestKey);
            EXPECT_EQ(r.verdict, kWmTampered) << mb;
            EXPECT_EQ(r.mismatches, 1) << mb;
            ASSERT_EQ(r.mbFlags.size(), 99u);
            EXPECT_EQ(r.mbFlags[mb], 1) << mb;
            EXPECT_EQ(std::count(r.mbFlags.begin(), r.mbFlags.end(), 1), 1);
        }
    }
    {  // A trailing SEI after the tampered slice does not hide it.
        WmGenSpec spec = base;
        spec.tamperFrame = 0;
        spec.tamperMb = 3;
        Packet unit = GenerateWatermarked(spec)[0];
        const uint8_t sei[] = {0,    0,    0,    1,    6,    5,    17,   0xdc, 0x45, 0xe9, 0xbd, 0xe6, 0xd9,
                               0x48, 0xb7, 0x96, 0x2c, 0xd8, 0x20, 0xd9, 0x23, 0xee, 0xef, 'x',  0x80};
        unit.insert(unit.end(), sei, sei + sizeof(sei));
        Checker c;
        EXPECT_EQ(c.Check(unit, kTestKey).verdict, kWmTampered);
    }
    {  // An unmarked libx264 picture spliced into the marked stream.
        EncodeSpec e;
        // 176x144 has the same 11x9 macroblocks as the marked stream, so the picture size doesn't
        // give the splice away.
        e.width = 176;
        e.height = 144;
        e.frames = 1;
        std::vector<Packet> foreign = EncodeX264(e);
        ASSERT_FALSE(foreign.empty());
        Checker c;
        EXPECT_EQ(c.Check(clean[0], kTestKey).verdict, kWmVerified);
        EXPECT_EQ(c.Check(foreign[0], kTestKey).verdict, kWmTampered);
    }
    {  // A truncated slice is never reported verified.
        Checker c;
        // Cuts early, in the middle and three bytes before the end. The exact verdict may differ
        // between them, so the test rules out only kWmVerified.
        for (size_t cut : {size_t(40), clean[0].size() / 2, clean[0].size() - 3}) {
            Packet unit(clean[0].begin(), clean[0].begin() + static_cast<long>(cut));
            int v = c.Check(unit, kTestKey).verdict;
            EXPECT_NE(v, kWmVerified) << cut;
        }
        // Cut between the two slices: the first is intact, the picture is not.
        const uint8_t startCode[4] = {0, 0, 0, 1};
        // The last start code opens the second slice. Emulation prevention keeps the pattern out
        // of the payload, so the search can't stop inside one.
        auto it = std::find_end(clean[0].begin(), clean[0].end(), startCode, startCode + 4);
        Packet firstSlice(clean[0].begin(), it);
        UnitResult r = c.Check(firstSlice, kTestKey);
        // The macroblocks that are present match, so there is no mismatch; the missing ones still
        // keep the picture from being verified.
        EXPECT_EQ(r.verdict, kWmNotChecked);
        EXPECT_EQ(r.mismatches, 0);
    }
}

TEST(Watermark, IntraVectorGivesExpectedMismatchCount) {
    // 99 Intra16x16 macroblocks with cbp 0 carry parity 0 everywhere: every
    // 1 bit of the schedule mismatches. 0x87654321 has 13 ones; 99 = 3 x 32 + 3
    // and its top three bits are 1, 0, 0: 3 x 13 + 1 = 40.
    WmGenSpec spec = Gen(11, 9, 1);
    spec.key = 0x87654321u;
    spec.allZeroCbp = true;
    std::vector<Packet> units = GenerateWatermarked(spec);
    EXPECT_EQ(DecodeWithLibavcodec(units, false).errors, 0);
    Checker c;
    UnitResult r = c.Check(units[0], 0x87654321u);
    EXPECT_EQ(r.mismatches, 40);
    EXPECT_EQ(r.verdict, kWmTampered);
    // Pins the default key to the value whose ones are counted above.
    EXPECT_EQ(kDefaultWatermarkKey, 0x87654321u);
}

TEST(Watermark, CabacAndDisabledAreNotChecked) {
    EncodeSpec e;
    e.profile = "main";
    e.frames = 3;
    std::vector<Packet> cabac = EncodeX264(e);
    ASSERT_FALSE(cabac.empty());
    Checker c;
    for (const Packet& p : cabac) {
        UnitResult r = c.Check(p, kTestKey);
        EXPECT_EQ(r.verdict, kWmNotChecked);
        EXPECT_EQ(r.mismatches, 0);
    }
    // Disabled: nothing is attached or counted; the caller's count stays.
    std::vector<Packet> marked = GenerateWatermarked(Gen(11, 9, 1));
    // A second Checker provides the decoder, but its state is used without WatermarkPrepareCall,
    // and so checking stays disabled. The 7 is a marker that would show a reset or an increment.
    Checker d;
    WatermarkState& s = d.State();
    s = WatermarkState{};
    s.mismatchCount = 7;
    WmDecodeIo io;
    io.data = marked[0].data();
    io.length = static_cast<int32_t>(marked[0].size());
    io.state = &s;
    WmDecoderCall(kWmOpDecode, d.Decoder(), &io);
    EXPECT_EQ(s.mismatchCount, 7);
    EXPECT_EQ(s.mbFlags, nullptr);
    EXPECT_EQ(s.mismatchBits, nullptr);
}

// The picture grows from 11x9 to 22x18 and shrinks again on the same decoder. Each change arrives
// with a packet 0 and its parameter sets; large[1] and small[1] rely on those sent just before
// them.
TEST(Watermark, SizeChangeAndPeriodInOneInstance) {
    std::vector<Packet> small = GenerateWatermarked(Gen(11, 9, 2));
    std::vector<Packet> large = GenerateWatermarked(Gen(22, 18, 2));
    Checker c;
    EXPECT_EQ(c.Check(small[0], kTestKey).verdict, kWmVerified);
    EXPECT_EQ(c.Check(large[0], kTestKey).verdict, kWmVerified);
    UnitResult r = c.Check(large[1], kTestKey);
    EXPECT_EQ(r.verdict, kWmVerified);
    EXPECT_EQ(r.mbFlags.size(), 396u);
    EXPECT_EQ(c.Check(small[0], kTestKey, 0).verdict, kWmVerified);  // period 0 acts as 1
    // Period 3: every call starts with initialisation, so its first slice is checked.
    EXPECT_EQ(c.Check(small[1], kTestKey, 3).verdict, kWmVerified);
}

TEST(WatermarkSchedule, KeyBitsFieldsAndPeriod) {
    WatermarkState s;
    // Sets bits 31 and 0 for the schedule, code 3 in bits 21 and 22, and block 9 in bits 23 to 26.
    // Code 3 means column 3 - 3 = 0 and row 3, as in the generator.
    s.keyWord = 0x80000001u | (3u << 21) | (9u << 23);
    WatermarkInit(&s);
    EXPECT_EQ(s.markedBlock, 9);
    EXPECT_EQ(s.coefColumn, 0);
    EXPECT_EQ(s.coefRow, 3);
    std::vector<int> bits;
    for (int k = 0; k < 33; ++k) {
        s.mbAddress = k;
        WatermarkNextBit(&s);
        bits.push_back(s.expectedBit);
    }
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[31], 1);
    EXPECT_EQ(bits[32], 1);  // the 33rd macroblock starts over at bit 31
    EXPECT_EQ(bits[1], 0);
    // After 33 macroblocks the position is the top bit of the second 32-bit word.
    EXPECT_EQ(s.mismatchWordIndex, 1);
    EXPECT_EQ(s.mismatchBitCursor, 31);

    // Period 3 within one call: checked, skipped, skipped, checked; the second
    // slice after opening is always checked.
    struct Case {
        int period;
        std::vector<int> sliceIndices;
        std::vector<int> checked;
    };
    // With period 3, slices 5 to 8 are checked at 5 because the state is new, and again three
    // slices later at 8. In the second case slice 1 is checked in addition to slice 0, and the
    // count then leaves out 2 and 3.
    for (const Case& cs : {Case{3, {5, 6, 7, 8}, {1, 0, 0, 1}}, Case{3, {0, 1, 2, 3}, {1, 1, 0, 0}},
                           Case{1, {4, 5, 6}, {1, 1, 1}}, Case{0, {4, 5}, {1, 1}}}) {
        WatermarkState t;
        t.checkPeriod = cs.period;
        WatermarkInit(&t);
        for (size_t i = 0; i < cs.sliceIndices.size(); ++i) {
            t.sliceIndex = cs.sliceIndices[i];
            WatermarkCountUnit(&t);
            EXPECT_EQ(t.checkThisUnit, cs.checked[i]) << cs.period << " slice " << i;
        }
    }
}

TEST(WmDecoderEntry, CallContract) {
    WmDecoder* dec = nullptr;
    ASSERT_EQ(WmDecoderCall(kWmOpOpen, nullptr, &dec), 0);
    ASSERT_NE(dec, nullptr);
    // An unknown operation is refused, and the decoder goes on being used below.
    EXPECT_EQ(WmDecoderCall(7, dec, nullptr), -1);
    WatermarkState s;
    WatermarkPrepareCall(&s, WmParserConfig{kTestKey, 1});
    int pictureMarker = 0;
    const uint8_t noStartCode[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const uint8_t* data;
        int length;
    };
    // Null data and data without a start code both count as nothing to decode: result changes from
    // 99 to 0, while the size and picture values set by the caller must come back untouched.
    for (const Case& cs : {Case{nullptr, 0}, Case{noStartCode, 12}}) {
        WmDecodeIo io;
        io.data = cs.data;
        io.length = cs.length;
        io.width = 123;
        io.height = 45;
        io.picture = &pictureMarker;
        io.state = &s;
        io.result = 99;
        WmDecoderCall(kWmOpDecode, dec, &io);
        EXPECT_EQ(io.result, 0);
        EXPECT_EQ(io.width, 123);
        EXPECT_EQ(io.height, 45);
        EXPECT_EQ(io.picture, &pictureMarker);
        EXPECT_EQ(s.mbFlags, nullptr);
    }
    // Without a state the unit is walked and nothing is checked.
    std::vector<Packet> units = GenerateWatermarked(Gen(11, 9, 1));
    // A new io whose state is left at its default, unlike the one in the loop.
    WmDecodeIo io;
    io.data = units[0].data();
    io.length = static_cast<int32_t>(units[0].size());
    EXPECT_EQ(WmDecoderCall(kWmOpDecode, dec, &io), static_cast<int>(units[0].size()));
    EXPECT_EQ(io.result, 0);
    EXPECT_EQ(WmDecoderCall(kWmOpClose, dec, nullptr), 0);
}

TEST(H264BitReaderTest, BoundedReads) {
    // 32 zero bits then a one: an Exp-Golomb prefix that long is an error.
    std::vector<uint8_t> buf(32, 0);
    // Byte 4 starts at bit 32, so the first one follows exactly 32 zeros, within the 40 bits
    // allowed.
    buf[4] = 0x80;
    H264BitReader br;
    br.Init(buf.data(), 40);
    br.ReadUe();
    EXPECT_TRUE(br.error);
    buf[3] = 0x01;  // 31 zeros: the largest legal code, 2^32 - 2 after 32 more bits
    buf[4] = 0xff;
    buf[5] = 0xff;
    buf[6] = 0xff;
    buf[7] = 0xfe;
    // The code takes 31 + 1 + 31 = 63 of the 64 bits. Its suffix is all ones, so the value is 2^31
    // - 1 plus 2^31 - 1. Init must also clear the error left by the previous read.
    br.Init(buf.data(), 64);
    EXPECT_EQ(br.ReadUe(), 0xfffffffeu);
    EXPECT_FALSE(br.error);
    // The limit counts in bits: 8 of 10 fit and 3 more don't, although the buffer itself is
    // longer. The position may not run past 8 + 3 = 11.
    br.Init(buf.data(), 10);
    br.Read(8);
    EXPECT_FALSE(br.error);
    br.Read(3);
    EXPECT_TRUE(br.error);
    EXPECT_LE(br.pos, 11u);
}

}  // namespace
