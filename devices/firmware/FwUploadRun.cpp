/*
 * Gives each upload a number, so that posts left over from an earlier run are told apart, and
 * holds at most one callback back until the worker's end post arrives.
 */
#include "devices/firmware/FwUploadRun.h"

#include <utility>

#include "devices/firmware/FwHost.h"
#include "platform/ui/Wnd.h"

void CFwUploadRun::Start(const std::filesystem::path& path, std::uint64_t size, bool numbered,
                         const std::shared_ptr<IFwUpgradeHost>& host, HWND hWnd) {
    m_worker.Start(
        {path, size, numbered, ++m_nRun},
        [host](ProtocolHeader& h, const void* p, int n) { return host && host->SendPacket(h, p, n); },
        [hWnd](UINT m, WPARAM w, LPARAM l) { ::PostMessage(hWnd, m, w, l); },
        [host] { return host && host->SendWouldWait(); });
}

bool CFwUploadRun::After(std::function<void(FwUploadEnd)> then, bool closing) {
    if (m_bClosing) return false;
    if (!m_worker.Running()) {
        m_worker.Join();
        m_afterWorker = nullptr;
        then(FwUploadEnd::Stopped);
        return false;
    }
    m_worker.AskStop();
    // A further After with no close waiting replaces the callback held here.
    m_afterWorker = std::move(then);
    m_bClosing = closing;
    return true;
}

void CFwUploadRun::OnEndPost(WPARAM w, const std::function<void(FwUploadEnd)>& onEnd) {
    m_nLastEnd = FwPostValue(w);
    if (!Current(w)) return;
    const auto end = static_cast<FwUploadEnd>(FwPostValue(w));
    if (!m_afterWorker) {
        onEnd(end);
        return;
    }
    m_worker.Join();  // it has posted its last: the join is immediate
    // Moved out and the members cleared before the call, because the callback may call After or
    // Start again; clearing afterwards would wipe what it had just set.
    auto then = std::move(m_afterWorker);
    m_afterWorker = nullptr;
    m_bClosing = false;
    then(end);
}
