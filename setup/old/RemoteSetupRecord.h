// The older generation's Record page: the basic recording settings, the four recording modes' rates,
// qualities and motion settings with the motion-area editor, and the recording priorities; A-SET opens
// the alarm dialog and S-SET the weekly schedule.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldRecordRules.h"
#include "setup/old/OldSetupPage.h"
#include "ui/FilterEdit.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinStatics.h"

inline constexpr UINT IDD_OLD_SETUP_RECORD = 20500;
inline constexpr UINT IDC_OLD_REC_DISPLAY_SET = 20503;
inline constexpr UINT IDC_OLD_REC_SET = 20504;
inline constexpr UINT IDC_OLD_REC_SYSTEM_SET = 20505;
inline constexpr UINT IDC_OLD_REC_EVENT_SET = 20506;
inline constexpr UINT IDC_OLD_REC_VIEW_FIRST = 20515;   // Basic configuration, Recording Group, Priority
inline constexpr UINT IDC_OLD_REC_AUDIO_FIRST = 20530;  // 20530-20533
inline constexpr UINT IDC_OLD_REC_REPEAT = 20540;
inline constexpr UINT IDC_OLD_REC_WATERMARK = 20541;
inline constexpr UINT IDC_OLD_REC_RESOLUTION = 20542;
inline constexpr UINT IDC_OLD_REC_RATE_FIRST = 20550;      // 20550-20565
inline constexpr UINT IDC_OLD_REC_QUALITY_FIRST = 20570;   // 20570-20585
inline constexpr UINT IDC_OLD_REC_MODE_FIRST = 20590;      // NORMAL, ALARM, MOTION, SCHEDULE
inline constexpr UINT IDC_OLD_REC_SENS_FIRST = 20600;      // 20600-20615
inline constexpr UINT IDC_OLD_REC_AREA_SET_FIRST = 20620;  // 20620-20635
inline constexpr UINT IDC_OLD_REC_CELL_FIRST = 20640;      // row r, column k: 20640 + 8r + k
inline constexpr UINT IDC_OLD_REC_A_SET = 20690;
inline constexpr UINT IDC_OLD_REC_AREA_LABEL = 20691;
inline constexpr UINT IDC_OLD_REC_CLEAR_ALL = 20692;
inline constexpr UINT IDC_OLD_REC_SELECT_ALL = 20693;
inline constexpr UINT IDC_OLD_REC_S_SET = 20694;
inline constexpr UINT IDC_OLD_REC_AREA_PREV = 20695;
inline constexpr UINT IDC_OLD_REC_PREV_CH = 20696;
inline constexpr UINT IDC_OLD_REC_NEXT_CH = 20697;
inline constexpr UINT IDC_OLD_REC_DURATION = 20700;
inline constexpr UINT IDC_OLD_REC_PRIORITY_FIRST = 20702;  // 20702-20705

enum OldRecordView { kOldRecBasic = 0, kOldRecGroup = 1, kOldRecPriority = 2 };
// Record modes as the mode blocks number them.
enum OldRecordMode { kOldModeAlarm = 0, kOldModeMotion = 1, kOldModeSchedule = 2, kOldModeNormal = 3 };
// The mode of a mode button (NORMAL, ALARM, MOTION, SCHEDULE) and back.
int OldRecordModeOfButton(int button);
int OldRecordButtonOfMode(int mode);

// Pure layout: the window height of a view, a mode row's controls, the extras under the rows.
int OldRecordViewHeight(int view);
struct OldRecordRowPlace {
    CRect rate, quality, sens, areaSet;
    bool motion = false;  // sensitivity and Area SET shown
};
OldRecordRowPlace OldRecordModeRow(int mode, int row);
struct OldRecordExtras {
    bool duration = false, aSet = false, sSet = false;
    CRect durationRect, aSetRect, sSetRect;
};
OldRecordExtras OldRecordModeExtras(int mode, bool longForm);
UINT OldRecordModeBackground(int mode, bool longForm);
CRect OldRecordAreaCellRect(int row, int column);

// A rate edit: digits and backspace only, and the page hears when it loses the focus.
class COldRateEdit : public CDigitEdit {
protected:
    void OnKillFocus(CWnd* pNew) override {
        CDigitEdit::OnKillFocus(pNew);
        NotifyParent(EN_KILLFOCUS);
    }
};

class CRemoteSetupRecord : public COldSetupPage {
public:
    CRemoteSetupRecord(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200, const DbRecord& r1280);

    CStripButton m_btnView[3];
    CComboBox m_cbAudio[4], m_cbRepeat, m_cbWatermark, m_cbResolution;
    CStripButton m_btnMode[4];  // NORMAL, ALARM, MOTION, SCHEDULE
    COldRateEdit m_edRate[16];
    CComboBox m_cbQuality[16], m_cbSens[16];
    CStripButton m_btnAreaSet[16];
    CComboBox m_cbDuration;
    CStripButton m_btnASet, m_btnSSet;
    CSkinCheckButton m_chkCell[6][8];
    CPictureStatic m_picCamera;
    CStripButton m_btnClearAll, m_btnSelectAll, m_btnPrevCh, m_btnNextCh, m_btnAreaPrev;
    CComboBox m_cbPriority[4];

    int View() const { return m_nView; }
    int RecMode() const { return m_nRecMode; }
    int AreaCamera() const { return m_nAreaCamera; }
    int Rate(int c) const { return m_nRate[c]; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool Pal() const;
    OldFrameBudget Budget() const;
    void ShowView(int view);
    void HideViews();
    void ShowMode(int mode);
    void HideModeControls();
    void ShowArea(int camera);
    void ShowAreaAllButton();
    void OnRateChange(int c, bool rewrite);
    void OnResolutionChange(int r);
    void OnBasicChange(UINT id);
    std::uint8_t ModeByte(const DbU8& longField, const DbU8& shortField, int m, int c) const;
    void SetModeByte(const DbU8& longField, const DbU8& shortField, int m, int c, int v);

    int m_nView = -1;
    int m_nRecMode = kOldModeNormal;
    int m_nAreaCamera = -1;
    int m_nRate[16] = {};
    bool m_bLoading = false;
};
