// The smart display: a worker that turns a screen into an event monitor. Its thread shows, one at a
// time and for at least 3 s each, the tiles (Single screen) or channels (Multi screen) whose recorders
// report an event, and gives the Single screen its view back when the events are gone.
//
// The thread never touches the screen's view itself: it posts each change to the screen, naming
// itself by a serial, and the screen makes the change on the GUI thread only while that smart display
// still runs, so a change that arrives after the stop does nothing. Nothing the thread does waits for
// the GUI thread, so DestroyWindow on the GUI thread returns as soon as the thread has seen the stop.
#pragma once

#include <atomic>

#include "platform/base/Types.h"
#include "platform/sys/Event.h"
#include "platform/ui/WinDefs.h"

// Posted to a screen by its smart display: wParam the smart display's serial, lParam the record
// (Single: group * 64 + tile) or channel (Multi) to show alone, or kSmartRestore.
constexpr UINT WM_SMART_DISPLAY_VIEW = WM_APP + 0x130;
constexpr LPARAM kSmartRestore = -1;

// What a smart display reads of its screen and how it asks for a view change. Every call comes from
// the smart display's thread.
class ISmartDisplayScreen {
public:
    virtual ~ISmartDisplayScreen() = default;
    // The event flags now: 256 records in ring order (Single) or 16 channels (Multi).
    virtual void SmartEventFlags(BYTE* flags, int count) const = 0;
    // Whether the screen shows live video (a Multi screen in playback is left alone).
    virtual bool SmartSourceLive() const { return true; }
    // Queues a view change for the GUI thread (WM_SMART_DISPLAY_VIEW); never waits for it.
    virtual void PostSmartView(DWORD serial, LPARAM what) = 0;
};

class CSmartDisplay {
public:
    static constexpr int kRecords = 256, kChannels = 16;
    static constexpr DWORD kHoldMs = 3000, kSingleTurnMs = 20, kMultiTurnMs = 100;

    // mode 0 serves a Single screen, 1-16 the Multi screen of that number. The thread starts at once.
    CSmartDisplay(ISmartDisplayScreen* screen, int mode);
    virtual ~CSmartDisplay();
    CSmartDisplay(const CSmartDisplay&) = delete;
    CSmartDisplay& operator=(const CSmartDisplay&) = delete;

    // Stops the thread and returns once it has ended; the owner deletes the object afterwards.
    virtual BOOL DestroyWindow();

    // The name its posted view changes carry; no two smart displays of a run share one.
    DWORD Serial() const { return m_nSerial; }
    int Mode() const { return m_nMode; }
    // False once DestroyWindow has begun: a posted change that names this one is then dropped.
    bool Running() const { return m_bStop.load() == 0; }

private:
    void SmartDisplayThread_Single();
    void SmartDisplayThread_Multi();
    // Waits one turn, or less when the stop comes.
    void Pause(DWORD ms);

    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadId{0};
    CEvent m_hEvent{FALSE, TRUE};  // manual reset: set by the stop, ends the thread's pause
    const int m_nMode;
    ISmartDisplayScreen* const m_pScreen;
    const DWORD m_nSerial;
};
