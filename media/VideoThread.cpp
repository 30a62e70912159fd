/*
 * Runs one decode loop per object on a thread of its own. The video source, made of view,
 * generation and family, decides both the buffer sizes and the loop, so it is settled before the
 * thread starts. ThreadProc maps the picture memory, hands it to the loop or the screen and enters
 * the loop, which draws its frames from the shared queue through TakeFrame. The stop flag, the
 * frame event and the queue lock tie the owner to the thread. A thread id of zero tells the owner
 * that the thread no longer touches the object, and only then may it be released.
 */
#include "media/VideoThread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "records/ModelFamily.h"

// Generation 0 picks its loop by view alone, so whatever family the slot reports is replaced by 0.
VideoSource SlotVideoSource(bool single, int generation, int family) {
    VideoSource s;
    s.single = single;
    s.generation = generation;
    s.family = generation == 0 ? 0 : family;
    return s;
}

// Single view goes by the slot; a Multi screen, numbered from 1, first says whether it shows a
// slot (1 or 2) or local play (3). Whatever cannot be resolved returns a source with no generation
// or family filled in.
VideoSource ResolveVideoSource(const IVideoThreadHost* host, int slot, int screen) {
    VideoSource s;
    if (!host) return s;
    s.single = host->ScreenMode() == 1;
    int generation = -1, family = kNoVideoFamily;
    if (s.single) {
        if (slot >= 0 && host->SlotSource(slot, &generation, &family))
            return SlotVideoSource(true, generation, family);
        return s;
    }
    if (screen < 1) return s;
    const int source = host->ScreenSource(screen);
    if (source == 1 || source == 2) {
        if (slot >= 0 && host->SlotSource(slot, &generation, &family))
            return SlotVideoSource(false, generation, family);
    } else if (source == 3) {
        host->LocalPlaySource(&generation, &family);
        s = SlotVideoSource(false, generation, family);
        // Set after the assignment, because SlotVideoSource builds a fresh value and would
        // overwrite it.
        s.localPlay = true;
    }
    return s;
}

// Generation is tested before the table, whose rows hold for generation 1 only. For example,
// generation 1 with MF_N2150 in Single view gives kS7000N2150Single, the loop it shares with
// MF_S7000.
VideoLoop PickVideoLoop(const VideoSource& s) {
    if (s.family == kNoVideoFamily) return VideoLoop::kNone;
    if (s.generation == 0) return s.single ? VideoLoop::kMpeg4Single : VideoLoop::kMpeg4Multi;
    if (s.generation != 1) return VideoLoop::kNone;
    struct Row {
        int family;
        VideoLoop single, multi;
    };
    static constexpr Row kRows[] = {
        {MF_K7000, VideoLoop::kK7000Single, VideoLoop::kK7000Multi},
        {MF_P7000, VideoLoop::kP7000Single, VideoLoop::kP7000Multi},
        {MF_P6000, VideoLoop::kP6000Single, VideoLoop::kP6000Multi},
        {MF_M7000, VideoLoop::kM7000Single, VideoLoop::kM7000Multi},
        {MF_S7000, VideoLoop::kS7000N2150Single, VideoLoop::kS7000N2150Multi},
        {MF_N2150, VideoLoop::kS7000N2150Single, VideoLoop::kS7000N2150Multi},
        {MF_VX3020, VideoLoop::kVX3020Single, VideoLoop::kVX3020Multi},
        {MF_VX3020N, VideoLoop::kVX3020NSingle, VideoLoop::kVX3020NMulti},
        {MF_TW7000, VideoLoop::kTW7000Single, VideoLoop::kTW7000Multi},
    };
    // Family 9 plays only from downloaded recordings, through the P6000 loop.
    if (s.family == MF_S5030) return s.localPlay && !s.single ? VideoLoop::kP6000Multi : VideoLoop::kNone;
    for (const Row& r : kRows)
        if (r.family == s.family) return s.single ? r.single : r.multi;
    return VideoLoop::kNone;
}

// Bounds the clearing in ThreadProc and the dual-monitor copy; a family not named here counts as
// standard size.
std::size_t LargestPictureBytes(int family) {
    if (family == MF_VX3020 || family == MF_VX3020N) return kHdPictureBytes;
    if (family == MF_TW7000) return k960HPictureBytes;
    return kSdPictureBytes;
}

// Size of the shared picture mapping, in whole multiples of 65536 bytes: 98, 26 and 20 of them.
// With 0 Begin creates no mapping, and ThreadProc then enters no loop.
std::size_t PictureBufferSize(int family) {
    if (family == kNoVideoFamily) return 0;
    if (family == MF_VX3020 || family == MF_VX3020N) return 6422528;
    if (family == MF_TW7000) return 1703936;
    return 1310720;
}

// Size of each of the two private work buffers. The MF_S5030 case follows the same condition as
// PickVideoLoop, so memory is taken only where a loop will run.
std::size_t FrameBufferSize(const VideoSource& s) {
    switch (s.family) {
        case MF_K7000:
        case MF_P6000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
            return kSdPictureBytes;
        case MF_S5030:
            return s.localPlay && !s.single ? kSdPictureBytes : 0;
        case MF_VX3020:
        case MF_VX3020N:
            return kHdPictureBytes;
        case MF_TW7000:
            return k960HPictureBytes;
        default:
            return 0;
    }
}

CVideoThread::CVideoThread(IVideoThreadHost* host, int slot, int screen, int channel)
    : CDecodeQueue(kFrameQueueLimit),
      m_nSlot(slot),
      m_nScreenIdx(screen),
      m_pMain(host),
      m_nChannel(channel) {
    Begin(ResolveVideoSource(host, slot, screen), false);
}

// Takes a source already resolved and holds the thread back until Start(), so the owner can finish
// its own set-up first.
CVideoThread::CVideoThread(IVideoThreadHost* host, int slot, int screen, int channel,
                           const VideoSource& source)
    : CDecodeQueue(kFrameQueueLimit),
      m_nSlot(slot),
      m_nScreenIdx(screen),
      m_pMain(host),
      m_nChannel(channel) {
    // A family without a host would run a loop that asks nobody.
    Begin(host ? source : VideoSource{}, true);
}

// The source, mapping and work buffers must be in place before BeginThread, because the new thread
// reads them at once.
void CVideoThread::Begin(const VideoSource& source, bool held) {
    ++s_nLive;
    m_source = source;
    m_nPictureSize = PictureBufferSize(m_source.family);
    if (m_nPictureSize) m_hPictureMap.Create(m_nPictureSize);
    AllocFrameBuffers();
    if (!held) {
        BeginThread([this] { ThreadProc(); }, &m_nThreadID);
        return;
    }
    // Set before the thread exists; otherwise it could find the flag false and run without waiting
    // for Start().
    m_bHeld = true;
    BeginThread(
        [this] {
            // The frame event is manual-reset: a start or a stop given before the wait still ends it.
            while (m_bHeld.load() && !m_bStop.load()) m_hFrameEvent->Wait();
            // A stop beats a start: if both were given, the loop is never entered.
            if (m_bStop.load()) {
                m_nThreadID.store(0);  // its last act: the owner may delete it now
                return;
            }
            ThreadProc();
        },
        &m_nThreadID);
}

// The flag is cleared before the event is set, so the woken thread finds it false and leaves its
// wait.
void CVideoThread::Start() {
    m_bHeld = false;
    m_hFrameEvent->SetEvent();
}

CVideoThread::~CVideoThread() {
    // An owner that forgot the release step still frees the items; the thread has ended by contract.
    if (!m_bReleased) DestroyWindow();
    --s_nLive;
}

void CVideoThread::AllocFrameBuffers() {
    m_nFrameBufferSize = FrameBufferSize(m_source);
    // Each deleter carries the size it was allocated with, so a later change of m_nFrameBufferSize
    // cannot upset the freeing.
    m_pAssemblyBuf = {AllocZeroPages(m_nFrameBufferSize), ZeroPagesFree{m_nFrameBufferSize}};
    m_pRgbBuf = {AllocZeroPages(m_nFrameBufferSize), ZeroPagesFree{m_nFrameBufferSize}};
}

void CVideoThread::FreeFrameBuffers() {
    m_pAssemblyBuf.reset();
    m_pRgbBuf.reset();
}

// The loops by view and family. The older-generation and P7000 rows join this table with their loops.
static const CVideoThread::LoopRow kLoopRows[] = {
    // FFmpeg loops
    {VideoLoop::kK7000Single, &CVideoThread::VT_K7000_FFMpeg_Single},
    {VideoLoop::kK7000Multi, &CVideoThread::VT_K7000_FFMpeg_Multi},
    {VideoLoop::kP6000Single, &CVideoThread::VT_P6000_FFMpeg_Single},
    {VideoLoop::kP6000Multi, &CVideoThread::VT_P6000_FFMpeg_Multi},
    {VideoLoop::kM7000Single, &CVideoThread::VT_M7000_FFMpeg_Single},
    {VideoLoop::kM7000Multi, &CVideoThread::VT_M7000_FFMpeg_Multi},
    {VideoLoop::kS7000N2150Single, &CVideoThread::VT_S7000_N2150_FFMpeg_Single},
    {VideoLoop::kS7000N2150Multi, &CVideoThread::VT_S7000_N2150_FFMpeg_Multi},
    {VideoLoop::kVX3020Single, &CVideoThread::VT_VX3020_FFMpeg_Single},
    {VideoLoop::kVX3020Multi, &CVideoThread::VT_VX3020_FFMpeg_Multi},
    {VideoLoop::kVX3020NSingle, &CVideoThread::VT_VX3020N_FFMpeg_Single},
    {VideoLoop::kVX3020NMulti, &CVideoThread::VT_VX3020N_FFMpeg_Multi},
    {VideoLoop::kTW7000Single, &CVideoThread::VT_TW7000_FFMpeg_Single},
    {VideoLoop::kTW7000Multi, &CVideoThread::VT_TW7000_FFMpeg_Multi},
    // older-generation MPEG-4 and P7000 loops
    {VideoLoop::kMpeg4Single, &CVideoThread::VT_Mpeg4_Single},
    {VideoLoop::kMpeg4Multi, &CVideoThread::VT_Mpeg4_Multi},
    {VideoLoop::kP7000Single, &CVideoThread::VT_P7000_Single},
    {VideoLoop::kP7000Multi, &CVideoThread::VT_P7000_Multi},
};

// Returns null for kNone, which has no row; ThreadProc then ends without decoding.
const CVideoThread::LoopRow* CVideoThread::FindLoopRow(VideoLoop loop) {
    for (const LoopRow& r : kLoopRows)
        if (r.loop == loop) return &r;
    return nullptr;
}

void CVideoThread::ThreadProc() {
    // Multi mode clears only what the family's largest picture covers; Single clears it all.
    BYTE* view = m_hPictureMap ? m_hPictureMap.MapView() : nullptr;
    if (view) {
        // A Single loop finds its memory in m_pPicture; in Multi mode the screen is given the
        // view, and DestroyWindow takes it back.
        if (m_source.single) {
            m_pPicture = view;
            std::memset(view, 0, m_hPictureMap.Size());
        } else if (m_pMain && m_nScreenIdx >= 1) {
            std::memset(view, 0, std::min(m_hPictureMap.Size(), LargestPictureBytes(m_source.family)));
            m_pMain->SetScreenTileBuffer(m_nScreenIdx, m_nChannel, view);
        }
    }
    const LoopRow* row = view ? FindLoopRow(PickVideoLoop(m_source)) : nullptr;
    if (row) {
        // The loop's last act is to clear the thread id: nothing of the object is touched after it.
        (this->*row->fn)();
        return;
    }
    // With no loop to do it, the id is cleared here, again as the last touch of the object.
    m_nThreadID.store(0);
}

// Releases everything once; a second call returns FALSE. The thread must have ended before this,
// since the mapping and work buffers are freed without waiting for it.
BOOL CVideoThread::DestroyWindow() {
    if (m_bReleased) return FALSE;
    m_bReleased = true;
    RequestStop();
    {
        CCsGuard lock(m_csQueue);
        if (m_pQueue) m_pQueue->Clear();
    }
    // The screen must let go of the view before Close() unmaps it, or it would keep a pointer into
    // memory that is gone.
    if (m_hPictureMap.View() && !m_source.single && m_pMain && m_nScreenIdx >= 1)
        m_pMain->SetScreenTileBuffer(m_nScreenIdx, m_nChannel, nullptr);
    m_pPicture = nullptr;
    m_hPictureMap.Close();
    FreeFrameBuffers();
    {
        CCsGuard lock(m_csQueue);
        m_pQueue.reset();
    }
    return TRUE;
}

// Returns the oldest frame, or null on stop, starvation or discard, so the loop must call again
// and check its stop flag. `queued` gets the count before the take and is left unwritten on a stop
// or when the queue is gone.
FrameBlockPtr CVideoThread::TakeFrame(int* queued, bool* discarded) {
    if (discarded) *discarded = false;
    if (m_bStop.load()) return nullptr;
    FrameBlockPtr item;
    {
        CCsGuard lock(m_csQueue);
        if (!m_pQueue) return nullptr;
        const int count = m_pQueue->GetCount();
        if (queued) *queued = count;
        // Three frames always stay behind as a cushion: with 3 queued the call waits and returns
        // null, with 4 it takes one.
        if (count < 4) {
            // Cleared under the queue lock, so a frame queued after the count still wakes the wait.
            m_hFrameEvent->ResetEvent();
        } else {
            item = m_pQueue->TakeOldest();
        }
    }
    // The wait happens outside the queue lock, so new frames can be queued meanwhile.
    if (!item) {
        WaitForFrame();
        return nullptr;
    }
    // Discarding does not apply to generation 0. `discarded` lets the loop tell a dropped frame
    // from an empty queue, as both return null.
    if (m_bDiscard.load() && m_source.generation != 0) {
        CCsGuard lock(m_csQueue);
        item.reset();
        if (discarded) *discarded = true;
    }
    return item;
}

// The time limit brings the loop back to its stop check even when no frame arrives.
void CVideoThread::WaitForFrame() {
    m_hFrameEvent->Wait(kStarvedWaitMs);
}

// The caller's pointer is nulled before the stop begins, so nobody reaches the object through it
// while it drains.
void StopVideoThread(CVideoThread*& p, StopDrain drain, DWORD stepMs) {
    CDecodeQueue* q = p;
    p = nullptr;
    StopDecodeObject(q, drain, stepMs);
}

// Returns null when the memory for the object cannot be had, so callers must test the result.
CDecodeQueue* IVideoThreadHost::MakeDecodeObject(int slot, int screen, int channel) {
    return new (std::nothrow) CVideoThread(this, slot, screen, channel);
}

// Without a host the object still gets a thread, but its source stays unresolved.
CDecodeQueue* NewDecodeObject(IVideoThreadHost* host, int slot, int screen, int channel) {
    return host ? host->MakeDecodeObject(slot, screen, channel)
                : new (std::nothrow) CVideoThread(nullptr, slot, screen, channel);
}
