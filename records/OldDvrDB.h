// The older recorder generation's configuration records: the long record DvrDB2200 (sub-types 1 and 3)
// and the short record DvrDB1280 (every other sub-type), each in versions 1..9 told by the image length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/DbRecord.h"

inline constexpr std::size_t kDvrDB2200Size = 2200;
inline constexpr std::size_t kDvrDB1280Size = 1280;

class DvrDB2200 : public DbRecord {
public:
    DvrDB2200() : DbRecord(DbLayout::Long2200, kDvrDB2200Size) {}
};

class DvrDB1280 : public DbRecord {
public:
    DvrDB1280() : DbRecord(DbLayout::Short1280, kDvrDB1280Size) {}
};

// Long2200 for sub-types 1 (16 cameras) and 3 (8 cameras), Short1280 (4 cameras) for the others.
DbLayout OldDbLayoutForSubType(int subType);

// One run of an older image: Length bytes between image offset and record offset.
struct OldDbRun {
    std::uint16_t image;
    std::uint16_t record;
    std::uint16_t length;
};

// Version 1..9 of an image length in the form's table, 0 when the length is in neither table.
int OldDbVersionForLength(DbLayout form, std::size_t length);
std::vector<OldDbRun> OldDbRuns(DbLayout form, std::size_t length);
// The multi-byte fields of a form that change byte order in host/network conversion (empty for others).
std::span<const DbField* const> OldDbSwapFields(DbLayout form);

// Image to record: the record is cleared, filled with the version's runs and converted to host order.
// An image length the form does not know is refused (false); the record is then left all zero.
bool ConvertOldDbImage(DbRecord& record, const BYTE* image, std::size_t length, int& version);
// Record to image of `length` bytes (the length received) in network order; the record is not changed.
// Returns the length (without a buffer: only the length), or 0 for a length the form does not know or a
// buffer too small: nothing to send.
std::size_t SerializeOldDbImage(const DbRecord& record, std::size_t length, BYTE* buffer,
                                std::size_t bufferSize);
// DB_UPDATE_REQ payload: CRC-32 big-endian, then the serialised image. False when there is nothing to send.
// A recorder builds its older DB_INFO_ACK payload the same way (the format is shared); CheckDbPayload
// (protocol/DbImage.h) then ConvertOldDbImage reads either.
bool BuildOldDbUpdate(const DbRecord& record, std::size_t length, std::vector<BYTE>& payload);

// The PTZ window's query: the PTZ ID table straight from a received image, in host order
// (16 entries at 908 for the long form, 4 at 300 for the short one). Returns the count, 0 when too short.
int ReadOldPtzIds(int subType, const BYTE* image, std::size_t length, std::uint16_t ids[16]);

namespace db2200 {
namespace decl {
constexpr DbLayout L = DbLayout::Long2200;
template <typename T>
constexpr DbNum<T> N(const char* n, int base, DbDim a = {}, DbDim b = {}) {
    return dbdecl::Num<T>(n, L, base, a, b);
}
using dbdecl::Dim;
}  // namespace decl
using namespace decl;

// Record page
inline constexpr DbU32 rec_priority = N<std::uint32_t>("rec_priority", 0, Dim(4, 4));  // 0 Alarm .. 4 None
inline constexpr DbU8 repeat_recording = N<std::uint8_t>("repeat_recording", 20);
inline constexpr DbU8 watermark = N<std::uint8_t>("watermark", 21);
inline constexpr DbU8 post_alarm_index = N<std::uint8_t>("post_alarm_index", 22);
inline constexpr DbU8 post_motion_index = N<std::uint8_t>("post_motion_index", 23);
inline constexpr DbU8 audio_recording = N<std::uint8_t>("audio_recording", 24, Dim(4, 1));
inline constexpr DbU8 motion_sensitivity = N<std::uint8_t>("motion_sensitivity", 28, Dim(16, 1));
inline constexpr DbU8 motion_area =
    N<std::uint8_t>("motion_area", 44, Dim(16, 6), Dim(6, 1));  // (camera, row)
// Recording mode blocks m = 0 Alarm, 1 Motion, 2 Schedule, 3 Normal
inline constexpr DbU8 mode_resolution = N<std::uint8_t>("mode_resolution", 140, Dim(4, 36));
inline constexpr DbU8 mode_fps = N<std::uint8_t>("mode_fps", 144, Dim(4, 36), Dim(16, 1));  // (mode, camera)
inline constexpr DbU8 mode_quality =
    N<std::uint8_t>("mode_quality", 160, Dim(4, 36), Dim(16, 1));  // (mode, camera)
inline constexpr DbU32 schedule =
    N<std::uint32_t>("schedule", 284, Dim(7, 4));  // Monday..Sunday, bit h = hour h
// Display page
inline constexpr DbText cam_title = dbdecl::Text("cam_title", L, 324, 33, 32, Dim(16, 34));
inline constexpr DbU8 cam_dwell = N<std::uint8_t>("cam_dwell", 357, Dim(16, 34));
inline constexpr DbU8 video_standard = N<std::uint8_t>("video_standard", 868);
inline constexpr DbU8 osd = N<std::uint8_t>("osd", 869);
inline constexpr DbU32 covert_mask = N<std::uint32_t>("covert_mask", 872);
inline constexpr DbU8 quad_dwell = N<std::uint8_t>("quad_dwell", 884, Dim(4, 1));
// System and Event pages
inline constexpr DbU8 alarm_output = N<std::uint8_t>("alarm_output", 902);
inline constexpr DbU8 sensor_type = N<std::uint8_t>("sensor_type", 904, Dim(4, 1));
inline constexpr DbU16 ptz_id = N<std::uint16_t>("ptz_id", 908, Dim(16, 2));
inline constexpr DbU16 ptz_protocol_all = N<std::uint16_t>("ptz_protocol_all", 940);  // below version 4
inline constexpr DbU16 ptz_baud_all = N<std::uint16_t>("ptz_baud_all", 942);          // below version 4
inline constexpr DbU16 alarm_channel_mask = N<std::uint16_t>("alarm_channel_mask", 944, Dim(4, 2));
// From version 3 the alarm masks start two words earlier, sharing 940..943 with the PTZ protocol and baud.
inline constexpr DbU16 alarm_channel_mask_v3 = N<std::uint16_t>("alarm_channel_mask_v3", 940, Dim(4, 2));
inline constexpr DbU16 ptz_protocol = N<std::uint16_t>("ptz_protocol", 972, Dim(16, 2));
inline constexpr DbU16 ptz_baud = N<std::uint16_t>("ptz_baud", 1004, Dim(16, 2));
inline constexpr DbU16 auto_delete_days = N<std::uint16_t>("auto_delete_days", 1036);
inline constexpr DbU16 ptz_ctrl_id = N<std::uint16_t>("ptz_ctrl_id", 1038);
inline constexpr DbU8 ptz_ctrl_baud = N<std::uint8_t>("ptz_ctrl_baud", 1040);
inline constexpr DbU8 ptz_ctrl_model = N<std::uint8_t>("ptz_ctrl_model", 1041);
inline constexpr DbText user_id = dbdecl::Text("user_id", L, 1230, 30, 29, Dim(5, 60));
inline constexpr DbText user_password = dbdecl::Text("user_password", L, 1260, 30, 29, Dim(5, 60));
inline constexpr DbText mail_address = dbdecl::Text("mail_address", L, 1530, 60, 59, Dim(3, 60));
inline constexpr DbText mail_sender_id = dbdecl::Text("mail_sender_id", L, 1710, 30, 29);
inline constexpr DbText mail_sender_domain = dbdecl::Text("mail_sender_domain", L, 1740, 30, 29);
inline constexpr DbU16 notify_email = N<std::uint16_t>("notify_email", 1772);
inline constexpr DbU16 notify_beep = N<std::uint16_t>("notify_beep", 1774);
inline constexpr DbU16 notify_alarm = N<std::uint16_t>("notify_alarm", 1776);
inline constexpr DbU16 mail_report_mode = N<std::uint16_t>("mail_report_mode", 1778);
inline constexpr DbU16 channel_mask = N<std::uint16_t>("channel_mask", 1814);
inline constexpr DbRange dst_block = dbdecl::Range("dst_block", L, 1816, 17);
// The daylight-saving block's bytes: flags (bit 0 on, bit 3 first pass of the repeated hour), rule form
// (0 Day, 1 Date), start and end month / week / weekday / day, the hours and minutes, offset, year.
inline constexpr DbU8 dst_flags = N<std::uint8_t>("dst_flags", 1816);
inline constexpr DbU8 dst_form = N<std::uint8_t>("dst_form", 1817);
inline constexpr DbU8 dst_month = N<std::uint8_t>("dst_month", 1818, Dim(2, 4));      // (start, end)
inline constexpr DbU8 dst_week = N<std::uint8_t>("dst_week", 1819, Dim(2, 4));        // 0..3 LAST
inline constexpr DbU8 dst_weekday = N<std::uint8_t>("dst_weekday", 1820, Dim(2, 4));  // list index
inline constexpr DbU8 dst_day = N<std::uint8_t>("dst_day", 1821, Dim(2, 4));          // 1..31
inline constexpr DbU8 dst_hour = N<std::uint8_t>("dst_hour", 1826, Dim(2, 2));
inline constexpr DbU8 dst_minute = N<std::uint8_t>("dst_minute", 1827, Dim(2, 2));
inline constexpr DbU8 dst_offset_hour = N<std::uint8_t>("dst_offset_hour", 1830);
inline constexpr DbU8 dst_offset_minute = N<std::uint8_t>("dst_offset_minute", 1831);
inline constexpr DbU8 dst_year = N<std::uint8_t>("dst_year", 1832);
inline constexpr DbU16 picture =
    N<std::uint16_t>("picture", 1836, Dim(4, 32), Dim(16, 2));  // (hue.., camera)
inline constexpr DbU8 system_id = N<std::uint8_t>("system_id", 1964);
inline constexpr DbU16 ptz_limit =
    N<std::uint16_t>("ptz_limit", 1968, Dim(4, 32), Dim(16, 2));  // (row, camera)
inline constexpr DbU8 status_bar = N<std::uint8_t>("status_bar", 2196);
inline constexpr DbU8 status_blending = N<std::uint8_t>("status_blending", 2197);
}  // namespace db2200

namespace db1280 {
namespace decl {
constexpr DbLayout S = DbLayout::Short1280;
template <typename T>
constexpr DbNum<T> N(const char* n, int base, DbDim a = {}, DbDim b = {}) {
    return dbdecl::Num<T>(n, S, base, a, b);
}
using dbdecl::Dim;
}  // namespace decl
using namespace decl;

inline constexpr DbU32 rec_priority = N<std::uint32_t>("rec_priority", 0, Dim(4, 4));
inline constexpr DbU8 repeat_recording = N<std::uint8_t>("repeat_recording", 20);
inline constexpr DbU8 record_flags = N<std::uint8_t>("record_flags", 21);  // bit 0 audio, bit 1 watermark
inline constexpr DbU8 post_alarm_index = N<std::uint8_t>("post_alarm_index", 22);
inline constexpr DbU8 post_motion_index = N<std::uint8_t>("post_motion_index", 23);
inline constexpr DbU8 motion_sensitivity = N<std::uint8_t>("motion_sensitivity", 24, Dim(4, 1));
inline constexpr DbU8 motion_area = N<std::uint8_t>("motion_area", 28, Dim(4, 6), Dim(6, 1));
inline constexpr DbU8 mode_resolution = N<std::uint8_t>("mode_resolution", 52, Dim(4, 12));
inline constexpr DbU8 mode_fps = N<std::uint8_t>("mode_fps", 56, Dim(4, 12), Dim(4, 1));
inline constexpr DbU8 mode_quality = N<std::uint8_t>("mode_quality", 60, Dim(4, 12), Dim(4, 1));
inline constexpr DbU32 schedule = N<std::uint32_t>("schedule", 100, Dim(7, 4));
inline constexpr DbText cam_title = dbdecl::Text("cam_title", S, 140, 34, 33, Dim(4, 34));
inline constexpr DbU8 video_standard = N<std::uint8_t>("video_standard", 276);
inline constexpr DbU8 osd = N<std::uint8_t>("osd", 277);
inline constexpr DbU8 covert_mask = N<std::uint8_t>("covert_mask", 279);
inline constexpr DbU8 alarm_output = N<std::uint8_t>("alarm_output", 294);
inline constexpr DbU8 sensor_type = N<std::uint8_t>("sensor_type", 296, Dim(4, 1));
inline constexpr DbU16 ptz_id = N<std::uint16_t>("ptz_id", 300, Dim(4, 2));
inline constexpr DbU16 ptz_protocol_all = N<std::uint16_t>("ptz_protocol_all", 308);
inline constexpr DbU16 ptz_baud_all = N<std::uint16_t>("ptz_baud_all", 310);
inline constexpr DbU16 ptz_protocol = N<std::uint16_t>("ptz_protocol", 316, Dim(4, 2));
inline constexpr DbU16 ptz_baud = N<std::uint16_t>("ptz_baud", 324, Dim(4, 2));
inline constexpr DbU16 auto_delete_days = N<std::uint16_t>("auto_delete_days", 332);
inline constexpr DbU16 ptz_ctrl_id = N<std::uint16_t>("ptz_ctrl_id", 334);
inline constexpr DbU8 ptz_ctrl_baud = N<std::uint8_t>("ptz_ctrl_baud", 336);
inline constexpr DbU8 ptz_ctrl_model = N<std::uint8_t>("ptz_ctrl_model", 337);
inline constexpr DbText user_id = dbdecl::Text("user_id", S, 526, 30, 29, Dim(5, 60));
inline constexpr DbText user_password = dbdecl::Text("user_password", S, 556, 30, 29, Dim(5, 60));
inline constexpr DbText mail_address = dbdecl::Text("mail_address", S, 826, 60, 59, Dim(3, 60));
inline constexpr DbText mail_sender_id = dbdecl::Text("mail_sender_id", S, 1006, 30, 29);
inline constexpr DbText mail_sender_domain = dbdecl::Text("mail_sender_domain", S, 1036, 30, 29);
inline constexpr DbU16 notify_email = N<std::uint16_t>("notify_email", 1068);
inline constexpr DbU16 notify_beep = N<std::uint16_t>("notify_beep", 1070);
inline constexpr DbU16 notify_alarm = N<std::uint16_t>("notify_alarm", 1072);
inline constexpr DbU16 mail_report_mode = N<std::uint16_t>("mail_report_mode", 1074);
inline constexpr DbU16 channel_mask = N<std::uint16_t>("channel_mask", 1086);
inline constexpr DbRange dst_block = dbdecl::Range("dst_block", S, 1088, 17);
// The daylight-saving block's bytes: flags (bit 0 on, bit 3 first pass of the repeated hour), rule form
// (0 Day, 1 Date), start and end month / week / weekday / day, the hours and minutes, offset, year.
inline constexpr DbU8 dst_flags = N<std::uint8_t>("dst_flags", 1088);
inline constexpr DbU8 dst_form = N<std::uint8_t>("dst_form", 1089);
inline constexpr DbU8 dst_month = N<std::uint8_t>("dst_month", 1090, Dim(2, 4));      // (start, end)
inline constexpr DbU8 dst_week = N<std::uint8_t>("dst_week", 1091, Dim(2, 4));        // 0..3 LAST
inline constexpr DbU8 dst_weekday = N<std::uint8_t>("dst_weekday", 1092, Dim(2, 4));  // list index
inline constexpr DbU8 dst_day = N<std::uint8_t>("dst_day", 1093, Dim(2, 4));          // 1..31
inline constexpr DbU8 dst_hour = N<std::uint8_t>("dst_hour", 1098, Dim(2, 2));
inline constexpr DbU8 dst_minute = N<std::uint8_t>("dst_minute", 1099, Dim(2, 2));
inline constexpr DbU8 dst_offset_hour = N<std::uint8_t>("dst_offset_hour", 1102);
inline constexpr DbU8 dst_offset_minute = N<std::uint8_t>("dst_offset_minute", 1103);
inline constexpr DbU8 dst_year = N<std::uint8_t>("dst_year", 1104);
inline constexpr DbU16 picture = N<std::uint16_t>("picture", 1108, Dim(4, 8), Dim(4, 2));
inline constexpr DbU8 system_id = N<std::uint8_t>("system_id", 1140);
inline constexpr DbU16 ptz_limit = N<std::uint16_t>("ptz_limit", 1144, Dim(4, 8), Dim(4, 2));
inline constexpr DbU8 status_bar = N<std::uint8_t>("status_bar", 1276);
inline constexpr DbU8 status_blending = N<std::uint8_t>("status_blending", 1277);
}  // namespace db1280
