/*
 * Plays DirectSound-style ring buffers through SDL by mixing them in software. A program creates
 * an IDirectSound, gets buffers from it, fills them through Lock and Unlock and starts them with
 * Play. The SDL callback, or Render when driven by hand, runs Mix, which pulls bytes from each
 * buffer with Take, converts them to the device format if needed and adds them up. Locks are taken
 * in one order: openM, then the device lock, then a buffer's own m_m. Reversing it could deadlock
 * with the callback.
 */
#include "platform/audio/SoundOut.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/base/DebugTrace.h"

namespace {

struct DeviceState {
    std::mutex m;  // buffers, mode, format, tap; the SDL callback holds it for every block
    // Not owned: CreateSoundBuffer adds a buffer and its Release takes it out before deleting it.
    std::vector<IDirectSoundBuffer*> buffers;
    bool manual = false;
    // False makes DirectSoundCreate report a missing driver in manual mode.
    bool manualPresent = true;
    int rate = 48000, channels = 2;
    std::function<void(const int16_t*, int, int, int)> tap;
    // The SDL device, open while any IDirectSound exists.
    std::mutex openM;
    // Counts the living IDirectSound objects, in manual mode too; the device closes when it drops
    // to 0.
    int users = 0;
    SDL_AudioDeviceID dev = 0;
    std::atomic<int> liveBuffers{0};
};

DeviceState& Dev() {
    static DeviceState* d = new DeviceState;  // never freed: SDL may still call back during exit
    return *d;
}

// The sum is formed as int, so it cannot wrap: 30000 + 10000 is stored as 32767.
void AddSaturated(int16_t* out, const int16_t* in, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(std::clamp(out[i] + in[i], -32768, 32767));
}

}  // namespace

// Conversion of one buffer into the device's format, made on the device side when the buffer first
// plays; none when the formats agree.
struct IDirectSoundBuffer::Converter {
    // Stays null when the formats agree, and also when SDL could not make a stream.
    SDL_AudioStream* stream = nullptr;
    int rate = 0, channels = 0;
    bool same = false;
    ~Converter() {
        if (stream) SDL_FreeAudioStream(stream);
    }
};

void CSoundDevice::UseSdl() {
    std::lock_guard<std::mutex> g(Dev().m);
    Dev().manual = false;
    Dev().rate = 48000;
    Dev().channels = 2;
}

// Choose the format before buffers are mixed: MixBuffer builds each converter once, for the format
// current at that moment.
void CSoundDevice::UseManual(int rate, int channels, bool present) {
    std::lock_guard<std::mutex> g(Dev().m);
    Dev().manual = true;
    Dev().manualPresent = present;
    Dev().rate = rate;
    Dev().channels = channels;
}

// The tap runs inside Mix with the device lock held. It must not call Rate, Channels, SetTap or a
// buffer's Release, which take the same non-recursive lock.
void CSoundDevice::SetTap(std::function<void(const int16_t*, int, int, int)> tap) {
    std::lock_guard<std::mutex> g(Dev().m);
    Dev().tap = std::move(tap);
}

int CSoundDevice::Rate() {
    std::lock_guard<std::mutex> g(Dev().m);
    return Dev().rate;
}

int CSoundDevice::Channels() {
    std::lock_guard<std::mutex> g(Dev().m);
    return Dev().channels;
}

int CSoundDevice::LiveBuffers() {
    return Dev().liveBuffers.load();
}

void CSoundDevice::Render(int16_t* out, int frames) {
    Mix(out, frames);
}

// Holds the device lock for the whole block, so no buffer can be deleted while it is being mixed.
// out must have room for frames times the device's channels.
void CSoundDevice::Mix(int16_t* out, int frames) {
    DeviceState& d = Dev();
    std::lock_guard<std::mutex> g(d.m);
    // Start from silence, since the buffers are only added on top.
    std::fill(out, out + static_cast<size_t>(frames) * d.channels, 0);
    for (IDirectSoundBuffer* b : d.buffers) MixBuffer(b, out, frames);
    if (d.tap) d.tap(out, frames, d.channels, d.rate);
}

// Device lock held.
void CSoundDevice::MixBuffer(IDirectSoundBuffer* b, int16_t* out, int frames) {
    DeviceState& d = Dev();
    const WAVEFORMATEX& f = b->m_format;
    // Made at the buffer's first mix, playing or not, and kept until the buffer is deleted.
    if (!b->m_conv) {
        auto* c = new IDirectSoundBuffer::Converter;
        c->rate = d.rate;
        c->channels = d.channels;
        c->same = static_cast<int>(f.nSamplesPerSec) == d.rate && f.nChannels == d.channels;
        if (!c->same)
            c->stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(f.nChannels),
                                           static_cast<int>(f.nSamplesPerSec), AUDIO_S16SYS,
                                           static_cast<Uint8>(d.channels), d.rate);
        b->m_conv = c;
    }
    IDirectSoundBuffer::Converter* c = b->m_conv;
    // Stop asks for this flush. The exchange clears the request as it reads it, so old sound is
    // dropped once and not from later blocks.
    if (b->m_flushConv.exchange(false) && c->stream) SDL_AudioStreamClear(c->stream);
    const size_t samples = static_cast<size_t>(frames) * d.channels;
    // A member, so its memory is reused from block to block.
    std::vector<int16_t>& got = b->m_mixTmp;
    got.assign(samples, 0);
    const DWORD need = static_cast<DWORD>(samples * sizeof(int16_t));
    // Take may return less than a block when the sound ends; only what came is added.
    if (c->same) {
        const DWORD n = b->Take(reinterpret_cast<BYTE*>(got.data()), need);
        AddSaturated(out, got.data(), n / sizeof(int16_t));
        return;
    }
    // Without a stream the buffer stays silent, and its play position does not move.
    if (!c->stream) return;
    // Source bytes for about one block at a time, in whole frames.
    const DWORD align = std::max<DWORD>(f.nBlockAlign, 1);
    // For 1024 frames at 48000 from 22050 Hz stereo this is (470 + 1) * 4 = 1884 bytes. The
    // product is formed in 64 bits to avoid overflow, and the + 1 keeps the size above zero, since
    // a request for 0 bytes would end the loop below at once.
    DWORD per = static_cast<DWORD>(static_cast<uint64_t>(frames) * f.nSamplesPerSec / d.rate + 1) * align;
    std::vector<BYTE> src(per);
    // Several rounds may be needed, as a resampler can hold back part of its input. Take returns 0
    // once the buffer no longer plays, which ends the loop.
    while (SDL_AudioStreamAvailable(c->stream) < static_cast<int>(need)) {
        const DWORD n = b->Take(src.data(), per);
        if (n == 0) break;
        SDL_AudioStreamPut(c->stream, src.data(), static_cast<int>(n));
    }
    const int have = SDL_AudioStreamGet(c->stream, got.data(), static_cast<int>(need));
    if (have > 0) AddSaturated(out, got.data(), static_cast<size_t>(have) / sizeof(int16_t));
}

// ---- IDirectSound ----------------------------------------------------------------------------------

HRESULT DirectSoundCreate(const void*, IDirectSound** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    DeviceState& d = Dev();
    // Held to the end, so that creating and destroying on different threads cannot open or close
    // the device twice.
    std::lock_guard<std::mutex> g(d.openM);
    bool manual, present;
    {
        // Copied in a short scope: the device lock is taken again below, and it is not recursive.
        std::lock_guard<std::mutex> m(d.m);
        manual = d.manual;
        present = d.manualPresent;
    }
    if (manual) {
        if (!present) return DSERR_NODRIVER;
    } else if (d.users == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            DebugTrace("SDL audio: %s\n", SDL_GetError());
            return DSERR_NODRIVER;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = [](void*, Uint8* stream, int len) {
            CSoundDevice::Mix(reinterpret_cast<int16_t*>(stream),
                              len / static_cast<int>(sizeof(int16_t)) / std::max(Dev().channels, 1));
        };
        {
            // The callback reads the format; it is set before the device runs.
            std::lock_guard<std::mutex> m(d.m);
            d.rate = want.freq;
            d.channels = want.channels;
        }
        // With 0 as the last argument SDL allows no change of format and converts by itself if the
        // hardware differs, so the callback gets what was asked for.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            DebugTrace("SDL audio: %s\n", SDL_GetError());
            // Undoes the successful init, so the next attempt starts from the beginning.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return DSERR_NODRIVER;
        }
        d.dev = id;
        // SDL opens a device paused; the callbacks start here.
        SDL_PauseAudioDevice(id, 0);
    }
    // Counted only after success, so the failure returns above have nothing to undo.
    ++d.users;
    *out = new IDirectSound;
    return DS_OK;
}

IDirectSound::~IDirectSound() {
    DeviceState& d = Dev();
    std::lock_guard<std::mutex> g(d.openM);
    // Only the last object closes the device. In manual mode there is none, and dev is 0.
    if (--d.users > 0 || !d.dev) return;
    // Closing waits for a running callback, which takes the device lock: it is not held here.
    SDL_CloseAudioDevice(d.dev);
    d.dev = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// There is no reference count: the first Release deletes the object. Buffers are not deleted with
// it.
ULONG IDirectSound::Release() {
    delete this;
    return 0;
}

HRESULT IDirectSound::SetCooperativeLevel(void*, DWORD) {
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!desc || !desc->lpwfxFormat || desc->dwBufferBytes == 0) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    // Only 16-bit mono or stereo passes, in whole frames: with 4-byte frames, 1002 bytes are
    // refused. Take relies on this to keep its position on a frame boundary.
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample != 16 || f.nChannels < 1 || f.nChannels > 2 ||
        f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 192000 || f.nBlockAlign != f.nChannels * 2 ||
        desc->dwBufferBytes % f.nBlockAlign != 0)
        return DSERR_INVALIDPARAM;
    auto* b = new IDirectSoundBuffer(f, desc->dwBufferBytes);
    // From here on Mix can see the buffer, so it is added only when fully built.
    std::lock_guard<std::mutex> g(Dev().m);
    Dev().buffers.push_back(b);
    *out = b;
    return DS_OK;
}

// ---- IDirectSoundBuffer ----------------------------------------------------------------------------

IDirectSoundBuffer::IDirectSoundBuffer(const WAVEFORMATEX& fmt, DWORD bytes)
    : m_format(fmt), m_data(bytes, 0) {
    ++Dev().liveBuffers;
}

IDirectSoundBuffer::~IDirectSoundBuffer() {
    delete m_conv;
    --Dev().liveBuffers;
}

ULONG IDirectSoundBuffer::Release() {
    {
        // Waits for a block being mixed to finish. Once the buffer is off the list the callback
        // cannot reach it, and it can be deleted without the lock.
        std::lock_guard<std::mutex> g(Dev().m);
        auto& v = Dev().buffers;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    delete this;
    return 0;
}

bool IDirectSoundBuffer::IsPlaying() {
    std::lock_guard<std::mutex> g(m_m);
    return m_playing;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2,
                                 DWORD flags) {
    if (!p1 || !n1) return DSERR_INVALIDPARAM;
    *p1 = nullptr;
    *n1 = 0;
    if (p2) *p2 = nullptr;
    if (n2) *n2 = 0;
    if (m_failLocks) return DSERR_BUFFERLOST;
    std::lock_guard<std::mutex> g(m_m);
    const DWORD size = static_cast<DWORD>(m_data.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    // One lock at a time, since there is a single staging copy. The length may run past the end of
    // the ring but not exceed its size.
    if (offset >= size || bytes == 0 || bytes > size || m_locked) return DSERR_INVALIDPARAM;
    // The caller writes into a copy that Unlock puts back, so the device never reads bytes that
    // are being written.
    m_lockOffset = offset;
    m_stage.assign(bytes, 0);
    // A region that passes the end wraps to the start: with size 1000, offset 800 and 400 bytes,
    // the first piece is 200 bytes and the second is the 200 at offset 0. The current contents are
    // copied in, so bytes the caller leaves alone come back unchanged.
    const DWORD first = std::min(bytes, size - offset);
    std::memcpy(m_stage.data(), m_data.data() + offset, first);
    std::memcpy(m_stage.data() + first, m_data.data(), bytes - first);
    m_locked = true;
    *p1 = m_stage.data();
    *n1 = first;
    if (bytes > first) {
        // A wrapped region cannot be handed out without the second pointer and length, so the lock
        // is taken back.
        if (!p2 || !n2) {
            m_locked = false;
            *p1 = nullptr;
            *n1 = 0;
            return DSERR_INVALIDPARAM;
        }
        *p2 = m_stage.data() + first;
        *n2 = bytes - first;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* p1, DWORD n1, void*, DWORD n2) {
    std::lock_guard<std::mutex> g(m_m);
    // A refused call leaves the buffer locked, and Lock fails until a valid Unlock comes.
    if (!m_locked || p1 != m_stage.data() || n1 + n2 > m_stage.size()) return DSERR_INVALIDPARAM;
    const DWORD size = static_cast<DWORD>(m_data.size());
    const DWORD n = n1 + n2;
    // The two pieces lie side by side in the staging copy, so they are written back as one run of
    // n bytes, split again where the ring ends.
    const DWORD first = std::min(n, size - m_lockOffset);
    std::memcpy(m_data.data() + m_lockOffset, m_stage.data(), first);
    std::memcpy(m_data.data(), m_stage.data() + first, n - first);
    m_locked = false;
    return DS_OK;
}

// Does not move the position, so playing goes on from where Stop or SetCurrentPosition left it. On
// a playing buffer it only changes the looping flag.
HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    std::lock_guard<std::mutex> g(m_m);
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    std::lock_guard<std::mutex> g(m_m);
    // Stop events are signalled only if the buffer was playing, so a second Stop signals nothing.
    // The position is kept.
    if (m_playing) {
        m_playing = false;
        m_flushConv = true;  // what the converter still holds is not played
        for (const auto& n : m_notify)
            if (n.dwOffset == DSBPN_OFFSETSTOP && n.hEventNotify) n.hEventNotify->SetEvent();
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
    std::lock_guard<std::mutex> g(m_m);
    if (position >= m_data.size()) return DSERR_INVALIDPARAM;
    // Rounded down to a whole frame: 1003 becomes 1000 with 4-byte frames. Otherwise the channels
    // would be read out of step.
    m_play = position - position % m_format.nBlockAlign;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    std::lock_guard<std::mutex> g(m_m);
    // Counts bytes taken by the mixer, so it runs ahead of what is heard. Both cursors are
    // reported as equal.
    if (play) *play = m_play;
    if (write) *write = m_play;
    return DS_OK;
}

// Hands out a member of the buffer, which is valid only as long as the buffer itself.
HRESULT IDirectSoundBuffer::QueryNotify(IDirectSoundNotify** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = &m_notifyIf;
    return DS_OK;
}

HRESULT IDirectSoundNotify::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
    if (count && !positions) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(m_buffer->m_m);
    if (m_buffer->m_playing) return DSERR_INVALIDPARAM;
    // The whole list is checked before any of it is stored, so a refused call keeps the old one. A
    // count of 0 clears the list.
    for (DWORD i = 0; i < count; ++i)
        if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= m_buffer->m_data.size())
            return DSERR_INVALIDPARAM;
    m_buffer->m_notify.assign(positions, positions + count);
    return DS_OK;
}

ULONG IDirectSoundNotify::Release() {
    return 0;  // part of its buffer
}

// Copies from the play position, wrapping when looping, and signals the events it passes. Apart
// from rounding to whole frames, it returns less than asked only when the buffer is not playing or
// reaches its end without looping.
DWORD IDirectSoundBuffer::Take(BYTE* out, DWORD bytes) {
    std::lock_guard<std::mutex> g(m_m);
    DWORD done = 0;
    const DWORD size = static_cast<DWORD>(m_data.size());
    bytes -= bytes % m_format.nBlockAlign;
    while (m_playing && done < bytes) {
        const DWORD n = std::min(bytes - done, size - m_play);
        std::memcpy(out + done, m_data.data() + m_play, n);
        const DWORD from = m_play;
        m_play += n;
        done += n;
        // The range includes its start but not its end, so a position is signalled once per pass:
        // going from 3000 to 4500 signals 4000 and leaves 4500 for the next piece. This must come
        // before m_play is reset to 0.
        for (const auto& p : m_notify)
            if (p.dwOffset != DSBPN_OFFSETSTOP && p.dwOffset >= from && p.dwOffset < m_play && p.hEventNotify)
                p.hEventNotify->SetEvent();
        // Wrapping at once keeps m_play below size, so each round of the loop copies something.
        // Unlike Stop, the natural end does not flush the converter, so sound it can still deliver
        // is heard.
        if (m_play >= size) {
            m_play = 0;
            if (!m_looping) {
                m_playing = false;
                for (const auto& p : m_notify)
                    if (p.dwOffset == DSBPN_OFFSETSTOP && p.hEventNotify) p.hEventNotify->SetEvent();
            }
        }
    }
    return done;
}
