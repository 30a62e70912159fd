// Families 8 and 10's Alarm Out sub-page for the four relays together: each relay's duration (mode 6)
// or its control mode (mode 8).
#pragma once

#include <array>
#include <memory>

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_RELAY_SELECT = 10102;
inline constexpr UINT IDC_RELAYSELECT_TITLE = 790;
// Relay r (1-4): its name 789 + 2r, its value cell 790 + 2r; the cell's item code is 2r + 1.
inline constexpr UINT IDC_RELAYSELECT_NAME = 789;
inline constexpr UINT IDC_RELAYSELECT_VALUE = 790;
inline constexpr int kRelaySelectDurations = 6;
inline constexpr int kRelaySelectControls = 8;

// A cell's text: the stored seconds ("%d") in mode 6, the control's name in mode 8 (empty above 2),
// nothing in another mode.
CString RelaySelectCellText(int mode, BYTE stored);

class CSetupRelaySelectPage : public CSetupPage {
public:
    explicit CSetupRelaySelectPage(int mode);
    ~CSetupRelaySelectPage() override;

    int Mode() const { return m_nMode; }
    CSetupCell* Cell(int relay) const;  // relay 1-4
    CSkinLabel* Title() const { return m_title.get(); }
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }
    void OnListPopupResult(int nItemType, int nIndex) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowRelay(int relay);
    int m_nMode;
    std::unique_ptr<CSkinLabel> m_title;
    std::array<std::unique_ptr<CSkinLabel>, 4> m_name;
    std::array<std::unique_ptr<CSetupCell>, 4> m_cell;
    std::unique_ptr<CSkinTextButton> m_btnPrev;
    CBitmap m_bmpBand;
};
