/*
 * Turns a change of video standard into a list of byte writes without touching the record;
 * ApplyByteWrites then stores the list. VideoStandardWrites picks the function for the page group,
 * and each one derives two things: the single pre_alarm_fps rate, and the rates of the cameras in
 * use for each record mode. Most rates come from a total frame budget, lower for PAL than for
 * NTSC, shared among the cameras. The P7000 and P6000 functions also reset the record resolutions
 * to 0.
 */
#include "setup/display_system/SetupVideoStandard.h"

#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupHost.h"

namespace {

// The five record modes whose rates follow the standard, in the order they are rewritten.
const DbU8* const kVideoStandardFpsArrays[] = {&db::audio_event_fps, &db::schedule_fps, &db::motion_fps,
                                               &db::alarm_fps, &db::normal_fps};

// With j left at -1 the camera is the first index and the second is 0; with j given, j is the
// first index (a profile row) and the camera the second.
void VideoStandardCameras(std::vector<SetupByteWrite>& out, const DbU8& f, int n, int value, int j = -1) {
    for (int c = 0; c < n; ++c)
        out.push_back(j < 0 ? SetupByteWrite{&f, c, 0, static_cast<std::uint8_t>(value)}
                            : SetupByteWrite{&f, j, c, static_cast<std::uint8_t>(value)});
}

// res 0 / 1 / other of a row.
int VideoStandardPick(int res, int a, int b, int c) {
    return res == 0 ? a : res == 1 ? b : c;
}

}  // namespace

std::vector<SetupByteWrite> VideoStandardWritesK7000(const VideoStandardInput& in) {
    std::vector<SetupByteWrite> out;
    const int n = SetupChannelCount(in.channels);
    const bool pal = in.standard != 0;
    const bool sub1 = in.subModel == 1;
    const int mid = in.midFps;
    const int r = in.resolution;
    int fps647 = 0;
    // The rate falls as cameras and resolution load rise. Eight cameras on sub-model 1 share a row
    // with sixteen on the other sub-models, and sixteen on sub-model 1 take the lowest row.
    // Sixteen NTSC cameras, not sub-model 1, at resolution 1 get 15.
    if (n <= 4)
        fps647 = pal ? 25 : 30;
    else if (n <= 8 && !sub1)
        fps647 = pal ? VideoStandardPick(r, 12, 25, 25) : VideoStandardPick(r, 15, 30, 30);
    else if (n <= 8 || !sub1)
        fps647 = pal ? VideoStandardPick(r, mid, 12, 25) : VideoStandardPick(r, 5, 15, 30);
    else
        fps647 = pal ? VideoStandardPick(r, 3, mid, 12) : VideoStandardPick(r, 3, 5, 15);
    // Records above 3.0 keep their own non-alarmed rate.
    const bool keep = DbVersion{in.major, in.minor}.Above(3, 0);
    if (!keep) out.push_back({&db::pre_alarm_fps, 0, 0, static_cast<std::uint8_t>(fps647)});
    int f = 0;
    if (in.major >= 2) {
        const int budget = pal ? (sub1 ? 200 : 400) : (sub1 ? 240 : 480);
        // The even share is rounded down to a rate in the standard's list, whatever the
        // resolution. Sixteen NTSC cameras, not sub-model 1: 480 / 64 = 7, which becomes 5. In PAL
        // 400 / 64 = 6, which becomes midFps, 5 or 6.
        const int d = budget / (4 * n);
        if (pal)
            f = d >= 25 ? 25 : d >= 12 ? 12 : d >= mid ? mid : d >= 3 ? 3 : d >= 1 ? 1 : 0;
        else
            f = d >= 30 ? 30 : d >= 15 ? 15 : d >= 10 ? 10 : d >= 5 ? 5 : d >= 3 ? 3 : d >= 1 ? 1 : 0;
    } else {
        // The record's own rate: the new one, or the kept one when the record keeps it.
        f = keep ? in.nonAlarmFps : fps647;
    }
    for (const DbU8* a : kVideoStandardFpsArrays) VideoStandardCameras(out, *a, n, f);
    return out;
}

std::vector<SetupByteWrite> VideoStandardWritesP7000(const VideoStandardInput& in) {
    std::vector<SetupByteWrite> out;
    // Without a connection the channel count is ignored and all 16 cameras are rewritten.
    const int n = in.connected ? SetupChannelCount(in.channels) : 16;
    const bool pal = in.standard != 0;
    const bool sub3 = in.subModel == 3;
    const int r = in.resolution;
    int fps647 = 0;
    if (n <= 4)
        fps647 = pal ? 25 : 30;
    else if (n <= 8)
        fps647 = sub3 ? (pal ? VideoStandardPick(r, 6, 12, 25) : VideoStandardPick(r, 7, 15, 30))
                      : (pal ? VideoStandardPick(r, 12, 25, 25) : VideoStandardPick(r, 15, 30, 30));
    else
        fps647 = sub3 ? (pal ? VideoStandardPick(r, 3, 6, 12) : VideoStandardPick(r, 3, 7, 15))
                      : (pal ? VideoStandardPick(r, 6, 12, 25) : VideoStandardPick(r, 7, 15, 30));
    out.push_back({&db::pre_alarm_fps, 0, 0, static_cast<std::uint8_t>(fps647)});
    // The resolutions go to 0, yet the pre_alarm_fps rate above was picked with the resolution
    // passed in.
    for (const DbU8* a : {&db::normal_resolution, &db::alarm_resolution, &db::motion_resolution,
                          &db::schedule_resolution, &db::audio_event_resolution, &db::duration_resolution})
        VideoStandardCameras(out, *a, n, 0);
    const int budget = pal ? (sub3 ? 200 : 400) : (sub3 ? 240 : 480);
    // Unlike the K7000 function, the share is used as it is, with no rounding to a list: 480 / (4
    // * 16) = 7. For 8 and 16 cameras this equals the table's resolution 0 figure.
    const int f = budget / (4 * n);
    for (const DbU8* a : kVideoStandardFpsArrays) VideoStandardCameras(out, *a, n, f);
    return out;
}

std::vector<SetupByteWrite> VideoStandardWritesP6000(const VideoStandardInput& in) {
    std::vector<SetupByteWrite> out;
    const int n = SetupChannelCount(in.channels);
    const bool pal = in.standard != 0;
    const int budget = pal ? (in.extFlag ? 200 : 100) : (in.extFlag ? 240 : 120);
    // Each shift step halves the rate: one past 4 cameras, one more past 8, two for resolution 0
    // and one for resolution 1. Sixteen cameras at resolution 0 shift by 6, so 120 gives 1; the
    // smallest budget, 100, also gives 1, so the rate never reaches 0.
    const int shift = 2 + (n > 4 ? 1 : 0) + (n > 8 ? 1 : 0) + VideoStandardPick(in.resolution, 2, 1, 0);
    const int fps647 = budget >> shift;
    out.push_back({&db::pre_alarm_fps, 0, 0, static_cast<std::uint8_t>(fps647)});
    for (const DbU8* a : {&db::normal_resolution, &db::motion_resolution, &db::schedule_resolution,
                          &db::audio_event_resolution, &db::duration_resolution})
        VideoStandardCameras(out, *a, n, 0);
    // A sub-variant holds alarm settings in four sensor profiles, so each profile row is written
    // in place of the single alarm array.
    if (in.subVariant)
        for (int p = 0; p < 4; ++p) VideoStandardCameras(out, db::sensor_profile_resolution, n, 0, p);
    else
        VideoStandardCameras(out, db::alarm_resolution, n, 0);
    // The remainder goes to the lowest cameras, one unit each, so the whole budget is spent. With
    // 120 and 16 cameras, 30 units give 2 to the first 14 cameras and 1 to the last two.
    const int units = budget / 4;
    for (int c = 0; c < n; ++c) {
        const auto v = static_cast<std::uint8_t>(units / n + (c < units % n ? 1 : 0));
        for (const DbU8* a : {&db::audio_event_fps, &db::schedule_fps, &db::motion_fps, &db::normal_fps})
            out.push_back({a, c, 0, v});
        if (in.subVariant)
            for (int p = 3; p >= 0; --p) out.push_back({&db::sensor_profile_fps, p, c, v});
        else
            out.push_back({&db::alarm_fps, c, 0, v});
    }
    return out;
}

std::vector<SetupByteWrite> VideoStandardWritesVX3020N(const VideoStandardInput& in) {
    std::vector<SetupByteWrite> out;
    // Any other family gets an empty list, so applying it changes nothing.
    if (in.family != MF_TW7000) return out;
    const int n = SetupChannelCount(in.channels);
    // This rate depends on the resolution alone, not on the standard.
    out.push_back({&db::pre_alarm_fps, 0, 0,
                   static_cast<std::uint8_t>(in.resolution == 1   ? 6
                                             : in.resolution == 2 ? 12
                                                                  : 3)});
    // Every camera gets the full rate of the standard, with no division by the channel count.
    const int f = in.standard != 0 ? 25 : 30;
    for (const DbU8* a : {&db::audio_event_fps, &db::schedule_fps, &db::motion_fps, &db::alarm_fps})
        VideoStandardCameras(out, *a, n, f);
    // With profiles, the four record profile rows take the place of normal_fps.
    if (in.profiles)
        for (int p = 0; p < 4; ++p) VideoStandardCameras(out, db::record_profile_fps, n, f, p);
    else
        VideoStandardCameras(out, db::normal_fps, n, f);
    return out;
}

std::vector<SetupByteWrite> VideoStandardWrites(int group, const VideoStandardInput& in) {
    switch (group) {
        case kGroupP7000:
            return VideoStandardWritesP7000(in);
        case kGroupP6000:
            return VideoStandardWritesP6000(in);
        case kGroupVX3020N:
            return VideoStandardWritesVX3020N(in);
        // K7000 also serves any group not listed above.
        default:
            return VideoStandardWritesK7000(in);
    }
}

void ApplyByteWrites(DbRecord& db, const std::vector<SetupByteWrite>& writes) {
    // Writes go in list order, so a later entry for the same element would win.
    for (const SetupByteWrite& w : writes) db.Set(*w.field, w.i, w.j, w.value);
}
