/*
 * Loads and frees the decoder libraries, and takes and gives back the mixer and the screen saver,
 * each through a pair of calls. The destructor frees only the libraries, so RestoreMixer and
 * ScreenSaverRestore have to be called while the object still stands.
 */
#include "app/MainRuntime.h"

#include "platform/base/DebugTrace.h"
#include "platform/sys/ScreenSaver.h"

CMainRuntime::~CMainRuntime() {
    FreeDecoderLibraries();
}

int CMainRuntime::LoadDecoderLibraries() {
    int bound = 0;
    for (int i = 0; i < kDecoderLibs; ++i) {
        if (IsLinkedDecoderLib(i)) {
            ++bound;
            continue;
        }
        // A handle already held is kept, so a second call adds no extra library reference for the
        // single FreeLibrary to miss.
        if (!m_hDecoderLib[i]) m_hDecoderLib[i] = LoadLibrary(kDecoderLibNames[i]);
        if (m_hDecoderLib[i])
            ++bound;
        else
            DebugTrace("%s not found.\n", kDecoderLibNames[i]);
    }
    return bound;
}

void CMainRuntime::FreeDecoderLibraries() {
    for (HMODULE& h : m_hDecoderLib) {
        if (h) FreeLibrary(h);
        // Cleared so that the destructor can run this again after an explicit call.
        h = nullptr;
    }
}

bool CMainRuntime::IsDecoderLibBound(int i) const {
    if (i < 0 || i >= kDecoderLibs) return false;
    return IsLinkedDecoderLib(i) || m_hDecoderLib[i] != nullptr;
}

void CMainRuntime::OpenMixer(std::unique_ptr<IMasterVolume> mixer) {
    m_pMixer = mixer ? std::move(mixer) : OpenSystemMixer();
    // Both values are read before the unmute below, or RestoreMixer would give back the program's
    // own state.
    m_nSavedVolume = m_pMixer->GetVolume();
    m_nSavedMute = m_pMixer->GetMuteState();
    if (m_pMixer->IsOpen()) m_pMixer->SetMute(0);
    m_bMute = false;
}

void CMainRuntime::RestoreMixer() {
    if (!m_pMixer) return;
    if (m_pMixer->IsOpen()) {
        // A negative value marks one that could not be read.
        if (m_nSavedVolume >= 0) m_pMixer->SetVolume(static_cast<DWORD>(m_nSavedVolume));
        if (m_nSavedMute >= 0) m_pMixer->SetMute(static_cast<DWORD>(m_nSavedMute));
    }
    m_pMixer.reset();
}

bool CMainRuntime::SetVolume(int value) {
    // 65535 is accepted, 65536 is refused.
    if (!HasMixer() || value < 0 || value > 65535) return false;
    return m_pMixer->SetVolume(static_cast<DWORD>(value));
}

int CMainRuntime::GetVolume() {
    return HasMixer() ? m_pMixer->GetVolume() : -1;
}

void CMainRuntime::SetMute(bool bMute) {
    m_bMute = bMute;
    if (HasMixer()) m_pMixer->SetMute(bMute ? 1 : 0);
}

void CMainRuntime::ScreenSaverOff() {
    if (m_bScreenSaverHeld) return;
    // Held only when the call succeeds, so a failed one leaves ScreenSaverRestore nothing to undo.
    m_bScreenSaverHeld = SetScreenSaveActive(FALSE) != FALSE;
}

void CMainRuntime::ScreenSaverRestore() {
    if (!m_bScreenSaverHeld) return;
    SetScreenSaveActive(TRUE);
    m_bScreenSaverHeld = false;
}
