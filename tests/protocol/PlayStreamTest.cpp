// Remote-play data fed byte strings written by hand from the layout tables: the 192-byte download frame
// header (frame length at 28, play clock at 24, camera name at 96 with its CRC at 92, stream frame
// header at 128; family 2's magic and times at 16, 80, 84), the P7000 header behind it, and P6000
// frames with and without their file-style header. The link records the commands the stream sends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "media/VideoThread.h"
#include "platform/base/Crc32.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/FakeVideoHost.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveStream.h"
#include "records/ModelFamily.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes four bytes from `at`, lowest first, with no bounds check, so the buffer must already
// reach `at + 4`. The builders below size their vectors in full before they fill in any field.
void PutLE32(Bytes& b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
void PutBE32(Bytes& b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (24 - 8 * i));
}
void Put32(Bytes& b, std::size_t at, DWORD v, bool network) {
    // Lets one builder serve both byte orders: the caller works out the family's order once and
    // passes it with each field.
    network ? PutBE32(b, at, v) : PutLE32(b, at, v);
}

// What one download unit should contain; a test changes only the fields its case is about. The
// defaults make `size20` (900) differ from `length` (1000), so a reader that takes one for the
// other is caught.
struct PlayFrame {
    int channel = 2;
    int kind = 0;         // 0 key frame
    DWORD size20 = 900;   // the stream frame header's size
    DWORD length = 1000;  // the download header's frame length (the bytes that follow)
    DWORD seconds = 1600000000, ms = 0;
    const char* name = "Gate";
    bool goodCrc = true;
    DWORD namePresent = 1;
    BYTE decodeOnly = 0;
};

// Families 1/4 (network order, size also at 40-42), 5/6 (network order), 7/8/10 (host order).
Bytes DownloadUnit(int family, const PlayFrame& f) {
    // These four families store the header fields in network order; for the others the same
    // offsets are filled in host order.
    const bool network = family == MF_K7000 || family == MF_M7000 || family == MF_S7000 || family == MF_N2150;
    Bytes u(192 + f.length, 0);
    Put32(u, 20, f.namePresent, network);
    // Five seconds behind the frame's own time, so a test can tell whether the screen's clock came
    // from this field or from the stream frame header.
    Put32(u, 24, f.seconds - 5, network);  // the play clock
    Put32(u, 28, f.length, network);
    u[52] = f.decodeOnly;
    std::memcpy(u.data() + 96, f.name, std::strlen(f.name));
    // The CRC covers the whole 32-byte name field with its zero padding, so it must be computed
    // after the name is copied in. It is stored in network order for every family. Flipping the
    // lowest bit is enough to make it wrong.
    PutBE32(u, 92, Crc32(0, u.data() + 96, 32) ^ (f.goodCrc ? 0 : 1));
    const std::size_t s = 128;
    // The size takes 20 bits: the low 16 in bytes 0 and 1, the top 4 in the low half of byte 2,
    // whose two highest bits hold the frame kind. 900 is 0x384, so a key frame starts 84 03 00.
    u[s + 0] = BYTE(f.size20);
    u[s + 1] = BYTE(f.size20 >> 8);
    u[s + 2] = BYTE(((f.size20 >> 16) & 0xF) | (f.kind << 6));
    u[s + 4] = 30;
    u[s + 5] = 44;
    PutLE32(u, s + 20, f.seconds);
    // Milliseconds begin at bit 10 of this word, so 400 ms is written as 409600.
    PutLE32(u, s + 24, f.ms << 10);
    u[s + 36] = BYTE(f.channel);
    u[s + 40] = BYTE(f.size20);
    u[s + 41] = BYTE(f.size20 >> 8);
    u[s + 42] = BYTE((f.size20 >> 16) & 0xF);
    // The bytes depend on both position and channel (channel 2 gives 2, 5, 8 and so on), so
    // shifted data or another channel's data fails the comparison.
    for (DWORD i = 0; i < f.length; ++i) u[192 + i] = BYTE(i * 3 + f.channel);
    return u;
}

// Family 2: magic at 16, times at 80 (seconds) and 84 (microseconds), then the P7000 video header.
Bytes P7000PlayUnit(int channel, bool key, DWORD seconds, DWORD ms, DWORD namePresent) {
    // The length is counted in 32-bit words: 50 words are 200 bytes, which makes the whole unit
    // 392 bytes with its download header.
    const DWORD words = 50;
    Bytes u(192 + words * 4, 0);
    PutBE32(u, 16, 0x20061123);
    PutBE32(u, 20, namePresent);
    PutBE32(u, 24, seconds);
    PutBE32(u, 28, words * 4);
    PutBE32(u, 80, seconds);
    // The field is in microseconds, so 250 ms is stored as 250000.
    PutBE32(u, 84, ms * 1000);
    std::memcpy(u.data() + 96, "Dock", 4);
    PutBE32(u, 192, 1);
    PutBE32(u, 196, words << 8);
    // The channel starts at bit 5, and bit 11 is set for a frame that is not a key frame. Channel
    // 1 with a key frame gives 0x21.
    PutBE32(u, 200, (DWORD(channel) << 5) | (key ? 0 : 1u << 11) | 1u);  // resolution 2: 704 x 480
    // Starts at 212 so that the header words written from 192 on stay as they are.
    for (std::size_t i = 212; i < u.size(); ++i) u[i] = BYTE(i);
    return u;
}

// Family 3: the P6000 header, video, and a one-channel audio part; behind a file-style header when asked.
Bytes P6000PlayUnit(int channel, DWORD videoSize, DWORD seconds, DWORD fraction, bool fileStyle) {
    // The video starts at 40 but the audio only at 1576 + videoSize. With 300 bytes of video the
    // audio begins at 1876 and the frame is 2388 bytes long.
    Bytes f(1576 + videoSize + 512, 0);
    PutLE32(f, 0, 511);
    // The channel is written twice, in the low four bits and in the next four; channel 3 gives
    // 0x133.
    PutLE32(f, 8, DWORD(channel) | DWORD(channel) << 4 | 1u << 8);
    PutLE32(f, 12, seconds);
    // The video size shares this word with another value that starts at bit 20, so it must stay
    // below 1 << 20.
    PutLE32(f, 20, videoSize | 2048u << 20);
    PutLE32(f, 24, 1u | fraction << 16);
    PutLE32(f, 28, 1);
    for (DWORD i = 0; i < videoSize; ++i) f[40 + i] = BYTE(i + 1);
    std::memset(f.data() + 1576 + videoSize, 0xA0 + channel, 512);
    if (!fileStyle) return f;
    // The file-style header adds 192 bytes in front, which moves the video from 40 to 232. The
    // time at 24 is left zero here, so a correct play clock can only come from the frame itself.
    Bytes u(192 + f.size(), 0);
    std::memcpy(u.data(), "pdvr3020", 8);
    PutLE32(u, 20, 1);
    std::memcpy(u.data() + 96, "Yard", 4);
    std::memcpy(u.data() + 192, f.data(), f.size());
    return u;
}

// Only screen 1 has a multi-screen, which is why the fixture sets `m_nScreenIdx` to 1. The setters
// keep the last value they were given, for the tests to read back.
struct Screens : ILiveScreenHost {
    CMultiScreenDlg multi{0};
    int mode = 0;
    WORD playVisible = 0;
    DWORD playClock = 0;
    int ScreenMode() const override { return mode; }
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return nullptr; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
    WORD PlayVisibleMask() const override { return playVisible; }
    void SetPlayVisibleMask(WORD m) override { playVisible = m; }
    void SetPlayClock(int, DWORD t) override { playClock = t; }
};

using streamtest::FakeVideoHost;

struct Command {
    int code;
    Bytes payload;
    // Compares code and payload, so a test can check a whole command sequence, order included,
    // with one EXPECT_EQ.
    bool operator==(const Command&) const = default;
};

// Stands in for the connection: answers the stream's questions from fields a test can change, and
// keeps the commands in the order they were sent.
struct PlayLink : ILiveLink {
    std::vector<Command> commands;
    bool playOn = true, v12 = true;
    WORD seen = 0;
    FakeVideoHost video{2};  // the screens show remote play
    bool SendToRecorder(ProtocolHeader&, const void*, int) override { return true; }
    bool PlayRequestPending() const override { return false; }
    bool HasAudioOut() const override { return false; }
    bool MayViewCovert() const override { return true; }
    bool CovertSetting(int) const override { return false; }
    bool SlotLost() const override { return false; }
    void RememberLive(WORD, int) override {}
    void ClearPlayMasks() override {}
    void ClosePtzWindow() override {}
    void PostHealthCheckState() override {}
    void PostErrorNotice(int) override {}
    IVideoThreadHost* VideoHost() override { return &video; }
    bool RemotePlayOn() const override { return playOn; }
    bool SendCommandToRecorder(int code, const void* p, int n) override {
        // The payload is copied, so the record stays valid after the sender's buffer is gone.
        commands.push_back({code, Bytes(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n)});
        return true;
    }
    bool ProductV12() const override { return v12; }
    bool StopRecvAsked() const override { return false; }
    void MarkPlayChannelSeen(int c) override { seen |= WORD(1u << c); }
    // Picks out the frame grants by reading each PLAY_SPEED payload as one network-order number;
    // {0, 0, 0, 48} is a grant of 48. Such a payload must have at least four bytes.
    std::vector<int> Grants() const {
        std::vector<int> g;
        for (const Command& c : commands)
            if (c.code == cmd::PLAY_SPEED)
                g.push_back(c.payload[0] << 24 | c.payload[1] << 16 | c.payload[2] << 8 | c.payload[3]);
        return g;
    }
};

class PlayStreamTest : public testing::Test {
protected:
    void SetUp() override {
        // Frames are paced on the clock; a thousand times faster keeps the tests short.
        CClock::SetScaled(1000);
        // The stream is handed a raw pointer into this vector, so the vector must not be resized
        // until SetUp runs again.
        buffer.assign(kLiveUnitBufSize, 0);
        stream.SetBuffer(buffer.data());
        stream.SetLink(&link);
        stream.m_nScreenIdx = 1;
        screens.multi.SetChannelMask(0xFFFF, false);
    }
    void TearDown() override {
        // The threads are stopped while `link` and `screens` still exist, since both were handed
        // out as pointers. The clock setting is global, so it is put back for the tests that
        // follow.
        stream.StopVideoThreads(StopDrain::kNone);
        CClock::SetReal();
    }
    // Call it once after each SetUp: it overwrites the thread pointers, and only TearDown stops
    // the threads behind them. The stream object survives a TearDown and SetUp pair, so its skip
    // flags, sequence and play state are reset here.
    void Use(int family, int channels = 4) {
        stream.Configure({1, family, channels, 3, &screens});
        for (int c = 0; c < channels; ++c) stream.m_pVideoThread[c] = new CVideoThread(&link.video, 3, 1, c);
        for (auto& s : stream.m_bSkipToKey) s = 1;
        stream.m_nLiveSeq = 0;
        stream.ResetPlayStream();
    }
    // Feeds one unit as the recorder would, in fragments of at most `step` bytes that each have
    // their own header. The default 1192-byte unit goes as 700 and 492 bytes. It fails if the
    // handler refuses a fragment or leaves any of its payload unread, which also holds for units
    // the stream drops.
    bool Send(const Bytes& unit, int speedCode = 11, int step = 700) {
        for (std::size_t at = 0; at < unit.size();) {
            const int n = int(std::min<std::size_t>(step, unit.size() - at));
            ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_DATA, n);
            h.SetSpeedCode(speedCode);
            // Only the fragment that reaches the end of the unit has the flag: at 700 with 492
            // bytes left, the sum is 1192 and it is set.
            h.SetLastFragment(at + n >= unit.size());
            BytePayload in(unit.data() + at, n);
            if (!stream.RecvFn_PlayData(h, in) || in.Left()) return false;
            at += n;
        }
        return true;
    }
    // Empties the channel's queue, oldest frame first, so the next call returns only what was
    // queued since. The queue's lock is held for the whole loop, as the queue belongs to a video
    // thread object.
    std::vector<FrameBlockPtr> Drain(int channel) {
        std::vector<FrameBlockPtr> out;
        CDecodeQueue* v = stream.m_pVideoThread[channel];
        CCsGuard lock(v->m_csQueue);
        while (FrameBlockPtr b = v->m_pQueue->TakeOldest()) out.push_back(std::move(b));
        return out;
    }
    // The counts add up over a test. Units dropped before their channel is known are counted under
    // `kNoChannel`.
    DWORD Dropped(int channel, LiveDrop why) const { return stream.Counts(channel).dropped[int(why)]; }

    // Declared before the stream that points into it, so it is destroyed after the stream.
    Bytes buffer;
    CLiveStream stream;
    PlayLink link;
    Screens screens;
};

TEST_F(PlayStreamTest, FramesBehindADownloadHeaderQueueInTheirFamilysLayout) {
    struct Case {
        const char* what;
        int family;
        PlayFrame f;
        const char* name;
        bool prefixed;
    };
    // The same wrong CRC is used for two families: family 1 then falls back to the channel's own
    // name, while family 5 still takes the name from the header.
    PlayFrame badCrc;
    badCrc.goodCrc = false;
    PlayFrame noName;
    noName.namePresent = 0;
    noName.decodeOnly = 1;
    PlayFrame shortHeaderSize;
    shortHeaderSize.size20 = 1200;  // above the frame length: the length holds
    // Channels count from 0 but the fallback names from 1, so channel 2 appears as "CH3".
    const Case cases[] = {
        {"family 1", MF_K7000, PlayFrame{}, "Gate", false},
        {"family 1, CRC off", MF_K7000, badCrc, "CH3", false},
        {"family 8, host order", MF_VX3020N, shortHeaderSize, "Gate", false},
        {"family 5, no CRC test", MF_S7000, badCrc, "Gate", true},
        {"family 6, name flag clear", MF_N2150, noName, "CH3", true},
        {"family 7, host order", MF_VX3020, PlayFrame{}, "Gate", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once per test, not per case, so each pass ends the previous
        // case's threads itself before `Use` creates new ones.
        TearDown();
        SetUp();
        Use(c.family);
        link.seen = 0;
        const Bytes unit = DownloadUnit(c.family, c.f);
        ASSERT_TRUE(Send(unit));
        auto items = Drain(2);
        ASSERT_EQ(items.size(), 1u);
        FrameItemView view;
        ASSERT_TRUE(
            ReadFrameItem(c.prefixed ? FrameItemLayout::kS7000 : FrameItemLayout::kMain, *items[0], &view));
        const FrameInfo& i = view.parts.info;
        EXPECT_EQ(i.dataLength, c.f.length);
        EXPECT_EQ(i.size20, std::min(c.f.size20, c.f.length));
        // Built with an explicit length because the name field may fill all 32 bytes without a
        // terminator; `c_str()` then ends the comparison at the first zero.
        EXPECT_STREQ(std::string(i.cameraName, 32).c_str(), c.name);
        EXPECT_EQ(i.liveSeq, 1u);  // the first frame of a play starts a sequence
        EXPECT_EQ(i.width, 704);
        ASSERT_EQ(view.size, c.f.length);
        EXPECT_EQ(0, std::memcmp(view.data, unit.data() + 192, c.f.length));
        if (c.prefixed) {
            // The two lengths differ on purpose: with the defaults the prefix holds 900, the
            // stream header's size, while the frame info holds 1000, the bytes that follow.
            EXPECT_EQ(view.parts.prefix.dataLength, i.size20);
            EXPECT_EQ(view.parts.prefix.decodeOnly, c.f.decodeOnly);
            EXPECT_EQ(view.parts.prefix.backwardPlay, 0);
        }
        EXPECT_EQ(screens.playClock, c.f.seconds - 5);
        EXPECT_EQ(link.seen, 1u << 2);  // a key frame marks its channel
        EXPECT_EQ(stream.m_nPlaySpeed.load(), 1);
    }
}

TEST_F(PlayStreamTest, P7000AndP6000FramesCarryTheChannelSequence) {
    Use(MF_P7000);
    // A backward mode is what sets `backwardPlay` in the prefix checked below.
    stream.m_nPlayMode = kPlayStepBackward;
    ASSERT_TRUE(Send(P7000PlayUnit(1, true, 1600000000, 250, 1)));
    auto items = Drain(1);
    ASSERT_EQ(items.size(), 1u);
    FrameItemView view;
    ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP7000, *items[0], &view));
    EXPECT_EQ(view.parts.prefix.dataLength, 200u);
    EXPECT_EQ(view.parts.prefix.liveSeq, 1u);
    EXPECT_EQ(view.parts.prefix.backwardPlay, 1);
    EXPECT_STREQ(view.parts.p7000.cameraName, "Dock");
    EXPECT_EQ(view.parts.p7000.width, 704);
    EXPECT_EQ(view.parts.header.CamID(), 1);
    EXPECT_EQ(view.data[0], 0x00);  // the P7000 header leads the data
    EXPECT_EQ(view.data[3], 0x01);
    // The channels that were not visible started a new sequence; the screen's visible ones are kept.
    EXPECT_EQ(screens.playVisible, screens.multi.GetVisibleChannelMask());

    TearDown();
    SetUp();
    Use(MF_P6000);
    for (bool fileStyle : {false, true}) {
        SCOPED_TRACE(fileStyle);
        const Bytes unit = P6000PlayUnit(3, 300, 1600000000, 40, fileStyle);
        ASSERT_TRUE(Send(unit));
        auto got = Drain(3);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP6000, *got[0], &view));
        // 40 bytes of header plus 300 of video: the audio part is not in the item's data.
        EXPECT_EQ(view.size, 340u);
        EXPECT_EQ(0, std::memcmp(view.data, unit.data() + (fileStyle ? 192 : 0), 340));
        EXPECT_STREQ(view.parts.info.cameraName, fileStyle ? "Yard" : "CH4");
        EXPECT_EQ(view.parts.header.CamID(), 3);
        EXPECT_EQ(screens.playClock, 1600000000u);
    }
    Bytes unmarked = P6000PlayUnit(3, 300, 1600000000, 80, false);
    // The frame starts with 511, stored as FF 01, and this breaks its first byte. The drop is
    // counted without a channel, although the channel field is intact.
    unmarked[0] = 0x12;
    ASSERT_TRUE(Send(unmarked));
    EXPECT_EQ(Dropped(CLiveStream::kNoChannel, LiveDrop::kBadMarker), 1u);
    Bytes cut = P6000PlayUnit(3, 300, 1600000000, 80, false);
    // 200 bytes still hold the 40-byte header, so the channel is known and the drop is counted on
    // channel 3, but the 340 bytes of header and video are cut short.
    cut.resize(200);
    ASSERT_TRUE(Send(cut));
    EXPECT_EQ(Dropped(3, LiveDrop::kBadLength), 1u);
    EXPECT_EQ(stream.m_bSkipToKey[3].load(), 1);
}

TEST_F(PlayStreamTest, SpeedCodesSetTheLevelAndGrantsFollowTheCount) {
    struct Case {
        const char* what;
        int family;
        int code;
        int units;
        std::vector<int> grants;
        int level;
    };
    // A grant is sent when a frame arrives and finds enough frames counted before it, so each case
    // needs one unit more than the count. At 48 a time, the 49th and 97th units grant; family 6
    // above level 1 needs only one counted frame, so four units give three grants.
    const Case cases[] = {
        {"48 counted, the 49th grants 48", MF_K7000, 11, 49, {48}, 1},
        {"48 at level 3", MF_K7000, 13, 97, {48, 48}, 3},
        {"family 6 at level 1: 24", MF_N2150, 11, 25, {24}, 1},
        {"family 6 above level 1: one at a time", MF_N2150, 12, 4, {1, 1, 1}, 2},
        {"family 2 backward", MF_P7000, 9, 49, {48}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Use(c.family);
        link.commands.clear();
        stream.m_nPlayMode = c.level < 0 ? kPlayBackward : kPlayForward;
        PlayFrame f;
        // A 232-byte unit fits in one fragment, so each Send is one handler call.
        f.length = 40;
        f.size20 = 40;
        for (int n = 0; n < c.units; ++n) {
            // Only the first unit is a key frame, which the channels need because `Use` sets their
            // skip-to-key flags.
            f.kind = n ? 1 : 0;
            ASSERT_TRUE(Send(
                c.family == MF_P7000 ? P7000PlayUnit(2, n == 0, f.seconds, 0, 0) : DownloadUnit(c.family, f),
                c.code));
        }
        EXPECT_EQ(link.Grants(), c.grants);
        EXPECT_EQ(stream.m_nPlaySpeed.load(), c.level);
        EXPECT_EQ(stream.m_nPlaySpeedCode.load(), c.code);
    }
    // A held stream counts nothing.
    link.commands.clear();
    // Carries on with the family 2 stream of the last case, and with that case's speed code, so
    // the hold is the only thing that changes.
    stream.m_bPlayHeld = 1;
    const int before = stream.m_nPlayFrames;
    ASSERT_TRUE(Send(P7000PlayUnit(2, false, 1600000000, 0, 0), 9));
    EXPECT_EQ(stream.m_nPlayFrames.load(), before);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(PlayStreamTest, FramesAreReleasedOnTheirRecordingTimes) {
    // Replaces the fixture's scaled clock until the end of the test body, so waits can be checked
    // to the millisecond.
    CClockOverride manual(ClockMode::Manual);
    Use(MF_K7000);
    // The handler runs on a thread of its own while the stopped clock moves 1 ms whenever it sleeps.
    auto sendPaced = [&](const Bytes& unit, int code) {
        std::atomic<bool> done{false};
        // A plain bool is enough: the receiver writes it before it ends, and it is read only after
        // the join.
        bool ok = false;
        std::thread receiver([&] {
            ok = Send(unit, code);
            done = true;
        });
        while (!done)
            if (CClock::WaitForBlockedWaiters(1, 20)) CClock::Advance(1);
        receiver.join();
        return ok;
    };
    struct Step {
        DWORD offsetMs;      // recording time after the first frame
        int code;            // 11 level 1, 12 level 2
        std::int64_t dueMs;  // program time after the anchor's tick
    };
    // The clock is anchored 100 ms before the first frame; level 2 halves the distance; a frame
    // already due goes at once.
    const Step steps[] = {
        {0, 11, 100}, {1000, 11, 1100}, {2400, 11, 2500}, {4400, 12, 2500}, {5800, 12, 2950}};
    // Taken from the first step and kept, since none of the steps may move the anchor. The fourth
    // is 4500 ms after the anchor's recording time, 2250 at level 2, so at 2500 it is 250 ms late
    // and passes at once. The fifth is 5900 ms after it and is due at 2950.
    std::int64_t anchor = 0;
    for (const Step& s : steps) {
        PlayFrame f;
        f.length = f.size20 = 64;
        f.seconds = 1600000000 + s.offsetMs / 1000;
        f.ms = s.offsetMs % 1000;
        ASSERT_TRUE(sendPaced(DownloadUnit(MF_K7000, f), s.code));
        if (s.offsetMs == 0) anchor = stream.m_PlayClock.baseTick;
        EXPECT_EQ(CClock::NowMs() - anchor, s.dueMs) << s.offsetMs;
    }
    // A frame a second or more behind its time is shown at once and becomes the anchor.
    CClock::Advance(5000);
    // The clock now stands 7950 ms after the anchor, while this frame was due at (6000 + 100) / 2
    // = 3050, so it is 4900 ms late. The new anchor is the frame's exact time, without the 100 ms
    // lead of the first one.
    PlayFrame late;
    late.length = late.size20 = 64;
    late.seconds = 1600000006;
    const std::int64_t before = CClock::NowMs();
    ASSERT_TRUE(sendPaced(DownloadUnit(MF_K7000, late), 12));
    EXPECT_EQ(CClock::NowMs(), before);
    EXPECT_EQ(stream.m_PlayClock.baseTime, std::int64_t(1600000006) * 1000);
    EXPECT_EQ(stream.m_PlayClock.baseTick, before);
    // The five steps and the late frame: lateness moves the anchor but loses no frame.
    EXPECT_EQ(Drain(2).size(), 6u);
}

TEST_F(PlayStreamTest, AResyncDropsWhatIsBehindThenResumesStepping) {
    Use(MF_K7000, 4);
    stream.m_dwPlayChannelMask = 0x0006;
    screens.multi.SetChannelMask(0x000F, false);
    PlayFrame shown;
    shown.length = shown.size20 = 64;
    shown.seconds = 1600000100;
    // Shown normally first, so the stream has a last recording time to compare the resynchronising
    // frames with.
    ASSERT_TRUE(Send(DownloadUnit(MF_K7000, shown)));
    ASSERT_EQ(Drain(2).size(), 1u);

    link.commands.clear();
    // The state is set by hand, as if a step forward had just been asked for; the frames that
    // follow then decide when it ends.
    stream.m_nPlayStreamState = kPlayResynchronising;
    stream.m_nPlayMode = kPlayStepForward;
    stream.m_nPlayResync = 0;
    PlayFrame older = shown;
    older.seconds -= 1;
    ASSERT_TRUE(Send(DownloadUnit(MF_K7000, older)));
    EXPECT_EQ(stream.m_nPlayStreamState.load(), kPlayResynchronising);
    EXPECT_TRUE(link.commands.empty());
    ASSERT_TRUE(Send(DownloadUnit(MF_K7000, shown)));  // not older: the resync ends
    EXPECT_EQ(stream.m_nPlayStreamState.load(), kPlayStreaming);
    EXPECT_TRUE(Drain(2).empty());  // a resynchronising frame is never queued
    const WORD visible = screens.multi.GetVisibleChannelMask();
    // The order matters as well as the contents. The mask command holds two network-order words:
    // the play's channel mask (0x0006) and the mask of channels visible on the screen. The last
    // command grants a single frame, enough for one step.
    const std::vector<Command> resume = {
        {cmd::PLAY_PAUSE, {}},
        {cmd::PLAY_NEXT_STEP, {}},
        {cmd::PLAY_CHANNEL_MASK, {0, 0, 0, 0x06, 0, 0, BYTE(visible >> 8), BYTE(visible)}},
        {cmd::PLAY_SPEED, {0, 0, 0, 1}},
    };
    EXPECT_EQ(link.commands, resume);

    // Stepping backward while the recorder still sends newer frames: channel_num frames per spent credit.
    link.commands.clear();
    stream.m_nPlayStreamState = kPlayResynchronising;
    stream.m_nPlayMode = kPlayStepBackward;
    // With the credit at 0 and four channels configured, five frames that are too new bring two
    // grants of 4, not one grant per frame.
    stream.m_nResyncCredit = 0;
    PlayFrame newer = shown;
    newer.seconds += 3;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Send(DownloadUnit(MF_K7000, newer)));
    EXPECT_EQ(link.Grants(), (std::vector<int>{4, 4}));
    ASSERT_TRUE(Send(DownloadUnit(MF_K7000, shown)));
    EXPECT_EQ(stream.m_nPlayStreamState.load(), kPlayStreaming);
    // Resuming sends four commands, so the third from the end is the second of them, the step
    // command, here in the backward direction.
    EXPECT_EQ(link.commands[link.commands.size() - 3].code, cmd::PLAY_PREV_STEP);
}

TEST_F(PlayStreamTest, PlayDataWithoutAPlayOrOnTheOlderGenerationIsReadPast) {
    Use(MF_K7000);
    link.playOn = false;
    ASSERT_TRUE(Send(DownloadUnit(MF_K7000, PlayFrame{})));
    EXPECT_EQ(stream.m_nAssembled, 0);
    // The unit arrived in two fragments but counts as one drop.
    EXPECT_EQ(Dropped(CLiveStream::kNoChannel, LiveDrop::kPlayOff), 1u);
    link.playOn = true;
    screens.mode = 1;  // Single mode shows no remote play
    ASSERT_TRUE(Send(DownloadUnit(MF_K7000, PlayFrame{})));
    EXPECT_EQ(Dropped(CLiveStream::kNoChannel, LiveDrop::kPlayOff), 2u);
    EXPECT_TRUE(Drain(2).empty());

    // The first value is 0 here, where `Use` passes 1; this selects the older generation.
    stream.Configure({0, 0, 16, 3, &screens});
    // The bytes follow no frame layout, since the unit is only read past. Its 3000 bytes make five
    // fragments and again a single drop.
    const Bytes unit(3000, 0x5A);
    ASSERT_TRUE(Send(unit));  // Send checks that every payload was read
    EXPECT_EQ(Dropped(CLiveStream::kNoChannel, LiveDrop::kOlderPlay), 1u);
    EXPECT_TRUE(link.commands.empty());
}

}  // namespace
