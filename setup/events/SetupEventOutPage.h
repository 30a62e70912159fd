// The Event menu's Alarm Out, Beep Out and E-mail Out pages: a Yes/No row per event, how long the
// output stays on, on families 8 and 10 the way to the relay sub-pages, and the way to the e-mail's
// attach-image page. Rows sit in fixed slots on bands; which rows
// a page shows depends on its family and the record's version, as ComputeEventOutLayout says.
#pragma once

#include <memory>
#include <vector>

#include "records/DvrDB.h"
#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_ALARM_OUT_K7000 = 1180;
inline constexpr UINT IDD_SETUP_ALARM_OUT_P7000 = 1181;
inline constexpr UINT IDD_SETUP_ALARM_OUT_P6000 = 1182;
inline constexpr UINT IDD_SETUP_ALARM_OUT_VX3020N = 10100;
inline constexpr UINT IDD_SETUP_BEEP_OUT_K7000 = 1175;
inline constexpr UINT IDD_SETUP_BEEP_OUT_P7000 = 1176;
inline constexpr UINT IDD_SETUP_BEEP_OUT_P6000 = 1177;
inline constexpr UINT IDD_SETUP_EMAIL_OUT_K7000 = 1170;
inline constexpr UINT IDD_SETUP_EMAIL_OUT_P7000 = 1171;
inline constexpr UINT IDD_SETUP_EMAIL_OUT_P6000 = 1172;

// Yes buttons 550 + n, No buttons 570 + n; labels from 790; the duration cell and its unit.
inline constexpr UINT IDC_EVENTOUT_YES = 550;
inline constexpr UINT IDC_EVENTOUT_NO = 570;
inline constexpr UINT IDC_EVENTOUT_LABEL = 790;
inline constexpr UINT IDC_EVENTOUT_DURATION = 795;
inline constexpr UINT IDC_EVENTOUT_DURATION_UNIT = 796;
inline constexpr UINT IDC_EVENTOUT_RELAY_CONTROL = 801;
inline constexpr UINT IDC_EVENTOUT_ATTACH_IMAGE = 482;

// Item codes of the pickers these pages open.
inline constexpr int kEventOutDurationItem = 0;
inline constexpr int kEventOutRelayControlItem = 1;
inline constexpr int kEventOutDurationSliderItem = 5;
inline constexpr int kEventOutRelayFollowerItem = 16;

enum class EventOutKind : BYTE {
    AlarmK7000,
    AlarmP7000,
    AlarmP6000,
    AlarmVX3020N,
    BeepK7000,
    BeepP7000,
    BeepP6000,
    EmailK7000,
    EmailP7000,
    EmailP6000,
};

enum class EventOutForm : BYTE {
    YesNo,             // Yes stores 1, No 0; any byte but 1 shows No
    DurationList,      // a cell with the stored seconds and a list of ten durations
    DurationContinue,  // "Continue" (0) or a value button that opens the slider (1..999 s)
    RelayControl,      // Normal / Off / On
    Set,               // opens a relay sub-page
    RelayFollower,     // Off or relay 1-4
};

struct EventOutRow {
    int slot = 0;
    UINT labelId = 0;
    UINT caption = 0;  // IDS_ of the label
    EventOutForm form = EventOutForm::YesNo;
    SetupField field;
    int index = 0;    // the field's element
    int n = 0;        // YesNo and Continue: the button pair 550 + n / 570 + n
    UINT cellId = 0;  // the value cell of the cell forms
    int target = 0;   // Set: the event (0-5) or the relay select mode (6, 8)
};

struct EventOutInputs {
    int family = 1;
    DbVersion version;
    BYTE subVariant = 0;
    // The connection in the window's slot is logged in and its login answer's byte 14 is 5.
    bool model5 = false;
};

struct EventOutLayout {
    std::vector<EventOutRow> rows;  // in slot order
    unsigned bands = 0;             // bit s: slot s has its band drawn
    bool onOffCaptions = false;     // the pairs read "On"/"Off" instead of "Yes"/"No"
    bool attachImage = false;       // the "Attach Image" button that leads to the channel page
};
EventOutLayout ComputeEventOutLayout(EventOutKind kind, const EventOutInputs& in);

// Rectangles of a slot's elements, page coordinates.
CRect EventOutBandRect(int slot);
CRect EventOutLabelRect(int slot);
CRect EventOutYesRect(int slot);
CRect EventOutNoRect(int slot);
CRect EventOutCellRect(int slot);
CRect EventOutUnitRect(int slot);

// The duration list's index to seconds: 5, 10, 30, 60, 90, 120, 150, 180, 210, 240; any other index 5.
int DurationIndexToSeconds(int index);
// What the cells show for a stored value.
CString EventOutDurationText(std::uint32_t stored);       // "%d" of the signed 32-bit value
CString EventOutContinueValueText(std::uint32_t stored);  // "" for 0, else "%d s"
CString EventOutRelayControlText(std::uint32_t stored);   // 3 and above: "Off"
CString EventOutRelayFollowerText(std::uint32_t stored);  // above 4: empty

class CSetupEventOutPage : public CSetupPage {
public:
    CSetupEventOutPage(EventOutKind kind, UINT nTemplate);
    ~CSetupEventOutPage() override;

    EventOutKind Kind() const { return m_kind; }
    bool IsEmail() const {
        return m_kind == EventOutKind::EmailK7000 || m_kind == EventOutKind::EmailP7000 ||
               m_kind == EventOutKind::EmailP6000;
    }
    const EventOutLayout& Layout() const { return m_layout; }
    // The row of a form, or -1; the controls of a row (null where the row has none).
    int RowOf(EventOutForm form) const;
    CSkinTextButton* YesButton(int nRow) const;
    CSkinTextButton* NoButton(int nRow) const;
    CSetupCell* ValueCell(int nRow) const;
    CSkinLabel* Label(int nRow) const;
    CSkinTextButton* AttachImageButton() const { return m_btnAttach.get(); }

    void OnListPopupResult(int nItemType, int nIndex) override;
    void OnSliderPopupResult(int nItemType, int a, int b, int c) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct Controls {
        std::unique_ptr<CSkinLabel> label;
        std::unique_ptr<CSkinTextButton> yes, no;
        std::unique_ptr<CSetupCell> cell;
        std::unique_ptr<CSkinLabel> unit;
    };
    void ShowRowValue(int nRow);
    void OnYes(int nRow);
    void OnNo(int nRow);
    void OnCell(int nRow);
    std::unique_ptr<CSkinTextButton> m_btnAttach;

    EventOutKind m_kind;
    EventOutLayout m_layout;
    std::vector<Controls> m_ctl;
    CBitmap m_bmpRowBand;
};

class CSetupAlarmOutPage_K7000 : public CSetupEventOutPage {
public:
    CSetupAlarmOutPage_K7000() : CSetupEventOutPage(EventOutKind::AlarmK7000, IDD_SETUP_ALARM_OUT_K7000) {}
};
class CSetupAlarmOutPage_P7000 : public CSetupEventOutPage {
public:
    CSetupAlarmOutPage_P7000() : CSetupEventOutPage(EventOutKind::AlarmP7000, IDD_SETUP_ALARM_OUT_P7000) {}
};
class CSetupAlarmOutPage_P6000 : public CSetupEventOutPage {
public:
    CSetupAlarmOutPage_P6000() : CSetupEventOutPage(EventOutKind::AlarmP6000, IDD_SETUP_ALARM_OUT_P6000) {}
};
class CSetupAlarmOutPage_VX3020N : public CSetupEventOutPage {
public:
    CSetupAlarmOutPage_VX3020N()
        : CSetupEventOutPage(EventOutKind::AlarmVX3020N, IDD_SETUP_ALARM_OUT_VX3020N) {}
};
class CSetupBeepOutPage_K7000 : public CSetupEventOutPage {
public:
    CSetupBeepOutPage_K7000() : CSetupEventOutPage(EventOutKind::BeepK7000, IDD_SETUP_BEEP_OUT_K7000) {}
};
class CSetupBeepOutPage_P7000 : public CSetupEventOutPage {
public:
    CSetupBeepOutPage_P7000() : CSetupEventOutPage(EventOutKind::BeepP7000, IDD_SETUP_BEEP_OUT_P7000) {}
};
class CSetupBeepOutPage_P6000 : public CSetupEventOutPage {
public:
    CSetupBeepOutPage_P6000() : CSetupEventOutPage(EventOutKind::BeepP6000, IDD_SETUP_BEEP_OUT_P6000) {}
};
class CSetupEmailOutPage_K7000 : public CSetupEventOutPage {
public:
    CSetupEmailOutPage_K7000() : CSetupEventOutPage(EventOutKind::EmailK7000, IDD_SETUP_EMAIL_OUT_K7000) {}
};
class CSetupEmailOutPage_P7000 : public CSetupEventOutPage {
public:
    CSetupEmailOutPage_P7000() : CSetupEventOutPage(EventOutKind::EmailP7000, IDD_SETUP_EMAIL_OUT_P7000) {}
};
class CSetupEmailOutPage_P6000 : public CSetupEventOutPage {
public:
    CSetupEmailOutPage_P6000() : CSetupEventOutPage(EventOutKind::EmailP6000, IDD_SETUP_EMAIL_OUT_P6000) {}
};
