// Header of one MPEG PES packet of the older recorders: time stamp, two flag bits and, for MPEG-4
// video, the picture size of a video object layer at the start of its data.
#pragma once

#include <cstddef>
#include <cstdint>

enum ParsePesHeaderResult : int {
    PES_NOT_ACCEPTED = 0,
    PES_HEADER_ONLY = 1,
    PES_SIZE_FOUND = 3,
};

// length is the number of bytes readable at packet; nothing beyond it is read.
int ParsePesHeader(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags, int* width,
                   int* height);

// The size query behind it (Mpeg4Decoder.cpp): width << 12 | height, MP4D_OK or MP4D_NOT_DECODED.
int Mpeg4ParseVolSize(const uint8_t* data, size_t length, uint32_t* sizeWord);

// The presentation time stamp of an MPEG-2 PES header whose PTS bytes stand at 14-18 of `packet`,
// in 32 bits (bit 32 dropped) and sign-extended. `length` guards the read; 0 when too short.
std::int64_t ReadPesTimestamp(const uint8_t* packet, size_t length);
