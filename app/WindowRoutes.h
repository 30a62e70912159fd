// Where the main window's posts go: Main to the main window, another target to the window that
// registered for it (per slot for a recorder's own windows), anything else is dropped. Windows come
// and go on the user-interface thread while connection threads post, so the table is locked and a
// window that has gone takes nothing (its handle is never reused).
#pragma once

#include <map>
#include <utility>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/WinDefs.h"
#include "protocol/ConnMessages.h"

// Whether a target is one window per recorder (the remote panel and its sub-window, setup, PTZ,
// firmware and the older setup pages) rather than one for the program.
constexpr bool IsPerSlotTarget(PostTarget t) {
    return t != PostTarget::Main && t != PostTarget::HealthCheck && t != PostTarget::SearchWindow;
}

class CWindowRoutes {
public:
    void SetMain(HWND hWnd);
    HWND GetMain() const;
    // slot is ignored for a target of the whole program; a later registration for the same place
    // replaces the earlier one.
    void Register(PostTarget target, int slot, HWND hWnd);
    // Only while the place still names hWnd, so a closing window cannot unregister its successor.
    void Unregister(PostTarget target, int slot, HWND hWnd);
    // Every place hWnd holds (a window on its way out).
    void UnregisterWindow(HWND hWnd);
    HWND Find(PostTarget target, int slot) const;
    // Any thread; FALSE when the message was dropped.
    BOOL Post(PostTarget target, int slot, UINT msg, WPARAM w, LPARAM l) const;

private:
    using Key = std::pair<int, int>;
    static Key KeyOf(PostTarget target, int slot);
    mutable CCriticalSection m_cs;
    HWND m_hMain = nullptr;
    std::map<Key, HWND> m_routes;
};
