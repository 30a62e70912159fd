// The PC's master output volume and mute: the "Master" element of ALSA's default control.
#pragma once

#include "platform/base/Types.h"

struct _snd_mixer;
struct _snd_mixer_elem;

class CMixer {
public:
    // Opens the mixer; without one every later call fails and nothing is touched.
    CMixer();
    virtual ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // TRUE when the master line was found.
    BOOL Open();
    BOOL Close();
    // TRUE while there is a master line to read and set (the volume sliders are usable).
    BOOL IsOpen() const { return m_pElem != nullptr; }

    // 0-65,535 (mapped linearly onto the control's range), or -1 when it cannot be read.
    int GetVolume();
    // FALSE, writing nothing, when there is no volume control or the value is outside 0-65,535.
    BOOL SetVolume(DWORD dwValue);
    // TRUE when the line is muted; FALSE also on any failure.
    BOOL GetMute();
    // Only the low byte of bMute counts.
    BOOL SetMute(DWORD bMute);

    // The ALSA result of the last call (0 or a negative error code).
    int GetLastResult() const { return m_nLastResult; }

private:
    _snd_mixer* m_hMixer = nullptr;
    _snd_mixer_elem* m_pElem = nullptr;
    int m_nLastResult = 0;
};
