#include <atomic>
#include <thread>

#include "platform/sys/Clock.h"
#include "protocol/AutoConnect.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"

using namespace conntest;

namespace {

struct Logged {
    SimConfig sc;
    std::unique_ptr<CSimRecorder> rec;
    MainFixture f;
    int port = 0;
    int slot = -1;
    CDvrConnection* c = nullptr;
    explicit Logged(bool silent = false) {
        sc.password = "pw";
        rec = std::make_unique<CSimRecorder>(sc);
        rec->SetSilent(silent);
        port = rec->Listen();
        EXPECT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                        nullptr, &slot),
                  ConnectResult::Started);
        c = f.dlg.App().SlotConnection(slot);
    }
};

}  // namespace

TEST(Supervision, HelloWatchdogGivesUpAfterSixtySecondsOnly) {
    for (const bool answerInTime : {true, false}) {
        SCOPED_TRACE(answerInTime ? "answer at 59.8 s" : "no answer");
        CClockOverride manual(ClockMode::Manual);
        Logged l(true);
        ASSERT_NE(l.c, nullptr);
        const auto t0 = CClock::NowMs();
        ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.rec->Sim().MessageCount() > 0; }, 10));
        // The watchdog started counting somewhere in [t0, tA].
        ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
        const auto tA = CClock::NowMs();
        ASSERT_TRUE(StepUntil([&] { return l.c->m_nHelloWatchTicks >= 1196; }, 50, 1));
        if (answerInTime) {
            const auto p = l.rec->Hello48Payload();
            l.rec->Sim().Send(l.rec->Sim().Connections().at(0), ProtocolHeader::Make(cmd::HELLO48_ACK, 768),
                              p.data(), p.size());
            // Time stands still until the answer is handled, however slowly the machine gets to it.
            ASSERT_TRUE(WaitUntil([&] { return l.c->m_bStopHelloWatch == 1; }));
            ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.c->m_nHelloWatchThreadID == 0; }, 10));
            CClock::Advance(1000);
            EXPECT_EQ(l.f.dlg.App().SlotConnection(l.slot), l.c);
            EXPECT_EQ(l.c->m_bLoggedIn, 1);
            EXPECT_FALSE(l.f.HasEvent("Disconnected", "No response to hello!"));
        } else {
            std::int64_t from = 0;
            ASSERT_TRUE(StepUntil([&] { return l.f.HasEvent("Disconnected", "No response to hello!"); }, 5, 1,
                                  &from));
            EXPECT_GE(CClock::NowMs() - t0, 60000);
            EXPECT_LE(from, tA + 60000);
            ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.f.dlg.App().SlotConnection(l.slot) == nullptr; },
                                             50, 10000));
            EXPECT_FALSE(l.f.dlg.App().Connections().HasAutoConnect(l.slot));  // not lost: no reconnect
        }
        CClock::SetScaled(1000);
    }
}

TEST(Supervision, KeepAliveEveryTenSecondsInItsWireForm) {
    CClockOverride manual(ClockMode::Manual);
    Logged l;
    ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.f.dlg.App().GetSlotRecord(l.slot).state == 1; }, 10));
    auto keepAlives = [&] {
        std::vector<SimMessage> out;
        for (const auto& m : l.rec->Sim().Messages())
            if (m.Command() == cmd::KEEP_ALIVE) out.push_back(m);
        return out;
    };
    // The recorder stamps each message as it reads it: it has read every one sent before time moves.
    auto received = [&] { return keepAlives().size() == l.c->m_nKeepAlivesSent; };
    ASSERT_TRUE(StepUntil([&] { return keepAlives().size() >= 4; }, 10, 1, nullptr, received));
    const auto k = keepAlives();
    for (std::size_t i = 0; i < k.size(); ++i) {
        EXPECT_EQ(k[i].header.w[0], 0xFF80u);
        EXPECT_EQ(k[i].header.w[1] | k[i].header.w[2] | k[i].header.w[3], 0u);
        if (i) {
            EXPECT_NEAR(static_cast<double>(k[i].atMs - k[i - 1].atMs), 10000.0, 150.0);
        }
    }
    EXPECT_EQ(l.rec->KeepAliveCount(k[0].conn), k.size());
    CClock::SetScaled(1000);
}

TEST(Supervision, TransferRateText) {
    CClockOverride manual(ClockMode::Manual);
    Logged l;
    l.f.dlg.App().SetHealthCheckOpen(true);
    ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.f.dlg.App().GetSlotRecord(l.slot).state == 1; }, 10));
    l.c->m_nRxBytes = 524288;
    ASSERT_TRUE(l.c->StartTransferRate());
    EXPECT_FALSE(l.c->StartTransferRate());  // once
    ASSERT_TRUE(WaitUntil([&] { return l.f.poster.Count(WM_TRANSFER_RATE) == 1; }));
    {
        CCsGuard g(l.c->m_csState);
        EXPECT_STREQ(l.c->m_strRate, " 2.00 Mbps");
    }
    ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.f.poster.Count(WM_TRANSFER_RATE) == 2; }, 100));
    CCsGuard g(l.c->m_csState);
    EXPECT_STREQ(l.c->m_strRate, " 0.00 Mbps");
    CClock::SetScaled(1000);
}

TEST(Reconnect, LostSlotComesBackTenSecondsLaterAndFailedAttemptsRestart) {
    CClockOverride manual(ClockMode::Manual);
    Logged l;
    ASSERT_TRUE(CClock::AdvanceUntil([&] { return l.f.dlg.App().GetSlotRecord(l.slot).state == 1; }, 10));
    // The recorder goes away: the slot is lost and handed to a reconnect object.
    l.rec->Sim().CloseConnection(l.rec->Sim().Connections().at(0));
    ASSERT_TRUE(WaitUntil([&] { return l.f.poster.Count(WM_CONN_CLOSED) == 1; }));
    EXPECT_EQ(l.f.dlg.App().GetSlotRecord(l.slot).state, 2);
    l.rec->Stop();
    // The window closes the lost connection; time moves only while no close is in progress. The
    // reconnect object starts waiting somewhere in [lostFrom, lostTo].
    const auto lostFrom = CClock::NowMs();
    ConnClosedPump pump(l.f.poster, l.f.dlg);
    ASSERT_TRUE(StepUntil(
        [&] {
            return !l.f.dlg.App().SlotConnection(l.slot) &&
                   l.f.dlg.App().Connections().HasAutoConnect(l.slot);
        },
        10, 0, nullptr, [&] { return l.f.dlg.App().Connections().m_nClosing == 0; }));
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    const auto lostTo = CClock::NowMs();

    // First attempt 10 s after the loss finds nobody; its failure restarts the object.
    auto attempts = [&] {
        CCsGuard g(l.f.dlg.App().Connections().m_csAutoConnect);
        CAutoConnectThread* a = l.f.dlg.App().Connections().m_pAutoConnect[l.slot];
        return a ? std::make_pair(a, a->m_nAttempts.load()) : std::make_pair(a, 0);
    };
    auto refusals = [&] {
        int n = 0;
        for (const auto& e : l.f.Events()) n += std::string(e.detail) == "Connect refused!";
        return n;
    };
    // Time moves only while the reconnect object's thread is all that runs: a connect or a close in
    // progress finishes first, however slowly.
    auto quiet = [&] {
        return l.f.dlg.App().Connections().RunningWorkers() == 1 &&
               l.f.dlg.App().Connections().m_nClosing == 0;
    };
    // Each attempt happened in the step (from, NowMs()] that StepUntil reports.
    std::int64_t from = 0;
    // A refused attempt can fail and restart its object between two looks, so a logged refusal counts
    // as the attempt too.
    ASSERT_TRUE(StepUntil([&] { return attempts().second == 1 || refusals() >= 1; }, 10, 1, &from, quiet));
    EXPECT_GE(CClock::NowMs(), lostFrom + 10000);
    EXPECT_LE(from, lostTo + 10000);
    // The failure is logged before the new object starts waiting.
    std::int64_t failedFrom = 0;
    ASSERT_TRUE(StepUntil([&] { return refusals() == 1; }, 10, 1, &failedFrom, quiet));
    ASSERT_TRUE(StepUntil([&] { return attempts().first && attempts().second == 0 && quiet(); }, 10, 1,
                          nullptr, quiet));
    EXPECT_EQ(refusals(), 1);
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));  // the new object waits
    const auto failedTo = CClock::NowMs();

    // The recorder is back on its port: the next attempt, 10 s after the failure, logs in.
    CSimRecorder again(l.sc);
    ASSERT_EQ(again.Listen(l.port), l.port);
    ASSERT_TRUE(StepUntil([&] { return attempts().second == 1; }, 10, 1, &from, quiet));
    EXPECT_GE(CClock::NowMs(), failedFrom + 10000);
    EXPECT_LE(from, failedTo + 10000);
    ASSERT_TRUE(CClock::AdvanceUntil(
        [&] {
            return l.f.dlg.App().SlotConnection(l.slot) && l.f.dlg.App().GetSlotRecord(l.slot).state == 1;
        },
        10, 10000));
    EXPECT_EQ(refusals(), 1);
    CClock::SetScaled(1000);
}

TEST(Reconnect, UserDisconnectClearsTheRecordAndDoesNotReconnect) {
    Logged l;
    ASSERT_TRUE(WaitUntil([&] { return l.f.dlg.App().GetSlotRecord(l.slot).state == 1; }));
    l.f.dlg.App().DisconnectSlot(l.slot, nullptr);
    EXPECT_EQ(l.f.dlg.App().GetSlotRecord(l.slot).state, 0);
    EXPECT_EQ(l.f.dlg.App().GetSlotRecord(l.slot).login.host[0], 0);
    EXPECT_FALSE(l.f.dlg.App().Connections().HasAutoConnect(l.slot));
    // The close wakes the receive thread by shutting the socket: that is not a failure to report.
    for (const char* detail : {"Receive Delay", "Receive Error", "Socket Error", "FD_CLOSE"})
        EXPECT_FALSE(l.f.HasEvent("Disconnected", detail)) << detail;
    EXPECT_EQ(l.f.poster.Count(WM_CONN_CLOSED), 1);
    l.f.PumpConnClosed();  // its late WM_CONN_CLOSED finds nothing to close
    EXPECT_EQ(l.f.dlg.App().SlotConnection(l.slot), nullptr);
}
