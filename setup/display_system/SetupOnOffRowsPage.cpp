/*
 * Keeps no copy of the row values: opening the page shows each On/Off pair from the record, and a
 * press updates the pair and the record together. A button's id carries its row, which OnCommand
 * takes back out and hands to SetChannel; that widens the row to the targets m_channelRows gives.
 * RowValue and SetRowValue are the only ways to the stored byte, so a derived page can redirect
 * both. Prev takes a detour through a posted message handled in WindowProc.
 */
#include "setup/display_system/SetupOnOffRowsPage.h"

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

void LoadPageBackground(CBitmap& bmp, CRect& rc) {
    // Lets the same bitmap object be loaded again without leaving the earlier handle attached.
    bmp.DeleteObject();
    bmp.LoadBitmap(IDB_LOCALSETUP_DEINTERLACE_BG);
    rc = CRect(0, 0, 403, 417);
}

namespace {

constexpr UINT WM_SETUP_ONOFF_PREV = WM_APP + 0x361;

void OnOffRowsCreateButton(CWnd* parent, int row, CSkinTextButton& b, const SetupRowControl& place,
                           UINT strip, UINT caption) {
    const CRect rc = SetupRowControlRect(place, row);
    // The id is the column's first id plus the row: On in row 3 is 550 + 3 = 553, which OnCommand
    // turns back into 3.
    b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, parent, place.firstId + static_cast<UINT>(row));
    b.SetBitmap(strip);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(38, LoadResString(caption), FALSE);
    b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

void OnOffRowsShow(CSkinTextButton& on, CSkinTextButton& off, bool isOn) {
    on.SetState(isOn ? 1 : 0);
    off.SetState(isOn ? 0 : 1);
}

}  // namespace

CSetupOnOffRowsPage::CSetupOnOffRowsPage(UINT nTemplate, const DbU8& field, std::optional<SetupSwitch> prev)
    : CSetupPage(nTemplate), m_field(field), m_prev(prev) {}

BOOL CSetupOnOffRowsPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    LoadOnOffPageBackground(m_bmpBack, m_rcBack);
    SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
    SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    if (m_prev) SetupStyleCommandButton(m_btnPrev, this, IDC_SETUP_PREV, IDS_PREV, 304, 396);
    // Must come before the loop, which takes its bound from Channels().
    m_channelRows.Create(this, SetupPageChannelCount(Setup()->m_facts), kOnOffPageCheck, kOnOffPageLabel);
    for (int i = 0; i < m_channelRows.Channels(); ++i) {
        CSkinTextButton& on = m_btnOn[static_cast<std::size_t>(i)];
        CSkinTextButton& off = m_btnOff[static_cast<std::size_t>(i)];
        OnOffRowsCreateButton(this, i, on, kOnOffPageOn, IDB_LOCALSETUP_ON, IDS_ON);
        OnOffRowsCreateButton(this, i, off, kOnOffPageOff, IDB_LOCALSETUP_OFF, IDS_OFF);
        // Only 1 lights On. A stored 2 lights Off, yet the byte stays 2 because nothing is written
        // here.
        OnOffRowsShow(on, off, RowValue(i) == 1);
    }
    return TRUE;
}

void CSetupOnOffRowsPage::SetChannel(int row, bool on) {
    // Stands before both the repaint and the write, so a refused press leaves the buttons matching
    // the record.
    if (!MayChange()) return;
    for (int i : m_channelRows.Targets(row)) {
        OnOffRowsShow(m_btnOn[static_cast<std::size_t>(i)], m_btnOff[static_cast<std::size_t>(i)], on);
        SetRowValue(i, static_cast<std::uint8_t>(on ? 1 : 0));
    }
}

std::uint8_t CSetupOnOffRowsPage::RowValue(int row) const {
    return Record().Get(m_field, row);
}

void CSetupOnOffRowsPage::SetRowValue(int row, std::uint8_t v) {
    Record().Set(m_field, row, v);
}

void CSetupOnOffRowsPage::OnPrev() {
    if (m_prev) Setup()->ShowPage(*m_prev);
}

BOOL CSetupOnOffRowsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        // The 16 On ids are 550 to 565 and the Off ids 570 to 585, so the ranges cannot overlap.
        if (id >= IDC_SETUP_ROW_ON && id < IDC_SETUP_ROW_ON + 16) {
            OnChannelOn(static_cast<int>(id - IDC_SETUP_ROW_ON));
            return TRUE;
        }
        if (id >= IDC_SETUP_ROW_OFF && id < IDC_SETUP_ROW_OFF + 16) {
            OnChannelOff(static_cast<int>(id - IDC_SETUP_ROW_OFF));
            return TRUE;
        }
        if (id == IDC_SETUP_SELECT_ALL || id == IDC_SETUP_UNSELECT_ALL) {
            // A page that may not change ignores the click but still consumes it.
            if (MayChange()) m_channelRows.SetAll(id == IDC_SETUP_SELECT_ALL);
            return TRUE;
        }
        if (id == IDC_SETUP_PREV && m_prev) {
            // The switch destroys this page and its buttons; it runs once the click has unwound.
            PostMessage(WM_SETUP_ONOFF_PREV, 0, 0);
            return TRUE;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

LRESULT CSetupOnOffRowsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_ONOFF_PREV) {
        // OnPrev is virtual, so this test also holds for an override that does not check m_prev
        // itself.
        if (m_prev) OnPrev();
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
