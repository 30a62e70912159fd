// The entry points of the H264_P7 decoder library, looked up by name at run time.
//
// Pictures are planar YV12 of width x height: the Y plane, then V, then U (each chroma plane
// width/2 x height/2), packed without padding. Mode 0 decodes a whole picture; modes 1 and 2 decode
// a field of width x height/2 into the even (1) or odd (2) lines of the picture, leaving the other
// lines as they were. Data may begin with the recorder's 20-byte frame header; decoding starts at
// the first start code behind it.
//
// Every call checks its handle, pointers, sizes and the output capacity and returns an error code
// in place of touching memory it was not given.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 0 = no decoder. Handles are never reused, so a destroyed one is refused, not mistaken for another.
typedef uintptr_t H264P7Handle;

enum {
    H264P7_PICTURE = 1,      // decode: a picture (or field) was written; open, flush: success
    H264P7_NO_PICTURE = 0,   // decode: the data was taken but gave no picture yet
    H264P7_E_HANDLE = -1,    // unknown or zero handle
    H264P7_E_ARGUMENT = -2,  // null pointer, negative length or unknown mode
    H264P7_E_SIZE = -3,      // width or height refused
    H264P7_E_CAPACITY = -4,  // output smaller than the picture
    H264P7_E_DECODE = -5,    // no start code, or the decoder rejected the data
    H264P7_E_FORMAT = -6,    // the decoded picture is not 4:2:0 of the expected size
    H264P7_E_MEMORY = -7,    // the decoder could not be set up
};

// Accepted sizes: both even (field modes: height a multiple of 4), at most 4096, and an RGB24
// picture (width x height x 3) within the 6,371,328 bytes of the program's conversion buffer.
#define H264P7_MAX_DIMENSION 4096
#define H264P7_MAX_RGB24_BYTES 6371328

H264P7Handle ivnet_h264_decoder_create(void);
void ivnet_h264_decoder_destroy(H264P7Handle handle);
int32_t ivnet_h264_decoder_open(H264P7Handle handle, int32_t width, int32_t height);
int32_t ivnet_h264_decoder_flush(H264P7Handle handle);
// outputInfo (may be null) receives 1 when a picture was written, else 0.
int32_t ivnet_h264_decoder_decode(H264P7Handle handle, const uint8_t* data, int32_t length, uint8_t* output,
                                  int32_t outputCapacity, uint32_t* outputInfo, int32_t mode);
// Packed B, G, R, width x 3 bytes per row, rows top-down; the destination holds width x height x 3
// bytes. Returns 1, or H264P7_E_ARGUMENT / H264P7_E_SIZE with the destination untouched.
int32_t ivnetlib_convertYV12toRGB24(const uint8_t* source, uint8_t* destination, int32_t width,
                                    int32_t height);

typedef H264P7Handle (*PFN_ivnet_h264_decoder_create)(void);
typedef void (*PFN_ivnet_h264_decoder_destroy)(H264P7Handle);
typedef int32_t (*PFN_ivnet_h264_decoder_open)(H264P7Handle, int32_t, int32_t);
typedef int32_t (*PFN_ivnet_h264_decoder_flush)(H264P7Handle);
typedef int32_t (*PFN_ivnet_h264_decoder_decode)(H264P7Handle, const uint8_t*, int32_t, uint8_t*, int32_t,
                                                 uint32_t*, int32_t);
typedef int32_t (*PFN_ivnetlib_convertYV12toRGB24)(const uint8_t*, uint8_t*, int32_t, int32_t);

#ifdef __cplusplus
}
#endif
