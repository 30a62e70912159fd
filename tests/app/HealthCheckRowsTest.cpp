// The health check's rows from a site table, connections and event records made by hand: every site a
// row (one address in two groups both connected), texts of connected and other sites, the newest event
// per address, firmware per family, updates only for the row's slot and generation, a refusal, the
// frame pieces, the layout, the hit test and the size limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/HealthCheckRows.h"
#include "platform/ui/WinDefs.h"
#include "records/ModelFamily.h"

namespace {

ConnEventRecord HealthTestEvent(std::int32_t time, const char* site) {
    ConnEventRecord r;
    r.time = time;
    std::strncpy(r.site, site, sizeof r.site - 1);
    return r;
}

struct HealthTestUtc {
    HealthTestUtc() {
        const char* tz = std::getenv("TZ");
        if (tz) saved = tz, had = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~HealthTestUtc() {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had = false;
};

}  // namespace

TEST(HealthCheckRows, EverySiteARowWithItsConnectionAndLastEvent) {
    HealthTestUtc utc;
    const std::vector<HealthSite> sites = {
        {"North", "10.0.0.1", "Gate"}, {"North", "10.0.0.2", ""},           {"", "10.0.0.3", "no group"},
        {"South", "", "no address"},   {"South", "10.0.0.1", "Gate again"},
    };
    HealthConn a;
    a.slot = 4, a.gen = 9, a.connected = true, a.siteKey = "10.0.0.1", a.live = true;
    a.videoLossMask = (1u << 1) | (1u << 4);
    a.cameraText = " CH01:ON", a.family = MF_N2150;
    a.firmVer[17] = 0x01020A0B;
    HealthConn stale;  // the same address, not connected
    stale.slot = 5, stale.siteKey = "10.0.0.2";
    const std::vector<ConnEventRecord> events = {
        HealthTestEvent(100, "10.0.0.1"), HealthTestEvent(86400, "10.0.0.2"),
        HealthTestEvent(200, "10.0.0.1"), HealthTestEvent(300, "other")};
    const auto rows = BuildHealthRows(sites, {stale, a}, events, 0);
    ASSERT_EQ(rows.size(), 3u);
    for (const int i : {0, 2}) {
        EXPECT_TRUE(rows[i].connected);
        EXPECT_EQ(rows[i].slot, 4);
        EXPECT_EQ(rows[i].cells[0], " Connected");
        EXPECT_EQ(rows[i].cells[4], " Live");
        EXPECT_EQ(rows[i].cells[5], " Checking...");
        EXPECT_EQ(rows[i].cells[9], " 2, 5");
        EXPECT_EQ(rows[i].cells[10], " CH01:ON");
        EXPECT_EQ(rows[i].cells[11], " N/A");
        EXPECT_EQ(rows[i].cells[12], " UBoot : 1.2.10.11");
        EXPECT_EQ(rows[i].cells[13], " 1970-01-01 00:03:20");
    }
    EXPECT_EQ(rows[2].cells[1], " South");
    EXPECT_EQ(rows[2].cells[3], " Gate again");
    const HealthRow& off = rows[1];
    EXPECT_FALSE(off.connected);
    EXPECT_EQ(off.slot, -1);
    EXPECT_EQ(off.cells[0], " Disconnected");
    EXPECT_EQ(off.cells[3], " N/A");
    for (const int c : {4, 5, 6, 7, 8, 9, 12}) EXPECT_EQ(off.cells[c], " N/A") << c;
    EXPECT_EQ(off.cells[10], " N/A");
    EXPECT_EQ(off.cells[13], " 1970-01-02 00:00:00");
    EXPECT_EQ(BuildHealthRows(sites, {}, {}, 2)[0].cells[13], " N/A");

    // Updates reach every row of the connection, and none for another generation of the slot.
    EXPECT_EQ(HealthRowsOf(rows, 4, 9), (std::vector<int>{0, 2}));
    EXPECT_TRUE(HealthRowsOf(rows, 4, 10).empty());
    EXPECT_TRUE(HealthRowsOf(rows, -1, 0).empty());
}

TEST(HealthCheckRows, FirmwareTimesAndDateFormats) {
    HealthTestUtc utc;
    HealthConn c;
    c.connected = true;
    c.family = MF_VX3020;
    c.firmVer[0] = 1700000000;
    c.firmVer[5] = 0x80000000;
    EXPECT_EQ(HealthFirmwareText(c), "UBoot : 2023 1114 2213");
    c.family = MF_K7000;
    EXPECT_EQ(HealthFirmwareText(c), "APP : 1970 0101 0000");
    c.connected = false;
    EXPECT_EQ(HealthFirmwareText(c), "N/A");
    EXPECT_EQ(HealthTimeText(1709618828, 1), "03-05-2024 06:07:08");
    EXPECT_EQ(HealthTimeText(1709618828, 2), "05-03-2024 06:07:08");
    EXPECT_EQ(HealthVideoLossText(0), "N/A");
    EXPECT_EQ(HealthVideoLossText(0x8001), "1, 16");
}

TEST(HealthCheckRows, StatusCellsAndRefusal) {
    CString disks[11];
    disks[2] = "  1.5 GB";
    disks[5] = "40 (C)";
    disks[9] = "Good";
    CString records[16];
    records[2] = "CH03:Motion Recording";
    const HealthStatusCells c = BuildHealthStatusCells(disks, records, 4);
    HealthRow row;
    row.cells[7] = " Checking...";
    row.cells[11] = " old";
    ApplyHealthStatus(row, c);
    EXPECT_EQ(row.cells[6], " Free space:  1.5 GB");
    EXPECT_EQ(row.cells[7], " HDD3:40 (C)");
    EXPECT_EQ(row.cells[8], " HDD3:Good");
    EXPECT_EQ(row.cells[11], " CH03:Motion Recording");
    // Texts past the channel count are not read; empty disks leave the cells.
    CString none[11];
    HealthRow kept;
    kept.cells[7] = " Checking...";
    ApplyHealthStatus(kept, BuildHealthStatusCells(none, records, 2));
    EXPECT_EQ(kept.cells[7], " Checking...");
    EXPECT_EQ(kept.cells[11], "");
    ApplyHealthRefusal(kept);
    for (const int i : {6, 7, 8}) EXPECT_EQ(kept.cells[i], " N/A");
}

TEST(HealthCheckLayout, FrameLayoutHitTestAndLimits) {
    const auto f = ComputeHealthFrame(800, 500);
    EXPECT_EQ(f[1].rect.right, 788);
    EXPECT_TRUE(f[1].stretch);
    EXPECT_FALSE(f[0].stretch);
    EXPECT_EQ(f[7].rect.top, 464);
    EXPECT_EQ(f[8].rect.left, 784);
    EXPECT_EQ(f[8].rect.bottom, 497);
    const HealthLayout l = ComputeHealthLayout(1000, 600);
    EXPECT_EQ(l.list.right - l.list.left, 976);
    EXPECT_EQ(l.list.bottom - l.list.top, 524);
    EXPECT_EQ(l.reload.left, 899);
    EXPECT_EQ(l.full.left, 937);
    EXPECT_EQ(l.close.left, 965);
    EXPECT_EQ(l.status.top, 575);
    EXPECT_EQ(HealthHitTest({990, 590}, 1000, 600), HTBOTTOMRIGHT);
    EXPECT_EQ(HealthHitTest({990, 500}, 1000, 600), HTCAPTION);
    EXPECT_EQ(HealthHitTest({10, 590}, 1000, 600), HTCAPTION);
    const RECT mon{0, 0, 1920, 1080};
    const struct {
        RECT in, out;
    } cases[] = {{{10, 20, 310, 220}, {10, 20, 810, 520}},
                 {{5, 5, 3005, 2005}, {5, 5, 1925, 1085}},
                 {{0, 0, 1000, 700}, {0, 0, 1000, 700}}};
    for (const auto& c : cases) {
        const RECT r = ClampHealthRect(c.in, mon);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

// The window opens over the work area of the monitor holding the main window's centre; a centre on no
// monitor leaves it where it is.
TEST(HealthCheckLayout, PlacedOnTheMainWindowsMonitor) {
    const std::vector<HealthMonitor> monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                                 {{1920, 0, 3200, 1024}, {1920, 30, 3200, 1024}}};
    const struct {
        RECT main;
        bool placed;
        RECT work;
    } cases[] = {
        {{100, 100, 900, 700}, true, {0, 0, 1920, 1040}},
        {{1800, 100, 2400, 700}, true, {1920, 30, 3200, 1024}},  // centre 2100 on the second
        {{1500, 0, 2340, 600}, true, {1920, 30, 3200, 1024}},    // centre exactly on the edge
        {{-900, -900, -100, -100}, false, {}},
        {{3300, 0, 3500, 200}, false, {}},
    };
    for (const auto& c : cases) {
        RECT out{};
        EXPECT_EQ(ComputeHealthPlacement(c.main, monitors, &out), c.placed) << c.main.left;
        if (c.placed) {
            EXPECT_EQ(out.left, c.work.left);
            EXPECT_EQ(out.top, c.work.top);
            EXPECT_EQ(out.right, c.work.right);
            EXPECT_EQ(out.bottom, c.work.bottom);
        }
    }
    EXPECT_FALSE(ComputeHealthPlacement({0, 0, 10, 10}, {}, nullptr));
}

// Every registered site of a large table gets its row, in table order, and the one connected address
// is found wherever it stands.
TEST(HealthCheckRows, TenThousandSitesEachARow) {
    std::vector<HealthSite> sites;
    for (int i = 0; i < 10000; ++i)
        sites.push_back(
            {"G", CString(("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250)).c_str()), ""});
    HealthConn c;
    c.slot = 99, c.gen = 1, c.connected = true, c.siteKey = sites[9999].address;
    const auto rows = BuildHealthRows(sites, {c}, {}, 0);
    ASSERT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows[9999].slot, 99);
    EXPECT_EQ(rows[9999].cells[0], " Connected");
    EXPECT_EQ(rows[5000].cells[2], CString(" ") + sites[5000].address);
    EXPECT_EQ(rows[5000].cells[3], " N/A");
    EXPECT_EQ(HealthRowsOf(rows, 99, 1), std::vector<int>{9999});
}
