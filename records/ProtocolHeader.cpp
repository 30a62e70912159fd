/*
 * Builds message headers and converts them between four host-order words and 16 big-endian bytes.
 */
#include "records/ProtocolHeader.h"

#include "platform/base/ByteOrder.h"

ProtocolHeader ProtocolHeader::Make(int command, int payloadSize) {
    ProtocolHeader h;
    h.SetCommand(command);
    h.SetPayloadSize(payloadSize);
    return h;
}

void ProtocolHeader::ToWire(std::uint8_t out[kSize]) const {
    for (int i = 0; i < 4; ++i) bo::WriteBE32(out + 4 * i, w[i]);
}

ProtocolHeader ProtocolHeader::FromWire(const std::uint8_t in[kSize]) {
    ProtocolHeader h;
    for (int i = 0; i < 4; ++i) h.w[i] = bo::ReadBE32(in + 4 * i);
    return h;
}

void ProtocolHeader::SwapNetworkOrder() {
    // A second call undoes the first; in between, on a little-endian host, the field accessors
    // read the wrong bits.
    for (std::uint32_t& v : w) v = bo::HostToNet32(v);
}
