// Byte writers and the audio unit the live-stream tests build their hand-written units with.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/base/Types.h"

namespace liveunits {

using Bytes = std::vector<BYTE>;

inline void PutLE16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}
inline void PutLE32(Bytes& b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
inline void PutBE32(Bytes& b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (24 - 8 * i));
}

// An audio unit of families 1, 4-8, 10: the magic at 16 and the mask at `maskAt`, in network order
// when `network`; one block per mask bit, block c filled with c + 1.
inline Bytes AudioUnit(DWORD mask, int maskAt, int block, bool network) {
    Bytes u(64 + __builtin_popcount(mask) * block, 0);
    if (network) {
        PutBE32(u, 16, 0x2518F049);
        PutBE32(u, maskAt, mask);
    } else {
        PutLE32(u, 16, 0x2518F049);
        PutLE32(u, maskAt, mask);
    }
    for (int c = 0, k = 0; c < 16; ++c)
        if ((mask >> c) & 1) std::memset(u.data() + 64 + block * k++, c + 1, block);
    return u;
}

}  // namespace liveunits
