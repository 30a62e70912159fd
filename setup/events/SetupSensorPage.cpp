/*
 * Shows and edits the sensor type of each alarm input, either with three choice buttons per row or
 * with cells that open a list. ComputeSensorPageLayout decides the form first, and OnInitDialog
 * builds only the controls it asks for; the others stay null, which the later methods test. A
 * choice button goes straight to ApplySensor, while a cell goes through OpenCell and comes back in
 * OnListPopupResult. Both paths end in ApplySensor, which writes the record and redraws the rows
 * from it.
 */
#include "setup/events/SetupSensorPage.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// The position in this table and the next is the byte stored in the record. OpenCell fills its
// lists in the same order, so a picked index can be stored as it is; reordering a table would
// change the meaning of saved values.
constexpr UINT kSensorTypeNames[3] = {IDS_NONE, IDS_SENSOR_NC, IDS_SENSOR_NO};
constexpr UINT kSensorSettingNames[3] = {IDS_OFF, IDS_ON, IDS_NORMAL};
// Runs parallel to kSensorTypeNames: button k of row r gets kSensorChoiceIds[k] + r, so N.C (k =
// 1) in row 3 is 573.
constexpr UINT kSensorChoiceIds[3] = {IDC_SENSOR_NONE, IDC_SENSOR_NC, IDC_SENSOR_NO};

}  // namespace

// Starts from the defaults of SensorPageLayout and changes only what the kind needs. P7000 keeps
// them, and K7000 swaps the buttons for cells from version 3.24 on.
SensorPageLayout ComputeSensorPageLayout(SensorPageKind kind, DbVersion v, int rowCount, BYTE subVariant,
                                         BYTE extFlag) {
    SensorPageLayout l;
    // Keeps the count within the 16 entries of m_row and at least one row: 0 becomes 1 and 20
    // becomes 16.
    l.rows = std::clamp(rowCount, 1, 16);
    switch (kind) {
        case SensorPageKind::K7000:
            l.cells = v.AtLeast(3, 24);
            break;
        case SensorPageKind::P7000:
            break;
        case SensorPageKind::P6000:
            l.xNone = 75;
            l.xNc = 170;
            l.xNo = 265;
            if (subVariant == 1 || extFlag == 1) {
                // Four is an upper limit, not a fixed count: with a rowCount of 2 the page still
                // shows two rows.
                l.rows = std::min(l.rows, 4);
            } else {
                l.rows = 1;
                l.checks = false;
                l.labels = false;
            }
            break;
    }
    return l;
}

CString SensorTypeText(std::uint32_t v) {
    return v < 3 ? LoadResString(kSensorTypeNames[v]) : CString();
}

CString SensorSettingText(std::uint32_t v) {
    return v < 3 ? LoadResString(kSensorSettingNames[v]) : CString();
}

CSetupSensorPage::CSetupSensorPage(SensorPageKind kind, UINT nTemplate)
    : CSetupPage(nTemplate, {}, IDB_LOCALSETUP_DEINTERLACE_BG), m_kind(kind) {}

CSetupSensorPage::~CSetupSensorPage() = default;

// The page keeps ownership of the control. The result is null for an index out of range and also
// for a row built with cells, so callers have to test it.
CSkinTextButton* CSetupSensorPage::Choice(int r, int k) const {
    if (r < 0 || r >= 16 || k < 0 || k >= 3) return nullptr;
    return m_row[static_cast<std::size_t>(r)].choice[static_cast<std::size_t>(k)].get();
}
CSetupCell* CSetupSensorPage::TypeCell(int r) const {
    return r >= 0 && r < 16 ? m_row[static_cast<std::size_t>(r)].type.get() : nullptr;
}
CSetupCell* CSetupSensorPage::SettingCell(int r) const {
    return r >= 0 && r < 16 ? m_row[static_cast<std::size_t>(r)].setting.get() : nullptr;
}
CSkinLabel* CSetupSensorPage::Label(int r) const {
    return r >= 0 && r < 16 ? m_row[static_cast<std::size_t>(r)].label.get() : nullptr;
}

BOOL CSetupSensorPage::OnInitDialog() {
    // Without a setup dialog or a selected recorder there is no channel count to ask for, so the
    // full 16 stands.
    int rowCount = 16;
    if (m_pSetup && m_pSetup->m_nDvrIndex >= 0) rowCount = SetupRowCount(m_pSetup->m_facts);
    m_layout = m_pSetup ? ComputeSensorPageLayout(m_kind, {m_pSetup->m_nMajor, m_pSetup->m_nMinor}, rowCount,
                                                  m_pSetup->m_nSubVariant, m_pSetup->m_bExtFlag)
                        : ComputeSensorPageLayout(m_kind, {}, rowCount, 0, 0);
    // The row limit and the checkboxes are settled before the base OnInitDialog runs, and both
    // depend on the layout computed just above.
    LimitRowCount(m_layout.rows);
    if (m_layout.checks) EnableRowChecks(7);
    CSetupPage::OnInitDialog();
    const int x[3] = {m_layout.xNone, m_layout.xNc, m_layout.xNo};
    for (int r = 0; r < m_layout.rows; ++r) {
        Row& row = m_row[static_cast<std::size_t>(r)];
        const int y = 23 * r;
        if (m_layout.labels) {
            row.label = std::make_unique<CSkinLabel>();
            row.label->Create("", WS_CHILD | WS_VISIBLE, CRect(25, 9 + y, 25 + 90, 9 + y + 14), this,
                              IDC_SENSOR_LABEL + static_cast<UINT>(r));
            row.label->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s%02d", LoadResString(IDS_SENSOR).c_str(), r + 1);
            row.label->SetText(buf);
        }
        // A row gets either the two cells or the three buttons, never both. ShowSensorRow and
        // OnCommand rely on the null pointers to tell which form they have.
        if (m_layout.cells) {
            auto cell = [this](int left, int top, UINT id) {
                auto c = std::make_unique<CSetupCell>();
                const CRect rc(left, top, left + 90, top + 14);
                // SS_NOTIFY makes a static control report clicks to its parent; without it
                // OnCommand would get no click from a cell.
                c->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this, id);
                c->SetBitmap(0, IDB_VALUE_LABEL);
                c->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
                c->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
                return c;
            };
            row.type = cell(165, 8 + y, IDC_SENSOR_TYPE + static_cast<UINT>(r));
            row.setting = cell(275, 8 + y, IDC_SENSOR_SETTING + static_cast<UINT>(r));
        } else {
            for (int k = 0; k < 3; ++k) {
                auto b = std::make_unique<CSkinTextButton>();
                const CRect rc(x[k], 6 + y, x[k] + 95, 6 + y + 17);
                b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this,
                          kSensorChoiceIds[k] + static_cast<UINT>(r));
                b->SetBitmap(IDB_LOCALSETUP_ON);
                b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
                b->SetCaptionFont(9, 0, 700, "Arial Bold");
                b->SetCaption(38, LoadResString(kSensorTypeNames[k]), FALSE);
                row.choice[static_cast<std::size_t>(k)] = std::move(b);
            }
        }
        ShowSensorRow(r);
    }
    // Built only along with the cells, so a null m_btnEtc also keeps OnCommand from switching to
    // the detail page in the other form.
    if (m_layout.cells) {
        const CRect rc(304, 396, 304 + 97, 396 + 22);
        m_btnEtc = std::make_unique<CSkinTextButton>();
        m_btnEtc->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, IDC_SENSOR_ETC);
        m_btnEtc->SetBitmap(IDB_SAVEDPOS_BUTTON);
        m_btnEtc->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        m_btnEtc->m_crCaption[0] = 0xFFFFFF;
        m_btnEtc->m_crCaption[1] = 0xF1EB62;
        m_btnEtc->m_crCaption[2] = 0xF1EB62;
        m_btnEtc->m_crCaption[3] = 0xBEB9B3;
        m_btnEtc->SetCaptionFont(9, 0, 700, "Arial Bold");
        m_btnEtc->SetCaption(0, LoadResString(IDS_ETC), TRUE);
    }
    return TRUE;
}

// Serves both forms by updating whichever controls the row has. The second setting is read from
// the record only where a cell shows it.
void CSetupSensorPage::ShowSensorRow(int r) {
    if (r < 0 || r >= m_layout.rows) return;
    Row& row = m_row[static_cast<std::size_t>(r)];
    const BYTE type = Record().Get(db::sensor_type, r);
    if (row.type) row.type->SetText(SensorTypeText(type).c_str());
    if (row.setting) row.setting->SetText(SensorSettingText(Record().Get(db::sensor_mode_2, r)).c_str());
    for (int k = 0; k < 3; ++k) {
        CSkinTextButton* b = row.choice[static_cast<std::size_t>(k)].get();
        if (!b) continue;
        // A type outside the three latches no button.
        b->SetState(type == k ? 1 : 0);
        b->Invalidate();
    }
}

// With setting true the value goes to sensor_mode_2, otherwise to sensor_type. The rows come from
// SetupApplyRows, limited to those the page shows, and each is redrawn after its write because
// ShowSensorRow reads the record.
void CSetupSensorPage::ApplySensor(int r, bool setting, BYTE value) {
    if (r < 0 || r >= m_layout.rows) return;
    for (int target : SetupApplyRows(r, RowCheckMask(), m_layout.rows)) {
        if (setting)
            Record().Set(db::sensor_mode_2, target, value);
        else
            Record().Set(db::sensor_type, target, value);
        ShowSensorRow(target);
    }
}

// Only opens the list under the cell; nothing is stored here. The choice arrives later in
// OnListPopupResult, with the item number passed below.
void CSetupSensorPage::OpenCell(int r, bool setting) {
    CSetupCell* c = setting ? SettingCell(r) : TypeCell(r);
    if (!c || !m_pSetup) return;
    // The cells open their list also when a value outside it leaves them empty.
    ListPopupRequest req;
    for (UINT s : setting ? kSensorSettingNames : kSensorTypeNames) req.texts.push_back(LoadResString(s));
    RECT rc;
    c->GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = c->PressPoint().x;
    req.nAnchorY = c->PressPoint().y;
    req.nWidth = setting ? 160 : 130;
    // One number carries both row and field: for row 5 the type is item 5 and the second setting
    // is item 21.
    m_pSetup->OpenListPopup(this, setting ? kSensorSettingItem + r : r, req, FALSE);
}

BOOL CSetupSensorPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && m_btnEtc && id == IDC_SENSOR_ETC) {
        SwitchTo(SetupSwitch::SensorDetail);
        return TRUE;
    }
    // Controls are matched by their actual ids, row by row, so only those that were built can
    // answer.
    for (int r = 0; r < m_layout.rows; ++r) {
        const Row& row = m_row[static_cast<std::size_t>(r)];
        for (int k = 0; k < 3; ++k) {
            const CSkinTextButton* b = row.choice[static_cast<std::size_t>(k)].get();
            if (code == BN_CLICKED && b && b->GetDlgCtrlID() == static_cast<int>(id)) {
                ApplySensor(r, false, static_cast<BYTE>(k));
                return TRUE;
            }
        }
        // Code 0 is STN_CLICKED, the click notification of a static control.
        if (code == 0 && row.type && row.type->GetDlgCtrlID() == static_cast<int>(id)) {
            OpenCell(r, false);
            return TRUE;
        }
        if (code == 0 && row.setting && row.setting->GetDlgCtrlID() == static_cast<int>(id)) {
            OpenCell(r, true);
            return TRUE;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

// Undoes the numbering of OpenCell: item 21 is at least 16, so it means the second setting of row
// 21 - 16 = 5. Items outside 0 to 31 and indexes outside the three names are dropped, as is a
// result that comes once the page is leaving. A row past the shown ones is turned away by
// ApplySensor.
void CSetupSensorPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving() || !m_layout.cells || nIndex < 0 || nIndex >= 3 || nItemType < 0 || nItemType >= 32) return;
    const bool setting = nItemType >= kSensorSettingItem;
    ApplySensor(setting ? nItemType - kSensorSettingItem : nItemType, setting, static_cast<BYTE>(nIndex));
}
