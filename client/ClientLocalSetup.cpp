// The main window's local setup window, and what its OK changes in the running program.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "client/ClientDlg.h"
#include "client/ClientLocalSetupDlg.h"
#include "live/MultiScreenDlg.h"
#include "live/TileRender.h"
#include "protocol/DvrConnection.h"
#include "platform/ui/Wnd.h"

namespace {

// The stand-in surfaces work or fail for every tile at once.
bool ClientScreensHaveVideoSurface() {
    return !CTileRenderer::SurfacesFail();
}

std::int32_t ClientLocalSetupTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int32_t>(now + local.tm_gmtoff);
}

}  // namespace

INT_PTR CClientDlg::OpenLocalSetup() {
    if (IsRemoteSetupActive()) return IDCANCEL;
    const bool showsNothing = !m_pVideoWnd || m_pVideoWnd->Source() == 0;
    DrawModeRule rule;
    rule.forceRgb = m_pVideoWnd && !ClientScreensHaveVideoSurface();
    rule.enabled = showsNothing;
    ClientLocalPrefs work = m_prefs;
    // A player keeps the save root out of the window: it names no folder to write to.
    if (m_bPlayerOnly) work.m_strSaveRoot.Empty();
    int channels = kClientChannels;
    if (CDvrConnection* c = Session(); c && c->m_nChannelNum > 0)
        channels = std::min(c->m_nChannelNum.load(), kClientChannels);
    CClientLocalSetupDlg dlg(this, &work, m_prefs.m_abOpacity[kOpacityLocalSetup], showsNothing, rule,
                             channels);
    const INT_PTR result = dlg.DoModal();
    if (result != IDOK) return result;
    dlg.TakeRecord();
    if (m_bPlayerOnly) work.m_strSaveRoot = m_prefs.m_strSaveRoot;
    ApplyLocalPrefs(work);
    return result;
}

void CClientDlg::ApplyLocalPrefs(const ClientLocalPrefs& prefs) {
    const int drawMode = m_prefs.m_nDrawMode;
    const CString saveRoot = m_prefs.m_strSaveRoot;
    m_prefs = prefs;
    // A player's changes last until it ends: nothing is stored or created.
    if (!m_bPlayerOnly) {
        if (m_hPrefsRoot) SaveClientLocalPrefs(m_hPrefsRoot, m_prefs);
        const std::filesystem::path root(m_prefs.m_strSaveRoot.c_str());
        std::error_code ec;
        std::filesystem::create_directories(root / "Upgrade", ec);
        if (m_pLog) {
            if (m_prefs.m_strSaveRoot != saveRoot) m_pLog->Configure(root, false);
            m_pLog->Write(kClientLogLocal, kClientLogLocalSetup, "", "", ClientLocalSetupTime());
        }
    }
    if (m_pVideoWnd && m_prefs.m_nDrawMode != drawMode) {
        m_pVideoWnd->SetDrawYuv(m_prefs.m_nDrawMode == 0 && ClientScreensHaveVideoSurface() ? 1 : 0);
        if (IsWindow()) Invalidate(TRUE);
    }
}
