// The System menu's Sensor pages: per alarm input its sensor type (None, N.C, N.O) and, on families 1,
// 4, 8 and 10 with a newer record, a second setting and the way to the alarm timer and key switch
// ("ETC."). Ticked rows take a value together; rows the page does not show are never read or written.
#pragma once

#include <array>
#include <memory>

#include "records/DvrDB.h"
#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_SENSOR_K7000 = 1161;
inline constexpr UINT IDD_SETUP_SENSOR_P7000 = 1160;
inline constexpr UINT IDD_SETUP_SENSOR_P6000 = 1162;
inline constexpr UINT IDC_SENSOR_LABEL = 790;    // + row
inline constexpr UINT IDC_SENSOR_NO = 550;       // + row: "N.O", stores 2
inline constexpr UINT IDC_SENSOR_NC = 570;       // + row: "N.C", stores 1
inline constexpr UINT IDC_SENSOR_NONE = 590;     // + row: "None", stores 0
inline constexpr UINT IDC_SENSOR_TYPE = 806;     // + row: the type cell
inline constexpr UINT IDC_SENSOR_SETTING = 822;  // + row: the second setting's cell
inline constexpr UINT IDC_SENSOR_ETC = 482;
// List items: the type of row r is item r, its second setting item 16 + r.
inline constexpr int kSensorSettingItem = 16;

enum class SensorPageKind : BYTE { K7000, P7000, P6000 };

struct SensorPageLayout {
    int rows = 16;       // alarm-input rows shown; Select all and a ticked-row change stop there
    bool checks = true;  // row checkboxes and Select all / Unselect all
    bool labels = true;
    bool cells = false;  // value cells and "ETC." instead of the choice buttons
    int xNone = 115, xNc = 210, xNo = 305;
};
// `rowCount` is the recorder's channel count (16 without one). Family 3: four inputs on the sub-variant
// or with the extension flag, else one row of buttons alone.
SensorPageLayout ComputeSensorPageLayout(SensorPageKind kind, DbVersion version, int rowCount,
                                         BYTE subVariant, BYTE extFlag);
// A value outside the three names shows nothing.
CString SensorTypeText(std::uint32_t v);
CString SensorSettingText(std::uint32_t v);

class CSetupSensorPage : public CSetupPage {
public:
    CSetupSensorPage(SensorPageKind kind, UINT nTemplate);
    ~CSetupSensorPage() override;

    SensorPageKind Kind() const { return m_kind; }
    const SensorPageLayout& Layout() const { return m_layout; }
    // Row r's controls; null where the layout has none. Button k: 0 None, 1 N.C, 2 N.O.
    CSkinTextButton* Choice(int r, int k) const;
    CSetupCell* TypeCell(int r) const;
    CSetupCell* SettingCell(int r) const;
    CSkinLabel* Label(int r) const;
    CSkinTextButton* EtcButton() const { return m_btnEtc.get(); }

    void OnListPopupResult(int nItemType, int nIndex) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct Row {
        std::unique_ptr<CSkinLabel> label;
        std::array<std::unique_ptr<CSkinTextButton>, 3> choice;
        std::unique_ptr<CSetupCell> type, setting;
    };
    void ShowSensorRow(int r);
    void ApplySensor(int r, bool setting, BYTE value);
    void OpenCell(int r, bool setting);

    SensorPageKind m_kind;
    SensorPageLayout m_layout;
    std::array<Row, 16> m_row;
    std::unique_ptr<CSkinTextButton> m_btnEtc;
};

class CSetupSensorPage_K7000 : public CSetupSensorPage {
public:
    CSetupSensorPage_K7000() : CSetupSensorPage(SensorPageKind::K7000, IDD_SETUP_SENSOR_K7000) {}
};
class CSetupSensorPage_P7000 : public CSetupSensorPage {
public:
    CSetupSensorPage_P7000() : CSetupSensorPage(SensorPageKind::P7000, IDD_SETUP_SENSOR_P7000) {}
};
class CSetupSensorPage_P6000 : public CSetupSensorPage {
public:
    CSetupSensorPage_P6000() : CSetupSensorPage(SensorPageKind::P6000, IDD_SETUP_SENSOR_P6000) {}
};
