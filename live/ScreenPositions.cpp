/*
 * Keeps records in two parallel binary files with the same 8-byte header: the index has one byte
 * per slot, 1 for used, and the data file has an 812-byte record at the same slot number. Reading
 * walks the index bytes and fetches the record of each used slot until enough match the site key.
 * Saving reads the site's records first, then either claims a free slot or reuses that of the
 * oldest. Deleting changes just the index byte, so the old record bytes stay until the slot is
 * written again. The files are opened anew for each operation; the folder is the object's sole
 * state.
 */
#include "live/ScreenPositions.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "live/MultiScreenLayout.h"
#include "platform/base/ByteOrder.h"

namespace {

// One bounded pass over the index: more slots than this is no file we wrote.
constexpr std::size_t kMaxIndexSlots = 65536;

// Byte offsets inside a record. The time ends at 548 and the slot starts at 808; the gap between
// is written as zeros and ignored on reading. The slot's four bytes end at 812, the record size.
constexpr int kKeyAt = 0, kNameAt = 260, kModeAt = 520, kPageAt = 524, kMapAt = 528, kTimeAt = 544,
              kSlotAt = 808, kTextSize = 260;

// The search is bounded to the field, so a text without a zero is found out before string
// functions run past it.
bool Terminated(const BYTE* text) {
    return std::memchr(text, 0, kTextSize) != nullptr;
}

// Changes ASCII letters alone, independent of the locale; other bytes pass through and must match
// exactly.
std::string Lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void WriteHeader(std::ostream& f) {
    BYTE h[kScreenPosHeaderSize] = {};
    bo::WriteLE32(h, kScreenPosMagic);
    f.write(reinterpret_cast<const char*>(h), sizeof h);
}

// On success the stream stands just behind the header; a file shorter than the header counts as
// having no magic.
bool HasMagic(std::istream& f) {
    BYTE h[kScreenPosHeaderSize];
    if (!f.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    return bo::ReadLE32(h) == kScreenPosMagic;
}

// Opened for reading and writing; made with its header when missing.
bool OpenOrCreate(const std::filesystem::path& p, std::fstream& f) {
    // Opening with in and out together fails for a missing file instead of creating it, and keeps
    // the contents of an existing one.
    f.open(p, std::ios::in | std::ios::out | std::ios::binary);
    if (f.is_open()) return true;
    {
        // The inner scope closes this stream, which puts the header on disk before the file is
        // opened again below.
        std::ofstream made(p, std::ios::binary);
        if (!made) return false;
        WriteHeader(made);
    }
    f.open(p, std::ios::in | std::ios::out | std::ios::binary);
    return f.is_open();
}

std::vector<BYTE> ReadIndex(std::istream& f) {
    std::vector<BYTE> indexSlots;
    f.seekg(kScreenPosHeaderSize);
    char c;
    while (indexSlots.size() < kMaxIndexSlots && f.get(c)) indexSlots.push_back(static_cast<BYTE>(c));
    // Reading up to the end of the file sets the eof and fail bits; without clearing them the
    // caller's later seek and write on this stream would fail.
    f.clear();
    return indexSlots;
}

bool WriteRecordAt(std::fstream& data, const ScreenPosInfo& info) {
    BYTE rec[kScreenPosRecordSize];
    EncodeScreenPos(info, rec);
    // Widened before multiplying, so large slots don't overflow an int. Slot 3 starts at 8 + 812 *
    // 3 = 2444.
    data.seekp(std::streamoff(kScreenPosHeaderSize) + std::streamoff(kScreenPosRecordSize) * info.nSlot);
    data.write(reinterpret_cast<const char*>(rec), sizeof rec);
    // Flushed before the state is tested, so a failure while writing the buffer out is reported
    // too.
    data.flush();
    return static_cast<bool>(data);
}

}  // namespace

void EncodeScreenPos(const ScreenPosInfo& info, BYTE out[kScreenPosRecordSize]) {
    std::memset(out, 0, kScreenPosRecordSize);
    // At most 259 bytes are taken and the last byte of each field is forced to zero, so a longer
    // text is cut and still passes the decoder's termination check.
    std::memcpy(out + kKeyAt, info.szKey, kTextSize - 1);
    std::memcpy(out + kNameAt, info.szName, kTextSize - 1);
    out[kKeyAt + kTextSize - 1] = out[kNameAt + kTextSize - 1] = 0;
    bo::WriteLE32(out + kModeAt, static_cast<std::uint32_t>(info.nMode));
    bo::WriteLE32(out + kPageAt, static_cast<std::uint32_t>(info.nPage));
    std::memcpy(out + kMapAt, info.map, 16);
    bo::WriteLE32(out + kTimeAt, info.dwTime);
    bo::WriteLE32(out + kSlotAt, static_cast<std::uint32_t>(info.nSlot));
}

bool DecodeScreenPos(const BYTE in[kScreenPosRecordSize], int readSlot, ScreenPosInfo* out) {
    if (!Terminated(in + kKeyAt) || !Terminated(in + kNameAt)) return false;
    const int mode = static_cast<int>(bo::ReadLE32(in + kModeAt));
    if (!multi::IsSelectableMode(mode)) return false;
    // One bit per value already met: sixteen values in 0-15 without a repeat must be a
    // permutation. A map starting 3, 3 fails at its second entry because bit 3 is already set; a
    // byte of 0xFF reads as -1 and fails the range check.
    unsigned seen = 0;
    for (int p = 0; p < 16; ++p) {
        const int c = static_cast<signed char>(in[kMapAt + p]);
        if (c < 0 || c > 15 || (seen >> c & 1)) return false;
        seen |= 1u << c;
    }
    // Filled locally once the checks have passed; a rejected record leaves the caller's entry
    // untouched.
    ScreenPosInfo r;
    std::memcpy(r.szKey, in + kKeyAt, kTextSize);
    std::memcpy(r.szName, in + kNameAt, kTextSize);
    r.nMode = mode;
    r.nPage = static_cast<int>(bo::ReadLE32(in + kPageAt));
    std::memcpy(r.map, in + kMapAt, 16);
    r.dwTime = bo::ReadLE32(in + kTimeAt);
    r.nSlot = readSlot;
    *out = r;
    return true;
}

// The strict comparison keeps the earlier entry on a tie: times 50, 20, 20 give index 1.
int OldestScreenPos(const ScreenPosInfo* list, int count) {
    int oldest = -1;
    for (int i = 0; i < count; ++i)
        if (oldest < 0 || list[i].dwTime < list[oldest].dwTime) oldest = i;
    return oldest;
}

// Stable, so entries with equal times keep their order.
void SortScreenPosNewestFirst(ScreenPosInfo* list, int count) {
    std::stable_sort(list, list + count,
                     [](const ScreenPosInfo& a, const ScreenPosInfo& b) { return a.dwTime > b.dwTime; });
}

int CScreenPositions::Read(const char* siteKey, ScreenPosInfo out[kScreenPosPerSite]) const {
    std::ifstream index(IndexPath(), std::ios::binary), data(DataPath(), std::ios::binary);
    if (!index || !data || !HasMagic(index) || !HasMagic(data)) return 0;
    const std::string key = Lower(siteKey);
    const std::vector<BYTE> indexSlots = ReadIndex(index);
    int found = 0;
    for (std::size_t s = 0; s < indexSlots.size() && found < kScreenPosPerSite; ++s) {
        if (indexSlots[s] != 1) continue;
        BYTE rec[kScreenPosRecordSize];
        data.seekg(std::streamoff(kScreenPosHeaderSize) +
                   std::streamoff(kScreenPosRecordSize) * std::streamoff(s));
        // A short read ends the loop: higher slots lie further on in the file and could not be
        // read either.
        if (!data.read(reinterpret_cast<char*>(rec), sizeof rec)) break;
        ScreenPosInfo info;
        // A record that doesn't decode is passed over, but its slot stays marked as used.
        if (!DecodeScreenPos(rec, static_cast<int>(s), &info)) continue;
        if (Lower(info.szKey) == key) out[found++] = info;
    }
    return found;
}

bool CScreenPositions::Write(ScreenPosInfo& info, bool bRewrite, DWORD now) const {
    std::error_code ec;
    // The error code form doesn't throw; a folder that could not be made shows up as a failed open
    // below.
    std::filesystem::create_directories(m_folder, ec);
    std::fstream data;
    // Opened before the index is touched, so a data file that can't be opened doesn't cost a slot.
    if (!OpenOrCreate(DataPath(), data)) return false;
    if (!bRewrite) {
        std::fstream index;
        if (!OpenOrCreate(IndexPath(), index)) return false;
        const std::vector<BYTE> indexSlots = ReadIndex(index);
        // Without a zero byte the search gives the end, and the new slot is appended. Index bytes
        // 1, 0, 1 give slot 1; 1, 1 give slot 2.
        const auto free = std::find(indexSlots.begin(), indexSlots.end(), BYTE{0});
        const std::size_t s = static_cast<std::size_t>(free - indexSlots.begin());
        if (s >= kMaxIndexSlots) return false;
        index.seekp(std::streamoff(kScreenPosHeaderSize) + std::streamoff(s));
        index.put(1);
        index.flush();
        if (!index) return false;
        info.nSlot = static_cast<int>(s);
    } else if (info.nSlot < 0 || static_cast<std::size_t>(info.nSlot) >= kMaxIndexSlots) {
        return false;
    }
    // The slot and the time are set in the caller's record, which then matches what is written.
    info.dwTime = now;
    return WriteRecordAt(data, info);
}

bool CScreenPositions::Delete(const ScreenPosInfo& info) const {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    if (info.nSlot < 0 || static_cast<std::size_t>(info.nSlot) >= kMaxIndexSlots) return false;
    // This mode doesn't create a missing index, so deleting fails when nothing was ever saved.
    std::fstream index(IndexPath(), std::ios::in | std::ios::out | std::ios::binary);
    if (!index) return false;
    index.seekp(std::streamoff(kScreenPosHeaderSize) + info.nSlot);
    index.put(0);
    return static_cast<bool>(index.flush());
}

bool CScreenPositions::Save(ScreenPosInfo& info, DWORD now) const {
    ScreenPosInfo have[kScreenPosPerSite];
    const int n = Read(info.szKey, have);
    // Reading stops at five, so n is exactly five past this line and the oldest index is valid.
    // The reused slot is already marked in the index, which the rewrite therefore leaves alone.
    if (n < kScreenPosPerSite) return Write(info, false, now);
    info.nSlot = have[OldestScreenPos(have, n)].nSlot;
    return Write(info, true, now);
}
