// What the setup window and its pages read of the recorder they edit, and the two things they ask of
// it. The main window implements it for one slot and connection generation; a connection that has
// gone answers as no connection.
#pragma once

#include <array>

#include "platform/base/Types.h"
#include "platform/ui/WinDefs.h"

// The connection's WM_DVR_TIME (wParam: the recorder's wall clock in seconds, as if UTC) and WM_CLOSE,
// as the setup windows take them.
inline constexpr UINT WM_SETUP_DVR_TIME = 0x046A;
inline constexpr UINT WM_SETUP_CLOSE = 0x0010;
// The recorder's answer to the test mail, as the main window hands it on (lParam: the refusal's code,
// or kSetupTestMailAccepted).
inline constexpr UINT WM_SETUP_TEST_MAIL_RESULT = 0x52B8;
inline constexpr LPARAM kSetupTestMailAccepted = static_cast<LPARAM>(std::int64_t{1} << 32);

// The recorder's facts as the setup window reads them once it opens.
struct SetupFacts {
    bool connected = false;
    // The login answer's bytes 2 (product number), 3 and 4 (product version), 6 (channels) and 14-17.
    int productNumber = 0;
    BYTE productMajor = 0, productMinor = 0;
    int channelNum = 16;
    BYTE hello14 = 0, hello15 = 0, hello16 = 0, hello17 = 0;
    // The connection's flags from the login answer.
    BYTE subVariant = 0;  // family 3 with byte 14 = 6
    BYTE extFlag = 0;     // byte 17 bit value 4
    BYTE serialPort = 0;  // byte 14 = 5 and byte 15 = 2
    BYTE alarmServer = 0;
    BYTE archiveLog = 0;
    BYTE autoLogout = 0;
    // The viewer's level on the recorder: 0 Admin, 1 Manager, 2 and up users; -1 unknown (no
    // connection, or no rights record has named the user yet), which leaves the account pages read-only.
    int viewerLevel = -1;
    // The recorder's SYS_ETC_INFO and SYS_ETC_INFO_EX copies and its daylight-saving presets.
    std::array<BYTE, 320> sysEtcInfo{};
    std::array<BYTE, 3200> sysEtcInfoEx{};
    BYTE sysEtcInfoExValid = 0;
    // The connection's 1-based places of SYS_ETC_INFO_EX's non-empty camera and keyboard protocol
    // names among the non-empty ones (0 for an empty name).
    std::array<BYTE, 64> camProtoPos{}, kbdProtoPos{};
    std::array<BYTE, 1204> dstPresets{};
};

// What the login answer says the recorder offers: the archive log (families 5 to 8 and 10; 1 and 4
// from product version 1.2; 2 and 3 by func_descript1 bit 0) and auto log-out (family 3, bit 1).
bool SetupArchiveLogOffered(int modelFamily, BYTE productMajor, BYTE productMinor, BYTE func1);
bool SetupAutoLogoutOffered(int modelFamily, BYTE func1);

// The channel count the per-camera pages show: 4, 8 or 16; any other count counts as 16.
constexpr int SetupChannelCount(int n) {
    return (n == 4 || n == 8 || n == 16) ? n : 16;
}

class IPictureHolder;

class ISetupHost {
public:
    virtual ~ISetupHost() = default;
    virtual SetupFacts Facts() const = 0;
    // DVR_TIME_REQ to the recorder; its answer comes to the registered window as WM_DVR_TIME. False
    // without a connection.
    virtual bool RequestDvrTime() = 0;
    // The Basic pages' "Initialize": the main window asks the user and has the connection reset the
    // record. `hSetup` is the setup window the question stands over.
    virtual void PostInitializeNotice(HWND hSetup) = 0;
    // The window that takes the connection's posts (WM_CLOSE, WM_DVR_TIME) while it is open.
    virtual void RegisterWindow(HWND hWnd) = 0;
    virtual void UnregisterWindow(HWND hWnd) = 0;
    // The picture of the recorder's channel as a screen shows it now, handed to the holder; nothing
    // when the channel is not on a screen. The area form is the privacy editor's (no owner).
    virtual void GrabChannelPicture(IPictureHolder& holder, int channel, bool forArea) = 0;
    // SEND_TEST_MAIL_REQ with the e-mail block as it stands, on the window's connection while it is
    // logged in; the answer comes to the registered window as WM_SETUP_TEST_MAIL_RESULT. False when
    // nothing was sent.
    virtual bool SendTestMail(const BYTE* block, int length) = 0;
};
