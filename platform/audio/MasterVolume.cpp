/*
 * Puts CMixer behind the IMasterVolume interface. The mixer opens in its constructor, so
 * OpenSystemMixer returns an object even when that fails, and IsOpen tells.
 */
#include "platform/audio/MasterVolume.h"

#include "platform/audio/Mixer.h"

namespace {

class CSystemMixer : public IMasterVolume {
public:
    bool IsOpen() const override { return m_mixer.IsOpen(); }
    int GetVolume() override { return m_mixer.IsOpen() ? m_mixer.GetVolume() : -1; }
    bool SetVolume(DWORD value) override { return m_mixer.SetVolume(value); }
    int GetMuteState() override {
        if (!m_mixer.IsOpen()) return -1;
        // Must run before GetLastResult, which reports on the switch read made here.
        const BOOL muted = m_mixer.GetMute();
        return m_mixer.GetLastResult() < 0 ? -1 : (muted ? 1 : 0);
    }
    bool SetMute(DWORD bMute) override { return m_mixer.SetMute(bMute); }

private:
    CMixer m_mixer;
};

}  // namespace

std::unique_ptr<IMasterVolume> OpenSystemMixer() {
    return std::make_unique<CSystemMixer>();
}
