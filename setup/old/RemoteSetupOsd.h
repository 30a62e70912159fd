// The Display page's OSD On/Off dialog: the OSD, the status bar's display time and its blending.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"

inline constexpr UINT IDD_OLD_OSD = 21722;
inline constexpr UINT IDC_OLD_OSD_ONOFF = 20470;
inline constexpr UINT IDC_OLD_OSD_STATUS_BAR = 20471;
inline constexpr UINT IDC_OLD_OSD_BLENDING = 20472;

class CRemoteSetupOsd : public COldSetupDialog {
public:
    CRemoteSetupOsd(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CComboBox m_cb[3];  // OSD, status bar, blending
    CStripButton m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
