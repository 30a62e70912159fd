/*
 * Shows four relays, each with a value cell, and lets the user pick a new value from a popup list.
 * The mode given to the constructor decides which record field is used, how the cell reads and
 * what the list offers. OnCommand opens the list under an item code made from the relay number.
 * OnListPopupResult decodes that code, writes the record and has ShowRelay read the value back
 * into the cell.
 */
#include "setup/events/SetupRelaySelectPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/events/SetupEventOutPage.h"

// Durations print whatever the byte holds, so a stored value that the list does not offer is still
// visible in its cell.
CString RelaySelectCellText(int mode, BYTE stored) {
    char buf[32];
    if (mode == kRelaySelectDurations) {
        std::snprintf(buf, sizeof buf, "%d", stored);
        return buf;
    }
    if (mode == kRelaySelectControls) return stored <= 2 ? EventOutRelayControlText(stored) : CString();
    return CString();
}

CSetupRelaySelectPage::CSetupRelaySelectPage(int mode)
    : CSetupPage(IDD_SETUP_RELAY_SELECT, {}, IDB_LOCALSETUP_GLOBAL_BG), m_nMode(mode) {}

CSetupRelaySelectPage::~CSetupRelaySelectPage() = default;

CSetupCell* CSetupRelaySelectPage::Cell(int relay) const {
    return relay >= 1 && relay <= 4 ? m_cell[static_cast<std::size_t>(relay - 1)].get() : nullptr;
}

BOOL CSetupRelaySelectPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpBand.LoadBitmap(IDB_LOCALSETUP_ROW);
    auto label = [this](const CRect& rc, UINT id) {
        auto l = std::make_unique<CSkinLabel>();
        l->Create("", WS_CHILD | WS_VISIBLE, rc, this, id);
        l->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        return l;
    };
    m_title = label(CRect(100, 5, 300, 19), IDC_RELAYSELECT_TITLE);
    if (m_nMode == kRelaySelectDurations || m_nMode == kRelaySelectControls) {
        char buf[160];
        std::snprintf(
            buf, sizeof buf, "%s - %s", LoadResString(IDS_ALARM_OUT).c_str(),
            LoadResString(m_nMode == kRelaySelectDurations ? IDS_DURATION : IDS_RELAY_CONTROL).c_str());
        m_title->SetText(buf);
    }
    // Row r starts at y = 33 + 23 x (r - 1), so relay 4 is at 102. Name and value ids alternate,
    // 791 and 792 for relay 1 up to 797 and 798 for relay 4, clear of the title's 790.
    for (int r = 1; r <= 4; ++r) {
        const int y = 33 + 23 * (r - 1);
        auto& name = m_name[static_cast<std::size_t>(r - 1)];
        name = label(CRect(25, y + 1, 75, y + 15), IDC_RELAYSELECT_NAME + 2 * static_cast<UINT>(r));
        char buf[32];
        std::snprintf(buf, sizeof buf, "Relay%d", r);
        name->SetText(buf);
        auto c = std::make_unique<CSetupCell>();
        const CRect rc(235, y, 235 + 140, y + 14);
        c->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, this,
                  IDC_RELAYSELECT_VALUE + 2 * static_cast<UINT>(r));
        c->SetBitmap(0, IDB_VALUE_LABEL);
        c->SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        c->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        // The cell must be in m_cell before ShowRelay runs, because ShowRelay looks it up through
        // Cell and returns without setting a text if it finds none.
        m_cell[static_cast<std::size_t>(r - 1)] = std::move(c);
        ShowRelay(r);
    }
    m_btnPrev = std::make_unique<CSkinTextButton>();
    CreateSetupPrevButton(*m_btnPrev, this, IDC_SETUP_PAGE_BUTTON);
    return TRUE;
}

void CSetupRelaySelectPage::ShowRelay(int relay) {
    CSetupCell* c = Cell(relay);
    if (!c) return;
    // An unknown mode reads relay_mode here too, but RelaySelectCellText then returns an empty
    // text for it.
    const BYTE v = m_nMode == kRelaySelectDurations ? Record().Get(db::relay_duration, relay - 1)
                                                    : Record().Get(db::relay_mode, relay - 1);
    c->SetText(RelaySelectCellText(m_nMode, v).c_str());
}

BOOL CSetupRelaySelectPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    DrawSkinBitmap(pDC, m_bmpBand, 2, 2, 402, 21, TRUE, 0);
    // Bottom edges 49, 72, 95 and 118 give four bands. Relay 4's cell, at 102 to 116, lies in the
    // last one, 99 to 118.
    for (int y = 49; y <= 118; y += 23) DrawSkinBitmap(pDC, m_bmpBand, 2, y - 19, 402, y, TRUE, 0);
    return TRUE;
}

BOOL CSetupRelaySelectPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && id == IDC_SETUP_PAGE_BUTTON) {
        SwitchTo(SetupSwitch::AlarmOut);
        return TRUE;
    }
    for (int r = 1; r <= 4; ++r) {
        CSetupCell* c = Cell(r);
        // Code 0 is the click notification, which the cells send because they are created with
        // SS_NOTIFY.
        if (code != 0 || !c || c->GetDlgCtrlID() != static_cast<int>(id)) continue;
        // A value outside the list leaves the cell empty and still opens it; a page of no known
        // mode has no list.
        if (!m_pSetup || (m_nMode != kRelaySelectDurations && m_nMode != kRelaySelectControls)) return TRUE;
        ListPopupRequest req;
        // The position in the list comes back as nIndex, so the order and length here must match
        // what OnListPopupResult decodes: ten durations or three controls.
        if (m_nMode == kRelaySelectDurations)
            for (int k = 0; k < 10; ++k)
                req.texts.push_back(
                    EventOutDurationText(static_cast<std::uint32_t>(DurationIndexToSeconds(k))));
        else
            for (std::uint32_t k = 0; k < 3; ++k) req.texts.push_back(EventOutRelayControlText(k));
        RECT rc;
        c->GetWindowRect(&rc);
        req.rcAnchor = rc;
        req.nAnchorX = c->PressPoint().x;
        req.nAnchorY = c->PressPoint().y;
        req.nWidth = 140;
        m_pSetup->OpenListPopup(this, 2 * r + 1, req, FALSE);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

void CSetupRelaySelectPage::OnListPopupResult(int nItemType, int nIndex) {
    if (Leaving() || nIndex < 0) return;
    // Relay 3 is sent as 7, and 7 / 2 = 3 with 2 x 3 + 1 = 7. An even code such as 6 also halves
    // to 3 but fails the comparison, so it is dropped.
    const int r = nItemType / 2;
    if (r < 1 || r > 4 || nItemType != 2 * r + 1) return;
    // A duration is stored as its seconds, not its list index, while a control is stored as the
    // index itself. An index past the end of the list returns with the record and the cell
    // unchanged.
    if (m_nMode == kRelaySelectDurations && nIndex < 10)
        Record().Set(db::relay_duration, r - 1, static_cast<BYTE>(DurationIndexToSeconds(nIndex)));
    else if (m_nMode == kRelaySelectControls && nIndex < 3)
        Record().Set(db::relay_mode, r - 1, static_cast<BYTE>(nIndex));
    else
        return;
    ShowRelay(r);
}
