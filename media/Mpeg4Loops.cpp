// The decode loops of the older generation: MPEG-4 Part 2 in PES packets, decoded by the program's own
// decoder, each loop on its own thread and instance, straight into the tile's picture buffer.
#include <cstdio>
#include <cstring>
#include <memory>

#include "media/DecodeHost.h"
#include "media/DecodeLoopSources.h"
#include "media/DecodeSteps.h"
#include "media/LoopText.h"
#include "media/Mpeg4Decoder.h"
#include "media/Mpeg4Session.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "records/ModelFamily.h"
#include "records/FrameQueueItem.h"

namespace {

constexpr std::size_t kInputBufferSize = kHdPictureBytes;
constexpr std::size_t kTileClearBytes = kSdPictureBytes;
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

// The decode runs on the loop's copy of the frame: holding the queue lock meanwhile would only keep the
// receive thread waiting (the bench measures both).
void DecodeFrame(CVideoThread& v, Mpeg4Session& session) {
    // The tile's picture is written under the picture lock, which a snapshot's copy takes.
    CCsGuard picture(v.m_csPicture);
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
bool AcceptPicture(std::atomic<BYTE>& waitKey, int pictureType) {
    if (pictureType == 1) {
        waitKey = 0;
        return true;
    }
    return (pictureType == 2 || pictureType == 3) && !waitKey;
}

// Starts the decoder for a new picture size on the tile's cleared buffer and decodes the intra picture.
void PrimeSession(Mpeg4Session& session, CCriticalSection& picture, ITileScreen& screen, int tile,
                  const BYTE* input, DWORD length, int width, int height, bool yuv) {
    session.Start(width, height, yuv ? MP4D_OUT_YV12 : MP4D_OUT_RGB24);
    CCsGuard lock(picture);
    screen.ClearTileBuffer(tile, kTileClearBytes);
    session.record = Mpeg4FrameRecord{};
    session.record.output = screen.GetTileBuffer(tile);
    SetMpeg4FrameData(session.record, input, length);
    session.record.render = 1;
    session.record.outputStride = width;
    if (session.record.output) session.Decode();
}

// The tiles' family of an older-generation stream.
constexpr int kOlderFamily = 0;

// One frame as the steps hand it on.
struct Mpeg4Frame {
    OlderItem f;
    int backlog = 0;
    int pictureType = 0;
    bool hasConnection = false;
    LoopConnectionState conn;
    bool hasLocal = false;
    LocalPlayState local;
};

// The loop of one view: the Single screen's tile of the frame's channel, or the Multi screen's channel.
// Each step returns false when the frame goes no further.
class Mpeg4Loop {
public:
    Mpeg4Loop(CVideoThread& v, IDecodeLoopSources* sources, IDecodeHost* decoder, ISingleTiles* ss,
              IMultiTiles* ms, BYTE* input)
        : m_v(v),
          m_sources(sources),
          m_decoder(decoder),
          m_ss(ss),
          m_ms(ms),
          m_screen(ss ? static_cast<ITileScreen*>(ss) : ms),
          m_input(input),
          m_session(decoder) {}

    using Frame = Mpeg4Frame;
    void Start();
    void End() {
        if (m_ss) m_v.FeedDualMonitor(2, m_tile, 304, 240, 0, MF_UNKNOWN);
        m_session.End();
    }

    // The steps RunDecodeSteps chains.
    bool Take(Mpeg4Frame& p);
    bool Prime(Mpeg4Frame& p);
    bool Admit(const Mpeg4Frame& p);
    bool Decode(const Mpeg4Frame& p);
    void Texts(const Mpeg4Frame& p);
    void Draw(const Mpeg4Frame& p);

private:
    void PrepareSingle(const Mpeg4Frame& p);
    void PrepareMulti(const Mpeg4Frame& p);
    void LocalAudioIcon(const Mpeg4Frame& p, int rateLength);
    bool Skip() {
        ++m_v.m_nFramesDropped;
        return false;
    }
    bool FindTile(int ch) {
        m_ss->AssignTile(m_v.m_nSlot, ch);
        m_tile = m_ss->FindTile(m_v.m_nSlot, ch);
        return m_tile != -1;
    }

    CVideoThread& m_v;
    IDecodeLoopSources* m_sources;
    IDecodeHost* m_decoder;
    ISingleTiles* m_ss;
    IMultiTiles* m_ms;
    ITileScreen* m_screen;
    BYTE* m_input;
    Mpeg4Session m_session;
    int m_charWidth = 0;
    int m_sourceKind = 1;
    int m_group = 0;
    bool m_primed = false;
    int m_width = 0, m_height = 0;
    SequenceWatch m_watch;
    int m_tile = -1;
};

void Mpeg4Loop::Start() {
    m_charWidth = OsdCharWidth(*m_screen);
    m_screen->SetChannelFull(0);
    if (m_ss) {
        m_v.m_bWaitKey = 1;
        m_group = m_ss->CurrentGroup();
    } else {
        m_v.m_bWaitKey = 0;
        m_sourceKind = m_v.m_pMain->ScreenSource(m_v.m_nScreenIdx);
        m_ms->SetStreamFamily(kOlderFamily);
    }
}

// The next packet, the Multi screen's channel time, and whether the stream, size or group changed.
bool Mpeg4Loop::Take(Mpeg4Frame& p) {
    if (!TakeOlderItem(m_v, m_input, &p.f, &p.backlog)) return false;
    if (m_ms) {
        const int ch = p.f.channel, slot = m_v.m_nSlot;
        p.hasConnection = slot >= 0 && m_sources->LoopConnection(slot, ch, &p.conn);
        p.hasLocal = m_sourceKind == 3 && m_sources->LocalPlay(&p.local);
        DWORD time = 0;
        if (m_sourceKind == 1) {
            time = p.f.time;
        } else if (m_sourceKind == 2) {
            VideoChannelInfo info;
            if (m_v.m_pMain->VideoChannel(slot, ch, m_v.m_nScreenIdx, &info)) time = info.playClockTime;
        } else if (p.hasLocal) {
            time = p.local.clockTime;
        }
        m_ms->SetChannelTime(ch, time);
    }
    if (p.backlog > kBacklogLimit) m_v.m_bWaitKey = 1;
    if (m_watch.Changed(p.f.sequence, m_width, m_height)) m_primed = false;
    p.pictureType = p.f.length > 27 ? m_input[27] & 3 : 0;
    if (m_ss && m_ss->CurrentGroup() != m_group) {
        m_group = m_ss->CurrentGroup();
        m_primed = false;
    }
    return true;
}

// Unprimed, only an intra picture: its size from the packet header, and the decoder started on the
// tile's cleared buffer.
bool Mpeg4Loop::Prime(Mpeg4Frame& p) {
    if (m_primed) return true;
    if (p.pictureType != 1) return Skip();
    m_v.m_bWaitKey = 0;
    const int ch = p.f.channel;
    if (m_ss) {
        if (!FindTile(ch)) return Skip();
    } else {
        DWORD mask = 0;
        if (m_sourceKind == 1 || m_sourceKind == 2)
            mask = p.hasConnection ? p.conn.receivedMask : 0;
        else if (m_sourceKind == 3)
            mask = p.hasLocal ? p.local.channelMask : 0;
        m_sources->SetScreenChannelMask(m_v.m_nScreenIdx, mask);
        m_tile = ch;
    }
    uint32_t pts = 0;
    int w = 0, h = 0;
    m_decoder->ParsePacketHeader(MP4D_CODEC_MPEG4, m_input, p.f.length, &pts, &p.pictureType, &w, &h);
    if (w == 0) return Skip();
    m_width = w;
    m_height = h;
    m_session.FreeBuffers();
    m_primed = true;
    if (m_ss)
        PrepareSingle(p);
    else
        PrepareMulti(p);
    return true;
}

void Mpeg4Loop::PrepareSingle(const Mpeg4Frame& p) {
    m_ss->LockTile(m_tile);
    m_ss->SetTileInfo(m_tile, m_width, m_height, p.f.time, kOlderFamily, static_cast<int>(kTileClearBytes));
    m_ss->SetTileBuffer(m_tile, m_v.m_pPicture);
    BYTE yuv = 1;
    m_ss->GetDrawMode(&yuv);
    if (yuv) m_ss->PrepareYuvSurface(m_tile, m_width, m_height);
    m_v.FeedDualMonitor(0, m_tile, m_width, m_height, 0, kOlderFamily);
    m_sources->SetTilePaintHold(m_tile, p.f.hidden);
    PrimeSession(m_session, m_v.m_csPicture, *m_ss, m_tile, m_input, p.f.length, m_width, m_height, yuv);
    m_ss->UnlockTile(m_tile);
}

void Mpeg4Loop::PrepareMulti(const Mpeg4Frame& p) {
    const int ch = p.f.channel;
    m_ms->SetChannelPicture(ch, m_width, m_height);
    BYTE yuv = 1;
    m_ms->GetDrawMode(&yuv);
    if (yuv) m_ms->PrepareYuvSurface(ch, m_width, m_height);
    if (p.hasConnection) m_sources->SetChannelHidden(m_v.m_nSlot, ch, p.f.hidden);
    PrimeSession(m_session, m_v.m_csPicture, *m_ms, ch, m_input, p.f.length, m_width, m_height, yuv);
}

// The picture's type against the wait for an intra picture, and the frame's tile.
bool Mpeg4Loop::Admit(const Mpeg4Frame& p) {
    if (!AcceptPicture(m_v.m_bWaitKey, p.pictureType)) return Skip();
    if (!m_ss) {
        m_tile = p.f.channel;
        return true;
    }
    if (!FindTile(p.f.channel)) {
        m_v.m_bWaitKey = 1;
        return Skip();
    }
    m_ss->SetTileFamily(m_group, m_tile, kOlderFamily);
    return true;
}

// Each frame with its own length; the Multi screen's buffer is looked up for each frame.
bool Mpeg4Loop::Decode(const Mpeg4Frame& p) {
    if (m_ss) {
        SetMpeg4FrameData(m_session.record, m_input, p.f.length);
        DecodeFrame(m_v, m_session);
        return true;
    }
    m_session.record.output = m_ms->GetTileBuffer(m_tile);
    SetMpeg4FrameData(m_session.record, m_input, p.f.length);
    if (m_session.record.output) DecodeFrame(m_v, m_session);
    return true;
}

void Mpeg4Loop::Texts(const Mpeg4Frame& p) {
    int osdMode = 0;
    m_screen->GetOsdMode(&osdMode);
    char name[64], rate[32];
    NameText(name, sizeof name, osdMode, p.f.channel, m_width, m_height);
    const int fps = m_screen->GetTileFps(m_tile);
    if (m_sourceKind == 1)
        std::snprintf(rate, sizeof rate, "LIVE  %02d", fps);
    else if (m_sourceKind == 2)
        std::snprintf(rate, sizeof rate, "R-PLAY  %02d", fps);
    else if (m_sourceKind == 3)
        std::snprintf(rate, sizeof rate, "L-PLAY  %02d", fps);
    else
        rate[0] = 0;
    m_screen->CountTileFrame(m_tile);
    const int nameLength = static_cast<int>(std::strlen(name)),
              rateLength = static_cast<int>(std::strlen(rate));
    m_screen->SetTileOsdText(m_tile, name, rate, nameLength, rateLength, kNameColour, kRateColour);
    if (m_ss) {
        m_ss->SetTileAudioIcon(m_tile, kTileIconNone, rateLength * m_charWidth + 25, FALSE);
        return;
    }
    if (m_sourceKind == 3 && p.hasLocal) LocalAudioIcon(p, rateLength);
    if (m_sourceKind == 2 || (m_sourceKind == 3 && p.hasLocal))
        m_ms->SetPlayIconPos(m_tile, rateLength * m_charWidth + 40, FALSE);
}

// Local play on the Multi screen: the player's audio mode says which channels show the sound icon.
void Mpeg4Loop::LocalAudioIcon(const Mpeg4Frame& p, int rateLength) {
    const int ch = p.f.channel;
    const int focus = m_sources->ScreenFocusChannel(m_v.m_nScreenIdx);
    const int x = rateLength * m_charWidth + 12;
    switch (p.local.audioMode & 0xF0) {
        case 0x10:
            if (ch == focus)
                m_ms->SetTileAudioIcon(ch, kTileIconHeard, x, FALSE);
            else if (ch < 4)
                m_ms->SetTileAudioIcon(ch, kTileIconShown, x, FALSE);
            break;
        case 0x20:
            if (ch == focus) m_ms->SetTileAudioIcon(ch, kTileIconHeard, x, FALSE);
            break;
        default:
            m_ms->SetTileAudioIcon(ch, kTileIconNone, x, FALSE);
            break;
    }
}

// A frame with the hidden mark is drawn without updating the window.
void Mpeg4Loop::Draw(const Mpeg4Frame& p) {
    if (m_ss) {
        m_ss->LockTile(m_tile);
        m_ss->SetTileInfo(m_tile, m_width, m_height, p.f.time, kOlderFamily,
                          static_cast<int>(kTileClearBytes));
        if (p.f.hidden)
            m_sources->DrawTileNoUpdate(0, m_tile);
        else
            m_ss->DrawTile(m_tile);
        m_v.FeedDualMonitor(1, m_tile, m_width, m_height, 0, kOlderFamily);
        m_ss->UnlockTile(m_tile);
        return;
    }
    m_ms->SetChannelPicture(m_tile, m_width, m_height);
    m_ms->MarkChannelFrame(m_tile);
    m_ms->MarkChannelVideo(m_tile);
    if (p.f.hidden)
        m_sources->DrawTileNoUpdate(m_v.m_nScreenIdx, m_tile);
    else
        m_ms->DrawTile(m_tile);
}

// Both views run one loop; the screen each view asks for, and the decoder, must be there.
int RunMpeg4Loop(CVideoThread& v, bool single) {
    IVideoThreadHost* host = v.m_pMain;
    IDecodeLoopSources* sources = host ? host->LoopSources() : nullptr;
    ISingleTiles* ss = single && host ? host->SingleTiles() : nullptr;
    IMultiTiles* ms = !single && host ? host->MultiTiles(v.m_nScreenIdx) : nullptr;
    IDecodeHost* decoder = sources ? sources->Mpeg4Decoder() : nullptr;
    // Not cleared: only the bytes an item brings in are read, and most of the room is never touched.
    std::unique_ptr<BYTE[]> input(new BYTE[kInputBufferSize]);
    if (!(single ? static_cast<ITileScreen*>(ss) : ms) || !decoder) return v.RunWithoutDecoder();
    Mpeg4Loop loop(v, sources, decoder, ss, ms, input.get());
    loop.Start();
    RunDecodeSteps(v, loop);
    loop.End();
    input.reset();
    v.m_bStop.store(1);
    v.m_nThreadID.store(0);
    return 0;
}

}  // namespace

int CVideoThread::VT_Mpeg4_Single() {
    return RunMpeg4Loop(*this, true);
}

int CVideoThread::VT_Mpeg4_Multi() {
    return RunMpeg4Loop(*this, false);
}

// Without its screen or decoder a loop ends at once, as a thread without a loop does: the owner's wait
// ends and the release step frees what is queued.
int CVideoThread::RunWithoutDecoder() {
    m_nThreadID.store(0);
    return 0;
}
