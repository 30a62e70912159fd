/*
 * Shows whether each camera is in use and lets the user change it through a two-entry list popup.
 * A click on a value cell goes through OnCommand to OpenPicker, which opens the popup with the row
 * as its item number; the choice comes back in OnListPopupResult. That stores cam_enable for the
 * rows the ticks select and, for a camera taken out of use, clears the recording arrays of the
 * recorder's family.
 */
#include "setup/display_system/SetupCameraStatusPage.h"

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/display_system/SetupOnOffRowsPage.h"

namespace {

// Zero profiles means the array is indexed by camera alone. This table also serves any family
// CameraStatusZeroing does not list.
constexpr CameraStatusZero kCameraStatusZeroK7000[] = {
    {&db::normal_fps, 0},        {&db::normal_audio, 0},   {&db::alarm_fps, 0},
    {&db::alarm_audio, 0},       {&db::motion_fps, 0},     {&db::motion_audio, 0},
    {&db::schedule_fps, 0},      {&db::schedule_audio, 0}, {&db::audio_event_fps, 0},
    {&db::audio_event_audio, 0}, {&db::duration_video, 0}, {&db::duration_audio, 0},
};
// Normal rates live per record profile.
constexpr CameraStatusZero kCameraStatusZeroProfiles[] = {
    {&db::record_profile_fps, 4}, {&db::record_profile_audio, 4}, {&db::alarm_fps, 0},
    {&db::alarm_audio, 0},        {&db::motion_fps, 0},           {&db::motion_audio, 0},
    {&db::schedule_fps, 0},       {&db::schedule_audio, 0},       {&db::audio_event_fps, 0},
    {&db::audio_event_audio, 0},  {&db::duration_video, 0},       {&db::duration_audio, 0},
};
// Alarm rates live per sensor profile.
constexpr CameraStatusZero kCameraStatusZeroP6000[] = {
    {&db::normal_fps, 0},           {&db::normal_audio, 0},   {&db::sensor_profile_fps, 4},
    {&db::sensor_profile_audio, 4}, {&db::motion_fps, 0},     {&db::motion_audio, 0},
    {&db::schedule_fps, 0},         {&db::schedule_audio, 0}, {&db::audio_event_fps, 0},
    {&db::audio_event_audio, 0},    {&db::duration_video, 0}, {&db::duration_audio, 0},
};

}  // namespace

// The span points at constant tables with static lifetime, so callers may keep it and have nothing
// to free.
std::span<const CameraStatusZero> CameraStatusZeroing(int family) {
    switch (family) {
        case MF_VX3020N:
        case MF_TW7000:
            return kCameraStatusZeroProfiles;
        case MF_P6000:
            return kCameraStatusZeroP6000;
        default:
            return kCameraStatusZeroK7000;
    }
}

// Clears one camera in each array of the family's table. A camera outside 0..15 is ignored, which
// keeps the index inside the 16 camera slots.
void ApplyCameraStatusZeroing(DbRecord& db, int family, int camera) {
    if (camera < 0 || camera >= 16) return;
    for (const CameraStatusZero& z : CameraStatusZeroing(family)) {
        // A plain array takes one write at [camera]. A grid takes one per profile: with 4 profiles
        // and camera 2, the entries [0][2], [1][2], [2][2] and [3][2] become 0.
        if (z.profiles == 0)
            db.Set(*z.field, camera, 0);
        else
            for (int p = 0; p < z.profiles; ++p) db.Set(*z.field, p, camera, 0);
    }
}

CSetupCameraStatusPage::CSetupCameraStatusPage() : CSetupPage(IDD_SETUP_CAMERA_STATUS) {}

BOOL CSetupCameraStatusPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    LoadPageBackground(m_bmpBack, m_rcBack);
    // The index serves three uses at once: the order in the popup, the choice returned and the
    // value stored in cam_enable. The order of the two texts must therefore stay 0 = disconnected,
    // 1 = connected.
    m_strState[0] = LoadResString(IDS_DISCONNECTED);
    m_strState[1] = LoadResString(IDS_CONNECTED);
    SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
    SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    m_channelRows.Create(this, SetupPageChannelCount(Setup()->m_facts), kOnOffPageCheck, kOnOffPageLabel);
    for (int i = 0; i < m_channelRows.Channels(); ++i) {
        CSetupCell& v = m_value[static_cast<std::size_t>(i)];
        const CRect rc = SetupRowControlRect(kCameraStatusValue, i);
        v.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this,
                 kCameraStatusValue.firstId + static_cast<UINT>(i));
        v.SetBitmap(0, IDB_VALUE_LABEL);
        v.SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        v.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        // Any nonzero stored value shows as connected; showing it does not rewrite the record.
        v.SetText(m_strState[Record().Get(db::cam_enable, i) ? 1 : 0].c_str());
    }
    return TRUE;
}

void CSetupCameraStatusPage::OpenPicker(int row) {
    if (row < 0 || row >= m_channelRows.Channels()) return;
    CSetupCell& cell = m_value[static_cast<std::size_t>(row)];
    ListPopupRequest req;
    req.texts = {m_strState[0], m_strState[1]};
    RECT rc;
    // The popup is anchored in screen coordinates, which GetWindowRect returns.
    cell.GetWindowRect(&rc);
    req.rcAnchor = rc;
    const CPoint pt = cell.PressPoint();
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = 180;
    // The row travels as the popup's item number and returns as nRow in OnListPopupResult.
    Setup()->OpenListPopup(this, row, req, FALSE);
}

void CSetupCameraStatusPage::OnListPopupResult(int nRow, int nChoice) {
    // Both numbers index arrays below, so a choice other than 0 or 1 or a row without controls
    // changes nothing.
    if (nChoice < 0 || nChoice > 1 || nRow < 0 || nRow >= m_channelRows.Channels()) return;
    for (int i : m_channelRows.Targets(nRow)) {
        m_value[static_cast<std::size_t>(i)].SetText(m_strState[nChoice].c_str());
        Record().Set(db::cam_enable, i, static_cast<std::uint8_t>(nChoice));
        // Runs for each row reached, even one that was already disconnected.
        if (nChoice == 0) ApplyCameraStatusZeroing(Record(), Setup()->m_nFamily, i);
    }
}

BOOL CSetupCameraStatusPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A click on a static control carries notification code 0, the same value as BN_CLICKED, so
    // the id range is what tells a cell from a button.
    if (id >= IDC_SETUP_CAMSTATUS_VALUE && id < IDC_SETUP_CAMSTATUS_VALUE + 16 && code == 0) {
        OpenPicker(static_cast<int>(id - IDC_SETUP_CAMSTATUS_VALUE));
        return TRUE;
    }
    if (code == BN_CLICKED && (id == IDC_SETUP_SELECT_ALL || id == IDC_SETUP_UNSELECT_ALL)) {
        m_channelRows.SetAll(id == IDC_SETUP_SELECT_ALL);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
