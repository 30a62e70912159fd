// The older generation's downloads: the block index the local player scans, and the entries it reads
// from a block. The first byte picks the scan bounds' channel mask; the rest is the index file.
#include "backup/K6000Index.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(k6000_index) {
    zfuzz::InputBytes in(data, size);
    K6000ScanBounds bounds;
    if (in.Byte() & 1) bounds.channelMask = 0x000F;
    CK6000MemoryBytes idx(in.Data(), in.Left());
    std::vector<RecordingListEntry> list;
    ReadK6000Index(idx, "d", "d.idx", bounds, &list);
    // What the player reads of each block: its header and its entries up to the block's end.
    const int headerSize = K6000HeaderSizeOf(idx);
    for (const RecordingListEntry& e : list) {
        K6000IndexHeader h;
        if (!ReadK6000Header(idx, static_cast<std::uint64_t>(e.indexPos), headerSize, &h)) continue;
        K6000IndexEntry entry;
        std::uint64_t pos = static_cast<std::uint64_t>(e.indexPos) + static_cast<std::uint64_t>(headerSize);
        for (int n = 0; n < 4096 && ReadK6000Entry(idx, pos, h.entriesEnd, &entry) == 2; ++n) pos += 28;
    }
    return 0;
}
