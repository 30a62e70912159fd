/*
 * Works out which camera rows a change on a record page reaches and which frame rate each of them
 * stores. RecordArraysOf picks the database arrays of a mode, ReadRecordMode copies them into
 * plain values, and a family's rule then works on that copy; RecordSet alone writes to the record.
 * A change takes two steps: ResolutionRows or RateRows gives the reached rows, then
 * RateForResolution or RateForMove returns their rates in the same order. An empty result means
 * there is nothing to store.
 */
#include "setup/record/RecordRules.h"

#include <algorithm>

#include "records/DvrDBFields.h"
#include "records/RecordFpsLimit.h"

RecordArrays RecordArraysOf(RecordPageKind kind, int profile) {
    switch (kind) {
        case RecordPageKind::Normal:
            // Profiles 0..3 use arrays with an extra profile index. Any other value, such as the
            // default -1, gets the plain arrays and carries profile -1, which tells RecordGet and
            // RecordSet to use the camera index alone.
            if (profile >= 0 && profile < 4)
                return {&db::record_profile_resolution,
                        &db::record_profile_fps,
                        &db::record_profile_audio,
                        nullptr,
                        profile,
                        0};
            return {&db::normal_resolution, &db::normal_fps, &db::normal_audio, nullptr, -1, 0};
        case RecordPageKind::Alarm:
            return {&db::alarm_resolution, &db::alarm_fps, &db::alarm_audio, nullptr, -1, 1};
        case RecordPageKind::Motion:
            return {
                &db::motion_resolution, &db::motion_fps, &db::motion_audio, &db::motion_sensitivity, -1, 2};
        case RecordPageKind::Schedule:
            return {&db::schedule_resolution, &db::schedule_fps, &db::schedule_audio, nullptr, -1, 3};
        case RecordPageKind::Duration:
            return {&db::duration_resolution, &db::duration_video, &db::duration_audio, nullptr, -1, 5};
        case RecordPageKind::AudioEvent:
        default:
            // An unknown kind lands here too, so the resolution, rate and audio pointers are never
            // null; only the sensitivity can be.
            return {&db::audio_event_resolution,
                    &db::audio_event_fps,
                    &db::audio_event_audio,
                    &db::audio_event_sensitivity,
                    -1,
                    4};
    }
}

// A null field or a camera outside 0..15 reads as 0, which cannot be told from a stored 0 (4CIF
// for a resolution, High for a sensitivity). `f` must come from `a`, because the profile in `a`
// decides how it is indexed.
std::uint8_t RecordGet(const DbRecord& db, const RecordArrays& a, const DbU8* f, int cam) {
    if (!f || cam < 0 || cam >= 16) return 0;
    return a.profile >= 0 ? db.Get(*f, a.profile, cam) : db.Get(*f, cam);
}

// Drops the write in the same cases where RecordGet returns 0, so the null sensitivity of a mode
// without one may be passed in.
void RecordSet(DbRecord& db, const RecordArrays& a, const DbU8* f, int cam, std::uint8_t v) {
    if (!f || cam < 0 || cam >= 16) return;
    if (a.profile >= 0)
        db.Set(*f, a.profile, cam, v);
    else
        db.Set(*f, cam, v);
}

// Not interchangeable with RecordOwnWeight: code 3 (720P) costs 4 here but 1 there. The two agree
// on codes 0 to 2.
int RecordSumWeight(std::uint8_t code) {
    return code == kRes2Cif ? 2 : code == kResCif ? 1 : 4;
}

int RecordOwnWeight(std::uint8_t code) {
    return code == kRes4Cif ? 4 : code == kRes2Cif ? 2 : 1;
}

int SensitivityPosition(std::uint8_t stored) {
    return stored <= 2 ? 3 - stored : 0;
}

int SensitivityLevel(int position) {
    return std::clamp(position, 1, 3);
}

// Undoes SensitivityPosition for the stored codes 0..2. The level is clamped first, so position 0,
// where an unknown code shows, stores 3 - 1 = 2.
std::uint8_t SensitivityCode(int level) {
    return static_cast<std::uint8_t>(3 - SensitivityLevel(level));
}

// Copies all 16 cameras whatever the channel count. The checked rows and the counted rates keep
// their defaults, so a caller that has them must fill them in before asking a rule.
RecordModeValues ReadRecordMode(const DbRecord& db, const RecordArrays& a, int channels) {
    RecordModeValues v;
    v.channels = channels;
    for (int c = 0; c < 16; ++c) {
        v.res[static_cast<std::size_t>(c)] = RecordGet(db, a, a.res, c);
        v.fps[static_cast<std::size_t>(c)] = RecordGet(db, a, a.fps, c);
    }
    return v;
}

// With rows 0, 1 and 3 checked, a change on row 0 reaches 0, 1 and 3, while one on the unchecked
// row 2 reaches only row 2. The bound is held to 16, the size of the value arrays that the results
// index.
std::vector<int> RecordReachedRows(int row, unsigned checked, int bound) {
    bound = std::clamp(bound, 0, 16);
    std::vector<int> out;
    if (row < 0 || row >= bound) return out;
    if (!(checked & (1u << row))) return {row};
    for (int r = 0; r < bound; ++r)
        if (checked & (1u << r)) out.push_back(r);
    return out;
}

namespace {

bool RecordRulesReached(std::span<const int> reached, int row) {
    return std::find(reached.begin(), reached.end(), row) != reached.end();
}

// Weighted units of the cameras below the channel count that the change does not reach.
int RecordRulesUsedOutside(const RecordModeValues& v, std::span<const int> reached) {
    // The reached cameras are left out because their old rates are about to be replaced; counting
    // them would charge the budget twice. Two others at 2CIF and 15 fps use 2 * 15 * 2 = 60 units.
    int used = 0;
    const std::array<std::uint8_t, 16>& rates = v.hasCounted ? v.counted : v.fps;
    for (int c = 0; c < v.channels && c < 16; ++c)
        if (!RecordRulesReached(reached, c))
            used += rates[static_cast<std::size_t>(c)] * RecordSumWeight(v.res[static_cast<std::size_t>(c)]);
    return used;
}

}  // namespace

// Must be compared with Allowance(), which switches units at the same version. A 4CIF camera at 10
// fps counts 40 from version 2 on and 10 before.
int CK7000RateRule::UsedUnits(const RecordModeValues& v) const {
    int used = 0;
    for (int c = 0; c < v.channels && c < 16; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        used += m_s.major >= 2 ? v.fps[i] * RecordSumWeight(v.res[i]) : v.fps[i];
    }
    return used;
}

// At weight 1 the full budget is 16 cameras at the top rate: 16 * 30 = 480, or 16 * 25 = 400 for
// PAL.
int CK7000RateRule::Budget() const {
    const int full = m_s.pal ? 400 : 480;
    return m_s.subModel == 1 ? full / 2 : full;
}

// Divides what is left evenly, then rounds down to a step. NTSC with 200 units used by others and
// four 4CIF cameras: (480 - 200) / 16 = 17, so 15. A budget already overspent falls through all
// steps to 0.
std::uint8_t CK7000RateRule::CalcFpsCap(int weight, int cameras, int used) const {
    const int div = weight * cameras;
    if (div <= 0) return 0;
    const int d = (Budget() - used) / div;
    if (!m_s.pal) {
        if (d >= 30) return 30;
        if (d >= 15) return 15;
        if (d >= 10) return 10;
        if (d >= 5) return 5;
        if (d >= 3) return 3;
        if (d >= 1) return 1;
        return 0;
    }
    if (d >= 25) return 25;
    if (d >= 12) return 12;
    // The comparisons run from high to low, so the configurable step must stay between 3 and 12
    // for the order to hold.
    if (d >= m_s.palMidFps) return static_cast<std::uint8_t>(m_s.palMidFps);
    if (d >= 3) return 3;
    if (d >= 1) return 1;
    return 0;
}

// Uses the same steps as CalcFpsCap, so a cap from there passes through unchanged; keep the two
// lists alike. Any positive value gives at least 1: NTSC 14 becomes 10, and 2 becomes 1.
int CK7000RateRule::SnapRate(int v) const {
    if (v <= 0) return 0;
    if (!m_s.pal) {
        if (v >= 30) return 30;
        if (v >= 15) return 15;
        if (v >= 10) return 10;
        if (v >= 5) return 5;
        if (v >= 3) return 3;
        return 1;
    }
    if (v >= 25) return 25;
    if (v >= 12) return 12;
    if (v >= m_s.palMidFps) return m_s.palMidFps;
    if (v >= 3) return 3;
    return 1;
}

// The resolution is already in the figure, so frames are not weighted again. PAL scales by 25/30:
// 240 becomes 200, and 100 on sub-model 1.
int CK7000RateRule::PlainBudget() const {
    int b = 0;
    switch (m_s.globalResolution) {
        case kRes2Cif:
            b = 240;
            break;
        case kResCif:
            b = 480;
            break;
        default:
            b = 120;
            break;
    }
    if (m_s.pal) b = b * 5 / 6;
    return m_s.subModel == 1 ? b / 2 : b;
}

// All reached rows get one common rate. From version 2 on the cap comes from weighted units and
// the resolution of the moved camera; before that from plain frames.
std::vector<std::uint8_t> CK7000RateRule::RateForMove(const RecordModeValues& v, std::span<const int> reached,
                                                      int moved, int position) const {
    const int r = static_cast<int>(reached.size());
    if (r == 0) return {};
    int rate = std::max(position, 0);
    if (m_s.major >= 2) {
        if (m_s.alwaysCap || m_s.alarmMode == 1) {
            const int own =
                moved >= 0 && moved < 16 ? v.res[static_cast<std::size_t>(moved)] : std::uint8_t{kResCif};
            const int cap = CalcFpsCap(RecordOwnWeight(static_cast<std::uint8_t>(own)), r,
                                       RecordRulesUsedOutside(v, reached));
            rate = std::min(rate, cap);
        }
    } else {
        // The drag is cut only when the total would pass the budget. With 120 frames, 90 used by
        // others and two rows dragged to 30, 60 + 90 is too much, so each gets (120 - 90) / 2 =
        // 15.
        const int b0 = PlainBudget();
        int plain = 0;
        for (int c = 0; c < v.channels && c < 16; ++c)
            if (!RecordRulesReached(reached, c)) plain += v.fps[static_cast<std::size_t>(c)];
        // Over the budget the share left is negative: it snaps to 0, never wraps.
        if (rate * r + plain > b0) rate = (b0 - plain) / r;
    }
    // Snapping comes last and only lowers a positive rate, so it cannot push the total back over
    // the cap.
    return std::vector<std::uint8_t>(reached.size(), static_cast<std::uint8_t>(SnapRate(rate)));
}

// An uncapped mode gets the top rate. Otherwise the cost comes from the new code: NTSC with 400
// units used by others and one camera set to 4CIF gives (480 - 400) / 4 = 20, stored as 15.
std::vector<std::uint8_t> CK7000RateRule::RateForResolution(const RecordModeValues& v,
                                                            std::span<const int> reached, int code) const {
    const int r = static_cast<int>(reached.size());
    if (r == 0) return {};
    std::uint8_t rate = static_cast<std::uint8_t>(RateMax());
    if (m_s.alwaysCap || m_s.alarmMode != 0)
        rate = CalcFpsCap(RecordOwnWeight(static_cast<std::uint8_t>(code)), r,
                          RecordRulesUsedOutside(v, reached));
    return std::vector<std::uint8_t>(reached.size(), rate);
}

int CVX3020NRateRule::RowCap(int cam, std::uint8_t code) const {
    if (m_s.family10 || code != kRes1080P) return RateMax();
    return cam == 0 ? 20 : 25;
}

// Gives the same figure as RowCap for every camera and code, so a pick sets the highest rate a
// later drag may keep. Change the two together.
std::uint8_t CVX3020NRateRule::ResetRate(int cam, std::uint8_t code) const {
    if (m_s.family10) return m_s.pal ? 25 : 30;
    if (code == kRes1080P) return cam == 0 ? 20 : 25;
    return 30;
}

// On family 8, a drag to 30 over cameras 0 and 1 at 1080P and camera 2 at CIF stores 20, 25 and
// 30. The moved row plays no part, and neither do the rates of other cameras.
std::vector<std::uint8_t> CVX3020NRateRule::RateForMove(const RecordModeValues& v,
                                                        std::span<const int> reached, int,
                                                        int position) const {
    // Each row gets the smaller of the position and its own cap: a capped row lowers nothing after it.
    std::vector<std::uint8_t> out;
    for (int t : reached) {
        const std::uint8_t code =
            t >= 0 && t < 16 ? v.res[static_cast<std::size_t>(t)] : std::uint8_t{kResCif};
        out.push_back(static_cast<std::uint8_t>(std::clamp(position, 0, RowCap(t, code))));
    }
    return out;
}

std::vector<std::uint8_t> CVX3020NRateRule::RateForResolution(const RecordModeValues&,
                                                              std::span<const int> reached, int code) const {
    std::vector<std::uint8_t> out;
    for (int t : reached) out.push_back(ResetRate(t, static_cast<std::uint8_t>(code)));
    return out;
}

namespace {
constexpr std::uint8_t kVX3020NCodes8[] = {kRes4Cif, kRes2Cif, kResCif, kRes720P, kRes1080P};
constexpr std::uint8_t kVX3020NCodes10[] = {kRes4Cif, kRes2Cif, kResCif, kRes960H};
// Indexed by resolution code, so the order must follow the RecordResolution values, unlike the
// code lists above, whose order is the display order.
constexpr const char* kVX3020NNames[6] = {"D1", "2CIF", "CIF", "720P", "1080P", "960H"};
}  // namespace

// The span points at constant arrays that live as long as the program, so callers may keep it.
std::span<const std::uint8_t> VX3020NResolutionCodes(bool family10) {
    if (family10) return kVX3020NCodes10;
    return kVX3020NCodes8;
}

const char* VX3020NResolutionName(std::uint8_t code, bool family10) {
    // Family 8's table has no 960H; family 10's keeps the five of family 8 as well.
    if (code > 5 || (code == kRes960H && !family10)) return "";
    return kVX3020NNames[code];
}

// Together with GroupCount() this covers the full channel count: 16 cameras make 4 groups of 4, or
// 2 groups of 8 on sub-model 3.
int CP7000RateRule::GroupSize(int channels) const {
    const int base = channels <= 4 ? 1 : channels <= 8 ? 2 : 4;
    return m_s.subModel == 3 ? base * 2 : base;
}

// Equals GroupCount() times GroupBudget(): 4 * 120 = 480, or 2 * 120 = 240 on sub-model 3. A
// change to one needs the others changed too.
int CP7000RateRule::Total() const {
    const int full = m_s.pal ? 400 : 480;
    return m_s.subModel == 3 ? full / 2 : full;
}

// Reads the resolutions and rates as they stand in `v`, so a new resolution has to be in `v`
// before the call. The clamp keeps the answer within the slider.
int CP7000RateRule::Limit(const RecordModeValues& v, int cam) const {
    if (cam < 0 || cam >= 16) return 0;
    const int r =
        CalcRecordFpsLimit(v.res.data(), v.fps.data(), static_cast<std::int8_t>(m_s.pal ? 1 : 0), Total(),
                           static_cast<std::int8_t>(v.channels), static_cast<std::int8_t>(cam));
    return std::clamp(r, 0, RateMax());
}

// One rate goes to every reached row, so the cap has to suit the tightest of them. The range check
// on `moved` must come first, since the row is used as a shift count and an index.
std::vector<std::uint8_t> CP7000RateRule::RateForMove(const RecordModeValues& v, std::span<const int> reached,
                                                      int moved, int position) const {
    if (reached.empty() || moved < 0 || moved >= 16) return {};
    const int c = std::clamp(v.channels, 1, 16);
    const bool checked = (v.checked >> moved) & 1u;
    const int f = RateMax();
    int cap = f;
    if (m_s.linked) {
        if (checked) {
            // The lowest code is the heaviest of 4CIF, 2CIF and CIF, and starting at CIF keeps
            // higher codes out. One 4CIF camera among the channels is enough to give 30 / 4 = 7
            // for all, checked or not.
            int m = kResCif;
            for (int i = 0; i < c; ++i) m = std::min<int>(m, v.res[static_cast<std::size_t>(i)]);
            cap = f / RecordSumWeight(static_cast<std::uint8_t>(m));
        } else {
            cap = Limit(v, moved);
        }
    } else {
        const int n = GroupSize(c);
        auto groupWeight = [&](int g) {
            // The weight is read from the group's last camera below the channel count, which
            // stands for the whole group because its cameras share a resolution.
            const int last = std::min(n * g + n, c) - 1;
            return RecordSumWeight(v.res[static_cast<std::size_t>(std::max(last, 0))]);
        };
        if (checked) {
            cap = f;
            // Each group with checked cameras sets its own limit and the smallest wins. NTSC
            // groups of four at CIF: two checked beside two at 30 allow (120 - 60) / 2 = 30, a
            // fully checked group 120 / 4 = 30; at 2CIF the latter allows only 15.
            for (int g = 0; g * n < c; ++g) {
                int k = 0, used = 0;
                for (int i = n * g; i < n * g + n && i < c; ++i) {
                    if ((v.checked >> i) & 1u)
                        ++k;
                    else
                        used += v.fps[static_cast<std::size_t>(i)] *
                                RecordSumWeight(v.res[static_cast<std::size_t>(i)]);
                }
                if (k > 0) cap = std::min(cap, ((GroupBudget() - used) / groupWeight(g)) / k);
            }
        } else {
            // Only the moved camera's own group counts: three CIF neighbours at 25 leave 120 - 75
            // = 45, which the final clamp cuts to the top rate.
            const int g = moved / n;
            int used = 0;
            for (int i = n * g; i < n * g + n && i < c; ++i)
                if (i != moved)
                    used += v.fps[static_cast<std::size_t>(i)] *
                            RecordSumWeight(v.res[static_cast<std::size_t>(i)]);
            cap = (GroupBudget() - used) / groupWeight(g);
        }
    }
    // A group or a recorder already over its budget gives 0, never a negative or wrapped rate.
    const int rate = std::clamp(std::min(position, cap), 0, f);
    return std::vector<std::uint8_t>(reached.size(), static_cast<std::uint8_t>(rate));
}

// Unlinked, the group budget is shared by a full group whatever the old rates were: NTSC groups of
// four get 30 at CIF, 15 at 2CIF and 120 / 4 / 4 = 7 at 4CIF.
std::vector<std::uint8_t> CP7000RateRule::RateForResolution(const RecordModeValues& v,
                                                            std::span<const int> reached, int code) const {
    const int w = RecordSumWeight(static_cast<std::uint8_t>(code));
    const int f = RateMax();
    if (!m_s.linked) {
        const int n = GroupSize(std::clamp(v.channels, 1, 16));
        return std::vector<std::uint8_t>(reached.size(),
                                         static_cast<std::uint8_t>(std::min(f, (GroupBudget() / w) / n)));
    }
    // A single unchecked row gets what the recorder has left. A checked row, even alone, gets the
    // top rate divided by the weight.
    if (reached.size() == 1 && !((v.checked >> reached[0]) & 1u))
        return {static_cast<std::uint8_t>(Limit(v, reached[0]))};
    return std::vector<std::uint8_t>(reached.size(), static_cast<std::uint8_t>(f / w));
}

std::vector<int> CP7000RateRule::ResolutionRows(const RecordModeValues& v, int row) const {
    const int c = std::clamp(v.channels, 1, 16);
    if (m_s.linked || row < 0 || row >= c) return IRecordRateRule::ResolutionRows(v, row);
    // By groups: row's own, and every group whose first camera is checked when row is checked too; all
    // N cameras of a group, the hidden ones past the camera count as well.
    const int n = GroupSize(c);
    // Only the first camera of another group is tested. In groups of four with rows 5, 8 and 13
    // checked, a pick on row 5 reaches 4..7 and 8..11 but not 12..15.
    const bool checked = (v.checked >> row) & 1u;
    std::vector<int> out;
    for (int g = 0; g < GroupCount(); ++g) {
        const int first = n * g;
        if (first >= 16) break;
        if (row / n != g && !(checked && ((v.checked >> first) & 1u))) continue;
        for (int i = first; i < first + n && i < 16; ++i) out.push_back(i);
    }
    return out;
}

// NTSC with 16 cameras at 4CIF: 120 / 4 = 30 frames, so 1 each and the 14 left over raise the
// first 14 cameras to 2. Four CIF cameras with the doubled budget would get 60 and are held to 30.
std::vector<std::uint8_t> P6000PresetSplit(int code, int channels, bool pal, bool ext) {
    if (channels != 4 && channels != 8 && channels != 16) return {};
    const int budget = (pal ? 100 : 120) * (ext ? 2 : 1);
    const int total = budget / RecordOwnWeight(static_cast<std::uint8_t>(std::clamp(code, 0, 255)));
    const int top = pal ? 25 : 30;
    std::vector<std::uint8_t> out;
    for (int c = 0; c < channels; ++c)
        out.push_back(
            static_cast<std::uint8_t>(std::min(total / channels + (c < total % channels ? 1 : 0), top)));
    return out;
}

// The same figure as in P6000PresetSplit, which works it out for itself; the two must stay equal
// or drags and presets would follow different budgets.
int CP6000RateRule::Budget() const {
    return (m_s.pal ? 100 : 120) * (m_s.ext ? 2 : 1);
}

int CP6000RateRule::CalcFpsLeft(int weight, int cameras, int used) const {
    const int div = weight * cameras;
    return div > 0 ? (Budget() - used) / div : 0;
}

// Camera 0 speaks for all, since ResolutionRows writes every camera's resolution together.
bool CP6000RateRule::Grouped(const RecordModeValues& v) const {
    return m_s.connected && m_s.boardVariant == 0 && v.channels > 4 && v.res[0] == kResCif;
}

// In groups the check marks are ignored: a drag on row 6 starts at 6 / 4 * 4 = 4 and moves rows
// 4..7.
std::vector<int> CP6000RateRule::RateRows(const RecordModeValues& v, int row) const {
    if (!Grouped(v)) return IRecordRateRule::RateRows(v, row);
    std::vector<int> out;
    if (row < 0 || row >= v.channels) return out;
    for (int i = row / 4 * 4; i < row / 4 * 4 + 4 && i < v.channels; ++i) out.push_back(i);
    return out;
}

std::vector<int> CP6000RateRule::ResolutionRows(const RecordModeValues& v, int) const {
    std::vector<int> out;
    for (int c = 0; c < std::clamp(v.channels, 0, 16); ++c) out.push_back(c);
    return out;
}

// Caps the drag by an even share of what the others leave. Eight CIF cameras in groups, the other
// four at 20: (120 - 80) / 4 = 10, so a drag to 25 stores 10.
std::vector<std::uint8_t> CP6000RateRule::RateForMove(const RecordModeValues& v, std::span<const int> reached,
                                                      int moved, int position) const {
    if (reached.empty() || moved < 0 || moved >= 16) return {};
    const int k = Grouped(v) ? 4 : static_cast<int>(reached.size());
    int rate = std::max(position, 0);
    // All of these conditions must hold to skip the budget; the position is then stored as
    // dropped, limited only to what a byte holds.
    const bool uncapped = m_s.motionPage && m_s.connected && m_s.boardVariant != 0 &&
                          (m_s.modelVariant == 5 || m_s.modelVariant == 6) && m_s.alarmMode == 0;
    if (!uncapped) {
        const int cap = CalcFpsLeft(RecordOwnWeight(v.res[static_cast<std::size_t>(moved)]), k,
                                    RecordRulesUsedOutside(v, reached));
        rate = std::min(rate, std::max(cap, 0));
    }
    // Every camera at 0 would stop the recorder: such a change keeps 1.
    const bool correct = m_s.connected && (m_s.boardVariant == 0 || !m_s.zeroRateAllowed);
    // The cap can bring the rate to 0 as well as the drag, so this test has to follow it. A single
    // other camera above 0 is enough to let the 0 stand.
    if (correct && rate == 0) {
        int sum = 0;
        for (int c = 0; c < v.channels && c < 16; ++c)
            if (!RecordRulesReached(reached, c)) sum += v.fps[static_cast<std::size_t>(c)];
        if (sum == 0) rate = 1;
    }
    return std::vector<std::uint8_t>(reached.size(), static_cast<std::uint8_t>(std::min(rate, 255)));
}

// Entry i is the rate of camera i, which fits the rows only when they come from ResolutionRows,
// covering every camera from 0. The old rates are not read, as all are replaced.
std::vector<std::uint8_t> CP6000RateRule::RateForResolution(const RecordModeValues& v,
                                                            std::span<const int> reached, int code) const {
    std::vector<std::uint8_t> split = P6000PresetSplit(code, v.channels, m_s.pal, m_s.ext);
    if (split.size() != reached.size()) return {};  // a camera count the split has no rates for
    return split;
}

// Family 3 turns 7 into 10, 14 into 10 and 15 into 20. The others turn 43 into 40 and 3 into 0,
// which is then raised to 5.
int DurationDays(int position, bool p6000) {
    const int p = std::clamp(position, 0, 90);
    if (p6000) {
        if (p <= 5) return 5;
        if (p <= 10) return 10;
        return std::min((p + 5) / 10 * 10, 90);
    }
    const int d = p / 5 * 5;
    return d > 85 ? 90 : std::max(d, 5);
}
