// "LIVE" on a Multi screen tile showing a simulated recorder's pictures: the text's own pixels, in the
// rate colour, where the tile's OSD puts them (left margin 7, 5 pixels above the tile's bottom edge,
// in the font size of the tile), compared with the same text drawn alone; and the name text with the
// title fitted to the tile.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "live/TileOsd.h"
#include "platform/sys/StandInScreenSaver.h"
#include "platform/ui/Gdi.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/StartSites.h"
#include "app/TopBar.h"

namespace {

// The rate colour 0xFFFF00 (cyan), also where it is antialiased over a dark picture.
bool RateInk(COLORREF c) {
    return GetGValue(c) >= 128 && GetBValue(c) >= 128 && GetRValue(c) <= 100 &&
           std::abs(GetGValue(c) - GetBValue(c)) <= 40;
}

}  // namespace

TEST(MultiTileLiveText, LiveShowsAtItsPlaceInTheRateColour) {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    SimConfig sc;
    sc.password = "pw";
    sc.family = 1;
    sc.channels = 16;
    CSimRecorder rec{sc};
    CCmsDlg dlg;
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    StartSite site;
    site.hostPort = "127.0.0.1:" + std::to_string(port);
    site.login = SiteLogin::Of(site.hostPort.c_str(), port, "admin", "pw", site.hostPort.c_str());
    dlg.m_startSites.push_back(std::move(site));
    ASSERT_TRUE(dlg.Create(103));
    ztest::ShowAndWait(&dlg);
    dlg.MoveWindow(0, 0, 1280, 1024);
    dlg.LayoutMainWindow(0, 0, 1280, 1024);
    CDvrConnection* c = nullptr;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            CCsGuard g(dlg.App().Connections().m_csSlots);
            c = dlg.App().Connections().m_pConn[0];
            return c && c->m_bLoggedIn && c->m_nChannelNum == 16 && c->m_bLiveOn != 0;
        },
        15000));
    // A camera name longer than the tile holds, as the site list gives it.
    {
        CCsGuard g(c->m_csState);
        std::snprintf(c->m_szCameraName[5], sizeof c->m_szCameraName[5], "%s",
                      "Loading bay by the north entrance");
    }
    // Single mode's live video stops before Multi mode takes the recorder.
    c->LiveStop();
    ASSERT_TRUE(ztest::PumpUntil([&] { return !dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    CWnd* multi = dlg.GetDlgItem(IDC_TOP_MULTI);
    ASSERT_NE(multi, nullptr);
    ztest::MouseClick(multi, CPoint(5, 5));
    ztest::Pump();
    CMultiScreenDlg& s = *dlg.App().Live().Multi(1);
    ASSERT_TRUE(s.IsWindow());
    // A counted second: the rate text reads "LIVE  nn" with nn the pictures of that second.
    constexpr int kTile = 5;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            const TileTextState t = s.Tiles().Texts(kTile);
            return s.TileDrawingOf(kTile) == TileDrawing::Picture &&
                   std::strncmp(t.rateText, "LIVE  ", 6) == 0 && std::strcmp(t.rateText, "LIVE  00") != 0;
        },
        45000));
    int mode = -1;
    s.GetSplitState(&mode, nullptr);
    const CRect tile = s.TileRect(mode, kTile);
    const int w = tile.Width(), h = tile.Height();
    ASSERT_GT(w, 40);
    // The name text carries the title as fitted to this tile.
    {
        const TileTextState t = s.Tiles().Texts(kTile);
        std::string title(t.title);
        EXPECT_EQ(std::string(t.nameText).rfind(title + " ", 0), 0u) << t.nameText;
        ASSERT_GE(title.size(), 3u);
        EXPECT_EQ(title.substr(title.size() - 3), "...");
        title.resize(title.size() - 3);
        EXPECT_EQ(std::string("CH6 Loading bay by the north entrance").rfind(title, 0), 0u) << t.title;
        EXPECT_LE(s.Renderer().Osd().TextWidth(title.c_str()), std::max(w - 89, 0)) << t.title;
    }
    // The word alone, drawn by the OSD into a black tile of the same size.
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, w, h);
    CDC ref;
    ref.CreateCompatibleDC(nullptr);
    ref.SelectObject(&bmp);
    ref.FillSolidRect(0, 0, w, h, 0);
    TileTextState alone;
    std::strcpy(alone.rateText, "LIVE");
    alone.rateColour = 0xFFFF00;
    s.Renderer().Osd().DrawOsdTexts(&ref, alone, 0, 0, 0, w, h);
    CRect box;
    int wanted = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (RateInk(ref.GetPixel(x, y))) {
                if (wanted++ == 0) box = CRect(x, y, x + 1, y + 1);
                box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
                box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    ASSERT_GT(wanted, 20);
    const int pixels = -s.Renderer().Osd().TileFontHeight(w, h);
    EXPECT_GE(box.left, 7);
    EXPECT_LE(box.left, 9);
    EXPECT_LE(box.bottom, h - 4);
    EXPECT_GE(box.top, h - 5 - pixels);

    // The window's tile: the same pixels are rate-coloured, within the word's box hardly any other.
    const QImage shot = ztest::RenderWindow(&s);
    int both = 0, extra = 0;
    for (int y = box.top - 1; y <= box.bottom; ++y)
        for (int x = box.left - 1; x <= box.right; ++x) {
            const bool want = RateInk(ref.GetPixel(x, y));
            const bool got = RateInk(ztest::PixelAt(shot, tile.left + x, tile.top + y));
            both += want && got;
            extra += got && !want;
        }
    EXPECT_GE(both, wanted * 9 / 10) << wanted;
    EXPECT_LE(extra, wanted / 5) << wanted;
    // One pixel lower or further right it would not match: the text sits exactly there.
    int shifted = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            shifted += RateInk(ref.GetPixel(x, y)) &&
                       RateInk(ztest::PixelAt(shot, tile.left + x + 2, tile.top + y + 2));
    EXPECT_LT(shifted, both * 3 / 4);
    c->LiveStop();
}
