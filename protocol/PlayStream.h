// The state of a connection's remote-play stream of the newer generation: what the play controls set
// (mode, held, controlled, first frame, stream and resynchronisation states) and what the play-data
// reassembly keeps (speed codes, frames since the last grant, the play clock, the last shown frame and
// the per-channel sequences). The play controls run on the user-interface thread and the reassembly on
// the receive thread, so the values they share are atomic.
#pragma once

#include <atomic>

#include "platform/base/Types.h"
#include "protocol/PlayPacing.h"
#include "records/StreamHeaders.h"

// Play modes.
constexpr int kPlayStepBackward = 1, kPlayBackward = 2, kPlayForward = 3, kPlayPaused = 4,
              kPlayStepForward = 7;
// Stream states.
constexpr int kPlayStreaming = 0, kPlayStreamPaused = 1, kPlayResynchronising = 2;

struct PlayStreamState {
    std::atomic<int> m_nPlayMode{kPlayForward};
    std::atomic<int> m_nPlaySpeed{0};  // signed level -6 .. 6
    std::atomic<int> m_nPlaySpeedCode{0};
    std::atomic<int> m_nPrevPlaySpeedCode{0};
    std::atomic<BYTE> m_bPlayHeld{0};
    std::atomic<BYTE> m_bPlayControlled{0};
    std::atomic<BYTE> m_bPlayFirstFrame{0};
    std::atomic<int> m_nPlayStreamState{kPlayStreaming};
    std::atomic<int> m_nPlayResync{0};  // 1 forward after backward, 2 backward after forward
    std::atomic<int> m_nPlayFrames{0};  // video units since the last grant
    std::atomic<int> m_nResyncCredit{0};
    std::atomic<DWORD> m_dwPlayChannelMask{0};
    std::atomic<int> m_nPlayChannelSeq[16] = {};  // families 2 and 3
    // Receive thread only.
    DWORD m_nPlayFocusMask = 0;
    PlayClock m_PlayClock;
    FrameInfo m_LastPlayFrame{};
    BYTE m_LastPlayHeader[kDownloadFrameHeaderSize] = {};  // family 2: converted

    // A play that starts: the first frame anchors the clock and starts a sequence, the speed is taken
    // from the next unit, and nothing is counted or resynchronised.
    void ResetPlayStream() {
        m_nPlaySpeed = 0;
        m_nPlaySpeedCode = 0;
        m_nPrevPlaySpeedCode = 0;
        m_bPlayHeld = 0;
        m_bPlayControlled = 1;
        m_bPlayFirstFrame = 1;
        m_nPlayStreamState = kPlayStreaming;
        m_nPlayResync = 0;
        m_nPlayFrames = 0;
        m_nResyncCredit = 0;
        for (auto& s : m_nPlayChannelSeq) s = 0;
        m_nPlayFocusMask = 0;
        m_PlayClock = PlayClock{};
        m_LastPlayFrame = FrameInfo{};
        for (BYTE& b : m_LastPlayHeader) b = 0;
    }
};
