// The P7000 family's decode loops over the H264_P7 library: two decoder instances, one per field of a
// full-height picture, writing into the same picture of the tile's buffer.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "media/DecodeLoopSources.h"
#include "media/LoopText.h"
#include "media/IvnetDecoder.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "platform/base/DebugTrace.h"
#include "records/FrameQueueItem.h"
#include "records/StreamHeaders.h"

namespace {

constexpr std::size_t kInputBufferSize = 6371328;
constexpr std::size_t kConversionBufferSize = 6371328;
constexpr std::size_t kTileClearBytes = 1299456;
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

// The decoders' picture into the tile's buffer: one or two fields, then in RGB the conversion and the
// rows stored bottom-up. Held under the ivnet lock by the caller.
void DecodePicture(CIvnetH264Decoder* const decoders[2], const P7000Item& f, const BYTE* input, BYTE* output,
                   std::size_t capacity, bool rgb, BYTE* conversion) {
    const int cap = static_cast<int>(capacity);
    // The first field's size comes from the recorder: never past the frame.
    const DWORD first = f.dataSize <= f.length ? f.dataSize : f.length;
    if (f.resolution == 2) {
        decoders[0]->Decode(input, static_cast<int>(first), output, cap, f.width, f.height, 1);
        if (f.dataSize <= f.length && f.length <= kInputBufferSize)
            decoders[1]->Decode(input + f.dataSize, static_cast<int>(f.length - f.dataSize), output, cap,
                                f.width, f.height, 2);
    } else {
        decoders[0]->Decode(input, static_cast<int>(first), output, cap, f.width, f.height, 0);
    }
    if (rgb) {
        decoders[0]->ConvertYV12ToRGB24(output, conversion, f.width, f.height);
        const std::size_t row = static_cast<std::size_t>(f.width) * 3;
        for (int i = 0; i < f.height; ++i)
            std::memcpy(output + row * i, conversion + row * (f.height - 1 - i), row);
    }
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
    ITileScreen* screen = single ? static_cast<ITileScreen*>(singleScreen) : multiScreen;
    if (!screen || !sources) return RunWithoutDecoder();
    CCriticalSection* ivnetLock = sources->IvnetLock();

    std::unique_ptr<BYTE[]> conversion(new BYTE[kConversionBufferSize]);
    std::unique_ptr<BYTE[]> input(new BYTE[kInputBufferSize]());
    m_pIvnet[0] = new CIvnetH264Decoder;
    m_pIvnet[1] = new CIvnetH264Decoder;
    BYTE startYuv = 1;
    screen->GetDrawMode(&startYuv);
    const BOOL rgbFlag = startYuv ? FALSE : TRUE;
    const int charWidth = OsdCharWidth(*screen);
    const int sourceKind = single ? 1 : m_pMain->ScreenSource(m_nScreenIdx);
    m_bWaitKey = 0;
    m_bDiscard.store(0);
    m_nBacklog = 0;
    screen->SetChannelFull(0);
    if (multiScreen) multiScreen->SetStreamFamily(2);
    int group = singleScreen ? singleScreen->CurrentGroup() : 0;
    bool primed = false;
    long long lastSequence = 0;
    int lastWidth = 352, lastHeight = 240;
    BYTE drawYuv = 1;
    int tile = -1, lastTileWidth = 0;
    std::string lastTitle;
    char title[260] = {};
    // The picture must fit the tile's buffer in either form, whatever size the recorder names.
    const std::size_t capacity = PictureBytes();

    while (!m_bStop.load()) {
        FrameBlockPtr item = TakeFrame();
        if (!item) continue;
        const int backlog = QueueCount() + 1;
        P7000Item f;
        const bool ok = ReadP7000Item(*item, &f);
        auto dropItem = [&] {
            CCsGuard lock(m_csQueue);
            item.reset();
            ++m_nFramesDropped;
        };
        if (!ok) {
            dropItem();
            continue;
        }
        const int ch = f.channel;
        VideoChannelInfo info;
        const bool hasConnection = m_nSlot >= 0 && m_pMain->VideoChannel(m_nSlot, ch, m_nScreenIdx, &info);
        LoopConnectionState conn;
        if (hasConnection) sources->LoopConnection(m_nSlot, ch, &conn);
        if (hasConnection && info.covertDrop) {
            dropItem();
            primed = false;
            continue;
        }
        if (single && hasConnection && conn.covertMarked) {
            dropItem();
            DebugTrace("P7000 Error...Videoloss Conflict...%d\n", ch);
            continue;
        }
        if (multiScreen) {
            DWORD time = 0;
            if (sourceKind == 1)
                time = f.time;
            else if (sourceKind == 2)
                time = hasConnection ? info.playClockTime : 0;
            else if (sourceKind == 3)
                time = m_pMain->FilePlayerTime();
            multiScreen->SetChannelTime(ch, time);
        }
        if (static_cast<long long>(f.sequence) != lastSequence) {
            lastSequence = f.sequence;
            lastWidth = f.width;
            lastHeight = f.height;
            primed = false;
        } else if (f.width != lastWidth || f.height != lastHeight) {
            lastWidth = f.width;
            lastHeight = f.height;
            lastSequence = -1;
            primed = false;
            CCsGuard lock(ivnetLock);
            for (CIvnetH264Decoder* d : m_pIvnet) {
                d->Open(f.width, f.height);
                d->Reopen();
            }
        }
        if (singleScreen && singleScreen->CurrentGroup() != group) {
            group = singleScreen->CurrentGroup();
            primed = false;
        }
        if (!primed) {
            if (!f.key) {
                dropItem();
                m_bWaitKey = 1;
                continue;
            }
            std::memcpy(input.get(), f.data, f.length);
            m_bWaitKey = 0;
            {
                CCsGuard lock(m_csQueue);
                item.reset();
            }
            if (singleScreen) {
                singleScreen->AssignTile(m_nSlot, ch);
                tile = singleScreen->FindTile(m_nSlot, ch);
                if (tile == -1) {
                    ++m_nFramesDropped;
                    continue;
                }
            } else {
                tile = ch;
            }
            primed = true;
            screen->LockTile(tile);
            if (singleScreen) {
                singleScreen->SetTileInfo(tile, f.width, f.height, f.time, 2,
                                          static_cast<int>(kTileClearBytes));
                singleScreen->SetTileBuffer(tile, m_pPicture);
            } else {
                multiScreen->SetChannelPicture(ch, f.width, f.height);
            }
            screen->GetDrawMode(&drawYuv);
            if (drawYuv) screen->PrepareYuvSurface(tile, f.width, f.height);
            if (singleScreen) FeedDualMonitor(0, tile, f.width, f.height, drawYuv, 2);
            screen->ClearTileBuffer(tile, kTileClearBytes);
            screen->UnlockTile(tile);
        } else {
            std::memcpy(input.get(), f.data, f.length);
            CCsGuard lock(m_csQueue);
            item.reset();
        }
        if (backlog > kBacklogLimit) m_bWaitKey = 1;
        if (f.key) {
            m_bWaitKey = 0;
        } else if (m_bWaitKey) {
            ++m_nFramesDropped;
            continue;
        }
        const std::size_t pictureBytes = static_cast<std::size_t>(f.width) * f.height * (drawYuv ? 3 : 6) / 2;
        if (!IsValidVideoSize(f.width, f.height) || pictureBytes > capacity) {
            if (singleScreen) m_bWaitKey = 1;
            ++m_nFramesDropped;
            continue;
        }
        if (singleScreen) {
            singleScreen->AssignTile(m_nSlot, ch);
            tile = singleScreen->FindTile(m_nSlot, ch);
            if (tile == -1) {
                m_bWaitKey = 1;
                ++m_nFramesDropped;
                continue;
            }
            singleScreen->SetTileFamily(group, tile, 2);
        } else {
            tile = ch;
        }
        BYTE* output = screen->GetTileBuffer(tile);
        if (!output) {
            ++m_nFramesDropped;
            continue;
        }
        try {
            CCsGuard lock(ivnetLock);
            DecodePicture(m_pIvnet, f, input.get(), output, capacity, !drawYuv, conversion.get());
        } catch (...) {
            ++m_nFramesDropped;
            continue;
        }
        if (f.resolution == 2 && m_pMain->DeinterlaceSetting() == 0) {
            if (singleScreen)
                singleScreen->Deinterlace(m_nSlot, ch, f.width, f.height, rgbFlag, 1);
            else
                multiScreen->Deinterlace(ch, f.width, f.height, rgbFlag, 1);
        }
        if (f.backward == 1 && f.decodeOnly == 1) {
            ++m_nFramesDropped;  // decoded, not shown
            continue;
        }

        SIZE tileSize = screen->GetTileSize(tile);
        bool titleChanged = false;
        if (tileSize.cx != lastTileWidth) {
            lastTileWidth = tileSize.cx;
            titleChanged = true;
        }
        int osdMode = 0;
        screen->GetOsdMode(&osdMode);
        // The title's source: the connection's camera name or the recorder's title; in playback the
        // frame's own camera name stands in for an empty one.
        std::string source;
        bool fromFrame = false;
        if (sourceKind == 3) {
            char local[260] = {};
            if (m_pMain->LocalCameraName(ch, local))
                source = local;
            else
                source = f.cameraName, fromFrame = true;
        } else if (hasConnection && info.cameraName[0]) {
            source = info.cameraName;
        } else if (sourceKind == 2) {
            source = f.cameraName, fromFrame = true;
        } else if (hasConnection) {
            source.assign(info.recorderTitle, strnlen(info.recorderTitle, sizeof info.recorderTitle));
        }
        if (source != lastTitle || titleChanged) {
            lastTitle = source;
            std::memset(title, 0, sizeof title);
            std::snprintf(title, sizeof title, "%s", source.c_str());
            if (fromFrame) tileSize = screen->GetTileSize(tile);
            screen->SetTileTitle(tile, fromFrame ? tileSize.cx : lastTileWidth, title);
        }
        char name[300], rate[32];
        if (osdMode == 0)
            std::snprintf(name, sizeof name, "%s %dx%d", title, DisplayWidth(f.width), f.height);
        else if (osdMode == 1)
            std::snprintf(name, sizeof name, "%s", title);
        else
            name[0] = 0;
        const int fps = screen->GetTileFps(tile);
        const char* rateForm = sourceKind == 1   ? "LIVE  %02d"
                               : sourceKind == 2 ? "R-PLAY  %02d"
                               : sourceKind == 3 ? "L-PLAY  %02d"
                                                 : nullptr;
        if (rateForm)
            std::snprintf(rate, sizeof rate, rateForm, fps);
        else
            rate[0] = name[0] = 0;
        screen->CountTileFrame(tile);
        const int nameLength = static_cast<int>(std::strlen(name)),
                  rateLength = static_cast<int>(std::strlen(rate));
        screen->SetTileOsdText(tile, name, rate, nameLength, rateLength, kNameColour, kRateColour);
        if (multiScreen) {
            multiScreen->SetPlayIconPos(ch, rateLength * charWidth + 5, FALSE);
            multiScreen->SetWatermarkIconPos(ch, rateLength * charWidth + 80, FALSE);
        }
        PlaceTileAudioIcon(sourceKind, tile, rate, charWidth);

        screen->LockTile(tile);
        if (singleScreen) {
            singleScreen->SetTileInfo(tile, f.width, f.height, f.time, 2, static_cast<int>(kTileClearBytes));
            screen->DrawTile(tile);
            FeedDualMonitor(1, tile, f.width, f.height, drawYuv, 2);
        } else {
            multiScreen->SetChannelPicture(ch, f.width, f.height);
            multiScreen->MarkChannelFrame(ch);
            multiScreen->MarkChannelVideo(ch);
            screen->DrawTile(ch);
        }
        screen->UnlockTile(tile);
        ++m_nFramesShown;
    }
    if (singleScreen) FeedDualMonitor(2, tile, 304, 240, 0, 0);
    conversion.reset();
    {
        CCsGuard lock(ivnetLock);
        for (CIvnetH264Decoder*& d : m_pIvnet) {
            delete d;
            d = nullptr;
        }
    }
    if (tile != -1) screen->SetTileAudioIcon(tile, kTileIconNone, 0, FALSE);
    input.reset();
    m_bStop.store(1);
    m_nThreadID.store(0);
    return 0;
}
