// What the program takes from the desktop while it runs and gives back at the end: the decoder
// libraries loaded by name, the master volume and mute, and the screen saver.
#pragma once

#include <memory>

#include "platform/audio/MasterVolume.h"
#include "platform/base/Types.h"
#include "platform/sys/DynLib.h"

// The decoder libraries in the order of the handle table.
inline constexpr int kDecoderLibs = 8;
inline constexpr const char* kDecoderLibNames[kDecoderLibs] = {
    "mp4core.dll",    "H264_P7.dll",     "H264_P6.dll",   "hi_h264.dll",
    "avcodec-53.dll", "avformat-53.dll", "avutil-51.dll", "swscale-2.dll"};
// FFmpeg's four are linked into the program rather than loaded.
constexpr bool IsLinkedDecoderLib(int i) {
    return i >= 4 && i < kDecoderLibs;
}

class CMainRuntime {
public:
    CMainRuntime() = default;
    ~CMainRuntime();
    CMainRuntime(const CMainRuntime&) = delete;
    CMainRuntime& operator=(const CMainRuntime&) = delete;

    // Loads the by-name libraries; a missing one traces "<name> not found.\n" and keeps a null handle.
    // Returns how many are bound (the linked ones count).
    int LoadDecoderLibraries();
    void FreeDecoderLibraries();
    bool IsDecoderLibBound(int i) const;
    HMODULE m_hDecoderLib[kDecoderLibs] = {};

    // Takes the mixer, keeps volume and mute as found and unmutes. Null: the PC's mixer.
    void OpenMixer(std::unique_ptr<IMasterVolume> mixer = nullptr);
    // Gives back what was found (a value that could not be read is left alone) and drops the mixer.
    void RestoreMixer();
    // The volume sliders: usable only with a mixer.
    bool HasMixer() const { return m_pMixer && m_pMixer->IsOpen(); }
    IMasterVolume* Mixer() const { return m_pMixer.get(); }
    bool SetVolume(int value);
    int GetVolume();
    // The Sound button.
    void SetMute(bool bMute);
    bool IsMuted() const { return m_bMute; }
    int m_nSavedVolume = -1;
    int m_nSavedMute = -1;
    bool m_bMute = false;

    // The screen saver: held off while the program runs; given back, never forced on.
    void ScreenSaverOff();
    void ScreenSaverRestore();
    bool IsScreenSaverHeld() const { return m_bScreenSaverHeld; }

private:
    std::unique_ptr<IMasterVolume> m_pMixer;
    bool m_bScreenSaverHeld = false;
};
