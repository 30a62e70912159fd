// Which channels one user of the Account page may watch live, a sub-page of it; "Prev" goes back to
// the Account page on the same user. Viewers that may not change that user's rights change nothing.
#pragma once

#include "setup/display_system/SetupOnOffRowsPage.h"

inline constexpr UINT IDD_SETUP_LIVE_CHANNEL = 19973;

class CSetupLiveChannelPage : public CSetupOnOffRowsPage {
public:
    explicit CSetupLiveChannelPage(int nUser);
    int UserIndex() const { return m_nUserIndex; }
    bool MayChange() const override;

protected:
    BOOL OnInitDialog() override;
    std::uint8_t RowValue(int row) const override;
    void SetRowValue(int row, std::uint8_t v) override;
    void OnPrev() override;

private:
    int m_nUserIndex;
    int m_nLoginUserIndex = -1;
    bool m_bMayChange = false;
};
