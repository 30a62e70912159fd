// The bookmark file of the local playback, whose free slot is read before a bookmark is written.
#include "backup/BookmarkFile.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(bookmarks) {
    const auto file = zfuzz::WriteScratchFile("BookMarkInfo_K7000.log", data, size);
    CountBookmarks(file);
    return 0;
}
