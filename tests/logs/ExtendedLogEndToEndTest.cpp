// The extended log and the Info pages of the real remote panel over a simulated family-6 recorder that
// announces the extended log: the Log button asks LOG_DETAIL_INFO_REQ and opens the All page, a
// motion-area change opens its detail page, whose Region opens the region viewer on the record's new
// grid and channel, and Prev selects it again; Status Info asks the
// recorder and System Info shows the login answer.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>

#include "app/ConnectedWindow.h"
#include "logs/RemoteLogDetailExDlg.h"
#include "logs/RemoteLogListExDlg.h"
#include "logs/RemoteLogRegionExDlg.h"
#include "logs/RemoteStatusInfoDlg.h"
#include "logs/RemoteSystemInfoDlg.h"
#include "records/ModelFamily.h"
#include "sim/SimSearch.h"
#include "sim/SimStore.h"

namespace {

// Clicks the middle of the window's client area, so each step goes through the control's own mouse
// handling and a disabled or hidden button shows up as a page that does not open.
void ExLogE2eClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// Looks the panel up by slot in the route table. The result is null until the panel has registered
// itself there, which lets the test poll with this function.
CRemotePanelDlg* ExLogE2ePanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

// A picture of the panel for people to look at, under screens/.
void ExLogE2eShot(CWnd* w, const char* name) {
    ztest::Pump(20);
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()), "PNG");
}

// Waits until the slot holds a page of type T and the panel has no request pending, since a page
// may be there before its answer is. The cast is stored on every poll, so after the 15000 limit
// the result is whatever the last poll saw, null if the page never came.
template <class T>
T* ExLogE2ePage(CRemotePanelDlg& p, PanelPage slot) {
    T* page = nullptr;
    ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(p.Page(slot))) != nullptr && !p.Waiting(); },
                     15000);
    return page;
}

}  // namespace

TEST(ExtendedLogEndToEnd, Family6PanelShowsTheExtendedLogAndInfoPages) {
    apptest::ConnectedWindow w(MF_N2150);
    SimLoginConfig login;
    // Sets bit 4 of func1. The test goes on only once the connection reports m_bFuncB4 as 1, so
    // this must be set before Connect.
    login.func1 = 0x10;
    w.rec.SetLogin(login);
    SimStoreConfig store;
    store.family = MF_N2150;
    // The extended log is switched on in two places, here and in the search configuration below,
    // and both are handed over before the login.
    store.extendedLog = true;
    w.rec.SetStore(store);
    SimSearchConfig search;
    search.extendedLog = true;
    w.rec.Search().SetConfig(search);
    ASSERT_TRUE(w.Connect());
    // The login's flags follow its logged-in mark.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->m_bFuncB4 == 1 && w.c->m_nLoginState == 2; }, 10000));
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;

    // An ASSERT inside the lambda leaves only the lambda. Each flag therefore starts false and is
    // checked after the modal run, so a step that was never reached fails its own EXPECT.
    bool listed = false, detailed = false, region = false, back = false, status = false, system = false;
    // RunRemotePanel does not return until the panel closes, so the steps are queued first and run
    // inside its event loop. They use the test's locals by reference, which is why the run must
    // end before this function does.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return ExLogE2ePanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = ExLogE2ePanel(w.dlg, slot);
        // However this ends, the panel closes and its modal run returns.
        struct Closer {
            CRemotePanelDlg* p;
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        ExLogE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
        auto* all = ExLogE2ePage<CRemoteLogListDlg_N2150Ex>(*p, PanelPage::ExLogAll);
        ASSERT_NE(all, nullptr);
        CSkinListCtrl& list = all->List();
        // The motion-area change of the seeded corpus.
        int row = -1;
        // There is no break, so the last matching row wins. The texts of this column start with a
        // space, which the comparison must include.
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetItemText(r, 2) == " Config Motion Menu") row = r;
        listed = row >= 0 && list.GetItemCount() > 12;
        ASSERT_GE(row, 0);
        list.EnsureVisible(row, FALSE);
        ztest::Pump(5);
        RECT rc{};
        ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
        // The row was scrolled into view first, as its rectangle must lie inside the list for the
        // click to land on it. The point is 30 pixels from the left edge at half the row's height.
        ztest::MouseClick(&list, CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return all->DetailsButton().IsWindowEnabled() && all->DetailOption() == 1; }));
        // The record index outlives the page. It is what the viewer and the list opened by Prev
        // are compared with later.
        const int record = all->SelRecord();
        ExLogE2eShot(p, "extlog_all.png");
        ExLogE2eClick(all->DetailsButton());
        auto* detail = ExLogE2ePage<CRemoteLogDetailDlg_N2150Ex>(*p, PanelPage::ExSetupDetail);
        ASSERT_NE(detail, nullptr);
        detailed = detail->RegionButton().IsWindowVisible() &&
                   detail->List().GetItemText(6, 1) == " Off -> On" &&
                   detail->List().GetItemText(4, 1) == " 1";
        ExLogE2eShot(p, "extlog_detail.png");
        ExLogE2eClick(detail->RegionButton());
        auto* viewer = ExLogE2ePage<CRemoteLogRegionDlg_N2150Ex>(*p, PanelPage::ExRegionDetail);
        ASSERT_NE(viewer, nullptr);
        // Takes the cells of the new block from the panel's own copy of the record. They are
        // stored row by row, so cell (2, 5) is at 16 * 2 + 5 = 37.
        const std::array<BYTE, 192> want =
            ExLogRegionCells(p->m_ExtendedLog[static_cast<std::size_t>(record)], true);
        int marked = 0, shown = 0;
        for (int r = 0; r < kExLogRegionRows; ++r)
            for (int c = 0; c < kExLogRegionCols; ++c) {
                marked += want[static_cast<std::size_t>(16 * r + c)] == 1;
                shown += viewer->Canvas().Model().IsCellOn(ExLogRegionCellRect(r, c));
            }
        // Requiring marked > 0 keeps two empty grids from counting as a match. Channel 0 is the
        // zero-based form of the " 1" shown on the detail page.
        region = marked > 0 && viewer->Record() == record && viewer->ShownBlock() == 1 &&
                 viewer->Channel() == 0 && shown == marked;
        ExLogE2eShot(p, "extlog_region.png");
        ExLogE2eClick(viewer->PrevButton());
        // Prev builds the page again, so the old pointer must not be used and is fetched anew, as
        // is the list's below.
        detail = ExLogE2ePage<CRemoteLogDetailDlg_N2150Ex>(*p, PanelPage::ExSetupDetail);
        ASSERT_NE(detail, nullptr);
        ExLogE2eClick(detail->PrevButton());
        all = ExLogE2ePage<CRemoteLogListDlg_N2150Ex>(*p, PanelPage::ExLogAll);
        ASSERT_NE(all, nullptr);
        back = all->SelRecord() == record;

        ExLogE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Info)]);
        auto* sys = ExLogE2ePage<CRemoteSystemInfoDlg>(*p, PanelPage::SystemInfo);
        ASSERT_NE(sys, nullptr);
        CString port;
        port.Format("%d", w.c->m_site.port);
        system = sys->List().GetItemCount() == 8 && sys->List().GetItemText(1, 1) == port;
        ExLogE2eShot(p, "info_system.png");
        p->ShowStatusInfo();
        auto* st = ExLogE2ePage<CRemoteStatusInfoDlg>(*p, PanelPage::StatusInfo);
        ASSERT_NE(st, nullptr);
        status = st->List().GetItemCount() > 16 && st->List().GetItemText(0, 0) == "HDD capacity";
        ExLogE2eShot(p, "info_status.png");
    });
    // Blocks here while the queued steps run, and returns once Closer has sent the close command.
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(detailed);
    EXPECT_TRUE(region);
    EXPECT_TRUE(back);
    EXPECT_TRUE(system);
    EXPECT_TRUE(status);
}
