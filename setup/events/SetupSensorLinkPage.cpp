/*
 * Builds four sensor tabs above a column of camera rows and edits one link byte for each sensor
 * and camera pair. The record is the only store of the links: a click writes it, then ShowLink
 * reads it back to set the buttons. SelectSensor sets m_nSensor, which decides whose bytes
 * ShowLink and SetLink touch, and then redraws the rows. OnInitDialog has to build the controls
 * before SelectSensor can run.
 */
#include "setup/events/SetupSensorLinkPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

CSetupSensorLinkPage::CSetupSensorLinkPage() : CSetupPage(IDD_SETUP_SENSOR_LINK, {}, IDB_SETUP_ROWS_PAGE_BG) {
    EnableRowChecks(30);
}

CSetupSensorLinkPage::~CSetupSensorLinkPage() = default;

BOOL CSetupSensorLinkPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const UINT strips[4] = {IDB_TAB4_LEFT, IDB_TAB4_MID, IDB_TAB4_MID, IDB_TAB4_RIGHT};
    for (int s = 0; s < 4; ++s) {
        auto b = std::make_unique<CSkinTextButton>();
        const CRect rc(2 + 100 * s, 0, 102 + 100 * s, 24);
        b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this,
                  IDC_SENSORLINK_TAB + static_cast<UINT>(s));
        b->SetBitmap(strips[s]);
        // MoveWindow follows SetBitmap so that the rectangle computed above stands, whatever size
        // loading the bitmap gave the button.
        b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        b->m_crCaption[0] = 0xFFFFFF;
        b->m_crCaption[1] = 0x0DB861;
        b->m_crCaption[2] = 0x0DB861;
        b->m_crCaption[3] = 0xB2AEAB;
        b->SetCaptionFont(9, 0, 700, "Arial Bold");
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %d", LoadResString(IDS_SENSOR).c_str(), s + 1);
        b->SetCaption(0, buf, TRUE);
        m_tab[static_cast<std::size_t>(s)] = std::move(b);
    }
    // Rows are 23 pixels apart: row 2 has y = 46, so its label starts at 78 and its buttons at 75.
    // RowCount() must not pass 16, the size of the label and button arrays.
    for (int c = 0; c < RowCount(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        const int y = 23 * c;
        m_label[i] = std::make_unique<CSkinLabel>();
        m_label[i]->Create("", WS_CHILD | WS_VISIBLE, CRect(28, 32 + y, 78, 46 + y), this,
                           IDC_SENSORLINK_LABEL + static_cast<UINT>(c));
        m_label[i]->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%02d", LoadResString(IDS_CH).c_str(), c + 1);
        m_label[i]->SetText(buf);
        auto button = [this](int x, int top, UINT id, UINT strip, UINT caption) {
            auto b = std::make_unique<CSkinTextButton>();
            const CRect rc(x, top, x + 100, top + 17);
            b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, id);
            b->SetBitmap(strip);
            b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
            b->SetCaptionFont(9, 0, 700, "Arial Bold");
            b->SetCaption(38, LoadResString(caption), FALSE);
            return b;
        };
        m_on[i] = button(135, 29 + y, IDC_SENSORLINK_ON + static_cast<UINT>(c), IDB_LOCALSETUP_ON, IDS_ON);
        m_off[i] =
            button(236, 29 + y, IDC_SENSORLINK_OFF + static_cast<UINT>(c), IDB_LOCALSETUP_OFF, IDS_OFF);
    }
    m_btnPrev = std::make_unique<CSkinTextButton>();
    CreateSetupPrevButton(*m_btnPrev, this, IDC_SETUP_PAGE_BUTTON);
    // Comes last because SelectSensor uses the tabs without a null test and shows the rows just
    // built.
    SelectSensor(0);
    return TRUE;
}

// Gives the two buttons opposite states, so exactly one is latched. A row not built yet is left
// alone.
void CSetupSensorLinkPage::ShowLink(int c) {
    const auto i = static_cast<std::size_t>(c);
    if (!m_on[i]) return;
    // Any byte but 1 shows Off.
    const bool on = Record().Get(db::sensor_link, m_nSensor, c) == 1;
    m_on[i]->SetState(on ? 1 : 0);
    m_off[i]->SetState(on ? 0 : 1);
    m_on[i]->Invalidate();
    m_off[i]->Invalidate();
}

void CSetupSensorLinkPage::SelectSensor(int s) {
    if (s < 0 || s >= 4) return;
    // Has to change before the rows are drawn, since ShowLink finds its byte through m_nSensor.
    m_nSensor = s;
    for (int k = 0; k < 4; ++k) {
        m_tab[static_cast<std::size_t>(k)]->SetState(k == s ? 1 : 0);
        m_tab[static_cast<std::size_t>(k)]->Invalidate();
    }
    // Ticks left from the previous sensor would make the next click change those rows for this one
    // too.
    UnselectAllRows();
    for (int c = 0; c < RowCount(); ++c) ShowLink(c);
}

void CSetupSensorLinkPage::SetLink(int c, BYTE value) {
    for (int target : SetupApplyRows(c, RowCheckMask(), RowCount())) {
        // Write first, then show: ShowLink takes the state from the record, not from value.
        Record().Set(db::sensor_link, m_nSensor, target, value);
        ShowLink(target);
    }
}

BOOL CSetupSensorLinkPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_SETUP_PAGE_BUTTON) {
            SwitchTo(SetupSwitch::RecordAlarm);
            return TRUE;
        }
        // An id less its base is the index: 472 - 470 selects sensor 2, and below, 553 - 550
        // switches camera index 3 on. Ids past the last row fall through to the base class.
        if (id >= IDC_SENSORLINK_TAB && id < IDC_SENSORLINK_TAB + 4) {
            SelectSensor(static_cast<int>(id - IDC_SENSORLINK_TAB));
            return TRUE;
        }
        const int n = RowCount();
        if (id >= IDC_SENSORLINK_ON && id < IDC_SENSORLINK_ON + static_cast<UINT>(n)) {
            SetLink(static_cast<int>(id - IDC_SENSORLINK_ON), 1);
            return TRUE;
        }
        if (id >= IDC_SENSORLINK_OFF && id < IDC_SENSORLINK_OFF + static_cast<UINT>(n)) {
            SetLink(static_cast<int>(id - IDC_SENSORLINK_OFF), 0);
            return TRUE;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
