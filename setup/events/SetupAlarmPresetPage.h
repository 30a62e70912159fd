// Record > Alarm's "Preset": per alarm input four actions, each a PTZ camera, a kind (Preset, Tour, and
// on family 3's Primary/Secondary layout Off) and a number 1-999. A camera serves one action of an
// input at most. A typed number is stored when its edit is left, when another input is shown and when
// the page is left.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "records/DvrDB.h"
#include "setup/SetupPage.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_ALARM_PRESET_K7000 = 1120;
inline constexpr UINT IDD_SETUP_ALARM_PRESET_P6000 = 1121;
inline constexpr UINT IDC_PRESET_INPUT = 550;   // + input
inline constexpr UINT IDC_PRESET_CAMERA = 790;  // + slot; list item slot
inline constexpr UINT IDC_PRESET_KIND = 794;    // + slot; list item 4 + slot
inline constexpr UINT IDC_PRESET_NUMBER = 530;  // + slot
inline constexpr UINT IDC_PRESET_ROW_LABEL = 798;

struct AlarmPresetInputs {
    bool p6000 = false;
    int rowCount = 16;
    DbVersion version;
    bool connected = false;
    BYTE subVariant = 0, extFlag = 0, hello14 = 0;
    bool sensorLink =
        false;  // the connection's sensor-link flag (family 3, byte 16 bit value 4, no sub-variant)
};
struct AlarmPresetLayout {
    struct Input {
        int input;
        CRect rect;
        bool sensorCaption;  // "Sensor%02d" instead of "CH%02d"
    };
    std::vector<Input> inputs;  // the input buttons shown
    bool wideButtons = false;   // the sensor layouts' 97-pixel buttons
    bool primarySecondary = false;
    int kinds = 2;  // Preset, Tour (and Off)
    std::array<CRect, 4> camera{}, kind{}, number{}, label{};
};
AlarmPresetLayout ComputeAlarmPresetLayout(const AlarmPresetInputs& in);

// The texts: "Off" or "Camera %d" (any stored number); the kind by the page's family; the number
// an edit stores for its text (1 for anything outside 1-999).
CString AlarmPresetCameraText(std::uint32_t camera);
CString AlarmPresetKindText(std::uint32_t kind, bool p6000);
int AlarmPresetNumberOf(const CString& text);
// Whether slot `slot` of input `input` may take camera `camera`: Off always, a camera only when no
// other slot of the input holds it.
bool AlarmPresetCameraFree(const DbRecord& db, int input, int slot, int camera);

class CSetupAlarmPresetPage : public CSetupPage {
public:
    CSetupAlarmPresetPage(bool p6000, UINT nTemplate);
    ~CSetupAlarmPresetPage() override;

    const AlarmPresetLayout& Layout() const { return m_layout; }
    int CurrentInput() const { return m_nCurInput; }
    void SelectInput(int input);
    CSkinTextButton* InputButton(int input) const;
    CSetupCell* CameraCell(int k) const { return k >= 0 && k < 4 ? m_camera[k].get() : nullptr; }
    CSetupCell* KindCell(int k) const { return k >= 0 && k < 4 ? m_kind[k].get() : nullptr; }
    CDigitEdit* NumberEdit(int k) { return k >= 0 && k < 4 ? &m_number[k] : nullptr; }
    CSkinLabel* RowLabel(int k) const { return k >= 0 && k < 4 ? m_label[k].get() : nullptr; }
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }

    void BeforeLeave() override;
    void OnListPopupResult(int nItemType, int nIndex) override;
    // Stores edit k's number for the input shown, when the user changed its text.
    void CommitNumber(int k);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowSlot(int k, bool number);
    bool m_bP6000;
    int m_nCurInput = 0;
    AlarmPresetLayout m_layout;
    std::array<std::unique_ptr<CSkinTextButton>, 16> m_input;
    std::array<std::unique_ptr<CSetupCell>, 4> m_camera, m_kind;
    std::array<CDigitEdit, 4> m_number;
    std::array<CString, 4> m_shownNumber;
    std::array<std::unique_ptr<CSkinLabel>, 4> m_label;
    std::unique_ptr<CSkinTextButton> m_btnPrev;
    bool m_bLoading = false;
};

class CSetupAlarmPresetPage_K7000 : public CSetupAlarmPresetPage {
public:
    CSetupAlarmPresetPage_K7000() : CSetupAlarmPresetPage(false, IDD_SETUP_ALARM_PRESET_K7000) {}
};
class CSetupAlarmPresetPage_P6000 : public CSetupAlarmPresetPage {
public:
    CSetupAlarmPresetPage_P6000() : CSetupAlarmPresetPage(true, IDD_SETUP_ALARM_PRESET_P6000) {}
};
