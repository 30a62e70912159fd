/*
 * Describes how each supported recorder family lays out its downloaded file sets, and gives the
 * helpers that depend on it. A caller looks up a family's row once and passes it on to find the
 * folder, the place of the index and the byte order of header words. The table is constant, so
 * pointers to its rows stay valid for the whole run and need no release.
 */
#include "backup/RecordingFileSet.h"

#include "platform/base/ByteOrder.h"

namespace {

constexpr std::uint64_t kRecordingSetSplit650 = 681574400;
// 2^31 is one more than a signed 32-bit integer can hold, hence the 64-bit type for both
// thresholds.
constexpr std::uint64_t kRecordingSetSplit2G = 2147483648ull;

// family, folder, tag, big-endian, .aud, .vih, slots, split, threshold, kinds, audio place, audio
// header size, its mask at, byte 52 joins, kind bytes, word 44, OR of audio masks, P7000 channel, range.
constexpr BackupModel kRecordingSetModels[] = {
    {MF_K7000, "K7000", "kdvr7150", true, true, false, 1024, SplitRule::HeaderAbove, kRecordingSetSplit650,
     PacketKinds::VideoIsOne, AudioPlace::AudFile, 64, 48, false, false, true, true, false, false},
    {MF_M7000, "M7000", "kdvr7150d", true, true, false, 1024, SplitRule::HeaderAbove, kRecordingSetSplit650,
     PacketKinds::VideoIsOne, AudioPlace::AudFile, 64, 48, false, false, true, true, false, false},
    {MF_VX3020N, "VX3020N", "VXdvr302N", false, true, false, 1024, SplitRule::HeaderAbove,
     kRecordingSetSplit650, PacketKinds::VideoIsOne, AudioPlace::AudFile, 64, 48, false, false, true, true,
     false, false},
    {MF_TW7000, "TW7000", "TWdvr7000", false, true, false, 1024, SplitRule::HeaderAtOrOver,
     kRecordingSetSplit2G, PacketKinds::VideoIsOne, AudioPlace::AudFile, 64, 48, false, false, true, true,
     false, false},
    {MF_S7000, "S7000", "kdvr7150w", true, false, false, 4096, SplitRule::HeaderAbove, kRecordingSetSplit650,
     PacketKinds::FourKinds, AudioPlace::VidFile, 64, 52, false, true, false, true, false, false},
    {MF_VX3020, "VX3020", "VXdvr3020", false, false, false, 4096, SplitRule::HeaderAbove,
     kRecordingSetSplit650, PacketKinds::FourKinds, AudioPlace::VidFile, 64, 52, false, true, false, true,
     false, false},
    {MF_N2150, "N2150", "kdvr7150h", true, false, false, 1, SplitRule::Never, 0, PacketKinds::RangeKinds,
     AudioPlace::VidFile, 64, 52, true, false, false, false, false, true},
    {MF_P7000, "P7000", "Pdvr7150", true, false, false, 1024, SplitRule::HeaderAbove, kRecordingSetSplit650,
     PacketKinds::VideoIsOne, AudioPlace::VidChained, 128, 40, true, false, false, false, true, false},
    {MF_P6000, "P6000", "pdvr3020", false, false, true, 1024, SplitRule::RunningSize, kRecordingSetSplit650,
     PacketKinds::AllFrames, AudioPlace::InsideFrame, 0, 0, false, false, false, false, false, false},
    {MF_S5030, "S5030", "sdvr5030", false, false, true, 1024, SplitRule::RunningSize, kRecordingSetSplit650,
     PacketKinds::AllFrames, AudioPlace::InsideFrame, 0, 0, false, false, false, false, false, false},
};

}  // namespace

// Returns null for a family without a row, so the result has to be checked before use.
const BackupModel* FindBackupModel(int family) {
    for (const BackupModel& m : kRecordingSetModels)
        if (m.family == family) return &m;
    return nullptr;
}

// The array has no end marker: a caller that walks it needs the count, though count itself may be
// null.
const BackupModel* BackupModels(int* count) {
    if (count) *count = static_cast<int>(std::size(kRecordingSetModels));
    return kRecordingSetModels;
}

std::filesystem::path BackupFolder(const std::filesystem::path& saveRoot, const BackupModel& m) {
    return saveRoot / "Download" / m.folder;
}

// The index follows the tables before it, so its place depends on the model. K7000 has 1024
// segment slots and no event area; S7000 has 4096 slots and then the event records, because its
// kindBytes is set. A model with a range area uses a fixed place and ignores the slots.
DWORD fileset::IndexStart(const BackupModel& m) {
    if (m.rangeArea) return kRangeIndexAt;
    return kSegmentsAt + static_cast<DWORD>(m.segmentSlots) * kSegmentEntrySize +
           (m.kindBytes ? static_cast<DWORD>(kEventSlots) * kEventRecordSize : 0);
}

// The offset at counts bytes, not words, and four bytes must be readable there. The bytes 01 02 03
// 04 read as 0x01020304 for K7000 and as 0x04030201 for TW7000.
DWORD GetWord(const BackupModel& m, const BYTE* p, int at) {
    return m.bigEndian ? bo::ReadBE32(p + at) : bo::ReadLE32(p + at);
}

// Mirrors GetWord: a value reads back unchanged only with a model of the same byte order.
void PutWord(const BackupModel& m, BYTE* p, int at, DWORD v) {
    if (m.bigEndian)
        bo::WriteBE32(p + at, v);
    else
        bo::WriteLE32(p + at, v);
}
