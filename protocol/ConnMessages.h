// Private window messages the connections post, and the seam they are posted through. The main window
// implements IWindowPoster over the window layer's PostMessage; tests capture what is posted.
#pragma once

#include "platform/base/Types.h"

constexpr UINT WM_CONN_CLOSED = 0x5241;         // slot, connection generation
constexpr UINT WM_ERROR_NOTICE = 0x5228;        // 0, slot << 24 | kind << 16 | detail << 8
constexpr UINT WM_STATUS_NOTICE = 0x5227;       // 0, slot << 24 | kind << 16 | detail << 8
constexpr UINT WM_CONN_STATE_CHANGED = 0x526D;  // slot (or 0), 0; to the health-check window
constexpr UINT WM_TRANSFER_RATE = 0x5267;       // slot, 0; to the health-check window
constexpr UINT WM_ALARM_RESTORE = 0x5258;
constexpr UINT WM_RIGHT_CHANGED = 0x46B;  // 0/1/2; to the remote panel
constexpr UINT WM_DVR_TIME = 0x46A;       // time; to a setup page
constexpr UINT WM_FW_DATA_RX_DONE = 0x522C;
constexpr UINT WM_FW_DATA_RX_FAIL = 0x522D;
constexpr UINT WM_FW_UPDATE_DONE = 0x522E;
constexpr UINT WM_FW_UPDATE_FAIL = 0x522F;
constexpr UINT WM_CLOSE_WINDOW = 0x0010;    // WM_CLOSE
constexpr UINT WM_LISTEN_STARTED = 0x523D;  // slot, connection generation
constexpr UINT WM_LISTEN_STOPPED = 0x523E;  // slot, connection generation

// Which window a message is for. Targets other than Main are dropped when that window is not open.
// RemotePanelSub is the remote panel's open sub-window, SearchWindow the main window's search window.
enum class PostTarget {
    Main,
    HealthCheck,
    RemotePanel,
    RemoteSetup,
    PtzWindow,
    FwUpgrade,
    OldSetupPage,
    RemotePanelSub,
    SearchWindow
};

class IWindowPoster {
public:
    virtual ~IWindowPoster() = default;
    // Any thread; must not block.
    virtual void Post(PostTarget target, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// lParam of WM_ERROR_NOTICE and WM_STATUS_NOTICE.
constexpr LPARAM NoticeParam(int slot, int kind, int detail) {
    return static_cast<LPARAM>((static_cast<DWORD>(slot & 0xFF) << 24) |
                               (static_cast<DWORD>(kind & 0xFF) << 16) |
                               (static_cast<DWORD>(detail & 0xFF) << 8));
}
