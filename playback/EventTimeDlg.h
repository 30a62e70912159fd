// The remote panel's event time page (model type 3, firmware above 1.4): a start and an end date and
// time and the kinds to ask for; Next asks the recorder for the events of that range and kinds, whose
// answer the event list of the open menu shows.
#pragma once

#include "playback/DateRangePage.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_EVENT_TIME = 19976;
inline constexpr UINT IDC_EVENT_TIME_TYPE = 804;
inline constexpr UINT IDC_EVENT_TIME_KIND_CAPTION = 805;  // 805-807: Alarm, Motion, Audio
inline constexpr UINT IDC_EVENT_TIME_KIND = 490;          // 490-492

// The kind mask after a box changes: bit 0 Alarm, 1 Motion, 2 Audio.
BYTE EventTimeKindMask(BYTE mask, int box, bool checked);

class CEventTimeDlg : public CDateRangePage {
public:
    explicit CEventTimeDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);
    void OnNext();
    BYTE KindMask() const { return m_nKindMask; }
    CSkinCheckButton& KindBox(int k) { return m_chkKind[k]; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnAction() override { OnNext(); }

private:
    CSkinLabel m_lblType, m_lblKind[3];
    CSkinCheckButton m_chkKind[3];
    BYTE m_nKindMask = 7;
};
