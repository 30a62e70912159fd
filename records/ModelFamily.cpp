/*
 * Keeps the recorder families in one constant table and answers lookups by family number, product
 * number or name from it. A login answer's product number leads to a family row, and that row's
 * flag rules are then applied to the version, function bits and sub-product number of the same
 * answer. Callers get pointers, references or spans into static data, so they neither copy nor
 * free anything.
 */
#include "records/ModelFamily.h"

#include <strings.h>

#include <iterator>
#include <string>

#include "records/Hello.h"

namespace {

using R = FlagRule;

// Product numbers are not family numbers: product 5 belongs to M7000, which is family 4, while
// family 5 is S7000 with product 11. A number belongs in one array only, since the search by
// product stops at the first row that lists it.
constexpr int kK7000[] = {0, 1}, kP7000[] = {2, 3}, kP6000[] = {4}, kM7000[] = {5, 8}, kS7000[] = {11},
              kN2150[] = {20}, kVX3020[] = {12}, kVX3020N[] = {10}, kTW7000[] = {30};

// Families 1 and 4: the panel from version 1.2.
constexpr LoginFlagRules kK7000Flags{.panelEx = R::FromV12};
// funcB3 and notVariant5 default to WhenReported, so they need an explicit Never to stay 0
// whatever the answer reports.
constexpr LoginFlagRules kP7000Flags{
    .productV11 = R::FromV11, .panelEx = R::WhenReported, .funcB3 = R::Never, .notVariant5 = R::Never};
constexpr LoginFlagRules kP6000Flags{.productV11 = R::FromV11,
                                     .productV12 = R::FromV12,
                                     .panelEx = R::WhenReported,
                                     .funcB1 = R::WhenReported,
                                     .funcB3 = R::Always,
                                     .subVariant = R::WhenReported,
                                     .funcB2 = R::WhenReported,
                                     .funcB3Setup = R::WhenReported};
constexpr LoginFlagRules kPanelFlags{.panelEx = R::Always};
constexpr LoginFlagRules kN2150Flags{.panelEx = R::Always, .funcB4 = R::WhenReported};
// Not all zero in effect: the defaults still let funcB3 and notVariant5 follow the login answer.
constexpr LoginFlagRules kNoFamilyFlags{};

// Each pair is the slot, then the answer's component: slot 3 shows component 2 and slot 4 shows
// component 5. Slots 1 and 2 have no pair.
constexpr ComponentSlot kP6000Components[] = {{0, 0}, {3, 2}, {4, 5}, {5, 3}, {6, 4}};

constexpr ArchivePassword k540 = ArchivePassword::At540;

// Row order must follow the family numbers, because TraitsOf takes row family - 1. Values match
// the fields of FamilyTraits by position, so a field added in the middle needs a value at the same
// place in each row.
const FamilyTraits kFamilyTraits[] = {
    {MF_K7000,
     "K7000",
     kK7000,
     "KDVR7000 or KDVR5000...\n",
     1,
     true,
     kK7000Flags,
     true,
     k540,
     false,
     false,
     RightsRules::OlderBelowV11,
     {}},
    {MF_P7000,
     "P7000",
     kP7000,
     "PDVR7000 or PDVR5000...\n",
     1,
     true,
     kP7000Flags,
     false,
     k540,
     false,
     false,
     RightsRules::Newer,
     {}},
    {MF_P6000, "P6000", kP6000, "PDVR6000...\n", 1, true, kP6000Flags, false, ArchivePassword::At541, true,
     false, RightsRules::Newer, kP6000Components},
    {MF_M7000,
     "M7000",
     kM7000,
     "MDVR7000 or MDVR5000...\n",
     1,
     true,
     kK7000Flags,
     true,
     k540,
     false,
     false,
     RightsRules::OlderBelowV11,
     {}},
    {MF_S7000,
     "S7000",
     kS7000,
     "SDVR7000...\n",
     1,
     true,
     kPanelFlags,
     false,
     k540,
     false,
     false,
     RightsRules::Newer,
     {}},
    {MF_N2150,
     "N2150",
     kN2150,
     "NDVR2150...\n",
     1,
     true,
     kN2150Flags,
     false,
     k540,
     false,
     true,
     RightsRules::Newer,
     {}},
    {MF_VX3020,
     "VX3020",
     kVX3020,
     "VX3020...\n",
     1,
     true,
     kPanelFlags,
     false,
     k540,
     false,
     false,
     RightsRules::Newer,
     {}},
    {MF_VX3020N,
     "VX3020N",
     kVX3020N,
     "VX3020N...\n",
     1,
     true,
     kPanelFlags,
     false,
     k540,
     false,
     false,
     RightsRules::Newer,
     {}},
    // Never named by a login answer; its downloaded recordings are read as this family.
    {MF_S5030,
     "S5030",
     {},
     nullptr,
     1,
     false,
     kNoFamilyFlags,
     false,
     ArchivePassword::None,
     false,
     false,
     RightsRules::Older,
     {}},
    {MF_TW7000,
     "TW7000",
     kTW7000,
     "TW7000...\n",
     1,
     true,
     kPanelFlags,
     false,
     k540,
     false,
     false,
     RightsRules::Newer,
     {}},
};
// This checks the number of rows only; their order has to be kept by hand.
static_assert(std::size(kFamilyTraits) == kModelFamilyCount);

// Kept out of the table so that neither search can return it; only TraitsOf hands it out.
const FamilyTraits kUnknownFamily{
    MF_UNKNOWN,         "", {}, nullptr, 1, false, kNoFamilyFlags, false, ArchivePassword::None, false, false,
    RightsRules::Older, {}};

// Turns one rule into a 0 or 1 flag. The reported argument counts only under WhenReported; the
// version rules ask the login answer itself.
BYTE Apply(FlagRule rule, const Hello48AckRecord& h, bool reported) {
    switch (rule) {
        case R::Always:
            return 1;
        case R::FromV11:
            return h.VersionAtLeast(1, 1) ? 1 : 0;
        case R::FromV12:
            return h.VersionAtLeast(1, 2) ? 1 : 0;
        case R::WhenReported:
            return reported ? 1 : 0;
        case R::Never:
            break;
    }
    return 0;
}

}  // namespace

std::span<const FamilyTraits> AllFamilyTraits() {
    return kFamilyTraits;
}

const FamilyTraits& TraitsOf(int family) {
    // Family 3 gives row 2, P6000; 0, -1 and 11 all give the unknown family, so callers need no
    // null check.
    return family > MF_UNKNOWN && family <= kModelFamilyCount ? kFamilyTraits[family - 1] : kUnknownFamily;
}

// S5030 lists no product numbers, so this search never returns it.
const FamilyTraits* FamilyByProduct(int productNumber) {
    for (const FamilyTraits& t : kFamilyTraits)
        for (int p : t.products)
            if (p == productNumber) return &t;
    return nullptr;
}

const FamilyTraits* FamilyByName(std::string_view name) {
    // strcasecmp needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string n(name);
    for (const FamilyTraits& t : kFamilyTraits)
        if (strcasecmp(n.c_str(), t.name) == 0) return &t;
    return nullptr;
}

LoginFlags LoginFlagsFor(const FamilyTraits& family, const Hello48AckRecord& h) {
    using H = Hello48AckRecord;
    const LoginFlagRules& r = family.flags;
    const BYTE f1 = h.Get(H::func_descript1), f2 = h.Get(H::func_descript2),
               v = h.Get(H::sub_product_num_major);
    LoginFlags o;
    o.productV11 = Apply(r.productV11, h, true);
    o.productV12 = Apply(r.productV12, h, true);
    o.panelEx = Apply(r.panelEx, h, f1 & 1);
    o.funcB1 = Apply(r.funcB1, h, f1 & 2);
    o.funcB3 = Apply(r.funcB3, h, f1 & 8);
    o.subVariant = Apply(r.subVariant, h, v == 6);
    // Uses the finished subVariant flag, so that flag must be set first. For P6000 with major
    // number 6, subVariant is 1 and both funcB2 and notVariant5 become 0. For K7000 the same
    // number leaves subVariant 0 by rule, so notVariant5 is 1.
    o.funcB2 = Apply(r.funcB2, h, (f1 & 4) && !o.subVariant);
    o.funcB3Setup = Apply(r.funcB3Setup, h, f1 & 8);
    o.notVariant5 = Apply(r.notVariant5, h, v != 5 && !o.subVariant);
    // This flag and the three func2 flags have no family rule; they follow the answer for any
    // family.
    o.variant5r2 = (v == 5 && h.Get(H::sub_product_num_minor) == 2) ? 1 : 0;
    o.func2B0 = (f2 & 1) ? 1 : 0;
    o.func2B1 = (f2 & 2) ? 1 : 0;
    o.func2B2 = (f2 & 4) ? 1 : 0;
    o.funcB4 = Apply(r.funcB4, h, f1 & 0x10);
    return o;
}

int FamilyFromProductNumber(int productNumber) {
    const FamilyTraits* f = FamilyByProduct(productNumber);
    return f ? f->id : 0;
}
