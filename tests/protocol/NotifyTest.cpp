/*
 * Drives a logged-in connection against a simulated recorder and checks what each pushed message
 * leaves in the connection and which windows hear of it. Logged starts the recorder, logs in and
 * keeps both ends' numbers for the connection. A test clears old posts with NewPosts, pushes,
 * calls Sync so that the receive thread has caught up, and then reads state and new posts;
 * checking before Sync would race with that thread. Tables and strings shared with it are read
 * under m_csState. Messages to windows end in a capturing poster, so handlers that matter are
 * pumped by hand.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/Transport.h"
#include "app/MainMessages.h"

using namespace conntest;

namespace {

// The receive thread posts WM_CONN_CLOSED and the health check's note after it has cleared its id, so
// they can come after DisconnectAll returned: the poster and the main window stay until both are in.
bool WaitForLastPosts(CapturePoster& poster, int slot) {
    // The state note counts only once a close has been seen before it, since the login has already
    // posted a note of the same kind for this slot. Each poll starts again from the first post and
    // so needs no memory between calls.
    return WaitUntil([&] {
        const auto all = poster.Take();
        bool closed = false;
        for (const auto& p : all) {
            if (p.msg == WM_CONN_CLOSED) closed = true;
            if (closed && p.msg == WM_CONN_STATE_CHANGED && p.w == static_cast<WPARAM>(slot)) return true;
        }
        return false;
    });
}

// One simulated recorder with one logged-in connection, and a way to know that everything pushed so
// far has been handled: a PLAY_ABSTIME_CHANGE with a running number is pushed behind it and waited for.
struct Logged {
    // The defaults give a family 3 recorder of the newer generation with the administrator logged
    // in. A failed login does not throw but leaves ok false, so each test asserts ok before it
    // uses c.
    explicit Logged(int family = 3, int generation = 1, SimLoginConfig login = {}, const char* user = "admin")
        : rec(Config(family, generation), login) {
        port = rec.Listen();
        // The health check is opened before connecting because the wait below counts the note
        // posted to it at the end of the login.
        f.dlg.App().SetHealthCheckOpen(true);
        EXPECT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, user, "pw", "site"),
                                                        nullptr, &slot),
                  ConnectResult::Started);
        c = f.dlg.App().SlotConnection(slot);
        // The login's last act is its note to the health check.
        ok = c && WaitUntil([&] {
                 // Both ends must agree: the connection has reached login state 2, the recorder
                 // counts one login, and the note is in. Without the last condition that note
                 // could turn up among the posts of the first push.
                 return c->m_nLoginState == 2 && rec.LoggedInCount() == 1 &&
                        f.poster.Count(WM_CONN_STATE_CHANGED) >= 1;
             });
        // conn is the recorder's number for the connection and is what the pushes take; slot is
        // the application's number. The two are not interchangeable.
        if (ok) conn = rec.LoggedInConnections().at(0);
    }
    // DisconnectAll runs while the recorder and the main window still exist. The wait after it
    // covers the posts the receive thread makes late; without it the poster could be destroyed
    // under that thread.
    ~Logged() {
        f.dlg.App().Connections().DisconnectAll();
        if (slot >= 0) WaitForLastPosts(f.poster, slot);
    }
    static SimConfig Config(int family, int generation) { return AdminRecorder(family, generation); }
    // True once the connection has handled every message sent before.
    bool Sync() { return SyncWithRecorder(rec, conn, c, mark); }
    // What was posted since the last call.
    std::vector<Posted> NewPosts() {
        // Take returns the whole list each time and seen marks how much has been handed out. With
        // 5 posts and seen at 3, the last two come back. The min keeps the start inside the list
        // should it ever be shorter than seen.
        auto all = f.poster.Take();
        std::vector<Posted> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())),
                                all.end());
        seen = all.size();
        return out;
    }
    // Members are destroyed in reverse order, so the fixture with the application goes before the
    // recorder it was connected to. Swapping the two declarations would turn that round.
    CSimRecorder rec;
    MainFixture f;
    int port = 0, slot = -1, conn = 0;
    CDvrConnection* c = nullptr;
    bool ok = false;
    std::uint32_t mark = 0;
    std::size_t seen = 0;
};

// The default w of all one bits means "any w", so a post that really carries that value cannot be
// counted on its own. The LPARAM is not compared; Posted1 is there for that.
int CountPosts(const std::vector<Posted>& ps, PostTarget t, UINT msg, WPARAM w = ~WPARAM{0}) {
    int n = 0;
    for (const auto& p : ps) n += p.target == t && p.msg == msg && (w == ~WPARAM{0} || p.w == w);
    return n;
}

bool Posted1(const std::vector<Posted>& ps, PostTarget t, UINT msg, WPARAM w, LPARAM l) {
    for (const auto& p : ps)
        if (p.target == t && p.msg == msg && p.w == w && p.l == l) return true;
    return false;
}

// Values count up from `first` and wrap at 256: with first 1, element 255 is 0 and element 256 is
// 1 again. The running pattern shows a shifted copy, which a constant fill would hide.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 1) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SimUser User(const char* id, const char* pw, std::initializer_list<int> missingRows = {}) {
    SimUser u;
    u.id = id;
    u.password = pw;
    // Rows not named keep what a new SimUser grants, so a test lists just the rights the account
    // has lost.
    for (int r : missingRows) u.rights[static_cast<std::size_t>(r)] = 0;
    return u;
}

// Seven other accounts ahead of the one under test, so that it lands at `index`.
std::vector<SimUser> UsersWithAt(std::size_t index, const SimUser& u) {
    std::vector<SimUser> v;
    // The fillers are user0, user1 and so on, none of which matches "admin". An index of 6 puts
    // the tested account behind user0 to user5.
    for (std::size_t i = 0; i < index; ++i) v.push_back(User(("user" + std::to_string(i)).c_str(), "x"));
    v.push_back(u);
    return v;
}

}  // namespace

// Each push against what it leaves in the connection and what reaches the windows.
TEST(Notify, PushesReachConnectionStateAndWindows) {
    // All cases share this one connection and run in table order, so state carries over. The
    // unchanged kind 3 case, for example, relies on the mask 5 stored by the case before it;
    // moving a case can change what it proves.
    Logged l;
    ASSERT_TRUE(l.ok);
    CDvrConnection& c = *l.c;
    const WPARAM slot = static_cast<WPARAM>(l.slot);
    struct Case {
        const char* what;
        std::function<void(CSimRecorder&, int)> push;
        std::function<void(CDvrConnection&, const std::vector<Posted>&)> check;
    };
    std::array<std::uint8_t, 16> none{}, recOn{}, recOff{};
    // Channel index 2 goes with mask 0x4, that is bit 2, so the recording value 1 is inside the
    // mask.
    recOn[2] = 1;
    // 7 is not below 6 and so does not count as recording. Index 5 holds 2, which would count, but
    // the mask 0xFFFF0001 has just bit 0 set among its low sixteen, and index 0 holds 7.
    recOff.fill(7);
    recOff[5] = 2;  // recording, but channel 5 is not in the mask
    std::array<std::uint8_t, 16> cams{};
    cams.fill(1);
    cams[1] = 0;
    const std::vector<std::uint8_t> netLong = Bytes(1000), preset = Bytes(58, 9), etc = Bytes(320, 3);
    const Case cases[] = {
        {"REC_STATUS word 1 below 6 records", [](CSimRecorder& r, int k) { r.PushRecStatus(5, k); },
         [](CDvrConnection& c, auto&) { EXPECT_EQ(c.m_bRecording, 1); }},
        {"REC_STATUS word 1 of 6 does not", [](CSimRecorder& r, int k) { r.PushRecStatus(6, k); },
         [](CDvrConnection& c, auto&) { EXPECT_EQ(c.m_bRecording, 0); }},
        {"REC_STATUS channel in the mask below 6",
         [&](CSimRecorder& r, int k) { r.PushRecStatus(0x4, recOn, k); },
         [](CDvrConnection& c, auto&) { EXPECT_EQ(c.m_bRecording, 1); }},
        {"REC_STATUS recording channel outside the mask, mask bits past 16",
         [&](CSimRecorder& r, int k) { r.PushRecStatus(0xFFFF0001u, recOff, k); },
         [](CDvrConnection& c, auto&) { EXPECT_EQ(c.m_bRecording, 0); }},
        {"REC_STATUS mask 0",
         [&](CSimRecorder& r, int k) {
             // Recording is switched on first. Without this step the flag would already be 0 from
             // the case before, and the mask of 0 would prove nothing.
             r.PushRecStatus(1, k);
             r.PushRecStatus(0, none, k);
         },
         [](CDvrConnection& c, auto&) { EXPECT_EQ(c.m_bRecording, 0); }},
        {"REC_STATUS of another length is ignored",
         [&](CSimRecorder& r, int k) {
             // The flag is set to 1 first, so that it can be seen to survive the 12-byte message.
             r.PushRecStatus(1, k);
             r.Push(cmd::REC_STATUS, Bytes(12, 0), k);
         },
         [](CDvrConnection& c, auto&) { EXPECT_EQ(c.m_bRecording, 1); }},
        {"EVENT_STATUS kind 3: the mask is compared as 32 bits, stored as 16",
         [](CSimRecorder& r, int k) {
             // The first push stores 0x10005 as 5. The second compares 0x10005 with 5, finds them
             // different and reports a change again.
             r.PushEventStatus(3, 0x10005, 0, k);
             r.PushEventStatus(3, 0x10005, 0, k);
         },
         [&](CDvrConnection& c, const std::vector<Posted>& p) {
             EXPECT_EQ(c.m_wCovertMask, 5);
             EXPECT_EQ(CountPosts(p, PostTarget::Main, WM_ALARM_RESTORE), 2);
             // The second value equals the stored mask only as 16 bits, so it is a change again.
             EXPECT_EQ(CountPosts(p, PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, 0), 2);
         }},
        {"EVENT_STATUS kind 3 unchanged posts nothing for the health check",
         [](CSimRecorder& r, int k) { r.PushEventStatus(3, 5, 0, k); },
         [&](CDvrConnection& c, const std::vector<Posted>& p) {
             // Here the pushed 5 equals the stored 5 in full, so the health check hears nothing.
             // The main window's message does not depend on a change and is posted all the same.
             EXPECT_EQ(c.m_wCovertMask, 5);
             EXPECT_EQ(CountPosts(p, PostTarget::HealthCheck, WM_CONN_STATE_CHANGED), 0);
             EXPECT_EQ(CountPosts(p, PostTarget::Main, WM_ALARM_RESTORE), 1);
         }},
        {"EVENT_STATUS kind 1 event mask", [](CSimRecorder& r, int k) { r.PushEventStatus(1, 0x81, 0, k); },
         [](CDvrConnection& c, auto&) {
             EXPECT_EQ(c.m_nLastEventKind, 1);
             EXPECT_EQ(c.m_nLastEventMask, 0x81u);
         }},
        {"CAM_INFO_CHANGE rebuilds the channel lines",
         [&](CSimRecorder& r, int k) { r.PushCamInfo(cams, k); },
         [&](CDvrConnection& c, const std::vector<Posted>& p) {
             // The receive thread rewrites these strings when a push arrives, so they are read
             // under the state lock. Each line starts with a space, which is part of the expected
             // text.
             CCsGuard g(c.m_csState);
             EXPECT_EQ(c.m_bCamConnected[1], 0);
             EXPECT_STREQ(c.m_strChannelState[1], " CH02:Disconnected");
             EXPECT_STREQ(c.m_strChannelState[0], " CH01:Connected");
             EXPECT_EQ(CountPosts(p, PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, slot), 1);
         }},
        {"NETLIVE_CH_CHANGE keeps the first 928 bytes of a longer table",
         [&](CSimRecorder& r, int k) { r.PushNetLive(netLong, k); },
         [&](CDvrConnection& c, auto&) {
             // 928 is 58 rows of 16 channels. The 72 bytes beyond that must be read off the stream
             // without being stored.
             CCsGuard g(c.m_csState);
             EXPECT_EQ(std::memcmp(c.m_NetLive, netLong.data(), 928), 0);
         }},
        {"NETLIVE_CH_CHANGE shorter table: the rest cleared",
         [](CSimRecorder& r, int k) { r.PushNetLive(std::vector<std::uint8_t>(16, 1), k); },
         [](CDvrConnection& c, auto&) {
             // Sixteen bytes fill row 0 alone. The case before left the other rows non-zero, so
             // the zeros here show that the rest was cleared and not simply left.
             CCsGuard g(c.m_csState);
             EXPECT_EQ(c.m_NetLive[0][15], 1);
             EXPECT_EQ(c.m_NetLive[1][0], 0);
             EXPECT_EQ(c.m_NetLive[57][15], 0);
         }},
        {"RIGHT_PRESET_CHANGE", [&](CSimRecorder& r, int k) { r.PushRightPreset(preset, k); },
         [&](CDvrConnection& c, auto&) {
             CCsGuard g(c.m_csState);
             EXPECT_EQ(std::memcmp(c.m_PresetRights, preset.data(), 58), 0);
         }},
        {"RIGHT_PRESET_CHANGE of another length clears",
         [](CSimRecorder& r, int k) { r.PushRightPreset(Bytes(57), k); },
         [](CDvrConnection& c, auto&) {
             // 57 bytes are one short of the record. The first and last entries held 9 and 66
             // after the previous case, so both must have been wiped.
             CCsGuard g(c.m_csState);
             EXPECT_EQ(c.m_PresetRights[0], 0);
             EXPECT_EQ(c.m_PresetRights[57], 0);
         }},
        {"SYS_ETC_INFO", [&](CSimRecorder& r, int k) { r.PushSysEtcInfo(etc, k); },
         [&](CDvrConnection& c, auto&) {
             CCsGuard g(c.m_csState);
             EXPECT_EQ(std::memcmp(c.m_SysEtcInfo, etc.data(), 320), 0);
         }},
        {"SYS_ETC_INFO_EX numbers the non-empty names",
         [](CSimRecorder& r, int k) {
             r.PushSysEtcInfoEx({"a", "", "b", "c"}, {"", "", "x"}, k);
         },
         [](CDvrConnection& c, auto&) {
             CCsGuard g(c.m_csState);
             // Empty names get 0 and the others are numbered from 1 within their own list: a,
             // empty, b, c gives 1, 0, 2, 3. The second list starts over, so its one name "x" gets
             // 1 in third place.
             const BYTE wantA[] = {1, 0, 2, 3, 0}, wantB[] = {0, 0, 1, 0};
             EXPECT_EQ(std::memcmp(c.m_nEtcIndexA, wantA, sizeof wantA), 0);
             EXPECT_EQ(std::memcmp(c.m_nEtcIndexB, wantB, sizeof wantB), 0);
             EXPECT_EQ(c.m_SysEtcInfoEx[1024 + 32], 'b');
             EXPECT_EQ(c.m_bSysEtcInfoEx, 1);
         }},
        {"DST_INFO word 0 in host order", [](CSimRecorder& r, int k) { r.PushDstInfo(0x01020304, k); },
         [](CDvrConnection& c, auto&) {
             CCsGuard g(c.m_csState);
             // Word 0 is swapped, so reading it as little-endian gives the pushed number. The
             // check of the last byte, 1203 cut to 179, shows that the record arrived to its end.
             EXPECT_EQ(bo::ReadLE32(c.m_DstInfo), 0x01020304u);
             EXPECT_EQ(c.m_DstInfo[1203], static_cast<BYTE>(1203));
         }},
        {"DVR_TIME_ACK goes to the setup window",
         [](CSimRecorder& r, int k) { r.PushDvrTime(1700000000, k); },
         [](CDvrConnection&, const std::vector<Posted>& p) {
             EXPECT_TRUE(Posted1(p, PostTarget::RemoteSetup, WM_DVR_TIME, 1700000000, 0));
         }},
        {"REBOOT_NACK and POWEROFF_NACK results",
         [](CSimRecorder& r, int k) {
             // Five refusals give three notices. Reboot result 1 yields detail 0; result 2 of
             // reboot and of power-off yields detail 1 each; 9 and 53 are not reported.
             r.PushRebootNack(1, k);
             r.PushRebootNack(2, k);
             r.PushRebootNack(9, k);
             r.PushPowerOffNack(2, k);
             r.PushPowerOffNack(53, k);
         },
         [&](CDvrConnection&, const std::vector<Posted>& p) {
             EXPECT_TRUE(Posted1(p, PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(l.slot, 6, 0)));
             EXPECT_EQ(CountPosts(p, PostTarget::Main, WM_ERROR_NOTICE), 3);
             EXPECT_EQ(std::count_if(p.begin(), p.end(),
                                     [&](const Posted& x) { return x.l == NoticeParam(l.slot, 6, 1); }),
                       2);
         }},
        {"firmware notices reach the firmware window",
         [](CSimRecorder& r, int k) {
             r.PushFirmwareNotice(cmd::FW_DATA_RX_DONE, 0, k);
             r.PushFirmwareNotice(cmd::FW_DATA_RX_FAIL, 7, k);
             r.PushFirmwareNotice(cmd::FW_UPDATE_DONE, 0, k);
             r.PushFirmwareNotice(cmd::FW_UPDATE_FAIL, 8, k);
         },
         [](CDvrConnection&, const std::vector<Posted>& p) {
             EXPECT_TRUE(Posted1(p, PostTarget::FwUpgrade, WM_FW_DATA_RX_DONE, 0, 0));
             EXPECT_TRUE(Posted1(p, PostTarget::FwUpgrade, WM_FW_DATA_RX_FAIL, 7, 0));
             EXPECT_TRUE(Posted1(p, PostTarget::FwUpgrade, WM_FW_UPDATE_DONE, 0, 0));
             EXPECT_TRUE(Posted1(p, PostTarget::FwUpgrade, WM_FW_UPDATE_FAIL, 8, 0));
         }},
        {"acknowledgements of device commands are accepted",
         [](CSimRecorder& r, int k) {
             // Nothing is posted for these. The four stray bytes still have to be consumed, or the
             // next header would be read from the middle of them and the Sync that follows would
             // fail.
             r.Push(cmd::DB_INIT_ACK, nullptr, 0, k);
             r.Push(cmd::REBOOT_ACK, nullptr, 0, k);
             r.Push(cmd::POWEROFF_ACK, Bytes(4), k);  // a stray payload is read past
         },
         [](CDvrConnection&, const std::vector<Posted>& p) { EXPECT_EQ(p.size(), 0u); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The result is thrown away on purpose: posts of the previous case must not be counted in
        // this one.
        l.NewPosts();
        k.push(l.rec, l.conn);
        ASSERT_TRUE(l.Sync());
        k.check(c, l.NewPosts());
    }
    // Odd lengths and unknown values in the table may be ignored, but none of them may have ended
    // the connection.
    EXPECT_EQ(c.m_bLoggedIn, 1);
    EXPECT_EQ(l.f.poster.Count(WM_CONN_CLOSED), 0);
}

TEST(Notify, OlderGenerationClockAndFirmwareNotices) {
    // Generation 0 sends the clock to the old setup page, while the newer generation above gets it
    // in the remote setup window.
    Logged l(1, 0);
    ASSERT_TRUE(l.ok);
    l.NewPosts();
    l.rec.PushDvrTime(123456, l.conn);
    l.rec.PushFirmwareNotice(cmd::FW_UPDATE_FAIL, 3, l.conn);  // not the older generation's
    ASSERT_TRUE(l.Sync());
    const auto p = l.NewPosts();
    EXPECT_TRUE(Posted1(p, PostTarget::OldSetupPage, WM_DVR_TIME, 123456, 0));
    EXPECT_EQ(CountPosts(p, PostTarget::FwUpgrade, WM_FW_UPDATE_FAIL), 0);
}

TEST(Notify, DeviceCommands) {
    Logged l;
    ASSERT_TRUE(l.ok);
    CDvrConnection& c = *l.c;
    CDvrSim& sim = l.rec.Sim();
    // True once the recorder has handled one more device command than before.
    std::size_t handled = 0;
    // Each call expects one more handled command than the last, so it must be called exactly once
    // per command sent. A skipped call would let a later wait end too early.
    auto answered = [&] {
        ++handled;
        return WaitUntil([&] { return l.rec.DeviceCommandCount() >= handled; });
    };

    // Configuration reset: header only, then the setup window is closed.
    std::size_t from = sim.MessageCount();
    l.NewPosts();
    c.DbInit();
    auto m = sim.WaitForMessage(cmd::DB_INIT_REQ, 5000, from);
    ASSERT_TRUE(m);
    ASSERT_TRUE(answered());
    EXPECT_EQ(m->payload.size(), 0u);
    // An answered command only means that the recorder has dealt with it. The Sync also waits
    // until the connection has read the acknowledgement behind it.
    ASSERT_TRUE(l.Sync());  // the DB_INIT_ACK is accepted
    EXPECT_EQ(CountPosts(l.NewPosts(), PostTarget::RemoteSetup, WM_CLOSE_WINDOW), 1);

    // Reboot: accepted silently; refused with 1, 2 or another result.
    const struct {
        int nack;
        int notices;
        int detail;
    } reboots[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {86, 0, 0}};
    for (const auto& r : reboots) {
        SCOPED_TRACE(r.nack);
        SimDeviceConfig d;
        d.rebootNack = r.nack;
        // The answer is set before the request goes out, since the recorder picks it when the
        // request arrives. The fourth entry, 86, is a result without a notice.
        l.rec.SetDevice(d);
        // The position is taken before the command, so the wait below cannot be satisfied by the
        // reboot request of an earlier round.
        from = sim.MessageCount();
        c.Reboot();
        ASSERT_TRUE(sim.WaitForMessage(cmd::REBOOT_REQ, 5000, from));
        ASSERT_TRUE(answered());
        ASSERT_TRUE(l.Sync());
        const auto p = l.NewPosts();
        EXPECT_EQ(CountPosts(p, PostTarget::Main, WM_ERROR_NOTICE), r.notices);
        if (r.notices) {
            EXPECT_TRUE(Posted1(p, PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(l.slot, 6, r.detail)));
        }
    }

    // Audio: the request's code word, and the recorder's state in the flag of its later headers.
    from = sim.MessageCount();
    c.AudioOn();
    m = sim.WaitForMessage(cmd::AUDIO_ONOFF_REQ, 5000, from);
    ASSERT_TRUE(m);
    ASSERT_TRUE(answered());
    // The on and off requests differ in bit 3 of the code word: 0x0B88 against 0x0B80 below.
    EXPECT_EQ(m->header.CodeWord(), 0x0B88);
    ASSERT_TRUE(l.Sync());
    // The flag follows the recorder's headers and not the call to AudioOn, so it is checked after
    // the Sync has brought a later header.
    EXPECT_EQ(c.m_bAudioOn, 1);
    from = sim.MessageCount();
    c.AudioOff();
    m = sim.WaitForMessage(cmd::AUDIO_ONOFF_REQ, 5000, from);
    ASSERT_TRUE(m);
    ASSERT_TRUE(answered());
    EXPECT_EQ(m->header.CodeWord(), 0x0B80);
    ASSERT_TRUE(l.Sync());
    EXPECT_EQ(c.m_bAudioOn, 0);
    // Without a wave-out device nothing is asked.
    l.f.dlg.App().SetHasAudioOut(false);
    from = sim.MessageCount();
    c.AudioOn();
    ASSERT_TRUE(l.Sync());
    // The search starts at `from`, because the two audio requests made above are still in the
    // message list.
    for (std::size_t i = from; i < sim.Messages().size(); ++i)
        EXPECT_NE(sim.Messages()[i].Command(), cmd::AUDIO_ONOFF_REQ);
    l.f.dlg.App().SetHasAudioOut(true);

    // The clock asked by a time page comes back to the setup window.
    SimDeviceConfig d;
    d.dvrTime = 987654;
    l.rec.SetDevice(d);
    // The request goes straight out on the connection's socket, as a page would send it. The
    // answer must still be routed by the receive thread, with no note of who asked.
    ASSERT_TRUE(SendCommand(c.m_hSocket.load(), cmd::DVR_TIME_REQ, nullptr, 0));
    ASSERT_TRUE(answered());
    ASSERT_TRUE(l.Sync());
    EXPECT_TRUE(Posted1(l.NewPosts(), PostTarget::RemoteSetup, WM_DVR_TIME, 987654, 0));

    // Freezing drops what is queued under the old sequence number; hidden flags are bounded.
    const int seq = c.m_nLiveSeq;
    // Freezing raises the number once and unfreezing leaves it alone, so units queued before the
    // freeze still carry the old number when the picture runs again.
    c.FreezeLive();
    EXPECT_EQ(c.m_bLiveFrozen, 1);
    EXPECT_EQ(c.m_nLiveSeq, seq + 1);
    c.UnfreezeLive();
    EXPECT_EQ(c.m_bLiveFrozen, 0);
    EXPECT_EQ(c.m_nLiveSeq, seq + 1);
    c.SetChannelHidden(3, 1);
    // Channels run from 0 to 15. Setting 16 or -1 must have no effect, and reading them gives 0.
    c.SetChannelHidden(16, 1);
    c.SetChannelHidden(-1, 1);
    EXPECT_EQ(c.GetChannelHidden(3), 1);
    EXPECT_EQ(c.GetChannelHidden(16), 0);
    EXPECT_EQ(c.GetChannelHidden(-1), 0);
}

TEST(Notify, DbChangeTitlesHiddenChannelsAndPasswords) {
    // Family 3, product 1.2: hidden flags apply; archive password at 541 behind the audio channel.
    {
        Logged l(3);
        ASSERT_TRUE(l.ok);
        CDvrConnection& c = *l.c;
        std::vector<std::uint8_t> netLive(928, 1);
        // The table is indexed by user and then channel, 16 bytes a user, so this is user 0,
        // channel index 2. It has to arrive before the record below, which is what makes the flags
        // be worked out.
        netLive[0 * 16 + 2] = 0;  // user 0 may not see channel 3 live
        l.rec.PushNetLive(netLive, l.conn);
        SimDbChange d;
        d.word0 = 0x11223344;
        // This channel is covert, but the account still holds right 5 and so keeps seeing it. It
        // becomes hidden further down, when that right is taken away.
        d.covert[5] = 1;
        d.titles[0] = "Front door";
        d.titles[1] = std::string(40, 'T');  // fills its 32 bytes without a terminator
        d.archivePassword = "arch1234";
        d.audioChannel = 4;
        // The slot's channel list is set to 0 entries first, so the 16 found later must come from
        // the push.
        l.f.dlg.App().FillSiteChannels(l.slot, 0, nullptr);
        const int seq = c.m_nLiveSeq;
        l.rec.PushDbChange(d, l.conn);
        ASSERT_TRUE(l.Sync());
        EXPECT_STREQ(c.CamTitle(0), "Front door");
        // 40 characters are cut to the field's 32, and the title must read back as 32 and no more,
        // although the field itself has no terminator.
        EXPECT_EQ(std::string(c.CamTitle(1)), std::string(32, 'T'));
        EXPECT_STREQ(c.CamTitle(16), "");
        {
            CCsGuard g(c.m_csState);
            EXPECT_EQ(bo::ReadLE32(c.m_DbChange), 0x11223344u);
            EXPECT_STREQ(c.m_szArchivePass, "arch1234");
            EXPECT_STREQ(c.m_site.password.c_str(), "pw");  // not this family's to replace
        }
        EXPECT_EQ(c.m_nDbAudioChannel, 4);
        // The account may view covert channels, so only the live-view table hides.
        for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(c.GetChannelHidden(ch), ch == 2 ? 1 : 0) << ch;
        // One change of the hidden set raises the number by one, however many channels are in it.
        // Frames queued under the old number could still show a channel that is now hidden.
        EXPECT_EQ(c.m_nLiveSeq, seq + 1);
        {
            CCsGuard g(l.f.dlg.App().Connections().m_csSlots);
            EXPECT_EQ(l.f.dlg.App().Connections().m_nChannelItems[l.slot], 16);
        }
        // The same flags again drop nothing.
        l.rec.PushDbChange(d, l.conn);
        ASSERT_TRUE(l.Sync());
        EXPECT_EQ(c.m_nLiveSeq, seq + 1);
        // Losing the covert-view right hides exactly the covert channels.
        l.rec.PushRightChange({User("admin", "pw", {5})}, l.conn);
        ASSERT_TRUE(l.Sync());
        // Index 2, hidden until now by the live-view table, is shown again: once the covert right
        // is gone, the covert flags decide alone.
        for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(c.GetChannelHidden(ch), ch == 5 ? 1 : 0) << ch;
        EXPECT_EQ(c.m_nLiveSeq, seq + 2);
        // An audio channel byte outside the channels is not taken.
        d.audioChannel = 200;
        l.rec.PushDbChange(d, l.conn);
        ASSERT_TRUE(l.Sync());
        // 200 is no channel, so the stored 4 is replaced by -1 and not kept.
        EXPECT_EQ(c.m_nDbAudioChannel, -1);
        // A record of the wrong length stores nothing but still rebuilds the site's channels.
        l.f.dlg.App().FillSiteChannels(l.slot, 0, nullptr);
        d.titles[0] = "Changed";
        auto shortRecord = SimDbChangePayload(3, d);
        // Cut to 500 bytes the record is refused whole. The new title lies well inside those
        // bytes, so finding the old one shows that no partial copy is made.
        shortRecord.resize(500);
        l.rec.Push(cmd::DB_CHANGE, shortRecord, l.conn);
        ASSERT_TRUE(l.Sync());
        EXPECT_STREQ(c.CamTitle(0), "Front door");
        CCsGuard g(l.f.dlg.App().Connections().m_csSlots);
        EXPECT_EQ(l.f.dlg.App().Connections().m_nChannelItems[l.slot], 16);
    }
    // Family 1, product 0.x, administrator: the recorder's login password replaces the whole one the
    // connection (and its reconnect) uses; nothing is hidden.
    {
        SimLoginConfig v0;
        v0.productMajor = 0;
        Logged l(1, 1, v0);
        ASSERT_TRUE(l.ok);
        CDvrConnection& c = *l.c;
        SimDbChange d;
        // Every channel is covert here, and still the loop at the end expects none of them hidden
        // for this administrator.
        d.covert.fill(1);
        d.loginPassword = "n3wpass8";
        d.archivePassword = "k7arch";
        l.rec.PushDbChange(d, l.conn);
        ASSERT_TRUE(l.Sync());
        {
            CCsGuard g(c.m_csState);
            EXPECT_STREQ(c.m_site.password.c_str(), "n3wpass8");
            EXPECT_STREQ(c.m_szArchivePass, "k7arch");
        }
        // The slot record has its own copy of the login, which a reconnect starts from. If it kept
        // "pw", the next login would be made with the replaced password.
        EXPECT_STREQ(l.f.dlg.App().GetSlotRecord(l.slot).login.password.c_str(), "n3wpass8");
        for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(c.GetChannelHidden(ch), 0) << ch;
    }
}

// Rights pushes: who the logged-in user is, which windows lose their right, and who is logged out.
TEST(Notify, RightChangeFindsTheUserAndAppliesItsRights) {
    SimLoginConfig v10;
    v10.productMajor = 1;
    v10.productMinor = 0;
    SimLoginConfig panelEx;
    panelEx.func1 = 1;
    // account is the column the user must be found in. For cases that log the user out it is not
    // looked at, and check may be null.
    struct Case {
        const char* what;
        int family;
        SimLoginConfig login;
        std::function<void(CSimRecorder&, int)> push;
        bool loggedOut;
        int account;
        std::function<void(Logged&, const std::vector<Posted>&)> check;
    };
    const Case cases[] = {
        {"the user named in another case, all rights",
         3,
         {},
         [](CSimRecorder& r, int k) { r.PushRightChange({User("ADMIN", "recpass1-and-more")}, k); },
         false,
         0,
         [](Logged& l, const std::vector<Posted>& p) {
             // The w of WM_RIGHT_CHANGED tells the panel what is left: 0 with both playback and
             // backup, 1 without playback (right 2), 2 without backup (right 3).
             EXPECT_TRUE(Posted1(p, PostTarget::RemotePanel, WM_RIGHT_CHANGED, 0, l.slot));
             CCsGuard g(l.c->m_csState);
             // The password in the record is cut to eight characters, so "recpass1-and-more" is
             // kept as "recpass1".
             EXPECT_STREQ(l.c->m_site.password.c_str(), "recpass1");
         }},
        {"user 6 judged by its own column",
         3,
         {},
         [](CSimRecorder& r, int k) {
             r.PushRightChange(UsersWithAt(6, User("admin", "pw", {1, 3})), k);
         },
         false,
         6,
         [](Logged& l, const std::vector<Posted>& p) {
             // Right 1 belongs to the setup window, which is closed, and right 3 to backup, which
             // gives the panel w 2. Right 2 is read as well, to show that neighbouring rows were
             // not disturbed.
             EXPECT_EQ(l.c->AccountRight(1), 0);
             EXPECT_EQ(l.c->AccountRight(3), 0);
             EXPECT_EQ(l.c->AccountRight(2), 1);
             EXPECT_EQ(CountPosts(p, PostTarget::RemoteSetup, WM_CLOSE_WINDOW), 1);
             EXPECT_TRUE(Posted1(p, PostTarget::RemotePanel, WM_RIGHT_CHANGED, 2, l.slot));
         }},
        {"user 7 who lost right 8 is logged out",
         3,
         {},
         [](CSimRecorder& r, int k) { r.PushRightChange(UsersWithAt(7, User("admin", "pw", {8})), k); },
         true,
         0,
         nullptr},
        {"user 0 who lost right 6 is logged out",
         3,
         {},
         [](CSimRecorder& r, int k) { r.PushRightChange({User("admin", "pw", {6})}, k); },
         true,
         0,
         nullptr},
        {"without playback and PTZ",
         3,
         {},
         [](CSimRecorder& r, int k) {
             r.PushRightChange({User("admin", "pw", {2, 4})}, k);
         },
         false,
         0,
         [](Logged& l, const std::vector<Posted>& p) {
             EXPECT_TRUE(Posted1(p, PostTarget::RemotePanel, WM_RIGHT_CHANGED, 1, l.slot));
             EXPECT_EQ(CountPosts(p, PostTarget::PtzWindow, WM_CLOSE_WINDOW), 1);
             EXPECT_EQ(CountPosts(p, PostTarget::RemoteSetup, WM_CLOSE_WINDOW), 0);
         }},
        {"neither playback nor backup closes the panel",
         3,
         {},
         [](CSimRecorder& r, int k) {
             // With rights 2 and 3 both gone the panel has nothing left to offer, so it is closed
             // instead of being told of a change.
             r.PushRightChange({User("admin", "pw", {2, 3})}, k);
         },
         false,
         0,
         [](Logged&, const std::vector<Posted>& p) {
             EXPECT_EQ(CountPosts(p, PostTarget::RemotePanel, WM_CLOSE_WINDOW), 1);
             EXPECT_EQ(CountPosts(p, PostTarget::SearchWindow, WM_CLOSE_WINDOW), 1);
             EXPECT_EQ(CountPosts(p, PostTarget::RemotePanelSub, WM_CLOSE_WINDOW), 0);
             EXPECT_EQ(CountPosts(p, PostTarget::RemotePanel, WM_RIGHT_CHANGED), 0);
         }},
        {"neither, extended panel: its sub-window closes first", 3, panelEx,
         [](CSimRecorder& r, int k) {
             r.PushRightChange({User("admin", "pw", {2, 3})}, k);
         },
         false, 0,
         [](Logged&, const std::vector<Posted>& p) {
             // The order of the two posts is part of the check: the sub-window depends on the
             // panel and has to go first. The size also rules out a close for the search window
             // here.
             ASSERT_EQ(p.size(), 2u);
             EXPECT_EQ(p[0].target, PostTarget::RemotePanelSub);
             EXPECT_EQ(p[1].target, PostTarget::RemotePanel);
             EXPECT_EQ(p[1].msg, WM_CLOSE_WINDOW);
         }},
        {"family 1 before 1.1 closes the panel without playback", 1, v10,
         [](CSimRecorder& r, int k) { r.PushRightChange({User("admin", "pw", {2})}, k); }, false, 0,
         [](Logged&, const std::vector<Posted>& p) {
             // Right 3 is still held. On family 3 the loss of right 2 alone leaves the panel open
             // with w 1, but this version closes it.
             EXPECT_EQ(CountPosts(p, PostTarget::RemotePanel, WM_CLOSE_WINDOW), 1);
             EXPECT_EQ(CountPosts(p, PostTarget::RemotePanel, WM_RIGHT_CHANGED), 0);
         }},
        {"family 6 entries",
         6,
         {},
         [](CSimRecorder& r, int k) { r.PushRightChange(UsersWithAt(3, User("admin", "n2pass", {4})), k); },
         false,
         3,
         [](Logged& l, const std::vector<Posted>& p) {
             EXPECT_EQ(l.c->AccountRight(4), 0);
             EXPECT_EQ(l.c->AccountRight(3), 1);
             EXPECT_EQ(l.c->GetRight(0, 24), 0);  // an empty entry grants nothing
             EXPECT_EQ(CountPosts(p, PostTarget::PtzWindow, WM_CLOSE_WINDOW), 1);
             CCsGuard g(l.c->m_csState);
             EXPECT_STREQ(l.c->m_site.password.c_str(), "n2pass");
         }},
        {"a record of the wrong length changes nothing",
         3,
         {},
         [](CSimRecorder& r, int k) {
             auto b = SimRightsPayload(3, {User("admin", "pw", {6})});
             // The shortened record would take right 6 away, and losing that right logs the user
             // out. A connection that is still there with right 6 set shows the record was
             // dropped.
             b.resize(583);
             r.Push(cmd::RIGHT_CHANGE, b, k);
         },
         false,
         0,
         [](Logged& l, const std::vector<Posted>& p) {
             EXPECT_EQ(l.c->AccountRight(6), 1);
             EXPECT_EQ(CountPosts(p, PostTarget::RemotePanel, WM_RIGHT_CHANGED), 0);
         }},
        {"extended record: user 2 there is user 8 here",
         3,
         {},
         [](CSimRecorder& r, int k) { r.PushRightChange2(UsersWithAt(2, User("admin", "expass", {4})), k); },
         false,
         8,
         [](Logged& l, const std::vector<Posted>& p) {
             // Extended users are placed from column 6 on, so index 2 of that record becomes
             // account 2 + 6 = 8.
             EXPECT_EQ(l.c->AccountRight(4), 0);
             EXPECT_EQ(l.c->GetRight(4, 6), 1);  // user0 of the extended record
             EXPECT_EQ(CountPosts(p, PostTarget::PtzWindow, WM_CLOSE_WINDOW), 1);
             CCsGuard g(l.c->m_csState);
             EXPECT_STREQ(l.c->m_site.password.c_str(), "expass");
         }},
        {"extended record: the user lost right 6",
         3,
         {},
         [](CSimRecorder& r, int k) { r.PushRightChange2({User("admin", "pw", {6})}, k); },
         true,
         0,
         nullptr},
        {"extended record not naming user 6 of the older one leaves its rights",
         3,
         {},
         [](CSimRecorder& r, int k) {
             r.PushRightChange(UsersWithAt(6, User("admin", "pw", {4})), k);
             r.PushRightChange2({User("other", "x")}, k);
         },
         false,
         6,
         [](Logged& l, const std::vector<Posted>&) {
             // The extended record's first user lands in column 6, the account's own number.
             // AccountRight must keep the 0 found through the older record and not pick up the
             // rights of "other".
             EXPECT_EQ(l.c->AccountRight(4), 0);
             EXPECT_EQ(l.c->GetRight(4, 7), 0);  // the extended record's empty user 1
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh login for every case: account number, password and rights would otherwise carry
        // over, and some cases end the connection.
        Logged l(k.family, 1, k.login);
        ASSERT_TRUE(l.ok);
        l.NewPosts();
        k.push(l.rec, l.conn);
        if (k.loggedOut) {
            // Sync cannot be used here, since the connection it would go through is being closed.
            // The posted close is the sign that the push was handled.
            ASSERT_TRUE(WaitUntil([&] { return l.f.poster.Count(WM_CONN_CLOSED) == 1; }));
            const auto p = l.NewPosts();
            EXPECT_TRUE(Posted1(p, PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(l.slot, 15, 0)));
            // A stop on request: the slot is not lost, so nothing reconnects.
            EXPECT_NE(l.f.dlg.App().GetSlotRecord(l.slot).state, 2);
            // The captured close is handled now, as the main window would do it. Only after that
            // is the slot empty, and the missing reconnect object shows that the stop counted as
            // wanted.
            l.f.PumpConnClosed();
            EXPECT_EQ(l.f.dlg.App().SlotConnection(l.slot), nullptr);
            EXPECT_EQ(l.f.dlg.App().Connections().m_pAutoConnect[l.slot], nullptr);
            continue;
        }
        ASSERT_TRUE(l.Sync());
        EXPECT_EQ(l.c->m_nAccountIndex, k.account);
        EXPECT_EQ(l.c->m_bLoggedIn, 1);
        if (k.check) k.check(l, l.NewPosts());
    }
}

// Lengths come from the peer: a push longer than its record is read to the record and drained, a
// shorter one is read and ignored, and the message behind it still parses.
TEST(Notify, PayloadLengthsOfThePeerKeepTheStreamInStep) {
    Logged l;
    ASSERT_TRUE(l.ok);
    CDvrConnection& c = *l.c;
    const struct {
        int code;
        std::size_t size;
    } cases[] = {
        {cmd::DB_CHANGE, 700},           {cmd::DB_CHANGE, 100},          {cmd::RIGHT_CHANGE, 1000},
        {cmd::RIGHT_CHANGE, 10},         {cmd::RIGHT_CHANGE2, 4000},     {cmd::RIGHT_CHANGE2, 20},
        {cmd::SYS_ETC_INFO_EX, 4000},    {cmd::SYS_ETC_INFO_EX, 5},      {cmd::DVR_TIME_ACK, 10},
        {cmd::DVR_TIME_ACK, 2},          {cmd::REC_STATUS, 300},         {cmd::EVENT_STATUS, 40},
        {cmd::CAM_INFO_CHANGE, 17},      {cmd::CAM_INFO_CHANGE, 3},      {cmd::DST_INFO, 2000},
        {cmd::SYS_ETC_INFO, 321},        {cmd::RIGHT_PRESET_CHANGE, 59}, {cmd::PLAY_ABSTIME_CHANGE, 9},
        {cmd::REBOOT_NACK, 12},          {cmd::FW_DATA_RX_FAIL, 1},      {cmd::FW_DATA_RX_DONE, 6},
        {cmd::NETLIVE_CH_CHANGE, 65535},
    };
    // Bytes of 0xFF: were any of them taken as a record, rights and titles would change.
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.code << " with " << k.size << " bytes");
        l.NewPosts();
        ASSERT_TRUE(l.rec.Push(k.code, std::vector<std::uint8_t>(k.size, 0xFF), l.conn));
        // This is what proves the stream is in step: if a payload were read one byte short or
        // long, the next header would start in the wrong place and the mark would never arrive.
        ASSERT_TRUE(l.Sync());
        EXPECT_EQ(c.m_bLoggedIn, 1);
        EXPECT_EQ(c.AccountRight(6), 1);
        EXPECT_STREQ(c.CamTitle(0), "");
        // A clock needs its four bytes; a longer answer gives its first four.
        const auto p = l.NewPosts();
        // Ten bytes give a clock and two give none. The other codes post no clock and are not
        // checked for one.
        if (k.code == cmd::DVR_TIME_ACK) {
            EXPECT_EQ(CountPosts(p, PostTarget::RemoteSetup, WM_DVR_TIME), k.size >= 4 ? 1 : 0);
        }
    }
    {
        CCsGuard g(c.m_csState);
        // Neither the longer nor the shorter pushes of these two records were stored, so both
        // buffers are still zero.
        EXPECT_EQ(c.m_SysEtcInfoEx[0], 0);
        EXPECT_EQ(c.m_DbChange[4], 0);
    }
    EXPECT_EQ(c.m_bSysEtcInfoEx, 0);
    EXPECT_EQ(c.m_nAccountIndex, 0);
    // Indexes outside the tables read as nothing.
    EXPECT_EQ(c.GetRight(9, 0), 0);
    // kRightUsers is one past the last column and, like row 9 and row -1, must give 0 without
    // touching the table.
    EXPECT_EQ(c.GetRight(0, CDvrConnection::kRightUsers), 0);
    EXPECT_EQ(c.GetRight(-1, 0), 0);

    // A push whose payload never arrives ends the connection as a receive error.
    std::uint8_t head[16];
    // The header announces 596 bytes but just 100 follow. The close is held until those are sent,
    // so the receiver is left in the middle of a payload and not at a message boundary.
    ProtocolHeader::Make(cmd::DB_CHANGE, 596).ToWire(head);
    std::vector<std::uint8_t> part(head, head + 16);
    part.resize(16 + 100, 0);
    l.rec.Sim().SendRaw(l.conn, part.data(), part.size());
    l.rec.Sim().CloseWhenFlushed(l.conn);
    ASSERT_TRUE(WaitUntil([&] { return l.f.poster.Count(WM_CONN_CLOSED) == 1; }));
    EXPECT_TRUE(l.f.HasEvent("Disconnected", "Receive Error"));
}

// The recorder's passwords stay in memory: not in the trace, the event log or the program log. The
// trace is only switched on at start-up, so the connection runs in a child process started with it on.
TEST(Notify, PushedPasswordsAreNeverTracedOrLogged) {
    // The four differ, so a hit names the push it came from. Each has eight characters because a
    // password is kept to eight; the tail of a longer one would be lost and the search for the
    // whole string would miss it.
    const char *kLogin = "L0ginPw8", *kArchive = "Arch1veP", *kRights = "R1ghtsPw", *kExt = "ExtPass7";
    const char* dirEnv = std::getenv("ZNOTIFY_CHILD_DIR");
    std::unique_ptr<ztest::TempDir> own;
    std::filesystem::path dir;
    // The variable tells the two processes apart. The parent makes the directory and sets both
    // variables before the death test starts; the child finds them set and must use the same
    // directory, or the parent would read an empty one.
    if (dirEnv) {
        dir = dirEnv;
    } else {
        own = std::make_unique<ztest::TempDir>();
        dir = own->path();
        setenv("ZNOTIFY_CHILD_DIR", dir.c_str(), 1);
        setenv("ZELKOM_TRACE", (dir / "trace.txt").c_str(), 1);
    }
    // The threadsafe style starts the test binary again for the child, so its start-up code sees
    // the trace variable. A plain fork would inherit a process whose start-up is already over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                SimLoginConfig v0;
                v0.productMajor = 0;
                CSimRecorder rec(Logged::Config(1, 1), v0);
                const int port = rec.Listen();
                CCmsDlg dlg;
                CapturePoster poster;
                dlg.App().Prefs().m_strSaveRoot = dir.c_str();
                dlg.App().Logs().OpenEventLog();
                dlg.App().SetPoster(&poster);
                int slot = -1;
                dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "site"),
                                                    nullptr, &slot);
                CDvrConnection* c = dlg.App().SlotConnection(slot);
                if (c && WaitUntil([&] { return c->m_nLoginState == 2 && rec.LoggedInCount() == 1; })) {
                    SimDbChange d;
                    d.loginPassword = kLogin;
                    d.archivePassword = kArchive;
                    rec.PushDbChange(d);
                    auto shortRecord = SimDbChangePayload(1, d);
                    // A record of the wrong length takes another path, which traces the size. It
                    // still holds both passwords, so that path must not write out the payload
                    // either. The text it traces is looked for below.
                    shortRecord.resize(590);  // traced with its size
                    rec.Push(cmd::DB_CHANGE, shortRecord);
                    rec.PushRightChange({User("admin", kRights)});
                    rec.PushRightChange2({User("admin", kExt)});
                    // Messages are handled in order, and each rights record replaces the password
                    // set before it. Once the extended record's password is in place, the earlier
                    // pushes have been handled too.
                    ok = WaitUntil([&] {
                        CCsGuard g(c->m_csState);
                        return std::strcmp(c->m_site.password.c_str(), kExt) == 0 &&
                               std::strcmp(c->m_szArchivePass, kArchive) == 0;
                    });
                }
                dlg.App().SetHealthCheckOpen(true);
                dlg.App().Connections().DisconnectAll();
                if (slot >= 0) WaitForLastPosts(poster, slot);
                dlg.App().Logs().CloseEventLog();
            }
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A process that found the directory variable set stops here; the files are read by the one
    // that created the directory.
    if (dirEnv) return;
    // Both variables are removed again, so that child processes of later tests do not take
    // themselves for this one or write to its trace.
    unsetenv("ZNOTIFY_CHILD_DIR");
    unsetenv("ZELKOM_TRACE");
    const std::string trace = ReadAll(dir / "trace.txt");
    // The searches for passwords below succeed on an empty file as well. This check and the one
    // for "admin" show that there was something to search.
    EXPECT_NE(trace.find("Recv...DB_CHANGE"), std::string::npos) << "the trace was not on";
    EXPECT_NE(trace.find("db change size"), std::string::npos);
    std::string logs;
    // The trace is kept apart and everything else in the directory is joined into one text, so a
    // log written under another name is searched too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != "trace.txt") logs += ReadAll(e.path());
    EXPECT_NE(logs.find("admin"), std::string::npos) << "no log was written";
    for (const char* secret : {kLogin, kArchive, kRights, kExt}) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    }
}

// A rights push without the search right zeroes the play origin; one that keeps it leaves it. The
// simulator's --rights pushes the account's rights at login.
TEST(Notify, RightChangeWithoutSearchDropsThePlayOrigin) {
    Logged l;
    ASSERT_TRUE(l.ok);
    PlayOrigin o;
    // The origin is made non-zero first, so that both a wrongly dropped and a wrongly kept one can
    // be seen.
    o.active = 1;
    o.mask = 7;
    l.c->SetPlayOrigin(o);
    // This push takes a right away as well, but not right 2, so it shows that the origin is tied
    // to the search right and not to rights changes as such.
    l.rec.PushRightChange({User("admin", "pw", {4})}, l.conn);
    ASSERT_TRUE(l.Sync());
    EXPECT_EQ(l.c->GetPlayOrigin().active, 1) << "PTZ lost, search kept";
    l.rec.PushRightChange({User("admin", "pw", {2})}, l.conn);
    ASSERT_TRUE(l.Sync());
    EXPECT_EQ(l.c->AccountRight(2), 0);
    EXPECT_EQ(l.c->GetPlayOrigin().active, 0);
    EXPECT_EQ(l.c->GetPlayOrigin().mask, 0u);

    SimLoginConfig rights;
    // 0x1FF sets rows 0 to 8, and taking out bit 3 leaves 0x1F7.
    rights.rightsMask = 0x1FF & ~(1 << 3);  // no backup
    Logged r(3, 1, rights);
    ASSERT_TRUE(r.ok);
    // The simulator pushes these rights once the login is through, so they may not be there yet
    // when Logged returns. Right 2 is read after the wait, when the same push has been applied.
    ASSERT_TRUE(WaitUntil([&] { return r.c->AccountRight(3) == 0; }));
    EXPECT_EQ(r.c->AccountRight(2), 1);
}
