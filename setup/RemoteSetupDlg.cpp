/*
 * Runs the remote setup dialog over a caller's DbRecord, which it converts in place to host order
 * at start-up and back to network order on OK. The recorder's facts and the record's version yield
 * a model family, and that family picks the row of a fixed table that says which dialog and slot a
 * page switch opens. One category menu, one page and one popup are kept at a time, each replaced
 * by destroying its predecessor. Popup results come back with their opener's address and go on
 * only if that page still sits in a slot and accepts that kind of result. Child windows leave
 * their slots through the Forget methods, so the code rereads a slot after calls that may destroy
 * its window.
 */
#include "setup/RemoteSetupDlg.h"

#include <cstdio>
#include <cstring>

#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupNumberPopup.h"
#include "setup/SetupPage.h"
#include "setup/SetupPlaceholderPage.h"
#include "setup/SetupSliderPopup.h"
#include "ui/CommonDlgs.h"
#include "ui/SkinDlgControl.h"

namespace {

using S = SetupSwitch;
// Group bits for the table below. A row may join several, as K | V does for one page shared by
// both groups; rows of the same switch must not share a bit, because FindSetupPage takes the first
// match.
constexpr BYTE K = kGroupK7000, P7 = kGroupP7000, P6 = kGroupP6000, V = kGroupVX3020N, All = kAllGroups;
// Popup results a page accepts, as bits: L | N takes list and number results but no slider result.
// RowOfOpener tests them, and a row with 0 gets none unless a factory registered for its switch
// brings its own mask.
constexpr BYTE L = kResultList, Sl = kResultSlider, N = kResultNumber;

// One row per page class, in slot order; slot 9 belongs to none.
constexpr SetupPageRow kPages[] = {
    {S::CameraSetting, All, 155, 0, 0, IDS_CAMERA_SETTING},
    {S::CameraCovert, All, 156, 1, 0, IDS_CAMERA_COVERT},
    {S::CameraName, All, 157, 2, 0, IDS_CAMERA_NAME},
    {S::SpotSetting, All, 159, 3, 0, IDS_SPOT_SETTING},
    {S::SpotEtc, All, 1060, 4, L, IDS_SPOT_SETTING},
    {S::OsdSetting, K, 1100, 5, L, IDS_OSD_SETTING},
    {S::OsdSetting, P7, 1101, 6, L, IDS_OSD_SETTING},
    {S::OsdSetting, P6, 1101, 7, L, IDS_OSD_SETTING},
    {S::OsdSetting, V, 10091, 8, L, IDS_OSD_SETTING},
    {S::CameraStatus, All, 10059, 10, L, IDS_CAMERA_STATUS},
    {S::RecordGlobal, K, 1105, 11, L | Sl, IDS_GLOBAL},
    {S::RecordGlobal, P7, 1106, 12, L | Sl, IDS_GLOBAL},
    {S::RecordGlobal, P6, 1107, 13, L | Sl, IDS_GLOBAL},
    {S::RecordGlobal, V, 10094, 14, L | Sl, IDS_GLOBAL},
    {S::RecordNormal, K, 1110, 15, 0, IDS_NORMAL_TL},
    {S::RecordNormal, P7, 1111, 16, 0, IDS_NORMAL_TL},
    {S::RecordNormal, P6, 1111, 17, 0, IDS_NORMAL_TL},
    {S::RecordNormal, V, 10096, 18, L, IDS_NORMAL_TL},
    {S::RecordAlarm, K, 1115, 19, 0, IDS_ALARM},
    {S::RecordAlarm, P7, 1116, 20, 0, IDS_ALARM},
    {S::RecordAlarm, P6, 1117, 21, 0, IDS_ALARM},
    {S::RecordMotion, K, 1125, 22, 0, IDS_MOTION},
    {S::RecordMotion, P7, 1126, 23, 0, IDS_MOTION},
    {S::RecordMotion, P6, 1126, 24, 0, IDS_MOTION},
    {S::RecordMotion, V, 10095, 25, L, IDS_MOTION},
    {S::RecordSchedule, K, 1130, 26, 0, IDS_SCHEDULE},
    {S::RecordSchedule, P7, 1131, 27, 0, IDS_SCHEDULE},
    {S::RecordSchedule, P6, 1131, 28, 0, IDS_SCHEDULE},
    {S::RecordSchedule, V, 10097, 29, L, IDS_SCHEDULE},
    {S::RecordAudioEvent, K, 1140, 30, 0, IDS_AUDIO_EVENT},
    {S::RecordAudioEvent, P7, 1141, 31, 0, IDS_AUDIO_EVENT},
    {S::RecordAudioEvent, P6, 1141, 32, 0, IDS_AUDIO_EVENT},
    {S::RecordAudioEvent, V, 10093, 33, L, IDS_AUDIO_EVENT},
    {S::RecordDuration, K, 1145, 34, 0, IDS_DURATION},
    {S::RecordDuration, P7, 1146, 35, 0, IDS_DURATION},
    {S::RecordDuration, P6, 1146, 36, 0, IDS_DURATION},
    {S::RecordDuration, V, 10098, 37, L, IDS_DURATION},
    {S::RecordPriority, All, 171, 38, L, IDS_PRIORITY},
    {S::MotionArea, All, 172, 39, 0, IDS_MOTION},
    {S::PrivacyRegion, All, 995, 40, 0, IDS_GLOBAL},
    {S::ScheduleTable, K | V, 1135, 41, 0, IDS_SCHEDULE},
    {S::ScheduleTable, P7, 1135, 42, 0, IDS_SCHEDULE},
    {S::ScheduleTable, P6, 1137, 43, 0, IDS_SCHEDULE},
    {S::AlarmPreset, K | P7, 1120, 44, L, IDS_ALARM},
    {S::AlarmPreset, P6, 1121, 45, L, IDS_ALARM},
    {S::CopyCam, All, 1056, 46, 0, IDS_NORMAL_TL},
    {S::SensorLink, All, 10089, 47, 0, IDS_ALARM},
    {S::AudioConfig, All, 10076, 48, L, IDS_GLOBAL},
    {S::SystemBasic, K, 1150, 49, L | N, IDS_BASIC},
    {S::SystemBasic, P7, 1151, 50, L, IDS_BASIC},
    {S::SystemBasic, P6, 1152, 51, L | Sl, IDS_BASIC},
    {S::SystemBasic, V, 10099, 52, L | N, IDS_BASIC},
    {S::Account, K | V, 1155, 53, L, IDS_ACCOUNT},
    {S::Account, P7, 1156, 54, L, IDS_ACCOUNT},
    {S::Account, P6, 1157, 55, L, IDS_ACCOUNT},
    {S::LiveChannel, All, 19973, 56, 0, IDS_ACCOUNT},
    {S::Sensor, K | V, 1161, 57, L, IDS_SENSOR},
    {S::Sensor, P7, 1160, 58, 0, IDS_SENSOR},
    {S::Sensor, P6, 1162, 59, 0, IDS_SENSOR},
    {S::SensorDetail, All, 1061, 60, L | N, IDS_SENSOR},
    {S::AutoDelete, All, 180, 61, 0, IDS_AUTO_DELETE_MODE},
    {S::PtzSetup, All, 181, 62, L, IDS_PTZ_SETUP},
    {S::PtzLimit, All, 183, 63, 0, IDS_PTZ_SETUP},
    {S::PtzController, All, 182, 64, L, IDS_PTZ_CONTROLLER},
    {S::DstSetup, All, 184, 65, L | Sl, IDS_DST_SETUP},
    {S::NtpSetup, All, 982, 66, L, IDS_NTP_SETUP},
    {S::Smart, All, 999, 67, 0, IDS_SMART},
    {S::Deinterlace, All, 984, 68, 0, IDS_BASIC},
    {S::Etc, P7, 1165, 69, L, IDS_ETC},
    {S::Etc, P6, 1166, 70, L, IDS_ETC},
    {S::SerialSetup, All, 19978, 71, L, 0},
    {S::EmailRegistration, All, 186, 72, L, IDS_EMAIL_REGISTRATION},
    {S::EmailReportTime, All, 19974, 73, L | Sl, IDS_EMAIL_REGISTRATION},
    {S::EmailOut, K | V, 1170, 74, 0, IDS_EMAIL_OUT},
    {S::EmailOut, P7, 1171, 75, 0, IDS_EMAIL_OUT},
    {S::EmailOut, P6, 1172, 76, 0, IDS_EMAIL_OUT},
    {S::EmailChannel, All, 19975, 77, 0, IDS_EMAIL_OUT},
    {S::BeepOut, K | V, 1175, 78, L, IDS_BEEP_OUT},
    {S::BeepOut, P7, 1176, 79, L | Sl, IDS_BEEP_OUT},
    {S::BeepOut, P6, 1177, 80, L | Sl, IDS_BEEP_OUT},
    {S::AlarmOut, K, 1180, 81, L, IDS_ALARM_OUT},
    {S::AlarmOut, P7, 1181, 82, L | Sl, IDS_ALARM_OUT},
    {S::AlarmOut, P6, 1182, 83, L | Sl, IDS_ALARM_OUT},
    {S::AlarmOut, V, 10100, 84, L, IDS_ALARM_OUT},
    {S::RelayMap, All, 10101, 85, 0, IDS_ALARM_OUT},
    {S::RelayGrid, All, 21726, 86, 0, IDS_ALARM_OUT},
    {S::RelaySelect, All, 10102, 87, L, IDS_ALARM_OUT},
};

constexpr DWORD kButton = WS_VISIBLE | BS_PUSHBUTTON;
// Rectangles are left, top, right, bottom in client pixels, so OK is 497 - 400 = 97 wide and 538 -
// 516 = 22 high. The rows stand in the same order as the button list OnInitDialog passes to
// CreateDlgControls; keep the two in step.
constexpr DlgControl kSetupControls[] = {
    {IDC_SETUP_DISPLAY, CtlClass::Button, {22, 1, 93, 66}, IDB_SETUP_DISPLAY, kButton},
    {IDC_SETUP_RECORD, CtlClass::Button, {93, 1, 164, 66}, IDB_SETUP_RECORD, kButton},
    {IDC_SETUP_SYSTEM, CtlClass::Button, {164, 1, 235, 66}, IDB_SETUP_SYSTEM, kButton},
    {IDC_SETUP_EVENT, CtlClass::Button, {235, 1, 306, 66}, IDB_SETUP_EVENT, kButton},
    {IDOK, CtlClass::Button, {400, 516, 497, 538}, IDB_LOCALSETUP_BUTTON, kButton},
    {IDCANCEL, CtlClass::Button, {501, 516, 598, 538}, IDB_LOCALSETUP_BUTTON, kButton},
    {IDC_SETUP_CLOSE, CtlClass::Button, {580, 12, 606, 38}, IDB_LOCALSETUP_CLOSE, kButton},
};

}  // namespace

// Without a connection the switch is skipped: the family keeps its default from SetupFamilyFlags,
// and only the rules after the block can still change the options. A connected product 8 with a
// version above 3.13 becomes MF_M7000 with subModel 1, palMidFps 6 and camEnable 1.
SetupFamilyFlags ComputeSetupFamilyFlags(int productNumber, DbVersion v, bool connected, BYTE subVariant,
                                         BYTE extFlag) {
    SetupFamilyFlags f;
    if (connected) {
        switch (productNumber) {
            case 2:
            case 3:
                f.family = MF_P7000;
                break;
            case 4:
                f.family = MF_P6000;
                f.subVariant = subVariant;
                break;
            case 5:
            case 8:
                f.family = MF_M7000;
                break;
            case 10:
                f.family = MF_VX3020N;
                break;
            case 30:
                f.family = MF_TW7000;
                break;
            default:
                f.family = MF_K7000;
                break;
        }
        // Products 2 to 4 keep their own number, 1 and 8 share 1, and the rest get 0. This
        // separates products 2 and 3, which are both MF_P7000, and 5 and 8, which are both
        // MF_M7000.
        f.subModel = (productNumber == 1 || productNumber == 8)   ? 1
                     : (productNumber >= 2 && productNumber <= 4) ? productNumber
                                                                  : 0;
        f.extFlag = extFlag;
    }
    if (f.family == MF_M7000 && v.Above(3, 7)) f.palMidFps = 6;
    if ((f.family == MF_K7000 || f.family == MF_M7000) && v.Above(3, 13)) f.camEnable = 1;
    if (f.family == MF_P6000 && connected && subVariant == 1) f.camEnable = 1;
    // These two families get the full set of options whatever the version, so no version test
    // applies to them.
    if (f.family == MF_VX3020N || f.family == MF_TW7000) {
        f.palMidFps = 6;
        f.camEnable = 1;
        f.newOptions = 1;
        f.profiles = 1;
    }
    return f;
}

// The answer depends on the family in three ways: some families always offer it, two need product
// version 1.2 or later, and two need bit 0 of func1. An unlisted family gets false.
bool SetupArchiveLogOffered(int modelFamily, BYTE productMajor, BYTE productMinor, BYTE func1) {
    switch (modelFamily) {
        case MF_S7000:
        case MF_N2150:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000:
            return true;
        case MF_K7000:
        case MF_M7000:
            return DbVersion{productMajor, productMinor}.AtLeast(1, 2);
        case MF_P7000:
        case MF_P6000:
            return (func1 & 1) != 0;
        default:
            return false;
    }
}

// Tests bit 1 of func1, next to the archive log's bit 0. On MF_P6000 a func1 of 2 offers this but
// not the archive log, and 3 offers both.
bool SetupAutoLogoutOffered(int modelFamily, BYTE func1) {
    return modelFamily == MF_P6000 && (func1 & 2) != 0;
}

// Folds families that share pages into one group bit. A family not listed gets 0, which matches no
// row's mask, so FindSetupPage returns null for every switch and ShowPage does nothing.
BYTE SetupGroupOf(int family) {
    switch (family) {
        case MF_K7000:
        case MF_M7000:
            return kGroupK7000;
        case MF_P7000:
            return kGroupP7000;
        case MF_P6000:
            return kGroupP6000;
        case MF_VX3020N:
        case MF_TW7000:
            return kGroupVX3020N;
        default:
            return 0;
    }
}

// The span views a constant array that lives as long as the program, so callers may keep it and
// the row pointers from FindSetupPage.
std::span<const SetupPageRow> SetupPageTable() {
    return kPages;
}

// Null means the family has no such page. MF_VX3020N, for example, finds no RecordAlarm row, since
// that switch has rows for K, P7 and P6 only.
const SetupPageRow* FindSetupPage(SetupSwitch sw, int family) {
    const BYTE g = SetupGroupOf(family);
    for (const SetupPageRow& r : kPages)
        if (r.sw == sw && (r.groups & g)) return &r;
    return nullptr;
}

CRemoteSetupDlg::CRemoteSetupDlg(CWnd* pMainWnd, ISetupHost* host, DbRecord& db, int nDvrIndex, BYTE nAlpha)
    : CDialog(IDD_REMOTE_SETUP, pMainWnd),
      m_pDB(&db),
      m_pHost(host),
      m_nAlpha(nAlpha),
      m_pMainWnd(pMainWnd),
      m_nDvrIndex(nDvrIndex) {
    // The version as it stands in the record; its two bytes need no order.
    m_nMajor = db.Bytes()[0];
    // A record of a single byte counts as minor version 0.
    m_nMinor = db.Size() > 1 ? db.Bytes()[1] : 0;
}

// Covers a dialog whose OnDestroy did not run. After OnDestroy, the slots that the Forget methods
// have emptied are skipped.
CRemoteSetupDlg::~CRemoteSetupDlg() {
    DestroyChildren();
}

// Pages and popups go before the menus. DestroyWindow by itself leaves the pointers here
// unchanged; ForgetPage, ForgetMenu and ForgetPopup are what clear them.
void CRemoteSetupDlg::DestroyChildren() {
    DestroyPagesExcept(nullptr);
    for (CSetupMenu*& m : m_apMenu)
        if (m) m->DestroyWindow();
}

// Registers by switch, so one factory serves every family that has a row for it. It takes effect
// the next time the page is built, not on a page already in its slot. While a factory is set, its
// results mask replaces the table's.
void CRemoteSetupDlg::SetPageFactory(SetupSwitch sw, PageFactory factory, BYTE results) {
    m_overrides[static_cast<std::size_t>(sw)] = {std::move(factory), results};
}

BOOL CRemoteSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBackground.LoadBitmap(IDB_LOCALSETUP_BG);
    m_bmpItemBar[0].LoadBitmap(IDB_SETUP_ITEMBAR_LEFT);
    m_bmpItemBar[1].LoadBitmap(IDB_SETUP_ITEMBAR_MID);
    m_bmpItemBar[2].LoadBitmap(IDB_SETUP_ITEMBAR_RIGHT);
    CreateDlgControls(
        this, kSetupControls,
        {&m_btnDisplay, &m_btnRecord, &m_btnSystem, &m_btnEvent, &m_btnOK, &m_btnCancel, &m_btnClose},
        SkinDlgControl);
    for (CSkinTextButton* b : {&m_btnOK, &m_btnCancel}) {
        b->m_crCaption[0] = 0xFFFFFF;
        b->m_crCaption[1] = 0xF1EB62;
        b->m_crCaption[2] = 0xF1EB62;
        b->m_crCaption[3] = 0xBEB9B3;
        b->SetCaptionFont(9, 0, 700, "Arial Bold");
    }
    m_btnOK.SetCaption(0, LoadResString(IDS_OK), TRUE);
    m_btnCancel.SetCaption(0, LoadResString(IDS_CANCEL), TRUE);
    // Places each control at its table rectangle, turning right and bottom into a size: the
    // Display button is 93 - 22 = 71 wide and 66 - 1 = 65 high.
    for (const DlgControl& row : kSetupControls) {
        const RECT& rc = row.rect;
        GetDlgItem(static_cast<int>(row.id))
            ->MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
    // ShowMenu indexes this array by category number, so the order must follow the kCategory
    // constants.
    m_apCategoryButton = {&m_btnDisplay, &m_btnRecord, &m_btnSystem, &m_btnEvent};
    MoveWindow(0, 0, kSkinRect.right, kSkinRect.bottom);
    CenterWindow(m_pMainWnd);
    // Must run once, before a menu or page reads the record. It changes the caller's record
    // itself, not a copy, and OnOK does the reverse.
    DBToHostOrder(*m_pDB);
    m_nTimeDelay = 0;
    // With no host, m_facts keeps its defaults. A negative DVR index also counts as not connected
    // below, whatever the host reports.
    if (m_pHost) m_facts = m_pHost->Facts();
    const bool connected = m_nDvrIndex >= 0 && m_facts.connected;
    const SetupFamilyFlags f = ComputeSetupFamilyFlags(m_facts.productNumber, {m_nMajor, m_nMinor}, connected,
                                                       m_facts.subVariant, m_facts.extFlag);
    m_nFamily = f.family;
    m_nSubModel = f.subModel;
    m_nSubVariant = f.subVariant;
    m_bExtFlag = f.extFlag;
    m_nPalMidFps = f.palMidFps;
    m_bCamEnable = f.camEnable;
    m_bNewOptions = f.newOptions;
    m_bProfiles = f.profiles;
    // m_bRegistered records that the host knows this window, so OnDestroy unregisters only what
    // was registered, and only once.
    if (m_pHost) {
        m_pHost->RegisterWindow(m_hWnd);
        m_bRegistered = true;
    }
    // Comes after the family fields are set, because ShowPage looks up its row by m_nFamily.
    ShowDisplayMenu();
    SetWindowAlpha(m_hWnd, m_nAlpha);
    return TRUE;
}

// The window handle is still valid at this point, which UnregisterWindow needs, and the child
// windows are destroyed before the base class finishes the dialog's own teardown.
void CRemoteSetupDlg::OnDestroy() {
    // The connection's posts stop before the pages go.
    if (m_bRegistered && m_pHost) m_pHost->UnregisterWindow(m_hWnd);
    m_bRegistered = false;
    DestroyChildren();
    CDialog::OnDestroy();
}

// Marks the category's button, destroys the other three menus and shows this one, building it only
// if its slot is empty. A category outside 0 to 3 is refused because it indexes both arrays.
void CRemoteSetupDlg::ShowMenu(int category) {
    if (category < 0 || category > 3) return;
    for (CSkinButton* b : m_apCategoryButton)
        if (b) b->SetState(0);
    if (m_apCategoryButton[static_cast<std::size_t>(category)])
        m_apCategoryButton[static_cast<std::size_t>(category)]->SetState(1);
    for (int i = 0; i < 4; ++i)
        if (i != category && m_apMenu[static_cast<std::size_t>(i)])
            m_apMenu[static_cast<std::size_t>(i)]->DestroyWindow();
    CSetupMenu*& menu = m_apMenu[static_cast<std::size_t>(category)];
    if (!menu) {
        switch (category) {
            case kCategoryDisplay:
                menu = new CSetupDisplayMenu;
                break;
            case kCategoryRecord:
                menu = new CSetupRecordMenu;
                break;
            case kCategorySystem:
                menu = new CSetupSystemMenu;
                break;
            default:
                menu = new CSetupEventMenu;
                break;
        }
        // The slot is already filled while Create runs, and a window destroyed during Create may
        // clear it through ForgetMenu. The local copy keeps the address for comparison: only if
        // the slot still holds it is the object deleted here, otherwise it must not be touched
        // again.
        CSetupMenu* created = menu;
        if (!created->Create(this)) {
            if (m_apMenu[static_cast<std::size_t>(category)] == created) {
                m_apMenu[static_cast<std::size_t>(category)] = nullptr;
                delete created;
            }
            return;
        }
    }
    // Reads the slot again instead of trusting the earlier pointer, since the menu may have been
    // forgotten while it was being created.
    if (CSetupMenu* m = m_apMenu[static_cast<std::size_t>(category)]) m->ShowWindow(SW_SHOW);
}

// Swaps the visible page. If the requested page is already in its slot it is kept and shown again,
// and arg1 and arg2 are ignored; they reach only a factory that builds a new page.
void CRemoteSetupDlg::ShowPage(SetupSwitch sw, int arg1, int arg2) {
    const SetupPageRow* row = FindSetupPage(sw, m_nFamily);
    if (!row) return;  // this family has no such page: nothing changes
    CSetupPage*& slot = m_apPage[static_cast<std::size_t>(row->slot)];
    // The page that is left takes its edits along first.
    if (CSetupPage* current = CurrentPage(); current && current != slot) current->BeforeLeave();
    // Also closes any open popup, even when the page itself stays.
    DestroyPagesExcept(slot);
    if (!slot) {
        const Override& o = m_overrides[static_cast<std::size_t>(sw)];
        // Without a registered factory a placeholder built from the row's dialog and caption
        // stands in, and it does not receive the arguments.
        CSetupPage* page =
            o.factory ? o.factory(*this, arg1, arg2) : new CSetupPlaceholderPage(row->dialog, row->caption);
        if (!page) return;
        // Stored before Create, so a popup result or CurrentPage call during creation already
        // finds the page. As in ShowMenu, a failed Create deletes the page only if the slot still
        // holds it.
        slot = page;
        if (!page->Create(this, row->slot)) {
            if (m_apPage[static_cast<std::size_t>(row->slot)] == page) {
                m_apPage[static_cast<std::size_t>(row->slot)] = nullptr;
                delete page;
            }
            return;
        }
    }
    if (CSetupPage* p = m_apPage[static_cast<std::size_t>(row->slot)]) p->ShowWindow(SW_SHOW);
}

// Queues the change, so a page can ask for its successor from its own handler without being
// destroyed while that handler runs. Both arguments are cut to 16 bits, arg2 in the high half:
// arg1 = -1 and arg2 = 3 travel as 0x0003FFFF. Values must fit -32768 to 32767 to arrive
// unchanged.
void CRemoteSetupDlg::PostShowPage(SetupSwitch sw, int arg1, int arg2) {
    PostMessage(
        WM_SETUP_SHOW_PAGE, static_cast<WPARAM>(sw),
        static_cast<LPARAM>((static_cast<DWORD>(arg2 & 0xFFFF) << 16) | static_cast<DWORD>(arg1 & 0xFFFF)));
}

// The first filled slot is enough, because ShowPage clears the other slots before it fills one.
CSetupPage* CRemoteSetupDlg::CurrentPage() const {
    for (CSetupPage* p : m_apPage)
        if (p) return p;
    return nullptr;
}

// A null pKeep destroys every page. Popups are closed in either case, since they belong to a page
// that may just have gone.
void CRemoteSetupDlg::DestroyPagesExcept(const CWnd* pKeep) {
    for (std::size_t i = 0; i < m_apPage.size(); ++i)
        if (m_apPage[i] && m_apPage[i] != pKeep) m_apPage[i]->DestroyWindow();
    ClosePopups();
}

// The pointers are not reset here; ForgetPopup does that when it is told of the popup.
void CRemoteSetupDlg::ClosePopups() {
    if (m_pListPopup) m_pListPopup->DestroyWindow();
    if (m_pSliderPopup) m_pSliderPopup->DestroyWindow();
    if (m_pNumberPopup) m_pNumberPopup->DestroyWindow();
}

// Whatever popup was open is closed first, so a request with no entries still closes the old one.
// The popup's pointer is stored before Create, under the same ownership rule as pages: after a
// failure it is deleted only if the member still points to it.
void CRemoteSetupDlg::OpenListPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req,
                                    BOOL bFourColumns) {
    ClosePopups();
    if (req.texts.empty()) return;  // a request with no entries opens nothing
    auto* p = new CSetupListPopup(pOpener, nItemType, req, bFourColumns);
    m_pListPopup = p;
    if (!p->Create(this)) {
        if (m_pListPopup == p) {
            m_pListPopup = nullptr;
            delete p;
        }
        return;
    }
    p->ShowWindow(SW_SHOW);
}

// Shares the close, store and create sequence of OpenListPopup, but has no check for an empty
// request.
void CRemoteSetupDlg::OpenSliderPopup(CSetupPage* pOpener, int nItemType, const SliderPopupRequest& req,
                                      BOOL bTimeMode) {
    ClosePopups();
    auto* p = new CSetupSliderPopup(pOpener, nItemType, req, bTimeMode);
    m_pSliderPopup = p;
    if (!p->Create(this)) {
        if (m_pSliderPopup == p) {
            m_pSliderPopup = nullptr;
            delete p;
        }
        return;
    }
    p->ShowWindow(SW_SHOW);
}

// Opens even when req has no texts, unlike the list popup; nMin and nMax are handed to the popup
// unchecked.
void CRemoteSetupDlg::OpenNumberPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req,
                                      int nMin, int nMax) {
    ClosePopups();
    auto* p = new CSetupNumberPopup(pOpener, nItemType, req, nMin, nMax);
    m_pNumberPopup = p;
    if (!p->Create(this)) {
        if (m_pNumberPopup == p) {
            m_pNumberPopup = nullptr;
            delete p;
        }
        return;
    }
    p->ShowWindow(SW_SHOW);
}

// The opener's address is only compared, never dereferenced, so a result from a page that has left
// its slot finds no row and is dropped. A match still yields null if the page does not accept this
// kind: the K row of SystemBasic, with L | N, passes a number result but not a slider result.
const SetupPageRow* CRemoteSetupDlg::RowOfOpener(const void* pOpener, BYTE result) const {
    // Without this test a null opener would equal the first empty slot, and the caller would then
    // call through a null page.
    if (!pOpener) return nullptr;
    for (const SetupPageRow& r : kPages) {
        if (m_apPage[static_cast<std::size_t>(r.slot)] != pOpener) continue;
        const Override& o = m_overrides[static_cast<std::size_t>(r.sw)];
        const BYTE takes = o.factory ? o.results : r.results;
        return (takes & result) ? &r : nullptr;
    }
    return nullptr;
}

// A negative index never reaches a page. The slider and number versions have no such filter and
// pass their values on as they come.
void CRemoteSetupDlg::OnListPopupResult(const void* pOpener, int nItemType, int nIndex) {
    if (nIndex < 0) return;
    if (const SetupPageRow* r = RowOfOpener(pOpener, kResultList))
        m_apPage[static_cast<std::size_t>(r->slot)]->OnListPopupResult(nItemType, nIndex);
}

void CRemoteSetupDlg::OnSliderPopupResult(const void* pOpener, int nItemType, int a, int b, int c) {
    if (const SetupPageRow* r = RowOfOpener(pOpener, kResultSlider))
        m_apPage[static_cast<std::size_t>(r->slot)]->OnSliderPopupResult(nItemType, a, b, c);
}

void CRemoteSetupDlg::OnNumberPopupResult(const void* pOpener, int nItemType, int nValue) {
    if (const SetupPageRow* r = RowOfOpener(pOpener, kResultNumber))
        m_apPage[static_cast<std::size_t>(r->slot)]->OnNumberPopupResult(nItemType, nValue);
}

// Only clears the slot and deletes nothing. An address that is not in a slot changes nothing, so a
// repeated call does no harm.
void CRemoteSetupDlg::ForgetPage(const CSetupPage* page) {
    for (CSetupPage*& p : m_apPage)
        if (p == page) p = nullptr;
}

void CRemoteSetupDlg::ForgetMenu(const CSetupMenu* menu) {
    for (CSetupMenu*& m : m_apMenu)
        if (m == menu) m = nullptr;
}

void CRemoteSetupDlg::ForgetPopup(const CWnd* popup) {
    if (m_pListPopup == popup) m_pListPopup = nullptr;
    if (m_pSliderPopup == popup) m_pSliderPopup = nullptr;
    if (m_pNumberPopup == popup) m_pNumberPopup = nullptr;
}

// Two 5-pixel end pieces with the middle piece filling the gap, 19 pixels high. For x = 10 and
// nWidth = 100 the pieces span 10 to 15, 15 to 105 and 105 to 110. nWidth must be more than 10 to
// leave room for the middle.
void CRemoteSetupDlg::DrawItemBar(CDC* pDC, int x, int y, int nWidth) {
    DrawSkinBitmap(pDC, m_bmpItemBar[0], x, y, x + 5, y + 19, FALSE, 0);
    DrawSkinBitmap(pDC, m_bmpItemBar[1], x + 5, y, x + nWidth - 5, y + 19, TRUE, 0);
    DrawSkinBitmap(pDC, m_bmpItemBar[2], x + nWidth - 5, y, x + nWidth, y + 19, FALSE, 0);
}

// Only a connected recorder with subVariant 1 limits audio to certain cameras; otherwise the
// answer is always true. The limit is four camera numbers in bytes 12164 to 12167 of the record.
// The size is checked for each byte, so a record of 12166 bytes has only its first two entries
// compared.
bool CRemoteSetupDlg::IsAudioCamera(int nCamera) const {
    if (!m_facts.connected || m_facts.subVariant != 1) return true;
    for (int i = 0; i < 4; ++i)
        if (m_pDB->Size() > static_cast<std::size_t>(12164 + i) &&
            m_pDB->Bytes()[12164 + i] == static_cast<BYTE>(nCamera))
            return true;
    return false;
}

// The order matters: the page puts its last edits into the record while that is still in host
// order, the pages go, and only then is the record converted. Converting earlier would leave a
// page working on swapped values.
void CRemoteSetupDlg::OnOK() {
    if (CSetupPage* p = CurrentPage()) p->BeforeLeave();
    DestroyPagesExcept(nullptr);
    DBToNetworkOrder(*m_pDB);
    CDialog::OnOK();
}

BOOL CRemoteSetupDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

BOOL CRemoteSetupDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBackground, kSkinRect.left, kSkinRect.top, kSkinRect.right, kSkinRect.bottom,
                   TRUE, 0);
    // Tells Windows the background is done, so it does not erase over the bitmap.
    return TRUE;
}

// Reports the bare skin as a title bar, which lets the user drag the dialog by it. Windows sends
// this message on cursor movement too, so popups close as soon as the pointer reaches the bare
// skin, not just on a click. The point arrives in screen coordinates and must be converted before
// the comparison.
LRESULT CRemoteSetupDlg::OnNcHitTest(CPoint point) {
    const LRESULT def = CDialog::OnNcHitTest(point);
    CPoint pt = point;
    ScreenToClient(&pt);
    const CRect skin(kSkinRect);
    if (def == HTCLIENT && skin.PtInRect(pt)) {
        ClosePopups();
        return HTCAPTION;
    }
    return def;
}

BOOL CRemoteSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_SETUP_DISPLAY:
                ShowDisplayMenu();
                return TRUE;
            case IDC_SETUP_RECORD:
                ShowRecordMenu();
                return TRUE;
            case IDC_SETUP_SYSTEM:
                ShowSystemMenu();
                return TRUE;
            case IDC_SETUP_EVENT:
                ShowEventMenu();
                return TRUE;
            case IDC_SETUP_CLOSE:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    // The OK and Cancel buttons have no case above and reach the dialog through the base class, as
    // do all other notifications.
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CRemoteSetupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_DVR_TIME) {
        // The recorder's time goes to the DST page; without one, or for a time of 0, it is dropped.
        if (wParam != 0)
            if (CSetupPage* p = m_apPage[kDstPageSlot]) p->OnDvrTime(static_cast<DWORD>(wParam));
        return 0;
    }
    if (message == WM_SETUP_TEST_MAIL_RESULT) {
        // This call returns only after the user has closed the message box.
        ShowTestMailResult(lParam);
        return 0;
    }
    if (message == WM_SETUP_SHOW_PAGE) {
        // WPARAM is unsigned, so one upper bound is enough. A switch numbered after RelaySelect
        // would be ignored here until the bound is moved.
        if (wParam <= static_cast<WPARAM>(SetupSwitch::RelaySelect)) {
            const DWORD args = static_cast<DWORD>(lParam);
            // The casts to short restore the signs PostShowPage cut off: 0x0003FFFF gives -1 and 3
            // again.
            ShowPage(static_cast<SetupSwitch>(wParam), static_cast<short>(args & 0xFFFF),
                     static_cast<short>(args >> 16));
        }
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Every value other than the accepted code and 1 is written into the refusal text, whose resource
// string must therefore hold exactly one int placeholder. Text beyond 127 characters is cut off.
CString SetupTestMailResultText(LPARAM result) {
    if (result == kSetupTestMailAccepted) return LoadResString(IDS_TEST_MAIL_ACCEPTED);
    if (result == 1) return LoadResString(IDS_SYSTEM_ERROR);
    char buf[128];
    std::snprintf(buf, sizeof buf, LoadResString(IDS_TEST_MAIL_REFUSED).c_str(), static_cast<int>(result));
    return buf;
}

// The modal box runs its own message loop, so a second result can arrive in WindowProc while the
// first is still on screen. The flag makes that one a trace line instead of a box on top of a box.
void CRemoteSetupDlg::ShowTestMailResult(LPARAM result) {
    if (m_bTestMailBoxOpen) {
        DebugTrace("SEND_TEST_MAIL answer while its box is open: %lld\n", static_cast<long long>(result));
        return;
    }
    m_bTestMailBoxOpen = true;
    ShowBox(SetupTestMailResultText(result));
    m_bTestMailBoxOpen = false;
}

// A function set in m_showBox takes the text in place of the modal dialog, and nothing is then
// measured or opened here.
void CRemoteSetupDlg::ShowBox(const CString& line) {
    if (m_showBox) {
        m_showBox(line);
    } else {
        CMessageBoxDlg box(this, m_nAlpha);
        box.m_nLineCount = 1;
        box.m_nButtonMode = 1;
        std::strncpy(box.m_szLine[0], line.c_str(), sizeof box.m_szLine[0] - 1);
        {
            // The inner block releases the device context before DoModal starts waiting for the
            // user.
            CClientDC dc(this);
            // The text is measured in the dialog's own font, because a fresh device context would
            // measure with its default one. The previous font is put back before the context goes
            // away.
            CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
            // Adds a fifth to the measured width as a margin: 200 pixels become 240.
            box.m_nLineWidth[0] = static_cast<int>(dc.GetTextExtent(line).cx * 1.2);
            if (old) dc.SelectObject(old);
        }
        box.DoModal();
    }
}
