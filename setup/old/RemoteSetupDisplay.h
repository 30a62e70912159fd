// The older generation's Display page: camera titles and covert flags, and the SET buttons of the Full and
// Quad Display Sequence, Camera Control and OSD On/Off dialogs.
#pragma once

#include "platform/ui/Edit.h"
#include "setup/old/OldSetupPage.h"
#include "ui/SkinCheckButton.h"

inline constexpr UINT IDD_OLD_SETUP_DISPLAY = 20397;
inline constexpr UINT IDC_OLD_DISPLAY_SET = 20400;
inline constexpr UINT IDC_OLD_DISPLAY_RECORDING_SET = 20401;
inline constexpr UINT IDC_OLD_DISPLAY_SYSTEM_SET = 20402;
inline constexpr UINT IDC_OLD_DISPLAY_EVENT_SET = 20403;
inline constexpr UINT IDC_OLD_DISPLAY_FULL_SET = 20404;
inline constexpr UINT IDC_OLD_DISPLAY_QUAD_SET = 20405;
inline constexpr UINT IDC_OLD_DISPLAY_HSCB_SET = 20406;
inline constexpr UINT IDC_OLD_DISPLAY_OSD_SET = 20407;
inline constexpr UINT IDC_OLD_DISPLAY_TITLE_FIRST = 20410;   // 20410-20425, camera 1-16
inline constexpr UINT IDC_OLD_DISPLAY_COVERT_FIRST = 20430;  // 20430-20445

// What depends on the record's version: the background and the places of the Camera Control and OSD SETs.
struct OldDisplayLayout {
    UINT background = 0;
    CRect hscbSet, osdSet;
    bool osdShown = false;
};
OldDisplayLayout ComputeOldDisplayLayout(int nDBVersion);

class CRemoteSetupDisplay : public COldSetupPage {
public:
    CRemoteSetupDisplay(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200, const DbRecord& r1280);

    CEdit m_edTitle[16];
    CSkinCheckButton m_chkCovert[16];
    CStripButton m_btnSet[4];  // 20404-20407

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void SaveEdits() override;

private:
    void OnSetButton(UINT id);
    CString m_strShown[16];
};
