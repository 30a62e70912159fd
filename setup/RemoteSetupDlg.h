// The remote setup window of one newer recorder: four category menus on the left, one page at a time
// on the right, the value pickers, and OK that hands the edited record back in network order. The
// window owns one slot per page class, switches pages lazily and routes picker results to the page that
// opened the picker while that page is still in its slot.
#pragma once

#include <array>
#include <span>
#include <functional>
#include <span>

#include "records/DvrDB.h"
#include "records/ModelFamily.h"
#include "setup/SetupHost.h"
#include "setup/SetupPopupRequests.h"
#include "ui/SkinButton.h"

inline constexpr UINT IDD_REMOTE_SETUP = 150;
inline constexpr UINT IDC_SETUP_DISPLAY = 430;
inline constexpr UINT IDC_SETUP_RECORD = 431;
inline constexpr UINT IDC_SETUP_SYSTEM = 432;
inline constexpr UINT IDC_SETUP_EVENT = 433;
inline constexpr UINT IDC_SETUP_CLOSE = 435;
// A page's deferred switch: wParam the switcher, lParam its two arguments (low and high 16 bits).
inline constexpr UINT WM_SETUP_SHOW_PAGE = 0x0400 + 0x3A1;

// The window's flags that every page consults, from the recorder's product number, the record's
// version and the connection's flags.
struct SetupFamilyFlags {
    int family = MF_K7000;  // MF_K7000, MF_P7000, MF_P6000, MF_M7000, MF_VX3020N or MF_TW7000
    int subModel = 0;       // 0-4
    int palMidFps = 5;
    BYTE camEnable = 0;
    BYTE newOptions = 0;
    BYTE profiles = 0;
    BYTE subVariant = 0;
    BYTE extFlag = 0;
    bool operator==(const SetupFamilyFlags&) const = default;
};
SetupFamilyFlags ComputeSetupFamilyFlags(int productNumber, DbVersion version, bool connected,
                                         BYTE subVariant, BYTE extFlag);

// Groups of the page classes: {1, 4} K7000, {2} P7000, {3} P6000, {8, 10} VX3020N.
enum SetupGroup : BYTE {
    kGroupK7000 = 1,
    kGroupP7000 = 2,
    kGroupP6000 = 4,
    kGroupVX3020N = 8,
    kAllGroups = 15
};
BYTE SetupGroupOf(int family);

// One switcher per page; sub-pages are reached from their pages.
enum class SetupSwitch : BYTE {
    CameraSetting,
    CameraCovert,
    CameraName,
    SpotSetting,
    SpotEtc,
    OsdSetting,
    CameraStatus,
    RecordGlobal,
    RecordNormal,
    RecordAlarm,
    RecordMotion,
    RecordSchedule,
    RecordAudioEvent,
    RecordDuration,
    RecordPriority,
    MotionArea,
    PrivacyRegion,
    ScheduleTable,
    AlarmPreset,
    CopyCam,
    SensorLink,
    AudioConfig,
    SystemBasic,
    Account,
    LiveChannel,
    Sensor,
    SensorDetail,
    AutoDelete,
    PtzSetup,
    PtzLimit,
    PtzController,
    DstSetup,
    NtpSetup,
    Smart,
    Deinterlace,
    Etc,
    SerialSetup,
    EmailRegistration,
    EmailReportTime,
    EmailOut,
    EmailChannel,
    BeepOut,
    AlarmOut,
    RelayMap,
    RelayGrid,
    RelaySelect,
};

// Picker results a page takes.
enum SetupResults : BYTE { kResultList = 1, kResultSlider = 2, kResultNumber = 4 };

// One page class: its switcher, the family groups it serves, its template, its slot and the results
// routed to it. The caption is the menu entry's text (a sub-page's: the entry that leads to it).
struct SetupPageRow {
    SetupSwitch sw;
    BYTE groups;
    UINT dialog;
    int slot;
    BYTE results;
    UINT caption;
};
inline constexpr int kSetupPageSlots = 88;
inline constexpr int kDstPageSlot = 65;
std::span<const SetupPageRow> SetupPageTable();
// The row a switcher takes for a page family; null when the family has no such page.
const SetupPageRow* FindSetupPage(SetupSwitch sw, int family);

// The one line of the box the window shows for the recorder's answer to the test mail.
CString SetupTestMailResultText(LPARAM result);

class CSetupMenu;
class CSetupPage;
class CSetupListPopup;
class CSetupSliderPopup;
class CSetupNumberPopup;

class CRemoteSetupDlg : public CDialog, public CSkinPainter {
public:
    // `db` is the working record, in network order; `host` may be null (no connection).
    CRemoteSetupDlg(CWnd* pMainWnd, ISetupHost* host, DbRecord& db, int nDvrIndex, BYTE nAlpha);
    ~CRemoteSetupDlg() override;

    // Category switching.
    void ShowDisplayMenu() { ShowMenu(0); }
    void ShowRecordMenu() { ShowMenu(1); }
    void ShowSystemMenu() { ShowMenu(2); }
    void ShowEventMenu() { ShowMenu(3); }
    void ShowMenu(int category);

    // The page switchers: one call with the switcher and its arguments (profile, user, event, mode ...).
    // A family without that page does nothing.
    void ShowPage(SetupSwitch sw, int arg1 = 0, int arg2 = 0);
    void DestroyPagesExcept(const CWnd* pKeep);
    // The same switch once the running handler has returned (a page that opens another page).
    void PostShowPage(SetupSwitch sw, int arg1 = 0, int arg2 = 0);
    // The serial pages' switchers.
    void ShowPtzSetupPage() { ShowPage(SetupSwitch::PtzSetup); }
    void ShowPtzLimitPage() { ShowPage(SetupSwitch::PtzLimit); }
    void ShowPtzControllerPage() { ShowPage(SetupSwitch::PtzController); }
    void ShowSerialSetupPage() { ShowPage(SetupSwitch::SerialSetup); }

    // Pickers: each closes the open one first.
    void OpenListPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req, BOOL bFourColumns);
    void OpenSliderPopup(CSetupPage* pOpener, int nItemType, const SliderPopupRequest& req, BOOL bTimeMode);
    void OpenNumberPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req, int nMin, int nMax);
    void ClosePopups();
    // The pickers' reports, routed to an opener still in its slot.
    void OnListPopupResult(const void* pOpener, int nItemType, int nIndex);
    void OnSliderPopupResult(const void* pOpener, int nItemType, int a, int b, int c);
    void OnNumberPopupResult(const void* pOpener, int nItemType, int nValue);

    // What the pages and menus call when they go.
    void ForgetPage(const CSetupPage* page);
    void ForgetMenu(const CSetupMenu* menu);
    void ForgetPopup(const CWnd* popup);

    // Label bar of 19 pixels: left cap, stretched middle, right cap.
    void DrawItemBar(CDC* pDC, int x, int y, int nWidth);
    bool IsAudioCamera(int nCamera) const;

    // A test or a later page issue builds the page of a switcher itself; its results say what it takes.
    using PageFactory = std::function<CSetupPage*(CRemoteSetupDlg&, int arg1, int arg2)>;
    void SetPageFactory(SetupSwitch sw, PageFactory factory, BYTE results);

    CSetupPage* Page(int slot) const {
        return slot >= 0 && slot < kSetupPageSlots ? m_apPage[slot] : nullptr;
    }
    CSetupMenu* Menu(int category) const {
        return category >= 0 && category < 4 ? m_apMenu[category] : nullptr;
    }
    // The page shown now, or null.
    CSetupPage* CurrentPage() const;

    // Read by pages and menus.
    DbRecord* m_pDB;
    ISetupHost* m_pHost;
    SetupFacts m_facts;
    int m_nTimeDelay = 0;
    BYTE m_nAlpha;
    int m_nFamily = MF_K7000;
    int m_nSubModel = 0;
    CWnd* m_pMainWnd;
    int m_nDvrIndex;
    BYTE m_nMajor = 0, m_nMinor = 0;
    int m_nPalMidFps = 5;
    BYTE m_bCamEnable = 0, m_bNewOptions = 0, m_bProfiles = 0, m_nSubVariant = 0, m_bExtFlag = 0;
    CSetupListPopup* m_pListPopup = nullptr;
    CSetupSliderPopup* m_pSliderPopup = nullptr;
    CSetupNumberPopup* m_pNumberPopup = nullptr;

    CSkinButton m_btnSystem, m_btnRecord, m_btnEvent, m_btnDisplay;
    CSkinTextButton m_btnOK, m_btnCancel;
    CSkinButton m_btnClose;

    static constexpr RECT kSkinRect = {0, 0, 618, 546};

    // The test mail's answer as one box over the window; a second answer while it is open is traced.
    // Tests take the box's line here instead.
    void ShowTestMailResult(LPARAM result);
    // A one-line box over the window (a page's refusal), or the test's capture.
    void ShowBox(const CString& line);
    std::function<void(const CString& line)> m_showBox;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    const SetupPageRow* RowOfOpener(const void* pOpener, BYTE result) const;
    void DestroyChildren();

    std::array<CSetupPage*, kSetupPageSlots> m_apPage{};
    std::array<CSetupMenu*, 4> m_apMenu{};
    std::array<CSkinButton*, 4> m_apCategoryButton{};
    struct Override {
        PageFactory factory;
        BYTE results = 0;
    };
    std::array<Override, static_cast<int>(SetupSwitch::RelaySelect) + 1> m_overrides;
    CBitmap m_bmpBackground;
    CBitmap m_bmpItemBar[3];
    bool m_bRegistered = false;
    bool m_bTestMailBoxOpen = false;
};
