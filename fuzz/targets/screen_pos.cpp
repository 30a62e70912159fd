// Saved screen positions: the index and data files of the log folder, split from one input by its
// first word (the index file's length).
#include <filesystem>

#include "fuzz/FuzzTarget.h"
#include "live/ScreenPositions.h"

Z_FUZZ_TARGET(screen_pos) {
    zfuzz::InputBytes in(data, size);
    const std::size_t want = in.Word() & 0xFFFF;
    const std::size_t indexLen = std::min<std::size_t>(want, in.Left());
    const std::filesystem::path folder = zfuzz::ScratchFolder() / "screenpos";
    std::filesystem::create_directories(folder);
    zfuzz::WriteScratchFile("screenpos/ScreenePosInfo_idx.log", in.Data(), indexLen);
    zfuzz::WriteScratchFile("screenpos/ScreenePosInfo_data.log", in.Data() + indexLen, in.Left() - indexLen);
    ScreenPosInfo out[kScreenPosPerSite];
    CScreenPositions(folder).Read("10.0.0.1:9000", out);
    if (in.Left() >= static_cast<std::size_t>(kScreenPosRecordSize)) {
        ScreenPosInfo one;
        DecodeScreenPos(in.Data(), 0, &one);
    }
    return 0;
}
