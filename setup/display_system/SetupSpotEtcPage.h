// The spot output's two further options, a sub-page of the Spot Setting page: whether the spot
// sequence skips the cameras on live, and which output the spot monitor shows. "Prev" goes back.
#pragma once

#include <span>

#include "setup/SetupPage.h"

inline constexpr UINT IDD_SETUP_SPOT_ETC = 1060;
inline constexpr UINT IDC_SPOT_ETC_PREV = 482;

enum SpotEtcRow { kSpotEtcSkipLive, kSpotEtcMonitor, kSpotEtcRows };
std::span<const SetupRow> SpotEtcRows();

class CSetupSpotEtcPage : public CSetupPage {
public:
    CSetupSpotEtcPage();
    CSkinTextButton m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CBitmap m_bmpRow;
};
