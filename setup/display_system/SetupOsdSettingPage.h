// The Display menu's OSD Setting page, one class per page family over one table of items: status and
// playback bars, event and camera-name display, PTZ display, time-out and mode, menu and password-entry
// times, PTZ and audio channel marks, HDD information, camera information and blending. Which items a
// page shows, where, and under which ids follows the family and the record's version.
#pragma once

#include <array>
#include <vector>

#include "records/DvrDB.h"
#include "records/ModelFamily.h"
#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"

enum OsdItem : int {
    kOsdStatusBar,
    kOsdEventDisplay,
    kOsdCameraName,
    kOsdBlending,
    kOsdPtzDisplay,
    kOsdMenu,
    kOsdPasswordEntry,
    kOsdPtzTimeout,
    kOsdPtzMode,
    kOsdHdd,
    kOsdPlaybackBar,
    kOsdPtzChannel,
    kOsdAudioChannel,
    kOsdCameraInfo,
    kOsdItemCount
};

inline constexpr UINT IDC_OSD_LABEL = 790;  // 790 .. 813
inline constexpr UINT IDC_OSD_CHECK = 490;  // 490 + on/off row
inline constexpr UINT IDC_OSD_ON = 550;
inline constexpr UINT IDC_OSD_OFF = 570;
inline constexpr int kOsdLabels = 24;

struct OsdPageLayout {
    struct Item {
        bool shown = false;
        bool onOff = false;
        UINT captionId = 0, valueId = 0;
        int row = -1;  // on/off items: buttons 550 + row / 570 + row, check box 490 + row
        CRect caption, value, on, off, check;
        int pickerItem = 0, width = 0;
    };
    std::array<Item, kOsdItemCount> items;
    int onOffRows = 0;       // 4 or 2
    bool rowChecks = false;  // check boxes and Select all / Unselect all
    UINT background = 0;
    int strips = 0;  // row strips over the background
};
OsdPageLayout ComputeOsdPageLayout(int family, DbVersion version);
// An item's choices in stored order (empty for on/off items) and its caption.
std::vector<CString> OsdChoiceTexts(int item, int family);
CString OsdCaption(int item, int family);
// The record byte of an item.
const DbU8& OsdField(int item);

class CSetupOsdSettingPage : public CSetupPage {
public:
    explicit CSetupOsdSettingPage(UINT nTemplate);
    void OnListPopupResult(int nItem, int nIndex) override;
    const OsdPageLayout& Layout() const { return m_layout; }
    CSetupCell* ValueCell(int item);
    void OnItemOn(int row) { SetRow(row, true); }
    void OnItemOff(int row) { SetRow(row, false); }

    std::array<CSkinLabel, kOsdLabels> m_caption;
    std::array<CSetupCell, kOsdLabels> m_value;
    std::array<CSkinCheckButton, 4> m_check;
    std::array<CSkinTextButton, 4> m_btnOn, m_btnOff;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowItem(int item);
    void OpenItem(int item);
    void SetRow(int row, bool on);
    int ItemOfRow(int row) const;
    int m_nFamily = MF_K7000;
    OsdPageLayout m_layout;
    std::array<std::vector<CString>, kOsdItemCount> m_texts;
    CBitmap m_bmpStrip;
};

class CSetupOsdSettingPage_K7000 : public CSetupOsdSettingPage {
public:
    CSetupOsdSettingPage_K7000() : CSetupOsdSettingPage(1100) {}
};
class CSetupOsdSettingPage_P7000 : public CSetupOsdSettingPage {
public:
    CSetupOsdSettingPage_P7000() : CSetupOsdSettingPage(1101) {}
};
class CSetupOsdSettingPage_P6000 : public CSetupOsdSettingPage {
public:
    CSetupOsdSettingPage_P6000() : CSetupOsdSettingPage(1101) {}
};
class CSetupOsdSettingPage_VX3020N : public CSetupOsdSettingPage {
public:
    CSetupOsdSettingPage_VX3020N() : CSetupOsdSettingPage(10091) {}
};
