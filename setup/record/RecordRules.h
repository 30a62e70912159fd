// What the per-camera record pages share below their windows: the arrays of each record mode, the
// sensitivity slider's mapping and each family group's frame-budget rule. Everything here is a pure
// function of the values passed in, so the Alarm, Schedule and Duration pages call the same rules.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "records/DbRecord.h"

// Duration's "rate" array is its video switch (1 on): a camera without video records no audio.
enum class RecordPageKind : std::uint8_t { Normal, Alarm, Motion, Schedule, AudioEvent, Duration };

// The arrays of one record mode; `sens` is null for the modes without a sensitivity.
struct RecordArrays {
    const DbU8* res = nullptr;
    const DbU8* fps = nullptr;
    const DbU8* audio = nullptr;
    const DbU8* sens = nullptr;
    int profile = -1;  // the Normal (TL) profile 0..3 these are the arrays of; -1 the plain arrays
    int copyCamType = 0;
};
// `profile` counts for the Normal (TL) kind only.
RecordArrays RecordArraysOf(RecordPageKind kind, int profile = -1);

std::uint8_t RecordGet(const DbRecord& db, const RecordArrays& a, const DbU8* f, int cam);
void RecordSet(DbRecord& db, const RecordArrays& a, const DbU8* f, int cam, std::uint8_t v);

// Resolution codes of the per-camera arrays.
enum RecordResolution : std::uint8_t {
    kRes4Cif = 0,
    kRes2Cif = 1,
    kResCif = 2,
    kRes720P = 3,
    kRes1080P = 4,
    kRes960H = 5
};

// Budget units a frame costs: summed for another camera (unknown codes cost as much as 4CIF), and for
// the camera being moved or set (unknown codes cost as little as CIF).
int RecordSumWeight(std::uint8_t code);
int RecordOwnWeight(std::uint8_t code);

// The Sensitivity slider: positions 1 Low, 2 Medium, 3 High; stored 0 High, 1 Medium, 2 Low. A stored
// code above 2 shows at position 0 with no label.
int SensitivityPosition(std::uint8_t stored);
int SensitivityLevel(int position);  // a dropped position, clamped to 1..3
std::uint8_t SensitivityCode(int level);

// The Duration days a slider position stores: families 1, 2, 4, 8 and 10 round down to a multiple of
// 5 (above 85: 90), family 3 to 5, 10 or the nearest multiple of 10; never below 5 or above 90.
int DurationDays(int position, bool p6000);

// One record mode's values as a rule reads them.
struct RecordModeValues {
    std::array<std::uint8_t, 16> res{}, fps{};
    int channels = 16;     // 4, 8 or 16
    unsigned checked = 0;  // the rows checked on the page, one bit per row
    // Where the budget counts another rate than the one edited (family 3's Motion page with its
    // Continue rate): the rate each camera counts with.
    bool hasCounted = false;
    std::array<std::uint8_t, 16> counted{};
};

// The rows a change on `row` reaches: the row itself, and every checked row below `bound` when the row
// is checked too; in row order.
std::vector<int> RecordReachedRows(int row, unsigned checked, int bound);
RecordModeValues ReadRecordMode(const DbRecord& db, const RecordArrays& a, int channels);

// A family group's frame-rate rule. `reached` are the rows a change applies to, in row order.
class IRecordRateRule {
public:
    virtual ~IRecordRateRule() = default;
    // The rate each reached row stores when the slider of `moved` is dropped at `position`.
    virtual std::vector<std::uint8_t> RateForMove(const RecordModeValues& v, std::span<const int> reached,
                                                  int moved, int position) const = 0;
    // The rate each reached row stores once its resolution became `code` (`v` already holds it).
    virtual std::vector<std::uint8_t> RateForResolution(const RecordModeValues& v,
                                                        std::span<const int> reached, int code) const = 0;
    // The top of the rate slider.
    virtual int RateMax() const = 0;
    // The cameras a resolution pick on `row` writes, and those a rate drag on `row` moves.
    virtual std::vector<int> ResolutionRows(const RecordModeValues& v, int row) const {
        return RecordReachedRows(row, v.checked, v.channels);
    }
    virtual std::vector<int> RateRows(const RecordModeValues& v, int row) const {
        return RecordReachedRows(row, v.checked, v.channels);
    }
};

// Families 1 and 4: one budget shared by all cameras, rates snapped to the recorder's steps.
struct K7000RateSettings {
    bool pal = false;
    int subModel = 0;                          // 1: the half-budget models
    int palMidFps = 5;                         // the middle PAL step, 5 or 6
    int major = 3;                             // the record's major version
    std::uint8_t globalResolution = kRes4Cif;  // the global record resolution, read below version 2
    std::uint32_t alarmMode = 0;               // 0 Normal, 1 Exclusive
    // The Normal (TL) and Schedule pages always cap; the other modes only in Exclusive alarm mode.
    bool alwaysCap = true;
};

class CK7000RateRule : public IRecordRateRule {
public:
    explicit CK7000RateRule(const K7000RateSettings& s) : m_s(s) {}
    // The highest step `cameras` cameras of `weight` may each record when the others use `used` units.
    std::uint8_t CalcFpsCap(int weight, int cameras, int used) const;
    // A rate snapped down to a step.
    int SnapRate(int v) const;
    // The budget in plain frames below version 2, by the global record resolution.
    int PlainBudget() const;
    int Budget() const;
    // What every camera below the channel count records together, in the units of the budget in force
    // (weighted from version 2 on, plain frames before), and that budget; whether the mode is held to it.
    int UsedUnits(const RecordModeValues& v) const;
    int Allowance() const { return m_s.major >= 2 ? Budget() : PlainBudget(); }
    bool Capped() const { return m_s.alwaysCap || m_s.alarmMode != 0; }

    std::vector<std::uint8_t> RateForMove(const RecordModeValues& v, std::span<const int> reached, int moved,
                                          int position) const override;
    std::vector<std::uint8_t> RateForResolution(const RecordModeValues& v, std::span<const int> reached,
                                                int code) const override;
    int RateMax() const override { return m_s.pal ? 25 : 30; }
    const K7000RateSettings& Settings() const { return m_s; }

private:
    K7000RateSettings m_s;
};

// Families 8 and 10: no budget. A resolution pick resets the rate; on family 8 a camera at 1080P
// records at most 20 fps on camera 1 and 25 on the others, each row by its own camera and code.
struct VX3020NRateSettings {
    bool pal = false;
    bool family10 = false;
};

class CVX3020NRateRule : public IRecordRateRule {
public:
    explicit CVX3020NRateRule(const VX3020NRateSettings& s) : m_s(s) {}
    // The highest rate camera `cam` may keep at resolution `code`.
    int RowCap(int cam, std::uint8_t code) const;
    // The rate a pick of `code` gives camera `cam`.
    std::uint8_t ResetRate(int cam, std::uint8_t code) const;

    std::vector<std::uint8_t> RateForMove(const RecordModeValues& v, std::span<const int> reached, int moved,
                                          int position) const override;
    std::vector<std::uint8_t> RateForResolution(const RecordModeValues& v, std::span<const int> reached,
                                                int code) const override;
    int RateMax() const override { return m_s.family10 && m_s.pal ? 25 : 30; }

private:
    VX3020NRateSettings m_s;
};

// The resolution list of families 8 and 10: the codes it offers in list order, and the name of a code
// (empty for a code the family has no name for).
std::span<const std::uint8_t> VX3020NResolutionCodes(bool family10);
const char* VX3020NResolutionName(std::uint8_t code, bool family10);

// Family 2. Unlinked, the cameras form groups of N consecutive cameras sharing one resolution and a
// budget of 120 (PAL 100) weighted frames; linked, each camera has its own resolution and a change on
// an unchecked row is bounded by what the whole recorder can still record (CalcRecordFpsLimit).
struct P7000RateSettings {
    bool pal = false;
    int subModel = 2;  // 2 or 3 (the half-budget models)
    bool linked = false;
};

class CP7000RateRule : public IRecordRateRule {
public:
    explicit CP7000RateRule(const P7000RateSettings& s) : m_s(s) {}
    // Cameras per group for a camera count, and the number of groups.
    int GroupSize(int channels) const;
    int GroupCount() const { return m_s.subModel == 3 ? 2 : 4; }
    int GroupBudget() const { return m_s.pal ? 100 : 120; }
    // The budget the whole recorder has, as CalcRecordFpsLimit takes it.
    int Total() const;
    // What the recorder can still give camera `cam` with the others as they are.
    int Limit(const RecordModeValues& v, int cam) const;

    std::vector<std::uint8_t> RateForMove(const RecordModeValues& v, std::span<const int> reached, int moved,
                                          int position) const override;
    std::vector<std::uint8_t> RateForResolution(const RecordModeValues& v, std::span<const int> reached,
                                                int code) const override;
    std::vector<int> ResolutionRows(const RecordModeValues& v, int row) const override;
    int RateMax() const override { return m_s.pal ? 25 : 30; }
    const P7000RateSettings& Settings() const { return m_s; }

private:
    P7000RateSettings m_s;
};

// Family 3: one resolution for all cameras with the budget split evenly among them; a drag is capped
// by what the others leave (not snapped); with board variant 0 and more than four CIF cameras the
// cameras move in groups of four; a change that would leave every camera at 0 keeps 1.
struct P6000RateSettings {
    bool pal = false;
    bool ext = false;        // the doubled budget
    bool connected = false;  // the facts below are the connection's
    int boardVariant = 1;
    int modelVariant = 0;
    bool zeroRateAllowed = false;
    bool motionPage = false;
    std::uint32_t alarmMode = 0;
};

// The rates of `channels` cameras all at resolution `code`: the budget divided evenly, the remainder
// one frame each to the first cameras, at most the standard's top rate. Empty for a camera count
// other than 4, 8 or 16.
std::vector<std::uint8_t> P6000PresetSplit(int code, int channels, bool pal, bool ext);

class CP6000RateRule : public IRecordRateRule {
public:
    explicit CP6000RateRule(const P6000RateSettings& s) : m_s(s) {}
    int Budget() const;
    // What each of `cameras` cameras of `weight` can record when the others use `used` units; negative
    // when they already use more.
    int CalcFpsLeft(int weight, int cameras, int used) const;
    bool Grouped(const RecordModeValues& v) const;

    std::vector<std::uint8_t> RateForMove(const RecordModeValues& v, std::span<const int> reached, int moved,
                                          int position) const override;
    std::vector<std::uint8_t> RateForResolution(const RecordModeValues& v, std::span<const int> reached,
                                                int code) const override;
    std::vector<int> ResolutionRows(const RecordModeValues& v, int row) const override;
    std::vector<int> RateRows(const RecordModeValues& v, int row) const override;
    int RateMax() const override { return m_s.pal ? 25 : 30; }

private:
    P6000RateSettings m_s;
};
