// The program's connection against a simulated recorder over loopback, for every family and the older
// generation: live video asked for a Multi screen (and the Single screen), taken out of the decode
// objects by their consumer contract and compared, item by item, with what the recorder recorded
// sending; audio of the heard channel, told by its tone; each fault's drop and the resume on a key
// frame with the connection up; a stop and restart that leave nothing behind; remote play with its
// grants; the reconnect's live restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/AudioListenThread.h"
#include "app/ZelkomApp.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "protocol/AutoConnect.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "records/FrameQueueItem.h"
#include "records/ModelFamily.h"
#include "records/Live.h"

using namespace conntest;

namespace {

constexpr int kChannels = 4;

// One recorder, one logged-in connection, the main window's screens in Multi mode.
struct Streaming {
    Streaming(int generation, int family, int channels = kChannels) {
        sc.family = generation == 0 ? 3 : family;
        sc.generation = generation;
        sc.channels = channels;
        sc.password = "pw";
        rec = std::make_unique<CSimRecorder>(sc);
        SimLiveConfig live;
        for (auto& f : live.format) f = {352, 240, 10};
        live.audioFlag = true;
        live.maxFragment = 3000;
        live.recordLimit = 4096;
        rec->Live().SetConfig(live);
        port = rec->Listen();
        f.dlg.App().Live().m_nScreenMode = 0;
        // No decoder: the loops stop at once and the items stay queued for the checks here.
        f.dlg.App().Decode().m_ffmpeg.Unbind();
        f.dlg.App().Decode().m_bOlderLoopsOff = true;
        EXPECT_EQ(f.dlg.App().Connections().ConnectSite(
                      SiteLogin::Of("127.0.0.1", port, "admin", "pw", "site"), nullptr, &slot),
                  ConnectResult::Started);
        c = f.dlg.App().SlotConnection(slot);
        ok = c && WaitUntil([&] { return c->m_nLoginState == 2 && rec->LoggedInCount() == 1; }, 10000);
        if (ok) conn = rec->LoggedInConnections().at(0);
    }
    ~Streaming() { f.dlg.App().Connections().DisconnectAll(); }

    bool Request(WORD mask, int screen = 1) {
        c->m_wChannelMask = mask;
        c->LiveRequest(screen);
        return WaitUntil([&] { return c->m_bLiveOn.load() != 0; });
    }
    CMultiScreenDlg& Screen(int n = 1) { return *f.dlg.App().Live().Multi(n); }

    // Takes `n` items of `channel` as a decode loop does (four queued, the oldest out).
    std::vector<FrameBlockPtr> Take(int channel, std::size_t n, int realMs = 20000) {
        std::vector<FrameBlockPtr> items;
        WaitUntil(
            [&] {
                auto* v = static_cast<CVideoThread*>(c->m_pVideoThread[channel].load());
                if (!v) return true;
                // Without a decoder the object's loop stopped at once; the test consumes in its place.
                if (v->m_nThreadID == 0) v->m_bStop = 0;
                if (FrameBlockPtr item = v->TakeFrame()) items.push_back(std::move(item));
                return items.size() >= n;
            },
            realMs);
        return items;
    }
    std::vector<FrameBlockPtr> TakeAudio(std::size_t n) {
        std::vector<FrameBlockPtr> packets;
        WaitUntil(
            [&] {
                CAudioListenThread* a = c->m_pAudioListen;
                if (!a) return true;
                if (FrameBlockPtr p = a->TakePacket()) packets.push_back(std::move(p));
                return packets.size() >= n;
            },
            20000);
        return packets;
    }

    SimConfig sc;
    std::unique_ptr<CSimRecorder> rec;
    MainFixture f;
    int port = 0, slot = -1, conn = -1;
    CDvrConnection* c = nullptr;
    bool ok = false;
};

FrameItemLayout LayoutOf(int generation, int family) {
    FrameItemLayout l = FrameItemLayout::kMain;
    FrameItemLayoutFor(generation, family, &l);
    return l;
}

// The sent unit whose frame data the item carries, checked field by field; null when none is.
const SimSentUnit* Match(const std::vector<SimSentUnit>& sent, FrameItemLayout layout,
                         const CFrameBlock& item, std::string* why) {
    FrameItemView view;
    if (!ReadFrameItem(layout, item, &view)) return *why = "short item", nullptr;
    // A looping clip sends the same bytes again: the unit whose fields agree too.
    std::string mismatch;
    for (const SimSentUnit& u : sent) {
        if (!u.sent || u.audio || u.Data().size() != view.size ||
            std::memcmp(u.Data().data(), view.data, view.size) != 0)
            continue;
        std::string bad;
        switch (layout) {
            case FrameItemLayout::kOlder:
                if (view.parts.prefix.dataLength != u.unit.size()) bad = "older unit length";
                break;
            case FrameItemLayout::kP7000:
                if (view.parts.p7000.channel != u.channel || view.parts.p7000.keyFrame != (u.key ? 1 : 0) ||
                    view.parts.p7000.width != u.width)
                    bad = "P7000 fields";
                break;
            default: {
                const FrameInfo& i = view.parts.info;
                const bool key = layout == FrameItemLayout::kP6000 ? i.frameKind == 1 : i.frameKind == 0;
                if (i.channel != u.channel || key != u.key || i.width != u.width || i.height != u.height ||
                    i.timeSeconds != u.timeSeconds || i.dataLength != view.size)
                    bad = "frame info";
            }
        }
        if (view.parts.header.CamID() != u.channel) bad = "CamID";
        if (bad.empty()) return &u;
        mismatch = bad;
    }
    if (!mismatch.empty()) return *why = mismatch, nullptr;
    *why = "no unit sent with these bytes (" + std::to_string(view.size) + " bytes, " +
           std::to_string(sent.size()) + " sent, first " +
           (sent.empty() ? std::string("-") : std::to_string(sent[0].Data().size())) + ")";
    return nullptr;
}

// Checks that the items are sent units in their order, the first a key frame; returns their sequence
// numbers.
std::vector<std::uint64_t> CheckAgainstSent(const Streaming& s, int generation, int family, int channel,
                                            const std::vector<FrameBlockPtr>& items, bool play = false) {
    const std::vector<SimSentUnit> sent = s.rec->Live().Sent(s.conn, channel, play);
    std::vector<std::uint64_t> seqs;
    for (std::size_t k = 0; k < items.size(); ++k) {
        std::string why;
        const SimSentUnit* u = Match(sent, LayoutOf(generation, family), *items[k], &why);
        EXPECT_TRUE(u) << "channel " << channel << " item " << k << ": " << why;
        if (!u) break;
        if (k == 0 && generation != 0) {
            EXPECT_TRUE(u->key) << "the first item is a key frame";
        }
        if (!seqs.empty()) {
            EXPECT_GT(u->seq, seqs.back()) << "in the order sent";
        }
        seqs.push_back(u->seq);
    }
    return seqs;
}

struct FamilyCase {
    int generation, family;
};
const FamilyCase kFamilies[] = {
    {0, 0},        {1, MF_K7000}, {1, MF_P7000},  {1, MF_P6000},   {1, MF_M7000},
    {1, MF_S7000}, {1, MF_N2150}, {1, MF_VX3020}, {1, MF_VX3020N}, {1, MF_TW7000},
};

class LiveEndToEnd : public testing::TestWithParam<FamilyCase> {};

TEST_P(LiveEndToEnd, EveryItemIsAUnitTheRecorderSentAndTheHeardChannelsToneArrives) {
    const FamilyCase fc = GetParam();
    CClockOverride fast(ClockMode::Scaled, 4);
    Streaming s(fc.generation, fc.family);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.rec->Live().PrepareClips(0x0003));
    ASSERT_TRUE(s.Request(0x0003));
    // The heard channel: channel 1 on its own tile, so every family's rule lets its audio through.
    s.Screen().SetSplitModePage(0, 1);
    s.Screen().SetFocusChannel(1);
    for (int ch : {0, 1}) {
        SCOPED_TRACE(ch);
        const auto items = s.Take(ch, 6);
        ASSERT_EQ(items.size(), 6u);
        CheckAgainstSent(s, fc.generation, fc.family, ch, items);
        EXPECT_GE(s.c->Counts(ch).assembled, 6u);
    }
    if (fc.generation != 0) {
        const auto packets = s.TakeAudio(3);
        ASSERT_EQ(packets.size(), 3u);
        for (const FrameBlockPtr& p : packets) {
            // Found in a sent unit of channel 1, at channel 1's block.
            bool found = false;
            for (int ch : {0, 1})
                for (const SimSentUnit& u : s.rec->Live().Sent(s.conn, ch)) {
                    if (!(u.audioMask >> 1 & 1)) continue;
                    std::size_t at = 0;
                    if (fc.family == MF_P7000)
                        at = live_unit::kP7000AudioAt;
                    else if (fc.family == MF_P6000)
                        at = u.layout.dataAt + live_unit::P6000AudioBlockAt(int(u.layout.dataLength) - 40, 0);
                    else
                        at = 64 + std::size_t(std::popcount(u.audioMask & 1u)) *
                                      live_unit::AudioBlockSize(fc.family);
                    found |= at + p->Size() <= u.unit.size() &&
                             std::memcmp(u.unit.data() + at, p->Data(), p->Size()) == 0;
                }
            EXPECT_TRUE(found) << "an audio packet of " << p->Size() << " bytes is not channel 2's tone";
        }
    }
    EXPECT_EQ(s.c->m_nLoginState.load(), 2);
    EXPECT_NE(s.c->CountsText().Find("ch02 queued"), -1);
}

INSTANTIATE_TEST_SUITE_P(Families, LiveEndToEnd, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<FamilyCase>& i) {
                             return i.param.generation == 0
                                        ? std::string("Older")
                                        : std::string("Family") + std::to_string(i.param.family);
                         });

TEST(LiveEndToEndSingle, TheSingleScreenGetsTheSameUnits) {
    CClockOverride fast(ClockMode::Scaled, 4);
    Streaming s(1, MF_S7000);
    ASSERT_TRUE(s.ok);
    s.f.dlg.App().Live().m_nScreenMode = 1;
    ASSERT_TRUE(s.Request(0x0003, 0));
    const auto items = s.Take(0, 5);
    ASSERT_EQ(items.size(), 5u);
    CheckAgainstSent(s, 1, MF_S7000, 0, items);
}

// Each fault: its drop is counted, the next item after it is a key frame, and the connection stays up.
TEST(LiveEndToEndFaults, EachFaultDropsAndTheChannelResumesOnAKeyFrame) {
    struct Case {
        int family;
        SimLiveFault fault;
        LiveDrop drop;
        bool keyResume = true;
    };
    const Case cases[] = {
        {MF_K7000, SimLiveFault::TruncatedUnit, LiveDrop::kSizeCheck},
        {MF_K7000, SimLiveFault::BadSize20, LiveDrop::kSizeCheck},
        {MF_K7000, SimLiveFault::LostFragment, LiveDrop::kSizeCheck},
        {MF_K7000, SimLiveFault::UnitPastBuffer, LiveDrop::kOversize},
        {MF_P7000, SimLiveFault::BadP7000Length, LiveDrop::kBadLength},
        {MF_P6000, SimLiveFault::BadVideoSize, LiveDrop::kBadLength},
        // A unit without its marker names no channel: it is dropped and the next frame goes on.
        {MF_P6000, SimLiveFault::NoP6000Marker, LiveDrop::kBadMarker, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " " << SimLiveFaultName(c.fault));
        CClockOverride fast(ClockMode::Scaled, 4);
        Streaming s(1, c.family);
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.Request(0x0001));
        ASSERT_EQ(s.Take(0, 2).size(), 2u);
        ASSERT_TRUE(s.rec->Live().InjectFault(c.fault, 0, 1));
        const int channelCounted =
            c.drop == LiveDrop::kOversize || c.drop == LiveDrop::kBadMarker ? CLiveStream::kNoChannel : 0;
        ASSERT_TRUE(WaitUntil([&] { return s.c->Counts(channelCounted).dropped[int(c.drop)] >= 1; }, 20000))
            << s.c->CountsText();
        // What the recorder sent from the fault on: the first item taken after it is a key frame.
        std::uint64_t faultSeq = 0;
        for (const SimSentUnit& u : s.rec->Live().Sent(s.conn, 0))
            if (u.fault == c.fault) faultSeq = u.seq;
        std::vector<FrameBlockPtr> items;
        std::vector<std::uint64_t> seqs;
        while (seqs.empty() || seqs.back() <= faultSeq) {
            items = s.Take(0, 1);
            ASSERT_EQ(items.size(), 1u);
            std::string why;
            const auto sent = s.rec->Live().Sent(s.conn, 0);
            const SimSentUnit* u = Match(sent, LayoutOf(1, c.family), *items[0], &why);
            ASSERT_TRUE(u) << why;
            EXPECT_NE(u->fault, c.fault) << "the faulty unit was not queued";
            if (c.keyResume && u->seq > faultSeq) {
                EXPECT_TRUE(u->key) << "resumes on a key frame";
            }
            seqs.push_back(u->seq);
        }
        EXPECT_EQ(s.c->m_nLoginState.load(), 2);
        EXPECT_EQ(s.rec->LoggedInCount(), 1u);
    }
}

TEST(LiveEndToEndStop, StopAndRestartLeaveNoItemBehind) {
    CClockOverride fast(ClockMode::Scaled, 4);
    Streaming s(1, MF_N2150);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.Request(0x0003));
    ASSERT_EQ(s.Take(1, 3).size(), 3u);
    s.c->LiveStop();
    for (auto& v : s.c->m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
    EXPECT_EQ(s.c->m_pAudioListen.load(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return s.rec->Live().LiveConnections().empty(); }));
    EXPECT_EQ(s.c->m_bLiveOn.load(), 0);

    s.rec->Live().ClearSent();
    ASSERT_TRUE(s.Request(0x0003));
    const auto items = s.Take(1, 4);
    ASSERT_EQ(items.size(), 4u);
    // Only units of the new stream, from a key frame, all of its sequence.
    CheckAgainstSent(s, 1, MF_N2150, 1, items);
    for (const FrameBlockPtr& item : items) {
        FrameItemView view;
        ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kS7000, *item, &view));
        EXPECT_EQ(view.parts.prefix.liveSeq, 1u);
    }
}

// Remote play against the recorder: every variant's items are units it sent, and frames keep coming
// because the program grants them.
TEST(PlayEndToEnd, PlayDataOfEachVariantIsQueuedAndGranted) {
    for (int family : {MF_K7000, MF_N2150, MF_P7000, MF_P6000}) {
        SCOPED_TRACE(family);
        CClockOverride fast(ClockMode::Scaled, 10);
        Streaming s(1, family);
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.rec->Live().PrepareClips(0x0001));
        CDvrConnection& c = *s.c;
        c.m_nScreenIdx = 1;
        s.Screen().SetChannelMask(0x0001, false);
        s.Screen().SetSource(2);
        c.m_pVideoThread[0] = new CVideoThread(c.VideoHost(), s.slot, 1, 0);
        for (auto& skip : c.m_bSkipToKey) skip = 1;
        c.ResetPlayStream();
        c.m_bRemotePlayOn = 1;
        SimPlayState ps;
        ps.channelMask = 0x0001;
        ps.initialCredit = 50;
        ASSERT_TRUE(s.rec->Live().StartPlay(s.conn, ps));
        // More than the first credit: the recorder waits unless the program grants.
        const auto items = s.Take(0, 60, 40000);
        ASSERT_EQ(items.size(), 60u) << c.CountsText() << " sent "
                                     << s.rec->Live().PlayStats(s.conn).videoSent;
        CheckAgainstSent(s, 1, family, 0, items, true);
        const SimPlayStats st = s.rec->Live().PlayStats(s.conn);
        EXPECT_GE(st.grantMessages, 1u);
        EXPECT_EQ(st.granted % (family == MF_N2150 ? 24 : 48), 0u);
        s.rec->Live().StopPlay(s.conn);
        c.m_bRemotePlayOn = 0;
    }
}

// The recorder goes away while live: the reconnect restores the same mask on the same screen.
TEST(LiveEndToEndReconnect, ARestartedRecorderGetsTheRememberedLiveRequest) {
    CClockOverride fast(ClockMode::Scaled, 20);
    Streaming s(1, MF_K7000);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.Request(0x0005, 3));
    s.rec->Sim().CloseConnection(s.conn);
    ConnClosedPump pump(s.f.poster, s.f.dlg);
    ASSERT_TRUE(WaitUntil([&] {
        return s.f.dlg.App().GetSlotRecord(s.slot).state == 2 && !s.f.dlg.App().SlotConnection(s.slot);
    }));
    const ConnSlotRecord lost = s.f.dlg.App().GetSlotRecord(s.slot);
    EXPECT_EQ(lost.liveMask, 0x0005);
    EXPECT_EQ(lost.screen, 3);
    EXPECT_EQ(s.Screen(3).Source(), 0);  // the stop freed the screen
    s.rec->Stop();

    // The recorder comes back on its port; it logs what it receives.
    SimConfig sc = s.sc;
    CSimRecorder again(sc);
    ASSERT_EQ(again.Listen(s.port), s.port);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return again.Live().LiveMask(
                       again.LoggedInConnections().empty() ? -1 : again.LoggedInConnections()[0]) != 0;
        },
        30000));
    EXPECT_EQ(again.Live().LiveMask(again.LoggedInConnections()[0]), 0x0005);
    CDvrConnection* c = s.f.dlg.App().SlotConnection(s.slot);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_nScreenIdx.load(), 3);
    EXPECT_EQ(s.Screen(3).Source(), 1);
    pump.Stop();
}

// The restore's decoders held where they are handed over, made but not yet placed.
struct RestoreProbe {
    std::atomic<bool> made{false}, release{false};
    std::vector<CVideoThread*> decoders;
    int instances = 0;  // decode objects then
    void Hook(CAutoConnectThread& a) {
        a.m_onDecodersMade = [this](CVideoThread* const* v, int n) {
            decoders.assign(v, v + n);
            instances = CVideoThread::LiveInstances();
            made = true;
            while (!release) std::this_thread::yield();
        };
    }
};

// A reconnect object of the slot whose own thread has ended, finding no live view to restore (the
// record's mask is 0), so that the test runs the restore itself, on a thread of its own.
struct TestRestore {
    explicit TestRestore(Streaming& s) {
        const ConnSlotRecord idle = s.f.dlg.App().GetSlotRecord(s.slot);
        a = std::make_unique<CAutoConnectThread>(s.f.dlg.App(), &idle);
        ready = idle.liveMask == 0 && WaitUntil([&] { return a->m_nThreadID == 0; }, 20000);
        probe.Hook(*a);
        a->m_bStop = 0;
    }
    ~TestRestore() {
        probe.release = true;
        if (t.joinable()) t.join();
    }
    void Run(const ConnSlotRecord& r) {
        t = std::thread([this, r] { a->RestoreLive(r); });
    }
    void Finish() {
        probe.release = true;
        t.join();
    }
    std::unique_ptr<CAutoConnectThread> a;
    RestoreProbe probe;
    std::thread t;
    bool ready = false;
};

ConnSlotRecord RecordToRestore(Streaming& s) {
    ConnSlotRecord r = s.f.dlg.App().GetSlotRecord(s.slot);
    r.liveMask = 0x0005;
    r.screen = 3;
    return r;
}

// The reconnect's restore makes its decoders, a thread and buffers each, before it takes the screens'
// lock and the slot lock, which other threads take meanwhile; it then places those very decoders in
// a short hold, with the source each would have read once the request had marked its screen live.
TEST(LiveEndToEndReconnect, TheRestoresDecodersAreMadeOutsideTheLocksAndPlacedAsMade) {
    CClockOverride fast(ClockMode::Scaled, 20);
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "Single" : "Multi");
        Streaming s(1, MF_K7000);
        ASSERT_TRUE(s.ok);
        s.f.dlg.App().Live().m_nScreenMode = mode;
        const int before = CVideoThread::LiveInstances();
        TestRestore restore(s);
        ASSERT_TRUE(restore.ready);
        RestoreProbe& p = restore.probe;
        restore.Run(RecordToRestore(s));
        ASSERT_TRUE(WaitUntil([&] { return p.made.load(); }));
        // Held there with its decoders made: another thread takes both locks, and nothing is placed yet.
        CWatchedSection& slotLock = s.f.dlg.App().Connections().m_csSlots;
        const bool slotLockFree = slotLock.TryLock();
        if (slotLockFree) slotLock.Unlock();
        EXPECT_TRUE(slotLockFree);
        CCriticalSection& screens = s.f.dlg.App().ReconnectLock();
        const bool screensLockFree = screens.TryLock();
        if (screensLockFree) screens.Unlock();
        EXPECT_TRUE(screensLockFree);
        ASSERT_EQ(p.decoders.size(), std::size_t{kChannels});
        EXPECT_EQ(p.instances, before + kChannels);
        EXPECT_EQ(s.c->m_pVideoThread[0].load(), nullptr);
        if (mode == 0) {
            EXPECT_EQ(s.Screen(3).Source(), 0);
        }

        restore.Finish();
        for (int c = 0; c < kChannels; ++c) EXPECT_EQ(s.c->m_pVideoThread[c].load(), p.decoders[c]) << c;
        EXPECT_EQ(CVideoThread::LiveInstances(), before + kChannels);  // none made under the locks
        EXPECT_EQ(s.c->m_nScreenIdx.load(), mode == 1 ? 0 : 3);
        for (CVideoThread* v : p.decoders) {
            EXPECT_TRUE(v->HasFamily());
            EXPECT_TRUE(v->Source() ==
                        ResolveVideoSource(s.f.dlg.App().VideoThreadHost(), s.slot, s.c->m_nScreenIdx));
        }
        ASSERT_TRUE(WaitUntil([&] { return s.rec->Live().LiveMask(s.conn) == 0x0005; }));
        if (mode == 0) {
            EXPECT_EQ(s.Screen(3).Source(), 1);
        }
    }
}

// A slot whose connection is closed while the restore makes its decoders gets none: they are
// stopped and deleted, none of their threads left, and the screen stays free.
TEST(LiveEndToEndReconnect, ASlotClosedWhileTheRestoresDecodersAreMadeGetsNone) {
    CClockOverride fast(ClockMode::Scaled, 20);
    Streaming s(1, MF_K7000);
    ASSERT_TRUE(s.ok);
    const int before = CVideoThread::LiveInstances();
    TestRestore restore(s);
    ASSERT_TRUE(restore.ready);
    restore.Run(RecordToRestore(s));
    ASSERT_TRUE(WaitUntil([&] { return restore.probe.made.load(); }));
    EXPECT_EQ(restore.probe.instances, before + kChannels);
    s.f.dlg.App().DisconnectSlot(s.slot, nullptr);
    ASSERT_EQ(s.f.dlg.App().SlotConnection(s.slot), nullptr);
    restore.Finish();
    EXPECT_EQ(CVideoThread::LiveInstances(), before);
    EXPECT_EQ(s.Screen(3).Source(), 0);
    for (const auto& m : s.rec->Sim().Messages()) EXPECT_NE(m.header.Command(), cmd::LIVE_REQ);
}

}  // namespace
