// E-mail Out's attach-image page: per camera channel, whether the e-mail carries its picture. Rows
// past the recorder's channel count are neither shown nor changed; ticked rows take a value together.
#pragma once

#include <memory>

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"

inline constexpr UINT IDD_SETUP_EMAIL_CHANNEL = 19975;
inline constexpr UINT IDC_EMAILCHANNEL_ON = 550;  // + channel; Off at 570 + channel
inline constexpr UINT IDC_EMAILCHANNEL_LABEL = 790;

class CSetupEmailChannelPage : public CSetupPage {
public:
    CSetupEmailChannelPage();
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }
    CString RowCaption(int nRow) const override;  // "CH01" ...

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<CSkinTextButton> m_btnPrev;
};
