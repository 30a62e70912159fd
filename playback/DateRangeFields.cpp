/*
 * Shows a date-time form in a fixed set of labels and turns clicks on them into popups and popup
 * results into changes of the form. One field number ties it together: it is stored in the layout
 * row, handed to the opener as the popup's id and expected back in OnListPick or OnSliderPick.
 * From it come the side (4 and up is the end) and the position within the date. Create must run
 * first, since it makes the labels and stores the date format that the other methods use to tell
 * which part sits at which position.
 */
#include "playback/DateRangeFields.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// These are raw COLORREF values, with blue in the high byte and red in the low one: 0xE6D200 is
// RGB(0, 210, 230).
constexpr COLORREF kDateRangeCaptionInk = 0x785A5A, kDateRangeValueInk = 0x783C3C,
                   kDateRangeHoverInk = 0xE6D200;

// Field -1 marks a row that cannot be edited; OnLabelClick ignores clicks on it.
constexpr DateRangeLabel DateRangeCaptionRow(UINT id, int x, int y, UINT caption) {
    return {id, {x, y, x + 70, y + 14}, DateRangeRole::Caption, -1, caption};
}
constexpr DateRangeLabel DateRangeValueRow(UINT id, int x, int y, int w, DateRangeRole role, int field) {
    return {id, {x, y, x + w, y + 14}, role, field, 0};
}

// The ids must run on from 790 in row order, because Label() turns an id into an array index.
// Field 6, for example, is the end side at position 2, which is the day in date format 0.
constexpr std::array<DateRangeLabel, kDateRangeLabels> kDateRangeTwoSides = {
    DateRangeCaptionRow(790, 15, 9, IDS_START),
    DateRangeCaptionRow(791, 15, 32, IDS_DATE),
    DateRangeCaptionRow(792, 15, 55, IDS_TIME),
    DateRangeCaptionRow(793, 15, 80, IDS_END),
    DateRangeCaptionRow(794, 15, 103, IDS_DATE),
    DateRangeCaptionRow(795, 15, 126, IDS_TIME),
    DateRangeValueRow(796, 140, 30, 70, DateRangeRole::DatePart, 0),
    DateRangeValueRow(797, 215, 30, 70, DateRangeRole::DatePart, 1),
    DateRangeValueRow(798, 290, 30, 70, DateRangeRole::DatePart, 2),
    DateRangeValueRow(799, 180, 53, 190, DateRangeRole::Time, 3),
    DateRangeValueRow(800, 140, 103, 70, DateRangeRole::DatePart, 4),
    DateRangeValueRow(801, 215, 103, 70, DateRangeRole::DatePart, 5),
    DateRangeValueRow(802, 290, 103, 70, DateRangeRole::DatePart, 6),
    DateRangeValueRow(803, 180, 126, 190, DateRangeRole::Time, 7),
};

constexpr std::array<DateRangeLabel, kDateRangeLabels> kDateRangeOneMoment = [] {
    std::array<DateRangeLabel, kDateRangeLabels> t{};
    t[0] = DateRangeCaptionRow(790, 15, 9, IDS_DATE);
    t[1] = DateRangeCaptionRow(791, 15, 32, IDS_TIME);
    t[2] = DateRangeValueRow(792, 140, 8, 70, DateRangeRole::DatePart, 0);
    t[3] = DateRangeValueRow(793, 215, 8, 70, DateRangeRole::DatePart, 1);
    t[4] = DateRangeValueRow(794, 290, 8, 70, DateRangeRole::DatePart, 2);
    t[5] = DateRangeValueRow(795, 180, 31, 190, DateRangeRole::Time, 3);
    // The rows this layout does not need still get their ids 796 to 803, since Create walks
    // through all the labels and has to find and hide these.
    for (int k = 6; k < kDateRangeLabels; ++k)
        t[k] = DateRangeValueRow(790 + static_cast<UINT>(k), 0, 0, 0, DateRangeRole::Hidden, -1);
    return t;
}();

// The button, then the 14 labels, placed by the layout afterwards.
constexpr std::array<DlgControl, 1 + kDateRangeLabels> kDateRangeControls = [] {
    std::array<DlgControl, 1 + kDateRangeLabels> t{};
    t[0] = {IDC_DATERANGE_BUTTON,
            CtlClass::Button,
            {304, 396, 401, 418},
            IDB_SAVEDPOS_BUTTON,
            WS_VISIBLE | BS_PUSHBUTTON};
    // The labels are created without WS_VISIBLE and with a dummy rectangle, so nothing shows until
    // Create has placed them.
    for (int k = 0; k < kDateRangeLabels; ++k)
        t[1 + k] = {
            IDC_DATERANGE_LABEL_FIRST + static_cast<UINT>(k), CtlClass::Static, {0, 0, 1, 1}, 0, SS_NOTIFY};
    return t;
}();

}  // namespace

const std::array<DateRangeLabel, kDateRangeLabels>& DateRangeLayout(bool oneMoment) {
    return oneMoment ? kDateRangeOneMoment : kDateRangeTwoSides;
}

CalendarFields DateRangeToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CalendarFields f;
    f.year = now.wYear;
    // The system clock counts months and days from 1 and the fields count from 0, so 29 February
    // becomes month 1, day 28. The time keeps its default of 00:00:00.
    f.month = std::clamp(static_cast<int>(now.wMonth) - 1, 0, 11);
    f.day = std::clamp(static_cast<int>(now.wDay) - 1, 0, 30);
    return f;
}

// The form is copied, so edits change this object's own form; the page reads the result through
// Form().
CDateRangeFields::CDateRangeFields(const CDateRangeForm& form, bool oneMoment)
    : m_form(form), m_bOneMoment(oneMoment) {}

void CDateRangeFields::Create(CWnd* page, int dateFormat) {
    // Stored before the labels are filled, because ShowField already needs it in the loop below.
    m_nDateFormat = dateFormat;
    // The pointers are in the order of the rows in kDateRangeControls: the button first, then the
    // labels.
    std::array<CWnd*, 1 + kDateRangeLabels> controls{};
    controls[0] = &m_btnAction;
    for (int k = 0; k < kDateRangeLabels; ++k) controls[1 + k] = &m_lbl[k];
    CreateDlgControls(page, kDateRangeControls, controls, SkinDlgControl);
    m_btnAction.MoveWindow(&kDateRangeControls[0].rect);
    m_btnAction.SetCaptionFont(9, 0, 700, "Arial Bold");
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), m_btnAction.m_crCaption);

    for (int k = 0; k < kDateRangeLabels; ++k) {
        const DateRangeLabel& row = DateRangeLayout(m_bOneMoment)[k];
        CPopupLabel& l = Label(row.id);
        // The value picture sizes the label to itself; the place is set after it.
        if (row.role == DateRangeRole::DatePart || row.role == DateRangeRole::Time)
            l.SetBitmap(0, IDB_VALUE_LABEL);
        l.MoveWindow(&row.rect);
        if (row.role == DateRangeRole::Hidden) {
            l.ShowWindow(SW_HIDE);
            continue;
        }
        if (row.role == DateRangeRole::Caption) {
            l.SetStyle(kDateRangeCaptionInk, kDateRangeCaptionInk, 0, FALSE, TRUE, 9, "Arial Bold");
            l.SetText(LoadResString(row.caption));
        } else {
            l.SetStyle(kDateRangeHoverInk, kDateRangeValueInk, 0, TRUE, TRUE, 9, "Arial Bold");
            ShowField(row.field);
        }
        l.ShowWindow(SW_SHOW);
    }
}

void CDateRangeFields::SetButtonCaption(UINT caption) {
    m_btnAction.SetCaption(0, LoadResString(caption), TRUE);
}

void CDateRangeFields::ShowField(int field) {
    // A field that the current layout does not have matches no row, so the call then does nothing.
    for (const DateRangeLabel& row : DateRangeLayout(m_bOneMoment)) {
        if (row.field != field) continue;
        const bool endSide = DateRangeEndField(field);
        CPopupLabel& l = Label(row.id);
        l.ShowWindow(SW_HIDE);
        if (row.role == DateRangeRole::Time)
            l.SetText(m_form.TimeLabel(endSide));
        else
            l.SetText(m_form.PartLabel(endSide, DatePartAt(m_nDateFormat, DateRangePosition(field))));
        l.ShowWindow(SW_SHOW);
    }
}

void CDateRangeFields::OnLabelClick(UINT id, bool waiting, const ListOpener& list,
                                    const SliderOpener& slider) {
    const auto& layout = DateRangeLayout(m_bOneMoment);
    const auto row =
        std::find_if(layout.begin(), layout.end(), [&](const DateRangeLabel& r) { return r.id == id; });
    // Captions and hidden labels carry field -1 and end here, as does an id outside the layout.
    if (row == layout.end() || row->field < 0) return;
    if (!m_bOneMoment && waiting) return;
    CPopupLabel& l = Label(id);
    CString text;
    l.GetWindowText(text);
    const bool endSide = DateRangeEndField(row->field);
    if (row->role == DateRangeRole::Time) {
        SliderPopupItems items;
        items.count = 3;
        const CalendarFields& side = endSide ? m_form.end : m_form.start;
        items.value[0] = side.hour;
        items.value[1] = side.minute;
        items.value[2] = side.second;
        l.GetWindowRect(&items.anchor);
        // The click point is the centre of the label, measured from the label's own corner: a
        // label 190 wide gives 95.
        items.clickX = (items.anchor.right - items.anchor.left) / 2;
        items.clickY = (items.anchor.bottom - items.anchor.top) / 2;
        items.width = 358;
        if (slider) slider(row->field, items);
        return;
    }
    if (text.IsEmpty()) return;
    const DatePart part = DatePartAt(m_nDateFormat, DateRangePosition(row->field));
    const DatePartList parts = DatePartListOf(endSide ? m_form.end : m_form.start, part);
    // The list lives on the heap until this method returns, so the opener must not keep a
    // reference to it for later use.
    auto items = std::make_unique<ListPopupItems>();
    items->count = parts.count;
    for (int i = 0; i < parts.count; ++i)
        std::snprintf(items->text[i], sizeof items->text[i], "%s", DatePartEntry(part, i).c_str());
    l.GetWindowRect(&items->anchor);
    items->clickX = (items->anchor.right - items->anchor.left) / 2;
    items->clickY = (items->anchor.bottom - items->anchor.top) / 2;
    items->width = parts.width;
    // An empty std::function throws when called, so a page may pass no opener and simply gets no
    // popup.
    if (list) list(row->field, *items, parts.fourColumns);
}

void CDateRangeFields::OnListPick(int listId, int index) {
    // Fields 3 and 7 are times and never come from a list; the one-moment layout has just the date
    // fields 0 to 2.
    if (listId < 0 || listId > 6 || listId == 3 || (m_bOneMoment && listId > 2)) return;
    const bool endSide = DateRangeEndField(listId);
    const DatePart part = DatePartAt(m_nDateFormat, DateRangePosition(listId));
    // A single moment has no order to keep, while a range can refuse the pick. The result is not
    // checked, because the labels are filled from the form again and show the old value after a
    // refusal.
    if (m_bOneMoment)
        m_form.SetStartPart(part, index);
    else
        m_form.PickDatePart(endSide, part, index);
    // The picked part and the side's day, which a shorter month may have moved.
    ShowField(listId);
    // The day's place depends on the date format: in format 1 it is at position 1, so field 5 is
    // refreshed for the end side.
    for (int f = endSide ? 4 : 0; f < (endSide ? 7 : 3); ++f)
        if (DatePartAt(m_nDateFormat, DateRangePosition(f)) == DatePart::Day) ShowField(f);
}

void CDateRangeFields::OnSliderPick(int id, int hour, int minute, int second) {
    if (m_bOneMoment) {
        m_form.SetStartTime(hour, minute, second);
        ShowField(3);
        return;
    }
    // The id is the field number given to the opener, 3 for the start time and 7 for the end time.
    const bool endSide = id != 3;
    m_form.PickTime(endSide, hour, minute, second);
    ShowField(endSide ? 7 : 3);
}
