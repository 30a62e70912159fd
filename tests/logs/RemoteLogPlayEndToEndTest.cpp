// Play from the All page in the real remote panel over a simulated recorder, by clicks, with the log
// answer in 1-byte and in 65,535-byte fragments: Play sends PLAY_ON_REQ with the record's channel bits
// and time and closes the panel; the panel opened again lists the same rows from the connection's copy
// without a second LOG_INFO_REQ.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/ConnectedWindow.h"
#include "app/ScreenControls.h"
#include "logs/RemoteLogListDlg.h"
#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimSearch.h"
#include "sim/SimStore.h"

namespace {

// Runs the panel twice per fragment size through LogPlayRunPanel, which blocks in the panel's own
// loop while a queued walk does the clicking. The first walk plays a motion row and the second
// only looks at the reopened list. The walks leave what they saw in locals, which the test
// compares after each run with the requests the recorder holds. A walk that gives up just returns,
// and a timer then closes the panel so that the run can end.
CRemotePanelDlg* LogPlayPanel(CCmsDlg& dlg, int slot) {
    // Looked up afresh on each call, because the panel lives only while its run lasts; null means
    // none is there.
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

void LogPlayClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// Returns copies in the order of the recorder's list, so front() is the earliest match.
std::vector<SimMessage> LogPlayRequests(CSimRecorder& rec, int code) {
    std::vector<SimMessage> out;
    for (const SimMessage& m : rec.Sim().Messages())
        if (m.header.Command() == code) out.push_back(m);
    return out;
}

// Runs the panel with `walk` in its loop; a panel still open after the limit is closed, and said.
void LogPlayRunPanel(apptest::ConnectedWindow& w, int slot, DWORD gen,
                     const std::function<void(CRemotePanelDlg&)>& walk, std::string* stuck) {
    // Queued before the blocking call below, so it fires inside the panel's loop. Capturing by
    // reference works because this function does not return until that loop ends.
    QTimer::singleShot(0, [&] {
        if (!ztest::PumpUntil([&] { return LogPlayPanel(w.dlg, slot) != nullptr; })) return;
        walk(*LogPlayPanel(w.dlg, slot));
    });
    // Local to the run, so a limit that has not fired goes away on return and cannot close the
    // next panel.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] {
        if (CRemotePanelDlg* p = LogPlayPanel(w.dlg, slot)) {
            *stuck = "the panel was still open";
            p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0);
        }
    });
    limit.start(ztest::TimeLimit(60000));
    // Blocks until the panel closes; the locals the walk filled may be read only after this.
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
}

}  // namespace

TEST(RemoteLogEndToEnd, PlaySendsTheRecordAndThePanelReopensOnTheCopy) {
    // Size 1 delivers the answer byte by byte, so no record arrives whole. Window and recorder are
    // rebuilt each round, which starts the request counts at zero.
    for (const int fragment : {1, 65535}) {
        SCOPED_TRACE(fragment);
        apptest::ConnectedWindow w(MF_P7000);
        SimStoreConfig store;
        store.family = MF_P7000;
        w.rec.SetStore(store);
        // Read, changed and written back, so that the other search settings keep their values.
        SimSearchConfig sc = w.rec.Search().Config();
        sc.fragment = fragment;
        w.rec.Search().SetConfig(sc);
        // Play is shown in Multi mode only: the live video asked at login first, then Multi.
        ASSERT_TRUE(w.Connect(true));
        w.Click(IDC_TOP_MULTI);
        ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.Screens().m_nScreenMode == 0; }, 8000));
        const int slot = w.c->m_nSlot;
        const DWORD gen = w.c->m_nConnGen;

        std::string stuck;
        // Stays -1 if the list never filled, which the failure message below then shows.
        int rows = -1;
        CString newest;
        std::uint32_t mask = 0, time = 0;
        bool played = false;
        LogPlayRunPanel(
            w, slot, gen,
            [&](CRemotePanelDlg& p) {
                LogPlayClick(p.m_btnMenu[static_cast<int>(PanelMenu::Log)]);
                CRemoteLogListDlg* all = nullptr;
                // The page can exist while the answer is still coming in, so the wait also needs
                // the panel idle and rows present. The pointer is fetched again on each poll.
                if (!ztest::PumpUntil(
                        [&] {
                            all = dynamic_cast<CRemoteLogListDlg*>(p.Page(PanelPage::LogAll));
                            return all && !p.Waiting() && all->List().GetItemCount() > 0;
                        },
                        30000))
                    return;
                rows = all->List().GetItemCount();
                newest = all->List().GetItemText(0, 0);
                // The newest motion event with a channel: a row Play takes.
                int row = -1;
                // RowRecords maps a list row to its index in the panel's table. Rows run newest
                // first, so the first match is the newest.
                for (std::size_t i = 0; i < all->RowRecords().size() && row < 0; ++i) {
                    const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(all->RowRecords()[i])];
                    if (GetLogKind(r) == kRemoteLogEvent && GetLogItem(r) == 1 &&
                        r.Get(RemoteLogRecord::channel_le))
                        row = static_cast<int>(i);
                }
                if (row < 0) return;
                // The row may lie below the visible part, where a click at its rectangle would
                // miss the list.
                all->List().EnsureVisible(row, FALSE);
                ztest::Pump(5);
                RECT rc{};
                if (!all->List().GetItemRect(row, &rc, LVIR_BOUNDS)) return;
                ztest::MouseClick(&all->List(), CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
                if (!ztest::PumpUntil([&] { return all->PlayButton().IsWindowEnabled(); })) return;
                // A hidden button can still be enabled, so this is tested apart and gets its own
                // message.
                if (!all->PlayButton().IsWindowVisible()) {
                    stuck = "Play is hidden";
                    return;
                }
                // Mask and time are copied out before the click, since the record belongs to the
                // panel that Play closes.
                const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(all->SelRecord())];
                mask = r.Get(RemoteLogRecord::channel_le);
                time = r.Get(RemoteLogRecord::time_le);
                LogPlayClick(all->PlayButton());
                played = true;  // Play closes the panel
            },
            &stuck);
        ASSERT_TRUE(played) << "rows " << rows;
        ASSERT_TRUE(stuck.empty()) << stuck;
        // The request may reach the recorder only after the panel has closed, hence the wait.
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return !LogPlayRequests(w.rec, cmd::PLAY_ON_REQ).empty(); }, 15000));
        const std::vector<BYTE> req = LogPlayRequests(w.rec, cmd::PLAY_ON_REQ).front().payload;
        ASSERT_EQ(req.size(), 24u);
        EXPECT_EQ(bo::ReadBE32(req.data()), mask);
        EXPECT_EQ(bo::ReadBE32(req.data() + 16), time);
        // Taken before the second run, so that an equal count at the end proves nothing more was
        // asked.
        const std::size_t asked = LogPlayRequests(w.rec, cmd::LOG_INFO_REQ).size();
        EXPECT_EQ(asked, 1u);

        // Opened again while the play from the log is on: the copy, and nothing asked.
        int again = -1;
        CString againNewest;
        LogPlayRunPanel(
            w, slot, gen,
            [&](CRemotePanelDlg& p) {
                // Closes the panel on each way out of the walk, the timeout included; here no Play
                // click does it.
                struct Closer {
                    CRemotePanelDlg& p;
                    ~Closer() { p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
                } closer{p};
                LogPlayClick(p.m_btnMenu[static_cast<int>(PanelMenu::Log)]);
                CRemoteLogListDlg* all = nullptr;
                if (!ztest::PumpUntil(
                        [&] {
                            all = dynamic_cast<CRemoteLogListDlg*>(p.Page(PanelPage::LogAll));
                            return all && !p.Waiting() && all->List().GetItemCount() > 0;
                        },
                        15000))
                    return;
                again = all->List().GetItemCount();
                againNewest = all->List().GetItemText(0, 0);
            },
            &stuck);
        EXPECT_TRUE(stuck.empty()) << stuck;
        // A second walk that never saw rows leaves again at -1 and fails here.
        EXPECT_EQ(again, rows);
        EXPECT_EQ(againNewest, newest);
        EXPECT_EQ(LogPlayRequests(w.rec, cmd::LOG_INFO_REQ).size(), asked);
    }
}
