// The log's rights on a simulated recorder that restricts its log by user, by clicks: logged in as the
// recorder's third account, the Operation page lists exactly the rows the rules give that user, fewer
// than the administrator's, newest first.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/ConnectedWindow.h"
#include "logs/RemoteLogListDlg.h"
#include "playback/MenuPageDlg.h"
#include "records/ModelFamily.h"
#include "sim/SimConfig.h"
#include "sim/SimStore.h"

namespace {

// The main window on a recorder whose user table puts the login at account `level`.
struct LogRightsWindow : apptest::MainWindow {
    CSimRecorder rec;
    CDvrConnection* c = nullptr;
    // Config and Login are static because they run before any member exists. The level is an index
    // from zero and must stay below the six users: 2 is the third account.
    LogRightsWindow(int family, int level) : rec(Config(family), Login()) {
        SimSetupConfig s = rec.Setup().Config();
        s.users = 6;
        s.level = level;
        rec.Setup().SetConfig(s);
    }
    // Members are destroyed before the base class, so the window is taken down here while the
    // recorder it talks to still exists.
    ~LogRightsWindow() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    // The recorder reports that it restricts its log by user.
    static SimLoginConfig Login() {
        SimLoginConfig l;
        l.func1 = 1;
        return l;
    }
    static SimConfig Config(int family) {
        SimConfig sc;
        sc.password = "pw";
        sc.family = family;
        return sc;
    }
    bool Connect(int level) {
        // The recorder is entered before the window opens; if that fails, the window is not opened
        // at all.
        if (!apptest::NameAtStart(dlg, rec) || !OpenWindow()) return false;
        return ztest::PumpUntil(
            [&] {
                // The slot is read under its lock, as the connection can change while the login
                // runs. Matching the account index makes sure that the login landed on the
                // intended user.
                CCsGuard g(dlg.App().Connections().m_csSlots);
                c = dlg.App().Connections().m_pConn[0];
                return c && c->m_bLoggedIn && c->m_nAccountIndex == level;
            },
            20000);
    }
};

}  // namespace

TEST(RemoteLogEndToEnd, AnotherUserSeesOnlyWhatTheRulesGiveIt) {
    constexpr int kLevel = 2;
    LogRightsWindow w(MF_P7000, kLevel);
    SimStoreConfig store;
    store.family = MF_P7000;
    w.rec.SetStore(store);
    ASSERT_TRUE(w.Connect(kLevel));
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;

    // The expected rows come from the recorder's own answer, put through the loader and the rules
    // directly. The test thus compares the clicked page with those functions and needs no fixed
    // count.
    const std::vector<std::uint8_t> answer = w.rec.Store().LogAnswer(false);
    LogLoadInput in;
    in.connected = true;
    // Only a pointer is handed over, so answer has to stay alive through the load.
    in.answer = answer.data();
    in.answerLen = static_cast<int>(answer.size());
    const std::vector<RemoteLogRecord> table = LoadLogRecords(MF_P7000, in).table;
    LogRights admin;
    admin.connected = true;
    admin.userRights = true;
    // Differs from admin in userIndex alone, so a difference in the counts can only come from the
    // user.
    LogRights user = admin;
    user.userIndex = kLevel;
    int forAdmin = 0, forUser = 0;
    for (const RemoteLogRecord& r : table) {
        forAdmin += LogPageListsRecord(LogPageKind::Operation, MF_P7000, admin, r, false);
        forUser += LogPageListsRecord(LogPageKind::Operation, MF_P7000, user, r, false);
    }
    // With equal counts, a page that ignored the rights would pass unnoticed.
    ASSERT_LT(forUser, forAdmin) << "the store should hold entries only the administrator sees";

    LogRights seen;
    int rows = -1;
    bool newestFirst = false;
    // An ASSERT in here leaves just this lambda; rows then stays -1 and the comparison at the end
    // fails.
    QTimer::singleShot(0, [&] {
        CRemotePanelDlg* p = nullptr;
        ASSERT_TRUE(ztest::PumpUntil([&] {
            const HWND h = w.dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
            return (p = h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr) != nullptr;
        }));
        // Set up as soon as the panel is known, so that a failed ASSERT further down still closes
        // it and lets the blocking run return.
        struct Closer {
            CRemotePanelDlg* p;
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        CRect rc;
        CWnd& log = p->m_btnMenu[static_cast<int>(PanelMenu::Log)];
        log.GetClientRect(&rc);
        ztest::MouseClick(&log, rc.CenterPoint());
        CRemoteLogListDlg* all = nullptr;
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                all = dynamic_cast<CRemoteLogListDlg*>(p->Page(PanelPage::LogAll));
                return all && !p->Waiting() && all->List().GetItemCount() > 0;
            },
            15000));
        // The Log menu's Operation entry, over the table the All page loaded.
        CMenuPageDlg* menu = p->MenuPage(PanelMenu::Log);
        ASSERT_NE(menu, nullptr);
        menu->m_btn[3].GetClientRect(&rc);
        ztest::MouseClick(&menu->m_btn[3], rc.CenterPoint());
        CRemoteLogListDlg* ops = nullptr;
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                ops = dynamic_cast<CRemoteLogListDlg*>(p->Page(PanelPage::LogOperation));
                return ops && !p->Waiting() && ops->List().GetItemCount() > 0;
            },
            15000));
        // Read while the panel is still open, for the checks that follow its closing.
        seen = LogRightsOf(*p);
        rows = ops->List().GetItemCount();
        newestFirst = true;
        // Text comparison is enough because the numbers are padded with zeros: "00010" sorts after
        // "00009". The strict test also rejects a repeated number.
        for (int i = 1; i < rows; ++i)
            newestFirst = newestFirst && ops->List().GetItemText(i - 1, 0) > ops->List().GetItemText(i, 0);
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    EXPECT_TRUE(seen.userRights);
    EXPECT_EQ(seen.userIndex, kLevel);
    EXPECT_EQ(rows, forUser);
    EXPECT_TRUE(newestFirst);
}
