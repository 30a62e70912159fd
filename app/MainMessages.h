// The main window's private messages: their numbers, one table of handlers, the main window's timers and
// the snapshot workers' table. Handlers run on the user-interface thread; a message whose feature is not
// built yet frees what it carries and is traced.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"
#include "app/MainOlderLists.h"
#include "live/SaveImageThread.h"
#include "protocol/ConnMessages.h"
#include "ui/SkinPainter.h"  // the slider messages

class CCmsDlg;
class CDvrConnection;

constexpr UINT WM_REMOTE_SETUP_PAGE = 0x0467;
constexpr UINT WM_FW_CHECK = 0x0478;
constexpr UINT WM_FW_SUCCESS = 0x047F;
constexpr UINT WM_FW_FAILURE = 0x0480;
constexpr UINT WM_OPEN_REMOTE_SETUP = 0x5226;
constexpr UINT WM_PTZ_PAD_KEY = 0x5239;
constexpr UINT WM_PTZ_PRESET = 0x523F;
constexpr UINT WM_PLAY_CHANNEL_WINDOW = 0x5252;
constexpr UINT WM_SHOW_SYSTEM_MESSAGE = 0x5261;
constexpr UINT WM_START_RATE_THREAD = 0x5266;
constexpr UINT WM_STOP_RATE_THREADS = 0x5268;
constexpr UINT WM_REQUEST_STATUS = 0x526B;
constexpr UINT WM_RESTART_VIDEO_THREAD = 0x5271;
// Ours: any thread asks the window to start the Connection Log button's blink.
constexpr UINT WM_START_CONN_LOG_BLINK = 0x5290;
// Ours: the web setup could not be opened; the box waits for the window's loop, never under a lock.
constexpr UINT WM_REMOTE_SETUP_ERROR = 0x5291;
// Ours: a transfer writer could not write its set (wparam: slot); the window stops it and shows why.
constexpr UINT WM_TRANSFER_WRITE_FAILED = 0x52B3;

constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

constexpr UINT_PTR kSaveImageReapTimer = 21088;
constexpr UINT kSaveImageReapMs = 1000;
// Ours: a rate-thread start that waits for the previous thread of its connection to end.
constexpr UINT_PTR kRateRetryTimer = 21089;
constexpr UINT kRateRetryMs = 100;

// Button mode of the main window's one-line to three-line boxes.
constexpr int kMainBoxOkOnly = 1;

constexpr int kSaveImageSlots = 64;
constexpr int kStatusAreaSize = 8000;

// The recording-list answers (WM_PLAY_INFO_RESULT, WM_TRANS_INFO_RESULT) carry a new[] array of
// PlayIntervalRecord (records/Search.h) that the window frees, and IntervalListParam.

static_assert(kSaveImageSlots == kSaveImageTableSize);

// The second line of the older firmware dialog's failure box by reason; 0: no box.
UINT FwFailureTextId(WPARAM reason);

enum class RateStart { Started, AlreadyStarted, PreviousStillRunning, Failed };
// The health check's start of a connection's rate thread: once while started, and never beside a thread
// that a stop has asked to end but that has not ended yet.
RateStart StartRateThread(CDvrConnection& c);

class CMainMessages {
public:
    explicit CMainMessages(CCmsDlg& dlg) : m_dlg(dlg) {}
    CMainMessages(const CMainMessages&) = delete;
    CMainMessages& operator=(const CMainMessages&) = delete;

    // A private message of the table; false for any other.
    bool Dispatch(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
    // The window's timers; false for a timer that is not the main window's own.
    bool OnTimer(UINT_PTR id);

    // The Connection Log window opens: the blink stops and the button is back to normal.
    void StopConnLogBlink();
    bool IsConnLogBlinking() const { return m_bBlinking; }
    int ConnLogButtonState() const { return m_nConnLogState; }

    // The snapshot workers (64 entries); the Save image command fills them and starts the reaper.
    std::unique_ptr<CSaveImageThread> m_pSaveImage[kSaveImageSlots];
    void StartSaveImageReaper();
    // Destroys and deletes every finished worker; true when the table is empty afterwards.
    bool ReapSaveImages();
    // Shut-down: every worker, finished or not.
    void FreeSaveImages();

    using Handler = LRESULT (CMainMessages::*)(WPARAM, LPARAM);
    struct Row {
        UINT msg;
        Handler fn;
    };
    static const Row* Table(int* count);

    LRESULT OnConnClosed(WPARAM w, LPARAM l);
    LRESULT OnTransferWriteFailed(WPARAM w, LPARAM l);  // app/MainTransfer.cpp
    LRESULT OnTransferStart(WPARAM w, LPARAM l);        // app/MainTransfer.cpp
    LRESULT OnTransferProgress(WPARAM w, LPARAM l);     // app/MainTransfer.cpp
    LRESULT OnTransferEnd(WPARAM w, LPARAM l);          // app/MainTransfer.cpp
    LRESULT OnStatusNotice(WPARAM w, LPARAM l);
    LRESULT OnErrorNotice(WPARAM w, LPARAM l);
    LRESULT OnRestartVideoThread(WPARAM w, LPARAM l);  // app/MainDecode.cpp
    LRESULT OnFwSuccess(WPARAM w, LPARAM l);
    LRESULT OnFwCheck(WPARAM w, LPARAM l);
    LRESULT OnFwFailure(WPARAM w, LPARAM l);
    LRESULT OnStartRateThread(WPARAM w, LPARAM l);
    LRESULT OnStopRateThreads(WPARAM w, LPARAM l);
    LRESULT OnRequestStatus(WPARAM w, LPARAM l);
    LRESULT OnAlarmRestore(WPARAM w, LPARAM l);
    LRESULT OnStartConnLogBlink(WPARAM w, LPARAM l);
    // The older recorders' recording lists: play, then download (app/MainOlderLists.cpp).
    LRESULT OnPlayInfoResult(WPARAM w, LPARAM l);
    LRESULT OnTransInfoResult(WPARAM w, LPARAM l);
    CMainOlderLists& OlderLists() { return m_olderLists; }
    LRESULT OnPending(WPARAM w, LPARAM l);
    // Talk (app/MainSound.cpp).
    LRESULT OnListenStarted(WPARAM w, LPARAM l);
    LRESULT OnPlayChannelWindow(WPARAM w, LPARAM l);  // app/MainClock.cpp
    LRESULT OnListenStopped(WPARAM w, LPARAM l);
    // Remote setup, PTZ and the System Message dialog (app/MainSetup.cpp).
    LRESULT OnOpenRemoteSetup(WPARAM w, LPARAM l);
    LRESULT OnRemoteSetupPage(WPARAM w, LPARAM l);
    LRESULT OnPtzPadKey(WPARAM w, LPARAM l);
    LRESULT OnPtzPreset(WPARAM w, LPARAM l);
    LRESULT OnShowSystemMessage(WPARAM w, LPARAM l);
    LRESULT OnRemoteSetupError(WPARAM w, LPARAM l);
    LRESULT OnTestMailResult(WPARAM w, LPARAM l);

private:
    // The remote setup window is open: another request meanwhile does nothing.
    std::atomic<bool> m_bRemoteSetupWindowOpen{false};
    CDvrConnection* SlotConnection(WPARAM w) const;
    void RetryRateStarts();

    CCmsDlg& m_dlg;
    CMainOlderLists m_olderLists{m_dlg};
    UINT m_nCurrent = 0;  // the message being handled, for the traces
    bool m_bBlinking = false;
    int m_nConnLogState = 0;
    bool m_bRateRetry[100] = {};
    // Whether a worker of the current snapshot batch wrote its file: "Image saved!" or the failure.
    bool m_bSnapshotWritten = false;
};
