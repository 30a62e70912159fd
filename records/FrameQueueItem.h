// The items the live and remote-play reassembly hand to a decode object: one block each, the parts
// of the family's layout one after another and the frame data last, with the block's zero byte behind
// the data. The parts are the in-memory records themselves (FramePrefix, FrameInfo, P7000FrameInfo,
// the host-order ProtocolHeader), copied whole, so a loop copies them out the same way.
#pragma once

#include <cstddef>

#include "records/FrameBlock.h"
#include "records/ProtocolHeader.h"
#include "records/StreamHeaders.h"

// Three 32-bit values ahead of some layouts: the data length, the live or channel sequence and, in
// remote-play items, the two marks in the low bytes of the third.
struct FramePrefix {
    DWORD dataLength = 0;
    DWORD liveSeq = 0;
    BYTE backwardPlay = 0;  // BackwardPlayMark
    BYTE decodeOnly = 0;    // DecodeOnlyMark
    WORD zero = 0;
};
static_assert(sizeof(FramePrefix) == 12);
static_assert(sizeof(P7000FrameInfo) == 56, "the loops find the camera name at bytes 24-55");

enum class FrameItemLayout {
    kOlder,  // FramePrefix, ProtocolHeader, unit
    kMain,   // families 1, 4, 8, 10: FrameInfo, ProtocolHeader, frame
    kS7000,  // families 5, 6, 7: FramePrefix, FrameInfo, ProtocolHeader, frame
    kP7000,  // family 2: FramePrefix, P7000FrameInfo, ProtocolHeader, frame
    kP6000,  // family 3: FrameInfo, ProtocolHeader, P6000 header and video
};

// The layout of a connection's items: generation 0 the older one, else by family; false for a family
// that has no live layout.
bool FrameItemLayoutFor(int generation, int family, FrameItemLayout* out);

struct FrameItemParts {
    FramePrefix prefix;
    FrameInfo info;
    P7000FrameInfo p7000;
    ProtocolHeader header;
};

// Bytes ahead of the data in a layout.
std::size_t FrameItemHeadSize(FrameItemLayout layout);

// One block: the layout's parts from `parts`, then `size` bytes of data; null when no memory.
FrameBlockPtr MakeFrameItem(FrameItemLayout layout, const FrameItemParts& parts, const BYTE* data,
                            std::size_t size);

// The parts and the data of an item; false when the block is shorter than the layout's head.
struct FrameItemView {
    FrameItemParts parts;
    const BYTE* data = nullptr;
    std::size_t size = 0;
};
bool ReadFrameItem(FrameItemLayout layout, const CFrameBlock& item, FrameItemView* out);
