// The decode thread's decisions on sequences of frames, and the library's result codes on a fake.
#include <gtest/gtest.h>

#include <vector>

#include "client/ClientDecodeSteps.h"

namespace {

// Builds the facts of one ordinary frame, so each test names just what it varies. The defaults
// stay inside the limits tested below: a 5000-byte payload, and a queue of 1 where 31 already
// causes a skip.
ClientFrameFacts ClientDecodeFrame(int kind, DWORD seq, int w = 704, int h = 480, int queued = 1) {
    ClientFrameFacts f;
    f.kind = kind;
    f.seq = seq;
    f.width = w;
    f.height = h;
    f.payloadLength = 5000;
    f.queued = queued;
    return f;
}

}  // namespace

TEST(ClientDecodeSteps, ANewStreamWaitsForAKeyFrame) {
    using S = ClientFrameStep;
    // One state runs through the whole table, so each row depends on the rows before it and their
    // order matters. After the backlog skip, the key frame gives Decode, not DecodeNewStream,
    // because sequence 7 and 704x480 are unchanged.
    ClientStreamState s;
    const struct {
        ClientFrameFacts f;
        S step;
    } steps[] = {
        {ClientDecodeFrame(0, 7), S::Drop},  // a new stream starting on a P frame
        {ClientDecodeFrame(2, 7), S::Drop},
        {ClientDecodeFrame(1, 7), S::DecodeNewStream},  // its key frame
        {ClientDecodeFrame(0, 7), S::Decode},
        {ClientDecodeFrame(3, 7), S::Drop},  // kind 3 is never decoded
        {ClientDecodeFrame(2, 7), S::Decode},
        {ClientDecodeFrame(0, 7, 704, 480, 31), S::Drop},  // a backlog over 30 skips
        {ClientDecodeFrame(0, 7), S::Drop},                // until the next key frame
        {ClientDecodeFrame(1, 7), S::Decode},
        {ClientDecodeFrame(1, 7, 352, 240), S::DecodeNewStream},  // a size change on a key frame
        {ClientDecodeFrame(0, 7, 352, 240), S::Drop},             // then the same stream waits again
        {ClientDecodeFrame(1, 7, 352, 240), S::DecodeNewStream},
        {ClientDecodeFrame(0, 8, 352, 240), S::Drop},  // a new sequence number
        {ClientDecodeFrame(1, 8, 352, 240), S::DecodeNewStream},
    };
    int i = 0;
    for (const auto& st : steps) EXPECT_EQ(ClientNextFrameStep(s, st.f), st.step) << "frame " << i++;
}

TEST(ClientDecodeSteps, CovertChannelsAndImpossibleSizesAreDropped) {
    ClientStreamState s;
    // A key frame of valid size would otherwise be decoded, so the drop can only come from the
    // covert flag.
    ClientFrameFacts f = ClientDecodeFrame(1, 1);
    f.covert = true;
    EXPECT_EQ(ClientNextFrameStep(s, f), ClientFrameStep::Drop);
    // Sizes one past 720x576 in either direction, a zero width and a far larger picture. The first
    // element spells out std::pair so that the others can be plain braces.
    for (auto [w, h] : {std::pair{720, 577}, {721, 576}, {0, 480}, {1920, 1080}})
        EXPECT_EQ(ClientNextFrameStep(s, ClientDecodeFrame(1, 1, w, h)), ClientFrameStep::Drop)
            << w << "x" << h;
    f = ClientDecodeFrame(1, 1, 720, 576);
    f.payloadLength = kClientTileBufferSize + 1;
    EXPECT_EQ(ClientNextFrameStep(s, f), ClientFrameStep::Drop);
    f.payloadLength = 40;
    EXPECT_EQ(ClientNextFrameStep(s, f), ClientFrameStep::Drop);
    // The exact maximum size passes, and as a new stream: none of the drops above marked the
    // stream as started.
    EXPECT_EQ(ClientNextFrameStep(s, ClientDecodeFrame(1, 1, 720, 576)), ClientFrameStep::DecodeNewStream);
}

TEST(ClientDecodeSteps, ResultCodesOfTheLibrary) {
    struct Case {
        std::vector<int> results;
        bool picture;
        int calls, reinits;
    };
    // Results 0 and 5 give a picture, 1 calls again and -5 reinitialises before retrying. At the
    // reinit cap the last -5 gets no further reinit, hence one call more than reinits.
    const Case cases[] = {
        {{0}, true, 1, 0},
        {{5}, true, 1, 0},
        {{1, 1, 0}, true, 3, 0},
        {{-5, 0}, true, 2, 1},
        {{2}, false, 1, 0},
        {{3}, false, 1, 0},
        {{4}, false, 1, 0},
        {{-1}, false, 1, 0},
        {std::vector<int>(100, 1), false, kClientDecodeAgainLimit + 1, 0},  // capped
        {std::vector<int>(100, -5), false, kClientDecodeReinitLimit + 1, kClientDecodeReinitLimit},
    };
    for (const auto& c : cases) {
        std::size_t next = 0;
        int reinits = 0, last = 0;
        ClientDecodeCalls calls;
        // next is both the script position and the call count. The 100-entry scripts must stay
        // longer than the caps, or this would index past the end.
        calls.getOneFrame = [&] { return c.results[next++]; };
        calls.reinit = [&] { return ++reinits, true; };
        EXPECT_EQ(RunClientDecode(calls, &last), c.picture) << c.results[0];
        EXPECT_EQ(static_cast<int>(next), c.calls) << c.results[0];
        EXPECT_EQ(reinits, c.reinits) << c.results[0];
    }
    // Init failing again ends the frame; without a library the last result stands.
    ClientDecodeCalls failing;
    failing.getOneFrame = [] { return -5; };
    failing.reinit = [] { return false; };
    // Starts at 0, a picture code, so the false below has to come from the failed reinit.
    int last = 0;
    EXPECT_FALSE(RunClientDecode(failing, &last));
    last = 0;
    EXPECT_TRUE(RunClientDecode(ClientDecodeCalls{}, &last));
    last = 2;
    EXPECT_FALSE(RunClientDecode(ClientDecodeCalls{}, &last));
}

TEST(ClientDecodeSteps, CaptionWidths) {
    // Checked at compile time, so ClientCaptionWidth must stay constexpr. These widths grow by
    // 45/44, as in 704 * 45 / 44 = 720, while 720 and 640 are kept.
    static_assert(ClientCaptionWidth(352) == 360 && ClientCaptionWidth(704) == 720 &&
                  ClientCaptionWidth(176) == 180);
    static_assert(ClientCaptionWidth(720) == 720 && ClientCaptionWidth(640) == 640);
}
