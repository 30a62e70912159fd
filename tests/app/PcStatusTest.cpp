/*
 * Drives the PC status window from made-up system files, so drive figures, meter readings and pie
 * colours come out as exact values. A fixture writes the processor, network and mount tables into
 * a temporary directory and hands their paths to the window through a sources struct. The tests
 * then rewrite those files between hand-made ticks, since both meters work on the difference
 * between two readings. The remaining tests compare rendered pixels of the pie and check that the
 * main window keeps a single status window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/CmsDlg.h"
#include "app/PcStatusDlg.h"
#include "support/UiTestSupport.h"

using namespace ztest;

namespace {

struct Fixtures {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pcstatus_" + std::to_string(::getpid()));
    Fixtures() {
        // Creates the parent directory too, which must exist before the first Write: an ofstream
        // makes no directories and fails silently.
        std::filesystem::create_directories(dir / "net");
        Write("stat", "cpu  100 0 0 100 0 0 0\n");
        Write("netdev", "  eth0: 1000 1 0 0 0 0 0 0 1000 1 0 0 0 0 0 0\n");
        Write("mounts",
              "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/cd iso9660 ro 0 0\nsrv:/x /mnt/nfs nfs rw 0 0\n");
    }
    ~Fixtures() { std::filesystem::remove_all(dir); }
    void Write(const char* name, const std::string& text) {
        // Truncation replaces the whole table, so each call sets the counters of the next reading.
        std::ofstream(dir / name, std::ios::trunc) << text;
    }
    PcStatusSources Sources() const {
        PcStatusSources s;
        s.procStat = (dir / "stat").string();
        s.procNetDev = (dir / "netdev").string();
        s.sysClassNet = (dir / "net").string();
        s.mounts = (dir / "mounts").string();
        // Fixed figures keep the test independent of the machine's disks; only the optical entry
        // reaches the real query. For "/", 4096 blocks of 1 MiB with 3072 free give 4 GB total, 3
        // GB free and a gauge of 25.
        s.query = [](const DriveEntry& d) {
            if (d.mountPoint == "/") return ComputeDiskFigures(1048576, 3 * 1024, 4 * 1024);  // 4 GB, 1 used
            if (d.mountPoint == "/mnt/nfs") return DiskFigures{};  // statvfs failed
            return QueryDiskFigures(d);
        };
        return s;
    }
};

CString Text(const CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t;
}

}  // namespace

TEST(PcStatus, DrivesMetersAndEscape) {
    Fixtures fx;
    bool gone = false;
    // The callback writes to a local by reference, so the test has to see the window close before
    // it returns.
    auto* dlg = new CPcStatusDlg(nullptr, fx.Sources(), [&] { gone = true; });
    ASSERT_TRUE(dlg->Create());
    ShowAndWait(dlg);
    CRect rc;
    dlg->GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 580);
    EXPECT_EQ(rc.Height(), 400);

    ASSERT_EQ(dlg->m_cbDrive.GetCount(), 3);
    EXPECT_EQ(std::string(Text(dlg->m_lblTotal)), "  4.0 GB");
    EXPECT_EQ(std::string(Text(dlg->m_lblFree)), "  3.0 GB");
    EXPECT_EQ(std::string(Text(dlg->m_lblUsed)), "  1.0 GB");
    EXPECT_EQ(dlg->m_gauge.GetValue(), 25);
    // Optical media and a drive whose figures cannot be read: empty labels, empty pie.
    for (int sel : {1, 2}) {
        dlg->m_cbDrive.SetCurSel(sel);
        // SetCurSel sends no CBN_SELCHANGE, so the notification a user's choice would cause is
        // sent by hand.
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PCS_DRIVE, CBN_SELCHANGE), 0);
        EXPECT_EQ(std::string(Text(dlg->m_lblTotal)), "") << sel;
        EXPECT_EQ(dlg->m_gauge.GetValue(), 0) << sel;
    }

    // The first network point is 0 and Max starts at 1 byte per second; a failed processor reading
    // plots 0.
    dlg->m_net.Tick();
    EXPECT_EQ(dlg->m_net.History().back().value, 0);
    EXPECT_EQ(std::string(dlg->m_net.Caption()), "0.0 KB/sec : Max 0.0 KB/sec");
    fx.Write("netdev", "  eth0: 3048 1 0 0 0 0 0 0 1000 1 0 0 0 0 0 0\n");
    dlg->m_net.Tick();
    // Received bytes went from 1000 to 3048 with sent bytes unchanged: 2048, shown as 2.0 KB.
    EXPECT_EQ(dlg->m_net.History().back().value, 2048);
    EXPECT_EQ(std::string(dlg->m_net.Caption()), "2.0 KB/sec : Max 2.0 KB/sec");
    fx.Write("netdev", "  eth0: 3048 1 0 0 0 0 0 0 1000 1 0 0 0 0 0 0\n");
    dlg->m_net.Tick();
    EXPECT_EQ(std::string(dlg->m_net.Caption()), "0.0 KB/sec : Max 2.0 KB/sec");  // the maximum stays

    dlg->m_cpu.Tick();  // one sample: the reading fails
    EXPECT_EQ(dlg->m_cpu.History().back().value, 0);
    EXPECT_EQ(std::string(dlg->m_cpu.Caption()), "");
    fx.Write("stat", "cpu  175 0 0 125 0 0 0\n");  // 75% busy
    // Since the last sample busy time grew by 75 and idle by 25, hence 75 of 100. The next sample
    // adds 25 busy and 75 idle, hence 25%.
    dlg->m_cpu.Tick();
    EXPECT_EQ(dlg->m_cpu.History().back().value, 75);
    EXPECT_EQ(std::string(dlg->m_cpu.Caption()), "CPU 0%");  // one value: no statistics yet
    fx.Write("stat", "cpu  200 0 0 200 0 0 0\n");
    dlg->m_cpu.Tick();
    EXPECT_EQ(std::string(dlg->m_cpu.Caption()), "CPU 25%");
    std::filesystem::remove(fx.dir / "stat");
    dlg->m_cpu.Tick();
    EXPECT_EQ(dlg->m_cpu.History().back().value, 0);
    EXPECT_EQ(std::string(dlg->m_cpu.Caption()), "CPU 25%");  // unchanged

    KeyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return gone; }));
}

TEST(PcStatus, PieCasesByPixels) {
    Fixtures fx;
    auto* dlg = new CPcStatusDlg(nullptr, fx.Sources(), nullptr);
    ASSERT_TRUE(dlg->Create());
    ShowAndWait(dlg);
    // The pie's centre (110, 60) in the window at (35, 225); radius 80, ellipse 80 x 32, depth 15.
    const auto at = [](int x, int y) { return CPoint(35 + 110 + x, 225 + 60 + y); };
    // Offsets from the pie's centre, y downwards. topUp lies just left of twelve o'clock, where
    // the used slice starts clockwise, so it turns used only near 100. The front points lie on the
    // rim: at x = 40 the ellipse ends near y = 28 and the rim 15 lower, so y = 35 is between them.
    const CPoint topUp = at(-6, -16), topRight = at(48, 0), topLeft = at(-48, 0), topDownRight = at(20, 20);
    const CPoint frontRight = at(40, 35), frontLeft = at(-40, 35), frontMiddle = at(0, 40);
    struct Case {
        double value;
        CPoint point;
        COLORREF colour;
    };
    const Case cases[] = {
        {0, topUp, kGaugeFreeTop},        {0, topRight, kGaugeFreeTop},
        {0, frontMiddle, kGaugeFreeRim},  {100, topUp, kGaugeUsedTop},
        {100, topLeft, kGaugeUsedTop},    {100, frontMiddle, kGaugeUsedRim},
        {100, frontLeft, kGaugeUsedRim},  {50, topRight, kGaugeUsedTop},
        {50, topLeft, kGaugeFreeTop},     {50, frontRight, kGaugeUsedRim},
        {50, frontLeft, kGaugeFreeRim},   {25, topUp, kGaugeFreeTop},
        {25, at(30, -12), kGaugeUsedTop}, {25, topDownRight, kGaugeFreeTop},
        {25, frontRight, kGaugeFreeRim},  {75, topUp, kGaugeFreeTop},
        {75, at(-48, 6), kGaugeUsedTop},  {75, frontLeft, kGaugeUsedRim},
        {75, frontRight, kGaugeUsedRim},  {50, at(-105, -55), kGaugeBack},
    };
    for (const Case& c : cases) {
        dlg->m_gauge.SetValue(c.value);
        // The whole dialog is rendered afresh for each value, which is why the points are in
        // dialog coordinates.
        const QImage img = RenderWindow(dlg);
        EXPECT_EQ(PixelAt(img, c.point.x, c.point.y), c.colour)
            << c.value << " at " << c.point.x << "," << c.point.y;
    }
    // Values outside 0-100 are ignored.
    dlg->m_gauge.SetValue(101);
    // The 50 is left from the last row of the table; a row added after it with another value
    // changes this expectation.
    EXPECT_EQ(dlg->m_gauge.GetValue(), 50);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
}

TEST(PcStatus, TheCommandOpensOneWindowAndASecondFocusesIt) {
    Fixtures fx;
    CCmsDlg main;
    *main.m_pPcStatusSources = fx.Sources();
    // The sources are replaced before this call so that the window reads the fixture's files.
    main.OpenPcStatus();
    CPcStatusDlg* first = main.PcStatus();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsWindowVisible());
    main.OpenPcStatus();
    EXPECT_EQ(main.PcStatus(), first);
    // OK closes it and the pointer clears; the next command makes a new one.
    first->SendMessage(WM_COMMAND, IDOK, 0);
    // After OK the pointer is awaited in the message loop, whereas ClosePcStatus below must clear
    // it before returning.
    EXPECT_TRUE(PumpUntil([&] { return main.PcStatus() == nullptr; }));
    main.OpenPcStatus();
    ASSERT_NE(main.PcStatus(), nullptr);
    main.ClosePcStatus();
    EXPECT_EQ(main.PcStatus(), nullptr);
}
