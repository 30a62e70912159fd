// The codec against the standard's computation written out plainly, one branch per case: the codec
// takes masks, tables and one wide shift where the plain form branches, and must agree with it on
// every code and every sample, in both mixes, on signals that reach the clamps, the saturation and
// the transition detector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "media/G726.h"

namespace {

// Plain runs one direction of the codec. Encode and Decode both call Predict first, which leaves
// se, sez and y for Magnitude, Quantize and Update; Update then moves the adaptive state on to the
// next sample. Encode feeds its own code back through Update, so its state follows that of a
// decoder given the same codes. Each direction needs its own object, since either call advances
// the state.
struct Plain {
    struct F {
        int sign = 0, exp = 0, mant = 32;
    };
    explicit Plain(bool ffmpeg) : ffmpegMix(ffmpeg) {}
    bool ffmpegMix;
    // yl carries six more fraction bits than yu: 34816 is 544 * 64, so both scale factors start at
    // the lower limit of yu.
    int yl = 34816, yu = 544, dms = 0, dml = 0, ap = 0, a[2] = {}, b[6] = {}, pk[2] = {}, td = 0;
    F dq[6], sr[2];

    static int Len(int v) {
        int n = 0;
        while (v > 0) ++n, v >>= 1;
        return n;
    }
    // Six-bit mantissa with its top bit set: 100 has 7 bits, so exp is 7 and mant is 6400 >> 7 =
    // 50. Zero keeps mant 32 with exp 0, and -32768 masks to that same zero with its sign set.
    static F ToF(int v) {
        F f;
        f.sign = v < 0;
        const int mag = (v < 0 ? -v : v) & 0x7FFF;
        f.exp = Len(mag);
        f.mant = mag ? (mag << 6) >> f.exp : 32;
        return f;
    }
    // The product comes out doubled, and Predict halves the sum. For an = 4096 and the sample 100,
    // wanexp is 7 + 7 - 13 = 1, wanmant is (32 * 50 + 48) >> 4 = 103, and the result is 206. A
    // zero coefficient still has mantissa 32, so a large sample can give a few units instead of
    // zero.
    static int FMult(int an, const F& s) {
        const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
        const int anexp = Len(anmag) - 6;
        int anmant = 32;
        if (anmag != 0) anmant = anexp >= 0 ? anmag >> anexp : anmag << -anexp;
        const int wanexp = anexp + s.exp - 13;
        const int wanmant = (anmant * s.mant + 48) >> 4;
        const int mag = wanexp >= 0 ? (wanmant << wanexp) & 0x7FFF : wanmant >> -wanexp;
        return ((an < 0) != (s.sign != 0)) ? -mag : mag;
    }

    int se = 0, sez = 0, y = 0;
    void Predict() {
        sez = 0;
        for (int i = 0; i < 6; ++i) sez += FMult(b[i] >> 2, dq[i]);
        // Uses sez before it is halved, so the half bit is dropped once, from the whole sum.
        se = (sez + FMult(a[1] >> 2, sr[1]) + FMult(a[0] >> 2, sr[0])) >> 1;
        sez >>= 1;
        y = yu;
        if (ap < 256) {
            const int dif = yu - (yl >> 6), al = ap >> 2;
            // The mixes differ in rounding. With yl = 34848, yu = 545 and ap = 128, dif is 1 and
            // al is 32: the first form gives 34880 >> 6 = 545, the second 544 + (32 >> 6) = 544.
            if (ffmpegMix)
                y = (yl + dif * al) >> 6;
            else
                y = (yl >> 6) + (dif >= 0 ? (dif * al) >> 6 : -((-dif * al) >> 6));
        }
    }
    // Adds the scale back in the log domain, then takes the antilog. Code 1 with y = 544 gives dql
    // = 135 + 136 = 271, exponent 2, fraction 15, so (143 << 7) >> 12 = 4. Codes 0 and 7 stay
    // negative for every y and give 0.
    int Magnitude(int code) const {
        static const int dqln[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
        const int dql = dqln[code] + (y >> 2);
        if (dql < 0) return 0;
        return ((128 + (dql & 127)) << 7) >> (14 - ((dql >> 7) & 15));
    }
    // With y = 544, d = 20 has exp 4 and fraction 32, so dln = 512 + 32 - 136 = 408, past all
    // three levels: code 3, and code 4 for -20. The smallest step is 7 for either sign, so code 0
    // is never produced.
    int Quantize(int d) const {
        static const int levels[3] = {8, 218, 331};
        const int dqm = std::abs(d), exp = Len(dqm >> 1);
        const int dln = (exp << 7) + (((dqm << 7) >> exp) & 127) - (y >> 2);
        int i = 0;
        while (i < 3 && dln >= levels[i]) ++i;
        if (d < 0) return 7 - i;
        return i == 0 ? 7 : i;
    }
    int Update(int code) {
        static const int wi[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
        static const int fi[8] = {0, 512, 1024, 3584, 3584, 1024, 512, 0};
        const int mag = Magnitude(code);
        const bool neg = code & 4;
        const int s = static_cast<int16_t>(neg ? se - mag : se + mag);
        const int dqsez = neg ? sez - mag : sez + mag;
        const int pk0 = dqsez < 0;
        const int ylint = yl >> 15, ylfrac = (yl >> 10) & 0x1F;
        // Must read yl before it is updated below. At the starting yl of 34816, ylint is 1 and
        // ylfrac 2, so thr2 is 68 and a magnitude above 51 counts as a transition.
        const int thr2 = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
        const bool tr = td != 0 && mag > ((thr2 + (thr2 >> 1)) >> 1);
        yu = std::clamp(y + ((wi[code] - y) >> 5), 544, 5120);
        // Takes the new yu. The value rests where yl is 64 * yu.
        yl += yu + ((-yl) >> 6);
        int a2p = 0;
        if (tr) {
            a[0] = a[1] = 0;
            std::fill(b, b + 6, 0);
        } else {
            const int pks1 = pk0 ^ pk[0];
            a2p = a[1] - (a[1] >> 7);
            if (dqsez != 0) {
                // Needs a[0] from before its own update. The fixed steps at both ends equal the
                // shift at the limits: 8191 >> 5 is 255.
                const int fa1 = pks1 ? a[0] : -a[0];
                if (fa1 < -8191)
                    a2p -= 0x100;
                else if (fa1 > 8191)
                    a2p += 0xFF;
                else
                    a2p += fa1 >> 5;
                a2p = std::clamp((pk0 ^ pk[1]) ? a2p - 0x80 : a2p + 0x80, -12288, 12288);
            }
            a[1] = a2p;
            a[0] -= a[0] >> 8;
            if (dqsez != 0) a[0] += pks1 == 0 ? 192 : -192;
            // The bound depends on the new a2p, which never exceeds 12288, so the range cannot
            // turn inside out.
            a[0] = std::clamp(a[0], -(15360 - a2p), 15360 - a2p);
            for (int i = 0; i < 6; ++i) {
                b[i] -= b[i] >> 8;
                // Compares with dq before the shift below, so each coefficient meets the
                // difference it was multiplied with. A zero magnitude only leaks.
                if (mag != 0) b[i] += (neg == (dq[i].sign != 0)) ? 128 : -128;
            }
        }
        for (int i = 5; i > 0; --i) dq[i] = dq[i - 1];
        dq[0] = ToF(mag);
        // Set apart from ToF so that code 7, whose magnitude is zero, still counts as negative.
        dq[0].sign = neg;
        sr[1] = sr[0];
        sr[0] = ToF(s);
        pk[1] = pk[0];
        pk[0] = pk0;
        td = tr ? 0 : (a2p < -11776 ? 1 : 0);
        dms += (fi[code] - dms) >> 5;
        dml += ((fi[code] << 2) - dml) >> 7;
        if (tr)
            ap = 256;
        else if (y < 1536 || td == 1 || std::abs((dms << 2) - dml) >= (dml >> 3))
            ap += (0x200 - ap) >> 4;
        else
            ap += (-ap) >> 4;
        return s;
    }
    int16_t Decode(int code) {
        Predict();
        return static_cast<int16_t>(std::clamp(Update(code) * 4, -32768, 32767));
    }
    int Encode(int16_t sample) {
        Predict();
        const int code = Quantize((sample >> 2) - se);
        Update(code);
        return code;
    }
};

struct Input {
    const char* name;
    std::vector<int16_t> pcm;
};

// Signals that take the state to its corners: full-scale squares and clicks (the saturation, the
// coefficient clamps, transitions), tones under noise, near-silence, and steps between them.
std::vector<Input> Inputs() {
    std::mt19937 rng(726);
    const int n = 12003;  // not a whole number of 8-sample groups
    auto make = [&](const char* name, auto f) {
        Input in{name, std::vector<int16_t>(n)};
        for (int i = 0; i < n; ++i) in.pcm[i] = static_cast<int16_t>(std::clamp(f(i), -32768.0, 32767.0));
        return in;
    };
    // The cast to int comes before the subtraction, which would wrap in unsigned arithmetic.
    auto noise = [&] { return static_cast<double>(static_cast<int>(rng() % 20001) - 10000); };
    return {
        make("square", [](int i) { return (i / 7) & 1 ? 32767.0 : -32768.0; }),
        make("random full scale", [&](int) { return (rng() & 1) ? 32767.0 : -32768.0; }),
        make("tone and noise", [&](int i) { return 12000 * std::sin(i * 0.37) + noise(); }),
        make("quiet", [&](int i) { return 40 * std::sin(i * 0.05) + static_cast<int>(rng() % 9) - 4; }),
        make("bursts",
             [&](int i) { return (i / 1500) & 1 ? 30000 * std::sin(i * 1.3) : 3 * std::sin(i * 0.2); }),
        make("clicks", [&](int i) { return i % 211 == 0 ? 32767.0 : (i % 211 == 1 ? -32768.0 : 0.0); }),
    };
}

TEST(G726PlainForm, EncoderAndDecoderAgreeOnEverySample) {
    for (CG726::Mix mix : {CG726::Mix::kStandard, CG726::Mix::kFfmpeg}) {
        const bool ff = mix == CG726::Mix::kFfmpeg;
        for (const auto& in : Inputs()) {
            CG726 ours(mix);
            Plain enc(ff), dec(ff), randomDec(ff);
            std::mt19937 rng(static_cast<unsigned>(in.pcm.size()));
            for (size_t i = 0; i < in.pcm.size(); ++i) {
                const int code = ours.EncodeSample(in.pcm[i]);
                ASSERT_EQ(code, enc.Encode(in.pcm[i])) << in.name << " sample " << i << " mix " << ff;
                // The codec object encodes and decodes in turn while the plain form uses two
                // objects, so its two directions must not share state.
                ASSERT_EQ(ours.DecodeCode(code), dec.Decode(code))
                    << in.name << " sample " << i << " mix " << ff;
            }
            // Random codes, and long runs of the largest codes of either sign, on a fresh decoder.
            CG726 other(mix);
            for (int i = 0; i < 20000; ++i) {
                const int code =
                    (i / 500) % 3 == 0 ? static_cast<int>(rng() & 7) : ((i / 500) % 3 == 1 ? 3 : 4);
                ASSERT_EQ(other.DecodeCode(code), randomDec.Decode(code))
                    << "code run " << i << " mix " << ff;
            }
        }
    }
}

// Whole buffers through Encode and Decode, of lengths that leave partial groups, equal the plain
// form sample by sample.
TEST(G726PlainForm, BuffersOfOddLengths) {
    const auto inputs = Inputs();
    const auto& pcm = inputs[2].pcm;
    for (int n : {1, 7, 8, 9, 23, 4097}) {
        CG726 ours;
        Plain enc(false), dec(false);
        std::vector<BYTE> codes(static_cast<size_t>(n) * 3 / 8);
        ASSERT_EQ(ours.Encode(pcm.data(), n, codes.data(), static_cast<int>(codes.size())),
                  static_cast<int>(codes.size()));
        std::vector<int> want(n);
        for (int i = 0; i < n; ++i) want[i] = enc.Encode(pcm[i]);
        // Only whole groups of three bytes are unpacked: 23 samples fill 8 bytes, of which two
        // groups, 16 codes, are compared.
        for (size_t g = 0; g < codes.size() / 3; ++g) {
            int got[8];
            CG726::Unpack8(&codes[3 * g], got);
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(got[k], want[8 * g + k]) << "n " << n << " code " << 8 * g + k;
        }
        for (int bytes : {static_cast<int>(codes.size()), 1, 2, 4, 5}) {
            if (bytes == 0) continue;
            std::vector<BYTE> data(bytes);
            for (int i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(0x9D * (i + n));
            CG726 d;
            Plain p(false);
            // One extra element keeps its fill value, to show a write past the last whole code.
            std::vector<int16_t> out(bytes * 8 / 3 + 1, 0x5A5A);
            ASSERT_EQ(d.Decode(data.data(), bytes, out.data(), static_cast<int>(out.size())), bytes * 8 / 3);
            for (int i = 0; i < bytes * 8 / 3; ++i) {
                // Code i starts at bit 3i, lowest bit first, and may straddle two bytes: code 2
                // takes bits 6 to 8. The guard covers a code ending in the last byte, such as code
                // 7 of three bytes.
                const int code = static_cast<int>((data[3 * i / 8] |
                                                   (3 * i / 8 + 1 < bytes ? data[3 * i / 8 + 1] << 8 : 0)) >>
                                                  (3 * i % 8)) &
                                 7;
                ASSERT_EQ(out[i], p.Decode(code)) << "bytes " << bytes << " sample " << i;
            }
            EXPECT_EQ(out[bytes * 8 / 3], 0x5A5A) << "bytes " << bytes;
        }
    }
}

}  // namespace
