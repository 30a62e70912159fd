// The conversion kernels built with byte shuffles; called only when the processor has them.
#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("ssse3")
#endif

#include <cstdint>

#if defined(__SSE2__)
#define Z_YUV_SHUFFLE 1
#include "media/YV12ToRGB24Kernels.h"

int Yv12RowPairSsse3(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                     const uint8_t* crl, int width) {
    return RowPairSplit(o0, o1, yl0, yl1, cbl, crl, width);
}
#endif
