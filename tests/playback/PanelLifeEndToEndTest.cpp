// The remote panel on the real main window while its recorder changes under it: rights pushed by the
// recorder move the menus (and take the archive password prompt away while it is open), losing both
// rights ends the panel; the recorder closing the connection ends the panel, idle or waiting for an
// answer, before the connection goes; a retry asked while the panel ends opens it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <vector>

#include "app/ConnectedWindow.h"
#include "app/Notices.h"
#include "app/WindowRoutes.h"
#include "playback/MenuPageDlg.h"
#include "playback/RemotePanelDlg.h"
#include "records/ModelFamily.h"
#include "sim/SimNotify.h"
#include "ui/CommonDlgs.h"

namespace {

CRemotePanelDlg* LifePanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

void LifeClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// The main window registers every page of the panel; the other tests of this program expect none.
struct LifePagesGone {
    ~LifePagesGone() {
        for (int i = 0; i < kPanelPages; ++i) RegisterPanelPage(static_cast<PanelPage>(i), nullptr);
    }
};

// Closes the panel (and a prompt over it) after limitMs: a panel that fails to end fails the test instead
// of holding it in its modal loop.
struct LifeGuard {
    LifeGuard(CCmsDlg& dlg, int slot, int limitMs) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&dlg, slot, this] {
            if (CRemotePanelDlg* p = LifePanel(dlg, slot)) {
                forced = true;
                p->PostMessage(WM_CLOSE_WINDOW);
            }
        });
        timer.start(ztest::TimeLimit(limitMs));
    }
    QTimer timer;
    bool forced = false;
};

bool LifeMenusEnabled(CRemotePanelDlg& p, bool search, bool backup) {
    return p.m_btnMenu[0].IsButtonEnabled() == search && p.m_btnMenu[1].IsButtonEnabled() == backup &&
           p.m_btnMenu[2].IsButtonEnabled() == search && p.m_btnMenu[3].IsButtonEnabled() == search;
}

}  // namespace

TEST(PanelLifeEndToEnd, RightsPushedByTheRecorderMoveTheMenusAndTakeThePromptAway) {
    const LifePagesGone pagesGone;
    apptest::ConnectedWindow w(MF_K7000, 4);
    SimLoginConfig login;
    login.func1 = 0x01;  // the archive log is offered
    w.rec.SetLogin(login);
    ASSERT_TRUE(w.Connect());
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->m_nLoginState == 2 && w.c->m_bPanelEx; }, 10000));
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;
    SimUser admin{"admin", "pw"};
    const auto push = [&](bool search, bool backup) {
        admin.rights[2] = search ? 1 : 0;
        admin.rights[3] = backup ? 1 : 0;
        return w.rec.PushRightChange({admin});
    };
    LifeGuard guard(w.dlg, slot, 60000);
    bool promptSeen = false, promptForced = false, backupOnly = false, searchOnly = false, both = false,
         stepped = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return LifePanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = LifePanel(w.dlg, slot);
        LifeClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->Page(PanelPage::LogAll) && !p->Waiting(); }, 15000));
        CMenuPageDlg* log = p->MenuPage(PanelMenu::Log);
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(log->m_btn[6].IsWindowVisible()) << "Archive";

        // Archive asks the first account for the password; the search right goes while the prompt is up.
        QElapsedTimer since;
        since.start();
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const HWND h = w.dlg.App().Routes().Find(PostTarget::RemotePanelSub, slot);
            if (CWnd* prompt = h ? CWnd::FromHandle(h) : nullptr;
                !promptSeen && prompt && prompt->IsWindowVisible()) {
                promptSeen = true;
                push(false, true);
            } else if (since.elapsed() > ztest::TimeLimit(10000) && !promptForced) {
                // A prompt the connection cannot reach: the panel's own close takes it with the panel.
                promptForced = true;
                if (h)
                    ::PostMessage(h, WM_CLOSE, 0, 0);
                else
                    p->PostMessage(WM_CLOSE_WINDOW);
            }
        });
        watch.start();
        LifeClick(log->m_btn[6]);  // returns once the prompt has gone
        watch.stop();
        ASSERT_FALSE(promptForced)
            << "the connection could not reach the prompt, or it stayed when the right went";
        backupOnly = ztest::PumpUntil(
            [&] { return p->MenuPage(PanelMenu::Backup) != nullptr && LifeMenusEnabled(*p, false, true); },
            15000);
        EXPECT_EQ(p->Page(PanelPage::LogArchive), nullptr) << "no archive without the search right";
        EXPECT_EQ(w.dlg.App().Routes().Find(PostTarget::RemotePanelSub, slot), nullptr);

        ASSERT_TRUE(push(true, false));
        searchOnly = ztest::PumpUntil(
            [&] { return p->MenuPage(PanelMenu::Search) != nullptr && LifeMenusEnabled(*p, true, false); },
            15000);
        EXPECT_EQ(p->MenuPage(PanelMenu::Backup), nullptr);
        ASSERT_TRUE(push(true, true));
        both = ztest::PumpUntil([&] { return LifeMenusEnabled(*p, true, true); }, 15000);
        // Neither right: the panel ends.
        ASSERT_TRUE(push(false, false));
        stepped = true;
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    EXPECT_TRUE(stepped);
    EXPECT_TRUE(promptSeen);
    EXPECT_TRUE(backupOnly);
    EXPECT_TRUE(searchOnly);
    EXPECT_TRUE(both);
    EXPECT_FALSE(guard.forced) << "losing both rights left the panel open";
    EXPECT_EQ(LifePanel(w.dlg, slot), nullptr);
}

TEST(PanelLifeEndToEnd, TheRecorderClosingEndsThePanelIdleOrWaiting) {
    const LifePagesGone pagesGone;
    for (bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "waiting for the month" : "idle");
        apptest::ConnectedWindow w(MF_K7000, 4);
        ASSERT_TRUE(w.Connect());
        const int slot = w.c->m_nSlot;
        const DWORD gen = w.c->m_nConnGen;
        CDvrConnection* const before = w.c;
        LifeGuard guard(w.dlg, slot, 30000);
        bool closed = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(ztest::PumpUntil([&] { return LifePanel(w.dlg, slot) != nullptr; }));
            CRemotePanelDlg* p = LifePanel(w.dlg, slot);
            const std::vector<int> conns = w.rec.LoggedInConnections();
            ASSERT_FALSE(conns.empty());
            if (waiting) {
                // The recorder reads the request but holds its answer.
                for (int c : conns) w.rec.Sim().Stall(c, true);
                LifeClick(p->MenuPage(PanelMenu::Search)->m_btn[2]);  // Calendar
                ASSERT_TRUE(p->Waiting());
            }
            for (int c : conns) w.rec.Sim().CloseConnection(c, true);
            closed = true;
        });
        w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(guard.forced) << "the close left the panel open";
        EXPECT_EQ(LifePanel(w.dlg, slot), nullptr);
        // The connection goes (or is made anew) after the panel's run returned.
        EXPECT_TRUE(ztest::PumpUntil(
            [&] {
                CCsGuard g(w.dlg.App().Connections().m_csSlots);
                const CDvrConnection* now = w.dlg.App().Connections().m_pConn[slot];
                return now != before || !before->m_bLoggedIn;
            },
            20000));
    }
}

// A play's "No data!" box can run inside the panel's own loop while the panel ends (the answer came
// before the loop returned): OK on its retry opens the panel again once the ending panel's run is over.
TEST(PanelLifeEndToEnd, RetryOnTheNoDataBoxOverTheEndingPanelOpensItAgain) {
    const LifePagesGone pagesGone;
    apptest::ConnectedWindow w(MF_K7000, 4);
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;
    LifeGuard guard(w.dlg, slot, 60000);
    CRemotePanelDlg* first = nullptr;
    std::vector<std::string> lines;
    int buttonMode = -1, step = 0;
    // The box runs inside the first panel's loop: a timer answers it and closes the second panel.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        const bool boxUp = box && box->IsWindowVisible();
        if (step == 0 && boxUp) {
            for (int i = 0; i < box->m_nLineCount; ++i) lines.emplace_back(box->m_szLine[i]);
            buttonMode = box->m_nButtonMode;
            first->Close();  // the play's own close, met under the box
            step = 1;
        } else if (step == 1 && boxUp && first->Ending()) {
            LifeClick(box->m_btnOk);
            step = 2;
        } else if (step == 2) {
            CRemotePanelDlg* p = LifePanel(w.dlg, slot);
            if (p && !p->Ending() && p->IsWindowVisible()) {
                step = 3;
                p->PostMessage(WM_CLOSE_WINDOW);
            }
        }
    });
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return LifePanel(w.dlg, slot) != nullptr; }));
        first = LifePanel(w.dlg, slot);
        // A play from the Date/Time page is the origin the retry goes back to.
        PlayOrigin o;
        o.active = 1;
        o.originPage = PlayOrigin::kTimeSearch;
        o.mask = 0xF;
        w.c->SetPlayOrigin(o);
        watch.start();
        w.dlg.PostMessage(WM_ERROR_NOTICE, 0, NoticeParam(slot, 4, 0));
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    watch.stop();
    EXPECT_EQ(lines, (std::vector<std::string>{"No data!", "Retry again?"}));
    EXPECT_EQ(buttonMode, kNoticeOkCancel);
    EXPECT_EQ(step, 3) << "OK on the retry opened no panel";
    EXPECT_FALSE(guard.forced);
    EXPECT_EQ(LifePanel(w.dlg, slot), nullptr);
}
