// The main window's local setup window, and what its OK changes in the running program beyond the
// preferences: the screens' drawing path and the connected recorders' camera titles.
#include "app/CmsDlg.h"
#include "app/LocalSetupDlg.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "live/TileRender.h"
#include "protocol/DvrConnection.h"
#include "app/ScreenControls.h"

namespace {

// The stand-in surfaces work or fail for every screen at once.
bool ScreensHaveVideoSurface() {
    return !CTileRenderer::SurfacesFail();
}

}  // namespace

DrawModeRule CCmsDlg::LocalDrawModeRule() {
    DrawModeRule rule;
    const bool single = Screens().m_nScreenMode == 1;
    const bool deciding = single ? App().Live().Single().IsWindow() : m_pMulti->Screen(0) != nullptr;
    rule.forceRgb = deciding && !ScreensHaveVideoSurface();
    if (!single) {
        for (int i = 0; i < kMultiScreenCount; ++i)
            if (CMultiScreenDlg* s = m_pMulti->Screen(i); s && s->Source() != 0) rule.enabled = false;
    } else if (App().Live().Single().IsWindow()) {
        for (int slot = 0; slot < kMaxConnections; ++slot)
            App().WithSlotConnection(slot, [&](CDvrConnection& c) {
                if (c.m_bLoggedIn && c.m_bLiveOn) rule.enabled = false;
            });
    }
    return rule;
}

void CCmsDlg::ApplyDrawModeToScreens() {
    const BYTE yuv = App().Prefs().m_nDrawMode == 0 && ScreensHaveVideoSurface() ? 1 : 0;
    if (Screens().m_nScreenMode == 1) {
        if (App().Live().Single().IsWindow()) App().Live().Single().SetDrawYuv(yuv);
        return;
    }
    for (int i = 0; i < kMultiScreenCount; ++i)
        if (CMultiScreenDlg* s = m_pMulti->Screen(i)) s->SetDrawYuv(yuv);
}

INT_PTR CCmsDlg::OpenLocalSetup() {
    // The window starts from what is in force.
    App().Prefs().RevertLocalSetup(App().Sites());
    CLocalSetupDlg dlg(this, &App().Prefs().m_LocalSetup, 250, &App().Sites().m_pSiteNameEdit,
                       LocalDrawModeRule());
    const INT_PTR result = dlg.DoModal();
    if (result != IDOK) {
        App().Prefs().RevertLocalSetup(App().Sites());
        return result;
    }
    const int drawMode = App().Prefs().m_nDrawMode;
    App().Prefs().ApplyLocalSetup(App().Sites(), App().Logs());
    // The decode loops and the screens' renderers read the copy, not the preferences.
    SetTileDeinterlace(App().Prefs().m_nDeinterlace);
    if (App().Prefs().m_nDrawMode != drawMode && IsWindow()) Invalidate(TRUE);
    ApplyDrawModeToScreens();
    // Logged-in recorders take their titles from the live site-name table.
    for (int slot = 0; slot < kMaxConnections; ++slot)
        App().WithSlotConnection(slot, [](CDvrConnection& c) {
            if (c.m_bLoggedIn) c.LoadCameraNames();
        });
    return result;
}
