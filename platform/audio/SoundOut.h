// DirectSound's streaming buffers over one SDL2 output device. Every buffer keeps its own ring, play
// cursor and position notifications; the device mixes all playing buffers, each converted from its
// own format (SDL_AudioStream), and advancing a buffer's play cursor fires the notifications it
// crosses, as DirectSound does. A buffer played without looping stops at its end, which signals its
// stop notification.
//
// Tests drive the device side themselves: a manual device (CSoundDevice::UseManual) has no SDL behind
// it and moves only when the test calls CSoundDevice::Render. Headless runs use SDL's disk or dummy
// drivers. With no device at all, DirectSoundCreate fails and the callers stay silent.
#pragma once

#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/base/Types.h"
#include "platform/sys/Event.h"

using HRESULT = std::int32_t;
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
inline bool FAILED(HRESULT hr) {
    return hr < 0;
}

constexpr WORD WAVE_FORMAT_PCM = 1;
struct WAVEFORMATEX {
    WORD wFormatTag = WAVE_FORMAT_PCM;
    WORD nChannels = 1;
    DWORD nSamplesPerSec = 8000;
    DWORD nAvgBytesPerSec = 16000;
    WORD nBlockAlign = 2;
    WORD wBitsPerSample = 16;
    WORD cbSize = 0;
};

constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBPLAY_LOOPING = 1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 2;
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFFu;

struct DSBUFFERDESC {
    DWORD dwSize = 36;
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    DWORD dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset = 0;
    CEvent* hEventNotify = nullptr;
};

class IDirectSoundBuffer;

// The device object of DirectSoundCreate. Release deletes it.
class IDirectSound {
public:
    HRESULT SetCooperativeLevel(void* window, DWORD level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer);
    ULONG Release();

private:
    friend HRESULT DirectSoundCreate(const void*, IDirectSound**, void*);
    IDirectSound() = default;
    ~IDirectSound();
};

// Opens the default output device; DSERR_NODRIVER when there is none.
HRESULT DirectSoundCreate(const void* guid, IDirectSound** out, void* outer);

class IDirectSoundNotify {
public:
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);
    ULONG Release();

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSoundNotify(IDirectSoundBuffer* b) : m_buffer(b) {}
    IDirectSoundBuffer* m_buffer;
};

class IDirectSoundBuffer {
public:
    HRESULT Lock(DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2, DWORD flags);
    HRESULT Unlock(void* p1, DWORD n1, void* p2, DWORD n2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT SetCurrentPosition(DWORD position);
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    // IDirectSoundNotify of this buffer (its only other interface).
    HRESULT QueryNotify(IDirectSoundNotify** out);
    ULONG Release();

    bool IsPlaying();
    // Tests: the next Lock calls fail while set.
    void FailLocks(bool fail) { m_failLocks = fail; }

private:
    friend class IDirectSound;
    friend class IDirectSoundNotify;
    friend class CSoundDevice;
    IDirectSoundBuffer(const WAVEFORMATEX& fmt, DWORD bytes);
    ~IDirectSoundBuffer();
    // Device side: up to `bytes` bytes from the play cursor; advances it and fires notifications.
    DWORD Take(BYTE* out, DWORD bytes);

    std::mutex m_m;
    WAVEFORMATEX m_format;
    std::vector<BYTE> m_data;
    DWORD m_play = 0;
    bool m_playing = false, m_looping = false;
    std::vector<DSBPOSITIONNOTIFY> m_notify;
    IDirectSoundNotify m_notifyIf{this};
    std::atomic<bool> m_failLocks{false};
    std::vector<BYTE> m_stage;  // what Lock hands out; Unlock puts it back
    DWORD m_lockOffset = 0;
    bool m_locked = false;

public:
    struct Converter;

private:
    // The device side's own, touched only under the device lock.
    Converter* m_conv = nullptr;
    std::vector<int16_t> m_mixTmp;
    std::atomic<bool> m_flushConv{false};
};

// The one output device all buffers mix into.
class CSoundDevice {
public:
    // SDL's default output device (the program's normal mode).
    static void UseSdl();
    // A device without SDL, of the given format, moved only by Render; `present` false: no device.
    static void UseManual(int rate, int channels, bool present = true);
    // Manual device: mixes `frames` frames of every playing buffer into `out` (interleaved 16-bit).
    static void Render(int16_t* out, int frames);
    // Sees every block the device mixes (either mode); null removes it.
    static void SetTap(std::function<void(const int16_t* pcm, int frames, int channels, int rate)> tap);
    // The format the device plays.
    static int Rate();
    static int Channels();
    // Buffers alive now (tests check nothing is left behind).
    static int LiveBuffers();
    // One block of the device (the SDL callback, or Render).
    static void Mix(int16_t* out, int frames);

private:
    static void MixBuffer(IDirectSoundBuffer* b, int16_t* out, int frames);
};
