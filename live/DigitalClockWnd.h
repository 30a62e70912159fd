// The bitmap-digit clocks of the main window: the PC-time clock in the top area and one playback clock
// per running playback in the bottom strip. A clock's thread works out the digit codes ten times a
// second and asks the main window for a repaint when they change; the main window's painting draws the
// cells from the strips.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/ui/Gdi.h"

// What a clock reads of the main window; every call may come from the clock's thread.
class IClockHost {
public:
    virtual ~IClockHost() = default;
    // The PC's local wall-clock seconds (local seconds split by UTC rules).
    virtual time_t ClockLocalSeconds() const = 0;
    // Non-zero: 24-hour form.
    virtual int ClockHourSystem() const = 0;
    // 0 year first, 1 month first, 2 day first; another value shows no date.
    virtual int ClockDateFormat() const = 0;
    // The screen (1-16) of the selected panel in the current view.
    virtual int ClockSelectedScreen() const = 0;
    // Asks for a repaint of `rc` (client coordinates); must not wait for the user-interface thread.
    virtual void ClockInvalidate(const RECT& rc) = 0;
    // The recording time a screen's player last showed, where the host keeps it; false: the clock's own.
    virtual bool ClockPlayTime(int /*screen*/, int32_t* /*t*/) const { return false; }
};

// Frame codes: digits 0-9, then per strip: large time 10 AM, 11 PM, 12 colon, 13 blank.
constexpr BYTE kClockAm = 10, kClockPm = 11, kClockBlank = 13;

struct ClockDigits {
    BYTE time[7] = {};  // hour tens, hour units, minute tens, minute units, second tens, second units, marker
    BYTE date[8] = {};  // year (4), month (2), day (2)
    bool operator==(const ClockDigits&) const = default;
};

// The codes of a time split into fields; hour24 false turns the hour into the 12-hour form with AM/PM.
ClockDigits ComputeClockDigits(const std::tm& t, bool hour24);

struct ClockCell {
    UINT strip;  // bitmap id
    int frame;
    CRect rc;
    bool operator==(const ClockCell&) const = default;
};

// Cells in drawing order: the large clock right-aligned to xRef, the small one bottom-aligned to yRef.
std::vector<ClockCell> LargeClockCells(const ClockDigits& d, int dateFormat, int xRef);
std::vector<ClockCell> SmallClockCells(const ClockDigits& d, int dateFormat, bool hour24, int yRef);
// The area a clock draws in.
CRect LargeClockArea(int xRef);
CRect SmallClockArea(int yRef);

class CDigitalClockWnd {
public:
    // Loads the strips and starts the thread. bPlayback 0: the PC-time clock (screen 0); 1: the clock of
    // playback screen `screen` (1-16).
    CDigitalClockWnd(IClockHost* main, int x, int y, BOOL bPlayback, int screen);
    virtual ~CDigitalClockWnd();
    CDigitalClockWnd(const CDigitalClockWnd&) = delete;
    CDigitalClockWnd& operator=(const CDigitalClockWnd&) = delete;

    // Stops the thread and waits for its end; the owner deletes the object afterwards.
    virtual BOOL DestroyWindow();

    // User-interface thread: draws the cells of the last computed codes (nothing while a playback clock's
    // screen is not selected).
    void Paint(CDC* pDC);

    // One turn of the thread, for tests: computes the codes and asks for a repaint when they changed.
    void Tick();

    // The x and y references: the main window's width and height, written when it changes size.
    std::atomic<int> m_nXRef{0};
    std::atomic<int> m_nYRef{0};
    // The time of the picture a player shows (playback clock), seconds since 1970 split as UTC.
    std::atomic<int32_t> m_nClockTime{0};

    int Screen() const { return m_nScreen; }
    BOOL IsPlayback() const { return m_bPlayback; }

private:
    struct Shown {
        bool visible = false;
        bool hour24 = true;
        int dateFormat = 0;
        int xRef = 0, yRef = 0;
        ClockDigits digits;
        bool operator==(const Shown&) const = default;
    };
    std::vector<ClockCell> Cells(const Shown& s) const;
    void Run();

    IClockHost* m_pMain;
    int m_nScreen;
    BYTE m_bPlayback;
    CBitmap m_bmpTimeLarge, m_bmpDateLarge, m_bmpTimeSmall, m_bmpDateSmall, m_bmpAmPm;
    // One tick at a time, from its reads to its store: a tick that read the screens before a change
    // would otherwise store what it saw after the tick that read them after it.
    CCriticalSection m_csTick;
    CCriticalSection m_cs;
    Shown m_shown;  // under m_cs
    std::atomic<BYTE> m_bStop{0};
    CEvent m_evStop{FALSE, TRUE};  // manual reset
    std::atomic<DWORD> m_nThreadId{0};
};
