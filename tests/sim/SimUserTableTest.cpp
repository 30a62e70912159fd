// dvrsim's user table: --users and --level as the command line takes them, and the accounts the
// record holds, with the login's own at its level in the first or the second set of fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "protocol/DbImage.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimRecorder.h"

namespace {

TEST(DvrSimUsers, OptionsTakeSixOr27AndALevelBelowTheCount) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        // For a rejected command line both numbers are placeholders and go unread.
        int users, level;
    } cases[] = {
        {{"--users", "6"}, true, 6, 0},
        {{"--users", "27", "--level", "26"}, true, 27, 26},
        {{"--level", "1"}, true, 6, 1},  // a level alone brings the six-user table
        {{"--level", "6"}, false, 0, 0},
        {{"--users", "8"}, false, 0, 0},
        {{"--users", "6", "--level", "-1"}, false, 0, 0},
        {{}, true, 0, 0},
    };
    for (const auto& c : cases) {
        // The parser gets a main-style argument vector, so the program name fills slot 0 and the
        // options start at 1; the empty row therefore passes a count of 1.
        std::vector<char*> a{const_cast<char*>("dvrsim")};
        for (const char* s : c.args) a.push_back(const_cast<char*>(s));
        SimOptions o;
        std::string err;
        const bool ok = ParseSimOptions(static_cast<int>(a.size()), a.data(), &o, &err);
        EXPECT_EQ(ok, c.ok) << err;
        // A refused parse ends the case here, so nothing is assumed about what it left in the
        // options.
        if (!ok) continue;
        EXPECT_EQ(o.setup.users, c.users);
        EXPECT_EQ(o.setup.level, c.level);
    }
}

TEST(DvrSimUsers, TheRecordHoldsTheLoginAtItsLevel) {
    // One level on each side of six: 3 is looked up in the first set of fields, 7 in the second.
    for (int level : {3, 7}) {
        SCOPED_TRACE(level);
        SimConfig sc;
        sc.family = MF_K7000;
        sc.user = "Manager";  // the name another slot would take
        sc.password = "9753";
        sc.channels = 8;
        CSimRecorder rec(sc, SimLoginConfig{});
        SimSetupConfig s;
        s.dbMajor = 3;
        s.dbMinor = 6;
        s.users = 27;
        s.level = level;
        // The same settings go to the recorder and to SimUserTable below, so the image and the
        // list describe one table.
        rec.Setup().SetConfig(s);
        const std::vector<SimUser> users = SimUserTable(sc, s);
        ASSERT_EQ(users.size(), 27u);
        EXPECT_EQ(users[static_cast<std::size_t>(level)].id, "Manager");
        EXPECT_EQ(users[1].id, "xmanager");  // never the login's ID, in any case
        std::vector<std::uint8_t> image = rec.Setup().Image();
        // The payload is a big-endian CRC-32 of the image in four bytes, then the image itself;
        // the sum does not cover its own bytes.
        std::vector<std::uint8_t> p(image.size() + 4);
        std::memcpy(p.data() + 4, image.data(), image.size());
        bo::WriteBE32(p.data(), Crc32(0, image.data(), image.size()));
        DvrDB db;
        ASSERT_EQ(ReadDbUpdatePayload(sc.family, p.data(), p.size(), db), DbImageResult::Ok);
        // The second set is indexed by the whole user number, not counted from six: level 7 is
        // read at index 7, not 1.
        const bool first = level < 6;
        EXPECT_EQ(db.GetText(first ? db::user_id : db::user_id_ext, level), "Manager");
        EXPECT_EQ(db.GetText(first ? db::user_password : db::user_password_ext, level), "9753");
        EXPECT_EQ(db.Get(first ? db::user_active : db::user_active_ext, level), 1);
        EXPECT_EQ(db.GetText(db::user_id, 0), "admin");
        EXPECT_EQ(db.GetText(db::user_id_ext, 26), "user25");
        // Unlike the ID, password and active flag, this field is read under one name for both
        // levels.
        EXPECT_EQ(db.Get(db::user_live_channel, level, 7), 1);
    }
}

}  // namespace
