// G.726 at 24 kbit/s (3-bit codes) over 16-bit linear PCM: the recorders' audio of families 1, 4, 5
// and 6, and what talk sends. Each of the two states keeps the adaptive predictor and quantiser from
// call to call; both are reset once, when the object is made.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CG726 {
public:
    // How the scale factors are mixed: the standard's (the slow factor's integer part plus the
    // truncated product), or FFmpeg's g726, which rounds the sum once and so differs by one now and
    // then. Only the tests that hold us against FFmpeg take the second.
    enum class Mix { kStandard, kFfmpeg };
    explicit CG726(Mix mix = Mix::kStandard);
    virtual ~CG726() = default;

    // count = nBytes * 8 / 3 samples, or -1 when `capacity` is short; a null `samples` only counts.
    int Decode(const BYTE* codes, int nBytes, int16_t* samples, int capacity);
    // n * 3 / 8 bytes of packed codes, or -1 when a non-null `out` has less capacity. Samples of a
    // trailing partial group advance the state without being written; a null `out` encodes nothing.
    int Encode(const int16_t* samples, int n, BYTE* out, int capacity);

    // One code in, one 16-bit sample out; one 16-bit sample in, one code out.
    int16_t DecodeCode(int code);
    int EncodeSample(int16_t sample);

    // The packing: 8 codes in 3 bytes, least significant bits first.
    static void Pack8(const int codes[8], BYTE out[3]);
    static void Unpack8(const BYTE in[3], int codes[8]);

    struct State {
        int32_t yl;
        int yu, dms, dml, ap;
        int a[2], b[6], pk[2];
        // dq and sr in the standard's floating format: sign, 4-bit exponent, 6-bit mantissa.
        struct Float {
            int sign, exp, mant;
        } dq[6], sr[2];
        int td;
    };

private:
    static void Reset(State& s);
    Mix m_mix;
    State m_enc;
    State m_dec;
};
