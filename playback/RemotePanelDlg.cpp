#include "playback/RemotePanelDlg.h"

#include <cstring>

CRemotePanelDlg::CRemotePanelDlg(int slot)
    : m_nSlot(slot), m_pAnswer(static_cast<std::size_t>(kAnswerSize)) {}

int CRemotePanelDlg::DoModal() {
    m_closed.Wait();
    return IDCANCEL;
}

void CRemotePanelDlg::Close() {
    m_closed.SetEvent();
}

void CRemotePanelDlg::SetPresetTime(DWORD start, DWORD end) {
    m_bPresetTime = 1;
    m_tPresetStart = start;
    m_tPresetEnd = end;
}

void CRemotePanelDlg::SetMonthRecords(const BYTE* records, int count) {
    std::lock_guard<std::mutex> g(m_m);
    m_pMonth.assign(records, records + static_cast<std::size_t>(count) * kMonthRecordSize);
    m_nMonthCount = count;
}

void CRemotePanelDlg::SetDayRecords24(const BYTE* records, int count) {
    std::lock_guard<std::mutex> g(m_m);
    m_pDay24.assign(records, records + static_cast<std::size_t>(count) * kDay24Size);
}

void CRemotePanelDlg::SetDayRecords12(const BYTE* records, int count) {
    std::lock_guard<std::mutex> g(m_m);
    m_pDay12.assign(records, records + static_cast<std::size_t>(count) * kDay12Size);
}

bool CRemotePanelDlg::OnTransferSize(DWORD sizeKB) {
    for (int p = 0; p < kBackupPages; ++p) {
        if (!m_bBackupPageOpen[p]) continue;
        std::lock_guard<std::mutex> g(m_m);
        m_nTransferSizeKB[p] = sizeKB;
        m_nLastSizePage = p;
        return true;
    }
    return false;
}
