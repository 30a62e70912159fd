// The main window's clocks: the PC-time clock's host and its start, stop and painting.
#include "app/CmsDlg.h"

namespace {

class CMainClockHost : public IClockHost {
public:
    explicit CMainClockHost(CCmsDlg& dlg) : m_dlg(dlg) {}
    time_t ClockLocalSeconds() const override { return m_dlg.m_clock.LocalSecondsNow(); }
    int ClockHourSystem() const override { return m_dlg.m_prefs.m_nHourSystem; }
    int ClockDateFormat() const override { return m_dlg.m_prefs.m_nDateFormat; }
    int ClockSelectedScreen() const override {
        const int v = m_dlg.m_screens.m_nCurrentView;
        return v >= 0 && v < kViewCount ? m_dlg.m_screens.m_nViewScreen[v] + v * kPanelCount : 0;
    }
    void ClockInvalidate(const RECT& rc) override { m_dlg.InvalidateRect(&rc, TRUE); }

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

void CCmsDlg::StopPcClock() {
    if (!m_pClock) return;
    m_pClock->DestroyWindow();
    m_pClock.reset();
}

void CCmsDlg::ClockWindowSized(int nWidth, int nHeight) {
    if (!m_pClock) return;
    m_pClock->m_nXRef = nWidth;
    m_pClock->m_nYRef = nHeight;
}

void CCmsDlg::OnPaint() {
    CPaintDC dc(this);
    if (m_pClock) m_pClock->Paint(&dc);
}
