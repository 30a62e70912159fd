// The 256-byte log's schedule-change viewer (CRemoteLogScheduleDlg_K7000 ... _S7000: one class over
// the family's row): the weekly schedule before or after the change on a read-only grid, Before and
// After to switch, Prev back to the list page with the record selected again.
#pragma once

#include <array>

#include "logs/ScheduleChange.h"
#include "playback/RemotePanelDlg.h"
#include "ui/ScheduleGrid.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_REMOTELOG_SCHEDULE = 19971;
inline constexpr UINT IDC_REMOTELOG_SCHEDULE_GRID = 437;
inline constexpr UINT IDC_REMOTELOG_SCHEDULE_BEFORE = 480;
inline constexpr UINT IDC_REMOTELOG_SCHEDULE_AFTER = 481;
inline constexpr UINT IDC_REMOTELOG_SCHEDULE_PREV = 482;
inline constexpr UINT IDC_REMOTELOG_SCHEDULE_DAY = 790;  // 790-796

class CRemoteLogScheduleDlg : public CPanelPage {
public:
    // source: 0 All, 1 Operation; profile: the K7000 schedule set.
    CRemoteLogScheduleDlg(CRemotePanelDlg* panel, const ScheduleChangeRow& row, int source, int record,
                          bool profile);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void ShowBefore() { Show(false); }
    void ShowAfter() { Show(true); }
    void OnPrev();

    const char* ClassName() const { return m_row.className; }
    bool ShowingAfter() const { return m_bShowingAfter; }
    const ScheduleChangeTable& GridTable() const { return m_byGrid; }
    int GridMode() const { return m_view.gridMode; }
    CScheduleGrid& Grid() { return m_grid; }
    CSkinTextButton& BeforeButton() { return m_btnBefore; }
    CSkinTextButton& AfterButton() { return m_btnAfter; }
    CSkinTextButton& PrevButton() { return m_btnPrev; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;

private:
    void Show(bool after);

    const ScheduleChangeRow& m_row;
    const int m_nSourcePage, m_nRecordIndex;
    const bool m_bProfileSchedule;
    ScheduleChangeView m_view;
    ScheduleChangeTable m_byGrid{};
    bool m_bShowingAfter = true;
    CScheduleGrid m_grid;
    std::array<CSkinLabel, 7> m_day;
    CSkinTextButton m_btnBefore, m_btnAfter, m_btnPrev;
    CBitmap m_bmpBack;
};
