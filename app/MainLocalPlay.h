// The main window's side of the older generation's local player: the host it plays through (the
// screens, the play panel, the clock, the decode objects, the program log) and the work its thread
// hands to the user-interface thread.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "backup/LocalPlayHost.h"

class CCmsDlg;

// The player's thread asks for window work through this message; the window runs it in order.
inline constexpr UINT WM_LOCAL_PLAY_WORK = 0x52C6;

class CMainLocalPlayHost : public ILocalPlayHost {
public:
    explicit CMainLocalPlayHost(CCmsDlg& dlg) : m_dlg(dlg) {}

    std::filesystem::path SaveRoot() const override;
    void ShowNotFound() override;
    bool ChooseRange(std::int32_t* from, std::int32_t* to) override;
    bool ChooseEntry(const std::vector<RecordingListEntry>& entries, int* selected,
                     std::int32_t* second) override;
    CVideoThread* MakeVideoThread(int screen, int channel) override;
    CAudioListenThread* MakeAudioThread(int screen, int mode) override;
    bool HasAudioOut() const override;
    void SetScreenSource(int screen, int kind) override;
    void ShowBlockSplit(int screen, int mode, int button) override;
    void RepaintScreen(int screen) override;
    void SetScreenAudioChannel(int screen, int channel) override;
    int ScreenAudioChannel(int screen) const override;
    bool IsSelectedScreen(int screen) const override;
    void ResetScreen(int screen) override;
    void ShowSlider(int screen, bool show) override;
    void SetSliderRange(int screen, int max) override;
    void SetSliderPos(int screen, int pos) override;
    void EnablePlayButton(int screen, int button, bool enable) override;
    void SetPlayButtonState(int screen, int button, int state) override;
    void CreateClock(int screen) override;
    void ShowClockTime(int screen, DWORD time) override;
    void DestroyClock(int screen) override;
    void RepaintPlayStrip() override;
    void WriteLocalPlayLog(int subKind) override;

    // The "Time set" range and the list choice; the dialogs when unset (tests set their own).
    std::function<bool(std::int32_t*, std::int32_t*)> m_chooseRange;
    std::function<bool(const std::vector<RecordingListEntry>&, int*, std::int32_t*)> m_chooseEntry;

    // WM_LOCAL_PLAY_WORK: what the thread queued, in order.
    void RunQueuedWork();
    // Window work from a player's thread, run in order on the user-interface thread.
    void Post(std::function<void()> work) { OnUi(std::move(work)); }

private:
    // Window work from any thread: at once on the user-interface thread's own calls would be simpler,
    // but the player's thread must not touch the controls.
    void OnUi(std::function<void()> work);

    CCmsDlg& m_dlg;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_work;
    // The screens' heard channel while the player runs on them.
    std::array<std::atomic<int>, 16> m_audioChannel{};
};
