// The connection's transfer: whether one is on, its writers and what it gathers, and the rate thread's
// counters and text.
#pragma once

#include <atomic>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include <vector>
#include "protocol/TransferWriters.h"

struct ConnTransferState {
    std::atomic<BYTE> m_bTransferOn{0};
    CString m_strRate;  // under m_csState
    std::atomic<BYTE> m_bStopRate{1};
    std::atomic<DWORD> m_nRateThreadID{0};
    std::atomic<DWORD> m_nRxBytes{0};
    std::atomic<BYTE> m_bRateStarted{0};

    // Taken by exchange, so the stop from the user-interface thread and the one from the receive
    // thread stop and delete a writer once.
    std::atomic<ITransferWriter*> m_pTransferWriter{nullptr};  // older
    std::atomic<IBackupWriter*> m_pBackupWriter{nullptr};      // newer
    static constexpr int kTransferBufSize = 6371328;
    // Guards the buffer below against its release from the user-interface thread.
    mutable CCriticalSection m_csTransfer;
    std::vector<BYTE> m_transferScratch;  // receive thread: one fragment
    // The main window's transfer buffer while this connection owns it, and what it holds of the frame.
    BYTE* m_pTransferBuf = nullptr;  // receive thread
    int m_nTransferFill = 0;
    bool m_bTransferDropping = false;  // the frame outgrew the buffer: read past until its last fragment
    std::atomic<DWORD> m_nTransferSeq{0};
    // Read by the older writer's thread when a block starts.
    std::atomic<int> m_nTransferFormat[3] = {0, 0, 0};
    // The volumes the capacity and "Big data!" notices show (KB), and the backup page's margin (MiB).
    std::atomic<DWORD> m_nBigDataRequired{0}, m_nBigDataLimit{0};
    std::atomic<int> m_nCapacityMarginMB{0};
};
