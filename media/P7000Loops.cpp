// The P7000 family's decode loops over the H264_P7 library: two decoder instances, one per field of a
// full-height picture, writing into the same picture of the tile's buffer.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "media/DecodeLoopSources.h"
#include "media/DecodeSteps.h"
#include "media/LoopText.h"
#include "media/IvnetDecoder.h"
#include "media/P7000Steps.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "platform/base/DebugTrace.h"
#include "records/FrameQueueItem.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"

namespace {

constexpr std::size_t kInputBufferSize = kHdPictureBytes;
constexpr std::size_t kConversionBufferSize = kHdPictureBytes;
constexpr std::size_t kTileClearBytes = kSdPictureBytes;
constexpr int kBacklogLimit = 30;
constexpr COLORREF kNameColour = 0x00FF00, kRateColour = 0xFFFF00;

// What the loops read of a family-2 item: {data length, sequence, marks}, the P7000 frame
// description, the last fragment's header in host order, the frame as the recorder sent it (its
// 20-byte header first).
struct P7000Item {
    DWORD length = 0;
    DWORD sequence = 0;
    BYTE backward = 0, decodeOnly = 0;
    int channel = 0;
    bool key = false;
    int resolution = 0;
    DWORD dataSize = 0;
    int width = 0, height = 0;
    char cameraName[33] = {};
    DWORD time = 0;
    const BYTE* data = nullptr;
};

// The length is what the item holds; channels past 15 are refused.
bool ReadP7000Item(const CFrameBlock& item, P7000Item* out) {
    FrameItemView v;
    if (!ReadFrameItem(FrameItemLayout::kP7000, item, &v)) return false;
    const P7000FrameInfo& info = v.parts.p7000;
    out->length = v.parts.prefix.dataLength;
    out->sequence = v.parts.prefix.liveSeq;
    out->backward = v.parts.prefix.backwardPlay;
    out->decodeOnly = v.parts.prefix.decodeOnly;
    out->channel = info.channel;
    out->key = info.keyFrame == 1;
    out->resolution = info.resolution;
    out->dataSize = info.dataSize;
    out->width = info.width;
    out->height = info.height;
    std::memcpy(out->cameraName, info.cameraName, sizeof info.cameraName);
    out->time = v.parts.header.Word3();
    out->data = v.data;
    if (out->length > v.size) out->length = static_cast<DWORD>(v.size);
    return out->length <= kInputBufferSize && out->channel < 16;
}

// One frame as the steps hand it on.
struct P7000Frame {
    FrameBlockPtr item;
    int backlog = 0;  // queued when it was taken, itself included
    P7000Item f;
    VideoChannelInfo info;
    bool hasConnection = false;
    LoopConnectionState conn;
};

// The loop of one view. Each step returns false when the frame goes no further.
class P7000Loop {
public:
    P7000Loop(CVideoThread& v, IDecodeLoopSources* sources, ISingleTiles* ss, IMultiTiles* ms)
        : m_v(v),
          m_host(v.m_pMain),
          m_sources(sources),
          m_ss(ss),
          m_ms(ms),
          m_screen(ss ? static_cast<ITileScreen*>(ss) : ms),
          m_ivnetLock(sources->IvnetLock()),
          m_capacity(v.PictureBytes()) {}

    using Frame = P7000Frame;
    void Start();
    void End();

    // The steps RunDecodeSteps chains.
    bool Take(P7000Frame& p);
    bool Prime(P7000Frame& p);
    bool Admit(P7000Frame& p);
    bool Decode(P7000Frame& p);
    void Texts(const P7000Frame& p);
    void Draw(const P7000Frame& p);

private:
    void Watch(P7000Frame& p);
    void Title(const P7000Frame& p, SIZE tileSize, bool titleChanged);
    bool Drop(P7000Frame& p) {
        CCsGuard lock(m_v.m_csQueue);
        p.item.reset();
        ++m_v.m_nFramesDropped;
        return false;
    }
    bool Skip() {
        ++m_v.m_nFramesDropped;
        return false;
    }
    // The Single screen's tile of the frame's channel, the Multi screen's the channel itself.
    bool FindTile(int ch) {
        if (!m_ss) {
            m_tile = ch;
            return true;
        }
        m_ss->AssignTile(m_v.m_nSlot, ch);
        m_tile = m_ss->FindTile(m_v.m_nSlot, ch);
        return m_tile != -1;
    }

    CVideoThread& m_v;
    IVideoThreadHost* m_host;
    IDecodeLoopSources* m_sources;
    ISingleTiles* m_ss;
    IMultiTiles* m_ms;
    ITileScreen* m_screen;
    CCriticalSection* m_ivnetLock;
    // The picture must fit the tile's buffer in either form, whatever size the recorder names.
    const std::size_t m_capacity;
    std::unique_ptr<BYTE[]> m_conversion;
    std::unique_ptr<BYTE[]> m_input;
    BOOL m_rgbFlag = FALSE;
    int m_charWidth = 0;
    int m_sourceKind = 1;
    int m_group = 0;
    bool m_primed = false;
    long long m_lastSequence = 0;
    int m_lastWidth = 352, m_lastHeight = 240;
    BYTE m_drawYuv = 1;
    int m_tile = -1, m_lastTileWidth = 0;
    std::string m_lastTitle;
    char m_title[260] = {};
};

void P7000Loop::Start() {
    m_conversion.reset(new BYTE[kConversionBufferSize]);
    m_input.reset(new BYTE[kInputBufferSize]());
    m_v.m_pIvnet[0] = new CIvnetH264Decoder;
    m_v.m_pIvnet[1] = new CIvnetH264Decoder;
    BYTE startYuv = 1;
    m_screen->GetDrawMode(&startYuv);
    m_rgbFlag = startYuv ? FALSE : TRUE;
    m_charWidth = OsdCharWidth(*m_screen);
    m_sourceKind = m_ss ? 1 : m_host->ScreenSource(m_v.m_nScreenIdx);
    m_v.m_bWaitKey = 0;
    m_v.m_bDiscard.store(0);
    m_v.m_nBacklog = 0;
    m_screen->SetChannelFull(0);
    if (m_ms) m_ms->SetStreamFamily(MF_P7000);
    m_group = m_ss ? m_ss->CurrentGroup() : 0;
}

// The oldest frame read, with the connection's view of its channel and its time on the Multi screen.
bool P7000Loop::Take(P7000Frame& p) {
    p.item = m_v.TakeFrame();
    if (!p.item) return false;
    p.backlog = m_v.QueueCount() + 1;
    if (!ReadP7000Item(*p.item, &p.f)) return Drop(p);
    const int ch = p.f.channel, slot = m_v.m_nSlot;
    p.hasConnection = slot >= 0 && m_host->VideoChannel(slot, ch, m_v.m_nScreenIdx, &p.info);
    if (p.hasConnection) m_sources->LoopConnection(slot, ch, &p.conn);
    if (p.hasConnection && p.info.covertDrop) {
        m_primed = false;
        return Drop(p);
    }
    if (m_ss && p.hasConnection && p.conn.covertMarked) {
        Drop(p);
        DebugTrace("P7000 Error...Videoloss Conflict...%d\n", ch);
        return false;
    }
    if (m_ms) {
        DWORD time = 0;
        if (m_sourceKind == 1)
            time = p.f.time;
        else if (m_sourceKind == 2)
            time = p.hasConnection ? p.info.playClockTime : 0;
        else if (m_sourceKind == 3)
            time = m_host->FilePlayerTime();
        m_ms->SetChannelTime(ch, time);
    }
    Watch(p);
    return true;
}

// A change of stream, size or group asks for a new prime; a new size reopens both decoders.
void P7000Loop::Watch(P7000Frame& p) {
    const P7000Item& f = p.f;
    if (static_cast<long long>(f.sequence) != m_lastSequence) {
        m_lastSequence = f.sequence;
        m_lastWidth = f.width;
        m_lastHeight = f.height;
        m_primed = false;
    } else if (f.width != m_lastWidth || f.height != m_lastHeight) {
        m_lastWidth = f.width;
        m_lastHeight = f.height;
        m_lastSequence = -1;
        m_primed = false;
        CCsGuard lock(m_ivnetLock);
        for (CIvnetH264Decoder* d : m_v.m_pIvnet) {
            d->Open(f.width, f.height);
            d->Reopen();
        }
    }
    if (m_ss && m_ss->CurrentGroup() != m_group) {
        m_group = m_ss->CurrentGroup();
        m_primed = false;
    }
}

// The frame into the input buffer; unprimed, only a key frame, and the tile made ready for its size.
bool P7000Loop::Prime(P7000Frame& p) {
    const P7000Item& f = p.f;
    if (m_primed) {
        std::memcpy(m_input.get(), f.data, f.length);
        CCsGuard lock(m_v.m_csQueue);
        p.item.reset();
        return true;
    }
    if (!f.key) {
        m_v.m_bWaitKey = 1;
        return Drop(p);
    }
    std::memcpy(m_input.get(), f.data, f.length);
    m_v.m_bWaitKey = 0;
    {
        CCsGuard lock(m_v.m_csQueue);
        p.item.reset();
    }
    if (!FindTile(f.channel)) return Skip();
    m_primed = true;
    m_screen->LockTile(m_tile);
    if (m_ss) {
        m_ss->SetTileInfo(m_tile, f.width, f.height, f.time, MF_P7000, static_cast<int>(kTileClearBytes));
        m_ss->SetTileBuffer(m_tile, m_v.m_pPicture);
    } else {
        m_ms->SetChannelPicture(f.channel, f.width, f.height);
    }
    m_screen->GetDrawMode(&m_drawYuv);
    if (m_drawYuv) m_screen->PrepareYuvSurface(m_tile, f.width, f.height);
    if (m_ss) m_v.FeedDualMonitor(0, m_tile, f.width, f.height, m_drawYuv, MF_P7000);
    {
        CCsGuard picture(m_v.m_csPicture);
        m_screen->ClearTileBuffer(m_tile, kTileClearBytes);
    }
    m_screen->UnlockTile(m_tile);
    return true;
}

// Queue pressure and key frames, the picture's size against the buffer, and the frame's tile.
bool P7000Loop::Admit(P7000Frame& p) {
    const P7000Item& f = p.f;
    if (p.backlog > kBacklogLimit) m_v.m_bWaitKey = 1;
    if (f.key)
        m_v.m_bWaitKey = 0;
    else if (m_v.m_bWaitKey)
        return Skip();
    const std::size_t pictureBytes = static_cast<std::size_t>(f.width) * f.height * (m_drawYuv ? 3 : 6) / 2;
    if (!IsValidVideoSize(f.width, f.height) || pictureBytes > m_capacity) {
        if (m_ss) m_v.m_bWaitKey = 1;
        return Skip();
    }
    if (!FindTile(f.channel)) {
        m_v.m_bWaitKey = 1;
        return Skip();
    }
    if (m_ss) m_ss->SetTileFamily(m_group, m_tile, MF_P7000);
    return true;
}

// Decoded and converted under the ivnet lock, then deinterlaced; a frame marked backward and
// decode-only is decoded, not shown.
bool P7000Loop::Decode(P7000Frame& p) {
    const P7000Item& f = p.f;
    BYTE* output = m_screen->GetTileBuffer(m_tile);
    if (!output) return Skip();
    {
        // The tile's picture is written under the picture lock, which a snapshot's copy takes.
        CCsGuard picture(m_v.m_csPicture);
        {
            CCsGuard lock(m_ivnetLock);
            DecodeP7000Picture(m_v.m_pIvnet, f.resolution, f.dataSize, f.length, f.width, f.height,
                               m_input.get(), output, m_capacity, !m_drawYuv, m_conversion.get());
        }
        if (f.resolution == 2 && m_host->DeinterlaceSetting() == 0) {
            if (m_ss)
                m_ss->Deinterlace(m_v.m_nSlot, f.channel, f.width, f.height, m_rgbFlag, 1);
            else
                m_ms->Deinterlace(f.channel, f.width, f.height, m_rgbFlag, 1);
        }
    }
    if (f.backward == 1 && f.decodeOnly == 1) return Skip();
    return true;
}

// The title's source: the connection's camera name or the recorder's title; in playback the frame's
// own camera name stands in for an empty one.
void P7000Loop::Title(const P7000Frame& p, SIZE tileSize, bool titleChanged) {
    std::string source;
    bool fromFrame = false;
    if (m_sourceKind == 3) {
        char local[260] = {};
        if (m_host->LocalCameraName(p.f.channel, local))
            source = local;
        else
            source = p.f.cameraName, fromFrame = true;
    } else if (p.hasConnection && p.info.cameraName[0]) {
        source = p.info.cameraName;
    } else if (m_sourceKind == 2) {
        source = p.f.cameraName, fromFrame = true;
    } else if (p.hasConnection) {
        source.assign(p.info.recorderTitle, strnlen(p.info.recorderTitle, sizeof p.info.recorderTitle));
    }
    if (source == m_lastTitle && !titleChanged) return;
    m_lastTitle = source;
    std::memset(m_title, 0, sizeof m_title);
    std::snprintf(m_title, sizeof m_title, "%s", source.c_str());
    if (fromFrame) tileSize = m_screen->GetTileSize(m_tile);
    m_screen->SetTileTitle(m_tile, fromFrame ? tileSize.cx : m_lastTileWidth, m_title);
}

void P7000Loop::Texts(const P7000Frame& p) {
    const P7000Item& f = p.f;
    const SIZE tileSize = m_screen->GetTileSize(m_tile);
    bool titleChanged = false;
    if (tileSize.cx != m_lastTileWidth) {
        m_lastTileWidth = tileSize.cx;
        titleChanged = true;
    }
    int osdMode = 0;
    m_screen->GetOsdMode(&osdMode);
    Title(p, tileSize, titleChanged);
    char name[300], rate[32];
    if (osdMode == 0)
        std::snprintf(name, sizeof name, "%s %dx%d", m_title, DisplayWidth(f.width), f.height);
    else if (osdMode == 1)
        std::snprintf(name, sizeof name, "%s", m_title);
    else
        name[0] = 0;
    const int fps = m_screen->GetTileFps(m_tile);
    const char* rateForm = m_sourceKind == 1   ? "LIVE  %02d"
                           : m_sourceKind == 2 ? "R-PLAY  %02d"
                           : m_sourceKind == 3 ? "L-PLAY  %02d"
                                               : nullptr;
    if (rateForm)
        std::snprintf(rate, sizeof rate, rateForm, fps);
    else
        rate[0] = name[0] = 0;
    m_screen->CountTileFrame(m_tile);
    const int nameLength = static_cast<int>(std::strlen(name)),
              rateLength = static_cast<int>(std::strlen(rate));
    m_screen->SetTileOsdText(m_tile, name, rate, nameLength, rateLength, kNameColour, kRateColour);
    if (m_ms) {
        m_ms->SetPlayIconPos(f.channel, rateLength * m_charWidth + 5, FALSE);
        m_ms->SetWatermarkIconPos(f.channel, rateLength * m_charWidth + 80, FALSE);
    }
    m_v.PlaceTileAudioIcon(m_sourceKind, m_tile, rate, m_charWidth);
}

void P7000Loop::Draw(const P7000Frame& p) {
    const P7000Item& f = p.f;
    m_screen->LockTile(m_tile);
    if (m_ss) {
        m_ss->SetTileInfo(m_tile, f.width, f.height, f.time, MF_P7000, static_cast<int>(kTileClearBytes));
        m_screen->DrawTile(m_tile);
        m_v.FeedDualMonitor(1, m_tile, f.width, f.height, m_drawYuv, MF_P7000);
    } else {
        m_ms->SetChannelPicture(f.channel, f.width, f.height);
        m_ms->MarkChannelFrame(f.channel);
        m_ms->MarkChannelVideo(f.channel);
        m_screen->DrawTile(f.channel);
    }
    m_screen->UnlockTile(m_tile);
}

void P7000Loop::End() {
    if (m_ss) m_v.FeedDualMonitor(2, m_tile, 304, 240, 0, MF_UNKNOWN);
    m_conversion.reset();
    {
        CCsGuard lock(m_ivnetLock);
        for (CIvnetH264Decoder*& d : m_v.m_pIvnet) {
            delete d;
            d = nullptr;
        }
    }
    if (m_tile != -1) m_screen->SetTileAudioIcon(m_tile, kTileIconNone, 0, FALSE);
    m_input.reset();
}

}  // namespace

int CVideoThread::VT_P7000_Single() {
    return RunP7000Loop(true);
}

int CVideoThread::VT_P7000_Multi() {
    return RunP7000Loop(false);
}

int CVideoThread::RunP7000Loop(bool single) {
    IDecodeLoopSources* sources = m_pMain ? m_pMain->LoopSources() : nullptr;
    ISingleTiles* singleScreen = single && m_pMain ? m_pMain->SingleTiles() : nullptr;
    IMultiTiles* multiScreen = !single && m_pMain ? m_pMain->MultiTiles(m_nScreenIdx) : nullptr;
    if (!(single ? static_cast<ITileScreen*>(singleScreen) : multiScreen) || !sources)
        return RunWithoutDecoder();
    P7000Loop loop(*this, sources, singleScreen, multiScreen);
    loop.Start();
    RunDecodeSteps(*this, loop);
    loop.End();
    m_bStop.store(1);
    m_nThreadID.store(0);
    return 0;
}
