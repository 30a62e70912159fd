// One stream of fixed-size PCM chunks through a DirectSound buffer used as a ring of 16 chunks. The
// play thread restarts the non-looping buffer at every lap end and resynchronises when player and
// writer drift apart, so live audio keeps about one chunk of latency; remote playback tolerates a lap
// and resynchronises every 30 seconds.
#pragma once

#include <atomic>
#include <memory>

#include "platform/audio/SoundOut.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"

// What the sound objects ask of the program: the window DirectSound cooperates with and whether a
// slot's connection plays back remotely. The main window implements it; tests use a fake.
class IAudioHost {
public:
    virtual ~IAudioHost() = default;
    virtual void* SoundWindow() const { return nullptr; }
    virtual bool SlotRemotePlayOn(int slot) const = 0;
};

class CDSoundOut {
public:
    static constexpr int kChunks = 16;

    CDSoundOut(IAudioHost* main, int slot);
    ~CDSoundOut();
    CDSoundOut(const CDSoundOut&) = delete;
    CDSoundOut& operator=(const CDSoundOut&) = delete;

    // 0, or -1 without a device or a buffer.
    int CreateBuffer(const WAVEFORMATEX& format, DWORD chunk);
    // One chunk; false when it was not written.
    bool Write(DWORD size, const void* data);
    bool Reset();
    void StopThread();
    void Close();

    bool HasDevice() const { return m_pDevice != nullptr; }
    // Read under the lock, for tests and traces.
    DWORD WriteOffset();
    int PlayLaps();
    int WriteLaps();
    IDirectSoundBuffer* Buffer() { return m_pBuffer; }

    // Forced resynchronisations of remote-play outputs share one timer (tick of the last one).
    static void ResetRemoteTimerForTests();

    std::atomic<BYTE> m_bStartPending{1};
    std::atomic<BYTE> m_bRemotePlay{0};

private:
    void ThreadProc();
    void PlayLoop(bool remote);
    bool WriteLive(DWORD size, const void* data);
    bool WriteRemotePlay(DWORD size, const void* data);
    bool ZeroAll();
    void Resync();

    IDirectSound* m_pDevice = nullptr;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    DSBPOSITIONNOTIFY m_Positions[kChunks + 1] = {};
    std::unique_ptr<CEvent> m_hChunkEvent, m_hStopEvent;
    DWORD m_nBufferSize = 0;
    DWORD m_nChunkSize = 0;
    DWORD m_nWriteOffset = 0;
    int m_nSlot;
    int m_nPlayLaps = 0;
    int m_nWriteLaps = 0;
    std::atomic<BYTE> m_bStop{0};
    IAudioHost* m_pMain;
    std::atomic<DWORD> m_nThreadID{0};
    CCriticalSection m_cs;
    bool m_bClosed = false;
};
