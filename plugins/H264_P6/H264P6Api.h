// The entry points of the H264_P6 decoder library, looked up by name at run time.
//
// The caller owns a 48-byte context of little-endian 32-bit words. Before the first Init it zeroes
// it, sets word 20 (bytes 20-23) to 1 and word 24 to the output format. Word 16 is non-zero while
// the library holds a decoder for the context; words 28 and 32 hold the width and height of the last
// picture written. The other bytes belong to the library.
//
// Output formats: 0 planar 4:2:0 packed at the picture's width (Y, then U, then V, each chroma plane
// width/2 x height/2); 3 RGB24 as B, G, R, width x 3 bytes a row, rows top-down. The output buffer
// holds at least 720 x 576 x 3 bytes; a larger picture is refused, never written.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define H264P6_CONTEXT_BYTES 48
#define H264P6_FORMAT_YUV 0
#define H264P6_FORMAT_RGB24 3
#define H264P6_MAX_WIDTH 720
#define H264P6_MAX_HEIGHT 576
#define H264P6_OUTPUT_BYTES (720 * 576 * 3)

enum {
    H264P6_PICTURE = 0,      // a picture was written
    H264P6_AGAIN = 1,        // call again with the same arguments
    H264P6_NO_PICTURE = 2,   // the data was taken but gave no picture yet
    H264P6_E_DATA = 3,       // the decoder rejected the data
    H264P6_E_PICTURE = 4,    // the picture is not 4:2:0, odd-sized or over 720 x 576: nothing written
    H264P6_E_ARGUMENT = -1,  // null pointer, negative length or unknown format
    H264P6_E_INIT = -5,      // the context has no decoder: Uninit, Init and call again
};

// 0 ready; non-zero failure (the context then holds nothing).
int PT_H264dec_Init(void* context);
int PT_H264dec_GetOneFrame(void* context, const uint8_t* data, int length, uint8_t* output);
// Accepts a zeroed context and one already released.
void PT_H264dec_Uninit(void* context);

typedef int (*PFN_PT_H264dec_Init)(void*);
typedef int (*PFN_PT_H264dec_GetOneFrame)(void*, const uint8_t*, int, uint8_t*);
typedef void (*PFN_PT_H264dec_Uninit)(void*);

#ifdef __cplusplus
}
#endif
