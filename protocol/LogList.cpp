/*
 * Decodes the recorder's log list answer: a count and a record size in network order, then the
 * records, a status block and sometimes a banner. ParseLogList puts checked, host-order records
 * into fixed slots; ReadLogListFirmware takes the version and banner bytes from the same buffer.
 * Both find what follows the records from count times record size, and neither needs the other to
 * have run.
 */
#include "records/LogList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/ByteOrder.h"

namespace {

void ToHost32(BYTE* p) {
    const std::uint32_t v = bo::ReadBE32(p);
    std::memcpy(p, &v, 4);
}
void ToHost16(BYTE* p) {
    const std::uint16_t v = bo::ReadBE16(p);
    std::memcpy(p, &v, 2);
}

// The answer's count and record size, and whether n records of m bytes and the status block lie inside
// `length` bytes (no product overflows: both are below 2^32).
bool Shape(const BYTE* b, std::size_t length, std::uint64_t* n, std::uint64_t* m) {
    if (!b || length < kLogListHead) return false;
    *n = bo::ReadBE32(b);
    *m = bo::ReadBE32(b + 4);
    return kLogListHead + *n * *m + kLogStatusSize <= length;
}

}  // namespace

// A refused answer returns before the slots and status are touched, so recordsFilled tells whether
// they belong to this answer.
bool ParseLogList(const BYTE* buffer, std::size_t length, int subType, SystemMessageList& out) {
    out.subType = subType;
    out.recordsFilled = false;
    const int s = LogSlotSize(subType);
    out.recordSize = s;
    if (!buffer || length < kLogListHead) return false;
    const std::uint64_t n = bo::ReadBE32(buffer);
    const std::uint64_t m = bo::ReadBE32(buffer + 4);
    out.count = static_cast<int>(std::min<std::uint64_t>(n, 0x7FFFFFFF));
    // Without the banner the working copy ends in 48 zero bytes.
    const bool banner = n * m + kLogListFixed == length;
    std::vector<BYTE> work(buffer, buffer + length);
    if (!banner) work.resize(length + kLogBannerSize, 0);
    const std::uint64_t L = work.size();
    // The lower bound is tested first because the unsigned subtraction would wrap.
    if (L < kLogListFixed || (L - kLogListFixed) / static_cast<std::uint64_t>(s) != n) return false;
    if (n > static_cast<std::uint64_t>(kLogSlots)) return false;
    if (kLogListHead + n * m + kLogStatusSize > L) return false;

    std::memset(out.slots32, 0, sizeof out.slots32);
    std::memset(out.slots36, 0, sizeof out.slots36);
    // Records lie m bytes apart but at most s are kept: with m 40 and s 36, the second record
    // starts 40 bytes on and each loses its last 4.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m, s));
    for (std::uint64_t i = 0; i < n; ++i) {
        BYTE* slot = s == 36 ? out.slots36[i] : out.slots32[i];
        std::memcpy(slot, work.data() + kLogListHead + i * m, take);
        // The last byte must equal the low 8 bits of the sum of those before it: a sum of 300
        // needs 44. A failing record is zeroed in place, so later ones keep their index.
        BYTE sum = 0;
        for (int k = 0; k < s - 1; ++k) sum = static_cast<BYTE>(sum + slot[k]);
        if (sum != slot[s - 1]) {
            std::memset(slot, 0, static_cast<std::size_t>(s));
            continue;
        }
        for (int w = 8; w <= 20; w += 4) ToHost32(slot + w);
        ToHost16(slot + 24);
        ToHost16(slot + 28);
        if (s == 36) ToHost16(slot + 30);
    }
    std::memcpy(out.status, work.data() + kLogListHead + n * m, kLogStatusSize);
    for (int w = 0; w < 24; w += 4) ToHost32(out.status + w);
    out.recordsFilled = true;
    return true;
}

bool ReadLogListFirmware(const BYTE* buffer, std::size_t length, LogListFirmware& out) {
    out = LogListFirmware{};
    std::uint64_t n = 0, m = 0;
    if (!Shape(buffer, length, &n, &m)) return false;
    std::memcpy(out.versions, buffer + 16 + n * m, sizeof out.versions);
    if (n * m + kLogListFixed == length) {
        out.hasBanner = true;
        std::memcpy(out.banner, buffer + 96 + n * m, kLogBannerSize);
    }
    return true;
}
