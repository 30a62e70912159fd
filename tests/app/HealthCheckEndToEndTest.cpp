// The health check window of the real main window over simulated recorders: the top bar opens it, the
// connected site's row fills in from the recorder's status answer and its rate measurement, a
// registered site without a connection reads Disconnected, and the time stored at close is shown when
// the window opens again. Over several recorders at once, each as a recorder can misbehave (stopped,
// cut off mid-answer, refusing the login or the request, answering in pieces), every row reads its own
// recorder's state while the window keeps answering, and closing it with requests out is clean.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/HealthCheckDlg.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/ProtocolHeader.h"
#include "support/DvrsimProcess.h"
#include "protocol/ConnMessages.h"
#include "ui/CommonDlgs.h"
#include "app/StartSites.h"
#include "app/TopBar.h"

namespace {

void HealthE2eRegister(const char* group, const std::string& key, int port) {
    SiteValues v;
    v.port.Format("%d", port);
    v.id = "admin";
    v.password = "pw";
    ASSERT_TRUE(WriteSiteValues(group, key.c_str(), v));
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\" + group + "\\" + key).c_str()),
              ERROR_SUCCESS);
    k.SetDWORDValue("IsRegistered", 1);
}

std::string HealthE2eCell(CHealthCheckDlg* dlg, int row, int column) {
    return dlg->m_list.GetItemText(row, column).c_str();
}

bool HealthE2eStarts(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The rows whose IP column is the site's address.
std::vector<int> HealthE2eRows(CHealthCheckDlg* dlg, const std::string& site) {
    std::vector<int> out;
    for (int r = 0; r < dlg->m_list.GetItemCount(); ++r)
        if (HealthE2eCell(dlg, r, 2) == " " + site) out.push_back(r);
    return out;
}

// Every row of the site has `column` starting with `prefix` (and the site has a row).
bool HealthE2eAll(CHealthCheckDlg* dlg, const std::string& site, int column, const char* prefix) {
    const std::vector<int> rows = HealthE2eRows(dlg, site);
    if (rows.empty()) return false;
    for (const int r : rows)
        if (!HealthE2eStarts(HealthE2eCell(dlg, r, column), prefix)) return false;
    return true;
}

std::string HealthE2eRow(CHealthCheckDlg* dlg, const std::string& site) {
    std::string out;
    for (const int r : HealthE2eRows(dlg, site))
        for (int c = 0; c < kHealthColumns; ++c) out += "[" + HealthE2eCell(dlg, r, c) + "]";
    return out;
}

// A recorder named at start by its address.
void HealthE2eNameAtStart(CCmsDlg& dlg, const std::string& site, int port) {
    StartSite s;
    s.hostPort = site;
    s.login = SiteLogin::Of(site.c_str(), port, "admin", "pw", site.c_str());
    dlg.m_startSites.push_back(std::move(s));
}

// The logged-in connection of the site, or null (user-interface thread: it is deleted there only).
CDvrConnection* HealthE2eConn(CCmsDlg& dlg, const std::string& site) {
    CConnectionTable& t = dlg.App().Connections();
    CCsGuard g(t.m_csSlots);
    for (int s = 0; s < kMaxConnections; ++s) {
        CDvrConnection* c = t.m_pConn[s];
        if (c && c->m_bLoggedIn && !c->m_bCloseClaimed && site == c->m_site.host) return c;
    }
    return nullptr;
}

std::size_t HealthE2eRequests(CSimRecorder& rec) {
    std::size_t n = 0;
    for (const SimMessage& m : rec.Sim().Messages()) n += m.Command() == cmd::STATUS_INFO_REQ;
    return n;
}

// A recorder that keeps its status answers, framed in fragments of a few bytes, until the test hands
// them over in pieces of its choosing.
class HealthHeldAnswers {
public:
    HealthHeldAnswers(CSimRecorder& rec, int fragment) : m_rec(rec) {
        rec.Sim().SetHandler(cmd::STATUS_INFO_REQ, [this, fragment](CDvrSim&, const SimMessage& m) {
            const std::vector<std::uint8_t> answer = m_rec.Store().StatusAnswer(m_rec.Search().Now(), true);
            std::lock_guard<std::mutex> g(m_m);
            m_conn = m.conn;
            for (std::size_t at = 0; at < answer.size();) {
                const std::size_t n = std::min(answer.size() - at, static_cast<std::size_t>(fragment));
                ProtocolHeader h = ProtocolHeader::Make(cmd::STATUS_INFO_ACK, static_cast<int>(n));
                h.SetLastFragment(at + n == answer.size());
                std::uint8_t head[ProtocolHeader::kSize];
                h.ToWire(head);
                m_held.insert(m_held.end(), head, head + sizeof head);
                m_held.insert(m_held.end(), answer.begin() + static_cast<std::ptrdiff_t>(at),
                              answer.begin() + static_cast<std::ptrdiff_t>(at + n));
                at += n;
            }
        });
    }
    // The recorder's loop calls into this object: it ends first.
    ~HealthHeldAnswers() { m_rec.Stop(); }
    HealthHeldAnswers(const HealthHeldAnswers&) = delete;
    HealthHeldAnswers& operator=(const HealthHeldAnswers&) = delete;
    std::size_t Held() {
        std::lock_guard<std::mutex> g(m_m);
        return m_held.size();
    }
    // Sends up to n of the held bytes.
    void Release(std::size_t n) {
        std::lock_guard<std::mutex> g(m_m);
        n = std::min(n, m_held.size());
        if (n == 0) return;
        m_rec.Sim().SendRaw(m_conn, m_held.data(), n);
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // The rest in pieces of `piece` bytes, the window's events handled between them.
    void ReleaseAllInPieces(std::size_t piece) {
        while (Held() > 0) {
            Release(piece);
            ztest::Pump();
        }
    }

private:
    CSimRecorder& m_rec;
    std::mutex m_m;
    std::vector<std::uint8_t> m_held;
    int m_conn = 0;
};

}  // namespace

TEST(HealthCheckEndToEnd, ConnectedRowFillsFromTheRecorder) {
    apptest::ConnectedWindow w(MF_P6000, 4);
    ASSERT_TRUE(w.Connect());
    const std::string key = w.c->m_site.host;
    HealthE2eRegister("Lab", key, w.c->m_site.port);
    HealthE2eRegister("Lab", "10.9.9.9:9000", 9000);
    w.dlg.App().Sites().LoadSiteTree();

    w.Click(IDC_TOP_HEALTH);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() != nullptr; }));
    CHealthCheckDlg* dlg = w.dlg.HealthCheck();
    ASSERT_EQ(dlg->m_list.GetItemCount(), 2);
    int on = -1, off = -1;
    for (int r = 0; r < 2; ++r) (dlg->m_list.GetItemText(r, 2) == (" " + key).c_str() ? on : off) = r;
    ASSERT_GE(on, 0);
    ASSERT_GE(off, 0);
    EXPECT_EQ(dlg->m_list.GetItemText(on, 0), " Connected");
    EXPECT_EQ(dlg->m_list.GetItemText(off, 0), " Disconnected");
    EXPECT_EQ(dlg->m_list.GetItemText(off, 6), " N/A");
    // The recorder's status answer, then its first rate measurement.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return std::string(dlg->m_list.GetItemText(on, 6).c_str()).rfind(" Free space:", 0) == 0; },
        15000));
    EXPECT_EQ(dlg->m_list.GetItemText(on, 7), " HDD1:35 (C)");
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return std::string(dlg->m_list.GetItemText(on, 5).c_str()).find("Mbps") != std::string::npos; },
        15000));

    ztest::KeepShot(dlg, "health/healthcheck-dvrsim.png");
    dlg->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() == nullptr; }));
    w.Click(IDC_TOP_HEALTH);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() != nullptr; }));
    CString status;
    w.dlg.HealthCheck()->m_lblStatus.GetWindowText(status);
    EXPECT_EQ(std::string(status.c_str()).find("1970"), std::string::npos) << status.c_str();
    w.dlg.CloseHealthCheck();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() == nullptr; }));
}

TEST(HealthCheckEndToEnd, SeveralRecordersEachRowItsOwnStateAndCloseWithRequestsOut) {
    const auto config = [](int family) {
        SimConfig sc;
        sc.password = "pw";
        sc.family = family;
        return sc;
    };
    // Answers at once; its site is listed in two groups.
    CSimRecorder good(config(MF_P6000));
    // Answers in fragments of 7 bytes, handed over a few bytes at a time.
    CSimRecorder pieces(config(5));
    // Sends the first fragment of its answer and closes; then refuses the reconnect.
    CSimRecorder cut(config(7));
    // Refuses the status request.
    CSimRecorder nack(config(MF_N2150));
    nack.Search().SetRefusal(cmd::STATUS_INFO_REQ, 1);
    // Refuses every login (password mismatch).
    SimLoginConfig refusing;
    refusing.forceRefusal = 33;
    CSimRecorder refuser(config(3), refusing);
    // A dvrsim process, stopped once logged in: connected and silent.
    ztest::DvrsimProcess stopped;
    ASSERT_TRUE(stopped.Start({"--port", "0", "--password", "pw", "--family", "3", "--fps", "1"}));
    HealthHeldAnswers held(pieces, 7);
    // Nothing else on its connection: a live frame sent between two pieces would cut an answer in two.
    SimLiveConfig quiet;
    quiet.noVideoMask = 0xFFFF;
    quiet.audioMask = 0;
    pieces.Live().SetConfig(quiet);
    std::atomic<int> cutAsked{0};
    cut.Sim().SetHandler(cmd::STATUS_INFO_REQ, [&](CDvrSim& sim, const SimMessage& m) {
        ++cutAsked;
        const std::vector<std::uint8_t> answer = cut.Store().StatusAnswer(cut.Search().Now(), true);
        ProtocolHeader h = ProtocolHeader::Make(cmd::STATUS_INFO_ACK, 8);
        sim.Send(m.conn, h, answer.data(), 8);
        SimLoginConfig later;
        later.forceRefusal = 2;
        cut.SetLogin(later);
        sim.CloseWhenFlushed(m.conn);
    });

    apptest::MainWindow w;
    std::map<std::string, CSimRecorder*> recs;
    std::string gs, ps, cs, ns, rs;
    for (auto [rec, site] : {std::pair{&good, &gs}, std::pair{&pieces, &ps}, std::pair{&cut, &cs},
                             std::pair{&nack, &ns}, std::pair{&refuser, &rs}}) {
        const int port = rec->Listen();
        ASSERT_GT(port, 0);
        *site = "127.0.0.1:" + std::to_string(port);
        HealthE2eNameAtStart(w.dlg, *site, port);
        HealthE2eRegister("Lab", *site, port);
    }
    const std::string ss = "127.0.0.1:" + std::to_string(stopped.Port());
    HealthE2eNameAtStart(w.dlg, ss, stopped.Port());
    HealthE2eRegister("Lab", ss, stopped.Port());
    HealthE2eRegister("Yard", gs, good.Sim().Ports().front());
    w.Open();
    w.dlg.App().Sites().LoadSiteTree();
    const std::vector<std::string> connected = {gs, ps, cs, ns, ss};
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            for (const std::string& s : connected)
                if (!HealthE2eConn(w.dlg, s)) return false;
            return true;
        },
        20000));
    ASSERT_TRUE(refuser.Sim().WaitForMessage(cmd::HELLO, 15000).has_value());
    // Channels 2 and 5 of the good recorder have lost their video.
    std::array<std::uint8_t, 16> cams;
    cams.fill(1);
    cams[1] = cams[4] = 0;
    ASSERT_TRUE(good.PushCamInfo(cams));
    CDvrConnection* goodConn = HealthE2eConn(w.dlg, gs);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            CCsGuard g(goodConn->m_csState);
            return goodConn->m_bCamConnected[1] == 0 && goodConn->m_bCamConnected[4] == 0;
        },
        15000));
    ASSERT_EQ(::kill(stopped.Pid(), SIGSTOP), 0);

    // Any notice box would hold the pump in its modal loop: closed and remembered.
    std::string notices;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!box) return;
        notices += std::string("[") + box->m_szLine[0] + " " + box->m_szLine[1] + "]";
        box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
    });
    watch.start();

    // The window asks each site when it opens or later, never before this.
    const DWORD openedAt = GetTickCount();
    w.Click(IDC_TOP_HEALTH);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() != nullptr; }));
    CHealthCheckDlg* dlg = w.dlg.HealthCheck();
    ASSERT_EQ(dlg->m_list.GetItemCount(), 7);
    ASSERT_EQ(HealthE2eRows(dlg, gs).size(), 2u);
    EXPECT_TRUE(HealthE2eAll(dlg, rs, 0, " Disconnected")) << HealthE2eRow(dlg, rs);
    EXPECT_TRUE(HealthE2eAll(dlg, rs, 6, " N/A")) << HealthE2eRow(dlg, rs);
    for (const std::string& s : {gs, ps, ns, ss}) EXPECT_TRUE(HealthE2eAll(dlg, s, 0, " Connected")) << s;

    // Half of the pieces' answer, stopping inside a fragment's header.
    ASSERT_TRUE(ztest::PumpUntil([&] { return held.Held() > 0; }, 15000));
    const std::size_t whole = held.Held();
    held.Release(whole / 2 + 3);
    // The answering rows fill in (both rows of the good site), the cut one goes, the refusing one
    // says N/A; meanwhile the stopped and the half-answered ones are still being checked.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            return HealthE2eAll(dlg, gs, 6, " Free space:") && HealthE2eAll(dlg, ns, 8, " N/A") &&
                   HealthE2eAll(dlg, cs, 0, " Disconnected");
        },
        20000))
        << HealthE2eRow(dlg, gs) << "\n"
        << HealthE2eRow(dlg, ns) << "\n"
        << HealthE2eRow(dlg, cs);
    EXPECT_TRUE(HealthE2eAll(dlg, gs, 7, " HDD1:")) << HealthE2eRow(dlg, gs);
    EXPECT_TRUE(HealthE2eAll(dlg, gs, 9, " 2, 5")) << HealthE2eRow(dlg, gs);
    EXPECT_TRUE(HealthE2eAll(dlg, gs, 12, " APP : ")) << HealthE2eRow(dlg, gs);
    EXPECT_TRUE(HealthE2eAll(dlg, ns, 12, " UBoot : ")) << HealthE2eRow(dlg, ns);
    for (const int c : {6, 7}) EXPECT_TRUE(HealthE2eAll(dlg, ns, c, " N/A")) << HealthE2eRow(dlg, ns);
    EXPECT_TRUE(HealthE2eAll(dlg, cs, 6, " N/A")) << HealthE2eRow(dlg, cs);
    EXPECT_EQ(cutAsked.load(), 1);
    // Their reconnects would rebuild the table now and then: from here on they find nobody.
    cut.Stop();
    refuser.Stop();
    EXPECT_TRUE(HealthE2eAll(dlg, ps, 6, " Checking...")) << HealthE2eRow(dlg, ps);
    EXPECT_TRUE(HealthE2eAll(dlg, ss, 6, " Checking...")) << HealthE2eRow(dlg, ss);
    {
        CDvrConnection* c = HealthE2eConn(w.dlg, ss);
        ASSERT_NE(c, nullptr);
        CCsGuard g(c->m_csState);
        EXPECT_FALSE(c->m_StatusAskers.empty()) << "the stopped recorder was never asked";
    }

    // Reload while the pieces' answer is half way: its request is not sent again, and the rest of its
    // answer fills the new row.
    const std::size_t piecesAsked = HealthE2eRequests(pieces);
    const int beforeReload = dlg->Rebuilds();
    const std::size_t goodAsked = HealthE2eRequests(good);
    // On a slow machine the reload can come after the request's retry time, and then it may ask again,
    // once; the request is at most this old.
    const DWORD ageAtReload = GetTickCount() - openedAt;
    apptest::ClickControl(*dlg, IDC_HEALTH_RELOAD);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->Rebuilds() > beforeReload; }));
    EXPECT_TRUE(HealthE2eAll(dlg, ps, 6, " Checking...")) << HealthE2eRow(dlg, ps);
    // The answered site is asked again meanwhile.
    ASSERT_TRUE(ztest::PumpUntil([&] { return HealthE2eRequests(good) > goodAsked; }, 15000));
    if (ageAtReload + 500 < kHealthStatusRetryMs) {
        EXPECT_EQ(HealthE2eRequests(pieces), piecesAsked);
    } else {
        EXPECT_LE(HealthE2eRequests(pieces), piecesAsked + 1) << "asked " << ageAtReload << " ms before";
    }
    held.ReleaseAllInPieces(5);
    // From here on every request of the pieces recorder is answered, a few bytes a turn: a rebuild
    // for a live state change may ask any answered site again.
    const auto answering = [&](const std::function<bool()>& done) {
        return ztest::PumpUntil(
            [&] {
                held.Release(6);
                return done();
            },
            15000);
    };
    ASSERT_TRUE(answering([&] { return HealthE2eAll(dlg, ps, 6, " Free space:"); })) << HealthE2eRow(dlg, ps);
    EXPECT_TRUE(HealthE2eAll(dlg, ps, 7, " HDD1:")) << HealthE2eRow(dlg, ps);
    EXPECT_TRUE(HealthE2eAll(dlg, ss, 6, " Checking...")) << HealthE2eRow(dlg, ss);

    // Rates come every 2 s to every connected row, the stopped recorder's included: a cell cleared
    // here is written again.
    const std::vector<std::string> measured = {gs, ps, ns, ss};
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                for (const std::string& s : measured)
                    for (const int r : HealthE2eRows(dlg, s))
                        if (HealthE2eCell(dlg, r, 5).find(" Mbps") == std::string::npos) return false;
                return true;
            },
            15000))
            << round;
        for (const std::string& s : measured)
            for (const int r : HealthE2eRows(dlg, s)) dlg->m_list.SetItemText(r, 5, "");
    }

    // A burst of camera changes on every answering recorder, all arrived before the window sees
    // them: a rebuild (another may come for a live state change), not one per change, and one request
    // to each site a rebuild however many rows it has.
    const std::map<std::string, CSimRecorder*> recorders = {{gs, &good}, {ps, &pieces}, {ns, &nack}};
    std::map<std::string, std::size_t> asked;
    for (const auto& [s, rec] : recorders) asked[s] = HealthE2eRequests(*rec);
    const int beforeBurst = dlg->Rebuilds();
    cams.fill(1);
    cams[2] = 0;
    for (int i = 0; i < 10; ++i) {
        // Channel 3 is lost in the last state only.
        std::array<std::uint8_t, 16> flap = cams;
        flap[0] = static_cast<std::uint8_t>(i % 2);
        flap[2] = 1;
        for (const auto& [s, rec] : recorders) ASSERT_TRUE(rec->PushCamInfo(i == 9 ? cams : flap));
    }
    for (const auto& [s, rec] : recorders) {
        CDvrConnection* c = HealthE2eConn(w.dlg, s);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(ztest::WaitUntil(
            [&] {
                CCsGuard g(c->m_csState);
                return c->m_bCamConnected[0] == 1 && c->m_bCamConnected[2] == 0;
            },
            15000))
            << s;
    }
    ASSERT_TRUE(answering([&] {
        for (const auto& [s, rec] : recorders)
            if (!HealthE2eAll(dlg, s, 9, " 3") || HealthE2eRequests(*rec) < asked[s] + 1) return false;
        return true;
    }));
    ASSERT_TRUE(answering([&] {
        return HealthE2eAll(dlg, gs, 6, " Free space:") && HealthE2eAll(dlg, ps, 6, " Free space:") &&
               HealthE2eAll(dlg, ns, 6, " N/A");
    })) << HealthE2eRow(dlg, gs)
        << "\n"
        << HealthE2eRow(dlg, ps) << "\n"
        << HealthE2eRow(dlg, ns) << "\nheld " << held.Held() << " asked " << HealthE2eRequests(pieces);
    const int rebuilds = dlg->Rebuilds() - beforeBurst;
    EXPECT_GE(rebuilds, 1);
    EXPECT_LT(rebuilds, 5) << "30 changes";
    for (const auto& [s, rec] : recorders) EXPECT_LE(HealthE2eRequests(*rec), asked[s] + rebuilds) << s;

    // Closed with the stopped recorder's request out and another half answered: the window goes, the
    // rate threads end, and the late answers change nothing.
    dlg->Reload();
    ASSERT_TRUE(ztest::PumpUntil([&] { return held.Held() > 0; }, 15000));
    held.Release(held.Held() / 2);
    apptest::ClickControl(*dlg, IDC_HEALTH_CLOSE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() == nullptr; }));
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            for (const std::string& s : measured)
                if (CDvrConnection* c = HealthE2eConn(w.dlg, s); !c || c->m_nRateThreadID.load() != 0)
                    return false;
            return true;
        },
        15000));
    held.ReleaseAllInPieces(9);
    ASSERT_EQ(::kill(stopped.Pid(), SIGCONT), 0);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            CDvrConnection* c = HealthE2eConn(w.dlg, ss);
            if (!c) return false;
            CCsGuard g(c->m_csState);
            return c->m_StatusAskers.empty();
        },
        15000));

    // Opened again, the once stopped recorder answers too.
    w.Click(IDC_TOP_HEALTH);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() != nullptr; }));
    dlg = w.dlg.HealthCheck();
    ASSERT_TRUE(answering([&] {
        return HealthE2eAll(dlg, ss, 6, " Free space:") && HealthE2eAll(dlg, gs, 6, " Free space:") &&
               HealthE2eAll(dlg, ps, 6, " Free space:");
    })) << HealthE2eRow(dlg, ss)
        << "\n"
        << HealthE2eRow(dlg, gs) << "\n"
        << HealthE2eRow(dlg, ps) << "\nheld " << held.Held() << " asked " << HealthE2eRequests(pieces);
    EXPECT_TRUE(HealthE2eAll(dlg, cs, 0, " Disconnected")) << HealthE2eRow(dlg, cs);
    EXPECT_TRUE(HealthE2eAll(dlg, rs, 0, " Disconnected")) << HealthE2eRow(dlg, rs);
    ztest::KeepShot(dlg, "health/healthcheck-several.png");
    w.dlg.CloseHealthCheck();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() == nullptr; }));
    watch.stop();
    EXPECT_EQ(notices, "");
}
