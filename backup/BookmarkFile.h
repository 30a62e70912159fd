// Bookmarks of downloaded recordings: one file of fixed 528-byte records per local model in the save
// root's "Log" folder, at most 64 records; a record whose first byte is 0 is free.
#pragma once

#include <filesystem>

#include "platform/base/FieldRecord.h"

constexpr int kBookmarkRecordSize = 528;
constexpr int kBookmarkSlots = 64;

class BookmarkRecord : public FieldRecord<BookmarkRecord, kBookmarkRecordSize> {
public:
    static constexpr U32Field in_use = LE32("in_use", 0);
    static constexpr U32Field time = LE32("time", 4);  // playback time, seconds since 1970
    static constexpr TextField memo = Text("memo", 8, 260, 259);
    static constexpr TextField path = Text("path", 268, 260, 259);  // the .vid that was playing
};

// "BookMarkInfo_K7000.log" ... by local model index; an index not listed is the K7000's.
const char* BookmarkFileName(int localModelIndex);
std::filesystem::path BookmarkFilePath(const std::filesystem::path& saveRoot, int localModelIndex);

// The slot for the next bookmark: the first free record, else the end; -1 when 64 records are used.
// No file: 0.
int CountBookmarks(const std::filesystem::path& file);
// Writes one record at index x 528, creating the folder and the file, never truncating it; -1 writes
// nothing. False when the file cannot be written.
bool WriteBookmark(const std::filesystem::path& file, int index, const BookmarkRecord& record);
