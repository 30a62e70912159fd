// The 256-byte log in the real remote panel over a simulated recorder of each model type, by clicks:
// the Log button asks LOG_INFO_REQ and lists the store newest first; the seeded motion change opens its
// detail page with Region, whose viewer shows the area after the change; Prev and Prev return to the
// All page, which asks again and selects the entry; the schedule change opens its viewer.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>
#include <filesystem>

#include "app/ConnectedWindow.h"
#include "logs/RemoteLogDetailDlg.h"
#include "logs/RemoteLogListDlg.h"
#include "logs/RemoteLogRegionDlg.h"
#include "logs/RemoteLogScheduleDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimSearch.h"
#include "sim/SimStore.h"

namespace {

void LogE2eClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// The row is scrolled into view first, since a seeded log can be longer than the list is high and
// the click needs a place on the screen. The pump lets the scroll settle before the rectangle is
// read.
void LogE2eClickRow(CSkinListCtrl& list, int row) {
    list.EnsureVisible(row, FALSE);
    ztest::Pump(5);
    RECT rc{};
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
}

// Finds the panel through the route its window registered for this connection slot. The result is
// null as long as no panel is open there, which lets the test poll this function.
CRemotePanelDlg* LogE2ePanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

// Saves a picture of the window under screens beside the test binary. Nothing compares it, so it
// does not affect the result.
void LogE2eShot(CWnd* w, const std::string& name) {
    ztest::Pump(20);
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()), "PNG");
}

// Besides the page's type this requires that the panel is no longer waiting for an answer, so a
// page that is still loading is not returned. It gives up after 15 seconds and then returns null.
template <class T>
T* LogE2ePage(CRemotePanelDlg& p, PanelPage slot) {
    T* page = nullptr;
    ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(p.Page(slot))) != nullptr && !p.Waiting(); },
                     15000);
    return page;
}

// Counts the messages with this code that the recorder has received so far. The total keeps
// growing, so a test compares it with a count taken earlier.
int LogE2eRequests(CSimRecorder& rec, int code) {
    int n = 0;
    for (const SimMessage& m : rec.Sim().Messages()) n += m.header.Command() == code;
    return n;
}

// The row of the first (newest) record of the item that `match` accepts, -1 when none.
template <class F>
int LogE2eFind(const CRemotePanelDlg& p, const CRemoteLogListDlg& page, int item, F match) {
    // RowRecords maps a list row to an index into the panel's record table. Walking it in row
    // order makes the first match the newest one, and the row returned can be clicked directly.
    const std::vector<int>& rows = page.RowRecords();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(rows[row])];
        if (GetLogKind(r) == kRemoteLogOperation && GetLogItem(r) == item && match(r))
            return static_cast<int>(row);
    }
    return -1;
}

}  // namespace

TEST(RemoteLogEndToEnd, EveryModelTypeListsDetailsRegionScheduleAndPrev) {
    for (const int family : {MF_K7000, MF_P7000, MF_P6000, MF_S7000, MF_VX3020, MF_TW7000}) {
        SCOPED_TRACE(family);
        apptest::ConnectedWindow w(family);
        SimStoreConfig store;
        store.family = family;
        // The recorder needs its store before the connection is made, so that the log it serves is
        // the one of this family.
        w.rec.SetStore(store);
        ASSERT_TRUE(w.Connect());
        const int slot = w.c->m_nSlot;
        const DWORD gen = w.c->m_nConnGen;
        const std::size_t stored = w.rec.Store().Log().size();
        const bool shots = family == MF_K7000;

        bool listed = false, detailed = false, region = false, back = false, schedule = false;
        int expected = -1;
        // RunRemotePanel below does not return until the panel is closed, so the clicks are queued
        // first and run from inside its message loop. An ASSERT that fails in here leaves the
        // lambda only. The flags then stay false, and the checks after RunRemotePanel report it.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(ztest::PumpUntil([&] { return LogE2ePanel(w.dlg, slot) != nullptr; }));
            CRemotePanelDlg* p = LogE2ePanel(w.dlg, slot);
            // Closes the panel on every way out of the lambda, including a failed ASSERT. Without
            // it RunRemotePanel would keep running and the test would hang.
            struct Closer {
                CRemotePanelDlg* p;
                ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
            } closer{p};
            LogE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
            auto* all = LogE2ePage<CRemoteLogListDlg>(*p, PanelPage::LogAll);
            ASSERT_NE(all, nullptr);
            CSkinListCtrl& list = all->List();
            // The administrator sees every entry of the store the page's rule lists, newest (the
            // highest number) first.
            const std::vector<std::uint8_t> answer = w.rec.Store().LogAnswer(false);
            // Works out the expected row count by loading the store's own answer and applying the
            // page's listing rule with the panel's rights, so the number follows the seed data.
            LogLoadInput in;
            in.connected = true;
            in.answer = answer.data();
            in.answerLen = static_cast<int>(answer.size());
            int listable = 0;
            for (const RemoteLogRecord& r : LoadLogRecords(family, in).table)
                listable += LogPageListsRecord(LogPageKind::All, family, LogRightsOf(*p), r, false);
            // Kept outside the lambda's inner steps because the list must reach the same length
            // again after Prev.
            expected = listable;
            // Numbers start at 0, so a store of 40 entries has 00039 as its newest.
            CString newest;
            newest.Format("%05d", static_cast<int>(stored) - 1);
            // The lower bound allows at most three stored entries to be left out, so a rule that
            // hides most of the log cannot pass just because both sides agree.
            listed = listable > static_cast<int>(stored) - 4 && list.GetItemCount() == listable &&
                     list.GetItemText(0, 0) == newest;
            EXPECT_EQ(list.GetItemCount(), listable);
            if (shots) LogE2eShot(p, "log_all.png");

            // The seeded motion change whose areas differ.
            const int row = LogE2eFind(*p, *all, 17, [](const RemoteLogRecord& r) {
                return r.Data()[88] == 2 && std::memcmp(r.Data() + 93, r.Data() + 124, 13) != 0;
            });
            ASSERT_GE(row, 0);
            LogE2eClickRow(list, row);
            ASSERT_TRUE(ztest::PumpUntil([&] { return all->DetailsButton().IsWindowEnabled(); }));
            const int record = all->SelRecord();
            // Read while the list is still open. Prev loads the log again, and the sequence number
            // is what identifies the entry afterwards.
            const int seq = static_cast<int>(
                p->m_pLogRecord[static_cast<std::size_t>(record)].Get(RemoteLogRecord::seq_le));
            LogE2eClick(all->DetailsButton());
            auto* detail = LogE2ePage<CRemoteLogDetailDlg>(*p, PanelPage::SetupDetail);
            ASSERT_NE(detail, nullptr);
            // The entry and a blank line come first, so the decoded rows start at row 2.
            detailed = detail->RegionButton().IsWindowVisible() && detail->List().GetItemCount() >= 4 &&
                       detail->List().GetItemText(2, 1) == " Motion" &&
                       detail->List().GetItemText(3, 1) == " Sensitivity";
            if (shots) LogE2eShot(p, "log_detail.png");
            LogE2eClick(detail->RegionButton());
            auto* viewer = LogE2ePage<CRemoteLogRegionDlg>(*p, PanelPage::RegionDetail);
            ASSERT_NE(viewer, nullptr);
            const SetupChangeGrid g = viewer->Grid();
            // Asks the canvas about each cell by its rectangle, so this checks what is drawn and
            // not only the decoded area.
            int shown = 0;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.cols; ++c)
                    shown += viewer->Canvas().Model().IsCellOn(RemoteLogRegionCellRect(g, r, c));
            // After the change: the top left cell and bit 11 (the second row's first cell where the
            // grid is 11 wide, else a cell of the first or second row).
            region = viewer->ShownArea() == 1 && viewer->Channel() == 2 && shown == 2 &&
                     viewer->Canvas().Model().IsCellOn(RemoteLogRegionCellRect(g, 0, 0));
            if (shots) LogE2eShot(p, "log_region.png");
            LogE2eClick(viewer->PrevButton());
            detail = LogE2ePage<CRemoteLogDetailDlg>(*p, PanelPage::SetupDetail);
            ASSERT_NE(detail, nullptr);
            // Taken before the click, so that the wait below sees exactly one new request.
            const int asked = LogE2eRequests(w.rec, cmd::LOG_INFO_REQ);
            LogE2eClick(detail->PrevButton());
            ASSERT_TRUE(
                ztest::PumpUntil([&] { return LogE2eRequests(w.rec, cmd::LOG_INFO_REQ) == asked + 1; }));
            all = LogE2ePage<CRemoteLogListDlg>(*p, PanelPage::LogAll);
            ASSERT_NE(all, nullptr);
            // The page can be there before its rows are, so the test also waits for the full
            // count.
            ASSERT_TRUE(ztest::PumpUntil([&] { return all->List().GetItemCount() == expected; }));
            // Looks the entry up by sequence number in the newly loaded table, as the earlier row
            // number need not apply to it.
            const int again = LogReselectRow(p->m_pLogRecord, all->RowRecords(), seq);
            back = p->m_nSelectedLog == seq && again >= 0 &&
                   all->List().GetItemState(again, LVIS_SELECTED) == static_cast<UINT>(LVIS_SELECTED);

            // Any schedule change will do, so the match accepts the newest one.
            const int sched = LogE2eFind(*p, *all, 15, [](const RemoteLogRecord&) { return true; });
            ASSERT_GE(sched, 0);
            LogE2eClickRow(all->List(), sched);
            ASSERT_TRUE(ztest::PumpUntil([&] { return all->DetailsButton().IsWindowEnabled(); }));
            LogE2eClick(all->DetailsButton());
            auto* s = LogE2ePage<CRemoteLogScheduleDlg>(*p, PanelPage::ScheduleDetail);
            ASSERT_NE(s, nullptr);
            // One cell for each hour of the week: 7 x 24 = 168.
            schedule = s->ShowingAfter() && s->Grid().Cells().size() == 168u;
            if (shots) LogE2eShot(p, "log_schedule.png");
        });
        // Runs the panel together with the queued clicks and returns after Closer has closed it,
        // so the flags are final when they are checked.
        w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
        EXPECT_TRUE(listed);
        EXPECT_TRUE(detailed);
        EXPECT_TRUE(region);
        EXPECT_TRUE(back);
        EXPECT_TRUE(schedule);
    }
}
