/*
 * Builds the Event page from one control table, fills the controls from the working record and
 * writes each edit back as its notification arrives. TextField and MaskField pick the long or the
 * short record's field, so loading and storing run through the same code for both forms. In the
 * notification matrix a column is one 16-bit mask and a row is one bit of it, with
 * OldEventBitOfRow translating between screen order and bit order. m_bLoading is set while
 * OnInitDialog fills the controls, and OnCommand then stores nothing. The order of the table and
 * the order of the window pointers in OnInitDialog must stay the same.
 */
#include "setup/old/RemoteSetupEvent.h"

#include <iterator>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldEventBtn = WS_VISIBLE | BS_PUSHBUTTON;
// With ES_UPPERCASE, Windows turns typed letters into capitals, so newly typed address text
// reaches the record in that form.
constexpr DWORD kOldEventEdit = WS_VISIBLE | WS_BORDER | ES_UPPERCASE;
constexpr DWORD kOldEventCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;

// The rectangle is 100 high to hold the drop-down list as well, so it overlaps the rows below,
// which are 32 apart. Column 1, row 2 gives left 670, top 186, right 740, bottom 286.
#define OLD_EVENT_NOTIFY(col, first, row)                                                               \
    {                                                                                                   \
        (first) + (row), CtlClass::ComboBox,                                                            \
            {590 + 80 * (col), 122 + 32 * (row), 660 + 80 * (col), 222 + 32 * (row)}, 0, kOldEventCombo \
    }
#define OLD_EVENT_NOTIFY_ROWS(col, first)                                                              \
    OLD_EVENT_NOTIFY(col, first, 0), OLD_EVENT_NOTIFY(col, first, 1), OLD_EVENT_NOTIFY(col, first, 2), \
        OLD_EVENT_NOTIFY(col, first, 3), OLD_EVENT_NOTIFY(col, first, 4), OLD_EVENT_NOTIFY(col, first, 5)
// Four lists to a line: k = 5 lands in the second column of the second line, at left 140, top 392.
// The id is an argument of its own because the ids have a gap at 20826 and can't be computed from
// k.
#define OLD_EVENT_DAY(k, id)                                                                              \
    {                                                                                                     \
        (id), CtlClass::ComboBox,                                                                         \
            {40 + 100 * ((k) % 4), 340 + 52 * ((k) / 4), 120 + 100 * ((k) % 4), 440 + 52 * ((k) / 4)}, 0, \
            kOldEventCombo                                                                                \
    }

// Page buttons, SAVE & EXIT and CLOSE; the five texts; the report's days, time and mode; the matrix by
// column (Beep, E-mail, Alarm).
constexpr DlgControl kOldEventControls[] = {
    {IDC_OLD_EVENT_DISPLAY_SET, CtlClass::Button, {22, 35, 162, 65}, IDB_OLD_DISPLAY_SET, kOldEventBtn},
    {IDC_OLD_EVENT_RECORDING_SET, CtlClass::Button, {164, 35, 304, 65}, IDB_OLD_RECORDING_SET, kOldEventBtn},
    {IDC_OLD_EVENT_SYSTEM_SET, CtlClass::Button, {306, 35, 446, 65}, IDB_OLD_SYSTEM_SET, kOldEventBtn},
    {IDC_OLD_EVENT_SET, CtlClass::Button, {448, 35, 588, 65}, IDB_OLD_EVENT_SET, kOldEventBtn},
    {IDOK, CtlClass::Button, {596, 455, 712, 479}, IDB_OLD_SAVE_EXIT, kOldEventBtn},
    {IDCANCEL, CtlClass::Button, {716, 455, 832, 479}, IDB_OLD_CLOSE, kOldEventBtn},
    {IDC_OLD_EVENT_ADDRESS_FIRST + 0, CtlClass::Edit, {120, 100, 424, 122}, 0, kOldEventEdit},
    {IDC_OLD_EVENT_ADDRESS_FIRST + 1, CtlClass::Edit, {120, 132, 424, 154}, 0, kOldEventEdit},
    {IDC_OLD_EVENT_ADDRESS_FIRST + 2, CtlClass::Edit, {120, 164, 424, 186}, 0, kOldEventEdit},
    {IDC_OLD_EVENT_ADDRESS_FIRST + 3, CtlClass::Edit, {146, 220, 424, 242}, 0, kOldEventEdit},
    {IDC_OLD_EVENT_ADDRESS_FIRST + 4, CtlClass::Edit, {146, 252, 424, 274}, 0, kOldEventEdit},
    OLD_EVENT_DAY(0, 20820),
    OLD_EVENT_DAY(1, 20821),
    OLD_EVENT_DAY(2, 20822),
    OLD_EVENT_DAY(3, 20823),
    OLD_EVENT_DAY(4, 20824),
    OLD_EVENT_DAY(5, 20825),
    OLD_EVENT_DAY(6, 20827),
    OLD_EVENT_DAY(7, 20828),
    {IDC_OLD_EVENT_TIME, CtlClass::Edit, {40, 440, 160, 462}, 0, WS_VISIBLE | WS_BORDER},
    {IDC_OLD_EVENT_REPORT_MODE, CtlClass::ComboBox, {200, 440, 320, 540}, 0, kOldEventCombo},
    OLD_EVENT_NOTIFY_ROWS(0, IDC_OLD_EVENT_BEEP_FIRST),
    OLD_EVENT_NOTIFY_ROWS(1, IDC_OLD_EVENT_EMAIL_FIRST),
    OLD_EVENT_NOTIFY_ROWS(2, IDC_OLD_EVENT_ALARM_FIRST),
};
#undef OLD_EVENT_DAY
#undef OLD_EVENT_NOTIFY_ROWS
#undef OLD_EVENT_NOTIFY
// Count of the leading table entries, the page buttons, SAVE & EXIT and CLOSE, which OnInitDialog
// names by hand. The remaining windows are appended from this index on.
constexpr int kOldEventFixed = 6;
// The sum is 39: the fixed buttons, five texts, eight days, time and report mode, and 3 x 6 matrix
// lists. OnInitDialog sizes its pointer array from the table, so an entry added without its window
// would leave a null pointer at the end.
static_assert(std::size(kOldEventControls) == kOldEventFixed + 5 + 8 + 2 + 18);

// Indexed by bit, giving the row: bit 0 is shown in row 3, bit 1 in row 0, bit 2 in row 1 and bit
// 3 in row 4. Rows 2 and 5 don't occur.
constexpr int kOldEventRowOfBit[4] = {3, 0, 1, 4};

}  // namespace

int OldEventRowOfBit(int bit) {
    return bit >= 0 && bit < 4 ? kOldEventRowOfBit[bit] : -1;
}

// Searches the table backwards, so the two directions can't drift apart. Row 4 gives bit 3; row 2
// gives -1.
int OldEventBitOfRow(int row) {
    for (int b = 0; b < 4; ++b)
        if (kOldEventRowOfBit[b] == row) return b;
    return -1;
}

CRemoteSetupEvent::CRemoteSetupEvent(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200,
                                     const DbRecord& r1280)
    : COldSetupPage(IDD_OLD_SETUP_EVENT, pMainWnd, a, r2200, r1280) {}

// Texts 0-2 are elements of one address field and return their own number in *index. Texts 3 and 4
// are separate fields with a single element, so *index becomes 0. The pointer is written without a
// check and must not be null.
const DbText& CRemoteSetupEvent::TextField(int i, int* index) const {
    *index = i < 3 ? i : 0;
    if (LongForm())
        return i < 3 ? db2200::mail_address : i == 3 ? db2200::mail_sender_id : db2200::mail_sender_domain;
    return i < 3 ? db1280::mail_address : i == 3 ? db1280::mail_sender_id : db1280::mail_sender_domain;
}

// Columns 0 and 1 are tested and every other value falls through to the alarm mask, so callers
// must pass 0-2.
const DbU16& CRemoteSetupEvent::MaskField(int column) const {
    if (LongForm())
        return column == 0 ? db2200::notify_beep : column == 1 ? db2200::notify_email : db2200::notify_alarm;
    return column == 0 ? db1280::notify_beep : column == 1 ? db1280::notify_email : db1280::notify_alarm;
}

BOOL CRemoteSetupEvent::OnInitDialog() {
    COldSetupPage::OnInitDialog();
    // Setting the text of an edit raises EN_CHANGE, which would store the text again while the
    // page is still being filled. The flag makes OnCommand swallow it.
    m_bLoading = true;
    PlaceWindow(850, 482);
    SetBackground(IDB_OLD_EVENT_BG);
    CWnd* controls[std::size(kOldEventControls)] = {&m_btnPage[0], &m_btnPage[1], &m_btnPage[2],
                                                    &m_btnPage[3], &m_btnSave,    &m_btnClose};
    // From here the pointers follow the table: texts, days, time, report mode, then the matrix
    // column by column. A changed order would attach a window to another control's id and
    // rectangle.
    int k = kOldEventFixed;
    for (CAddressEdit& e : m_edText) controls[k++] = &e;
    for (CComboBox& d : m_cbDay) controls[k++] = &d;
    controls[k++] = &m_edTime;
    controls[k++] = &m_cbReport;
    for (auto& column : m_cbNotify)
        for (CComboBox& cb : column) controls[k++] = &cb;
    CreateDlgControls(this, kOldEventControls, controls, OldSkinControl);
    // The last argument is the position of this page's own button in the list.
    SetPageButtons(
        {IDC_OLD_EVENT_DISPLAY_SET, IDC_OLD_EVENT_RECORDING_SET, IDC_OLD_EVENT_SYSTEM_SET, IDC_OLD_EVENT_SET},
        3);
    for (int i = 0; i < 5; ++i) {
        int index = 0;
        const DbText& f = TextField(i, &index);
        // One character short of the field, so the terminator always fits.
        m_edText[i].SetLimitText(f.f.textMax);
        m_edText[i].SetWindowText(Rec().GetText(f, index));
    }
    OldFillCombo(m_cbReport, {"Daily", "Weekly", "Immediately"});
    OldSelect(m_cbReport,
              LongForm() ? m_db2200.Get(db2200::mail_report_mode) : m_db1280.Get(db1280::mail_report_mode));
    for (int col = 0; col < 3; ++col) {
        const std::uint16_t mask = Rec().Get(MaskField(col));
        for (int row = 0; row < 6; ++row) {
            CComboBox& cb = m_cbNotify[col][row];
            OldFillCombo(cb, {"No", "Yes"});
            // Rows without a bit get their list but no selection, and are disabled, so they can't
            // suggest a setting that the record doesn't hold.
            const int bit = OldEventBitOfRow(row);
            if (bit < 0) {
                cb.SetCurSel(-1);
                cb.EnableWindow(FALSE);
                continue;
            }
            // A mask of 0x0005 has bits 0 and 2 set, so rows 3 and 1 show "Yes" and rows 0 and 4
            // show "No".
            cb.SetCurSel((mask >> bit) & 1 ? 1 : 0);
        }
    }
    // The day lists and the time are drawn but disabled, since neither the loading nor OnCommand
    // connects them to a record field.
    for (CComboBox& d : m_cbDay) d.EnableWindow(FALSE);
    m_edTime.EnableWindow(FALSE);
    m_bLoading = false;
    return TRUE;
}

BOOL CRemoteSetupEvent::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // EN_CHANGE comes with each change of the text, so the record follows the typing and needs no
    // separate save step for these fields.
    if (code == EN_CHANGE && id >= IDC_OLD_EVENT_ADDRESS_FIRST && id < IDC_OLD_EVENT_ADDRESS_FIRST + 5) {
        if (m_bLoading) return TRUE;
        const int i = static_cast<int>(id - IDC_OLD_EVENT_ADDRESS_FIRST);
        int index = 0;
        const DbText& f = TextField(i, &index);
        CString text;
        m_edText[i].GetWindowText(text);
        OldStoreText(Rec(), f, index, text);
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_OLD_EVENT_REPORT_MODE) {
        // A negative selection means that nothing is chosen, and the stored mode then stays. The
        // list index itself is the stored value: 0 "Daily", 1 "Weekly", 2 "Immediately".
        if (const int v = OldSelection(m_cbReport); v >= 0 && !m_bLoading) {
            if (LongForm())
                m_db2200.Set(db2200::mail_report_mode, static_cast<std::uint16_t>(v));
            else
                m_db1280.Set(db1280::mail_report_mode, static_cast<std::uint16_t>(v));
        }
        return TRUE;
    }
    if (code == CBN_SELCHANGE && !m_bLoading) {
        static constexpr UINT kFirst[3] = {IDC_OLD_EVENT_BEEP_FIRST, IDC_OLD_EVENT_EMAIL_FIRST,
                                           IDC_OLD_EVENT_ALARM_FIRST};
        for (int col = 0; col < 3; ++col) {
            // Each column owns six consecutive ids, so the offset from the column's first id is
            // the row.
            if (id < kFirst[col] || id >= kFirst[col] + 6) continue;
            const int row = static_cast<int>(id - kFirst[col]);
            const int bit = OldEventBitOfRow(row), v = OldSelection(m_cbNotify[col][row]);
            if (bit < 0 || v < 0) return TRUE;
            // Read, change one bit, write back, so the other events of the column keep their
            // setting. With mask 0x0005, "Yes" in row 0 sets bit 1 and gives 0x0007; "No" in row 3
            // then clears bit 0 and gives 0x0006.
            std::uint16_t mask = Rec().Get(MaskField(col));
            mask = v == 1 ? static_cast<std::uint16_t>(mask | (1u << bit))
                          : static_cast<std::uint16_t>(mask & ~(1u << bit));
            Rec().Set(MaskField(col), mask);
            return TRUE;
        }
    }
    // Whatever no branch above has claimed, such as the page buttons, goes to the base page.
    return COldSetupPage::OnCommand(wParam, lParam);
}
