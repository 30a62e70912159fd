/*
 * Runs a page of rows in which one label per row shows the ID, protocol or baud rate, depending on
 * m_nTab. OnTab is the single way to change that: it reloads the protocol table and redraws the
 * rows through ShowRow. A label click opens the list from ListFor, and the choice returns to
 * OnListPopupResult, which reads it by the current tab and applies it to the rows Targets gives.
 * Slider moves take a shorter path and set IDs only. The accessors hide whether a value lies in
 * the per-camera fields or the single keyboard record.
 */
#include "devices/ptz/SetupPtzRowsPage.h"

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

// Rows are 23 apart, so the last of 16 starts at 31 + 23 * 15 = 376 and ends at 390, just above
// keys placed at 396. The wide form spans x 165 to 345 and overlaps the slider's 103 to 293, which
// is why ShowRow hides the slider on those tabs.
CRect PtzValueRect(int tab, int row) {
    const int y = 31 + 23 * row;
    return tab == kPtzTabId ? CRect(315, y, 315 + 72, y + 14) : CRect(165, y, 165 + 180, y + 14);
}

CRect PtzSliderRect(int row) {
    const int y = 33 + 23 * row;
    return CRect(103, y, 103 + 190, y + 9);
}

void PtzStyleTab(CSkinTextButton& b, CWnd* parent, UINT id, UINT caption, UINT bitmap, const CRect& rc) {
    b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, id);
    b.SetBitmap(bitmap);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.m_crCaption[0] = 0xFFFFFF;
    b.m_crCaption[1] = 0x0DB861;
    b.m_crCaption[2] = 0x0DB861;
    b.m_crCaption[3] = 0xB2AEAB;
    b.SetCaption(0, LoadResString(caption), TRUE);
    b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

void PtzStyleKey(CSkinTextButton& b, CWnd* parent, UINT id, const CString& caption, UINT bitmap,
                 const CRect& rc) {
    b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, id);
    b.SetBitmap(bitmap);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.m_crCaption[0] = 0xFFFFFF;
    b.m_crCaption[1] = 0xF1EB62;
    b.m_crCaption[2] = 0xF1EB62;
    b.m_crCaption[3] = 0xBEB9B3;
    b.SetCaption(0, caption, TRUE);
    b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

// SS_NOTIFY is what makes a static control report clicks to its parent; OnCommand relies on that
// to open the list.
void PtzStyleValue(CSetupCell& v, CWnd* parent, UINT id, const CRect& rc) {
    v.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, parent, id);
    v.SetBitmap(0, IDB_VALUE_LABEL);
    v.SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
    v.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

void PtzStyleSlider(CSkinSlider& s, CWnd* parent, UINT id, const CRect& rc) {
    s.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, parent, id);
    s.SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
    s.SetDrawFocusRect(TRUE, FALSE);
    s.SetMargin(0, 0, 0, 0);
}

CSetupPtzRowsPage::CSetupPtzRowsPage(UINT nTemplate, UINT nBack, PtzProtoKind kind, UINT valueId)
    : CSetupPage(nTemplate, {}, nBack), m_kind(kind), m_nValueId(valueId) {}

BOOL CSetupPtzRowsPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const UINT captions[3] = {IDS_ID, IDS_PROTOCOL, IDS_BAUD_RATE};
    const UINT strips[3] = {IDB_TAB3_LEFT, IDB_TAB3_MID, IDB_TAB3_RIGHT};
    for (int n = 0; n < 3; ++n) {
        const int x = 2 + 133 * n;
        PtzStyleTab(m_btnTab[static_cast<std::size_t>(n)], this, IDC_PTZPAGE_TAB + static_cast<UINT>(n),
                    captions[n], strips[n], CRect(x, 0, x + 133, 24));
    }
    // Set before CreateExtras, which may build its own controls from this count. It must not
    // exceed 16, the size of the slider and label arrays, as the loops index them without a check.
    m_nRows = RowCountOf();
    CreateExtras();
    for (int i = 0; i < m_nRows; ++i) {
        PtzStyleSlider(m_slider[static_cast<std::size_t>(i)], this, IDC_PTZPAGE_SLIDER + static_cast<UINT>(i),
                       PtzSliderRect(i));
        PtzStyleValue(m_value[static_cast<std::size_t>(i)], this, m_nValueId + static_cast<UINT>(i),
                      PtzValueRect(kPtzTabId, i));
    }
    const CPoint up = UpKeyAt();
    PtzStyleKey(m_btnUp, this, IDC_PTZPAGE_UP, "Up", IDB_SAVEDPOS_BUTTON,
                CRect(up.x, up.y, up.x + 97, up.y + 22));
    // The key leads to the Serial Setup page, which only a recorder with the serial port has.
    const SetupFacts& f = Setup()->m_facts;
    m_btnUp.ShowWindow(f.connected && f.serialPort ? SW_SHOW : SW_HIDE);
    // Comes after the controls exist: it loads m_table and gives the rows their first texts.
    OnTab(kPtzTabId);
    return TRUE;
}

// The keyboard has one record, so its accessors use index 0 whatever the row.
int CSetupPtzRowsPage::IdOf(int row) const {
    return m_kind == PtzProtoKind::Camera ? Record().Get(db::ptz_id, row) : Record().Get(db::ptz_ctrl_id, 0);
}

int CSetupPtzRowsPage::ProtocolOf(int row) const {
    return m_kind == PtzProtoKind::Camera ? Record().Get(db::ptz_protocol, row)
                                          : Record().Get(db::ptz_ctrl_protocol, 0);
}

int CSetupPtzRowsPage::BaudOf(int row) const {
    return m_kind == PtzProtoKind::Camera ? Record().Get(db::ptz_baud, row)
                                          : Record().Get(db::ptz_ctrl_baud, 0);
}

// The stored field is one byte, which matches the slider's range of 0 to 255.
void CSetupPtzRowsPage::SetId(int row, int id) {
    if (m_kind == PtzProtoKind::Camera)
        Record().Set(db::ptz_id, row, static_cast<std::uint8_t>(id));
    else
        Record().Set(db::ptz_ctrl_id, 0, static_cast<std::uint8_t>(id));
}

void CSetupPtzRowsPage::SetProtocol(int row, int protocol) {
    if (m_kind == PtzProtoKind::Camera)
        Record().Set(db::ptz_protocol, row, static_cast<std::uint8_t>(protocol));
    else
        Record().Set(db::ptz_ctrl_protocol, 0, static_cast<std::uint8_t>(protocol));
}

void CSetupPtzRowsPage::SetBaud(int row, int baud) {
    if (m_kind == PtzProtoKind::Camera)
        Record().Set(db::ptz_baud, row, static_cast<std::uint8_t>(baud));
    else
        Record().Set(db::ptz_ctrl_baud, 0, static_cast<std::uint8_t>(baud));
}

// Depends on m_nTab and m_table being current, so OnTab sets both first. It only reads the record.
// On the ID tab the range is set before the position, and the label takes its text from the
// position the slider then holds.
void CSetupPtzRowsPage::ShowRow(int row) {
    CSkinSlider& s = m_slider[static_cast<std::size_t>(row)];
    CSetupCell& v = m_value[static_cast<std::size_t>(row)];
    const CRect rc = PtzValueRect(m_nTab, row);
    v.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    switch (m_nTab) {
        case kPtzTabId:
            s.SetRange(0, 255, FALSE);
            s.SetPos(IdOf(row));
            s.Show(TRUE);
            v.SetText(PtzIdText(s.m_nPos).c_str());
            break;
        case kPtzTabProtocol:
            s.Show(FALSE);
            v.SetText(PtzProtocolText(m_table, ProtocolOf(row)).c_str());
            break;
        default:
            s.Show(FALSE);
            v.SetText(PtzBaudText(BaudOf(row)).c_str());
            break;
    }
}

// An open list is closed before m_nTab changes, because OnListPopupResult interprets an index by
// the current tab: index 2 from an ID list would otherwise be taken as a protocol or a baud rate.
// Ticks are cleared at the end, so a selection made for one setting does not spread a change of
// another.
void CSetupPtzRowsPage::OnTab(int n) {
    if (n < kPtzTabId || n > kPtzTabBaud) return;
    Setup()->ClosePopups();
    m_nTab = n;
    for (int t = 0; t < 3; ++t) m_btnTab[static_cast<std::size_t>(t)].SetState(t == n ? 1 : 0);
    m_table = PtzProtocolTableOf(Setup()->m_facts, m_kind);
    for (int i = 0; i < m_nRows; ++i) ShowRow(i);
    ClearChecks();
}

// Unlike a "+1" chosen from the list, a slider move gives the target rows one common ID.
void CSetupPtzRowsPage::OnSliderMove(int row) {
    if (row < 0 || row >= m_nRows || m_nTab != kPtzTabId) return;
    const int v = m_slider[static_cast<std::size_t>(row)].m_nPos;
    for (int i : Targets(row)) {
        m_slider[static_cast<std::size_t>(i)].SetPos(v);
        m_value[static_cast<std::size_t>(i)].SetText(PtzIdText(v).c_str());
        SetId(i, v);
    }
}

// The baud list is cut to the clicked row's own protocol: with 4 rates it has the first 4 entries,
// and with none it is empty. Other target rows may offer fewer, which OnListPopupResult allows
// for.
std::vector<CString> CSetupPtzRowsPage::ListFor(int row) const {
    switch (m_nTab) {
        case kPtzTabId:
            return PtzIdChoices();
        case kPtzTabProtocol:
            return PtzProtocolChoices(m_table);
        default:
            return PtzBaudChoices(PtzProtocolRates(m_table, ProtocolOf(row)));
    }
}

// The row goes along as the popup's item number and comes back as nRow in OnListPopupResult.
void CSetupPtzRowsPage::OnValueClick(int row) {
    if (row < 0 || row >= m_nRows) return;
    CSetupCell& cell = m_value[static_cast<std::size_t>(row)];
    ListPopupRequest req;
    req.texts = ListFor(row);
    RECT rc;
    cell.GetWindowRect(&rc);
    req.rcAnchor = rc;
    const CPoint pt = cell.PressPoint();
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = m_nTab == kPtzTabId ? 100 : 140;
    Setup()->OpenListPopup(this, row, req, FALSE);
}

void CSetupPtzRowsPage::OnListPopupResult(int nRow, int nIndex) {
    if (nRow < 0 || nRow >= m_nRows || nIndex < 0) return;
    switch (m_nTab) {
        case kPtzTabId:
            if (nIndex >= kPtzIdChoices) return;
            for (int i : Targets(nRow)) {
                // Starts from each row's own ID, so "-1" and "+1" step every target row from where
                // it stands instead of copying the clicked row's result.
                const int id = PtzIdAfterChoice(IdOf(i), nIndex);
                SetId(i, id);
                m_value[static_cast<std::size_t>(i)].SetText(PtzIdText(id).c_str());
                m_slider[static_cast<std::size_t>(i)].SetPos(id);
            }
            break;
        case kPtzTabProtocol: {
            // A list position is not a table index, since unnamed entries are left out of the
            // list. If entry 1 is empty and 0 and 2 are named, position 1 means protocol 2.
            const int p = PtzProtocolOfChoice(m_table, nIndex);
            if (p < 0) return;  // no connection, or a place past the table
            const int k = PtzProtocolRates(m_table, p);
            for (int i : Targets(nRow)) {
                m_value[static_cast<std::size_t>(i)].SetText(PtzProtocolText(m_table, p).c_str());
                SetProtocol(i, p);
                // A new protocol may offer fewer rates than the stored index needs. With k = 3, a
                // stored 4 becomes 2, while a stored 1 stays; with k = 0 the index becomes 0. The
                // change is not visible until the Baud Rate tab is opened.
                if (BaudOf(i) >= k) SetBaud(i, PtzBaudWithin(BaudOf(i), k));
            }
            break;
        }
        default:
            if (nIndex >= kPtzBauds) return;
            // Each row keeps the index within its own protocol's rates.
            for (int i : Targets(nRow)) {
                // Picking index 5 stores 5 in a row whose protocol has 6 rates, but 3 in a target
                // row whose protocol has only 4.
                const int b = PtzBaudWithin(nIndex, PtzProtocolRates(m_table, ProtocolOf(i)));
                SetBaud(i, b);
                m_value[static_cast<std::size_t>(i)].SetText(PtzBaudText(b).c_str());
            }
            break;
    }
}

BOOL CSetupPtzRowsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Code 0 is a static control's click, and BN_CLICKED has the same value, so the ID ranges
    // alone tell labels from buttons and must not overlap.
    if (code == 0 && id >= m_nValueId && id < m_nValueId + static_cast<UINT>(m_nRows)) {
        OnValueClick(static_cast<int>(id - m_nValueId));
        return TRUE;
    }
    if (code == BN_CLICKED) {
        if (id >= IDC_PTZPAGE_TAB && id < IDC_PTZPAGE_TAB + 3) {
            OnTab(static_cast<int>(id - IDC_PTZPAGE_TAB));
            return TRUE;
        }
        if (id == IDC_PTZPAGE_UP) {
            SwitchTo(SetupSwitch::SerialSetup);
            return TRUE;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

LRESULT CSetupPtzRowsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        // The slider's own position counts, not the one the message carried.
        const UINT id = static_cast<UINT>(wParam);
        // Covers the whole array of 16; OnSliderMove drops rows the page does not have.
        if (id >= IDC_PTZPAGE_SLIDER && id < IDC_PTZPAGE_SLIDER + 16)
            OnSliderMove(static_cast<int>(id - IDC_PTZPAGE_SLIDER));
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
