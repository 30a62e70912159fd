// The file player's record readers: one play-list entry's files opened, and the frame records read
// forward, backward through the back links and through the .idx to a second, for every local model.
// Nothing read here is trusted: every offset and length is checked against its file before a read,
// and a damaged record ends the walk (result -1) rather than being followed.
#pragma once

#include <cstdint>

#include "backup/LocalScan.h"
#include "platform/base/Types.h"
#include "platform/sys/File.h"
#include "records/StreamHeaders.h"

// One record as read: a video frame, or (models 2, 5-7) an audio block.
struct FileFrame {
    BYTE header[192] = {};  // as stored
    DWORD at = 0;           // header offset in the header file (.vid, or .vih for models 3 and 9)
    DWORD dataAt = 0;       // data offset in .vid
    DWORD length = 0;       // data bytes (models 3 and 9: recorder header, video and audio)
    DWORD time = 0;         // seconds
    DWORD backLink = 0;
    bool audio = false;
    bool key = false;
    int channel = 0;
    std::int64_t mediaMs = 0;  // the pacing time
    FrameInfo info;
    P7000FrameInfo p7000;
    BYTE p6000Head[40] = {};  // models 3 and 9: the recorder's frame header
};

enum class FileReadResult : int { kEnd = -1, kFrame = 0, kPassed = 1 };

class CFileRecordReader {
public:
    explicit CFileRecordReader(int localModelIndex);
    ~CFileRecordReader();
    CFileRecordReader(const CFileRecordReader&) = delete;
    CFileRecordReader& operator=(const CFileRecordReader&) = delete;

    // The entry's .idx, .vid and (models 3 and 9) .vih; false when one does not open.
    bool Open(const PlayListEntry& e);
    void Close();
    bool IsOpen() const { return m_vid != kNoFile; }

    int Model() const { return m_model; }
    // The next forward read starts at `at` (a header offset in the header file).
    void MoveTo(DWORD at) { m_pos = at; }
    DWORD Position() const { return m_pos; }
    // The next backward read follows this link.
    void SetBackLink(DWORD link) { m_backLink = link; }
    DWORD BackLink() const { return m_backLink; }
    std::uint64_t HeaderFileSize() const { return m_headSize; }
    std::uint64_t DataFileSize() const { return m_vidSize; }

    // The header file's trailer's last-frame offset; false without a trailer that names one.
    bool TrailerLastFrame(DWORD* at) const;

    // A record header at the position: kFrame with the position at its data's end (the next record),
    // kPassed for a picture no decoder takes (passed over), kEnd when no whole record is there.
    FileReadResult ReadNext(FileFrame* f);
    // The record the back link names; its own back link becomes the next one.
    FileReadResult ReadPrev(FileFrame* f);
    // The record at `at` without moving the walk.
    FileReadResult ReadAt(DWORD at, FileFrame* f);

    // The first frame of second `target` of the entry's segment through the .idx (the first recorded
    // second after it in a gap), then back to the latest key frame at or before it: true with `f` read
    // and the position at its header. False when the index has nothing for it within the entry.
    bool PositionByIndex(const PlayListEntry& e, std::int32_t target, FileFrame* f);

    // The frame's data into `buffer`: false when it does not lie whole within the data file or
    // `capacity`.
    bool ReadData(const FileFrame& f, BYTE* buffer, std::size_t capacity) const;

private:
    FileReadResult Parse(DWORD at, FileFrame* f);
    bool ReadHead(FileHandle h, std::uint64_t size, std::uint64_t at, void* out, std::size_t n) const;
    DWORD Word(const BYTE* p, int at) const;

    int m_model;
    bool m_convert;  // stored words are big-endian
    bool m_vih;
    FileHandle m_idx = kNoFile, m_vid = kNoFile, m_head = kNoFile;  // m_head: .vih or m_vid
    std::uint64_t m_idxSize = 0, m_vidSize = 0, m_headSize = 0;
    DWORD m_pos = 64, m_backLink = 0;
};

// The recorder's integrity sum: the lead bytes of units of (lead & 7) x 2 + 2 bytes, 16 bits wrapping.
WORD FileFrameSum(const BYTE* data, std::size_t length);

// The tile's watermark state for a frame just shown: -1 not checked, 0 no mark, 1 verified, 2 tampered.
struct WatermarkCheck {
    int model = 0;
    bool settingOn = false;
    int speed = 0;
    BYTE kindByte = 0;
    bool dataWhole = false;  // the frame's data was read whole from within the file
    DWORD length = 0;        // data bytes
    WORD expected = 0, sum = 0;
};
int WatermarkVerdict(const WatermarkCheck& c);

// Where the heard channel's share of a P6000 frame's audio part lies in the frame's data: four equal
// shares behind the 40-byte header and the video, the last channel's first. `place` is the channel's
// place among several recorded channels, -1 for a frame of one channel's audio (the last share).
// False when there is no such share within the `length` bytes read.
struct FrameAudioShare {
    std::size_t at = 0, size = 0;
};
bool P6000AudioShare(const FrameInfo& info, DWORD length, int place, FrameAudioShare* out);
