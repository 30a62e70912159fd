// What OK of the local setup window changes in the running window: the screens' drawing path follows
// the draw mode only where the video surfaces work, and the draw-mode row shows RGB when they do not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstring>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/LocalSetupDlg.h"
#include "app/MainMulti.h"
#include "live/MultiScreenDlg.h"
#include "live/TileRender.h"
#include "app/StartSites.h"
#include "protocol/DvrConnection.h"
#include "sim/SimRecorder.h"
#include "support/UiTestSupport.h"
#include "app/ScreenControls.h"

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace localsetupapply_test {
class LocalSetupApply : public apptest::StoreTest {};
}  // namespace localsetupapply_test
using localsetupapply_test::LocalSetupApply;

namespace {

// Runs the window, picks the draw mode's item and presses OK; answers the row's text as it opened.
std::string PickDrawModeAndOk(CCmsDlg& main, int item) {
    std::string shown;
    QTimer::singleShot(0, [&] {
        CLocalSetupDlg* dlg = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            dlg = dynamic_cast<CLocalSetupDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            return dlg && dlg->m_pGlobal;
        }));
        CString t;
        dlg->m_pGlobal->Value(0).GetWindowText(t);
        shown = t.c_str();
        dlg->m_pGlobal->OnPickerResult(0, item);
        ztest::MouseClick(&dlg->m_btnOk, CPoint(20, 10));
    });
    EXPECT_EQ(main.OpenLocalSetup(), IDOK);
    return shown;
}

BYTE ScreenDrawsYuv(CMultiScreenDlg* s) {
    BYTE yuv = 2;
    s->GetDrawMode(&yuv);
    return yuv;
}

}  // namespace

TEST_F(LocalSetupApply, ScreensTakeTheDrawModeWhereSurfacesWork) {
    CCmsDlg main;
    ASSERT_TRUE(main.Create(103));
    main.Screens().m_nScreenMode = 0;  // Multi: the first Multi screen decides
    main.Multi()->CreateScreens();
    CMultiScreenDlg* first = main.Multi()->Screen(0);
    CMultiScreenDlg* last = main.Multi()->Screen(15);
    ASSERT_TRUE(first && last);

    EXPECT_EQ(PickDrawModeAndOk(main, 1), "YUV");  // RGB chosen
    EXPECT_EQ(main.App().Prefs().m_nDrawMode, 1);
    EXPECT_EQ(ScreenDrawsYuv(first), 0);
    EXPECT_EQ(ScreenDrawsYuv(last), 0);
    EXPECT_EQ(PickDrawModeAndOk(main, 0), "RGB");  // back to YUV
    EXPECT_EQ(ScreenDrawsYuv(first), 1);
    EXPECT_EQ(ScreenDrawsYuv(last), 1);

    // Surfaces that fail: the row shows RGB and cannot be changed; the screens draw RGB.
    CTileRenderer::SetSurfacesFail(true);
    EXPECT_TRUE(main.LocalDrawModeRule().forceRgb);
    EXPECT_EQ(PickDrawModeAndOk(main, 0), "RGB");
    EXPECT_EQ(ScreenDrawsYuv(first), 0);
    EXPECT_EQ(ScreenDrawsYuv(last), 0);
    CTileRenderer::SetSurfacesFail(false);

    // A Multi screen with a source: the row is disabled.
    EXPECT_TRUE(main.LocalDrawModeRule().enabled);
    last->SetSource(2);
    EXPECT_FALSE(main.LocalDrawModeRule().enabled);
    last->SetSource(0);
    main.DestroyWindow();
}

// A logged-in recorder shows the camera titles chosen in the window as soon as OK is pressed.
TEST_F(LocalSetupApply, LoggedInRecordersTakeTheNewTitlesAtOnce) {
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    CCmsDlg main;
    StartSite site;
    site.hostPort = "127.0.0.1:" + std::to_string(port);
    site.login = SiteLogin::Of(site.hostPort.c_str(), port, "admin", "pw", site.hostPort.c_str());
    main.m_startSites.push_back(site);
    ASSERT_TRUE(main.Create(103));
    const auto conn = [&]() -> CDvrConnection* {
        CCsGuard g(main.App().Connections().m_csSlots);
        CDvrConnection* c = main.App().Connections().m_pConn[0];
        return c && c->m_bLoggedIn ? c : nullptr;
    };
    ASSERT_TRUE(ztest::PumpUntil([&] { return conn() != nullptr; }, 20000));
    {
        // The site's entry in the live site-name table, as the registry gives it.
        auto e = std::make_unique<SiteNameEntry>();
        std::memset(e.get(), 0, sizeof *e);
        std::strcpy(e->displayName, site.hostPort.c_str());
        std::strcpy(e->cameraName[0], "Gate");
        CCsGuard g(main.App().Sites().m_csSiteNames);
        auto& live = main.App().Sites().m_pSiteName;
        auto& edit = main.App().Sites().m_pSiteNameEdit;
        if (live.empty()) live.resize(1);
        if (edit.empty()) edit.resize(1);
        edit[0] = std::make_unique<SiteNameEntry>(*e);
        live[0] = std::move(e);
    }
    QTimer::singleShot(0, [&] {
        CLocalSetupDlg* dlg = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            dlg = dynamic_cast<CLocalSetupDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            return dlg && dlg->m_pGlobal;
        }));
        {
            CCsGuard g(main.App().Sites().m_csSiteNames);
            ASSERT_FALSE(main.App().Sites().m_pSiteNameEdit.empty());
            std::strcpy(main.App().Sites().m_pSiteNameEdit[0]->cameraName[0], "Door");
        }
        ztest::MouseClick(&dlg->m_btnOk, CPoint(20, 10));
    });
    ASSERT_EQ(main.OpenLocalSetup(), IDOK);
    CDvrConnection* c = conn();
    ASSERT_NE(c, nullptr);
    CCsGuard g(c->m_csState);
    EXPECT_EQ(c->m_strCameraName[0], "Door");
}
