/*
 * Captured sound travels through a WaveInDevice as caller-owned headers: waveInAddBuffer puts them
 * in queue, Fill writes samples into the front one, Finish moves it to done, and Run passes it to
 * the callback. Fill is called from SDL's audio callback, or from Run itself when a source stands
 * in for the microphone. Both sides share the device's mutex m, and Run releases it before the
 * callback, so the callback may add buffers again. A caller opens, prepares, adds and starts, in
 * that order; before closing it must empty the queue, which waveInReset does.
 */
#include "platform/audio/WaveIn.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

// Outside the anonymous namespace: WaveInDevice, declared in the header, holds one (GCC warns of a field
// of internal linkage in a unity build).
enum class WaveInMode { kSdl, kSource, kNone };

namespace {

using Mode = WaveInMode;

// waveInOpen copies these settings into the new device under m, so a later Use call changes only
// devices opened after it.
struct Config {
    std::mutex m;
    Mode mode = Mode::kSdl;
    CWaveInDevice::Source source;
    bool paced = false;
};

// The static is built on first use, so it is ready even for a call made during static
// initialization.
Config& Cfg() {
    static Config c;
    return c;
}

}  // namespace

struct WaveInDevice {
    WAVEFORMATEX format;
    WaveInCallback callback = nullptr;
    DWORD_PTR instance = 0;
    Mode mode = Mode::kNone;
    CWaveInDevice::Source source;
    bool paced = false;

    // Guards done as well, which Finish fills and Run empties.
    std::mutex m;  // queue, started
    std::deque<WAVEHDR*> queue;
    bool started = false;
    // Stays 0 unless SDL mode opened a device; the functions below test it before calling SDL.
    SDL_AudioDeviceID sdl = 0;

    // The delivery thread: full buffers go back to the owner from here, in order.
    std::atomic<BYTE> stop{0};
    // Also tells whether Run is still alive: Run zeroes it at its end, and waveInClose waits for
    // that before deleting the device.
    std::atomic<DWORD> threadId{0};
    CEvent wake{FALSE, FALSE};
    std::deque<WAVEHDR*> done;

    // Spreads n bytes over as many headers as they need. With 1024 bytes and a front header
    // holding 1000 of 1600, 600 bytes complete that header and 424 go into the next. Bytes left
    // over when the queue is empty or capture is stopped are dropped.
    void Fill(const BYTE* data, size_t n) {
        std::lock_guard<std::mutex> g(m);
        while (n > 0 && started && !queue.empty()) {
            WAVEHDR* h = queue.front();
            const size_t k = std::min<size_t>(n, h->dwBufferLength - h->dwBytesRecorded);
            std::memcpy(h->lpData + h->dwBytesRecorded, data, k);
            h->dwBytesRecorded += static_cast<DWORD>(k);
            data += k;
            n -= k;
            if (h->dwBytesRecorded == h->dwBufferLength) Finish(h);
        }
    }
    // m held.
    void Finish(WAVEHDR* h) {
        // Pops the front whatever h is, so h must be queue.front().
        queue.pop_front();
        // WHDR_PREPARED is kept, so the owner can add the header again without preparing it anew:
        // flags 18 (prepared, in queue) become 3 (prepared, done).
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        done.push_back(h);
        wake.SetEvent();
    }
    // Each pass does one thing: deliver a finished header, else fetch samples from the source,
    // else wait. Delivery comes first, so finished headers do not pile up behind new capture.
    void Run() {
        std::vector<int16_t> pcm;
        while (!stop) {
            WAVEHDR* h = nullptr;
            bool give = false;
            {
                std::lock_guard<std::mutex> g(m);
                if (!done.empty()) {
                    h = done.front();
                    done.pop_front();
                } else if (mode == Mode::kSource && started && !queue.empty()) {
                    give = true;
                }
            }
            if (h) {
                // m is free here; waveInAddBuffer locks it, so holding it would deadlock a
                // callback that adds its buffer back.
                if (callback) callback(this, MM_WIM_DATA, instance, h);
                continue;
            }
            if (give) {
                WAVEHDR* front;
                {
                    std::lock_guard<std::mutex> g(m);
                    // The lock was released after give was set, and a reset may have emptied the
                    // queue since.
                    front = queue.empty() ? nullptr : queue.front();
                }
                if (!front) continue;
                // Asks for just the frames that fit the front header: 1600 bytes with 320 recorded
                // and a block of 2 give 640 frames.
                const int frames = static_cast<int>((front->dwBufferLength - front->dwBytesRecorded) /
                                                    std::max<WORD>(format.nBlockAlign, 1));
                // Zeroed first, so samples the source leaves unwritten come out as silence.
                pcm.assign(static_cast<size_t>(frames) * format.nChannels, 0);
                if (!source || !source(pcm.data(), frames, format.nChannels)) {
                    wake.Wait(10);  // the source has run dry: nothing more is captured
                    continue;
                }
                // 800 frames at 8000 per second sleep 100 ms; the 64-bit product keeps long
                // buffers from overflowing. If capture is stopped during the sleep, Fill finds
                // started false and drops the samples.
                if (paced)
                    Sleep(static_cast<DWORD>(1000ull * frames / std::max<DWORD>(format.nSamplesPerSec, 1)));
                Fill(reinterpret_cast<const BYTE*>(pcm.data()), pcm.size() * sizeof(int16_t));
                continue;
            }
            wake.Wait(20);
        }
        // Must stay the last use of the device: once waveInClose sees 0 it deletes it.
        threadId = 0;
    }
};

void CWaveInDevice::UseSdl() {
    std::lock_guard<std::mutex> g(Cfg().m);
    Cfg().mode = Mode::kSdl;
    Cfg().source = nullptr;
}

void CWaveInDevice::UseSource(Source source, bool paced) {
    std::lock_guard<std::mutex> g(Cfg().m);
    Cfg().mode = Mode::kSource;
    Cfg().source = std::move(source);
    Cfg().paced = paced;
}

void CWaveInDevice::UseNone() {
    std::lock_guard<std::mutex> g(Cfg().m);
    Cfg().mode = Mode::kNone;
    Cfg().source = nullptr;
}

MMRESULT waveInOpen(HWAVEIN* out, UINT, const WAVEFORMATEX* format, WaveInCallback callback,
                    DWORD_PTR instance, DWORD) {
    if (!out || !format) return MMSYSERR_INVALPARAM;
    *out = nullptr;
    // Takes only 16-bit PCM, mono or stereo, with a matching block size: stereo needs nBlockAlign
    // 4.
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 || format->nChannels < 1 ||
        format->nChannels > 2 || format->nBlockAlign != format->nChannels * 2 || format->nSamplesPerSec == 0)
        return MMSYSERR_INVALPARAM;
    auto d = std::make_unique<WaveInDevice>();
    d->format = *format;
    d->callback = callback;
    d->instance = instance;
    {
        std::lock_guard<std::mutex> g(Cfg().m);
        d->mode = Cfg().mode;
        d->source = Cfg().source;
        d->paced = Cfg().paced;
    }
    if (d->mode == Mode::kNone) return MMSYSERR_NODRIVER;
    if (d->mode == Mode::kSdl) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NODRIVER;
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(format->nSamplesPerSec);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(format->nChannels);
        want.samples = 512;
        // The device lives on the heap, so this address stays good after d gives up ownership.
        want.userdata = d.get();
        want.callback = [](void* user, Uint8* stream, int len) {
            static_cast<WaveInDevice*>(user)->Fill(stream, static_cast<size_t>(len));
        };
        // With no changes allowed (the final 0), SDL converts to the wanted format itself. The
        // device opens paused, so nothing is captured until waveInStart.
        d->sdl = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (d->sdl == 0) {
            DebugTrace("SDL capture: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return MMSYSERR_NODRIVER;
        }
    }
    WaveInDevice* raw = d.get();
    if (!BeginThread([raw] { raw->Run(); }, &raw->threadId)) {
        // SDL must be closed before d frees the device, because its callback holds the raw
        // pointer.
        if (raw->sdl) {
            SDL_CloseAudioDevice(raw->sdl);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return MMSYSERR_ERROR;
    }
    *out = d.release();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT size) {
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR) || !hdr->lpData || hdr->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    // waveInAddBuffer tests only this flag, so the memory and length checks above are what protect
    // Fill.
    hdr->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT size) {
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// The queue keeps the pointer, not a copy: header and memory must stay in place until the header
// comes back.
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* hdr, UINT size) {
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    std::lock_guard<std::mutex> g(h->m);
    // Fill appends at dwBytesRecorded, so a reused header would otherwise look full.
    hdr->dwBytesRecorded = 0;
    hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    h->queue.push_back(hdr);
    h->wake.SetEvent();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN h) {
    if (!h) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> g(h->m);
        // Set before SDL is unpaused, or Fill would drop the first block.
        h->started = true;
    }
    if (h->sdl) SDL_PauseAudioDevice(h->sdl, 0);
    h->wake.SetEvent();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN h) {
    if (!h) return MMSYSERR_INVALHANDLE;
    // Paused before m is taken: SDL locks the device for this call and also around its callback,
    // which waits for m in Fill, so the reverse order could deadlock.
    if (h->sdl) SDL_PauseAudioDevice(h->sdl, 1);
    std::lock_guard<std::mutex> g(h->m);
    h->started = false;
    // A partly filled buffer comes back with what it holds.
    if (!h->queue.empty() && h->queue.front()->dwBytesRecorded > 0) h->Finish(h->queue.front());
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN h) {
    if (!h) return MMSYSERR_INVALHANDLE;
    if (h->sdl) SDL_PauseAudioDevice(h->sdl, 1);
    std::lock_guard<std::mutex> g(h->m);
    h->started = false;
    while (!h->queue.empty()) h->Finish(h->queue.front());
    return MMSYSERR_NOERROR;
}

// Must not be called from the callback, since it waits for the very thread that runs the callback.
MMRESULT waveInClose(HWAVEIN h) {
    if (!h) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> g(h->m);
        if (!h->queue.empty()) return WAVERR_STILLPLAYING;
    }
    if (h->sdl) {
        SDL_CloseAudioDevice(h->sdl);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // What has come back but not yet been delivered is delivered before the device goes.
    while (h->threadId != 0) {
        bool empty;
        {
            std::lock_guard<std::mutex> g(h->m);
            empty = h->done.empty();
        }
        // Run checks stop before it looks at done, so setting it earlier would lose undelivered
        // headers.
        if (empty) h->stop = 1;
        h->wake.SetEvent();
        Sleep(1);
    }
    delete h;
    return MMSYSERR_NOERROR;
}
