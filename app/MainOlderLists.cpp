/*
 * Carries an older recorder's interval list from the request, through the dialogs, to a remote
 * play or a download. A play request may first stop live video and wait on a timer; a transfer
 * request goes out directly. The answer handlers narrow the records to a chosen time range, let
 * rows be picked from it, and then start the play or transfer. The dialogs are modal and the
 * connection can go while they are open, so it is looked up again by slot and generation rather
 * than kept as a pointer. One flag shared by both answer handlers keeps their sequences from
 * overlapping.
 */
#include "app/MainOlderLists.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "app/CmsDlg.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"
#include "live/MultiScreenDlg.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "playback/IntervalListDlg.h"
#include "playback/TimeRangeChDlg.h"
#include "playback/TimeRangeDlg.h"
#include "playback/TimeSetRules.h"
#include "protocol/DvrConnection.h"
#include "protocol/LiveSplit.h"
#include "protocol/RemotePlayHost.h"
#include "resources/ResourceIds.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"

namespace {

// The earliest start and the latest end of a list, as its entries read them.
std::pair<std::int32_t, std::int32_t> OlderListBounds(const PlayIntervalRecord* records, int count) {
    // Both ends start at the opposite extremes so that the first record replaces them: 100-200 and
    // 150-400 give 100 and 400. An empty list would return a start above its end, so the callers
    // deal with a count of 0 first.
    std::int32_t from = INT32_MAX, to = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        from = std::min(from, static_cast<std::int32_t>(records[i].startTime));
        to = std::max(to, static_cast<std::int32_t>(records[i].endTime));
    }
    return {from, to};
}

// Marks the sequence as running for its lifetime, so that an answer arriving meanwhile is dropped.
class OlderChoosing {
public:
    // Construct it only after the flag was tested as clear: a nested one would clear the flag on
    // its way out while the outer sequence still runs. The destructor covers every early return of
    // the handlers.
    explicit OlderChoosing(bool& flag) : m_flag(flag) { m_flag = true; }
    ~OlderChoosing() { m_flag = false; }
    OlderChoosing(const OlderChoosing&) = delete;
    OlderChoosing& operator=(const OlderChoosing&) = delete;

private:
    bool& m_flag;
};

}  // namespace

bool CMainOlderLists::Current(int slot, DWORD gen) const {
    bool current = false;
    // The result stays false when the callback is not run. m_nConnGen tells one connection of the
    // slot from the next, while m_nGeneration is the recorder's kind, 0 being the older one.
    m_dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        current = c.m_nConnGen == gen && c.m_bLoggedIn && c.m_nGeneration == 0;
    });
    return current;
}

int CMainOlderLists::FreeScreen() const {
    const CScreenControls& sc = m_dlg.Screens();
    const int view = std::clamp(sc.m_nCurrentView, 0, kViewCount - 1);
    // The view counts from 0 and its panel from 1, so view 2 with panel 3 gives screen 2 * 4 + 3 -
    // 1 = 10. The clamps keep an unset panel from giving a negative index.
    const int current = view * 4 + std::clamp(sc.m_nViewScreen[view], 1, 4) - 1;
    bool busy[16] = {};
    for (int i = 0; i < 16; ++i) {
        const CMultiScreenDlg* s = m_dlg.m_pMulti ? m_dlg.m_pMulti->Screen(i) : nullptr;
        // A screen without a window counts as busy, so a play is never sent to it.
        busy[i] = !s || s->Source() != 0;
    }
    return OlderPlayScreen(current, busy);
}

// ---- the requests --------------------------------------------------------------------------------

void CMainOlderLists::AskPlayList(int slot, DWORD gen) {
    if (slot < 0 || slot >= kMaxConnections) return;
    // Outside the slot lock: the live stop waits for the decode threads, which take it. A logged-in
    // connection is deleted on this thread only, so the object stays while it stops.
    CDvrConnection* c = nullptr;
    {
        CCsGuard g(m_dlg.App().Connections().m_csSlots);
        c = m_dlg.App().Connections().m_pConn[slot];
        // A connection that is closing, logged out or of another generation is treated as none.
        if (c && (c->m_bCloseClaimed || !c->m_bLoggedIn || c->m_nConnGen != gen)) c = nullptr;
    }
    if (!c) return;
    if (!c->m_bLiveOn) {
        SendPlayInfo(slot, gen);
        return;
    }
    // The recorder's own screen becomes the current panel, so that the play takes its place.
    if (const int screen = c->m_nScreenIdx; screen >= 1 && screen <= 16) {
        // Screen numbers count from 1 here: screen 7 gives view 1 and panel 3. A number outside
        // 1-16 leaves the selection alone.
        m_dlg.SelectView((screen - 1) / 4);
        m_dlg.SelectScreenPanel((screen - 1) % 4 + 1);
    }
    c->LiveStop();
    // One request can wait at a time. Asking again before the timer fires replaces the slot and
    // generation, and setting the same timer id restarts the delay.
    m_nPendingSlot = slot;
    m_nPendingGen = gen;
    m_dlg.SetTimer(kOlderPlayListTimer, kOlderPlayListDelayMs);
}

bool CMainOlderLists::OnTimer(UINT_PTR id) {
    if (id != kOlderPlayListTimer) return false;
    // A window timer repeats until it is killed, and the list is to be asked for once.
    m_dlg.KillTimer(kOlderPlayListTimer);
    // Taking the slot and leaving -1 makes a tick that was already queued harmless: it is still
    // reported as handled but sends nothing.
    const int slot = std::exchange(m_nPendingSlot, -1);
    if (slot >= 0) SendPlayInfo(slot, m_nPendingGen);
    return true;
}

void CMainOlderLists::SendPlayInfo(int slot, DWORD gen) {
    // No play could start: the list is not asked for.
    if (FreeScreen() < 0) return;
    // The generation is tested again because the slot may have changed hands during the timer's
    // delay.
    m_dlg.App().WithSlotConnection(slot, [gen](CDvrConnection& c) {
        if (c.m_nConnGen == gen && c.m_bLoggedIn) c.StartRemoteInfoPlay();
    });
}

// Unlike the play request, this neither stops live video nor needs a free screen.
void CMainOlderLists::AskTransferList(int slot, DWORD gen) {
    m_dlg.App().WithSlotConnection(slot, [gen](CDvrConnection& c) {
        if (c.m_nConnGen == gen && c.m_bLoggedIn) c.TransInfoRequest();
    });
}

// ---- the answers ---------------------------------------------------------------------------------

int CMainOlderLists::Run(CDialog& dlg) {
    // The pointer refers to a dialog on the caller's stack, so it is set only around DoModal and
    // cleared before the dialog can go out of scope.
    m_pRunning = &dlg;
    ++m_nRuns;
    const int r = static_cast<int>(dlg.DoModal());
    m_pRunning = nullptr;
    return r;
}

void CMainOlderLists::ShowNotFound(UINT textId) {
    const CString line = LoadResString(textId);
    m_dlg.RunMainBox(1, &line, kMainBoxOkOnly);
}

void CMainOlderLists::OnPlayList(int slot, DWORD gen, std::unique_ptr<PlayIntervalRecord[]> records,
                                 int count) {
    // Missing records or a negative count become an empty list, and entries beyond the limit are
    // ignored.
    count = records ? std::clamp(count, 0, kOlderListMaxEntries) : 0;
    if (m_bChoosing || !Current(slot, gen)) {
        DebugTrace("CCmsDlg...play list of %d dropped (slot %d, gen %u)\n", count, slot, gen);
        return;
    }
    OlderChoosing choosing(m_bChoosing);
    if (count == 0) return ShowNotFound(IDS_PLAYBACK_DATA_NOT_FOUND);
    const auto [from, to] = OlderListBounds(records.get(), count);
    CTimeRangeDlg range(&m_dlg, from, to);
    // DoModal dispatches messages while it waits, so the connection may have gone by the time OK
    // is pressed.
    if (Run(range) != IDOK || !Current(slot, gen)) return;
    // The chosen range may fall into a gap between recordings, which leaves an empty run even
    // though the list had entries.
    const RecordingRun run = OverlapRun(records.get(), count, range.Start(), range.End());
    if (run.Empty()) return ShowNotFound(IDS_PLAYBACK_DATA_NOT_FOUND);
    CIntervalListDlg list(&m_dlg, IntervalListMode::RemotePlay,
                          RecordingEntriesOf(records.get() + run.first, run.Count()));
    records.reset();
    if (Run(list) != IDOK || list.Selected() < 0) return;
    // No check of the connection is needed before this call, as StartPlay makes its own.
    StartPlay(slot, gen, list.ChosenTime());
}

void CMainOlderLists::StartPlay(int slot, DWORD gen, std::int32_t from) {
    // The screen is looked for again here, since the one that was free at the request may have
    // been taken while the dialogs stood open.
    const int screen = FreeScreen();
    if (screen < 0) return;
    int channels = 0;
    bool started = false;
    m_dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        if (c.m_nConnGen != gen || !c.m_bLoggedIn || c.m_bRemotePlayOn) return;
        // Source 2 marks the screen as showing remote play; the play buttons go by it. MultiScreen
        // and StartRemotePlay count screens from 1, FreeScreen from 0.
        if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen + 1)) s->SetSource(2);
        // The decode loops draw the channels of this mask, as for live video; the stop clears it.
        c.m_wChannelMask = 0xFFFF;
        c.StartRemotePlay(0xFFFF, static_cast<DWORD>(from), kOlderPlayEnd, screen + 1);
        channels = c.m_nChannelNum;
        started = true;
    });
    // The split and the buttons change only after a play has really been started, and outside the
    // connection callback, with the channel count copied out of it.
    if (!started) return;
    const LiveSplit& split = LiveSplitForChannels(channels);
    m_dlg.ChangeScreenSplit(screen, split.mode, split.button);
    if (IRemotePlayHost* ui = m_dlg.App().RemotePlayHost())
        ui->SetPlayButtons(screen + 1, false, true, false);
}

void CMainOlderLists::OnTransferList(int slot, DWORD gen, std::unique_ptr<PlayIntervalRecord[]> records,
                                     int count) {
    count = records ? std::clamp(count, 0, kOlderListMaxEntries) : 0;
    if (m_bChoosing || !Current(slot, gen)) {
        DebugTrace("CCmsDlg...transfer list of %d dropped (slot %d, gen %u)\n", count, slot, gen);
        return;
    }
    // The channel count code the list came with decides which channels can be chosen.
    int subType = 0;
    m_dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) { subType = c.m_nListSubType; });
    OlderChoosing choosing(m_bChoosing);
    if (count == 0) return ShowNotFound(IDS_DOWNLOAD_DATA_NOT_FOUND);
    const auto [from, to] = OlderListBounds(records.get(), count);
    CTimeRangeChDlg range(&m_dlg, from, to, subType);
    if (Run(range) != IDOK || !Current(slot, gen)) return;
    const WORD mask = range.ChannelMask();
    const RecordingRun run = OverlapRun(records.get(), count, range.Start(), range.End());
    // No channel checked leaves nothing to download either.
    if (run.Empty() || mask == 0) return ShowNotFound(IDS_DOWNLOAD_DATA_NOT_FOUND);
    const std::vector<RecordingListEntry> shown = RecordingEntriesOf(records.get() + run.first, run.Count());
    records.reset();
    CIntervalListDlg first(&m_dlg, IntervalListMode::DownloadStart, shown);
    // OK without a selected row ends the sequence silently, and the connection is checked before
    // the second dialog is opened for it.
    if (Run(first) != IDOK || first.Selected() < 0 || !Current(slot, gen)) return;
    // The end is chosen from the same rows as the start; the first dialog's row and start time are
    // handed on to it.
    CIntervalListDlg second(&m_dlg, IntervalListMode::DownloadEnd, shown, first.StartRow(),
                            first.DownloadStart());
    if (Run(second) != IDOK || second.Selected() < 0) return;
    const DWORD start = static_cast<DWORD>(first.ChosenTime()), end = static_cast<DWORD>(second.ChosenTime());
    m_dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        // This test takes the place of another call to Current after the last dialog, and is made
        // on the very connection that starts the transfer.
        if (c.m_nConnGen == gen && c.m_bLoggedIn) c.StartTransfer(mask, start, end);
    });
}
