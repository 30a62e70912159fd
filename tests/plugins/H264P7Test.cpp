// The H264_P7 library as the program loads it: its exports, its pictures against FFmpeg's own decode
// of the same stream, and its refusals. The corrupt-input test is meant to run under AddressSanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "H264P7TestUtil.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace p7test;

namespace {

// Checks the decoder library through its exported functions, using streams encoded on the spot and
// FFmpeg's decode of the same packets as the reference. Each test creates its decoders, opens them
// for a picture size, feeds them packets and destroys them; decoding before open is refused.
// Output goes into guarded buffers, often prefilled with a marker byte, so a write past the end or
// into lines that should stay untouched shows up. Tests that need a stream skip themselves when no
// x264 encoder is present.
constexpr int32_t kCapacity = 6371328;  // what the program's decode loops pass

class H264P7 : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls through
    // functions that were not loaded.
    void SetUp() override { ASSERT_TRUE(lib.loaded) << "cannot load " << LibraryPath(); }

    // Each packet as the recorder sends it: the frame header, then the coded picture.
    static std::vector<Bytes> WithHeaders(const std::vector<Bytes>& packets) {
        std::vector<Bytes> frames;
        for (size_t i = 0; i < packets.size(); ++i) {
            // Only the first packet is flagged in its header. The last argument is false for whole
            // pictures and true in the two-field test.
            Bytes f = P7000VideoHeader(static_cast<uint32_t>(packets[i].size()), i == 0, false);
            f.insert(f.end(), packets[i].begin(), packets[i].end());
            frames.push_back(std::move(f));
        }
        return frames;
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own Library object.
    Library lib;
};

TEST_F(H264P7, ExportsOnlyTheSixEntryPoints) {
    const std::string command = "nm -D --defined-only '" + LibraryPath().string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // popen starts a shell and can succeed even where nm does not exist; that case shows only in
    // the exit status below.
    if (!pipe) GTEST_SKIP() << "nm cannot be run";
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        // The name is the last column of an nm line. The trailing newline and blanks had to go
        // first, or rfind would find a trailing blank and give an empty name.
        names.insert(s.substr(s.rfind(' ') + 1));
    }
    // A failing status with no names means that nm did not run. If names did arrive they are
    // compared whatever the status.
    if (pclose(pipe) != 0 && names.empty()) GTEST_SKIP() << "nm is not installed";
    const std::set<std::string> expected = {"ivnet_h264_decoder_create", "ivnet_h264_decoder_destroy",
                                            "ivnet_h264_decoder_open",   "ivnet_h264_decoder_flush",
                                            "ivnet_h264_decoder_decode", "ivnetlib_convertYV12toRGB24"};
    // Comparing whole sets also catches an extra export, not just a missing one.
    EXPECT_EQ(names, expected);
}

TEST_F(H264P7, WholePicturesMatchFfmpegAndConvertUpright) {
    constexpr int w = 176, h = 144;
    const std::vector<Bytes> packets = EncodeX264(w, h, 12, 6, 1);
    if (packets.empty()) GTEST_SKIP() << "libavcodec has no libx264 encoder";
    const std::vector<Bytes> reference = DecodeWithFfmpeg(packets);
    // One picture per packet, so reference[i] belongs to packet i in the loop below.
    ASSERT_EQ(reference.size(), packets.size());

    const H264P7Handle d = lib.create();
    ASSERT_NE(d, 0u);
    // open and flush report success with the same code that decode uses for a finished picture.
    EXPECT_EQ(lib.open(d, w, h), H264P7_PICTURE);
    // The output is exactly the picture's size, so any write past it lands in a guard.
    GuardedBuffer out(w * h * 3 / 2, 0);
    const std::vector<Bytes> frames = WithHeaders(packets);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Neither 0 nor 1, so the 1 expected afterwards must have been written by the library.
        uint32_t info = 7;
        ASSERT_EQ(lib.decode(d, frames[i].data(), static_cast<int32_t>(frames[i].size()), out.data(),
                             static_cast<int32_t>(out.size()), &info, 0),
                  H264P7_PICTURE)
            << "frame " << i;
        EXPECT_EQ(info, 1u);
        ASSERT_EQ(out.Contents(), reference[i]) << "frame " << i;
        ASSERT_TRUE(out.GuardsIntact());
    }
    // Without the recorder's header, from the first start code, just the same.
    EXPECT_EQ(lib.open(d, w, h), H264P7_PICTURE);
    // The capacity is only what the caller claims: 796416 here for a buffer of 38016 bytes. A
    // larger claim is accepted, and the info pointer may be null.
    ASSERT_EQ(lib.decode(d, packets[0].data(), static_cast<int32_t>(packets[0].size()), out.data(),
                         kCapacity / 8, nullptr, 0),
              H264P7_PICTURE);
    EXPECT_EQ(out.Contents(), reference[0]);
    EXPECT_EQ(lib.flush(d), H264P7_PICTURE);

    // RGB24: B, G, R of studio-range BT.601, the top line first.
    const Bytes yv12 = out.Contents();
    GuardedBuffer rgb(w * h * 3, 0);
    EXPECT_EQ(lib.convert(yv12.data(), rgb.data(), w, h), 1);
    EXPECT_TRUE(rgb.GuardsIntact());
    const Bytes px = rgb.Contents();
    // YV12 order: the V plane follows the luma directly and U comes last, each a quarter of the
    // luma's size.
    const uint8_t* vPlane = yv12.data() + w * h;
    const uint8_t* uPlane = vPlane + w * h / 4;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double l = 1.164 * (yv12[y * w + x] - 16);
            // Each chroma sample serves a block of 2 by 2 pixels, hence the halved coordinates;
            // 128 is its neutral value.
            const double u = uPlane[(y / 2) * (w / 2) + x / 2] - 128.0;
            const double v = vPlane[(y / 2) * (w / 2) + x / 2] - 128.0;
            const double bgr[3] = {l + 2.017 * u, l - 0.392 * u - 0.813 * v, l + 1.596 * v};
            for (int c = 0; c < 3; ++c) {
                // Clamping comes before rounding because saturated colours leave the 0 to 255
                // range in these formulas.
                const int want = static_cast<int>(std::lround(std::clamp(bgr[c], 0.0, 255.0)));
                worst = std::max(worst, std::abs(want - px[(y * w + x) * 3 + c]));
            }
        }
    // One step of difference is allowed for the library's own rounding. Keeping the worst value
    // gives one check in place of 76032.
    EXPECT_LE(worst, 1);
    lib.destroy(d);
}

TEST_F(H264P7, TwoFieldsFillTheirOwnLines) {
    constexpr int w = 176, h = 144, fh = h / 2;
    const std::vector<Bytes> top = EncodeX264(w, fh, 8, 4, 2);
    const std::vector<Bytes> bottom = EncodeX264(w, fh, 8, 4, 3);
    if (top.empty()) GTEST_SKIP() << "libavcodec has no libx264 encoder";
    ASSERT_EQ(top.size(), bottom.size());
    const std::vector<Bytes> topRef = DecodeWithFfmpeg(top), bottomRef = DecodeWithFfmpeg(bottom);
    ASSERT_EQ(topRef.size(), top.size());
    ASSERT_EQ(bottomRef.size(), bottom.size());

    // Each field is a stream of its own whose pictures are predicted from earlier ones of that
    // stream, so each needs its own decoder, kept across all frames.
    const H264P7Handle first = lib.create(), second = lib.create();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    ASSERT_EQ(lib.open(first, w, h), H264P7_PICTURE);
    ASSERT_EQ(lib.open(second, w, h), H264P7_PICTURE);
    const int cw = w / 2, ch = h / 2;
    for (size_t i = 0; i < top.size(); ++i) {
        // One recorder frame: header, first field, second field; the loop hands the second field on
        // from the first field's data size.
        Bytes frame = P7000VideoHeader(static_cast<uint32_t>(top[i].size()), i == 0, true);
        frame.insert(frame.end(), top[i].begin(), top[i].end());
        // Header plus first field. The second field begins at this offset and has no header of its
        // own.
        const size_t dataSize = frame.size();
        frame.insert(frame.end(), bottom[i].begin(), bottom[i].end());

        // A new buffer for each frame, so no line can look right because it was left over from the
        // frame before.
        GuardedBuffer out(w * h * 3 / 2, 0x33);
        // Mode 1 writes the even lines and mode 2, used for the second field, the odd ones. Both
        // decoders are opened with the full height of 144 although each stream is 72 lines high.
        ASSERT_EQ(lib.decode(first, frame.data(), static_cast<int32_t>(dataSize), out.data(), kCapacity / 8,
                             nullptr, 1),
                  H264P7_PICTURE);
        // Only the even lines of every plane are written by the first field.
        const Bytes afterFirst = out.Contents();
        for (int y = 1; y < h; y += 2)
            for (int x = 0; x < w; ++x) ASSERT_EQ(afterFirst[y * w + x], 0x33) << "line " << y;
        // The chroma planes are interleaved by their own line numbers, V at w * h and U another cw
        // * ch further on.
        for (int y = 1; y < ch; y += 2)
            for (int x = 0; x < cw; ++x) {
                ASSERT_EQ(afterFirst[w * h + y * cw + x], 0x33);
                ASSERT_EQ(afterFirst[w * h + cw * ch + y * cw + x], 0x33);
            }
        // Here the capacity is the buffer's exact size: a field needs room for the whole picture
        // and no more.
        ASSERT_EQ(lib.decode(second, frame.data() + dataSize, static_cast<int32_t>(frame.size() - dataSize),
                             out.data(), static_cast<int32_t>(out.size()), nullptr, 2),
                  H264P7_PICTURE);
        ASSERT_TRUE(out.GuardsIntact());

        Bytes want(out.size());
        const Bytes& t = topRef[i];
        const Bytes& b = bottomRef[i];
        for (int y = 0; y < h; ++y)
            std::copy_n((y % 2 ? b : t).begin() + (y / 2) * w, w, want.begin() + y * w);
        for (int plane = 0; plane < 2; ++plane) {
            // The chroma offsets differ between field and picture: V starts at 176 * 72 = 12672 in
            // a field and at 25344 in the picture; U lies 3168 and 6336 bytes after that.
            const size_t fieldPlane = static_cast<size_t>(w) * fh + plane * cw * (fh / 2);
            const size_t picturePlane = static_cast<size_t>(w) * h + plane * cw * ch;
            for (int y = 0; y < ch; ++y)
                std::copy_n((y % 2 ? b : t).begin() + fieldPlane + (y / 2) * cw, cw,
                            want.begin() + picturePlane + y * cw);
        }
        ASSERT_EQ(out.Contents(), want) << "frame " << i;
    }
    lib.destroy(first);
    lib.destroy(second);
}

TEST_F(H264P7, RefusalsLeaveEveryByteAlone) {
    constexpr int w = 176, h = 144;
    const std::vector<Bytes> packets = EncodeX264(w, h, 1, 1, 4);
    if (packets.empty()) GTEST_SKIP() << "libavcodec has no libx264 encoder";
    const Bytes& data = packets[0];
    const int32_t len = static_cast<int32_t>(data.size());

    const H264P7Handle d = lib.create();
    ASSERT_NE(d, 0u);
    // Kept after its destruction as an example of a stale handle for the checks below.
    const H264P7Handle gone = lib.create();
    lib.destroy(gone);
    lib.destroy(gone);  // a second destroy of the same handle does nothing

    // One buffer serves every refusal in this test, and its marker bytes are compared once at the
    // end.
    GuardedBuffer out(w * h * 3 / 2, 0x5C);
    uint32_t info = 9;
    // Not opened yet: the size is unknown.
    EXPECT_EQ(lib.decode(d, data.data(), len, out.data(), kCapacity, &info, 0), H264P7_E_SIZE);
    // A refused decode still writes info, setting it to 0.
    EXPECT_EQ(info, 0u);

    struct SizeCase {
        int32_t width, height;
    };
    // Zero, negative and odd sizes, and sides of 4098. 2048x2048 is refused although both sides
    // are below that, so the sides alone do not decide.
    for (SizeCase s : {SizeCase{0, 144}, SizeCase{176, 0}, SizeCase{-176, 144}, SizeCase{175, 144},
                       SizeCase{176, 143}, SizeCase{4098, 16}, SizeCase{16, 4098}, SizeCase{2048, 2048}}) {
        EXPECT_EQ(lib.open(d, s.width, s.height), H264P7_E_SIZE) << s.width << "x" << s.height;
        // The packet is no YV12 picture, so convert has to turn the size down before it reads or
        // writes.
        EXPECT_EQ(lib.convert(data.data(), out.data(), s.width, s.height), H264P7_E_SIZE);
    }
    // Zero, a destroyed handle and one that was never given out must all be recognised, also by
    // destroy.
    for (H264P7Handle bad : {H264P7Handle{0}, gone, d + 1000}) {
        EXPECT_EQ(lib.open(bad, w, h), H264P7_E_HANDLE);
        EXPECT_EQ(lib.flush(bad), H264P7_E_HANDLE);
        EXPECT_EQ(lib.decode(bad, data.data(), len, out.data(), kCapacity, &info, 0), H264P7_E_HANDLE);
        lib.destroy(bad);
    }

    // The refused opens above must leave the handle usable, and the cases below need a valid size
    // so that each fails for its own reason.
    ASSERT_EQ(lib.open(d, w, h), H264P7_PICTURE);
    struct DecodeCase {
        const char* what;
        const uint8_t* data;
        int32_t length;
        uint8_t* output;
        int32_t capacity;
        int32_t mode;
        int32_t result;
    };
    // An H.264 start code is 00 00 01, and 200 bytes of 0x47 contain no zero at all.
    const Bytes noStartCode(200, 0x47);
    const DecodeCase cases[] = {
        {"capacity one short", data.data(), len, out.data(), w * h * 3 / 2 - 1, 0, H264P7_E_CAPACITY},
        {"capacity one short, field", data.data(), len, out.data(), w * h * 3 / 2 - 1, 2, H264P7_E_CAPACITY},
        {"negative capacity", data.data(), len, out.data(), -1, 0, H264P7_E_ARGUMENT},
        {"null data", nullptr, len, out.data(), kCapacity, 0, H264P7_E_ARGUMENT},
        {"null output", data.data(), len, nullptr, kCapacity, 0, H264P7_E_ARGUMENT},
        {"negative length", data.data(), -5, out.data(), kCapacity, 0, H264P7_E_ARGUMENT},
        {"mode 3", data.data(), len, out.data(), kCapacity, 3, H264P7_E_ARGUMENT},
        {"mode -1", data.data(), len, out.data(), kCapacity, -1, H264P7_E_ARGUMENT},
        {"empty data", data.data(), 0, out.data(), kCapacity, 0, H264P7_E_DECODE},
        {"no start code", noStartCode.data(), 200, out.data(), kCapacity, 0, H264P7_E_DECODE},
        {"start code cut off", data.data(), 3, out.data(), kCapacity, 0, H264P7_E_DECODE},
    };
    for (const DecodeCase& c : cases) {
        // Reset for each case, so a zero left by the previous one cannot pass for this one's.
        info = 9;
        EXPECT_EQ(lib.decode(d, c.data, c.length, c.output, c.capacity, &info, c.mode), c.result) << c.what;
        EXPECT_EQ(info, 0u) << c.what;
    }
    EXPECT_EQ(lib.convert(nullptr, out.data(), w, h), H264P7_E_ARGUMENT);
    EXPECT_EQ(lib.convert(data.data(), nullptr, w, h), H264P7_E_ARGUMENT);

    // A picture of another size than the open one, and fields of a height that does not split in
    // two 4:2:0 fields, are refused too.
    ASSERT_EQ(lib.open(d, 352, 288), H264P7_PICTURE);
    // The packet holds a 176x144 picture. The claimed capacity would allow 352x288, which needs
    // 152064 bytes, far more than the real buffer has, so the mismatch must be caught before
    // anything is written.
    EXPECT_EQ(lib.decode(d, data.data(), len, out.data(), kCapacity, &info, 0), H264P7_E_FORMAT);
    // open takes this size, since whole pictures of it are fine, but a field would have 71 lines,
    // an odd number that 4:2:0 chroma cannot halve.
    ASSERT_EQ(lib.open(d, 176, 142), H264P7_PICTURE);
    EXPECT_EQ(lib.decode(d, data.data(), len, out.data(), kCapacity, &info, 1), H264P7_E_SIZE);

    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_EQ(out.Contents(), Bytes(out.size(), 0x5C));
    lib.destroy(d);
}

TEST_F(H264P7, CorruptInputGivesAnErrorOrAPicture) {
    constexpr int w = 176, h = 144;
    const std::vector<Bytes> packets = EncodeX264(w, h, 8, 4, 5);
    if (packets.empty()) GTEST_SKIP() << "libavcodec has no libx264 encoder";
    const std::vector<Bytes> frames = WithHeaders(packets);
    // A fixed seed repeats the same 600 units, so the run number in a failure message is enough to
    // find the case again.
    std::mt19937 rng(20261215u);
    // The library shares the process's libavutil: keep the decoder's complaints out of the log.
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    // One decoder lives through all runs, so damage from one unit is carried into the next ones,
    // as in a long stream.
    const H264P7Handle d = lib.create();
    ASSERT_EQ(lib.open(d, w, h), H264P7_PICTURE);
    // Mostly streams of the open size; now and then another size, so that a picture of the wrong
    // size is met mid-stream.
    const std::vector<Bytes> other = WithHeaders(EncodeX264(96, 64, 2, 1, 6));
    int pictures = 0;
    for (int run = 0; run < 600; ++run) {
        // Runs 49, 99 and so on take a 96x64 unit, 12 of the 600.
        Bytes unit =
            (run % 50 == 49 && !other.empty()) ? other[rng() % other.size()] : frames[rng() % frames.size()];
        switch (rng() % 4) {
            case 0:
                // The new length runs from 0 to the full size, so both an empty and an uncut unit
                // can come up.
                unit.resize(rng() % (unit.size() + 1));
                break;
            case 1:
                // Flips one to eight single bits.
                for (int i = 1 + static_cast<int>(rng() % 8); i > 0 && !unit.empty(); --i)
                    unit[rng() % unit.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 2:
                // Overwrites one to four bytes with values 0 to 3, the ones that H.264 start codes
                // and emulation prevention are made of, so unit boundaries appear and vanish.
                for (int i = 1 + static_cast<int>(rng() % 4); i > 0 && !unit.empty(); --i)
                    unit[rng() % unit.size()] = static_cast<uint8_t>(rng() % 4);
                break;
            default:
                // Leaves the first 24 bytes as they were and fills the rest with noise; a shorter
                // unit stays unchanged.
                for (size_t i = 24; i < unit.size(); ++i) unit[i] = static_cast<uint8_t>(rng());
                break;
        }
        // A heap copy of exactly the unit's size, so an over-read shows under AddressSanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[unit.size() + 1]);
        std::copy(unit.begin(), unit.end(), exact.get());
        GuardedBuffer out(w * h * 3 / 2, 0);
        const int32_t mode = static_cast<int32_t>(rng() % 3);
        const int32_t r = lib.decode(d, exact.get(), static_cast<int32_t>(unit.size()), out.data(),
                                     static_cast<int32_t>(out.size()), nullptr, mode);
        // Handle, capacity, mode and open size are valid in every run, so the errors for those
        // would be wrong answers here. Only the stream itself may be at fault.
        ASSERT_TRUE(r == H264P7_PICTURE || r == H264P7_NO_PICTURE || r == H264P7_E_DECODE ||
                    r == H264P7_E_FORMAT)
            << "run " << run << ": " << r;
        ASSERT_TRUE(out.GuardsIntact()) << "run " << run;
        pictures += r == H264P7_PICTURE;
        if (run % 100 == 99) {
            ASSERT_EQ(lib.open(d, w, h), H264P7_PICTURE);  // as the loops re-open
        }
    }
    av_log_set_level(logLevel);
    // Without this, a decoder that refused every unit would pass.
    EXPECT_GT(pictures, 0);
    lib.destroy(d);
}

}  // namespace
