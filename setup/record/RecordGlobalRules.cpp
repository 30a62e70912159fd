/*
 * Works out, from the values passed in, the rows, list lengths, rates and durations of the
 * recorder-wide record settings, with separate functions for the recorder families. No state is
 * kept between calls; P6000ApplyResolution writes, and only into the record it is handed. Several
 * functions depend on each other's numbers: one turns a list index into a value, another turns the
 * stored value back into an index, and a count function says where the list ends, so their tables
 * have to change together.
 */
#include "setup/record/RecordGlobalRules.h"

#include <algorithm>

#include "records/DvrDBFields.h"
#include "setup/record/RecordRules.h"

bool GlobalK7000AlarmWording(DbVersion v) {
    return v.Above(3, 0);
}

bool GlobalK7000AlarmEventMode(DbVersion v) {
    return v.AtLeast(2, 3);
}

// Below the alarm wording there are seven fixed rows, and from 2.3 on the alarm mode is appended
// last. So 2.2 gives seven rows, 3.0 gives eight, and 3.1 gives the ten-row list, where alarm mode
// stands fourth.
std::vector<int> GlobalK7000RowKeys(DbVersion v) {
    if (GlobalK7000AlarmWording(v))
        return {kGlobalWatermark,   kGlobalOverwrite,   kGlobalQuality,      kGlobalAlarmMode,
                kGlobalNonAlarmRes, kGlobalNonAlarmFps, kGlobalPostDuration, kGlobalPreRes,
                kGlobalPreFps,      kGlobalPreDuration};
    std::vector<int> keys{kGlobalWatermark,   kGlobalOverwrite,    kGlobalPreRes, kGlobalPreFps,
                          kGlobalPreDuration, kGlobalPostDuration, kGlobalQuality};
    if (GlobalK7000AlarmEventMode(v)) keys.push_back(kGlobalAlarmMode);
    return keys;
}

std::vector<int> GlobalVX3020NRowKeys() {
    return {kGlobalWatermark,    kGlobalOverwrite,     kGlobalQuality,     kGlobalAlarmMode,
            kGlobalNonAlarmMode, kGlobalNonAlarmRes,   kGlobalNonAlarmFps, kGlobalPostDuration,
            kGlobalDisplayMode,  kGlobalDisplayFreeze, kGlobalPreRes,      kGlobalPreFps,
            kGlobalPreDuration};
}

// midFps matters under PAL alone, where it fills index 3; NTSC has 5 there. The lengths differ
// too, six against seven, so an index means something only with the standard it was picked under.
std::vector<int> GlobalK7000Rates(bool pal, int midFps) {
    if (pal) return {0, 1, 3, midFps, 12, 25};
    return {0, 1, 3, 5, 10, 15, 30};
}

// Index 0 and an index outside the list both give 0. Index 6 is 30 under NTSC but past the end
// under PAL, so it gives 0 there.
int GlobalK7000RateOfIndex(int index, bool pal, int midFps) {
    const std::vector<int> r = GlobalK7000Rates(pal, midFps);
    return index >= 1 && index < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(index)] : 0;
}

// Reverse of GlobalK7000RateOfIndex. 5 and 6 share entry 3 under either standard, while the higher
// rates count only under the standard that lists them: a stored 15 shows entry 5 under NTSC and
// entry 0 under PAL.
int GlobalK7000PreRateIndex(int rate, bool pal) {
    switch (rate) {
        case 1:
            return 1;
        case 3:
            return 2;
        case 5:
        case 6:
            return 3;
        case 10:
            return pal ? 0 : 4;
        case 12:
            return pal ? 4 : 0;
        case 15:
            return pal ? 0 : 5;
        case 25:
            return pal ? 5 : 0;
        case 30:
            return pal ? 0 : 6;
        default:
            return 0;
    }
}

int GlobalK7000NonAlarmRateIndex(int rate) {
    return rate == 1 ? 1 : rate == 3 ? 2 : (rate == 5 || rate == 6) ? 3 : 0;
}

int GlobalK7000TopPreRate(int subModel, int channels, int code, bool pal, int midFps) {
    // Steps from the top: 0 full rate, 1 the 15/12 step, 2 the 5/mid step, 3 the 3 step.
    static constexpr int kStep[2][3][3] = {
        {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}},  // sub-model 0: up to 4, 5 to 8, more than 8 channels
        {{1, 0, 0}, {2, 1, 0}, {3, 2, 1}},  // sub-model 1
    };
    const int s = subModel == 1 ? 1 : 0;
    const int band = channels <= 4 ? 0 : channels <= 8 ? 1 : 2;
    if (code < 0 || code > 2) {
        // A code without a row offers four entries (three on the half-budget models).
        return GlobalK7000RateOfIndex(s ? 2 : 3, pal, midFps);
    }
    // Sub-model 0 with 16 channels reads the third band: code 0 gives step 2, which is 5 under
    // NTSC or midFps under PAL, and code 2 gives step 0, the full 30 or 25.
    switch (kStep[s][band][code]) {
        case 0:
            return pal ? 25 : 30;
        case 1:
            return pal ? 12 : 15;
        case 2:
            return pal ? midFps : 5;
        default:
            return 3;
    }
}

int GlobalK7000RateCount(bool preRow, bool alarmWording, int code, int subModel, int channels, bool pal,
                         int midFps) {
    if (!preRow || alarmWording) return code == 1 ? 3 : code == 2 ? 4 : 2;
    if (code < 0 || code > 2) return subModel == 1 ? 3 : 4;
    // The list is cut just after its top rate. PAL, sub-model 0, 16 channels and code 1 have a top
    // of 12, which is index 4, so five entries are offered.
    const int top = GlobalK7000TopPreRate(subModel, channels, code, pal, midFps);
    const std::vector<int> r = GlobalK7000Rates(pal, midFps);
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i] == top) return static_cast<int>(i) + 1;
    return 2;
}

int GlobalK7000DefaultFps(int item, int index, bool alarmWording, std::uint32_t alarmMode, bool pal,
                          int midFps, int subModel, int channels) {
    if (alarmWording && (item == 17 || item == 10)) {
        // Item 10 alone depends on the alarm mode: mode 1 resets its rate to 0 whatever the index,
        // while item 17 goes on to the index tests.
        if (item == 10 && alarmMode == 1) return 0;
        if (index == 0) return 1;
        if (index == 1) return 3;
        if (index == 2) return pal && midFps == 6 ? 6 : 5;
        return -1;
    }
    if (item != 17) return -1;
    return GlobalK7000TopPreRate(subModel, channels, index, pal, midFps);
}

// The list runs from 0 to the count less one, so code 2 offers 0 to 12. For family 8,
// GlobalVX3020NDefaultFps resets to exactly that last entry.
int GlobalVX3020NRateCount(int code) {
    switch (code) {
        case 0:
        case 5:
            return 4;
        case 1:
            return 7;
        case 2:
            return 13;
        case 3:
            return 3;
        default:
            return 2;
    }
}

int GlobalVX3020NDefaultFps(int index, bool family10) {
    static constexpr int kFamily8[] = {3, 6, 12, 2, 1, 3};
    static constexpr int kFamily10[] = {3, 6, 12, 3};
    if (family10) return index >= 0 && index < 4 ? kFamily10[index] : -1;
    return index >= 0 && index < 6 ? kFamily8[index] : -1;
}

// Index and stored code are the same number except for family 10's fourth entry. A negative index
// becomes code 0.
std::uint8_t GlobalVX3020NCodeOfIndex(int index, bool family10) {
    return static_cast<std::uint8_t>(family10 && index == 3 ? kRes960H : std::max(index, 0));
}

int GlobalVX3020NResolutionCount(bool family10) {
    return family10 ? 4 : 5;
}

int GlobalDurationSeconds(int index, bool p6000) {
    if (p6000) return index == 1 ? 10 : 0;
    return index >= 1 && index <= 4 ? 5 * index : 0;
}

// A stored value that is not in the list, such as 7 seconds, shows entry 0; 15 gives 15 / 5 = 3,
// which GlobalDurationSeconds turns back into 15.
int GlobalDurationIndex(int seconds, bool p6000) {
    if (p6000) return seconds == 10 ? 1 : 0;
    return (seconds == 5 || seconds == 10 || seconds == 15 || seconds == 20) ? seconds / 5 : 0;
}

int GlobalP6000PreRateCount(int channels, int code, bool pal) {
    static constexpr int kCount[3][3][2] = {
        {{8, 7}, {16, 13}, {31, 26}},  // up to 4 channels (and counts above 8 other than 16)
        {{4, 4}, {8, 7}, {16, 13}},    // 5 to 8
        {{2, 2}, {4, 4}, {8, 7}},      // 16
    };
    const int band = channels == 16 ? 2 : (channels > 4 && channels <= 8) ? 1 : 0;
    const int c = code >= 0 && code <= 2 ? code : 0;
    return kCount[band][c][pal ? 1 : 0];
}

// For 4, 8 and 16 channels each rate is one below the length GlobalP6000PreRateCount gives: 8
// channels, NTSC and code 1 reset to 7 in a list of 8 entries.
int GlobalP6000DefaultPreFps(int channels, int code, bool pal) {
    static constexpr int kTop[3][3][2] = {
        {{7, 6}, {15, 12}, {30, 25}},
        {{3, 3}, {7, 6}, {15, 12}},
        {{1, 1}, {3, 3}, {7, 6}},
    };
    const int band = channels <= 4 ? 0 : channels <= 8 ? 1 : 2;
    const int c = code >= 0 && code <= 2 ? code : 0;
    return kTop[band][c][pal ? 1 : 0];
}

// Rows are numbered in the order place is called, so the call order is the order on screen.
// Without a connection, above 4.2, with 16 channels and no extFlag: overwrite 0, post duration 1,
// quality 2, mode 3, block from 4. pairRows is then 0 to 4, valueRows 5 and 6, and privacyY 368.
GlobalP6000Layout ComputeGlobalP6000Layout(const GlobalP6000Input& in) {
    GlobalP6000Layout out;
    // The struct gives row no default, so without this fill the kinds that are not placed would
    // hold indeterminate values.
    std::fill(std::begin(out.row), std::end(out.row), -1);
    const bool newer = in.version.Above(4, 2);
    int next = 0;
    auto place = [&](int kind) { out.row[kind] = next++; };
    if (!newer) {
        for (int k = kP6000Watermark; k <= kP6000Audio; ++k) place(k);
    } else {
        const bool preEvent = in.connected && in.preEventFlag;
        place(kP6000Overwrite);
        if (preEvent) place(kP6000PreDuration);
        place(kP6000PostDuration);
        place(kP6000Quality);
        const bool eventExt = !in.connected || in.subVariant;
        const bool alarmExt = !eventExt && in.hello14 == 5 && in.version.major >= 5;
        if (eventExt) {
            // The audio row gives its place to the event mode.
            out.eventWording = true;
            place(kP6000Mode);
            out.blockRow = next;
            out.nonMotionCaption = true;
            if (in.channels > 4) {
                out.privacyY = 368;
                out.audioConfig = true;
            }
        } else {
            place(kP6000Audio);
            if (alarmExt) {
                out.eventWording = true;
                out.alarmExtension = true;
                place(kP6000Mode);
                out.blockRow = next;
            }
        }
    }
    // These two tests come after the layout so that they override the 368 set above as well as the
    // default.
    if (in.connected && in.hello14 == 2) out.privacyY = -1;
    if (in.extFlag) out.privacyY = -1;
    // The bars follow the rows shown: a pair behind every row, a value bar alone behind the block's
    // second and third rows.
    int last = -1;
    for (int r : out.row) last = std::max(last, r);
    for (int r = 0; r <= last; ++r) out.pairRows.push_back(r);
    if (out.blockRow >= 0) {
        out.pairRows.push_back(out.blockRow);
        out.valueRows = {out.blockRow + 1, out.blockRow + 2};
    }
    return out;
}

void P6000ApplyResolution(DbRecord& db, int code, int channels, bool pal, bool ext, bool linked) {
    const int n = std::clamp(channels, 0, 16);
    const auto c8 = static_cast<std::uint8_t>(std::clamp(code, 0, 255));
    for (int cam = 0; cam < n; ++cam) db.Set(db::motion_resolution, cam, c8);
    // The preset is worked out from the unclamped code and channel count, and its length decides
    // how many cameras get a rate. An empty result leaves the stored rates as they are.
    const std::vector<std::uint8_t> split = P6000PresetSplit(code, channels, pal, ext);
    for (std::size_t cam = 0; cam < split.size(); ++cam) {
        db.Set(db::motion_fps, static_cast<int>(cam), split[cam]);
        if (linked) db.Set(db::audio_event_fps, static_cast<int>(cam), split[cam]);
    }
}
