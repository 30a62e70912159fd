// The older generation's transfer writer: a plain data file and a block index under
// "Download/K6000", fed by the connection's TRANS_CHANNEL_INFO, TRANS_ON_ACK and TRANS_OFF_ACK items.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/FileWriteBuffer.h"
#include "backup/WriterHost.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/sys/File.h"
#include "protocol/TransferWriters.h"

namespace k6000 {
constexpr DWORD kHeaderMarker = 0xABCD1234;
constexpr DWORD kEntryMarker = 0xEFABDE98;
constexpr int kEntrySize = 28;
constexpr int kBlockGap = 48;
constexpr int kItemHead = 28;  // length, sequence, 0, the header
constexpr std::uint64_t kSplitAt = 681574400;
// The header's form by the connection's sub-type: 200 bytes for 1 and 3, else 92.
int HeaderSize(int subType);
int HeaderChannels(int subType);  // 16, 8 or 4
}  // namespace k6000

class CTransferWriter_K6000 : public ITransferWriter {
public:
    CTransferWriter_K6000(IBackupWriterHost& host, int slot, int subType, DWORD start, DWORD end,
                          std::uint64_t splitAt = k6000::kSplitAt);
    ~CTransferWriter_K6000() override;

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

    // Data files made so far (each with its ".idx" beside it).
    std::vector<std::filesystem::path> Files() const;

private:
    void Run();
    bool OnData(int channel, const BYTE* p, std::size_t n);
    bool OpenPair();
    bool FinishBlock(bool lastOfFile);
    bool FlushPair();
    bool ClosePair();
    bool Fail(const char* what);

    IBackupWriterHost& m_host;
    const int m_nSlot, m_nSubType;
    const DWORD m_nStart, m_nEnd;
    const std::uint64_t m_nSplitAt;

    std::atomic<BYTE> m_bStop{0};
    std::atomic<BYTE> m_bEnded{0};
    std::atomic<DWORD> m_nThreadId{0};
    std::atomic<bool> m_bStarted{false};
    CEvent m_event{FALSE, TRUE};
    CEvent m_taken{FALSE, TRUE};  // the thread took a packet out or ended
    CEvent m_done{FALSE, TRUE};   // the thread is about to clear its id
    mutable CCriticalSection m_cs;
    std::deque<std::vector<BYTE>> m_queue;
    std::atomic<int> m_nQueueSeen{2};

    // Writer thread only.
    FileHandle m_data = kNoFile, m_idx = kNoFile;
    // Each packet adds its data and a 28-byte entry: both gather here and reach the disk in large blocks.
    CFileWriteBuffer m_dataBuf{1024 * 1024}, m_idxBuf{64 * 1024};
    std::uint64_t m_nDataPos = 0, m_nIdxPos = 0;
    bool m_bBlock = false, m_bSplitInBlock = false, m_bInfoSeen = false;
    std::uint64_t m_nBlockAt = 0;
    DWORD m_nFirstTime = 0, m_nLastTime = 0;
    bool m_bHaveTime = false;
    DWORD m_nVideoMask = 0;
    BYTE m_nAudioMask = 0;
    std::array<DWORD, 16> m_videoBytes{}, m_videoEntries{};
    std::array<int, 3> m_format{};
    BYTE m_nSum = 0;
    std::array<BYTE, 4> m_prevCrc{};  // the CRC field's bytes as the previous block stored them
    bool m_bFailed = false;
    std::string m_strError;
    std::filesystem::path m_folder;
    mutable CCriticalSection m_csFiles;
    std::vector<std::filesystem::path> m_files;
};
