// The older generation's "Time set" dialog: a from date and time and a to date and time, prefilled by
// the caller with the earliest start and the latest end of its list. Every time is wall-clock seconds.
#pragma once

#include <cstdint>

#include "platform/ui/DateTimeCtrl.h"
#include "ui/SkinButton.h"
#include "ui/SkinFrame.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_TIME_RANGE = 20234;
inline constexpr UINT IDC_TIMESET_FROM_DATE = 20230, IDC_TIMESET_FROM_TIME = 20231,
                      IDC_TIMESET_TO_DATE = 20232, IDC_TIMESET_TO_TIME = 20233;

// The date of one picker with the time of day of the other; a date before 1970 counts as 1970-01-01.
std::int32_t TimeSetMoment(std::int64_t datePicker, std::int64_t timePicker);

class CTimeRangeDlg : public CDialog, public CSkinPainter {
public:
    // from and to: wall-clock seconds (below 1970-01-02 00:00:00 shown as that).
    CTimeRangeDlg(CWnd* parent, std::int32_t from, std::int32_t to);
    // After IDOK: the chosen moments, no order enforced (the caller finds nothing in a reversed range).
    std::int32_t Start() const { return m_nStart; }
    std::int32_t End() const { return m_nEnd; }
    CDateTimeCtrl m_dtFromDate, m_dtFromTime, m_dtToDate, m_dtToTime;
    CSkinTextButton m_btnOk, m_btnCancel;

protected:
    // The channel form: its own template, size and background under the same pickers.
    CTimeRangeDlg(UINT templateId, CWnd* parent, std::int32_t from, std::int32_t to, CSize size, CRect back,
                  UINT background);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    CSkinFrame m_frame;
    CSkinLabel m_lblTitle, m_lblFrom, m_lblTo;
    std::int32_t m_nFrom, m_nTo;
    std::int32_t m_nStart = 0, m_nEnd = 0;
    CSize m_size;
    CRect m_rcBack;
    UINT m_nBackground;
    CBitmap m_bmpBack;
};
