// The "NTP Setup" page of the System menu: the recorder's network-time mode and time server (an NTP tab)
// and its time zone chosen on a world map (a City tab), with a running clock of the internet time in
// that zone, daylight saving applied by the recorder's rule. Recorders of the older record version show
// only the zone and the clock. The internet time is asked of a time server on a worker; when none
// answers in time, the PC's clock stands in and the clock says so.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ui/IPAddressCtrl.h"
#include "setup/SetupPage.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_NTP = 982;
inline constexpr UINT IDC_NTP_IP = 990;
inline constexpr UINT IDC_NTP_LABEL = 790;  // 790 zone, 791 clock, 792-794 captions, 795 mode, 796 kind
inline constexpr UINT IDC_NTP_DOMAIN = 530;
inline constexpr UINT IDC_NTP_TAB_NTP = 470;
inline constexpr UINT IDC_NTP_TAB_CITY = 471;
inline constexpr UINT_PTR kNtpClockTimer = 999;
inline constexpr UINT_PTR kNtpQueryTimer = 998;
// The worker's answer: wParam the query's serial, lParam the time or a failure.
inline constexpr UINT WM_SETUP_NTP_TIME = 0x0400 + 0x3B1;

// Which layout and lists a recorder gets, by family and record version.
struct SetupNtpFlags {
    bool ntpLayout = false;       // the two tabs; else the older city-only layout
    bool protocolChoice = false;  // modes Off / "RFC868 (TCP)" / "SNTP"
    bool extendedZones = false;   // 25 zones, "Australia CST" 12th
    bool operator==(const SetupNtpFlags&) const = default;
};
SetupNtpFlags ComputeSetupNtpFlags(int family, BYTE major, BYTE minor);

inline constexpr int kSetupNtpZones = 25;  // zone values 0..24
// The zone each entry of the zone list stands for.
std::vector<int> SetupNtpZoneList(bool extendedZones);
// The zone a list index stands for; -1 outside the list.
int SetupNtpZoneOfIndex(int index, bool extendedZones);
// Offset of zone `zone` (1..24) from UTC in seconds; 0 for any other zone.
int SetupNtpZoneOffset(int zone);

// The recorder's daylight-saving rule as the record and its presets give it.
struct SetupNtpDst {
    int mode = 0;  // 3204
    std::array<BYTE, 6> start{}, end{};
    int offsetHours = 0, offsetMinutes = 0;
    std::array<BYTE, 1204> presets{};
};
// The shown time for zone `zone` (1..24) from the internet time `t` (seconds since 1970): the zone's
// offset and, inside the rule's interval of the zone's year, the DST offset. A rule or preset whose
// fields are outside their lists applies no DST.
std::int64_t SetupNtpZoneTime(std::int64_t t, int zone, const SetupNtpDst& dst);
// "%04d-%02d-%02d  %02d:%02d:%02d" and the two other date orders of the record's date format.
CString SetupNtpFormatClock(std::int64_t wallSeconds, int dateFormat);

// Rectangle of a zone's highlight on the map (empty where the zone has none).
CRect SetupNtpZoneRect(int zone, bool ntpLayout);
// The highlight bitmap of a zone (0 for none).
UINT SetupNtpZoneBitmap(int zone, bool extendedZones);

class CSetupNtpSetupPage : public CSetupPage {
public:
    CSetupNtpSetupPage();
    ~CSetupNtpSetupPage() override;

    void OnListPopupResult(int nItemType, int nIndex) override;
    // The shown time for zone nZonePos + 1 from internet time t.
    std::int64_t GetZoneTime(int nZonePos, std::int64_t t) const;

    CSetupCell& Label(UINT id) { return m_label[id - IDC_NTP_LABEL]; }
    CSkinTextButton& NtpTab() { return m_btnNtp; }
    CSkinTextButton& CityTab() { return m_btnCity; }
    CHostNameEdit& DomainEdit() { return m_edDomain; }
    CIPAddressCtrl& IpControl() { return m_ip; }
    const SetupNtpFlags& Flags() const { return m_flags; }
    bool CityShown() const { return m_bCityShown != 0; }
    int Zone() const { return m_nZone; }
    // The last answer taken: whether the PC's clock stood in, and the queries asked so far.
    bool ClockFromPc() const { return m_bClockFromPc; }
    bool QueryPending() const { return m_bQueryPending; }
    WPARAM QuerySerial() const { return m_nQuerySerial; }
    std::int64_t ClockShown() const { return m_tClockShown; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnClose() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowNtpTab();
    void ShowCityTab();
    void ShowServerField();
    void ShowServerRows(bool shown);
    void OpenList(UINT id);
    void StartClock();
    void TakeTime(std::int64_t internetTime, bool fromPc);
    void RefreshClock();
    bool ModeValid(int mode) const;
    CString ZoneName(int zone) const;
    CString ModeName(int mode) const;
    CString KindName(int kind) const;
    int StoredZone() const;
    SetupNtpDst DstOfRecord() const;

    CIPAddressCtrl m_ip;
    std::array<CSetupCell, 7> m_label;
    CHostNameEdit m_edDomain;
    CSkinTextButton m_btnNtp, m_btnCity;
    CBitmap m_bmpBackOff, m_bmpBackOn, m_bmpCity, m_bmpMap;
    std::array<CBitmap, kSetupNtpZones + 1> m_bmpZone;
    SetupNtpFlags m_flags;
    BYTE m_bCityShown = 0;
    int m_nZone = 0;
    std::int64_t m_tClockBase = 0, m_tClockShown = 0;
    DWORD m_dwClockTick = 0;
    DWORD m_nClockElapsed = 0;
    bool m_bClockOn = false;
    bool m_bClockFromPc = false;
    bool m_bQueryPending = false;
    WPARAM m_nQuerySerial = 0;
    bool m_bLoadingDomain = false;
};
