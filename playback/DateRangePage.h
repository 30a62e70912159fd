// The date-time pages of the remote panel (interval search, event time, time search): a start and an
// end date and time, or one moment, edited through the panel's list and slider popups, and one button
// at the bottom right that the page gives its action.
#pragma once

#include <array>

#include "playback/DateRangeForm.h"
#include "playback/ListPopupDlg.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"

inline constexpr UINT IDC_DATERANGE_LABEL_FIRST = 790;  // 790-803
inline constexpr UINT IDC_DATERANGE_BUTTON = 482;
inline constexpr int kDateRangeLabels = 14;

// What a label of the form shows: a caption, a date part (field 0-2 start, 4-6 end, by position), a
// time (field 3 start, 7 end) or nothing.
enum class DateRangeRole : BYTE { Caption, DatePart, Time, Hidden };
struct DateRangeLabel {
    UINT id = 0;
    RECT rect{};
    DateRangeRole role = DateRangeRole::Hidden;
    int field = -1;
    UINT caption = 0;  // IDS_ of a caption
};
// The labels 790-803 of the start-and-end layout, or of the one-moment layout (date 792-794, time 795).
const std::array<DateRangeLabel, kDateRangeLabels>& DateRangeLayout(bool oneMoment);
inline bool DateRangeEndField(int field) {
    return field >= 4;
}
inline int DateRangePosition(int field) {
    return field % 4;
}

class CDateRangePage : public CPanelPage {
public:
    CDateRangePage(CRemotePanelDlg* panel, PanelPage slot, const CDateRangeForm& form, bool oneMoment,
                   UINT background);

    void OnListPick(int listId, int index) override;
    void OnSliderPick(int id, int hour, int minute, int second) override;
    const CDateRangeForm& Form() const { return m_form; }
    bool OneMoment() const { return m_bOneMoment; }
    CPopupLabel& Label(UINT id) { return m_lbl[(id - IDC_DATERANGE_LABEL_FIRST) % kDateRangeLabels]; }
    CSkinTextButton& Button() { return m_btnAction; }
    // Opens the popup of a date part or time label (ignored while the panel waits in the range layout).
    void OnLabelClick(UINT id);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    virtual void OnAction() = 0;
    void SetButtonCaption(UINT caption);

private:
    void ShowField(int field);

    CSkinTextButton m_btnAction;
    CPopupLabel m_lbl[kDateRangeLabels];
    CDateRangeForm m_form;
    bool m_bOneMoment;
    UINT m_nBackground;
    int m_nDateFormat = 0;
    CBitmap m_bmpBack;
};

// Today's date of the PC's clock as calendar fields at 00:00:00.
CalendarFields DateRangeToday();
