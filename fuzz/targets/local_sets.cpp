// Downloaded recording sets as the local search reads them: the scan, the point and range readers, the
// calendar's year index, the file list and the event list, on a set whose files are the input; and the
// bookmark page's records. The first byte picks the model, the next word the index file's length.
#include <fstream>

#include "backup/LocalBookmarkDlg.h"
#include "backup/LocalCalendarDlg.h"
#include "backup/LocalEventListDlg.h"
#include "backup/LocalFileListDlg.h"
#include "backup/LocalScan.h"
#include "fuzz/FuzzTarget.h"

namespace {

void LocalSetsWrite(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

Z_FUZZ_TARGET(local_sets) {
    zfuzz::InputBytes in(data, size);
    const int model = in.Byte() % 10 + 1;
    const std::uint32_t idxWord = in.Word(), t = in.Word(), t2 = in.Word();
    // Bounded by what is left after the words, so the rest's length cannot wrap.
    const std::size_t idxLength = std::min<std::size_t>(idxWord, in.Left());
    const std::filesystem::path root = zfuzz::ScratchFolder();
    const std::filesystem::path folder = LocalFolder(root, model);
    std::error_code ec;
    std::filesystem::remove_all(root / "Download", ec);
    std::filesystem::create_directories(folder, ec);
    const std::uint8_t* idx = in.Data();
    const std::uint8_t* rest = idx + idxLength;
    const std::size_t restLength = in.Left() - idxLength;
    LocalSetsWrite(folder / "a.idx", idx, idxLength);
    for (const char* ext : {"a.vid", "a.aud", "a.vih"}) LocalSetsWrite(folder / ext, rest, restLength);

    BuildLocalPlayList(root, model, false, t, 0);
    BuildLocalPlayList(root, model, true, t, t2);
    const LocalCalendarSource src = ReadLocalCalendarSource(root, model);
    BuildLocalYearIndex(src, 2000 + static_cast<int>(t % 38)).View();
    ScanLocalFileList(folder, LocalModel(model));
    ReadLocalEvents(root, model);
    LoadBookmarkRecords(folder / "a.vid");
    return 0;
}
