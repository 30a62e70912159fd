// The decisions of a channel's decode thread, apart from its thread and window: which queued frame is
// decoded (a new stream or a size change waits for a key frame, a backlog over 30 skips to the next
// one, covert channels and impossible sizes are dropped), how the decoder library's result codes are
// followed, and the caption width.
#pragma once

#include <functional>

#include "platform/base/Types.h"

inline constexpr int kClientMaxWidth = 720, kClientMaxHeight = 576;
inline constexpr DWORD kClientTileBufferSize = 720u * 576u * 3u;  // 1,244,160
inline constexpr DWORD kClientStreamHeaderSize = 40;
inline constexpr int kClientBacklogSkip = 30;
// Frame kinds of the client's FrameInfo.
inline constexpr int kClientKeyFrame = 1;

// What the thread remembers of the stream between frames.
struct ClientStreamState {
    DWORD seq = 0;
    int width = 352, height = 240;
    bool synced = false;
    bool skip = true;  // frames of kind 0 and 2 wait for a key frame
};

// What the thread reads of one queued item.
struct ClientFrameFacts {
    int kind = 0;
    DWORD seq = 0;
    int width = 0, height = 0;
    DWORD payloadLength = 0;  // the 40-byte stream header and the H.264 data
    bool covert = false;      // a covert channel the account may not see
    int queued = 0;           // items in the queue when this one was taken
};

enum class ClientFrameStep {
    Drop,             // freed without decoding
    DecodeNewStream,  // the first key frame of a stream: the tile is prepared, then decoded
    Decode,
};
ClientFrameStep ClientNextFrameStep(ClientStreamState& state, const ClientFrameFacts& f);

// The decoder library's results: 0 and 5 a picture, 1 call again, -5 initialise again and call again,
// others no picture.
enum : int { kP6DecodePicture = 0, kP6DecodePictureToo = 5, kP6DecodeAgain = 1, kP6DecodeReinit = -5 };
// At most this many calls again and initialisations again for one frame: a library that keeps asking
// must not hold the thread.
inline constexpr int kClientDecodeAgainLimit = 16, kClientDecodeReinitLimit = 2;

struct ClientDecodeCalls {
    std::function<int()> getOneFrame;  // null: no library, the last result stands
    std::function<bool()> reinit;      // Uninit then Init; false when Init failed
};
// True when a picture was written. `lastResult` is the thread's last library result (0 at start).
bool RunClientDecode(const ClientDecodeCalls& calls, int* lastResult);

// 352, 704 and 176 are shown as 360, 720 and 180.
constexpr int ClientCaptionWidth(int width) {
    return width == 352 ? 360 : width == 704 ? 720 : width == 176 ? 180 : width;
}
