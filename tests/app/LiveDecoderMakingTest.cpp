// The main window's live requests make their decoders, a thread and buffers each, with the slot lock
// free: made under it, a hundred recorders' worth kept every window and thread that wanted the lock
// waiting. They are placed under the lock afterwards only on the connection they were made for.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ConnectionTable.h"
#include "app/MainLive.h"
#include "app/MainMulti.h"
#include "app/ScreenControls.h"
#include "app/ZelkomApp.h"
#include "media/VideoThread.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/DvrConnection.h"
#include "protocol/SocketPair.h"
#include "protocol/Transport.h"
#include "records/ModelFamily.h"

namespace {

using Bytes = std::vector<BYTE>;

// LIVE_REQ for every channel, written from the header's layout: code word 16 x 128, payload size 4,
// then the mask as a big-endian word.
const Bytes kLiveRequestAll = {0, 0, 0x08, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

constexpr int kChannels = 4;

// A logged-in newer recorder of four channels, not live, in slot 0 of the program's table without
// threads of its own; its recorder is the test's end of a socket pair. The window is in Multi mode.
struct IdleConnection {
    conntest::MainFixture f;
    SocketPair sp;
    CDvrConnection c{f.dlg.App(), SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 0, nullptr};
    IdleConnection() {
        Setup(c);
        Place(&c);
        f.dlg.Screens().m_nScreenMode = 0;
        f.dlg.App().Live().m_nScreenMode = 0;
        ConnSlotRecord r = f.dlg.App().Connections().GetSlotRecord(0);
        r.state = 1;
        f.dlg.App().Connections().SetSlotRecord(0, r);
    }
    ~IdleConnection() {
        Place(nullptr);
        c.m_hSocket = INVALID_SOCKET;  // the pair closes its own ends
    }
    void Setup(CDvrConnection& k) {
        k.m_nGeneration = 1;
        k.m_nModelFamily = MF_K7000;
        k.m_nChannelNum = kChannels;
        k.m_bLoggedIn = 1;
        k.m_hSocket = sp.client;
    }
    void Place(CDvrConnection* p) {
        CCsGuard g(f.dlg.App().Connections().m_csSlots);
        f.dlg.App().Connections().m_pConn[0] = p;
    }
    CMainLive& Live() { return f.dlg.App().Live(); }
    // The next `n` bytes the recorder reads, waiting up to a few seconds for each part.
    Bytes Read(std::size_t n) {
        Bytes b(n);
        std::size_t got = 0;
        while (got < n && SockWaitEvents(sp.peer, FD_READ, 10000) > 0) {
            const int r = SockRecv(sp.peer, b.data() + got, static_cast<int>(n - got));
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        b.resize(got);
        return b;
    }
};

// What the hook saw each time a request's decoders had been made.
struct Made {
    bool slotLockHeld = false;
    int count = 0;
    CVideoThread* first[kChannels] = {};
};

struct PathCase {
    const char* name;
    std::function<void(IdleConnection&)> run;  // returns once the request has gone
};

}  // namespace

TEST(LiveDecoderMaking, TheRequestsDecodersAreMadeWithTheSlotLockFreeAndPlacedOnTheirConnection) {
    const PathCase cases[] = {
        {"free screens", [](IdleConnection& s) { s.f.dlg.Multi()->TakeFreeScreens(); }},
        {"live on login",
         [](IdleConnection& s) {
             s.Live().RequestLiveOnLogin({0});
             ASSERT_TRUE(ztest::WaitUntil([&] { return s.c.m_bLiveRequestPending.load() != 0; }));
         }},
    };
    for (const PathCase& k : cases) {
        SCOPED_TRACE(k.name);
        IdleConnection s;
        std::vector<Made> seen;
        std::mutex m;
        s.Live().m_onLiveDecodersMade = [&](int, CVideoThread* const* made) {
            Made one;
            one.slotLockHeld = s.f.dlg.App().Connections().m_csSlots.CurrentHold(nullptr, nullptr);
            for (int ch = 0; ch < 16; ++ch) one.count += made[ch] != nullptr;
            for (int ch = 0; ch < kChannels; ++ch) one.first[ch] = made[ch];
            std::lock_guard<std::mutex> g(m);
            seen.push_back(one);
        };
        k.run(s);
        EXPECT_EQ(s.Read(kLiveRequestAll.size()), kLiveRequestAll);
        std::lock_guard<std::mutex> g(m);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].slotLockHeld);
        EXPECT_EQ(seen[0].count, kChannels);
        // The request took the ones made outside, not new ones of its own.
        for (int ch = 0; ch < kChannels; ++ch) EXPECT_EQ(s.c.m_pVideoThread[ch].load(), seen[0].first[ch]);
        s.Live().m_onLiveDecodersMade = nullptr;
    }
}

TEST(LiveDecoderMaking, AConnectionThatWentOrWasReplacedMeanwhileDoesNotGetTheDecoders) {
    // Gone: nothing is asked, and what was made is deleted.
    {
        IdleConnection s;
        const int before = CVideoThread::LiveInstances();
        int made = 0;
        s.Live().m_onLiveDecodersMade = [&](int, CVideoThread* const*) {
            ++made;
            s.Place(nullptr);
        };
        s.f.dlg.Multi()->TakeFreeScreens();
        EXPECT_EQ(made, 1);
        EXPECT_EQ(CVideoThread::LiveInstances(), before);
        EXPECT_EQ(SockBytesAvailable(s.sp.peer), 0);
        EXPECT_EQ(s.c.m_bLiveRequestPending.load(), 0);
    }
    // Replaced: the new connection is asked, with decoders made for it, again with the lock free.
    {
        IdleConnection s;
        CDvrConnection other(s.f.dlg.App(), SiteLogin::Of("10.1.2.4", 9000, "admin", "pw", "Yard"), 0,
                             nullptr);
        s.Setup(other);
        std::vector<CVideoThread*> firsts;
        bool held = false;
        s.Live().m_onLiveDecodersMade = [&](int, CVideoThread* const* made) {
            held = held || s.f.dlg.App().Connections().m_csSlots.CurrentHold(nullptr, nullptr);
            firsts.push_back(made[0]);
            if (firsts.size() == 1) s.Place(&other);
        };
        s.f.dlg.Multi()->TakeFreeScreens();
        EXPECT_EQ(s.Read(kLiveRequestAll.size()), kLiveRequestAll);
        ASSERT_EQ(firsts.size(), 2u);
        EXPECT_FALSE(held);
        EXPECT_EQ(s.c.m_bLiveRequestPending.load(), 0);
        ASSERT_NE(firsts[1], nullptr);
        EXPECT_EQ(other.m_pVideoThread[0].load(), firsts[1]);
        s.Live().m_onLiveDecodersMade = nullptr;
        s.Place(&s.c);
        other.m_hSocket = INVALID_SOCKET;
    }
}
