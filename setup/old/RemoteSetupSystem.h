// The older generation's System page: the five user accounts, the cameras' PTZ settings, sensor inputs,
// the first alarm output, the auto-delete period, the PTZ controller, daylight saving and the system ID.
// After the daylight-saving rule is confirmed it asks the recorder for its time, and on the answer asks
// whether the recorder is in the first pass of the repeated hour.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"
#include "ui/FilterEdit.h"

inline constexpr UINT IDD_OLD_SETUP_SYSTEM = 20502;
inline constexpr UINT IDC_OLD_SYS_DISPLAY_SET = 20507;
inline constexpr UINT IDC_OLD_SYS_RECORDING_SET = 20508;
inline constexpr UINT IDC_OLD_SYS_SET = 20509;
inline constexpr UINT IDC_OLD_SYS_EVENT_SET = 20510;
inline constexpr UINT IDC_OLD_SYS_ID_FIRST = 20710;        // 20710-20714
inline constexpr UINT IDC_OLD_SYS_PASSWORD_FIRST = 20720;  // 20720-20724
inline constexpr UINT IDC_OLD_SYS_CONFIRM_FIRST = 20730;   // 20730-20734
inline constexpr UINT IDC_OLD_SYS_ADD_FIRST = 20740;
inline constexpr UINT IDC_OLD_SYS_USER_SET_FIRST = 20750;
inline constexpr UINT IDC_OLD_SYS_DEL_FIRST = 20760;
inline constexpr UINT IDC_OLD_SYS_SENSOR_FIRST = 20770;  // 20770-20773
inline constexpr UINT IDC_OLD_SYS_ALARM_FIRST = 20780;   // Buzzer, Alarm 1-4
inline constexpr UINT IDC_OLD_SYS_CHANNEL = 20790;
inline constexpr UINT IDC_OLD_SYS_PTZ_ID = 20791;
inline constexpr UINT IDC_OLD_SYS_PTZ_PROTOCOL = 20792;
inline constexpr UINT IDC_OLD_SYS_PTZ_BAUD = 20793;
inline constexpr UINT IDC_OLD_SYS_PTZ_LIMIT_FIRST = 20794;  // Pan Low, Pan High, Tilt Low, Tilt High
inline constexpr UINT IDC_OLD_SYS_AUTO_DELETE = 20800;
inline constexpr UINT IDC_OLD_SYS_CTRL_ID = 20801;
inline constexpr UINT IDC_OLD_SYS_CTRL_MODEL = 20802;
inline constexpr UINT IDC_OLD_SYS_CTRL_BAUD = 20803;
inline constexpr UINT IDC_OLD_SYS_DST_SET = 20970;
inline constexpr UINT IDC_OLD_SYS_DST = 20980;
inline constexpr UINT IDC_OLD_SYS_SYSTEM_ID = 20987;

// What the version and the login's extension flag offer on the page.
struct OldSystemOffer {
    UINT background = 0;
    bool ptzCameras = false, ptzLimits = false, autoDelete = false, ptzController = false, dst = false,
         systemId = false, perCameraPtz = false;
};
OldSystemOffer OldSystemOfferFor(bool longForm, int nDBVersion, DWORD extFlag);
// The cameras the DVR CH No. list names, in list order, from the camera mask; returns the count.
int OldSystemListedCameras(std::uint16_t mask, int cameras, int out[16]);
// A user row's SET: all three texts given, the password confirmed exactly, the ID not in another row.
bool OldSystemUserAccepted(const CString& id, const CString& password, const CString& confirm,
                           const CString (&otherIds)[4]);
// What a set row's password edits show instead of the stored password.
// (hyphens, which the filtered edit takes; it shows them masked)
inline constexpr const char* kOldSystemPasswordMask = "--------";

class CRemoteSetupSystem : public COldSetupPage {
public:
    CRemoteSetupSystem(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200, const DbRecord& r1280);

    CAddressEdit m_edId[5], m_edPassword[5], m_edConfirm[5];
    CStripButton m_btnAdd[5], m_btnUserSet[5], m_btnDel[5];
    CComboBox m_cbSensor[4], m_cbAlarm[5];
    CComboBox m_cbChannel, m_cbPtzId, m_cbProtocol, m_cbBaud, m_cbLimit[4];
    CComboBox m_cbAutoDelete, m_cbCtrlId, m_cbCtrlModel, m_cbCtrlBaud;
    CComboBox m_cbDst, m_cbSystemId;
    CStripButton m_btnDstSet;

    const OldSystemOffer& Offer() const { return m_offer; }
    int Entry() const { return m_nEntry; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowEntry(int i);
    void OnUserButton(int kind, int u);
    void OnDvrTime(std::uint32_t wallClock);
    const DbU16& ProtocolField() const;
    const DbU16& BaudField() const;
    int m_nEntry = -1;
    OldSystemOffer m_offer;
    bool m_bLoading = false;
};
