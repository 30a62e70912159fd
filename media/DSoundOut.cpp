/*
 * Feeds PCM chunks to a DirectSound ring and keeps player and writer in step. Write copies a chunk
 * at m_nWriteOffset and starts playback if a start is pending. The play thread wakes on chunk and
 * stop notifications, compares lap counts and positions, and on too much drift calls Resync, which
 * leaves the restart to the next Write. m_cs guards the buffer, offset and laps between the two
 * threads.
 */
#include "media/DSoundOut.h"

#include <cstring>

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

namespace {

// The one timer of forced resynchronisations, started by the first remote-play output.
std::atomic<bool> g_remoteTimerStarted{false};
std::atomic<DWORD> g_lastForcedResync{0};
constexpr DWORD kForcedResyncMs = 30000;

}  // namespace

void CDSoundOut::ResetRemoteTimerForTests() {
    g_remoteTimerStarted = false;
}

// Without a device the object still works as a silent one: the thread runs, CreateBuffer returns
// -1 and Write returns false.
CDSoundOut::CDSoundOut(IAudioHost* main, int slot) : m_nSlot(slot), m_pMain(main) {
    if (FAILED(DirectSoundCreate(nullptr, &m_pDevice, nullptr)) ||
        FAILED(m_pDevice->SetCooperativeLevel(main ? main->SoundWindow() : nullptr, DSSCL_PRIORITY))) {
        if (m_pDevice) m_pDevice->Release();
        m_pDevice = nullptr;
    }
    m_hChunkEvent = std::make_unique<CEvent>(FALSE, FALSE);
    m_hStopEvent = std::make_unique<CEvent>(FALSE, FALSE);
    BeginThread([this] { ThreadProc(); }, &m_nThreadID);
}

CDSoundOut::~CDSoundOut() {
    StopThread();
    Close();
}

// Works once per object, and the chunk must hold whole sample frames.
int CDSoundOut::CreateBuffer(const WAVEFORMATEX& format, DWORD chunk) {
    CCsGuard g(m_cs);
    if (!m_pDevice || m_pBuffer || chunk == 0 || format.nBlockAlign == 0 || chunk % format.nBlockAlign)
        return -1;
    DSBUFFERDESC desc;
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = kChunks * chunk;
    desc.lpwfxFormat = &format;
    if (FAILED(m_pDevice->CreateSoundBuffer(&desc, &m_pBuffer, nullptr))) {
        m_pBuffer = nullptr;
        return -1;
    }
    m_nBufferSize = desc.dwBufferBytes;
    m_nChunkSize = chunk;
    if (FAILED(m_pBuffer->QueryNotify(&m_pNotify))) return -1;
    // Each chunk signals at its last byte: chunks of 4,096 bytes give 4,095, 8,191 and so on up to
    // 65,535.
    for (int i = 0; i < kChunks; ++i) m_Positions[i] = {(i + 1) * chunk - 1, m_hChunkEvent.get()};
    // Also signalled when the non-looping buffer runs out, which is how PlayLoop learns of a lap
    // end.
    m_Positions[kChunks] = {DSBPN_OFFSETSTOP, m_hStopEvent.get()};
    if (FAILED(m_pNotify->SetNotificationPositions(kChunks + 1, m_Positions))) return -1;
    return 0;
}

bool CDSoundOut::Write(DWORD size, const void* data) {
    CCsGuard g(m_cs);
    return m_bRemotePlay ? WriteRemotePlay(size, data) : WriteLive(size, data);
}

bool CDSoundOut::WriteLive(DWORD size, const void* data) {
    if (!m_pBuffer || !data || size > m_nChunkSize) return false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The offset is a multiple of the chunk size, so the locked range never wraps and the second
    // part stays unused.
    if (FAILED(m_pBuffer->Lock(m_nWriteOffset, m_nChunkSize, &p1, &n1, &p2, &n2, 0))) return false;
    std::memcpy(p1, data, std::min(size, n1));
    m_pBuffer->Unlock(p1, n1, p2, n2);
    if (m_bStartPending) {
        // Playback starts at the chunk just written. For offset 0 it starts in the ring's last
        // chunk instead, at 61,440 of 65,536 bytes.
        m_pBuffer->SetCurrentPosition(m_nWriteOffset ? m_nWriteOffset : m_nBufferSize - m_nChunkSize);
        m_pBuffer->Play(0, 0, 0);
        m_bStartPending = 0;
    }
    // A short write still moves on a whole chunk. From 61,440 the offset returns to 0 and a write
    // lap is counted.
    m_nWriteOffset = (m_nWriteOffset + m_nChunkSize) % m_nBufferSize;
    if (m_nWriteOffset == 0) ++m_nWriteLaps;
    return true;
}

bool CDSoundOut::ZeroAll() {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(m_pBuffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) return false;
    std::memset(p1, 0, n1);
    m_pBuffer->Unlock(p1, n1, p2, n2);
    return true;
}

bool CDSoundOut::WriteRemotePlay(DWORD size, const void* data) {
    if (m_bStartPending) {
        if (!m_pBuffer) return false;
        // Starting at 0 in a cleared ring makes WriteLive begin playback in a silent last chunk,
        // so the player finishes a lap one chunk later and then runs one lap count ahead of the
        // writer.
        m_nWriteOffset = 0;
        if (!ZeroAll()) return false;
    }
    return WriteLive(size, data);
}

bool CDSoundOut::Reset() {
    CCsGuard g(m_cs);
    if (!m_pBuffer) return true;
    if (FAILED(m_pBuffer->Stop())) return false;
    m_pBuffer->SetCurrentPosition(0);
    m_nWriteOffset = 0;
    return ZeroAll();
}

// The caller holds m_cs and has checked the buffer. The stop wakes PlayLoop too, which leaves the
// buffer alone while a start is pending.
void CDSoundOut::Resync() {
    m_pBuffer->Stop();
    m_bStartPending = 1;
    m_nPlayLaps = m_nWriteLaps = 0;
}

void CDSoundOut::ThreadProc() {
    if (m_nSlot >= 0 && m_pMain && m_pMain->SlotRemotePlayOn(m_nSlot)) m_bRemotePlay = 1;
    // Only the first remote output sets the shared tick; later ones join the running interval.
    if (m_bRemotePlay && !g_remoteTimerStarted.exchange(true)) g_lastForcedResync = GetTickCount();
    PlayLoop(m_bRemotePlay != 0);
    m_nThreadID = 0;
}

void CDSoundOut::PlayLoop(bool remote) {
    CEvent* events[2] = {m_hChunkEvent.get(), m_hStopEvent.get()};
    while (!m_bStop) {
        const DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (m_bStop) break;
        if (r != WAIT_OBJECT_0 && r != WAIT_OBJECT_0 + 1) continue;
        CCsGuard g(m_cs);
        if (!m_pBuffer) continue;
        if (!m_bStartPending) {
            const DWORD w = m_nWriteOffset;
            // e is where the written data ends and l where the newest chunk begins: at w = 8,192
            // they are 8,192 and 4,096, at w = 0 both are 61,440.
            const DWORD e = w ? w : m_nBufferSize - m_nChunkSize;
            const DWORD l = (w + m_nBufferSize - m_nChunkSize) % m_nBufferSize;
            DWORD p = 0, c = 0;
            m_pBuffer->GetCurrentPosition(&p, &c);
            bool resync;
            if (!remote) {
                // Live: out of step when the player is laps ahead, the writer is over one lap
                // ahead, the cursor has passed the written data in the same lap, or playback has
                // not reached the newest chunk.
                resync = m_nPlayLaps > m_nWriteLaps || m_nWriteLaps - m_nPlayLaps > 1 ||
                         (m_nPlayLaps == m_nWriteLaps && c > e) || l > p;
            } else if (GetTickCount() - g_lastForcedResync.load() > kForcedResyncMs) {
                g_lastForcedResync = GetTickCount();
                resync = true;
            } else {
                // Remote: one play lap ahead is the normal state after the start in the last
                // chunk, so the limits are shifted by one.
                resync = m_nPlayLaps > m_nWriteLaps + 1 || m_nWriteLaps > m_nPlayLaps ||
                         (m_nPlayLaps == m_nWriteLaps + 1 && c > e);
            }
            if (resync) Resync();
        }
        // At a lap end the buffer has stopped and is restarted from 0, unless a resync just now
        // left the start to the next Write.
        if (!m_bStartPending && r == WAIT_OBJECT_0 + 1) {
            ++m_nPlayLaps;
            m_pBuffer->SetCurrentPosition(0);
            m_pBuffer->Play(0, 0, 0);
        }
    }
}

// The play thread waits without a timeout, so both events are signalled until its id clears. Don't
// call this holding m_cs, which that thread may need before it can end.
void CDSoundOut::StopThread() {
    while (m_nThreadID != 0) {
        m_bStop = 1;
        m_hChunkEvent->SetEvent();
        m_hStopEvent->SetEvent();
        Sleep(10);
    }
}

void CDSoundOut::Close() {
    m_bStop = 1;
    if (m_bClosed) return;
    m_bClosed = true;
    StopThread();  // the play thread uses the buffer; it has ended before the buffer goes
    CCsGuard g(m_cs);
    if (m_pNotify) m_pNotify->Release();
    m_pNotify = nullptr;
    if (m_pBuffer) m_pBuffer->Release();
    m_pBuffer = nullptr;
    if (m_pDevice) m_pDevice->Release();
    m_pDevice = nullptr;
}

DWORD CDSoundOut::WriteOffset() {
    CCsGuard g(m_cs);
    return m_nWriteOffset;
}

int CDSoundOut::PlayLaps() {
    CCsGuard g(m_cs);
    return m_nPlayLaps;
}

int CDSoundOut::WriteLaps() {
    CCsGuard g(m_cs);
    return m_nWriteLaps;
}
