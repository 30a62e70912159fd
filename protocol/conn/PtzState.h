// The connection's PTZ windows and the channel their commands address.
#pragma once

#include <atomic>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/DeviceWindows.h"

struct ConnPtzState {
    // The windows while open; they clear their pointer through the connection when they go. Guarded by
    // m_csPtz, which the receive thread holds while it changes the pad's keys.
    mutable CCriticalSection m_csPtz;
    IPtzPad* m_pPtzWnd = nullptr;
    IPtzPresetPanel* m_pPresetPanel = nullptr;
    IDomeMenuPanel* m_pDomeMenuPanel = nullptr;
    std::atomic<int> m_nPtzChannel{0};
    std::atomic<int> m_nPtzMode{0};  // newer: 0 not answered, 1 no PTZ on the channel, 2 PTZ
    std::atomic<BYTE> m_bPresetMode{0};
    std::atomic<int> m_nPendingPreset{0};
    WORD m_wOldPtzSetting[16] = {};  // under m_csPtz
};
