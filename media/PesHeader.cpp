/*
 * Reads the time stamp, flag bits and picture size from set positions in a PES packet; a packet
 * can be accepted without a size being found.
 */
#include "media/PesHeader.h"

#include "media/Mpeg4Decoder.h"

namespace {
constexpr size_t kPesFixedBytes = 28;  // up to the flags byte
}

int ParsePesHeader(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags, int* width,
                   int* height) {
    uint32_t dummyPts;
    int dummy[3];
    if (!pts) pts = &dummyPts;
    if (!flags) flags = &dummy[0];
    if (!width) width = &dummy[1];
    if (!height) height = &dummy[2];
    *pts = 0;
    *flags = 1;
    *width = 0;
    *height = 0;
    // Byte 27 is the highest fixed position read below; a rejected packet leaves pts 0, flags 1
    // and a size of 0 x 0.
    if (!packet || length < kPesFixedBytes) return PES_NOT_ACCEPTED;
    if (packet[0] != 0 || packet[1] != 0 || packet[2] != 1 || packet[3] < 0xD0 || packet[3] > 0xEF)
        return PES_NOT_ACCEPTED;
    // The shifts drop the marker bits: bytes 14-18 of 21 00 05 BF 21 (hex) give 2 << 15 | 191 << 7
    // | 16 = 90000.
    const uint8_t* b = packet;
    *pts = (uint32_t(b[14] >> 1) << 30) | (uint32_t(b[15]) << 22) | (uint32_t(b[16] >> 1) << 15) |
           (uint32_t(b[17]) << 7) | uint32_t(b[18] >> 1);
    *flags = b[27] & 3;
    // Byte 8 counts the optional header bytes after the first nine, so a value of 19 puts the data
    // at 28.
    const size_t start = 9 + size_t(b[8]);
    if (kind != 4 || start >= length) return PES_HEADER_ONLY;
    uint32_t word = 0;
    if (Mpeg4ParseVolSize(packet + start, length - start, &word) != MP4D_OK) return PES_HEADER_ONLY;
    *width = int((word >> 12) & 0xFFF);
    *height = int(word & 0xFFF);
    return PES_SIZE_FOUND;
}

// Does not check the start code, and a result of 0 can also be a real time stamp.
std::int64_t ReadPesTimestamp(const uint8_t* packet, size_t length) {
    if (!packet || length < 19) return 0;
    const uint8_t* p = packet + 14;
    const std::uint32_t pts =
        (static_cast<std::uint32_t>(p[0] >> 1) << 30) | (static_cast<std::uint32_t>(p[1]) << 22) |
        (static_cast<std::uint32_t>(p[2] >> 1) << 15) | (static_cast<std::uint32_t>(p[3]) << 7) |
        (static_cast<std::uint32_t>(p[4]) >> 1);
    return static_cast<std::int32_t>(pts);
}
