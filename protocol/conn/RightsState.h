// The recorder's user rights as the connection keeps them: the rights table with its user ids and
// passwords, the records it was read from, per-user live and preset rights.
#pragma once

#include <array>
#include <atomic>

#include "platform/base/Types.h"
#include "records/Rights.h"

struct ConnRightsState {
    static constexpr int kRightUsers = 56, kRightsIdSize = 32;
    // m_Rights[r][u] = 1: user u has right r. Every right is granted until the recorder says otherwise.
    using RightsTable = std::array<std::array<BYTE, kRightUsers>, ::kRightRows>;
    static constexpr RightsTable AllRightsGranted() {
        RightsTable t{};
        for (auto& row : t) row.fill(1);
        return t;
    }
    RightsTable m_Rights = AllRightsGranted();
    BYTE m_RightsRecord[RightsRecord::kSize] = {};
    BYTE m_RightsRecordEx[RightsRecordEx::kSize] = {};
    char m_RightsUserID[kRightUsers][kRightsIdSize] = {};
    char m_RightsPassword[kRightUsers][kRightsIdSize] = {};  // in memory only, like m_szPassword
    // Which rights record named the logged-in user: 0 none yet, 1 RIGHT_CHANGE, 2 RIGHT_CHANGE2.
    std::atomic<int> m_nAccountSource{0};

    BYTE m_NetLive[NetLiveRecord::kUsers][NetLiveRecord::kChannels];
    BYTE m_PresetRights[RightPresetRecord::kSize] = {};
};
