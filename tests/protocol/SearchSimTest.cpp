// Searches, interval lists, status and record on/off end to end: the connection against a simulated
// recorder whose store follows from a seed. What reaches the panel must equal what the store holds,
// whatever the fragment size.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/Transport.h"
#include "records/Search.h"
#include "playback/RemotePanelDlg.h"

using namespace conntest;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Recorder {
    Recorder(int family, int generation, std::uint32_t seed, int fragment) : rec(Config(family, generation)) {
        SimStoreConfig sc;
        sc.family = family;
        sc.channels = 16;
        sc.days = 4;
        sc.seed = seed;
        rec.SetStore(sc);
        SimSearchConfig q;
        q.fragment = fragment;
        q.eventsPerPage = 7;
        rec.Search().SetConfig(q);
        port = rec.Listen();
    }
    static SimConfig Config(int family, int generation) { return AdminRecorder(family, generation); }
    CSimRecorder rec;
    int port = 0;
};

struct Client {
    Client(MainFixture& f, int port, const char* name) : f(f) {
        // The site key names the port, so that two recorders of this host are two sites.
        const std::string host = "127.0.0.1:" + std::to_string(port);
        ok = f.dlg.App().Connections().ConnectSite(SiteLogin::Of(host.c_str(), port, "admin", "pw", name),
                                                   nullptr, &slot) == ConnectResult::Started;
        c = ok ? f.dlg.App().SlotConnection(slot) : nullptr;
        ok = c && WaitUntil([&] { return c->m_nLoginState == 2; });
    }
    ~Client() { ClosePanel(); }
    void OpenPanel() {
        panel = std::make_unique<CRemotePanelDlg>(slot);
        CCsGuard g(c->m_csPanel);
        c->m_pRemotePanel = panel.get();
    }
    void ClosePanel() {
        if (!c) return;
        CCsGuard g(c->m_csPanel);
        c->m_pRemotePanel = nullptr;
    }
    // Sends a request as the panel's pages do, and waits for `msg` for this slot's panel or page.
    bool Ask(int code, const Bytes& payload, UINT msg) {
        const std::size_t before = Count(msg);
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(payload.size()));
        SendPacket(c->m_hSocket.load(), h, payload.empty() ? nullptr : payload.data(),
                   static_cast<int>(payload.size()));
        return WaitUntil([&] { return Count(msg) > before; });
    }
    std::size_t Count(UINT msg) { return static_cast<std::size_t>(f.poster.Count(msg)); }
    MainFixture& f;
    int slot = -1;
    CDvrConnection* c = nullptr;
    std::unique_ptr<CRemotePanelDlg> panel;
    bool ok = false;
};

Bytes DayRequest(int year, int month, int day) {
    SearchDayRequest d;
    d.Set(SearchDayRequest::year, static_cast<std::uint32_t>(year));
    d.Set(SearchDayRequest::month, static_cast<std::uint8_t>(month));
    d.Set(SearchDayRequest::day, static_cast<std::uint8_t>(day));
    return d.ToVector();
}

// The first day of the store that holds recordings.
std::tm FirstRecordedDay(CSimRecorder& r) {
    const auto spans = r.Store().Spans(r.Search().Now());
    std::uint32_t first = 0xFFFFFFFFu;
    for (const auto& s : spans) first = std::min(first, s.start);
    const std::time_t t = first;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

}  // namespace

// Month, day, whole event, paged event, interval and event-time searches for the newer families, at
// fragment sizes from 1 byte up: what the panel holds equals what the store would send.
TEST(SearchSim, AnswersEqualTheStore) {
    struct Case {
        int family, fragment;
    } cases[] = {{MF_K7000, 1000}, {MF_P7000, 37}, {MF_P6000, 65535}, {MF_N2150, 5}, {MF_N2150, 4096}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "family " << k.family << " fragment " << k.fragment);
        Recorder r(k.family, 1, 11u + static_cast<std::uint32_t>(k.family), k.fragment);
        MainFixture f;
        Client cl(f, r.port, "s1");
        ASSERT_TRUE(cl.ok);
        cl.OpenPanel();
        CRemotePanelDlg& p = *cl.panel;
        CSimStore& store = r.rec.Store();
        const std::uint32_t now = r.rec.Search().Now();

        ASSERT_TRUE(cl.Ask(cmd::PLAY_INFO_MONTH_REQ, {}, WM_PLAY_MONTH_RESULT));
        EXPECT_EQ(p.m_pMonth, store.MonthAnswer(now));
        EXPECT_EQ(cl.c->m_LastMonthAnswer.records, p.m_pMonth);

        const std::tm day = FirstRecordedDay(r.rec);
        const Bytes want = store.DayAnswer(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 0xFFFF, now);
        ASSERT_FALSE(want.empty());
        ASSERT_TRUE(cl.Ask(cmd::PLAY_INFO_DAY_REQ,
                           DayRequest(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday), WM_PLAY_DAY_RESULT));
        const bool small = k.family == MF_N2150;
        EXPECT_EQ(small ? p.m_pDay12 : p.m_pDay24, want);
        EXPECT_EQ(p.m_nDayCount.load(), static_cast<int>(want.size() / (small ? 12 : 24)));

        ASSERT_TRUE(cl.Ask(cmd::TRANS_INFO_MONTH_REQ, {}, WM_TRANS_MONTH_RESULT));
        EXPECT_EQ(p.m_pMonth, store.MonthAnswer(now));

        ASSERT_TRUE(cl.Ask(cmd::EVENT_INFO_REQ, {}, WM_EVENT_INFO_RESULT));
        EXPECT_EQ(small ? p.m_pDay12 : p.m_pDay24, store.EventAnswer());

        // Paged: page 1 of the events of all kinds, to the event list page.
        p.m_bEventListPage = true;
        EventPageRequest pr;
        pr.Set(EventPageRequest::event_kind, 0xFFFFFFFFu);
        pr.Set(EventPageRequest::page, 1);
        ASSERT_TRUE(cl.Ask(cmd::EVENT_INFO_REQ_BYPG, pr.ToVector(), WM_EVENT_PAGE_RESULT));
        const Bytes page = store.EventPageAnswer(-1, 1, 7);
        ASSERT_GT(page.size(), 12u);
        EXPECT_EQ(p.m_pDay24, Bytes(page.begin() + 12, page.end()));
        Posted last{};
        for (const auto& m : f.poster.Take())
            if (m.msg == WM_EVENT_PAGE_RESULT) last = m;
        EXPECT_EQ(last.target, PostTarget::EventListPage);
        EXPECT_EQ(last.w, 1u);
        EXPECT_EQ(static_cast<std::uint32_t>(last.l), bo::ReadBE32(page.data() + 8));

        // Interval and event-time searches over the day, on channels 1 and 2.
        TimeRangePayload t;
        t.Set(TimeRangePayload::channel_mask, 0x0003);
        t.Set(TimeRangePayload::kind, 0x3F);
        t.Set(TimeRangePayload::start_time,
              static_cast<std::uint32_t>(timegm(const_cast<std::tm*>(&day))) - 3600);
        t.Set(TimeRangePayload::end_time, now);
        ASSERT_TRUE(cl.Ask(cmd::INTERVAL_INFO_REQ, t.ToVector(), WM_EVENT_INFO_RESULT));
        EXPECT_EQ(small ? p.m_pDay12 : p.m_pDay24,
                  store.IntervalAnswer(0x0003, t.Get(TimeRangePayload::start_time), now, now));
        t.Set(TimeRangePayload::kind, 0x05);
        const Bytes evWant = store.EventTimeAnswer(0x0003, 0x05, t.Get(TimeRangePayload::start_time), now);
        if (!evWant.empty()) {
            ASSERT_TRUE(cl.Ask(cmd::EVENT_TIME_REQ, t.ToVector(), WM_EVENT_INFO_RESULT));
            EXPECT_EQ(small ? p.m_pDay12 : p.m_pDay24, evWant);
        }

        // The log and the status come whole in the answer buffer.
        ASSERT_TRUE(cl.Ask(cmd::LOG_INFO_REQ, {}, WM_LOG_INFO_RESULT));
        const Bytes log = store.LogAnswer(false);
        ASSERT_EQ(p.m_nAnswerLen.load(), static_cast<int>(log.size()));
        EXPECT_EQ(0, std::memcmp(p.m_pAnswer.data(), log.data(), log.size()));
        EXPECT_EQ(log.size() % (small ? 96 : 256), 0u);
    }
}

// Refusals on demand reach the main window as their notices; 83 for a day with nothing.
TEST(SearchSim, RefusalsOnDemand) {
    Recorder r(MF_S7000, 1, 5, 1000);
    MainFixture f;
    Client cl(f, r.port, "s1");
    ASSERT_TRUE(cl.ok);
    cl.OpenPanel();
    struct Case {
        int request, refusal;
        Bytes payload;
        int kind, detail;
    } cases[] = {
        {cmd::PLAY_INFO_DAY_REQ, 53, DayRequest(2013, 3, 5), 6, 4},
        {cmd::PLAY_INFO_DAY_REQ, 0, DayRequest(1999, 1, 1), 4, 0},  // nothing recorded: 83
        {cmd::PLAY_INFO_MONTH_REQ, 98, {}, 6, 6},
        {cmd::EVENT_INFO_REQ, 1, {}, 6, 0},
    };
    for (const auto& k : cases) {
        r.rec.Search().SetRefusal(k.request, k.refusal);
        ASSERT_TRUE(cl.Ask(k.request, k.payload, WM_ERROR_NOTICE));
        Posted last{};
        for (const auto& m : f.poster.Take())
            if (m.msg == WM_ERROR_NOTICE) last = m;
        EXPECT_EQ(last.l, NoticeParam(cl.slot, k.kind, k.detail)) << k.request;
        r.rec.Search().SetRefusal(k.request, 0);
    }
}

// The older lists: both connections ask at once and each gets its own recorder's list whole, cut into
// fragments of 5 bytes.
TEST(SearchSim, OlderListsOfTwoConnections) {
    Recorder a(MF_K7000, 0, 21, 5), b(MF_K7000, 0, 22, 5);
    MainFixture f;
    Client ca(f, a.port, "a"), cb(f, b.port, "b");
    ASSERT_TRUE(ca.ok && cb.ok);
    ca.c->m_wChannelMask = 0xFFFF;
    cb.c->m_wChannelMask = 0x0003;
    std::thread ta([&] { ca.c->StartRemoteInfoPlay(); });
    std::thread tb([&] { cb.c->TransInfoRequest(); });
    ta.join();
    tb.join();
    ASSERT_TRUE(WaitUntil(
        [&] { return f.poster.Count(WM_PLAY_INFO_RESULT) == 1 && f.poster.Count(WM_TRANS_INFO_RESULT) == 1; },
        20000));
    for (const auto& p : f.poster.Take()) {
        if (p.msg != WM_PLAY_INFO_RESULT && p.msg != WM_TRANS_INFO_RESULT) continue;
        const bool play = p.msg == WM_PLAY_INFO_RESULT;
        CSimRecorder& rec = play ? a.rec : b.rec;
        // The transfer list asks for every channel.
        const Bytes want = rec.Store().OlderIntervalList(play ? 0xFFFF : 0, rec.Search().Now());
        ASSERT_EQ(static_cast<std::size_t>(IntervalListCount(p.l)), want.size() / 12);
        EXPECT_EQ(IntervalListGen(p.l), (play ? ca : cb).c->m_nConnGen);
        auto* list = reinterpret_cast<PlayIntervalRecord*>(p.w);
        for (std::size_t i = 0; i < want.size() / 12; ++i) {
            EXPECT_EQ(list[i].channelBits, bo::ReadBE32(want.data() + 12 * i));
            EXPECT_EQ(list[i].startTime, bo::ReadBE32(want.data() + 12 * i + 4));
            EXPECT_EQ(list[i].endTime, bo::ReadBE32(want.data() + 12 * i + 8));
        }
        delete[] list;
    }
    EXPECT_EQ(ca.c->m_Fragments.Count(), 0);
    EXPECT_EQ(cb.c->m_Fragments.Count(), 0);
    const auto req = a.rec.Sim().WaitForMessage(cmd::PLAY_INFO_REQ);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->payload, (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}));
}

TEST(SearchSim, OlderSubTypeStamp) {
    EXPECT_EQ(CSimSearch::OlderSubType(16), 1);
    EXPECT_EQ(CSimSearch::OlderSubType(8), 3);
    EXPECT_EQ(CSimSearch::OlderSubType(4), 0);
}

// Record on and off against the recorder: its store's state, the connection's flag, the recorder's
// push, the log entry of the client's action, and a refusal's notice.
TEST(SearchSim, RecordOnOff) {
    for (int generation : {1, 0}) {
        Recorder r(generation ? MF_P6000 : MF_K7000, generation, 3, 1000);
        MainFixture f;
        Client cl(f, r.port, "s");
        ASSERT_TRUE(cl.ok);
        cl.c->m_bRecording = 0;
        cl.c->RecordOn();
        ASSERT_TRUE(WaitUntil([&] { return r.rec.Store().Recording() && cl.c->m_bRecording == 1; }));
        r.rec.Search().SetNow(r.rec.Search().Now() + 600);
        cl.c->RecordOff();
        ASSERT_TRUE(WaitUntil([&] { return !r.rec.Store().Recording() && cl.c->m_bRecording == 0; }));
        // The span the recording made is in the store and its answers.
        const auto spans = r.rec.Store().Spans(r.rec.Search().Now());
        int made = 0;
        for (const auto& s : spans) made += s.end - s.start == 600;
        EXPECT_GE(made, 16);
        int remote = 0;
        // Remote items 5 and 6 are record on and off; the login is a remote entry of its own.
        for (const auto& e : r.rec.Store().Log()) remote += e.kind == 3 && (e.item == 5 || e.item == 6);
        EXPECT_EQ(remote, 2);
        if (!generation) continue;
        r.rec.Search().SetRefusal(cmd::REC_ON_REQ, 65);
        cl.c->RecordOn();
        ASSERT_TRUE(WaitUntil([&] { return f.poster.Count(WM_ERROR_NOTICE) == 1; }));
        for (const auto& p : f.poster.Take())
            if (p.msg == WM_ERROR_NOTICE) {
                EXPECT_EQ(p.l, NoticeParam(cl.slot, 5, 1));
            }
        EXPECT_EQ(cl.c->m_bRecording.load(), 0);
    }
}

// The health check's status request against the store: the texts from its answer.
TEST(SearchSim, HealthCheckStatus) {
    Recorder r(MF_S7000, 1, 8, 10);
    MainFixture f;
    f.dlg.App().SetHealthCheckOpen(true);
    Client cl(f, r.port, "s");
    ASSERT_TRUE(cl.ok);
    r.rec.Store().SetRecording(true, r.rec.Search().Now());
    cl.c->SendStatusRequest();
    ASSERT_TRUE(WaitUntil([&] { return cl.c->m_nStatusRequest == 2; }));
    CCsGuard g(cl.c->m_csState);
    EXPECT_STREQ(cl.c->m_strDiskText[0], "  1.91 TByte");
    EXPECT_STREQ(cl.c->m_strDiskText[3], "35 (C)");
    EXPECT_STREQ(cl.c->m_strDiskText[6], "Not Checked");
    EXPECT_STREQ(cl.c->m_strDiskText[9], "Bad");
    EXPECT_STREQ(cl.c->m_strChannelRecord[0], "CH01:Continuous Recording");
}
