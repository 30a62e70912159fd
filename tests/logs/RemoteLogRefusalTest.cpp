// A refused log request in the real remote panel, by clicks, over a simulated recorder refusing
// LOG_INFO_REQ as dvrsim's --refuse does: the codes with a notice show theirs (1 "System Error!", 83
// "No data!", 86 "Data Error!"), any other code shows none, and the panel closes every time; once the
// refusal is lifted the Log entry lists the store again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/ConnectedWindow.h"
#include "logs/RemoteLogListDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "sim/SimSearch.h"
#include "sim/SimStore.h"
#include "app/MainMessages.h"

namespace {

CRemotePanelDlg* LogRefusalPanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

void LogRefusalClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

}  // namespace

TEST(RemoteLogRefusal, TheNoticeByCodeAndThePanelCloses) {
    apptest::ConnectedWindow w(MF_P7000);
    SimStoreConfig store;
    store.family = MF_P7000;
    w.rec.SetStore(store);
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;

    // Every box met is closed and its first line kept: a box's own modal loop would hold the test.
    std::vector<std::string> boxes;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!box || !box->IsWindowVisible()) return;
        boxes.emplace_back(box->m_szLine[0]);
        box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
    });
    watch.start();

    struct Case {
        int code;
        UINT notice;  // 0: none
    };
    // 99 comes before a code with a notice, so that a box of its own would show among the boxes.
    const Case cases[] = {{1, IDS_SYSTEM_ERROR}, {99, 0}, {83, IDS_NO_DATA}, {86, IDS_DATA_ERROR}, {0, 0}};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        w.rec.Search().SetRefusal(cmd::LOG_INFO_REQ, c.code);
        bool clicked = false, listed = false;
        std::string stuck;
        QTimer::singleShot(0, [&] {
            if (!ztest::PumpUntil([&] { return LogRefusalPanel(w.dlg, slot) != nullptr; })) return;
            CRemotePanelDlg* p = LogRefusalPanel(w.dlg, slot);
            LogRefusalClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
            clicked = true;
            if (c.code != 0) return;  // the refusal closes the panel on its own
            // Lifted: the All page lists what the recorder holds, and the test closes the panel.
            listed = ztest::PumpUntil(
                [&] {
                    auto* all = dynamic_cast<CRemoteLogListDlg*>(p->Page(PanelPage::LogAll));
                    return all && !p->Waiting() && all->List().GetItemCount() > 0;
                },
                15000);
            p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0);
        });
        // A panel the refusal did not close would hold its loop for good: close it and say so.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            if (CRemotePanelDlg* p = LogRefusalPanel(w.dlg, slot)) {
                stuck = "the panel was still open";
                p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0);
            }
        });
        limit.start(ztest::TimeLimit(20000));
        const std::size_t asked = w.rec.Sim().Messages().size();
        w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
        limit.stop();
        ASSERT_TRUE(clicked);
        EXPECT_TRUE(stuck.empty()) << stuck;
        bool sent = false;
        const std::vector<SimMessage> msgs = w.rec.Sim().Messages();
        for (std::size_t i = asked; i < msgs.size(); ++i)
            sent |= msgs[i].header.Command() == cmd::LOG_INFO_REQ;
        EXPECT_TRUE(sent);
        if (c.code == 0) {
            EXPECT_TRUE(listed);
        }
        // The notice is posted to the main window and may come just after the panel went.
        if (c.notice) {
            expected.emplace_back(LoadResString(c.notice));
            EXPECT_TRUE(ztest::PumpUntil([&] { return boxes.size() >= expected.size(); }, 10000));
        }
        EXPECT_EQ(boxes, expected);
    }
}
