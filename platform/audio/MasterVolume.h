// The master volume as the programs use it: the PC's mixer in a program, a stand-in in tests.
#pragma once

#include <memory>

#include "platform/base/Types.h"

class IMasterVolume {
public:
    virtual ~IMasterVolume() = default;
    virtual bool IsOpen() const = 0;
    // 0-65,535, -1 when it cannot be read.
    virtual int GetVolume() = 0;
    virtual bool SetVolume(DWORD value) = 0;
    // 1 muted, 0 not, -1 when it cannot be read.
    virtual int GetMuteState() = 0;
    virtual bool SetMute(DWORD bMute) = 0;
};

// The PC's mixer ("Master" of ALSA's default control).
std::unique_ptr<IMasterVolume> OpenSystemMixer();
