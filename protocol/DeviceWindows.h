// The windows the connection hands the configuration, PTZ, log-list and firmware exchanges to: the setup
// window and the older setup pages, the PTZ pad with its preset and dome panels, the System Message
// dialog, the firmware dialogs, the browser of the web setup page, and what the screens tell about the
// PTZ channel. Their own issues implement them behind the main window; tests record every call.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/Types.h"
#include "platform/net/Socket.h"
#include "platform/sys/Launch.h"
#include "records/LogList.h"

class DvrDB;
class DbRecord;

constexpr UINT WM_FW_START = 0x0479;
constexpr UINT WM_FW_WRITING = 0x047A;
constexpr UINT WM_FW_IMAGE_NACK = 0x047B;
constexpr UINT WM_FW_IMAGE_FAIL = 0x047C;
constexpr UINT WM_FW_IMAGE_DONE = 0x047D;
constexpr UINT WM_FW_IMAGE_DONE_NACK = 0x047E;
constexpr UINT WM_FW_UPDATE_ACK = 0x522A;
constexpr UINT WM_FW_UPDATE_NACK = 0x522B;

// What an older setup page is built with.
struct OldSetupPageArgs {
    int page = 0;  // 1 Display, 2 Record, 3 System, 4 Event
    int slot = -1;
    int subType = 0;
    int dbVersion = 0;
    int loginState = 0;
    SOCKET socket = INVALID_SOCKET;  // the System page's
    DWORD olderPtzWord = 0;          // the System page's: word 40 of the older login record
};
// The page's answer: the page code its button posts (0 save, 1-4 a page), or CLOSE.
constexpr int kOldPageClosed = -1;

// Keys of the PTZ pad the connection enables and disables.
enum : unsigned { kPtzDirectionKeys = 1u, kPtzPresetKeys = 2u };

// A screen rectangle of the main window's geometry (placements of the PTZ windows).
struct ScreenRect {
    int x = 0, y = 0, cx = 0, cy = 0;
};
struct MainGeometry {
    int width = 0, height = 0;                                             // the main window's
    int clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0;  // screen coordinates
};

// The PTZ pad of one recorder. Calls come from the user-interface thread, except EnableKeys and
// SetPresetKeysState, which the receive thread makes (the pad keeps them as single values it draws from).
class IPtzPad {
public:
    virtual ~IPtzPad() = default;
    virtual void Focus() = 0;
    virtual void Close() = 0;          // posts WM_CLOSE; the pad then tells the connection it has gone
    virtual int ZoomMode() const = 0;  // 0 pan, 1 zoom
    virtual void EnableKeys(unsigned keys, bool enabled) = 0;
    virtual void SetPresetKeysState(int state) = 0;  // 0 normal, 4 latched
};
class IPtzPresetPanel {
public:
    virtual ~IPtzPresetPanel() = default;
    virtual void SetModeFocusRepaint(int panelMode) = 0;
    virtual void Close() = 0;
};
class IDomeMenuPanel {
public:
    virtual ~IDomeMenuPanel() = default;
    virtual void FocusRepaint() = 0;
    virtual void Close() = 0;
};

// The older generation's firmware dialog as the log list fills it.
class IOldFwUpgradeDlg {
public:
    virtual ~IOldFwUpgradeDlg() = default;
    virtual void SetRecorderVersions(const BYTE* data, int length) = 0;  // 16 bytes
    virtual void SetBootBanner(const char* text, int length) = 0;        // 48 bytes
};
// The newer generation's firmware dialog.
class INewFwUpgradeDlg {
public:
    virtual ~INewFwUpgradeDlg() = default;
    virtual void SetSlot(int slot) = 0;
    virtual int ScanUpgradeFolder() = 0;  // usable images found
};

class IDeviceWindows {
public:
    virtual ~IDeviceWindows() = default;

    // ---- remote setup (user-interface thread) ----
    // The setup window, modal on the record; true when it ended with OK.
    virtual bool RunRemoteSetup(int slot, DvrDB& db) = 0;
    // An older setup page, modal on copies of both records, which come back edited; the page code its
    // button posts, or kOldPageClosed.
    virtual int RunOldSetupPage(const OldSetupPageArgs& args, DbRecord& rec2200, DbRecord& rec1280) = 0;
    // The browser on `url`, given to it as one argument. False when nothing could be started; a launcher
    // process the opener keeps comes back in *launcher (invalid when there is none to keep).
    virtual bool OpenWebSetup(const std::string& url, CProcess* launcher) = 0;
    // The plain "Remote Setup Error!!!" box.
    virtual void ShowRemoteSetupError() = 0;

    // ---- PTZ windows (user-interface thread) ----
    virtual MainGeometry GetMainGeometry() const = 0;
    virtual IPtzPad* CreatePtzPad(int slot, SOCKET socket, const ScreenRect& place) = 0;
    virtual IPtzPresetPanel* CreatePresetPanel(int slot, SOCKET socket, int panelMode,
                                               const ScreenRect& place) = 0;
    virtual IDomeMenuPanel* CreateDomeMenuPanel(int slot, SOCKET socket, const ScreenRect& place) = 0;
    // The screens: whether the recorder's `channel` is shown in a visible tile of its screen (Single mode:
    // the current group), and the PTZ mark of that channel's tile (any thread).
    virtual bool PtzChannelVisible(int slot, int screen, int channel) const = 0;
    virtual void SetTilePtzState(int slot, int screen, int channel, int state) = 0;

    // ---- log list and firmware (receive thread creates, user-interface thread shows) ----
    virtual std::unique_ptr<IOldFwUpgradeDlg> CreateOldFwUpgradeDlg(int slot) = 0;
    virtual std::unique_ptr<INewFwUpgradeDlg> CreateNewFwUpgradeDlg(SOCKET socket, int alpha) = 0;
    // The System Message dialog, modal on the records of the last log list.
    virtual void RunSystemMessage(int slot, const SystemMessageList& list, int dateFormat) = 0;

    // ---- test mail (user-interface thread) ----
    // Hands the recorder's answer to the setup window open on that slot and connection; false when
    // there is none.
    virtual bool ShowTestMailResult(int /*slot*/, DWORD /*gen*/, LPARAM /*result*/) { return false; }
};
