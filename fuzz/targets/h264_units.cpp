// H.264 access units through the client's watermark-checking parser (parameter sets, slice headers,
// CAVLC macroblocks and the watermark bits). A stream of units, each a 16-bit length and its bytes;
// the first byte picks the watermark density. One parser per input, as a file is played.
#include <memory>

#include "client/h264/WatermarkState.h"
#include "client/h264/WmDecoder.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(h264_units) {
    zfuzz::InputBytes in(data, size);
    const int density = 1 + in.Byte() % 3;
    WmDecoder* dec = nullptr;
    if (WmDecoderCall(kWmOpOpen, nullptr, &dec) != 0) return 0;
    WatermarkState state;
    for (int units = 0; in.Left() > 0 && units < 16; ++units) {
        const std::size_t want = (static_cast<std::size_t>(in.Byte()) << 8) | in.Byte();
        const std::size_t n = std::min(want, in.Left());
        // The unit in a buffer of exactly its size, so a read past it is seen.
        std::unique_ptr<std::uint8_t[]> unit(new std::uint8_t[n ? n : 1]);
        for (std::size_t i = 0; i < n; ++i) unit[i] = in.Byte();
        WatermarkPrepareCall(&state, WmParserConfig{0x5a5a1234u, density});
        WmDecodeIo io;
        io.data = unit.get();
        io.length = static_cast<int32_t>(n);
        io.state = &state;
        WmDecoderCall(kWmOpDecode, dec, &io);
    }
    WatermarkReleaseBuffers(&state);
    WmDecoderCall(kWmOpClose, dec, nullptr);
    return 0;
}
