// Readers of the older generation's downloads: the block index (".idx") beside each data file under
// "Download/K6000". The scan turns each index block into one recording list entry; the player reads
// the block's entries one by one. Every offset, count and length comes from the file and is checked
// against the file before it is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/Types.h"
#include "platform/sys/File.h"
#include "playback/TimeSetRules.h"

namespace k6000 {
constexpr int kMaxHeaderWords = 100;
constexpr int kListLimit = 10000;
constexpr std::size_t kFrameBufferBytes = 6371328;
constexpr int kEntryVideoKey = 1;
constexpr int kEntryAudio = 10;
}  // namespace k6000

// Random access to the bytes of an index file.
class IK6000Bytes {
public:
    virtual ~IK6000Bytes() = default;
    // Exactly n bytes at `at`; false when the bytes are not all there.
    virtual bool ReadAt(void* out, std::size_t n, std::uint64_t at) = 0;
    virtual std::uint64_t Size() const = 0;
};

class CK6000MemoryBytes : public IK6000Bytes {
public:
    CK6000MemoryBytes(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}
    bool ReadAt(void* out, std::size_t n, std::uint64_t at) override;
    std::uint64_t Size() const override { return m_size; }

private:
    const BYTE* m_data;
    std::size_t m_size;
};

class CK6000FileBytes : public IK6000Bytes {
public:
    explicit CK6000FileBytes(FileHandle f);
    bool ReadAt(void* out, std::size_t n, std::uint64_t at) override;
    std::uint64_t Size() const override { return m_size; }

private:
    FileHandle m_file;
    std::uint64_t m_size = 0;
};

// A block header, converted: the video channel mask, the first and last times, the end of its entries
// (the smaller of the two fields that give it) and the next block's offset.
struct K6000IndexHeader {
    DWORD videoMask = 0;
    DWORD firstTime = 0, lastTime = 0;
    DWORD entriesEnd = 0;
    DWORD next = 0;
};

struct K6000IndexEntry {
    DWORD marker = 0;
    BYTE channel = 0;
    BYTE kind = 0;
    DWORD dataOffset = 0, audioOffset = 0;
    DWORD time = 0;
    DWORD videoLength = 0, audioLength = 0;
    bool Valid() const;
    bool IsVideo() const { return kind != k6000::kEntryAudio; }
};

// The header size of a file (the offset of its first entry marker within 100 words): 92 or 200, or 0
// for any other form.
int K6000HeaderSizeOf(IK6000Bytes& idx);
// The list kind of a file: 2 for the 92-byte form, 3 (mask below 256) or 1 for the 200-byte form, 0
// for none.
int K6000KindOf(IK6000Bytes& idx, int headerSize);
bool ReadK6000Header(IK6000Bytes& idx, std::uint64_t at, int headerSize, K6000IndexHeader* out);
K6000IndexEntry ParseK6000Entry(const BYTE* p);

// The player's entry reader: -1 at or past blockEnd, 0 when nothing could be read, 1 for a wrong
// marker, 2 for an entry.
int ReadK6000Entry(IK6000Bytes& idx, std::uint64_t pos, std::uint64_t blockEnd, K6000IndexEntry* out);

// What a scan keeps: blocks that overlap (lower, upper) and show a channel of the mask.
struct K6000ScanBounds {
    std::int32_t lower = 0, upper = 0x7FFFFFFF;
    WORD channelMask = 0xFFFF;
    int limit = k6000::kListLimit;
};

// The blocks of one index file, appended to `out` (up to the limit). `dataPath` names the data file.
// The walk only ever moves forward: a next-block offset at or before its own block ends the file.
void ReadK6000Index(IK6000Bytes& idx, const std::filesystem::path& dataPath,
                    const std::filesystem::path& indexPath, const K6000ScanBounds& bounds,
                    std::vector<RecordingListEntry>* out);
// Every "*.idx" of the folder (in name order) whose data file opens and is not empty.
std::vector<RecordingListEntry> ScanK6000(const std::filesystem::path& folder, const K6000ScanBounds& bounds);
