// The older generation's "Time set" dialog of a download: the from and to moments and the channels to
// take, the recorder's channel count deciding which boxes can be changed (all of them start checked).
#pragma once

#include "playback/TimeRangeDlg.h"
#include "ui/SkinCheckButton.h"

inline constexpr UINT IDD_TIME_RANGE_CH = 20370;
inline constexpr UINT IDC_TIMESET_CHANNEL_FIRST = 20350;  // 20350-20365: channels 1-16

// The channels a recorder's code offers, checked at first: code 1 sixteen, 3 eight, any other four.
WORD TimeSetChannelsOf(int channelCode);
// The box of channel c: four rows of four.
CRect TimeSetChannelBox(int channel);

class CTimeRangeChDlg : public CTimeRangeDlg {
public:
    CTimeRangeChDlg(CWnd* parent, std::int32_t from, std::int32_t to, int channelCode);
    // After IDOK: bit c for each checked box.
    WORD ChannelMask() const { return m_wChannelMask; }
    CSkinCheckButton m_chkChannel[16];
    CSkinLabel m_lblChannel[16];

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int m_nChannelCode;
    WORD m_wChannelMask = 0;
};
