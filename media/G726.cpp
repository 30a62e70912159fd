#include "media/G726.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// The 24 kbit/s tables: reconstruction levels (log domain), scale-factor multipliers and rate-change
// values.
constexpr int kDqln[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int kWi[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int kFi[8] = {0, 512, 1024, 3584, 3584, 1024, 512, 0};
// The quantiser: the code by how many of the decision levels 8, 218 and 331 the log magnitude reaches,
// for a positive and a negative difference.
constexpr int kCode[2][4] = {{7, 1, 2, 3}, {7, 6, 5, 4}};

// Bits needed for `v` (0 for 0): the exponent of the floating format.
inline int BitLength(int v) {
    return (32 - __builtin_clz(static_cast<unsigned>(v) | 1)) - (v == 0);
}

// A magnitude and sign in the floating format; -32768 is stored as a negative zero.
inline CG726::State::Float ToFloat(int mag, int sign) {
    mag &= 0x7FFF;
    const int exp = BitLength(mag);
    return {sign, exp, ((mag << 6) >> exp) | ((mag == 0) << 5)};
}

// The standard's FMULT: a predictor coefficient (already scaled) times a stored signal. The product's
// exponent is wanexp + 19 in [0, 29]: one shift in 64 bits serves both of the standard's directions.
inline int FMult(int an, const CG726::State::Float& s) {
    const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int bl = BitLength(anmag);
    const int anmant = ((anmag << 6) >> bl) | ((anmag == 0) << 5);
    const unsigned wanmant = static_cast<unsigned>(anmant * s.mant + 48) >> 4;
    const int mag = static_cast<int>(((static_cast<uint64_t>(wanmant) << (bl + s.exp)) >> 19) & 0x7FFF);
    const int neg = (an < 0) ^ s.sign;
    return (mag ^ -neg) + neg;
}

struct Prediction {
    int se, sez, y;
};

inline Prediction Predict(const CG726::State& s, CG726::Mix mix) {
    int sezi = 0;
    for (int i = 0; i < 6; ++i) sezi += FMult(s.b[i] >> 2, s.dq[i]);
    const int sei = sezi + FMult(s.a[1] >> 2, s.sr[1]) + FMult(s.a[0] >> 2, s.sr[0]);
    Prediction p{sei >> 1, sezi >> 1, s.yu};
    // MIX of the fast and slow scale factors by the speed control; the standard truncates the
    // product toward zero.
    if (s.ap < 256) {
        const int yl6 = s.yl >> 6;
        const int dif = s.yu - yl6;
        const int al = s.ap >> 2;
        if (mix == CG726::Mix::kFfmpeg) {
            p.y = (s.yl + dif * al) >> 6;
        } else {
            const int m = dif >> 31;
            p.y = yl6 + (((((dif ^ m) - m) * al) >> 6 ^ m) - m);
        }
    }
    return p;
}

// The quantised difference in sign-magnitude: magnitude and sign (0 or 1) apart.
struct Dq {
    int mag;
    int neg;
};

// A negative log level is a zero magnitude.
inline Dq Reconstruct(int code, int y) {
    const int dql = kDqln[code] + (y >> 2);
    const int dex = ((dql & ~(dql >> 31)) >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    return {((dqt << 7) >> (14 - dex)) & ~(dql >> 31), code >> 2};
}

inline int Quantize(int d, int y) {
    const int m = d >> 31;
    const int dqm = (d ^ m) - m;
    const int exp = BitLength(dqm >> 1);
    const int mant = ((dqm << 7) >> exp) & 127;
    const int dln = (exp << 7) + mant - (y >> 2);
    return kCode[-m][(dln >= 8) + (dln >= 218) + (dln >= 331)];
}

// Everything after the reconstruction: adaptation of scale factors, predictor and speed control. The
// signs of the signals decide additions by masks rather than by branches: they follow the audio and
// would be mispredicted half the time.
inline int16_t Update(CG726::State& s, int code, const Prediction& p, const Dq& dq) {
    // Reconstructed signal, 16-bit two's complement as the standard keeps it.
    const int sdq = (dq.mag ^ -dq.neg) + dq.neg;
    const int sr = static_cast<int16_t>(p.se + sdq);
    const int dqsez = p.sez + sdq;
    const int pk0 = dqsez < 0;

    // Transition detect, from the slow scale factor before its update.
    const int ylint = s.yl >> 15;
    const int ylfrac = (s.yl >> 10) & 0x1F;
    const int thr1 = (32 + ylfrac) << ylint;
    const int thr2 = ylint > 9 ? 31 << 10 : thr1;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = s.td != 0 && dq.mag > dqthr;

    s.yu = std::clamp(p.y + ((kWi[code] - p.y) >> 5), 544, 5120);
    s.yl += s.yu + ((-s.yl) >> 6);

    int a2p = 0;
    if (tr) [[unlikely]] {
        std::fill(std::begin(s.a), std::end(s.a), 0);
        std::fill(std::begin(s.b), std::end(s.b), 0);
    } else {
        const int pks1 = pk0 ^ s.pk[0];
        const int nz = dqsez != 0;
        a2p = s.a[1] - (s.a[1] >> 7);
        const int fa1 = pks1 ? s.a[0] : -s.a[0];
        // fa1 beyond +-8191 adds +255 or -256: the clamp of fa1 >> 5.
        const int a2n =
            std::clamp(a2p + std::clamp(fa1 >> 5, -256, 255) + 0x80 - ((pk0 ^ s.pk[1]) << 8), -12288, 12288);
        a2p = nz ? a2n : a2p;
        s.a[1] = a2p;
        const int a1ul = 15360 - a2p;
        s.a[0] = std::clamp(s.a[0] - (s.a[0] >> 8) + nz * (192 - 384 * pks1), -a1ul, a1ul);
        const int step = dq.mag != 0 ? 128 : 0;
        for (int i = 0; i < 6; ++i) {
            const int x = dq.neg ^ s.dq[i].sign;
            s.b[i] += -(s.b[i] >> 8) + (step ^ -x) + x;
        }
    }

    for (int i = 5; i > 0; --i) s.dq[i] = s.dq[i - 1];
    s.dq[0] = ToFloat(dq.mag, dq.neg);
    s.sr[1] = s.sr[0];
    const int srm = sr >> 31;
    s.sr[0] = ToFloat((sr ^ srm) - srm, -srm);
    s.pk[1] = s.pk[0];
    s.pk[0] = pk0;

    s.td = !tr & (a2p < -11776);

    s.dms += (kFi[code] - s.dms) >> 5;
    s.dml += ((kFi[code] << 2) - s.dml) >> 7;
    const int dif = (s.dms << 2) - s.dml;
    const bool fast = p.y < 1536 || s.td == 1 || std::abs(dif) >= (s.dml >> 3);
    const int ap = s.ap + (((fast ? 0x200 : 0) - s.ap) >> 4);
    s.ap = tr ? 256 : ap;
    return static_cast<int16_t>(sr);
}

}  // namespace

CG726::CG726(Mix mix) : m_mix(mix) {
    Reset(m_enc);
    Reset(m_dec);
}

void CG726::Reset(State& s) {
    s = State{};
    s.yl = 34816;
    s.yu = 544;
    for (auto& f : s.dq) f = {0, 0, 32};
    for (auto& f : s.sr) f = {0, 0, 32};
}

int16_t CG726::DecodeCode(int code) {
    code &= 7;
    const Prediction p = Predict(m_dec, m_mix);
    const Dq dq = Reconstruct(code, p.y);
    const int sr = Update(m_dec, code, p, dq);
    // A 14-bit signal back to 16 bits; what lies outside saturates rather than wrapping around.
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}

int CG726::EncodeSample(int16_t sample) {
    const int sl = sample >> 2;
    const Prediction p = Predict(m_enc, m_mix);
    const int code = Quantize(sl - p.se, p.y);
    const Dq dq = Reconstruct(code, p.y);
    Update(m_enc, code, p, dq);
    return code;
}

void CG726::Pack8(const int codes[8], BYTE out[3]) {
    uint32_t v = 0;
    for (int k = 0; k < 8; ++k) v |= static_cast<uint32_t>(codes[k] & 7) << (3 * k);
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
}

void CG726::Unpack8(const BYTE in[3], int codes[8]) {
    const uint32_t v = in[0] | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16;
    for (int k = 0; k < 8; ++k) codes[k] = static_cast<int>((v >> (3 * k)) & 7);
}

int CG726::Decode(const BYTE* codes, int nBytes, int16_t* samples, int capacity) {
    if (nBytes < 0) return -1;
    const int count = static_cast<int>(static_cast<int64_t>(nBytes) * 8 / 3);
    if (!samples) return count;
    if (capacity < count || !codes) return -1;
    // Codes are read as a little-endian bit stream, so a byte count that is not a whole group still
    // gives its complete codes.
    int written = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < nBytes && written < count; ++i) {
        acc |= static_cast<uint32_t>(codes[i]) << bits;
        bits += 8;
        while (bits >= 3 && written < count) {
            samples[written++] = DecodeCode(static_cast<int>(acc & 7));
            acc >>= 3;
            bits -= 3;
        }
    }
    return count;
}

int CG726::Encode(const int16_t* samples, int n, BYTE* out, int capacity) {
    if (n < 0) return -1;
    const int size = static_cast<int>(static_cast<int64_t>(n) * 3 / 8);
    if (!out) return size;
    if (capacity < size || !samples) return -1;
    int group[8];
    int k = 0;
    BYTE* o = out;
    for (int i = 0; i < n; ++i) {
        group[k++] = EncodeSample(samples[i]);
        if (k == 8) {
            Pack8(group, o);
            o += 3;
            k = 0;
        }
    }
    // A trailing partial group has no codes written; its bytes are zero rather than left as they were.
    for (BYTE* end = out + size; o < end; ++o) *o = 0;
    return size;
}
