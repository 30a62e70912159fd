/*
 * Keeps a map from a target and slot to a window handle, with the main window held apart in its
 * own field. The lock covers the lookup only: a post finds its handle first and sends the message
 * after the lock is released.
 */
#include "app/WindowRoutes.h"

#include "platform/ui/Wnd.h"

CWindowRoutes::Key CWindowRoutes::KeyOf(PostTarget target, int slot) {
    // A program-wide target has -1 in place of its slot, so registering it with slot 3 and finding
    // it with slot 0 reach the same entry.
    return {static_cast<int>(target), IsPerSlotTarget(target) ? slot : -1};
}

void CWindowRoutes::SetMain(HWND hWnd) {
    CCsGuard g(m_cs);
    m_hMain = hWnd;
}

HWND CWindowRoutes::GetMain() const {
    CCsGuard g(m_cs);
    return m_hMain;
}

void CWindowRoutes::Register(PostTarget target, int slot, HWND hWnd) {
    if (target == PostTarget::Main || !hWnd) return;
    CCsGuard g(m_cs);
    m_routes[KeyOf(target, slot)] = hWnd;
}

void CWindowRoutes::Unregister(PostTarget target, int slot, HWND hWnd) {
    CCsGuard g(m_cs);
    const auto it = m_routes.find(KeyOf(target, slot));
    if (it != m_routes.end() && it->second == hWnd) m_routes.erase(it);
}

void CWindowRoutes::UnregisterWindow(HWND hWnd) {
    CCsGuard g(m_cs);
    std::erase_if(m_routes, [hWnd](const auto& kv) { return kv.second == hWnd; });
}

HWND CWindowRoutes::Find(PostTarget target, int slot) const {
    CCsGuard g(m_cs);
    if (target == PostTarget::Main) return m_hMain;
    const auto it = m_routes.find(KeyOf(target, slot));
    return it == m_routes.end() ? nullptr : it->second;
}

BOOL CWindowRoutes::Post(PostTarget target, int slot, UINT msg, WPARAM w, LPARAM l) const {
    const HWND h = Find(target, slot);
    return h ? ::PostMessage(h, msg, w, l) : FALSE;
}
