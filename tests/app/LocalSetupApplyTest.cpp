// What OK of the local setup window changes in the running window: the screens' drawing path follows
// the draw mode only where the video surfaces work, and the draw-mode row shows RGB when they do not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "live/MultiScreenDlg.h"
#include "live/TileRender.h"
#include "support/UiTestSupport.h"

namespace {

class LocalSetupApply : public apptest::StoreTest {};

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
    main.m_screens.m_nScreenMode = 0;  // Multi: the first Multi screen decides
    main.m_multi.CreateScreens();
    CMultiScreenDlg* first = main.m_multi.Screen(0);
    CMultiScreenDlg* last = main.m_multi.Screen(15);
    ASSERT_TRUE(first && last);

    EXPECT_EQ(PickDrawModeAndOk(main, 1), "YUV");  // RGB chosen
    EXPECT_EQ(main.m_prefs.m_nDrawMode, 1);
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
