// The file player's record readers on a set whose files are the input: forward from the entry's start,
// backward from the trailer's last frame, and a seek through the index, for every model. The first
// byte picks the model, then the entry's words and the index file's length.
#include <fstream>
#include <memory>

#include "backup/FileRecordReader.h"
#include "fuzz/FuzzTarget.h"

namespace {

void FileRecordsWrite(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Far more than any walk of a small input: a loop that stops moving shows as a hang instead.
constexpr int kFileRecordsSteps = 100000;

}  // namespace

Z_FUZZ_TARGET(file_records) {
    zfuzz::InputBytes in(data, size);
    const int model = in.Byte() % 10 + 1;
    PlayListEntry e;
    e.segmentIndex = static_cast<int>(in.Byte());
    e.dataOffset = in.Word();
    e.dataStart = in.Word();
    e.dataEnd = in.Word();
    const std::int32_t target = static_cast<std::int32_t>(in.Word());
    // Both lengths are read before either is bounded by what is left: a bound taken before the second
    // word was read let the files reach past the input.
    const std::size_t idxWord = in.Word(), vihWord = in.Word();
    const std::size_t idxLength = std::min<std::size_t>(idxWord, in.Left());
    const std::size_t vihLength = std::min<std::size_t>(vihWord, in.Left() - idxLength);
    const std::filesystem::path folder = zfuzz::ScratchFolder();
    const std::uint8_t* idx = in.Data();
    FileRecordsWrite(folder / "f.idx", idx, idxLength);
    FileRecordsWrite(folder / "f.vih", idx + idxLength, vihLength);
    FileRecordsWrite(folder / "f.vid", idx + idxLength + vihLength, in.Left() - idxLength - vihLength);
    e.dataPath = (folder / "f.vid").string();
    e.headerPath = (folder / "f.vih").string();

    static std::unique_ptr<BYTE[]> buffer(new BYTE[fileset::kFrameBufferSize]);
    CFileRecordReader r(model);
    if (!r.Open(e)) return 0;
    FileFrame f;
    r.MoveTo(e.dataOffset);
    for (int i = 0; i < kFileRecordsSteps && r.Position() < e.dataEnd; ++i) {
        const FileReadResult got = r.ReadNext(&f);
        if (got == FileReadResult::kEnd) break;
        if (got == FileReadResult::kFrame && r.ReadData(f, buffer.get(), fileset::kFrameBufferSize)) {
            FileFrameSum(buffer.get(), f.length);
            // The audio the player would hand on: a P7000 unit's header, a P6000 frame's shares.
            P7000FrameInfo unit;
            if (f.audio && f.length >= static_cast<DWORD>(kP7000FrameHeaderSize))
                ParseFrameHeader_P7000(buffer.get(), &unit);
            for (int place = -1; place < 5; ++place) {
                FrameAudioShare share;
                if (P6000AudioShare(f.info, f.length, place, &share))
                    FileFrameSum(buffer.get() + share.at, share.size);
            }
        }
    }
    DWORD last = 0;
    r.SetBackLink(r.TrailerLastFrame(&last) ? last : e.dataEnd);
    for (int i = 0; i < kFileRecordsSteps && r.BackLink() >= 64; ++i)
        if (r.ReadPrev(&f) == FileReadResult::kEnd) break;
    if (r.PositionByIndex(e, target, &f)) r.ReadData(f, buffer.get(), fileset::kFrameBufferSize);
    return 0;
}
