// The two screens' side of the smart display: the Smart switch, the event flags its thread reads and
// the posted view changes it asks for, made on the GUI thread only while it still runs.
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "live/SmartDisplay.h"
#include "protocol/LiveSplit.h"

// ---- Single screen ----

bool CSingleScreenDlg::ToggleSmartDisplay() {
    {
        // The braces end the lock before StopSmartDisplay below, so the stop never runs with
        // m_csTiles held, the lock SmartEventFlags takes to read these same events.
        CCsGuard lock(m_csTiles);
        for (auto& group : m_tiles)
            for (SingleTileInfo& t : group) t.event = 0;
    }
    // The stop doubles as the test: true means a smart display was running and this press switched
    // it off, so the answer is false, the new state.
    if (StopSmartDisplay()) return false;
    // Saved before the CSmartDisplay exists, so no view change it asks for can come ahead of the
    // save.
    SaveSmartView();
    m_pSmartDisplay = std::make_unique<CSmartDisplay>(this, 0);
    return true;
}

bool CSingleScreenDlg::StopSmartDisplay() {
    if (!StopSmartThread()) return false;
    RestoreAfterSmartDisplay();
    return true;
}

void CSingleScreenDlg::SmartEventFlags(BYTE* flags, int count) const {
    CCsGuard lock(m_csTiles);
    // A flat index k is tile k % kTiles of group k / kTiles, so k = kTiles is tile 0 of group 1.
    // Flags past the last tile are set to 0.
    for (int k = 0; k < count; ++k)
        flags[k] = k < kGroups * kTiles ? m_tiles[k / kTiles][k % kTiles].event : 0;
}

LRESULT CSingleScreenDlg::OnSmartDisplayView(WPARAM serial, LPARAM what) {
    // A posted request can arrive after its smart display has ended; the serial lets it be dropped
    // then.
    if (!SmartViewCurrent(serial)) return 0;
    if (what == kSmartRestore)
        RestoreAfterSmartDisplay();
    else if (what >= 0 && what < kGroups * kTiles)
        ShowTileFull(static_cast<int>(what / kTiles), static_cast<int>(what % kTiles));
    return 0;
}

// ---- Multi screen ----

void CMultiScreenDlg::ToggleSmartDisplay(bool bOn) {
    ClearChannelEvents();
    if (bOn) {
        // A second "on" keeps the running display and only repeats the split request below.
        if (!m_pSmartDisplay) m_pSmartDisplay = std::make_unique<CSmartDisplay>(this, m_nIndex + 1);
        if (Source() == kTileSourceLive && m_view.m_nSavedMode != SPLIT_16 && m_pHost)
            m_pHost->ChangeScreenSplit(m_nIndex, SPLIT_16, SplitButtonOfMode(SPLIT_16));
        return;
    }
    StopSmartThread();
    // Set whether or not a thread was running, unlike in DestroyWindow.
    SetSplitMode(m_view.m_nSavedMode);
}

void CMultiScreenDlg::SmartEventFlags(BYTE* flags, int count) const {
    for (int c = 0; c < count; ++c) flags[c] = c < kChannels ? m_bChannelEvent[c].load() : 0;
}

bool CMultiScreenDlg::SmartSourceLive() const {
    return Source() == kTileSourceLive;
}

LRESULT CMultiScreenDlg::OnSmartDisplayView(WPARAM serial, LPARAM what) {
    if (!SmartViewCurrent(serial)) return 0;
    if (what >= 0 && what < kChannels) ShowChannelFull(static_cast<int>(what));
    return 0;
}

BOOL CMultiScreenDlg::DestroyWindow() {
    // The split the smart display replaced comes back.
    if (StopSmartThread()) SetSplitMode(m_view.m_nSavedMode);
    FreeIndexItems();
    return CScreenBase::DestroyWindow();
}

void CMultiScreenDlg::SetEventIndex(int kind, int row) {
    std::lock_guard<std::mutex> g(m_mEventList);
    m_eventList = EventListFields{true, kind, row, 0};
}

bool CMultiScreenDlg::EventIndex(int* kind) const {
    std::lock_guard<std::mutex> g(m_mEventList);
    // Without a loaded list the caller's kind stays untouched.
    if (m_eventList.loaded && kind) *kind = m_eventList.kind;
    return m_eventList.loaded;
}

void CMultiScreenDlg::FreeIndexItems() {
    std::lock_guard<std::mutex> g(m_mEventList);
    m_eventList = EventListFields{};
}
