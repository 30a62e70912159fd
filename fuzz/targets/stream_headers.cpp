// The headers around every frame of the live, remote-play and download streams, and the older
// recorders' PES headers with the MPEG-4 picture size behind them. The fixed-size parsers are given
// exactly their header's bytes, as their callers check.
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "media/PesHeader.h"
#include "records/StreamHeaders.h"

namespace {
// The header's bytes in a buffer of exactly its size (zeros past the input).
std::vector<BYTE> StreamHeaderBytes(const std::uint8_t* data, std::size_t size, int n) {
    std::vector<BYTE> b(static_cast<std::size_t>(n), 0);
    if (size) std::memcpy(b.data(), data, std::min<std::size_t>(size, b.size()));
    return b;
}
}  // namespace

Z_FUZZ_TARGET(stream_headers) {
    FrameInfo info;
    auto h = StreamHeaderBytes(data, size, kStreamFrameHeaderSize);
    ParseFrameHeader(h.data(), &info);
    ParseFrameHeader_K7000(h.data(), &info);
    IsValidVideoSize(info.width, info.height);
    auto p6 = StreamHeaderBytes(data, size, kP6000FrameHeaderSize);
    P6000FrameFields f6;
    ParseFrameHeader_P6000(p6.data(), &f6);
    FillFrameInfo_P6000(f6, &info);
    auto p7 = StreamHeaderBytes(data, size, kP7000FrameHeaderSize);
    P7000FrameInfo i7;
    ParsePesHeader(0, data, size, nullptr, nullptr, nullptr, nullptr);
    ParseFrameHeader_P7000(p7.data(), &i7);
    // Large enough for the largest of the download records (a segment entry).
    auto d = StreamHeaderBytes(data, size, kDownloadSegmentEntrySize);
    NtohFileHeader(d.data());
    NtohIdxSummary(d.data());
    NtohIdxSegment(d.data());
    NtohIdxEntry(d.data());
    NtohFrameHeader_K7000(d.data());
    NtohFrameHeader_S7000(d.data());
    NtohPacketHeader_K7000(d.data());
    NtohPacketHeader_P7000(d.data());
    NtohPacketHeader_S7000(d.data());
    for (int kind = 0; kind < 4; ++kind) {
        uint32_t pts = 0;
        int flags = 0, width = 0, height = 0;
        ParsePesHeader(kind, data, size, &pts, &flags, &width, &height);
    }
    uint32_t sizeWord = 0;
    Mpeg4ParseVolSize(data, size, &sizeWord);
    ReadPesTimestamp(data, size);
    return 0;
}
