/*
 * Lists recorded intervals and turns a clicked row plus a slider position into one chosen second.
 * OnInitDialog fills the list from m_entries, beginning at m_nStartRow. A row click sets
 * m_nSelected, and ShowSelectedRange then derives m_range, which the labels, the slider handlers
 * and OnStart work from. While m_nSelected is -1 the slider handlers and OnStart do nothing. A
 * download start leaves its row and second in m_nStartRow and m_nDownloadStart, the two values the
 * constructor takes for a download end list.
 */
#include "playback/IntervalListDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "playback/CalendarMath.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kIntervalListW = 522, kIntervalListH = 432;
const CRect kIntervalListBack(30, 36, 487, 387);
constexpr COLORREF kIntervalListInk = RGB(0, 0, 255);
// The widths add up to 430, which fits the list's 437 (477 - 40).
constexpr int kIntervalListWidths[5] = {80, 50, 50, 50, 200};

// Rows 2 to 4 must stay the left, centre and right labels: OnInitDialog places them again by index
// 2 + k.
constexpr DlgControl kIntervalListControls[] = {
    {790, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
    {IDC_INTERVAL_LIST,
     CtlClass::ListCtrl,
     {40, 46, 477, 300},
     0,
     WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_INTERVAL_LEFT, CtlClass::Static, {40, 310, 140, 328}, 0, WS_VISIBLE},
    {IDC_INTERVAL_CENTRE, CtlClass::Static, {209, 310, 309, 328}, 0, WS_VISIBLE},
    {IDC_INTERVAL_RIGHT, CtlClass::Static, {377, 310, 477, 328}, 0, WS_VISIBLE},
    {IDC_INTERVAL_SLIDER, CtlClass::Static, {38, 340, 479, 360}, 0, WS_VISIBLE},
};

UINT IntervalListTitle(IntervalListMode m) {
    switch (m) {
        case IntervalListMode::RemotePlay:
            return IDS_REMOTE_PLAY;
        case IntervalListMode::LocalPlay:
            return IDS_LOCAL_PLAY;
        case IntervalListMode::DownloadStart:
            return IDS_DOWNLOAD_START;
        default:
            return IDS_DOWNLOAD_END;
    }
}

void IntervalListButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
    b.SetCaption(0, LoadResString(caption), TRUE);
}

}  // namespace

// Month and day count from 0 in CalendarFields, hence the + 1. The date columns describe the start
// alone, so an interval that runs past midnight shows its end only as a clock time. A column
// outside 0 to 4 gives an empty text.
CString IntervalListRowText(const RecordingListEntry& e, int number, int column) {
    const CalendarFields s = CalendarFieldsOf(std::max(0, e.start));
    const CalendarFields t = CalendarFieldsOf(std::max(0, e.end));
    CString out;
    switch (column) {
        case 0:
            out.Format("     %4d", number);
            break;
        case 1:
            out.Format("%d", s.year);
            break;
        case 2:
            out.Format("%d", s.month + 1);
            break;
        case 3:
            out.Format("%d", s.day + 1);
            break;
        case 4:
            out.Format("%02d:%02d:%02d - %02d:%02d:%02d", s.hour, s.minute, s.second, t.hour, t.minute,
                       t.second);
            break;
        default:
            break;
    }
    return out;
}

// The start row is clamped against m_entries, not the moved-from parameter; this works because
// m_entries is declared before m_nStartRow and so is built first. A start row equal to the size is
// allowed and gives an empty list. Modes other than download end begin at row 0 whatever was
// passed.
CIntervalListDlg::CIntervalListDlg(CWnd* owner, IntervalListMode mode,
                                   std::vector<RecordingListEntry> entries, int startRow,
                                   std::int32_t downloadStart)
    : CDialog(IDD_INTERVAL_LIST, owner),
      m_mode(mode),
      m_entries(std::move(entries)),
      m_nStartRow(mode == IntervalListMode::DownloadEnd
                      ? std::clamp(startRow, 0, static_cast<int>(m_entries.size()))
                      : 0),
      m_nDownloadStart(downloadStart) {
    // Negative times become 0 once, here, so the rows, the range and the chosen second all start
    // from the same values.
    for (RecordingListEntry& e : m_entries) {
        e.start = std::max(0, e.start);
        e.end = std::max(0, e.end);
    }
}

BOOL CIntervalListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveWindow(0, 0, kIntervalListW, kIntervalListH);
    m_frame.Layout(this);
    m_bmpBack.LoadBitmap(IDB_INTERVAL_LIST_BG);
    CreateDlgControls(this, kIntervalListControls,
                      {&m_lblTitle, &m_list, &m_lblLeft, &m_lblCentre, &m_lblRight, &m_slider},
                      SkinDlgControl);
    const int w = m_frame.m_nWidth, h = m_frame.m_nHeight;
    const CRect start(w - 227, h - 28, w - 127, h - 4), cancel(w - 120, h - 28, w - 20, h - 4);
    // Start has its own id instead of IDOK; OnCommand sends both to OnStart.
    m_btnStart.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_DEFPUSHBUTTON, start, this,
                      IDC_INTERVAL_START);
    m_btnCancel.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, cancel, this, IDCANCEL);
    // The strip sizes a button to itself: back to its place.
    m_btnStart.SetBitmap(IDB_BUTTON);
    m_btnCancel.SetBitmap(IDB_BUTTON);
    m_btnStart.MoveWindow(&start);
    m_btnCancel.MoveWindow(&cancel);
    IntervalListButton(m_btnStart, m_mode == IntervalListMode::DownloadEnd ? IDS_END : IDS_START);
    IntervalListButton(m_btnCancel, IDS_CANCEL);
    // There is no entry to take yet; OnRowClick enables the button.
    m_btnStart.EnableButton(FALSE);

    m_lblTitle.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_lblTitle.SetText(LoadResString(IntervalListTitle(m_mode)));
    // Blue on white: the value picture sizes the label to itself, the place is set after it.
    for (int k = 0; k < 3; ++k) {
        CSkinLabel* l = k == 0 ? &m_lblLeft : k == 1 ? &m_lblCentre : &m_lblRight;
        l->SetBitmap(0, IDB_VALUE_LABEL);
        l->MoveWindow(&kIntervalListControls[2 + k].rect);
        l->SetStyle(kIntervalListInk, kIntervalListInk, 0, FALSE, TRUE, 9, "Arial Bold");
    }

    m_slider.SetChannelBitmap(IDB_POSITION_TRACK, IDB_POSITION_FILL, FALSE, 0xFF000000, 0, 0);
    m_slider.SetThumbBitmap(IDB_POSITION_THUMB, IDB_POSITION_THUMB_ACTIVE, TRUE, 0xFF000000, 0, 0);
    m_slider.SetDrawFocusRect(TRUE, FALSE);
    m_slider.SetMargin(0, 0, 0, 0);
    // A stand-by range until a row is clicked, when ShowSelectedRange sets the entry's own. The
    // thumb waits at the right end for a download end and at the left otherwise.
    m_slider.SetRange(0, 100, FALSE);
    m_slider.SetPos(m_mode == IntervalListMode::DownloadEnd ? 100 : 0);

    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 5; ++c) m_list.InsertColumn(c, "", LVCFMT_RIGHT, kIntervalListWidths[c]);
    // List row 0 is entry m_nStartRow and the numbering restarts at 1: with a start row of 3,
    // entry 3 appears as number 1.
    for (int i = m_nStartRow; i < static_cast<int>(m_entries.size()); ++i) {
        const int row = i - m_nStartRow;
        const RecordingListEntry& e = m_entries[static_cast<std::size_t>(i)];
        m_list.InsertItem(row, IntervalListRowText(e, row + 1, 0));
        for (int c = 1; c < 5; ++c) m_list.SetItemText(row, c, IntervalListRowText(e, row + 1, c));
    }
    CenterWindow();
    return TRUE;
}

// Turns a list row into an entry index: with a start row of 3, row 2 selects entry 5. A row
// outside the list keeps the earlier selection and the button's state.
void CIntervalListDlg::OnRowClick(int r) {
    if (r < 0 || m_nStartRow + r >= static_cast<int>(m_entries.size())) return;
    m_nSelected = m_nStartRow + r;
    ShowSelectedRange();
    m_btnStart.EnableButton(TRUE);
}

// Needs a valid m_nSelected, which it uses as an index unchecked; OnRowClick sets it just before
// the call.
void CIntervalListDlg::ShowSelectedRange() {
    const RecordingListEntry& e = m_entries[static_cast<std::size_t>(m_nSelected)];
    // Only the top row of a download end list counts as first, the case in which m_nDownloadStart
    // serves as its base.
    const bool first = m_mode == IntervalListMode::DownloadEnd && m_nSelected == m_nStartRow;
    m_range = IntervalListRangeOf(m_mode, e, first, m_nDownloadStart);
    m_lblLeft.SetText(IntervalListClock(m_range.left));
    m_lblRight.SetText(IntervalListClock(m_range.right));
    m_lblCentre.SetText(IntervalListClock(m_range.centre));
    // The range goes first, so that the position is set against this entry's span and not the
    // previous one's.
    m_slider.SetRange(0, m_range.sliderMax, TRUE);
    m_slider.SetPos(m_range.sliderPos);
}

// Changes the centre label and nothing else: m_range stays as the row click left it, and no time
// is fixed until OnStart reads the slider.
void CIntervalListDlg::OnSliderMove(int p) {
    if (m_nSelected < 0) return;
    const RecordingListEntry& e = m_entries[static_cast<std::size_t>(m_nSelected)];
    m_lblCentre.SetText(IntervalListClock(IntervalListMovingLabel(m_mode, e, m_range, p)));
}

void CIntervalListDlg::OnSliderRelease(int p) {
    if (m_nSelected < 0) return;
    m_lblCentre.SetText(IntervalListClock(IntervalListReleasedLabel(m_range, p)));
}

// Takes the second from the slider's current position, not from the label's text. Both play modes
// leave the start row and download start untouched.
void CIntervalListDlg::OnStart() {
    if (m_nSelected < 0) return;
    const RecordingListEntry& e = m_entries[static_cast<std::size_t>(m_nSelected)];
    const long long t = IntervalListStartTime(m_mode, e, m_range, m_slider.m_nPos);
    m_nChosen = static_cast<std::int32_t>(t);
    // Keeps the entry and the second for a download end list to begin from.
    if (m_mode == IntervalListMode::DownloadStart) {
        m_nDownloadStart = m_nChosen;
        m_nStartRow = m_nSelected;
    } else if (m_mode == IntervalListMode::DownloadEnd) {
        // Choosing the end finishes the pair, so StartRow() and DownloadStart() both return 0
        // afterwards.
        m_nStartRow = 0;
        m_nDownloadStart = 0;
    }
    EndDialog(IDOK);
}

void CIntervalListDlg::OnCancel() {
    m_nStartRow = 0;
    CDialog::OnCancel();
}

BOOL CIntervalListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // IDOK is caught even when no row is selected: passed on, it would reach CDialog's default OK
    // handling, which closes the dialog without a chosen time.
    if (LOWORD(wParam) == IDC_INTERVAL_START || LOWORD(wParam) == IDOK) {
        OnStart();  // Enter acts as Start while it can
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CIntervalListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_INTERVAL_LIST && hdr->code == NM_CLICK) {
        // The row is read from the selection, which LVS_SINGLESEL limits to one; -1 means that
        // nothing is selected, and the click is then ignored.
        const int r = m_list.GetNextItem(-1, LVNI_SELECTED);
        if (r >= 0) OnRowClick(r);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CIntervalListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The slider reports with its control id in wParam and its position in lParam.
    if ((message == WM_SLIDER_MOVE || message == WM_SLIDER_UP) && wParam == IDC_INTERVAL_SLIDER) {
        if (message == WM_SLIDER_MOVE)
            OnSliderMove(static_cast<int>(lParam));
        else
            OnSliderRelease(static_cast<int>(lParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CIntervalListDlg::OnEraseBkgnd(CDC* pDC) {
    m_frame.Paint(pDC);
    DrawSkinBitmap(pDC, m_bmpBack, kIntervalListBack.left, kIntervalListBack.top, kIntervalListBack.right,
                   kIntervalListBack.bottom, TRUE, 0);
    return TRUE;
}

LRESULT CIntervalListDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}
