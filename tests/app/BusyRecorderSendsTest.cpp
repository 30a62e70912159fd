// What a Multi screen sends its recorder under the slot lock (the channels it shows, the PTZ channel it
// follows) is not sent while the recorder has stopped reading and its socket is full: that send would
// wait out its limit with the lock held. It is kept, the newest only, and sent on the window timer's
// turn once the recorder reads again; a connection that has left the screen by then is sent nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/CmsDlg.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/DvrConnection.h"
#include "protocol/SocketPair.h"
#include "protocol/Transport.h"
#include "records/ModelFamily.h"

namespace {

using Bytes = std::vector<BYTE>;

// A logged-in newer connection live on Multi screen 1, whose recorder is the test's end of a socket
// pair. It sits in slot 0 of the program's table without threads of its own.
struct ScreenConnection {
    conntest::MainFixture f;
    SocketPair sp;
    CDvrConnection c{f.dlg.App(), SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 0, nullptr};
    ScreenConnection() {
        c.m_nGeneration = 1;
        c.m_nModelFamily = MF_K7000;
        c.m_bLoggedIn = 1;
        c.m_bLiveOn = 1;
        c.m_nScreenIdx = 1;
        c.m_hSocket = sp.client;
        Place(&c);
    }
    ~ScreenConnection() {
        Place(nullptr);
        c.m_hSocket = INVALID_SOCKET;  // the pair closes its own ends
    }
    void Place(CDvrConnection* p) {
        CCsGuard g(f.dlg.App().Connections().m_csSlots);
        f.dlg.App().Connections().m_pConn[0] = p;
    }
    CMainMulti& Multi() { return *f.dlg.Multi(); }
    // The recorder stops reading: the socket is filled until it takes no more; the bytes queued.
    std::size_t Fill() {
        Bytes chunk(65536, 0x33);
        std::size_t queued = 0;
        for (int n; (n = SockSend(sp.client, chunk.data(), static_cast<int>(chunk.size()))) > 0;)
            queued += static_cast<std::size_t>(n);
        return queued;
    }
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

// The two messages, written from the header's layout: code word command x 128, payload size 4, then the
// four payload bytes.
const Bytes kShownChannels0F = {0, 0, 0x08, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F};
const Bytes kShownChannel1 = {0, 0, 0x08, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
const Bytes kPtzChannel5 = {0, 0, 0x8D, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};

struct SendCase {
    const char* name;
    std::function<void(CMainMulti&)> first, newer;
    Bytes wire;  // what the newer of the two sends
};

}  // namespace

TEST(BusyRecorderSends, AScreensSendWaitsForTheRecorderToReadAgainOutsideTheSlotLock) {
    const SendCase cases[] = {
        {"shown channels", [](CMainMulti& m) { m.RequestShownChannels(0, 0x00FF); },
         [](CMainMulti& m) { m.RequestShownChannels(0, 0x000F); }, kShownChannels0F},
        {"PTZ channel", [](CMainMulti& m) { m.FollowPtzChannel(0, 2); },
         [](CMainMulti& m) { m.FollowPtzChannel(0, 5); }, kPtzChannel5},
    };
    for (const SendCase& k : cases) {
        SCOPED_TRACE(k.name);
        ScreenConnection s;
        // A recorder that reads is sent at once.
        k.newer(s.Multi());
        EXPECT_EQ(s.Read(k.wire.size()), k.wire);

        // It stops reading: two asks while it is stalled send nothing (each would have waited out the
        // send limit with the slot lock held).
        const std::size_t queued = s.Fill();
        ASSERT_TRUE(SendWouldWait(s.sp.client));
        k.first(s.Multi());
        k.newer(s.Multi());
        s.Multi().SendDeferred();  // still stalled: kept
        EXPECT_EQ(s.Read(queued).size(), queued);
        EXPECT_EQ(SockBytesAvailable(s.sp.peer), 0);

        // It reads again: the timer's turn sends the newest ask, once.
        s.Multi().SendDeferred();
        EXPECT_EQ(s.Read(k.wire.size()), k.wire);
        s.Multi().SendDeferred();
        s.Multi().RequestShownChannels(0, 0x0001);  // a marker: nothing else came before it
        EXPECT_EQ(s.Read(kShownChannel1.size()), kShownChannel1);
    }
}

TEST(BusyRecorderSends, WhatWasKeptForAConnectionThatLeftTheScreenIsNotSent) {
    ScreenConnection s;
    const std::size_t queued = s.Fill();
    s.Multi().RequestShownChannels(0, 0x000F);
    s.Multi().FollowPtzChannel(0, 5);
    // Another connection takes the screen (the first one's close): it is not sent the first one's asks.
    CDvrConnection other(s.f.dlg.App(), SiteLogin::Of("10.1.2.4", 9000, "admin", "pw", "Yard"), 0, nullptr);
    other.m_nGeneration = 1;
    other.m_bLoggedIn = 1;
    other.m_bLiveOn = 1;
    other.m_nScreenIdx = 1;
    other.m_hSocket = s.sp.client;
    s.Place(&other);
    EXPECT_EQ(s.Read(queued).size(), queued);
    s.Multi().SendDeferred();
    s.Multi().RequestShownChannels(0, 0x0001);
    EXPECT_EQ(s.Read(kShownChannel1.size()), kShownChannel1);
    s.Place(&s.c);
    other.m_hSocket = INVALID_SOCKET;
}
