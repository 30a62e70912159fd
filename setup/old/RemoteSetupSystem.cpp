/*
 * Lets the user edit accounts, PTZ, sensor, alarm, auto-delete, daylight-saving and system ID
 * values held in a recorder record. OnInitDialog first works out an OldSystemOffer from the record
 * version and extension flag, and the offer decides which controls are filled, enabled or shown
 * and which PTZ fields are used. From then on OnCommand writes accepted choices straight into
 * Rec(), while m_nEntry says which camera entry they belong to and m_bLoading holds back writes
 * while controls are being filled. The daylight-saving path runs over two messages: a confirmed
 * rule requests the recorder's time, and the answer reaches OnDvrTime through WindowProc.
 */
#include "setup/old/RemoteSetupSystem.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/base/FieldRecord.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/old/RemoteSetupDST.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldSysBtn = WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kOldSysCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
// Windows takes the height given to a drop-down combo box as including its open list, so this much
// is added below the 22-pixel closed part. A combo at y 100 thus gets a bottom edge of 322.
constexpr int kOldSysDrop = 200;

#define OLD_SYS_COMBO(id, x, y, w) \
    { (id), CtlClass::ComboBox, {(x), (y), (x) + (w), (y) + 22 + kOldSysDrop}, 0, kOldSysCombo }

// Page buttons, SAVE & EXIT, CLOSE and DST SET; the PTZ camera group; sensors; alarm outputs; auto
// delete, the PTZ controller, daylight saving and the system ID. The user rows follow in code.
constexpr DlgControl kOldSystemControls[] = {
    {IDC_OLD_SYS_DISPLAY_SET, CtlClass::Button, {22, 35, 162, 65}, IDB_OLD_DISPLAY_SET, kOldSysBtn},
    {IDC_OLD_SYS_RECORDING_SET, CtlClass::Button, {164, 35, 304, 65}, IDB_OLD_RECORDING_SET, kOldSysBtn},
    {IDC_OLD_SYS_SET, CtlClass::Button, {306, 35, 446, 65}, IDB_OLD_SYSTEM_SET, kOldSysBtn},
    {IDC_OLD_SYS_EVENT_SET, CtlClass::Button, {448, 35, 588, 65}, IDB_OLD_EVENT_SET, kOldSysBtn},
    {IDOK, CtlClass::Button, {636, 640, 752, 664}, IDB_OLD_SAVE_EXIT, kOldSysBtn},
    {IDCANCEL, CtlClass::Button, {756, 640, 872, 664}, IDB_OLD_CLOSE, kOldSysBtn},
    {IDC_OLD_SYS_DST_SET, CtlClass::Button, {797, 320, 852, 344}, IDB_OLD_SET, kOldSysBtn},
    OLD_SYS_COMBO(IDC_OLD_SYS_CHANNEL, 540, 100, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_ID, 540, 132, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_PROTOCOL, 540, 164, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_BAUD, 540, 196, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_LIMIT_FIRST + 0, 760, 100, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_LIMIT_FIRST + 1, 760, 132, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_LIMIT_FIRST + 2, 760, 164, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_PTZ_LIMIT_FIRST + 3, 760, 196, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_SENSOR_FIRST + 0, 520, 344, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_SENSOR_FIRST + 1, 520, 376, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_SENSOR_FIRST + 2, 520, 408, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_SENSOR_FIRST + 3, 520, 440, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_ALARM_FIRST + 0, 520, 496, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_ALARM_FIRST + 1, 520, 528, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_ALARM_FIRST + 2, 520, 560, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_ALARM_FIRST + 3, 520, 592, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_ALARM_FIRST + 4, 520, 624, 100),
    OLD_SYS_COMBO(IDC_OLD_SYS_AUTO_DELETE, 760, 384, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_CTRL_ID, 760, 440, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_CTRL_MODEL, 760, 472, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_CTRL_BAUD, 760, 504, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_DST, 700, 321, 90),
    OLD_SYS_COMBO(IDC_OLD_SYS_SYSTEM_ID, 760, 568, 90),
};
#undef OLD_SYS_COMBO
constexpr int kOldSystemFixed = 7;
// The terms follow the table's order and add up to 30 rows. A changed row count stops the build
// here, but a changed order does not, and OnInitDialog depends on the order too.
static_assert(std::size(kOldSystemControls) == kOldSystemFixed + 4 + 4 + 4 + 5 + 4 + 2);

void OldSysShow(CWnd& w, bool show) {
    w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Overwrites the characters in the string's buffer before emptying it, since assigning an empty
// string alone need not clear the old bytes.
void OldSysWipe(CString& s) {
    if (s.GetLength() > 0)
        WipeFieldBytes(s.GetBuffer(s.GetLength()), static_cast<std::size_t>(s.GetLength()));
    s = "";
}

}  // namespace

// Turns the record version into the page's feature set. The record form shifts a threshold only
// for auto delete, which starts at 3 in the long form and at 2 in the short one. The extension
// flag matters only to the short form, where both PTZ groups need it to be 1. A long record of
// version 7 gets the ID background, daylight saving, the system ID and per-camera PTZ values, but
// no limits, which begin at 8.
OldSystemOffer OldSystemOfferFor(bool longForm, int v, DWORD extFlag) {
    OldSystemOffer o;
    o.background = v < 5   ? IDB_OLD_SYSTEM_BG
                   : v < 7 ? IDB_OLD_SYSTEM_BG_DST
                   : v < 8 ? IDB_OLD_SYSTEM_BG_ID
                           : IDB_OLD_SYSTEM_BG_PTZ;
    o.ptzCameras = longForm || extFlag == 1;
    o.ptzLimits = v >= 8;
    o.autoDelete = v >= (longForm ? 3 : 2);
    o.ptzController = v >= 3 && (longForm || extFlag == 1);
    o.dst = v >= 5;
    o.systemId = v >= 7;
    o.perCameraPtz = v >= 4;
    return o;
}

// Packs the set bits of the mask into zero-based camera indexes. Binary 1101 with 4 cameras writes
// 0, 2, 3 and returns 3; slots past the count are left untouched, so callers must stop at the
// returned number.
int OldSystemListedCameras(std::uint16_t mask, int cameras, int out[16]) {
    int n = 0;
    for (int k = 0; k < cameras && k < 16; ++k)
        if ((mask >> k) & 1) out[n++] = k;
    return n;
}

// The comparisons are exact, so case counts. Blank rows among the other IDs cannot cause a
// refusal, because an empty id has already been turned down by then.
bool OldSystemUserAccepted(const CString& id, const CString& password, const CString& confirm,
                           const CString (&otherIds)[4]) {
    if (id.IsEmpty() || password.IsEmpty() || confirm.IsEmpty() || password != confirm) return false;
    for (const CString& o : otherIds)
        if (o == id) return false;
    return true;
}

CRemoteSetupSystem::CRemoteSetupSystem(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200,
                                       const DbRecord& r1280)
    : COldSetupPage(IDD_OLD_SETUP_SYSTEM, pMainWnd, a, r2200, r1280) {
    m_bDragBody = true;
}

// From version 4 the field holds one value per camera entry and must be used with an index; below
// that one value serves all cameras and takes no index. Callers therefore test perCameraPtz as
// well.
const DbU16& CRemoteSetupSystem::ProtocolField() const {
    if (m_offer.perCameraPtz) return LongForm() ? db2200::ptz_protocol : db1280::ptz_protocol;
    return LongForm() ? db2200::ptz_protocol_all : db1280::ptz_protocol_all;
}

const DbU16& CRemoteSetupSystem::BaudField() const {
    if (m_offer.perCameraPtz) return LongForm() ? db2200::ptz_baud : db1280::ptz_baud;
    return LongForm() ? db2200::ptz_baud_all : db1280::ptz_baud_all;
}

// The order matters: the offer comes first because the background and the later branches read it,
// then the windows are created, and only then can they be filled from the record.
BOOL CRemoteSetupSystem::OnInitDialog() {
    COldSetupPage::OnInitDialog();
    m_bLoading = true;
    const bool lng = LongForm();
    m_offer = OldSystemOfferFor(lng, m_nDBVersion, m_nExtFlag);
    PlaceWindow(892, 667);
    SetBackground(m_offer.background);
    // Runs parallel to kOldSystemControls: entry n is the window for table row n. A mix-up still
    // compiles, but ties a member to another control's ID and place.
    CWnd* fixed[std::size(kOldSystemControls)] = {&m_btnPage[0], &m_btnPage[1], &m_btnPage[2], &m_btnPage[3],
                                                  &m_btnSave,    &m_btnClose,   &m_btnDstSet,  &m_cbChannel,
                                                  &m_cbPtzId,    &m_cbProtocol, &m_cbBaud};
    // The first 11 slots are named above, so filling goes on at 11: limits take 11 to 14, sensors
    // 15 to 18, alarms 19 to 23 and the single combos 24 to 29.
    int k = kOldSystemFixed + 4;
    for (CComboBox& cb : m_cbLimit) fixed[k++] = &cb;
    for (CComboBox& cb : m_cbSensor) fixed[k++] = &cb;
    for (CComboBox& cb : m_cbAlarm) fixed[k++] = &cb;
    for (CComboBox* cb :
         {&m_cbAutoDelete, &m_cbCtrlId, &m_cbCtrlModel, &m_cbCtrlBaud, &m_cbDst, &m_cbSystemId})
        fixed[k++] = cb;
    CreateDlgControls(this, kOldSystemControls, fixed, OldSkinControl);
    std::vector<DlgControl> rows;
    std::vector<CWnd*> wnds;
    for (int u = 0; u < 5; ++u) {
        const int y = 98 + 105 * u;
        const UINT uu = static_cast<UINT>(u);
        const DWORD edit = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE;
        rows.push_back({IDC_OLD_SYS_ID_FIRST + uu, CtlClass::Edit, {110, y, 310, y + 22}, 0, edit});
        rows.push_back({IDC_OLD_SYS_PASSWORD_FIRST + uu,
                        CtlClass::Edit,
                        {110, y + 32, 310, y + 54},
                        0,
                        edit | ES_PASSWORD});
        rows.push_back({IDC_OLD_SYS_CONFIRM_FIRST + uu,
                        CtlClass::Edit,
                        {110, y + 64, 310, y + 86},
                        0,
                        edit | ES_PASSWORD});
        rows.push_back({IDC_OLD_SYS_ADD_FIRST + uu,
                        CtlClass::Button,
                        {322, y, 377, y + 24},
                        IDB_OLD_SYSTEM_ADD,
                        kOldSysBtn});
        rows.push_back({IDC_OLD_SYS_USER_SET_FIRST + uu,
                        CtlClass::Button,
                        {322, y + 32, 377, y + 56},
                        IDB_OLD_SET,
                        kOldSysBtn});
        rows.push_back({IDC_OLD_SYS_DEL_FIRST + uu,
                        CtlClass::Button,
                        {322, y + 64, 377, y + 88},
                        IDB_OLD_SYSTEM_DEL,
                        kOldSysBtn});
        wnds.insert(wnds.end(), {&m_edId[u], &m_edPassword[u], &m_edConfirm[u], &m_btnAdd[u],
                                 &m_btnUserSet[u], &m_btnDel[u]});
    }
    CreateDlgControls(this, rows, wnds, OldSkinControl);
    SetPageButtons(
        {IDC_OLD_SYS_DISPLAY_SET, IDC_OLD_SYS_RECORDING_SET, IDC_OLD_SYS_SET, IDC_OLD_SYS_EVENT_SET}, 2);

    // User rows: a set row shows its ID and a fixed mask, never the stored password.
    const DbText& idField = lng ? db2200::user_id : db1280::user_id;
    // A row counts as set when the record holds a non-empty ID for it. A set row offers DEL and an
    // empty one ADD, so changing an account means deleting it and adding it again. The edits stay
    // locked until ADD opens them.
    for (int u = 0; u < 5; ++u) {
        for (CAddressEdit* e : {&m_edId[u], &m_edPassword[u], &m_edConfirm[u]}) {
            e->SetLimitText(15);
            e->EnableWindow(FALSE);
        }
        m_btnUserSet[u].EnableButton(FALSE);
        const CString id = Rec().GetText(idField, u);
        const bool set = !id.IsEmpty();
        if (set) {
            m_edId[u].SetWindowText(id);
            m_edPassword[u].SetWindowText(kOldSystemPasswordMask);
            m_edConfirm[u].SetWindowText(kOldSystemPasswordMask);
        }
        m_btnAdd[u].EnableButton(!set);
        m_btnDel[u].EnableButton(set);
    }

    // PTZ camera group.
    for (CComboBox& cb : m_cbLimit) OldSysShow(cb, false);
    // The position in these lists is the number kept in the record, so PELCO-D is 1 and 9600 is 2.
    // Reordering the texts would change what stored values show as.
    OldFillCombo(m_cbProtocol, {"PELCO-P", "PELCO-D", "VISTA PD", "MSC-6000"});
    OldFillCombo(m_cbBaud, {"2400", "4800", "9600", "19200"});
    if (m_offer.ptzCameras) {
        int cams[16];
        const int n = OldSystemListedCameras(Rec().Get(lng ? db2200::channel_mask : db1280::channel_mask),
                                             lng ? 16 : 4, cams);
        for (int i = 0; i < n; ++i) {
            CString t;
            t.Format("%d", cams[i] + 1);
            m_cbChannel.AddString(t);
        }
        // With Off in front, the list position equals the PTZ ID: 0 is Off and position 255 is
        // 255. ShowEntry and OnCommand use the position as the value.
        m_cbPtzId.AddString("Off");
        for (int v = 1; v <= 255; ++v) {
            CString t;
            t.Format("%d", v);
            m_cbPtzId.AddString(t);
        }
        if (m_offer.ptzLimits)
            for (CComboBox& cb : m_cbLimit) {
                OldFillNumbers(cb, 1, 10, "%d");
                OldSysShow(cb, true);
            }
        // With an empty camera mask no entry is shown and m_nEntry stays at -1, which makes
        // OnCommand drop changes to the camera values.
        if (n > 0) {
            m_cbChannel.SetCurSel(0);
            ShowEntry(0);
        }
    } else {
        m_cbProtocol.ResetContent();
        m_cbBaud.ResetContent();
        for (CComboBox* cb : {&m_cbChannel, &m_cbPtzId, &m_cbProtocol, &m_cbBaud}) cb->EnableWindow(FALSE);
        for (CComboBox& cb : m_cbLimit) cb.EnableWindow(FALSE);
    }

    for (int s = 0; s < 4; ++s) {
        OldFillCombo(m_cbSensor[s], {"None", "N.C", "N.O"});
        OldSelect(m_cbSensor[s], Rec().Get(lng ? db2200::sensor_type : db1280::sensor_type, s));
    }
    for (int a = 0; a < 5; ++a) {
        OldFillCombo(m_cbAlarm[a], {"Off", "On"});
        // Only the combo at index 1 can be used, matching the single alarm_output value in the
        // record. The others are filled but given no selection.
        m_cbAlarm[a].EnableWindow(a == 1);
    }
    OldSelect(m_cbAlarm[1], Rec().Get(lng ? db2200::alarm_output : db1280::alarm_output));

    m_cbAutoDelete.AddString("None");
    for (int d = 1; d <= 99; ++d) {
        CString t;
        t.Format("%02d", d);
        m_cbAutoDelete.AddString(t);
    }
    OldSelect(m_cbAutoDelete, Rec().Get(lng ? db2200::auto_delete_days : db1280::auto_delete_days));
    m_cbAutoDelete.EnableWindow(m_offer.autoDelete);

    m_cbCtrlId.AddString("Off");
    for (int v = 1; v <= 999; ++v) {
        CString t;
        t.Format("%03d", v);
        m_cbCtrlId.AddString(t);
    }
    OldFillCombo(m_cbCtrlModel, {"MSC-6000", "VISTA KBD"});
    OldFillCombo(m_cbCtrlBaud, {"2400", "4800", "9600", "19200"});
    OldSelect(m_cbCtrlId, Rec().Get(lng ? db2200::ptz_ctrl_id : db1280::ptz_ctrl_id));
    OldSelect(m_cbCtrlModel, Rec().Get(lng ? db2200::ptz_ctrl_model : db1280::ptz_ctrl_model));
    OldSelect(m_cbCtrlBaud, Rec().Get(lng ? db2200::ptz_ctrl_baud : db1280::ptz_ctrl_baud));
    for (CComboBox* cb : {&m_cbCtrlId, &m_cbCtrlModel, &m_cbCtrlBaud})
        cb->EnableWindow(m_offer.ptzController);

    if (m_offer.dst) {
        OldFillCombo(m_cbDst, {"Off", "On"});
        // Bit 0 of dst_flags is the on switch, and the rule dialog can be opened only while it is
        // on.
        const bool on = Rec().Get(lng ? db2200::dst_flags : db1280::dst_flags) & 1;
        m_cbDst.SetCurSel(on ? 1 : 0);
        m_btnDstSet.EnableButton(on);
    } else {
        OldSysShow(m_cbDst, false);
        OldSysShow(m_btnDstSet, false);
        m_cbDst.EnableWindow(FALSE);
    }
    if (m_offer.systemId) {
        OldFillNumbers(m_cbSystemId, 0, 15, "%02d");
        OldSelect(m_cbSystemId, Rec().Get(lng ? db2200::system_id : db1280::system_id));
    } else {
        OldSysShow(m_cbSystemId, false);
    }
    m_bLoading = false;
    return TRUE;
}

// Makes entry i current and loads its PTZ values; later changes are written to the entry
// remembered here. i must not be negative, which both callers see to.
void CRemoteSetupSystem::ShowEntry(int i) {
    m_nEntry = i;
    const bool lng = LongForm();
    // The old state is put back at the end instead of clearing the flag, because OnInitDialog
    // calls this in the middle of its own loading and must stay covered afterwards.
    const bool wasLoading = m_bLoading;
    m_bLoading = true;
    const std::uint16_t id = Rec().Get(lng ? db2200::ptz_id : db1280::ptz_id, i);
    const DbU16& proto = ProtocolField();
    const DbU16& baud = BaudField();
    // An ID of 0 means Off, so protocol and baud show their first entries whatever the record
    // holds. Only the display changes, not the stored values.
    if (id == 0) {
        m_cbPtzId.SetCurSel(0);
        m_cbProtocol.SetCurSel(0);
        m_cbBaud.SetCurSel(0);
    } else {
        OldSelect(m_cbPtzId, id);
        OldSelect(m_cbProtocol, m_offer.perCameraPtz ? Rec().Get(proto, i) : Rec().Get(proto));
        OldSelect(m_cbBaud, m_offer.perCameraPtz ? Rec().Get(baud, i) : Rec().Get(baud));
    }
    if (m_offer.ptzLimits)
        for (int r = 0; r < 4; ++r)
            OldSelect(m_cbLimit[r], Rec().Get(lng ? db2200::ptz_limit : db1280::ptz_limit, r, i));
    m_bLoading = wasLoading;
}

// Moves user row u between empty, open for typing and set. Kind 0 opens it without touching the
// record, kind 1 stores the account or blanks the boxes if the texts are refused, and any other
// kind deletes it.
void CRemoteSetupSystem::OnUserButton(int kind, int u) {
    const bool lng = LongForm();
    const DbText& idField = lng ? db2200::user_id : db1280::user_id;
    const DbText& pwField = lng ? db2200::user_password : db1280::user_password;
    if (kind == 0) {  // ADD
        for (CAddressEdit* e : {&m_edId[u], &m_edPassword[u], &m_edConfirm[u]}) e->EnableWindow(TRUE);
        m_edId[u].SetFocus();
        m_btnAdd[u].EnableButton(FALSE);
        m_btnUserSet[u].EnableButton(TRUE);
        m_btnDel[u].EnableButton(TRUE);
        return;
    }
    if (kind == 1) {  // SET
        CString id, pw, confirm, others[4];
        m_edId[u].GetWindowText(id);
        m_edPassword[u].GetWindowText(pw);
        m_edConfirm[u].GetWindowText(confirm);
        // n moves on only for rows other than u, so the four slots are filled exactly: for u = 2
        // they take rows 0, 1, 3 and 4. The IDs come from the boxes, so one typed in another open
        // row but not yet stored counts as taken.
        for (int o = 0, n = 0; o < 5; ++o)
            if (o != u) m_edId[o].GetWindowText(others[n++]);
        const bool ok = OldSystemUserAccepted(id, pw, confirm, others);
        if (ok) {
            m_btnUserSet[u].EnableButton(FALSE);
            m_btnDel[u].EnableButton(TRUE);
            OldStoreText(Rec(), idField, u, id);
            OldStoreText(Rec(), pwField, u, pw);
            m_edPassword[u].SetWindowText(kOldSystemPasswordMask);
            m_edConfirm[u].SetWindowText(kOldSystemPasswordMask);
        } else {
            for (CAddressEdit* e : {&m_edId[u], &m_edPassword[u], &m_edConfirm[u]}) e->SetWindowText("");
            m_btnAdd[u].EnableButton(TRUE);
            m_btnUserSet[u].EnableButton(FALSE);
        }
        for (CAddressEdit* e : {&m_edId[u], &m_edPassword[u], &m_edConfirm[u]}) e->EnableWindow(FALSE);
        // The local copies of the password are overwritten on both outcomes before they go out of
        // scope.
        OldSysWipe(pw);
        OldSysWipe(confirm);
        return;
    }
    // DEL: the row's ID and password fields are emptied whole.
    for (CAddressEdit* e : {&m_edId[u], &m_edPassword[u], &m_edConfirm[u]}) {
        e->SetWindowText("");
        e->EnableWindow(FALSE);
    }
    m_btnAdd[u].EnableButton(TRUE);
    m_btnUserSet[u].EnableButton(FALSE);
    m_btnDel[u].EnableButton(FALSE);
    // Zeroing the full field width leaves no characters of a longer old text behind the
    // terminator. A slot for which Span returns null is passed over.
    for (const DbText* f : {&idField, &pwField})
        if (BYTE* slot = Rec().Span(f->f, u)) std::memset(slot, 0, static_cast<std::size_t>(f->f.width));
}

// Handles the user rows, DST SET and the combo selections, and sends the rest to COldSetupPage.
// Writes test the offer again, so a field the version does not offer is left alone; the command
// still counts as handled.
BOOL CRemoteSetupSystem::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    const bool lng = LongForm();
    if (code == BN_CLICKED) {
        for (int kind = 0; kind < 3; ++kind) {
            static constexpr UINT kFirst[3] = {IDC_OLD_SYS_ADD_FIRST, IDC_OLD_SYS_USER_SET_FIRST,
                                               IDC_OLD_SYS_DEL_FIRST};
            // Each button kind owns five consecutive IDs, so the offset is the user row: 20752
            // lies in the SET range from 20750 and gives row 2.
            if (id >= kFirst[kind] && id < kFirst[kind] + 5) {
                const int u = static_cast<int>(id - kFirst[kind]);
                CStripButton& b = kind == 0 ? m_btnAdd[u] : kind == 1 ? m_btnUserSet[u] : m_btnDel[u];
                // A click on a disabled button is swallowed; without the test, SET on a locked row
                // would still run.
                if (b.IsButtonEnabled()) OnUserButton(kind, u);
                return TRUE;
            }
        }
        if (id == IDC_OLD_SYS_DST_SET) {
            // Confirming the rule asks the host for the recorder's time. The answer comes later as
            // WM_SETUP_DVR_TIME, so nothing waits here, and a cancelled dialog asks nothing.
            if (m_offer.dst && m_btnDstSet.IsButtonEnabled()) {
                CRemoteSetupDST d(this, m_nModelKind, m_db2200, m_db1280);
                // The recorder's time tells whether it is in the repeated hour of the rule just set.
                if (RunSubDialog(d) == IDOK && m_pHost) m_pHost->RequestDvrTime();
            }
            return TRUE;
        }
    }
    if (code == CBN_SELCHANGE && !m_bLoading) {
        auto sel = [](const CComboBox& cb) { return OldSelection(cb); };
        if (id == IDC_OLD_SYS_CHANNEL) {
            if (const int v = sel(m_cbChannel); v >= 0) ShowEntry(v);
            return TRUE;
        }
        const int i = m_nEntry;
        if (id == IDC_OLD_SYS_PTZ_ID) {
            if (const int v = sel(m_cbPtzId); v >= 0 && i >= 0)
                Rec().Set(lng ? db2200::ptz_id : db1280::ptz_id, i, static_cast<std::uint16_t>(v));
            return TRUE;
        }
        if (id == IDC_OLD_SYS_PTZ_PROTOCOL || id == IDC_OLD_SYS_PTZ_BAUD) {
            const bool proto = id == IDC_OLD_SYS_PTZ_PROTOCOL;
            const int v = sel(proto ? m_cbProtocol : m_cbBaud);
            if (v < 0 || i < 0) return TRUE;
            const DbU16& f = proto ? ProtocolField() : BaudField();
            // The write must match the read in ShowEntry: indexed from version 4, a single shared
            // value before it, where a change made for one camera applies to all.
            if (m_offer.perCameraPtz)
                Rec().Set(f, i, static_cast<std::uint16_t>(v));
            else
                Rec().Set(f, static_cast<std::uint16_t>(v));
            return TRUE;
        }
        if (id >= IDC_OLD_SYS_PTZ_LIMIT_FIRST && id < IDC_OLD_SYS_PTZ_LIMIT_FIRST + 4) {
            const int r = static_cast<int>(id - IDC_OLD_SYS_PTZ_LIMIT_FIRST);
            if (const int v = sel(m_cbLimit[r]); v >= 0 && i >= 0 && m_offer.ptzLimits)
                Rec().Set(lng ? db2200::ptz_limit : db1280::ptz_limit, r, i, static_cast<std::uint16_t>(v));
            return TRUE;
        }
        if (id >= IDC_OLD_SYS_SENSOR_FIRST && id < IDC_OLD_SYS_SENSOR_FIRST + 4) {
            const int s = static_cast<int>(id - IDC_OLD_SYS_SENSOR_FIRST);
            if (const int v = sel(m_cbSensor[s]); v >= 0)
                Rec().Set(lng ? db2200::sensor_type : db1280::sensor_type, s, static_cast<std::uint8_t>(v));
            return TRUE;
        }
        if (id == IDC_OLD_SYS_ALARM_FIRST + 1) {
            if (const int v = sel(m_cbAlarm[1]); v >= 0)
                Rec().Set(lng ? db2200::alarm_output : db1280::alarm_output, static_cast<std::uint8_t>(v));
            return TRUE;
        }
        if (id == IDC_OLD_SYS_AUTO_DELETE) {
            if (const int v = sel(m_cbAutoDelete); v >= 0 && m_offer.autoDelete)
                Rec().Set(lng ? db2200::auto_delete_days : db1280::auto_delete_days,
                          static_cast<std::uint16_t>(v));
            return TRUE;
        }
        if (id == IDC_OLD_SYS_CTRL_ID) {
            if (const int v = sel(m_cbCtrlId); v >= 0 && m_offer.ptzController)
                Rec().Set(lng ? db2200::ptz_ctrl_id : db1280::ptz_ctrl_id, static_cast<std::uint16_t>(v));
            return TRUE;
        }
        if (id == IDC_OLD_SYS_CTRL_MODEL || id == IDC_OLD_SYS_CTRL_BAUD) {
            const bool model = id == IDC_OLD_SYS_CTRL_MODEL;
            if (const int v = sel(model ? m_cbCtrlModel : m_cbCtrlBaud); v >= 0 && m_offer.ptzController) {
                const DbU8& f = model ? (lng ? db2200::ptz_ctrl_model : db1280::ptz_ctrl_model)
                                      : (lng ? db2200::ptz_ctrl_baud : db1280::ptz_ctrl_baud);
                Rec().Set(f, static_cast<std::uint8_t>(v));
            }
            return TRUE;
        }
        if (id == IDC_OLD_SYS_DST) {
            if (const int v = sel(m_cbDst); v >= 0 && m_offer.dst) {
                const DbU8& f = lng ? db2200::dst_flags : db1280::dst_flags;
                // Replaces bit 0 and keeps the rest: flags of 7 become 6 when Off is chosen, and 6
                // becomes 7 with On.
                Rec().Set(f, static_cast<std::uint8_t>((Rec().Get(f) & ~1) | (v == 1 ? 1 : 0)));
                m_btnDstSet.EnableButton(v == 1);
            }
            return TRUE;
        }
        if (id == IDC_OLD_SYS_SYSTEM_ID) {
            if (const int v = sel(m_cbSystemId); v >= 0 && m_offer.systemId)
                Rec().Set(lng ? db2200::system_id : db1280::system_id, static_cast<std::uint8_t>(v));
            return TRUE;
        }
    }
    return COldSetupPage::OnCommand(wParam, lParam);
}

// Opens the question about the repeated hour when the recorder's clock stands in it. Clocks go
// back when daylight saving ends, so only the end of the stored rule, index 1 in its fields, is
// looked at.
void CRemoteSetupSystem::OnDvrTime(std::uint32_t wallClock) {
    // A time of 0 says nothing, and a second answer while the question is open is dropped.
    if (wallClock == 0 || SubDialogOpen() || !m_offer.dst) return;
    const OldDstFields& f = OldDstFieldsOf(LongForm());
    const DbRecord& r = Rec();
    const std::time_t now = OldDstWallClockAsLocal(wallClock);
    const std::time_t end = OldDstMoment(r.Get(*f.year), r.Get(*f.month, 1), r.Get(*f.day, 1),
                                         r.Get(*f.hour, 1), r.Get(*f.minute, 1));
    // The offset is passed in seconds: 1 hour 0 minutes gives 3600, and 1 hour 30 minutes gives
    // 5400.
    if (!OldDstInRepeatedHour(now, end, 3600 * r.Get(*f.offsetHour) + 60 * r.Get(*f.offsetMinute))) return;
    CRemoteSetupDSTTime d(this, m_nModelKind, m_db2200, m_db1280);
    RunSubDialog(d);
}

// Picks out the time answer, whose wParam carries the recorder's clock; other messages go on to
// COldSetupPage.
LRESULT CRemoteSetupSystem::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_DVR_TIME) {
        OnDvrTime(static_cast<std::uint32_t>(wParam));
        return 0;
    }
    return COldSetupPage::WindowProc(message, wParam, lParam);
}
