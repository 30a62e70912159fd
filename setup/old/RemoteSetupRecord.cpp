/*
 * Runs the Recording page, which shares one window among three views: basic settings, the per-mode
 * camera rows and the priorities. ShowView hides everything and shows one view; in the group view
 * ShowMode lays out the rows of one recording mode, and ShowArea replaces them with the motion
 * grid of one camera. Edits go from OnCommand straight into the long or short record, with frame
 * rates passing through OnRateChange and its budget first. The controls are created once and then
 * moved, shown and hidden, so m_nView, m_nRecMode and m_nAreaCamera decide what a message refers
 * to. m_bLoading keeps the edits and lists from storing while they are being filled.
 */
#include "setup/old/RemoteSetupRecord.h"

#include <iterator>
#include <vector>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/old/RemoteSetupAlarm.h"
#include "setup/old/RemoteSetupSchedule.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldRecBtn = WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kOldRecCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
// Combo rectangles hold the drop-down list below the box.
constexpr int kOldRecDrop = 200;

// Row 2 gives top 177 and bottom 399: 22 for the box and 200 for the dropped list.
#define OLD_REC_BASIC(id, i) \
    { (id), CtlClass::ComboBox, {357, 113 + 32 * (i), 458, 135 + 32 * (i) + kOldRecDrop}, 0, kOldRecCombo }
#define OLD_REC_PRIORITY(i)                                                           \
    {                                                                                 \
        IDC_OLD_REC_PRIORITY_FIRST + (i), CtlClass::ComboBox,                         \
            {357, 113 + 32 * (i), 458, 135 + 32 * (i) + kOldRecDrop}, 0, kOldRecCombo \
    }

// Page buttons, SAVE & EXIT and CLOSE, view buttons, the basic view's lists, mode buttons, the extras
// under the rows, the area editor's label and buttons, and the priority lists. The rows follow in code.
constexpr DlgControl kOldRecordControls[] = {
    {IDC_OLD_REC_DISPLAY_SET, CtlClass::Button, {22, 35, 162, 65}, IDB_OLD_DISPLAY_SET, kOldRecBtn},
    {IDC_OLD_REC_SET, CtlClass::Button, {164, 35, 304, 65}, IDB_OLD_RECORDING_SET, kOldRecBtn},
    {IDC_OLD_REC_SYSTEM_SET, CtlClass::Button, {306, 35, 446, 65}, IDB_OLD_SYSTEM_SET, kOldRecBtn},
    {IDC_OLD_REC_EVENT_SET, CtlClass::Button, {448, 35, 588, 65}, IDB_OLD_EVENT_SET, kOldRecBtn},
    {IDOK, CtlClass::Button, {360, 359, 476, 383}, IDB_OLD_SAVE_EXIT, kOldRecBtn},
    {IDCANCEL, CtlClass::Button, {480, 359, 596, 383}, IDB_OLD_CLOSE, kOldRecBtn},
    {IDC_OLD_REC_VIEW_FIRST + 0, CtlClass::Button, {22, 74, 209, 96}, IDB_OLD_REC_VIEW_BASIC, kOldRecBtn},
    {IDC_OLD_REC_VIEW_FIRST + 1, CtlClass::Button, {211, 74, 398, 96}, IDB_OLD_REC_VIEW_GROUP, kOldRecBtn},
    {IDC_OLD_REC_VIEW_FIRST + 2, CtlClass::Button, {400, 74, 587, 96}, IDB_OLD_REC_VIEW_PRIORITY, kOldRecBtn},
    OLD_REC_BASIC(IDC_OLD_REC_AUDIO_FIRST + 0, 0),
    OLD_REC_BASIC(IDC_OLD_REC_AUDIO_FIRST + 1, 1),
    OLD_REC_BASIC(IDC_OLD_REC_AUDIO_FIRST + 2, 2),
    OLD_REC_BASIC(IDC_OLD_REC_AUDIO_FIRST + 3, 3),
    OLD_REC_BASIC(IDC_OLD_REC_REPEAT, 4),
    OLD_REC_BASIC(IDC_OLD_REC_WATERMARK, 5),
    OLD_REC_BASIC(IDC_OLD_REC_RESOLUTION, 6),
    {IDC_OLD_REC_MODE_FIRST + 0, CtlClass::Button, {33, 107, 168, 129}, IDB_OLD_REC_MODE_NORMAL, kOldRecBtn},
    {IDC_OLD_REC_MODE_FIRST + 1, CtlClass::Button, {170, 107, 305, 129}, IDB_OLD_REC_MODE_ALARM, kOldRecBtn},
    {IDC_OLD_REC_MODE_FIRST + 2, CtlClass::Button, {307, 107, 442, 129}, IDB_OLD_REC_MODE_MOTION, kOldRecBtn},
    {IDC_OLD_REC_MODE_FIRST + 3,
     CtlClass::Button,
     {444, 107, 579, 129},
     IDB_OLD_REC_MODE_SCHEDULE,
     kOldRecBtn},
    {IDC_OLD_REC_DURATION, CtlClass::ComboBox, {232, 701, 302, 725 + kOldRecDrop}, 0, kOldRecCombo},
    {IDC_OLD_REC_A_SET, CtlClass::Button, {464, 701, 553, 725}, IDB_OLD_REC_A_SET, kOldRecBtn},
    {IDC_OLD_REC_S_SET, CtlClass::Button, {262, 701, 351, 725}, IDB_OLD_REC_S_SET, kOldRecBtn},
    {IDC_OLD_REC_AREA_LABEL, CtlClass::Static, {61, 161, 167, 185}, IDB_OLD_REC_CH01, WS_VISIBLE},
    {IDC_OLD_REC_CLEAR_ALL, CtlClass::Button, {410, 161, 561, 183}, IDB_OLD_REC_CLEAR_ALL, kOldRecBtn},
    {IDC_OLD_REC_SELECT_ALL, CtlClass::Button, {410, 161, 561, 183}, IDB_OLD_REC_SELECT_ALL, kOldRecBtn},
    {IDC_OLD_REC_PREV_CH, CtlClass::Button, {410, 220, 561, 242}, IDB_OLD_REC_PREV_CH, kOldRecBtn},
    {IDC_OLD_REC_NEXT_CH, CtlClass::Button, {410, 250, 561, 272}, IDB_OLD_REC_NEXT_CH, kOldRecBtn},
    {IDC_OLD_REC_AREA_PREV, CtlClass::Button, {410, 302, 561, 324}, IDB_OLD_REC_AREA_PREV, kOldRecBtn},
    OLD_REC_PRIORITY(0),
    OLD_REC_PRIORITY(1),
    OLD_REC_PRIORITY(2),
    OLD_REC_PRIORITY(3),
};
#undef OLD_REC_PRIORITY
#undef OLD_REC_BASIC
// The page buttons, SAVE & EXIT and CLOSE come first in the table, as in the pointer list of
// OnInitDialog.
constexpr int kOldRecordFixed = 6;
// 33 entries in the order fixed, view, basic, mode, extras, area editor, priority. OnInitDialog
// lists its windows in the same order, and its array takes its size from this table, so a missing
// window would show up there as a null pointer.
static_assert(std::size(kOldRecordControls) == kOldRecordFixed + 3 + 7 + 4 + 3 + 6 + 4);

// The left-to-right order of the mode buttons. The mode numbers index the record's blocks, so the
// two must be translated and not mixed.
constexpr int kOldRecModeOfButton[4] = {kOldModeNormal, kOldModeAlarm, kOldModeMotion, kOldModeSchedule};

void OldRecPlace(CWnd& w, const CRect& r) {
    w.MoveWindow(r.left, r.top, r.Width(), r.Height());
}

void OldRecShow(CWnd& w, bool show) {
    w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

int OldRecordModeOfButton(int button) {
    return button >= 0 && button < 4 ? kOldRecModeOfButton[button] : -1;
}

// Inverse of OldRecordModeOfButton by search, -1 for a mode that has no button.
int OldRecordButtonOfMode(int mode) {
    for (int b = 0; b < 4; ++b)
        if (kOldRecModeOfButton[b] == mode) return b;
    return -1;
}

// Values other than the group and priority views get the basic height. ShowView places the bottom
// buttons from this number, 27 above the lower edge.
int OldRecordViewHeight(int view) {
    return view == kOldRecGroup ? 789 : view == kOldRecPriority ? 293 : 386;
}

// Motion rows need room for sensitivity and an area button, so rate and quality move left there.
// Row 2 has y = 243: in motion mode the rate box spans 245-267 from x = 154, in the other modes
// 244-266 from x = 255. Outside motion mode sens and areaSet are left unset, and ShowMode looks at
// p.motion before using them.
OldRecordRowPlace OldRecordModeRow(int mode, int row) {
    const int y = 179 + 32 * row;
    OldRecordRowPlace p;
    if (mode == kOldModeMotion) {
        p.motion = true;
        p.rate = CRect(154, y + 2, 250, y + 24);
        p.quality = CRect(255, y, 357, y + 22);
        p.sens = CRect(359, y, 461, y + 22);
        p.areaSet = CRect(465, y, 554, y + 24);
    } else {
        p.rate = CRect(255, y + 1, 351, y + 23);
        p.quality = CRect(356, y, 458, y + 22);
    }
    return p;
}

// Says which controls belong under the rows: alarm has a duration and, on the long form, a SET
// button; motion has a duration alone; schedule has its SET button; normal has nothing. The
// duration moves left in the long alarm layout to make room for the button.
OldRecordExtras OldRecordModeExtras(int mode, bool longForm) {
    OldRecordExtras e;
    if (mode == kOldModeAlarm) {
        e.duration = true;
        if (longForm) {
            e.durationRect = CRect(232, 701, 302, 725);
            e.aSet = true;
            e.aSetRect = CRect(464, 701, 553, 725);
        } else {
            e.durationRect = CRect(356, 701, 425, 723);
        }
    } else if (mode == kOldModeMotion) {
        e.duration = true;
        e.durationRect = CRect(359, 701, 459, 723);
    } else if (mode == kOldModeSchedule) {
        e.sSet = true;
        e.sSetRect = CRect(262, 701, 351, 725);
    }
    return e;
}

// The alarm picture has a variant for the short form, whose layout lacks the SET button. Normal
// mode and unknown modes share the default.
UINT OldRecordModeBackground(int mode, bool longForm) {
    switch (mode) {
        case kOldModeAlarm:
            return longForm ? IDB_OLD_REC_ALARM_BG : IDB_OLD_REC_ALARM_BG_SHORT;
        case kOldModeMotion:
            return IDB_OLD_REC_MOTION_BG;
        case kOldModeSchedule:
            return IDB_OLD_REC_SCHEDULE_BG;
        default:
            return IDB_OLD_REC_NORMAL_BG;
    }
}

// Cells are 20 square with a pitch of 26, leaving a gap of 6. Row 2, column 3 starts at x = 256, y
// = 220.
CRect OldRecordAreaCellRect(int row, int column) {
    const int x = 178 + 26 * column, y = 168 + 26 * row;
    return CRect(x, y, x + 20, y + 20);
}

CRemoteSetupRecord::CRemoteSetupRecord(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200,
                                       const DbRecord& r1280)
    : COldSetupPage(IDD_OLD_SETUP_RECORD, pMainWnd, a, r2200, r1280) {}

bool CRemoteSetupRecord::Pal() const {
    return (LongForm() ? m_db2200.Get(db2200::video_standard) : m_db1280.Get(db1280::video_standard)) != 0;
}

// Takes the resolution from the list on screen and not from the record, so the list must be filled
// before rates are handled. The list keeps its selection while the basic view is hidden.
OldFrameBudget CRemoteSetupRecord::Budget() const {
    return OldRecordFrameBudget(OldSelection(m_cbResolution), Pal());
}

// Takes the field of both record forms and reads the one in use. The element is chosen by mode
// first and camera second.
std::uint8_t CRemoteSetupRecord::ModeByte(const DbU8& longField, const DbU8& shortField, int m, int c) const {
    return LongForm() ? m_db2200.Get(longField, m, c) : m_db1280.Get(shortField, m, c);
}

// Counterpart of ModeByte. The value is cut to a byte, so callers must pass one that fits.
void CRemoteSetupRecord::SetModeByte(const DbU8& longField, const DbU8& shortField, int m, int c, int v) {
    if (LongForm())
        m_db2200.Set(longField, m, c, static_cast<std::uint8_t>(v));
    else
        m_db1280.Set(shortField, m, c, static_cast<std::uint8_t>(v));
}

BOOL CRemoteSetupRecord::OnInitDialog() {
    COldSetupPage::OnInitDialog();
    m_bLoading = true;
    // Same order as the table, entry by entry. A swap here compiles, but gives a window another
    // control's id, place and picture.
    CWnd* fixed[std::size(kOldRecordControls)] = {
        &m_btnPage[0],    &m_btnPage[1],    &m_btnPage[2],   &m_btnPage[3],  &m_btnSave,
        &m_btnClose,      &m_btnView[0],    &m_btnView[1],   &m_btnView[2],  &m_cbAudio[0],
        &m_cbAudio[1],    &m_cbAudio[2],    &m_cbAudio[3],   &m_cbRepeat,    &m_cbWatermark,
        &m_cbResolution,  &m_btnMode[0],    &m_btnMode[1],   &m_btnMode[2],  &m_btnMode[3],
        &m_cbDuration,    &m_btnASet,       &m_btnSSet,      &m_picCamera,   &m_btnClearAll,
        &m_btnSelectAll,  &m_btnPrevCh,     &m_btnNextCh,    &m_btnAreaPrev, &m_cbPriority[0],
        &m_cbPriority[1], &m_cbPriority[2], &m_cbPriority[3]};
    CreateDlgControls(this, kOldRecordControls, fixed, OldSkinControl);
    // The rows and the area cells, placed when a mode or the area editor shows them.
    std::vector<DlgControl> rows;
    // rows and wnds run in parallel: each description needs its window at the same position.
    std::vector<CWnd*> wnds;
    for (int k = 0; k < 16; ++k) {
        // The motion layout is used for creation because it alone gives places for all four
        // controls of a row. ShowMode moves them for the other modes. The styles lack WS_VISIBLE,
        // so nothing flashes up before a mode is shown.
        const OldRecordRowPlace p = OldRecordModeRow(kOldModeMotion, k);
        const UINT uk = static_cast<UINT>(k);
        rows.push_back({IDC_OLD_REC_RATE_FIRST + uk,
                        CtlClass::Edit,
                        {p.rate.left, p.rate.top, p.rate.right, p.rate.bottom},
                        0,
                        WS_BORDER});
        rows.push_back({IDC_OLD_REC_QUALITY_FIRST + uk,
                        CtlClass::ComboBox,
                        {p.quality.left, p.quality.top, p.quality.right, p.quality.bottom + kOldRecDrop},
                        0,
                        WS_VSCROLL | CBS_DROPDOWNLIST});
        rows.push_back({IDC_OLD_REC_SENS_FIRST + uk,
                        CtlClass::ComboBox,
                        {p.sens.left, p.sens.top, p.sens.right, p.sens.bottom + kOldRecDrop},
                        0,
                        WS_VSCROLL | CBS_DROPDOWNLIST});
        rows.push_back({IDC_OLD_REC_AREA_SET_FIRST + uk,
                        CtlClass::Button,
                        {p.areaSet.left, p.areaSet.top, p.areaSet.right, p.areaSet.bottom},
                        IDB_OLD_REC_ROW_SET,
                        BS_PUSHBUTTON});
        wnds.insert(wnds.end(), {&m_edRate[k], &m_cbQuality[k], &m_cbSens[k], &m_btnAreaSet[k]});
    }
    // The 48 cells are numbered row by row, so row 2, column 4 has offset 20. OnCommand divides by
    // 8 to get them back.
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 8; ++k) {
            const CRect c = OldRecordAreaCellRect(r, k);
            rows.push_back({IDC_OLD_REC_CELL_FIRST + static_cast<UINT>(8 * r + k),
                            CtlClass::Button,
                            {c.left, c.top, c.right, c.bottom},
                            0,
                            BS_AUTOCHECKBOX});
            wnds.push_back(&m_chkCell[r][k]);
        }
    CreateDlgControls(this, rows, wnds, OldSkinControl);
    for (auto& row : m_chkCell)
        for (CSkinCheckButton& b : row)
            b.SetSkin(IDB_CHECK_GREY, IDB_CHECK_GREY_DOWN, IDB_CHECK_GREY, IDB_CHECK_GREY, IDB_CHECK_GREY,
                      IDB_CHECK_GREY_MASK, 0, 0, 0);
    SetPageButtons({IDC_OLD_REC_DISPLAY_SET, IDC_OLD_REC_SET, IDC_OLD_REC_SYSTEM_SET, IDC_OLD_REC_EVENT_SET},
                   1);

    // Basic configuration: the long form lists four audio channels, the short form one audio switch.
    const bool lng = LongForm();
    const DbRecord& rec = Rec();
    for (int i = 0; i < 4; ++i) {
        if (lng) {
            OldFillCombo(m_cbAudio[i], {"Off", "On"});
            const int entry = m_db2200.Get(db2200::audio_recording, i);
            // An enabled channel is stored as its number plus one and a disabled one as 0. For i =
            // 2 a stored 3 gives 3 - 2 = 1, which is "On". Zero is handled apart, since
            // subtracting i from it would go negative.
            OldSelect(m_cbAudio[i], entry == 0 ? 0u : static_cast<unsigned>(entry - i));
        } else if (i == 0) {
            // This list starts with "On", the reverse of the long form's, so bit 0 of the flags
            // being set means index 0. OnBasicChange has to keep the two orders apart.
            OldFillCombo(m_cbAudio[0], {"On", "Off"});
            m_cbAudio[0].SetCurSel(m_db1280.Get(db1280::record_flags) & 1 ? 0 : 1);
        }
    }
    OldFillCombo(m_cbRepeat, {"On", "Off"});
    // "On" is index 0 but is stored as 1, so value and index are swapped here and again when
    // storing.
    m_cbRepeat.SetCurSel(rec.Get(lng ? db2200::repeat_recording : db1280::repeat_recording) == 1 ? 0 : 1);
    OldFillCombo(m_cbWatermark, {"On", "Off"});
    // The short form has no watermark byte of its own: it is bit 1 of record_flags, beside the
    // audio switch in bit 0.
    m_cbWatermark.SetCurSel(lng ? (m_db2200.Get(db2200::watermark) == 1 ? 0 : 1)
                                : (m_db1280.Get(db1280::record_flags) & 2 ? 0 : 1));
    if (Pal())
        OldFillCombo(m_cbResolution, {"360x288", "720x288"});
    else
        OldFillCombo(m_cbResolution, {"360x240", "720x240"});
    // One list stands for the resolution of four modes. It shows the alarm block's value, and
    // OnResolutionChange writes the same value to each block.
    OldSelect(m_cbResolution, lng ? m_db2200.Get(db2200::mode_resolution, kOldModeAlarm)
                                  : m_db1280.Get(db1280::mode_resolution, kOldModeAlarm));
    OldFillCombo(m_cbDuration, {"5", "30", "60", "90", "120", "150", "180", "210", "240"});
    for (int i = 0; i < 4; ++i) {
        OldFillCombo(m_cbPriority[i], {"Alarm", "Motion", "Schedule", "Normal", "None"});
        OldSelect(m_cbPriority[i],
                  lng ? m_db2200.Get(db2200::rec_priority, i) : m_db1280.Get(db1280::rec_priority, i));
    }
    for (int c = 0; c < 16; ++c) {
        // Rows beyond the camera count keep empty lists; ShowMode shows them disabled.
        if (c >= Cameras()) continue;
        OldFillCombo(m_cbQuality[c], {"HIGH", "MID", "LOW"});
        OldFillCombo(m_cbSens[c], {"HIGH", "MID", "LOW"});
    }
    HideViews();
    ShowView(kOldRecBasic);
    m_bLoading = false;
    return TRUE;
}

// Covers the controls of the three views but leaves the page, view and bottom buttons, which stay
// on screen throughout.
void CRemoteSetupRecord::HideViews() {
    for (CComboBox& cb : m_cbAudio) OldRecShow(cb, false);
    OldRecShow(m_cbRepeat, false);
    OldRecShow(m_cbWatermark, false);
    OldRecShow(m_cbResolution, false);
    for (CStripButton& b : m_btnMode) OldRecShow(b, false);
    HideModeControls();
    for (CComboBox& cb : m_cbPriority) OldRecShow(cb, false);
}

// Hides the old view before resizing and showing the new one, so controls of two views never stand
// together. m_nView is set early because OnCommand uses it to judge later clicks.
void CRemoteSetupRecord::ShowView(int view) {
    HideViews();
    m_nView = view;
    const int h = OldRecordViewHeight(view);
    PlaceWindow(616, h);
    m_btnSave.MoveWindow(360, h - 27, 116, 24);
    m_btnClose.MoveWindow(480, h - 27, 116, 24);
    for (int v = 0; v < 3; ++v) {
        // The button of the current view is drawn pressed and disabled, so it can't be chosen
        // again.
        m_btnView[v].SetState(v == view ? 1 : 0);
        m_btnView[v].EnableWindow(v != view);
    }
    const bool lng = LongForm();
    if (view == kOldRecBasic) {
        SetBackground(lng ? IDB_OLD_REC_BASIC_BG : IDB_OLD_REC_BASIC_BG_SHORT);
        // Long form: seven rows; short form: the one audio switch, then repeat, watermark, resolution.
        CComboBox* order[7] = {&m_cbAudio[0], &m_cbAudio[1],  &m_cbAudio[2],  &m_cbAudio[3],
                               &m_cbRepeat,   &m_cbWatermark, &m_cbResolution};
        // The short form closes the gap left by the three missing audio lists: resolution sits in
        // row 3 at y = 209, where the long form has it in row 6 at y = 305. The unused audio lists
        // stay hidden.
        CComboBox* shortOrder[4] = {&m_cbAudio[0], &m_cbRepeat, &m_cbWatermark, &m_cbResolution};
        const int n = lng ? 7 : 4;
        for (int i = 0; i < n; ++i) {
            CComboBox& cb = lng ? *order[i] : *shortOrder[i];
            OldRecPlace(cb, CRect(357, 113 + 32 * i, 458, 135 + 32 * i));
            OldRecShow(cb, true);
        }
    } else if (view == kOldRecGroup) {
        for (CStripButton& b : m_btnMode) OldRecShow(b, true);
        // The group view opens in normal mode each time, whichever mode was shown before. ShowMode
        // also sets the background.
        ShowMode(kOldModeNormal);
    } else {
        SetBackground(IDB_OLD_REC_PRIORITY_BG);
        for (CComboBox& cb : m_cbPriority) OldRecShow(cb, true);
    }
    Invalidate(TRUE);
}

// Clears away both the mode rows and the area editor, since each replaces the other in the same
// space.
void CRemoteSetupRecord::HideModeControls() {
    for (int k = 0; k < 16; ++k) {
        OldRecShow(m_edRate[k], false);
        OldRecShow(m_cbQuality[k], false);
        OldRecShow(m_cbSens[k], false);
        OldRecShow(m_btnAreaSet[k], false);
    }
    OldRecShow(m_picCamera, false);
    OldRecShow(m_cbDuration, false);
    OldRecShow(m_btnASet, false);
    OldRecShow(m_btnSSet, false);
    for (auto& row : m_chkCell)
        for (CSkinCheckButton& b : row) {
            // This resets the boxes alone and not the record. ShowArea sets them again from the
            // stored bits.
            b.SetCheck(BST_UNCHECKED);
            OldRecShow(b, false);
        }
    for (CStripButton* b : {&m_btnClearAll, &m_btnSelectAll, &m_btnPrevCh, &m_btnNextCh, &m_btnAreaPrev})
        OldRecShow(*b, false);
}

// Works in two passes: first the rows are placed and filled with notifications suppressed, then
// the rates are entered as text with them active. The extras under the rows come last.
void CRemoteSetupRecord::ShowMode(int mode) {
    HideModeControls();
    m_nRecMode = mode;
    const int own = OldRecordButtonOfMode(mode);
    for (int b = 0; b < 4; ++b) {
        m_btnMode[b].SetState(b == own ? 1 : 0);
        m_btnMode[b].EnableWindow(b != own);
    }
    const bool lng = LongForm();
    SetBackground(OldRecordModeBackground(mode, lng));
    const int cams = Cameras();
    // The earlier state is kept and restored, so a call made during loading wouldn't end the
    // loading early.
    const bool wasLoading = m_bLoading;
    m_bLoading = true;
    for (int k = 0; k < 16; ++k) {
        const OldRecordRowPlace p = OldRecordModeRow(mode, k);
        OldRecPlace(m_edRate[k], p.rate);
        OldRecPlace(m_cbQuality[k], p.quality);
        OldRecShow(m_edRate[k], true);
        OldRecShow(m_cbQuality[k], true);
        if (p.motion) {
            OldRecPlace(m_cbSens[k], p.sens);
            OldRecPlace(m_btnAreaSet[k], p.areaSet);
            OldRecShow(m_cbSens[k], true);
            OldRecShow(m_btnAreaSet[k], true);
        }
        // Rows without a camera are drawn but disabled, and the loop leaves them before reading
        // the record.
        const bool on = k < cams;
        m_edRate[k].EnableWindow(on);
        m_cbQuality[k].EnableWindow(on);
        m_cbSens[k].EnableWindow(on);
        m_btnAreaSet[k].EnableButton(on);
        if (!on) continue;
        // All rates must be in m_nRate before the first text is set, because OnRateChange hands
        // the rates of all cameras to the rule. Otherwise it would work with those of the previous
        // mode.
        m_nRate[k] = ModeByte(db2200::mode_fps, db1280::mode_fps, mode, k);
        OldSelect(m_cbQuality[k], ModeByte(db2200::mode_quality, db1280::mode_quality, mode, k));
        if (p.motion)
            OldSelect(m_cbSens[k], lng ? m_db2200.Get(db2200::motion_sensitivity, k)
                                       : m_db1280.Get(db1280::motion_sensitivity, k));
    }
    // Must come before the texts are set: with the flag still on, OnCommand would ignore their
    // EN_CHANGE and the rates would skip the rule.
    m_bLoading = wasLoading;
    // Each rate goes in as text and through the rule, camera 1 first, so received rates past the
    // budget are cut as they are shown.
    for (int k = 0; k < cams; ++k) {
        CString t;
        t.Format("%d", m_nRate[k]);
        m_edRate[k].SetWindowText(t);
    }
    const OldRecordExtras e = OldRecordModeExtras(mode, lng);
    if (e.duration) {
        OldRecPlace(m_cbDuration, e.durationRect);
        // Alarm and motion share this one list but have separate stored indices, so it is selected
        // anew at each change of mode.
        OldSelect(m_cbDuration, mode == kOldModeAlarm
                                    ? Rec().Get(lng ? db2200::post_alarm_index : db1280::post_alarm_index)
                                    : Rec().Get(lng ? db2200::post_motion_index : db1280::post_motion_index));
        OldRecShow(m_cbDuration, true);
    }
    if (e.aSet) {
        OldRecPlace(m_btnASet, e.aSetRect);
        OldRecShow(m_btnASet, true);
    }
    if (e.sSet) {
        OldRecPlace(m_btnSSet, e.sSetRect);
        OldRecShow(m_btnSSet, true);
    }
    Invalidate(TRUE);
}

// Expects a camera below the camera count. m_nRecMode stays at motion, so leaving the editor with
// its PREV button returns to the motion rows.
void CRemoteSetupRecord::ShowArea(int camera) {
    HideModeControls();
    m_nAreaCamera = camera;
    SetBackground(IDB_OLD_REC_AREA_BG);
    const DbU8& f = LongForm() ? db2200::motion_area : db1280::motion_area;
    for (int r = 0; r < 6; ++r) {
        // One byte holds one row of eight cells, with bit k for column k: 0x05 checks columns 0
        // and 2.
        const std::uint8_t bits = Rec().Get(f, camera, r);
        for (int k = 0; k < 8; ++k) {
            m_chkCell[r][k].SetCheck((bits >> k) & 1 ? BST_CHECKED : BST_UNCHECKED);
            OldRecShow(m_chkCell[r][k], true);
        }
    }
    // Relies on the camera label bitmaps having consecutive resource ids from the first camera on.
    m_picCamera.SetBitmap(IDB_OLD_REC_CH01 + static_cast<UINT>(camera));
    m_picCamera.MoveWindow(61, 161, 106, 24);
    OldRecShow(m_picCamera, true);
    for (CStripButton* b : {&m_btnPrevCh, &m_btnNextCh, &m_btnAreaPrev}) OldRecShow(*b, true);
    ShowAreaAllButton();
    Invalidate(TRUE);
}

// The two buttons share one rectangle, so exactly one may be visible: Clear All when each cell is
// checked, Select All as soon as one is not. Called after each change of the grid to keep that
// true.
void CRemoteSetupRecord::ShowAreaAllButton() {
    bool all = true;
    for (auto& row : m_chkCell)
        for (CSkinCheckButton& b : row) all = all && b.GetCheck() == BST_CHECKED;
    OldRecShow(m_btnClearAll, all);
    OldRecShow(m_btnSelectAll, !all);
}

// Sends the typed rate of camera c through OldRateRule together with the other cameras' rates and
// stores the result. rewrite tells whether the box should then show the accepted number: no while
// typing, yes when the focus leaves.
void CRemoteSetupRecord::OnRateChange(int c, bool rewrite) {
    CString t;
    m_edRate[c].GetWindowText(t);
    const int typed = OldRateFromText(t.c_str());
    const OldFrameBudget budget = Budget();
    // The rule gets a copy, limited to the cameras that exist, with camera c still at its old rate
    // and the new one passed separately.
    int rates[16] = {};
    for (int i = 0; i < Cameras(); ++i) rates[i] = m_nRate[i];
    const int v =
        OldRateRule(std::span<const int>(rates, static_cast<std::size_t>(Cameras())), c, typed, budget);
    // Without a resolution there is no budget: the stored rate stays until one is chosen.
    if (budget.total > 0) {
        m_nRate[c] = v;
        SetModeByte(db2200::mode_fps, db1280::mode_fps, m_nRecMode, c, v & 0xFF);
    }
    // Replacing the text during typing would disturb the input, so it waits for the loss of focus.
    // With no budget the old rate comes back here.
    if (rewrite) {
        CString shown;
        shown.Format("%d", m_nRate[c]);
        // The new text raises EN_CHANGE and enters this method again, but with rewrite false, so
        // it can't loop. Text that already matches is left alone.
        if (shown != t) m_edRate[c].SetWindowText(shown);
    }
}

// A new resolution changes the frame budget, so the rates of all modes are replaced by defaults
// for it, and the resolution is then written to each mode.
void CRemoteSetupRecord::OnResolutionChange(int r) {
    const bool lng = LongForm();
    const int stored = lng ? m_db2200.Get(db2200::mode_resolution, kOldModeAlarm)
                           : m_db1280.Get(db1280::mode_resolution, kOldModeAlarm);
    // Choosing the resolution that is already stored keeps the rates the user has set.
    if (r != stored) {
        const OldRefill f = OldResolutionRefill(m_nModelKind, Pal(), r);
        for (int m = 0; m < 4; ++m)
            for (int c = 0; c < Cameras(); ++c) {
                // Alarm and motion blocks get a rate per camera from eventRates. The other blocks
                // get the one plainRate, unless allBlocks extends the event rates to them.
                const bool event = m == kOldModeAlarm || m == kOldModeMotion || f.allBlocks;
                // The record alone is changed, not m_nRate. That is enough because the resolution
                // list belongs to the basic view, and ShowMode reads the rates again when the
                // group view opens.
                SetModeByte(db2200::mode_fps, db1280::mode_fps, m, c, event ? f.eventRates[c] : f.plainRate);
            }
    }
    for (int m = 0; m < 4; ++m) {
        if (lng)
            m_db2200.Set(db2200::mode_resolution, m, static_cast<std::uint8_t>(r));
        else
            m_db1280.Set(db1280::mode_resolution, m, static_cast<std::uint8_t>(r));
    }
}

// Stores one of the basic lists, undoing the index conversions made in OnInitDialog. A list
// without a selection changes nothing.
void CRemoteSetupRecord::OnBasicChange(UINT id) {
    const bool lng = LongForm();
    if (id >= IDC_OLD_REC_AUDIO_FIRST && id < IDC_OLD_REC_AUDIO_FIRST + 4) {
        const int i = static_cast<int>(id - IDC_OLD_REC_AUDIO_FIRST), v = OldSelection(m_cbAudio[i]);
        if (v < 0) return;
        if (lng) {
            // Reverse of the loading: "On" for channel index 2 stores 3, "Off" stores 0.
            m_db2200.Set(db2200::audio_recording, i, static_cast<std::uint8_t>(v == 1 ? i + 1 : 0));
        } else if (i == 0) {
            // The byte also carries the watermark bit, so bit 0 alone is changed. Flags of 2
            // become 3 for "On" (index 0) and 2 again for "Off".
            const std::uint8_t f = m_db1280.Get(db1280::record_flags);
            m_db1280.Set(db1280::record_flags, static_cast<std::uint8_t>(v == 0 ? (f | 1) : (f & ~1)));
        }
        return;
    }
    if (id == IDC_OLD_REC_REPEAT) {
        if (const int v = OldSelection(m_cbRepeat); v >= 0) {
            if (lng)
                m_db2200.Set(db2200::repeat_recording, static_cast<std::uint8_t>(v == 0 ? 1 : 0));
            else
                m_db1280.Set(db1280::repeat_recording, static_cast<std::uint8_t>(v == 0 ? 1 : 0));
        }
        return;
    }
    if (id == IDC_OLD_REC_WATERMARK) {
        if (const int v = OldSelection(m_cbWatermark); v >= 0) {
            if (lng) {
                m_db2200.Set(db2200::watermark, static_cast<std::uint8_t>(v == 0 ? 1 : 0));
            } else {
                // Bit 1 alone is changed, to keep the audio bit: flags of 3 become 1 when the
                // watermark is switched off.
                const std::uint8_t f = m_db1280.Get(db1280::record_flags);
                m_db1280.Set(db1280::record_flags, static_cast<std::uint8_t>(v == 0 ? (f | 2) : (f & ~2)));
            }
        }
        return;
    }
    if (id == IDC_OLD_REC_RESOLUTION) {
        if (const int v = OldSelection(m_cbResolution); v >= 0) OnResolutionChange(v);
    }
}

// Decodes control ids by range into camera, row or channel and stores the change at once. The
// state members matter as much as the id, since hidden controls keep their ids and one control can
// serve several modes.
BOOL CRemoteSetupRecord::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    const int cams = Cameras();
    const bool lng = LongForm();
    if (code == EN_CHANGE && id >= IDC_OLD_REC_RATE_FIRST && id < IDC_OLD_REC_RATE_FIRST + 16) {
        const int c = static_cast<int>(id - IDC_OLD_REC_RATE_FIRST);
        // While typing, the rate is checked and stored, but the text in the box is left as it is.
        if (!m_bLoading && c < cams) OnRateChange(c, false);
        return TRUE;
    }
    if (code == EN_KILLFOCUS && id >= IDC_OLD_REC_RATE_FIRST && id < IDC_OLD_REC_RATE_FIRST + 16) {
        const int c = static_cast<int>(id - IDC_OLD_REC_RATE_FIRST);
        // On leaving the box the accepted rate replaces the typed text.
        if (!m_bLoading && c < cams) OnRateChange(c, true);
        return TRUE;
    }
    if (code == CBN_SELCHANGE) {
        if (m_bLoading) return TRUE;
        if ((id >= IDC_OLD_REC_AUDIO_FIRST && id < IDC_OLD_REC_AUDIO_FIRST + 4) || id == IDC_OLD_REC_REPEAT ||
            id == IDC_OLD_REC_WATERMARK || id == IDC_OLD_REC_RESOLUTION) {
            OnBasicChange(id);
            return TRUE;
        }
        if (id >= IDC_OLD_REC_QUALITY_FIRST && id < IDC_OLD_REC_QUALITY_FIRST + 16) {
            const int c = static_cast<int>(id - IDC_OLD_REC_QUALITY_FIRST);
            // Quality is kept per mode, so the value goes to the block of the mode now on screen.
            if (const int v = OldSelection(m_cbQuality[c]); v >= 0 && c < cams)
                SetModeByte(db2200::mode_quality, db1280::mode_quality, m_nRecMode, c, v);
            return TRUE;
        }
        if (id >= IDC_OLD_REC_SENS_FIRST && id < IDC_OLD_REC_SENS_FIRST + 16) {
            const int c = static_cast<int>(id - IDC_OLD_REC_SENS_FIRST);
            // Sensitivity is kept per camera and not per mode, so m_nRecMode plays no part here.
            if (const int v = OldSelection(m_cbSens[c]); v >= 0 && c < cams) {
                if (lng)
                    m_db2200.Set(db2200::motion_sensitivity, c, static_cast<std::uint8_t>(v));
                else
                    m_db1280.Set(db1280::motion_sensitivity, c, static_cast<std::uint8_t>(v));
            }
            return TRUE;
        }
        if (id == IDC_OLD_REC_DURATION) {
            if (const int v = OldSelection(m_cbDuration); v >= 0) {
                // The shared duration list is stored under the mode shown. Anything but alarm
                // counts as motion, which fits because OldRecordModeExtras shows the list in these
                // two modes alone.
                const DbU8& f = m_nRecMode == kOldModeAlarm
                                    ? (lng ? db2200::post_alarm_index : db1280::post_alarm_index)
                                    : (lng ? db2200::post_motion_index : db1280::post_motion_index);
                Rec().Set(f, static_cast<std::uint8_t>(v));
            }
            return TRUE;
        }
        if (id >= IDC_OLD_REC_PRIORITY_FIRST && id < IDC_OLD_REC_PRIORITY_FIRST + 4) {
            const int i = static_cast<int>(id - IDC_OLD_REC_PRIORITY_FIRST);
            if (const int v = OldSelection(m_cbPriority[i]); v >= 0)
                Rec().Set(lng ? db2200::rec_priority : db1280::rec_priority, i,
                          static_cast<std::uint32_t>(v));
            return TRUE;
        }
    }
    if (code == BN_CLICKED) {
        if (id >= IDC_OLD_REC_VIEW_FIRST && id < IDC_OLD_REC_VIEW_FIRST + 3) {
            const int v = static_cast<int>(id - IDC_OLD_REC_VIEW_FIRST);
            if (v != m_nView) ShowView(v);
            return TRUE;
        }
        if (id >= IDC_OLD_REC_MODE_FIRST && id < IDC_OLD_REC_MODE_FIRST + 4) {
            const int mode = OldRecordModeOfButton(static_cast<int>(id - IDC_OLD_REC_MODE_FIRST));
            // The current mode's button is disabled, which rules out a needless reload. ShowArea
            // leaves the mode buttons as they are, so another mode can be chosen straight from the
            // area editor.
            if (m_nView == kOldRecGroup && m_btnMode[id - IDC_OLD_REC_MODE_FIRST].IsWindowEnabled())
                ShowMode(mode);
            return TRUE;
        }
        if (id >= IDC_OLD_REC_AREA_SET_FIRST && id < IDC_OLD_REC_AREA_SET_FIRST + 16) {
            const int c = static_cast<int>(id - IDC_OLD_REC_AREA_SET_FIRST);
            if (c < cams && m_nRecMode == kOldModeMotion) ShowArea(c);
            return TRUE;
        }
        // Offset 20 is row 2, column 4. m_nAreaCamera must name a camera, as it is the record
        // element to be written.
        if (id >= IDC_OLD_REC_CELL_FIRST && id < IDC_OLD_REC_CELL_FIRST + 48 && m_nAreaCamera >= 0) {
            const int r = static_cast<int>(id - IDC_OLD_REC_CELL_FIRST) / 8,
                      k = static_cast<int>(id - IDC_OLD_REC_CELL_FIRST) % 8;
            const DbU8& f = lng ? db2200::motion_area : db1280::motion_area;
            const std::uint8_t bits = Rec().Get(f, m_nAreaCamera, r),
                               bit = static_cast<std::uint8_t>(1u << k);
            // An auto check box has already flipped when BN_CLICKED arrives, so GetCheck gives the
            // new state. With bits 0x05, checking column 1 gives 0x07; unchecking column 0 then
            // gives 0x06.
            Rec().Set(f, m_nAreaCamera, r,
                      static_cast<std::uint8_t>(m_chkCell[r][k].GetCheck() == BST_CHECKED ? (bits | bit)
                                                                                          : (bits & ~bit)));
            ShowAreaAllButton();
            return TRUE;
        }
        if ((id == IDC_OLD_REC_SELECT_ALL || id == IDC_OLD_REC_CLEAR_ALL) && m_nAreaCamera >= 0) {
            const bool select = id == IDC_OLD_REC_SELECT_ALL;
            const DbU8& f = lng ? db2200::motion_area : db1280::motion_area;
            for (int r = 0; r < 6; ++r) {
                // A row is exactly eight cells, so 0xFF or 0 covers it whole. Record and boxes are
                // set together, because no click message follows for the single cells.
                Rec().Set(f, m_nAreaCamera, r, static_cast<std::uint8_t>(select ? 0xFF : 0));
                for (CSkinCheckButton& b : m_chkCell[r]) b.SetCheck(select ? BST_CHECKED : BST_UNCHECKED);
            }
            ShowAreaAllButton();
            return TRUE;
        }
        if ((id == IDC_OLD_REC_PREV_CH || id == IDC_OLD_REC_NEXT_CH) && m_nAreaCamera >= 0) {
            int c = m_nAreaCamera + (id == IDC_OLD_REC_NEXT_CH ? 1 : -1);
            // The ends don't wrap: with 8 cameras, next from index 7 gives 8 and is cut back to 7,
            // and previous from 0 stays at 0.
            c = c < 0 ? 0 : c >= cams ? cams - 1 : c;
            ShowArea(c);
            return TRUE;
        }
        if (id == IDC_OLD_REC_AREA_PREV && m_nAreaCamera >= 0) {
            ShowMode(kOldModeMotion);
            return TRUE;
        }
        if (id == IDC_OLD_REC_A_SET) {
            // The same condition under which OldRecordModeExtras shows the button, so the alarm
            // dialog opens for the long form alone.
            if (m_nRecMode == kOldModeAlarm && lng) {
                CRemoteSetupAlarm d(this, m_nModelKind, m_nDBVersion, m_db2200, m_db1280);
                RunSubDialog(d);
            }
            return TRUE;
        }
        if (id == IDC_OLD_REC_S_SET) {
            if (m_nRecMode == kOldModeSchedule) {
                CRemoteSetupSchedule d(this, m_nModelKind, m_db2200, m_db1280);
                RunSubDialog(d);
            }
            return TRUE;
        }
    }
    // Clicks whose id matched but whose condition failed, such as a cell click with no area
    // camera, also end up here.
    return COldSetupPage::OnCommand(wParam, lParam);
}
