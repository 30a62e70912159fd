// The reconnect object of a lost slot: tries the slot's recorder again 10 s after the loss and then
// every 5 s, and restores the live view the slot had once the new connection has logged in.
#pragma once

#include <atomic>
#include <functional>

#include "platform/base/Types.h"
#include "platform/sys/Event.h"
#include "platform/ui/WinDefs.h"
#include "protocol/ConnectionHost.h"

class CVideoThread;

class CAutoConnectThread {
public:
    CAutoConnectThread(IConnectionHost& host, const ConnSlotRecord* record);
    virtual ~CAutoConnectThread();
    // Objects of this class that exist now (tests count what a run leaves behind).
    static int LiveInstances() { return s_nLive.load(); }
    CAutoConnectThread(const CAutoConnectThread&) = delete;
    CAutoConnectThread& operator=(const CAutoConnectThread&) = delete;

    // Stops the thread and waits until it has ended.
    virtual BOOL DestroyWindow();
    void CreateConnection();
    void Thread_AutoConnect();
    // The slot's remembered live view on the new connection, unless its screen shows another source.
    // The request's decoders are made before the locks are taken and placed in a short hold.
    void RestoreLive(const ConnSlotRecord& r);
    // Called with the restore's decoders once they are made, before it takes the locks to place them;
    // tests hold the restore there. Set before the object's thread can reach the restore.
    std::function<void(CVideoThread* const* made, int count)> m_onDecodersMade;

    std::atomic<BYTE> m_bStop{1};
    std::atomic<DWORD> m_nThreadID{0};
    CEvent m_evStop;  // ends a pause at once
    IConnectionHost& m_host;
    int m_nSlot = -1;
    HTREEITEM m_hSiteItem = nullptr;
    WORD m_wLiveMask = 0;
    SiteLogin m_site;
    std::atomic<int> m_nAttempts{0};  // connections created so far

private:
    static inline std::atomic<int> s_nLive{0};
};
