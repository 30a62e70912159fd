// The program's main window in tests: modeless in a home of its own, laid out for 1280 x 1024 and driven
// through its controls; and the same window with a simulated recorder named at start on slot 0.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/StartSites.h"
#include "app/TopBar.h"
#include "live/MultiScreenDlg.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/CommonDlgs.h"

namespace apptest {

inline constexpr int kMainW = 1280, kMainH = 1024;

// Whether every tile of the mask draws `what`.
inline bool TilesDraw(CMultiScreenDlg& s, WORD tiles, TileDrawing what) {
    for (int p = 0; p < 16; ++p)
        if ((tiles >> p & 1) && s.TileDrawingOf(p) != what) return false;
    return true;
}

// Names the recorder to the window as a site to connect at start (admin, "pw"); false when the
// recorder cannot listen.
inline bool NameAtStart(CCmsDlg& dlg, CSimRecorder& rec) {
    const int port = rec.Listen();
    if (port <= 0) return false;
    StartSite s;
    s.hostPort = "127.0.0.1:" + std::to_string(port);
    s.login = SiteLogin::Of(s.hostPort.c_str(), port, "admin", "pw", s.hostPort.c_str());
    dlg.m_startSites.push_back(std::move(s));
    return true;
}

// A click on a shown control of the window, through the window system.
inline void ClickControl(CWnd& wnd, UINT id) {
    CWnd* c = wnd.GetDlgItem(static_cast<int>(id));
    ASSERT_NE(c, nullptr) << id;
    ASSERT_TRUE(c->IsWindowVisible()) << id;
    ztest::MouseClick(c, CPoint(5, 5));
    ztest::Pump();
}

// Clicks id and returns the first line of the top bar's "not available" box it opens (closed with
// Enter), "" when none opened; `buttonMode` gets the box's buttons. The box runs inside the click, so a
// timer watches for it.
inline std::string ClickForNotAvailableBox(CWnd& wnd, CMainTopBar& top, UINT id, int* buttonMode = nullptr) {
    std::string text;
    bool pressed = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CMessageBoxDlg* box = top.m_pNotAvailableBox;
        if (pressed || !box || !box->IsWindow() || !box->IsWindowVisible()) return;
        pressed = true;
        text = box->m_szLine[0];
        if (buttonMode) *buttonMode = box->m_nButtonMode;
        ztest::KeyClick(box, Qt::Key_Return);
    });
    watch.start();
    ClickControl(wnd, id);
    watch.stop();
    return text;
}

template <class Dlg = CCmsDlg>
struct MainWindowOf {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    Dlg dlg;

    MainWindowOf() = default;
    MainWindowOf(const MainWindowOf&) = delete;
    MainWindowOf& operator=(const MainWindowOf&) = delete;
    ~MainWindowOf() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    bool OpenWindow() {
        if (!dlg.Create(103)) return false;
        ztest::ShowAndWait(&dlg);
        dlg.MoveWindow(0, 0, kMainW, kMainH);
        dlg.LayoutMainWindow(0, 0, kMainW, kMainH);
        return true;
    }
    void Open() { ASSERT_TRUE(OpenWindow()); }

    CStripButton& Top(UINT id) { return dlg.TopBar().m_btnTop[id - IDC_TOP_REGISTRATION]; }
    bool Shown(UINT id) {
        CWnd* c = dlg.GetDlgItem(static_cast<int>(id));
        return c && c->IsWindowVisible();
    }
    void Click(UINT id) { ClickControl(dlg, id); }
    std::string ClickForBox(UINT id) { return ClickForNotAvailableBox(dlg, dlg.TopBar(), id); }
    // Clicks id and returns the template of the site dialog it opens (closed with `close`), 0 when none.
    UINT ClickForWindow(UINT id, UINT close = IDCANCEL) {
        UINT shown = 0;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            CDialog* d = dlg.SiteDialog();
            if (shown || !d || !d->IsWindow() || !d->IsWindowVisible()) return;
            shown = d->GetTemplateId();
            d->PostMessage(WM_COMMAND, MAKEWPARAM(close, BN_CLICKED), 0);
        });
        watch.start();
        Click(id);
        watch.stop();
        return shown;
    }
};

// The recorder is of `family` with `channels` channels (0: the simulator's own count).
template <class Dlg = CCmsDlg>
struct ConnectedWindowOf : MainWindowOf<Dlg> {
    CSimRecorder rec;
    CDvrConnection* c = nullptr;
    const int channels;

    explicit ConnectedWindowOf(int family = 3, int nChannels = 0)
        : rec(Config(family, nChannels)), channels(nChannels) {}
    // The window goes before the recorder it talks to.
    ~ConnectedWindowOf() {
        if (this->dlg.IsWindow()) this->dlg.DestroyWindow();
    }
    static SimConfig Config(int family, int nChannels) {
        SimConfig sc;
        sc.password = "pw";
        sc.family = family;
        if (nChannels > 0) sc.channels = nChannels;
        return sc;
    }
    // Opens the window on the recorder and waits for the login with all channels; `live` waits also for
    // the live video asked at start and for its request to be answered (Single, Multi and E-Map refuse
    // until then). afterOpen runs once the window is up, before the waiting.
    bool Connect(bool live = false, const std::function<void()>& afterOpen = {}) {
        Dlg& dlg = this->dlg;
        if (!NameAtStart(dlg, rec) || !this->OpenWindow()) return false;
        if (afterOpen) afterOpen();
        const bool in = ztest::PumpUntil(
            [&] {
                CCsGuard g(dlg.App().Connections().m_csSlots);
                c = dlg.App().Connections().m_pConn[0];
                return c && c->m_bLoggedIn && (channels == 0 || c->m_nChannelNum == channels) &&
                       (!live || c->m_bLiveOn);
            },
            20000);
        return in && (!live || ztest::PumpUntil(
                                   [&] { return !dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    }
    // Whether a LIVE_REQ with the payload comes from message `from` on (an earlier request may still be
    // on its way).
    bool SawLiveRequest(std::size_t from, const std::vector<std::uint8_t>& payload) {
        return ztest::PumpUntil(
            [&] {
                return rec.Sim()
                    .WaitForMessage(
                        [&](const SimMessage& m) {
                            return m.header.Command() == cmd::LIVE_REQ && m.payload == payload;
                        },
                        1, from)
                    .has_value();
            },
            15000);
    }
};

using MainWindow = MainWindowOf<>;
using ConnectedWindow = ConnectedWindowOf<>;

}  // namespace apptest
