/*
 * Edits how the spot output runs: its mode, the dwell time of a camera or camera group, and an
 * on/off flag per camera. OnInitDialog creates the controls of three tabs once, hidden, and the
 * ShowModeTab, ShowDurationTab and ShowEventTab methods then move, show and hide them. The stored
 * spot_mode steers the page: it decides whether the second tab is Duration or On/Off, and whether
 * cameras stand alone or follow the first of their group of 4 or 8. Clicks come in through
 * OnCommand and slider moves through WindowProc, and changes go straight into the record.
 */
#include "setup/display_system/SetupSpotSettingPage.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

constexpr COLORREF kSpotCaptionInk = 0x785A5A;  // RGB(90, 90, 120)
constexpr COLORREF kSpotValueInk = 0x783C3C;    // RGB(60, 60, 120)

// Turns a position and size into the corner form CRect takes: (6, 30, 15, 15) becomes left 6, top
// 30, right 21, bottom 45.
CRect SpotRect(int x, int y, int w, int h) {
    return CRect(x, y, x + w, y + h);
}

void SpotMove(CWnd& w, const CRect& rc, bool show) {
    w.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Latches one button of the pair and releases the other, so the two cannot both look chosen.
void SpotOnOff(CSkinTextButton& on, CSkinTextButton& off, bool isOn) {
    on.SetState(isOn ? 1 : 0);
    off.SetState(isOn ? 0 : 1);
    on.Invalidate();
    off.Invalidate();
}

// Creates the button without WS_VISIBLE, so it stays hidden until a tab shows it. The closing
// MoveWindow makes rc hold, whatever the bitmap and caption calls did to the size.
void SpotCreateOption(CSkinTextButton& b, CWnd* parent, UINT id, bool on, const CRect& rc) {
    b.Create("", WS_CHILD | BS_PUSHBUTTON, rc, parent, id);
    b.SetBitmap(on ? IDB_LOCALSETUP_ON : IDB_LOCALSETUP_OFF);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(38, LoadResString(on ? IDS_ON : IDS_OFF), FALSE);
    b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

// The 10 by 10 rectangle is a placeholder; SpotMove gives the label its place when a tab shows it.
// A bitmap id of 0 leaves the label without a background picture.
void SpotCreateLabel(CSkinLabel& l, CWnd* parent, UINT id, UINT bitmap, COLORREF ink) {
    l.Create("", WS_CHILD, CRect(0, 0, 10, 10), parent, id);
    if (bitmap) l.SetBitmap(0, bitmap);
    l.SetStyle(ink, ink, ink, FALSE, TRUE, 9, "Arial Bold");
}

}  // namespace

// Returns the first camera of the group that the camera belongs to, by rounding down with integer
// division. Camera 6 gives 4 in mode 1, and camera 13 gives 8 in mode 2. In mode 0 a camera leads
// itself; other modes have no groups and return -1, which matches no camera.
int SpotGroupLeader(int mode, int camera) {
    switch (mode) {
        case 0:
            return camera;
        case 1:
            return camera / 4 * 4;
        case 2:
            return camera / 8 * 8;
        default:
            return -1;
    }
}

// Overwrites the members' dwell with their leader's, so in mode 1 cameras 5, 6 and 7 take the
// value of camera 4 and lose their own. It covers 16 cameras whatever the recorder's channel
// count. Leaders are not written, so the order of the loop does not matter.
void ApplySpotGrouping(DbRecord& db, int mode) {
    if (mode != 1 && mode != 2) return;
    for (int c = 0; c < 16; ++c) {
        const int leader = SpotGroupLeader(mode, c);
        if (leader != c) db.Set(db::spot_dwell, c, db.Get(db::spot_dwell, leader));
    }
}

// Lists the cameras that a slider move changes, in ascending order and without duplicates. In mode
// 1 with 16 cameras, moving camera 4 unticked gives 4 to 7; if 4 to 11 are ticked, it gives 4 to
// 11. The list is empty outside modes 0 to 2.
std::vector<int> SpotDwellTargets(int mode, int moved, unsigned ticked, int n) {
    std::vector<int> out;
    if (mode < 0 || mode > 2 || moved < 0 || moved >= 16) return out;
    // The range check above keeps this shift within the mask. Ticks count only if the moved camera
    // is ticked too; otherwise just its own group follows.
    const bool movedTicked = (ticked >> moved) & 1u;
    for (int c = 0; c < std::min(n, 16); ++c)
        if (SpotGroupLeader(mode, c) == moved || (movedTicked && ((ticked >> c) & 1u))) out.push_back(c);
    return out;
}

CString SpotDwellText(int seconds) {
    CString s;
    s.Format("%d %s", seconds, LoadResString(IDS_SECOND_MARK).c_str());
    return s;
}

// Background 0 means there is no dwell to set: modes above 2, mode 1 with 4 cameras or fewer, mode
// 2 with 8 or fewer. The other values double as indexes into m_bmpBacks.
SpotDurationLayout ComputeSpotDurationLayout(int mode, int n) {
    SpotDurationLayout l;
    if (mode == 0)
        l.background = 1;
    else if (mode == 1 && n > 4)
        l.background = 2;
    else if (mode == 2 && n > 8)
        l.background = 3;
    if (l.background == 0) return l;
    // Group rows stand in the middle of their group's frame.
    const int top = mode == 0 ? 0 : mode == 1 ? 35 : 81;
    for (int c = 0; c < std::min(n, 16); ++c) {
        // Only leaders get a row; in mode 0 that is every camera.
        if (SpotGroupLeader(mode, c) != c) continue;
        SpotDurationLayout::Row& r = l.rows[static_cast<std::size_t>(c)];
        r.shown = true;
        const int y = 23 * c + top;
        r.check = SpotRect(6, 30 + y, 15, 15);
        r.slider = SpotRect(103, 33 + y - (mode == 0 ? 0 : 1), 190, 9);
        r.text = SpotRect(315, 31 + y - (mode == 0 ? 0 : 1), 72, 14);
        // The id has to name the label that GroupText picks for the same mode and camera: leader 8
        // in mode 1 gets IDC_SPOT_QUAD_TEXT + 2.
        r.textId = mode == 0   ? IDC_SPOT_DWELL_TEXT + static_cast<UINT>(c)
                   : mode == 1 ? IDC_SPOT_QUAD_TEXT + static_cast<UINT>(c / 4)
                               : IDC_SPOT_NINE_TEXT + static_cast<UINT>(c / 8);
    }
    return l;
}

// Places the mode rows 23 apart from y 29. Modes 2 and 3 stay visible but disabled when the
// recorder has too few cameras for them: up to 4 for mode 2, up to 8 for mode 3.
SpotModeLayout ComputeSpotModeLayout(int family, int n) {
    SpotModeLayout l;
    for (int j = 0; j < kSpotModes; ++j) {
        l.shown[static_cast<std::size_t>(j)] = true;
        l.y[static_cast<std::size_t>(j)] = 29 + 23 * j;
        l.enabled[static_cast<std::size_t>(j)] = true;
    }
    if (n <= 4) l.enabled[2] = false;
    if (n <= 8) l.enabled[3] = false;
    // This family lacks modes 4 and 6, so mode 5 moves up into the gap, from y 144 to 121. Its
    // index, and so its stored value, stays 5.
    if (family == MF_P6000) {
        l.shown[4] = l.shown[6] = false;
        l.y[5] = 29 + 23 * 4;
    }
    return l;
}

CSetupSpotSettingPage::CSetupSpotSettingPage() : CSetupPage(IDD_SETUP_SPOT_SETTING) {}

BOOL CSetupSpotSettingPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const CRemoteSetupDlg* s = Setup();
    m_nFamily = s->m_nFamily;
    // With no recorder index the page assumes 16 cameras instead of asking m_facts.
    m_nChannels = s->m_nDvrIndex >= 0 ? SetupPageChannelCount(s->m_facts) : 16;
    m_nBack = 0;
    // The order matters: SetBackground takes these indexes, and ComputeSpotDurationLayout returns
    // 1 for single rows, 2 for groups of 4 and 3 for groups of 8.
    const UINT backs[4] = {m_nFamily == MF_P6000 ? IDB_SPOT_MODE5_BG : IDB_SPOT_MODE_BG,
                           IDB_SETUP_ROWS_PAGE_BG, IDB_RECORD_GROUPS4_BG, IDB_RECORD_GROUPS8_BG};
    for (int i = 0; i < 4; ++i) m_bmpBacks[static_cast<std::size_t>(i)].LoadBitmap(backs[i]);

    // The 0 marks the third tab, whose caption is put together from the On and Off texts.
    const UINT tabCaption[3] = {IDS_MODE, IDS_DURATION_SHOWN, 0};
    for (int t = 0; t < 3; ++t) {
        CSkinTextButton& b = m_btnTab[static_cast<std::size_t>(t)];
        // Tabs 1 and 2 share one rectangle, so just one of them may be visible at a time; ShowTabs
        // and SetSpotMode see to that.
        const CRect rc = t == 0 ? CRect(2, 0, 202, 24) : CRect(202, 0, 402, 24);
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this,
                 IDC_SPOT_TAB_MODE + static_cast<UINT>(t));
        b.SetBitmap(t == 0 ? IDB_TAB2_LEFT : IDB_TAB2_RIGHT);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.m_crCaption[0] = 0xFFFFFF;
        // A COLORREF holds blue, green, red from the high byte down, so 0x0DB861 is RGB(97, 184,
        // 13).
        b.m_crCaption[1] = 0x0DB861;
        b.m_crCaption[2] = 0x0DB861;
        b.m_crCaption[3] = 0xB2AEAB;
        const CString caption = tabCaption[t] ? LoadResString(tabCaption[t])
                                              : LoadResString(IDS_ON) + "/" + LoadResString(IDS_OFF);
        b.SetCaption(0, caption, TRUE);
        b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    }
    SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
    SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    SetupStyleCommandButton(m_btnEtc, this, IDC_SPOT_ETC, IDS_ETC, 304, 396);
    // The button to the further options shows on this one family from version 3.23 on.
    const bool etc = m_nFamily == MF_M7000 && DbVersion{s->m_nMajor, s->m_nMinor}.AtLeast(3, 23);
    m_btnEtc.ShowWindow(etc ? SW_SHOW : SW_HIDE);

    // Controls are made for 16 cameras even on a smaller recorder, because the tab methods loop
    // over 16 and need the windows to exist. Those past the channel count are disabled here and
    // kept hidden by the tabs.
    for (int c = 0; c < 16; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const bool in = c < m_nChannels;
        m_check[i].Create("", WS_CHILD | BS_AUTOCHECKBOX, SpotRect(6, 30 + 23 * c, 15, 15), this,
                          IDC_SPOT_CHECK + static_cast<UINT>(c));
        m_check[i].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0,
                           0);
        m_slider[i].Create("", WS_CHILD | SS_NOTIFY, SpotRect(103, 33 + 23 * c, 190, 9), this,
                           IDC_SPOT_SLIDER + static_cast<UINT>(c));
        m_slider[i].SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        m_slider[i].SetDrawFocusRect(TRUE, FALSE);
        // One slider step stands for 5 seconds of dwell.
        m_slider[i].SetRange(0, kSpotDwellSteps, FALSE);
        m_slider[i].SetMargin(0, 0, 0, 0);
        SpotCreateOption(m_btnEventOn[i], this, IDC_SPOT_EVENT_ON + static_cast<UINT>(c), true,
                         SpotRect(135, 29 + 23 * c, 100, 17));
        SpotCreateOption(m_btnEventOff[i], this, IDC_SPOT_EVENT_OFF + static_cast<UINT>(c), false,
                         SpotRect(236, 29 + 23 * c, 100, 17));
        SpotCreateLabel(m_chLabel[i], this, IDC_SPOT_CH_LABEL + static_cast<UINT>(c), 0, kSpotCaptionInk);
        m_chLabel[i].SetText(SetupChannelCaption(c).c_str());
        SpotCreateLabel(m_dwellText[i], this, IDC_SPOT_DWELL_TEXT + static_cast<UINT>(c), IDB_VALUE_LABEL,
                        kSpotValueInk);
        for (CWnd* w : {static_cast<CWnd*>(&m_check[i]), static_cast<CWnd*>(&m_slider[i]),
                        static_cast<CWnd*>(&m_chLabel[i]), static_cast<CWnd*>(&m_btnEventOn[i]),
                        static_cast<CWnd*>(&m_btnEventOff[i])})
            w->EnableWindow(in ? TRUE : FALSE);
    }
    for (int g = 0; g < 4; ++g)
        SpotCreateLabel(m_quadText[static_cast<std::size_t>(g)], this,
                        IDC_SPOT_QUAD_TEXT + static_cast<UINT>(g), IDB_SPOT_GROUP4_LABEL, kSpotValueInk);
    for (int g = 0; g < 2; ++g)
        SpotCreateLabel(m_nineText[static_cast<std::size_t>(g)], this,
                        IDC_SPOT_NINE_TEXT + static_cast<UINT>(g), IDB_SPOT_GROUP8_LABEL, kSpotValueInk);
    const UINT rowCaption[3] = {IDS_ALARM, IDS_MOTION, IDS_AUDIO_EVENT};
    for (int k = 0; k < 3; ++k) {
        CSkinLabel& l = m_rowLabel[static_cast<std::size_t>(k)];
        SpotCreateLabel(l, this, IDC_SPOT_ROW_LABEL + static_cast<UINT>(k), 0, kSpotCaptionInk);
        l.SetText(LoadResString(rowCaption[k]).c_str());
    }
    const SpotModeLayout ml = ComputeSpotModeLayout(m_nFamily, m_nChannels);
    for (int j = 0; j < kSpotModes; ++j) {
        const auto i = static_cast<std::size_t>(j);
        SpotCreateOption(m_btnModeOn[i], this, IDC_SPOT_MODE_ON + static_cast<UINT>(j), true,
                         SpotRect(175, ml.y[i], 100, 17));
        SpotCreateOption(m_btnModeOff[i], this, IDC_SPOT_MODE_OFF + static_cast<UINT>(j), false,
                         SpotRect(276, ml.y[i], 100, 17));
        // Enabling is settled here once; ShowModeButtons later changes just visibility, state and
        // the row labels.
        m_btnModeOn[i].EnableWindow(ml.enabled[i] ? TRUE : FALSE);
        m_btnModeOff[i].EnableWindow(ml.enabled[i] ? TRUE : FALSE);
    }
    // Comes last, since it shows, hides and moves controls that must have been created by then.
    ShowModeTab();
    return TRUE;
}

// Paints the whole page itself without the base class; returning TRUE tells Windows that the
// background is done. The clamp keeps the index within the four pictures.
BOOL CSetupSpotSettingPage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBacks[static_cast<std::size_t>(std::clamp(m_nBack, 0, 3))], 0, 0, 403, 417, TRUE,
                   0);
    return TRUE;
}

void CSetupSpotSettingPage::SetBackground(int index) {
    m_nBack = index;
    // Invalidate asks for an erase by default, and that makes OnEraseBkgnd paint the newly chosen
    // picture.
    Invalidate();
}

// Bit c stands for camera c, so ticks on cameras 0 and 5 give 0x21. Hidden boxes count as well,
// which lets the members of a group take part.
unsigned CSetupSpotSettingPage::TickedMask() const {
    unsigned mask = 0;
    for (int c = 0; c < 16; ++c)
        if (m_check[static_cast<std::size_t>(c)].GetCheck() == BST_CHECKED) mask |= 1u << c;
    return mask;
}

// Cameras of one group share a label: in mode 1, cameras 4 to 7 all give m_quadText[1]. The camera
// must be 0 to 15, as nothing here checks it.
CSkinLabel& CSetupSpotSettingPage::GroupText(int mode, int camera) {
    if (mode == 1) return m_quadText[static_cast<std::size_t>(camera / 4)];
    if (mode == 2) return m_nineText[static_cast<std::size_t>(camera / 8)];
    return m_dwellText[static_cast<std::size_t>(camera)];
}

void CSetupSpotSettingPage::ShowTabs(int selected) {
    const int mode = Record().Get(db::spot_mode);
    for (int t = 0; t < 3; ++t) {
        m_btnTab[static_cast<std::size_t>(t)].SetState(t == selected ? 1 : 0);
        m_btnTab[static_cast<std::size_t>(t)].Invalidate();
    }
    // Modes 0 to 3 offer the Duration tab, higher modes the On/Off tab in the same place.
    m_btnTab[1].ShowWindow(mode <= 3 ? SW_SHOW : SW_HIDE);
    m_btnTab[2].ShowWindow(mode <= 3 ? SW_HIDE : SW_SHOW);
}

void CSetupSpotSettingPage::ShowModeButtons(bool show) {
    const SpotModeLayout ml = ComputeSpotModeLayout(m_nFamily, m_nChannels);
    const int mode = Record().Get(db::spot_mode);
    for (int j = 0; j < kSpotModes; ++j) {
        const auto i = static_cast<std::size_t>(j);
        m_btnModeOn[i].ShowWindow(show && ml.shown[i] ? SW_SHOW : SW_HIDE);
        m_btnModeOff[i].ShowWindow(show && ml.shown[i] ? SW_SHOW : SW_HIDE);
        SpotOnOff(m_btnModeOn[i], m_btnModeOff[i], j == mode);
    }
    for (int k = 0; k < 3; ++k) {
        // The three labels belong to mode rows 4 to 6 and follow their y and visibility. On
        // MF_P6000 just the middle one remains, at y 121 + 3 = 124.
        const auto row = static_cast<std::size_t>(4 + k);
        SpotMove(m_rowLabel[static_cast<std::size_t>(k)], SpotRect(12, ml.y[row] + 3, 115, 14),
                 show && ml.shown[row]);
    }
}

void CSetupSpotSettingPage::ShowEventButtons(bool show) {
    for (int c = 0; c < 16; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const bool s = show && c < m_nChannels;
        m_btnEventOn[i].ShowWindow(s ? SW_SHOW : SW_HIDE);
        m_btnEventOff[i].ShowWindow(s ? SW_SHOW : SW_HIDE);
        // A stored value other than 1 shows as Off. Hidden rows keep their old state, which is
        // refreshed the next time they are shown.
        if (s) SpotOnOff(m_btnEventOn[i], m_btnEventOff[i], Record().Get(db::spot_event, c) == 1);
    }
}

void CSetupSpotSettingPage::ShowModeTab() {
    m_nTab = 0;
    SetBackground(0);
    ShowTabs(0);
    m_btnSelectAll.ShowWindow(SW_HIDE);
    m_btnUnselectAll.ShowWindow(SW_HIDE);
    for (int c = 0; c < 16; ++c) {
        const auto i = static_cast<std::size_t>(c);
        m_check[i].ShowWindow(SW_HIDE);
        m_slider[i].ShowWindow(SW_HIDE);
        m_chLabel[i].ShowWindow(SW_HIDE);
        m_dwellText[i].ShowWindow(SW_HIDE);
    }
    for (auto& l : m_quadText) l.ShowWindow(SW_HIDE);
    for (auto& l : m_nineText) l.ShowWindow(SW_HIDE);
    // Runs before the mode buttons come up, because the event buttons overlap them on the page.
    ShowEventButtons(false);
    ShowModeButtons(true);
}

void CSetupSpotSettingPage::SetSpotMode(int b) {
    if (b < 0 || b >= kSpotModes) return;  // an "Off" button chooses nothing
    Record().Set(db::spot_mode, static_cast<std::uint8_t>(b));
    for (int j = 0; j < kSpotModes; ++j)
        SpotOnOff(m_btnModeOn[static_cast<std::size_t>(j)], m_btnModeOff[static_cast<std::size_t>(j)],
                  j == b);
    m_btnTab[1].ShowWindow(b <= 3 ? SW_SHOW : SW_HIDE);
    m_btnTab[2].ShowWindow(b <= 3 ? SW_HIDE : SW_SHOW);
    // Comes with the choice of mode, so that a group already shares one dwell when the Duration
    // tab opens. Choosing mode 1 or 2 therefore changes stored dwells at once.
    ApplySpotGrouping(Record(), b);
}

void CSetupSpotSettingPage::ShowDurationTab() {
    m_nTab = 1;
    const int mode = Record().Get(db::spot_mode);
    const SpotDurationLayout l = ComputeSpotDurationLayout(mode, m_nChannels);
    if (l.background == 0) {
        m_nBack = 0;  // nothing to set in this mode: the page stays as it is
        return;
    }
    SetBackground(l.background);
    ShowTabs(1);
    m_btnSelectAll.ShowWindow(SW_SHOW);
    m_btnUnselectAll.ShowWindow(SW_SHOW);
    ShowEventButtons(false);
    ShowModeButtons(false);
    // The mode may have changed since the last visit, so the labels of all three kinds are hidden
    // first and the loop shows those of the current mode.
    for (auto& t : m_dwellText) t.ShowWindow(SW_HIDE);
    for (auto& t : m_quadText) t.ShowWindow(SW_HIDE);
    for (auto& t : m_nineText) t.ShowWindow(SW_HIDE);
    for (int c = 0; c < 16; ++c) {
        const auto i = static_cast<std::size_t>(c);
        SpotMove(m_chLabel[i], SpotRect(28, 32 + 23 * c, 60, 14), c < m_nChannels);
        // Ticks do not outlive a change of tab: both camera tabs start with the boxes cleared.
        m_check[i].SetCheck(BST_UNCHECKED);
        // A stored dwell past 240 s shows at 240 s and stays until the slider moves.
        m_slider[i].SetPos(Record().Get(db::spot_dwell, c) / 5);
        const SpotDurationLayout::Row& r = l.rows[i];
        SpotMove(m_check[i], r.shown ? r.check : SpotRect(6, 30 + 23 * c, 15, 15), r.shown);
        SpotMove(m_slider[i], r.shown ? r.slider : SpotRect(103, 33 + 23 * c, 190, 9), r.shown);
        if (r.shown) {
            CSkinLabel& t = GroupText(mode, c);
            // Reads the position back from the slider, so the text agrees with where the slider
            // really stands.
            t.SetText(SpotDwellText(m_slider[i].m_nPos * 5).c_str());
            SpotMove(t, r.text, true);
        }
    }
}

// The flag is held per camera and not per group, so each connected channel gets its own box and
// button pair, whatever grouping the Duration tab used.
void CSetupSpotSettingPage::ShowEventTab() {
    m_nTab = 2;
    SetBackground(1);
    ShowTabs(2);
    m_btnSelectAll.ShowWindow(SW_SHOW);
    m_btnUnselectAll.ShowWindow(SW_SHOW);
    ShowModeButtons(false);
    for (auto& t : m_dwellText) t.ShowWindow(SW_HIDE);
    for (auto& t : m_quadText) t.ShowWindow(SW_HIDE);
    for (auto& t : m_nineText) t.ShowWindow(SW_HIDE);
    for (int c = 0; c < 16; ++c) {
        const auto i = static_cast<std::size_t>(c);
        SpotMove(m_chLabel[i], SpotRect(28, 32 + 23 * c, 60, 14), c < m_nChannels);
        m_check[i].SetCheck(BST_UNCHECKED);
        SpotMove(m_check[i], SpotRect(6, 30 + 23 * c, 15, 15), c < m_nChannels);
        m_slider[i].ShowWindow(SW_HIDE);
    }
    ShowEventButtons(true);
}

// Turns the position into seconds and gives it to each target's slider, label and record entry. In
// mode 1 with nothing ticked, moving camera 4 to step 6 stores 30 s for cameras 4 to 7 and sets
// their shared label. Hidden members' sliders are moved too, so they agree with the record.
void CSetupSpotSettingPage::OnDwellSlider(int camera, int pos) {
    const int mode = Record().Get(db::spot_mode);
    const int p = std::clamp(pos, 0, kSpotDwellSteps);
    const CString text = SpotDwellText(5 * p);
    for (int c : SpotDwellTargets(mode, camera, TickedMask(), m_nChannels)) {
        m_slider[static_cast<std::size_t>(c)].SetPos(p);
        GroupText(mode, c).SetText(text.c_str());
        Record().Set(db::spot_dwell, c, static_cast<std::uint8_t>(5 * p));
    }
}

// Copies a leader's tick to its group, whose own boxes are hidden on the Duration tab, so that
// TickedMask reports the group as a whole. In mode 1, ticking camera 4 also ticks 5 to 7.
void CSetupSpotSettingPage::OnGroupCheck(int leader) {
    const int mode = Record().Get(db::spot_mode);
    const int size = mode == 1 ? 4 : mode == 2 ? 8 : 0;
    // Testing size for 0 first avoids a division by zero in modes without groups. In mode 2,
    // camera 4 stops here because it leads no group of 8.
    if (size == 0 || leader % size != 0) return;
    const int state = m_check[static_cast<std::size_t>(leader)].GetCheck();
    for (int c = leader + 1; c < leader + size && c < 16; ++c)
        m_check[static_cast<std::size_t>(c)].SetCheck(state);
}

// SetupTargetRows picks the rows from the clicked one and the ticks; their buttons and record
// entries change together, so no reload is needed.
void CSetupSpotSettingPage::SetEvent(int k, bool on) {
    for (int c : SetupTargetRows(k, TickedMask(), m_nChannels)) {
        SpotOnOff(m_btnEventOn[static_cast<std::size_t>(c)], m_btnEventOff[static_cast<std::size_t>(c)], on);
        Record().Set(db::spot_event, c, static_cast<std::uint8_t>(on ? 1 : 0));
    }
}

BOOL CSetupSpotSettingPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Other notifications, and clicks while the page is leaving, go to the base class and do not
    // reach the record here.
    if (HIWORD(wParam) != BN_CLICKED || Leaving()) return CSetupPage::OnCommand(wParam, lParam);
    if (m_pSetup) m_pSetup->ClosePopups();
    if (id == IDC_SPOT_TAB_MODE) {
        ShowModeTab();
    } else if (id == IDC_SPOT_TAB_DURATION) {
        ShowDurationTab();
    } else if (id == IDC_SPOT_TAB_EVENT) {
        ShowEventTab();
    } else if (id == IDC_SETUP_SELECT_ALL || id == IDC_SETUP_UNSELECT_ALL) {
        // Stops at the channel count, so cameras the recorder lacks are not ticked. Hidden group
        // members are ticked along with their leaders.
        for (int c = 0; c < m_nChannels; ++c)
            m_check[static_cast<std::size_t>(c)].SetCheck(id == IDC_SETUP_SELECT_ALL ? BST_CHECKED
                                                                                     : BST_UNCHECKED);
    } else if (id == IDC_SPOT_ETC) {
        SwitchTo(SetupSwitch::SpotEtc);
    } else if (id >= IDC_SPOT_MODE_ON && id < IDC_SPOT_MODE_ON + 14) {
        // The range of 14 ids is wider than the modes; SetSpotMode turns away indexes from
        // kSpotModes up.
        SetSpotMode(static_cast<int>(id - IDC_SPOT_MODE_ON));
    } else if (id >= IDC_SPOT_EVENT_ON && id < IDC_SPOT_EVENT_ON + 16) {
        SetEventOn(static_cast<int>(id - IDC_SPOT_EVENT_ON));
    } else if (id >= IDC_SPOT_EVENT_OFF && id < IDC_SPOT_EVENT_OFF + 16) {
        SetEventOff(static_cast<int>(id - IDC_SPOT_EVENT_OFF));
    } else if (id >= IDC_SPOT_CHECK && id < IDC_SPOT_CHECK + 16) {
        const int c = static_cast<int>(id - IDC_SPOT_CHECK);
        // Leaders of groups of 4 or 8 are multiples of 4; OnGroupCheck then sorts out which of
        // them lead in the current mode.
        if (c % 4 == 0) OnGroupCheck(c);
    } else {
        return CSetupPage::OnCommand(wParam, lParam);
    }
    return TRUE;
}

LRESULT CSetupSpotSettingPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        // The slider's own position counts, not the one the message carried.
        const UINT id = static_cast<UINT>(wParam);
        if (id >= IDC_SPOT_SLIDER && id < IDC_SPOT_SLIDER + 16) {
            const int c = static_cast<int>(id - IDC_SPOT_SLIDER);
            OnDwellSlider(c, m_slider[static_cast<std::size_t>(c)].m_nPos);
        }
        // Slider moves end here even when the id is not one of the 16, so the base class does not
        // see them.
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
