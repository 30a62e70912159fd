/*
 * Runs a page whose two tabs share the same two rows of controls. m_nPane says which record fields
 * the rows stand for: release mode and time-out, or key switch mode and sensor. ShowPane refills
 * the rows from the record after a tab click or an accepted list pick, so the record must be
 * written before it is called. Picker results are also read according to the current pane.
 */
#include "setup/events/SetupSensorDetailPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

CString SensorDetailFormat(const char* fmt, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Created without WS_VISIBLE, as the labels are: cells stay hidden until ShowPane and ShowSecond
// decide what the pane needs.
std::unique_ptr<CSetupCell> SensorDetailCell(CWnd* parent, const CRect& rc, UINT id) {
    auto c = std::make_unique<CSetupCell>();
    c->Create("", WS_CHILD | SS_NOTIFY, rc, parent, id);
    c->SetBitmap(0, IDB_VALUE_LABEL);
    c->SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    c->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    return c;
}

std::unique_ptr<CSkinLabel> SensorDetailLabel(CWnd* parent, const CRect& rc, UINT id) {
    auto l = std::make_unique<CSkinLabel>();
    l->Create("", WS_CHILD, rc, parent, id);
    l->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
    return l;
}

// The two tabs pass true for tab and the Prev button false; the flag changes nothing but caption
// colours 1 to 3.
std::unique_ptr<CSkinTextButton> SensorDetailButton(CWnd* parent, const CRect& rc, UINT id, UINT strip,
                                                    UINT caption, bool tab) {
    auto b = std::make_unique<CSkinTextButton>();
    b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, id);
    b->SetBitmap(strip);
    b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    b->m_crCaption[0] = 0xFFFFFF;
    b->m_crCaption[1] = tab ? 0x0DB861 : 0xF1EB62;
    b->m_crCaption[2] = tab ? 0x0DB861 : 0xF1EB62;
    b->m_crCaption[3] = tab ? 0xB2AEAB : 0xBEB9B3;
    b->SetCaptionFont(9, 0, 700, "Arial Bold");
    b->SetCaption(0, LoadResString(caption), TRUE);
    return b;
}

}  // namespace

// OnCommand fills the timer list by calling this with 0, 1 and 2, so the index picked is also the
// value to store.
CString SensorTimerModeText(std::uint32_t mode) {
    return LoadResString(mode == 1 ? IDS_TIME_OUT_WORD : mode == 2 ? IDS_TRANSPARENT : IDS_ACKNOWLEDGE);
}

CString SensorTimeoutText(std::uint32_t seconds) {
    // The cast fits the int that "%d" expects; a stored 0xFFFFFFFF therefore reads -1.
    return SensorDetailFormat("%d", static_cast<std::int32_t>(seconds)) + " " +
           LoadResString(IDS_SECOND_MARK);
}

CSetupSensorDetailPage::CSetupSensorDetailPage()
    : CSetupPage(IDD_SETUP_SENSOR_DETAIL, {}, IDB_LOCALSETUP_GLOBAL_BG) {}

CSetupSensorDetailPage::~CSetupSensorDetailPage() = default;

BOOL CSetupSensorDetailPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpBar.LoadBitmap(IDB_LOCALSETUP_ROW);
    // Read once, before any edit, and not refreshed by later ones. Turning the second row off thus
    // returns to the value at opening, not to the last one picked.
    m_nOpenTimeout = Record().Get(db::sensor_timeout);
    m_nOpenSensor = Record().Get(db::key_switch_sensor);
    m_btnTimer = SensorDetailButton(this, CRect(2, 0, 202, 24), IDC_SENSORDETAIL_TIMER_TAB, IDB_TAB2_LEFT,
                                    IDS_ALARM_TIMER, true);
    m_btnKey = SensorDetailButton(this, CRect(202, 0, 402, 24), IDC_SENSORDETAIL_KEY_TAB, IDB_TAB2_RIGHT,
                                  IDS_KEY_SWITCH, true);
    m_label1 = SensorDetailLabel(this, CRect(9, 37, 9 + 138, 37 + 14), IDC_SENSORDETAIL_LABEL1);
    m_label2 = SensorDetailLabel(this, CRect(9, 60, 9 + 138, 60 + 14), IDC_SENSORDETAIL_LABEL2);
    m_cellValue1 = SensorDetailCell(this, CRect(210, 36, 210 + 160, 36 + 14), IDC_SENSORDETAIL_VALUE1);
    m_cellValue2 = SensorDetailCell(this, CRect(210, 59, 210 + 160, 59 + 14), IDC_SENSORDETAIL_VALUE2);
    m_btnPrev = SensorDetailButton(this, CRect(304, 396, 304 + 97, 396 + 22), IDC_SETUP_PAGE_BUTTON,
                                   IDB_SAVEDPOS_BUTTON, IDS_PREV, false);
    // ShowPane uses the tabs, labels and cells made above without checking them, so it can run
    // only after they exist.
    ShowPane(0);
    return TRUE;
}

// The texts are set before the row is shown, and also while it stays hidden, so it never appears
// with the other pane's caption or value.
void CSetupSensorDetailPage::ShowSecond(bool shown, const CString& caption, const CString& value) {
    m_label2->SetText(caption.c_str());
    m_cellValue2->SetText(value.c_str());
    m_label2->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    m_cellValue2->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// Worked out from the record on each call, not kept in a member, so the controls and the painted
// background follow the same mode value. Mode 1 is the time-out in one pane and "on" in the other.
bool CSetupSensorDetailPage::SecondRowShown() const {
    return m_nPane == 0 ? Record().Get(db::sensor_release_mode) == 1 : Record().Get(db::key_switch_mode) == 1;
}

// Any number but 1 selects the timer pane. m_nPane is set first because SecondRowShown, called
// further down, depends on it.
void CSetupSensorDetailPage::ShowPane(int pane) {
    // A picker's own report comes here too: only the tabs close the pickers.
    m_nPane = pane == 1 ? 1 : 0;
    m_btnTimer->SetState(m_nPane == 0 ? 1 : 0);
    m_btnKey->SetState(m_nPane == 1 ? 1 : 0);
    m_btnTimer->Invalidate();
    m_btnKey->Invalidate();
    const DbRecord& r = Record();
    if (m_nPane == 0) {
        m_label1->SetText(LoadResString(IDS_TYPE).c_str());
        m_cellValue1->SetText(SensorTimerModeText(r.Get(db::sensor_release_mode)).c_str());
        ShowSecond(SecondRowShown(), LoadResString(IDS_TIME_OUT_WORD),
                   SensorTimeoutText(r.Get(db::sensor_timeout)));
    } else {
        m_label1->SetText(LoadResString(IDS_KEY_SWITCH).c_str());
        m_cellValue1->SetText(LoadResString(r.Get(db::key_switch_mode) == 1 ? IDS_ON : IDS_OFF).c_str());
        // Sensors are stored from 0 and shown from 1: a stored 4 reads 5.
        ShowSecond(SecondRowShown(), LoadResString(IDS_SENSOR),
                   SensorDetailFormat("%d", r.Get(db::key_switch_sensor) + 1));
    }
    m_label1->ShowWindow(SW_SHOW);
    m_cellValue1->ShowWindow(SW_SHOW);
    // The second band comes and goes with the mode, so the background has to be painted again.
    Invalidate();
}

BOOL CSetupSensorDetailPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    DrawSkinBitmap(pDC, m_bmpBar, 2, 33, 402, 52, TRUE, 0);
    if (SecondRowShown()) DrawSkinBitmap(pDC, m_bmpBar, 2, 56, 402, 75, TRUE, 0);
    return TRUE;
}

BOOL CSetupSensorDetailPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && (id == IDC_SENSORDETAIL_TIMER_TAB || id == IDC_SENSORDETAIL_KEY_TAB)) {
        // A list left open would report into the new pane. Both mode lists use
        // kSensorDetailModeItem, so "Time out" (index 1) picked after moving to the key switch tab
        // would turn the key switch on.
        if (m_pSetup) m_pSetup->ClosePopups();
        ShowPane(id == IDC_SENSORDETAIL_KEY_TAB ? 1 : 0);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_SETUP_PAGE_BUTTON) {
        SwitchTo(SetupSwitch::Sensor);
        return TRUE;
    }
    if (code != 0 || (id != IDC_SENSORDETAIL_VALUE1 && id != IDC_SENSORDETAIL_VALUE2) || !m_pSetup)
        return CSetupPage::OnCommand(wParam, lParam);
    CSetupCell* c = id == IDC_SENSORDETAIL_VALUE1 ? m_cellValue1.get() : m_cellValue2.get();
    RECT rc;
    c->GetWindowRect(&rc);
    ListPopupRequest req;
    req.rcAnchor = rc;
    req.nAnchorX = c->PressPoint().x;
    req.nAnchorY = c->PressPoint().y;
    if (id == IDC_SENSORDETAIL_VALUE1) {
        CString text;
        c->GetWindowText(text);
        // A first cell without text opens no list.
        if (text.IsEmpty()) return TRUE;
        if (m_nPane == 0) {
            for (std::uint32_t k = 0; k < 3; ++k) req.texts.push_back(SensorTimerModeText(k));
            req.nWidth = 200;
        } else {
            req.texts = {LoadResString(IDS_OFF), LoadResString(IDS_ON)};
            req.nWidth = 120;
        }
        m_pSetup->OpenListPopup(this, kSensorDetailModeItem, req, FALSE);
        return TRUE;
    }
    req.nWidth = 100;
    // The second cell opens a different picker in each pane: a number from 1 to 999 for the
    // time-out, a list for the sensor. The number picker is handed the current seconds as its one
    // text.
    if (m_nPane == 0) {
        req.texts.push_back(
            SensorDetailFormat("%d", static_cast<std::int32_t>(Record().Get(db::sensor_timeout))));
        m_pSetup->OpenNumberPopup(this, kSensorDetailModeItem, req, 1, 999);
        return TRUE;
    }
    // One entry per alarm input of the recorder (16 without one), never an empty list.
    for (int k = 1; k <= RowCount(); ++k) req.texts.push_back(SensorDetailFormat("%d", k));
    // Entry "1" has index 0, so the index that comes back is already the stored form of the
    // sensor.
    m_pSetup->OpenListPopup(this, kSensorDetailSensorItem, req, FALSE);
    return TRUE;
}

// An item code or index that does not belong to the current pane returns before anything is
// written.
void CSetupSensorDetailPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving() || nIndex < 0) return;
    DbRecord& r = Record();
    if (m_nPane == 0) {
        if (nItemType != kSensorDetailModeItem || nIndex >= 3) return;
        r.Set(db::sensor_release_mode, static_cast<BYTE>(nIndex));
        // Opened at 30 s, changed to 120 and then set to Transparent (2), the record goes back to
        // 30. Picking Time out (1) leaves the seconds as they are.
        if (nIndex != 1) r.Set(db::sensor_timeout, m_nOpenTimeout);
    } else if (nItemType == kSensorDetailModeItem) {
        if (nIndex >= 2) return;
        r.Set(db::key_switch_mode, static_cast<BYTE>(nIndex));
        // Off puts back the sensor found at opening, in the same way as the time-out above.
        if (nIndex != 1) r.Set(db::key_switch_sensor, m_nOpenSensor);
    } else {
        // The same bound that built the list, checked again before the index is narrowed to a
        // byte.
        if (nIndex >= RowCount()) return;
        r.Set(db::key_switch_sensor, static_cast<BYTE>(nIndex));
    }
    // Runs after the record is written, so the second row and its band appear or vanish with the
    // new mode.
    ShowPane(m_nPane);
}

// The item code is ignored; the current pane and the range decide whether the number counts. The
// mode does not change here, so setting the cell's text is enough and ShowPane is not needed.
// m_nOpenTimeout keeps the opening value, so a later change of mode can still undo this number.
void CSetupSensorDetailPage::OnNumberPopupResult(int, int nValue) {
    if (Leaving() || m_nPane != 0 || nValue < 1 || nValue > 999) return;
    Record().Set(db::sensor_timeout, static_cast<std::uint32_t>(nValue));
    m_cellValue2->SetText(SensorTimeoutText(static_cast<std::uint32_t>(nValue)).c_str());
}
