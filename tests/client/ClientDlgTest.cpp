// The client's main window against an in-process recorder: a P6000 recorder connects, logs in and its
// live video is drawn on the tiles; the split buttons ask for the channels shown; a recorder of another
// family, a wrong password and a closed port end with their notices and no connection left.
#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>

#include "client/ClientDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/StandInScreenSaver.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

struct ClientDlgWindow {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    ztest::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").c_str()};
    CClientProgramLog log;
    std::unique_ptr<CClientDlg> dlg;
    std::vector<ClientNoticeBox> boxes;
    ClientDlgWindow() {
        log.Configure(dir.path() / "H264", false);
        dlg = std::make_unique<CClientDlg>(ClientSettings{}, ClientLocalPrefs{}, &log, false);
        dlg->m_runNoticeBox = [this](const ClientNoticeBox& b) {
            boxes.push_back(b);
            return IDOK;
        };
    }
    ~ClientDlgWindow() {
        if (dlg->IsWindow()) dlg->DestroyWindow();
        dlg.reset();
    }
    bool Create() {
        if (!dlg->Create(IDD_CLIENT, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        return true;
    }
    bool Connect(int port, const char* password) {
        return dlg->Connect(SiteLogin::Of("127.0.0.1", port, "admin", password, "127.0.0.1"));
    }
    void Click(UINT id) {
        CWnd* w = dlg->GetDlgItem(id);
        ASSERT_NE(w, nullptr) << id;
        ztest::MouseClick(w, CPoint(5, 5));
    }
    std::string Seen() const {
        std::string s = "notices:";
        for (LPARAM l : dlg->m_shownNotices)
            s += " " + std::to_string(ClientNoticeEvent(l)) + "/" + std::to_string(ClientNoticeSub(l));
        s += "; events:";
        for (const CString& e : dlg->ConnectionEvents()) s += std::string(" [") + e.c_str() + "]";
        return s;
    }
};

// Distinct colours inside a rectangle of the rendered window: a tile holding a picture shows many,
// an empty or plain one a few.
int ClientDlgColours(const QImage& img, const RECT& r) {
    std::set<QRgb> seen;
    for (int y = r.top; y < r.bottom; y += 3)
        for (int x = r.left; x < r.right; x += 3) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace

TEST(ClientDlgDetails, ConnectionEventsGiveTheirNotices) {
    const struct {
        UINT id;
        int event, sub;
    } cases[] = {{IDS_SOCKET_CREATION_ERROR, 0, 0},   {IDS_TIME_OUT, 1, 0},
                 {IDS_CONNECT_REFUSED, 1, 1},         {IDS_SYSTEM_ERROR_DOTS, 3, 0},
                 {IDS_PASSWORD_MISMATCH, 3, 3},       {IDS_EXCEED_ID, 3, 6},
                 {IDS_NO_AUTHORITY_TO_ACCESS, 15, 0}, {IDS_RECEIVE_ERROR, 2, 0}};
    for (const auto& c : cases) {
        int event = -1, sub = -1;
        ASSERT_TRUE(ClientNoticeForConnectionDetail(LoadResString(c.id).c_str(), &event, &sub)) << c.id;
        EXPECT_EQ(event, c.event) << c.id;
        EXPECT_EQ(sub, c.sub) << c.id;
    }
    int event = -1, sub = -1;
    EXPECT_TRUE(ClientNoticeForConnectionDetail("FD_CLOSE", &event, &sub));
    EXPECT_EQ(event, 2);
    EXPECT_FALSE(ClientNoticeForConnectionDetail("", &event, &sub));
    EXPECT_FALSE(ClientNoticeForConnectionDetail(nullptr, &event, &sub));
    EXPECT_FALSE(ClientNoticeForConnectionDetail("Connected", &event, &sub));

    EXPECT_TRUE(ClientServesFamily(MF_P6000));
    EXPECT_FALSE(ClientServesFamily(MF_P7000));
    EXPECT_FALSE(ClientServesFamily(MF_M7000));
    for (int b = 0; b < kClientSplitButtons; ++b) EXPECT_EQ(ClientSplitButtonOfMode(kClientSplitModes[b]), b);
    EXPECT_EQ(ClientSplitButtonOfMode(4), -1);
}

TEST(ClientDlgEndToEnd, AP6000RecorderLogsInAndItsLiveVideoIsDrawn) {
    SimConfig sc;
    sc.family = MF_P6000;
    sc.user = "admin";
    sc.password = "pw";
    sc.channels = 4;
    CSimRecorder rec(sc, SimLoginConfig{});
    SimLiveConfig lc = rec.Live().Config();
    lc.audioMask = 0;
    rec.Live().SetConfig(lc);
    ASSERT_TRUE(rec.Live().PrepareClips(0xF));
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    ClientDlgWindow w;
    ASSERT_TRUE(w.Create());
    // Connect asks for the recorder (the connect dialog in the program).
    int asked = 0;
    w.dlg->m_pickRecorder = [&](SiteLogin* out) {
        ++asked;
        *out = SiteLogin::Of("127.0.0.1", port, "admin", "pw", "Gate");
        return true;
    };
    w.Click(IDC_CLIENT_CONNECT);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.dlg->GetDlgItem(IDC_CLIENT_LIVE)->IsWindowEnabled(); }, 15000))
        << w.Seen();
    CDvrConnection* c = w.dlg->Session();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->m_bLoggedIn);
    w.Click(IDC_CLIENT_LIVE);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            CVideoThread* v = c->m_pVideoThread[0].load();
            return v && v->m_nFramesShown >= 3;
        },
        20000))
        << w.Seen();
    EXPECT_EQ(rec.Live().LiveMask(rec.Live().LiveConnections().at(0)), 0xF);
    // Four channels: the quad layout, tile 0 showing channel 1's picture.
    CMultiScreenDlg* screen = w.dlg->VideoWnd();
    ASSERT_TRUE(screen && screen->IsWindow());
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return ClientDlgColours(ztest::RenderWindow(screen), screen->TileRect(1, 0)) > 40; }, 15000))
        << "colours " << ClientDlgColours(ztest::RenderWindow(screen), screen->TileRect(1, 0));

    // One tile by its button: only channel 1 is asked for.
    w.Click(IDC_CLIENT_SPLIT_FIRST);
    EXPECT_EQ(w.dlg->PressedSplitButton(), 0);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return rec.Live().LiveMask(rec.Live().LiveConnections().at(0)) == 0x1; }, 10000));
    // Channel 3 by its button.
    w.Click(IDC_CLIENT_CHANNEL_FIRST + 2);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return rec.Live().LiveMask(rec.Live().LiveConnections().at(0)) == 0x4; }, 10000));

    // The connection's error notices keep their numbers; its status notices are not the client's (2/0
    // there would close the connection).
    w.dlg->Post({0, c->m_nConnGen}, PostTarget::Main, WM_STATUS_NOTICE, 0, NoticeParam(0, 2, 0));
    w.dlg->Post({0, c->m_nConnGen}, PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(0, 6, 1));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.boxes.empty(); })) << w.Seen();
    ASSERT_EQ(w.dlg->m_shownNotices.size(), 1u);
    EXPECT_EQ(w.dlg->m_shownNotices[0], ClientNoticeParam(6, 1));
    EXPECT_EQ(w.boxes[0].textId[0], static_cast<UINT>(IDS_SYSTEM_BUSY));
    EXPECT_EQ(w.dlg->Session(), c);

    // Connect again is Disconnect: the connection goes, the login and its end are in the program log.
    w.Click(IDC_CLIENT_CONNECT);
    EXPECT_EQ(w.dlg->Session(), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.dlg->GetDlgItem(IDC_CLIENT_LIVE)->IsWindowEnabled());
    EXPECT_EQ(w.boxes.size(), 1u) << w.Seen();
}

TEST(ClientDlgEndToEnd, RefusedConnectionsEndWithTheirNotices) {
    const struct {
        const char* name;
        int family;
        const char* password;
        bool listen;
        int event, sub;
    } cases[] = {
        {"another family", MF_P7000, "pw", true, kNoticeSocketClosed, 0},
        {"wrong password", MF_P6000, "nope", true, kNoticeLoginEnded, 3},
        {"closed port", MF_P6000, "pw", false, kNoticeConnectFailed, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SimConfig sc;
        sc.family = k.family;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 4;
        CSimRecorder rec(sc, SimLoginConfig{});
        int port = rec.Listen();
        ASSERT_GT(port, 0);
        if (!k.listen) rec.Stop();
        ClientDlgWindow w;
        ASSERT_TRUE(w.Create());
        ASSERT_TRUE(w.Connect(port, k.password));
        ASSERT_TRUE(ztest::PumpUntil([&] { return !w.boxes.empty() && !w.dlg->Session(); }, 20000))
            << w.Seen();
        ztest::Pump();
        ASSERT_EQ(w.dlg->m_shownNotices.size(), 1u) << w.Seen();
        EXPECT_EQ(w.dlg->m_shownNotices[0], ClientNoticeParam(k.event, k.sub)) << w.Seen();
        EXPECT_FALSE(w.dlg->GetDlgItem(IDC_CLIENT_LIVE)->IsWindowEnabled());
        // The other family was refused after its login was accepted, not by the recorder.
        bool connected = false;
        for (const CString& e : w.dlg->ConnectionEvents())
            if (std::string(e.c_str()).rfind(LoadResString(IDS_CONNECTED).c_str(), 0) == 0) connected = true;
        EXPECT_EQ(connected, k.family != MF_P6000) << w.Seen();
        // The connect attempt is in the program log: a failed login 2/4 unless the login was accepted.
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::exists(w.log.FilePath(), ec)) << w.Seen();
    }
}
