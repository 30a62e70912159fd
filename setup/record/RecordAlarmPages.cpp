/*
 * Puts the Alarm record settings on three families' record frames, each page passing the frame a
 * spec and showing a Preset button when the record's group and version allow it. The family 3 page
 * adds most of the code here: its layout, fixed at construction, decides whether a fourth tab
 * exists and what it switches. In the sub-variant, m_nSensorProfile and m_arrays have to change
 * together, because the fourth tab uses the index and the inherited tabs the arrays. OnCommand
 * takes the profile steps and the fourth tab's clicks first and passes the rest to the frame.
 */
#include "setup/record/RecordAlarmPages.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

// Asks the frame for its region button under the Preset caption. Whether it shows is left to
// RegionShown, because that depends on the record's version, which a spec built in the constructor
// does not carry.
RecordPageSpec RecordAlarmSpec() {
    RecordPageSpec s;
    s.kind = RecordPageKind::Alarm;
    s.region = true;
    s.regionCaption = IDS_PTZ_PRESET;
    return s;
}

// The minor number counts only when the major numbers are equal. In the K7000 group 4.0 passes the
// 3.2 limit although its minor is lower, while in the P7000 group 4.0 fails and 4.1 passes.
bool RecordAlarmPresetShown(BYTE group, int major, int minor) {
    int fromMajor = 0, fromMinor = 0;
    switch (group) {
        case kGroupK7000:
            fromMajor = 3;
            fromMinor = 2;
            break;
        case kGroupP7000:
        case kGroupP6000:
            fromMajor = 4;
            fromMinor = 1;
            break;
        default:
            return false;
    }
    return major > fromMajor || (major == fromMajor && minor >= fromMinor);
}

// The order of the tests decides: a sub-variant wins even when the sensor link bit is set too. The
// mask 4 is bit 2, so a func1 of 6 passes and 3 does not. Without a connection the result is Plain
// whatever the other arguments say.
RecordAlarmP6000Layout RecordAlarmP6000LayoutOf(bool connected, bool subVariant, BYTE func1) {
    if (connected && subVariant) return RecordAlarmP6000Layout::SubVariant;
    if (connected && (func1 & 4) != 0) return RecordAlarmP6000Layout::SensorLink;
    return RecordAlarmP6000Layout::Plain;
}

namespace {

// A null window gives false, so a page without its setup window shows no Preset button.
bool RecordAlarmPresetFor(const CRemoteSetupDlg* d) {
    return d && RecordAlarmPresetShown(SetupGroupOf(d->m_nFamily), d->m_nMajor, d->m_nMinor);
}

}  // namespace

CSetupRecordAlarmPage_K7000::CSetupRecordAlarmPage_K7000() : CSetupRecordPageK7000(1115, RecordAlarmSpec()) {}

bool CSetupRecordAlarmPage_K7000::RegionShown() const {
    return RecordAlarmPresetFor(m_pSetup);
}

void CSetupRecordAlarmPage_K7000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::AlarmPreset);
}

CSetupRecordAlarmPage_P7000::CSetupRecordAlarmPage_P7000() : CSetupRecordPageP7000(1116, RecordAlarmSpec()) {}

bool CSetupRecordAlarmPage_P7000::RegionShown() const {
    return RecordAlarmPresetFor(m_pSetup);
}

void CSetupRecordAlarmPage_P7000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::AlarmPreset);
}

namespace {

// Takes the layout as an argument because it runs while the base class is being constructed,
// before m_layout has its value.
RecordPageSpec RecordAlarmP6000Spec(RecordAlarmP6000Layout layout) {
    RecordPageSpec s = RecordAlarmSpec();
    // The frame's fourth tab, which this page turns into "Sensor" or "Set".
    s.sensitivityTab = layout != RecordAlarmP6000Layout::Plain;
    return s;
}

// The clamp keeps the profile within the four, so a p of 7 would select profile 3. The null entry
// marks the array that sensor profiles do not supply.
RecordArrays RecordAlarmSensorProfileArrays(int p) {
    return {&db::sensor_profile_resolution,
            &db::sensor_profile_fps,
            &db::sensor_profile_audio,
            nullptr,
            std::clamp(p, 0, 3),
            1};
}

constexpr UINT kRecordAlarmPrevProfile = 484, kRecordAlarmNextProfile = 485;
// The profile label: not 822, which the frame's first resolution cell holds.
constexpr UINT kRecordAlarmProfileLabel = 486;

}  // namespace

CSetupRecordAlarmPage_P6000::CSetupRecordAlarmPage_P6000(RecordAlarmP6000Layout layout)
    : CSetupRecordPageP6000(1117, RecordAlarmP6000Spec(layout)), m_layout(layout) {
    // Profile 0's arrays replace the ones chosen by the spec, matching the initial 0 of
    // m_nSensorProfile. m_layout is already set here, so SubVariant() can be asked.
    if (SubVariant()) m_arrays = RecordAlarmSensorProfileArrays(0);
}

// A sensor profile holds audio per camera, so the sub-variant needs a row for each channel; the
// other layouts have one switch for the whole recorder.
int CSetupRecordAlarmPage_P6000::FamilyAudioRowCount(int channels) const {
    return SubVariant() ? channels : 1;
}

bool CSetupRecordAlarmPage_P6000::SelectButtonsShown(int tab) const {
    return !SubVariant() && CSetupRecordPageP6000::SelectButtonsShown(tab);
}

BOOL CSetupRecordAlarmPage_P6000::OnInitDialog() {
    // The base call comes first because the lines below recaption and move the frame's own tabs
    // and buttons.
    CSetupRecordPageP6000::OnInitDialog();
    if (TabCount() == 4)
        TabButton(kTabSensor).SetCaption(0, LoadResString(SubVariant() ? IDS_SET : IDS_SENSOR), TRUE);
    RegionButton().MoveWindow(305, 396, 97, 22);  // a pixel right of the other families' Preset
    if (SubVariant()) {
        // "Set" stands first in the strip's look, though it is the fourth tab.
        const UINT strips[4] = {IDB_TAB4_MID, IDB_TAB4_MID, IDB_TAB4_RIGHT, IDB_TAB4_LEFT};
        // Tabs are 100 pixels wide from x = 2, so the fourth one sits at 302 to 402.
        for (int t = 0; t < 4; ++t) {
            TabButton(t).SetBitmap(strips[t]);
            TabButton(t).MoveWindow(2 + 100 * t, 0, 100, 24);
        }
        const struct {
            CSkinButton* b;
            UINT id, bitmap;
            int x;
        } steps[] = {{&m_prev, kRecordAlarmPrevProfile, IDB_EVENT_PAGE_BACK, 4},
                     {&m_next, kRecordAlarmNextProfile, IDB_EVENT_PAGE_FORWARD, 170}};
        for (const auto& st : steps) {
            const CRect rc(st.x, 396, st.x + 30, 418);
            st.b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, st.id);
            st.b->SetBitmap(st.bitmap);
            st.b->MoveWindow(&rc);
        }
        // Created without WS_VISIBLE; SetProfileLabel below fills in the text and then shows it.
        m_profileLabel.Create("", WS_CHILD, CRect(42, 401, 162, 418), this, kRecordAlarmProfileLabel);
        m_profileLabel.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        SetProfileLabel();
        // The "Set" view first; a later click on the tab follows the extension flag.
        ShowSensorTab();
    }
    return TRUE;
}

// Shows the profile counted from 1, so index 0 reads as 1. Hiding the label first uncovers the
// area beneath it, so the new text is drawn on a repainted background.
void CSetupRecordAlarmPage_P6000::SetProfileLabel() {
    char text[64];
    std::snprintf(text, sizeof text, "%s : %d profile", LoadResString(IDS_SENSOR).c_str(),
                  m_nSensorProfile + 1);
    m_profileLabel.ShowWindow(SW_HIDE);
    m_profileLabel.SetText(text);
    m_profileLabel.ShowWindow(SW_SHOW);
}

void CSetupRecordAlarmPage_P6000::StepProfile(int step) {
    // Adding 4 keeps the left side of % from going negative: Prev from 0 gives (0 - 1 + 4) % 4 =
    // 3, and Next from 3 gives 8 % 4 = 0. The arrays are swapped before the redraw, which reads
    // them.
    m_nSensorProfile = (m_nSensorProfile + step + 4) % 4;
    m_arrays = RecordAlarmSensorProfileArrays(m_nSensorProfile);
    SetProfileLabel();
    if (m_nCurTab == kTabSensor)
        ShowSensorTab();
    else
        ShowTab(m_nCurTab);
}

BOOL CSetupRecordAlarmPage_P6000::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && m_pSetup && SubVariant() &&
        (id == kRecordAlarmPrevProfile || id == kRecordAlarmNextProfile)) {
        StepProfile(id == kRecordAlarmPrevProfile ? -1 : 1);
        return TRUE;
    }
    // The fourth tab borrows the audio switches, so their ids mean a sensor switch while that tab
    // is current. On the other tabs the same ids fall through to the frame.
    if (HIWORD(wParam) == BN_CLICKED && m_pSetup && TabCount() == 4) {
        if (id == IDC_RECORD_TAB_FIRST + kTabSensor) {
            // The sensor link page replaces this page once the click has returned.
            if (m_pSetup->m_bExtFlag == 1)
                PostMessage(WM_RECORD_PAGE_SUBPAGE, IDC_RECORD_TAB_FIRST + kTabSensor, 0);
            else
                ShowSensorTab();
            return TRUE;
        }
        if (m_nCurTab == kTabSensor && id >= IDC_RECORD_AUDIO_ON_FIRST &&
            id < IDC_RECORD_AUDIO_ON_FIRST + 16) {
            OnSensorSwitch(static_cast<int>(id - IDC_RECORD_AUDIO_ON_FIRST), true);
            return TRUE;
        }
        if (m_nCurTab == kTabSensor && id >= IDC_RECORD_AUDIO_OFF_FIRST &&
            id < IDC_RECORD_AUDIO_OFF_FIRST + 16) {
            OnSensorSwitch(static_cast<int>(id - IDC_RECORD_AUDIO_OFF_FIRST), false);
            return TRUE;
        }
    }
    return CSetupRecordPageP6000::OnCommand(wParam, lParam);
}

LRESULT CSetupRecordAlarmPage_P6000::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RECORD_PAGE_SUBPAGE && wParam == IDC_RECORD_TAB_FIRST + kTabSensor) {
        m_pSetup->ShowPage(SetupSwitch::SensorLink);
        return 0;  // the page may be gone now
    }
    return CSetupRecordPageP6000::WindowProc(message, wParam, lParam);
}

// Draws the fourth tab with the frame's own controls, going over all 16 rows so that nothing the
// previous tab showed stays visible.
void CSetupRecordAlarmPage_P6000::ShowSensorTab() {
    m_pSetup->ClosePopups();
    m_nCurTab = kTabSensor;
    for (int t = 0; t < 4; ++t) TabButton(t).SetState(t == kTabSensor ? 1 : 0);
    Invalidate(TRUE);
    const bool sub = SubVariant();
    SelectAllButton().ShowButton(!sub);
    UnselectAllButton().ShowButton(!sub);
    const DbRecord& db = Record();
    for (int r = 0; r < 16; ++r) {
        const bool exists = r < m_nRowCount;
        // The sub-variant's "Set" view is one switch: the current profile in use.
        const bool switches = sub ? r == 0 : exists;
        // Checks are cleared on entry, so a selection made on another tab does not spread a switch
        // on this one.
        RowCheck(r).SetCheck(BST_UNCHECKED);
        RowCheck(r).ShowWindow(exists && !sub ? SW_SHOW : SW_HIDE);
        CameraLabel(r).ShowWindow(exists && !sub ? SW_SHOW : SW_HIDE);
        Slider(r).ShowWindow(SW_HIDE);
        ValueLabel(r).ShowWindow(SW_HIDE);
        for (int k = 0; k < 3; ++k) ResolutionButton(r, k).ShowButton(false);
        AudioOn(r).ShowButton(switches);
        AudioOff(r).ShowButton(switches);
        if (!switches) continue;
        // Just the value 1 counts as on; any other stored byte shows as Off.
        const bool on =
            (sub ? db.Get(db::sensor_profile_on, m_nSensorProfile) : db.Get(db::sensor_link, 0, r)) == 1;
        AudioOn(r).EnableButton(true);
        AudioOff(r).EnableButton(true);
        AudioOn(r).SetState(on ? 1 : 0);
        AudioOff(r).SetState(on ? 0 : 1);
    }
}

void CSetupRecordAlarmPage_P6000::OnSensorSwitch(int r, bool on) {
    if (r < 0 || r >= m_nRowCount) return;
    DbRecord& db = Record();
    // The switch goes to the rows reached from the clicked row and the checked ones. In the
    // sub-variant each pass writes the same byte, that of the current profile, because t is not
    // part of its index.
    for (const int t : RecordReachedRows(r, CheckedMask(), m_nRowCount)) {
        AudioOn(t).SetState(on ? 1 : 0);
        AudioOff(t).SetState(on ? 0 : 1);
        if (SubVariant())
            db.Set(db::sensor_profile_on, m_nSensorProfile, std::uint8_t{on});
        else
            db.Set(db::sensor_link, 0, t, std::uint8_t{on});
    }
}

bool CSetupRecordAlarmPage_P6000::RegionShown() const {
    return RecordAlarmPresetFor(m_pSetup);
}

void CSetupRecordAlarmPage_P6000::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::AlarmPreset);
}
