// The Display page's Camera Control dialog: hue, saturation, contrast and brightness of each camera,
// stored as they are chosen, with an Initialize button per camera.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"

inline constexpr UINT IDD_OLD_HSCB = 21720;
inline constexpr UINT IDC_OLD_HSCB_FIRST = 21620;       // column q, camera c: 21620 + 20q + c
inline constexpr UINT IDC_OLD_HSCB_INIT_FIRST = 21700;  // 21700-21715

class CRemoteSetupHSCB : public COldSetupDialog {
public:
    CRemoteSetupHSCB(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CComboBox m_cb[4][16];  // (hue, saturation, contrast, brightness; camera)
    CStripButton m_btnInit[16];
    CStripButton m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Store(int q, int c, int value);
};
