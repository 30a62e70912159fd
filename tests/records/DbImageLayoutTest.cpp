// The configuration image's layouts: block maps, capacities and the fields each family carries.
#include <gtest/gtest.h>

#include "records/DbImageLayout.h"
#include "records/DvrDB.h"

TEST(DbImage, FamilyLayouts) {
    // Families 1, 4, 8 and 10 must agree in all three numbers; 2 and 3 each have their own. The
    // mapped length stays below the capacity in each row, for example 6992 of 8176 bytes for
    // family 3.
    const struct {
        int family;
        std::size_t blocks, mapped, capacity;
    } cases[] = {
        {1, 41, 10692, 64512},  {4, 41, 10692, 64512}, {8, 41, 10692, 64512},
        {10, 41, 10692, 64512}, {2, 17, 6820, 64512},  {3, 28, 6992, 8176},
    };
    for (const auto& c : cases) {
        const auto layout = DbImageLayoutForFamily(c.family);
        ASSERT_TRUE(layout) << c.family;
        EXPECT_EQ(DbBlockMap(*layout).size(), c.blocks) << c.family;
        EXPECT_EQ(DbMappedLength(*layout), c.mapped) << c.family;
        EXPECT_EQ(DbImageCapacity(*layout), c.capacity) << c.family;
    }
    // A family without a layout gives an empty result, which has to be tested before it is
    // dereferenced, as the loop above does.
    for (int f : {5, 6, 7, 9}) EXPECT_FALSE(DbImageLayoutForFamily(f)) << f;
}

// Whether an image carries a field is decided per element, not per field: the live channels of
// user 7 are in all three images, those of user 8 only in ImageK7000. Callers therefore have to
// pass the indices they mean to use.
TEST(DbImage, WhichFamilyCarriesAField) {
    const struct {
        const char* what;
        const DbField& f;
        int i, j;
        bool k7000, p7000, p6000;
    } cases[] = {
        {"camera title", db::cam_title.f, 15, 0, true, true, true},
        {"relay mode", db::relay_mode.f, 3, 0, true, false, false},
        {"key beep", db::key_beep.f, 0, 0, false, true, true},
        {"bandwidth", db::bandwidth.f, 0, 0, true, false, false},
        {"live channels of user 8", db::user_live_channel.f, 8, 0, true, false, false},
        {"live channels of user 7", db::user_live_channel.f, 7, 15, true, true, true},
        {"family-3 global items", db::global_p6000_8_10.f, 0, 0, false, false, true},
        {"live quality word", db::live_quality.f, 0, 0, true, true, false},
        {"extended user 49 password", db::user_password_ext.f, 49, 0, true, false, false},
        {"sensor link", db::sensor_link.f, 3, 15, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DbCarries(DbLayout::ImageK7000, c.f, c.i, c.j), c.k7000) << c.what;
        EXPECT_EQ(DbCarries(DbLayout::ImageP7000, c.f, c.i, c.j), c.p7000) << c.what;
        EXPECT_EQ(DbCarries(DbLayout::ImageP6000, c.f, c.i, c.j), c.p6000) << c.what;
    }
}
