// The recorder's latest event and recording status, as its pushes leave them.
#pragma once

#include <atomic>

#include "platform/base/Types.h"

struct ConnLogState {
    std::atomic<BYTE> m_bRecording{0};
    std::atomic<int> m_nLastEventKind{-1};
    std::atomic<DWORD> m_nLastEventMask{0};
};
