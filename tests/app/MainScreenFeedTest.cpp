// What the main window gives its screens beside the pictures: the Deinterlace preference (through the
// local setup's OK) into the family-3 rework, each recorder's extension flag and channel count, the
// video-loss mask and covert-view right of the recorder shown, and the OSD button's text modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/LocalSetupDlg.h"
#include "app/MainMulti.h"
#include "app/MainDecode.h"
#include "live/MultiScreenDlg.h"
#include "live/TileRender.h"
#include "platform/ui/Gdi.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/TopBar.h"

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
    CMultiScreenDlg& s = *w.dlg.App().Live().Multi(1);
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
                std::memset(p + std::size_t(i) * bytes,
                            i < rows / 2 ? 10 + i % 80 : 100 + (i - rows / 2) % 80, bytes);
        };
        plane(buffer.data(), W, H);
        plane(buffer.data() + W * H, W / 2, H / 2);
        plane(buffer.data() + W * H * 5 / 4, W / 2, H / 2);
    };
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "deinterlacing on" : "deinterlacing off");
        SetDeinterlaceByOk(w.dlg, on);
        EXPECT_EQ(w.dlg.App().Prefs().m_nDeinterlace, on ? 0 : 1);
        EXPECT_EQ(w.dlg.App().Decode().DeinterlaceSetting(), on ? 0 : 1);
        fields();
        s.LockTile(kCh);
        s.PrepareYuvSurface(kCh, W, H);
        s.DrawTile(kCh);
        s.UnlockTile(kCh);
        auto rows = [&](const BYTE* p, int bytes, int n) {
            for (int i = 0; i < n / 2; ++i) {
                ASSERT_EQ(p[std::size_t(2 * i) * bytes], 10 + i % 80) << i;
                ASSERT_EQ(p[std::size_t(2 * i + 1) * bytes + bytes - 1], on ? 10 + i % 80 : 100 + i % 80)
                    << i;
            }
        };
        rows(buffer.data(), W, H);
        rows(buffer.data() + W * H, W / 2, H / 2);
        rows(buffer.data() + W * H * 5 / 4, W / 2, H / 2);
    }
    s.SetTileBuffer(kCh, nullptr);
}

namespace {

struct FeedCase {
    const char* what;
    int family, channels, func2;
    bool whole;
    WORD nineTiles;  // shown tiles of the nine-tile split
    int eightTilePages, fourTilePages;
};

}  // namespace

// Each screen takes the channel count and extension flag of the recorder on it: the tiles past the
// count are not shown and the pages end with it; a family-3 recorder with the flag sends whole pictures,
// in both screen modes.
TEST(MainScreenFeed, ScreensTakeTheirRecordersChannelCountAndExtensionFlag) {
    const FeedCase cases[] = {
        {"4 channels", 1, 4, 0, false, 0x000F, 0, 1},
        {"8 channels, family 3 with the flag", MF_P6000, 8, 4, true, 0x00FF, 1, 2},
        {"8 channels, family 3 without", MF_P6000, 8, 0, false, 0x00FF, 1, 2},
    };
    for (const FeedCase& k : cases) {
        SCOPED_TRACE(k.what);
        ConnectedWindow w(k.family, k.channels);
        SimLoginConfig login;
        login.func2 = k.func2;
        w.rec.SetLogin(login);
        ASSERT_TRUE(w.Connect(true));
        // Single mode: the slot's flag.
        EXPECT_TRUE(
            ztest::PumpUntil([&] { return w.dlg.App().Live().Single().WholePictures(0) == k.whole; }, 5000));
        w.Click(IDC_TOP_MULTI);
        ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
        CMultiScreenDlg& s = *w.dlg.App().Live().Multi(1);
        ASSERT_TRUE(ztest::PumpUntil([&] { return s.Source() == 1 && s.View().ChannelCount() == k.channels; },
                                     15000));
        EXPECT_EQ(s.Facts().wholePictures, k.whole);
        EXPECT_EQ(s.View().PageCount(5), k.eightTilePages);
        EXPECT_EQ(s.View().PageCount(1), k.fourTilePages);
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
        // Row 1 "9": tiles past the count stay hidden.
        w.Click(20175);
        WORD visible = 0;
        int mode = -1;
        s.GetSplitState(&mode, &visible);
        EXPECT_EQ(mode, 6);
        EXPECT_EQ(visible, k.nineTiles);
        // An empty screen keeps no flag of a recorder that left it.
        EXPECT_FALSE(w.dlg.App().Live().Multi(2)->Facts().wholePictures);
    }
}

// A channel the recorder reports without video draws the video-loss picture; a covert channel the
// account may not see draws the covert picture.
TEST(MainScreenFeed, VideoLossAndCovertChannelsOfTheShownRecorder) {
    ConnectedWindow w(1, 16);
    SimLoginConfig login;
    login.productMajor = 0;  // the covert flags follow the rights record alone
    w.rec.SetLogin(login);
    SimLiveConfig live;
    live.noVideoMask = 1u << 2;
    live.covertMask = 1u << 2;
    w.rec.Live().SetConfig(live);
    ASSERT_TRUE(w.Connect(true));
    w.Click(IDC_TOP_MULTI);
    CMultiScreenDlg& s = *w.dlg.App().Live().Multi(1);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return s.Source() == 1 && !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    EXPECT_TRUE(ztest::PumpUntil([&] { return s.TileDrawingOf(2) == TileDrawing::VideoLoss; }, 15000));
    ScreenRecorderState r;
    ASSERT_TRUE(w.dlg.Multi()->ScreenRecorder(0, &r));
    EXPECT_EQ(r.videoLossMask, 1u << 2);
    EXPECT_TRUE(r.covertViewRight);

    // Channel 6 covert, then the account loses the right to see covert channels.
    SimDbChange db;
    db.covert[6] = 1;
    ASSERT_TRUE(w.rec.PushDbChange(db));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->CovertSetting(6); }, 5000));
    SimUser admin{"admin", "pw"};
    admin.rights[5] = 0;
    ASSERT_TRUE(w.rec.PushRightChange({admin}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.c->MayViewCovert() && w.c->GetChannelHidden(6); }, 5000));
    // The next answers to requests leave channel 6 out.
    w.Click(20171);  // row 1 "4"
    w.Click(20178);  // row 1 "16"
    EXPECT_TRUE(ztest::PumpUntil([&] { return s.TileDrawingOf(6) == TileDrawing::Covert; }, 15000));
    ASSERT_TRUE(w.dlg.Multi()->ScreenRecorder(0, &r));
    EXPECT_FALSE(r.covertViewRight);
    EXPECT_EQ(s.TileDrawingOf(2), TileDrawing::VideoLoss);
}

namespace {

// How many pixels of the strip of `tile` the overlays change: the tile painted with its overlays and
// bare, from the same picture.
struct OsdInk {
    bool painted = false;  // both paints had a picture
    int top = 0, bottom = 0;
};

OsdInk InkOf(CMultiScreenDlg& s, int tile) {
    int mode = -1;
    s.GetSplitState(&mode, nullptr);
    const CRect rc = s.TileRect(mode, tile);
    const int w = rc.Width(), h = rc.Height();
    const int ch = s.GetTileChannel(tile);
    auto paint = [&](CDC& dc, CBitmap& bmp, const TileOverlay& o) {
        bmp.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        return s.Renderer().PaintTile(&dc, CRect(0, 0, w, h), ch, s.Facts(), o);
    };
    CDC with, bare;
    CBitmap a, b;
    // Asked before the tile lock, as the screen's own painting does: the answer takes the slot lock.
    const TileOverlay o = s.OverlayOf(tile);
    s.LockTile(ch);
    TileOverlay none = o;
    none.osdMode = 2;
    OsdInk ink;
    ink.painted = paint(with, a, o) && paint(bare, b, none);
    s.UnlockTile(ch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (with.GetPixel(x, y) != bare.GetPixel(x, y)) ++(y < h / 2 ? ink.top : ink.bottom);
    return ink;
}

}  // namespace

// The OSD button cycles the text mode 0 -> 1 -> 2 -> 0 of the Single screen, and of every Multi screen
// while the view shows screens; the button is up at mode 2. Multi tiles draw the name and the rate in
// mode 0, the name alone in mode 1, no text in mode 2.
TEST(MainScreenFeed, TheOsdButtonCyclesTheTextModesInBothScreenModes) {
    ConnectedWindow w(1, 16);
    ASSERT_TRUE(w.Connect(true));
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 1);
    auto singleMode = [&] {
        int m = -1;
        w.dlg.App().Live().Single().GetOsdMode(&m);
        return m;
    };
    EXPECT_EQ(singleMode(), 0);
    for (int want : {1, 2, 0}) {
        w.Click(IDC_TOP_OSD);
        EXPECT_EQ(singleMode(), want);
        EXPECT_EQ(w.Top(IDC_TOP_OSD).m_nState, want == 2 ? 0 : 1);
    }

    constexpr int kTile = 5;
    {
        // The name mode shows the camera's name.
        CCsGuard g(w.c->m_csState);
        std::snprintf(w.c->m_szCameraName[kTile], sizeof w.c->m_szCameraName[kTile], "%s", "Door");
    }
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& s = *w.dlg.App().Live().Multi(1);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            const TileTextState t = s.Tiles().Texts(kTile);
            return s.TileDrawingOf(kTile) == TileDrawing::Picture && t.nameText[0] && t.rateText[0];
        },
        45000));
    auto multiMode = [&](int i) {
        int m = -1;
        w.dlg.App().Live().Multi(i)->GetOsdMode(&m);
        return m;
    };
    OsdInk ink;
    // Once two more pictures came (the loop writes the texts of the mode it read), a tile painted twice
    // from the same picture.
    auto inkNow = [&] {
        const int ch = s.GetTileChannel(kTile);
        const std::uint64_t n = s.Renderer().PictureNumber(ch);
        return ztest::PumpUntil(
            [&] { return s.Renderer().PictureNumber(ch) >= n + 2 && (ink = InkOf(s, kTile)).painted; },
            15000);
    };
    ASSERT_TRUE(inkNow());
    EXPECT_GT(ink.top, 5);
    EXPECT_GT(ink.bottom, 5);
    for (int want : {1, 2, 0}) {
        SCOPED_TRACE(want);
        w.Click(IDC_TOP_OSD);
        for (int i = 1; i <= 16; ++i) EXPECT_EQ(multiMode(i), want) << i;
        EXPECT_EQ(w.Top(IDC_TOP_OSD).m_nState, want == 2 ? 0 : 1);
        ASSERT_TRUE(inkNow());
        EXPECT_EQ(ink.top > 5, want <= 1) << ink.top;
        if (want == 0)
            EXPECT_GT(ink.bottom, 5);
        else
            EXPECT_EQ(ink.bottom, 0);
    }
    // A view without screens (layout 0) leaves the modes alone.
    const int view = w.dlg.Screens().m_nCurrentView;
    const int layout = w.dlg.Screens().m_nViewLayout[view];
    w.dlg.Screens().m_nViewLayout[view] = 0;
    w.Click(IDC_TOP_OSD);
    EXPECT_EQ(multiMode(1), 0);
    w.dlg.Screens().m_nViewLayout[view] = layout;
}
