// What the connection keeps for the remote setup: the configuration summary, the choice lists, the
// daylight-saving data and whether the setup window is open.
#pragma once

#include <atomic>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Launch.h"
#include "protocol/DbImage.h"
#include "protocol/conn/Channels.h"
#include "records/DbChange.h"
#include "records/Status.h"
#include "records/SysEtcInfo.h"
#include "records/OldDvrDB.h"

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

    // ---- The configuration record's exchange (conn/Config.cpp, conn/OldSetup.cpp) ----
    // Guards the receive area, the relay blocks and the older records between the two threads.
    mutable CCriticalSection m_csDb;
    DbRecvBuffer m_DbRecvBuf;                 // DB_INFO_ACK's fragments; its length is m_nDbRecvLen
    std::atomic<BYTE> m_bDbAnswerAwaited{0};  // a DB_INFO_REQ of the remote setup is outstanding
    CProcess m_hWebSetupProcess;              // the web setup's launcher, when the opener keeps one
    static constexpr int kDbUpdatableSize = 8176;
    BYTE m_DbUpdatable[kDbUpdatableSize] = {};
    std::atomic<BYTE> m_nDbUpdatableState{0};
    BYTE m_DbUpdatableEx[kDbUpdatableSize] = {};
    std::atomic<BYTE> m_nDbUpdatableStateEx[4] = {};
    // Older generation: both records, the image size and version, and the form fixed when the image
    // was converted.
    DvrDB2200 m_DvrDB2200;
    DvrDB1280 m_DvrDB1280;
    std::atomic<int> m_nDbImageSize{0};
    std::atomic<int> m_nDBVersion{0};
    std::atomic<int> m_nOldDbForm{static_cast<int>(DbLayout::Short1280)};
    std::atomic<int> m_nOldDbSubType{0};
    std::atomic<int> m_nOldSetupPage{0};  // the page code shown now, 0 none
};
