// The decode thread's decisions.
#include "client/ClientDecodeSteps.h"

// The size and payload rejects return before the state is touched, so one bad item does not end
// synchronisation. A covert item does, and decoding then resumes only at a key frame.
ClientFrameStep ClientNextFrameStep(ClientStreamState& s, const ClientFrameFacts& f) {
    if (f.covert) {
        s.synced = false;
        return ClientFrameStep::Drop;
    }
    // A picture the tile buffer cannot hold, or a payload past it, is never handed to the library.
    if (f.width <= 0 || f.height <= 0 || f.width > kClientMaxWidth || f.height > kClientMaxHeight ||
        f.payloadLength <= kClientStreamHeaderSize || f.payloadLength > kClientTileBufferSize)
        return ClientFrameStep::Drop;

    if (f.seq != s.seq) {
        s.seq = f.seq;
        s.width = f.width;
        s.height = f.height;
        s.synced = false;
    } else if (f.width != s.width || f.height != s.height) {
        // Example: a key frame of stream 7 arrives in a new size and is decoded. The next item of
        // stream 7 then differs from the stored number, so synchronisation starts over with it.
        s.width = f.width;
        s.height = f.height;
        s.seq = 0xFFFFFFFFu;  // the next item counts as a new stream again
        s.synced = false;
    }
    bool fresh = false;
    if (!s.synced) {
        if (f.kind != kClientKeyFrame) {
            s.skip = true;
            return ClientFrameStep::Drop;
        }
        s.skip = false;
        s.synced = true;
        fresh = true;
    }
    // With 31 items queued, frames of kind 0 and 2 are dropped from here until a key frame, which
    // clears skip in the same call and is itself decoded.
    if (f.queued > kClientBacklogSkip) s.skip = true;
    if (f.kind == kClientKeyFrame) {
        s.skip = false;
    } else if (f.kind != 0 && f.kind != 2) {
        return ClientFrameStep::Drop;
    } else if (s.skip) {
        return ClientFrameStep::Drop;
    }
    return fresh ? ClientFrameStep::DecodeNewStream : ClientFrameStep::Decode;
}

// Both counters run over the whole call: the 17th request to call again, or the third to
// initialise, gives up on the frame.
bool RunClientDecode(const ClientDecodeCalls& calls, int* lastResult) {
    int again = 0, reinits = 0;
    for (;;) {
        if (calls.getOneFrame) *lastResult = calls.getOneFrame();
        const int r = *lastResult;
        if (r == kP6DecodePicture || r == kP6DecodePictureToo) return true;
        if (!calls.getOneFrame) return false;  // a stale "again" without a library cannot change
        if (r == kP6DecodeAgain) {
            if (++again > kClientDecodeAgainLimit) return false;
            continue;
        }
        if (r == kP6DecodeReinit) {
            if (++reinits > kClientDecodeReinitLimit || !calls.reinit || !calls.reinit()) return false;
            continue;
        }
        return false;
    }
}
