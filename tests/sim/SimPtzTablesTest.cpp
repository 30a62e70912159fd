// dvrsim's serial PTZ tables on the command line: both messages unless told otherwise, and the usage
// naming the option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

TEST(DvrSimPtzTables, BothMessagesUnlessToldOtherwise) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        int tables;
    } cases[] = {
        {{}, true, 2},
        {{"--ptz-tables", "0"}, true, 0},
        {{"--ptz-tables", "1"}, true, 1},
        {{"--ptz-tables", "3"}, false, 0},
        {{"--ptz-tables", "x"}, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<char*> a{const_cast<char*>("dvrsim")};
        for (const char* s : c.args) a.push_back(const_cast<char*>(s));
        SimOptions o;
        std::string err;
        const bool ok = ParseSimOptions(static_cast<int>(a.size()), a.data(), &o, &err);
        EXPECT_EQ(ok, c.ok) << err;
        if (ok) {
            EXPECT_EQ(o.setup.ptzTables, c.tables);
        }
    }
    EXPECT_NE(std::string(SimUsage()).find("--ptz-tables"), std::string::npos);
}

}  // namespace
