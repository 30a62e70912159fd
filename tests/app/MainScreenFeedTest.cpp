// What the main window gives its screens beside the pictures: the Deinterlace preference (through the
// local setup's OK) into the family-3 rework, each recorder's extension flag and channel count, the
// video-loss mask and covert-view right of the recorder shown, and the OSD button's text modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <vector>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "live/MultiScreenDlg.h"
#include "live/TileRender.h"
#include "platform/ui/Gdi.h"
#include "protocol/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

using apptest::ConnectedWindow;
using apptest::MainWindow;

// Presses Deinterlace On or Off in the local setup window and OK.
void SetDeinterlaceByOk(CCmsDlg& main, bool on) {
    QTimer::singleShot(0, [&main, on] {
        CLocalSetupDlg* dlg = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            dlg = dynamic_cast<CLocalSetupDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            return dlg && dlg->m_pMenu;
        }));
        ztest::MouseClick(&dlg->m_pMenu->m_btn[1], CPoint(20, 10));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->m_pDeinterlace != nullptr; }));
        ztest::MouseClick(on ? &dlg->m_pDeinterlace->m_btnOn : &dlg->m_pDeinterlace->m_btnOff, CPoint(10, 8));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->m_pDeinterlace->m_btnOn.m_nState == (on ? 1 : 0); }));
        ztest::MouseClick(&dlg->m_btnOk, CPoint(20, 10));
    });
    EXPECT_EQ(main.OpenLocalSetup(), IDOK);
}

}  // namespace

// A 352 x 480 family-3 picture comes as two fields; the screen reworks it in the channel's buffer as the
// preference chosen in the local setup says: line doubling when on, the fields woven when off.
TEST(MainScreenFeed, TheDeinterlacePreferenceReachesTheFamilyThreeRework) {
    MainWindow w;
    w.Open();
    w.Click(IDC_TOP_MULTI);
    CMultiScreenDlg& s = *w.dlg.m_live.Multi(1);
    ASSERT_TRUE(s.IsWindow());
    constexpr int W = 352, H = 480, kCh = 3;
    std::vector<BYTE> buffer(TileBufferCapacity(MF_P6000));
    s.SetStreamFamily(MF_P6000);
    s.SetTileBuffer(kCh, buffer.data());
    s.m_nChannelWidth[kCh] = W;
    s.m_nChannelHeight[kCh] = H;
    // Field one's rows hold 10 + row, field two's 100 + row, in each plane.
    auto fields = [&] {
        auto plane = [](BYTE* p, int bytes, int rows) {
            for (int i = 0; i < rows; ++i)
                std::memset(p + std::size_t(i) * bytes, i < rows / 2 ? 10 + i % 80 : 100 + (i - rows / 2) % 80,
                            bytes);
        };
        plane(buffer.data(), W, H);
        plane(buffer.data() + W * H, W / 2, H / 2);
        plane(buffer.data() + W * H * 5 / 4, W / 2, H / 2);
    };
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "deinterlacing on" : "deinterlacing off");
        SetDeinterlaceByOk(w.dlg, on);
        EXPECT_EQ(w.dlg.m_prefs.m_nDeinterlace, on ? 0 : 1);
        EXPECT_EQ(w.dlg.m_decode.DeinterlaceSetting(), on ? 0 : 1);
        fields();
        s.LockTile(kCh);
        s.PrepareYuvSurface(kCh, W, H);
        s.DrawTile(kCh);
        s.UnlockTile(kCh);
        auto rows = [&](const BYTE* p, int bytes, int n) {
            for (int i = 0; i < n / 2; ++i) {
                ASSERT_EQ(p[std::size_t(2 * i) * bytes], 10 + i % 80) << i;
                ASSERT_EQ(p[std::size_t(2 * i + 1) * bytes + bytes - 1], on ? 10 + i % 80 : 100 + i % 80) << i;
            }
        };
        rows(buffer.data(), W, H);
        rows(buffer.data() + W * H, W / 2, H / 2);
        rows(buffer.data() + W * H * 5 / 4, W / 2, H / 2);
    }
    s.SetTileBuffer(kCh, nullptr);
}

