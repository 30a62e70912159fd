// The Display page's Full Display Sequence dialog: the full-screen dwell of each camera.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"

inline constexpr UINT IDD_OLD_FULL_SEQUENCE = 20398;
inline constexpr UINT IDC_OLD_FULL_DWELL_FIRST = 20450;  // 20450-20465, camera 1-16

// "Bypass", then 5, 10, 15, 30, 45 and 60 "sec": index = stored code.
void OldFillDwellCombo(CComboBox& cb);

class CRemoteSetupFullSequence : public COldSetupDialog {
public:
    CRemoteSetupFullSequence(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CComboBox m_cbDwell[16];
    CStripButton m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
