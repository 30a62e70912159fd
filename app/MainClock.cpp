// The main window's clocks: the PC-time clock's host and its start, stop and painting.
#include "app/CmsDlg.h"
#include "live/DigitalClockWnd.h"
#include "app/ZelkomApp.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"

#include <atomic>

namespace {

class CMainClockHost : public IClockHost {
public:
    explicit CMainClockHost(CCmsDlg& dlg) : m_dlg(dlg) {}
    time_t ClockLocalSeconds() const override { return m_dlg.App().Clock().LocalSecondsNow(); }
    // Written by a setup's OK on the user-interface thread while this clock's thread reads them.
    int ClockHourSystem() const override {
        return std::atomic_ref<int>(m_dlg.App().Prefs().m_nHourSystem).load();
    }
    int ClockDateFormat() const override {
        return std::atomic_ref<int>(m_dlg.App().Prefs().m_nDateFormat).load();
    }
    // The controls are the user-interface thread's; the live screens keep an atomic copy for threads.
    int ClockSelectedScreen() const override {
        const int v = m_dlg.App().Live().m_nCurrentView.load();
        return v >= 0 && v < kViewCount ? m_dlg.App().Live().m_nViewScreen.load() + v * kPanelCount : 0;
    }
    void ClockInvalidate(const RECT& rc) override { m_dlg.InvalidateRect(&rc, TRUE); }
    // The screens keep what their players showed last.
    bool ClockPlayTime(int screen, int32_t* t) const override {
        *t = static_cast<int32_t>(m_dlg.App().Live().PlayClock(screen));
        return true;
    }

private:
    CCmsDlg& m_dlg;
};

}  // namespace

IClockHost* CCmsDlg::ClockHost() {
    if (!m_pClockHost) m_pClockHost = std::make_unique<CMainClockHost>(*this);
    return m_pClockHost.get();
}

void CCmsDlg::StartPcClock() {
    if (!m_pClock) m_pClock = std::make_unique<CDigitalClockWnd>(ClockHost(), m_nWidth, m_nHeight, FALSE, 0);
}

// Shut-down ends the playback clocks with the PC clock.
void CCmsDlg::StopPcClock() {
    for (int s = 1; s <= kMultiScreenCount; ++s) DestroyPlayClockWnd(s);
    if (!m_pClock) return;
    m_pClock->DestroyWindow();
    m_pClock.reset();
}

void CCmsDlg::CreatePlayClockWnd(int slot, int screen) {
    if (screen < 1 || screen > kMultiScreenCount || !App().Connections().SlotConnection(slot)) return;
    CCsGuard g(m_csPlayClocks);
    std::unique_ptr<CDigitalClockWnd>& clock = m_pPlayClockWnd[screen - 1];
    if (!clock) clock = std::make_unique<CDigitalClockWnd>(ClockHost(), m_nWidth, m_nHeight, TRUE, screen);
}

void CCmsDlg::DestroyPlayClockWnd(int screen) {
    if (screen < 1 || screen > kMultiScreenCount) return;
    std::unique_ptr<CDigitalClockWnd> gone;
    {
        CCsGuard g(m_csPlayClocks);
        gone = std::move(m_pPlayClockWnd[screen - 1]);
    }
    // Out of the lock: the stop waits for the clock's thread.
    if (gone) gone->DestroyWindow();
}

void CCmsDlg::ClockWindowSized(int nWidth, int nHeight) {
    {
        CCsGuard g(m_csPlayClocks);
        for (auto& c : m_pPlayClockWnd) {
            if (!c) continue;
            c->m_nXRef = nWidth;
            c->m_nYRef = nHeight;
        }
    }
    if (!m_pClock) return;
    m_pClock->m_nXRef = nWidth;
    m_pClock->m_nYRef = nHeight;
}

void CCmsDlg::OnPaint() {
    CPaintDC dc(this);
    if (m_pClock) m_pClock->Paint(&dc);
    CCsGuard g(m_csPlayClocks);
    for (auto& c : m_pPlayClockWnd)
        if (c) c->Paint(&dc);
}

// WM_PLAY_CHANNEL_WINDOW (slot, screen 1-16): a newer remote play took the screen.
LRESULT CMainMessages::OnPlayChannelWindow(WPARAM w, LPARAM l) {
    m_dlg.CreatePlayClockWnd(static_cast<int>(static_cast<std::intptr_t>(w)), static_cast<int>(l));
    return 0;
}
