// The FFmpeg decode loops: one per family and view, all one algorithm. A loop opens its decoder under
// the main window's open lock, takes the oldest of at least two queued frames, primes the decoder at a
// key frame after every change of stream, size or group (with parameter sets of its own for the
// families that send bare slices or VOPs), decodes one packet into one picture, copies it into the
// tile's buffer as planar YUV at the width + 32 stride or as bottom-up BGR24, writes the tile's texts
// and draws it. A decoding error asks the main window for a new decode object.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>

#include "media/FfmpegLoops.h"
#include "media/LoopText.h"

#include "media/FfmpegBinding.h"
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

struct FfFamily {
    int family;        // the loop's family number, as the tiles record it
    const char* word;  // in the traces
    const char* singleName;
    const char* multiName;
    int codec;
    FrameItemLayout layout;
    DataLength length;
    int keyKind, predA, predB;
    bool paramSets;  // SPS and PPS of the header writer ahead of the key frame
    bool vol;        // the MPEG-4 VOL template ahead of the key frame
    Deint single, multi;
    SizeClass sizeClass;
    bool backwardMarks;  // Single: frames marked backward and decode-only are not drawn
};

constexpr FfFamily kFamilies[] = {
    {MF_K7000, "K7000", "VT_K7000_FFMpeg_Single", "VT_K7000_FFMpeg_Multi", kFfCodecMpeg4,
     FrameItemLayout::kMain, DataLength::kSize20Plus1, 0, 1, 2, false, true, Deint::kAlways,
     Deint::kIfSetting, SizeClass::kNone, false},
    {MF_P6000, "P6000", "VT_P6000_FFMpeg_Single", "VT_P6000_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kP6000, DataLength::kInfo, 1, 0, 2, false, false, Deint::kRgbIfSettingNoFunc2B2,
     Deint::kRgbIfSetting, SizeClass::kNone, false},
    {MF_M7000, "M7000", "VT_M7000_FFMpeg_Single", "VT_M7000_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kMain, DataLength::kSize20, 0, 1, 2, true, false, Deint::kAlways, Deint::kIfSetting,
     SizeClass::kNone, false},
    {MF_S7000, "S7000/N2150", "VT_S7000_N2150_FFMpeg_Single", "VT_S7000_N2150_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kS7000, DataLength::kPrefix, 0, 1, 2, true, false, Deint::kAlways, Deint::kIfSetting,
     SizeClass::kNone, true},
    {MF_VX3020, "VX3020", "VT_VX3020_FFMpeg_Single", "VT_VX3020_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kS7000, DataLength::kPrefix, 0, 1, 2, false, false, Deint::kNone, Deint::kIfSetting,
     SizeClass::kHd, true},
    {MF_VX3020N, "VX3020N", "VT_VX3020N_FFMpeg_Single", "VT_VX3020N_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kMain, DataLength::kSize20, 0, 1, 2, false, false, Deint::kNone, Deint::kIfSetting,
     SizeClass::kHd, false},
    {MF_TW7000, "TW7000", "VT_TW7000_FFMpeg_Single", "VT_TW7000_FFMpeg_Multi", kFfCodecH264,
     FrameItemLayout::kMain, DataLength::kSize20, 0, 1, 2, false, false, Deint::kNone, Deint::kNone,
     SizeClass::k960H, false},
};

const FfFamily* FamilyRow(int family) {
    if (family == MF_N2150) family = MF_S7000;
    for (const FfFamily& f : kFamilies)
        if (f.family == family) return &f;
    return nullptr;
}

// The VOL header the K7000 loops put ahead of a key frame's bare VOP; bytes 23-27 get the size.
constexpr BYTE kMpeg4VolTemplate[30] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x02, 0x48,
                                        0x0D, 0xC0, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x80,
                                        0x00, 0x97, 0x53, 0x0A, 0x2C, 0x08, 0x3C, 0x28, 0x8C, 0x1F};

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

// Copies `rows` lines of `bytes` from a plane with its own line size into a packed stride.
void CopyPlane(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int bytes, int rows) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + std::size_t(y) * dstStride, src + std::size_t(y) * srcStride, bytes);
}

// What the loop keeps from start to end.
struct LoopState {
    FfmpegEntryPoints ff;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* rgbFrame = nullptr;
    SwsContext* scaler = nullptr;
    std::unique_ptr<BYTE[]> scratch;
    std::unique_ptr<CH264HeaderWriter> headers;

    void Free() {
        if (frame) ff.av_free_frame(frame);
        if (rgbFrame) ff.av_free_frame(rgbFrame);
        if (context) {
            ff.avcodec_close(context);
            ff.av_free_context(context);
        }
        if (scaler) ff.sws_freeContext(scaler);
        frame = rgbFrame = nullptr;
        context = nullptr;
        scaler = nullptr;
    }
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

int CVideoThread::RunFfmpegLoop(int familyNumber, bool single) {
    const FfFamily& F = *FamilyRow(familyNumber);
    IVideoThreadHost* host = m_pMain;
    const int slot = m_nSlot, channel = m_nChannel, screen = m_nScreenIdx;
    if (single)
        DebugTrace("%s()...Start...ID:%d, idx:%d...\n", F.singleName, slot, channel + 1);
    else
        DebugTrace("%s()...Start...ID:%d, m_nScreenIdx:%d, idx:%d...\n", F.multiName, slot, screen,
                   channel + 1);

    // Opening, under the one lock all decode threads share for it.
    LoopState st;
    bool opened = false;
    {
        CCsGuard lock(host ? host->FFmpegOpenLock() : nullptr);
        const CFfmpegBinding* binding = host ? host->Ffmpeg() : nullptr;
        const AVCodec* codec = nullptr;
        if (!binding || !binding->Get(&st.ff)) {
            DebugTrace("avcodec_find_decoder... error\n");
        } else if (st.ff.avcodec_register_all(), !(codec = st.ff.avcodec_find_decoder(F.codec))) {
            DebugTrace("avcodec_find_decoder... error\n");
        } else if (!(st.frame = st.ff.avcodec_alloc_frame()) ||
                   !(st.rgbFrame = st.ff.avcodec_alloc_frame())) {
            DebugTrace("avcFrm... error\n");
        } else if (!(st.context = st.ff.avcodec_alloc_context())) {
            DebugTrace("avcodec_alloc_context... error\n");
        } else if (st.ff.avcodec_open(st.context, codec) < 0) {
            DebugTrace("avcodec_open... error\n");
        } else {
            opened = true;
        }
    }
    const std::size_t frameBuf = m_nFrameBufferSize;
    if (opened && (!m_pAssemblyBuf || !m_pRgbBuf)) opened = false;
    if (opened) {
        st.scratch.reset(new (std::nothrow) BYTE[frameBuf]);
        if (F.paramSets) st.headers.reset(new (std::nothrow) CH264HeaderWriter);
        opened = st.scratch && (!F.paramSets || st.headers);
    }
    if (!opened) {
        if (st.ff.av_free_frame) st.Free();
        m_bStop.store(1);
        m_nThreadID.store(0);
        return 0;
    }

    // Start state.
    bool primed = false;
    DWORD lastSeq = 0;
    m_bDiscard.store(0);
    m_bWaitKey = 0;
    int curW = F.vol ? 304 : 352, curH = 240;
    int tile = -1;
    int lastTileWidth = 0;
    char lastTitle[kTextSize] = {};
    char fittedTitle[kTextSize] = {};  // lastTitle as the tile shows it
    BYTE bYuv = 1;
    int stride = curW;
    int charWidth = 0;
    int sourceKind = 1;
    int group = 0;
    bool func2B2AtStart = false;
    if (F.vol) {
        std::memcpy(m_ParamSets, kMpeg4VolTemplate, sizeof kMpeg4VolTemplate);
        m_nParamSetsLen = sizeof kMpeg4VolTemplate;
    }
    {
        ITileScreen* s = single ? static_cast<ITileScreen*>(host ? host->SingleTiles() : nullptr)
                                : static_cast<ITileScreen*>(host ? host->MultiTiles(screen) : nullptr);
        if (s) {
            int points = 0, weight = 0;
            char face[32] = {};
            s->GetOsdFont(&points, &weight, face);
            charWidth = static_cast<int>(points * 0.85);
            s->SetChannelFull(0);
        }
        if (single) {
            if (ISingleTiles* ss = host ? host->SingleTiles() : nullptr) group = ss->CurrentGroup();
        } else {
            sourceKind = host ? host->ScreenSource(screen) : 0;
            if (IMultiTiles* ms = host ? host->MultiTiles(screen) : nullptr) ms->SetStreamFamily(F.family);
        }
        VideoChannelInfo ci;
        if (host && host->VideoChannel(slot, channel, screen, &ci)) func2B2AtStart = ci.func2B2;
    }
    const bool live = single || sourceKind == 1;
    auto dropItem = [this](FrameBlockPtr& item) {
        CCsGuard lock(m_csQueue);
        item.reset();
        ++m_nFramesDropped;
    };
    auto next = [this] { m_hFrameEvent->ResetEvent(); };

    while (!m_bStop.load()) {
        int count = 0;
        FrameBlockPtr item;
        {
            CCsGuard lock(m_csQueue);
            count = m_pQueue ? m_pQueue->GetCount() : 0;
            // One frame always stays queued; a short queue clears the event under the lock, so a frame
            // queued after the count still wakes the wait.
            if (count < 4)
                m_hFrameEvent->ResetEvent();
            else
                item = m_pQueue->TakeOldest();
        }
        if (count < 4) {
            WaitForFrame();
            continue;
        }
        if (!item) {
            next();
            continue;
        }
        if (m_bDiscard.load()) {
            dropItem(item);
            continue;
        }
        FrameItemView view;
        if (!ReadFrameItem(F.layout, *item, &view)) {
            dropItem(item);
            next();
            continue;
        }
        const FrameInfo& info = view.parts.info;
        const FramePrefix& prefix = view.parts.prefix;
        const int width = info.width, height = info.height;
        const int kind = info.frameKind;
        const DWORD seq = F.layout == FrameItemLayout::kS7000 ? prefix.liveSeq : info.liveSeq;
        std::size_t dataLength = 0;
        switch (F.length) {
            case DataLength::kSize20:
                dataLength = info.size20;
                break;
            case DataLength::kPrefix:
                dataLength = prefix.dataLength;
                break;
            case DataLength::kInfo:
                dataLength = info.dataLength;
                break;
            case DataLength::kSize20Plus1:
                dataLength = std::size_t(info.size20) + 1;
                break;
        }
        // The K7000 packet's extra byte is the block's zero byte behind the data.
        const std::size_t available = view.size + (F.length == DataLength::kSize20Plus1 ? 1 : 0);
        char frameName[33] = {};
        std::memcpy(frameName, info.cameraName, 32);
        const bool severalAudio = F.layout == FrameItemLayout::kP6000 && info.severalChannelAudio == 1;

        VideoChannelInfo ci;
        const bool haveConn = host && host->VideoChannel(slot, channel, screen, &ci);
        if (haveConn && ci.covertDrop) {
            dropItem(item);
            primed = false;
            next();
            continue;
        }
        DWORD frameTime = view.parts.header.w[3];
        if (!single) {
            if (sourceKind == 2)
                frameTime = haveConn ? ci.playClockTime : 0;
            else if (sourceKind == 3)
                frameTime = host ? host->FilePlayerTime() : 0;
            if (IMultiTiles* ms = host ? host->MultiTiles(screen) : nullptr)
                ms->SetChannelTime(channel, frameTime);
        }

        if (seq != lastSeq) {
            lastSeq = seq;
            curW = width;
            curH = height;
            primed = false;
        } else if (width != curW || height != curH) {
            curW = width;
            curH = height;
            lastSeq = static_cast<DWORD>(-1);
            primed = false;
        }
        ISingleTiles* ss = single && host ? host->SingleTiles() : nullptr;
        IMultiTiles* ms = !single && host ? host->MultiTiles(screen) : nullptr;
        ITileScreen* scr = single ? static_cast<ITileScreen*>(ss) : static_cast<ITileScreen*>(ms);
        if (ss && ss->CurrentGroup() != group) {
            group = ss->CurrentGroup();
            primed = false;
        }
        // A length past the item or the buffer, or a picture size no buffer is made for: dropped, and
        // decoding resumes at a key frame that fits.
        const std::size_t headBytes = F.paramSets ? 32 : F.vol ? sizeof kMpeg4VolTemplate : 0;
        if (!scr || dataLength > available || dataLength + headBytes > frameBuf ||
            (F.layout == FrameItemLayout::kP6000 && dataLength < std::size_t(kP6000HeaderBytes)) ||
            !IsValidVideoSize(width, height)) {
            dropItem(item);
            m_bWaitKey = 1;
            next();
            continue;
        }

        const BYTE* data = view.data;
        std::size_t packetLength = dataLength;
        try {
            if (!primed) {
                if (kind != F.keyKind) {
                    dropItem(item);
                    m_bWaitKey = 1;
                    next();
                    continue;
                }
                m_bWaitKey = 0;
                BYTE* out = m_pAssemblyBuf.get();
                if (F.paramSets) {
                    st.headers->Build(width, height, m_ParamSets, &m_nParamSetsLen);
                    std::memcpy(out, m_ParamSets, std::size_t(m_nParamSetsLen));
                    std::memcpy(out + m_nParamSetsLen, data, dataLength);
                    packetLength = dataLength + std::size_t(m_nParamSetsLen);
                } else if (F.vol && dataLength > 0 && data[0] == 0) {
                    BYTE* vol = m_ParamSets;
                    vol[23] = BYTE(0x0A + (width >> 12));
                    vol[24] = BYTE((width >> 4) & 0xFF);
                    vol[25] = BYTE(((width & 0x0F) << 4) + 8 + ((height >> 10) & 7));
                    vol[26] = BYTE((height >> 2) & 0xFF);
                    vol[27] = BYTE(((height & 3) << 6) + (Interlaced(height) ? 0x38 : 0x28));
                    std::memcpy(out, vol, sizeof kMpeg4VolTemplate);
                    std::memcpy(out + sizeof kMpeg4VolTemplate, data, dataLength);
                    packetLength = dataLength + sizeof kMpeg4VolTemplate;
                } else {
                    std::memcpy(out, data, dataLength);
                }
                {
                    CCsGuard lock(m_csQueue);
                    item.reset();
                }
                if (single) {
                    ss->AssignTile(slot, channel);
                    tile = ss->FindTile(slot, channel);
                    if (tile < 0) {
                        ++m_nFramesDropped;
                        next();
                        continue;
                    }
                } else {
                    tile = channel;
                }
                primed = true;
                TileLock tl(scr, tile);
                if (single) {
                    ss->SetTileInfo(tile, width, height, frameTime, F.family, int(frameBuf));
                    ss->SetTileBuffer(tile, m_pPicture);
                } else {
                    ms->SetChannelPicture(channel, width, height);
                }
                stride = width;
                scr->GetDrawMode(&bYuv);
                if (bYuv) {
                    stride = width + 32;
                    scr->PrepareYuvSurface(tile, stride, height);
                } else {
                    if (st.scaler) st.ff.sws_freeContext(st.scaler);
                    st.scaler = st.ff.sws_getContext(width, height, kFfPixYuv420p, width, height, kFfPixBgr24,
                                                     kFfSwsBicubic);
                }
                if (single) FeedDualMonitor(0, tile, width, height, bYuv, F.family);
                scr->ClearTileBuffer(tile, frameBuf);
            } else {
                std::memcpy(m_pAssemblyBuf.get(), data, dataLength);
                CCsGuard lock(m_csQueue);
                item.reset();
            }

            // Queue pressure and frame kinds.
            if (count > 30) m_bWaitKey = 1;
            if (kind == F.keyKind) {
                m_bWaitKey = 0;
            } else if (kind != F.predA && kind != F.predB) {
                ++m_nFramesDropped;
                next();
                continue;
            }
            if (m_bWaitKey) {
                ++m_nFramesDropped;
                next();
                continue;
            }
            // The K7000 stream's 480/576-line pictures come interlaced, flagged as such.
            if (F.vol && Interlaced(height) && info.frameFlag == 0) {
                primed = false;
                m_bWaitKey = 1;
                ++m_nFramesDropped;
                next();
                continue;
            }
            if (single) {
                ss->AssignTile(slot, channel);
                tile = ss->FindTile(slot, channel);
                if (tile < 0) {
                    m_bWaitKey = 1;
                    ++m_nFramesDropped;
                    next();
                    continue;
                }
                ss->SetTileFamily(group, tile, F.family);
            }
            BYTE* buffer = scr->GetTileBuffer(tile);
            const BYTE* packet = m_pAssemblyBuf.get();
            if (F.layout == FrameItemLayout::kP6000) {
                packet += kP6000HeaderBytes;
                packetLength -= kP6000HeaderBytes;
            }
            const bool rgb = !bYuv;
            {
                CCsGuard picture(m_csPicture);
                int got = 0;
                const int result =
                    st.ff.avcodec_decode_video2(st.context, st.frame, &got, packet, int(packetLength));
                // A picture of another size than the header says would not fit the tile's layout.
                const bool fits = got && st.frame->width == width && st.frame->height == height &&
                                  (rgb || st.frame->format == kFfPixYuv420p);
                if (!got || result != int(packetLength) || !fits || !buffer ||
                    std::size_t(stride) * height * (rgb ? 3 : 1) +
                            (rgb ? 0 : std::size_t(stride) * height / 2) >
                        m_hPictureMap.Size()) {
                    DebugTrace(
                        "\n%s...error%s...frameFinsihed:%d, nVideo:%d... ID:%d...CH%02d...size:%d, "
                        "voptype:%d\t",
                        F.word, single ? "S" : "M", got, result, slot, channel + 1, int(dataLength), kind);
                    if (frameTime >= 32400) {
                        const std::time_t t = std::time_t(frameTime) - 32400;
                        std::tm tm{};
                        localtime_r(&t, &tm);
                        DebugTrace("%d-%d-%d %d:%d:%d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                   tm.tm_hour, tm.tm_min, tm.tm_sec);
                    } else {
                        DebugTrace("\n");
                    }
                    if (result < 0) {
                        const WPARAM w = WPARAM((channel & 0xFFFF) | (slot << 16));
                        if (host) host->PostRestartVideoThread(w, single ? 1 : sourceKind);
                        m_bDiscard.store(1);
                    } else {
                        primed = false;
                    }
                    ++m_nFramesDropped;
                    next();
                    continue;
                }
                const int ySize = stride * height;
                if (!rgb) {
                    const int half = stride / 2;
                    CopyPlane(buffer, stride, st.frame->data[0], st.frame->linesize[0], width, height);
                    CopyPlane(buffer + ySize, half, st.frame->data[1], st.frame->linesize[1], width / 2,
                              height / 2);
                    CopyPlane(buffer + ySize + ySize / 4, half, st.frame->data[2], st.frame->linesize[2],
                              width / 2, height / 2);
                } else {
                    if (!st.scaler) throw std::bad_alloc();
                    // Scaled straight into the tile's buffer (its size is checked above): a picture
                    // scaled into the RGB buffer first would only be copied over.
                    st.ff.avpicture_fill(st.rgbFrame, buffer, kFfPixBgr24, width, height);
                    st.ff.sws_scale(st.scaler, st.frame->data, st.frame->linesize, 0, height,
                                    st.rgbFrame->data, st.rgbFrame->linesize);
                    scr->StoreRgbPicture(tile, width, height, st.scratch.get());
                }
                if (Interlaced(height)) {
                    const int setting = host ? host->DeinterlaceSetting() : 0;
                    const Deint rule = single ? F.single : F.multi;
                    bool on = false;
                    switch (rule) {
                        case Deint::kNone:
                            break;
                        case Deint::kAlways:
                            on = true;
                            break;
                        case Deint::kIfSetting:
                            on = setting == 0;
                            break;
                        case Deint::kRgbIfSetting:
                            on = rgb && setting == 0;
                            break;
                        case Deint::kRgbIfSettingNoFunc2B2:
                            on = rgb && setting == 0 && !func2B2AtStart;
                            break;
                    }
                    const int method = single ? 1 : 0;
                    if (on) {
                        if (single)
                            ss->Deinterlace(slot, channel, stride, height, rgb, method);
                        else
                            ms->Deinterlace(channel, stride, height, rgb, method);
                    }
                }
            }
            if (single && F.backwardMarks && prefix.backwardPlay == 1 && prefix.decodeOnly == 1) {
                next();
                continue;
            }

            // On-screen texts.
            bool titleChanged = false;
            const SIZE tileSize = scr->GetTileSize(tile);
            if (tileSize.cx != lastTileWidth) {
                lastTileWidth = tileSize.cx;
                titleChanged = true;
            }
            int osdMode = 0;
            scr->GetOsdMode(&osdMode);
            char title[kTextSize] = {};
            if (live) {
                if (haveConn && ci.cameraName[0])
                    std::snprintf(title, sizeof title, "%s", ci.cameraName);
                else if (haveConn)
                    std::snprintf(title, sizeof title, "%.32s", ci.recorderTitle);
            } else if (sourceKind == 2) {
                std::snprintf(title, sizeof title, "%s",
                              haveConn && ci.cameraName[0] ? ci.cameraName : frameName);
            } else {
                char local[kTextSize] = {};
                if (host && host->LocalCameraName(channel, local) && local[0])
                    std::snprintf(title, sizeof title, "%s", local);
                else
                    std::snprintf(title, sizeof title, "%s", frameName);
            }
            if (titleChanged || std::strcmp(title, lastTitle) != 0) {
                std::memcpy(lastTitle, title, sizeof title);
                std::memcpy(fittedTitle, title, sizeof title);
                scr->SetTileTitle(tile, lastTileWidth, fittedTitle);
            }
            char nameText[kTextSize] = {};
            FfmpegNameText(F.family, osdMode, fittedTitle, width, height, nameText, sizeof nameText);
            char rateText[kTextSize] = {};
            FfmpegRateText(live ? 1 : sourceKind, scr->GetTileFps(tile), rateText, sizeof rateText);
            scr->CountTileFrame(tile);
            const int nameLength = int(std::strlen(nameText)), rateLength = int(std::strlen(rateText));
            scr->SetTileOsdText(tile, nameText, rateText, nameLength, rateLength, kNameColour, kRateColour);
            if (!single) {
                ms->SetPlayIconPos(channel, rateLength * charWidth + 5, 0);
                ms->SetWatermarkIconPos(channel, rateLength * charWidth + 80, 0);
            }
            if (severalAudio)
                PlaceTileAudioIconAlt(single ? 1 : sourceKind, tile, rateText, charWidth);
            else
                PlaceTileAudioIcon(single ? 1 : sourceKind, tile, rateText, charWidth);

            // Draw.
            {
                TileLock tl(scr, tile);
                if (single) {
                    ss->SetTileInfo(tile, stride, height, frameTime, F.family, int(frameBuf));
                } else {
                    ms->SetChannelPicture(channel, stride, height);
                    ms->MarkChannelFrame(channel);
                    ms->MarkChannelVideo(channel);
                }
                scr->DrawTile(tile);
                if (single) FeedDualMonitor(1, tile, width, height, bYuv, F.family);
            }
            ++m_nFramesShown;
        } catch (const std::exception& e) {
            // One frame's fault: its locks are released by their guards, the next frame is taken.
            DebugTrace("%s... fault: %s\n", F.word, e.what());
            if (item) dropItem(item);
        } catch (...) {
            DebugTrace("%s... fault\n", F.word);
            if (item) dropItem(item);
        }
        next();
    }

    // End.
    if (single) FeedDualMonitor(2, tile, 304, 240, 0, 0);
    st.Free();
    st.scratch.reset();
    if (tile >= 0) {
        ITileScreen* s = single ? static_cast<ITileScreen*>(host ? host->SingleTiles() : nullptr)
                                : static_cast<ITileScreen*>(host ? host->MultiTiles(screen) : nullptr);
        if (s) s->SetTileAudioIcon(tile, kTileIconNone, 0, 0);
    }
    st.headers.reset();
    m_bStop.store(1);
    if (single)
        DebugTrace("%s()...End...ID:%d, CH:%02d...\n", F.singleName, slot, channel + 1);
    else
        DebugTrace("%s()...End...ID:%d, m_nScreenIdx:%d, idx:%d...\n", F.multiName, slot, screen,
                   channel + 1);
    m_nThreadID.store(0);
    return 0;
}
