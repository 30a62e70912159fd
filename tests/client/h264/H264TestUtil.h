#pragma once
// Test helpers: libx264 streams through libavcodec, and libavcodec's own view
// of every macroblock (type and QP) as the oracle for the parser's dump.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/X264Encode.h"

namespace h264test {

using Packet = std::vector<uint8_t>;

using EncodeSpec = ztest::X264Spec;
using ztest::EncodeX264;

// libavcodec's macroblock map of one output picture: per macroblock the
// type character, the partition character, the interlace flag and the QP.
struct MbMap {
    int mbWidth = 0, mbHeight = 0;
    std::string typeChars, partChars, fieldChars;
    std::vector<int> qp;
};

struct DecodeReport {
    std::map<int64_t, MbMap> mapsByCodedIndex;  // key: the packet's index in coding order
    int frames = 0;
    int errors = 0;  // decode failures, corrupt-frame flags and error log lines
    std::string firstError;
};

// Decodes single-threaded with strict error detection; withMaps asks the
// decoder for its macroblock type and QP debug maps.
DecodeReport DecodeWithLibavcodec(const std::vector<Packet>& packets, bool withMaps);

// Concatenation of the packets.
Packet Join(const std::vector<Packet>& packets);

}  // namespace h264test
