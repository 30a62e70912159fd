// The file player's check of a downloaded recording's marks, one frame at a time: H.264 frames through
// the watermark-checking parser (one parser and one WatermarkState per channel, opened at the channel's
// first key frame and opened again at a key frame of another picture size), frames of the other kind by
// their 16-bit sum. Runs on the player's reading thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "client/h264/WatermarkState.h"
#include "client/h264/WmDecoder.h"
#include "platform/base/Types.h"

// The tile marks: -1 no check, 0 not checked, 1 verified, 2 tampered; kKeep leaves the tile's mark.
inline constexpr int kClientMarkNoCheck = -1, kClientMarkNotChecked = 0, kClientMarkVerified = 1,
                     kClientMarkTampered = 2, kClientMarkKeep = -100;
// The frame header's mark kinds (byte 51 of its .vih entry).
inline constexpr BYTE kClientMarkKindH264 = 2, kClientMarkKindSum = 3;

struct ClientMarkFrame {
    int channel = 0;
    bool key = false;
    int width = 0, height = 0;
    BYTE kind = 0;
    WORD storedSum = 0;           // kind 3: the u16 at 92
    const BYTE* video = nullptr;  // the video data behind the 40-byte frame header
    std::size_t videoLength = 0;
};

class CClientWatermarkCheck {
public:
    explicit CClientWatermarkCheck(DWORD keyWord = kDefaultWatermarkKey);
    ~CClientWatermarkCheck();
    CClientWatermarkCheck(const CClientWatermarkCheck&) = delete;
    CClientWatermarkCheck& operator=(const CClientWatermarkCheck&) = delete;

    // The tile mark of one frame with video, checked (Watermark on, normal speed).
    int Check(const ClientMarkFrame& f);
    // Closes every parser that was opened; the next frames start from their key frames again.
    void CloseAll();
    // Parsers open now (any thread; tests).
    int OpenCount() const { return m_nOpen.load(); }

private:
    struct Channel {
        // 0 none, -1 waiting for a key frame before the first open, 1 open asked, -2 waiting for a key
        // frame before a re-open, 2 re-open asked, 3 open.
        int state = 0;
        WmDecoder* handle = nullptr;
        int width = 0, height = 0;
        WatermarkState wm{};
    };
    int CheckH264(Channel& c, const ClientMarkFrame& f);

    WmParserConfig m_config;
    std::atomic<int> m_nOpen{0};
    std::array<Channel, 16> m_ch{};
};
