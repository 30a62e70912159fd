/*
 * Edits the panel's channel mask, one bit per row, through pairs of On and Off buttons. The check
 * boxes change nothing by themselves; they only widen an On or Off click to further rows. The mask
 * lives in the panel, so a click rewrites it there through ChannelMaskAfter, and ShowRows then
 * sets the buttons from the result. Controls for 16 rows are created, and the connection's channel
 * count decides how many are shown and can be edited.
 */
#include "playback/SearchChannelDlg.h"

#include <algorithm>
#include <array>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kSearchChannelControlCount = 2 + 4 * kChannelPageRows;

// Select all, Unselect all, then per row the check box, the caption, On and Off.
constexpr std::array<DlgControl, kSearchChannelControlCount> kSearchChannelControls = [] {
    std::array<DlgControl, kSearchChannelControlCount> t{};
    // OnInitDialog relies on this order twice: to pair each entry with its window and to look up
    // button rectangles by index.
    int n = 0;
    t[n++] = {IDC_CHANNEL_SELECT_ALL,
              CtlClass::Button,
              {2, 396, 99, 418},
              IDB_SAVEDPOS_BUTTON,
              WS_VISIBLE | BS_PUSHBUTTON};
    t[n++] = {IDC_CHANNEL_UNSELECT_ALL,
              CtlClass::Button,
              {103, 396, 200, 418},
              IDB_SAVEDPOS_BUTTON,
              WS_VISIBLE | BS_PUSHBUTTON};
    for (int c = 0; c < kChannelPageRows; ++c) {
        const UINT u = static_cast<UINT>(c);
        // Rows are 23 pixels apart: row 3 has y = 69, so its check box spans 76 to 91.
        const int y = 23 * c;
        // The row controls start without WS_VISIBLE; OnInitDialog shows those the recorder has
        // channels for.
        t[n++] = {IDC_CHANNEL_CHECK_FIRST + u, CtlClass::Button, {6, 7 + y, 21, 22 + y}, 0, BS_AUTOCHECKBOX};
        t[n++] = {IDC_CHANNEL_CAPTION_FIRST + u, CtlClass::Static, {28, 9 + y, 88, 23 + y}, 0, 0};
        t[n++] = {IDC_CHANNEL_ON_FIRST + u,
                  CtlClass::Button,
                  {135, 6 + y, 235, 23 + y},
                  IDB_LOCALSETUP_ON,
                  BS_PUSHBUTTON};
        t[n++] = {IDC_CHANNEL_OFF_FIRST + u,
                  CtlClass::Button,
                  {236, 6 + y, 336, 23 + y},
                  IDB_LOCALSETUP_OFF,
                  BS_PUSHBUTTON};
    }
    return t;
}();

}  // namespace

DWORD ChannelMaskAfter(DWORD mask, DWORD checked, int row, bool on, int rows) {
    // Also bounds the shift below, where rows is at most 16.
    rows = std::clamp(rows, 0, kChannelPageRows);
    if (row < 0 || row >= rows) return mask;
    DWORD targets = 1u << row;
    // A checked row takes the other checked rows with it, while an unchecked one acts alone. With
    // rows 2 and 4 checked (0x14), Off in row 2 turns mask 0x1F into 0x0B; Off in row 3 clears
    // only bit 3 and gives 0x17. The rows mask drops checks beyond the last row.
    if (checked & targets) targets |= checked & ((1u << rows) - 1u);
    return on ? (mask | targets) : (mask & ~targets);
}

int ChannelPageRows(const PanelConnInfo& conn) {
    // A count of 32 is cut to 16, and 0 gives a page without rows.
    return conn.present ? std::clamp(conn.channels, 0, kChannelPageRows) : kChannelPageRows;
}

CSearchChannelDlg::CSearchChannelDlg(CRemotePanelDlg* panel, PanelPage slot) : CPanelPage(panel, slot) {}

CPanelPage* CSearchChannelDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CSearchChannelDlg(&panel);
}

BOOL CSearchChannelDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    // Taken once, when the page is made; the loops over the shown rows and the mask edit all use
    // this number.
    m_nRows = ChannelPageRows(Panel()->Conn());
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_DEINTERLACE_BG);
    std::array<CWnd*, kSearchChannelControlCount> controls{};
    int n = 0;
    controls[n++] = &m_btnSelect[0];
    controls[n++] = &m_btnSelect[1];
    // Check box, caption, On, Off, the same sequence as in the table. Windows past m_nRows are
    // created too, as the table has entries for all 16 rows.
    for (int c = 0; c < kChannelPageRows; ++c) {
        controls[n++] = &m_chk[c];
        controls[n++] = &m_lblCaption[c];
        controls[n++] = &m_btnOn[c];
        controls[n++] = &m_btnOff[c];
    }
    CreateDlgControls(this, kSearchChannelControls, controls, SkinDlgControl);
    const UINT captions[2] = {IDS_SELECT_ALL, IDS_UNSELECT_ALL};
    for (int k = 0; k < 2; ++k) {
        CSkinTextButton& b = m_btnSelect[k];
        b.MoveWindow(&kSearchChannelControls[static_cast<std::size_t>(k)].rect);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        // COLORREF keeps blue in the high byte, so 0xF1EB62 is RGB(98, 235, 241).
        const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
        std::copy(std::begin(c), std::end(c), b.m_crCaption);
        b.SetCaption(0, LoadResString(captions[k]), TRUE);
    }
    for (int c = 0; c < kChannelPageRows; ++c) {
        // Index of the row's first table entry, after the two select buttons: row 3 starts at 14,
        // with On at 16 and Off at 17.
        const std::size_t row = 2 + 4 * static_cast<std::size_t>(c);
        m_chk[c].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
        m_chk[c].SetCheck(BST_UNCHECKED);
        CString t;
        t.Format("%s%02d", LoadResString(IDS_CH).c_str(), c + 1);
        m_lblCaption[c].SetStyle(0x785A5A, 0x785A5A, 0, FALSE, TRUE, 9, "Arial Bold");
        m_lblCaption[c].SetText(t);
        for (int k = 0; k < 2; ++k) {
            CSkinTextButton& b = k == 0 ? m_btnOn[c] : m_btnOff[c];
            b.MoveWindow(&kSearchChannelControls[row + 2 + static_cast<std::size_t>(k)].rect);
            b.SetCaptionFont(9, 0, 700, "Arial Bold");
            b.SetCaption(38, LoadResString(k == 0 ? IDS_ON : IDS_OFF), FALSE);
        }
        const int shown = c < m_nRows ? SW_SHOW : SW_HIDE;
        for (CWnd* w : {static_cast<CWnd*>(&m_chk[c]), static_cast<CWnd*>(&m_lblCaption[c]),
                        static_cast<CWnd*>(&m_btnOn[c]), static_cast<CWnd*>(&m_btnOff[c])})
            w->ShowWindow(shown);
    }
    // Needs both the created buttons and m_nRows, hence last.
    ShowRows();
    return TRUE;
}

void CSearchChannelDlg::ShowRows() {
    // Read from the panel each time, so the buttons follow the stored mask and no copy here can
    // fall behind.
    const DWORD mask = Panel()->m_dwChannelMask;
    for (int c = 0; c < m_nRows; ++c) {
        const bool on = (mask >> c) & 1u;
        // Both buttons follow the same bit, so one of each pair is in state 1 and the other in
        // state 0.
        m_btnOn[c].SetState(on ? 1 : 0);
        m_btnOff[c].SetState(on ? 0 : 1);
    }
}

DWORD CSearchChannelDlg::CheckedMask() const {
    DWORD m = 0;
    // Stops at the shown rows, so a hidden box never adds a bit.
    for (int c = 0; c < m_nRows; ++c)
        if (m_chk[c].GetCheck() == BST_CHECKED) m |= 1u << c;
    return m;
}

void CSearchChannelDlg::OnSelectAll(bool checked) {
    // Touches the boxes only; the channel mask stays as it is until On or Off is pressed in a
    // checked row.
    for (int c = 0; c < m_nRows; ++c) m_chk[c].SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
}

void CSearchChannelDlg::OnChannel(int row, bool on) {
    CRemotePanelDlg& p = *Panel();
    // The checks are read at the moment of the click and stay set, so the same group can be
    // switched again. Mask bits past m_nRows keep their value.
    p.m_dwChannelMask = ChannelMaskAfter(p.m_dwChannelMask, CheckedMask(), row, on, m_nRows);
    ShowRows();
}

BOOL CSearchChannelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Used only after the range tests below, so the unsigned subtraction cannot wrap: id 553 is
    // row 3 of the On buttons.
    const auto rowOf = [&](UINT first) { return static_cast<int>(id - first); };
    if (id == IDC_CHANNEL_SELECT_ALL || id == IDC_CHANNEL_UNSELECT_ALL) {
        OnSelectAll(id == IDC_CHANNEL_SELECT_ALL);
        return TRUE;
    }
    if (id >= IDC_CHANNEL_ON_FIRST && id < IDC_CHANNEL_ON_FIRST + kChannelPageRows) {
        OnChannel(rowOf(IDC_CHANNEL_ON_FIRST), true);
        return TRUE;
    }
    if (id >= IDC_CHANNEL_OFF_FIRST && id < IDC_CHANNEL_OFF_FIRST + kChannelPageRows) {
        OnChannel(rowOf(IDC_CHANNEL_OFF_FIRST), false);
        return TRUE;
    }
    // Check box clicks end up here as well; they need no branch because CheckedMask reads the
    // boxes when it is called.
    return CPanelPage::OnCommand(wParam, lParam);
}

BOOL CSearchChannelDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
