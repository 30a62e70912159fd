// What the older generation's loops call the MPEG-4 decoder and its packet-header parser through. Both
// are reentrant (each call works on the instance its parameters name, kept per thread), so the program
// passes the calls straight on: each loop decodes on its own thread, beside the others. Tests count
// and hold the calls here.
#pragma once

#include <cstddef>
#include <cstdint>

class IDecodeHost {
public:
    virtual ~IDecodeHost() = default;
    virtual int DecodeMpeg4(int32_t handle, uint32_t option, void* p1, void* p2) = 0;
    virtual int ParsePacketHeader(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                                  int* width, int* height) = 0;
};
