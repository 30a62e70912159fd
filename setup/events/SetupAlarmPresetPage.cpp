/*
 * Lets the user edit, for each alarm input, four slots of camera, kind and number kept in the
 * setup record. ComputeAlarmPresetLayout turns the recorder's facts into rectangles, and
 * OnInitDialog builds the controls from them. The slots shown belong to m_nCurInput, so
 * SelectInput stores typed numbers before it moves that index and redraws. Cameras and kinds are
 * picked from popup lists and written at once by OnListPopupResult, while numbers wait in their
 * edits until CommitNumber runs.
 */
#include "setup/events/SetupAlarmPresetPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// The format must take a string first and an int second. Text that would pass 95 characters is cut
// by snprintf, not overrun.
CString AlarmPresetFormat(const char* fmt, const CString& s, int v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, s.c_str(), v);
    return buf;
}

}  // namespace

// Works from plain values and touches no window, so the result depends on the inputs alone. The
// row count is forced into 1-16, which keeps each input index inside the page's 16-button array
// and guarantees that at least one button exists.
AlarmPresetLayout ComputeAlarmPresetLayout(const AlarmPresetInputs& in) {
    AlarmPresetLayout l;
    const int rows = std::clamp(in.rowCount, 1, 16);
    const DbVersion v = in.version;
    // This only matters in the narrow layout below: with extFlag 1 the wide branch is taken first
    // and the flag goes unread.
    const bool single =
        in.p6000 && in.connected && in.subVariant == 0 && in.hello14 == 5 && v.major >= 5 && in.sensorLink;
    // A non-zero sub-variant is required here, so this layout also takes the wide-button branch
    // below.
    l.primarySecondary = in.p6000 && in.connected && in.subVariant != 0 && in.hello14 == 6 && v.AtLeast(5, 2);
    l.kinds = l.primarySecondary ? 3 : 2;
    if (in.p6000 && (in.extFlag == 1 || in.subVariant != 0)) {
        l.wideButtons = true;
        // With extFlag 1 the buttons follow the row count up to 8; a sub-variant without that flag
        // gets 4 whatever the row count is.
        const int n = in.extFlag == 1 ? std::min(8, rows) : 4;
        for (int i = 0; i < n; ++i) {
            // Four buttons to a row, 101 pixels apart. Input index 5 gives x = 2 + 101 * 1 = 103
            // and y = 33, so its button spans 103-200 by 33-55.
            const int x = 2 + 101 * (i % 4), y = i < 4 ? 6 : 33;
            l.inputs.push_back({i, CRect(x, y, x + 97, y + 22), true});
        }
    } else {
        const int n = single ? 1 : rows;
        for (int i = 0; i < n; ++i) {
            // Eight buttons to a row, 49 pixels apart. Input index 9 gives x = 8 + 49 * 1 = 57 and
            // y = 33.
            const int x = 8 + 49 * (i % 8), y = i < 8 ? 6 : 33;
            l.inputs.push_back({i, CRect(x, y, x + 45, y + 22), false});
        }
    }
    for (int k = 0; k < 4; ++k) {
        // The slots sit at y 75, 98, 121 and 144. The number edits start 2 pixels higher and are
        // 17 tall, against 14 for the cells, so both are centred on about the same line.
        const int y = 75 + 23 * k;
        const auto s = static_cast<std::size_t>(k);
        if (l.primarySecondary) {
            l.label[s] = CRect(7, y, 107, y + 14);
            l.camera[s] = CRect(116, y, 200, y + 14);
            l.kind[s] = CRect(218, y, 308, y + 14);
            l.number[s] = CRect(328, y - 2, 398, y + 15);
        } else {
            l.camera[s] = CRect(20, y, 134, y + 14);
            l.kind[s] = CRect(165, y, 292, y + 14);
            l.number[s] = CRect(325, y - 2, 395, y + 15);
        }
    }
    return l;
}

CString AlarmPresetCameraText(std::uint32_t camera) {
    if (camera == 0) return LoadResString(IDS_OFF);
    return AlarmPresetFormat("%s %d", LoadResString(IDS_CAMERA_WORD), static_cast<int>(camera));
}

CString AlarmPresetKindText(std::uint32_t kind, bool p6000) {
    if (kind == 0) return LoadResString(IDS_PTZ_PRESET);
    // Families 1, 2 and 4 name any other kind "Tour"; family 3 names what it does not know "Preset".
    if (!p6000 || kind == 1) return LoadResString(IDS_TOUR);
    // On family 3 kind 2 reads Off, and 3 or above falls back to the preset name. The popup offers
    // 2 only when the layout has three kinds, but a stored 2 is named here in either layout.
    return LoadResString(kind == 2 ? IDS_OFF : IDS_PTZ_PRESET);
}

// Anything but one to four digits becomes 1, and the length limit also keeps atoi within int.
// "0007" gives 7, while "0", "1000" and an empty text all give 1.
int AlarmPresetNumberOf(const CString& text) {
    const std::string s = text.c_str();
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return 1;
    const int n = std::atoi(s.c_str());
    return n >= 1 && n <= 999 ? n : 1;
}

// The slot being changed is skipped in the comparison, so picking the camera it already holds is
// allowed. Zero means Off and may stand in several slots at once.
bool AlarmPresetCameraFree(const DbRecord& db, int input, int slot, int camera) {
    if (camera <= 0) return true;
    for (int k = 0; k < 4; ++k)
        if (k != slot && db.Get(db::preset_camera, input, k) == camera) return false;
    return true;
}

CSetupAlarmPresetPage::CSetupAlarmPresetPage(bool p6000, UINT nTemplate)
    : CSetupPage(nTemplate, {}, IDB_LOCALSETUP_GLOBAL_BG), m_bP6000(p6000) {}

CSetupAlarmPresetPage::~CSetupAlarmPresetPage() = default;

// Null also for an input the layout gave no button, which is how SelectInput tells that an input
// cannot be chosen.
CSkinTextButton* CSetupAlarmPresetPage::InputButton(int input) const {
    return input >= 0 && input < 16 ? m_input[static_cast<std::size_t>(input)].get() : nullptr;
}

// Gathers the layout's inputs first, because each control created below takes its rectangle from
// m_layout. Without a setup window the defaults stand, which describe an unconnected recorder.
BOOL CSetupAlarmPresetPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    AlarmPresetInputs in;
    in.p6000 = m_bP6000;
    in.rowCount = RowCount();
    if (m_pSetup) {
        const SetupFacts& f = m_pSetup->m_facts;
        in.version = {m_pSetup->m_nMajor, m_pSetup->m_nMinor};
        in.connected = m_pSetup->m_nDvrIndex >= 0 && f.connected;
        in.subVariant = m_pSetup->m_nSubVariant;
        in.extFlag = m_pSetup->m_bExtFlag;
        // Hello bytes count only while connected; otherwise zero keeps the special layouts off.
        in.hello14 = in.connected ? f.hello14 : 0;
        in.sensorLink =
            in.connected && m_pSetup->m_nFamily == MF_P6000 && (f.hello16 & 4) && f.subVariant == 0;
    }
    m_layout = ComputeAlarmPresetLayout(in);
    for (const AlarmPresetLayout::Input& i : m_layout.inputs) {
        auto b = std::make_unique<CSkinTextButton>();
        b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, i.rect, this,
                  IDC_PRESET_INPUT + static_cast<UINT>(i.input));
        b->SetBitmap(m_layout.wideButtons ? IDB_SAVEDPOS_BUTTON : IDB_MOTION_AREA_TAB);
        b->MoveWindow(i.rect.left, i.rect.top, i.rect.Width(), i.rect.Height());
        b->m_crCaption[0] = 0xFFFFFF;
        b->m_crCaption[1] = 0xF1EB62;
        b->m_crCaption[2] = 0xF1EB62;
        b->m_crCaption[3] = 0xBEB9B3;
        b->SetCaptionFont(8, 0, 700, "Arial Bold");
        b->SetCaption(
            0, AlarmPresetFormat("%s%02d", LoadResString(i.sensorCaption ? IDS_SENSOR : IDS_CH), i.input + 1),
            TRUE);
        // Stored by input index, not by position in the layout, so that InputButton and the
        // command ids agree. Entries without a button stay null.
        m_input[static_cast<std::size_t>(i.input)] = std::move(b);
    }
    // SS_NOTIFY makes the static control report clicks to this page; without it OnCommand would
    // not get the message that opens the popup list.
    auto cell = [this](const CRect& rc, UINT id) {
        auto c = std::make_unique<CSetupCell>();
        c->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this, id);
        c->SetBitmap(0, IDB_VALUE_LABEL);
        c->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        c->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        return c;
    };
    for (int k = 0; k < 4; ++k) {
        const auto s = static_cast<std::size_t>(k);
        // The camera ids 790-793 and kind ids 794-797 must stay adjacent, since OnCommand treats
        // them as one range of eight.
        m_camera[s] = cell(m_layout.camera[s], IDC_PRESET_CAMERA + static_cast<UINT>(k));
        m_kind[s] = cell(m_layout.kind[s], IDC_PRESET_KIND + static_cast<UINT>(k));
        m_number[s].Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, m_layout.number[s], this,
                           IDC_PRESET_NUMBER + static_cast<UINT>(k));
        m_number[s].SetTextColor(0x783C3C);
        if (m_layout.primarySecondary) {
            auto l = std::make_unique<CSkinLabel>();
            l->Create("", WS_CHILD | WS_VISIBLE, m_layout.label[s], this,
                      IDC_PRESET_ROW_LABEL + static_cast<UINT>(k));
            l->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
            l->SetText(LoadResString(k == 0 ? IDS_PRIMARY : IDS_SECONDARY).c_str());
            m_label[s] = std::move(l);
        }
    }
    m_btnPrev = std::make_unique<CSkinTextButton>();
    CreateSetupPrevButton(*m_btnPrev, this, IDC_SETUP_PAGE_BUTTON);
    // Must come last, as it needs the buttons, cells and edits. Its commit step writes nothing
    // this first time: the edits and m_shownNumber are both still empty and so compare equal.
    SelectInput(0);
    return TRUE;
}

// Redraws slot k from the record for the current input. With number false the edit is left alone,
// so a number still being typed survives a camera or kind pick.
void CSetupAlarmPresetPage::ShowSlot(int k, bool number) {
    const auto s = static_cast<std::size_t>(k);
    const DbRecord& r = Record();
    m_camera[s]->SetText(AlarmPresetCameraText(r.Get(db::preset_camera, m_nCurInput, k)).c_str());
    m_kind[s]->SetText(AlarmPresetKindText(r.Get(db::preset_kind, m_nCurInput, k), m_bP6000).c_str());
    if (!number) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", r.Get(db::preset_number, m_nCurInput, k));
    m_bLoading = true;
    // This copy is the baseline CommitNumber compares with. It has to match the text put in the
    // edit, or an untouched number would count as changed.
    m_shownNumber[s] = buf;
    m_number[s].SetWindowText(buf);
    m_bLoading = false;
}

void CSetupAlarmPresetPage::SelectInput(int input) {
    if (input < 0 || input >= 16 || !InputButton(input)) return;
    // What is typed belongs to the input shown until now.
    for (int k = 0; k < 4; ++k) CommitNumber(k);
    // Moved only after the commits above, because CommitNumber writes to whichever input this
    // index names.
    m_nCurInput = input;
    for (auto& b : m_input) {
        if (!b) continue;
        b->SetState(b.get() == InputButton(input) ? 1 : 0);
        b->Invalidate();
    }
    for (int k = 0; k < 4; ++k) ShowSlot(k, true);
}

// The window check lets this run before the edits exist. The stored value is written back to the
// edit, so "007" turns into "7" and the baseline follows it. A received 1500 stays while
// untouched, but editing it to 1501 stores 1.
void CSetupAlarmPresetPage::CommitNumber(int k) {
    if (k < 0 || k >= 4 || !m_number[static_cast<std::size_t>(k)].IsWindow()) return;
    CString text;
    m_number[static_cast<std::size_t>(k)].GetWindowText(text);
    // A number the user did not touch stays as the recorder sent it, also one outside 1-999.
    if (text == m_shownNumber[static_cast<std::size_t>(k)]) return;
    const int n = AlarmPresetNumberOf(text);
    Record().Set(db::preset_number, m_nCurInput, k, static_cast<std::uint16_t>(n));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    m_bLoading = true;
    m_shownNumber[static_cast<std::size_t>(k)] = buf;
    m_number[static_cast<std::size_t>(k)].SetWindowText(buf);
    m_bLoading = false;
}

// Stores numbers whose edit has not lost the focus yet, before the base class carries on with
// leaving.
void CSetupAlarmPresetPage::BeforeLeave() {
    for (int k = 0; k < 4; ++k) CommitNumber(k);
    CSetupPage::BeforeLeave();
}

BOOL CSetupAlarmPresetPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id >= IDC_PRESET_NUMBER && id < IDC_PRESET_NUMBER + 4) {
        // Loading is excluded so that a focus change during the page's own text update does not
        // start another commit.
        if (code == EN_KILLFOCUS && !m_bLoading) CommitNumber(static_cast<int>(id - IDC_PRESET_NUMBER));
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_SETUP_PAGE_BUTTON) {
        for (int k = 0; k < 4; ++k) CommitNumber(k);
        SwitchTo(SetupSwitch::RecordAlarm);
        return TRUE;
    }
    if (code == BN_CLICKED && id >= IDC_PRESET_INPUT && id < IDC_PRESET_INPUT + 16) {
        SelectInput(static_cast<int>(id - IDC_PRESET_INPUT));
        return TRUE;
    }
    // Code 0 is the click notification of a static control. Id 796 gives item 6, which is the kind
    // cell of slot 2.
    if (code == 0 && id >= IDC_PRESET_CAMERA && id < IDC_PRESET_CAMERA + 8 && m_pSetup) {
        const int item = static_cast<int>(id - IDC_PRESET_CAMERA);
        CSetupCell* c = item < 4 ? m_camera[static_cast<std::size_t>(item)].get()
                                 : m_kind[static_cast<std::size_t>(item - 4)].get();
        // List positions equal stored values: entry 0 is Off and entry n is camera n, so 16 rows
        // give 17 entries. Reordering the texts would make OnListPopupResult store the wrong
        // value.
        ListPopupRequest req;
        if (item < 4)
            for (int n = 0; n <= RowCount(); ++n)
                req.texts.push_back(AlarmPresetCameraText(static_cast<std::uint32_t>(n)));
        else
            for (int n = 0; n < m_layout.kinds; ++n)
                req.texts.push_back(AlarmPresetKindText(static_cast<std::uint32_t>(n), m_bP6000));
        RECT rc;
        c->GetWindowRect(&rc);
        req.rcAnchor = rc;
        req.nAnchorX = c->PressPoint().x;
        req.nAnchorY = c->PressPoint().y;
        req.nWidth = 150;
        m_pSetup->OpenListPopup(this, item, req, FALSE);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

void CSetupAlarmPresetPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving() || nIndex < 0 || nItemType < 0 || nItemType >= 8) return;
    DbRecord& r = Record();
    if (nItemType < 4) {
        // A camera held by another slot of this input is turned down without a message and the
        // slot keeps its old one.
        if (nIndex > RowCount() || !AlarmPresetCameraFree(r, m_nCurInput, nItemType, nIndex)) return;
        r.Set(db::preset_camera, m_nCurInput, nItemType, static_cast<BYTE>(nIndex));
    } else {
        if (nIndex >= m_layout.kinds) return;
        r.Set(db::preset_kind, m_nCurInput, nItemType - 4, static_cast<BYTE>(nIndex));
    }
    // Items 0-3 are cameras and 4-7 kinds, so the remainder is the slot: item 6 redraws slot 2.
    ShowSlot(nItemType % 4, false);
}
