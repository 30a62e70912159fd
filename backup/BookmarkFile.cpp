/*
 * Keeps bookmarks in one file per model under the save root, as fixed-size records addressed by
 * slot index. A zero first byte marks a slot free, so the count is really the first free index,
 * which can serve as the index for the next write. Each call opens and closes the file itself.
 */
#include "backup/BookmarkFile.h"

#include "platform/sys/File.h"

namespace {
// Order matters: model index 1 picks the first name.
constexpr const char* kBookmarkFileNames[] = {
    "BookMarkInfo_K7000.log",  "BookMarkInfo_P7000.log",   "BookMarkInfo_P6000.log",
    "BookMarkInfo_M7000.log",  "BookMarkInfo_S7000.log",   "BookMarkInfo_N2150.log",
    "BookMarkInfo_VX3020.log", "BookMarkInfo_VX3020N.log", "BookMarkInfo_S5030.log",
    "BookMarkInfo_TW7000.log",
};
}  // namespace

// Indexes are 1-based; 0 or 11 falls back to the first name.
const char* BookmarkFileName(int localModelIndex) {
    const int n = static_cast<int>(std::size(kBookmarkFileNames));
    return kBookmarkFileNames[localModelIndex >= 1 && localModelIndex <= n ? localModelIndex - 1 : 0];
}

std::filesystem::path BookmarkFilePath(const std::filesystem::path& saveRoot, int localModelIndex) {
    return saveRoot / "Log" / BookmarkFileName(localModelIndex);
}

int CountBookmarks(const std::filesystem::path& file) {
    const FileHandle f = FileOpen(file, FileMode::Read);
    if (f == kNoFile) return 0;
    std::uint64_t size = 0;
    if (!FileSize(f, size)) size = 0;
    // -2 means still searching, since -1 reports a full file.
    int slot = -2;
    for (int i = 0; i < kBookmarkSlots && slot == -2; ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(i) * kBookmarkRecordSize;
        if (at >= size) break;
        // Starts nonzero so a failed read never passes for a free slot.
        BYTE first = 1;
        if (FileReadAt(f, &first, 1, at) && first == 0) slot = i;
    }
    FileClose(f);
    if (slot != -2) return slot;
    constexpr std::uint64_t kFull = static_cast<std::uint64_t>(kBookmarkSlots) * kBookmarkRecordSize;
    // A partial tail is dropped: two and a half used records give 2.
    return size >= kFull ? -1 : static_cast<int>(size / kBookmarkRecordSize);
}

bool WriteBookmark(const std::filesystem::path& file, int index, const BookmarkRecord& record) {
    std::error_code ec;
    // The error is ignored here; a missing folder shows up when the open fails.
    std::filesystem::create_directories(file.parent_path(), ec);
    const FileHandle f = FileOpen(file, FileMode::ReadWriteCreate);
    if (f == kNoFile) return false;
    // An index out of range, such as -1, writes nothing and still returns true.
    const bool ok =
        index < 0 || index >= kBookmarkSlots ||
        FileWriteAt(f, record.Data(), record.Size(), static_cast<std::uint64_t>(index) * kBookmarkRecordSize);
    FileClose(f);
    return ok;
}
