// The recorders' audio: G.726 at 24 kbit/s, IMA ADPCM and mu-law, as the listen and talk paths decode
// what arrives. The first byte picks the codec.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "media/G726.h"
#include "media/ImaAdpcm.h"

Z_FUZZ_TARGET(audio_codecs) {
    zfuzz::InputBytes in(data, size);
    const int which = in.Byte() % 3;
    const int n = static_cast<int>(in.Left());
    const BYTE* codes = in.Data();
    std::vector<int16_t> out(static_cast<std::size_t>(n) * 4 + 8);
    const int capacity = static_cast<int>(out.size());
    switch (which) {
        case 0: {
            CG726 g;
            g.Decode(codes, n, out.data(), capacity);
            g.Decode(codes, n, out.data(), n / 2);  // a short buffer is refused, not overrun
            CG726 f(CG726::Mix::kFfmpeg);
            f.Decode(codes, n, out.data(), capacity);
            break;
        }
        case 1: {
            CImaAdpcm a;
            a.Decode(codes, n, out.data(), capacity);
            a.Decode(codes, n, out.data(), n);
            ImaAdpcmState s;
            for (int i = 0; i < n; ++i) ImaAdpcmStep(codes[i] & 0x1F, s);
            break;
        }
        default:
            DecodeMuLaw(codes, n, out.data());
            break;
    }
    return 0;
}
