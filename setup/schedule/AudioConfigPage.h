// Record > Global > Audio Configuration (family 3): the camera each of the four audio inputs belongs
// to; a camera belongs to one input at most.
#pragma once

#include <array>
#include <vector>

#include "setup/SetupPage.h"

inline constexpr UINT IDD_AUDIO_CONFIG = 10076;
inline constexpr UINT IDC_AUDIO_CONFIG_FIRST = 790;  // 790 + 2a caption, 791 + 2a camera
inline constexpr UINT IDC_AUDIO_CONFIG_PREV = 482;
inline constexpr int kAudioConfigInputs = 4;

// The cameras input `input` may take, ascending: those below the channel count no other input holds.
std::vector<int> AudioConfigOffered(const std::array<BYTE, kAudioConfigInputs>& cameras, int input,
                                    int channels);
// "CH n" of a camera index.
CString AudioConfigCameraText(int camera);

class CSetupAudioConfigPage : public CSetupPage {
public:
    CSetupAudioConfigPage();
    void OnListPopupResult(int nItemType, int nIndex) override;
    void OpenInputList(int input);
    CString CameraText(int input) const { return m_text[static_cast<std::size_t>(input)]; }

    std::array<CSkinLabel, kAudioConfigInputs> m_caption;
    std::array<CSetupCell, kAudioConfigInputs> m_camera;
    CSkinTextButton m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::array<BYTE, kAudioConfigInputs> Cameras() const;
    void ShowCameras();

    int m_nChannels = 16;
    int m_nOpenInput = -1;
    std::vector<int> m_offered;
    std::array<CString, kAudioConfigInputs> m_text;
};
