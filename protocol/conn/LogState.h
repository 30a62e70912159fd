// The recorder's latest event and recording status, as its pushes leave them.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/Types.h"
#include "protocol/DeviceWindows.h"
#include "protocol/conn/FragmentTable.h"
#include "records/LogList.h"

struct ConnLogState {
    std::atomic<BYTE> m_bRecording{0};
    std::atomic<int> m_nLastEventKind{-1};
    std::atomic<DWORD> m_nLastEventMask{0};

    // ---- Log list and firmware answers (conn/LogList.cpp, conn/Firmware.cpp) ----
    // The connection's one fragment table: the log list and the play and transfer information answers.
    FragmentTable m_FragmentTable;
    std::atomic<BYTE> m_bSystemMessageRequest{0};
    // Made by the last log list; the main window takes them over to show (under m_csState).
    std::unique_ptr<SystemMessageList> m_pSystemMessageDlg;
    std::unique_ptr<IOldFwUpgradeDlg> m_pFwUpgradeDlg;
    std::unique_ptr<INewFwUpgradeDlg> m_pFwUpgradeExDlg;
};
