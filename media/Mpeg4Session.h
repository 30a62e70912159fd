// The older generation's MPEG-4 decoder as one decode loop holds it: its parameters, frame record and
// seven work buffers, called through the program's decode host. The screens' loops and the e-map's live
// popup share it.
#pragma once

#include <cstring>
#include <memory>

#include "media/DecodeHost.h"
#include "media/Mpeg4Decoder.h"
#include "platform/base/Types.h"

// The decoder of one loop: its parameters, frame record and seven work buffers.
class Mpeg4Session {
public:
    explicit Mpeg4Session(IDecodeHost* host) : m_host(host) {}
    ~Mpeg4Session() { FreeBuffers(); }

    void FreeBuffers() {
        for (auto& b : m_buffers) b.reset();
    }

    // Queries, allocates (four times each size, the first size bytes cleared, buffer 3 to 127) and
    // starts the decoder for width x height.
    void Start(int width, int height, int format) {
        params = Mpeg4DecoderParams{};
        params.codecKind = MP4D_CODEC_MPEG4;
        params.width = width;
        params.height = height;
        params.outputFormat = format;
        Mpeg4MemoryNeeds needs;
        m_host->DecodeMpeg4(1, MP4D_QUERY_MEMORY, &params, &needs);
        const uint32_t sizes[7] = {needs.frameBufferA,  needs.frameBufferB, needs.frameBufferC,
                                   needs.displayBuffer, needs.stateBlock,   needs.tablesBlock,
                                   needs.readerBlock};
        BYTE* at[7];
        for (int i = 0; i < 7; ++i) {
            m_buffers[i].reset(new BYTE[static_cast<std::size_t>(sizes[i]) * 4 + 16]);
            std::memset(m_buffers[i].get(), i == 2 ? 127 : 0, sizes[i]);
            at[i] = m_buffers[i].get();
        }
        params.frameBufferA = at[0];
        params.frameBufferB = at[1];
        params.frameBufferC = at[2];
        params.displayBuffer = at[3];
        params.stateBlock = at[4];
        params.tablesBlock = at[5];
        params.readerBlock = at[6];
        int32_t zero = 0;
        m_host->DecodeMpeg4(1, MP4D_INIT, &params, &zero);
    }

    void Decode() { result = m_host->DecodeMpeg4(1, MP4D_DECODE, &record, &params); }

    void End() {
        if (result != -1) m_host->DecodeMpeg4(1, MP4D_INIT, &params, nullptr);
        FreeBuffers();
    }

    Mpeg4DecoderParams params;
    Mpeg4FrameRecord record;
    int result = -1;

private:
    IDecodeHost* m_host;
    std::unique_ptr<BYTE[]> m_buffers[7];
};

// The decoder takes the packet's elementary data, behind the header by the header's own length: its
// start-code search would otherwise read the header's private bytes (zeros, then the picture type 1 of
// an intra picture: a video object start code) as the start of the picture.
inline void SetMpeg4FrameData(Mpeg4FrameRecord& record, const BYTE* packet, DWORD length) {
    const DWORD start = length > 8 ? 9u + packet[8] : length;
    record.data = packet + (start < length ? start : length);
    record.length = start < length ? length - start : 0;
}
