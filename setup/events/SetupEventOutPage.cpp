/*
 * Builds and runs the alarm, beep and e-mail output pages from one table of rows.
 * ComputeEventOutLayout turns the page kind, family and record version into rows and bands, and
 * OnInitDialog creates controls for each row, so m_ctl and m_layout.rows share one index that the
 * handlers rely on. A click goes through OnCommand to OnYes, OnNo or OnCell, which store a value,
 * open a popup or switch page. Popup answers return through the two result methods, which store
 * the value. After a store, ShowRowValue reads the field back, so the controls show what the
 * record holds.
 */
#include "setup/events/SetupEventOutPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// The order here is the order of the popup list: OnCell builds the texts from this table and
// DurationIndexToSeconds turns the picked index back into seconds. The length 10 is repeated there
// and in OnListPopupResult, so a changed table needs all three kept in step.
constexpr int kEventOutDurationSeconds[10] = {5, 10, 30, 60, 90, 120, 150, 180, 210, 240};

// Tells the alarm kinds from the rest. ComputeEventOutLayout uses it after the e-mail kinds have
// returned, so there a false result means a beep page.
bool EventOutIsAlarm(EventOutKind k) {
    return k == EventOutKind::AlarmK7000 || k == EventOutKind::AlarmP7000 || k == EventOutKind::AlarmP6000 ||
           k == EventOutKind::AlarmVX3020N;
}

// slot places the row on the page, index picks the element inside the stored field, and n picks
// the button ids. They are separate because an inserted row moves the slots below it while ids and
// stored elements must stay put.
EventOutRow EventOutYesNoRow(int slot, UINT label, UINT caption, SetupField field, int index, int n) {
    EventOutRow r;
    r.slot = slot;
    r.labelId = label;
    r.caption = caption;
    r.form = EventOutForm::YesNo;
    r.field = field;
    r.index = index;
    r.n = n;
    return r;
}

// Both forms get n = 5, but only the Continue form makes buttons from it (555 and 575). The list
// form uses the cell id instead, which leaves pair 5 free for another row on that page.
EventOutRow EventOutDurationRow(int slot, bool continueForm, SetupField field) {
    EventOutRow r;
    r.slot = slot;
    r.labelId = IDC_EVENTOUT_LABEL + 4;
    r.caption = IDS_DURATION;
    r.form = continueForm ? EventOutForm::DurationContinue : EventOutForm::DurationList;
    r.field = field;
    r.n = 5;
    r.cellId = IDC_EVENTOUT_DURATION;
    return r;
}

// fmt must consume exactly one int, and this holds for the resource text passed by
// EventOutRelayFollowerText too. Longer output is cut to fit the 64-byte buffer.
CString EventOutFormat(const char* fmt, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

int DurationIndexToSeconds(int index) {
    return index >= 0 && index < 10 ? kEventOutDurationSeconds[index] : 5;
}

// The cast makes large stored values print as negative numbers: 0xFFFFFFFF shows as -1.
CString EventOutDurationText(std::uint32_t stored) {
    return EventOutFormat("%d", static_cast<std::int32_t>(stored));
}

// Zero stands for "Continue", which the other button of the pair shows, so the value button stays
// blank.
CString EventOutContinueValueText(std::uint32_t stored) {
    if (stored == 0) return CString();
    return EventOutFormat("%d", static_cast<std::int32_t>(stored)) + " " + LoadResString(IDS_SECOND_MARK);
}

// Values 0, 1 and 2 give Normal, Off and On. OnCell fills its list by calling this for 0 to 2, so
// the picked index is itself the value to store.
CString EventOutRelayControlText(std::uint32_t stored) {
    switch (stored) {
        case 0:
            return LoadResString(IDS_NORMAL);
        case 2:
            return LoadResString(IDS_ON);
        default:
            return LoadResString(IDS_OFF);
    }
}

// The value is the relay number, with 0 for Off, so list index and stored value are the same. The
// range check comes before the cast to int, which therefore only sees 1 to 4.
CString EventOutRelayFollowerText(std::uint32_t stored) {
    if (stored == 0) return LoadResString(IDS_OFF);
    if (stored > 4) return CString();
    return EventOutFormat(LoadResString(IDS_RELAY_N).c_str(), static_cast<int>(stored));
}

// Works only from its arguments, with no window or record access. Each branch pushes rows in slot
// order and sets the band bits separately, so a change to the row conditions needs the matching
// change to the bands.
EventOutLayout ComputeEventOutLayout(EventOutKind kind, const EventOutInputs& in) {
    EventOutLayout out;
    const DbVersion v = in.version;
    const bool alarm = EventOutIsAlarm(kind);
    auto& rows = out.rows;
    auto band = [&out](int s) { out.bands |= 1u << s; };
    if (kind == EventOutKind::AlarmVX3020N) {
        const UINT captions[9] = {IDS_VIDEO_LOSS, IDS_ALARM,          IDS_MOTION,
                                  IDS_AUDIO,      IDS_POWER_LOSS,     IDS_SMART,
                                  IDS_DURATION,   IDS_RELAY_FOLLOWER, IDS_RELAY_CONTROL};
        // Nine rows are fixed whatever the version. Label and cell ids alternate from 790: slot 0
        // has 790 and 791, slot 7 has 804 and 805. Slot 7 is the one row that edits a field here;
        // the others carry their slot number as the target that OnCell acts on.
        for (int s = 0; s < 9; ++s) {
            EventOutRow r;
            r.slot = s;
            r.labelId = IDC_EVENTOUT_LABEL + 2 * static_cast<UINT>(s);
            r.cellId = r.labelId + 1;
            r.caption = captions[s];
            r.form = s == 7 ? EventOutForm::RelayFollower : EventOutForm::Set;
            if (s == 7) r.field = FieldOf(db::relay_follower);
            r.target = s;
            rows.push_back(r);
            band(s);
        }
        return out;
    }
    const UINT L = IDC_EVENTOUT_LABEL;
    if (kind == EventOutKind::EmailK7000 || kind == EventOutKind::EmailP7000 ||
        kind == EventOutKind::EmailP6000) {
        const SetupField mail = FieldOf(db::email_out_event);
        const bool k7 = kind == EventOutKind::EmailK7000;
        const bool smart = k7                                 ? v.Above(2, 6)
                           : kind == EventOutKind::EmailP6000 ? v.Above(4, 6)
                                                              : v.Above(4, 0);
        // Audio needs a later version than the smart row does on this kind, so a page with audio
        // has smart as well and its six rows fill slots 0 to 5.
        const bool audio = k7 && v.Above(3, 10) &&
                           (in.family == MF_M7000 || in.family == MF_VX3020N || in.family == MF_TW7000);
        // The audio row takes slot 3 and pushes the later rows down by one. With audio, power loss
        // sits in slot 4 and smart in slot 5; without it, in 3 and 4.
        const int a = audio ? 1 : 0;
        rows.push_back(EventOutYesNoRow(0, L + 0, IDS_VIDEO_LOSS, mail, 0, 0));
        rows.push_back(EventOutYesNoRow(1, L + 1, IDS_ALARM, mail, 1, 1));
        rows.push_back(EventOutYesNoRow(2, L + 2, IDS_MOTION, mail, 2, 2));
        // Audio and smart are kept in fields of their own, hence element 0, while the four basic
        // events are elements 0 to 3 of the shared field.
        if (audio) rows.push_back(EventOutYesNoRow(3, L + 5, IDS_AUDIO, FieldOf(db::email_out_audio), 0, 5));
        rows.push_back(EventOutYesNoRow(3 + a, L + 3, IDS_POWER_LOSS, mail, 3, 3));
        if (smart)
            rows.push_back(EventOutYesNoRow(4 + a, L + 4, IDS_SMART, FieldOf(db::email_out_smart), 0, 4));
        // Bands follow the number of rows, not which row lands where: bit 4 is set for the fifth
        // row and bit 5 for the sixth, although with audio the smart row is the one in slot 5.
        for (int s = 0; s < 4; ++s) band(s);
        if (smart) band(4);
        if (audio) band(5);
        out.onOffCaptions = k7;
        if (kind == EventOutKind::EmailP6000)
            out.attachImage = v.major >= 5;
        else if (k7)
            out.attachImage = in.family == MF_VX3020N || in.family == MF_TW7000 ||
                              (in.family == MF_M7000 && v.AtLeast(3, 19));
        return out;
    }
    // Only alarm and beep kinds get this far, so each choice below needs just the one flag.
    const SetupField events = alarm ? FieldOf(db::alarm_out_event) : FieldOf(db::beep_out_event);
    const SetupField smartField = alarm ? FieldOf(db::alarm_out_smart) : FieldOf(db::beep_out_smart);
    const SetupField duration = alarm ? FieldOf(db::alarm_out_duration) : FieldOf(db::beep_out_duration);
    if (kind == EventOutKind::AlarmK7000 || kind == EventOutKind::BeepK7000) {
        const bool durRow = v.Above(2, 4), smart = v.Above(2, 6);
        const bool rf = alarm && v.Above(3, 3);
        // The alarm page offers audio on one family only, the beep page on three.
        const bool audio =
            v.Above(3, 10) &&
            (alarm ? in.family == MF_M7000
                   : (in.family == MF_M7000 || in.family == MF_VX3020N || in.family == MF_TW7000));
        // The relay control row has a stricter version bound than audio and the same family test,
        // so when it appears in slot 8 the audio and relay follower rows already fill the slots
        // above it.
        const bool rc = alarm && in.family == MF_M7000 && v.Above(3, 16);
        const int a = audio ? 1 : 0;
        rows.push_back(EventOutYesNoRow(0, L + 0, IDS_VIDEO_LOSS, events, 0, 0));
        rows.push_back(EventOutYesNoRow(1, L + 1, IDS_ALARM, events, 1, 1));
        rows.push_back(EventOutYesNoRow(2, L + 2, IDS_MOTION, events, 2, 2));
        // Button pair 5 belongs to the relay follower on the alarm page, so audio takes pair 6
        // there. The beep page has no follower and uses pair 5 for audio.
        if (audio)
            rows.push_back(alarm ? EventOutYesNoRow(3, L + 9, IDS_AUDIO, FieldOf(db::alarm_out_audio), 0, 6)
                                 : EventOutYesNoRow(3, L + 8, IDS_AUDIO, FieldOf(db::beep_out_audio), 0, 5));
        rows.push_back(EventOutYesNoRow(3 + a, L + 3, IDS_POWER_LOSS, events, 3, 3));
        if (smart) rows.push_back(EventOutYesNoRow(4 + a, L + 7, IDS_SMART, smartField, 0, 4));
        // Duration goes below the last event row. A 2.5 record has neither smart nor audio and
        // puts it in slot 4; smart alone moves it to 5, and audio with smart to 6.
        if (durRow) rows.push_back(EventOutDurationRow(audio ? 6 : (smart ? 5 : 4), false, duration));
        if (rf)
            rows.push_back(EventOutYesNoRow(audio ? 7 : 6, L + 8, IDS_RELAY_FOLLOWER,
                                            FieldOf(db::relay_follower), 0, 5));
        if (rc) {
            EventOutRow r;
            r.slot = 8;
            r.labelId = L + 10;
            r.caption = IDS_RELAY_CONTROL;
            r.form = EventOutForm::RelayControl;
            r.field = FieldOf(db::relay_control);
            r.cellId = IDC_EVENTOUT_RELAY_CONTROL;
            rows.push_back(r);
        }
        // These bits again count rows. An alarm page of family MF_M7000 at 3.17 has all nine rows
        // and sets bits 0 to 8; at 2.5 it has five rows and sets bits 0 to 4.
        for (int s = 0; s < 4; ++s) band(s);
        if (durRow) band(4);
        if (smart) band(5);
        // The seventh row is the relay follower or what it pushed down on an alarm page, but on a
        // beep page there are seven rows only when audio is present.
        if (alarm ? rf : audio) band(6);
        if (alarm && audio) band(7);
        if (rc) band(8);
        return out;
    }
    // Families 2 and 3.
    const bool p6 = kind == EventOutKind::AlarmP6000 || kind == EventOutKind::BeepP6000;
    const bool smart = p6 ? v.Above(4, 6) : v.Above(4, 0);
    // On the P6000 kinds the smart row and the Continue form arrive at the same version. On the
    // P7000 kinds they do not: a 4.5 record shows the smart row but still the duration list.
    const bool cont = p6 ? v.Above(4, 6) : v.Above(4, 8);
    // A nonzero sub-variant is enough at any version, while the model5 case also needs major
    // version 5 or later.
    const bool rf = kind == EventOutKind::AlarmP6000 && (in.subVariant != 0 || (in.model5 && v.major >= 5));
    rows.push_back(EventOutYesNoRow(0, L + 0, IDS_VIDEO_LOSS, events, 0, 0));
    rows.push_back(EventOutYesNoRow(1, L + 1, IDS_ALARM, events, 1, 1));
    rows.push_back(EventOutYesNoRow(2, L + 2, IDS_MOTION, events, 2, 2));
    rows.push_back(EventOutYesNoRow(3, L + 3, IDS_POWER_LOSS, events, 3, 3));
    if (smart) rows.push_back(EventOutYesNoRow(4, L + 7, IDS_SMART, smartField, 0, 4));
    rows.push_back(EventOutDurationRow(smart ? 5 : 4, cont, duration));
    // The follower uses button pair 6 here because the Continue form may hold pair 5; sharing it
    // would give two buttons the same id and OnCommand would stop at the first.
    if (rf) rows.push_back(EventOutYesNoRow(6, L + 8, IDS_RELAY_FOLLOWER, FieldOf(db::relay_follower), 0, 6));
    for (int s = 0; s < 5; ++s) band(s);
    if (smart) band(5);
    if (rf) band(6);
    return out;
}

// Slots repeat every 23 pixels and a band is 19 high, leaving a gap of 4. Slot 3 runs from y 74 to
// 93, and the label, buttons, cell and unit of a slot all lie within its band.
CRect EventOutBandRect(int s) {
    return CRect(2, 5 + 23 * s, 402, 24 + 23 * s);
}
CRect EventOutLabelRect(int s) {
    return CRect(14, 9 + 23 * s, 14 + 130, 9 + 23 * s + 14);
}
CRect EventOutYesRect(int s) {
    return CRect(175, 6 + 23 * s, 175 + 100, 6 + 23 * s + 17);
}
CRect EventOutNoRect(int s) {
    return CRect(276, 6 + 23 * s, 276 + 100, 6 + 23 * s + 17);
}
CRect EventOutCellRect(int s) {
    return CRect(225, 8 + 23 * s, 225 + 100, 8 + 23 * s + 14);
}
CRect EventOutUnitRect(int s) {
    return CRect(350, 8 + 23 * s, 350 + 40, 8 + 23 * s + 14);
}

CSetupEventOutPage::CSetupEventOutPage(EventOutKind kind, UINT nTemplate)
    : CSetupPage(nTemplate, {}, IDB_LOCALSETUP_GLOBAL_BG), m_kind(kind) {}

CSetupEventOutPage::~CSetupEventOutPage() = default;

// Returns the first match, so it identifies a row only for forms that occur once on a page. YesNo
// and Set repeat, and the popup result methods do not ask for them.
int CSetupEventOutPage::RowOf(EventOutForm form) const {
    for (std::size_t i = 0; i < m_layout.rows.size(); ++i)
        if (m_layout.rows[i].form == form) return static_cast<int>(i);
    return -1;
}

// nRow is the index in the layout's rows, not the slot. The bound is taken from m_ctl, so before
// OnInitDialog has filled it any row gives null, as does a row whose form has no such control.
CSkinTextButton* CSetupEventOutPage::YesButton(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_ctl.size() ? m_ctl[nRow].yes.get() : nullptr;
}
CSkinTextButton* CSetupEventOutPage::NoButton(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_ctl.size() ? m_ctl[nRow].no.get() : nullptr;
}
CSetupCell* CSetupEventOutPage::ValueCell(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_ctl.size() ? m_ctl[nRow].cell.get() : nullptr;
}
CSkinLabel* CSetupEventOutPage::Label(int nRow) const {
    return nRow >= 0 && static_cast<std::size_t>(nRow) < m_ctl.size() ? m_ctl[nRow].label.get() : nullptr;
}

BOOL CSetupEventOutPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpRowBand.LoadBitmap(IDB_LOCALSETUP_ROW);
    // Without a setup window the defaults stay in place, and the page is still laid out from them.
    EventOutInputs in;
    if (m_pSetup) {
        in.family = m_pSetup->m_nFamily;
        in.version = {m_pSetup->m_nMajor, m_pSetup->m_nMinor};
        in.subVariant = m_pSetup->m_nSubVariant;
        // The index and connection tests come first, so hello14 counts only while a connection is
        // up.
        in.model5 =
            m_pSetup->m_nDvrIndex >= 0 && m_pSetup->m_facts.connected && m_pSetup->m_facts.hello14 == 5;
    }
    m_layout = ComputeEventOutLayout(m_kind, in);
    m_ctl.clear();
    // The vector gets its full size before the loop, so the reference to each element taken below
    // stays valid while controls are being made.
    m_ctl.resize(m_layout.rows.size());
    for (std::size_t i = 0; i < m_layout.rows.size(); ++i) {
        const EventOutRow& r = m_layout.rows[i];
        Controls& c = m_ctl[i];
        c.label = std::make_unique<CSkinLabel>();
        c.label->Create("", WS_CHILD | WS_VISIBLE, EventOutLabelRect(r.slot), this, r.labelId);
        c.label->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        c.label->SetText(LoadResString(r.caption).c_str());
        auto makeButton = [this](const CRect& rc, UINT id, UINT strip, const CString& caption) {
            auto b = std::make_unique<CSkinTextButton>();
            b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, id);
            b->SetBitmap(strip);
            b->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
            b->SetCaptionFont(9, 0, 700, "Arial Bold");
            b->SetCaption(38, caption, FALSE);
            return b;
        };
        auto makeCell = [this](const CRect& rc, UINT id, bool valueLook) {
            auto cell = std::make_unique<CSetupCell>();
            cell->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this, id);
            cell->SetBitmap(0, IDB_VALUE_LABEL);
            if (valueLook)
                cell->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
            else
                cell->SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
            cell->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
            return cell;
        };
        // Only the controls a form needs are created; the others stay null. OnCommand and the
        // accessors depend on this to tell which controls a row has.
        switch (r.form) {
            case EventOutForm::YesNo:
                c.yes = makeButton(EventOutYesRect(r.slot), IDC_EVENTOUT_YES + r.n, IDB_LOCALSETUP_ON,
                                   LoadResString(m_layout.onOffCaptions ? IDS_ON : IDS_YES));
                c.no = makeButton(EventOutNoRect(r.slot), IDC_EVENTOUT_NO + r.n, IDB_LOCALSETUP_OFF,
                                  LoadResString(m_layout.onOffCaptions ? IDS_OFF : IDS_NO));
                break;
            case EventOutForm::DurationContinue:
                c.yes = makeButton(EventOutYesRect(r.slot), IDC_EVENTOUT_YES + r.n, IDB_LOCALSETUP_ON,
                                   LoadResString(IDS_CONTINUE));
                c.no =
                    makeButton(EventOutNoRect(r.slot), IDC_EVENTOUT_NO + r.n, IDB_LOCALSETUP_OFF, CString());
                break;
            case EventOutForm::DurationList:
                c.cell = makeCell(EventOutCellRect(r.slot), r.cellId, true);
                c.unit = std::make_unique<CSkinLabel>();
                c.unit->Create("", WS_CHILD | WS_VISIBLE, EventOutUnitRect(r.slot), this,
                               IDC_EVENTOUT_DURATION_UNIT);
                c.unit->SetBitmap(0, IDB_VALUE_LABEL);
                c.unit->SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
                c.unit->SetText(LoadResString(IDS_SECOND_MARK).c_str());
                break;
            case EventOutForm::RelayControl:
                c.cell = makeCell(EventOutCellRect(r.slot), r.cellId, false);
                break;
            case EventOutForm::Set:
            case EventOutForm::RelayFollower:
                c.cell = makeCell(EventOutCellRect(r.slot), r.cellId, true);
                break;
        }
        // Must follow the switch above, since ShowRowValue uses the form's controls without
        // testing them for null.
        ShowRowValue(static_cast<int>(i));
    }
    if (m_layout.attachImage) {
        const CRect rc(241, 396, 241 + 160, 396 + 22);
        m_btnAttach = std::make_unique<CSkinTextButton>();
        m_btnAttach->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, IDC_EVENTOUT_ATTACH_IMAGE);
        m_btnAttach->SetBitmap(IDB_SETUP_WIDE_BUTTON);
        m_btnAttach->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        m_btnAttach->m_crCaption[0] = 0xFFFFFF;
        m_btnAttach->m_crCaption[1] = 0xF1EB62;
        m_btnAttach->m_crCaption[2] = 0xF1EB62;
        m_btnAttach->m_crCaption[3] = 0xBEB9B3;
        m_btnAttach->SetCaptionFont(9, 0, 700, "Arial Bold");
        m_btnAttach->SetCaption(0, LoadResString(IDS_ATTACH_IMAGE), TRUE);
    }
    return TRUE;
}

// Reads the stored value afresh on each call, so it serves both the first display and the refresh
// after a store.
void CSetupEventOutPage::ShowRowValue(int nRow) {
    const EventOutRow& r = m_layout.rows[static_cast<std::size_t>(nRow)];
    Controls& c = m_ctl[static_cast<std::size_t>(nRow)];
    SetupRow field{};
    field.field = r.field;
    field.index = r.index;
    // Set rows have no field, so nothing is read for them and they show a fixed caption.
    const std::uint32_t v = r.field.field ? StoredValue(field) : 0;
    // Keeps the pair exclusive: one button is latched and the other released. Call it only for the
    // two forms that have both buttons.
    auto latch = [&c](bool yes) {
        c.yes->SetState(yes ? 1 : 0);
        c.no->SetState(yes ? 0 : 1);
        c.yes->Invalidate();
        c.no->Invalidate();
    };
    switch (r.form) {
        case EventOutForm::YesNo:
            latch(v == 1);
            break;
        case EventOutForm::DurationContinue:
            // A stored 0 blanks the value button and latches "Continue"; a stored 30 puts 30 and
            // the seconds mark on the value button and latches that one.
            c.no->SetCaption(38, EventOutContinueValueText(v), FALSE);
            latch(v == 0);
            break;
        case EventOutForm::DurationList:
            c.cell->SetText(EventOutDurationText(v).c_str());
            break;
        case EventOutForm::RelayControl:
            c.cell->SetText(EventOutRelayControlText(v).c_str());
            break;
        case EventOutForm::Set:
            c.cell->SetText(LoadResString(IDS_SET).c_str());
            break;
        case EventOutForm::RelayFollower:
            c.cell->SetText(EventOutRelayFollowerText(v).c_str());
            break;
    }
}

BOOL CSetupEventOutPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    // The bound 9 covers the highest slot the layout uses, which is 8. Until the layout is
    // computed bands is 0 and just the page background is drawn.
    for (int s = 0; s < 9; ++s) {
        if (!(m_layout.bands & (1u << s))) continue;
        const CRect rc = EventOutBandRect(s);
        DrawSkinBitmap(pDC, m_bmpRowBand, rc.left, rc.top, rc.right, rc.bottom, TRUE, 0);
    }
    return TRUE;
}

BOOL CSetupEventOutPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Once the page is on its way out, clicks are swallowed so that none can store a value or open
    // a popup.
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && m_btnAttach && id == IDC_EVENTOUT_ATTACH_IMAGE) {
        SwitchTo(SetupSwitch::EmailChannel);
        return TRUE;
    }
    for (std::size_t i = 0; i < m_ctl.size(); ++i) {
        const Controls& c = m_ctl[i];
        const int row = static_cast<int>(i);
        if (code == BN_CLICKED && c.yes && c.yes->GetDlgCtrlID() == static_cast<int>(id)) {
            OnYes(row);
            return TRUE;
        }
        if (code == BN_CLICKED && c.no && c.no->GetDlgCtrlID() == static_cast<int>(id)) {
            OnNo(row);
            return TRUE;
        }
        // The cells are statics with SS_NOTIFY, and a click on one arrives as STN_CLICKED, which
        // is 0. BN_CLICKED is 0 too, so it is the control id that tells cell and button apart.
        if (code == 0 && c.cell && c.cell->GetDlgCtrlID() == static_cast<int>(id)) {
            OnCell(row);
            return TRUE;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

void CSetupEventOutPage::OnYes(int nRow) {
    const EventOutRow& r = m_layout.rows[static_cast<std::size_t>(nRow)];
    SetupRow field{};
    field.field = r.field;
    field.index = r.index;
    // Yes on an event row stores 1; "Continue" stores a duration of 0.
    StoreValue(field, r.form == EventOutForm::YesNo ? 1 : 0);
    ShowRowValue(nRow);
    // A popup left open from another row would still refer to the earlier choice, so it is closed.
    // The e-mail pages have only Yes/No rows and open no popups.
    if (m_pSetup && !IsEmail()) m_pSetup->ClosePopups();
}

void CSetupEventOutPage::OnNo(int nRow) {
    const EventOutRow& r = m_layout.rows[static_cast<std::size_t>(nRow)];
    Controls& c = m_ctl[static_cast<std::size_t>(nRow)];
    if (r.form == EventOutForm::YesNo) {
        SetupRow field{};
        field.field = r.field;
        field.index = r.index;
        StoreValue(field, 0);
        ShowRowValue(nRow);
        if (m_pSetup && !IsEmail()) m_pSetup->ClosePopups();
        return;
    }
    // The value button of the Continue form: latched while its slider is open, which stores on close.
    c.yes->SetState(0);
    // Only the look changes here. The record keeps its old duration until OnSliderPopupResult
    // stores the chosen one.
    c.no->SetState(1);
    c.yes->Invalidate();
    c.no->Invalidate();
    if (!m_pSetup) return;
    SetupRow field{};
    field.field = r.field;
    const auto stored = static_cast<std::int32_t>(StoredValue(field));
    SliderPopupRequest req;
    req.nRows = 1;
    // The clamp gives the slider a valid start: a stored 0, meaning "Continue", opens at 1, a
    // negative reading also at 1, and 5000 at 999.
    req.nVal1 = std::clamp(stored, 1, 999);
    req.nVal2 = 1;
    req.nVal3 = 999;
    RECT rc;
    c.no->GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = c.no->m_ptPress.x;
    req.nAnchorY = c.no->m_ptPress.y;
    req.nWidth = 328;
    m_pSetup->OpenSliderPopup(this, kEventOutDurationSliderItem, req, FALSE);
}

// Either leaves for a relay sub-page or opens a list for the row's value. Nothing is stored here;
// a picked entry comes back through OnListPopupResult.
void CSetupEventOutPage::OnCell(int nRow) {
    const EventOutRow& r = m_layout.rows[static_cast<std::size_t>(nRow)];
    Controls& c = m_ctl[static_cast<std::size_t>(nRow)];
    if (!m_pSetup) return;
    if (r.form == EventOutForm::Set) {
        // The switch destroys this page, so it runs after this handler.
        if (r.target <= 5) {
            // Targets 0 to 5 are events, and the sub-page depends on the family. With a family
            // other than these two the click does nothing. Targets 6 and 8 go to the relay
            // selection whatever the family.
            if (m_pSetup->m_nFamily == MF_VX3020N)
                SwitchTo(SetupSwitch::RelayMap, r.target);
            else if (m_pSetup->m_nFamily == MF_TW7000)
                SwitchTo(SetupSwitch::RelayGrid, r.target);
        } else {
            SwitchTo(SetupSwitch::RelaySelect, r.target);
        }
        return;
    }
    CString text;
    c.cell->GetWindowText(text);
    ListPopupRequest req;
    int item = 0, width = 140;
    switch (r.form) {
        case EventOutForm::DurationList:
            if (text.IsEmpty()) return;
            for (int s : kEventOutDurationSeconds) req.texts.push_back(EventOutFormat("%d", s));
            item = kEventOutDurationItem;
            width = 70;
            break;
        case EventOutForm::RelayControl:
            if (text.IsEmpty()) return;
            for (std::uint32_t k = 0; k < 3; ++k) req.texts.push_back(EventOutRelayControlText(k));
            item = kEventOutRelayControlItem;
            break;
        case EventOutForm::RelayFollower:
            // A stored relay past the list shows an empty cell that still opens the list.
            for (std::uint32_t k = 0; k <= 4; ++k) req.texts.push_back(EventOutRelayFollowerText(k));
            item = kEventOutRelayFollowerItem;
            width = 160;
            break;
        // YesNo and Continue rows have no cell, so OnCommand does not bring them here.
        default:
            return;
    }
    RECT rc;
    c.cell->GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = c.cell->PressPoint().x;
    req.nAnchorY = c.cell->PressPoint().y;
    req.nWidth = width;
    m_pSetup->OpenListPopup(this, item, req, FALSE);
}

// The item code is mapped back to a form and the form to its row, since the popup reports no row.
// Each count must equal the number of texts OnCell put in that list.
void CSetupEventOutPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving()) return;
    EventOutForm form;
    int count;
    switch (nItemType) {
        case kEventOutDurationItem:
            form = EventOutForm::DurationList;
            count = 10;
            break;
        case kEventOutRelayControlItem:
            form = EventOutForm::RelayControl;
            count = 3;
            break;
        case kEventOutRelayFollowerItem:
            form = EventOutForm::RelayFollower;
            count = 5;
            break;
        default:
            return;
    }
    const int row = RowOf(form);
    // Drops an answer when the page has no such row or the index lies outside the list, so no
    // out-of-range value reaches the record.
    if (row < 0 || nIndex < 0 || nIndex >= count) return;
    const EventOutRow& r = m_layout.rows[static_cast<std::size_t>(row)];
    SetupRow field{};
    field.field = r.field;
    // Durations are stored as seconds, so index 3 becomes 60. For the relay lists the index is the
    // stored value: 2 is On for relay control and relay 2 for the follower.
    const auto value = static_cast<std::uint32_t>(
        form == EventOutForm::DurationList ? DurationIndexToSeconds(nIndex) : nIndex);
    StoreValue(field, value);
    ShowRowValue(row);
}

// Uses only the first slider value. The lower clamp matters beyond range checking, because a
// stored 0 would turn the chosen duration into "Continue".
void CSetupEventOutPage::OnSliderPopupResult(int nItemType, int a, int, int) {
    if (Leaving() || nItemType != kEventOutDurationSliderItem) return;
    const int row = RowOf(EventOutForm::DurationContinue);
    if (row < 0) return;
    SetupRow field{};
    field.field = m_layout.rows[static_cast<std::size_t>(row)].field;
    StoreValue(field, static_cast<std::uint32_t>(std::clamp(a, 1, 999)));
    ShowRowValue(row);
}
