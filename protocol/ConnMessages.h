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
// Search, playback and transfer answers (to the remote panel unless said).
constexpr UINT WM_PLAY_MONTH_RESULT = 0x5234;
constexpr UINT WM_EVENT_INFO_RESULT = 0x5235;
constexpr UINT WM_TRANS_MONTH_RESULT = 0x5236;
constexpr UINT WM_PLAY_DAY_RESULT = 0x5237;
constexpr UINT WM_TRANS_DAY_RESULT = 0x5238;
constexpr UINT WM_LOG_INFO_RESULT = 0x523A;
constexpr UINT WM_SYSTEM_INFO_RESULT = 0x523B;
constexpr UINT WM_STATUS_INFO_RESULT = 0x523C;
constexpr UINT WM_EVENT_PAGE_RESULT = 0x5240;    // page, last page; to an event page
constexpr UINT WM_STATUS_INFO_UPDATED = 0x526C;  // slot, 0 answered or 1 refused; to the health check
constexpr UINT WM_PLAY_INFO_RESULT = 0x465;      // heap PlayIntervalRecord array, IntervalListParam; main
constexpr UINT WM_TRANS_INFO_RESULT = 0x466;     // the same for the older transfer
constexpr UINT WM_TRANSFER_START = 0x46E;        // slot, total; main window (the writers)
constexpr UINT WM_TRANSFER_PROGRESS = 0x46F;     // slot, position; main window (the writers)
constexpr UINT WM_TRANSFER_END = 0x470;          // slot, 0; main window
// The recorder's answer to a test mail; to the main window, which hands it to the slot's setup window.
constexpr UINT WM_TEST_MAIL_RESULT = 0x52B7;  // TestMailResultWParam, the refusal's code or kTestMailAccepted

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
    SearchWindow,
    // The remote panel's event list page and its backup event page.
    EventListPage,
    BackupEventPage
};

class IWindowPoster {
public:
    virtual ~IWindowPoster() = default;
    // Any thread; must not block.
    virtual void Post(PostTarget target, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// WM_TEST_MAIL_RESULT: the slot in the low 32 bits of wParam, the connection generation in the high ones;
// lParam the refusal's 32-bit code, or kTestMailAccepted, which no code can be.
constexpr WPARAM TestMailResultWParam(int slot, DWORD gen) {
    return static_cast<WPARAM>(static_cast<std::uint64_t>(gen) << 32 | static_cast<std::uint32_t>(slot));
}
static_assert(sizeof(WPARAM) >= 8 && sizeof(LPARAM) >= 8);
constexpr LPARAM kTestMailAccepted = static_cast<LPARAM>(std::int64_t{1} << 32);

// WM_PLAY_INFO_RESULT, WM_TRANS_INFO_RESULT: lParam the record count in the low 24 bits, the slot in the
// next 8 and the connection generation in the high 32, so that the list goes to the recorder that sent
// it. No list holds more records than an answer buffer (16,588,800 bytes) of 12-byte records.
constexpr int kIntervalListMaxRecords = 16588800 / 12;
static_assert(kIntervalListMaxRecords < (1 << 24));
constexpr LPARAM IntervalListParam(int slot, DWORD gen, int count) {
    return static_cast<LPARAM>(static_cast<std::uint64_t>(gen) << 32 |
                               static_cast<std::uint64_t>(slot & 0xFF) << 24 |
                               static_cast<std::uint64_t>(count & 0xFFFFFF));
}
constexpr int IntervalListCount(LPARAM l) {
    return static_cast<int>(static_cast<std::uint64_t>(l) & 0xFFFFFF);
}
constexpr int IntervalListSlot(LPARAM l) {
    return static_cast<int>(static_cast<std::uint64_t>(l) >> 24 & 0xFF);
}
constexpr DWORD IntervalListGen(LPARAM l) {
    return static_cast<DWORD>(static_cast<std::uint64_t>(l) >> 32);
}

// lParam of WM_ERROR_NOTICE and WM_STATUS_NOTICE.
constexpr LPARAM NoticeParam(int slot, int kind, int detail) {
    return static_cast<LPARAM>((static_cast<DWORD>(slot & 0xFF) << 24) |
                               (static_cast<DWORD>(kind & 0xFF) << 16) |
                               (static_cast<DWORD>(detail & 0xFF) << 8));
}
