// The decode loops of the older generation: MPEG-4 Part 2 in PES packets, decoded by the program's own
// decoder through the main window's locked calls, straight into the tile's picture buffer.
#include <cstdio>
#include <cstring>
#include <memory>

#include "media/DecodeHost.h"
#include "media/DecodeLoopSources.h"
#include "media/LoopText.h"
#include "media/Mpeg4Decoder.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "records/FrameQueueItem.h"

namespace {

constexpr std::size_t kInputBufferSize = 6371328;
constexpr std::size_t kTileClearBytes = 1299456;
constexpr int kBacklogLimit = 30;
constexpr COLORREF kNameColour = 0x00FF00, kRateColour = 0xFFFF00;

// What the loops read of an older-generation item: {data length, sequence, 0}, the last fragment's
// header in host order, the PES packet.
struct OlderItem {
    DWORD length = 0;
    DWORD sequence = 0;
    int channel = 0;
    BYTE hidden = 0;
    DWORD time = 0;
};

// Copies the packet into `input`; the length is what the item holds, never past either buffer.
bool ReadOlderItem(const CFrameBlock& item, BYTE* input, OlderItem* out) {
    FrameItemView v;
    if (!ReadFrameItem(FrameItemLayout::kOlder, item, &v)) return false;
    out->length = v.parts.prefix.dataLength;
    out->sequence = v.parts.prefix.liveSeq;
    out->channel = v.parts.header.CamID();
    out->hidden = v.parts.header.HiddenMark() ? 1 : 0;
    out->time = v.parts.header.Word3();
    if (out->length > v.size) out->length = static_cast<DWORD>(v.size);
    if (out->length > kInputBufferSize) return false;
    std::memcpy(input, v.data, out->length);
    return true;
}

// The name text by OSD mode: "CH01  720x480", "CH01" or nothing.
void NameText(char* out, std::size_t n, int osdMode, int channel, int width, int height) {
    if (osdMode == 0)
        std::snprintf(out, n, "CH%02d  %dx%d", channel + 1, DisplayWidth(width), height);
    else if (osdMode == 1)
        std::snprintf(out, n, "CH%02d", channel + 1);
    else
        out[0] = 0;
}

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
        m_host->Mpeg4DecodeLocked(1, MP4D_QUERY_MEMORY, &params, &needs);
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
        m_host->Mpeg4DecodeLocked(1, MP4D_INIT, &params, &zero);
    }

    void Decode() { result = m_host->Mpeg4DecodeLocked(1, MP4D_DECODE, &record, &params); }

    void End() {
        if (result != -1) m_host->Mpeg4DecodeLocked(1, MP4D_INIT, &params, nullptr);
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
void SetFrameData(Mpeg4FrameRecord& record, const BYTE* packet, DWORD length) {
    const DWORD start = length > 8 ? 9u + packet[8] : length;
    record.data = packet + (start < length ? start : length);
    record.length = start < length ? length - start : 0;
}

// The decode runs on the loop's copy of the frame: holding the queue lock meanwhile would only keep the
// receive thread waiting (the bench measures both).
void DecodeFrame(CVideoThread& v, Mpeg4Session& session) {
    if (v.m_bMpeg4DecodeHoldsQueue) {
        CCsGuard lock(v.m_csQueue);
        session.Decode();
    } else {
        session.Decode();
    }
}

// Takes the next item, copies its packet into `input` and gives the item back at once. False when
// there is none, or it was unreadable (counted as dropped).
bool TakeOlderItem(CVideoThread& v, BYTE* input, OlderItem* f, int* backlog) {
    FrameBlockPtr item = v.TakeFrame();
    if (!item) return false;
    *backlog = v.QueueCount() + 1;
    const bool ok = ReadOlderItem(*item, input, f);
    {
        CCsGuard lock(v.m_csQueue);
        item.reset();
    }
    if (!ok) ++v.m_nFramesDropped;
    return ok;
}

// The request's sequence and the picture size seen with it: either changing starts the decoder anew.
struct SequenceWatch {
    long long sequence = -1;
    int width = 304, height = 240;

    bool Changed(DWORD seq, int w, int h) {
        if (static_cast<long long>(seq) != sequence) {
            sequence = seq;
        } else if (w != width || h != height) {
            sequence = -1;
        } else {
            return false;
        }
        width = w;
        height = h;
        return true;
    }
};

// An intra picture ends the wait for one; predicted pictures pass only when none is awaited.
bool AcceptPicture(BYTE& waitKey, int pictureType) {
    if (pictureType == 1) {
        waitKey = 0;
        return true;
    }
    return (pictureType == 2 || pictureType == 3) && !waitKey;
}

// Starts the decoder for a new picture size on the tile's cleared buffer and decodes the intra picture.
void PrimeSession(Mpeg4Session& session, ITileScreen& screen, int tile, const BYTE* input, DWORD length,
                  int width, int height, bool yuv) {
    session.Start(width, height, yuv ? MP4D_OUT_YV12 : MP4D_OUT_RGB24);
    screen.ClearTileBuffer(tile, kTileClearBytes);
    session.record = Mpeg4FrameRecord{};
    session.record.output = screen.GetTileBuffer(tile);
    SetFrameData(session.record, input, length);
    session.record.render = 1;
    session.record.outputStride = width;
    if (session.record.output) session.Decode();
}

}  // namespace

int CVideoThread::VT_Mpeg4_Single() {
    IDecodeLoopSources* sources = m_pMain ? m_pMain->LoopSources() : nullptr;
    ISingleTiles* screen = m_pMain ? m_pMain->SingleTiles() : nullptr;
    IDecodeHost* decoder = sources ? sources->Mpeg4Decoder() : nullptr;
    // Not cleared: only the bytes an item brings in are read, and most of the room is never touched.
    std::unique_ptr<BYTE[]> input(new BYTE[kInputBufferSize]);
    if (!screen || !decoder) return RunWithoutDecoder();
    Mpeg4Session session(decoder);
    const int charWidth = OsdCharWidth(*screen);
    m_bWaitKey = 1;
    screen->SetChannelFull(0);
    int group = screen->CurrentGroup();
    bool primed = false;
    int width = 0, height = 0;
    SequenceWatch watch;
    int tile = -1;

    while (!m_bStop.load()) {
        OlderItem f;
        int backlog = 0;
        if (!TakeOlderItem(*this, input.get(), &f, &backlog)) continue;
        if (backlog > kBacklogLimit) m_bWaitKey = 1;
        if (watch.Changed(f.sequence, width, height)) primed = false;
        int pictureType = f.length > 27 ? input[27] & 3 : 0;
        if (screen->CurrentGroup() != group) {
            group = screen->CurrentGroup();
            primed = false;
        }
        if (!primed) {
            if (pictureType != 1) {
                ++m_nFramesDropped;
                continue;
            }
            m_bWaitKey = 0;
            screen->AssignTile(m_nSlot, f.channel);
            tile = screen->FindTile(m_nSlot, f.channel);
            if (tile == -1) {
                ++m_nFramesDropped;
                continue;
            }
            uint32_t pts = 0;
            int w = 0, h = 0;
            decoder->ParsePesHeaderLocked(MP4D_CODEC_MPEG4, input.get(), f.length, &pts, &pictureType, &w,
                                          &h);
            if (w == 0) {
                ++m_nFramesDropped;
                continue;
            }
            width = w;
            height = h;
            session.FreeBuffers();
            primed = true;
            screen->LockTile(tile);
            screen->SetTileInfo(tile, width, height, f.time, 0, static_cast<int>(kTileClearBytes));
            screen->SetTileBuffer(tile, m_pPicture);
            BYTE yuv = 1;
            screen->GetDrawMode(&yuv);
            if (yuv) screen->PrepareYuvSurface(tile, width, height);
            FeedDualMonitor(0, tile, width, height, 0, 0);
            sources->SetTilePaintHold(tile, f.hidden);
            PrimeSession(session, *screen, tile, input.get(), f.length, width, height, yuv);
            screen->UnlockTile(tile);
        }
        if (!AcceptPicture(m_bWaitKey, pictureType)) {
            ++m_nFramesDropped;
            continue;
        }
        screen->AssignTile(m_nSlot, f.channel);
        tile = screen->FindTile(m_nSlot, f.channel);
        if (tile == -1) {
            m_bWaitKey = 1;
            ++m_nFramesDropped;
            continue;
        }
        screen->SetTileFamily(group, tile, 0);
        // Each frame with its own length.
        SetFrameData(session.record, input.get(), f.length);
        DecodeFrame(*this, session);

        int osdMode = 0;
        screen->GetOsdMode(&osdMode);
        char name[64], rate[32];
        NameText(name, sizeof name, osdMode, f.channel, width, height);
        std::snprintf(rate, sizeof rate, "LIVE  %02d", screen->GetTileFps(tile));
        screen->CountTileFrame(tile);
        const int nameLength = static_cast<int>(std::strlen(name)),
                  rateLength = static_cast<int>(std::strlen(rate));
        screen->SetTileOsdText(tile, name, rate, nameLength, rateLength, kNameColour, kRateColour);
        screen->SetTileAudioIcon(tile, kTileIconNone, rateLength * charWidth + 25, FALSE);

        screen->LockTile(tile);
        screen->SetTileInfo(tile, width, height, f.time, 0, static_cast<int>(kTileClearBytes));
        if (f.hidden)
            sources->DrawTileNoUpdate(0, tile);
        else
            screen->DrawTile(tile);
        FeedDualMonitor(1, tile, width, height, 0, 0);
        screen->UnlockTile(tile);
        ++m_nFramesShown;
    }
    FeedDualMonitor(2, tile, 304, 240, 0, 0);
    session.End();
    input.reset();
    m_bStop.store(1);
    m_nThreadID.store(0);
    return 0;
}

int CVideoThread::VT_Mpeg4_Multi() {
    IDecodeLoopSources* sources = m_pMain ? m_pMain->LoopSources() : nullptr;
    IMultiTiles* screen = m_pMain ? m_pMain->MultiTiles(m_nScreenIdx) : nullptr;
    IDecodeHost* decoder = sources ? sources->Mpeg4Decoder() : nullptr;
    // Not cleared: only the bytes an item brings in are read, and most of the room is never touched.
    std::unique_ptr<BYTE[]> input(new BYTE[kInputBufferSize]);
    if (!screen || !decoder) return RunWithoutDecoder();
    Mpeg4Session session(decoder);
    m_bWaitKey = 0;
    const int sourceKind = m_pMain->ScreenSource(m_nScreenIdx);
    screen->SetChannelFull(0);
    screen->SetStreamFamily(0);
    const int charWidth = OsdCharWidth(*screen);
    bool primed = false;
    int width = 0, height = 0;
    SequenceWatch watch;

    while (!m_bStop.load()) {
        OlderItem f;
        int backlog = 0;
        if (!TakeOlderItem(*this, input.get(), &f, &backlog)) continue;
        const int ch = f.channel;
        LoopConnectionState conn;
        const bool hasConnection = m_nSlot >= 0 && sources->LoopConnection(m_nSlot, ch, &conn);
        LocalPlayState local;
        const bool hasLocal = sourceKind == 3 && sources->LocalPlay(&local);
        DWORD time = 0;
        if (sourceKind == 1) {
            time = f.time;
        } else if (sourceKind == 2) {
            VideoChannelInfo info;
            if (m_pMain->VideoChannel(m_nSlot, ch, m_nScreenIdx, &info)) time = info.playClockTime;
        } else if (hasLocal) {
            time = local.clockTime;
        }
        screen->SetChannelTime(ch, time);

        if (backlog > kBacklogLimit) m_bWaitKey = 1;
        if (watch.Changed(f.sequence, width, height)) primed = false;
        int pictureType = f.length > 27 ? input[27] & 3 : 0;
        if (!primed) {
            if (pictureType != 1) {
                ++m_nFramesDropped;
                continue;
            }
            m_bWaitKey = 0;
            DWORD mask = 0;
            if (sourceKind == 1 || sourceKind == 2)
                mask = hasConnection ? conn.receivedMask : 0;
            else if (sourceKind == 3)
                mask = hasLocal ? local.channelMask : 0;
            sources->SetScreenChannelMask(m_nScreenIdx, mask);
            uint32_t pts = 0;
            int w = 0, h = 0;
            decoder->ParsePesHeaderLocked(MP4D_CODEC_MPEG4, input.get(), f.length, &pts, &pictureType, &w,
                                          &h);
            if (w == 0) {
                ++m_nFramesDropped;
                continue;
            }
            width = w;
            height = h;
            session.FreeBuffers();
            primed = true;
            screen->SetChannelPicture(ch, width, height);
            BYTE yuv = 1;
            screen->GetDrawMode(&yuv);
            if (yuv) screen->PrepareYuvSurface(ch, width, height);
            if (hasConnection) sources->SetChannelHidden(m_nSlot, ch, f.hidden);
            PrimeSession(session, *screen, ch, input.get(), f.length, width, height, yuv);
        }
        if (!AcceptPicture(m_bWaitKey, pictureType)) {
            ++m_nFramesDropped;
            continue;
        }
        session.record.output = screen->GetTileBuffer(ch);
        SetFrameData(session.record, input.get(), f.length);
        if (session.record.output) DecodeFrame(*this, session);

        int osdMode = 0;
        screen->GetOsdMode(&osdMode);
        char name[64], rate[32];
        NameText(name, sizeof name, osdMode, ch, width, height);
        const int fps = screen->GetTileFps(ch);
        if (sourceKind == 1)
            std::snprintf(rate, sizeof rate, "LIVE  %02d", fps);
        else if (sourceKind == 2)
            std::snprintf(rate, sizeof rate, "R-PLAY  %02d", fps);
        else if (sourceKind == 3)
            std::snprintf(rate, sizeof rate, "L-PLAY  %02d", fps);
        else
            rate[0] = 0;
        screen->CountTileFrame(ch);
        const int nameLength = static_cast<int>(std::strlen(name)),
                  rateLength = static_cast<int>(std::strlen(rate));
        screen->SetTileOsdText(ch, name, rate, nameLength, rateLength, kNameColour, kRateColour);
        if (sourceKind == 3 && hasLocal) {
            const int focus = sources->ScreenFocusChannel(m_nScreenIdx);
            const int x = rateLength * charWidth + 12;
            switch (local.audioMode & 0xF0) {
                case 0x10:
                    if (ch == focus)
                        screen->SetTileAudioIcon(ch, kTileIconHeard, x, FALSE);
                    else if (ch < 4)
                        screen->SetTileAudioIcon(ch, kTileIconShown, x, FALSE);
                    break;
                case 0x20:
                    if (ch == focus) screen->SetTileAudioIcon(ch, kTileIconHeard, x, FALSE);
                    break;
                default:
                    screen->SetTileAudioIcon(ch, kTileIconNone, x, FALSE);
                    break;
            }
        }
        if (sourceKind == 2 || (sourceKind == 3 && hasLocal))
            screen->SetPlayIconPos(ch, rateLength * charWidth + 40, FALSE);

        screen->SetChannelPicture(ch, width, height);
        screen->MarkChannelFrame(ch);
        screen->MarkChannelVideo(ch);
        if (f.hidden)
            sources->DrawTileNoUpdate(m_nScreenIdx, ch);
        else
            screen->DrawTile(ch);
        ++m_nFramesShown;
    }
    session.End();
    input.reset();
    m_bStop.store(1);
    m_nThreadID.store(0);
    return 0;
}

// Without its screen or decoder a loop ends at once, as a thread without a loop does: the owner's wait
// ends and the release step frees what is queued.
int CVideoThread::RunWithoutDecoder() {
    m_nThreadID.store(0);
    return 0;
}
