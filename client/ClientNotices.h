// The client's one notice channel: WM_CLIENT_NOTICE (event << 16 | sub-code) posted to the main window
// by every part of the client, and the table of what each pair shows and what OK or Cancel does then.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr UINT WM_CLIENT_NOTICE = 0x5226;

constexpr LPARAM ClientNoticeParam(int event, int sub) {
    return static_cast<LPARAM>((static_cast<DWORD>(event & 0xFFFF) << 16) | static_cast<DWORD>(sub & 0xFFFF));
}
constexpr int ClientNoticeEvent(LPARAM l) {
    return static_cast<int>((static_cast<DWORD>(l) >> 16) & 0xFFFF);
}
constexpr int ClientNoticeSub(LPARAM l) {
    return static_cast<int>(static_cast<DWORD>(l) & 0xFFFF);
}

// The events of the table.
enum ClientNoticeEventId : int {
    kNoticeSocketCreate = 0,
    kNoticeConnectFailed = 1,  // 0 time-out, 1 refused
    kNoticeSocketClosed = 2,
    kNoticeLoginEnded = 3,  // the recorder's BYE48 reason, 0-7
    kNoticeNoData = 4,
    kNoticeLiveRefused = 5,
    kNoticeRequestRefused = 6,
    kNoticeDbUpdateRefused = 7,
    kNoticeFirmwareWritten = 8,  // sub 5
    kNoticeBadCrc = 9,
    kNoticeDbUpdated = 10,
    kNoticeFirmwareScan = 11,  // 0 found, 1 none
    kNoticeListenRefused = 12,
    kNoticeHddCapacity = 13,
    kNoticeNoAuthority = 15,
    kNoticeFactoryDefault = 16,
    kNoticeLocalNoData = 17,
    kNoticeVersion = 19,
    kNoticeReboot = 20,
};

// Button modes of the message box.
inline constexpr int kClientBoxOkCancel = 0, kClientBoxOkOnly = 1, kClientBoxCancelOnly = 2;

// What the main window does after the box.
enum class ClientNoticeAction : BYTE {
    None,
    RemoteSearchAgain,  // the Remote Search command again
    DropTransfer,       // the pending transfer request cleared, its buffers freed
    ResendDbUpdate,     // DB_UPDATE_REQ while logged in
    RebootIfAllowed,    // REBOOT_REQ with the right, else notice 15/0
    RunFirmware,        // the firmware window modally, while logged in and no remote setup runs
    DeleteFirmware,     // the firmware window deleted without running
    DbInit,             // DB_INIT_REQ, the setup window closed 50 ms later
    RebootPrompt,       // event 20: the password box, then "Reboot DVR?"
};

// What the table reads of the program when the notice arrives.
struct ClientNoticeState {
    bool loggedIn = false;
    bool transferPending = false;
    int requiredMB = 0, limitedMB = 0;  // the connection's transfer volumes
    int backupRangeMB = 0;              // the open remote panel's backup range
    WORD version[4] = {};
};

struct ClientNoticeBox {
    bool shown = false;  // false: the pair is not listed (or acts without a box)
    int nLines = 0;
    UINT textId[3] = {};  // the string of each line (0: a line built from numbers only)
    CString line[3];
    int nButtonMode = kClientBoxOkOnly;
    ClientNoticeAction onOk = ClientNoticeAction::None;
    ClientNoticeAction onCancel = ClientNoticeAction::None;
    bool disconnectFirst = false;  // event 2 ends the connection before anything else
    bool resetVolumes = false;     // the volumes were shown and go back to 0
};

ClientNoticeBox DescribeClientNotice(int event, int sub, const ClientNoticeState& state);

// Each line is as wide as its text times this: 0.9 Japanese, 1.0 Korean, 1.2 others; events 19 and 20
// take 1.2 in every language.
double ClientNoticeWidthFactor(WORD langId, int event);

// The notice a BYE48 reason gives: reasons 1, 2, 3, 33, 34, 35, 36, -2 give 3/0-7, 37 gives 15/0; false
// for the others (no notice).
bool ClientNoticeForBye48(int reason, int* event, int* sub);

// The reboot password check: the typed text against the login's, in time that does not depend on
// where they differ; the typed copy is wiped either way.
bool ClientPasswordMatches(CString& typed, const char* loginPassword);
