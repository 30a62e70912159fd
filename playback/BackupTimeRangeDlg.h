// The remote panel's backup day page: the day's strips as on the search time line, a start and an end
// marker that bound the range to download (moved on the bar, by the arrows or the time popups),
// Calculate for the range's size, Backup for the download, Prev back to the backup calendar.
#pragma once

#include "playback/BackupStart.h"
#include "playback/SearchTimeLineDlg.h"
#include "ui/SkinCheckButton.h"

inline constexpr UINT IDD_BACKUP_TIME_RANGE = 19982;
inline constexpr UINT IDC_TIMERANGE_CALCULATE = 480;
inline constexpr UINT IDC_TIMERANGE_SPARE = 481;
inline constexpr UINT IDC_TIMERANGE_BACKUP = 482;  // the search time line's Play place and id
inline constexpr UINT IDC_TIMERANGE_PREV = 483;
inline constexpr UINT IDC_TIMERANGE_START_MARK = 490;  // 490 start, 491 end
inline constexpr UINT IDC_TIMERANGE_START_TIME = 816;
inline constexpr UINT IDC_TIMERANGE_END_DATE = 817;
inline constexpr UINT IDC_TIMERANGE_END_TIME = 818;
inline constexpr UINT IDC_TIMERANGE_SIZE = 819;

// The two markers in seconds of the day: [0] start, [1] end. Each move returns the new time of the
// selected marker, or -1 when the move is refused.
struct BackupMarks {
    int at[2] = {0, kTimeLineDay - 1};
    int selected = 0;
};
// A click at x: a start right of the end marker, or an end left of the start marker, is refused.
int BackupMarkClick(const TimeLineView& v, const BackupMarks& m, int x);
// An arrow: one pixel's worth; the start stays within 0 .. end, the end within start .. the day's last
// second.
int BackupMarkArrow(const TimeLineView& v, const BackupMarks& m, bool right);
// A time from the popup: refused when it equals the marker or crosses the other one.
int BackupMarkPicked(const BackupMarks& m, int seconds);
// The highlighted part of the bar between the markers: empty when the range lies outside the view.
CRect BackupRangeRect(const TimeLineView& v, const BackupMarks& m);

class CBackupTimeRangeDlg : public CSearchTimeLineDlg {
public:
    CBackupTimeRangeDlg(CRemotePanelDlg* panel, int year, int month, int day);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnSliderPick(int id, int hour, int minute, int second) override;
    void OnTransferSize(DWORD sizeKB) override;
    void OnCalculate();
    void OnBackup();
    void OnPrevPage();
    void SelectMark(int which);
    // Applies a move of the selected marker (-1: refused).
    void MoveMark(int seconds);

    const BackupMarks& Marks() const { return m_marks; }
    // Seconds since 1970 of a marker, the day's fields as wall-clock (UTC) fields.
    DWORD MarkSeconds(int which) const;
    PanelRequest RangeRequest(bool data) const;
    const CBackupStart& Start() const { return m_start; }
    CSkinTextButton& CalculateButton() { return m_btnCalculate; }
    CSkinTextButton& BackupButton() { return m_btnPlay; }
    CSkinTextButton& PrevButton() { return m_btnPrev; }
    CSkinCheckButton& MarkButton(int which) { return m_chkMark[which]; }
    CSkinLabel& SizeLabel() { return m_lblSize; }
    CPopupLabel& MarkLabel(int which) { return which ? m_lblEndTime : m_lblTime; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void PaintMarks(CDC* pDC, bool overStrips) override;
    void OnBarClick(int x) override;
    void OnArrow(bool right) override;

private:
    void OpenMarkPopup(int which);

    CSkinTextButton m_btnCalculate, m_btnSpare;
    CSkinCheckButton m_chkMark[2];
    CSkinLabel m_lblEndDate, m_lblSize;
    CPopupLabel m_lblEndTime;
    BackupMarks m_marks;
    CBackupStart m_start;
};
