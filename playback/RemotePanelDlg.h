// The remote panel of one connection: what it holds of the recorder's answers (the answer buffer, the
// month and day arrays, the waiting flag, the preset time range) and which of its pages are open. The
// panel's window takes this class over; until then it runs a modal loop that ends on Close.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/base/Types.h"
#include "platform/sys/Event.h"
#include "platform/ui/WinDefs.h"
#include "protocol/RemotePanel.h"

class CRemotePanelDlg : public IRemotePanel {
public:
    static constexpr int kMonthRecordSize = 376, kDay24Size = 24, kDay12Size = 12;
    explicit CRemotePanelDlg(int slot);
    int DoModal() override;
    // Ends the modal loop (the panel's WM_CLOSE); any thread.
    void Close();

    void SetPresetTime(DWORD start, DWORD end) override;
    BYTE* AnswerBuffer() override { return m_pAnswer.data(); }
    int AnswerFill() const override { return m_nAnswerLen; }
    void SetAnswerFill(int fill) override { m_nAnswerLen = fill; }
    void SetMonthRecords(const BYTE* records, int count) override;
    void SetDayRecords24(const BYTE* records, int count) override;
    void SetDayRecords12(const BYTE* records, int count) override;
    void SetDayCount(int count) override { m_nDayCount = count; }
    void SetWaiting(bool waiting) override { m_bWaiting = waiting ? 1 : 0; }
    bool HasEventListPage() const override { return m_bEventListPage; }
    bool HasBackupEventPage() const override { return m_bBackupEventPage; }
    bool OnTransferSize(DWORD sizeKB) override;

    const int m_nSlot;
    // The members the connection writes; the pages read them after the posted message.
    std::vector<BYTE> m_pAnswer;
    std::atomic<int> m_nAnswerLen{0};
    std::vector<BYTE> m_pMonth;
    int m_nMonthCount = 0;
    std::vector<BYTE> m_pDay24, m_pDay12;
    std::atomic<int> m_nDayCount{0};
    std::atomic<BYTE> m_bWaiting{0};
    BYTE m_bPresetTime = 0;
    DWORD m_tPresetStart = 0, m_tPresetEnd = 0;
    // Pages that are open; the backup pages that take a size answer, in the order they are asked.
    std::atomic<bool> m_bEventListPage{false}, m_bBackupEventPage{false};
    enum BackupPage { kIntervalPage, kEventPage, kCalendarTimePage, kTimeRangePage, kBackupPages };
    std::atomic<bool> m_bBackupPageOpen[kBackupPages] = {};
    // The size each backup page was last given (KB), and which page took the last one.
    DWORD m_nTransferSizeKB[kBackupPages] = {};
    int m_nLastSizePage = -1;

private:
    mutable std::mutex m_m;  // the arrays against the pages' reads
    CEvent m_closed{FALSE, TRUE};
};
