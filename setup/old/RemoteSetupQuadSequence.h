// The Display page's Quad Display Sequence dialog: the dwell of each quad page.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"

inline constexpr UINT IDD_OLD_QUAD_SEQUENCE = 20399;
inline constexpr UINT IDC_OLD_QUAD_DWELL_FIRST = 20470;  // 20470-20473, quad page 1-4

class CRemoteSetupQuadSequence : public COldSetupDialog {
public:
    CRemoteSetupQuadSequence(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CComboBox m_cbDwell[4];
    CStripButton m_btnPrev;

    // Quad pages the record keeps: 4 for 16 cameras, 2 for 8, none on the short record.
    int Pages() const { return m_nModelKind == 1 ? 4 : m_nModelKind == 3 ? 2 : 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
