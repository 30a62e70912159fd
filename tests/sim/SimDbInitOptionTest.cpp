// dvrsim's --db-init-nack: the three results a recorder refuses DB_INIT_REQ with, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

// A row is parsed as a command line of its own, with fresh options and error text, so no value or
// reason carries over from the row before. 1, 2 and 97 must come back in dbInitNack; 0, 3, 98 and
// a word must fail and leave a reason. The nack column counts only where ok is true.
TEST(DvrSimDbInit, NackOptionTakesTheRecordersResults) {
    const struct {
        const char* value;
        bool ok;
        int nack;
    } cases[] = {{"1", true, 1},  {"2", true, 2},   {"97", true, 97}, {"0", false, 0},
                 {"3", false, 0}, {"98", false, 0}, {"x", false, 0}};
    for (const auto& c : cases) {
        std::vector<char*> a{const_cast<char*>("dvrsim"), const_cast<char*>("--db-init-nack"),
                             const_cast<char*>(c.value)};
        SimOptions o;
        std::string err;
        EXPECT_EQ(ParseSimOptions(static_cast<int>(a.size()), a.data(), &o, &err), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(o.dbInitNack, c.nack);
        } else {
            EXPECT_FALSE(err.empty());
        }
    }
    // With just the program name given, the parse must succeed.
    SimOptions o;
    std::string err;
    std::vector<char*> a{const_cast<char*>("dvrsim")};
    ASSERT_TRUE(ParseSimOptions(1, a.data(), &o, &err));
    EXPECT_EQ(o.dbInitNack, 0);  // accepted unless told
}

}  // namespace
