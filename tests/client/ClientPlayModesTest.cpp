// The file player's modes and speeds: button presses in sequence, the speed on screen, the pacing
// waits, fast play's key-frame stride, the split from the highest channel, sizes and the checksum.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "client/ClientPlayModes.h"
#include "protocol/LiveSplit.h"

// Pins the play rules as free functions over plain values, with no window or player.
// SetClientPlayMode changes a ClientPlayState in place and returns its effect on the buttons and
// the audio, so what a press does depends on the state the presses before it left. The speed
// indicator reads such a state, while the pacing, stride, split, size and checksum functions work
// from their arguments alone.
TEST(ClientPlayModes, RepeatedPressesCycleTheSpeeds) {
    ClientPlayState s;
    s.speed = 0;
    std::vector<int> forward;
    for (int i = 0; i < 7; ++i) {
        SetClientPlayMode(s, kClientPlayForward);
        forward.push_back(s.speed);
    }
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 5, 6, 1})) << "6 pressed again is normal speed";
    // The same state carries over at speed 1, so the first reverse press gives -2; there is no -1
    // step, which makes this cycle five long and the sixth press the wrap.
    std::vector<int> reverse;
    for (int i = 0; i < 6; ++i) {
        SetClientPlayMode(s, kClientPlayReverse);
        reverse.push_back(s.speed);
    }
    EXPECT_EQ(reverse, (std::vector<int>{-2, -3, -4, -5, -6, -2})) << "-6 pressed again is -2";
}

TEST(ClientPlayModes, PauseRemembersTheDirectionAndTheButtonsFollow) {
    ClientPlayState s;
    SetClientPlayMode(s, kClientPlayForward);
    SetClientPlayMode(s, kClientPlayForward);  // speed 2
    // Cleared by hand, so that finding it true below proves the pause set it.
    s.restart = false;
    ClientPlayModeEffect e = SetClientPlayMode(s, kClientPlayPause);
    EXPECT_EQ(s.speed, 7);
    EXPECT_TRUE(s.restart) << "a pause from fast play anchors again";
    EXPECT_EQ(e.pressedButton, IDC_CLIENT_PLAY_PAUSE);
    SetClientPlayMode(s, kClientPlayReverse);
    s.restart = false;
    SetClientPlayMode(s, kClientPlayPause);
    EXPECT_EQ(s.speed, 0);
    EXPECT_TRUE(s.restart);

    // A slow mode has a fixed speed of its own and lights a button on the bar, so no button of the
    // play row stays pressed.
    e = SetClientPlayMode(s, kClientPlaySlowReverse);
    EXPECT_EQ(s.speed, 10);
    EXPECT_EQ(e.barButton, 1);
    EXPECT_EQ(e.pressedButton, 0u);
    e = SetClientPlayMode(s, kClientPlaySlowForward);
    EXPECT_EQ(e.barButton, 2);
    // An unknown mode is reported through known and leaves the mode as it was.
    EXPECT_FALSE(SetClientPlayMode(s, 5).known);
    EXPECT_EQ(s.mode, kClientPlaySlowForward);
    // Normal speed keeps its sound; a faster press stops it.
    ClientPlayState n;
    EXPECT_FALSE(SetClientPlayMode(n, kClientPlayForward).stopAudio);
    EXPECT_TRUE(SetClientPlayMode(n, kClientPlayForward).stopAudio);
}

TEST(ClientPlayModes, SpeedIndicator) {
    // Reverse speeds show one step nearer zero, -3 as -2, because reverse starts at -2. A pause
    // shows 0 whether it holds 7 or 0.
    const struct {
        int mode, speed, shown;
    } cases[] = {{kClientPlaySlowReverse, 10, 10}, {kClientPlayReverse, -3, -2},     {kClientPlayPause, 7, 0},
                 {kClientPlayForward, 6, 6},       {kClientPlaySlowForward, 11, 11}, {kClientPlayPause, 0, 0},
                 {kClientPlayReverse, -2, -1}};
    for (const auto& c : cases) {
        ClientPlayState s;
        s.mode = c.mode;
        s.speed = c.speed;
        EXPECT_EQ(ClientPlaySpeedIndicator(s), c.shown) << c.mode << " " << c.speed;
    }
}

TEST(ClientPlayModes, PacingWaits) {
    // The wait is the distance between the two times, divided by the speed's factor: at speed 4,
    // (17000 - 1000) / 16 = 1000, and at speed 6, 256000 / 256 = 1000. Reverse subtracts the other
    // way round, slow play doubles the distance, and a pause waits 0.
    EXPECT_EQ(ClientPaceWaitMs(kClientPlayForward, 1, 5000, 2000), 3000);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlayForward, 2, 5000, 1000), 2000);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlayForward, 4, 17000, 1000), 1000);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlayForward, 6, 257000, 1000), 1000);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlayReverse, -3, 1000, 5000), 1000);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlayPause, 7, 9000, 1000), 0);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlaySlowForward, 11, 2000, 1000), 2000);
    EXPECT_EQ(ClientPaceWaitMs(kClientPlaySlowReverse, 10, 1000, 2000), 2000);
    EXPECT_EQ(kClientPaceGapMs, 3000);
    // The stride is the speed's size less one, whatever its sign, but 1 at normal speed.
    const int strides[] = {ClientKeyFrameStride(2), ClientKeyFrameStride(3),  ClientKeyFrameStride(-4),
                           ClientKeyFrameStride(5), ClientKeyFrameStride(-6), ClientKeyFrameStride(1)};
    EXPECT_EQ(std::vector<int>(std::begin(strides), std::end(strides)), (std::vector<int>{1, 2, 3, 4, 5, 1}));
}

TEST(ClientPlayModes, SplitFromTheHighestChannelSizesAndChecksum) {
    // The highest set bit decides, not the number of channels: 0x0081 holds two channels, but bit
    // 7 needs the split of nine.
    EXPECT_EQ(ClientPlaySplitMode(0x0001), SPLIT_4);
    EXPECT_EQ(ClientPlaySplitMode(0x0009), SPLIT_4);
    EXPECT_EQ(ClientPlaySplitMode(0x0010), SPLIT_9);
    EXPECT_EQ(ClientPlaySplitMode(0x0081), SPLIT_9);
    EXPECT_EQ(ClientPlaySplitMode(0x0100), SPLIT_16);
    EXPECT_EQ(ClientPlaySplitMode(0x8000), SPLIT_16);

    EXPECT_TRUE(IsValidPictureSize(704, 480));
    EXPECT_TRUE(IsValidPictureSize(180, 144));
    EXPECT_FALSE(IsValidPictureSize(704, 240 + 1));
    EXPECT_FALSE(IsValidPictureSize(1280, 720));
    EXPECT_FALSE(IsValidPictureSize(960, 576));

    const BYTE three[] = {0x01, 0x00, 0x00};
    EXPECT_EQ(PayloadChecksum16(three, 3), 1) << "step 4 from the first byte";
    // Offsets 0, 16 and 18 hold 0x07, 0x10 and 0xFF. The 0xAA at offset 17 would show in the sum
    // if a wrong byte were read.
    const BYTE steps[] = {0x07, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x10, 0xAA, 0xFF};
    EXPECT_EQ(PayloadChecksum16(steps, sizeof steps), 0x07 + 0x10 + 0xFF) << "steps 16 and 2";
    EXPECT_EQ(PayloadChecksum16(steps, 18), 0x07 + 0x10) << "nothing read past the length";
    EXPECT_EQ(PayloadChecksum16(steps, 16), 0x07);
    EXPECT_EQ(PayloadChecksum16(nullptr, 0), 0);
}
