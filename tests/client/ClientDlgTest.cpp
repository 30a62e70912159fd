// The client's main window against an in-process recorder: a P6000 recorder connects, logs in and its
// live video is drawn on the tiles; the split buttons ask for the channels shown; a recorder of another
// family, a wrong password and a closed port end with their notices and no connection left.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QTimer>
#include <zlib.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "client/ClientDlg.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "live/ImageView.h"
#include "live/PreviewFileDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/StandInScreenSaver.h"
#include "playback/MenuPageDlg.h"
#include "playback/RemotePanelDlg.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "records/CommandCodes.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupHost.h"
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
            // The connection's decode objects are the client's own H.264 threads.
            auto* v = dynamic_cast<CClientVideoThread*>(c->m_pVideoThread[0].load());
            return v && v->m_nPictures >= 3;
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

namespace {

// A logged-in client on an in-process P6000 recorder whose account has the rights of `rightsMask`
// (-1: all).
struct ClientDlgSession {
    std::unique_ptr<CSimRecorder> rec;
    ClientDlgWindow w;
    int port = 0;
    std::vector<int> replies;  // what the next boxes answer, IDOK when none is left
    std::vector<std::string> lines;
    std::string typed;
    int passwordBoxes = 0;
    explicit ClientDlgSession(int rightsMask = -1, SimLoginConfig login = {}) {
        SimConfig sc;
        sc.family = MF_P6000;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 4;
        login.rightsMask = rightsMask;
        rec = std::make_unique<CSimRecorder>(sc, login);
        port = rec->Listen();
    }
    // The window made again with these preferences, before Start.
    void UsePrefs(const ClientLocalPrefs& prefs) {
        w.dlg = std::make_unique<CClientDlg>(ClientSettings{}, prefs, &w.log, false);
    }
    bool Start() {
        if (port <= 0 || !w.Create()) return false;
        w.dlg->m_runNoticeBox = [this](const ClientNoticeBox& b) {
            w.boxes.push_back(b);
            lines.push_back(b.line[0].c_str());
            if (replies.empty()) return IDOK;
            const int r = replies.front();
            replies.erase(replies.begin());
            return r;
        };
        w.dlg->m_runPasswordBox = [this](CString* out) {
            ++passwordBoxes;
            *out = typed.c_str();
            return true;
        };
        if (!w.Connect(port, "pw")) return false;
        return ztest::PumpUntil(
            [&] { return w.dlg->Session() && w.dlg->GetDlgItem(IDC_CLIENT_LIVE)->IsWindowEnabled(); }, 15000);
    }
    std::size_t Sent(int code) const {
        std::size_t n = 0;
        for (const SimMessage& m : rec->Sim().Messages()) n += m.Command() == code;
        return n;
    }
};

}  // namespace

// Reboot and recording off ask for the login password again: a wrong one sends nothing and shows
// nothing; the right one asks "Reboot DVR?" before sending.
TEST(ClientDlgCommands, RebootAndRecordingOffNeedTheLoginPassword) {
    ClientDlgSession s;
    ASSERT_TRUE(s.Start()) << s.w.Seen();
    CDvrConnection* c = s.w.dlg->Session();

    s.typed = "pW";
    s.w.Click(IDC_CLIENT_REBOOT);
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.passwordBoxes == 1; })) << s.w.Seen();
    ztest::Pump();
    EXPECT_TRUE(s.w.boxes.empty()) << s.w.Seen();
    EXPECT_EQ(s.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeReboot, 0));

    // The right password, then Cancel on the question: still nothing.
    s.typed = "pw";
    s.replies = {IDCANCEL};
    s.w.Click(IDC_CLIENT_REBOOT);
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.w.boxes.size() == 1; })) << s.w.Seen();
    EXPECT_EQ(s.lines.back(), LoadResString(IDS_REBOOT_DVR).c_str());
    EXPECT_EQ(s.w.boxes.back().nButtonMode, kClientBoxOkCancel);
    s.w.Click(IDC_CLIENT_REBOOT);
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.w.boxes.size() == 2; })) << s.w.Seen();
    ASSERT_TRUE(s.rec->Sim().WaitForMessage(cmd::REBOOT_REQ, 10000)) << s.w.Seen();
    EXPECT_EQ(s.Sent(cmd::REBOOT_REQ), 1u);

    // Recording on is asked at once; off only with the password.
    s.passwordBoxes = 0;
    s.w.Click(IDC_CLIENT_RECORD);
    ASSERT_TRUE(s.rec->Sim().WaitForMessage(cmd::REC_ON_REQ, 10000));
    ASSERT_TRUE(ztest::PumpUntil([&] { return c->m_bRecording.load() != 0; }, 10000));
    EXPECT_EQ(s.passwordBoxes, 0);
    s.typed = "wrong";
    s.w.Click(IDC_CLIENT_RECORD);
    EXPECT_EQ(s.passwordBoxes, 1);
    s.typed = "pw";
    s.w.Click(IDC_CLIENT_RECORD);
    EXPECT_EQ(s.passwordBoxes, 2);
    ASSERT_TRUE(s.rec->Sim().WaitForMessage(cmd::REC_OFF_REQ, 10000));
    EXPECT_EQ(s.Sent(cmd::REC_OFF_REQ), 1u);
}

// The buttons behind rights: without them notice 15/0 and nothing opens. (Firmware goes by the login's
// account instead: ClientDlgFirmware.)
TEST(ClientDlgCommands, RightsGateTheButtons) {
    // Rows 6 and 8 keep the login; nothing else.
    ClientDlgSession bare((1 << 6) | (1 << 8));
    ASSERT_TRUE(bare.Start()) << bare.w.Seen();
    ASSERT_TRUE(ztest::PumpUntil([&] { return bare.w.dlg->Session()->AccountRight(1) == 0; }, 10000));
    for (UINT id : {IDC_CLIENT_REMOTE_SEARCH, IDC_CLIENT_REMOTE_SETUP, IDC_CLIENT_REBOOT}) {
        const std::size_t before = bare.w.boxes.size();
        bare.w.Click(id);
        ASSERT_TRUE(ztest::PumpUntil([&] { return bare.w.boxes.size() == before + 1; }))
            << id << bare.w.Seen();
        EXPECT_EQ(bare.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeNoAuthority, 0)) << id;
    }
    EXPECT_EQ(bare.passwordBoxes, 0);
    EXPECT_EQ(bare.Sent(cmd::REBOOT_REQ), 0u);

    ClientDlgSession full;
    ASSERT_TRUE(full.Start()) << full.w.Seen();
    // Pan and Zoom only with live video on.
    const std::size_t before = full.w.boxes.size();
    full.w.Click(IDC_CLIENT_PAN);
    EXPECT_EQ(full.w.boxes.size(), before);
}

// The text overlay cycles through its three modes; Arrange puts channel i back on tile i and asks for
// what is shown then; Full takes the video window to full screen.
TEST(ClientDlgCommands, OverlayArrangeAndFullScreen) {
    ClientDlgSession s;
    ASSERT_TRUE(s.Start()) << s.w.Seen();
    CMultiScreenDlg* screen = s.w.dlg->VideoWnd();
    int mode = -1;
    std::vector<int> modes;
    for (int i = 0; i < 4; ++i) {
        s.w.Click(IDC_CLIENT_OSD);
        screen->GetOsdMode(&mode);
        modes.push_back(mode);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));

    s.w.Click(IDC_CLIENT_LIVE);
    CDvrConnection* c = s.w.dlg->Session();
    ASSERT_TRUE(ztest::PumpUntil([&] { return c->m_bLiveOn.load() != 0; }, 15000)) << s.w.Seen();
    signed char swapped[16];
    for (int i = 0; i < 16; ++i) swapped[i] = static_cast<signed char>(15 - i);
    screen->SetTileChannels(swapped);
    EXPECT_EQ(screen->GetTileChannel(0), 15);
    const std::size_t from = s.rec->Sim().MessageCount();
    s.w.Click(IDC_CLIENT_ARRANGE);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(screen->GetTileChannel(i), i) << i;
    ASSERT_TRUE(s.rec->Sim().WaitForMessage(cmd::LIVE_REQ, 10000, from));

    // Save: a file for each shown tile with a picture, the button back once the workers are done.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            auto* v = dynamic_cast<CClientVideoThread*>(c->m_pVideoThread[0].load());
            return v && v->m_nPictures >= 2;
        },
        20000));
    s.w.Click(IDC_CLIENT_SAVE);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            return s.w.dlg->RunningSnapshots() == 0 &&
                   s.w.dlg->GetDlgItem(IDC_CLIENT_SAVE)->IsWindowEnabled();
        },
        20000));
    int saved = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.w.dir.path()))
        saved += e.is_regular_file() && e.path().parent_path().filename() == "Saved";
    EXPECT_GE(saved, 1);

    s.w.Click(IDC_CLIENT_FULL);
    EXPECT_TRUE(screen->IsFullScreen());
    screen->LeaveFullScreen();
}

// Load opens the file dialog on the folder Save writes to; a cancelled dialog opens nothing, a chosen
// picture opens in the picture view at its own size.
TEST(ClientDlgCommands, LoadOpensThePictureSaveWrote) {
    ClientDlgSession s;
    ASSERT_TRUE(s.Start()) << s.w.Seen();
    CDvrConnection* c = s.w.dlg->Session();
    s.w.Click(IDC_CLIENT_LIVE);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            auto* v = dynamic_cast<CClientVideoThread*>(c->m_pVideoThread[0].load());
            return v && v->m_nPictures >= 2;
        },
        20000))
        << s.w.Seen();
    s.w.Click(IDC_CLIENT_SAVE);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            return s.w.dlg->RunningSnapshots() == 0 &&
                   s.w.dlg->GetDlgItem(IDC_CLIENT_SAVE)->IsWindowEnabled();
        },
        20000));
    std::filesystem::path shot;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.w.dir.path()))
        if (e.is_regular_file() && e.path().parent_path().filename() == "Saved") shot = e.path();
    ASSERT_FALSE(shot.empty());
    const QImage saved(QString::fromStdString(shot.string()));
    ASSERT_FALSE(saved.isNull()) << shot;

    enum Stage { Cancel, Choose, View, Done } stage = Cancel;
    QString cancelFolder, chooseFolder;
    bool viewAfterCancel = false;
    CRect viewRect;
    QImage viewImage;
    QTimer walk;
    walk.setInterval(10);
    QObject::connect(&walk, &QTimer::timeout, [&] {
        CPreviewFileDlg* files = s.w.dlg->m_pPreviewFileDlg;
        auto* qfd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        switch (stage) {
            case Cancel:
                if (!files || !qfd || !qfd->isVisible()) return;
                cancelFolder = qfd->directory().absolutePath();
                qfd->reject();
                stage = Choose;
                return;
            case Choose: {
                if (s.w.dlg->m_pImageView) viewAfterCancel = true;
                if (!files || !qfd || !qfd->isVisible()) return;
                chooseFolder = qfd->directory().absolutePath();
                // The file as a click on it makes it current, once the folder has been read.
                auto* list = qfd->findChild<QAbstractItemView*>("listView");
                auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
                if (!model) return;
                const QModelIndex index = model->index(QString::fromStdString(shot.string()));
                if (!index.isValid()) return;
                list->setCurrentIndex(index);
                if (files->GetSizeText().IsEmpty()) return;
                static_cast<QDialog*>(qfd)->accept();
                stage = View;
                return;
            }
            case View: {
                CImageViewDlg* view = s.w.dlg->m_pImageView;
                if (!view || !view->IsWindow() || !view->IsWindowVisible()) return;
                view->GetWindowRect(&viewRect);
                viewImage = ztest::RenderWindow(view);
                view->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                stage = Done;
                return;
            }
            case Done:
                return;
        }
    });
    // A walk that sticks ends its dialogs instead of hanging the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
        if (s.w.dlg->m_pImageView) s.w.dlg->m_pImageView->EndDialog(IDCANCEL);
    });
    guard.start(60000);
    walk.start();
    s.w.Click(IDC_CLIENT_LOAD);
    EXPECT_EQ(stage, Choose);
    EXPECT_EQ(s.w.dlg->m_pPreviewFileDlg, nullptr);
    s.w.Click(IDC_CLIENT_LOAD);
    walk.stop();
    ASSERT_EQ(stage, Done);
    EXPECT_FALSE(viewAfterCancel);
    EXPECT_EQ(std::filesystem::path(cancelFolder.toStdString()), shot.parent_path());
    EXPECT_EQ(std::filesystem::path(chooseFolder.toStdString()), shot.parent_path());
    // The view frames the picture at its own size, and it is the live picture, not an empty one.
    EXPECT_EQ(viewRect.Width(), saved.width() + 44);
    EXPECT_EQ(viewRect.Height(), saved.height() + 76);
    EXPECT_GT(ClientDlgColours(viewImage, CRect(20, 34, 20 + saved.width(), 34 + saved.height())), 40);
    EXPECT_EQ(s.w.dlg->m_pImageView, nullptr);
}

namespace {

using ClientWire = std::vector<BYTE>;

// One message as it crosses the wire: the code word in word 0's low half, the payload size in word 1,
// every other header byte 0, then the payload.
ClientWire ClientWireOf(BYTE codeHigh, BYTE codeLow, const ClientWire& payload = {}) {
    ClientWire b = {0x00, 0x00, codeHigh, codeLow, 0x00, 0x00, 0x00, static_cast<BYTE>(payload.size()),
                    0x00, 0x00, 0x00,     0x00,    0x00, 0x00, 0x00, 0x00};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

std::string ClientHex(const ClientWire& b) {
    std::string s;
    char x[4];
    for (BYTE v : b) {
        std::snprintf(x, sizeof x, "%02x ", v);
        s += x;
    }
    return s;
}

// What the recorder read of the commands in `codes` from message `from` on, header and payload.
std::vector<std::string> ClientSentOf(CSimRecorder& rec, std::size_t from, const std::set<int>& codes) {
    std::vector<std::string> got;
    const std::vector<SimMessage> all = rec.Sim().Messages();
    for (std::size_t i = from; i < all.size(); ++i) {
        if (!codes.count(all[i].Command())) continue;
        ClientWire b(all[i].wire.begin(), all[i].wire.end());
        b.insert(b.end(), all[i].payload.begin(), all[i].payload.end());
        got.push_back(ClientHex(b));
    }
    return got;
}

CRemotePanelDlg* ClientPanelOf(CClientDlg& dlg) {
    const HWND h = dlg.RoutedWindow(PostTarget::RemotePanel);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

void ClientClickCentre(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// The panel's pages are registered when a panel opens; the other tests of this program expect none.
struct ClientPanelPagesGone {
    ~ClientPanelPagesGone() {
        for (int i = 0; i < kPanelPages; ++i) RegisterPanelPage(static_cast<PanelPage>(i), nullptr);
    }
};

}  // namespace

// Remote Search and Remote Setup do nothing without a connection; logged in, Search runs the shared
// remote panel over the connection: its Calendar asks the recorder for the month, Cancel ends the search,
// byte for byte as the request table has them. A connection lost under the open panel closes it.
TEST(ClientDlgRemote, SearchRunsTheRemotePanelOverTheConnection) {
    const ClientPanelPagesGone pagesGone;
    {
        ClientDlgWindow idle;
        ASSERT_TRUE(idle.Create());
        idle.Click(IDC_CLIENT_REMOTE_SEARCH);
        idle.Click(IDC_CLIENT_REMOTE_SETUP);
        ztest::Pump();
        EXPECT_TRUE(idle.boxes.empty());
        EXPECT_EQ(idle.dlg->RoutedWindow(PostTarget::RemotePanel), nullptr);
        EXPECT_EQ(idle.dlg->RunningSetup(), nullptr);
    }
    const std::set<int> panelCodes = {cmd::PLAY_INFO_MONTH_REQ, cmd::CAPA_CAL_CANCEL};
    const std::vector<std::string> want = {ClientHex(ClientWireOf(0x82, 0x00)),
                                           ClientHex(ClientWireOf(0x95, 0x80))};
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "connection lost" : "Calendar, then Cancel");
        ClientDlgSession s;
        ClientLocalPrefs prefs;
        prefs.m_abOpacity[kOpacityRemoteSearch] = 201;
        s.UsePrefs(prefs);
        ASSERT_TRUE(s.Start()) << s.w.Seen();
        // The login's flags follow its logged-in mark.
        ASSERT_TRUE(ztest::PumpUntil([&] { return s.w.dlg->Session()->m_nLoginState == 2; }, 10000));
        const std::size_t from = s.rec->Sim().Messages().size();
        bool stepped = false;
        ztest::ModalDriver driver(
            [&]() -> CWnd* { return ClientPanelOf(*s.w.dlg); },
            [&](CWnd& wnd) {
                auto& p = static_cast<CRemotePanelDlg&>(wnd);
                EXPECT_EQ(p.GetParent(), s.w.dlg.get());
                BYTE alpha = 0;
                EXPECT_TRUE(p.GetLayeredWindowAttributes(nullptr, &alpha, nullptr));
                EXPECT_EQ(alpha, 201);
                if (drop) {
                    s.rec->Stop();
                    stepped = true;
                    return;
                }
                // However this ends, Cancel ends the panel.
                struct Canceller {
                    CRemotePanelDlg& p;
                    ~Canceller() { ClientClickCentre(p.m_btnCancel); }
                } canceller{p};
                CMenuPageDlg* menu = p.MenuPage(PanelMenu::Search);
                ASSERT_NE(menu, nullptr);
                ClientClickCentre(menu->m_btn[2]);
                ASSERT_TRUE(ztest::PumpUntil(
                    [&] {
                        return s.rec->Sim().WaitForMessage(cmd::PLAY_INFO_MONTH_REQ, 0, from).has_value();
                    },
                    15000));
                stepped = true;
            });
        s.w.Click(IDC_CLIENT_REMOTE_SEARCH);
        EXPECT_TRUE(stepped) << driver.Report();
        EXPECT_EQ(s.w.dlg->RoutedWindow(PostTarget::RemotePanel), nullptr);
        if (drop) {
            ASSERT_TRUE(ztest::PumpUntil([&] { return !s.w.dlg->Session(); }, 15000)) << s.w.Seen();
            EXPECT_EQ(s.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeSocketClosed, 0));
            continue;
        }
        ASSERT_TRUE(s.rec->Sim().WaitForMessage(cmd::CAPA_CAL_CANCEL, 15000, from));
        EXPECT_EQ(ClientSentOf(*s.rec, from, panelCodes), want);
        EXPECT_NE(s.w.dlg->Session(), nullptr);
    }
}

namespace {

// A recorder whose record has a camera title the window must show, at version 4.7; a non-zero
// `updateNack` refuses every update with that code.
void ClientSetupRecord(CSimRecorder& rec, int updateNack = 0) {
    SimSetupConfig sc;
    sc.dbUpdateNack = updateNack;
    sc.dbMajor = 4;
    sc.dbMinor = 7;
    const char title[] = "Gate";
    for (std::size_t i = 0; i < sizeof title; ++i)
        sc.dbBytes.emplace_back(88 + i, static_cast<std::uint8_t>(title[i]));
    rec.Setup().SetConfig(sc);
}

}  // namespace

// Remote Setup asks the recorder for its record (DB_INFO_REQ, header only); the answer opens the shared
// setup window on it with the client's opacity; OK sends it back and the recorder's verdict is a notice,
// Cancel sends nothing, and a lost connection closes the window. Recorders of sub-product 5 ask for the
// login password first: a wrong one asks nothing.
TEST(ClientDlgRemote, SetupOpensTheSetupWindowOnTheRecordersRecord) {
    const ClientWire dbInfo = ClientWireOf(0x38, 0x00);
    // Refused: the recorder refuses the update, OK on its notice sends the record again, Cancel on the
    // next one stops. Initialize: the factory-default notice's OK sends DB_INIT_REQ and ends the window.
    enum How { Ok, Cancel, Drop, Refused, Initialize };
    for (const How how : {Ok, Cancel, Drop, Refused, Initialize}) {
        SCOPED_TRACE(how);
        ClientDlgSession s;
        ClientLocalPrefs prefs;
        prefs.m_abOpacity[kOpacityRemoteSetup] = 203;
        s.UsePrefs(prefs);
        ClientSetupRecord(*s.rec, how == Refused ? 1 : 0);
        if (how == Refused) s.replies = {IDOK, IDCANCEL};
        ASSERT_TRUE(s.Start()) << s.w.Seen();
        ASSERT_TRUE(ztest::PumpUntil([&] { return s.w.dlg->Session()->m_nLoginState == 2; }, 10000));
        const std::size_t from = s.rec->Sim().Messages().size();
        int family = -1;
        BYTE major = 0, minor = 0, alpha = 0;
        CString title;
        s.w.dlg->m_onRemoteSetup = [&](CRemoteSetupDlg& d) {
            major = d.m_nMajor;
            minor = d.m_nMinor;
            alpha = d.m_nAlpha;
        };
        ztest::ModalDriver driver([&]() -> CWnd* { return s.w.dlg->RunningSetup(); },
                                  [&](CWnd& wnd) {
                                      auto& d = static_cast<CRemoteSetupDlg&>(wnd);
                                      family = d.m_nFamily;
                                      title = d.m_pDB->GetText(db::cam_title, 0);
                                      EXPECT_TRUE(s.w.dlg->IsRemoteSetupActive());
                                      if (how == Ok || how == Refused)
                                          ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
                                      if (how == Initialize)
                                          s.w.dlg->PostMessage(WM_CLIENT_NOTICE,
                                                               reinterpret_cast<WPARAM>(d.m_hWnd),
                                                               ClientNoticeParam(kNoticeFactoryDefault, 0));
                                      if (how == Cancel) ztest::MouseClick(&d.m_btnCancel, CPoint(10, 10));
                                      if (how == Drop) s.rec->Stop();
                                  },
                                  WM_SETUP_CLOSE);
        s.w.Click(IDC_CLIENT_REMOTE_SETUP);
        ASSERT_TRUE(ztest::PumpUntil([&] { return driver.Acted() && !s.w.dlg->RunningSetup(); }, 20000))
            << driver.Report() << s.w.Seen();
        EXPECT_EQ(ClientSentOf(*s.rec, from, {cmd::DB_INFO_REQ}),
                  std::vector<std::string>{ClientHex(dbInfo)});
        EXPECT_EQ(family, MF_P6000);
        EXPECT_EQ(major, 4);
        EXPECT_EQ(minor, 7);
        EXPECT_EQ(std::string(title.c_str()), "Gate");
        EXPECT_EQ(alpha, 203);
        EXPECT_EQ(s.w.dlg->RoutedWindow(PostTarget::RemoteSetup), nullptr);
        EXPECT_EQ(s.passwordBoxes, 0);
        if (how == Ok) {
            ASSERT_TRUE(ztest::PumpUntil(
                [&] { return !s.w.dlg->m_shownNotices.empty() && !s.w.dlg->IsRemoteSetupActive(); }, 15000))
                << s.w.Seen();
            EXPECT_EQ(s.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeDbUpdated, 0));
            EXPECT_EQ(s.rec->Setup().UpdatesAccepted(), 1u);
        } else if (how == Refused) {
            ASSERT_TRUE(ztest::PumpUntil([&] { return s.w.dlg->m_shownNotices.size() == 2; }, 15000))
                << s.w.Seen();
            EXPECT_EQ(s.w.dlg->m_shownNotices,
                      (std::vector<LPARAM>{ClientNoticeParam(kNoticeDbUpdateRefused, 0),
                                           ClientNoticeParam(kNoticeDbUpdateRefused, 0)}));
            ztest::Pump(100);
            EXPECT_EQ(s.Sent(cmd::DB_UPDATE_REQ), 2u);
        } else if (how == Initialize) {
            EXPECT_EQ(s.w.dlg->m_shownNotices,
                      std::vector<LPARAM>{ClientNoticeParam(kNoticeFactoryDefault, 0)});
            ASSERT_TRUE(s.rec->Sim().WaitForMessage(cmd::DB_INIT_REQ, 10000, from));
            EXPECT_EQ(ClientSentOf(*s.rec, from, {cmd::DB_INIT_REQ}),
                      std::vector<std::string>{ClientHex(ClientWireOf(0xA8, 0x00))});
            EXPECT_EQ(s.Sent(cmd::DB_UPDATE_REQ), 0u);
        } else if (how == Cancel) {
            ztest::Pump(100);
            EXPECT_EQ(s.Sent(cmd::DB_UPDATE_REQ), 0u);
            EXPECT_FALSE(s.w.dlg->IsRemoteSetupActive());
        } else {
            ASSERT_TRUE(ztest::PumpUntil([&] { return !s.w.dlg->Session(); }, 15000)) << s.w.Seen();
            EXPECT_EQ(s.rec->Setup().UpdatesAccepted(), 0u);
        }
    }

    SimLoginConfig login;
    login.subMajor = 5;
    ClientDlgSession s(-1, login);
    ClientSetupRecord(*s.rec);
    ASSERT_TRUE(s.Start()) << s.w.Seen();
    s.typed = "pW";
    s.w.Click(IDC_CLIENT_REMOTE_SETUP);
    EXPECT_EQ(s.passwordBoxes, 1);
    EXPECT_FALSE(s.w.dlg->IsRemoteSetupActive());
    ztest::Pump(100);
    EXPECT_EQ(s.Sent(cmd::DB_INFO_REQ), 0u);
    s.typed = "pw";
    ztest::ModalDriver driver([&]() -> CWnd* { return s.w.dlg->RunningSetup(); },
                              [&](CWnd& wnd) {
                                  ztest::MouseClick(&static_cast<CRemoteSetupDlg&>(wnd).m_btnCancel,
                                                    CPoint(10, 10));
                              },
                              WM_SETUP_CLOSE);
    s.w.Click(IDC_CLIENT_REMOTE_SETUP);
    EXPECT_EQ(s.passwordBoxes, 2);
    ASSERT_TRUE(ztest::PumpUntil([&] { return driver.Acted() && !s.w.dlg->RunningSetup(); }, 20000))
        << driver.Report() << s.w.Seen();
    EXPECT_EQ(s.Sent(cmd::DB_INFO_REQ), 1u);
}

// Pan and Zoom with live video: Pan opens the shared pad in the client's form at its place, in pan mode;
// Zoom switches it; a held key moves the camera and its release stops it, byte for byte; the button of
// the mode shown closes the pad. Without the PTZ right: notice 15/0 and no pad.
TEST(ClientDlgRemote, PanAndZoomDriveThePtzPad) {
    ClientDlgSession s;
    ASSERT_TRUE(s.Start()) << s.w.Seen();
    CDvrConnection* c = s.w.dlg->Session();
    s.w.Click(IDC_CLIENT_LIVE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return c->m_bLiveOn.load() != 0; }, 15000)) << s.w.Seen();

    c->m_wCovertMask = 0x0001;  // the pad starts from channel 2, which has PTZ in the record
    s.w.Click(IDC_CLIENT_PAN);
    auto* pad = dynamic_cast<CPtzControlDlg*>(s.w.dlg->PtzPad());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->ZoomMode(), 0);
    // Towards the bottom right, kept inside the video window.
    CRect video, place;
    s.w.dlg->VideoWnd()->GetWindowRect(&video);
    pad->GetWindowRect(&place);
    EXPECT_EQ(place.Width(), 147);
    EXPECT_EQ(place.Height(), 171);
    EXPECT_EQ(place.BottomRight(), video.BottomRight());
    // The keys wait for the recorder's answer about the channel.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return c->m_nPtzMode.load() == 2 && pad->m_btnLeft.IsButtonEnabled(); }, 10000));
    // The recorder drives the channel: the layout stays.
    const int split = s.w.dlg->PressedSplitButton();
    s.w.Click(IDC_CLIENT_SPLIT_FIRST + (split == 0 ? 1 : 0));
    EXPECT_EQ(s.w.dlg->PressedSplitButton(), split);

    s.w.Click(IDC_CLIENT_ZOOM);
    ASSERT_EQ(s.w.dlg->PtzPad(), pad);
    EXPECT_EQ(pad->ZoomMode(), 1);
    std::size_t before = s.rec->Sim().MessageCount();
    // What the recorder read of `code` from `before` on, once it came.
    const auto sent = [&](int code) {
        std::optional<SimMessage> m;
        EXPECT_TRUE(ztest::PumpUntil(
            [&] { return (m = s.rec->Sim().WaitForMessage(code, 0, before)).has_value(); }, 10000))
            << code;
        return m;
    };
    ztest::MousePress(&pad->m_btnLeft, CPoint(5, 5));
    auto m = sent(cmd::PTZ_MOVE_REQ);
    ASSERT_TRUE(m);
    EXPECT_EQ(ClientHex(ClientWire(m->wire.begin(), m->wire.end())) +
                  ClientHex(ClientWire(m->payload.begin(), m->payload.end())),
              ClientHex(ClientWireOf(0x8E, 0x00, {0x07, 0x00, 0x00, 0x00})));
    before = s.rec->Sim().MessageCount();
    ztest::MouseRelease(&pad->m_btnLeft, CPoint(5, 5));
    m = sent(cmd::PTZ_MOVE_STOP);
    ASSERT_TRUE(m);
    EXPECT_EQ(ClientHex(ClientWire(m->wire.begin(), m->wire.end())), ClientHex(ClientWireOf(0x8E, 0x80)));

    const HWND hPad = pad->m_hWnd;
    s.w.Click(IDC_CLIENT_ZOOM);
    EXPECT_EQ(s.w.dlg->PtzPad(), nullptr);
    EXPECT_TRUE(ztest::PumpUntil([&] { return !::IsWindow(hPad); })) << "the pad is still a window";
    EXPECT_TRUE(s.w.boxes.empty()) << s.w.Seen();

    ClientDlgSession bare(0xFFFF & ~(1 << kClientPtzRight));
    ASSERT_TRUE(bare.Start()) << bare.w.Seen();
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return bare.w.dlg->Session()->AccountRight(kClientPtzRight) == 0; }, 10000));
    bare.w.Click(IDC_CLIENT_LIVE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return bare.w.dlg->Session()->m_bLiveOn.load() != 0; }, 15000))
        << bare.w.Seen();
    bare.w.Click(IDC_CLIENT_PAN);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !bare.w.boxes.empty(); })) << bare.w.Seen();
    EXPECT_EQ(bare.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeNoAuthority, 0));
    EXPECT_EQ(bare.w.dlg->PtzPad(), nullptr);
}

namespace {

// An image file of the recorder's form: the 64-byte header (magic, header CRC, build time, data size,
// data CRC, name) and `data` bytes.
std::vector<std::uint8_t> ClientFwImage(const char* name, std::uint32_t time, std::size_t data) {
    std::vector<std::uint8_t> f(64 + data, 0);
    const auto be = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    for (std::size_t i = 0; i < data; ++i) f[64 + i] = static_cast<std::uint8_t>(i * 7 + 3);
    be(0, 0x27051956);
    be(8, time);
    be(12, static_cast<std::uint32_t>(data));
    be(24, static_cast<std::uint32_t>(crc32(0L, f.data() + 64, static_cast<uInt>(data))));
    std::memcpy(f.data() + 32, name, std::strlen(name));
    be(4, static_cast<std::uint32_t>(crc32(0L, f.data(), 64)));
    return f;
}

// The recorder reports its APP image (its own list's place 3, the program's slot 5) as built at 1000.
std::vector<SimFirmwareImage> ClientFwInventory() {
    std::vector<SimFirmwareImage> inv(6);
    inv[3] = {"APP P6000", 1000};
    return inv;
}

}  // namespace

// Firmware needs a logged-in administrator: another account gets notice 15/0 and no window; the
// administrator's folder without a newer image gets "New program not found!" with Cancel only, and the
// window made for it is gone after, as it is when its notice was dropped.
TEST(ClientDlgFirmware, OnlyTheAdministratorsLoginScansTheUpgradeFolder) {
    {
        ClientDlgWindow idle;
        ASSERT_TRUE(idle.Create());
        idle.Click(IDC_CLIENT_FIRMWARE);
        ztest::Pump();
        EXPECT_TRUE(idle.boxes.empty());
        EXPECT_EQ(idle.dlg->FirmwareWindow(), nullptr);
    }
    SimLoginConfig user;
    user.account = 1;
    ClientDlgSession other(-1, user);
    ASSERT_TRUE(other.Start()) << other.w.Seen();
    other.w.Click(IDC_CLIENT_FIRMWARE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !other.w.boxes.empty(); })) << other.w.Seen();
    EXPECT_EQ(other.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeNoAuthority, 0));
    EXPECT_EQ(other.lines.back(), LoadResString(IDS_NO_AUTHORITY_TO_ACCESS).c_str());
    EXPECT_EQ(other.w.dlg->FirmwareWindow(), nullptr);

    ClientDlgSession admin;
    ClientLocalPrefs prefs;
    prefs.m_strSaveRoot = CString(admin.w.dir.path().string());
    admin.UsePrefs(prefs);
    admin.rec->Firmware().SetInventory(ClientFwInventory());
    ASSERT_TRUE(admin.Start()) << admin.w.Seen();
    // An image no newer than the recorder's is no candidate.
    std::filesystem::create_directories(admin.w.dir.path() / "Upgrade");
    const auto old = ClientFwImage("APP P6000", 1000, 100);
    std::ofstream(admin.w.dir.path() / "Upgrade" / "app.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<long>(old.size()));
    bool ran = false;
    admin.w.dlg->m_onFirmware = [&](CFwUpgradeExDlg&) { ran = true; };
    // The scan's notice dropped because another box is open takes its window with it: the next
    // Firmware makes one again.
    bool made = false, dropped = false;
    const auto runBox = admin.w.dlg->m_runNoticeBox;
    admin.w.dlg->m_runNoticeBox = [&](const ClientNoticeBox& b) {
        if (!made) {
            admin.w.dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLIENT_FIRMWARE, BN_CLICKED), 0);
            made = admin.w.dlg->FirmwareWindow() != nullptr;
            dropped = ztest::PumpUntil([&] { return admin.w.dlg->FirmwareWindow() == nullptr; });
        }
        return runBox(b);
    };
    admin.w.Click(IDC_CLIENT_VERSION);
    ASSERT_TRUE(ztest::PumpUntil([&] { return admin.w.boxes.size() == 1; })) << admin.w.Seen();
    EXPECT_TRUE(made);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(admin.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeVersion, 0));
    admin.w.Click(IDC_CLIENT_FIRMWARE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return admin.w.boxes.size() == 2; })) << admin.w.Seen();
    EXPECT_EQ(admin.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeFirmwareScan, 1));
    EXPECT_EQ(admin.lines.back(), LoadResString(IDS_NEW_PROGRAM_NOT_FOUND).c_str());
    EXPECT_EQ(admin.w.boxes.back().nButtonMode, kClientBoxCancelOnly);
    EXPECT_EQ(admin.w.dlg->FirmwareWindow(), nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(admin.Sent(cmd::FW_UPDATE_REQ), 0u);
}

// The administrator's Firmware finds the newer APP image, "New program found!" runs the window in the
// client's form (its opacity, the P6000 rows) over the connection: Start announces the image byte for
// byte as the descriptor table has it and, once accepted, sends it in FW_DATA packets of 8,000 bytes at
// most, the last one marked; the recorder's verdict shows in the row. Close after the success offers the
// reboot, whose OK sends REBOOT_REQ; a refusal ("Version mismatch!") sends no data and offers nothing.
TEST(ClientDlgFirmware, TheWindowUploadsTheImageToTheRecordersVerdict) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        ClientDlgSession s;
        ClientLocalPrefs prefs;
        prefs.m_strSaveRoot = CString(s.w.dir.path().string());
        prefs.m_abOpacity[kOpacityFirmware] = 207;
        s.UsePrefs(prefs);
        s.rec->Firmware().SetInventory(ClientFwInventory());
        if (refused) s.rec->Firmware().SetRefusal(17);
        ASSERT_TRUE(s.Start()) << s.w.Seen();
        std::filesystem::create_directories(s.w.dir.path() / "Upgrade");
        const auto image = ClientFwImage("APP P6000", 2000, 9000);
        std::ofstream(s.w.dir.path() / "Upgrade" / "app.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
        const std::size_t from = s.rec->Sim().MessageCount();
        const int appRow = 3;  // BOOT, OS, CLIENT, APP, DATA
        const CString verdict = LoadResString(refused ? IDS_FW_VERSION_MISMATCH : IDS_FW_SUCCESS);
        bool stepped = false;
        ztest::ModalDriver driver(
            [&]() -> CWnd* { return s.w.dlg->FirmwareRunning() ? s.w.dlg->FirmwareWindow() : nullptr; },
            [&](CWnd& wnd) {
                auto& fw = static_cast<CFwUpgradeExDlg&>(wnd);
                BYTE alpha = 0;
                EXPECT_TRUE(fw.GetLayeredWindowAttributes(nullptr, &alpha, nullptr));
                EXPECT_EQ(alpha, 207);
                EXPECT_FALSE(fw.m_check[5].IsWindowVisible());
                EXPECT_EQ(fw.m_check[appRow].GetCheck(), BST_CHECKED);
                ClientClickCentre(fw.m_btnStart);
                EXPECT_TRUE(ztest::PumpUntil([&] { return fw.RowResult(appRow) == verdict; }, 20000))
                    << static_cast<const char*>(fw.RowResult(appRow));
                ClientClickCentre(fw.m_btnClose);
                stepped = true;
            });
        s.w.Click(IDC_CLIENT_FIRMWARE);
        ASSERT_TRUE(ztest::PumpUntil([&] { return stepped && !s.w.dlg->FirmwareRunning(); }, 30000))
            << driver.Report() << s.w.Seen();
        EXPECT_EQ(s.w.dlg->FirmwareWindow(), nullptr);
        EXPECT_EQ(s.lines.front(), LoadResString(IDS_NEW_PROGRAM_FOUND).c_str());
        EXPECT_EQ(s.w.dlg->m_shownNotices.front(), ClientNoticeParam(kNoticeFirmwareScan, 0));

        // zero 4 | time 2000 | zero 8 | type 5 (the program's APP slot) | zero 4 | 32-byte name | zero 3
        ClientWire descriptor(56, 0);
        descriptor[6] = 0x07, descriptor[7] = 0xD0;
        descriptor[16] = 0x05;
        std::memcpy(descriptor.data() + 21, "APP P6000", 9);
        EXPECT_EQ(ClientSentOf(*s.rec, from, {cmd::FW_UPDATE_REQ}),
                  std::vector<std::string>{ClientHex(ClientWireOf(0x48, 0x00, descriptor))});
        std::vector<std::string> dataHeaders;
        const std::vector<SimMessage> all = s.rec->Sim().Messages();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].Command() == cmd::FW_DATA)
                dataHeaders.push_back(ClientHex(ClientWire(all[i].wire.begin(), all[i].wire.end())));
        if (refused) {
            EXPECT_TRUE(dataHeaders.empty());
            EXPECT_EQ(s.w.dlg->m_shownNotices.size(), 1u) << s.w.Seen();
            EXPECT_EQ(s.rec->Firmware().Inventory()[3].time, 1000u);
            continue;
        }
        // 8,000 bytes, then the last 1,064 with the last-fragment bit (word 1 bit 30).
        const ClientWire first = {0, 0, 0x49, 0, 0, 0, 0x1F, 0x40, 0, 0, 0, 0, 0, 0, 0, 0};
        const ClientWire last = {0, 0, 0x49, 0, 0x40, 0, 0x04, 0x28, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(dataHeaders, (std::vector<std::string>{ClientHex(first), ClientHex(last)}));
        const auto uploads = s.rec->Firmware().Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].bytes, image);
        EXPECT_EQ(s.rec->Firmware().Inventory()[3].time, 2000u);
        // Close after the success: "Firmware upgrade success!" over "Reboot DVR?"; OK reboots.
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return s.rec->Sim().WaitForMessage(cmd::REBOOT_REQ, 0, from).has_value(); }, 15000))
            << s.w.Seen();
        EXPECT_EQ(s.w.dlg->m_shownNotices.back(), ClientNoticeParam(kNoticeFirmwareWritten, 5));
        EXPECT_EQ(s.lines.back(), LoadResString(IDS_FIRMWARE_UPGRADE_SUCCESS).c_str());
        EXPECT_EQ(s.w.boxes.back().line[1], LoadResString(IDS_REBOOT_DVR));
    }
}
