// The main window's local setup window, and what its OK changes in the running program beyond the
// preferences: the screens' drawing path and the connected recorders' camera titles.
#include "app/CmsDlg.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "live/TileRender.h"
#include "protocol/DvrConnection.h"

namespace {

// The stand-in surfaces work or fail for every screen at once.
bool ScreensHaveVideoSurface() {
    return !CTileRenderer::SurfacesFail();
}

}  // namespace

DrawModeRule CCmsDlg::LocalDrawModeRule() {
    DrawModeRule rule;
    const bool single = m_screens.m_nScreenMode == 1;
    const bool deciding = single ? m_live.Single().IsWindow() : m_multi.Screen(0) != nullptr;
    rule.forceRgb = deciding && !ScreensHaveVideoSurface();
    if (!single) {
        for (int i = 0; i < kMultiScreenCount; ++i)
            if (CMultiScreenDlg* s = m_multi.Screen(i); s && s->Source() != 0) rule.enabled = false;
    } else if (m_live.Single().IsWindow()) {
        for (int slot = 0; slot < kMaxConnections; ++slot)
            WithSlotConnection(slot, [&](CDvrConnection& c) {
                if (c.m_bLoggedIn && c.m_bLiveOn) rule.enabled = false;
            });
    }
    return rule;
}

void CCmsDlg::ApplyDrawModeToScreens() {
    const BYTE yuv = m_prefs.m_nDrawMode == 0 && ScreensHaveVideoSurface() ? 1 : 0;
    if (m_screens.m_nScreenMode == 1) {
        if (m_live.Single().IsWindow()) m_live.Single().SetDrawYuv(yuv);
        return;
    }
    for (int i = 0; i < kMultiScreenCount; ++i)
        if (CMultiScreenDlg* s = m_multi.Screen(i)) s->SetDrawYuv(yuv);
}

INT_PTR CCmsDlg::OpenLocalSetup() {
    // The window starts from what is in force.
    m_prefs.RevertLocalSetup(m_sites);
    CLocalSetupDlg dlg(this, &m_prefs.m_LocalSetup, 250, &m_sites.m_pSiteNameEdit, LocalDrawModeRule());
    const INT_PTR result = dlg.DoModal();
    if (result != IDOK) {
        m_prefs.RevertLocalSetup(m_sites);
        return result;
    }
    const int drawMode = m_prefs.m_nDrawMode;
    m_prefs.ApplyLocalSetup(m_sites, m_logs);
    // The decode loops and the screens' renderers read the copy, not the preferences.
    SetTileDeinterlace(m_prefs.m_nDeinterlace);
    if (m_prefs.m_nDrawMode != drawMode && IsWindow()) Invalidate(TRUE);
    ApplyDrawModeToScreens();
    // Logged-in recorders take their titles from the live site-name table.
    for (int slot = 0; slot < kMaxConnections; ++slot)
        WithSlotConnection(slot, [](CDvrConnection& c) {
            if (c.m_bLoggedIn) c.LoadCameraNames();
        });
    return result;
}
