/*
 * Builds the category menus and turns a click on an entry into a page switch. Fixed tables list
 * the entries of each category; SetupMenuRows decides from the recorder's family, version and
 * flags which are shown and in which row. OnInitDialog creates the buttons from those rows and
 * presses the first entry, so a new menu opens a page at once. Press marks the button, asks
 * SetupMenuTargetOf for the switcher and calls ShowPage on the setup window.
 */
#include "setup/SetupMenu.h"

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

// A caption of 0 means there is no string resource, and OnInitDialog then uses a fixed English
// text. The arg1 value is passed on to ShowPage.
struct Entry {
    UINT caption;
    SetupSwitch sw;
    int arg1;
};
using S = SetupSwitch;
// An entry's place in its table is also its button's id offset and the index SetupMenuRows hides
// and moves by, so inserting or reordering entries means changing those numbers as well.
constexpr Entry kDisplay[] = {
    {IDS_CAMERA_SETTING, S::CameraSetting, 0}, {IDS_CAMERA_COVERT, S::CameraCovert, 0},
    {IDS_CAMERA_NAME, S::CameraName, 0},       {IDS_SPOT_SETTING, S::SpotSetting, 0},
    {IDS_OSD_SETTING, S::OsdSetting, 0},       {IDS_CAMERA_STATUS, S::CameraStatus, 0}};
constexpr Entry kRecord[] = {{IDS_GLOBAL, S::RecordGlobal, 0},     {IDS_NORMAL_TL, S::RecordNormal, 0},
                             {IDS_ALARM, S::RecordAlarm, 0},       {IDS_MOTION, S::RecordMotion, 0},
                             {IDS_SCHEDULE, S::RecordSchedule, 0}, {IDS_AUDIO_EVENT, S::RecordAudioEvent, 0},
                             {IDS_DURATION, S::RecordDuration, 0}, {IDS_PRIORITY, S::RecordPriority, 0}};
constexpr Entry kSystem[] = {{IDS_BASIC, S::SystemBasic, 0},  {IDS_ACCOUNT, S::Account, 0},
                             {IDS_SENSOR, S::Sensor, 0},      {IDS_AUTO_DELETE_MODE, S::AutoDelete, 0},
                             {IDS_PTZ_SETUP, S::PtzSetup, 0}, {IDS_PTZ_CONTROLLER, S::PtzController, 0},
                             {IDS_DST_SETUP, S::DstSetup, 0}, {IDS_NTP_SETUP, S::NtpSetup, 0},
                             {IDS_SMART, S::Smart, 0},        {IDS_ETC, S::Etc, 0},
                             {0, S::SerialSetup, 0}};
constexpr Entry kEvent[] = {{IDS_EMAIL_REGISTRATION, S::EmailRegistration, 0},
                            {IDS_EMAIL_OUT, S::EmailOut, 0},
                            {IDS_BEEP_OUT, S::BeepOut, 0},
                            {IDS_ALARM_OUT, S::AlarmOut, 0}};

std::span<const Entry> EntriesOf(int category) {
    switch (category) {
        case kCategoryDisplay:
            return kDisplay;
        case kCategoryRecord:
            return kRecord;
        case kCategorySystem:
            return kSystem;
        case kCategoryEvent:
            return kEvent;
        default:
            return {};
    }
}

constexpr UINT kMenuTemplate[4] = {151, 152, 153, 154};

}  // namespace

int SetupMenuButtonCount(int category) {
    return static_cast<int>(EntriesOf(category).size());
}

// Each entry starts shown, in the row equal to its index. The rules then hide entries and move
// later ones up to close the gap; ids do not change, so a click still finds its table entry. Rules
// run in order and a later one overrides an earlier one.
std::vector<SetupMenuRow> SetupMenuRows(int category, const SetupMenuInput& in) {
    const std::span<const Entry> entries = EntriesOf(category);
    std::vector<SetupMenuRow> rows;
    for (std::size_t k = 0; k < entries.size(); ++k)
        rows.push_back(
            {IDC_SETUP_MENU_FIRST + static_cast<UINT>(k), entries[k].caption, true, static_cast<int>(k)});
    auto at = [&](int k) -> SetupMenuRow& { return rows[static_cast<std::size_t>(k)]; };
    auto hide = [&](int k) { at(k).shown = false; };
    auto move = [&](int k, int row) { at(k).row = row; };
    const DbVersion& v = in.version;
    const int f = in.family;
    if (category == kCategoryDisplay) {
        constexpr int setting = 0, covert = 1, name = 2, spot = 3, osd = 4, status = 5;
        // Without the spot entry in row 3, OSD moves from 4 to 3 and status from 5 to 4.
        if (in.subModel == 1) {
            hide(spot);
            move(osd, 3);
            move(status, 4);
        }
        if (f == MF_VX3020N) {
            hide(setting);
            hide(spot);
            move(covert, 0);
            move(name, 1);
            move(osd, 2);
            move(status, 3);
        }
        if (f == MF_TW7000) {
            hide(spot);
            move(setting, 0);
            move(covert, 1);
            move(name, 2);
            move(osd, 3);
            move(status, 4);
        }
        // Status is the last row in the layouts above, so hiding it needs no further moves.
        at(status).shown = in.camEnable == 1;
        if (in.extFlag == 1) {
            hide(spot);
            move(osd, 3);
        }
    } else if (category == kCategoryRecord) {
        // Index 5 is the audio event entry; duration and priority each move up one row into its
        // place.
        if (f == MF_P6000) {
            hide(5);
            move(6, 5);
            move(7, 6);
        }
    } else if (category == kCategorySystem) {
        constexpr int ptz = 4, ptzCtl = 5, dst = 6, ntp = 7, smart = 8, etc = 9, serial = 10;
        if (f != MF_P6000) {
            hide(etc);
        } else if (v.Above(4, 6)) {
            move(etc, 9);
        } else {
            hide(smart);
            move(etc, 8);
        }
        at(ntp).shown = !v.IsZero();
        if (f == MF_K7000 || f == MF_M7000) at(smart).shown = v.Above(2, 6);
        // This has to follow the test for P6000 above, which hides the etc entry for P7000 too;
        // here it can be shown again.
        if (f == MF_P7000) {
            at(smart).shown = v.Above(4, 0);
            move(etc, 9);
            at(etc).shown = v.Above(4, 7);
        }
        // Serial setup takes row 4 in place of the two PTZ entries, and the entries after them
        // move up by one, for example DST from 6 to 5. It runs last so that these rows replace the
        // ones set above.
        if (in.serialPort == 1) {
            hide(ptz);
            hide(ptzCtl);
            move(dst, 5);
            move(ntp, 6);
            move(smart, 7);
            move(etc, 8);
            move(serial, 4);
        } else {
            hide(serial);
        }
    }
    return rows;
}

UINT SetupMenuFirstEntry(int category, int family) {
    // The first display entry is hidden for this family, so the menu starts on the second, camera
    // covert.
    if (category == kCategoryDisplay && family == MF_VX3020N) return IDC_SETUP_MENU_FIRST + 1;
    return IDC_SETUP_MENU_FIRST;
}

SetupMenuTarget SetupMenuTargetOf(int category, UINT id, BYTE profiles) {
    const std::span<const Entry> entries = EntriesOf(category);
    const std::size_t k = id - IDC_SETUP_MENU_FIRST;
    // An id outside the category's table is answered with arg1 = -1, a value no table entry
    // carries.
    if (id < IDC_SETUP_MENU_FIRST || k >= entries.size()) return {SetupSwitch::CameraSetting, -1, 0};
    // With profiles the schedule entry skips the record schedule page and opens the table
    // directly, with argument 0.
    if (entries[k].sw == SetupSwitch::RecordSchedule && profiles) return {SetupSwitch::ScheduleTable, 0, 0};
    return {entries[k].sw, entries[k].arg1, 0};
}

CSetupMenu::CSetupMenu(int category)
    : CDialog(kMenuTemplate[category & 3], nullptr), m_nCategory(category & 3) {}

BOOL CSetupMenu::Create(CRemoteSetupDlg* pSetup) {
    // Set before the base Create, because OnInitDialog runs inside that call and reads the family,
    // version and flags through this pointer.
    m_pSetup = pSetup;
    SetDialogStyle(WS_CHILD);
    return CDialog::Create(GetTemplateId(), pSetup);
}

BOOL CSetupMenu::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_MENU_BG);
    SetupMenuInput in;
    if (m_pSetup) {
        in.family = m_pSetup->m_nFamily;
        in.subModel = m_pSetup->m_nSubModel;
        in.version = {m_pSetup->m_nMajor, m_pSetup->m_nMinor};
        in.camEnable = m_pSetup->m_bCamEnable;
        in.profiles = m_pSetup->m_bProfiles;
        in.extFlag = m_pSetup->m_bExtFlag;
        // The serial port flag counts only while connected; otherwise the menu keeps its PTZ
        // entries.
        in.serialPort = m_pSetup->m_facts.connected ? m_pSetup->m_facts.serialPort : 0;
    }
    m_rows = SetupMenuRows(m_nCategory, in);
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const SetupMenuRow& r = m_rows[k];
        CSkinTextButton& b = m_btn[k];
        // Rows are 40 pixels apart and buttons 35 high: row 3 runs from 121 to 156.
        const CRect rc(2, 1 + 40 * r.row, 172, 36 + 40 * r.row);
        b.Create("", WS_CHILD | BS_PUSHBUTTON, rc, this, r.id);
        b.SetBitmap(IDB_LOCALSETUP_MENU_BUTTON);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.m_crCaption[0] = 0xFBF1D8;
        b.m_crCaption[1] = 0xF1EB62;
        b.m_crCaption[2] = 0xF1EB62;
        b.m_crCaption[3] = 0xFBF1D8;
        b.SetCaption(34, r.caption ? LoadResString(r.caption) : CString("Serial Setup"), FALSE);
        b.MoveWindow(rc.left, rc.top, 170, 35);
        b.ShowWindow(r.shown ? SW_SHOW : SW_HIDE);
    }
    MoveWindow(14, 74, 174, 430);
    // Must come after the loop, since Press looks the button up in m_rows and sets the state of
    // the created buttons.
    Press(SetupMenuFirstEntry(m_nCategory, m_pSetup ? m_pSetup->m_nFamily : MF_K7000));
    return TRUE;
}

CSkinTextButton* CSetupMenu::Button(UINT id) {
    const std::size_t k = id - IDC_SETUP_MENU_FIRST;
    return id >= IDC_SETUP_MENU_FIRST && k < m_rows.size() ? &m_btn[k] : nullptr;
}

void CSetupMenu::Press(UINT id) {
    CSkinTextButton* pressed = Button(id);
    if (!pressed || !m_pSetup) return;
    // Releasing all buttons before pressing one keeps a single entry marked.
    for (std::size_t k = 0; k < m_rows.size(); ++k) m_btn[k].SetState(0);
    pressed->SetState(1);
    const SetupMenuTarget t = SetupMenuTargetOf(m_nCategory, id, m_pSetup->m_bProfiles);
    m_pSetup->ShowPage(t.sw, t.arg1, t.arg2);
}

BOOL CSetupMenu::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Only clicks from this menu's own entries are taken; other commands and notifications go on
    // to the base class.
    if (HIWORD(wParam) == BN_CLICKED && Button(id)) {
        Press(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSetupMenu::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 174, 430, TRUE, 0);
    return TRUE;
}

BOOL CSetupMenu::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CSetupMenu::OnLButtonDown(UINT nFlags, CPoint point) {
    // Reached by clicks on the bare menu area, as the buttons are windows of their own and get
    // theirs directly.
    if (m_pSetup) m_pSetup->ClosePopups();
    CDialog::OnLButtonDown(nFlags, point);
}

void CSetupMenu::PostNcDestroy() {
    // The menu frees itself here, so it must be created with new and not deleted by its owner. The
    // setup window is told first, while the pointer it has to forget is still valid.
    if (m_pSetup) m_pSetup->ForgetMenu(this);
    delete this;
}
