// The family table: product numbers, names and traces as the login table has them, and the login
// feature flags and per-family rules the connection takes from it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "records/ModelFamily.h"
#include "records/Hello.h"

namespace {

// Several product numbers may lead to one family, as 0 and 1 both give MF_K7000. The traces are
// compared exactly, including the newline at their end.
TEST(ModelFamily, ProductNumbersNameTheirFamilies) {
    const struct {
        int product;
        int family;
        const char* trace;
    } cases[] = {
        {0, MF_K7000, "KDVR7000 or KDVR5000...\n"},
        {1, MF_K7000, "KDVR7000 or KDVR5000...\n"},
        {2, MF_P7000, "PDVR7000 or PDVR5000...\n"},
        {3, MF_P7000, "PDVR7000 or PDVR5000...\n"},
        {4, MF_P6000, "PDVR6000...\n"},
        {5, MF_M7000, "MDVR7000 or MDVR5000...\n"},
        {8, MF_M7000, "MDVR7000 or MDVR5000...\n"},
        {11, MF_S7000, "SDVR7000...\n"},
        {20, MF_N2150, "NDVR2150...\n"},
        {12, MF_VX3020, "VX3020...\n"},
        {10, MF_VX3020N, "VX3020N...\n"},
        {30, MF_TW7000, "TW7000...\n"},
    };
    for (const auto& c : cases) {
        const FamilyTraits* t = FamilyByProduct(c.product);
        // FamilyByProduct answers null for a number it does not know, so the test has to stop here
        // before t is used.
        ASSERT_NE(t, nullptr) << c.product;
        EXPECT_EQ(t->id, c.family) << c.product;
        EXPECT_STREQ(t->loginTrace, c.trace) << c.product;
        EXPECT_TRUE(t->acceptedAtLogin) << c.product;
        EXPECT_EQ(t->generation, 1);
    }
    // These are mostly neighbours of the known numbers, which would show a lookup by range instead
    // of by exact match. 255 and -1 cover a byte with all bits set and a negative number.
    for (int product : {6, 7, 9, 13, 19, 21, 29, 31, 99, 255, -1})
        EXPECT_EQ(FamilyByProduct(product), nullptr) << product;
    // Family 9 has no product number and is never accepted from a login; neither is an unknown one.
    EXPECT_TRUE(TraitsOf(MF_S5030).products.empty());
    // The trace is a null pointer here, not an empty string, so code that prints it has to check
    // first.
    EXPECT_EQ(TraitsOf(MF_S5030).loginTrace, nullptr);
    EXPECT_FALSE(TraitsOf(MF_S5030).acceptedAtLogin);
    // TraitsOf returns a reference and cannot answer null. Ids outside 1 to 10 get the MF_UNKNOWN
    // traits instead, and these refuse the login.
    for (int f : {0, 11, -3}) {
        EXPECT_EQ(TraitsOf(f).id, MF_UNKNOWN) << f;
        EXPECT_FALSE(TraitsOf(f).acceptedAtLogin) << f;
    }
}

TEST(ModelFamily, NamesAndIdsLookUpBothWays) {
    const char* names[] = {"K7000", "P7000",  "P6000",   "M7000", "S7000",
                           "N2150", "VX3020", "VX3020N", "S5030", "TW7000"};
    ASSERT_EQ(AllFamilyTraits().size(), 10u);
    for (int f = 1; f <= 10; ++f) {
        EXPECT_EQ(TraitsOf(f).id, f);
        EXPECT_STREQ(TraitsOf(f).name, names[f - 1]);
        // The addresses are compared, so both calls must hand out the same object. It also fixes
        // the table order: family f sits at index f - 1, and a family added out of order would
        // break the lookup by id.
        EXPECT_EQ(&AllFamilyTraits()[f - 1], &TraitsOf(f));
        ASSERT_NE(FamilyByName(names[f - 1]), nullptr);
        EXPECT_EQ(FamilyByName(names[f - 1])->id, f);
    }
    // Case does not matter in a name, but its whole length does: "VX302" is the start of two names
    // and still matches neither.
    ASSERT_NE(FamilyByName("vx3020n"), nullptr);
    EXPECT_EQ(FamilyByName("vx3020n")->id, MF_VX3020N);
    EXPECT_EQ(FamilyByName("VX302"), nullptr);
    EXPECT_EQ(FamilyByName(""), nullptr);
}

// Flags in the order productV11 productV12 panelEx funcB1 funcB3 subVariant funcB2 funcB3Setup
// notVariant5 variant5r2 func2B0 func2B1 func2B2 funcB4.
std::string Flags(const LoginFlags& f) {
    std::string s;
    // Any nonzero byte becomes '1', so the text shows whether a flag is set and not its value. The
    // order here has to stay in step with the expected strings below, which are read by position.
    for (BYTE b : {f.productV11, f.productV12, f.panelEx, f.funcB1, f.funcB3, f.subVariant, f.funcB2,
                   f.funcB3Setup, f.notVariant5, f.variant5r2, f.func2B0, f.func2B1, f.func2B2, f.funcB4})
        s += b ? '1' : '0';
    return s;
}

// Each row gives version, F1, F2 and variant, then the 14 flags. Take MF_K7000 at 1.2 with F1
// 0x08: positions 2, 4 and 8 are set, which are panelEx, funcB3 and notVariant5. The major number
// is compared first, so MF_P6000 at 2.0 passes for 1.2 and has both product flags. The same input
// bit can count differently by family: bit 3 of F1 sets funcB3 for MF_K7000 but not for MF_P7000,
// while MF_P6000 has that flag even with F1 at 0.
TEST(ModelFamily, LoginFlagsFollowTheFamilyRules) {
    const struct {
        int family, major, minor, f1, f2, v, vMinor;
        const char* flags;
    } cases[] = {
        {MF_K7000, 1, 1, 0x00, 0, 0, 0, "00000000100000"},  // the panel needs 1.2
        {MF_K7000, 1, 2, 0x08, 0, 0, 0, "00101000100000"},
        {MF_M7000, 0, 9, 0x10, 7, 5, 2, "00000000011110"},  // variant 5 release 2, every F2 bit
        {MF_P7000, 1, 1, 0x0F, 0, 0, 0, "10100000000000"},  // never bit 3, never "not variant 5"
        {MF_P7000, 1, 0, 0x00, 0, 0, 0, "00000000000000"},
        {MF_P6000, 1, 2, 0x0F, 0, 0, 0, "11111011100000"},
        {MF_P6000, 1, 1, 0x04, 0, 6, 0, "10001100000000"},  // the sub-variant drops bit 2's flag
        {MF_P6000, 2, 0, 0x00, 0, 0, 0, "11001000100000"},
        {MF_S7000, 0, 0, 0x00, 0, 0, 0, "00100000100000"},
        {MF_N2150, 1, 0, 0x18, 0, 0, 0, "00101000100001"},  // bit 4 only for this family
        {MF_VX3020, 1, 0, 0x10, 0, 0, 0, "00100000100000"},
        {MF_VX3020N, 1, 0, 0x08, 1, 0, 0, "00101000101000"},
        {MF_TW7000, 1, 0, 0x08, 0, 5, 1, "00101000000000"},
        {MF_S5030, 1, 2, 0x09, 0, 0, 0, "00001000100000"},
        {MF_UNKNOWN, 1, 2, 0x09, 0, 0, 0, "00001000100000"},
    };
    for (const auto& c : cases) {
        using H = Hello48AckRecord;
        // A new record per row starts out as zeros, so fields that are not set below cannot carry
        // over from the row before.
        H h;
        h.Set(H::product_major_ver, static_cast<BYTE>(c.major));
        h.Set(H::product_minor_ver, static_cast<BYTE>(c.minor));
        h.Set(H::func_descript1, static_cast<BYTE>(c.f1));
        h.Set(H::func_descript2, static_cast<BYTE>(c.f2));
        h.Set(H::sub_product_num_major, static_cast<BYTE>(c.v));
        h.Set(H::sub_product_num_minor, static_cast<BYTE>(c.vMinor));
        EXPECT_EQ(Flags(LoginFlagsFor(TraitsOf(c.family), h)), c.flags)
            << "family " << c.family << " version " << c.major << "." << c.minor << " F1 " << c.f1;
    }
}

// The archive password place goes with the audio channel: in DbChangeRecord the channel byte is at
// 540, so MF_P6000, which sends one, has its password at 541. In this table the login password is
// sent by just the two families whose rights rules are OlderBelowV11. MF_S5030 and MF_UNKNOWN have
// the same values throughout.
TEST(ModelFamily, RecordPlacesAndRightsRulesByFamily) {
    const struct {
        int family;
        bool loginPassword;
        ArchivePassword archive;
        bool audioChannel, n2150Rights;
        RightsRules rights;
    } cases[] = {
        {MF_K7000, true, ArchivePassword::At540, false, false, RightsRules::OlderBelowV11},
        {MF_P7000, false, ArchivePassword::At540, false, false, RightsRules::Newer},
        {MF_P6000, false, ArchivePassword::At541, true, false, RightsRules::Newer},
        {MF_M7000, true, ArchivePassword::At540, false, false, RightsRules::OlderBelowV11},
        {MF_S7000, false, ArchivePassword::At540, false, false, RightsRules::Newer},
        {MF_N2150, false, ArchivePassword::At540, false, true, RightsRules::Newer},
        {MF_VX3020, false, ArchivePassword::At540, false, false, RightsRules::Newer},
        {MF_VX3020N, false, ArchivePassword::At540, false, false, RightsRules::Newer},
        {MF_S5030, false, ArchivePassword::None, false, false, RightsRules::Older},
        {MF_TW7000, false, ArchivePassword::At540, false, false, RightsRules::Newer},
        {MF_UNKNOWN, false, ArchivePassword::None, false, false, RightsRules::Older},
    };
    for (const auto& c : cases) {
        const FamilyTraits& t = TraitsOf(c.family);
        EXPECT_EQ(t.dbChangeLoginPassword, c.loginPassword) << c.family;
        EXPECT_EQ(t.archivePassword, c.archive) << c.family;
        EXPECT_EQ(t.dbChangeAudioChannel, c.audioChannel) << c.family;
        EXPECT_EQ(t.rightsN2150Form, c.n2150Rights) << c.family;
        EXPECT_EQ(t.rightsRules, c.rights) << c.family;
    }
}

TEST(ModelFamily, OnlyP6000MovesItsComponentsIntoTheProgramsSlots) {
    const auto placed = TraitsOf(MF_P6000).componentSlots;
    // Each pair is the slot to fill and the component it is filled from, so {3, 2} puts component
    // 2 into slot 3. Component 1 is no source, and slots 1 and 2 are not filled from this list.
    const int want[][2] = {{0, 0}, {3, 2}, {4, 5}, {5, 3}, {6, 4}};
    // The size has to match before the loop runs, since the loop uses the index of one list on the
    // other.
    ASSERT_EQ(placed.size(), std::size(want));
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].slot, want[i][0]) << i;
        EXPECT_EQ(placed[i].from, want[i][1]) << i;
    }
    // The loop starts at 0 so that the traits of the unknown family are covered too.
    for (int f = 0; f <= 10; ++f) {
        if (f == MF_P6000) continue;
        EXPECT_TRUE(TraitsOf(f).componentSlots.empty()) << f;
    }
}

}  // namespace
