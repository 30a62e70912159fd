// Talk: the PC's microphone captured in buffers, each encoded with G.726 at 24 kbit/s into a chunk,
// and one chunk sent every 100 ms. CSoundIn captures on a thread of its own; CAudioMikeThread keeps
// the chunk list (at most 200) and its send thread.
#pragma once

#include <atomic>
#include <deque>
#include <memory>

#include "media/G726.h"
#include "platform/audio/WaveIn.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"

class IAudioHost;

// Where the talk audio goes: the connection sends each chunk as one message to its recorder.
class ITalkSender {
public:
    virtual ~ITalkSender() = default;
    virtual bool SendTalkAudio(const BYTE* data, int size) = 0;
};

class CWaveFormat {
public:
    CWaveFormat();
    virtual ~CWaveFormat() = default;
    void SetBits(WORD bits);
    void SetRate(DWORD rate);
    void SetChannels(WORD channels);
    void SetSamplesPerBuffer(int n) { m_nSamplesPerBuffer = n; }
    // nBlockAlign and nAvgBytesPerSec from bits, rate and channels.
    void Update();

    WAVEFORMATEX m_wfx;
    int m_nSamplesPerBuffer = 20;
};

class CWaveBuffer {
public:
    CWaveBuffer(int size, bool owns);
    CWaveBuffer(void* data, int size);
    virtual ~CWaveBuffer();
    CWaveBuffer(const CWaveBuffer&) = delete;
    CWaveBuffer& operator=(const CWaveBuffer&) = delete;

    BYTE* m_pData = nullptr;
    int m_nSize = 0;
    bool m_bOwns = false;
};

class CAudioMikeThread;

class CSoundIn : public CWaveFormat {
public:
    static constexpr int kBuffers = 3;

    explicit CSoundIn(CAudioMikeThread* owner);
    ~CSoundIn() override;
    CSoundIn(const CSoundIn&) = delete;
    CSoundIn& operator=(const CSoundIn&) = delete;

    // True when capture runs; false when it already did or the device refused.
    bool Start(const WAVEFORMATEX* format);
    void Stop();
    bool IsCapturing() const { return m_bCapturing; }
    int QueuedBuffers() const { return m_nBuffers; }
    // Ends the capture thread once what came back has been handled.
    void EndThread();

private:
    bool InitInstance();
    void Run();
    bool AddBuffer();
    void OnWimData(WAVEHDR* hdr);
    static void Callback(HWAVEIN, UINT msg, DWORD_PTR instance, WAVEHDR* hdr);

    CAudioMikeThread* m_pOwner;
    std::atomic<BYTE> m_bCapturing{0};
    HWAVEIN m_hWaveIn = nullptr;
    std::atomic<int> m_nBuffers{0};
    std::atomic<DWORD> m_nCallbackThread{0};

    // The capture thread's message queue.
    std::atomic<DWORD> m_nThreadID{0};
    std::atomic<BYTE> m_bEnd{0};
    std::mutex m_qm;
    std::deque<WAVEHDR*> m_messages;
    CEvent m_hWake{FALSE, FALSE};
};

class CAudioMikeThread {
public:
    static constexpr int kMaxChunks = 200;
    static constexpr int kSamplesPerBuffer = 2048;

    // Starts capture and the send thread. `sender` must outlive the object.
    CAudioMikeThread(IAudioHost* main, ITalkSender* sender);
    virtual ~CAudioMikeThread();
    CAudioMikeThread(const CAudioMikeThread&) = delete;
    CAudioMikeThread& operator=(const CAudioMikeThread&) = delete;

    // Ends the send thread, then the capture, then frees the chunks.
    virtual BOOL DestroyWindow();

    // A full capture buffer (capture thread).
    void OnSoundData(CWaveBuffer& buffer);

    int ChunkCount();
    bool IsCapturing() const { return m_pSoundIn && m_pSoundIn->IsCapturing(); }

private:
    void AudioMikeThread();

    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadID{0};
    ITalkSender* m_pSender;
    IAudioHost* m_pMain;
    CCriticalSection m_cs;
    std::unique_ptr<CSoundIn> m_pSoundIn;
    CG726 m_G726;
    std::deque<std::unique_ptr<CWaveBuffer>> m_chunks;
    bool m_bDestroyed = false;
};
