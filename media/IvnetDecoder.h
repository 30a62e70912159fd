// The P7000 family's H.264 decoder library (H264_P7), loaded by name once for the program, and the
// wrapper of one decoder instance. Without the library every wrapper call does nothing and returns 0,
// so the loops still run, draw their tiles' texts and stop.
//
// The library is not re-entrant across instances: callers hold the main window's ivnet lock around
// every open, decode and conversion.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

// The library's entry points, as the loops call them.
using IvnetHandle = std::uintptr_t;
using PFN_IvnetCreate = IvnetHandle (*)();
using PFN_IvnetDestroy = void (*)(IvnetHandle);
using PFN_IvnetOpen = std::int32_t (*)(IvnetHandle, std::int32_t, std::int32_t);
using PFN_IvnetFlush = std::int32_t (*)(IvnetHandle);
using PFN_IvnetDecode = std::int32_t (*)(IvnetHandle, const std::uint8_t*, std::int32_t, std::uint8_t*,
                                         std::int32_t, std::uint32_t*, std::int32_t);
using PFN_IvnetConvert = std::int32_t (*)(const std::uint8_t*, std::uint8_t*, std::int32_t, std::int32_t);

struct IvnetBinding {
    void* module = nullptr;
    PFN_IvnetCreate create = nullptr;
    PFN_IvnetDestroy destroy = nullptr;
    PFN_IvnetOpen open = nullptr;
    PFN_IvnetFlush flush = nullptr;  // looked up, never called
    PFN_IvnetDecode decode = nullptr;
    PFN_IvnetConvert convert = nullptr;
};

// Loads "H264_P7.Dll" (libH264_P7.so beside the program) unless it is loaded already; on failure every
// entry stays null. `name` lets tests name a library that is not there.
void LoadIvnetDecoder(const char* name = "H264_P7.Dll");
void FreeIvnetDecoder();
const IvnetBinding& IvnetDecoderBinding();

// What the loops hand the library as output capacity: the largest RGB24 picture of the program.
constexpr std::int32_t kIvnetOutputCapacity = 6371328;

class CIvnetH264Decoder {
public:
    CIvnetH264Decoder();
    virtual ~CIvnetH264Decoder();
    CIvnetH264Decoder(const CIvnetH264Decoder&) = delete;
    CIvnetH264Decoder& operator=(const CIvnetH264Decoder&) = delete;

    int Open(int width, int height);
    void Reopen();
    // Opens first when the size differs from the last open.
    int Decode(const BYTE* data, int length, BYTE* output, int capacity, int width, int height, int mode);
    // Returns 1 whether or not the library is there.
    int ConvertYV12ToRGB24(const BYTE* source, BYTE* destination, int width, int height);

    DWORD m_dwOutputInfo = 0;
    IvnetHandle m_hDecoder = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
