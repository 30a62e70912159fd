/*
 * Encodes microphone audio on one thread and sends it from another. The wave device's callback
 * just queues a returned header; Run takes it, and OnWimData passes its samples to OnSoundData,
 * which encodes them into m_chunks, before the header goes back to the device. AudioMikeThread
 * hands the chunks to the sender, oldest first. m_qm guards the header queue, m_cs the chunk list.
 * At shutdown the device must stop while the capture thread still runs, since that thread frees
 * the buffers.
 */
#include "media/AudioMikeThread.h"

#include <cstring>
#include <new>

#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

// ---- CWaveFormat, CWaveBuffer -----------------------------------------------------------------------

CWaveFormat::CWaveFormat() {
    m_wfx.wFormatTag = WAVE_FORMAT_PCM;
    m_wfx.wBitsPerSample = 16;
    m_wfx.nSamplesPerSec = 8000;
    m_wfx.nChannels = 2;
    m_wfx.cbSize = 0;
    Update();
}

void CWaveFormat::SetBits(WORD bits) {
    m_wfx.wBitsPerSample = bits;
    Update();
}

void CWaveFormat::SetRate(DWORD rate) {
    m_wfx.nSamplesPerSec = rate;
    Update();
}

void CWaveFormat::SetChannels(WORD channels) {
    m_wfx.nChannels = channels;
    Update();
}

// Must follow a change of bits, rate or channels, as the setters do. The defaults give 2 x 16 / 8
// = 4 bytes per frame and 8000 x 4 = 32,000 bytes per second.
void CWaveFormat::Update() {
    m_wfx.nBlockAlign = static_cast<WORD>(m_wfx.nChannels * m_wfx.wBitsPerSample / 8);
    m_wfx.nAvgBytesPerSec = m_wfx.nSamplesPerSec * m_wfx.nBlockAlign;
}

// The memory starts zeroed. When it can't be allocated, m_pData stays null and m_nSize 0, which
// the caller has to check.
CWaveBuffer::CWaveBuffer(int size, bool owns) : m_bOwns(owns) {
    if (size > 0) {
        m_pData = new (std::nothrow) BYTE[size]();
        m_nSize = m_pData ? size : 0;
    }
}

// Wraps the caller's memory without copying or freeing it, so it must outlive this object.
CWaveBuffer::CWaveBuffer(void* data, int size)
    : m_pData(static_cast<BYTE*>(data)), m_nSize(data ? size : 0), m_bOwns(false) {}

CWaveBuffer::~CWaveBuffer() {
    if (m_bOwns) delete[] m_pData;
}

// ---- CSoundIn ---------------------------------------------------------------------------------------

CSoundIn::CSoundIn(CAudioMikeThread* owner) : m_pOwner(owner) {
    BeginThread([this] { Run(); }, &m_nThreadID);
}

CSoundIn::~CSoundIn() {
    // Stop comes first because it waits for buffers that only the running capture thread can free.
    if (m_bCapturing) Stop();
    EndThread();
}

bool CSoundIn::InitInstance() {
    // Start waits for this id, so the device opens only once the capture thread is running.
    m_nCallbackThread = GetCurrentThreadId();
    return true;
}

void CSoundIn::Run() {
    InitInstance();
    for (;;) {
        WAVEHDR* h = nullptr;
        bool end = false;
        {
            std::lock_guard<std::mutex> g(m_qm);
            if (!m_messages.empty()) {
                h = m_messages.front();
                m_messages.pop_front();
            } else {
                // The end flag counts only when the queue is empty, so headers already queued are
                // still handled before the thread ends.
                end = m_bEnd != 0;
            }
        }
        if (h) {
            OnWimData(h);
            continue;
        }
        if (end) break;
        m_hWake.Wait(50);
    }
    // The last touch of the object: EndThread waits for this 0, after which the object may be
    // destroyed.
    m_nThreadID = 0;
}

void CSoundIn::EndThread() {
    while (m_nThreadID != 0) {
        m_bEnd = 1;
        m_hWake.SetEvent();
        Sleep(1);
    }
}

// Runs in the wave driver's callback, where calling waveIn functions can deadlock; the header is
// therefore only queued and the capture thread woken.
void CSoundIn::Callback(HWAVEIN, UINT msg, DWORD_PTR instance, WAVEHDR* hdr) {
    if (msg != MM_WIM_DATA || !hdr) return;
    auto* self = reinterpret_cast<CSoundIn*>(instance);
    {
        std::lock_guard<std::mutex> g(self->m_qm);
        self->m_messages.push_back(hdr);
    }
    self->m_hWake.SetEvent();
}

bool CSoundIn::Start(const WAVEFORMATEX* format) {
    if (m_bCapturing) return false;
    if (format) m_wfx = *format;
    while (m_nCallbackThread == 0) Sleep(1);
    MMRESULT r = waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_wfx, &CSoundIn::Callback,
                            reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
        DebugTrace("waveInOpen...mmReturn...%d\n", r);
        m_hWaveIn = nullptr;
        return false;
    }
    for (int i = 0; i < kBuffers; ++i) AddBuffer();
    r = waveInStart(m_hWaveIn);
    if (r != MMSYSERR_NOERROR) {
        DebugTrace("waveInStart...mmReturn...%d\n", r);
        // m_bCapturing is still 0, so OnWimData frees the buffers this reset brings back; the
        // sleep gives it time to unprepare them while the handle is open.
        waveInReset(m_hWaveIn);
        Sleep(10);
        waveInClose(m_hWaveIn);
        m_hWaveIn = nullptr;
        return false;
    }
    m_bCapturing = 1;
    return true;
}

bool CSoundIn::AddBuffer() {
    auto* hdr = new (std::nothrow) WAVEHDR();
    if (!hdr) {
        DebugTrace("pHdr == NULL...\n");
        return false;
    }
    // With 4-byte frames and 2,048 samples per buffer this is 8,192 bytes, or 256 ms at 8,000 Hz.
    const int bytes = m_wfx.nBlockAlign * m_nSamplesPerBuffer;
    hdr->lpData = new (std::nothrow) char[bytes]();
    hdr->dwBufferLength = static_cast<DWORD>(bytes);
    MMRESULT r = hdr->lpData ? waveInPrepareHeader(m_hWaveIn, hdr, sizeof(WAVEHDR)) : MMSYSERR_ERROR;
    if (r != MMSYSERR_NOERROR) {
        DebugTrace("waveInPrepareHeader...mmReturn...%d\n", r);
        delete[] hdr->lpData;
        delete hdr;
        return false;
    }
    r = waveInAddBuffer(m_hWaveIn, hdr, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        DebugTrace("waveInAddBuffer...mmReturn...%d\n", r);
        waveInUnprepareHeader(m_hWaveIn, hdr, sizeof(WAVEHDR));
        delete[] hdr->lpData;
        delete hdr;
        return false;
    }
    // Counts the headers handed to the device; Stop waits for OnWimData to bring the count back to
    // 0.
    ++m_nBuffers;
    return true;
}

void CSoundIn::OnWimData(WAVEHDR* hdr) {
    MMRESULT r = waveInUnprepareHeader(m_hWaveIn, hdr, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        DebugTrace("waveInUnprepareHeader...mmReturn...%d\n", r);
        return;
    }
    if (m_bCapturing) {
        // The samples are not copied, and the same memory is queued again below, so OnSoundData
        // must be done with them when it returns.
        CWaveBuffer buf(hdr->lpData, static_cast<int>(hdr->dwBufferLength));
        if (m_pOwner) m_pOwner->OnSoundData(buf);
        r = waveInPrepareHeader(m_hWaveIn, hdr, sizeof(WAVEHDR));
        if (r == MMSYSERR_NOERROR) r = waveInAddBuffer(m_hWaveIn, hdr, sizeof(WAVEHDR));
        if (r == MMSYSERR_NOERROR) return;
        DebugTrace("waveInAddBuffer...mmReturn...%d\n", r);
    }
    // Reached when capture has ended or the buffer could not be queued again.
    delete[] hdr->lpData;
    delete hdr;
    --m_nBuffers;
}

void CSoundIn::Stop() {
    if (!m_bCapturing) return;
    // Off first: a buffer that comes back from now on is freed, not queued again.
    m_bCapturing = 0;
    MMRESULT r = waveInStop(m_hWaveIn);
    if (r != MMSYSERR_NOERROR) {
        DebugTrace("waveInStop...mmReturn...%d\n", r);
        return;
    }
    // The buffers come back to the capture thread, which frees them; one that it was queueing again
    // as capture ended is brought back by the next reset.
    const auto until = CClock::NowMs() + 1000;
    // The wait ends after one second at the latest, so a buffer that never comes back can't block
    // the caller for good. waveInClose refuses while buffers are still queued.
    do {
        r = waveInReset(m_hWaveIn);
        if (r != MMSYSERR_NOERROR) {
            DebugTrace("waveInReset...mmReturn...%d\n", r);
            return;
        }
        Sleep(1);
    } while (m_nBuffers > 0 && CClock::NowMs() < until);
    waveInClose(m_hWaveIn);
    m_hWaveIn = nullptr;
}

// ---- CAudioMikeThread -------------------------------------------------------------------------------

CAudioMikeThread::CAudioMikeThread(IAudioHost* main, ITalkSender* sender) : m_pSender(sender), m_pMain(main) {
    m_pSoundIn = std::make_unique<CSoundIn>(this);
    // Set before Start, which sizes its buffers by it.
    m_pSoundIn->SetSamplesPerBuffer(kSamplesPerBuffer);
    // A failed start is not fatal: the send thread then runs with an empty list and IsCapturing
    // returns false.
    m_pSoundIn->Start(nullptr);
    BeginThread([this] { AudioMikeThread(); }, &m_nThreadID);
}

CAudioMikeThread::~CAudioMikeThread() {
    DestroyWindow();
}

void CAudioMikeThread::OnSoundData(CWaveBuffer& buffer) {
    // Counts 16-bit values, not frames: an 8,192-byte buffer holds 4,096.
    const int n = buffer.m_nSize / 2;
    if (n <= 0) return;
    // Three bits per value: 4,096 values become 1,536 bytes.
    auto chunk = std::make_unique<CWaveBuffer>(n * 3 / 8, true);
    if (!chunk->m_pData && n * 3 / 8 > 0) return;
    std::vector<int16_t> values(static_cast<size_t>(n));
    std::memcpy(values.data(), buffer.m_pData, static_cast<size_t>(n) * 2);
    const int size = m_G726.Encode(values.data(), n, chunk->m_pData, chunk->m_nSize);
    if (size <= 0) return;
    CCsGuard g(m_cs);
    // A full list loses its oldest chunk, so the newest speech is kept. At 256 ms a chunk, 200
    // chunks hold about 51 seconds.
    if (static_cast<int>(m_chunks.size()) >= kMaxChunks) m_chunks.pop_front();
    m_chunks.push_back(std::move(chunk));
}

int CAudioMikeThread::ChunkCount() {
    CCsGuard g(m_cs);
    return static_cast<int>(m_chunks.size());
}

void CAudioMikeThread::AudioMikeThread() {
    while (!m_bStop) {
        std::unique_ptr<CWaveBuffer> chunk;
        {
            CCsGuard g(m_cs);
            if (!m_chunks.empty()) {
                // Moved out under the lock but sent after it is released, so a slow send doesn't
                // hold up OnSoundData.
                chunk = std::move(m_chunks.front());
                m_chunks.pop_front();
            }
        }
        // A failed send is not retried: the chunk goes like a sent one.
        if (chunk && m_pSender) m_pSender->SendTalkAudio(chunk->m_pData, chunk->m_nSize);
        // Up to ten chunks leave per second while about four arrive, so a backlog shrinks as long
        // as sends are quick.
        Sleep(100);
    }
    DebugTrace("AudioMikeThread end...\n");
    m_nThreadID = 0;
}

BOOL CAudioMikeThread::DestroyWindow() {
    // The destructor calls this too; after an explicit call it finds nothing left to do.
    if (m_bDestroyed) return FALSE;
    m_bDestroyed = true;
    m_bStop = 1;
    WaitThreadIdCleared(m_nThreadID, 50);
    if (m_pSoundIn) {
        if (m_pSoundIn->IsCapturing()) m_pSoundIn->Stop();
        m_pSoundIn->EndThread();
        // Once the capture object is gone nothing can append a chunk, so the list is cleared after
        // it.
        m_pSoundIn.reset();
    }
    {
        CCsGuard g(m_cs);
        m_chunks.clear();
    }
    DebugTrace("Destroy...CAudioMikeThread\n");
    return TRUE;
}
