// Record > Schedule > Set: the week's 7 x 24 hours of the record's schedule table on the schedule grid.
// The variants differ in the grid's mode, the values it holds and their buttons; this is their page.
#pragma once

#include <array>

#include "setup/SetupPage.h"
#include "ui/ScheduleGrid.h"

inline constexpr UINT IDD_SCHEDULE_TABLE = 1135;
inline constexpr UINT IDD_SCHEDULE_TABLE_P6000 = 1137;
inline constexpr UINT IDC_SCHEDULE_TABLE_GRID = 437;
inline constexpr UINT IDC_SCHEDULE_TABLE_BUTTON_FIRST = 480;  // 480-483
inline constexpr UINT IDC_SCHEDULE_TABLE_DAY_FIRST = 790;     // 790-796

enum class ScheduleTableVariant : BYTE { K7000, P7000, P6000 };

// What a variant's grid and buttons do.
enum class ScheduleTableAction : BYTE { None, SelectAll, UnselectAll, Prev, Brush };
struct ScheduleTableButton {
    bool shown = false;
    ScheduleTableAction action = ScheduleTableAction::None;
    int brush = 0;
};
struct ScheduleTableSetup {
    int mode = 0;  // the grid's mode: 1 paints brushes, else on/off
    bool readOnly = false;
    int limit = 1;  // stored values above it are lowered to it on opening
    bool brushes = false;
    UINT prevCaption = 0;
    std::array<ScheduleTableButton, 4> buttons{};
};
// hello14: the login answer's byte 14 (family 3's brush set when 3 or 4).
ScheduleTableSetup ComputeScheduleTableSetup(ScheduleTableVariant v, bool profiles, BYTE hello14);
// A button's caption (Alarm+Motion and Motion+Continue joined with "+").
CString ScheduleTableCaption(ScheduleTableVariant v, const ScheduleTableSetup& s, int button, BYTE hello14);

class CSetupScheduleTablePage : public CSetupPage {
public:
    CSetupScheduleTablePage(UINT nTemplate, ScheduleTableVariant v);
    const ScheduleTableSetup& Setup() const { return m_setup; }
    int Brush() const { return m_grid.m_nPaintValue; }

    CScheduleGrid m_grid;
    std::array<CSkinTextButton, 4> m_button;
    std::array<CSkinLabel, 7> m_day;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    BYTE* Table();
    void PaintValues();
    void PickBrush(int button);

    ScheduleTableVariant m_variant;
    ScheduleTableSetup m_setup;
    BYTE m_nHello14 = 0;
};

// The variants by family: 3; 2; 1, 4, 8 and 10.
class CSetupScheduleTablePage_P6000 : public CSetupScheduleTablePage {
public:
    CSetupScheduleTablePage_P6000()
        : CSetupScheduleTablePage(IDD_SCHEDULE_TABLE_P6000, ScheduleTableVariant::P6000) {}
};
class CSetupScheduleTablePage_P7000 : public CSetupScheduleTablePage {
public:
    CSetupScheduleTablePage_P7000()
        : CSetupScheduleTablePage(IDD_SCHEDULE_TABLE, ScheduleTableVariant::P7000) {}
};
class CSetupScheduleTablePage_K7000 : public CSetupScheduleTablePage {
public:
    CSetupScheduleTablePage_K7000()
        : CSetupScheduleTablePage(IDD_SCHEDULE_TABLE, ScheduleTableVariant::K7000) {}
};
