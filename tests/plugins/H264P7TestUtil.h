#pragma once
// Test helpers: libx264 streams through libavcodec, FFmpeg's own decode of them as the reference,
// and the H264_P7 library loaded the way the program loads it.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "plugins/H264_P7/H264P7Api.h"

namespace p7test {

using Bytes = std::vector<uint8_t>;

// One access unit per packet, Annex B, Baseline with parameter sets in band; the picture content
// depends on seed, so two streams of one size differ.
std::vector<Bytes> EncodeX264(int width, int height, int frames, int gop, unsigned seed);

// FFmpeg's decode of the packets (low delay, one thread): one YV12 picture (Y, V, U) per output.
std::vector<Bytes> DecodeWithFfmpeg(const std::vector<Bytes>& packets);

// The recorder's 20-byte frame header for a video frame of dataSize bytes.
Bytes P7000VideoHeader(uint32_t dataSize, bool keyFrame, bool twoFields);

std::filesystem::path LibraryPath();

// The library and its six entry points; loaded is false when dlopen or a lookup failed.
struct Library {
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* module = nullptr;
    bool loaded = false;
    PFN_ivnet_h264_decoder_create create = nullptr;
    PFN_ivnet_h264_decoder_destroy destroy = nullptr;
    PFN_ivnet_h264_decoder_open open = nullptr;
    PFN_ivnet_h264_decoder_flush flush = nullptr;
    PFN_ivnet_h264_decoder_decode decode = nullptr;
    PFN_ivnetlib_convertYV12toRGB24 convert = nullptr;
};

// A heap area with guard bytes on both sides of the part handed to the library.
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 256;
    static constexpr uint8_t kGuardByte = 0xA5;

    GuardedBuffer(size_t size, uint8_t fill);
    uint8_t* data() { return m_bytes.data() + kGuard; }
    size_t size() const { return m_size; }
    bool GuardsIntact() const;
    Bytes Contents() const { return Bytes(m_bytes.begin() + kGuard, m_bytes.begin() + kGuard + m_size); }

private:
    size_t m_size;
    Bytes m_bytes;
};

}  // namespace p7test
