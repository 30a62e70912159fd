/*
 * Converts the older recorders' configuration images to fixed-layout records and back. The image
 * length selects a version row in the table of the record's layout, and that row's runs say which
 * image bytes belong at which record offsets. Reading copies the runs and then swaps to host
 * order; writing swaps a copy to network order and then applies the same runs the other way. An
 * update payload is such an image with a checksum in front.
 */
#include "records/OldDvrDB.h"

#include <cstring>
#include <span>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/base/Crc32.h"

namespace {

// One known image length. The run lengths add up to the image length, so no image byte is lost,
// and only the first runCount entries of runs are used.
struct OldVersion {
    std::uint16_t length;
    int version;
    OldDbRun runs[4];
    int runCount;
};

// Image length -> version and runs; one run of the whole length where the offsets are identical.
constexpr OldVersion kLong[] = {
    {1744, 2, {{0, 0, 972}, {972, 1044, 772}}, 2},
    {1752, 3, {{0, 0, 972}, {972, 1036, 780}}, 2},
    {1816, 4, {{0, 0, 1816}}, 1},
    {1836, 5, {{0, 0, 1836}}, 1},
    {1964, 6, {{0, 0, 1964}}, 1},
    {1968, 7, {{0, 0, 1968}}, 1},
    {2196, 8, {{0, 0, 2196}}, 1},
    {2200, 9, {{0, 0, 2200}}, 1},
};

// Version 2 uses all four runs: image bytes 300-301 go to record offset 332, bytes 302-303 to 338,
// and everything from 304 to 340 onwards. Record bytes 300-331 and 334-337 have no source in that
// image.
constexpr OldVersion kShort[] = {
    {1048, 1, {{0, 0, 300}, {300, 340, 748}}, 2},
    {1052, 2, {{0, 0, 300}, {300, 332, 2}, {302, 338, 2}, {304, 340, 748}}, 4},
    {1072, 3, {{0, 0, 316}, {316, 332, 756}}, 2},
    {1088, 4, {{0, 0, 1088}}, 1},
    {1108, 5, {{0, 0, 1108}}, 1},
    {1140, 6, {{0, 0, 1140}}, 1},
    {1144, 7, {{0, 0, 1144}}, 1},
    {1276, 8, {{0, 0, 1276}}, 1},
    {1280, 9, {{0, 0, 1280}}, 1},
};

// The length must match exactly, and only within the given form: 1280 is found for Short1280 but
// not for Long2200. Any other layout searches an empty table and gives null.
const OldVersion* Find(DbLayout form, std::size_t length) {
    std::span<const OldVersion> table;
    if (form == DbLayout::Long2200)
        table = kLong;
    else if (form == DbLayout::Short1280)
        table = kShort;
    for (const OldVersion& v : table)
        if (v.length == length) return &v;
    return nullptr;
}

// Runs of multi-byte fields that the two conversions swap (in place, the same list both ways).
namespace swap2200 {
// Offsets are record offsets, not image offsets. No two entries may overlap, because bytes swapped
// twice would return to their old order.
constexpr DbLayout L = DbLayout::Long2200;
using dbdecl::Dim;
using dbdecl::Num;
constexpr DbU32 w0 = Num<std::uint32_t>("w0", L, 0, Dim(4, 4));
constexpr DbU32 w284 = Num<std::uint32_t>("w284", L, 284, Dim(10, 4));
constexpr DbU32 w872 = Num<std::uint32_t>("w872", L, 872);
constexpr DbU16 h876 = Num<std::uint16_t>("h876", L, 876, Dim(4, 2));
constexpr DbU16 h890 = Num<std::uint16_t>("h890", L, 890);
// One entry covers 908-1035, across several named fields: ptz_id, the alarm masks, ptz_protocol
// and ptz_baud. Fields that share bytes, such as ptz_protocol_all and alarm_channel_mask_v3 at
// 940, are thus swapped once.
constexpr DbU16 h908 = Num<std::uint16_t>("h908", L, 908, Dim(64, 2));
constexpr DbU16 h1036 = Num<std::uint16_t>("h1036", L, 1036, Dim(2, 2));
constexpr DbU16 h1772 = Num<std::uint16_t>("h1772", L, 1772, Dim(4, 2));
constexpr DbU16 h1812 = Num<std::uint16_t>("h1812", L, 1812, Dim(2, 2));
constexpr DbU16 h1836 = Num<std::uint16_t>("h1836", L, 1836, Dim(64, 2));
constexpr DbU16 h1968 = Num<std::uint16_t>("h1968", L, 1968, Dim(64, 2));
constexpr DbU16 h2100 = Num<std::uint16_t>("h2100", L, 2100, Dim(2, 2));
constexpr const DbField* kList[] = {&w0.f,    &w284.f,  &w872.f,  &h876.f,  &h890.f,  &h908.f,
                                    &h1036.f, &h1772.f, &h1812.f, &h1836.f, &h1968.f, &h2100.f};
}  // namespace swap2200

namespace swap1280 {
constexpr DbLayout S = DbLayout::Short1280;
using dbdecl::Dim;
using dbdecl::Num;
constexpr DbU32 w0 = Num<std::uint32_t>("w0", S, 0, Dim(4, 4));
constexpr DbU32 w100 = Num<std::uint32_t>("w100", S, 100, Dim(10, 4));
constexpr DbU16 h280 = Num<std::uint16_t>("h280", S, 280, Dim(2, 2));
// Covers 300-331, from ptz_id to the end of ptz_baud. The short form's covert_mask is a single
// byte at 279, so it needs no entry, unlike the long form's 32-bit mask at 872.
constexpr DbU16 h300 = Num<std::uint16_t>("h300", S, 300, Dim(16, 2));
constexpr DbU16 h332 = Num<std::uint16_t>("h332", S, 332, Dim(2, 2));
constexpr DbU16 h1068 = Num<std::uint16_t>("h1068", S, 1068, Dim(4, 2));
constexpr DbU16 h1084 = Num<std::uint16_t>("h1084", S, 1084, Dim(2, 2));
constexpr DbU16 h1108 = Num<std::uint16_t>("h1108", S, 1108, Dim(16, 2));
constexpr DbU16 h1144 = Num<std::uint16_t>("h1144", S, 1144, Dim(16, 2));
constexpr DbU16 h1180 = Num<std::uint16_t>("h1180", S, 1180, Dim(2, 2));
constexpr const DbField* kList[] = {&w0.f,    &w100.f,  &h280.f,  &h300.f,  &h332.f,
                                    &h1068.f, &h1084.f, &h1108.f, &h1144.f, &h1180.f};
}  // namespace swap1280

// A copy of a record that a caller may convert without touching the original.
class RecordCopy : public DbRecord {
public:
    explicit RecordCopy(const DbRecord& r) : DbRecord(r) {}
};

}  // namespace

std::span<const DbField* const> OldDbSwapFields(DbLayout form) {
    if (form == DbLayout::Long2200) return swap2200::kList;
    if (form == DbLayout::Short1280) return swap1280::kList;
    return {};
}

DbLayout OldDbLayoutForSubType(int subType) {
    return subType == 1 || subType == 3 ? DbLayout::Long2200 : DbLayout::Short1280;
}

int OldDbVersionForLength(DbLayout form, std::size_t length) {
    const OldVersion* v = Find(form, length);
    return v ? v->version : 0;
}

// Returns a copy of the used runs, empty when the length is unknown.
std::vector<OldDbRun> OldDbRuns(DbLayout form, std::size_t length) {
    const OldVersion* v = Find(form, length);
    if (!v) return {};
    return {v->runs, v->runs + v->runCount};
}

bool ConvertOldDbImage(DbRecord& record, const BYTE* image, std::size_t length, int& version) {
    // A record of another layout is refused before the clear, so it keeps its contents; the later
    // refusal leaves it cleared. version is written only on success.
    if (record.Layout() != DbLayout::Long2200 && record.Layout() != DbLayout::Short1280) return false;
    // Older images do not fill the whole record. With a 1744-byte image, record bytes 972-1043 and
    // those from 1816 on get no data and must read as zero.
    record.Clear();
    const OldVersion* v = Find(record.Layout(), length);
    if (!v || !image) {
        DebugTrace("ConvertOldDbImage...unknown length %zu\n", length);
        return false;
    }
    for (int k = 0; k < v->runCount; ++k) {
        const OldDbRun& r = v->runs[k];
        std::memcpy(record.Bytes() + r.record, image + r.image, r.length);
    }
    // Must follow the copying, since the swapped fields are found by their record offsets.
    record.ToHostOrder();
    version = v->version;
    return true;
}

std::size_t SerializeOldDbImage(const DbRecord& record, std::size_t length, BYTE* buffer,
                                std::size_t bufferSize) {
    const OldVersion* v = Find(record.Layout(), length);
    if (!v) return 0;
    if (!buffer) return length;  // the size to allocate
    if (bufferSize < length) return 0;
    // The byte-order conversion works in place, so it runs on a copy and the caller's record stays
    // in host order.
    RecordCopy copy(record);
    copy.ToNetworkOrder();
    std::memset(buffer, 0, length);
    for (int k = 0; k < v->runCount; ++k) {
        const OldDbRun& r = v->runs[k];
        // Record bytes outside the runs are not sent: a 1744-byte image leaves out 972-1043, which
        // holds ptz_protocol and ptz_baud.
        std::memcpy(buffer + r.image, copy.Bytes() + r.record, r.length);
    }
    return length;
}

// The payload is four bytes longer than the image, so 1280 gives 1284. Its previous contents are
// replaced on success and lost on failure.
bool BuildOldDbUpdate(const DbRecord& record, std::size_t length, std::vector<BYTE>& payload) {
    payload.assign(length + 4, 0);
    const std::size_t n = SerializeOldDbImage(record, length, payload.data() + 4, length);
    if (n == 0 || n != length) {
        payload.clear();
        return false;
    }
    // Computed last, over the image in network order and without the four checksum bytes
    // themselves.
    bo::WriteBE32(payload.data(), Crc32(0, payload.data() + 4, length));
    return true;
}

int ReadOldPtzIds(int subType, const BYTE* image, std::size_t length, std::uint16_t ids[16]) {
    const bool isLong = OldDbLayoutForSubType(subType) == DbLayout::Long2200;
    const std::size_t at = isLong ? 908 : 300;
    const int count = isLong ? 16 : 4;
    // The image must reach the end of the IDs: 908 + 32 = 940 bytes for the long form, 300 + 8 =
    // 308 for the short one. The short form fills only ids[0] to ids[3], so callers must go by the
    // returned count.
    if (!image || length < at + 2 * count) return 0;
    for (int c = 0; c < count; ++c) ids[c] = bo::ReadBE16(image + at + 2 * c);
    return count;
}
