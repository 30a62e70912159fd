// The 96-byte short log of model type 6 in the real remote panel over a simulated recorder, by clicks:
// the Log button lists every record of the store newest first, a click on a row fills its detail list,
// and the Power entry lists only the power records, from the same table.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/ConnectedWindow.h"
#include "logs/LogRecords.h"
#include "logs/ShortLogDlg.h"
#include "playback/MenuPageDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimStore.h"

namespace {

CRemotePanelDlg* ShortE2ePanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

void ShortE2eClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

CShortLogDlg* ShortE2ePage(CRemotePanelDlg& p, PanelPage slot) {
    CShortLogDlg* page = nullptr;
    ztest::PumpUntil(
        [&] {
            page = dynamic_cast<CShortLogDlg*>(p.Page(slot));
            return page && !p.Waiting() && page->List().GetItemCount() > 0;
        },
        15000);
    return page;
}

}  // namespace

TEST(ShortLogEndToEnd, ListsTheStoreNewestFirstWithDetailAndThePowerPage) {
    apptest::ConnectedWindow w(MF_N2150);
    SimStoreConfig store;
    store.family = MF_N2150;
    w.rec.SetStore(store);
    ASSERT_TRUE(w.Connect());
    const int slot = w.c->m_nSlot;
    const DWORD gen = w.c->m_nConnGen;

    // What the pages should show, read from the store's own answer.
    const std::vector<std::uint8_t> answer = w.rec.Store().LogAnswer(false);
    LogLoadInput in;
    in.connected = true;
    in.answer = answer.data();
    in.answerLen = static_cast<int>(answer.size());
    const ShortLogLoadResult expected = LoadShortLog(in);
    ASSERT_FALSE(expected.table.empty());
    int power = 0;
    for (const RemoteLogRecordB& r : expected.table) power += r.Get(RemoteLogRecordB::type_le) == 0;

    int rows = -1, detailRows = -1, powerRows = -1;
    CString top, bottom;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return ShortE2ePanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = ShortE2ePanel(w.dlg, slot);
        struct Closer {
            CRemotePanelDlg* p;
            ~Closer() { p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0); }
        } closer{p};
        ShortE2eClick(p->m_btnMenu[static_cast<int>(PanelMenu::Log)]);
        CShortLogDlg* all = ShortE2ePage(*p, PanelPage::LogAll);
        ASSERT_NE(all, nullptr);
        rows = all->List().GetItemCount();
        top = all->List().GetItemText(0, 0);
        bottom = all->List().GetItemText(rows - 1, 0);
        // A click on the last row (the oldest record, the answer's last) shows that record's detail.
        all->List().EnsureVisible(rows - 1, FALSE);
        ztest::Pump(5);
        RECT rc{};
        ASSERT_TRUE(all->List().GetItemRect(rows - 1, &rc, LVIR_BOUNDS));
        ztest::MouseClick(&all->List(), CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
        ASSERT_TRUE(ztest::PumpUntil([&] {
            return all->List().GetItemState(rows - 1, LVIS_SELECTED) == static_cast<UINT>(LVIS_SELECTED) &&
                   all->Detail().GetItemCount() > 0;
        }));
        detailRows = all->Detail().GetItemCount();

        CMenuPageDlg* menu = p->MenuPage(PanelMenu::Log);
        ASSERT_NE(menu, nullptr);
        ShortE2eClick(menu->m_btn[1]);
        CShortLogDlg* pw = ShortE2ePage(*p, PanelPage::LogPower);
        ASSERT_NE(pw, nullptr);
        powerRows = pw->List().GetItemCount();
    });
    w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
    const int n = static_cast<int>(expected.table.size());
    EXPECT_EQ(rows, n);
    CString newest;
    newest.Format("%05d", n);
    EXPECT_EQ(top, newest);
    EXPECT_EQ(bottom, "00001");
    const std::vector<std::pair<CString, CString>> want = ShortLogDetailRows(expected.table.back());
    EXPECT_EQ(detailRows, static_cast<int>(want.size()));
    EXPECT_GT(power, 0);
    EXPECT_EQ(powerRows, power);
}
