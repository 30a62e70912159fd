// A short soak: twenty recorders of every family under two minutes of stops, kills, stream damage,
// floods and refused logins, through the main window's real connection table.
#include <gtest/gtest.h>

#include <cstdio>

#include "tools/soak/Soak.h"

TEST(Soak, TwentyRecordersComeBackFromEveryFaultWithTheHealthyOnTime) {
    SoakOptions o;
    o.seconds = 120;
    o.recorders = 20;
    o.progress = [](const std::string& line) { std::printf("soak: %s\n", line.c_str()); };
    SoakReport report;
    ASSERT_TRUE(RunSoak(o, &report)) << report.Text();
    std::printf("%s", report.Text().c_str());
    EXPECT_TRUE(report.Ok()) << report.Text();
    // Every kind of fault was applied, and the dead recorders' slots were lost and came back.
    for (const auto& [kind, count] : report.faultsByKind) EXPECT_GT(count, 0) << kind;
    EXPECT_GT(report.losses, 0);
    EXPECT_GE(report.reconnects, report.losses);
    EXPECT_GT(report.keepAlivesSeen, 0);
}
