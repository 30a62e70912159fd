// The FFmpeg decode loops: one per family and view, all one algorithm. A loop opens its decoder under
// the main window's open lock, takes the oldest of at least two queued frames, primes the decoder at a
// key frame after every change of stream, size or group (with parameter sets of its own for the
// families that send bare slices or VOPs), decodes one packet into one picture, copies it into the
// tile's buffer as planar YUV at the width + 32 stride or as bottom-up BGR24, writes the tile's texts
// and draws it. A decoding error asks the main window for a new decode object.
//
// The loop supplies the steps of the decode loops' one skeleton (media/DecodeSteps.h); what differs by
// family (item layout, data length, what goes ahead of a key frame, deinterlacing, size names) comes
// from the kFamilies row.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "media/FfmpegLoops.h"
#include "media/LoopText.h"

#include "media/FfmpegBinding.h"
#include "media/FfmpegSteps.h"
#include "media/DecodeSteps.h"
#include "media/H264HeaderWriter.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/FrameQueueItem.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

enum class Deint { kNone, kAlways, kIfSetting, kRgbIfSetting, kRgbIfSettingNoFunc2B2 };
enum class DataLength { kSize20, kPrefix, kInfo, kSize20Plus1 };
enum class SizeClass { kNone, kHd, k960H };
// Ahead of a key frame: nothing, the header writer's SPS and PPS (families that send bare slices), or
// the MPEG-4 VOL template (bare VOPs).
enum class Head { kNone, kParamSets, kVol };

struct FfFamily {
    int family;        // the loop's family number, as the tiles record it
    const char* word;  // in the traces
    const char* singleName;
    const char* multiName;
    int codec;
    FrameItemLayout layout;
    DataLength length;
    int keyKind, predA, predB;
    Head head;  // what goes ahead of the key frame
    Deint single, multi;
    SizeClass sizeClass;
    bool backwardMarks;  // Single: frames marked backward and decode-only are not drawn
};

constexpr FfFamily kFamilies[] = {
    {MF_K7000, "K7000", "VT_K7000_FFMpeg_Single", "VT_K7000_FFMpeg_Multi", kFfCodecMpeg4,
     FrameItemLayout::kMain, DataLength::kSize20Plus1, 0, 1, 2, Head::kVol, Deint::kAlways, Deint::kIfSetting,
     SizeClass::kNone, false},
    {MF_P6000, "P6000", "VT_P6000_FFMpeg_Single", "VT_P6000_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kP6000, DataLength::kInfo, 1, 0, 2, Head::kNone, Deint::kRgbIfSettingNoFunc2B2,
     Deint::kRgbIfSetting, SizeClass::kNone, false},
    {MF_M7000, "M7000", "VT_M7000_FFMpeg_Single", "VT_M7000_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kMain, DataLength::kSize20, 0, 1, 2, Head::kParamSets, Deint::kAlways,
     Deint::kIfSetting, SizeClass::kNone, false},
    {MF_S7000, "S7000/N2150", "VT_S7000_N2150_FFMpeg_Single", "VT_S7000_N2150_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kS7000, DataLength::kPrefix, 0, 1, 2, Head::kParamSets, Deint::kAlways,
     Deint::kIfSetting, SizeClass::kNone, true},
    {MF_VX3020, "VX3020", "VT_VX3020_FFMpeg_Single", "VT_VX3020_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kS7000, DataLength::kPrefix, 0, 1, 2, Head::kNone, Deint::kNone, Deint::kIfSetting,
     SizeClass::kHd, true},
    {MF_VX3020N, "VX3020N", "VT_VX3020N_FFMpeg_Single", "VT_VX3020N_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kMain, DataLength::kSize20, 0, 1, 2, Head::kNone, Deint::kNone, Deint::kIfSetting,
     SizeClass::kHd, false},
    {MF_TW7000, "TW7000", "VT_TW7000_FFMpeg_Single", "VT_TW7000_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kMain, DataLength::kSize20, 0, 1, 2, Head::kNone, Deint::kNone, Deint::kNone,
     SizeClass::k960H, false},
};

const FfFamily* FamilyRow(int family) {
    if (family == MF_N2150) family = MF_S7000;
    for (const FfFamily& f : kFamilies)
        if (f.family == family) return &f;
    return nullptr;
}

constexpr int kP6000HeaderBytes = 40;
constexpr COLORREF kNameColour = 0x00FF00, kRateColour = 0xFFFF00;
constexpr int kTextSize = 260;

bool Interlaced(int height) {
    return height == 480 || height == 576;
}

// A tile lock released on every way out, a fault included.
class TileLock {
public:
    TileLock(ITileScreen* s, int tile) : m_s(s), m_tile(tile) { m_s->LockTile(m_tile); }
    ~TileLock() { m_s->UnlockTile(m_tile); }
    TileLock(const TileLock&) = delete;
    TileLock& operator=(const TileLock&) = delete;

private:
    ITileScreen* m_s;
    int m_tile;
};

// What the loop keeps from start to end.
struct LoopState : FfmpegOpenDecoder {
    std::unique_ptr<BYTE[]> scratch;
    std::unique_ptr<CH264HeaderWriter> headers;
};

}  // namespace

void FfmpegNameText(int family, int osdMode, const char* title, int width, int height, char* out,
                    std::size_t outSize) {
    if (!out || outSize == 0) return;
    out[0] = '\0';
    const FfFamily* f = FamilyRow(family);
    const int displayWidth = DisplayWidth(width);
    if (osdMode == 0) {
        const SizeClass sc = f ? f->sizeClass : SizeClass::kNone;
        const char* sizeText = nullptr;
        if (sc == SizeClass::kHd && displayWidth == 1920) sizeText = "1080P";
        if (sc == SizeClass::kHd && displayWidth == 1280) sizeText = "720P";
        if (sc == SizeClass::k960H && (displayWidth == 944 || displayWidth == 960)) sizeText = "960H";
        if (sizeText)
            std::snprintf(out, outSize, "%s %s", title, sizeText);
        else
            std::snprintf(out, outSize, "%s %dx%d", title, displayWidth, height);
    } else if (osdMode == 1) {
        std::snprintf(out, outSize, "%s", title);
    }
}

void FfmpegRateText(int sourceKind, int fps, char* out, std::size_t outSize) {
    const char* format = sourceKind == 2 ? "R-PLAY  %02d" : sourceKind == 3 ? "L-PLAY  %02d" : "LIVE  %02d";
    std::snprintf(out, outSize, format, fps);
}

int CVideoThread::VT_K7000_FFMpeg_Single() {
    return RunFfmpegLoop(MF_K7000, true);
}
int CVideoThread::VT_K7000_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_K7000, false);
}
int CVideoThread::VT_P6000_FFMpeg_Single() {
    return RunFfmpegLoop(MF_P6000, true);
}
int CVideoThread::VT_P6000_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_P6000, false);
}
int CVideoThread::VT_M7000_FFMpeg_Single() {
    return RunFfmpegLoop(MF_M7000, true);
}
int CVideoThread::VT_M7000_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_M7000, false);
}
int CVideoThread::VT_S7000_N2150_FFMpeg_Single() {
    return RunFfmpegLoop(MF_S7000, true);
}
int CVideoThread::VT_S7000_N2150_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_S7000, false);
}
int CVideoThread::VT_VX3020_FFMpeg_Single() {
    return RunFfmpegLoop(MF_VX3020, true);
}
int CVideoThread::VT_VX3020_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_VX3020, false);
}
int CVideoThread::VT_VX3020N_FFMpeg_Single() {
    return RunFfmpegLoop(MF_VX3020N, true);
}
int CVideoThread::VT_VX3020N_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_VX3020N, false);
}
int CVideoThread::VT_TW7000_FFMpeg_Single() {
    return RunFfmpegLoop(MF_TW7000, true);
}
int CVideoThread::VT_TW7000_FFMpeg_Multi() {
    return RunFfmpegLoop(MF_TW7000, false);
}

namespace {

// The recorders stamp frames in their own zone, UTC+9; the fault trace shows local time.
constexpr DWORD kRecorderZoneSeconds = 9 * 3600;

// The room ahead of a key frame's data that each head takes.
std::size_t HeadRoom(Head head) {
    return head == Head::kParamSets ? sizeof CVideoThread::m_ParamSets
           : head == Head::kVol     ? sizeof kMpeg4VolTemplate
                                    : 0;
}

std::size_t DataLengthOf(DataLength rule, const FrameItemView& view) {
    const FrameInfo& info = view.parts.info;
    switch (rule) {
        case DataLength::kSize20:
            return info.size20;
        case DataLength::kPrefix:
            return view.parts.prefix.dataLength;
        case DataLength::kInfo:
            return info.dataLength;
        case DataLength::kSize20Plus1:
            return std::size_t(info.size20) + 1;
    }
    return 0;
}

bool DeinterlaceOn(Deint rule, int setting, bool rgb, bool func2B2) {
    switch (rule) {
        case Deint::kNone:
            return false;
        case Deint::kAlways:
            return true;
        case Deint::kIfSetting:
            return setting == 0;
        case Deint::kRgbIfSetting:
            return rgb && setting == 0;
        case Deint::kRgbIfSettingNoFunc2B2:
            return rgb && setting == 0 && !func2B2;
    }
    return false;
}

// One frame as the steps hand it on.
struct FfFrame {
    FrameBlockPtr item;
    int count = 0;  // queued when it was taken, itself included
    FrameItemView view;
    int width = 0, height = 0, kind = 0;
    DWORD seq = 0;
    std::size_t dataLength = 0, available = 0, packetLength = 0;
    char frameName[33] = {};
    bool severalAudio = false;
    bool haveConn = false;
    VideoChannelInfo ci;
    DWORD frameTime = 0;
};

// The loop of one family and view. Each step returns false when the frame goes no further.
class FfmpegLoop {
public:
    FfmpegLoop(CVideoThread& v, IVideoThreadHost* host, const FfFamily& f, bool single, int slot, int channel,
               int screen)
        : m_v(v),
          m_host(host),
          m_f(f),
          m_single(single),
          m_slot(slot),
          m_channel(channel),
          m_screen(screen),
          m_frameBuf(v.FrameBufferBytes()) {}

    using Frame = FfFrame;
    bool Open();
    void Start();
    void End();

    // The steps RunDecodeSteps chains.
    bool Take(FfFrame& f);
    bool Prime(FfFrame& f);
    bool Admit(FfFrame& f);
    bool Decode(FfFrame& f);
    void Texts(const FfFrame& f);
    void Draw(const FfFrame& f);

private:
    bool Watch(FfFrame& f);
    void PrepareTile(const FfFrame& f);
    bool DecodeLocked(const FfFrame& f, const BYTE* packet, BYTE* buffer);
    void ReportDecodeError(const FfFrame& f, int got, int result);
    bool Convert(const FfFrame& f, BYTE* buffer);
    void Title(const FfFrame& f, char* title);
    bool Drop(FfFrame& f) {
        CCsGuard lock(m_v.m_csQueue);
        f.item.reset();
        ++m_v.m_nFramesDropped;
        return false;
    }
    // The item goes back once its data is in the assembly buffer.
    void Release(FfFrame& f) {
        CCsGuard lock(m_v.m_csQueue);
        f.item.reset();
    }
    bool Skip() {
        ++m_v.m_nFramesDropped;
        return false;
    }
    ITileScreen* Screen() const {
        return m_single ? static_cast<ITileScreen*>(m_host ? m_host->SingleTiles() : nullptr)
                        : static_cast<ITileScreen*>(m_host ? m_host->MultiTiles(m_screen) : nullptr);
    }

    CVideoThread& m_v;
    IVideoThreadHost* m_host;
    const FfFamily& m_f;
    const bool m_single;
    const int m_slot, m_channel, m_screen;
    const std::size_t m_frameBuf;
    LoopState m_st;

    bool m_primed = false;
    DWORD m_lastSeq = 0;
    int m_curW = 352, m_curH = 240;
    int m_tile = -1;
    int m_lastTileWidth = 0;
    char m_lastTitle[kTextSize] = {};
    char m_fittedTitle[kTextSize] = {};  // m_lastTitle as the tile shows it
    BYTE m_yuv = 1;
    int m_stride = 352;
    int m_charWidth = 0;
    int m_sourceKind = 1;
    int m_group = 0;
    bool m_func2B2AtStart = false;
    bool m_live = true;
    // The frame's screens, looked up anew for each frame.
    ISingleTiles* m_ss = nullptr;
    IMultiTiles* m_ms = nullptr;
    ITileScreen* m_scr = nullptr;
};

// The decoder, under the one lock all decode threads share for opening, and the loop's buffers.
bool FfmpegLoop::Open() {
    bool opened = OpenFfmpegDecoder(m_host ? m_host->Ffmpeg() : nullptr,
                                    m_host ? m_host->FFmpegOpenLock() : nullptr, m_f.codec, &m_st);
    if (opened && (!m_v.m_pAssemblyBuf || !m_v.m_pRgbBuf)) opened = false;
    if (opened) {
        const bool paramSets = m_f.head == Head::kParamSets;
        m_st.scratch.reset(new (std::nothrow) BYTE[m_frameBuf]);
        if (paramSets) m_st.headers.reset(new (std::nothrow) CH264HeaderWriter);
        opened = m_st.scratch && (!paramSets || m_st.headers);
    }
    if (!opened && m_st.ff.av_free_frame) m_st.Free();
    return opened;
}

void FfmpegLoop::Start() {
    m_v.m_bDiscard.store(0);
    m_v.m_bWaitKey = 0;
    if (m_f.head == Head::kVol) {
        std::memcpy(m_v.m_ParamSets, kMpeg4VolTemplate, sizeof kMpeg4VolTemplate);
        m_v.m_nParamSetsLen = sizeof kMpeg4VolTemplate;
        m_curW = m_stride = 304;
    }
    if (ITileScreen* s = Screen()) {
        m_charWidth = OsdCharWidth(*s);
        s->SetChannelFull(0);
    }
    if (m_single) {
        if (ISingleTiles* ss = m_host ? m_host->SingleTiles() : nullptr) m_group = ss->CurrentGroup();
    } else {
        m_sourceKind = m_host ? m_host->ScreenSource(m_screen) : 0;
        if (IMultiTiles* ms = m_host ? m_host->MultiTiles(m_screen) : nullptr)
            ms->SetStreamFamily(m_f.family);
    }
    VideoChannelInfo ci;
    if (m_host && m_host->VideoChannel(m_slot, m_channel, m_screen, &ci)) m_func2B2AtStart = ci.func2B2;
    m_live = m_single || m_sourceKind == 1;
}

// The oldest frame read, with the connection's view of its channel and its time on the Multi screen.
bool FfmpegLoop::Take(FfFrame& f) {
    bool discarded = false;
    f.item = m_v.TakeFrame(&f.count, &discarded);
    if (discarded) ++m_v.m_nFramesDropped;
    if (!f.item) return false;
    if (!ReadFrameItem(m_f.layout, *f.item, &f.view)) return Drop(f);
    const FrameInfo& info = f.view.parts.info;
    f.width = info.width;
    f.height = info.height;
    f.kind = info.frameKind;
    f.seq = m_f.layout == FrameItemLayout::kS7000 ? f.view.parts.prefix.liveSeq : info.liveSeq;
    f.dataLength = f.packetLength = DataLengthOf(m_f.length, f.view);
    // The K7000 packet's extra byte is the block's zero byte behind the data.
    f.available = f.view.size + (m_f.length == DataLength::kSize20Plus1 ? 1 : 0);
    std::memcpy(f.frameName, info.cameraName, 32);
    f.severalAudio = m_f.layout == FrameItemLayout::kP6000 && info.severalChannelAudio == 1;
    f.haveConn = m_host && m_host->VideoChannel(m_slot, m_channel, m_screen, &f.ci);
    if (f.haveConn && f.ci.covertDrop) {
        m_primed = false;
        return Drop(f);
    }
    f.frameTime = f.view.parts.header.w[3];
    if (!m_single) {
        if (m_sourceKind == 2)
            f.frameTime = f.haveConn ? f.ci.playClockTime : 0;
        else if (m_sourceKind == 3)
            f.frameTime = m_host ? m_host->FilePlayerTime() : 0;
        if (IMultiTiles* ms = m_host ? m_host->MultiTiles(m_screen) : nullptr)
            ms->SetChannelTime(m_channel, f.frameTime);
    }
    return Watch(f);
}

// A change of stream, size or group asks for a new prime; a frame that cannot fit is dropped.
bool FfmpegLoop::Watch(FfFrame& f) {
    if (f.seq != m_lastSeq) {
        m_lastSeq = f.seq;
        m_curW = f.width;
        m_curH = f.height;
        m_primed = false;
    } else if (f.width != m_curW || f.height != m_curH) {
        m_curW = f.width;
        m_curH = f.height;
        m_lastSeq = static_cast<DWORD>(-1);
        m_primed = false;
    }
    m_ss = m_single && m_host ? m_host->SingleTiles() : nullptr;
    m_ms = !m_single && m_host ? m_host->MultiTiles(m_screen) : nullptr;
    m_scr = m_single ? static_cast<ITileScreen*>(m_ss) : static_cast<ITileScreen*>(m_ms);
    if (m_ss && m_ss->CurrentGroup() != m_group) {
        m_group = m_ss->CurrentGroup();
        m_primed = false;
    }
    // A length past the item or the buffer, or a picture size no buffer is made for: dropped, and
    // decoding resumes at a key frame that fits.
    if (!m_scr || f.dataLength > f.available || f.dataLength + HeadRoom(m_f.head) > m_frameBuf ||
        (m_f.layout == FrameItemLayout::kP6000 && f.dataLength < std::size_t(kP6000HeaderBytes)) ||
        !IsValidVideoSize(f.width, f.height)) {
        m_v.m_bWaitKey = 1;
        return Drop(f);
    }
    return true;
}

// The frame's data into the assembly buffer; unprimed, only a key frame, behind the family's head,
// and the tile made ready for its size.
bool FfmpegLoop::Prime(FfFrame& f) {
    BYTE* out = m_v.m_pAssemblyBuf.get();
    const BYTE* data = f.view.data;
    if (m_primed) {
        std::memcpy(out, data, f.dataLength);
        Release(f);
        return true;
    }
    if (f.kind != m_f.keyKind) {
        m_v.m_bWaitKey = 1;
        return Drop(f);
    }
    m_v.m_bWaitKey = 0;
    std::size_t head = 0;
    if (m_f.head == Head::kParamSets) {
        m_st.headers->Build(f.width, f.height, m_v.m_ParamSets, &m_v.m_nParamSetsLen);
        head = std::size_t(m_v.m_nParamSetsLen);
    } else if (m_f.head == Head::kVol && f.dataLength > 0 && data[0] == 0) {
        PatchMpeg4Vol(m_v.m_ParamSets, f.width, f.height);
        head = sizeof kMpeg4VolTemplate;
    }
    std::memcpy(out, m_v.m_ParamSets, head);
    std::memcpy(out + head, data, f.dataLength);
    f.packetLength = f.dataLength + head;
    Release(f);
    if (m_single) {
        m_ss->AssignTile(m_slot, m_channel);
        m_tile = m_ss->FindTile(m_slot, m_channel);
        if (m_tile < 0) return Skip();
    } else {
        m_tile = m_channel;
    }
    m_primed = true;
    PrepareTile(f);
    return true;
}

void FfmpegLoop::PrepareTile(const FfFrame& f) {
    TileLock tl(m_scr, m_tile);
    if (m_single) {
        m_ss->SetTileInfo(m_tile, f.width, f.height, f.frameTime, m_f.family, int(m_frameBuf));
        m_ss->SetTileBuffer(m_tile, m_v.m_pPicture);
    } else {
        m_ms->SetChannelPicture(m_channel, f.width, f.height);
    }
    m_stride = f.width;
    m_scr->GetDrawMode(&m_yuv);
    if (m_yuv) {
        m_stride = f.width + 32;
        m_scr->PrepareYuvSurface(m_tile, m_stride, f.height);
    } else {
        if (m_st.scaler) m_st.ff.sws_freeContext(m_st.scaler);
        m_st.scaler = m_st.ff.sws_getContext(f.width, f.height, kFfPixYuv420p, f.width, f.height, kFfPixBgr24,
                                             kFfSwsBicubic);
    }
    if (m_single) m_v.FeedDualMonitor(0, m_tile, f.width, f.height, m_yuv, m_f.family);
    // Every write of the tile's picture is under the picture lock, which a snapshot's copy takes.
    CCsGuard picture(m_v.m_csPicture);
    m_scr->ClearTileBuffer(m_tile, m_frameBuf);
}

// Queue pressure and frame kinds: past 30 queued the loop waits for the next key frame.
bool FfmpegLoop::Admit(FfFrame& f) {
    if (f.count > 30) m_v.m_bWaitKey = 1;
    if (f.kind == m_f.keyKind)
        m_v.m_bWaitKey = 0;
    else if (f.kind != m_f.predA && f.kind != m_f.predB)
        return Skip();
    if (m_v.m_bWaitKey) return Skip();
    // The K7000 stream's 480/576-line pictures come interlaced, flagged as such.
    if (m_f.head == Head::kVol && Interlaced(f.height) && f.view.parts.info.frameFlag == 0) {
        m_primed = false;
        m_v.m_bWaitKey = 1;
        return Skip();
    }
    if (m_single) {
        m_ss->AssignTile(m_slot, m_channel);
        m_tile = m_ss->FindTile(m_slot, m_channel);
        if (m_tile < 0) {
            m_v.m_bWaitKey = 1;
            return Skip();
        }
        m_ss->SetTileFamily(m_group, m_tile, m_f.family);
    }
    return true;
}

// Decoded and converted under the picture lock. A Single tile does not show a frame marked backward
// and decode-only.
bool FfmpegLoop::Decode(FfFrame& f) {
    BYTE* buffer = m_scr->GetTileBuffer(m_tile);
    const BYTE* packet = m_v.m_pAssemblyBuf.get();
    if (m_f.layout == FrameItemLayout::kP6000) {
        packet += kP6000HeaderBytes;
        f.packetLength -= kP6000HeaderBytes;
    }
    {
        CCsGuard picture(m_v.m_csPicture);
        if (!DecodeLocked(f, packet, buffer)) return false;
    }
    const FramePrefix& prefix = f.view.parts.prefix;
    return !(m_single && m_f.backwardMarks && prefix.backwardPlay == 1 && prefix.decodeOnly == 1);
}

// One packet into one picture, which must be the size the header names and fit the picture buffer.
bool FfmpegLoop::DecodeLocked(const FfFrame& f, const BYTE* packet, BYTE* buffer) {
    const bool rgb = !m_yuv;
    int got = 0;
    const int result =
        m_st.ff.avcodec_decode_video2(m_st.context, m_st.frame, &got, packet, int(f.packetLength));
    const AVFrame* pic = m_st.frame;
    const bool fits =
        got && pic->width == f.width && pic->height == f.height && (rgb || pic->format == kFfPixYuv420p);
    const std::size_t bytes =
        std::size_t(m_stride) * f.height * (rgb ? 3 : 1) + (rgb ? 0 : std::size_t(m_stride) * f.height / 2);
    if (!got || result != int(f.packetLength) || !fits || !buffer || bytes > m_v.m_hPictureMap.Size()) {
        ReportDecodeError(f, got, result);
        return Skip();
    }
    return Convert(f, buffer);
}

// Traced with the frame's time; a failing decoder asks for a new decode object, a bad picture for a
// new prime.
void FfmpegLoop::ReportDecodeError(const FfFrame& f, int got, int result) {
    DebugTrace("\n%s...error%s...frameFinsihed:%d, nVideo:%d... ID:%d...CH%02d...size:%d, voptype:%d\t",
               m_f.word, m_single ? "S" : "M", got, result, m_slot, m_channel + 1, int(f.dataLength), f.kind);
    if (f.frameTime >= kRecorderZoneSeconds) {
        const std::time_t t = std::time_t(f.frameTime) - kRecorderZoneSeconds;
        std::tm tm{};
        localtime_r(&t, &tm);
        DebugTrace("%d-%d-%d %d:%d:%d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                   tm.tm_sec);
    } else {
        DebugTrace("\n");
    }
    if (result < 0) {
        const WPARAM w = WPARAM((m_channel & 0xFFFF) | (m_slot << 16));
        if (m_host) m_host->PostRestartVideoThread(w, m_single ? 1 : m_sourceKind);
        m_v.m_bDiscard.store(1);
    } else {
        m_primed = false;
    }
}

// The picture into the tile's buffer, planar at the stride or scaled to BGR24, then deinterlaced by the
// family's rule. Under the picture lock.
bool FfmpegLoop::Convert(const FfFrame& f, BYTE* buffer) {
    const AVFrame* pic = m_st.frame;
    const int width = f.width, height = f.height;
    const bool rgb = !m_yuv;
    if (!rgb) {
        const int ySize = m_stride * height, half = m_stride / 2;
        CopyPlaneRows(buffer, m_stride, pic->data[0], pic->linesize[0], width, height);
        CopyPlaneRows(buffer + ySize, half, pic->data[1], pic->linesize[1], width / 2, height / 2);
        CopyPlaneRows(buffer + ySize + ySize / 4, half, pic->data[2], pic->linesize[2], width / 2,
                      height / 2);
    } else {
        // No scaler for this size: the picture cannot be shown, and the next key frame primes anew.
        if (!m_st.scaler) {
            DebugTrace("%s... no scaler\n", m_f.word);
            m_primed = false;
            return Skip();
        }
        // Scaled straight into the tile's buffer (its size is checked above): a picture scaled into the
        // RGB buffer first would only be copied over.
        m_st.ff.avpicture_fill(m_st.rgbFrame, buffer, kFfPixBgr24, width, height);
        m_st.ff.sws_scale(m_st.scaler, pic->data, pic->linesize, 0, height, m_st.rgbFrame->data,
                          m_st.rgbFrame->linesize);
        m_scr->StoreRgbPicture(m_tile, width, height, m_st.scratch.get());
    }
    if (!Interlaced(height)) return true;
    const int setting = m_host ? m_host->DeinterlaceSetting() : 0;
    if (!DeinterlaceOn(m_single ? m_f.single : m_f.multi, setting, rgb, m_func2B2AtStart)) return true;
    if (m_single)
        m_ss->Deinterlace(m_slot, m_channel, m_stride, height, rgb, 1);
    else
        m_ms->Deinterlace(m_channel, m_stride, height, rgb, 0);
    return true;
}

// The tile's title: live the connection's camera name or the recorder's title, remote play the
// camera name or the frame's, local play the local name or the frame's.
void FfmpegLoop::Title(const FfFrame& f, char* title) {
    const VideoChannelInfo& ci = f.ci;
    if (m_live) {
        if (f.haveConn && ci.cameraName[0])
            std::snprintf(title, kTextSize, "%s", ci.cameraName);
        else if (f.haveConn)
            std::snprintf(title, kTextSize, "%.32s", ci.recorderTitle);
    } else if (m_sourceKind == 2) {
        std::snprintf(title, kTextSize, "%s", f.haveConn && ci.cameraName[0] ? ci.cameraName : f.frameName);
    } else {
        char local[kTextSize] = {};
        if (m_host && m_host->LocalCameraName(m_channel, local) && local[0])
            std::snprintf(title, kTextSize, "%s", local);
        else
            std::snprintf(title, kTextSize, "%s", f.frameName);
    }
}

void FfmpegLoop::Texts(const FfFrame& f) {
    bool titleChanged = false;
    const SIZE tileSize = m_scr->GetTileSize(m_tile);
    if (tileSize.cx != m_lastTileWidth) {
        m_lastTileWidth = tileSize.cx;
        titleChanged = true;
    }
    int osdMode = 0;
    m_scr->GetOsdMode(&osdMode);
    char title[kTextSize] = {};
    Title(f, title);
    if (titleChanged || std::strcmp(title, m_lastTitle) != 0) {
        std::memcpy(m_lastTitle, title, sizeof title);
        std::memcpy(m_fittedTitle, title, sizeof title);
        m_scr->SetTileTitle(m_tile, m_lastTileWidth, m_fittedTitle);
    }
    char nameText[kTextSize] = {};
    FfmpegNameText(m_f.family, osdMode, m_fittedTitle, f.width, f.height, nameText, sizeof nameText);
    char rateText[kTextSize] = {};
    FfmpegRateText(m_live ? 1 : m_sourceKind, m_scr->GetTileFps(m_tile), rateText, sizeof rateText);
    m_scr->CountTileFrame(m_tile);
    const int nameLength = int(std::strlen(nameText)), rateLength = int(std::strlen(rateText));
    m_scr->SetTileOsdText(m_tile, nameText, rateText, nameLength, rateLength, kNameColour, kRateColour);
    if (!m_single) {
        m_ms->SetPlayIconPos(m_channel, rateLength * m_charWidth + 5, 0);
        m_ms->SetWatermarkIconPos(m_channel, rateLength * m_charWidth + 80, 0);
    }
    const int kind = m_single ? 1 : m_sourceKind;
    if (f.severalAudio)
        m_v.PlaceTileAudioIconAlt(kind, m_tile, rateText, m_charWidth);
    else
        m_v.PlaceTileAudioIcon(kind, m_tile, rateText, m_charWidth);
}

void FfmpegLoop::Draw(const FfFrame& f) {
    TileLock tl(m_scr, m_tile);
    if (m_single) {
        m_ss->SetTileInfo(m_tile, m_stride, f.height, f.frameTime, m_f.family, int(m_frameBuf));
    } else {
        m_ms->SetChannelPicture(m_channel, m_stride, f.height);
        m_ms->MarkChannelFrame(m_channel);
        m_ms->MarkChannelVideo(m_channel);
    }
    m_scr->DrawTile(m_tile);
    if (m_single) m_v.FeedDualMonitor(1, m_tile, f.width, f.height, m_yuv, m_f.family);
}

void FfmpegLoop::End() {
    if (m_single) m_v.FeedDualMonitor(2, m_tile, 304, 240, 0, MF_UNKNOWN);
    m_st.Free();
    m_st.scratch.reset();
    if (m_tile >= 0)
        if (ITileScreen* s = Screen()) s->SetTileAudioIcon(m_tile, kTileIconNone, 0, 0);
    m_st.headers.reset();
}

}  // namespace

int CVideoThread::RunFfmpegLoop(int familyNumber, bool single) {
    const FfFamily& F = *FamilyRow(familyNumber);
    const int slot = m_nSlot, channel = m_nChannel, screen = m_nScreenIdx;
    if (single)
        DebugTrace("%s()...Start...ID:%d, idx:%d...\n", F.singleName, slot, channel + 1);
    else
        DebugTrace("%s()...Start...ID:%d, m_nScreenIdx:%d, idx:%d...\n", F.multiName, slot, screen,
                   channel + 1);
    FfmpegLoop loop(*this, m_pMain, F, single, slot, channel, screen);
    if (!loop.Open()) {
        m_bStop.store(1);
        m_nThreadID.store(0);
        return 0;
    }
    loop.Start();
    RunDecodeSteps(*this, loop);
    loop.End();
    m_bStop.store(1);
    if (single)
        DebugTrace("%s()...End...ID:%d, CH:%02d...\n", F.singleName, slot, channel + 1);
    else
        DebugTrace("%s()...End...ID:%d, m_nScreenIdx:%d, idx:%d...\n", F.multiName, slot, screen,
                   channel + 1);
    m_nThreadID.store(0);
    return 0;
}
