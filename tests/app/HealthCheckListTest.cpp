// The health check's owner-drawn list: each detail column's drop-down entries per family, the column
// hit test and drop-down rectangle, the status cell's colours in pixels, a first click only selecting
// and a second opening the cell's list, a pick written into the cell, Escape and scrolling writing
// nothing, and the frame's look (light title on the dark band, the list's empty part dark, a first
// run saying so).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/HealthCheckDlg.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

HealthConnTexts HealthListTexts(int family) {
    HealthConnTexts t;
    t.family = family;
    t.channels = 4;
    t.disks[0] = " 1 TByte";
    t.disks[1] = " 300 GByte";
    t.disks[2] = " 700 GByte";
    t.disks[3] = "35 (C)";
    t.disks[5] = "41 (C)";  // disk 2 has no temperature
    t.disks[8] = "Bad";
    t.cameras[0] = "CH01:On";
    t.cameras[2] = "CH03:Off";
    t.cameras[5] = "CH06:On";  // beyond the channel count
    t.records[1] = "CH02:Motion";
    t.firmVer[0] = 0x4E1F2A40;   // 2011-07-14 17:41 UTC
    t.firmVer[3] = 0xFFFFFFFF;   // negative: 1970
    t.firmVer[17] = 0x01020304;  // family 6's UBoot 1.2.3.4
    t.firmVer[18] = 0x0A000B0C;
    t.firmVer[19] = 0xFF000001;
    return t;
}

std::vector<std::string> HealthListStrings(const std::vector<CString>& v) {
    std::vector<std::string> out;
    for (const CString& s : v) out.emplace_back(s.c_str());
    return out;
}

struct HealthListHost : IHealthCheckHost {
    std::vector<HealthSite> sites = {{"A", "10.0.0.1", "Gate"}, {"A", "10.0.0.2", "Yard"}};
    std::vector<HealthConn> conns;
    HealthListHost() {
        HealthConn c;
        c.slot = 3, c.gen = 2, c.connected = true, c.siteKey = "10.0.0.1", c.family = MF_P6000;
        conns.push_back(c);
    }
    std::vector<HealthSite> Sites() const override { return sites; }
    std::vector<HealthConn> Connections() const override { return conns; }
    void ReadConnectionEvents(std::vector<ConnEventRecord>&) override {}
    int DateFormat() const override { return 0; }
    void StartRateThread(int) override {}
    void RequestStatus(int, DWORD) override {}
    void StopRateThreads() override {}
    bool ConnTexts(int slot, DWORD gen, HealthConnTexts* out) const override {
        if (slot != 3 || gen != 2) return false;
        *out = HealthListTexts(MF_P6000);
        return true;
    }
    DWORD LastTime() const override { return 0; }
    void SetLastTime(DWORD) override {}
    void Register(HWND) override {}
    void Unregister(HWND) override {}
    RECT MonitorRect() const override { return {0, 0, 1920, 1080}; }
    std::vector<RECT> WorkAreas() const override { return {{0, 0, 1920, 1040}}; }
    DWORD Now() const override { return 1000; }
    DWORD TickMs() const override { return 1000; }
};

// The middle of a cell, in the list's client coordinates.
CPoint HealthListCell(CHealthCheckListCtrl& list, int row, int column) {
    CRect r;
    EXPECT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    int left = r.left;
    for (int i = 0; i < column; ++i) left += list.GetColumnWidth(i);
    return CPoint(left + list.GetColumnWidth(column) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

TEST(HealthCheckList, EntriesPerColumnAndFamily) {
    struct Case {
        int column, family;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {6, MF_P6000, {" Free space: 700 GByte", " HDD capacity: 1 TByte", " Used space: 300 GByte"}},
        {7, MF_P6000, {" HDD1:35 (C)", " HDD3:41 (C)"}},
        {8, MF_P6000, {" HDD2:Bad"}},
        {10, MF_P6000, {"CH01:On", "CH03:Off"}},
        {11, MF_P6000, {" CH02:Motion"}},
        {12, MF_N2150, {" UBoot : 1.2.3.4", " system : 10.0.11.12", " Client : 255.0.0.1"}},
        {12,
         MF_VX3020,
         {" UBoot : 2011  0714  1741", " OS : 1970  0101  0000", " Client : 1970  0101  0000"}},
        {12,
         MF_P6000,
         {" APP : 1970  0101  0000", " UBoot : 2011  0714  1741", " OS : 1970  0101  0000",
          " Data : 1970  0101  0000", " Client : 1970  0101  0000"}},
        {0, MF_P6000, {}},
        {9, MF_P6000, {}},
        {13, MF_P6000, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HealthListStrings(HealthCellEntries(c.column, HealthListTexts(c.family))), c.entries)
            << "column " << c.column << " family " << c.family;
    // Family 5 and the others add the player's build: six entries; 3 (above) has five.
    for (const int family : {MF_S7000, MF_K7000, MF_P7000}) {
        const auto v = HealthCellEntries(12, HealthListTexts(family));
        ASSERT_EQ(v.size(), 6u) << family;
        EXPECT_EQ(v[5], " Player : 1970  0101  0000");
    }
    // A disk column with no text anywhere gives no list; the channel count bounds the channels.
    HealthConnTexts bare;
    bare.channels = 99;
    bare.cameras[15] = "CH16:On";
    EXPECT_TRUE(HealthCellEntries(7, bare).empty());
    EXPECT_EQ(HealthListStrings(HealthCellEntries(10, bare)), std::vector<std::string>{"CH16:On"});
    bare.channels = -3;
    EXPECT_TRUE(HealthCellEntries(10, bare).empty());
}

TEST(HealthCheckList, ColumnHitDropRectAndColours) {
    const std::vector<int> widths = {60, 60, 160};
    const struct {
        int rowLeft, x, column;
    } hits[] = {{0, 0, 0}, {0, 59, 0}, {0, 60, 1}, {0, 279, 2}, {0, 280, -1}, {-100, 0, 1}, {10, 5, -1}};
    for (const auto& h : hits) EXPECT_EQ(HealthColumnAt(widths, h.rowLeft, h.x), h.column) << h.x;
    const RECT in = ComputeHealthDropRect(100, 80, 20, 14, 700);
    EXPECT_EQ(in.left, 104);
    EXPECT_EQ(in.right, 181);
    EXPECT_EQ(in.top, 20);
    EXPECT_EQ(in.bottom, 20 + 6 * 14);
    EXPECT_EQ(ComputeHealthDropRect(650, 185, 0, 14, 700).right, 700);
    EXPECT_EQ(HealthStatusColours(true).fill, 0xFF0000u);
    EXPECT_EQ(HealthStatusColours(true).text, 0x0000FFu);
    EXPECT_EQ(HealthStatusColours(false).fill, 0xC8C8C8u);
    EXPECT_EQ(HealthStatusColours(false).text, 0x323232u);
    EXPECT_EQ(HealthLastRunText(0, 0), "The last running time : Never");
}

TEST(HealthCheckList, ColoursClicksDropDownAndLook) {
    HealthListHost host;
    bool gone = false;
    auto* dlg = new CHealthCheckDlg(nullptr, host, [&] { gone = true; });
    ASSERT_TRUE(dlg->Create());
    ztest::ShowAndWait(dlg);
    CHealthCheckListCtrl& list = dlg->m_list;
    ASSERT_EQ(list.GetItemCount(), 2);

    ztest::KeepShot(dlg, "health/healthcheck.png");
    // Status cells in their colours; the other cells plain.
    {
        const QImage img = ztest::RenderWindow(dlg);
        CRect lr;
        list.GetWindowRect(&lr);
        dlg->ScreenToClient(&lr);
        for (const int row : {0, 1}) {
            CRect r;
            ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
            // Above the text, inside the row's frame line.
            const int y = lr.top + r.top + 2;
            EXPECT_EQ(ztest::PixelAt(img, lr.left + r.left + 30, y), HealthStatusColours(row == 0).fill)
                << row;
            EXPECT_EQ(ztest::PixelAt(img, lr.left + r.left + 150, y), GetSysColor(COLOR_WINDOW)) << row;
        }
        // Below the rows the list is the frame's dark field, not a white one.
        const COLORREF field = ztest::PixelAt(img, lr.left + 300, lr.top + 300);
        EXPECT_LT(GetRValue(field) + GetGValue(field) + GetBValue(field), 3 * 0x40);
        // The title is light on the dark band: some of its pixels are bright.
        CRect t;
        dlg->m_lblTitle.GetWindowRect(&t);
        dlg->ScreenToClient(&t);
        int bright = 0;
        for (int x = t.left; x < t.left + 100; ++x)
            for (int y = t.top; y < t.bottom; ++y) {
                const COLORREF p = ztest::PixelAt(img, x, y);
                if (GetRValue(p) > 0xC0 && GetGValue(p) > 0xC0) ++bright;
            }
        EXPECT_GT(bright, 20);
        // The status line sits on the frame's band, which is drawn down to the bottom edge.
        for (const CPoint p : {CPoint(20, 495), CPoint(5, 470), CPoint(795, 200), CPoint(795, 470)}) {
            EXPECT_EQ(ztest::AlphaAt(img, p.x, p.y), 255) << p.x << "," << p.y;
            const COLORREF band = ztest::PixelAt(img, p.x, p.y);
            EXPECT_LT(GetRValue(band) + GetGValue(band) + GetBValue(band), 3 * 0x60) << p.x << "," << p.y;
        }
    }
    CString status;
    dlg->m_lblStatus.GetWindowText(status);
    EXPECT_EQ(status, "The last running time : Never");

    // First click on the temperature cell of an unfocused row: selection only.
    ztest::MouseClick(&list, HealthListCell(list, 0, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return (list.GetItemState(0, LVIS_FOCUSED) & LVIS_FOCUSED) != 0; }));
    ztest::Pump(20);
    EXPECT_EQ(list.CellList(), nullptr);
    // The second opens the list with the disks that have a temperature.
    ztest::MouseClick(&list, HealthListCell(list, 0, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() != nullptr; }));
    CComboBox* box = list.CellList();
    ztest::KeepShot(dlg, "health/healthcheck-dropdown.png");
    ASSERT_EQ(box->GetCount(), 2);
    CString entry;
    box->GetLBText(1, entry);
    EXPECT_EQ(entry, " HDD3:41 (C)");
    // Picking it in the open list writes it into the cell and the row table.
    {
        auto* view = QApplication::activePopupWidget()
                         ? QApplication::activePopupWidget()->findChild<QAbstractItemView*>()
                         : nullptr;
        ASSERT_NE(view, nullptr);
        const QRect item = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    }
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.GetItemText(0, 7) == " HDD3:41 (C)"; }));
    EXPECT_EQ(dlg->Rows()[0].cells[7], " HDD3:41 (C)");
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() == nullptr; }));

    // Escape closes the firmware list (five entries on family 3) and writes nothing. The cell is out
    // of sight: the list scrolls to it.
    ASSERT_TRUE(list.ShowCellList(0, 12, HealthCellEntries(12, HealthListTexts(MF_P6000))));
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() != nullptr; }));
    {
        CRect box, client;
        list.CellList()->GetWindowRect(&box);
        list.ScreenToClient(&box);
        list.GetClientRect(&client);
        EXPECT_GE(box.left, client.left);
        EXPECT_LE(box.right, client.right);
    }
    list.CloseCellList();
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() == nullptr; }));
    ztest::MouseClick(&list, HealthListCell(list, 0, 12));
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() != nullptr; }));
    EXPECT_EQ(list.CellList()->GetCount(), 5);
    const CString firmware = list.GetItemText(0, 12);
    list.CellList()->SendMessage(WM_CHAR, 27, 1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() == nullptr; }));
    EXPECT_EQ(list.GetItemText(0, 12), firmware);

    // Scrolling closes an open list without writing.
    list.Scroll(CSize(-2000, 0));
    ztest::MouseClick(&list, HealthListCell(list, 0, 6));
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() != nullptr; }));
    EXPECT_EQ(list.CellList()->GetCount(), 3);
    list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return list.CellList() == nullptr; }));
    EXPECT_EQ(list.GetItemText(0, 6), " Checking...");

    // A disconnected row's detail cell opens nothing, even focused.
    ztest::MouseClick(&list, HealthListCell(list, 1, 6));
    ASSERT_TRUE(ztest::PumpUntil([&] { return (list.GetItemState(1, LVIS_FOCUSED) & LVIS_FOCUSED) != 0; }));
    ztest::MouseClick(&list, HealthListCell(list, 1, 6));
    ztest::Pump(50);
    EXPECT_EQ(list.CellList(), nullptr);

    dlg->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return gone; }));
}
