// The newer generation's backup writer: its thread takes the connection's transfer packets from a
// queue and writes them as recording file sets, one loop for every model driven by the model table.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/FileWriteBuffer.h"
#include "backup/RecordingFileSet.h"
#include "backup/WriterHost.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/sys/File.h"
#include "protocol/TransferWriters.h"

struct BackupWriterOptions {
    std::uint64_t splitAt = 0;  // 0: the model's threshold; tests split small sets
};

class CBackupWriter : public IBackupWriter {
public:
    // `fileName` empty: every part is named by the PC clock.
    CBackupWriter(IBackupWriterHost& host, int slot, int family, DWORD announcedKb, std::string fileName,
                  BackupWriterOptions options = {});
    ~CBackupWriter() override;

    // Posts WM_TRANSFER_START and starts the thread; called once the connection took the writer.
    bool Start();

    void Queue(std::vector<BYTE> item) override;
    int QueueCount() const override;
    int QueueLength() const override { return m_nQueueSeen.load(); }
    void SetStop() override {
        m_bStop = 1;
        m_event.SetEvent();
    }
    void WaitQueueAtMost(int keep) override;
    void WaitEnded() override;
    DWORD ThreadId() const override { return m_nThreadId.load(); }
    void DestroyWindow() override;
    void SetNextPart(DWORD part) override { m_nSplitTime = part; }

    const BackupModel& Model() const { return *m_model; }
    // The .idx of every part opened so far, in order.
    std::vector<std::filesystem::path> Parts() const;

private:
    struct Part {
        FileHandle idx = kNoFile, vid = kNoFile, aud = kNoFile, vih = kNoFile;
        std::uint64_t vidPos = 0, audPos = 0, vihPos = 0;
        DWORD idxPos = 0;
        int segmentsUsed = 0;                         // segment entries written
        int indexCount = 0;                           // index entries written
        DWORD lastFrame = 0;                          // offset of the part's last frame header; 0 none
        std::vector<std::pair<DWORD, DWORD>> ranges;  // entries' start and end
    };
    struct Segment {
        bool open = false;
        DWORD number = 0;
        DWORD start = 0, end = 0, indexAt = 0;
        DWORD videoMask = 0, audioMask = 0;
        std::array<DWORD, 16> videoBytes{}, audioBytes{};
        std::array<BYTE, 16> kinds{};
        std::array<BYTE, fileset::kFrameHeaderSize> last{};
        bool haveLast = false;
        BYTE k0 = 0, k1 = 0;
        WORD change = 0;
    };

    void Run();
    bool Handle(const std::vector<BYTE>& item);
    bool OnVideo(const BYTE* p, std::size_t n);
    bool OnAudio(const BYTE* p, std::size_t n);
    bool OnEvents(const BYTE* p, std::size_t n);
    bool OnRanges(const BYTE* p, std::size_t n);
    bool OnP6000(const std::vector<BYTE>& item);
    bool BeginSegment(DWORD number, DWORD time, BYTE kind);
    bool IndexFrame(DWORD time);
    bool OpenPart();
    bool ClosePart(DWORD nextSplit);
    bool SplitPart();
    bool WriteSegmentEntry();
    bool WriteAt(FileHandle f, const void* data, std::size_t n, std::uint64_t at);
    CFileWriteBuffer* BufferOf(FileHandle f);
    bool FlushPart();
    bool Fail(const char* what);
    bool Create(const std::filesystem::path& base);
    std::uint64_t SplitAt() const;

    IBackupWriterHost& m_host;
    const BackupModel* m_model;
    const int m_nSlot;
    const DWORD m_nAnnouncedKb;
    const std::string m_strFileName;
    const BackupWriterOptions m_options;

    std::atomic<BYTE> m_bStop{0};
    std::atomic<BYTE> m_bEnded{0};  // the thread left its loop: nothing more is queued
    std::atomic<DWORD> m_nThreadId{0};
    std::atomic<bool> m_bStarted{false};
    CEvent m_event{FALSE, TRUE};
    CEvent m_taken{FALSE, TRUE};  // the thread took a packet out or ended
    CEvent m_done{FALSE, TRUE};   // the thread is about to clear its id
    mutable CCriticalSection m_cs;
    std::deque<std::vector<BYTE>> m_queue;
    std::atomic<int> m_nQueueSeen{2};
    std::atomic<DWORD> m_nSplitTime{0};

    // Writer thread only.
    std::uint64_t m_nReceived = 0;
    Part m_part;
    // A frame is a header and its data, and a second adds an 8-byte index entry: each file's writes
    // gather here and reach the disk in large blocks.
    CFileWriteBuffer m_idxBuf{64 * 1024}, m_vidBuf{1024 * 1024}, m_audBuf{256 * 1024}, m_vihBuf{256 * 1024};
    Segment m_seg;
    DWORD m_nChain = 64;
    DWORD m_nFrameAt = 0, m_nAudioAt = 0;
    DWORD m_nLastIndexed = 0;
    bool m_bIndexed = false;
    DWORD m_nLastAudioMask = 0;
    DWORD m_nPartStart = 0, m_nPartLast = 0;
    bool m_bPartStartSet = false;
    std::vector<std::array<BYTE, fileset::kEventRecordSize>> m_events;
    std::vector<BYTE> m_rangeArea;
    std::size_t m_nRangeVolume = 0;
    std::uint64_t m_nRunningSize = 0;
    int m_nPartCounter = 0;
    bool m_bFailed = false;
    std::string m_strError;
    std::filesystem::path m_folder;
    mutable CCriticalSection m_csParts;
    std::vector<std::filesystem::path> m_parts;
};
