// Wave input over SDL2 capture: buffers are prepared and added, the device fills them in order, and
// each full buffer comes back through the callback as MM_WIM_DATA; after waveInReset every queued
// buffer comes back, done, with what it holds. Tests feed a stand-in source instead of a microphone
// (CWaveInDevice::UseSource); with no capture device waveInOpen fails.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/audio/SoundOut.h"
#include "platform/base/Types.h"

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;
constexpr UINT MM_WIM_OPEN = 0x3BE, MM_WIM_CLOSE = 0x3BF, MM_WIM_DATA = 0x3C0;
constexpr DWORD WHDR_DONE = 1, WHDR_PREPARED = 2, WHDR_INQUEUE = 16;

struct WAVEHDR {
    char* lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwBytesRecorded = 0;
    DWORD_PTR dwUser = 0;
    DWORD dwFlags = 0;
    DWORD dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    DWORD_PTR reserved = 0;
};

struct WaveInDevice;
using HWAVEIN = WaveInDevice*;
// Called from the device's thread: (device, MM_WIM_*, instance, header of MM_WIM_DATA).
using WaveInCallback = void (*)(HWAVEIN, UINT msg, DWORD_PTR instance, WAVEHDR* hdr);

MMRESULT waveInOpen(HWAVEIN* out, UINT device, const WAVEFORMATEX* format, WaveInCallback callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* hdr, UINT size);
MMRESULT waveInStart(HWAVEIN h);
MMRESULT waveInStop(HWAVEIN h);
MMRESULT waveInReset(HWAVEIN h);
MMRESULT waveInClose(HWAVEIN h);

class CWaveInDevice {
public:
    // SDL's default capture device (the program's normal mode).
    static void UseSdl();
    // A stand-in microphone: `source` fills `frames` frames of the opened format and returns false
    // when it has no more; paced, each buffer takes its playing time on the drivable clock.
    using Source = std::function<bool(int16_t* pcm, int frames, int channels)>;
    static void UseSource(Source source, bool paced);
    // No capture device at all.
    static void UseNone();
};
