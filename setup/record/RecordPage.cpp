/*
 * Runs a record settings page of up to 16 camera rows whose tabs share one set of controls.
 * OnInitDialog fixes the row counts, builds the controls once and shows the first tab; ShowTab
 * then hides, moves and refills them from the record. Clicks arrive through OnCommand and slider
 * moves through WindowProc, and their handlers write edits to the record at once, with no separate
 * apply step. The rule object from MakeRule decides which rows a rate or resolution edit reaches
 * and what rates result. Ticks live in the check boxes alone, so CheckedMask reads them whenever
 * an edit needs them.
 */
#include "setup/record/RecordPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// Vertical pitch of the rows in pixels, used by CreateControls and ShowTab alike. Row 15 stands
// 345 below row 0, so its buttons end at 46 + 345 = 391, just above the bottom buttons at 396.
constexpr int kRecordPageRowStep = 23;

// fmt has to take an int and then a string, in that order. Text longer than 63 characters is cut
// to fit the buffer.
CString RecordPageFormat(const char* fmt, int v, const CString& unit) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v, unit.c_str());
    return buf;
}

void RecordPageButtonLook(CSkinTextButton& b, const CString& caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, caption, TRUE);
}

}  // namespace

// RecordArraysOf gets the profile as passed, negative included, while m_nProfile is held at 0 or
// more for OnCopyCam. The arrays tell which record fields this kind of page edits, so the handlers
// go through m_arrays and not through fixed fields.
CSetupRecordPage::CSetupRecordPage(UINT nTemplate, const RecordPageSpec& spec, int profile)
    : CSetupPage(nTemplate, {}, IDB_SETUP_ROWS_PAGE_BG),
      m_spec(spec),
      m_arrays(RecordArraysOf(spec.kind, profile)),
      m_nProfile(profile < 0 ? 0 : profile) {}

bool CSetupRecordPage::Pal() const {
    return Record().Get(db::video_standard) != 0;
}

// Answers no for every camera unless the setup dialog has m_bCamEnable set, so a stored cam_enable
// of 0 has no effect without it.
bool CSetupRecordPage::CameraDisabled(int cam) const {
    return m_pSetup && m_pSetup->m_bCamEnable && Record().Get(db::cam_enable, cam) == 0;
}

UINT CSetupRecordPage::ResolutionStrip() const {
    return IDB_LOCALSETUP_OFF;
}

UINT CSetupRecordPage::Background() const {
    return DaysTab() ? IDB_SETUP_ONE_ROW_BG : IDB_SETUP_ROWS_PAGE_BG;
}

// A snapshot of the stored values plus the ticks on screen. It does not follow later writes, so a
// caller that needs the new values has to take it again, as OnResolution does.
RecordModeValues CSetupRecordPage::ModeValues() const {
    RecordModeValues v = ReadRecordMode(Record(), m_arrays, m_nRowCount);
    v.checked = CheckedMask();
    return v;
}

void CSetupRecordPage::SetAllChecks(bool on) {
    for (int r = 0; r < m_nRowCount; ++r) m_check[Row(r)].SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CSetupRecordPage::OnEraseBkgnd(CDC* pDC) {
    const UINT id = Background();
    // Erasing happens often, so the bitmap is reloaded only when the wanted id changes. The old
    // one is deleted before the same object loads the next.
    if (id != m_nShownBack) {
        m_bmpShown.DeleteObject();
        m_bmpShown.LoadBitmap(id);
        m_nShownBack = id;
    }
    DrawSkinBitmap(pDC, m_bmpShown, 0, 0, 403, 417, TRUE, 0);
    if (DaysTab()) {
        // The recorder shortens a duration past its free disk; the page only says so.
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(0, 195, 195));
        RECT a = {0, 180, 403, 200}, b = {0, 205, 403, 225};
        pDC->DrawText(LoadResString(IDS_DURATION_NOTICE_1), &a, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->DrawText(LoadResString(IDS_DURATION_NOTICE_2), &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    return TRUE;
}

// Bit r stands for row r, so ticks on rows 0 and 2 give 5. The IsWindow test lets this run before
// the boxes exist; no bit is set then.
unsigned CSetupRecordPage::CheckedMask() const {
    unsigned m = 0;
    for (int r = 0; r < m_nRowCount; ++r)
        if (m_check[Row(r)].IsWindow() && m_check[Row(r)].GetCheck() == BST_CHECKED) m |= 1u << r;
    return m;
}

BOOL CSetupRecordPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    // Without a connection the page shows 16 rows.
    m_nRowCount =
        m_pSetup && m_pSetup->m_facts.connected ? SetupChannelCount(m_pSetup->m_facts.channelNum) : 16;
    // Clamped so that loops over the audio rows stay within the rows shown.
    m_nAudioRowCount = std::clamp(FamilyAudioRowCount(m_nRowCount), 0, m_nRowCount);
    CreateControls();
    for (int t = 0; t < TabCount(); ++t)
        if (!TabEnabled(t)) m_tab[static_cast<std::size_t>(t)].EnableButton(FALSE);
    // Has to follow CreateControls, because ShowTab works on the controls of all 16 rows. It does
    // nothing if FirstTab names a disabled tab.
    ShowTab(FirstTab());
    return TRUE;
}

// Builds all 16 rows whatever m_nRowCount is, because ShowTab also visits the rows past the count
// in order to hide them. Row controls start hidden and the tabs visible. A row control's id is a
// base plus its row, which OnCommand and WindowProc subtract again.
void CSetupRecordPage::CreateControls() {
    const DWORD hidden = WS_CHILD;
    for (int r = 0; r < 16; ++r) {
        const std::size_t i = Row(r);
        const int y = kRecordPageRowStep * r;
        m_check[i].Create("", hidden | BS_AUTOCHECKBOX, CRect(6, 30 + y, 21, 45 + y), this,
                          IDC_RECORD_CHECK_FIRST + static_cast<UINT>(r));
        m_check[i].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0,
                           0);
        const CRect cam(m_spec.cameraX, 32 + y, m_spec.cameraX + 50, 46 + y);
        m_camera[i].Create("", hidden, cam, this, IDC_RECORD_CAMERA_FIRST + static_cast<UINT>(r));
        m_camera[i].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d", LoadResString(IDS_CH).c_str(), r + 1);
        m_camera[i].SetText(name);
        const CRect sl(m_spec.sliderX, 33 + y, m_spec.sliderX + 190, 42 + y);
        m_slider[i].Create("", hidden, sl, this, IDC_RECORD_SLIDER_FIRST + static_cast<UINT>(r));
        m_slider[i].SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        m_slider[i].SetDrawFocusRect(TRUE, FALSE);
        m_slider[i].SetMargin(0, 0, 0, 0);
        m_slider[i].MoveWindow(&sl);
        const CRect val(315, 31 + y, 387, 45 + y);
        m_value[i].Create("", hidden, val, this, IDC_RECORD_VALUE_FIRST + static_cast<UINT>(r));
        m_value[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_value[i].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        m_value[i].MoveWindow(&val);
        constexpr UINT kRes[3] = {IDS_RES_4CIF, IDS_RES_2CIF, IDS_RES_CIF};
        for (int k = 0; k < 3; ++k) {
            CSkinTextButton& b = m_res[static_cast<std::size_t>(k)][i];
            // The columns start at 90, 191 and 292. ShowTab moves these buttons with the same
            // numbers, so a change here has to be made there too.
            const CRect rc(90 + 101 * k, 29 + y, 190 + 101 * k, 46 + y);
            // The id is the base plus 20 per column plus the row: column 2, row 5 is offset 45.
            // The last four ids of each block of 20 stay unused.
            b.Create("", hidden | BS_PUSHBUTTON, rc, this,
                     IDC_RECORD_RES_FIRST + 20 * k + static_cast<UINT>(r));
            b.SetBitmap(ResolutionStrip());
            b.MoveWindow(&rc);
            RecordPageButtonLook(b, LoadResString(kRes[k]));
        }
        const CRect cell(165, 31 + y, 345, 45 + y);
        // A static control reports clicks to its parent only with SS_NOTIFY; OnCommand needs them
        // to open the resolution list.
        m_cell[i].Create("", hidden | SS_NOTIFY, cell, this,
                         IDC_RECORD_RES_CELL_FIRST + static_cast<UINT>(r));
        m_cell[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_cell[i].SetStyle(0xE6D200, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
        m_cell[i].MoveWindow(&cell);
        for (int on = 0; on < 2; ++on) {
            CSkinTextButton& b = on ? m_on[i] : m_off[i];
            const CRect rc(on ? 135 : 236, 29 + y, on ? 235 : 336, 46 + y);
            b.Create("", hidden | BS_PUSHBUTTON, rc, this,
                     (on ? IDC_RECORD_AUDIO_ON_FIRST : IDC_RECORD_AUDIO_OFF_FIRST) + static_cast<UINT>(r));
            b.SetBitmap(on ? IDB_LOCALSETUP_ON : IDB_LOCALSETUP_OFF);
            b.MoveWindow(&rc);
            RecordPageButtonLook(b, LoadResString(on ? IDS_ON : IDS_OFF));
        }
    }
    // Both kinds of page use the same tab numbers, so on a Duration page kTabRate carries the
    // Video caption and kTabSensitivity the Days caption.
    constexpr UINT kTabCaptions[2][4] = {{IDS_RESOLUTION, IDS_RATE, IDS_AUDIO, IDS_SENSITIVITY},
                                         {IDS_RESOLUTION, IDS_VIDEO, IDS_AUDIO, IDS_DAYS}};
    const UINT* tabCaption = kTabCaptions[DurationPage() ? 1 : 0];
    const int n = TabCount();
    for (int t = 0; t < n; ++t) {
        CSkinTextButton& b = m_tab[static_cast<std::size_t>(t)];
        const int w = n == 4 ? 100 : 133;
        const int x = 2 + w * t;
        const CRect rc(x, 0, x + w, 24);
        const UINT strip = n == 4 ? (t == 0   ? IDB_TAB4_LEFT
                                     : t == 3 ? IDB_TAB4_RIGHT
                                              : IDB_TAB4_MID)
                                  : (t == 0   ? IDB_TAB3_LEFT
                                     : t == 2 ? IDB_TAB3_RIGHT
                                              : IDB_TAB3_MID);
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this,
                 IDC_RECORD_TAB_FIRST + static_cast<UINT>(t));
        b.SetBitmap(strip);
        b.MoveWindow(&rc);
        b.m_crCaption[0] = 0xFFFFFF;
        b.m_crCaption[1] = 0x0DB861;
        b.m_crCaption[2] = 0x0DB861;
        b.m_crCaption[3] = 0xB2AEAB;
        RecordPageButtonLook(b, LoadResString(tabCaption[t]));
    }
    struct Bottom {
        CSkinTextButton* b;
        UINT id, caption;
        int x;
        bool shown;
    };
    const Bottom bottoms[] = {
        {&m_select, IDC_RECORD_SELECT_ALL, IDS_SELECT_ALL, 2, true},
        {&m_unselect, IDC_RECORD_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, true},
        {&m_copyCam, IDC_RECORD_COPY_CAM, IDS_COPY_CAM, 204, ShowsCopyCam()},
        {&m_region, IDC_RECORD_REGION, m_spec.regionCaption ? m_spec.regionCaption : UINT(IDS_REGION), 304,
         RegionShown()},
    };
    // A button that is not wanted is still created, only hidden. Region takes its caption from the
    // page spec when that names one.
    for (const Bottom& bt : bottoms) {
        const CRect rc(bt.x, 396, bt.x + 97, 418);
        bt.b->Create("", (bt.shown ? WS_VISIBLE : 0) | WS_CHILD | BS_PUSHBUTTON, rc, this, bt.id);
        bt.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        bt.b->MoveWindow(&rc);
        bt.b->m_crCaption[0] = 0xFFFFFF;
        bt.b->m_crCaption[1] = 0xF1EB62;
        bt.b->m_crCaption[2] = 0xF1EB62;
        bt.b->m_crCaption[3] = 0xBEB9B3;
        RecordPageButtonLook(*bt.b, LoadResString(bt.caption));
        bt.b->ShowButton(bt.shown);
    }
}

void CSetupRecordPage::SetValueText(int r, const CString& text) {
    m_valueText[Row(r)] = text;
    m_value[Row(r)].SetText(text.c_str());
}

// The on argument counts only when enabled is true; a disabled pair is not given a new state.
void CSetupRecordPage::SetRowAudio(int r, bool on, bool enabled) {
    CSkinTextButton& bOn = m_on[Row(r)];
    CSkinTextButton& bOff = m_off[Row(r)];
    bOn.EnableButton(enabled);
    bOff.EnableButton(enabled);
    if (enabled) {
        bOn.SetState(on ? 1 : 0);
        bOff.SetState(on ? 0 : 1);
    }
}

void CSetupRecordPage::LatchResolution(int r, std::uint8_t code) {
    const int k = code == kRes2Cif ? 1 : code == kResCif ? 2 : 0;  // any other code latches 4CIF
    for (int i = 0; i < 3; ++i) m_res[static_cast<std::size_t>(i)][Row(r)].SetState(i == k ? 1 : 0);
}

// Showing a tab is not read-only: it stores rate 0 for disabled cameras and audio 0 for rows that
// cannot record sound. It also clears the ticks, so a selection does not survive a tab change. A
// tab that is out of range or disabled is refused and the current one stays.
void CSetupRecordPage::ShowTab(int tab) {
    if (tab < 0 || tab >= TabCount() || !TabEnabled(tab)) return;
    m_pSetup->ClosePopups();
    m_nCurTab = tab;
    for (int t = 0; t < TabCount(); ++t)
        if (TabEnabled(t)) m_tab[static_cast<std::size_t>(t)].SetState(t == tab ? 1 : 0);
    DbRecord& db = Record();
    const CString fps = LoadResString(IDS_FPS);
    const int rateMax = MakeRule()->RateMax();
    Invalidate(TRUE);  // the background may follow the tab
    const bool video = DurationPage() && tab == kTabRate;
    const bool days = DurationPage() && tab == kTabSensitivity;
    m_select.ShowButton(SelectButtonsShown(tab) && !days);
    m_unselect.ShowButton(SelectButtonsShown(tab) && !days);
    // Grouping applies to the resolution tab alone. The lower bound of 1 keeps r % n below from
    // dividing by zero.
    const int n = tab == kTabResolution ? std::max(ResolutionGroupSize(), 1) : 1;
    // A group's controls stand in the middle of its rows.
    const int groupShift = n == 2 ? 12 : n == 4 ? 35 : n == 8 ? 81 : 0;
    for (int r = 0; r < 16; ++r) {
        const std::size_t i = Row(r);
        const bool exists = r < m_nRowCount;
        // With groups of four, rows 0, 4, 8 and 12 carry the resolution buttons and tick boxes for
        // their groups.
        const bool first = r % n == 0;
        const int y = kRecordPageRowStep * r + (first ? groupShift : 0);
        m_check[i].MoveWindow(6, 30 + y, 15, 15);
        for (int k = 0; k < 3; ++k)
            m_res[static_cast<std::size_t>(k)][i].MoveWindow(90 + 101 * k, 29 + y, 100, 17);
        // The previous tab may have disabled these controls, so they are all enabled first; the
        // switch below disables again what this tab requires.
        m_check[i].EnableWindow(TRUE);
        m_check[i].SetCheck(BST_UNCHECKED);
        m_slider[i].EnableWindow(TRUE);
        const bool res = exists && first && tab == kTabResolution && !ResolutionCells() &&
                         (!SingleResolutionRow() || r == 0);
        const bool cell = exists && tab == kTabResolution && ResolutionCells();
        m_cell[i].ShowWindow(cell ? SW_SHOW : SW_HIDE);
        // The video tab has switches on every existing row, the audio tab only on the first
        // m_nAudioRowCount.
        const bool audio = exists && ((tab == kTabAudio && r < m_nAudioRowCount) || video);
        // The days value is a single setting and not one per camera, so row 0's slider alone
        // stands for it.
        const bool slider = exists && (days ? r == 0 : !video && (tab == kTabRate || tab == kTabSensitivity));
        for (auto& b : m_res) b[i].ShowButton(res);
        m_on[i].ShowButton(audio);
        m_off[i].ShowButton(audio);
        m_slider[i].ShowWindow(slider ? SW_SHOW : SW_HIDE);
        m_value[i].ShowWindow(slider ? SW_SHOW : SW_HIDE);
        const bool row = exists && !days && (tab != kTabAudio || r < m_nAudioRowCount);
        m_check[i].ShowWindow(row && first && ChecksShown(tab) ? SW_SHOW : SW_HIDE);
        m_camera[i].ShowWindow(row && CameraLabelsShown(tab) ? SW_SHOW : SW_HIDE);
        if (!exists) continue;
        switch (tab) {
            case kTabResolution:
                if (ResolutionCells())
                    m_cell[i].SetText(ResolutionName(RecordGet(db, m_arrays, m_arrays.res, r)).c_str());
                else
                    LatchResolution(r, RecordGet(db, m_arrays, m_arrays.res, r));
                break;
            case kTabRate: {
                if (video) {
                    if (CameraDisabled(r)) {
                        m_check[i].EnableWindow(FALSE);
                        RecordSet(db, m_arrays, m_arrays.fps, r, 0);
                        SetRowAudio(r, false, false);
                    } else {
                        // The video switch is kept in the rate field: 1 is on, and any other value
                        // shows as off.
                        SetRowAudio(r, Fps(r) == 1, true);
                    }
                    break;
                }
                // The rate, days and sensitivity tabs share these sliders, so each sets the bitmap
                // and range again before the position.
                m_slider[i].SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0,
                                             0);
                m_slider[i].SetRange(0, rateMax, FALSE);
                // A rate above the range shows clamped and stays stored until this row's slider moves.
                const int shown = std::clamp<int>(Fps(r), 0, rateMax);
                m_slider[i].SetPos(shown);
                SetValueText(r, RecordPageFormat("%d %s", shown, fps));
                if (CameraDisabled(r)) {
                    m_check[i].EnableWindow(FALSE);
                    m_slider[i].SetPos(0);
                    m_slider[i].EnableWindow(FALSE);
                    RecordSet(db, m_arrays, m_arrays.fps, r, 0);
                    SetValueText(r, RecordPageFormat("%d %s", 0, fps));
                }
                break;
            }
            case kTabAudio: {
                // Rows past the audio count have no visible switches, yet their stored audio is
                // still cleared when AudioClearsHiddenRows allows it and AudioUsable says no.
                if (r >= m_nAudioRowCount && !AudioClearsHiddenRows()) break;
                if (AudioUsable(r)) {
                    SetRowAudio(r, RecordGet(db, m_arrays, m_arrays.audio, r) == 1, true);
                } else {
                    // A camera that does not record, or has no sound input, records no audio.
                    RecordSet(db, m_arrays, m_arrays.audio, r, 0);
                    SetRowAudio(r, false, false);
                }
                // A row at rate 0 can be ticked only where SilentRowsCheckable allows it; a
                // disabled camera cannot be ticked in either case.
                if (CameraDisabled(r) || (Fps(r) == 0 && !SilentRowsCheckable()))
                    m_check[i].EnableWindow(FALSE);
                break;
            }
            case kTabSensitivity: {
                if (days) {
                    if (r != 0) break;
                    m_slider[i].SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000,
                                                 0, 0);
                    m_slider[i].SetRange(0, 90, FALSE);
                    // Shown as far as the range goes; written only by a move.
                    const int shown = std::min<int>(db.Get(db::duration_days), 90);
                    m_slider[i].SetPos(shown);
                    SetValueText(r, RecordPageFormat("%d %s", shown, LoadResString(IDS_DAYS)));
                    break;
                }
                m_slider[i].SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_SENS, FALSE, 0xFF000000, 0,
                                             0);
                m_slider[i].SetRange(0, 3, FALSE);
                const int pos = SensitivityPosition(RecordGet(db, m_arrays, m_arrays.sens, r));
                m_slider[i].SetPos(pos);
                constexpr UINT kLevel[4] = {0, IDS_LOW, IDS_MEDIUM, IDS_HIGH};
                // Position 0 has no level name, so the text is left empty and the 0 in kLevel is
                // not loaded as a string.
                SetValueText(r, pos ? LoadResString(kLevel[pos]) : CString());
                break;
            }
            default:
                break;
        }
    }
}

// Applies a slider move to the rows the rule couples with r. The values are taken before any
// write, so the rule sees the stored rates as they were, together with the thumb's new position.
// Its answer then replaces that position: if it allows less than was dragged, the thumb jumps
// back.
void CSetupRecordPage::OnRateSlider(int r) {
    if (r < 0 || r >= m_nRowCount) return;
    const RecordModeValues values = ModeValues();
    const std::unique_ptr<IRecordRateRule> rule = MakeRule();
    const std::vector<int> reached = rule->RateRows(values, r);
    DbRecord& db = Record();
    const std::vector<std::uint8_t> v = rule->RateForMove(values, reached, r, m_slider[Row(r)].m_nPos);
    const CString fps = LoadResString(IDS_FPS);
    // v[k] is the rate for row reached[k]. The double bound covers a rule that returns fewer rates
    // than rows.
    for (std::size_t k = 0; k < reached.size() && k < v.size(); ++k) {
        const int t = reached[k];
        m_slider[Row(t)].SetPos(v[k]);
        SetValueText(t, RecordPageFormat("%d %s", v[k], fps));
        RecordSet(db, m_arrays, m_arrays.fps, t, v[k]);
        // Rate 0 also clears the stored audio. A row with sound that is dragged to 0 and later to
        // 15 gets its switches enabled again, but they show off.
        if (v[k] == 0) {
            RecordSet(db, m_arrays, m_arrays.audio, t, 0);
            SetRowAudio(t, false, false);
        } else {
            m_check[Row(t)].EnableWindow(TRUE);
            SetRowAudio(t, RecordGet(db, m_arrays, m_arrays.audio, t) == 1, true);
        }
    }
}

void CSetupRecordPage::OnSensitivitySlider(int r) {
    // A null sens array means the page has no sensitivity field to write.
    if (r < 0 || r >= m_nRowCount || !m_arrays.sens) return;
    // The level where the thumb was dropped, never past High; it is stored as its code.
    const int level = SensitivityLevel(m_slider[Row(r)].m_nPos);
    constexpr UINT kLevel[4] = {0, IDS_LOW, IDS_MEDIUM, IDS_HIGH};
    for (int t : SetupTargetRows(r, CheckedMask(), m_nRowCount)) {
        m_slider[Row(t)].SetPos(level);
        SetValueText(t, LoadResString(kLevel[level]));
        RecordSet(Record(), m_arrays, m_arrays.sens, t, SensitivityCode(level));
    }
}

// The order matters: the rule picks the rows from the values as they stand, the new code is stored
// in each, and only then are the rates worked out. On a Duration page the work ends after the
// codes, because its rate field holds the video switch.
void CSetupRecordPage::OnResolution(int r, int code) {
    if (r < 0 || r >= m_nRowCount) return;
    const std::unique_ptr<IRecordRateRule> rule = MakeRule();
    const std::vector<int> reached = rule->ResolutionRows(ModeValues(), r);
    DbRecord& db = Record();
    for (int t : reached) {
        if (ResolutionCells())
            m_cell[Row(t)].SetText(ResolutionName(static_cast<std::uint8_t>(code)).c_str());
        else
            LatchResolution(t, static_cast<std::uint8_t>(code));
        RecordSet(db, m_arrays, m_arrays.res, t, static_cast<std::uint8_t>(code));
    }
    if (DurationPage()) {
        AfterResolution(code);  // the Duration mode has no rate
        return;
    }
    // Taken again so that the rule sees the resolutions just stored; the snapshot passed to
    // ResolutionRows still had the old ones.
    const RecordModeValues after = ModeValues();
    const std::vector<std::uint8_t> v = rule->RateForResolution(after, reached, code);
    // The rates go to the record alone. Their sliders belong to another tab, and ShowTab reads the
    // record when that tab opens.
    for (std::size_t k = 0; k < reached.size() && k < v.size(); ++k)
        RecordSet(db, m_arrays, m_arrays.fps, reached[k], v[k]);
    AfterResolution(code);
}

void CSetupRecordPage::OpenResolutionList(int r) {
    if (!ResolutionCells() || r < 0 || r >= m_nRowCount || !m_pSetup) return;
    ListPopupRequest req;
    for (std::uint8_t code : ResolutionListCodes()) req.texts.push_back(ResolutionName(code));
    if (req.texts.empty()) return;
    // The list opens whatever the cell shows, an unnamed code too.
    RECT rc;
    m_cell[Row(r)].GetWindowRect(&rc);
    req.rcAnchor = rc;
    const CPoint pt = m_cell[Row(r)].PressPoint();
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = 100;
    // The row travels as the item type and comes back in OnListPopupResult, which is how the pick
    // finds its row.
    m_pSetup->OpenListPopup(this, r, req, FALSE);
}

// nIndex is a place in the list and not a code, so ResolutionListCodes has to return the same
// order here as when the list was opened. An index or row out of range changes nothing.
void CSetupRecordPage::OnListPopupResult(int nItemType, int nIndex) {
    const std::vector<std::uint8_t> codes = ResolutionListCodes();
    if (!ResolutionCells() || nIndex < 0 || static_cast<std::size_t>(nIndex) >= codes.size()) return;
    if (nItemType < 0 || nItemType >= m_nRowCount) return;
    OnResolution(nItemType, codes[static_cast<std::size_t>(nIndex)]);
}

void CSetupRecordPage::OnAudioSwitch(int r, bool on) {
    DbRecord& db = Record();
    if (DurationPage()) {
        // The family's rate rows are its switch rows (family 3's CIF groups of four).
        const bool video = m_nCurTab == kTabRate;
        const int bound = video ? m_nRowCount : m_nAudioRowCount;
        if (r < 0 || r >= bound) return;
        // The same buttons write either field: the video tab stores 0 or 1 in the rate array, the
        // audio tab in the audio array.
        const DbU8* f = video ? m_arrays.fps : m_arrays.audio;
        for (int t : MakeRule()->RateRows(ModeValues(), r)) {
            // Disabled cameras are passed over on both tabs, rows without usable audio on the
            // audio tab alone.
            if (t < 0 || t >= bound || CameraDisabled(t) || (!video && !AudioUsable(t))) continue;
            SetRowAudio(t, on, true);
            RecordSet(db, m_arrays, f, t, on ? 1 : 0);
        }
        return;
    }
    if (r < 0 || r >= m_nAudioRowCount) return;
    for (int t : SetupTargetRows(r, CheckedMask(), m_nAudioRowCount)) {
        // A row whose switches are off (no rate, no sound input, camera disabled) keeps its audio off.
        if (!AudioUsable(t) || CameraDisabled(t)) continue;
        SetRowAudio(t, on, true);
        RecordSet(db, m_arrays, m_arrays.audio, t, on ? 1 : 0);
    }
}

// The thumb is set to the value DurationDays makes of its dropped position, so that thumb, text
// and record agree.
void CSetupRecordPage::OnDaysSlider() {
    const int d = DurationDays(m_slider[0].m_nPos, DaysInTens());
    m_slider[0].SetPos(d);
    SetValueText(0, RecordPageFormat("%d %s", d, LoadResString(IDS_DAYS)));
    Record().Set(db::duration_days, static_cast<std::uint8_t>(d));
}

// Only adds ticks: a row the filter leaves out keeps the state it had. The filter drops disabled
// cameras on the rate tab and rows at rate 0 on the audio tab.
void CSetupRecordPage::OnSelectAll() {
    for (int r = 0; r < m_nRowCount; ++r) {
        bool check = true;
        if (SelectAllFiltered() && m_nCurTab == kTabRate && CameraDisabled(r)) check = false;
        if (SelectAllFiltered() && m_nCurTab == kTabAudio && Fps(r) == 0) check = false;
        if (check) m_check[Row(r)].SetCheck(BST_CHECKED);
    }
}

// Only the Normal kind hands its profile on; other kinds pass 0.
void CSetupRecordPage::OnCopyCam() {
    m_pSetup->ShowPage(SetupSwitch::CopyCam, m_arrays.copyCamType,
                       m_spec.kind == RecordPageKind::Normal ? m_nProfile : 0);
}

void CSetupRecordPage::OnRegion() {
    m_pSetup->ShowPage(SetupSwitch::MotionArea);
}

BOOL CSetupRecordPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // STN_CLICKED has the value 0, so this catches a click on a resolution cell. An id that fits
    // none of the ranges below goes to the base class.
    if (id >= IDC_RECORD_RES_CELL_FIRST && id < IDC_RECORD_RES_CELL_FIRST + 16 && HIWORD(wParam) == 0) {
        OpenResolutionList(static_cast<int>(id - IDC_RECORD_RES_CELL_FIRST));
        return TRUE;
    }
    if (HIWORD(wParam) != BN_CLICKED || !m_pSetup) return CSetupPage::OnCommand(wParam, lParam);
    if (id >= IDC_RECORD_CHECK_FIRST && id < IDC_RECORD_CHECK_FIRST + 16) {
        OnRowCheck(static_cast<int>(id - IDC_RECORD_CHECK_FIRST));
        return TRUE;
    }
    if (id >= IDC_RECORD_TAB_FIRST && id < IDC_RECORD_TAB_FIRST + static_cast<UINT>(TabCount())) {
        ShowTab(static_cast<int>(id - IDC_RECORD_TAB_FIRST));
        return TRUE;
    }
    if (id >= IDC_RECORD_RES_FIRST && id < IDC_RECORD_RES_FIRST + 60) {
        // Undoes the id made in CreateControls: offset 45 gives column 2 and row 5. The column is
        // then stored as the resolution code itself, so the columns have to stay in the code order
        // LatchResolution latches them by.
        const int k = static_cast<int>(id - IDC_RECORD_RES_FIRST) / 20;
        const int r = static_cast<int>(id - IDC_RECORD_RES_FIRST) % 20;
        if (r < 16) OnResolution(r, k);
        return TRUE;
    }
    if (id >= IDC_RECORD_AUDIO_ON_FIRST && id < IDC_RECORD_AUDIO_ON_FIRST + 16) {
        OnAudioSwitch(static_cast<int>(id - IDC_RECORD_AUDIO_ON_FIRST), true);
        return TRUE;
    }
    if (id >= IDC_RECORD_AUDIO_OFF_FIRST && id < IDC_RECORD_AUDIO_OFF_FIRST + 16) {
        OnAudioSwitch(static_cast<int>(id - IDC_RECORD_AUDIO_OFF_FIRST), false);
        return TRUE;
    }
    switch (id) {
        case IDC_RECORD_SELECT_ALL:
            OnSelectAll();
            return TRUE;
        case IDC_RECORD_UNSELECT_ALL:
            SetAllChecks(false);
            return TRUE;
        // The sub-pages replace this page: the switch runs once the button's click has returned.
        case IDC_RECORD_COPY_CAM:
            if (ShowsCopyCam()) PostMessage(WM_RECORD_PAGE_SUBPAGE, IDC_RECORD_COPY_CAM, 0);
            return TRUE;
        case IDC_RECORD_REGION:
            if (RegionShown()) PostMessage(WM_RECORD_PAGE_SUBPAGE, IDC_RECORD_REGION, 0);
            return TRUE;
        default:
            return CSetupPage::OnCommand(wParam, lParam);
    }
}

LRESULT CSetupRecordPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        // Signed arithmetic, so an id below the first slider gives a negative row that the range
        // test drops, where unsigned would wrap to a large number.
        const int r = static_cast<int>(wParam) - static_cast<int>(IDC_RECORD_SLIDER_FIRST);
        if (r >= 0 && r < m_nRowCount) {
            // The rows have one slider each for several settings, so the current tab decides what
            // a move means. On a Duration page only row 0 of the days tab counts.
            if (DurationPage()) {
                if (DaysTab() && r == 0) OnDaysSlider();
            } else if (m_nCurTab == kTabRate) {
                OnRateSlider(r);
            } else if (m_nCurTab == kTabSensitivity) {
                OnSensitivitySlider(r);
            }
        }
        return 0;
    }
    // Posted by OnCommand, so the button that was clicked has finished its own handling before
    // ShowPage switches pages.
    if (message == WM_RECORD_PAGE_SUBPAGE) {
        if (wParam == IDC_RECORD_COPY_CAM)
            OnCopyCam();
        else if (wParam == IDC_RECORD_REGION)
            OnRegion();
        return 0;  // the page may be gone now
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
