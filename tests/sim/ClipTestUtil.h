// FFmpeg decoding and picture comparison for the clip tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/clips/ClipPainter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> y, u, v;
    bool operator==(const DecodedPicture& o) const {
        return width == o.width && height == o.height && y == o.y && u == o.u && v == o.v;
    }
};

class CTestDecoder {
public:
    explicit CTestDecoder(AVCodecID id, const std::vector<std::uint8_t>& extradata = {});
    ~CTestDecoder();
    // Decodes one packet; false on a decoder error. Pictures that come out are appended.
    bool Decode(const std::uint8_t* data, size_t size, std::vector<DecodedPicture>& out);
    bool Flush(std::vector<DecodedPicture>& out);
    bool Open() const { return m_ctx != nullptr; }

private:
    void Drain(std::vector<DecodedPicture>& out);
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_pkt = nullptr;
};

// Luma PSNR of a decoded picture against a painted one (same size).
double LumaPsnr(const DecodedPicture& d, const ClipPicture& p);

// The SPS and PPS that the decode loops write for a picture size, from their table, with a bit writer
// of the test's own.
std::vector<std::uint8_t> LoopParameterSets(int width, int height);

// The K7000 decode loops' VOL template with the picture size patched in.
std::vector<std::uint8_t> K7000VolTemplate(int width, int height);
