// The local side of downloaded recordings: finding one model's sets in its download folder (tag test,
// order, joined parts), reading each set's segments, and turning a moment or a range into the play
// list a screen plays. Nothing here trusts the files: counts, offsets and times are checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/RecordingFileSet.h"

// One recorded segment of a set queued for the file player.
struct PlayListEntry {
    int segmentIndex = 0;
    std::string dataPath, audioPath, headerPath;
    DWORD start = 0, position = 0, end = 0;
    DWORD dataOffset = 0, audioOffset = 0;
    DWORD dataStart = 0, dataEnd = 0, audioStart = 0, audioEnd = 0;
    DWORD videoMask = 0, audioMask = 0;
    bool audioPresent = false;
    bool continuesPrevious = false, continuesNext = false;
    int kind = 0;  // 0 point; range: 1 whole segment, 2 the range starts here, 3 it ends here
};

// A screen's play list: the entries in play order, and where playback begins. Entries before the head
// stay (the bookmark and file list pages walk back to the first).
struct PlayList {
    std::vector<PlayListEntry> entries;
    std::size_t head = 0;
    bool Empty() const { return head >= entries.size(); }
    const PlayListEntry* Head() const { return Empty() ? nullptr : &entries[head]; }
    // The latest end among the entries; 0 for none.
    DWORD LastEnd() const;
};

// The model row of a local model index (1-10); any other index is the first model's.
const BackupModel& LocalModel(int localModelIndex);
// Only models 2, 3 and 9 search a range.
bool LocalModelHasRange(int localModelIndex);

// The tag test every local page makes: the model's tag and the file's, lower-cased, on 9 characters.
bool LocalTagMatches(const BackupModel& m, const BYTE* tag16);

// One segment as the readers see it.
struct LocalSegment {
    DWORD start = 0, end = 0;
    DWORD indexAt = 0;  // .idx offset of its first index entry
    DWORD videoMask = 0, audioMask = 0;
    DWORD word52 = 0;
    BYTE kind50 = 0, kind60 = 0;
    WORD changeMask = 0;
    BYTE kinds[16] = {};
    DWORD dataStart = 0, dataEnd = 0, audioStart = 0, audioEnd = 0;
};

// One retained set of the folder.
struct LocalSet {
    std::string base;  // the folder's path + name without extension
    std::string name;  // the file name, for ties and messages
    DWORD start = 0, previousLink = 0, nextLink = 0;
    bool continuesPrevious = false, continuesNext = false;
};

inline constexpr std::size_t kLocalScanMaxSets = 100000;

struct LocalScanReport {
    int damaged = 0;  // sets with the model's tag whose index failed its checks
    std::string firstDamaged;
};

// The model's sets in play order: by earliest start, ties by name, each split download's parts joined.
std::vector<LocalSet> ScanLocalSets(const std::filesystem::path& folder, const BackupModel& m);

// A set's segments with their data bounds, or false when the set fails its checks. Segments whose
// times lie at 2^31 or later, or end before they start, are left out.
struct LocalSetData {
    std::vector<LocalSegment> segments;
    bool audioFile = false;
};
bool ReadLocalSet(const BackupModel& m, const std::string& base, LocalSetData* out);

// N2150: one used record of a set's range area.
struct LocalRangeRecord {
    BYTE channel = 0, kind = 0;
    DWORD start = 0, end = 0;
};

// A set of the scan with what its files held, read while the scan had them open.
struct LocalScannedSet {
    LocalSet set;
    bool indexOpen = false;  // its .idx opened
    bool read = false;       // `data` holds the set as ReadLocalSet reads it (with `read` asked for)
    LocalSetData data;
    std::vector<LocalRangeRecord> ranges;  // with `ranges` asked for, of an N2150 set that was read
};
// ScanLocalSets' sets in its order, each set's files opened once for all of it.
std::vector<LocalScannedSet> ScanAndReadLocalSets(const std::filesystem::path& folder, const BackupModel& m,
                                                  bool read = true, bool ranges = false);

// Builds the play list of a scan: point mode (t2 unused) or, for models with a range reader, range mode
// [t, t2]. Then the head moves past every entry that ends at or before t.
PlayList BuildLocalPlayList(const std::filesystem::path& saveRoot, int localModelIndex, bool rangeMode,
                            DWORD t, DWORD t2, LocalScanReport* report = nullptr);

// The same over the sets of `folder` (a program with one download folder).
PlayList BuildLocalPlayListIn(const std::filesystem::path& folder, int localModelIndex, bool rangeMode,
                              DWORD t, DWORD t2, LocalScanReport* report = nullptr);

// The folder of a local model's sets.
std::filesystem::path LocalFolder(const std::filesystem::path& saveRoot, int localModelIndex);
