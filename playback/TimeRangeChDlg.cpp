/*
 * Adds a grid of sixteen channel boxes to the date and time dialog and gathers the checked ones
 * into a bit mask. The channel code decides which boxes are enabled, both when the dialog opens
 * and again when OK is pressed. The base class builds the pickers and works out the two moments.
 */
#include "playback/TimeRangeChDlg.h"

#include "resources/ResourceIds.h"

WORD TimeSetChannelsOf(int code) {
    return code == 1 ? 0xFFFF : code == 3 ? 0x00FF : 0x000F;
}

// Columns are 110 pixels apart and rows 28, so channel index 5 lands in row 1, column 1, at (170,
// 154).
CRect TimeSetChannelBox(int c) {
    const int row = c / 4, col = c % 4;
    return CRect(CPoint(60 + 110 * col, 126 + 28 * row), CSize(90, 18));
}

CTimeRangeChDlg::CTimeRangeChDlg(CWnd* parent, std::int32_t from, std::int32_t to, int channelCode)
    : CTimeRangeDlg(IDD_TIME_RANGE_CH, parent, from, to, CSize(516, 290), CRect(14, 29, 498, 246),
                    IDB_TIME_SET_CH_BG),
      m_nChannelCode(channelCode) {}

BOOL CTimeRangeChDlg::OnInitDialog() {
    // The base call comes first: it sizes the window and creates the pickers that the boxes stand
    // below.
    CTimeRangeDlg::OnInitDialog();
    const WORD offered = TimeSetChannelsOf(m_nChannelCode);
    for (int c = 0; c < 16; ++c) {
        CSkinCheckButton& b = m_chkChannel[c];
        CString caption;
        caption.Format("CH %02d", c + 1);
        b.Create(caption, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, TimeSetChannelBox(c), this,
                 IDC_TIMESET_CHANNEL_FIRST + static_cast<UINT>(c));
        b.SetSkin(IDB_CHECK_GREY, IDB_CHECK_GREY_DOWN, IDB_CHECK_GREY, IDB_CHECK_GREY, IDB_CHECK_GREY,
                  IDB_CHECK_GREY_MASK, 0, 0, 0);
        // The box draws its picture only: its channel's name stands beside it.
        CRect label = TimeSetChannelBox(c);
        label.OffsetRect(22, 0);
        m_lblChannel[c].Create("", WS_CHILD | WS_VISIBLE, label, this, 830 + static_cast<UINT>(c));
        m_lblChannel[c].SetStyle(0xFFFFFF, 0xFFFFFF, 0, FALSE, TRUE, 9, "Arial Bold");
        m_lblChannel[c].SetText(caption);
        const bool on = offered & (1u << c);
        b.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
        b.EnableWindow(on ? TRUE : FALSE);
    }
    // Gives the mask the same value as the boxes just set, before OK recomputes it.
    m_wChannelMask = offered;
    return TRUE;
}

void CTimeRangeChDlg::OnOK() {
    // Only the channels the recorder has count, whatever reached a disabled box.
    const WORD offered = TimeSetChannelsOf(m_nChannelCode);
    // The mask is rebuilt from zero and finished before the base class closes the dialog.
    m_wChannelMask = 0;
    for (int c = 0; c < 16; ++c)
        if ((offered & (1u << c)) && m_chkChannel[c].GetCheck() == BST_CHECKED)
            m_wChannelMask |= static_cast<WORD>(1u << c);
    CTimeRangeDlg::OnOK();
}
