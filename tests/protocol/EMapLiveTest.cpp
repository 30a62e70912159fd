// Live video while the e-map window is open, with a stand-in popup: units written by hand from the wire
// layouts go to the popup's queue (site name in each layout's place, the window's sequence number),
// bounded and skipping to key frames; audio blocks go by the popup's channel choice.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "protocol/DvrConnection.h"
#include "protocol/EMapLive.h"
#include "protocol/FakeVideoHost.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveStream.h"
#include "protocol/LiveUnits.h"
#include "records/ModelFamily.h"
#include "protocol/FakeHost.h"
#include "protocol/ConnTestUtil.h"

namespace {

using Bytes = std::vector<BYTE>;

using liveunits::AudioUnit;
using liveunits::PutBE32;
using liveunits::PutLE16;
using liveunits::PutLE32;

// Families 1, 4-8, 10: packet header 0-63, frame header 260-323 (size in 0-2, for families 1 and 4
// also 40-42; key frame = kind 0 in bits 6-7 of byte 2; channel at 36), frame from 324.
Bytes StreamVideoUnit(int channel, int kind, std::size_t dataBytes, bool sizeAt40) {
    const DWORD size20 = DWORD(dataBytes);
    Bytes u(324 + dataBytes, 0);
    PutLE16(u, 260, size20 & 0xFFFF);
    u[262] = BYTE(((size20 >> 16) & 0xF) | (kind << 6));
    u[263] = 0x40;
    u[264] = 30;
    u[265] = 44;
    u[296] = BYTE(channel);
    if (sizeAt40) PutLE16(u, 300, size20 & 0xFFFF);
    for (std::size_t i = 0; i < dataBytes; ++i) u[324 + i] = BYTE(i * 7 + channel);
    return u;
}

// Family 2: N at 0, video magic at 20, the video header at 196 (word 0 = 1, channel in word 2 bits 5-9,
// bit 11 clear on a key frame), the frame from 196.
Bytes P7000VideoUnit(int channel, bool key, std::size_t total) {
    Bytes u(total, 0);
    PutBE32(u, 0, DWORD(total - 4));
    PutBE32(u, 20, 0x20061123);
    PutBE32(u, 196, 1);
    PutBE32(u, 200, 8u << 8);
    PutBE32(u, 204, 1u | (DWORD(channel) << 5) | (key ? 0 : 1u << 11));
    for (std::size_t i = 216; i < total; ++i) u[i] = BYTE(i);
    return u;
}

// Family 2 audio: the mask at 44, the audio header at 132 (word 0 all ones, channel in word 2, size/16
// in word 3), the block from 132.
Bytes P7000AudioUnit(int channel, DWORD mask, int bytes) {
    Bytes u(132 + bytes, 0);
    PutBE32(u, 0, DWORD(u.size() - 4));
    PutBE32(u, 44, mask);
    PutBE32(u, 132, 0xFFFFFFFF);
    PutBE32(u, 140, DWORD(channel));
    PutBE32(u, 144, DWORD(bytes / 16));
    std::memset(u.data() + 148, 0xA0 + channel, bytes - 16);
    return u;
}

// Family 3: marker 511, channel at 8, video size and audio length at 20, the audio word at 24, frame
// type and several-channel flag at 28; video from 40; the audio block of position k at
// 1,576 + video size - 512 k (one channel: k = 0), filled with 0xC0 + k.
Bytes P6000Unit(int channel, DWORD videoSize, DWORD audioLength, WORD audioWord, bool several, int key) {
    const std::size_t audioEnd = 1576 + videoSize + audioLength / 4;
    Bytes u(std::max<std::size_t>(40 + videoSize, audioLength ? audioEnd : 0), 0);
    PutLE32(u, 0, 511);
    PutLE32(u, 8, DWORD(channel) | (DWORD(channel) << 4) | (1u << 8));
    PutLE32(u, 20, videoSize | (audioLength << 20));
    PutLE32(u, 24, audioWord | (5u << 16));
    PutLE32(u, 28, DWORD(key) | (several ? 1u << 18 : 0));
    for (DWORD i = 0; i < videoSize; ++i) u[40 + i] = BYTE(i + 1);
    for (int k = 0; k < (several ? 3 : 1) && audioLength; ++k)
        std::memset(u.data() + 1576 + videoSize - 512 * k, 0xC0 + k, audioLength / 4);
    return u;
}

// What the e-map window will be, as far as live video goes: a queue, a fixed channel choice, an
// audio list and counts.
struct StandInPopup : IEMapLivePopup {
    int slot = 7;
    EMapFrameQueue queue;
    int channelSlot = 0;
    std::vector<DWORD> asked;
    bool audio = true;
    std::vector<Bytes> audioBlocks;
    std::vector<bool> repaints;

    int Slot() const override { return slot; }
    EMapFrameQueue& FrameQueue() override { return queue; }
    int GetChannelSlot(DWORD mask) override {
        asked.push_back(mask);
        return channelSlot;
    }
    bool HasLiveAudio() const override { return audio; }
    bool PushLiveAudio(FrameBlockPtr b) override {
        audioBlocks.emplace_back(b->Data(), b->Data() + b->Size());
        return true;
    }
    void Repaint(bool erase) override { repaints.push_back(erase); }
    std::vector<FrameBlockPtr> Take() {
        std::vector<FrameBlockPtr> out;
        CCsGuard lock(queue.m_csQueue);
        while (FrameBlockPtr b = queue.m_pQueue->TakeOldest()) out.push_back(std::move(b));
        return out;
    }
};

struct StandInEMap : IEMapLive {
    StandInPopup* popup = nullptr;
    std::atomic<int> seq{0};
    int stops = 0;
    IEMapLivePopup* LivePopup() override { return popup; }
    std::atomic<int>& LiveSeq() override { return seq; }
    void StopLiveView() override { ++stops; }
};

using streamtest::FakeVideoHost;

class EMapLiveTest : public testing::Test {
protected:
    void SetUp() override {
        buffer.assign(kLiveUnitBufSize, 0);
        stream.SetBuffer(buffer.data());
        stream.SetEMapHost(&host);
        stream.SetSiteName("", "10.1.2.3");
        stream.ResetCounts();
        popup.Take();
        popup.channelSlot = 0;
        popup.audio = true;
        popup.asked.clear();
        popup.audioBlocks.clear();
        popup.repaints.clear();
        emap.popup = &popup;
        host.emapLive = &emap;
    }
    void TearDown() override {
        host.emapLive = nullptr;
        stream.StopVideoThreads(StopDrain::kNone);
    }
    void Use(int generation, int family, int channels = 4) {
        stream.Configure({generation, family, channels, 7, nullptr});
        stream.m_bLiveOn = 1;
        stream.m_bAudioFlag = 1;
        for (int c = 0; c < channels; ++c) stream.m_pVideoThread[c] = new CVideoThread(&videoHost, 7, 1, c);
        for (auto& s : stream.m_bSkipToKey) s = 1;
    }
    bool Send(const Bytes& unit, int channelInHeader = 0, int step = 500) {
        for (std::size_t at = 0; at < unit.size();) {
            const int n = int(std::min<std::size_t>(step, unit.size() - at));
            ProtocolHeader h = ProtocolHeader::Make(18, n);
            h.SetCamID(channelInHeader);
            h.SetLastFragment(at + n >= unit.size());
            BytePayload in(unit.data() + at, n);
            if (!stream.RecvFn_LiveData(h, in)) return false;
            at += n;
        }
        return true;
    }
    int DecodeQueued(int channel) { return stream.m_pVideoThread[channel].load()->QueueCount() - 2; }
    DWORD Dropped(int channel, LiveDrop why) const {
        return stream.Counts(channel).dropped[static_cast<int>(why)];
    }

    Bytes buffer;
    CLiveStream stream;
    conntest::FakeHost host;
    FakeVideoHost videoHost;
    StandInPopup popup;
    StandInEMap emap;
};

constexpr std::size_t kPrefix = 12, kInfo = sizeof(FrameInfo), kP7000Info = 56, kSite = 260;

// Each layout of the popup's column: where the site name, the header and the frame bytes lie in the
// item, and where in the unit the frame bytes came from.
TEST_F(EMapLiveTest, EachLayoutCarriesTheSiteNameInItsPlace) {
    struct Case {
        const char* what;
        int generation, family;
        Bytes unit;
        std::size_t site, seqAt, unitFrom, frameBytes;
    };
    const std::size_t seqInInfo = offsetof(FrameInfo, liveSeq);
    const Case cases[] = {
        {"older", 0, 0, Bytes(37, 0x5A), kPrefix, 4, 0, 37},
        {"family 1", 1, MF_K7000, StreamVideoUnit(2, 0, 100, true), kInfo, seqInInfo, 324, 100},
        {"family 8", 1, MF_VX3020N, StreamVideoUnit(2, 0, 100, false), kInfo, seqInInfo, 324, 100},
        {"family 5", 1, MF_S7000, StreamVideoUnit(2, 0, 100, false), kPrefix + kInfo, 4, 324, 100},
        {"family 7", 1, MF_VX3020, StreamVideoUnit(2, 0, 100, false), kPrefix + kInfo, 4, 324, 100},
        {"family 2", 1, MF_P7000, P7000VideoUnit(2, true, 404), kPrefix, 4, 196, 208},
        {"family 3", 1, MF_P6000, P6000Unit(2, 600, 0, 0xFFFF, false, 1), kInfo, seqInInfo, 0, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Use(c.generation, c.family);
        stream.m_nLiveSeq = 9;
        emap.seq = 5;
        ASSERT_TRUE(Send(c.unit, 2));
        auto items = popup.Take();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(DecodeQueued(2), 0);
        const BYTE* item = items[0]->Data();
        const std::size_t header = c.site + kSite + (c.family == MF_P7000 ? kP7000Info : 0);
        ASSERT_EQ(items[0]->Size(), header + 16 + c.frameBytes);
        char site[kSite] = "10.1.2.3";
        EXPECT_EQ(0, std::memcmp(item + c.site, site, kSite));
        DWORD seq = 0;
        std::memcpy(&seq, item + c.seqAt, 4);
        EXPECT_EQ(seq, 5u);
        ProtocolHeader h;
        std::memcpy(h.w, item + header, 16);
        EXPECT_EQ(h.Command(), 18);
        EXPECT_EQ(h.CamID(), 2);
        EXPECT_EQ(0, std::memcmp(item + header + 16, c.unit.data() + c.unitFrom, c.frameBytes));
    }
}

TEST_F(EMapLiveTest, ASiteDescriptionNamesTheItems) {
    stream.SetSiteName("Gate", "10.1.2.3");
    Use(1, MF_K7000);
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 80, true)));
    auto items = popup.Take();
    ASSERT_EQ(items.size(), 1u);
    char site[kSite] = "Gate";
    EXPECT_EQ(0, std::memcmp(items[0]->Data() + kInfo, site, kSite));
}

TEST_F(EMapLiveTest, ThePopupQueueHoldsTwentyEntriesAndResumesOnAKeyFrame) {
    Use(1, MF_K7000);
    struct Step {
        int kind;   // 0 key frame
        bool take;  // the popup takes one item first
        bool queued;
        BYTE skipAfter;
    };
    std::vector<Step> steps = {{1, false, false, 1}, {0, false, true, 0}};  // waits for a key frame
    for (int i = 0; i < 17; ++i) steps.push_back({1, false, true, 0});      // up to 20 entries
    steps.push_back({0, false, false, 1});                                  // a key frame without room
    steps.push_back({1, true, false, 1});                                   // room, but no key frame
    steps.push_back({0, false, true, 0});
    int queued = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].take) {
            CCsGuard lock(popup.queue.m_csQueue);
            popup.queue.m_pQueue->TakeOldest();
            --queued;
        }
        ASSERT_TRUE(Send(StreamVideoUnit(0, steps[i].kind, 80, true)));
        queued += steps[i].queued;
        CCsGuard lock(popup.queue.m_csQueue);
        EXPECT_EQ(popup.queue.m_pQueue->ItemCount(), queued);
        EXPECT_EQ(stream.m_bSkipToKey[0].load(), steps[i].skipAfter);
    }
    EXPECT_EQ(Dropped(0, LiveDrop::kQueueFull), 1u);
    EXPECT_EQ(Dropped(0, LiveDrop::kWaitKey), 2u);
    EXPECT_EQ(DecodeQueued(0), 0);
}

TEST_F(EMapLiveTest, OlderUnitsAreBoundedToo) {
    Use(0, 0);
    for (int i = 0; i < kOlderFrameQueueLimit; ++i) ASSERT_TRUE(Send(Bytes(20, BYTE(i)), 3));
    CCsGuard lock(popup.queue.m_csQueue);
    EXPECT_EQ(popup.queue.m_pQueue->GetCount(), kOlderFrameQueueLimit);
    EXPECT_EQ(Dropped(3, LiveDrop::kQueueFull), 2u);
}

TEST_F(EMapLiveTest, WithoutItsPopupOrWhenFrozenFramesAreDropped) {
    Use(1, MF_K7000);
    emap.popup = nullptr;
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 80, true)));
    EXPECT_EQ(Dropped(1, LiveDrop::kNoPopup), 1u);
    EXPECT_EQ(DecodeQueued(1), 0);
    emap.popup = &popup;
    stream.m_bLiveFrozen = 1;
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 80, true)));
    EXPECT_EQ(Dropped(1, LiveDrop::kFrozen), 1u);
    EXPECT_TRUE(popup.Take().empty());
    // Closed again, frames go to the decode objects.
    host.emapLive = nullptr;
    stream.m_bLiveFrozen = 0;
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 80, true)));
    EXPECT_EQ(DecodeQueued(1), 1);
}

// Block k of the unit as the popup's channel choice names it; -1 drops the unit.
TEST_F(EMapLiveTest, AudioBlockOfThePopupsChannelGoesToItsAudioObject) {
    struct Case {
        const char* what;
        int family;
        Bytes unit;
        int channelSlot;
        DWORD askedMask;
        Bytes block;  // empty: nothing queued
    };
    const Case cases[] = {
        {"family 1, second block", MF_K7000, AudioUnit(0x5, 36, 48, true), 1, 0x5, Bytes(48, 3)},
        {"family 1, first block", MF_K7000, AudioUnit(0x5, 36, 48, true), 0, 0x5, Bytes(48, 1)},
        {"family 1, channel absent", MF_K7000, AudioUnit(0x5, 36, 48, true), -1, 0x5, {}},
        {"family 8", MF_VX3020N, AudioUnit(0x6, 36, 80, false), 1, 0x6, Bytes(80, 3)},
        {"family 10", MF_TW7000, AudioUnit(0x3, 36, 168, false), 0, 0x3, Bytes(168, 1)},
        {"family 5", MF_S7000, AudioUnit(0x9, 40, 48, true), 1, 0x9, Bytes(48, 4)},
        {"family 7", MF_VX3020, AudioUnit(0x9, 40, 80, false), 1, 0x9, Bytes(80, 4)},
        {"family 3, one channel", MF_P6000, P6000Unit(1, 600, 2048, 1, false, 1), 1, 0xFFFF,
         Bytes(512, 0xC0)},
        {"family 3, several, position 2", MF_P6000, P6000Unit(1, 600, 2048, 0x0B, true, 1), 2, 0x0B,
         Bytes(512, 0xC2)},
        {"family 3, absent", MF_P6000, P6000Unit(1, 600, 2048, 0x0B, true, 1), -1, 0x0B, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Use(1, c.family);
        popup.channelSlot = c.channelSlot;
        ASSERT_TRUE(Send(c.unit, 1));
        EXPECT_EQ(popup.asked, std::vector<DWORD>{c.askedMask});
        ASSERT_EQ(popup.audioBlocks.size(), c.block.empty() ? 0u : 1u);
        if (!c.block.empty()) {
            EXPECT_EQ(popup.audioBlocks[0], c.block);
        }
    }
}

TEST_F(EMapLiveTest, P7000AudioGoesWholeWhenThePopupsChannelIsInTheMask) {
    Use(1, MF_P7000);
    const Bytes unit = P7000AudioUnit(2, 0x4, 64);
    ASSERT_TRUE(Send(unit));
    ASSERT_EQ(popup.audioBlocks.size(), 1u);
    EXPECT_EQ(popup.audioBlocks[0], Bytes(unit.begin() + 132, unit.end()));
    popup.channelSlot = -1;
    ASSERT_TRUE(Send(unit));
    EXPECT_EQ(popup.audioBlocks.size(), 1u);
    EXPECT_EQ(popup.asked, (std::vector<DWORD>{0x4, 0x4}));
}

TEST_F(EMapLiveTest, WithoutThePopupsAudioObjectNoChannelIsChosen) {
    Use(1, MF_K7000);
    popup.audio = false;
    ASSERT_TRUE(Send(AudioUnit(0x5, 36, 48, true)));
    EXPECT_TRUE(popup.asked.empty());
    EXPECT_TRUE(popup.audioBlocks.empty());
}

TEST_F(EMapLiveTest, TheWindowsSequenceNumberReplacesTheConnections) {
    Use(1, MF_K7000);
    stream.m_wChannelMask = 0xF;
    stream.m_nLiveSeq = 9;
    emap.seq = 5;
    stream.LiveRequest(0);
    EXPECT_EQ(emap.seq.load(), 0);
    EXPECT_EQ(stream.m_nLiveSeq.load(), 9);
    const BYTE info[4] = {0x00, 0x01, 0x00, 0x0F};  // channels 0-3, channel 0 covert
    stream.ChannelInfo(info, 4);
    stream.ChannelInfo(info, 4);
    EXPECT_EQ(emap.seq.load(), 2);
    EXPECT_EQ(stream.m_nLiveSeq.load(), 9);
    EXPECT_EQ(stream.m_bLiveRequestPending.load(), 0);
    EXPECT_EQ(stream.m_bLiveOn.load(), 1);
    EXPECT_EQ(popup.repaints, (std::vector<bool>{false, false}));

    // Closed: the connection's own number again.
    host.emapLive = nullptr;
    stream.LiveStop();
    stream.LiveRequest(0);
    EXPECT_EQ(stream.m_nLiveSeq.load(), 0);
    stream.ChannelInfo(info, 4);
    EXPECT_EQ(stream.m_nLiveSeq.load(), 1);
    EXPECT_EQ(stream.m_wCovertMask.load(), 1);
    EXPECT_EQ(emap.seq.load(), 2);
}

TEST_F(EMapLiveTest, ClosingAConnectionStopsThePopupThatShowsIt) {
    struct Case {
        int popupSlot;
        bool popupOpen;
        int stops;
    };
    const Case cases[] = {{4, true, 1}, {5, true, 0}, {4, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popupSlot);
        conntest::FakeHost connHost;
        StandInEMap window;
        StandInPopup shown;
        shown.slot = c.popupSlot;
        window.popup = c.popupOpen ? &shown : nullptr;
        connHost.emapLive = &window;
        CDvrConnection conn{connHost, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
        conn.DestroyWindow();
        EXPECT_EQ(window.stops, c.stops);
    }
}

// The popup's close against a push on its way: the receive thread has read the popup and is inside the
// push when the window closes it. The close returns only once that push has ended, and a unit after it
// finds no popup.
struct HeldPopup : StandInPopup {
    std::atomic<bool> inPush{false}, release{false}, pushEnded{false};
    EMapFrameQueue& FrameQueue() override {
        inPush = true;
        while (!release.load()) std::this_thread::yield();
        // The push holds its use of the popup until after this returns.
        pushEnded = true;
        return queue;
    }
};
struct GatedEMap : IEMapLive {
    CEMapPopupGate gate;
    std::atomic<int> seq{0};
    IEMapLivePopup* LivePopup() override { return gate.Current(); }
    CEMapPopupGate::Use UsePopup() override { return gate.Enter(); }
    std::atomic<int>& LiveSeq() override { return seq; }
    void StopLiveView() override {}
};

TEST_F(EMapLiveTest, ThePopupsCloseWaitsForThePushOnItsWay) {
    HeldPopup held;
    GatedEMap window;
    window.gate.Open(&held);
    host.emapLive = &window;
    Use(1, MF_K7000);
    std::thread receive([&] { EXPECT_TRUE(Send(StreamVideoUnit(1, 0, 80, true))); });
    ASSERT_TRUE(conntest::WaitUntil([&] { return held.inPush.load(); }));
    EXPECT_EQ(window.gate.Uses(), 1);
    std::atomic<bool> closed{false}, pushEndedAtClose{false};
    std::thread closer([&] {
        window.gate.Close();
        pushEndedAtClose = held.pushEnded.load();
        closed = true;
    });
    // Close has taken the popup away from new uses and waits for this one.
    ASSERT_TRUE(conntest::WaitUntil([&] { return window.gate.Current() == nullptr; }));
    EXPECT_FALSE(closed.load());
    held.release = true;
    receive.join();
    closer.join();
    EXPECT_TRUE(pushEndedAtClose.load());
    EXPECT_EQ(held.Take().size(), 1u);
    EXPECT_EQ(window.gate.Uses(), 0);

    // After the close nothing reaches the popup.
    held.inPush = false;
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 80, true)));
    EXPECT_FALSE(held.inPush.load());
    EXPECT_TRUE(held.Take().empty());
    EXPECT_EQ(Dropped(1, LiveDrop::kNoPopup), 1u);
    host.emapLive = nullptr;
}

// The same one level up: the receive thread holds the e-map window (through the host's gate) while it
// pushes into the popup, and the window goes. The host's close of the window returns only once that
// push has ended, so the window can be freed right after it; later units find no window.
TEST_F(EMapLiveTest, TheWindowsCloseWaitsForThePushOnItsWay) {
    auto held = std::make_unique<HeldPopup>();
    auto window = std::make_unique<GatedEMap>();
    window->gate.Open(held.get());
    CEMapWindowGate windowGate;
    windowGate.Open(window.get());
    host.emapLive = window.get();
    host.emapGate = &windowGate;
    Use(1, MF_K7000);
    std::thread receive([&] { EXPECT_TRUE(Send(StreamVideoUnit(1, 0, 80, true))); });
    ASSERT_TRUE(conntest::WaitUntil([&] { return held->inPush.load(); }));
    EXPECT_EQ(windowGate.Uses(), 1);
    std::atomic<bool> closed{false}, pushEndedAtClose{false};
    std::thread closer([&] {
        // As the window's close runs it: away from the host, then the popup, then the window freed.
        host.emapLive = nullptr;
        windowGate.Close();
        pushEndedAtClose = held->pushEnded.load();
        window->gate.Close();
        window.reset();
        closed = true;
    });
    ASSERT_TRUE(conntest::WaitUntil([&] { return windowGate.Current() == nullptr; }));
    EXPECT_FALSE(closed.load());
    held->release = true;
    receive.join();
    closer.join();
    EXPECT_TRUE(pushEndedAtClose.load());
    EXPECT_EQ(windowGate.Uses(), 0);
    EXPECT_EQ(held->Take().size(), 1u);

    // The window has gone: a unit reaches nothing of it.
    held->inPush = false;
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 80, true)));
    EXPECT_FALSE(held->inPush.load());
    EXPECT_TRUE(held->Take().empty());
    host.emapGate = nullptr;
}

}  // namespace
