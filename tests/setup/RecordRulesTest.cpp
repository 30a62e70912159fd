// The record pages' pure rules: the families 1 and 4 budget with its steps, the plain budget of older
// records, the refill after a resolution pick, the sensitivity mapping and the mode arrays.
#include <gtest/gtest.h>

#include <numeric>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/RecordFpsLimit.h"
#include "setup/record/RecordRules.h"

namespace {

// The defaults give a page that caps whatever the alarm mode is. With alwaysCap false the alarm
// mode decides: the cases below expect no cap for mode 0 and a cap for mode 1. A major of 1
// selects the plain budget instead of the weighted one.
K7000RateSettings RecordRulesNtsc(int major = 3, bool alwaysCap = true, std::uint32_t alarmMode = 0) {
    K7000RateSettings s;
    s.major = major;
    s.alwaysCap = alwaysCap;
    s.alarmMode = alarmMode;
    return s;
}

// Sets only the standard and its middle step, so version, sub-model and capping stay at the
// struct's own defaults. The tests below rely on those defaults meaning a capped page with the
// full PAL budget of 400.
K7000RateSettings RecordRulesPal(int mid) {
    K7000RateSettings s;
    s.pal = true;
    s.palMidFps = mid;
    return s;
}

// Fills every camera slot, including those past `channels`, so a rule that summed beyond the
// channel count would give a different result. No row is checked here; tests that need checked
// rows set the mask themselves.
RecordModeValues RecordRulesAll(std::uint8_t res, std::uint8_t fps, int channels = 16) {
    RecordModeValues v;
    v.res.fill(res);
    v.fps.fill(fps);
    v.channels = channels;
    return v;
}

// Adds up what a record spends in budget units, rate times resolution weight, over the cameras in
// use. 16 cameras at 2CIF 15 give 16 x 15 x 2 = 480, exactly the full NTSC budget.
int RecordRulesWeighted(const RecordModeValues& v) {
    int s = 0;
    for (int c = 0; c < v.channels; ++c) s += v.fps[c] * RecordSumWeight(v.res[c]);
    return s;
}

// The cap is the quotient d in whole numbers, lowered to the nearest step at or below it. NTSC
// steps are 30, 15, 10, 5, 3, 1 and 0: with 444 used at weight 4, d = 36 / 4 = 9, which gives 5.
// PAL steps are 25, 12, the middle step, 3, 1 and 0. The cases sit on both sides of the step
// edges, where a wrong comparison or rounding would show.
TEST(RecordRules, CalcFpsCapStepsByStandardMiddleStepAndSubModel) {
    struct Case {
        K7000RateSettings s;
        int weight, cameras, used, cap;
    };
    // Half of 480 is 240, so 210 used leaves exactly 30 and 211 leaves 29, which already drops to
    // 15. The PAL twin has 200: 175 used leaves 25, and 176 leaves 24, which drops to 12.
    K7000RateSettings half = RecordRulesNtsc();
    half.subModel = 1;
    K7000RateSettings halfPal = RecordRulesPal(5);
    halfPal.subModel = 1;
    const Case cases[] = {
        // NTSC: d = (480 - used) / (w x n)
        {RecordRulesNtsc(), 1, 1, 0, 30},
        {RecordRulesNtsc(), 2, 1, 450, 15},
        {RecordRulesNtsc(), 1, 4, 300, 30},
        {RecordRulesNtsc(), 4, 1, 424, 10},
        {RecordRulesNtsc(), 4, 1, 436, 10},
        {RecordRulesNtsc(), 4, 1, 440, 10},
        {RecordRulesNtsc(), 4, 1, 444, 5},
        {RecordRulesNtsc(), 4, 1, 464, 3},
        {RecordRulesNtsc(), 4, 1, 472, 1},
        {RecordRulesNtsc(), 4, 1, 477, 0},
        {RecordRulesNtsc(), 1, 1, 480, 0},
        {RecordRulesNtsc(), 1, 1, 900, 0},  // over budget: 0
        {RecordRulesNtsc(), 1, 16, 0, 30},
        {RecordRulesNtsc(), 4, 16, 0, 5},
        // PAL with the middle step 5 and 6: d = (400 - used) / (w x n)
        {RecordRulesPal(6), 1, 1, 393, 6},
        {RecordRulesPal(6), 1, 1, 395, 3},
        {RecordRulesPal(5), 1, 1, 395, 5},
        {RecordRulesPal(5), 1, 1, 396, 3},
        {RecordRulesPal(6), 1, 1, 388, 12},
        {RecordRulesPal(6), 1, 1, 375, 25},
        {RecordRulesPal(6), 1, 1, 376, 12},
        {RecordRulesPal(6), 1, 1, 398, 1},
        {RecordRulesPal(6), 1, 1, 399, 1},
        {RecordRulesPal(6), 1, 1, 401, 0},
        // Sub-model 1 halves the budget.
        {half, 1, 1, 210, 30},
        {half, 1, 1, 211, 15},
        {half, 2, 1, 210, 15},
        {halfPal, 1, 1, 175, 25},
        {halfPal, 1, 1, 176, 12},
    };
    for (const Case& c : cases) {
        const CK7000RateRule rule(c.s);
        EXPECT_EQ(rule.CalcFpsCap(c.weight, c.cameras, c.used), c.cap)
            << "pal " << c.s.pal << " mid " << c.s.palMidFps << " sub " << c.s.subModel << " w " << c.weight
            << " n " << c.cameras << " used " << c.used;
    }
}

// Snapping always goes down to a step, not to the nearest one: 29 becomes 15 and PAL 24 becomes
// 12, while a negative position becomes 0. The middle step changes only the values around it: 5
// stays 5 with middle step 5 but falls to 3 with middle step 6.
TEST(RecordRules, SnapLandsOnTheSteps) {
    const CK7000RateRule ntsc(RecordRulesNtsc()), pal6(RecordRulesPal(6)), pal5(RecordRulesPal(5));
    const int ntscIn[] = {-3, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 14, 15, 16, 29, 30};
    const int ntscOut[] = {0, 0, 1, 1, 3, 3, 5, 5, 5, 10, 10, 10, 15, 15, 15, 30};
    for (std::size_t i = 0; i < std::size(ntscIn); ++i)
        EXPECT_EQ(ntsc.SnapRate(ntscIn[i]), ntscOut[i]) << ntscIn[i];
    // Both PAL rules share these inputs, so the three arrays must keep the same length and order;
    // the loop below indexes them together.
    const int palIn[] = {-1, 0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 20, 24, 25};
    const int pal6Out[] = {0, 0, 1, 1, 3, 3, 3, 6, 6, 6, 12, 12, 12, 25};
    const int pal5Out[] = {0, 0, 1, 1, 3, 3, 5, 5, 5, 5, 12, 12, 12, 25};
    for (std::size_t i = 0; i < std::size(palIn); ++i) {
        EXPECT_EQ(pal6.SnapRate(palIn[i]), pal6Out[i]) << palIn[i];
        EXPECT_EQ(pal5.SnapRate(palIn[i]), pal5Out[i]) << palIn[i];
    }
}

// The drags the pages hand the rule; the rate every reached row stores.
TEST(RecordRules, MovesAreCappedByWhatTheOthersLeave) {
    // `reached` holds the rows the drag writes, `moved` is the row whose thumb was dragged and
    // `position` is where it was dropped. A single `rate` is enough because this rule gives each
    // reached row the same value.
    struct Case {
        const char* name;
        K7000RateSettings s;
        RecordModeValues v;
        std::vector<int> reached;
        int moved, position, rate;
    };
    // Rows 1 to 4 are the reached ones, so their own 25 does not count as used. That leaves (480 -
    // 300) / 4 = 45 for each, which the top step limits to 30.
    RecordModeValues fourCif = RecordRulesAll(kResCif, 25);  // 12 others at CIF 25 = 300 units
    // Version 1 counts against the plain budget, which comes from the one global resolution. With
    // 225 used, 15 remain, so a drag to 30 stores 15 while a drag to 10 fits as it is; with 250
    // used nothing remains and the result is 0.
    K7000RateSettings old = RecordRulesNtsc(1);
    old.globalResolution = kRes2Cif;                      // plain budget 240
    RecordModeValues s225 = RecordRulesAll(kResCif, 15);  // 15 others x 15 = 225
    RecordModeValues s250 = RecordRulesAll(kResCif, 15);
    // A rate of 40 is above any slider position. It is needed to pass the budget of 240, since
    // fifteen other cameras at 15 reach only 225.
    s250.fps[1] = 40;  // 14 x 15 + 40 = 250
    RecordModeValues odd = RecordRulesAll(kResCif, 0);
    odd.res[0] = 7;    // the moved row's unknown code weighs 1
    odd.res[1] = 9;    // another row's unknown code weighs 4
    odd.fps[1] = 110;  // 440 units
    const Case cases[] = {
        {"16 at 2CIF 15, camera 1 to 30", RecordRulesNtsc(), RecordRulesAll(kRes2Cif, 15), {0}, 0, 30, 15},
        {"Audio Event, Normal alarm mode: no cap",
         RecordRulesNtsc(3, false, 0),
         RecordRulesAll(kRes2Cif, 15),
         {0},
         0,
         30,
         30},
        {"Audio Event, Exclusive: cap",
         RecordRulesNtsc(3, false, 1),
         RecordRulesAll(kRes2Cif, 15),
         {0},
         0,
         30,
         15},
        {"four checked CIF rows", RecordRulesNtsc(), fourCif, {0, 1, 2, 3}, 2, 30, 30},
        {"budget spent", RecordRulesNtsc(), RecordRulesAll(kRes4Cif, 30), {5}, 5, 30, 0},
        {"dragged below the cap snaps", RecordRulesNtsc(), RecordRulesAll(kResCif, 0), {0}, 0, 12, 10},
        {"PAL mid 6, 8 uncapped", RecordRulesPal(6), RecordRulesAll(kResCif, 0), {0}, 0, 8, 6},
        {"PAL mid 6, 20 uncapped", RecordRulesPal(6), RecordRulesAll(kResCif, 0), {0}, 0, 20, 12},
        {"unknown codes weigh 1 moved, 4 summed", RecordRulesNtsc(), odd, {0}, 0, 30, 30},
        {"version 1.5, S 225: 15", old, s225, {0}, 0, 30, 15},
        {"version 1.5, S 250: 0", old, s250, {0}, 0, 30, 0},
        {"version 1.5 within the plain budget", old, s225, {0}, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CK7000RateRule rule(c.s);
        // The result runs parallel to `reached`, one rate per row in the same order. The size is
        // asserted first, because an empty result would let the loop below pass without checking
        // anything.
        const std::vector<std::uint8_t> out = rule.RateForMove(c.v, c.reached, c.moved, c.position);
        ASSERT_EQ(out.size(), c.reached.size());
        for (std::uint8_t r : out) EXPECT_EQ(r, c.rate);
    }
    // The unknown codes: 40 units left for weight 1 gives 30; for weight 4 it would give 10.
    EXPECT_EQ(CK7000RateRule(RecordRulesNtsc()).CalcFpsCap(4, 1, 440), 10);
}

// Whatever is dragged where, a capped page never stores more than the budget holds.
TEST(RecordRules, CappedMovesNeverOverrunTheBudget) {
    // Sweeps standard, sub-model, resolution, the rate of the other cameras, the number of reached
    // rows and each slider position, and recomputes the total independently of the rule after each
    // move.
    for (const bool pal : {false, true})
        for (const int sub : {0, 1})
            for (const std::uint8_t res : {kRes4Cif, kRes2Cif, kResCif})
                for (const int others : {0, 3, 10, 25})
                    for (const int n : {1, 3, 16}) {
                        K7000RateSettings s = pal ? RecordRulesPal(6) : RecordRulesNtsc();
                        s.subModel = sub;
                        const CK7000RateRule rule(s);
                        RecordModeValues v = RecordRulesAll(res, static_cast<std::uint8_t>(others));
                        std::vector<int> reached(static_cast<std::size_t>(n));
                        std::iota(reached.begin(), reached.end(), 0);
                        // Clearing the reached rows first makes the sum on the next line that of
                        // the other cameras alone, which is the part a move cannot change.
                        for (int r : reached) v.fps[r] = 0;
                        // If the others alone exceed the budget, even a stored 0 cannot bring the
                        // total back under it, so the property does not apply. Fifteen cameras at
                        // 4CIF 10 already make 600 units against 480.
                        if (RecordRulesWeighted(v) > rule.Budget()) continue;  // a record already over
                        for (int pos = 0; pos <= rule.RateMax(); ++pos) {
                            const auto out = rule.RateForMove(v, reached, 0, pos);
                            RecordModeValues after = v;
                            for (std::size_t i = 0; i < reached.size(); ++i) after.fps[reached[i]] = out[i];
                            EXPECT_LE(RecordRulesWeighted(after), rule.Budget())
                                << pal << sub << int(res) << others << n << pos;
                            // The cap and the snapping may only lower a request; a rate above the
                            // dropped position would mean the rule had raised it.
                            EXPECT_LE(out[0], pos);
                        }
                    }
}

// A resolution pick asks for the full rate and then goes through the same budget and steps as a
// drag. The weight of the reached rows comes from the code passed in: in the later calls the rows
// still hold CIF while 2CIF is picked.
TEST(RecordRules, ResolutionPickRefillsTheReachedRows) {
    // Normal (TL) always caps; Motion in Normal alarm mode gives the full rate even over budget.
    RecordModeValues v = RecordRulesAll(kRes4Cif, 30);
    // Camera 1 gets its new code here, but the other fifteen at 4CIF 30 spend 1800 units. A capped
    // page therefore has nothing left for it, and only the uncapped one gives 30.
    v.res[0] = kResCif;
    EXPECT_EQ(CK7000RateRule(RecordRulesNtsc()).RateForResolution(v, std::vector<int>{0}, kResCif),
              std::vector<std::uint8_t>{0});
    EXPECT_EQ(CK7000RateRule(RecordRulesNtsc(3, false, 0)).RateForResolution(v, std::vector<int>{0}, kResCif),
              std::vector<std::uint8_t>{30});
    // Two PAL rows at 2CIF could have 400 / (2 x 2) = 100 each, so the PAL maximum of 25 decides.
    EXPECT_EQ(CK7000RateRule(RecordRulesPal(5))
                  .RateForResolution(RecordRulesAll(kResCif, 0), std::vector<int>{0, 1}, kRes2Cif),
              (std::vector<std::uint8_t>{25, 25}));
    // Four rows to 2CIF, the other 12 at CIF 10 (120 units): (480 - 120) / 8 = 45 gives 30.
    RecordModeValues w = RecordRulesAll(kResCif, 10);
    EXPECT_EQ(CK7000RateRule(RecordRulesNtsc(3, false, 1))
                  .RateForResolution(w, std::vector<int>{0, 1, 2, 3}, kRes2Cif),
              (std::vector<std::uint8_t>{30, 30, 30, 30}));
    // With no reached rows the result is empty; the row count must not end up as a divisor.
    EXPECT_TRUE(CK7000RateRule(RecordRulesNtsc()).RateForResolution(w, {}, kRes2Cif).empty());
}

// The table is indexed by sub-model, standard and resolution code. The budget doubles from code 0
// to 1 and again to 2, PAL has 100 where NTSC has 120, and sub-model 1 halves each value.
TEST(RecordRules, PlainBudgetByGlobalResolutionStandardAndSubModel) {
    const int expect[2][2][4] = {{{120, 240, 480, 120}, {100, 200, 400, 100}},
                                 {{60, 120, 240, 60}, {50, 100, 200, 50}}};
    for (int sub = 0; sub < 2; ++sub)
        for (int pal = 0; pal < 2; ++pal)
            for (std::uint8_t code = 0; code < 4; ++code) {
                K7000RateSettings s;
                s.subModel = sub;
                s.pal = pal;
                // The last column passes 9, a code outside the known ones, and expects the
                // smallest budget, the same as for code 0.
                s.globalResolution = code == 3 ? 9 : code;
                EXPECT_EQ(CK7000RateRule(s).PlainBudget(), expect[sub][pal][code]) << sub << pal << int(code);
            }
}

// Codes run against the slider: the lowest drops store code 2 and the highest store 0. Drops of 0
// and 1 share one level, and so do 3 and 7, so a position outside the scale still gives a valid
// code. Converting the code back must land on the level that produced it.
TEST(RecordRules, SensitivityPositionsAndCodes) {
    // A drop on Medium stores Medium: position 2, code 1.
    const int drop[] = {0, 1, 2, 3, 7};
    const std::uint8_t code[] = {2, 2, 1, 0, 0};
    for (std::size_t i = 0; i < std::size(drop); ++i) {
        EXPECT_EQ(SensitivityCode(SensitivityLevel(drop[i])), code[i]) << drop[i];
        EXPECT_EQ(SensitivityPosition(code[i]), SensitivityLevel(drop[i]));
    }
    // Codes with no level, which a received record may hold, show as position 0 instead of running
    // off the scale.
    EXPECT_EQ(SensitivityPosition(3), 0);
    EXPECT_EQ(SensitivityPosition(200), 0);
}

// Checks against raw byte offsets, because the record's layout is fixed and a set followed by a
// get through the same wrong array would still agree with itself.
TEST(RecordRules, ModeArraysAndProfiles) {
    DvrDB db;
    const RecordArrays motion = RecordArraysOf(RecordPageKind::Motion);
    RecordSet(db, motion, motion.fps, 3, 12);
    RecordSet(db, motion, motion.sens, 15, 2);
    EXPECT_EQ(db.Bytes()[720 + 3], 12);
    EXPECT_EQ(db.Bytes()[752 + 15], 2);
    // Profile numbers count from 0, and profile 2 starts 96 bytes after the first, so each takes
    // 48 bytes. Its resolutions are at the start and its audio switches 32 bytes further on, one
    // byte per camera.
    const RecordArrays p2 = RecordArraysOf(RecordPageKind::Normal, 2);
    RecordSet(db, p2, p2.res, 1, kRes2Cif);
    RecordSet(db, p2, p2.audio, 0, 1);
    EXPECT_EQ(db.Bytes()[11648 + 96 + 1], kRes2Cif);
    EXPECT_EQ(db.Bytes()[11680 + 96], 1);
    EXPECT_EQ(RecordGet(db, p2, p2.res, 1), kRes2Cif);
    EXPECT_EQ(RecordArraysOf(RecordPageKind::AudioEvent).copyCamType, 4);
    EXPECT_EQ(RecordArraysOf(RecordPageKind::Schedule).fps->f.base, 2352);
    // The Alarm page has no sensitivity array, so code that uses `sens` must expect null for this
    // kind.
    EXPECT_EQ(RecordArraysOf(RecordPageKind::Alarm).sens, nullptr);
    // Cameras outside 0..15 are neither read nor written.
    RecordSet(db, motion, motion.fps, 16, 9);
    // An unchecked write for camera 16 would land on byte 736, just past the sixteen rates that
    // start at 720.
    EXPECT_EQ(db.Bytes()[720 + 16], 0);
    EXPECT_EQ(RecordGet(db, motion, motion.fps, -1), 0);
}

}  // namespace

namespace {

// For family 8 the rate depends on the camera's own slot: 1080P allows 20 on camera 1 and 25 on
// the others, while 720P and CIF allow 30. Family 10 has no such cap and is bound only by the
// standard.
TEST(RecordRules, VX3020NCapsEachRowByItsOwnCameraAndCode) {
    // The first flag is PAL and the second selects family 10.
    const CVX3020NRateRule f8({false, false}), f8pal({true, false}), f10pal({true, true}), f10({false, true});
    RecordModeValues v = RecordRulesAll(kResCif, 0);
    v.res[0] = kRes1080P;
    v.res[2] = kRes720P;
    v.res[4] = kRes1080P;
    // Cameras 1 (1080P) and 3 (720P) dragged to 30: 20 and 30, the cap does not carry on.
    EXPECT_EQ(f8.RateForMove(v, std::vector<int>{0, 2}, 0, 30), (std::vector<std::uint8_t>{20, 30}));
    // Camera 2 is the dragged row, yet cameras 1 and 5 are held to 20 and 25 by their own codes.
    // Working out one cap for the dragged row would store 30 for all three.
    EXPECT_EQ(f8.RateForMove(v, std::vector<int>{0, 1, 4}, 1, 30), (std::vector<std::uint8_t>{20, 30, 25}));
    // 22 lies below camera 5's cap of 25 and is kept as it is; this rule has no steps to snap to.
    EXPECT_EQ(f8.RateForMove(v, std::vector<int>{4}, 4, 22), std::vector<std::uint8_t>{22});
    EXPECT_EQ(f10.RateForMove(v, std::vector<int>{0}, 0, 30), std::vector<std::uint8_t>{30});
    EXPECT_EQ(f10pal.RateForMove(v, std::vector<int>{0}, 0, 30), std::vector<std::uint8_t>{25});
    // PAL lowers the slider's range for family 10 only; family 8 keeps 30 under either standard.
    EXPECT_EQ(f8pal.RateMax(), 30);
    EXPECT_EQ(f10pal.RateMax(), 25);
    // Resets by family, camera, code and standard.
    struct Reset {
        const CVX3020NRateRule* rule;
        int cam;
        std::uint8_t code, rate;
    } resets[] = {{&f8, 0, kRes1080P, 20},    {&f8, 1, kRes1080P, 25},    {&f8pal, 0, kRes720P, 30},
                  {&f8pal, 3, kResCif, 30},   {&f10pal, 0, kRes960H, 25}, {&f10, 0, kRes960H, 30},
                  {&f10pal, 0, kRes1080P, 25}};
    for (const Reset& r : resets) EXPECT_EQ(r.rule->ResetRate(r.cam, r.code), r.rate) << r.cam << int(r.code);
    // Row 6 still holds CIF in `v`, so its 25 shows that the picked code, not the stored one,
    // decides the reset.
    EXPECT_EQ(f8.RateForResolution(v, std::vector<int>{0, 5}, kRes1080P),
              (std::vector<std::uint8_t>{20, 25}));
}

// A list row is not a resolution code. Family 10's fourth row holds 960H, whose code is 5, so a
// pick must go through the list. Names outside the family's list are an empty string and not null,
// which lets them be shown directly.
TEST(RecordRules, VX3020NResolutionListsAndNames) {
    EXPECT_EQ(VX3020NResolutionCodes(false).size(), 5u);
    ASSERT_EQ(VX3020NResolutionCodes(true).size(), 4u);
    EXPECT_EQ(VX3020NResolutionCodes(true)[3], kRes960H);
    EXPECT_STREQ(VX3020NResolutionName(0, false), "D1");
    EXPECT_STREQ(VX3020NResolutionName(4, false), "1080P");
    EXPECT_STREQ(VX3020NResolutionName(5, false), "");  // family 8 has no name for 960H
    EXPECT_STREQ(VX3020NResolutionName(5, true), "960H");
    EXPECT_STREQ(VX3020NResolutionName(6, true), "");
    EXPECT_STREQ(VX3020NResolutionName(255, false), "");
}

}  // namespace

namespace {

// The braces fill the settings by position with the standard first, which is not the order of this
// function's parameters.
P7000RateSettings RecordRulesP7(int sub, bool linked, bool pal = false) {
    return {pal, sub, linked};
}

// Sub-variant 2 splits the cameras into four groups and sub-variant 3 into two. Each group has 120
// units, or 100 for PAL, shared by weight and group size: eight cameras at 2CIF get 120 / 2 / 8 =
// 7, and under PAL 100 / 2 / 8 = 6. Results above the standard's maximum are cut to 30 or 25.
TEST(RecordRules, P7000GroupsAndResolutionRefill) {
    struct Case {
        int sub, channels;
        bool pal;
        std::uint8_t code;
        int groupSize, rate;
    };
    const Case cases[] = {
        {2, 16, false, kRes2Cif, 4, 15}, {2, 16, true, kRes2Cif, 4, 12}, {2, 4, false, kResCif, 1, 30},
        {2, 4, false, kRes4Cif, 1, 30},  {2, 4, true, kRes2Cif, 1, 25},  {3, 16, false, kResCif, 8, 15},
        {3, 16, false, kRes2Cif, 8, 7},  {3, 16, false, kRes4Cif, 8, 3}, {3, 16, true, kResCif, 8, 12},
        {3, 16, true, kRes2Cif, 8, 6},   {3, 16, true, kRes4Cif, 8, 3},  {3, 8, false, kResCif, 4, 30},
        {2, 8, false, kRes4Cif, 2, 15},
    };
    for (const Case& c : cases) {
        const CP7000RateRule rule(RecordRulesP7(c.sub, false, c.pal));
        EXPECT_EQ(rule.GroupSize(c.channels), c.groupSize) << c.sub << " " << c.channels;
        RecordModeValues v = RecordRulesAll(kResCif, 0, c.channels);
        const std::vector<int> rows = rule.ResolutionRows(v, 0);
        ASSERT_EQ(static_cast<int>(rows.size()), c.groupSize);
        for (std::uint8_t r : rule.RateForResolution(v, rows, c.code))
            EXPECT_EQ(r, c.rate) << c.sub << " " << c.channels << " " << int(c.code);
    }
    // Row 5's group of four; checked first rows carry the pick to their groups.
    const CP7000RateRule rule(RecordRulesP7(2, false));
    RecordModeValues v = RecordRulesAll(kResCif, 0, 16);
    EXPECT_EQ(rule.ResolutionRows(v, 4), (std::vector<int>{4, 5, 6, 7}));
    v.checked = (1u << 4) | (1u << 12);
    EXPECT_EQ(rule.ResolutionRows(v, 4), (std::vector<int>{4, 5, 6, 7, 12, 13, 14, 15}));
    // Row 1 is not checked, so a pick there reaches its own group only and leaves the checked
    // groups alone.
    EXPECT_EQ(rule.ResolutionRows(v, 0), (std::vector<int>{0, 1, 2, 3}));
}

// Without the link each group keeps its own budget, and only the unreached cameras of a group
// count as used. The smallest share among the reached groups then applies to every reached row,
// limited by the slider position.
TEST(RecordRules, P7000UnlinkedSharesAndGroupBudgets) {
    const CP7000RateRule rule(RecordRulesP7(2, false));
    // A 2CIF group of four: cameras 3 and 4 unchecked at 15 and 10, 1 and 2 checked: (120 - 50) / 2 / 2.
    RecordModeValues v = RecordRulesAll(kRes2Cif, 0, 16);
    v.fps[2] = 15;
    v.fps[3] = 10;
    v.checked = 0x3;
    // The division gives 17.5 and is cut to 17, since rounding up would overrun the group: 2 x 18
    // x 2 + 50 = 122.
    EXPECT_EQ(rule.RateForMove(v, std::vector<int>{0, 1}, 0, 30), (std::vector<std::uint8_t>{17, 17}));
    // Checked rows in two groups: the smaller share. Group 2 (2CIF) has camera 5 checked, 6-8 at 20.
    v.checked = 0x3 | (1u << 4);
    // Three cameras at 2CIF 20 use all 120 units of the second group, so its share of 0 also holds
    // back the first group.
    v.fps[5] = v.fps[6] = v.fps[7] = 20;
    EXPECT_EQ(rule.RateForMove(v, std::vector<int>{0, 1, 4}, 0, 30), (std::vector<std::uint8_t>{0, 0, 0}));
    v.fps[5] = v.fps[6] = v.fps[7] = 5;  // (120 - 30) / 2 / 1 = 45: group 1's 17 holds
    EXPECT_EQ(rule.RateForMove(v, std::vector<int>{0, 1, 4}, 0, 30)[0], 17);
    // Nothing checked: cameras 1, 2 and 4 at 15 leave camera 3 (120 - 90) / 2.
    RecordModeValues u = RecordRulesAll(kRes2Cif, 0, 16);
    u.fps[0] = u.fps[1] = u.fps[3] = 15;
    EXPECT_EQ(rule.RateForMove(u, std::vector<int>{2}, 2, 30), std::vector<std::uint8_t>{15});
    // 9 is stored unchanged, because this family does not snap to steps as the K7000 rule does.
    EXPECT_EQ(rule.RateForMove(u, std::vector<int>{2}, 2, 9), std::vector<std::uint8_t>{9});
    // A group received over its budget: 0, never negative or wrapped.
    u.fps[0] = u.fps[1] = u.fps[3] = 200;
    EXPECT_EQ(rule.RateForMove(u, std::vector<int>{2}, 2, 30), std::vector<std::uint8_t>{0});
    // An unknown code weighs 4.
    RecordModeValues x = RecordRulesAll(9, 0, 4);
    // With four channels and sub-variant 2 each camera is a group of its own, so the whole 120 / 4
    // = 30 goes to it.
    const CP7000RateRule one(RecordRulesP7(2, false));
    EXPECT_EQ(one.RateForMove(x, std::vector<int>{0}, 0, 30), std::vector<std::uint8_t>{30});
    EXPECT_EQ(CP7000RateRule(RecordRulesP7(3, false))
                  .RateForMove(RecordRulesAll(9, 10, 4), std::vector<int>{0}, 0, 30),
              std::vector<std::uint8_t>{20});  // N = 2: (120 - 40) / 4
}

// Linked, an unchecked row: the rate the recorder can still record, never above it.
TEST(RecordRules, P7000LinkedBoundsByTheRecorderLimit) {
    // With the link on, checked rows get the full rate divided by the heaviest weight among them.
    // Unchecked rows are bounded by CalcRecordFpsLimit, so both branches need covering.
    const CP7000RateRule rule(RecordRulesP7(2, true));
    RecordModeValues v = RecordRulesAll(kRes4Cif, 7, 16);
    v.res[0] = kRes4Cif;
    v.checked = 0xFFFF;
    EXPECT_EQ(rule.RateForMove(v, std::vector<int>{0, 1}, 0, 30)[0], 7);  // one 4CIF among them: 30 / 4
    v.res.fill(kResCif);
    EXPECT_EQ(rule.RateForMove(v, std::vector<int>{0}, 0, 30)[0], 30);
    EXPECT_EQ(CP7000RateRule(RecordRulesP7(2, true, true))
                  .RateForMove(RecordRulesAll(kRes4Cif, 0, 16), std::vector<int>{0}, 0, 25)[0],
              25);  // nothing checked: the limit of a 4CIF camera with every other at 0
    for (const std::uint8_t others : {std::uint8_t{0}, std::uint8_t{5}, std::uint8_t{10}, std::uint8_t{30}})
        for (const std::uint8_t res : {kRes4Cif, kRes2Cif, kResCif}) {
            RecordModeValues u = RecordRulesAll(res, others, 16);
            // The last argument is the dragged camera, counted from 0. The expected value comes
            // from the recorder's own function, so the page's rule and that limit cannot drift
            // apart unnoticed.
            const int limit = CalcRecordFpsLimit(u.res.data(), u.fps.data(), 0, 480, 16, 3);
            EXPECT_EQ(rule.Limit(u, 3), std::clamp(limit, 0, 30));
            for (const int pos : {0, 1, 7, 15, 30}) {
                const auto out = rule.RateForMove(u, std::vector<int>{3}, 3, pos);
                EXPECT_EQ(out[0], std::min(pos, std::clamp(limit, 0, 30))) << int(others) << int(res) << pos;
            }
            // A pick on an unchecked row stores the limit with the new resolution.
            RecordModeValues picked = u;
            // The new code is put in the arrays before the call, because the limit is worked out
            // from the codes stored there.
            picked.res[3] = kResCif;
            EXPECT_EQ(
                rule.RateForResolution(picked, std::vector<int>{3}, kResCif)[0],
                std::clamp(CalcRecordFpsLimit(picked.res.data(), picked.fps.data(), 0, 480, 16, 3), 0, 30));
        }
    // Checked (all rows), a pick gives F / w.
    RecordModeValues all = RecordRulesAll(kResCif, 0, 8);
    all.checked = 0xFF;
    EXPECT_EQ(rule.RateForResolution(all, rule.ResolutionRows(all, 2), kRes2Cif),
              std::vector<std::uint8_t>(8, 15));
}

}  // namespace

namespace {

// The split divides the budget by the weight, then by the number of cameras, and hands the
// remainder out one by one from camera 1. For 2CIF with the doubled budget, 120 over 16 is 7 with
// 8 left over, so the first eight cameras get 8.
TEST(RecordRules, P6000PresetSplit) {
    struct Case {
        int code, channels;
        bool pal, ext;
        std::vector<std::uint8_t> rates;
    };
    // Expands pairs of camera count and rate into one rate per camera, so {9, 2}, {7, 1} becomes
    // nine 2s followed by seven 1s.
    auto rep = [](std::initializer_list<std::pair<int, int>> runs) {
        std::vector<std::uint8_t> v;
        for (auto [n, r] : runs) v.insert(v.end(), static_cast<std::size_t>(n), static_cast<std::uint8_t>(r));
        return v;
    };
    const Case cases[] = {
        {kRes4Cif, 16, true, false, rep({{9, 2}, {7, 1}})},  // 25 units over 16
        {kRes2Cif, 16, false, true, rep({{8, 8}, {8, 7}})},  // 120 over 16
        {kResCif, 4, false, true, rep({{4, 30}})},           // 240 / 4 = 60, at most 30
        {kRes4Cif, 8, false, false, rep({{6, 4}, {2, 3}})},  // 30 over 8
        {kResCif, 8, true, false, rep({{4, 13}, {4, 12}})},  // 100 over 8
        {9, 4, false, false, rep({{4, 30}})},                // an unknown code weighs 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(P6000PresetSplit(c.code, c.channels, c.pal, c.ext), c.rates) << c.code << " " << c.channels;
    // A channel count without a split gives an empty vector, so callers must check the size before
    // indexing by camera.
    EXPECT_TRUE(P6000PresetSplit(kResCif, 6, false, false).empty());
    EXPECT_TRUE(P6000PresetSplit(kResCif, 0, false, false).empty());
    // A pick writes every camera; with a camera count the split has no rates for, no rate.
    const CP6000RateRule rule({});
    RecordModeValues v = RecordRulesAll(kResCif, 0, 8);
    v.checked = 0x1;
    // Only row 1 is checked and row 6 is picked, yet all eight rows are returned: this family has
    // one resolution for the whole recorder.
    EXPECT_EQ(rule.ResolutionRows(v, 5).size(), 8u);
    EXPECT_EQ(rule.RateForResolution(v, rule.ResolutionRows(v, 5), kRes4Cif), rep({{6, 4}, {2, 3}}));
    v.channels = 6;
    EXPECT_TRUE(rule.RateForResolution(v, rule.ResolutionRows(v, 0), kRes4Cif).empty());
}

// Runs through the choice of rows, the budget left for them, the rule for an all-zero total and
// the uncapped Motion case. Each settings object is copied from an earlier one with a few fields
// changed, so altering `board1` alters most of the cases after it.
TEST(RecordRules, P6000MovesGroupsAndZeroTotal) {
    P6000RateSettings board1;
    board1.connected = true;
    // 8 cameras at CIF 15, board variant 1: camera 3 to 30 gives (120 - 105) / 1.
    const CP6000RateRule r1(board1);
    RecordModeValues v = RecordRulesAll(kResCif, 15, 8);
    EXPECT_EQ(r1.RateRows(v, 2), std::vector<int>{2});
    EXPECT_EQ(r1.RateForMove(v, r1.RateRows(v, 2), 2, 30), std::vector<std::uint8_t>{15});
    // Grouped CIF: board 0, doubled budget, 16 at CIF 15: camera 6 moves 5-8 to (240 - 180) / 4.
    P6000RateSettings board0 = board1;
    board0.boardVariant = 0;
    board0.ext = true;
    const CP6000RateRule r0(board0);
    RecordModeValues g = RecordRulesAll(kResCif, 15, 16);
    ASSERT_EQ(r0.RateRows(g, 5), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(r0.RateForMove(g, r0.RateRows(g, 5), 5, 30), std::vector<std::uint8_t>(4, 15));
    // Clearing cameras 1 to 4 leaves eight others at 15, so the group's share rises to (240 - 120)
    // / 4 = 30.
    for (int c = 0; c < 4; ++c) g.fps[c] = 0;
    EXPECT_EQ(r0.RateForMove(g, r0.RateRows(g, 5), 5, 30), std::vector<std::uint8_t>(4, 30));
    // Not grouped when camera 1 is not CIF, or with four cameras.
    g.res[0] = kRes2Cif;
    EXPECT_EQ(r0.RateRows(g, 5), std::vector<int>{5});
    // The large remaining budget is used as it is: (240 - 90) / 1 = 150, so the position.
    P6000RateSettings ext = board1;
    ext.ext = true;
    const CP6000RateRule re(ext);
    // CalcFpsLeft returns the plain quotient, neither limited to the slider's range nor kept above
    // zero. RateForMove does both, so other callers must bound the value themselves.
    EXPECT_EQ(re.CalcFpsLeft(1, 1, 90), 150);
    EXPECT_EQ(re.RateForMove(RecordRulesAll(kResCif, 30, 4), std::vector<int>{0}, 0, 20),
              std::vector<std::uint8_t>{20});
    // Over the budget: 0, not negative.
    EXPECT_EQ(r1.CalcFpsLeft(4, 1, 200), -20);
    EXPECT_EQ(r1.RateForMove(RecordRulesAll(kRes4Cif, 30, 4), std::vector<int>{0}, 0, 30),
              std::vector<std::uint8_t>{0});
    // Zero total: cameras 2-4 at 0, camera 1 to 0.
    RecordModeValues z = RecordRulesAll(kResCif, 0, 4);
    P6000RateSettings allowed = board1;
    allowed.zeroRateAllowed = true;
    P6000RateSettings b0allowed = allowed;
    b0allowed.boardVariant = 0;
    // A connected recorder raises the last remaining rate from 0 to 1 so that some camera still
    // records. Only the permission together with board variant 1 lifts this; variant 0 gives 1
    // even with the permission set. Unconnected default settings store the 0.
    EXPECT_EQ(CP6000RateRule(board1).RateForMove(z, std::vector<int>{0}, 0, 0)[0], 1);
    EXPECT_EQ(CP6000RateRule(b0allowed).RateForMove(z, std::vector<int>{0}, 0, 0)[0], 1);
    EXPECT_EQ(CP6000RateRule(allowed).RateForMove(z, std::vector<int>{0}, 0, 0)[0], 0);
    EXPECT_EQ(CP6000RateRule(P6000RateSettings{}).RateForMove(z, std::vector<int>{0}, 0, 0)[0], 0);
    // The Motion page's exception: model variant 6, board 1, Normal alarm mode: no cap.
    P6000RateSettings m = board1;
    m.motionPage = true;
    m.modelVariant = 6;
    // Seven others at 4CIF 30 use 840 units against 120, so 30 can only come from skipping the
    // cap. Changing nothing but the alarm mode brings the cap back and gives 0.
    EXPECT_EQ(CP6000RateRule(m).RateForMove(RecordRulesAll(kRes4Cif, 30, 8), std::vector<int>{0}, 0, 30)[0],
              30);
    m.alarmMode = 1;
    EXPECT_EQ(CP6000RateRule(m).RateForMove(RecordRulesAll(kRes4Cif, 30, 8), std::vector<int>{0}, 0, 30)[0],
              0);
}

}  // namespace
