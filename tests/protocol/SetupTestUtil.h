// One simulated recorder with one logged-in connection whose main window has the fake device windows,
// for the configuration, PTZ, log-list and firmware tests.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/FakeDeviceWindows.h"
#include "protocol/Transport.h"

namespace conntest {

struct SetupLogged {
    explicit SetupLogged(int family = 3, int generation = 1, SimLoginConfig login = {},
                         SimSetupConfig setup = {})
        : rec(Config(family, generation), login) {
        rec.Setup().SetConfig(setup);
        f.dlg.App().SetDeviceWindows(&windows);
        port = rec.Listen();
        ok = Connect(&slot, &c, &conn);
    }
    ~SetupLogged() {
        f.dlg.App().Connections().DisconnectAll();
        f.dlg.App().SetDeviceWindows(nullptr);
    }
    // One more logged-in connection to the same recorder.
    bool Connect(int* slotOut, CDvrConnection** cOut, int* connOut, const char* hostKey = "127.0.0.1") {
        const std::size_t before = rec.LoggedInCount();
        if (f.dlg.App().Connections().ConnectSite(SiteLogin::Of(hostKey, port, "admin", "pw", hostKey),
                                                  nullptr, slotOut) != ConnectResult::Started)
            return false;
        CDvrConnection* conn = f.dlg.App().SlotConnection(*slotOut);
        if (!conn ||
            !WaitUntil([&] { return conn->m_nLoginState == 2 && rec.LoggedInCount() == before + 1; }))
            return false;
        *cOut = conn;
        for (int k : rec.LoggedInConnections())
            if (k > *connOut) *connOut = k;
        return true;
    }
    static SimConfig Config(int family, int generation) { return AdminRecorder(family, generation); }
    // True once the connection has handled every message the recorder sent before.
    bool Sync() { return SyncWithRecorder(rec, conn, c, mark); }
    // Sync once the recorder has answered every request sent before: its loop handles messages in order,
    // so a PTZ stop it has decoded comes after them.
    bool Settle() {
        const std::size_t n = rec.Setup().PtzCommands().size();
        ProtocolHeader h = ProtocolHeader::Make(cmd::PTZ_MOVE_STOP);
        if (!SendPacket(c->m_hSocket, h, nullptr, 0)) return false;
        return WaitUntil([&] { return rec.Setup().PtzCommands().size() > n; }) && Sync();
    }
    // Notices posted so far as (error?, kind, detail) triples, in order.
    std::vector<std::array<int, 3>> Notices() {
        std::vector<std::array<int, 3>> out;
        for (const auto& p : f.poster.Take())
            if (p.msg == WM_ERROR_NOTICE || p.msg == WM_STATUS_NOTICE)
                out.push_back({p.msg == WM_ERROR_NOTICE ? 1 : 0, static_cast<int>((p.l >> 16) & 0xFF),
                               static_cast<int>((p.l >> 8) & 0xFF)});
        return out;
    }
    int CountPosts(UINT msg, WPARAM w) {
        int n = 0;
        for (const auto& p : f.poster.Take()) n += p.msg == msg && p.w == w;
        return n;
    }
    bool WaitPost(UINT msg, WPARAM w, int count = 1) {
        return WaitUntil([&] { return CountPosts(msg, w) >= count; });
    }
    // Sends a raw message from the recorder.
    bool Send(int code, const std::vector<std::uint8_t>& payload, bool last = true, int subType = 0) {
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(payload.size()));
        h.SetLastFragment(last);
        h.SetSubType(subType);
        return rec.Sim().Send(conn, h, payload.data(), payload.size());
    }
    void ClearPosts() {
        std::lock_guard<std::mutex> g(f.poster.m);
        f.poster.all.clear();
    }

    CSimRecorder rec;
    FakeDeviceWindows windows;
    MainFixture f;
    int port = 0, slot = -1, conn = 0;
    CDvrConnection* c = nullptr;
    bool ok = false;
    std::uint32_t mark = 0;
};

}  // namespace conntest
