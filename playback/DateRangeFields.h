// The date-time fields of a page: a start and an end date and time, or one moment, shown in fourteen
// labels and edited through list and slider popups, and the one button at the bottom right. The remote
// panel's date-time pages and the local search window's Date/Time page hold one each; the page opens
// the popups through its own window.
#pragma once

#include <array>
#include <functional>

#include "playback/DateRangeForm.h"
#include "playback/ListPopupDlg.h"
#include "playback/SliderPopupDlg.h"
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

// Today's date of the PC's clock as calendar fields at 00:00:00.
CalendarFields DateRangeToday();

class CDateRangeFields {
public:
    using ListOpener = std::function<void(int field, const ListPopupItems& items, bool fourColumns)>;
    using SliderOpener = std::function<void(int field, const SliderPopupItems& items)>;

    CDateRangeFields(const CDateRangeForm& form, bool oneMoment);
    // Creates the button and the labels on the page and shows the form's values.
    void Create(CWnd* page, int dateFormat);
    void SetButtonCaption(UINT caption);

    const CDateRangeForm& Form() const { return m_form; }
    bool OneMoment() const { return m_bOneMoment; }
    CPopupLabel& Label(UINT id) { return m_lbl[(id - IDC_DATERANGE_LABEL_FIRST) % kDateRangeLabels]; }
    CSkinTextButton& Button() { return m_btnAction; }

    // A date part or time label's popup, handed to the opener that fits (none while `waiting` in the
    // range layout).
    void OnLabelClick(UINT id, bool waiting, const ListOpener& list, const SliderOpener& slider);
    void OnListPick(int listId, int index);
    void OnSliderPick(int id, int hour, int minute, int second);

private:
    void ShowField(int field);

    CSkinTextButton m_btnAction;
    CPopupLabel m_lbl[kDateRangeLabels];
    CDateRangeForm m_form;
    bool m_bOneMoment;
    int m_nDateFormat = 0;
};
