/*
 * Supplies the row geometry, channel count, captions and button look the camera pages share, and
 * holds the check boxes and labels of their rows. A page calls Create first; until then Channels()
 * is 0, so the mask is empty, SetAll does nothing and Targets returns no rows.
 */
#include "setup/display_system/SetupChannelRows.h"

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "setup/SetupPage.h"

// With y = 30, row 3 starts at 30 + 23 * 3 = 99.
CRect SetupRowControlRect(const SetupRowControl& c, int row) {
    const int y = c.y + kSetupRowPitch * row;
    return CRect(c.x, y, c.x + c.w, y + c.h);
}

// Without a connection channelNum is not looked at.
int SetupPageChannelCount(const SetupFacts& facts) {
    return facts.connected ? SetupChannelCount(facts.channelNum) : 16;
}

// Rows count from 0, captions from 1, padded to two digits: row 8 gives 09.
CString SetupChannelCaption(int row) {
    CString s;
    s.Format("%s%02d", LoadResString(IDS_CH).c_str(), row + 1);
    return s;
}

void SetupStyleCommandButton(CSkinTextButton& b, CWnd* parent, UINT id, UINT caption, int x, int y) {
    b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(x, y, x + 97, y + 22), parent, id);
    b.SetBitmap(IDB_SAVEDPOS_BUTTON);
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.m_crCaption[0] = 0xFFFFFF;
    b.m_crCaption[1] = 0xF1EB62;
    b.m_crCaption[2] = 0xF1EB62;
    b.m_crCaption[3] = 0xBEB9B3;
    b.SetCaption(0, LoadResString(caption), TRUE);
    b.MoveWindow(x, y, 97, 22);
}

void CSetupChannelRows::Create(CWnd* parent, int channels, const SetupRowControl& check,
                               const SetupRowControl& label) {
    // The arrays hold 16 entries, so the count is passed through SetupChannelCount before it
    // bounds any loop.
    m_nChannels = SetupChannelCount(channels);
    for (int i = 0; i < m_nChannels; ++i) {
        CSkinCheckButton& c = m_check[static_cast<std::size_t>(i)];
        c.Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, SetupRowControlRect(check, i), parent,
                 check.firstId + static_cast<UINT>(i));
        c.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
        c.SetCheck(BST_UNCHECKED);
        CSkinLabel& l = m_label[static_cast<std::size_t>(i)];
        l.Create("", WS_CHILD | WS_VISIBLE, SetupRowControlRect(label, i), parent,
                 label.firstId + static_cast<UINT>(i));
        l.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        l.SetText(SetupChannelCaption(i).c_str());
    }
}

// Rows 1 and 3 ticked give 2 + 8 = 10.
unsigned CSetupChannelRows::TickedMask() const {
    unsigned m = 0;
    for (int i = 0; i < m_nChannels; ++i)
        if (m_check[static_cast<std::size_t>(i)].GetCheck() == BST_CHECKED) m |= 1u << i;
    return m;
}

void CSetupChannelRows::SetAll(bool ticked) {
    for (int i = 0; i < m_nChannels; ++i)
        m_check[static_cast<std::size_t>(i)].SetCheck(ticked ? BST_CHECKED : BST_UNCHECKED);
}

std::vector<int> CSetupChannelRows::Targets(int row) const {
    // A row without controls reaches nothing, so callers can loop over the result without a check
    // of their own.
    if (row < 0 || row >= m_nChannels) return {};
    return SetupTargetRows(row, TickedMask(), m_nChannels);
}
