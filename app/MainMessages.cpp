/*
 * Handles the main window's private messages and its timers. A message is looked up in one table
 * and passed to its member handler; a timer is matched by id, and an unknown one goes on to the
 * older recorders' lists. Handlers and timer ticks work together through members: a rate-thread
 * start that has to wait is flagged by slot and tried again on a tick, the blink flag keeps one
 * timer running, and the snapshot table is polled until its workers are done.
 */
#include "app/MainMessages.h"

#include <cstring>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/HealthCheckRequest.h"
#include "app/ZelkomApp.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/Search.h"
#include "resources/ResourceIds.h"

UINT FwFailureTextId(WPARAM reason) {
    switch (reason) {
        case 1:
            return IDS_INVALID_DATA;
        case 2:
            return IDS_INVALID_HEADER;
        case 3:
            return IDS_DOWNLOAD_DATA_NOT_FOUND;
        case 4:
            return IDS_USER_STOP;
        case 5:
            return IDS_FW_CONNECTION_LOST;
        default:
            return 0;
    }
}

// The started flag must be tested before the thread id, so that a rate thread in normal use gives
// AlreadyStarted and is not retried. After a stop the flag is 0 while the id may still be set, and
// that case gives PreviousStillRunning.
RateStart StartRateThread(CDvrConnection& c) {
    if (c.m_bRateStarted) return RateStart::AlreadyStarted;
    // A stop only asks the thread to end; until it has, a new one would run beside it.
    if (c.m_nRateThreadID.load() != 0) return RateStart::PreviousStillRunning;
    return c.StartTransferRate() ? RateStart::Started : RateStart::Failed;
}

// The rows are a function-local static, so the returned pointer stays valid after the call.
const CMainMessages::Row* CMainMessages::Table(int* count) {
    static const Row rows[] = {
        {WM_CONN_CLOSED, &CMainMessages::OnConnClosed},
        {WM_STATUS_NOTICE, &CMainMessages::OnStatusNotice},
        {WM_ERROR_NOTICE, &CMainMessages::OnErrorNotice},
        {WM_FW_SUCCESS, &CMainMessages::OnFwSuccess},
        {WM_FW_CHECK, &CMainMessages::OnFwCheck},
        {WM_FW_FAILURE, &CMainMessages::OnFwFailure},
        {WM_START_RATE_THREAD, &CMainMessages::OnStartRateThread},
        {WM_STOP_RATE_THREADS, &CMainMessages::OnStopRateThreads},
        {WM_REQUEST_STATUS, &CMainMessages::OnRequestStatus},
        {WM_ALARM_RESTORE, &CMainMessages::OnAlarmRestore},
        {WM_START_CONN_LOG_BLINK, &CMainMessages::OnStartConnLogBlink},
        {WM_PLAY_INFO_RESULT, &CMainMessages::OnPlayInfoResult},
        {WM_TRANS_INFO_RESULT, &CMainMessages::OnTransInfoResult},
        {WM_OPEN_REMOTE_SETUP, &CMainMessages::OnOpenRemoteSetup},
        {WM_REMOTE_SETUP_PAGE, &CMainMessages::OnRemoteSetupPage},
        {WM_PTZ_PAD_KEY, &CMainMessages::OnPtzPadKey},
        {WM_PTZ_PRESET, &CMainMessages::OnPtzPreset},
        {WM_SHOW_SYSTEM_MESSAGE, &CMainMessages::OnShowSystemMessage},
        {WM_REMOTE_SETUP_ERROR, &CMainMessages::OnRemoteSetupError},
        {WM_TEST_MAIL_RESULT, &CMainMessages::OnTestMailResult},
        {WM_TRANSFER_WRITE_FAILED, &CMainMessages::OnTransferWriteFailed},
        {WM_TRANSFER_START, &CMainMessages::OnTransferStart},
        {WM_TRANSFER_PROGRESS, &CMainMessages::OnTransferProgress},
        {WM_TRANSFER_END, &CMainMessages::OnTransferEnd},
        // Their windows and connection calls come with their features.
        {WM_SLIDER_DOWN, &CMainMessages::OnPending},
        {WM_SLIDER_MOVE, &CMainMessages::OnPending},
        {WM_SLIDER_UP, &CMainMessages::OnPending},
        {WM_LISTEN_STARTED, &CMainMessages::OnListenStarted},
        {WM_LISTEN_STOPPED, &CMainMessages::OnListenStopped},
        {WM_PLAY_CHANNEL_WINDOW, &CMainMessages::OnPlayChannelWindow},
        {WM_RESTART_VIDEO_THREAD, &CMainMessages::OnRestartVideoThread},
    };
    *count = static_cast<int>(std::size(rows));
    return rows;
}

bool CMainMessages::Dispatch(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    int n = 0;
    const Row* rows = Table(&n);
    for (int i = 0; i < n; ++i) {
        // The first matching row ends the search, so a second row for the same message would not
        // run.
        if (rows[i].msg != msg) continue;
        // OnPending serves several messages and is not told which one arrived; it reads the number
        // from here.
        m_nCurrent = msg;
        const LRESULT r = (this->*rows[i].fn)(w, l);
        if (result) *result = r;
        return true;
    }
    return false;
}

CDvrConnection* CMainMessages::SlotConnection(WPARAM w) const {
    const auto slot = static_cast<std::intptr_t>(w);
    // The range is tested at full width before the value is cut to int. In a 64-bit build
    // 0x100000000 would otherwise become slot 0, and a posted -1 is negative here and is turned
    // away.
    if (slot < 0 || slot >= kMaxConnections) return nullptr;
    return m_dlg.App().Connections().SlotConnection(static_cast<int>(slot));
}

LRESULT CMainMessages::OnConnClosed(WPARAM w, LPARAM l) {
    m_dlg.OnConnClosed(w, l);
    return 0;
}

LRESULT CMainMessages::OnStatusNotice(WPARAM w, LPARAM l) {
    // The flag tells OnNotice which kind it gets: false for a status notice, true for an error.
    return m_dlg.OnNotice(false, w, l);
}

LRESULT CMainMessages::OnErrorNotice(WPARAM w, LPARAM l) {
    return m_dlg.OnNotice(true, w, l);
}

LRESULT CMainMessages::OnFwSuccess(WPARAM, LPARAM) {
    const CString lines[2] = {LoadResString(IDS_FIRMWARE_UPGRADE_SUCCESS), LoadResString(IDS_DO_REBOOT_DVR)};
    m_dlg.RunMainBox(2, lines, kMainBoxOkOnly);
    return 0;
}

LRESULT CMainMessages::OnFwCheck(WPARAM w, LPARAM) {
    const auto slot = static_cast<std::intptr_t>(w);
    if (slot < 0 || slot >= kMaxConnections) return 0;
    // The check needs the concrete class. With another implementation in place, or none, the cast
    // gives null and the message does nothing.
    if (auto* windows = dynamic_cast<CMainDeviceWindows*>(m_dlg.App().DeviceWindows()))
        windows->RunOldFirmwareCheck(static_cast<int>(slot));
    return 0;
}

LRESULT CMainMessages::OnFwFailure(WPARAM w, LPARAM) {
    const UINT second = FwFailureTextId(w);
    if (!second) return 0;
    const CString lines[2] = {LoadResString(IDS_FIRMWARE_UPGRADE_FAIL), LoadResString(second)};
    m_dlg.RunMainBox(2, lines, kMainBoxOkOnly);
    return 0;
}

LRESULT CMainMessages::OnStartRateThread(WPARAM w, LPARAM) {
    const auto slot = static_cast<std::intptr_t>(w);
    if (slot < 0 || slot >= kMaxConnections) return 0;
    CCsGuard g(m_dlg.App().Connections().m_csSlots);  // the connection stays while it is looked at
    CDvrConnection* c = m_dlg.App().Connections().m_pConn[slot];
    // A retry that ends here is dropped for good, because RetryRateStarts has already cleared the
    // slot's flag.
    if (!c || c->m_bCloseClaimed) return 0;
    if (StartRateThread(*c) == RateStart::PreviousStillRunning) {
        m_bRateRetry[slot] = true;
        // Waiting slots share this one timer; setting it again under the same id only restarts its
        // interval.
        m_dlg.SetTimer(kRateRetryTimer, kRateRetryMs);
    } else {
        // A failed start also ends up here, so only a previous thread that is still running leads
        // to a retry.
        m_bRateRetry[slot] = false;
    }
    return 0;
}

void CMainMessages::RetryRateStarts() {
    bool pending = false;
    for (int s = 0; s < kMaxConnections; ++s) {
        if (!m_bRateRetry[s]) continue;
        // The flag is cleared before the attempt so that, afterwards, it is set only if this
        // attempt has to wait again. With slots 2 and 5 waiting, if 2 starts and 5 does not, only
        // 5 is flagged and the timer runs on.
        m_bRateRetry[s] = false;
        OnStartRateThread(static_cast<WPARAM>(s), 0);
        pending = pending || m_bRateRetry[s];
    }
    if (!pending) m_dlg.KillTimer(kRateRetryTimer);
}

LRESULT CMainMessages::OnStopRateThreads(WPARAM, LPARAM) {
    CCsGuard g(m_dlg.App().Connections().m_csSlots);
    for (int s = 0; s < kMaxConnections; ++s) {
        // A waiting start is cancelled along with the running threads; otherwise the next tick
        // would start a thread again after the stop.
        m_bRateRetry[s] = false;
        CDvrConnection* c = m_dlg.App().Connections().m_pConn[s];
        if (!c) continue;
        // This only asks the thread to end. Clearing the started flag as well lets a later start
        // get as far as the thread id test in StartRateThread, which waits for the old thread.
        c->m_bStopRate = 1;
        c->m_bRateStarted = 0;
    }
    m_dlg.KillTimer(kRateRetryTimer);
    return 0;
}

LRESULT CMainMessages::OnRequestStatus(WPARAM w, LPARAM l) {
    const auto slot = static_cast<std::intptr_t>(w);
    if (slot < 0 || slot >= kMaxConnections) return 0;
    // A dropped request is handed back: the window asks again a little later.
    if (SendHealthStatusRequest(m_dlg.App().Connections(), static_cast<int>(slot), static_cast<DWORD>(l)) ==
        HealthRequestResult::WouldWait)
        m_dlg.App().Routes().Post(PostTarget::HealthCheck, 0, WM_STATUS_INFO_UPDATED, w,
                                  kHealthRequestDropped);
    return 0;
}

LRESULT CMainMessages::OnAlarmRestore(WPARAM, LPARAM) {
    // The connections post it with wParam 0 whatever their slot, so the slot is not looked at: the
    // handler only brings the window back.
    if (m_dlg.App().Prefs().m_nMaxAlarm && m_dlg.IsIconic()) m_dlg.ShowWindow(SW_RESTORE);
    return 0;
}

LRESULT CMainMessages::OnStartConnLogBlink(WPARAM, LPARAM) {
    if (!m_dlg.App().Logs().m_bConnLogBlink) return 0;  // the log was opened meanwhile
    // Requests that come while the button blinks leave the timer alone, since setting it again
    // would put off the next change.
    if (!m_bBlinking) m_dlg.SetTimer(kConnLogBlinkTimer, kConnLogBlinkMs);
    m_bBlinking = true;
    return 0;
}

void CMainMessages::StopConnLogBlink() {
    // Clearing the log's flag makes a start message that is still queued do nothing when it
    // arrives.
    m_dlg.App().Logs().m_bConnLogBlink = false;
    if (m_bBlinking) m_dlg.KillTimer(kConnLogBlinkTimer);
    m_bBlinking = false;
    m_nConnLogState = 0;
    m_dlg.SetConnLogButtonState(0);
}

LRESULT CMainMessages::OnPlayInfoResult(WPARAM w, LPARAM l) {
    // The array in wParam is owned from here on and is freed with delete[], even if the list is
    // not used. The message must therefore be handled only once. Slot, generation and count are
    // all unpacked from lParam.
    m_olderLists.OnPlayList(IntervalListSlot(l), IntervalListGen(l),
                            std::unique_ptr<PlayIntervalRecord[]>(reinterpret_cast<PlayIntervalRecord*>(w)),
                            IntervalListCount(l));
    return 0;
}

LRESULT CMainMessages::OnTransInfoResult(WPARAM w, LPARAM l) {
    // Ownership passes as in OnPlayInfoResult; only the receiving step differs.
    m_olderLists.OnTransferList(
        IntervalListSlot(l), IntervalListGen(l),
        std::unique_ptr<PlayIntervalRecord[]>(reinterpret_cast<PlayIntervalRecord*>(w)),
        IntervalListCount(l));
    return 0;
}

// A message sent here still counts as handled: Dispatch returns true with result 0.
LRESULT CMainMessages::OnPending(WPARAM w, LPARAM l) {
    DebugTrace("CCmsDlg...message 0x%04X (%lu, %ld) not handled yet\n", m_nCurrent,
               static_cast<unsigned long>(w), static_cast<long>(l));
    return 0;
}

bool CMainMessages::OnTimer(UINT_PTR id) {
    if (id == kConnLogBlinkTimer) {
        m_nConnLogState = m_nConnLogState ? 0 : 1;
        m_dlg.SetConnLogButtonState(m_nConnLogState);
        return true;
    }
    // The notice waits until the table is empty, so one result covers the whole batch. Its last
    // argument is 0 if at least one worker wrote its file: with three failures out of four it is
    // still 0, and only four failures give 1.
    if (id == kSaveImageReapTimer) {
        // Posted each second until the notice's handler stops the timer.
        if (ReapSaveImages())
            m_dlg.PostMessage(WM_STATUS_NOTICE, 0, NoticeParam(0, 6, m_bSnapshotWritten ? 0 : 1));
        return true;
    }
    if (id == kRateRetryTimer) {
        RetryRateStarts();
        return true;
    }
    return m_olderLists.OnTimer(id);
}

void CMainMessages::StartSaveImageReaper() {
    // Reset for the new batch, or an earlier success would hide a batch in which nothing was
    // written.
    m_bSnapshotWritten = false;
    m_dlg.SetTimer(kSaveImageReapTimer, kSaveImageReapMs);
}

bool CMainMessages::ReapSaveImages() {
    bool empty = true;
    for (auto& w : m_pSaveImage) {
        if (w && w->m_bDone) {
            w->DestroyWindow();
            // The result must be read before the worker is deleted below. It is only ever raised
            // here, so a later failure does not undo an earlier success.
            if (w->m_bWritten) m_bSnapshotWritten = true;
            w.reset();
        }
        // A worker reaped just above counts as gone. With two of three finished, both are removed
        // and the third keeps the answer false until a later tick.
        empty = empty && !w;
    }
    return empty;
}

// Unlike the reaper, this does not wait for m_bDone and does not record whether a file was
// written, so it has no part in the snapshot notice.
void CMainMessages::FreeSaveImages() {
    for (auto& w : m_pSaveImage) {
        if (!w) continue;
        w->DestroyWindow();
        w.reset();
    }
}
