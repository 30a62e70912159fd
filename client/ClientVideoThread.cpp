/*
 * Decodes one channel's queued frames on a thread of its own and draws them into that channel's
 * tile. The constructor starts ThreadProc, which takes an item under the queue lock, lets
 * ClientNextFrameStep choose what to do, decodes under the decoder lock and then calls
 * ShowPicture. The decoder context is touched by that thread alone, through the functions
 * BindLibrary fetches from the host. To end, a stop is requested and the thread clears its id as
 * its last act, which the destructor waits for before the members go.
 */
#include "client/ClientVideoThread.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "records/FrameQueueItem.h"

namespace {

// Copied with memcpy because the context is a plain byte block, and reading it through a DWORD
// pointer would break the aliasing rules.
DWORD ContextWord(const BYTE* c, std::size_t at) {
    DWORD v;
    std::memcpy(&v, c + at, 4);
    return v;
}
void SetContextWord(BYTE* c, std::size_t at, DWORD v) {
    std::memcpy(c + at, &v, 4);
}

class CTileLock {
public:
    // The tile interface must not be null; the tile stays locked until the end of the enclosing
    // scope.
    CTileLock(IMultiTiles* t, int tile) : m_t(t), m_tile(tile) { m_t->LockTile(tile); }
    ~CTileLock() { m_t->UnlockTile(m_tile); }
    CTileLock(const CTileLock&) = delete;
    CTileLock& operator=(const CTileLock&) = delete;

private:
    IMultiTiles* m_t;
    int m_tile;
};

}  // namespace

CClientVideoThread::CClientVideoThread(IClientVideoHost* host, int channel)
    : CDecodeQueue(kQueueCap), m_pMain(host), m_nChannel(channel) {
    static constexpr UINT kIds[3] = {kClientCaptionLiveId, kClientCaptionRemoteId, kClientCaptionLocalId};
    for (int i = 0; i < 3; ++i)
        if (m_pMain) m_pMain->LoadResString(kIds[i], m_szCaption[i], sizeof m_szCaption[i]);
    // Started last: the thread uses the captions loaded above without a lock.
    BeginThread([this] { ThreadProc(); }, &m_nThreadID);
}

CClientVideoThread::~CClientVideoThread() {
    // An owner that deletes without the stop protocol must not leave the thread on freed members.
    RequestStop();
    WaitThreadIdCleared(m_nThreadID, 1);
    DestroyWindow();
}

// Only the first call does the work and returns TRUE. The queue is freed under its lock because
// ThreadProc tests the pointer under the same lock.
BOOL CClientVideoThread::DestroyWindow() {
    if (m_bReleased) return FALSE;
    m_bReleased = true;
    RequestStop();
    CCsGuard lock(m_csQueue);
    m_pQueue.reset();
    return TRUE;
}

void CClientVideoThread::BindLibrary() {
    m_pUninit = reinterpret_cast<UninitFn>(m_pMain->DecoderProc("PT_H264dec_Uninit"));
    m_pInit = reinterpret_cast<InitFn>(m_pMain->DecoderProc("PT_H264dec_Init"));
    m_pGetOneFrame = reinterpret_cast<FrameFn>(m_pMain->DecoderProc("PT_H264dec_GetOneFrame"));
    // A library without all three is not one we can drive.
    if (!m_pUninit || !m_pInit || !m_pGetOneFrame) {
        m_pUninit = nullptr;
        m_pInit = nullptr;
        m_pGetOneFrame = nullptr;
        return;
    }
    // ThreadProc must have zeroed the context and set its mode words before this first call. A
    // failed set-up keeps the pointers but sets m_bInitFailed, which stops all decoding.
    m_pUninit(m_Context);
    if (m_pInit(m_Context) != 0) {
        m_bInitFailed = true;
        if (!m_bInitErrorPosted) {
            m_bInitErrorPosted = true;
            m_pMain->PostDecoderInitError();
        }
    }
}

// Runs inside the decode step, so the decoder lock is held. True means the context has been set up
// anew; after one failure each later call returns false at once.
bool CClientVideoThread::Reinit() {
    if (!m_pInit || m_bInitFailed) return false;
    m_pUninit(m_Context);
    if (m_pInit(m_Context) == 0) return true;
    // A decoder that cannot be set up again is not fed any more: one box, then no calls.
    m_bInitFailed = true;
    if (!m_bInitErrorPosted) {
        m_bInitErrorPosted = true;
        m_pMain->PostDecoderInitError();
    }
    return false;
}

void CClientVideoThread::ThreadProc() {
    IMultiTiles* tiles = m_pMain ? m_pMain->VideoTiles() : nullptr;
    BYTE bYuv = 1;
    // Drawing mode and view mode are each read once here, so a change of either takes effect only
    // with a new thread.
    if (tiles) tiles->GetDrawMode(&bYuv);
    std::memset(m_Context, 0, sizeof m_Context);
    SetContextWord(m_Context, kP6InitAt, 1);
    SetContextWord(m_Context, kP6FormatAt, bYuv ? kP6FormatYuv : kP6FormatRgb24);
    if (tiles) BindLibrary();
    // A failed allocation gives null instead of throwing; the loop condition then fails and the
    // thread goes straight to its closing steps.
    m_pInput.reset(new (std::nothrow) BYTE[kClientTileBufferSize]());
    std::unique_ptr<BYTE[]> work(new (std::nothrow) BYTE[kClientTileBufferSize]);
    if (tiles) {
        int points = 0, weight = 0;
        char face[32] = {};
        tiles->GetOsdFont(&points, &weight, face);
        // An estimated character width for placing the icons: 20 points give 17 pixels.
        m_nCharWidth = static_cast<int>(points * 0.85);
    }
    m_bSkip.store(1);
    const int viewMode = m_pMain ? m_pMain->ViewMode() : 0;

    ClientStreamState st;
    int lastResult = 0;
    while (!m_bStop.load() && tiles && m_pInput && work) {
        FrameBlockPtr item;
        int count = 0;
        {
            CCsGuard lock(m_csQueue);
            if (m_pQueue) {
                // An item is taken only while at least three are queued, so two stay behind it.
                // The count includes the item being taken and is passed to the step decision.
                count = m_pQueue->GetCount();
                // Cleared under the queue lock, so a frame queued after the count still wakes the wait.
                if (count < 3)
                    m_hFrameEvent->ResetEvent();
                else
                    item = m_pQueue->TakeOldest();
            }
        }
        if (!item) {
            // The wait is limited in time, so a stop is noticed even if no frame arrives.
            if (!m_bStop.load()) m_hFrameEvent->Wait(kStarvedWaitMs);
            continue;
        }
        // Counts the item when the pass ends, by whichever path, including each continue below and
        // after the picture has been drawn.
        struct Taken {
            std::atomic<DWORD>& n;
            ~Taken() { ++n; }
        } taken{m_nTaken};
        if (m_bDiscard.load()) {
            CCsGuard lock(m_csQueue);
            item.reset();
            ++m_nDropped;
            continue;
        }
        FrameItemView view;
        // The length the item claims is checked against the bytes it really holds before anything
        // is copied.
        if (!ReadFrameItem(FrameItemLayout::kP6000, *item, &view) || view.parts.info.dataLength > view.size) {
            ++m_nDropped;
            continue;
        }
        const FrameInfo& info = view.parts.info;
        ClientFrameFacts f;
        f.kind = info.frameKind;
        f.seq = info.liveSeq;
        f.width = info.width;
        f.height = info.height;
        f.payloadLength = info.dataLength;
        f.covert = m_pMain->IsCovertChannel(m_nChannel);
        f.queued = count;
        // A covert channel's time is not passed on. Live view takes it from the item's header, the
        // play modes from the host's clock.
        if (!f.covert) {
            DWORD time = 0;
            if (viewMode == 1)
                time = view.parts.header.w[3];
            else if (viewMode == 2 || viewMode == 3)
                time = m_pMain->PlayClockTime(viewMode);
            m_pMain->ShowFrameTime(m_nChannel, time);
        }
        // st carries over from frame to frame, so the decision depends on the earlier frames as
        // well. Its skip flag is published in m_bSkip.
        const ClientFrameStep step = ClientNextFrameStep(st, f);
        m_bSkip.store(st.skip ? 1 : 0);
        if (step == ClientFrameStep::Drop) {
            ++m_nDropped;
            continue;
        }
        char title[33] = {};
        std::memcpy(title, info.cameraName, 32);
        const bool mix = info.severalChannelAudio == 1;
        // The view points into the item, so payload, title and mix flag are copied out before the
        // item is released. After that only the copies may be used.
        std::memcpy(m_pInput.get(), view.data, f.payloadLength);
        item.reset();

        BYTE* out = tiles->GetTileBuffer(m_nChannel);
        if (!out) {
            ++m_nDropped;
            continue;
        }
        const bool fresh = step == ClientFrameStep::DecodeNewStream;
        // A new stream may have another size, so the tile's picture and surface are set first. The
        // tile lock is released before the decoder lock below is taken.
        if (fresh) {
            CTileLock lock(tiles, m_nChannel);
            tiles->SetChannelPicture(m_nChannel, f.width, f.height);
            if (bYuv) tiles->PrepareYuvSurface(m_nChannel, f.width, f.height);
        }
        bool picture = false;
        {
            // Every write into the tile buffer is under the decoder lock, which a snapshot's copy takes.
            CCsGuard lock(m_csDecoder);
            // Removes the previous stream's pixels before the first picture of the new one is
            // decoded.
            if (fresh) tiles->ClearTileBuffer(m_nChannel, kClientTileBufferSize);
            ClientDecodeCalls calls;
            const BYTE* data = m_pInput.get() + kClientStreamHeaderSize;
            const int length = static_cast<int>(f.payloadLength - kClientStreamHeaderSize);
            // Without a usable decoder the calls stay empty, and the size check below is skipped
            // because the library has written no size.
            const bool called = m_pGetOneFrame && !m_bInitFailed;
            if (called) {
                calls.getOneFrame = [&] {
                    ++m_nDecodeCalls;
                    return m_pGetOneFrame(m_Context, data, length, out);
                };
                calls.reinit = [this] { return Reinit(); };
            }
            try {
                picture = RunClientDecode(calls, &lastResult);
                // The library reports the size it wrote: a picture not of the item's size is not shown.
                if (picture && called &&
                    (ContextWord(m_Context, kP6WidthAt) != DWORD(f.width) ||
                     ContextWord(m_Context, kP6HeightAt) != DWORD(f.height)))
                    picture = false;
                if (picture) {
                    if (!bYuv) tiles->StoreRgbPicture(m_nChannel, f.width, f.height, work.get());
                    // Only the full heights of 480 and 576 are deinterlaced, and only with the
                    // channel's setting at 0. YUV pictures with stacked fields are left out; an
                    // RGB picture of height 480 is processed, one of 240 is not.
                    if ((f.height == 480 || f.height == 576) &&
                        m_pMain->DeinterlaceSetting(m_nChannel) == 0 && !(bYuv && m_pMain->StackedFields()))
                        tiles->Deinterlace(m_nChannel, f.width, f.height, bYuv ? FALSE : TRUE, 0);
                }
            } catch (...) {
                picture = false;
            }
        }
        if (!picture) {
            ++m_nDropped;
            continue;
        }
        // An exception while drawing costs this one picture, which is then counted neither as
        // shown nor as dropped; the thread goes on.
        try {
            ShowPicture(f.width, f.height, title, mix, viewMode);
            ++m_nPictures;
        } catch (...) {
        }
    }
    // Releases the decoder only if its context says it still holds something.
    if (m_pUninit && ContextWord(m_Context, kP6HoldsAt) != 0) m_pUninit(m_Context);
    if (tiles) tiles->SetTileAudioIcon(m_nChannel, kTileIconNone, 0, FALSE);
    m_pInput.reset();
    m_bStop.store(1);
    // Must stay the last access to a member: the destructor waits for this zero, and the object
    // may be gone right after it.
    m_nThreadID.store(0);
}

void CClientVideoThread::ShowPicture(int width, int height, const char* itemTitle, bool mix, int viewMode) {
    IMultiTiles* tiles = m_pMain->VideoTiles();
    char source[kTileTitleSize] = {};
    m_pMain->LocalCameraName(m_nChannel, source, sizeof source);
    // A name set locally wins. Without one, live view asks the recorder and the play modes use the
    // name stored in the item.
    if (!source[0]) {
        if (viewMode == 1)
            m_pMain->RecorderCameraName(m_nChannel, source, sizeof source);
        else if (viewMode == 2 || viewMode == 3)
            std::snprintf(source, sizeof source, "%s", itemTitle);
    }
    const int tileWidth = tiles->GetTileSize(m_nChannel).cx;
    // The title is set again only when its text or the tile's width changes. The comparison uses
    // the unaltered source kept in m_szLastTitle, not the buffer handed to SetTileTitle.
    if (tileWidth != m_nLastTileWidth || std::strcmp(source, m_szLastTitle) != 0) {
        std::memcpy(m_szShownTitle, source, sizeof m_szShownTitle);
        tiles->SetTileTitle(m_nChannel, tileWidth, m_szShownTitle);
        std::memcpy(m_szLastTitle, source, sizeof m_szLastTitle);
        m_nLastTileWidth = tileWidth;
    }
    int osdMode = 0;
    tiles->GetOsdMode(&osdMode);
    char name[kTileTitleSize + 32] = {};
    // Mode 0 shows title and picture size, mode 1 the title alone; any other mode leaves the text
    // empty.
    if (osdMode == 0)
        std::snprintf(name, sizeof name, "%s %dx%d", m_szShownTitle, ClientCaptionWidth(width), height);
    else if (osdMode == 1)
        std::snprintf(name, sizeof name, "%s", m_szShownTitle);
    char rate[64] = {};
    if (viewMode >= 1 && viewMode <= 3)
        std::snprintf(rate, sizeof rate, "%s  %02d", m_szCaption[viewMode - 1],
                      tiles->GetTileFps(m_nChannel));
    const int rateLength = static_cast<int>(std::strlen(rate));
    tiles->CountTileFrame(m_nChannel);
    tiles->SetTileOsdText(m_nChannel, name, rate, static_cast<int>(std::strlen(name)), rateLength, 0x0000FF00,
                          0x00FFFF00);
    // The icons follow the rate text. With 10 characters of 17 pixels the play icon is at 175, the
    // watermark icon at 250 and the audio icon, placed by UpdateAudioMark, at 210.
    tiles->SetPlayIconPos(m_nChannel, rateLength * m_nCharWidth + 5, FALSE);
    tiles->SetWatermarkIconPos(m_nChannel, rateLength * m_nCharWidth + 80, FALSE);
    UpdateAudioMark(viewMode, rate, m_nCharWidth, mix);
    // Held only for the last steps, so that size, frame mark and drawing belong to the same
    // picture.
    CTileLock lock(tiles, m_nChannel);
    tiles->SetChannelPicture(m_nChannel, width, height);
    tiles->MarkChannelFrame(m_nChannel);
    tiles->DrawTile(m_nChannel);
}

void CClientVideoThread::UpdateAudioMark(int viewMode, const char* channelText, int charWidth, bool mix) {
    IMultiTiles* tiles = m_pMain->VideoTiles();
    if (viewMode < 1 || viewMode > 3) {
        tiles->SetTileAudioIcon(m_nChannel, kTileIconNone, 0, FALSE);
        return;
    }
    const int x = static_cast<int>(std::strlen(channelText)) * charWidth + 40;
    const int shown = m_pMain->AudioShown(viewMode, mix);
    // A negative answer leaves the present icon alone, unlike 0, which removes it.
    if (shown < 0) return;
    int kind = kTileIconNone;
    if (shown > 0) {
        const int mark = m_pMain->GetAudioMark(viewMode, m_nChannel, mix);
        if (mark < 0) return;
        kind = mark == 2 ? kTileIconHeard : mark == 1 ? kTileIconShown : kTileIconNone;
    }
    tiles->SetTileAudioIcon(m_nChannel, kind, x, FALSE);
}

void StopClientVideoThread(CClientVideoThread*& p, bool discard, DWORD stepMs) {
    CDecodeQueue* q = p;
    // The caller's pointer is cleared before the stop begins, so nobody can reach the object
    // through it while it is being shut down.
    p = nullptr;
    StopDecodeObject(q, discard ? StopDrain::kDiscardAndWait : StopDrain::kNone, stepMs);
}
