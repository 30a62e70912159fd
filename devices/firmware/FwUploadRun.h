// A firmware dialog's upload worker: numbered runs through the host's connection, and what must wait
// for a run's end (a verdict, a stop, the close). The worker is asked to stop after the packet it sends
// and what waits runs on its posted end: the window's thread never waits on a send, which a recorder
// that reads nothing holds up to the send stall limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "devices/firmware/FwUpload.h"
#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"

class IFwUpgradeHost;

class CFwUploadRun {
public:
    CFwUploadRun() = default;
    CFwUploadRun(const CFwUploadRun&) = delete;
    CFwUploadRun& operator=(const CFwUploadRun&) = delete;

    // Starts the next run: size bytes of the file (numbered: N2150's packet sequence) through host's
    // connection; the worker's posts go to hWnd.
    void Start(const std::filesystem::path& path, std::uint64_t size, bool numbered,
               const std::shared_ptr<IFwUpgradeHost>& host, HWND hWnd);
    // Makes the current run's posts stale.
    void Forget() { ++m_nRun; }
    // Whether a worker post belongs to the current run.
    bool Current(WPARAM w) const { return FwPostRun(w) == m_nRun; }
    // Runs then once the worker has ended: at once when none runs, else on its posted end, after asking
    // it to stop. True when it waits. Once a close waits, nothing replaces it and nothing runs.
    bool After(std::function<void(FwUploadEnd)> then, bool closing);
    // WM_FW_WORKER_END: the current run's end goes to what waits for it, else to onEnd.
    void OnEndPost(WPARAM w, const std::function<void(FwUploadEnd)>& onEnd);
    // A close waits for the worker's end.
    bool Closing() const { return m_bClosing; }
    // The owner's last resort in its destructor: it can wait as long as a stalled send.
    void Stop() { m_worker.Stop(); }
    void Join() { m_worker.Join(); }
    bool Running() const { return m_worker.Running(); }
    bool Sending() const { return m_worker.Sending(); }
    std::uint64_t SentBytes() const { return m_worker.SentBytes(); }
    // The last end posted, of any run; -1 before one.
    int LastEnd() const { return m_nLastEnd; }

private:
    CFwUploadWorker m_worker;
    int m_nRun = 0;  // posts of earlier runs are stale
    bool m_bClosing = false;
    int m_nLastEnd = -1;
    // What waits for the worker's posted end (it was asked to stop after its current packet).
    std::function<void(FwUploadEnd)> m_afterWorker;
};

// What both firmware windows tell of their run, which the tests read: the worker, the images the
// recorder took and whether the window is done.
class CFwRunState {
public:
    int SuccessCount() const { return m_nSuccess; }
    bool WorkerRunning() const { return m_upload.Running(); }
    bool WorkerSending() const { return m_upload.Sending(); }
    std::uint64_t WorkerSentBytes() const { return m_upload.SentBytes(); }
    // How the worker's last run ended, as its end post told (-1 before one).
    int LastWorkerEnd() const { return m_upload.LastEnd(); }
    // A close was asked while the worker still sends: the window goes on the worker's end.
    bool Closing() const { return m_upload.Closing(); }
    bool Finished() const { return m_bFinished; }

protected:
    CFwUploadRun m_upload;
    int m_nSuccess = 0;
    bool m_bFinished = false;
};
