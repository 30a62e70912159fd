// The main window's notice and error popups: what a (kind, detail) pair shows, one box at a time, and
// what the user's answer does. The window supplies boxes and connections through INoticeHost.
#pragma once

#include "app/Helpers.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"
#include "protocol/SiteLogin.h"

// What OK (or, for kind 4, Cancel) asks for.
enum class NoticeAction : BYTE {
    None,
    ResendOldSetupRecord,   // WM_REMOTE_SETUP_PAGE (slot, 0): the older recorder's record again
    RequestOldSetupRecord,  // StartRemoteSetup on the slot's connection
    ReopenRemotePanel,      // OpenRemotePanel (slot, no preset time range)
    DiscardRemoteSearch,    // Cancel of the "No data!" retry box
    SendDbUpdate,
    RebootIfAllowed,    // after a firmware upgrade
    RunFirmwareDialog,  // the connection's firmware dialog of its generation
    DbInit,             // the "Initialize" confirmation
    FactoryDefault,     // kind 16's decision between DbInit, kind 14 and kind 15
    RetryRelay,         // SetDbUpdatable / SetDbUpdatableItem again
    RebootRequest       // kind 20: password box, then "Reboot DVR?"
};

// Button modes of the message box.
inline constexpr int kNoticeOkCancel = 0, kNoticeOkOnly = 1, kNoticeCancelOnly = 2;

// What the notice's slot held when it was looked at. gen 0: no connection in the slot.
struct NoticeConn {
    DWORD gen = 0;
    bool connected = false;  // logged in
    int family = 0;
    bool recording = false;
    bool rightInit = false;          // rights row 0 of the logged-in account
    bool rightReboot = false;        // rights row 7
    bool remoteSearchRetry = false;  // the "No data!" box may offer a retry
    int backupRequiredKB = 0, backupLimitKB = 0;
    int capacityMarginMB = 0;  // what the last backup page's capacity check left (MiB)
};

// The box a notice opens. shown false: the pair is not listed and nothing is shown.
struct NoticeContent {
    bool shown = false;
    int nLines = 0;
    CString line[3];
    int nButtonMode = kNoticeOkOnly;
    NoticeAction onOk = NoticeAction::None;
    NoticeAction onCancel = NoticeAction::None;
    bool resetBackupSizes = false;  // the two sizes were shown and are cleared afterwards
};

// The tables: the box of one notice, from what its slot holds now. bError: WM_ERROR_NOTICE, else
// WM_STATUS_NOTICE. version: the program's version (kind 19).
NoticeContent DescribeNotice(bool bError, int kind, int detail, const NoticeConn& conn,
                             const ProgramVersion& version);

// lParam of both notices.
struct NoticeParts {
    int slot, kind, detail;
};
constexpr NoticeParts SplitNoticeParam(LPARAM l) {
    const DWORD v = static_cast<DWORD>(l);
    return {static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
            static_cast<int>((v >> 8) & 0xFF)};
}

// Whether WM_ERROR_NOTICE still shows while a remote setup is open.
constexpr bool ShowsDuringRemoteSetup(int kind, int detail) {
    return (kind == 14 || kind == 15 || kind == 16) && detail == 0;
}

// Longest password the reboot confirmation takes: what a login sends.
inline constexpr int kRebootPasswordChars = kLoginFieldSize;

class CWnd;
// The skinned boxes behind the main window's INoticeHost. The message box's parent is the window of
// `parent` while it exists, else pMain; each line is as wide as its text in pMain's font, times 1.2.
int RunSkinNoticeBox(CWnd* pMain, WPARAM parent, const NoticeContent& box);
// The password box (parent pMain, alpha 255); false on Cancel. The entered text is wiped from the box.
bool RunSkinPasswordBox(CWnd* pMain, Secret<kRebootPasswordChars + 1>& out);

class INoticeHost {
public:
    virtual ~INoticeHost() = default;
    virtual bool IsRemoteSetupActive() const = 0;
    virtual NoticeConn GetNoticeConn(int slot) const = 0;
    // Posts a notice to the main window, so it is handled after the current box has gone.
    virtual void PostNotice(bool bError, int slot, int kind, int detail) = 0;
    // The snapshot workers have finished: reaper timer off, Save image button back to state 0.
    virtual void OnImagesSaved() = 0;
    // Runs the box modally with the window of `parent` (the main window when it has gone); IDOK or
    // IDCANCEL.
    virtual int RunNoticeBox(WPARAM parent, const NoticeContent& box) = 0;
    // The password box; false on Cancel. At most kRebootPasswordChars characters come back.
    virtual bool RunPasswordBox(Secret<kRebootPasswordChars + 1>& out) = 0;
    // Each acts only while the slot still holds the connection of generation gen and it is logged in;
    // false when it did not act.
    virtual bool ConnDbInit(int slot, DWORD gen) = 0;
    virtual bool ConnReboot(int slot, DWORD gen) = 0;
    virtual bool ConnPasswordMatches(int slot, DWORD gen, const char* password) = 0;
    virtual void ConnResetBackupSizes(int slot, DWORD gen) = 0;
    // OK answers whose connection calls come with later features.
    virtual void ConnPendingAction(NoticeAction action, int slot, DWORD gen) = 0;
};

class CNoticePopups {
public:
    explicit CNoticePopups(INoticeHost& host) : m_host(host) {}

    // WM_STATUS_NOTICE and WM_ERROR_NOTICE; both return 0.
    LRESULT OnStatusNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnErrorNotice(WPARAM wParam, LPARAM lParam);

    // A box is open (the second notice meanwhile is dropped).
    bool IsBoxOpen() const { return m_bBoxOpen; }

    ProgramVersion m_ProgramVersion;

private:
    LRESULT Handle(bool bError, WPARAM wParam, LPARAM lParam);
    void Act(NoticeAction action, int slot, const NoticeConn& opened);
    void RebootRequest(int slot);
    // The slot's connection, when it is still the one the box was opened about and logged in.
    bool StillConnected(int slot, const NoticeConn& opened, NoticeConn* now) const;

    INoticeHost& m_host;
    bool m_bBoxOpen = false;
};
