// The fields of the working configuration record DvrDB, by their offsets in it. Index order of arrays:
// camera (0..15), user slot, row ... as each comment says; Get(field, i, j) reads element (i, j).
#pragma once

#include "records/DbRecord.h"

namespace db {

namespace decl {
// Home layout of the fields below; it is what lets OffsetOf send them through a block map when the
// record is a family image.
constexpr DbLayout W = DbLayout::Working;
// Single bytes have no order, so these fields need no entry in kSwapFields.
constexpr DbU8 U8(const char* n, int off) {
    return dbdecl::Num<std::uint8_t>(n, W, off);
}
// count elements at off + index (index first .. first + count - 1, counted from the field's base)
constexpr DbU8 U8s(const char* n, int base, int count, int first = 0) {
    // The base is the offset of index 0 even when first is above 0. With base 7146 and first 6,
    // the first stored byte is 7152.
    return dbdecl::Num<std::uint8_t>(n, W, base, dbdecl::Dim(count, 1, first));
}
// Element (i, j) lies at base + i * a.stride + j * b.stride. For schedule_table, (2, 5) is 2384 +
// 2 * 24 + 5 = 2437.
constexpr DbU8 U8Grid(const char* n, int base, DbDim a, DbDim b) {
    return dbdecl::Num<std::uint8_t>(n, W, base, a, b);
}
// A field of this kind must also be listed in kSwapFields. Otherwise ToHostOrder leaves its bytes
// in network order while ReadNum stops converting them, and the value reads wrongly on a
// little-endian host.
constexpr DbU16 U16(const char* n, int off) {
    return dbdecl::Num<std::uint16_t>(n, W, off);
}
constexpr DbU16 U16s(const char* n, int off, int count) {
    return dbdecl::Num<std::uint16_t>(n, W, off, dbdecl::Dim(count, 2));
}
// Strides count bytes, not elements, so the inner dimension needs a stride of 2. For ptz_limit,
// (2, 5) is 4320 + 2 * 32 + 5 * 2 = 4394.
constexpr DbU16 U16Grid(const char* n, int base, DbDim a, DbDim b) {
    return dbdecl::Num<std::uint16_t>(n, W, base, a, b);
}
// Needs an entry in kSwapFields, as the 16-bit fields do.
constexpr DbU32 U32(const char* n, int off) {
    return dbdecl::Num<std::uint32_t>(n, W, off);
}
// The stride equals the slot size, so consecutive texts touch. A maxChars one below the slot
// leaves room for a terminator; equal values allow a text that fills the slot without one.
constexpr DbText Txt(const char* n, int base, int slot, int maxChars, int count = 1, int first = 0) {
    return dbdecl::Text(n, W, base, slot, maxChars, dbdecl::Dim(count, slot, first));
}
// Fits one-byte elements only; a 16-bit field per camera needs Dim(16, 2).
constexpr DbDim Cams = dbdecl::Dim(16, 1);
using dbdecl::Dim;
}  // namespace decl

using namespace decl;

inline constexpr int kCameras = 16;

// Version and video
inline constexpr DbU8 db_major = U8("db_major", 0);
// The version pair has the same offset in all three images, because each block map begins by
// copying the first bytes straight across.
inline constexpr DbU8 db_minor = U8("db_minor", 1);
inline constexpr DbU8 video_standard = U8("video_standard", 2);  // 0 NTSC, 1 PAL
inline constexpr DbU8 ir_remote_address = U8("ir_remote_address", 3);
// Read as an unsigned 32-bit count, so values past 2038 do not turn negative.
inline constexpr DbU32 dvr_time = U32("dvr_time", 4);  // seconds since 1970, recorder clock

// Camera pages (per camera)
inline constexpr DbU8 cam_hue = U8s("cam_hue", 8, 16);
// The five 16-byte camera runs from 8 to 87 touch each other and cam_title, so none of them can
// grow in place.
inline constexpr DbU8 cam_saturation = U8s("cam_saturation", 24, 16);
inline constexpr DbU8 cam_contrast = U8s("cam_contrast", 40, 16);
inline constexpr DbU8 cam_brightness = U8s("cam_brightness", 56, 16);
inline constexpr DbU8 cam_covert = U8s("cam_covert", 72, 16);
// Camera 2 has its title at 88 + 2 * 32 = 152. The sixteenth slot ends at 599, just before
// spot_mode.
inline constexpr DbText cam_title = Txt("cam_title", 88, 32, 31, 16);

// Spot and OSD
inline constexpr DbU8 spot_mode = U8("spot_mode", 600);
inline constexpr DbU8 spot_dwell = U8s("spot_dwell", 604, 16);
inline constexpr DbU8 spot_event = U8s("spot_event", 620, 16);
inline constexpr DbU8 osd_status_bar = U8("osd_status_bar", 636);
inline constexpr DbU8 osd_event_display = U8("osd_event_display", 637);
inline constexpr DbU8 osd_camera_name = U8("osd_camera_name", 638);
inline constexpr DbU8 osd_blending = U8("osd_blending", 639);

// Record > Global (644 and 647 are the pre-alarm pair, 6556 and 6557 the non-alarmed pair)
inline constexpr DbU8 pre_alarm_resolution = U8("pre_alarm_resolution", 644);
inline constexpr DbU8 watermark = U8("watermark", 645);
inline constexpr DbU8 hdd_overwrite = U8("hdd_overwrite", 646);
inline constexpr DbU8 pre_alarm_fps = U8("pre_alarm_fps", 647);
// Two bytes at 648 and 649, high byte first in network order.
inline constexpr DbU16 pre_alarm_duration = U16("pre_alarm_duration", 648);
inline constexpr DbU16 post_alarm_duration = U16("post_alarm_duration", 650);
inline constexpr DbU8 rec_quality = U8("rec_quality", 652);

// Record modes (per camera)
inline constexpr DbU8 normal_fps = U8s("normal_fps", 656, 16);
inline constexpr DbU8 normal_audio = U8s("normal_audio", 672, 16);
// Each mode has its own run of 16 bytes, so camera 3 has its alarm rate at 691 and its alarm audio
// at 707.
inline constexpr DbU8 alarm_fps = U8s("alarm_fps", 688, 16);
inline constexpr DbU8 alarm_audio = U8s("alarm_audio", 704, 16);
inline constexpr DbU8 motion_fps = U8s("motion_fps", 720, 16);
inline constexpr DbU8 motion_audio = U8s("motion_audio", 736, 16);
inline constexpr DbU8 motion_sensitivity = U8s("motion_sensitivity", 752, 16);
// (camera, cell) with cell = MotionCell(row, column); family 10 packs each row in two bytes instead
inline constexpr DbU8 motion_area = U8Grid("motion_area", 768, Dim(16, 99), Dim(99, 1));
// Lies over the first 384 bytes of motion_area, so the family must decide which view to use.
// Camera 1 starts at 792 here but at 867 in the unpacked grid; writing through the wrong view
// changes other cameras' cells.
inline constexpr DbU8 motion_area_packed = U8Grid("motion_area_packed", 768, Dim(16, 24), Dim(24, 1));
// Valid for rows 0..8 and columns 0..10, which give cells 0..98. Nothing is checked: column 11
// silently yields the first cell of the next row.
constexpr int MotionCell(int row, int column) {
    return 11 * row + column;
}
inline constexpr DbU8 schedule_fps = U8s("schedule_fps", 2352, 16);
inline constexpr DbU8 schedule_audio = U8s("schedule_audio", 2368, 16);
// Day 6, hour 23 is 2384 + 6 * 24 + 23 = 2551, the last byte before audio_event_fps.
inline constexpr DbU8 schedule_table = U8Grid("schedule_table", 2384, Dim(7, 24), Dim(24, 1));  // (day, hour)
inline constexpr DbU8 audio_event_fps = U8s("audio_event_fps", 2552, 16);
inline constexpr DbU8 audio_event_audio = U8s("audio_event_audio", 2568, 16);
inline constexpr DbU8 audio_event_sensitivity = U8s("audio_event_sensitivity", 2584, 16);
inline constexpr DbU8 duration_video = U8s("duration_video", 2616, 16);
inline constexpr DbU8 duration_audio = U8s("duration_audio", 2632, 16);
inline constexpr DbU8 duration_days = U8("duration_days", 2648);
inline constexpr DbU8 rec_priority = U8s("rec_priority", 2652, 5);

// System basics
inline constexpr DbU8 osd_language = U8("osd_language", 2660);
inline constexpr DbU8 date_format = U8("date_format", 2661);
inline constexpr DbU8 live_resolution = U8("live_resolution", 2668);
inline constexpr DbText client_account_id = Txt("client_account_id", 2768, 32, 31, 5);
// Uses the same slot index as client_account_id: slot 2 has its id at 2832 and its password at
// 2992.
inline constexpr DbText client_account_password = Txt("client_account_password", 2928, 32, 31, 5);
inline constexpr DbU8 sensor_type = U8s("sensor_type", 3088, 16);
inline constexpr DbU8 auto_delete_days = U8("auto_delete_days", 3104);

// PTZ (per camera)
inline constexpr DbU8 ptz_id = U8s("ptz_id", 3108, 16);
// The six PTZ runs fill 3108..3203 without a gap, ending right before dst_mode.
inline constexpr DbU8 ptz_protocol = U8s("ptz_protocol", 3124, 16);
inline constexpr DbU8 ptz_baud = U8s("ptz_baud", 3140, 16);
inline constexpr DbU8 ptz_ctrl_id = U8s("ptz_ctrl_id", 3156, 16);
inline constexpr DbU8 ptz_ctrl_protocol = U8s("ptz_ctrl_protocol", 3172, 16);
inline constexpr DbU8 ptz_ctrl_baud = U8s("ptz_ctrl_baud", 3188, 16);

// Daylight saving (dst_start/dst_end: month, week, weekday, day - 1, hour, minute)
inline constexpr DbU8 dst_mode = U8("dst_mode", 3204);
inline constexpr DbU8 dst_rule_form = U8("dst_rule_form", 3205);
// Index 3 holds the day less one, so the 15th is stored as 14. dst_end uses the same six
// positions.
inline constexpr DbU8 dst_start = U8s("dst_start", 3206, 6);
inline constexpr DbU8 dst_end = U8s("dst_end", 3212, 6);
inline constexpr DbU8 dst_offset_hours = U8("dst_offset_hours", 3218);
inline constexpr DbU8 dst_offset_minutes = U8("dst_offset_minutes", 3219);
inline constexpr DbU8 dst_end_overlap = U8("dst_end_overlap", 3220);
// Declared as a four-byte value so that both conversions reverse it with the other multi-byte
// fields.
inline constexpr DbU32 word_3504 = U32("word_3504", 3504);
inline constexpr DbU32 word_3508 = U32("word_3508", 3508);

// E-mail and event outputs (events: 0 Video loss, 1 Alarm, 2 Motion, 3 Power Loss)
inline constexpr DbText mail_recipient_1 = Txt("mail_recipient_1", 3512, 128, 127);
inline constexpr DbText mail_recipient_2 = Txt("mail_recipient_2", 3640, 128, 127);
inline constexpr DbText mail_recipient_3 = Txt("mail_recipient_3", 3768, 128, 127);
inline constexpr DbText mail_sender = Txt("mail_sender", 3896, 128, 127);
inline constexpr DbU8 mail_report_period = U8("mail_report_period", 4024);
// Covers the four 128-byte texts, the report period at 4024 and the three bytes after it: 4 * 128
// + 4 = 516. It holds no multi-byte number, so its bytes are the same in host and network order.
inline constexpr DbRange mail_block = dbdecl::Range("mail_block", W, 3512, 516);  // sent by the test mail
// Indexed by event, like the two runs after it: Motion is index 2, giving 4030 here, 4034 for the
// beep and 4038 for the alarm output.
inline constexpr DbU8 email_out_event = U8s("email_out_event", 4028, 4);
inline constexpr DbU8 beep_out_event = U8s("beep_out_event", 4032, 4);
inline constexpr DbU8 alarm_out_event = U8s("alarm_out_event", 4036, 4);
inline constexpr DbU8 time_zone_old = U8("time_zone_old", 4040);

// Resolutions per record mode (per camera)
inline constexpr DbU8 normal_resolution = U8s("normal_resolution", 4044, 16);
// The resolution runs keep the mode order normal, alarm, motion, schedule, audio event, duration.
// Camera 5 has its motion resolution at 4076 + 5 = 4081.
inline constexpr DbU8 alarm_resolution = U8s("alarm_resolution", 4060, 16);
inline constexpr DbU8 motion_resolution = U8s("motion_resolution", 4076, 16);
inline constexpr DbU8 schedule_resolution = U8s("schedule_resolution", 4092, 16);
inline constexpr DbU8 audio_event_resolution = U8s("audio_event_resolution", 4108, 16);
inline constexpr DbU8 duration_resolution = U8s("duration_resolution", 4124, 16);

// Network time
inline constexpr DbU8 time_zone = U8("time_zone", 4140);
inline constexpr DbU8 ntp_mode = U8("ntp_mode", 4141);
inline constexpr DbU8 time_server_kind = U8("time_server_kind", 4144);
inline constexpr DbText time_server_default = Txt("time_server_default", 4148, 32, 31);
// Kept as four single bytes rather than a U32, so neither conversion reverses them.
inline constexpr DbU8 time_server_ip = U8s("time_server_ip", 4180, 4);  // most significant byte first
// Read it with GetText, which stops at the slot's end; a plain C string read of a full slot would
// run on into half_4216.
inline constexpr DbText time_server_name = Txt("time_server_name", 4184, 32, 32);  // full slot: no terminator
inline constexpr DbU16 half_4216 = U16("half_4216", 4216);
inline constexpr DbU16 half_4218 = U16("half_4218", 4218);

// (row, camera): row 0 Pan Low, 1 Pan High, 2 Tilt Low, 3 Tilt High; stored value = shown value - 1
inline constexpr DbU16 ptz_limit = U16Grid("ptz_limit", 4320, Dim(4, 32), Dim(16, 2));
inline constexpr DbU32 word_4448 = U32("word_4448", 4448);
// ImageP6000 does not carry this as a whole: its image bytes 4453..4455 belong to
// global_p6000_8_10. Get on such an image returns 0, Set returns false, and the byte swap skips
// the field.
inline constexpr DbU32 live_quality = U32("live_quality", 4452);
inline constexpr DbU32 alarm_mode = U32("alarm_mode", 4456);
inline constexpr DbU32 beep_out_duration = U32("beep_out_duration", 4460);
inline constexpr DbU32 alarm_out_duration = U32("alarm_out_duration", 4464);

// Smart
inline constexpr DbU8 smart_check = U8("smart_check", 4516);
// The Smart bytes move between images: this one is at image 4517 in ImageK7000, 6465 in ImageP7000
// and 6529 in ImageP6000.
inline constexpr DbU8 smart_temp_limit = U8("smart_temp_limit", 4517);
inline constexpr DbU8 smart_message = U8("smart_message", 4518);
inline constexpr DbU8 email_out_smart = U8("email_out_smart", 4519);
inline constexpr DbU8 beep_out_smart = U8("beep_out_smart", 4520);
inline constexpr DbU8 alarm_out_smart = U8("alarm_out_smart", 4521);

// Families 2 and 3
inline constexpr DbU8 rec_audio_p6000 = U8("rec_audio_p6000", 4525);
// Carried at image 4518 by ImageP7000 and ImageP6000; ImageK7000 has no block for it.
inline constexpr DbU8 key_beep = U8("key_beep", 4526);
inline constexpr DbU8 mouse_sensitivity = U8("mouse_sensitivity", 4527);
// The four edges are separate runs, so camera 3 has left, right, top and bottom at 4531, 4547,
// 4563 and 4579.
inline constexpr DbU8 privacy_left = U8s("privacy_left", 4528, 16);
inline constexpr DbU8 privacy_right = U8s("privacy_right", 4544, 16);
inline constexpr DbU8 privacy_top = U8s("privacy_top", 4560, 16);
inline constexpr DbU8 privacy_bottom = U8s("privacy_bottom", 4576, 16);
inline constexpr DbU8 cam_deinterlace = U8s("cam_deinterlace", 4592, 16);
// 512 values of two bytes fill 4608..5631, right up to the first user table. Each element is
// swapped on its own.
inline constexpr DbU16 table_4608 = U16s("table_4608", 4608, 512);

// Users, first table (slots 0..7): user_right is (flag k, slot u)
inline constexpr DbU8 user_right = U8Grid("user_right", 5632, Dim(8, 8), Dim(8, 1));
// With user_right before it and the ids and passwords after it, this forms one block of 64 + 8 +
// 256 + 256 = 584 bytes that all three maps copy whole.
inline constexpr DbU8 user_active = U8s("user_active", 5696, 8);
inline constexpr DbText user_id = Txt("user_id", 5704, 32, 31, 8);
inline constexpr DbText user_password = Txt("user_password", 5960, 32, 31, 8);

// Sensors and alarm presets: sensor_link (sensor, camera); presets (input, entry k)
inline constexpr DbU8 sensor_link = U8Grid("sensor_link", 6216, Dim(4, 16), Cams);
inline constexpr DbU8 preset_camera = U8Grid("preset_camera", 6280, Dim(16, 4), Dim(4, 1));
inline constexpr DbU8 preset_kind = U8Grid("preset_kind", 6344, Dim(16, 4), Dim(4, 1));
// Entries are two bytes wide, so a row takes 8 bytes where the camera and kind grids take 4. Input
// 3, entry 2 is 6408 + 24 + 4 = 6436.
inline constexpr DbU16 preset_number = U16Grid("preset_number", 6408, Dim(16, 8), Dim(4, 2));
// ImageP7000 has no block for the two logout runs, so they read as 0 there.
inline constexpr DbU8 user_logout_local = U8s("user_logout_local", 6536, 8);
inline constexpr DbU8 user_logout_client = U8s("user_logout_client", 6544, 8);
inline constexpr DbU8 osd_ptz_display = U8("osd_ptz_display", 6552);
inline constexpr DbU8 osd_menu = U8("osd_menu", 6553);
inline constexpr DbU8 osd_password_entry = U8("osd_password_entry", 6554);
// This byte and non_alarm_fps are carried by ImageK7000 alone, at image 5128 and 5129.
inline constexpr DbU8 non_alarm_resolution = U8("non_alarm_resolution", 6556);
inline constexpr DbU8 non_alarm_fps = U8("non_alarm_fps", 6557);
// A 32-character password fills the slot, so code that takes the raw bytes must bound its length
// by the slot.
inline constexpr DbText archive_password = Txt("archive_password", 6560, 32, 32);  // full slot: no terminator
// Only ImageP7000 carries this byte, at image 6632.
inline constexpr DbU8 live_4cif_to_2cif = U8("live_4cif_to_2cif", 6748);
inline constexpr DbU8 relay_follower = U8("relay_follower", 6749);
// Only ImageP6000 carries this byte, at image 6613; its neighbour relay_follower is also in
// ImageK7000.
inline constexpr DbU8 rs485_role = U8("rs485_role", 6750);

// Users, extended table: indexed by the slot itself (6..49); user_right_ext is (flag k, slot u)
inline constexpr DbU8 user_right_ext = U8Grid("user_right_ext", 6746, Dim(8, 50), Dim(44, 1, 6));
// Slots 6 and 7 have entries in the first table too, at other offsets, and writing one table does
// not update the other.
inline constexpr DbU8 user_active_ext = U8s("user_active_ext", 7146, 44, 6);
// The base is where slot 0 would lie, and here it falls inside the bytes of user_right_ext. Slot
// 6, the first valid one, starts at 7010 + 6 * 32 = 7202; indexes below 6 must stay refused.
inline constexpr DbText user_id_ext = Txt("user_id_ext", 7010, 32, 31, 44, 6);
// Slot 6 starts at 8610 + 192 = 8802, and slot 49 ends at 10209.
inline constexpr DbText user_password_ext = Txt("user_password_ext", 8610, 32, 31, 44, 6);
inline constexpr DbU8 user_logout_local_ext = U8s("user_logout_local_ext", 10396, 44, 6);
inline constexpr DbU8 user_logout_client_ext = U8s("user_logout_client_ext", 10446, 44, 6);
// ImageK7000 carries all 58 slots (928 bytes), the other two images just 128 bytes, which is slots
// 0..7. Slot 8 starts at 10632 and reads as 0 in those images.
inline constexpr DbU8 user_live_channel =
    U8Grid("user_live_channel", 10504, Dim(58, 16), Cams);  // (slot, camera)

// E-mail report times (hour, minute, second)
inline constexpr DbU8 report_time_1 = U8s("report_time_1", 11456, 3);
inline constexpr DbU8 report_time_2 = U8s("report_time_2", 11459, 3);
inline constexpr DbU8 report_time_3 = U8s("report_time_3", 11462, 3);
// Sits between the third and fourth times, so the fourth starts at 11466 and the four cannot be
// addressed as one evenly spaced array.
inline constexpr DbU8 report_time_item = U8("report_time_item", 11465);
inline constexpr DbU8 report_time_4 = U8s("report_time_4", 11466, 3);
inline constexpr DbU8 email_attach_image = U8s("email_attach_image", 11472, 16);
// Comes from image bytes 4453..4455 of ImageP6000, the same bytes the first block also copies to
// 4453..4455. When packing, these three values are the ones that remain.
inline constexpr DbU8 global_p6000_8_10 = U8s("global_p6000_8_10", 11489, 3);

// Families 1, 4, 8, 10
inline constexpr DbU8 osd_ptz_timeout = U8("osd_ptz_timeout", 11492);
inline constexpr DbU8 osd_ptz_mode = U8("osd_ptz_mode", 11493);
inline constexpr DbU8 relay_control = U8("relay_control", 11494);
inline constexpr DbU8 email_out_audio = U8("email_out_audio", 11496);
inline constexpr DbU8 beep_out_audio = U8("beep_out_audio", 11497);
inline constexpr DbU8 alarm_out_audio = U8("alarm_out_audio", 11498);
// One byte for each of 58 slots, the same slot count as user_live_channel.
inline constexpr DbU8 user_set_preset = U8s("user_set_preset", 11500, 58);
inline constexpr DbU32 bandwidth = U32("bandwidth", 11560);
// Carried by ImageK7000 at image 10172 and ImageP6000 at image 6776, but not by ImageP7000.
inline constexpr DbU8 cam_enable = U8s("cam_enable", 11564, 16);
inline constexpr DbU32 word_11580 = U32("word_11580", 11580);
inline constexpr DbU8 osd_hdd = U8("osd_hdd", 11584);
inline constexpr DbU8 osd_playback_bar = U8("osd_playback_bar", 11588);
inline constexpr DbU8 osd_ptz_channel = U8("osd_ptz_channel", 11589);
inline constexpr DbU8 osd_audio_channel = U8("osd_audio_channel", 11590);
inline constexpr DbU8 spot_skip_live = U8("spot_skip_live", 11592);
inline constexpr DbU8 spot_monitor = U8("spot_monitor", 11593);
inline constexpr DbU8 sensor_release_mode = U8("sensor_release_mode", 11596);
// Four bytes into its block, so it lies at image 10236 + 4 = 10240 in ImageK7000.
inline constexpr DbU32 sensor_timeout = U32("sensor_timeout", 11600);
inline constexpr DbU8 key_switch_mode = U8("key_switch_mode", 11608);
inline constexpr DbU8 key_switch_sensor = U8("key_switch_sensor", 11609);
inline constexpr DbU8 sensor_mode_2 = U8s("sensor_mode_2", 11628, 16);
inline constexpr DbU8 non_alarm_mode = U8("non_alarm_mode", 11644);
inline constexpr DbU8 alarm_display_mode = U8("alarm_display_mode", 11645);
inline constexpr DbU8 alarm_display_freeze = U8("alarm_display_freeze", 11646);
// Recording profiles 0..3 of families 8 and 10: (profile, camera)
inline constexpr DbU8 record_profile_resolution =
    U8Grid("record_profile_resolution", 11648, Dim(4, 48), Cams);
// A profile takes 48 bytes: 16 resolutions, then 16 rates, then 16 audio flags. Profile 2, camera
// 5 has its rate at 11664 + 96 + 5 = 11765 and its audio at 11781.
inline constexpr DbU8 record_profile_fps = U8Grid("record_profile_fps", 11664, Dim(4, 48), Cams);
inline constexpr DbU8 record_profile_audio = U8Grid("record_profile_audio", 11680, Dim(4, 48), Cams);

// Family 3: per-sensor alarm profiles (sensor, camera), audio inputs, alarm server
inline constexpr DbU8 sensor_profile_on = U8s("sensor_profile_on", 11968, 4);
inline constexpr DbU8 sensor_profile_resolution =
    U8Grid("sensor_profile_resolution", 11972, Dim(4, 16), Cams);
// Unlike the recording profiles, each setting has a whole 64-byte grid to itself, so the sensor
// stride is 16. Sensor 2, camera 5 is 12036 + 32 + 5 = 12073.
inline constexpr DbU8 sensor_profile_fps = U8Grid("sensor_profile_fps", 12036, Dim(4, 16), Cams);
inline constexpr DbU8 sensor_profile_audio = U8Grid("sensor_profile_audio", 12100, Dim(4, 16), Cams);
inline constexpr DbU8 audio_input_camera = U8s("audio_input_camera", 12164, 4);
// Lies at image 4516 in ImageP6000, an offset that holds smart_check in ImageK7000; raw image
// offsets cannot be shared between families.
inline constexpr DbU8 alarm_server = U8("alarm_server", 12168);

inline constexpr DbU8 rec_method = U8("rec_method", 12169);
// Follows rec_method directly in ImageK7000, at image 10609, although the working record leaves
// two bytes between them.
inline constexpr DbU8 vga_resolution = U8("vga_resolution", 12172);
inline constexpr DbU8 osd_camera_info = U8("osd_camera_info", 12173);

// Relays: relay_event_map (event, camera), bit r = relay r + 1; events 0 Video loss, 1 Alarm, 2 Motion, 3
// Audio. relay_duration and relay_mode are indexed by relay 0..3.
inline constexpr DbU8 relay_event_map = U8Grid("relay_event_map", 12176, Dim(4, 16), Cams);
// Like relay_event_map, this lies in the last 80-byte block of ImageK7000. In that map a value of
// 5 means relays 1 and 3, from bits 0 and 2.
inline constexpr DbU8 relay_power_loss = U8("relay_power_loss", 12240);
inline constexpr DbU8 relay_smart = U8("relay_smart", 12241);
inline constexpr DbU8 relay_duration = U8s("relay_duration", 12242, 4);
// Ends at 12249; the block runs on to 12255, the last byte of the record.
inline constexpr DbU8 relay_mode = U8s("relay_mode", 12246, 4);

// The multi-byte fields, in the order both conversions run through them.
inline constexpr const DbField* kSwapFields[] = {
    &dvr_time.f,   &pre_alarm_duration.f, &post_alarm_duration.f, &word_3504.f,  &word_3508.f,
    &half_4216.f,  &half_4218.f,          &ptz_limit.f,           &word_4448.f,  &live_quality.f,
    &alarm_mode.f, &beep_out_duration.f,  &alarm_out_duration.f,  &table_4608.f, &preset_number.f,
    &bandwidth.f,  &word_11580.f,         &sensor_timeout.f,
};

}  // namespace db
