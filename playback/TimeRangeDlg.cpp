/*
 * Shows a skinned dialog with two pairs of date and time pickers and turns each pair into one
 * 32-bit count of seconds. The constructors store the starting moments and the look, OnInitDialog
 * builds the controls from a table and fills them, and OnOK reads them back. A derived dialog can
 * supply its own template, size and background through the protected constructor and keep the
 * rest.
 */
#include "playback/TimeRangeDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "playback/TimeSetRules.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr std::int64_t kTimeSetLast = 2145916799;  // 2037-12-31 23:59:59
constexpr DWORD kPicker = WS_VISIBLE | WS_TABSTOP;

// The rows stand in the same order as the member list that OnInitDialog hands to
// CreateDlgControls; a change to one needs the same change in the other.
constexpr DlgControl kTimeRangeControls[] = {
    {790, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
    {791, CtlClass::Static, {30, 44, 110, 62}, 0, WS_VISIBLE},
    {792, CtlClass::Static, {30, 80, 110, 98}, 0, WS_VISIBLE},
    {IDC_TIMESET_FROM_DATE, CtlClass::DateTime, {120, 42, 290, 64}, 0, kPicker | DTS_SHORTDATEFORMAT},
    {IDC_TIMESET_FROM_TIME, CtlClass::DateTime, {300, 42, 470, 64}, 0, kPicker | DTS_TIMEFORMAT},
    {IDC_TIMESET_TO_DATE, CtlClass::DateTime, {120, 78, 290, 100}, 0, kPicker | DTS_SHORTDATEFORMAT},
    {IDC_TIMESET_TO_TIME, CtlClass::DateTime, {300, 78, 470, 100}, 0, kPicker | DTS_TIMEFORMAT},
};

}  // namespace

std::int32_t TimeSetMoment(std::int64_t datePicker, std::int64_t timePicker) {
    // Dividing and multiplying by 86400 drops the time of day: 200000 becomes 172800.
    const std::int64_t day = std::max<std::int64_t>(datePicker, 0) / 86400 * 86400;
    // The second modulo keeps the result within 0 to 86399 for negative input too: -1 gives 86399.
    // With 90061 in the time picker the second is 3661, and with the date above the moment is
    // 176461.
    const std::int64_t second = ((timePicker % 86400) + 86400) % 86400;
    // The cap is applied in 64 bits, before the narrowing, so a far date can't wrap to a negative
    // time.
    return static_cast<std::int32_t>(std::min<std::int64_t>(day + second, 0x7FFFFFFF));
}

CTimeRangeDlg::CTimeRangeDlg(CWnd* parent, std::int32_t from, std::int32_t to)
    : CTimeRangeDlg(IDD_TIME_RANGE, parent, from, to, CSize(516, 154), CRect(14, 29, 498, 116),
                    IDB_TIME_SET_BG) {}

CTimeRangeDlg::CTimeRangeDlg(UINT templateId, CWnd* parent, std::int32_t from, std::int32_t to, CSize size,
                             CRect back, UINT background)
    : CDialog(templateId, parent),
      m_nFrom(TimeSetPrefill(from)),
      m_nTo(TimeSetPrefill(to)),
      m_size(size),
      m_rcBack(back),
      m_nBackground(background) {}

BOOL CTimeRangeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The window gets its final size before the frame is laid out and before CenterWindow, which
    // centres by the current size.
    MoveWindow(0, 0, m_size.cx, m_size.cy);
    m_frame.Layout(this);
    m_bmpBack.LoadBitmap(m_nBackground);
    CreateDlgControls(
        this, kTimeRangeControls,
        {&m_lblTitle, &m_lblFrom, &m_lblTo, &m_dtFromDate, &m_dtFromTime, &m_dtToDate, &m_dtToTime},
        SkinDlgControl);
    m_btnOk.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_DEFPUSHBUTTON, CRect(0, 0, 100, 24), this,
                   IDOK);
    m_btnCancel.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 100, 24), this, IDCANCEL);
    m_frame.SetupOkCancel(&m_btnOk, &m_btnCancel);
    m_lblTitle.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_lblTitle.SetText(LoadResString(IDS_TIME_SET));
    for (CSkinLabel* l : {&m_lblFrom, &m_lblTo})
        l->SetStyle(0xFFFFFF, 0xFFFFFF, 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblFrom.SetText(LoadResString(IDS_START));
    m_lblTo.SetText(LoadResString(IDS_END));
    // The pickers reach from 1970-01-02 to 2037's end; each pair starts at its moment.
    for (CDateTimeCtrl* d : {&m_dtFromDate, &m_dtFromTime, &m_dtToDate, &m_dtToTime})
        d->SetRange(kTimeSetFirst, kTimeSetLast);
    // Both pickers of a pair receive the full moment. Each then carries a date and a time, and
    // TimeSetMoment uses only the half that its picker shows.
    m_dtFromDate.SetTime(m_nFrom);
    m_dtFromTime.SetTime(m_nFrom);
    m_dtToDate.SetTime(m_nTo);
    m_dtToTime.SetTime(m_nTo);
    CenterWindow();
    return TRUE;
}

void CTimeRangeDlg::OnOK() {
    // The results are stored before the base class closes the dialog; after a cancel they stay 0.
    m_nStart = TimeSetMoment(m_dtFromDate.GetTime(), m_dtFromTime.GetTime());
    m_nEnd = TimeSetMoment(m_dtToDate.GetTime(), m_dtToTime.GetTime());
    CDialog::OnOK();
}

BOOL CTimeRangeDlg::OnEraseBkgnd(CDC* pDC) {
    m_frame.Paint(pDC);
    DrawSkinBitmap(pDC, m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, TRUE, 0);
    // TRUE tells Windows that the background is done, so it does not fill it again.
    return TRUE;
}

LRESULT CTimeRangeDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}
