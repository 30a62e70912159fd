/*
 * Maps a volume of 0 to 65,535 and a mute flag onto one simple element of an ALSA mixer. Open gets
 * the handle and finds the element in it, and the other methods refuse to work while the element
 * pointer is null. Results of ALSA calls are kept in m_nLastResult, so a caller must read it
 * before the next call. Reads first handle pending mixer events, because ALSA answers from values
 * it holds in memory.
 */
#include "platform/audio/Mixer.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/base/DebugTrace.h"

namespace {

constexpr long kFullScale = 65535;

// ALSA prints its errors to standard error by default; they go to the trace instead.
void AlsaErrorToTrace(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    if (!DebugTraceEnabled()) return;
    // Longer messages are cut to 511 characters by vsnprintf.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    DebugTrace("ALSA %s:%d (%s) %s%s%s\n", file, line, function, text, err ? ": " : "",
               err ? snd_strerror(err) : "");
}

// The handler is global to the process, so it is installed once, however many mixers are opened
// and from whichever threads.
void QuietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToTrace); });
}

}  // namespace

CMixer::CMixer() {
    Open();
}

CMixer::~CMixer() {
    Close();
}

// Closes what was open first, so it can be called again to reopen. Each step runs only if the one
// before succeeded, which keeps the first error code.
BOOL CMixer::Open() {
    Close();
    QuietAlsa();
    snd_mixer_t* mixer = nullptr;
    m_nLastResult = snd_mixer_open(&mixer, 0);
    if (m_nLastResult >= 0) {
        m_nLastResult = snd_mixer_attach(mixer, "default");
        if (m_nLastResult >= 0) m_nLastResult = snd_mixer_selem_register(mixer, nullptr, nullptr);
        if (m_nLastResult >= 0) m_nLastResult = snd_mixer_load(mixer);
    }
    if (m_nLastResult < 0) {
        DebugTrace("mixerOpen failed.\n");
        // The handle exists when opening worked but a later step failed; it has not reached
        // m_hMixer yet, so Close would not free it.
        if (mixer) snd_mixer_close(mixer);
        return FALSE;
    }
    m_hMixer = mixer;

    snd_mixer_selem_id_t* id = nullptr;
    // Allocated on the stack, so it needs no free and is gone when Open returns.
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, "Master");
    snd_mixer_selem_id_set_index(id, 0);
    m_pElem = snd_mixer_find_selem(m_hMixer, id);
    if (!m_pElem) {
        DebugTrace("mixerGetLineInfo failed.\n");
        snd_mixer_close(m_hMixer);
        m_hMixer = nullptr;
        // The search returns only a null pointer, so an error code is supplied here, after the
        // close.
        m_nLastResult = -ENOENT;
        return FALSE;
    }
    return TRUE;
}

// The element belongs to the handle, so its pointer is dropped first. FALSE also means that
// nothing was open, and the handle is forgotten even when closing fails.
BOOL CMixer::Close() {
    m_pElem = nullptr;
    if (!m_hMixer) return FALSE;
    m_nLastResult = snd_mixer_close(m_hMixer);
    m_hMixer = nullptr;
    if (m_nLastResult < 0) {
        DebugTrace("mixerClose failed.\n");
        return FALSE;
    }
    return TRUE;
}

// The front left channel stands for the whole line. An empty range is refused because it would be
// the divisor below.
int CMixer::GetVolume() {
    long lo = 0, hi = 0, v = 0;
    if (!m_pElem || !snd_mixer_selem_has_playback_volume(m_pElem) ||
        (m_nLastResult = snd_mixer_selem_get_playback_volume_range(m_pElem, &lo, &hi)) < 0 || hi <= lo) {
        DebugTrace("Volume mixerGetLineControls failed.\n");
        return -1;
    }
    // Pick up changes made by others since the last look.
    snd_mixer_handle_events(m_hMixer);
    m_nLastResult = snd_mixer_selem_get_playback_volume(m_pElem, SND_MIXER_SCHN_FRONT_LEFT, &v);
    // A volume that was not read must not be written back later as if it had been.
    if (m_nLastResult < 0) return -1;
    v = v < lo ? lo : v > hi ? hi : v;
    const long range = hi - lo;
    // Adding half the range rounds to nearest. With a range of 0 to 87, step 40 gives (2621400 +
    // 43) / 87 = 30131.
    return static_cast<int>(((v - lo) * kFullScale + range / 2) / range);
}

BOOL CMixer::SetVolume(DWORD dwValue) {
    long lo = 0, hi = 0;
    if (!m_pElem || !snd_mixer_selem_has_playback_volume(m_pElem) ||
        (m_nLastResult = snd_mixer_selem_get_playback_volume_range(m_pElem, &lo, &hi)) < 0 || hi <= lo) {
        DebugTrace("Volume mixerGetLineControls failed.\n");
        return FALSE;
    }
    if (dwValue > static_cast<DWORD>(kFullScale)) return FALSE;
    const long range = hi - lo;
    // The inverse mapping, rounded too, so a value that was read goes back to its step: 30131 on a
    // range of 87 gives (2621397 + 32767) / 65535 = 40.
    const long raw = lo + (static_cast<long>(dwValue) * range + kFullScale / 2) / kFullScale;
    m_nLastResult = snd_mixer_selem_set_playback_volume_all(m_pElem, raw);
    return m_nLastResult >= 0;
}

BOOL CMixer::GetMute() {
    if (!m_pElem || !snd_mixer_selem_has_playback_switch(m_pElem)) {
        DebugTrace("Volume mixerGetLineControls failed.\n");
        return FALSE;
    }
    snd_mixer_handle_events(m_hMixer);
    int on = 1;
    m_nLastResult = snd_mixer_selem_get_playback_switch(m_pElem, SND_MIXER_SCHN_FRONT_LEFT, &on);
    if (m_nLastResult < 0) {
        DebugTrace("Volume mixerGetLineControls failed.\n");
        return FALSE;
    }
    return on ? FALSE : TRUE;
}

// A value such as 0x100 has a zero low byte and so turns the sound on.
BOOL CMixer::SetMute(DWORD bMute) {
    if (!m_pElem || !snd_mixer_selem_has_playback_switch(m_pElem)) {
        DebugTrace("Volume mixerGetLineControls failed.\n");
        return FALSE;
    }
    // The switch is "sound on", the opposite of mute.
    m_nLastResult = snd_mixer_selem_set_playback_switch_all(m_pElem, (bMute & 0xFF) ? 0 : 1);
    if (m_nLastResult < 0) {
        DebugTrace("Volume mixerGetLineControls failed.\n");
        return FALSE;
    }
    return TRUE;
}
