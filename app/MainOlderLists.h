// The older generation's remote play and download in the main window. The site menu's Remote Play On
// and Download Start ask the recorder for its recorded intervals; the answer runs the "Time set" dialog
// and the interval list (twice for a download: its start, then its end) and then starts the play on a
// free screen or the download. An answer carries the slot and generation of the connection that asked
// for it and acts on that connection only: once it has gone, the answer or the choice is dropped.
#pragma once

#include <memory>

#include "platform/base/Types.h"
#include "records/Search.h"

class CCmsDlg;
class CDialog;

// After Remote Play On stopped the recorder's live video, the play list is asked for this much later.
inline constexpr UINT_PTR kOlderPlayListTimer = 21093;  // the main window's; 21092 is the play repaint
inline constexpr UINT kOlderPlayListDelayMs = 500;

class CMainOlderLists {
public:
    explicit CMainOlderLists(CCmsDlg& dlg) : m_dlg(dlg) {}
    CMainOlderLists(const CMainOlderLists&) = delete;
    CMainOlderLists& operator=(const CMainOlderLists&) = delete;

    // Remote Play On: a recorder showing live video is stopped first, its screen becoming the view's
    // current panel; the list is asked for when a screen is free.
    void AskPlayList(int slot, DWORD gen);
    // Download Start.
    void AskTransferList(int slot, DWORD gen);
    bool OnTimer(UINT_PTR id);

    // The answers (the records freed here). A second answer while one is being chosen from is dropped.
    void OnPlayList(int slot, DWORD gen, std::unique_ptr<PlayIntervalRecord[]> records, int count);
    void OnTransferList(int slot, DWORD gen, std::unique_ptr<PlayIntervalRecord[]> records, int count);

    // The dialog of the sequence that stands open; null when none.
    CDialog* Running() const { return m_pRunning; }
    bool Choosing() const { return m_bChoosing; }
    // How many dialogs the sequences have run.
    int Runs() const { return m_nRuns; }

private:
    // The slot holds that connection, logged in and not closing.
    bool Current(int slot, DWORD gen) const;
    // The screen a play goes to (0-15): the current one or the next free one; -1 when all are busy.
    int FreeScreen() const;
    void SendPlayInfo(int slot, DWORD gen);
    void StartPlay(int slot, DWORD gen, std::int32_t from);
    void ShowNotFound(UINT textId);
    int Run(CDialog& dlg);

    CCmsDlg& m_dlg;
    CDialog* m_pRunning = nullptr;
    bool m_bChoosing = false;
    int m_nRuns = 0;
    int m_nPendingSlot = -1;
    DWORD m_nPendingGen = 0;
};
