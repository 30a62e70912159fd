/*
 * Builds a setup page of check boxes, four relays across, and edits the current record's relay
 * bits as boxes are clicked. ComputeRelayBitsLayout turns the page kind and event into the row,
 * label and band counts that creation, painting and click lookup share. A click's control id is
 * matched back to a channel and relay, RelayBitsByte finds the byte and RelayBitsWith changes one
 * bit of it. There is no apply step here: the record holds the new value once the click is
 * handled.
 */
#include "setup/events/SetupRelayBitsPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

// Indexed by event number, so the order must agree with the event cases in RelayBitsByte.
constexpr UINT kRelayEventTexts[6] = {IDS_VIDEO_LOSS, IDS_ALARM,      IDS_MOTION,
                                      IDS_AUDIO,      IDS_POWER_LOSS, IDS_SMART};

CString RelayBitsFormat(const char* fmt, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

RelayBitsLayout ComputeRelayBitsLayout(bool grid, int event) {
    RelayBitsLayout l;
    const bool perChannel = event >= 0 && event <= 3;
    l.eventText = event >= 0 && event <= 5 ? kRelayEventTexts[event] : 0;
    l.channels = perChannel ? (grid ? 16 : 4) : 1;
    l.rowLabels = perChannel;
    l.title = grid ? CRect(10, 400, 210, 414) : CRect(100, 5, 300, 19);
    for (int r = 0; r < 4; ++r)
        l.heads[static_cast<std::size_t>(r)] =
            CRect(88 + 82 * r, grid ? 7 : 33, 88 + 82 * r + 50, (grid ? 7 : 33) + 14);
    // One band for the heading line plus one per box row: event 2 gives 17 on the grid and 5 on
    // the map.
    l.bands = perChannel ? l.channels + 1 : 2;
    return l;
}

// Boxes step 82 pixels per relay and 23 per channel, in line with the headings and bands. Channel
// 2, relay 3 on the grid: x = 100 + 164 = 264, y = 29 + 46 = 75.
CRect RelayBoxRect(bool grid, int channel, int relay) {
    const int x = 100 + 82 * (relay - 1), y = (grid ? 29 : 55) + 23 * channel;
    return CRect(x, y, x + 15, y + 15);
}

// Grid ids step 24 per relay, which leaves room for sixteen channels: relay 1 ends at 625 and
// relay 2 starts at 634. On the map, channel 1, relay 3 is 490 + 4 + 2 = 496.
UINT RelayBoxId(bool grid, int channel, int relay) {
    return grid ? IDC_RELAYGRID_BOX + 24 * static_cast<UINT>(relay - 1) + static_cast<UINT>(channel)
                : IDC_RELAYMAP_BOX + 4 * static_cast<UINT>(channel) + static_cast<UINT>(relay - 1);
}

BYTE RelayBitsWith(BYTE stored, int relay, bool on) {
    if (relay < 1 || relay > 4) return stored;
    // With 0x05 stored, relay 3 off clears 0x04 and leaves 0x01, while relay 2 on gives 0x07.
    const BYTE bit = static_cast<BYTE>(1u << (relay - 1));
    return static_cast<BYTE>(on ? stored | bit : stored & ~bit);
}

BYTE* RelayBitsByte(DbRecord& db, int event, int channel) {
    if (event >= 0 && event <= 3)
        return channel >= 0 && channel < 16 ? db.Span(db::relay_event_map.f, event, channel) : nullptr;
    if (event == 4) return db.Span(db::relay_power_loss.f);
    if (event == 5) return db.Span(db::relay_smart.f);
    return nullptr;
}

CSetupRelayBitsPage::CSetupRelayBitsPage(bool grid, int event)
    : CSetupPage(grid ? IDD_SETUP_RELAY_GRID : IDD_SETUP_RELAY_MAP, {}, IDB_LOCALSETUP_GLOBAL_BG),
      m_bGrid(grid),
      m_nEvent(event) {}

CSetupRelayBitsPage::~CSetupRelayBitsPage() = default;

// Rows past the layout's channel count hold no button, so they give null just as numbers out of
// range do.
CSkinCheckButton* CSetupRelayBitsPage::Box(int channel, int relay) const {
    if (channel < 0 || channel >= 16 || relay < 1 || relay > 4) return nullptr;
    return m_box[static_cast<std::size_t>(channel)][static_cast<std::size_t>(relay - 1)].get();
}

BOOL CSetupRelayBitsPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpBand.LoadBitmap(IDB_LOCALSETUP_ROW);
    m_layout = ComputeRelayBitsLayout(m_bGrid, m_nEvent);
    auto label = [this](const CRect& rc, UINT id, const CString& text) {
        auto l = std::make_unique<CSkinLabel>();
        l->Create("", WS_CHILD | WS_VISIBLE, rc, this, id);
        l->SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        l->SetText(text.c_str());
        m_labels.push_back(std::move(l));
    };
    CString title;
    if (m_layout.eventText) {
        char buf[160];
        std::snprintf(buf, sizeof buf, m_bGrid ? "[ %s - %s ]" : "%s - %s",
                      LoadResString(IDS_ALARM_OUT).c_str(), LoadResString(m_layout.eventText).c_str());
        title = buf;
    }
    // The id ranges must not overlap within a page. The map has its title at 790, headings at
    // 791-794 and rows from 795; the grid has rows from 790, headings at 806-809 and its title at
    // 810.
    label(m_layout.title, m_bGrid ? IDC_RELAYBITS_LABEL + 20 : IDC_RELAYBITS_LABEL, title);
    for (int r = 0; r < 4; ++r)
        label(m_layout.heads[static_cast<std::size_t>(r)],
              IDC_RELAYBITS_LABEL + (m_bGrid ? 16 : 1) + static_cast<UINT>(r),
              RelayBitsFormat("Relay%d", r + 1));
    DbRecord& db = Record();
    for (int c = 0; c < m_layout.channels; ++c) {
        if (m_layout.rowLabels) {
            const int y = (m_bGrid ? 32 : 57) + 23 * c;
            label(CRect(10, y, 60, y + 14), IDC_RELAYBITS_LABEL + (m_bGrid ? 0 : 5) + static_cast<UINT>(c),
                  LoadResString(IDS_CH) + RelayBitsFormat("%02d", c + 1));
        }
        // Null for an unknown event, whose boxes are still made but start unchecked.
        const BYTE* stored = RelayBitsByte(db, m_nEvent, c);
        for (int r = 1; r <= 4; ++r) {
            auto b = std::make_unique<CSkinCheckButton>();
            b->Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RelayBoxRect(m_bGrid, c, r), this,
                      RelayBoxId(m_bGrid, c, r));
            b->SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
            b->SetCheck(stored && (*stored & (1u << (r - 1))) ? BST_CHECKED : BST_UNCHECKED);
            m_box[static_cast<std::size_t>(c)][static_cast<std::size_t>(r - 1)] = std::move(b);
        }
    }
    m_btnPrev = std::make_unique<CSkinTextButton>();
    CreateSetupPrevButton(*m_btnPrev, this, IDC_SETUP_PAGE_BUTTON);
    return TRUE;
}

BOOL CSetupRelayBitsPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    if (!m_bGrid) DrawSkinBitmap(pDC, m_bmpBand, 2, 2, 402, 21, TRUE, 0);
    // Bottom edge of the first band. Bands are 19 pixels high, so the map's first spans 30 to 49,
    // behind headings at 33 to 47.
    const int y0 = m_bGrid ? 23 : 49;
    for (int k = 0; k < m_layout.bands; ++k) {
        const int y = y0 + 23 * k;
        DrawSkinBitmap(pDC, m_bmpBand, 2, y - 19, 402, y, TRUE, 0);
    }
    return TRUE;
}

// An auto check box flips before it reports the click, so GetCheck already gives the wanted state.
// The byte is read again on each call, which keeps the bits set through the row's other boxes.
void CSetupRelayBitsPage::OnRelayCheck(int channel, int relay) {
    CSkinCheckButton* b = Box(channel, relay);
    BYTE* stored = RelayBitsByte(Record(), m_nEvent, channel);
    if (!b || !stored) return;
    *stored = RelayBitsWith(*stored, relay, b->GetCheck() == BST_CHECKED);
}

BOOL CSetupRelayBitsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_SETUP_PAGE_BUTTON) {
            SwitchTo(SetupSwitch::AlarmOut);
            return TRUE;
        }
        // Matching against RelayBoxId, which also numbered the boxes at creation, means no reverse
        // formula has to be kept in step.
        for (int c = 0; c < m_layout.channels; ++c)
            for (int r = 1; r <= 4; ++r)
                if (id == RelayBoxId(m_bGrid, c, r)) {
                    OnRelayCheck(c, r);
                    return TRUE;
                }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
