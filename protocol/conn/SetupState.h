// What the connection keeps for the remote setup: the configuration summary, the choice lists, the
// daylight-saving data and whether the setup window is open.
#pragma once

#include <atomic>

#include "platform/base/Types.h"
#include "protocol/conn/Channels.h"
#include "protocol/records/DbChange.h"
#include "protocol/records/Status.h"
#include "protocol/records/SysEtcInfo.h"

struct ConnSetupState {
    std::atomic<BYTE> m_bRemoteSetupOpen{0};
    std::atomic<BYTE> m_bDbRequested{0};

    BYTE m_DbChange[DbChangeRecord::kSize] = {};  // word 0 in host order
    char m_szCamTitle[kMaxChannels][32] = {};
    BYTE m_SysEtcInfo[SysEtcInfoRecord::kSize] = {};
    BYTE m_SysEtcInfoEx[SysEtcInfoExRecord::kSize] = {};
    BYTE m_nEtcIndexA[SysEtcInfoExRecord::kNames] = {}, m_nEtcIndexB[SysEtcInfoExRecord::kNames] = {};
    std::atomic<BYTE> m_bSysEtcInfoEx{0};
    BYTE m_DstInfo[DstInfoRecord::kSize] = {};
};
