// What the decoders need of the program that holds them: the MPEG-4 decoder and its packet-header
// parser are not reentrant, so every caller goes through the host's lock, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class IDecodeHost {
public:
    virtual ~IDecodeHost() = default;
    virtual int Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) = 0;
    virtual int ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts,
                                     int* flags, int* width, int* height) = 0;
};
