// The recorder model families and what each one is: its product numbers in the newer login answer, the
// trace printed when it logs in, and the rules by which per-family behaviour differs. Code asks a
// family's traits rather than comparing family numbers; the program and the simulated recorder read
// the same table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/Types.h"

class Hello48AckRecord;

enum ModelFamily {
    MF_UNKNOWN = 0,
    MF_K7000 = 1,
    MF_P7000 = 2,
    MF_P6000 = 3,
    MF_M7000 = 4,
    MF_S7000 = 5,
    MF_N2150 = 6,
    MF_VX3020 = 7,
    MF_VX3020N = 8,
    MF_S5030 = 9,
    MF_TW7000 = 10,
};
inline constexpr int kModelFamilyCount = 10;

// Family of a HELLO48_ACK product number; 0 when the number is not one of the table.
int FamilyFromProductNumber(int productNumber);

// When a login feature flag is set for a family. Each flag's own condition on the login answer
// (a function bit, the sub-product number) is what WhenReported tests.
enum class FlagRule : std::uint8_t {
    Never,
    Always,
    FromV11,  // product version 1.1 or later
    FromV12,  // product version 1.2 or later
    WhenReported,
};

struct LoginFlagRules {
    FlagRule productV11 = FlagRule::Never;
    FlagRule productV12 = FlagRule::Never;
    FlagRule panelEx = FlagRule::Never;             // reported: func_descript1 bit 0
    FlagRule funcB1 = FlagRule::Never;              // func_descript1 bit 1
    FlagRule funcB3 = FlagRule::WhenReported;       // func_descript1 bit 3
    FlagRule subVariant = FlagRule::Never;          // sub_product_num_major 6
    FlagRule funcB2 = FlagRule::Never;              // func_descript1 bit 2, not the sub-variant
    FlagRule funcB3Setup = FlagRule::Never;         // func_descript1 bit 3
    FlagRule notVariant5 = FlagRule::WhenReported;  // sub_product_num_major not 5, not the sub-variant
    FlagRule funcB4 = FlagRule::Never;              // func_descript1 bit 4
};

// Where DB_CHANGE carries the recorder's archive password.
enum class ArchivePassword : std::uint8_t { None, At540, At541 };

// Which rules of the rights handlers apply.
enum class RightsRules : std::uint8_t {
    Older,          // only the playback right closes the remote panel
    OlderBelowV11,  // the older rules below product version 1.1, the newer ones from it
    Newer,
};

// Where the program shows a component of the login answer: its slot and the answer's component.
struct ComponentSlot {
    int slot;
    int from;
};

struct FamilyTraits {
    ModelFamily id;
    const char* name;               // "K7000" ...; empty for an unknown family
    std::span<const int> products;  // product numbers; the first is the one a recorder sends
    const char* loginTrace;         // traced when the login answer names the family; null if it never does
    int generation;                 // protocol generation: 1 newer
    bool acceptedAtLogin;           // a login answer naming the family is accepted
    LoginFlagRules flags;
    bool dbChangeLoginPassword;  // DB_CHANGE's password at 532 is the login's (with product version 0.x)
    ArchivePassword archivePassword;
    bool dbChangeAudioChannel;  // DB_CHANGE byte 540 is the channel whose audio the recorder plays
    bool rightsN2150Form;       // RIGHT_CHANGE comes as the 1,900-byte form of 25 entries
    RightsRules rightsRules;
    // The program's component slots when they are not the answer's order; the other slots stay empty.
    std::span<const ComponentSlot> componentSlots;
};

// Every family 1-10, in family order.
std::span<const FamilyTraits> AllFamilyTraits();
// The traits of a family number; an unknown number gives the unknown family's (nothing accepted).
const FamilyTraits& TraitsOf(int family);
// The family a login answer's product number names; null for a number of no family.
const FamilyTraits* FamilyByProduct(int productNumber);
// A family by its name, case-insensitively ("P6000", "vx3020n"); null when none has it.
const FamilyTraits* FamilyByName(std::string_view name);

// The login feature flags a newer login answer sets.
struct LoginFlags {
    BYTE productV11 = 0, productV12 = 0, panelEx = 0, funcB1 = 0, funcB3 = 0, subVariant = 0, funcB2 = 0,
         funcB3Setup = 0, notVariant5 = 0, variant5r2 = 0, func2B0 = 0, func2B1 = 0, func2B2 = 0, funcB4 = 0;
};
LoginFlags LoginFlagsFor(const FamilyTraits& family, const Hello48AckRecord& hello);
