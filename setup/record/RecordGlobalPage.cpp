/*
 * Shows the recorder-wide record settings as rows of captions and values and writes a change
 * straight into the record. A table of row definitions drives each page: Layout places the rows,
 * OnInitDialog creates their controls and ShowLabels fills in the values. A click on a value opens
 * a list or slider in the setup window; the answer comes back with the row's item number, which
 * leads to the row again and to the page's Apply or the slider's store. The family classes
 * override texts, offers, shown index and storing, and these must agree on what a list index
 * means.
 */
#include "setup/record/RecordGlobalPage.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/record/RecordRules.h"

namespace {

using GL = GlobalList;

// Families 1, 4, 8 and 10: the row's key is its caption's id less 789, its item its value's id less 789.
constexpr GlobalRowDef kGlobalChooserRows[] = {
    {kGlobalWatermark, 790, 0, 0, IDS_WATERMARK, 0, 0, GL::OnOff, FieldOf(db::watermark), 0, 0},
    {kGlobalOverwrite, 791, 1, 0, IDS_HDD_OVERWRITE, 0, 0, GL::OnOff, FieldOf(db::hdd_overwrite), 0, 0},
    {kGlobalQuality, 792, 797, 0, IDS_QUALITY, 0, 0, GL::Quality, FieldOf(db::rec_quality), 8, 140},
    {kGlobalAlarmMode, 793, 798, 0, IDS_ALARM_MODE, IDS_ALARM_EVENT_MODE, 0, GL::AlarmMode,
     FieldOf(db::alarm_mode), 9, 160},
    {kGlobalNonAlarmRes, 794, 799, 0, IDS_NON_ALARMED_RESOLUTION, 0, 0, GL::Resolution,
     FieldOf(db::non_alarm_resolution), 10, 140},
    {kGlobalNonAlarmFps, 795, 800, 802, IDS_NON_ALARMED_FPS, 0, IDS_FPS, GL::NonAlarmRate,
     FieldOf(db::non_alarm_fps), 11, 70},
    {kGlobalPostDuration, 796, 801, 803, IDS_POST_ALARM_DURATION, IDS_POST_DURATION, IDS_SECOND_MARK,
     GL::PostSlider, FieldOf(db::post_alarm_duration), 12, 328},
    {kGlobalPreRes, 805, 806, 0, IDS_PRE_ALARM_RESOLUTION, IDS_PRE_RESOLUTION, 0, GL::Resolution,
     FieldOf(db::pre_alarm_resolution), 17, 140},
    {kGlobalPreFps, 807, 808, 811, IDS_PRE_ALARM_FPS, IDS_PRE_FPS, IDS_FPS, GL::PreRate,
     FieldOf(db::pre_alarm_fps), 19, 70},
    {kGlobalPreDuration, 809, 810, 804, IDS_PRE_ALARM_DURATION, IDS_PRE_DURATION, IDS_SECOND_MARK,
     GL::PreDuration, FieldOf(db::pre_alarm_duration), 21, 70},
    {kGlobalNonAlarmMode, 812, 813, 0, IDS_NON_ALARMED_MODE, 0, 0, GL::NonAlarmMode,
     FieldOf(db::non_alarm_mode), 24, 160},
    {kGlobalDisplayMode, 814, 815, 0, IDS_ALARM_DISPLAY_MODE, 0, 0, GL::DisplayMode,
     FieldOf(db::alarm_display_mode), 26, 160},
    {kGlobalDisplayFreeze, 816, 817, 0, IDS_ALARM_DISPLAY_FREEZE, 0, 0, GL::DisplayFreeze,
     FieldOf(db::alarm_display_freeze), 28, 120},
};

// Family 3: keys are the layout's row kinds; the non-event block's three rows come last (keys 100..102).
constexpr int kGlobalP6000BlockKey = 100;
// Item numbers are unique only within one kind of popup: the post duration slider and the last
// block row both use 10, which is why RowOfItem also asks for the kind. The block rows share one
// field at elements 0 to 2 and offer 2, 4 and 6 entries, that is rates up to 1, 3 and 5.
constexpr GlobalRowDef kGlobalP6000Rows[] = {
    {kP6000Watermark, 790, 0, 0, IDS_WATERMARK, 0, 0, GL::OnOff, FieldOf(db::watermark), 0, 0},
    {kP6000Overwrite, 791, 1, 0, IDS_HDD_OVERWRITE, 0, 0, GL::OnOff, FieldOf(db::hdd_overwrite), 0, 0},
    {kP6000PreRes, 792, 797, 0, IDS_PRE_RESOLUTION, 0, 0, GL::Resolution, FieldOf(db::pre_alarm_resolution),
     0, 140},
    {kP6000PreFps, 793, 798, 802, IDS_PRE_FPS, 0, IDS_FPS, GL::PreRate, FieldOf(db::pre_alarm_fps), 1, 200},
    {kP6000PreDuration, 794, 799, 803, IDS_PRE_DURATION, 0, IDS_SECOND_MARK, GL::PreDuration,
     FieldOf(db::pre_alarm_duration), 2, 70},
    {kP6000PostDuration, 795, 800, 804, IDS_POST_DURATION, 0, IDS_SECOND_MARK, GL::PostSlider,
     FieldOf(db::post_alarm_duration), 10, 328},
    {kP6000Quality, 796, 801, 0, IDS_QUALITY, 0, 0, GL::Quality, FieldOf(db::rec_quality), 4, 140},
    {kP6000Audio, 807, 808, 0, IDS_AUDIO, 0, 0, GL::Camera, FieldOf(db::rec_audio_p6000), 6, 120},
    {kP6000Mode, 805, 806, 0, IDS_ALARM_MODE, 0, 0, GL::AlarmMode, FieldOf(db::alarm_mode), 5, 160},
    {kGlobalP6000BlockKey, 813, 816, 819, 0, 0, IDS_FPS, GL::SmallRate, FieldOf(db::global_p6000_8_10), 8,
     100, 2, 0},
    {kGlobalP6000BlockKey + 1, 814, 817, 820, 0, 0, IDS_FPS, GL::SmallRate, FieldOf(db::global_p6000_8_10), 9,
     100, 4, 1},
    {kGlobalP6000BlockKey + 2, 815, 818, 821, 0, 0, IDS_FPS, GL::SmallRate, FieldOf(db::global_p6000_8_10),
     10, 100, 6, 2},
};

// Family 2: six fixed rows.
constexpr GlobalRowDef kGlobalP7000Rows[] = {
    {kGlobalWatermark, 790, 0, 0, IDS_WATERMARK, 0, 0, GL::OnOff, FieldOf(db::watermark), 0, 0},
    {kGlobalOverwrite, 791, 1, 0, IDS_HDD_OVERWRITE, 0, 0, GL::OnOff, FieldOf(db::hdd_overwrite), 0, 0},
    {kGlobalPreDuration, 794, 799, 803, IDS_PRE_DURATION, 0, IDS_SECOND_MARK, GL::PreDuration,
     FieldOf(db::pre_alarm_duration), 2, 70},
    {kGlobalPostDuration, 795, 800, 804, IDS_POST_DURATION, 0, IDS_SECOND_MARK, GL::PostSlider,
     FieldOf(db::post_alarm_duration), 10, 328},
    {kGlobalQuality, 796, 801, 0, IDS_QUALITY, 0, 0, GL::Quality, FieldOf(db::rec_quality), 4, 140},
    {kGlobalAlarmMode, 805, 806, 0, IDS_ALARM_EVENT_MODE, 0, 0, GL::AlarmMode, FieldOf(db::alarm_mode), 5,
     160},
};

std::vector<CString> GlobalPageTexts(std::initializer_list<UINT> ids) {
    std::vector<CString> out;
    for (UINT id : ids) out.push_back(LoadResString(id));
    return out;
}

std::vector<CString> GlobalPageNumbers(std::initializer_list<int> values) {
    std::vector<CString> out;
    char buf[16];
    for (int v : values) {
        std::snprintf(buf, sizeof buf, "%d", v);
        out.push_back(buf);
    }
    return out;
}

// Cuts a list to its first n entries. The clamp lets callers pass a computed count unchecked: -1
// gives an empty list, and 9 on a list of six gives all six.
std::vector<CString> GlobalPageFirst(std::vector<CString> v, int n) {
    v.resize(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(v.size()))));
    return v;
}

}  // namespace

// ---- the frame of the four pages

CSetupRecordGlobalPage::CSetupRecordGlobalPage(UINT nTemplate, std::span<const GlobalRowDef> rows)
    : CSetupPage(nTemplate), m_defs(rows) {}

// The format must take exactly one int. Text longer than 15 characters is cut to fit the buffer.
CString CSetupRecordGlobalPage::Number(int v, const char* fmt) {
    char buf[16];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Any non-zero standard counts as PAL. It is read from the record at each call, so rate lists
// follow the value stored now.
bool CSetupRecordGlobalPage::Pal() const {
    return Record().Get(db::video_standard) != 0;
}

// Without a connection all 16 cameras count. The clamp bounds the camera loops in Apply, which
// index the record's per-camera arrays with it.
int CSetupRecordGlobalPage::Channels() const {
    return m_pSetup && m_pSetup->m_facts.connected ? std::clamp(m_pSetup->m_facts.channelNum, 0, 16) : 16;
}

// row.index picks the element where several rows share one field, as family 3's block does.
std::uint32_t CSetupRecordGlobalPage::Stored(const GlobalRowDef& row) const {
    return ReadSetupField(Record(), row.field, row.index);
}

void CSetupRecordGlobalPage::Store(const GlobalRowDef& row, std::uint32_t v) {
    WriteSetupField(Record(), row.field, row.index, v);
}

const GlobalRowDef* CSetupRecordGlobalPage::RowOfKey(int key) const {
    for (const GlobalRowDef& r : m_defs)
        if (r.key == key) return &r;
    return nullptr;
}

// Switch rows must be skipped because they carry item 0 too, the same as family 3's pre-event
// resolution. The slider flag separates rows of different popup kinds that share a number.
const GlobalRowDef* CSetupRecordGlobalPage::RowOfItem(int item, bool slider) const {
    for (const GlobalRowDef& r : m_defs)
        if (r.list != GL::OnOff && r.item == item && (r.list == GL::PostSlider) == slider) return &r;
    return nullptr;
}

GlobalRowPlace CSetupRecordGlobalPage::PlaceRow(int key, int n) const {
    GlobalRowPlace p{};
    const GlobalRowDef* r = RowOfKey(key);
    if (!r) return p;
    p.def = static_cast<std::size_t>(r - m_defs.data());
    const int y = 23 * n;
    p.caption = CRect(6, y + 9, 6 + 174, y + 9 + 14);
    // A switch row has no unit text, so its unit rectangle holds the Off button and its value
    // rectangle the On button.
    if (r->list == GL::OnOff) {
        p.value = CRect(182, y + 6, 282, y + 23);
        p.unit = CRect(283, y + 6, 383, y + 23);
    } else if (r->unitId) {
        p.value = CRect(210, y + 8, 280, y + 22);
        p.unit = CRect(310, y + 8, 350, y + 22);
    } else {
        p.value = CRect(210, y + 8, 340, y + 22);
    }
    return p;
}

CString CSetupRecordGlobalPage::Caption(const GlobalRowDef& row) const {
    return row.caption ? LoadResString(row.caption) : CString();
}

// An entry's position is the index that ShownIndex returns and Apply receives, so entries cannot
// be reordered without changing what is stored. The rate lists come from the family classes; a
// kind not handled here gives an empty list, which means a blank label and no popup.
std::vector<CString> CSetupRecordGlobalPage::Texts(const GlobalRowDef& row) const {
    switch (row.list) {
        case GL::Resolution: {
            std::vector<CString> t = GlobalPageTexts({IDS_RES_4CIF, IDS_RES_2CIF, IDS_RES_CIF});
            t[0] = "D1";
            return t;
        }
        case GL::PreDuration:
            return GlobalPageNumbers({0, 5, 10, 15, 20});
        case GL::Quality:
            return GlobalPageTexts({IDS_BEST, IDS_GOOD, IDS_STANDARD});
        case GL::AlarmMode:
            return GlobalPageTexts({IDS_NORMAL, IDS_EXCLUSIVE});
        case GL::NonAlarmMode:
            return GlobalPageTexts({IDS_STANDARD, IDS_EXCLUSIVE});
        case GL::DisplayMode:
            return GlobalPageTexts({IDS_NO_CHANGE, IDS_FULL_SCREEN, IDS_QUAD});
        case GL::DisplayFreeze:
            return GlobalPageTexts({IDS_OFF, IDS_ON});
        case GL::SmallRate:
            return GlobalPageNumbers({0, 1, 2, 3, 4, 5});
        // The label counts from 1 and the index from 0: the entry ending in 03 is index 2.
        case GL::Camera: {
            std::vector<CString> t;
            for (int c = 1; c <= 16; ++c) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%s%02d", LoadResString(IDS_CH).c_str(), c);
                t.push_back(buf);
            }
            return t;
        }
        default:
            return {};
    }
}

// Texts holds what a stored value can be shown as, Offered the leading part of it that may be
// picked now. Keeping them apart lets a stored value outside the current offer still show its
// text.
std::vector<CString> CSetupRecordGlobalPage::Offered(const GlobalRowDef& row) const {
    if (row.list == GL::SmallRate) return GlobalPageFirst(Texts(row), row.count);
    return Texts(row);
}

// Turns a stored value into a position in Texts. Pre durations are stored in seconds and have to
// be looked up; the false selects the five-step list rather than family 3's short one.
int CSetupRecordGlobalPage::ShownIndex(const GlobalRowDef& row) const {
    const std::uint32_t v = Stored(row);
    if (row.list == GL::PreDuration) return GlobalDurationIndex(static_cast<int>(v), false);
    // A block rate at or past the row's count shows as the first entry: with a count of 2, a
    // stored 3 shows 0.
    if (row.list == GL::SmallRate) return v < static_cast<std::uint32_t>(row.count) ? static_cast<int>(v) : 0;
    // Large values become -1, which ShowLabels turns into an empty label; this also keeps the
    // conversion to int in range.
    return v > 1000 ? -1 : static_cast<int>(v);
}

// Returns null for a switch row and for a row the layout left out. OnCommand and both popup
// results rely on that to ignore ids and items that have no value cell on this page.
CSetupCell* CSetupRecordGlobalPage::ValueLabel(UINT id) const {
    const auto it = m_values.find(id);
    return it == m_values.end() ? nullptr : it->second.get();
}

CSkinLabel* CSetupRecordGlobalPage::CaptionLabel(UINT id) const {
    const auto it = m_captions.find(id);
    return it == m_captions.end() ? nullptr : it->second.get();
}

CString CSetupRecordGlobalPage::ValueText(UINT id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? CString() : it->second;
}

bool CSetupRecordGlobalPage::RowShown(int key) const {
    for (const GlobalRowPlace& p : m_globalPlaces)
        if (m_defs[p.def].key == key) return true;
    return false;
}

CString CSetupRecordGlobalPage::CaptionOf(int key) const {
    const GlobalRowDef* r = RowOfKey(key);
    if (!r) return CString();
    const auto it = m_captionTexts.find(r->captionId);
    return it == m_captionTexts.end() ? CString() : it->second;
}

// Layout, Caption and BackgroundBitmap are virtual and called from here, so a family page whose
// versions of them read its own members must fill those members before it calls this.
BOOL CSetupRecordGlobalPage::OnInitDialog() {
    m_nBackBitmap = BackgroundBitmap();
    CSetupPage::OnInitDialog();
    m_globalPlaces = Layout();
    const COLORREF caption = RGB(90, 90, 120);
    for (const GlobalRowPlace& p : m_globalPlaces) {
        const GlobalRowDef& r = m_defs[p.def];
        auto cap = std::make_unique<CSkinLabel>();
        cap->Create("", WS_CHILD | WS_VISIBLE, p.caption, this, r.captionId);
        cap->SetStyle(caption, caption, 0, FALSE, TRUE, 9, "Arial Bold");
        m_captionTexts[r.captionId] = Caption(r);
        cap->SetText(m_captionTexts[r.captionId].c_str());
        m_captions[r.captionId] = std::move(cap);
        if (r.list == GL::OnOff) {
            // For a switch row valueId is no control id but the position, 0 or 1, in m_on and
            // m_off, and the offset of its two button ids.
            const int sw = static_cast<int>(r.valueId);
            CSkinTextButton* b[2] = {&m_on[sw], &m_off[sw]};
            const CRect rc[2] = {p.value, p.unit};
            const UINT ids[2] = {IDC_GLOBAL_ON_FIRST + r.valueId, IDC_GLOBAL_OFF_FIRST + r.valueId};
            const UINT strips[2] = {IDB_LOCALSETUP_ON, IDB_LOCALSETUP_OFF};
            const UINT texts[2] = {IDS_ON, IDS_OFF};
            const bool on = Stored(r) == 1;
            for (int k = 0; k < 2; ++k) {
                b[k]->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc[k], this, ids[k]);
                b[k]->SetBitmap(strips[k]);
                // The rectangle is set again after the bitmap, so the button ends up at the
                // layout's size whatever size the bitmap brings.
                b[k]->MoveWindow(rc[k].left, rc[k].top, rc[k].Width(), rc[k].Height());
                b[k]->SetCaptionFont(9, 0, 700, "Arial Bold");
                b[k]->SetCaption(38, LoadResString(texts[k]), FALSE);
                // Lights the button that matches the stored value: with the setting off, k = 0
                // compares true with false and gets 0, while k = 1 compares false with false and
                // gets 1.
                b[k]->SetState((k == 0) == on ? 1 : 0);
            }
            if (!SwitchEnabled(sw)) {
                // Shown as it stands but not to be changed.
                for (CSkinTextButton* x : b) {
                    x->SetState(0);
                    x->EnableWindow(FALSE);
                }
            }
            continue;
        }
        auto v = std::make_unique<CSetupCell>();
        // SS_NOTIFY makes the static control send its clicks to the page as WM_COMMAND; without it
        // OnCommand would not hear of them and no popup would open.
        v->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, p.value, this, r.valueId);
        v->SetBitmap(0, IDB_VALUE_LABEL);
        v->SetStyle(RGB(0, 210, 230), RGB(60, 60, 120), 0, TRUE, TRUE, 9, "Arial Bold");
        v->MoveWindow(p.value.left, p.value.top, p.value.Width(), p.value.Height());
        m_values[r.valueId] = std::move(v);
        if (r.unitId) {
            auto u = std::make_unique<CSkinLabel>();
            u->Create("", WS_CHILD | WS_VISIBLE, p.unit, this, r.unitId);
            u->SetStyle(caption, caption, 0, FALSE, TRUE, 9, "Arial Bold");
            u->SetText(LoadResString(r.unitText).c_str());
            m_units[r.unitId] = std::move(u);
        }
    }
    // Controls that belong to no table row are added once the rows exist; family 3 uses this for
    // its block caption and wide buttons.
    InitExtra();
    ShowLabels();
    return TRUE;
}

// Refreshes the values of all placed rows, not just the changed one, because one pick can alter
// others: a new resolution also resets a rate. Switch rows have no cell and are passed over;
// SetSwitch keeps their buttons up to date.
void CSetupRecordGlobalPage::ShowLabels() {
    for (const GlobalRowPlace& p : m_globalPlaces) {
        const GlobalRowDef& r = m_defs[p.def];
        CSetupCell* cell = ValueLabel(r.valueId);
        if (!cell) continue;
        CString text;
        if (r.list == GL::PostSlider) {
            // Until the slider has been used on this page the stored number is shown plain;
            // afterwards the text made with the page's slider format is used.
            text = m_sliderText.IsEmpty() ? Number(static_cast<int>(Stored(r))) : m_sliderText;
        } else {
            const std::vector<CString> t = Texts(r);
            const int i = ShownIndex(r);
            // An index outside the list, such as -1, leaves the text empty instead of reading past
            // the end.
            if (i >= 0 && static_cast<std::size_t>(i) < t.size()) text = t[static_cast<std::size_t>(i)];
        }
        m_texts[r.valueId] = text;
        cell->SetText(text.c_str());
    }
}

void CSetupRecordGlobalPage::OpenPicker(UINT id) {
    if (!m_pSetup || Leaving()) return;
    const GlobalRowDef* r = nullptr;
    // Switch rows are left out because their valueId is a position and not a control id.
    for (const GlobalRowDef& d : m_defs)
        if (d.list != GL::OnOff && d.valueId == id) r = &d;
    CSetupCell* cell = ValueLabel(id);
    if (!r || !cell) return;
    RECT rc;
    cell->GetWindowRect(&rc);
    const CPoint pt = cell->PressPoint();
    if (r->list == GL::PostSlider) {
        // These limits hold unless the page's SliderRange changes them; OnSliderPopupResult has to
        // start from the same pair.
        int lo = 10, hi = 240;
        SliderRange(lo, hi);
        SliderPopupRequest req;
        req.nRows = 1;
        // The slider cannot open outside its range, so a stored 5 with limits 10 and 240 opens at
        // 10. The record itself is not changed by opening.
        req.nVal1 = std::clamp(static_cast<int>(Stored(*r)), lo, hi);
        req.nVal2 = lo;
        req.nVal3 = hi;
        req.rcAnchor = rc;
        req.nAnchorX = pt.x;
        req.nAnchorY = pt.y;
        req.nWidth = r->width;
        // The item number given here comes back as nItemType and is the link from the result to
        // the row.
        m_pSetup->OpenSliderPopup(this, r->item, req, FALSE);
        return;
    }
    // A stored value without an entry shows an empty label that still opens its list.
    ListPopupRequest req;
    req.texts = Offered(*r);
    // An empty offer means the row cannot be changed now, as with the non-alarmed rate while
    // recording is exclusive, so no popup opens.
    if (req.texts.empty()) return;
    req.rcAnchor = rc;
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = r->width;
    m_pSetup->OpenListPopup(this, r->item, req, Grid(*r) ? TRUE : FALSE);
}

// The index is checked against a freshly built offer, because the offer depends on the record as
// it stands at this moment. Apply may write several fields, hence the refresh of the labels
// afterwards.
void CSetupRecordGlobalPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving()) return;
    const GlobalRowDef* r = RowOfItem(nItemType, false);
    if (!r || !ValueLabel(r->valueId)) return;
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= Offered(*r).size()) return;
    Apply(*r, nIndex);
    ShowLabels();
}

void CSetupRecordGlobalPage::OnSliderPopupResult(int nItemType, int a, int, int) {
    if (Leaving()) return;
    const GlobalRowDef* r = RowOfItem(nItemType, true);
    if (!r || !ValueLabel(r->valueId)) return;
    int lo = 10, hi = 240;
    SliderRange(lo, hi);
    const int before = static_cast<int>(Stored(*r));
    // A stored value outside the range stays while the slider closes where it opened.
    if ((before < lo || before > hi) && a == std::clamp(before, lo, hi)) return;
    const int v = std::clamp(a, lo, hi);
    Store(*r, static_cast<std::uint32_t>(v));
    m_sliderText = Number(v, SliderFormat());
    ShowLabels();
}

// Stores through the placed rows, so a switch that the layout left out changes nothing. The button
// pair is set here by hand because ShowLabels does not touch switches.
void CSetupRecordGlobalPage::SetSwitch(int r, bool on) {
    if (r < 0 || r > 1 || !SwitchEnabled(r)) return;
    for (const GlobalRowPlace& p : m_globalPlaces) {
        const GlobalRowDef& d = m_defs[p.def];
        if (d.list != GL::OnOff || static_cast<int>(d.valueId) != r) continue;
        m_on[r].SetState(on ? 1 : 0);
        m_off[r].SetState(on ? 0 : 1);
        m_on[r].Invalidate();
        m_off[r].Invalidate();
        Store(d, on ? 1 : 0);
    }
    if (m_pSetup) m_pSetup->ClosePopups();
}

BOOL CSetupRecordGlobalPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Once the page is on its way out commands are swallowed, so a late click can neither write to
    // the record nor open a popup.
    if (Leaving()) return TRUE;
    if (code == BN_CLICKED && (id == IDC_GLOBAL_ON_FIRST || id == IDC_GLOBAL_ON_FIRST + 1)) {
        SetSwitch(static_cast<int>(id - IDC_GLOBAL_ON_FIRST), true);
        return TRUE;
    }
    if (code == BN_CLICKED && (id == IDC_GLOBAL_OFF_FIRST || id == IDC_GLOBAL_OFF_FIRST + 1)) {
        SetSwitch(static_cast<int>(id - IDC_GLOBAL_OFF_FIRST), false);
        return TRUE;
    }
    // Notification code 0 is what a static control sends for a click. Buttons and menus use 0 as
    // well, so the lookup of the id decides whether a value cell was meant.
    if (code == 0 && ValueLabel(id)) {
        OpenPicker(id);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

// ---- families 1 and 4

CSetupRecordGlobalPage_K7000::CSetupRecordGlobalPage_K7000()
    : CSetupRecordGlobalPage(1105, kGlobalChooserRows) {}

BOOL CSetupRecordGlobalPage_K7000::OnInitDialog() {
    // Both flags are set before the base call, because creating the rows already asks Caption and
    // filling them asks the rate overrides, which read m_bAlarmWording.
    const DbVersion v{m_pSetup->m_nMajor, m_pSetup->m_nMinor};
    m_bAlarmEventMode = GlobalK7000AlarmEventMode(v);
    m_bAlarmWording = GlobalK7000AlarmWording(v);
    return CSetupRecordGlobalPage::OnInitDialog();
}

std::vector<GlobalRowPlace> CSetupRecordGlobalPage_K7000::Layout() const {
    std::vector<GlobalRowPlace> out;
    // The record's version decides which rows exist and in what order; a key's position in the
    // list becomes its line, so leaving out a row moves the later ones up.
    const std::vector<int> keys = GlobalK7000RowKeys({m_pSetup->m_nMajor, m_pSetup->m_nMinor});
    for (std::size_t n = 0; n < keys.size(); ++n) out.push_back(PlaceRow(keys[n], static_cast<int>(n)));
    return out;
}

UINT CSetupRecordGlobalPage_K7000::BackgroundBitmap() const {
    const DbVersion v{m_pSetup->m_nMajor, m_pSetup->m_nMinor};
    // The alarm wording is tested first and so wins when a version satisfies both tests.
    return GlobalK7000AlarmWording(v)     ? IDB_RECORD_GLOBAL_BG_NEW
           : GlobalK7000AlarmEventMode(v) ? IDB_RECORD_GLOBAL_BG_MID
                                          : IDB_RECORD_GLOBAL_BG_OLD;
}

CString CSetupRecordGlobalPage_K7000::Caption(const GlobalRowDef& row) const {
    // Only rows whose name differs between versions have an old caption in the table; for the
    // others it is 0 and the usual caption is used.
    if (!m_bAlarmWording && row.oldCaption) return LoadResString(row.oldCaption);
    return CSetupRecordGlobalPage::Caption(row);
}

// Both rate rows use one list, built from the video standard and the window's middle PAL rate.
// Apply turns an index back into a rate with the same two values, so the two places have to stay
// in step.
std::vector<CString> CSetupRecordGlobalPage_K7000::Texts(const GlobalRowDef& row) const {
    if (row.list == GL::PreRate || row.list == GL::NonAlarmRate) {
        std::vector<CString> t;
        for (int r : GlobalK7000Rates(Pal(), m_pSetup->m_nPalMidFps)) t.push_back(Number(r));
        return t;
    }
    return CSetupRecordGlobalPage::Texts(row);
}

std::vector<CString> CSetupRecordGlobalPage_K7000::Offered(const GlobalRowDef& row) const {
    const DbRecord& db = Record();
    const int sub = m_pSetup->m_nSubModel, mid = m_pSetup->m_nPalMidFps;
    if (row.list == GL::NonAlarmRate) {
        // Recording on alarms only: the non-alarmed rate stays 0.
        if (m_bAlarmWording && db.Get(db::alarm_mode) == 1) return {};
        // The count depends on the resolution stored now, so the same row can offer fewer or more
        // rates after a resolution pick. The first argument tells the pre-alarm row (true) from
        // the non-alarmed one (false).
        return GlobalPageFirst(
            Texts(row), GlobalK7000RateCount(false, m_bAlarmWording, db.Get(db::non_alarm_resolution), sub,
                                             Channels(), Pal(), mid));
    }
    if (row.list == GL::PreRate)
        return GlobalPageFirst(
            Texts(row), GlobalK7000RateCount(true, m_bAlarmWording, db.Get(db::pre_alarm_resolution), sub,
                                             Channels(), Pal(), mid));
    return CSetupRecordGlobalPage::Offered(row);
}

// Rates are stored as numbers and not as list positions, so both rate rows need a lookup before
// their text can be found.
int CSetupRecordGlobalPage_K7000::ShownIndex(const GlobalRowDef& row) const {
    if (row.list == GL::PreRate) return GlobalK7000PreRateIndex(static_cast<int>(Stored(row)), Pal());
    if (row.list == GL::NonAlarmRate) return GlobalK7000NonAlarmRateIndex(static_cast<int>(Stored(row)));
    return CSetupRecordGlobalPage::ShownIndex(row);
}

// The slider's limits follow the same version test as the captions: 1 to 99 seconds with the alarm
// wording, 10 to 240 without it.
void CSetupRecordGlobalPage_K7000::SliderRange(int& min, int& max) const {
    min = m_bAlarmWording ? 1 : 10;
    max = m_bAlarmWording ? 99 : 240;
}

void CSetupRecordGlobalPage_K7000::Apply(const GlobalRowDef& row, int index) {
    DbRecord& db = Record();
    const bool pal = Pal();
    const int mid = m_pSetup->m_nPalMidFps, sub = m_pSetup->m_nSubModel, n = Channels();
    // The mode is read before anything is stored, so the alarm mode case below can still compare
    // the old mode with the picked one.
    const std::uint32_t mode = db.Get(db::alarm_mode);
    // A resolution pick resets its rate first, so picking the stored resolution again resets it too.
    if (row.item == 17 || (row.item == 10 && m_bAlarmWording)) {
        const int fps = GlobalK7000DefaultFps(row.item, index, m_bAlarmWording, mode, pal, mid, sub, n);
        // A negative default becomes 0; cast directly to a byte, -1 would be stored as 255.
        db.Set(row.item == 17 ? db::pre_alarm_fps : db::non_alarm_fps,
               static_cast<std::uint8_t>(std::max(fps, 0)));
    }
    switch (row.item) {
        case 9:
            // Runs on the change from Normal to Exclusive and not when Exclusive is picked again,
            // so rates edited since then are kept. The audio event, motion and alarm rates of the
            // counted cameras go to the middle PAL rate, or to 5 otherwise.
            if (mode == 0 && index == 1) {
                const auto r = static_cast<std::uint8_t>(pal ? mid : 5);
                for (int c = 0; c < n; ++c) {
                    db.Set(db::audio_event_fps, c, r);
                    db.Set(db::motion_fps, c, r);
                    db.Set(db::alarm_fps, c, r);
                }
                if (m_bAlarmWording) db.Set(db::non_alarm_fps, std::uint8_t{0});
            }
            Store(row, static_cast<std::uint32_t>(index));
            break;
        case 10:
        case 17:
            // Picking the stored resolution ends here, with its rate already reset above but the
            // per-camera rates of older records left alone.
            if (Stored(row) == static_cast<std::uint32_t>(index)) break;
            Store(row, static_cast<std::uint32_t>(index));
            if (row.item == 17 && m_pSetup->m_nMajor < 2) {
                // Older records keep one rate for every mode: the pre-alarm rate.
                const std::uint8_t fps = db.Get(db::pre_alarm_fps);
                for (int c = 0; c < n; ++c)
                    for (const DbU8* f : {&db::normal_fps, &db::audio_event_fps, &db::schedule_fps,
                                          &db::motion_fps, &db::alarm_fps})
                        db.Set(*f, c, fps);
            }
            break;
        case 11:
        case 19:
            Store(row, static_cast<std::uint32_t>(GlobalK7000RateOfIndex(index, pal, mid)));
            break;
        case 21:
            // The record holds seconds: entry 3 of 0, 5, 10, 15, 20 stands for 15.
            Store(row, static_cast<std::uint32_t>(GlobalDurationSeconds(index, false)));
            break;
        default:
            // For the remaining lists, such as quality and the display rows, the position is
            // itself the stored value.
            Store(row, static_cast<std::uint32_t>(index));
            break;
    }
}

// ---- families 8 and 10

CSetupRecordGlobalPage_VX3020N::CSetupRecordGlobalPage_VX3020N()
    : CSetupRecordGlobalPage(10094, kGlobalChooserRows) {}

// Two families share this page; this test separates them where their resolution lists and default
// rates differ.
bool CSetupRecordGlobalPage_VX3020N::Family10() const {
    return m_pSetup->m_nFamily == MF_TW7000;
}

std::vector<GlobalRowPlace> CSetupRecordGlobalPage_VX3020N::Layout() const {
    std::vector<GlobalRowPlace> out;
    const std::vector<int> keys = GlobalVX3020NRowKeys();
    for (std::size_t n = 0; n < keys.size(); ++n) out.push_back(PlaceRow(keys[n], static_cast<int>(n)));
    return out;
}

UINT CSetupRecordGlobalPage_VX3020N::BackgroundBitmap() const {
    return IDB_RECORD_GLOBAL_VX3020N_BG;
}

// Resolutions stand in the order of their stored codes, since the base ShownIndex uses the stored
// value as the position. Rates likewise run from 0 to 12, so a rate is its own index.
std::vector<CString> CSetupRecordGlobalPage_VX3020N::Texts(const GlobalRowDef& row) const {
    if (row.list == GL::Resolution) {
        std::vector<CString> t;
        for (const char* s : {"D1", "2CIF", "CIF", "720P", "1080P", "960H"}) t.push_back(s);
        return t;
    }
    if (row.list == GL::PreRate || row.list == GL::NonAlarmRate)
        return GlobalPageNumbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    return CSetupRecordGlobalPage::Texts(row);
}

std::vector<CString> CSetupRecordGlobalPage_VX3020N::Offered(const GlobalRowDef& row) const {
    const DbRecord& db = Record();
    if (row.list == GL::Resolution) {
        // The offer is not in code order for family 10: its fourth entry, index 3, is 960H, while
        // 960H stands at position 5 in Texts. Apply therefore has to convert a picked index to a
        // code before storing it.
        std::vector<CString> t = GlobalPageFirst(Texts(row), 5);
        if (Family10()) t[3] = "960H";
        return GlobalPageFirst(t, GlobalVX3020NResolutionCount(Family10()));
    }
    if (row.list == GL::NonAlarmRate) {
        // In exclusive mode the non-alarmed rate stays at 0, so nothing is offered and no list
        // opens.
        if (db.Get(db::alarm_mode) == 1) return {};
        return GlobalPageFirst(Texts(row), GlobalVX3020NRateCount(db.Get(db::non_alarm_resolution)));
    }
    if (row.list == GL::PreRate)
        return GlobalPageFirst(Texts(row), GlobalVX3020NRateCount(db.Get(db::pre_alarm_resolution)));
    return CSetupRecordGlobalPage::Offered(row);
}

int CSetupRecordGlobalPage_VX3020N::ShownIndex(const GlobalRowDef& row) const {
    return CSetupRecordGlobalPage::ShownIndex(row);
}

void CSetupRecordGlobalPage_VX3020N::SliderRange(int& min, int& max) const {
    min = 1;
    max = 99;
}

void CSetupRecordGlobalPage_VX3020N::Apply(const GlobalRowDef& row, int index) {
    DbRecord& db = Record();
    const std::uint32_t mode = db.Get(db::alarm_mode);
    if (row.item == 10 || row.item == 17) {
        // The condition covers the whole expression up to the question mark: a non-alarmed
        // resolution picked in exclusive mode gets rate 0, while the pre-alarm row gets its
        // default in either mode.
        const int fps = row.item == 10 && mode == 1 ? 0 : GlobalVX3020NDefaultFps(index, Family10());
        db.Set(row.item == 17 ? db::pre_alarm_fps : db::non_alarm_fps,
               static_cast<std::uint8_t>(std::max(fps, 0)));
        // The index refers to the family's offer and the record holds a code. The rate above is
        // reset even when the code turns out to be the same.
        const std::uint8_t code = GlobalVX3020NCodeOfIndex(index, Family10());
        if (Stored(row) != code) Store(row, code);
        return;
    }
    // Going from Normal to Exclusive clears the non-alarmed rate, in keeping with the empty offer
    // for it in that mode. The mode itself is stored by the last branch below.
    if (row.item == 9 && mode == 0 && index == 1) db.Set(db::non_alarm_fps, std::uint8_t{0});
    if (row.item == 21)
        Store(row, static_cast<std::uint32_t>(GlobalDurationSeconds(index, false)));
    else
        Store(row, static_cast<std::uint32_t>(index));
}

// ---- family 2

CSetupRecordGlobalPage_P7000::CSetupRecordGlobalPage_P7000()
    : CSetupRecordGlobalPage(1106, kGlobalP7000Rows) {}

std::vector<GlobalRowPlace> CSetupRecordGlobalPage_P7000::Layout() const {
    std::vector<GlobalRowPlace> out;
    for (std::size_t i = 0; i < m_defs.size(); ++i) {
        const int n = static_cast<int>(i);
        GlobalRowPlace p = PlaceRow(m_defs[i].key, n);
        p.caption = CRect(9, 9 + 23 * n, 9 + 148, 23 + 23 * n);
        if (m_defs[i].list != GL::OnOff) {
            // Quality and alarm mode show words and get 135 pixels; the durations show numbers,
            // get 70 and leave room for the unit at 320.
            const bool wide = m_defs[i].list == GL::Quality || m_defs[i].list == GL::AlarmMode;
            const int x = wide ? 220 : 225;
            p.value = CRect(x, 8 + 23 * n, x + (wide ? 135 : 70), 22 + 23 * n);
            if (m_defs[i].unitId) p.unit = CRect(320, 8 + 23 * n, 380, 22 + 23 * n);
        }
        out.push_back(p);
    }
    return out;
}

UINT CSetupRecordGlobalPage_P7000::BackgroundBitmap() const {
    return IDB_RECORD_GLOBAL_P7000_BG;
}

std::vector<CString> CSetupRecordGlobalPage_P7000::Texts(const GlobalRowDef& row) const {
    // Only the wording differs from the base list; the three positions are stored as they are.
    if (row.list == GL::Quality) return GlobalPageTexts({IDS_HIGH, IDS_MEDIUM, IDS_LOW});
    return CSetupRecordGlobalPage::Texts(row);
}

void CSetupRecordGlobalPage_P7000::Apply(const GlobalRowDef& row, int index) {
    // Durations are stored in seconds and need converting; for the other lists the index is the
    // value.
    if (row.list == GL::PreDuration)
        Store(row, static_cast<std::uint32_t>(GlobalDurationSeconds(index, false)));
    else
        Store(row, static_cast<std::uint32_t>(index));
}

// ---- family 3

CSetupRecordGlobalPage_P6000::CSetupRecordGlobalPage_P6000()
    : CSetupRecordGlobalPage(1107, kGlobalP6000Rows) {}

// Collects what the layout depends on. Values reported by the recorder count as false or 0 without
// a connection, so the layout then rests on the record's version, the window's flags and the
// default of 16 channels.
GlobalP6000Input CSetupRecordGlobalPage_P6000::Input() const {
    GlobalP6000Input in;
    in.version = {m_pSetup->m_nMajor, m_pSetup->m_nMinor};
    const SetupFacts& f = m_pSetup->m_facts;
    in.connected = f.connected;
    in.preEventFlag = f.connected && (f.hello17 & 1) != 0;
    in.subVariant = m_pSetup->m_nSubVariant != 0;
    in.hello14 = f.connected ? f.hello14 : 0;
    in.channels = Channels();
    in.extFlag = m_pSetup->m_bExtFlag != 0;
    return in;
}

BOOL CSetupRecordGlobalPage_P6000::OnInitDialog() {
    // Computed before the base call, which creates the rows through Layout and Caption and then
    // runs InitExtra; all three read m_layout.
    m_layout = ComputeGlobalP6000Layout(Input());
    return CSetupRecordGlobalPage::OnInitDialog();
}

std::vector<GlobalRowPlace> CSetupRecordGlobalPage_P6000::Layout() const {
    std::vector<GlobalRowPlace> out;
    for (std::size_t i = 0; i < m_defs.size(); ++i) {
        const GlobalRowDef& d = m_defs[i];
        int n = -1;
        if (d.key < kP6000RowKinds)
            n = m_layout.row[d.key];
        else if (m_layout.blockRow >= 0)
            n = m_layout.blockRow + (d.key - kGlobalP6000BlockKey);
        if (n < 0) continue;
        GlobalRowPlace p = PlaceRow(kP6000Watermark, n);  // the On/Off geometry
        // PlaceRow was asked for the watermark row and set def to that entry, so def has to be
        // pointed at the row really being placed.
        p.def = i;
        const int y = 8 + 23 * n;
        if (d.key >= kGlobalP6000BlockKey) {
            p.caption = CRect(180, y, 250, y + 14);
            p.value = CRect(260, y, 340, y + 14);
            p.unit = CRect(350, y, 390, y + 14);
        } else {
            p.caption = CRect(9, 9 + 23 * n, 157, 23 + 23 * n);
            if (d.list != GL::OnOff) {
                // Rows with numbers get the narrow 70 pixel cell at 225. The others start at 220
                // and are 135 wide, or 130 for the resolution.
                const bool narrow =
                    d.list == GL::PreRate || d.list == GL::PreDuration || d.list == GL::PostSlider;
                const int x = narrow ? 225 : 220;
                const int w = narrow ? 70 : d.list == GL::Resolution ? 130 : 135;
                p.value = CRect(x, y, x + w, y + 14);
                if (d.unitId) p.unit = CRect(320, y, 380, y + 14);
            }
        }
        out.push_back(p);
    }
    return out;
}

UINT CSetupRecordGlobalPage_P6000::BackgroundBitmap() const {
    return IDB_LOCALSETUP_GLOBAL_BG;
}

CString CSetupRecordGlobalPage_P6000::Caption(const GlobalRowDef& row) const {
    if (row.key >= kGlobalP6000BlockKey) {
        static const char* const kBlock[] = {"(4CIF)", "(2CIF)", "(CIF)"};
        // The clamp keeps the lookup inside the three captions should a key past the block's last
        // one be added.
        return kBlock[std::clamp(row.key - kGlobalP6000BlockKey, 0, 2)];
    }
    // Event wording replaces the captions of these rows only. The mode row keeps its table caption
    // when the alarm extension is present, and rows not named here fall through to the table.
    if (m_layout.eventWording) {
        if (row.key == kP6000PostDuration) return "Post Event Duration";
        if (row.key == kP6000PreDuration) return "Pre Event Duration";
        if (row.key == kP6000Mode && !m_layout.alarmExtension) return "Event Mode";
    }
    return CSetupRecordGlobalPage::Caption(row);
}

std::vector<CString> CSetupRecordGlobalPage_P6000::Texts(const GlobalRowDef& row) const {
    switch (row.list) {
        case GL::Resolution:
            return GlobalPageTexts({IDS_RES_4CIF, IDS_RES_2CIF, IDS_RES_CIF});
        case GL::Quality:
            return GlobalPageTexts({IDS_HIGH, IDS_MEDIUM, IDS_LOW});
        // Family 3 has two pre-event durations, which is why this page passes true to the duration
        // helpers where the other pages pass false.
        case GL::PreDuration:
            return GlobalPageNumbers({0, 10});
        // The list runs from 0 to 30 without gaps, so the index is the rate and neither ShownIndex
        // nor Apply has to convert it.
        case GL::PreRate: {
            std::vector<CString> t;
            for (int r = 0; r <= 30; ++r) t.push_back(Number(r));
            return t;
        }
        default:
            return CSetupRecordGlobalPage::Texts(row);
    }
}

// The pre-event rates are cut by channel count, stored resolution and video standard, so a
// resolution pick changes what is offered next. The camera list ends at the channel count.
std::vector<CString> CSetupRecordGlobalPage_P6000::Offered(const GlobalRowDef& row) const {
    if (row.list == GL::PreRate)
        return GlobalPageFirst(
            Texts(row), GlobalP6000PreRateCount(Channels(), Record().Get(db::pre_alarm_resolution), Pal()));
    if (row.list == GL::Camera) return GlobalPageFirst(Texts(row), Channels());
    return CSetupRecordGlobalPage::Offered(row);
}

int CSetupRecordGlobalPage_P6000::ShownIndex(const GlobalRowDef& row) const {
    if (row.list == GL::PreDuration) return GlobalDurationIndex(static_cast<int>(Stored(row)), true);
    return CSetupRecordGlobalPage::ShownIndex(row);
}

// The rate list can reach 31 entries, so it is the one list here opened as a grid.
bool CSetupRecordGlobalPage_P6000::Grid(const GlobalRowDef& row) const {
    return row.list == GL::PreRate;
}

void CSetupRecordGlobalPage_P6000::Apply(const GlobalRowDef& row, int index) {
    DbRecord& db = Record();
    switch (row.list) {
        case GL::Resolution:
            // The rate is reset before the comparison below, so picking the resolution already
            // stored still restores its default rate.
            db.Set(db::pre_alarm_fps,
                   static_cast<std::uint8_t>(GlobalP6000DefaultPreFps(Channels(), index, Pal())));
            if (Stored(row) != static_cast<std::uint32_t>(index))
                Store(row, static_cast<std::uint32_t>(index));
            break;
        case GL::PreDuration:
            Store(row, static_cast<std::uint32_t>(GlobalDurationSeconds(index, true)));
            break;
        case GL::AlarmMode: {
            const std::uint32_t was = Stored(row);
            Store(row, static_cast<std::uint32_t>(index));
            // Only the change from 0 to 1 on sub-variant 1 applies camera 1's motion resolution
            // again. The old mode is saved in was because Store has already replaced it, and the
            // helper is handed a record that holds the new mode.
            if (was == 0 && index == 1 && m_pSetup->m_nSubVariant == 1) {
                const SetupFacts& f = m_pSetup->m_facts;
                P6000ApplyResolution(db, db.Get(db::motion_resolution, 0), f.connected ? f.channelNum : 16,
                                     Pal(), m_pSetup->m_bExtFlag != 0, f.connected && f.hello14 == 4);
            }
            break;
        }
        default:
            Store(row, static_cast<std::uint32_t>(index));
            break;
    }
}

void CSetupRecordGlobalPage_P6000::InitExtra() {
    const COLORREF caption = RGB(90, 90, 120);
    // The block's three rows carry just the size captions at x = 180; this label names the whole
    // block, on its first line at the left. Its id 812 is not used by a row of this page's table.
    if (m_layout.blockRow >= 0) {
        auto l = std::make_unique<CSkinLabel>();
        const int y = 8 + 23 * m_layout.blockRow;
        l->Create("", WS_CHILD | WS_VISIBLE, CRect(9, y, 147, y + 14), this, 812);
        l->SetStyle(caption, caption, 0, FALSE, TRUE, 9, "Arial Bold");
        l->SetText(m_layout.nonMotionCaption ? "Non-Motion FPS" : "Non-Event FPS");
        m_captions[812] = std::move(l);
    }
    // Shared by both buttons so that they have the same look: 160 by 22 pixels at x = 241, with
    // only id, height on the page and text differing.
    auto wide = [this](CSkinTextButton& b, UINT id, int y, const CString& text) {
        const CRect rc(241, y, 401, y + 22);
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, id);
        b.SetBitmap(IDB_SETUP_WIDE_BUTTON);
        b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        b.m_crCaption[0] = 0xFFFFFF;
        b.m_crCaption[1] = RGB(98, 235, 241);
        b.m_crCaption[2] = RGB(98, 235, 241);
        b.m_crCaption[3] = RGB(179, 185, 190);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(0, text, TRUE);
    };
    // A negative position means no privacy button. OnCommand repeats this test, so the two must
    // stay alike.
    if (m_layout.privacyY >= 0)
        wide(m_btnPrivacy, IDC_GLOBAL_PRIVACY, m_layout.privacyY, LoadResString(IDS_PRIVACY_REGION));
    if (m_layout.audioConfig) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s Configuration", LoadResString(IDS_AUDIO).c_str());
        wide(m_btnAudioConfig, IDC_GLOBAL_AUDIO_CONFIG, 396, buf);
    }
}

BOOL CSetupRecordGlobalPage_P6000::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    if (!m_pSetup) return TRUE;
    // The bars are drawn over the background the base call has just painted, at 5 + 23 * r to
    // match the rows: row 2 has its bar at y = 51. Pair rows get a caption bar and a value bar,
    // value rows just the one on the right.
    for (int r : m_layout.pairRows) {
        m_pSetup->DrawItemBar(pDC, 2, 5 + 23 * r, 148);
        m_pSetup->DrawItemBar(pDC, 154, 5 + 23 * r, 248);
    }
    for (int r : m_layout.valueRows) m_pSetup->DrawItemBar(pDC, 154, 5 + 23 * r, 248);
    return TRUE;
}

BOOL CSetupRecordGlobalPage_P6000::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // While the page is leaving, the click goes on to the base handler, which swallows it. The
    // layout tests keep an id from switching pages when its button was not created.
    if (HIWORD(wParam) == BN_CLICKED && !Leaving()) {
        if (id == IDC_GLOBAL_PRIVACY && m_layout.privacyY >= 0) {
            SwitchTo(SetupSwitch::PrivacyRegion);
            return TRUE;
        }
        if (id == IDC_GLOBAL_AUDIO_CONFIG && m_layout.audioConfig) {
            SwitchTo(SetupSwitch::AudioConfig);
            return TRUE;
        }
    }
    return CSetupRecordGlobalPage::OnCommand(wParam, lParam);
}

// Registers how the page is made, picking the class by the family's group when the page is asked
// for. A group not listed gives null, meaning there is no such page. The flags at the end name the
// two popup kinds whose results the pages handle.
void RegisterRecordGlobalPages(CRemoteSetupDlg& dlg) {
    dlg.SetPageFactory(
        SetupSwitch::RecordGlobal,
        [](CRemoteSetupDlg& d, int, int) -> CSetupPage* {
            switch (SetupGroupOf(d.m_nFamily)) {
                case kGroupK7000:
                    return new CSetupRecordGlobalPage_K7000;
                case kGroupP7000:
                    return new CSetupRecordGlobalPage_P7000;
                case kGroupP6000:
                    return new CSetupRecordGlobalPage_P6000;
                case kGroupVX3020N:
                    return new CSetupRecordGlobalPage_VX3020N;
                default:
                    return nullptr;
            }
        },
        kResultList | kResultSlider);
}
