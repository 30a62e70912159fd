// Camera titles, one edit per row. Only an edit writes its title: opening leaves every title's bytes
// as the recorder sent them.
#pragma once

#include <array>

#include "setup/SetupPage.h"
#include "setup/display_system/SetupChannelRows.h"

inline constexpr UINT IDD_SETUP_CAMERA_NAME = 157;
inline constexpr UINT IDC_SETUP_CAMERA_TITLE = 530;
inline constexpr int kSetupCameraTitleChars = 30;

inline constexpr SetupRowControl kCameraNameEdit = {IDC_SETUP_CAMERA_TITLE, 87, 6, 278, 17};
inline constexpr SetupRowControl kCameraNameLabel = {IDC_SETUP_CHANNEL_LABEL, 9, 9, 50, 14};

class CSetupCameraNamePage : public CSetupPage {
public:
    CSetupCameraNamePage();
    void OnTitleChange(int row);
    int Channels() const { return m_nChannels; }

    std::array<CHostNameEdit, 16> m_edTitle;
    std::array<CSkinLabel, 16> m_label;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_nChannels = 16;
    bool m_bLoading = false;
};
