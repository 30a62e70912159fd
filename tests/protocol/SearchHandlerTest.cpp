// The search answers, the older interval lists and record on/off, fed as byte strings written from the
// message tables: what reaches the panel, what is posted, what the connection keeps, and that the
// stream stays in step behind each answer, hostile ones included.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/net/Socket.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/FakeHost.h"
#include "protocol/PayloadSource.h"
#include "protocol/SocketPair.h"
#include "protocol/Transport.h"
#include "records/Search.h"
#include "protocol/HandlerFixture.h"
#include "support/ByteFixture.h"

using namespace conntest;
using namespace handlertest;

namespace {

// A panel that keeps what it is handed, as the remote panel does.
class FakePanel : public IRemotePanel {
public:
    FakePanel() : answer(static_cast<std::size_t>(kAnswerSize)) {}
    int RunModal() override {
        ++modalRuns;
        while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 2;
    }
    void SetPresetTime(DWORD s, DWORD e) override { preset = true, presetStart = s, presetEnd = e; }
    BYTE* AnswerBuffer() override { return answer.data(); }
    int AnswerFill() const override { return fill; }
    void SetAnswerFill(int f) override { fill = f; }
    void SetMonthRecords(const BYTE* r, int n) override { months.assign(r, r + n * 376), monthCount = n; }
    void SetDayRecords24(const BYTE* r, int n) override { days24.assign(r, r + n * 24); }
    void SetDayRecords12(const BYTE* r, int n) override { days12.assign(r, r + n * 12); }
    void SetDayCount(int n) override { dayCount = n; }
    void SetWaiting(bool w) override { waiting = w; }
    bool HasEventListPage() const override { return eventPage; }
    bool HasBackupEventPage() const override { return backupEventPage; }
    bool OnTransferSize(DWORD kb) override { return sizeKB = kb, true; }

    Bytes answer;
    int fill = 0, monthCount = -1, dayCount = -1;
    Bytes months, days24, days12;
    bool waiting = true, eventPage = false, backupEventPage = false, preset = false;
    DWORD presetStart = 0, presetEnd = 0, sizeKB = 0;
    std::atomic<int> modalRuns{0};
    std::atomic<bool> closed{false};
};

// Makes panels that return from their modal loop at once and report to it what they were given (the
// connection deletes them).
class PanelHost : public FakeHost {
public:
    struct Made : FakePanel {
        explicit Made(PanelHost& h) : host(h) { closed = true; }
        int RunModal() override {
            if (++host.modalRuns == 1 && host.duringFirstRun) host.duringFirstRun();
            return FakePanel::RunModal();
        }
        bool Ending() const override { return host.ending; }
        void SetPresetTime(DWORD s, DWORD e) override {
            host.preset = true;
            FakePanel::SetPresetTime(s, e);
        }
        ~Made() override { ++host.deleted; }
        PanelHost& host;
    };
    IRemotePanel* CreateRemotePanel(int) override {
        ++created;
        return new Made(*this);
    }
    bool IsRemoteSetupActive() const override { return setupActive; }
    int created = 0, modalRuns = 0, deleted = 0;
    bool preset = false, setupActive = false, ending = false;
    std::function<void()> duringFirstRun;
};

struct Conn {
    explicit Conn(int family = MF_P6000, int generation = 1) {
        c.m_nModelFamily = family;
        c.m_nGeneration = generation;
    }
    PanelHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
    FakePanel panel;
    void Open() {
        CCsGuard g(c.m_csPanel);
        c.m_pRemotePanel = &panel;
    }
    ~Conn() {
        CCsGuard g(c.m_csPanel);
        c.m_pRemotePanel = nullptr;
    }
    std::vector<FakeHost::Message> Posts(UINT msg) const { return host.Posts(msg); }
};

Bytes Code(DWORD v) {
    return Be(v);
}

}  // namespace

// Request payloads against bytes written from the request tables.
TEST(SearchRecords, RequestBytes) {
    SearchDayRequest d;
    d.Set(SearchDayRequest::year, 2013);
    d.Set(SearchDayRequest::month, 3);
    d.Set(SearchDayRequest::day, 5);
    EXPECT_EQ(d.ToVector(), (Bytes{0x00, 0x00, 0x07, 0xDD, 0x03, 0x05, 0x00, 0x00}));

    TimeRangePayload t;
    t.Set(TimeRangePayload::channel_mask, 0x0003);
    t.Set(TimeRangePayload::kind, 0x3F);
    t.Set(TimeRangePayload::event_word, 1, 0x11223344);
    t.Set(TimeRangePayload::start_time, 0x51357A00);
    t.Set(TimeRangePayload::end_time, 0x7FE8177F);
    EXPECT_EQ(t.ToVector(), ztest::Fixture(24, {{0, {0, 0, 0, 3, 0x3F}},
                                                {12, {0x11, 0x22, 0x33, 0x44}},
                                                {16, {0x51, 0x35, 0x7A, 0x00, 0x7F, 0xE8, 0x17, 0x7F}}}));

    DayRangeRecord6 r6;
    r6.Load(ztest::Fixture(12, {{0, {5, 2}}, {4, {0, 0, 1, 0, 0, 0, 2, 0}}}).data(), 12);
    EXPECT_EQ(r6.Get(DayRangeRecord6::channel), 5);
    EXPECT_EQ(r6.Get(DayRangeRecord6::kind), 2);
    EXPECT_EQ(r6.Get(DayRangeRecord6::start_time), 256u);
    EXPECT_EQ(r6.Get(DayRangeRecord6::end_time), 512u);
}

// The older list requests on the wire: PLAY_INFO_REQ carries the live mask in the high half, the
// transfer list none; both an open end.
TEST(SearchRequests, OlderListRequestsOnTheWire) {
    struct Case {
        bool play;
        Bytes want;
    } cases[] = {
        {true, {0x00, 0x00, 0x18, 0x00, 0,    0,    0, 12, 0, 0, 0,    0,    0,    0,
                0,    0,    0x00, 0x05, 0x00, 0x00, 0, 0,  0, 0, 0x7F, 0xFF, 0xFF, 0xFF}},
        {false, {0x00, 0x00, 0x30, 0x00, 0, 0, 0, 12, 0, 0, 0,    0,    0,    0,
                 0,    0,    0,    0,    0, 0, 0, 0,  0, 0, 0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& k : cases) {
        SocketPair sp;
        Conn t(MF_K7000, 0);
        t.c.m_hSocket = sp.client;
        t.c.m_wChannelMask = 0x0005;
        // A half-gathered answer from before is gone once the request is out.
        const Bytes stale = Pattern(12, 1);
        t.c.m_Fragments.Add(stale.data(), 12);
        if (k.play)
            t.c.StartRemoteInfoPlay();
        else
            t.c.TransInfoRequest();
        EXPECT_EQ(t.c.m_Fragments.Count(), 0);
        Bytes got(k.want.size());
        ASSERT_TRUE(RecvExact(sp.peer, got.data(), static_cast<int>(got.size())));
        EXPECT_EQ(got, k.want);
        t.c.m_hSocket = INVALID_SOCKET;
    }
}

TEST(SearchRequests, RecordOnOffCodeWords) {
    SocketPair sp;
    Conn t;
    t.c.m_hSocket = sp.client;
    t.c.RecordOn();
    t.c.RecordOff();
    Bytes got(32);
    ASSERT_TRUE(RecvExact(sp.peer, got.data(), 32));
    EXPECT_EQ(got, (Bytes{0, 0, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 0x11, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    t.c.m_hSocket = INVALID_SOCKET;
}

// Month answers are handed over at the last fragment, in whole 376-byte records.
TEST(SearchAnswers, MonthInFragments) {
    const Bytes two = Pattern(752, 3);
    struct Case {
        std::vector<int> cuts;  // fragment sizes; the last is marked
        int records;
    } cases[] = {{{376, 376, 0}, 2}, {{400, 352}, 2}, {{752}, 2}, {{375}, 0}, {{376, 100}, 1}};
    for (const auto& k : cases) {
        Conn t;
        t.Open();
        Bytes stream;
        std::size_t at = 0;
        for (std::size_t i = 0; i < k.cuts.size(); ++i) {
            const Bytes part(
                two.begin() + static_cast<std::ptrdiff_t>(at),
                two.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(k.cuts[i])));
            const Bytes m = Msg(cmd::PLAY_INFO_MONTH_ACK, part, i + 1 == k.cuts.size());
            stream.insert(stream.end(), m.begin(), m.end());
            at += static_cast<std::size_t>(k.cuts[i]);
        }
        Feed(t.c, stream);
        const auto posts = t.Posts(WM_PLAY_MONTH_RESULT);
        if (k.records == 0) {
            EXPECT_TRUE(posts.empty());
            EXPECT_TRUE(t.panel.waiting) << "no whole record: the panel still waits";
            EXPECT_EQ(t.c.m_LastMonthAnswer.count, 0);
            continue;
        }
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].target, PostTarget::RemotePanel);
        EXPECT_EQ(t.panel.monthCount, k.records);
        EXPECT_EQ(t.panel.months, Bytes(two.begin(), two.begin() + k.records * 376));
        EXPECT_EQ(t.c.m_LastMonthAnswer.records, t.panel.months);
        EXPECT_EQ(t.panel.fill, 0);
        EXPECT_FALSE(t.panel.waiting);
    }
}

// Day, transfer-day and event answers: 12-byte records for family 6, 24-byte ones for the others;
// the transfer day keeps no connection copy.
TEST(SearchAnswers, DayAndEventRecordSizes) {
    struct Case {
        int family, code;
        UINT msg;
        int bytes, records;
        bool small, copy;
    } cases[] = {
        {MF_N2150, cmd::PLAY_INFO_DAY_ACK, WM_PLAY_DAY_RESULT, 48, 4, true, true},
        {MF_P6000, cmd::PLAY_INFO_DAY_ACK, WM_PLAY_DAY_RESULT, 48, 2, false, true},
        {MF_S7000, cmd::EVENT_INFO_ACK, WM_EVENT_INFO_RESULT, 50, 2, false, true},
        {MF_N2150, cmd::TRANS_INFO_DAY_ACK, WM_TRANS_DAY_RESULT, 36, 3, true, false},
        {MF_P6000, cmd::PLAY_INFO_DAY_ACK, WM_PLAY_DAY_RESULT, 20, 0, false, false},
    };
    for (const auto& k : cases) {
        Conn t(k.family);
        t.Open();
        const Bytes data = Pattern(static_cast<std::size_t>(k.bytes), 9);
        Feed(t.c, Msg(k.code, data));
        const auto posts = t.Posts(k.msg);
        if (!k.records) {
            EXPECT_TRUE(posts.empty());
            EXPECT_TRUE(t.panel.waiting);
            continue;
        }
        ASSERT_EQ(posts.size(), 1u) << k.code;
        const int size = k.small ? 12 : 24;
        EXPECT_EQ(t.panel.dayCount, k.records);
        EXPECT_EQ(k.small ? t.panel.days12 : t.panel.days24,
                  Bytes(data.begin(), data.begin() + k.records * size));
        EXPECT_EQ(t.c.m_LastDayAnswer.count, k.copy ? k.records : 0);
        EXPECT_FALSE(t.panel.waiting);
    }
}

// The paged event answer: page counters from the head, records from byte 12, to whichever event page
// is open.
TEST(SearchAnswers, EventPages) {
    struct Case {
        bool listPage, backupPage;
        int recordBytes;
        PostTarget to;
        bool posted;
    } cases[] = {
        {true, true, 72, PostTarget::EventListPage, true},
        {false, true, 72, PostTarget::BackupEventPage, true},
        {false, false, 72, PostTarget::Main, false},
        {true, false, 0, PostTarget::Main, false},
    };
    for (const auto& k : cases) {
        Conn t;
        t.Open();
        t.panel.eventPage = k.listPage;
        t.panel.backupEventPage = k.backupPage;
        Bytes body = ztest::Fixture(12, {{0, {9, 9, 9, 9}}, {4, {0, 0, 0, 1}}, {8, {0, 0, 0, 4}}});
        const Bytes recs = Pattern(static_cast<std::size_t>(k.recordBytes), 1);
        body.insert(body.end(), recs.begin(), recs.end());
        Feed(t.c, Msg(cmd::EVENT_INFO_ACK_BYPG, body));
        const auto posts = t.Posts(WM_EVENT_PAGE_RESULT);
        if (!k.posted) {
            EXPECT_TRUE(posts.empty());
            continue;
        }
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].target, k.to);
        EXPECT_EQ(posts[0].w, 1u);
        EXPECT_EQ(posts[0].l, 4);
        EXPECT_EQ(t.panel.dayCount, 3);
        EXPECT_EQ(t.panel.days24, recs);
        EXPECT_FALSE(t.panel.waiting);
    }
}

// Every refusal and code against its notice; the panel's waiting flag is cleared by all of them.
TEST(SearchAnswers, RefusalNotices) {
    struct Case {
        int code;
        DWORD result;
        int kind, detail;  // kind 0: no notice
        UINT panelMsg;     // 0: nothing to the panel
    } cases[] = {
        {cmd::PLAY_INFO_MONTH_NACK, 1, 6, 0, 0},
        {cmd::PLAY_INFO_MONTH_NACK, 53, 6, 4, 0},
        {cmd::PLAY_INFO_MONTH_NACK, 83, 0, 0, WM_PLAY_MONTH_RESULT},
        {cmd::PLAY_INFO_MONTH_NACK, 86, 6, 3, 0},
        {cmd::PLAY_INFO_MONTH_NACK, 98, 6, 6, 0},
        {cmd::PLAY_INFO_MONTH_NACK, 7, 0, 0, 0},
        {cmd::PLAY_INFO_DAY_NACK, 83, 4, 0, 0},
        {cmd::PLAY_INFO_DAY_NACK, 86, 0, 0, 0},
        {cmd::TRANS_INFO_DAY_NACK, 86, 6, 3, 0},
        {cmd::TRANS_INFO_MONTH_NACK, 83, 0, 0, WM_TRANS_MONTH_RESULT},
        {cmd::EVENT_INFO_NACK, 53, 6, 4, WM_EVENT_INFO_RESULT},
        {cmd::EVENT_INFO_NACK_BYPG, 98, 6, 6, WM_EVENT_PAGE_RESULT},
        {cmd::LOG_INFO_NACK, 86, 6, 3, WM_CLOSE_WINDOW},
        {cmd::LOG_DETAIL_INFO_NACK, 83, 4, 0, WM_CLOSE_WINDOW},
        {cmd::SYSTEM_INFO_NACK, 1, 6, 0, WM_CLOSE_WINDOW},
        {cmd::STATUS_INFO_NACK, 53, 0, 0, WM_CLOSE_WINDOW},
    };
    for (const auto& k : cases) {
        for (bool open : {true, false}) {
            Conn t;
            if (open) t.Open();
            t.panel.eventPage = true;
            t.panel.dayCount = 5;
            Feed(t.c, Msg(k.code, Code(k.result)));
            const auto notices = t.Posts(WM_ERROR_NOTICE);
            if (k.kind) {
                ASSERT_EQ(notices.size(), 1u) << k.code << "/" << k.result;
                EXPECT_EQ(notices[0].target, PostTarget::Main);
                EXPECT_EQ(notices[0].l, NoticeParam(4, k.kind, k.detail));
            } else {
                EXPECT_TRUE(notices.empty()) << k.code << "/" << k.result;
            }
            int toPanel = 0;
            for (const auto& p : t.host.Posts()) toPanel += p.msg != WM_ERROR_NOTICE;
            // Without a panel, nothing but the notice.
            EXPECT_EQ(toPanel, open && k.panelMsg ? 1 : 0) << k.code << "/" << k.result;
            if (!open) continue;
            const bool closes = k.panelMsg == WM_CLOSE_WINDOW;
            EXPECT_EQ(t.panel.waiting, closes) << k.code;
            const bool events = k.code == cmd::EVENT_INFO_NACK || k.code == cmd::EVENT_INFO_NACK_BYPG;
            EXPECT_EQ(t.panel.dayCount, events ? 0 : 5);
        }
    }
}

// Without an open panel the answers are read and dropped; nothing is handed over.
TEST(SearchAnswers, NoPanelDrains) {
    Conn t;
    Bytes stream;
    for (int code : {cmd::PLAY_INFO_MONTH_ACK, cmd::PLAY_INFO_DAY_ACK, cmd::EVENT_INFO_ACK, cmd::LOG_INFO_ACK,
                     cmd::SYSTEM_INFO_ACK, cmd::STATUS_INFO_ACK, cmd::TRANS_INFO_MONTH_ACK}) {
        const Bytes m = Msg(code, Pattern(400, 2));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    Feed(t.c, stream);
    EXPECT_TRUE(t.host.Posts().empty());
    EXPECT_EQ(t.c.m_LastMonthAnswer.count, 0);
}

// An answer past the panel's buffer keeps what fits and reads the rest past; the records that fit are
// handed over and the next message is read in step.
TEST(SearchAnswers, AnswerOverThePanelBuffer) {
    Conn t;
    t.Open();
    const int near = IRemotePanel::kAnswerSize - 376 - 100;
    t.panel.fill = near;
    Feed(t.c, Msg(cmd::PLAY_INFO_MONTH_ACK, Pattern(60000, 4)));
    EXPECT_EQ(t.Posts(WM_PLAY_MONTH_RESULT).size(), 1u);
    EXPECT_EQ(t.panel.monthCount, IRemotePanel::kAnswerSize / 376);
    // A fill the panel left out of range is clamped, not written through.
    t.panel.fill = IRemotePanel::kAnswerSize + 5000;
    Feed(t.c, Msg(cmd::LOG_INFO_ACK, Pattern(100, 4)));
    EXPECT_EQ(t.panel.fill, IRemotePanel::kAnswerSize);
}

// The health check's status answer: capacity texts by size, disk texts, channel texts per family.
TEST(SearchAnswers, HealthCheckStatusTexts) {
    struct Cap {
        DWORD total, second;
        const char *t0, *t1, *t2;
    } caps[] = {
        {2000000, 1024, "  1.91 TByte", "  1.91 TByte", " 1024 MByte"},
        {1025, 1024, "    1 GByte", "    1 MByte", " 1024 MByte"},
        {1024, 2000, " 1024 MByte", "    0 MByte", "    1 GByte"},  // used space never below 0
    };
    for (const auto& k : caps) {
        Conn t;
        t.c.m_nStatusRequest = 1;
        Bytes b = ztest::Fixture(16, {});
        const Bytes a = Code(k.total), s = Code(k.second);
        std::copy(a.begin(), a.end(), b.begin() + 8);
        std::copy(s.begin(), s.end(), b.begin() + 12);
        Feed(t.c, Msg(cmd::STATUS_INFO_ACK, b));
        EXPECT_STREQ(t.c.m_strDiskText[0], k.t0);
        EXPECT_STREQ(t.c.m_strDiskText[1], k.t1);
        EXPECT_STREQ(t.c.m_strDiskText[2], k.t2);
        EXPECT_STREQ(t.c.m_strDiskText[3], "");
        EXPECT_STREQ(t.c.m_strChannelRecord[0], "") << "a 16-byte answer has no channel texts";
        EXPECT_EQ(t.c.m_nStatusRequest, 2);
        const auto up = t.Posts(WM_STATUS_INFO_UPDATED);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].target, PostTarget::HealthCheck);
        EXPECT_EQ(up[0].w, 4u);
    }

    // 56 bytes: mask 0x0001 kind 2, disks 0 and 1 present (disk 1 not checked), channel states 1, 7.
    const Bytes full = ztest::Fixture(
        56, {{0, {0, 0, 0, 1, 0, 0, 0, 2}}, {16, {1, 1, 0, 0, 40, 0, 0, 0, 2, 1, 0, 0}}, {40, {1, 7}}});
    struct Fam {
        int family;
        const char *ch1, *ch2;
    } fams[] = {
        {MF_P6000, "CH01:Motion Recording", "CH02:No Recording"},
        {MF_S7000, "CH01:Continuous Recording", "CH02:Event Recording"},
        {MF_N2150, "CH01:Alarm Recording", "CH02:No Recording"},
    };
    for (const auto& f : fams) {
        Conn t(f.family);
        t.c.m_hello_480[Hello48AckRecord::channel_num.f.base] = 2;
        t.c.m_nStatusRequest = 1;
        // In two fragments, the area gathers them.
        Bytes stream = Msg(cmd::STATUS_INFO_ACK, Bytes(full.begin(), full.begin() + 20), false);
        const Bytes rest = Msg(cmd::STATUS_INFO_ACK, Bytes(full.begin() + 20, full.end()));
        stream.insert(stream.end(), rest.begin(), rest.end());
        Feed(t.c, stream);
        EXPECT_STREQ(t.c.m_strDiskText[3], "40 (C)");
        EXPECT_STREQ(t.c.m_strDiskText[4], "Not Checked");
        EXPECT_STREQ(t.c.m_strDiskText[5], "");
        EXPECT_STREQ(t.c.m_strDiskText[7], "Good");
        EXPECT_STREQ(t.c.m_strDiskText[8], "Bad");
        EXPECT_STREQ(t.c.m_strChannelRecord[0], f.ch1);
        EXPECT_STREQ(t.c.m_strChannelRecord[1], f.ch2);
        EXPECT_STREQ(t.c.m_strChannelRecord[2], "");
    }

    // The status area keeps what fits; the rest is read past.
    Conn t;
    t.c.m_nStatusRequest = 1;
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        const Bytes m = Msg(cmd::STATUS_INFO_ACK, Pattern(3000, 5), i == 2);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    Feed(t.c, stream);
    EXPECT_EQ(t.c.m_nStatusFill, ConnSearchState::kStatusAreaSize);
}

// Record on and off by generation: status words, refusals, pushes.
TEST(RecordOnOff, FlagAndNotices) {
    struct Case {
        int generation, code;
        Bytes payload;
        BYTE before, after;
        int detail;  // kind 5 notice detail, -1 none
    } cases[] = {
        {1, cmd::REC_ON_ACK, Code(49), 0, 1, -1},
        {1, cmd::REC_ON_ACK, Code(51), 0, 1, -1},
        {1, cmd::REC_ON_ACK, Code(50), 1, 0, -1},
        {1, cmd::REC_OFF_ACK, Code(52), 1, 0, -1},
        {1, cmd::REC_OFF_ACK, Code(49), 0, 1, -1},
        {1, cmd::REC_OFF_ACK, {}, 0, 1, -1},  // no status word: not an "off"
        {1, cmd::REC_OFF_NACK, Code(65), 1, 1, 1},
        {1, cmd::REC_ON_NACK, Code(1), 0, 0, 0},
        {1, cmd::REC_ON_NACK, Code(66), 1, 1, 2},
        {1, cmd::REC_ON_NACK, Code(3), 1, 1, -1},
        {0, cmd::REC_ON_ACK, Pattern(6, 1), 0, 1, -1},  // older: a payload all the same is drained
        {0, cmd::REC_OFF_ACK, {}, 1, 0, -1},
        {0, cmd::REC_ON_NACK, Code(1), 1, 0, -1},
        {0, cmd::REC_OFF_NACK, Code(1), 0, 1, -1},
        {1, cmd::REC_STATUS_OFF, Pattern(3, 1), 1, 0, -1},
        {1, cmd::REC_STATUS_ON, {}, 0, 1, -1},
    };
    for (const auto& k : cases) {
        Conn t(MF_S7000, k.generation);
        t.c.m_bRecording = k.before;
        const Bytes stream = Msg(k.code, k.payload);
        BytePayload in(stream);
        BYTE raw[16];
        ASSERT_TRUE(in.Read(raw, 16));
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        ASSERT_TRUE(t.c.Dispatch(h, in));
        EXPECT_EQ(in.Left(), 0u);
        EXPECT_EQ(t.c.m_bRecording.load(), k.after) << k.code;
        const auto n = t.Posts(WM_ERROR_NOTICE);
        if (k.detail < 0) {
            EXPECT_TRUE(n.empty()) << k.code;
        } else {
            ASSERT_EQ(n.size(), 1u);
            EXPECT_EQ(n[0].l, NoticeParam(4, 5, k.detail));
        }
    }
    // A status word cut short by the connection ends it.
    Conn t;
    const Bytes cut = {0x00, 0x00, 0x10, 0x80, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    BytePayload in(cut);
    BYTE raw[16];
    ASSERT_TRUE(in.Read(raw, 16));
    ProtocolHeader h = ProtocolHeader::FromWire(raw);
    EXPECT_FALSE(t.c.Dispatch(h, in));
}

// The older interval lists: gathered over fragments, cut to whole records, converted, and handed over
// once; more fragments than the table holds drop the answer and keep the stream in step.
TEST(IntervalLists, GatherAndHandOver) {
    struct Case {
        int code;
        UINT msg;
        std::vector<int> cuts;
        int records;
    } cases[] = {
        {cmd::PLAY_INFO_ACK, WM_PLAY_INFO_RESULT, {5, 19, 0, 14}, 3},
        {cmd::TRANS_INFO_ACK, WM_TRANS_INFO_RESULT, {36}, 3},
        {cmd::PLAY_INFO_ACK, WM_PLAY_INFO_RESULT, {11}, 0},
    };
    const Bytes recs = ztest::Fixture(38, {{0, {0, 0, 0, 5, 0, 0, 1, 0, 0, 0, 2, 0}},
                                           {12, {0xFF, 0xFF, 0, 1, 0x7F, 0, 0, 0, 0x80, 0, 0, 1}},
                                           {24, {0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 10}}});
    for (const auto& k : cases) {
        Conn t(MF_K7000, 0);
        t.c.m_bPlayRequestPending = 1;
        Bytes stream;
        std::size_t at = 0;
        for (std::size_t i = 0; i < k.cuts.size(); ++i) {
            const Bytes m = Msg(
                k.code,
                Bytes(recs.begin() + static_cast<std::ptrdiff_t>(at),
                      recs.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(k.cuts[i]))),
                i + 1 == k.cuts.size());
            stream.insert(stream.end(), m.begin(), m.end());
            at += static_cast<std::size_t>(k.cuts[i]);
        }
        Feed(t.c, stream);
        const auto posts = t.Posts(k.msg);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].target, PostTarget::Main);
        EXPECT_EQ(IntervalListCount(posts[0].l), k.records);
        EXPECT_EQ(IntervalListSlot(posts[0].l), t.c.m_nSlot);
        EXPECT_EQ(IntervalListGen(posts[0].l), t.c.m_nConnGen);
        auto* list = reinterpret_cast<PlayIntervalRecord*>(posts[0].w);
        if (k.records) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list[0].channelBits, 5u);
            EXPECT_EQ(list[0].startTime, 256u);
            EXPECT_EQ(list[0].endTime, 512u);
            EXPECT_EQ(list[1].channelBits, 0xFFFF0001u);
            EXPECT_EQ(list[1].startTime, 0x7F000000u);
            EXPECT_EQ(list[1].endTime, 0x80000001u);
            EXPECT_EQ(list[2].endTime, 10u);
        }
        delete[] list;
        EXPECT_EQ(t.c.m_bPlayRequestPending.load(), k.code == cmd::PLAY_INFO_ACK ? 0 : 1);
        EXPECT_EQ(t.c.m_Fragments.Count(), 0);
    }

    Conn t(MF_K7000, 0);
    Bytes stream;
    for (int i = 0; i <= CFragmentTable::kMaxFragments; ++i) {
        const Bytes m =
            Msg(cmd::PLAY_INFO_ACK, Pattern(12, static_cast<BYTE>(i)), i == CFragmentTable::kMaxFragments);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    Feed(t.c, stream);
    EXPECT_TRUE(t.Posts(WM_PLAY_INFO_RESULT).empty());
    // The next list is whole again.
    Feed(t.c, Msg(cmd::PLAY_INFO_ACK, Pattern(24, 1)));
    ASSERT_EQ(t.Posts(WM_PLAY_INFO_RESULT).size(), 1u);
    delete[] reinterpret_cast<PlayIntervalRecord*>(t.Posts(WM_PLAY_INFO_RESULT)[0].w);

    // A list past an answer buffer's size is cut at its bound, so its count stays within its field.
    {
        Conn big(MF_K7000, 0);
        const int fragments = 5600, size = 3000;  // 1,400,000 records
        Bytes huge;
        huge.reserve(static_cast<std::size_t>(fragments) * (size + 16));
        for (int i = 0; i < fragments; ++i) {
            const Bytes m =
                Msg(cmd::PLAY_INFO_ACK, Pattern(static_cast<std::size_t>(size), static_cast<BYTE>(i)),
                    i + 1 == fragments);
            huge.insert(huge.end(), m.begin(), m.end());
        }
        Feed(big.c, huge);
        const auto posts = big.Posts(WM_PLAY_INFO_RESULT);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(IntervalListCount(posts[0].l), kIntervalListMaxRecords);
        EXPECT_EQ(IntervalListSlot(posts[0].l), big.c.m_nSlot);
        delete[] reinterpret_cast<PlayIntervalRecord*>(posts[0].w);
    }

    // A refused transfer list tells the main window with kind 19 (no box).
    Conn r(MF_K7000, 0);
    Feed(r.c, Msg(cmd::TRANS_INFO_NACK, Code(1)));
    const auto n = r.Posts(WM_STATUS_NOTICE);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].l, NoticeParam(4, 19, 0));
}

// Who may open the panel, per family, version and rights; a refusal does not open it.
TEST(RemotePanel, OpenRights) {
    struct Case {
        int family, major, minor, account;
        BYTE search, backup, transferOn;
        bool opens, notice, preset;
    } cases[] = {
        {MF_K7000, 0, 5, 1, 1, 1, 0, false, true, false},  // older K7000 with account 1
        {MF_K7000, 0, 5, 2, 0, 0, 0, true, false, false},  // account 2 needs no right
        {MF_K7000, 1, 2, 0, 0, 1, 0, true, false, true},   // backup right suffices
        {MF_K7000, 1, 2, 0, 0, 1, 1, false, false, true},  // ... but not while a transfer runs
        {MF_K7000, 1, 0, 0, 0, 1, 0, false, true, false},  // version 1.0: the search right only
        {MF_K7000, 1, 0, 0, 1, 0, 0, true, false, false}, {MF_P6000, 1, 0, 0, 0, 0, 0, false, true, false},
        {MF_P6000, 1, 0, 0, 1, 0, 0, true, false, false},  // no preset time for family 3
        {MF_N2150, 1, 0, 0, 1, 0, 0, true, false, true},  {MF_S5030, 1, 0, 0, 0, 1, 0, false, true, false},
    };
    for (const auto& k : cases) {
        Conn t(k.family);
        t.c.m_hello_480[Hello48AckRecord::product_major_ver.f.base] = static_cast<BYTE>(k.major);
        t.c.m_hello_480[Hello48AckRecord::product_minor_ver.f.base] = static_cast<BYTE>(k.minor);
        t.c.m_hello_480[Hello48AckRecord::account.f.base] = static_cast<BYTE>(k.account);
        t.c.m_nAccountIndex = 0;
        t.c.m_Rights[2][0] = k.search;
        t.c.m_Rights[3][0] = k.backup;
        t.c.m_bTransferOn = k.transferOn;
        t.c.OpenRemotePanel(7, TRUE, 100, 200);
        const int line = static_cast<int>(&k - cases);
        EXPECT_EQ(t.host.created, k.opens ? 1 : 0) << line;
        EXPECT_EQ(t.host.modalRuns, t.host.created);
        EXPECT_EQ(t.host.deleted, t.host.created) << "run modally, then deleted";
        EXPECT_EQ(t.host.preset, k.opens && k.preset) << line;
        const auto n = t.Posts(WM_ERROR_NOTICE);
        EXPECT_EQ(n.size(), k.notice ? 1u : 0u) << line;
        if (k.notice && !n.empty()) {
            EXPECT_EQ(n[0].l, NoticeParam(7, 15, 0));
        }
        CCsGuard g(t.c.m_csPanel);
        EXPECT_EQ(t.c.m_pRemotePanel, nullptr);
    }
    // Not while a remote setup window is open anywhere.
    Conn t;
    t.host.setupActive = true;
    t.c.OpenRemotePanel(4, FALSE, 0, 0);
    EXPECT_EQ(t.host.created, 0);
}

// A panel asked for while the running one ends (a box run inside its loop) opens once that run has
// returned; asked for while it stays open, or with the connection closed meanwhile, none follows.
TEST(RemotePanel, AskedForWhileItEndsOpensAgainAfterTheRun) {
    struct Case {
        const char* what;
        bool ending, closed;
        int runs;
        bool callerDeletes;
    } cases[] = {
        {"ending", true, false, 2, false},
        {"staying open", false, false, 1, false},
        {"closed meanwhile", true, true, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Conn t;
        t.c.m_bLoggedIn = 1;
        t.host.ending = k.ending;
        t.host.duringFirstRun = [&] {
            EXPECT_FALSE(t.c.OpenRemotePanel(4, FALSE, 0, 0));
            EXPECT_EQ(t.host.created, 1) << "no second panel while one runs";
            if (k.closed) EXPECT_TRUE(t.c.KeepForPanelRun());
        };
        EXPECT_EQ(t.c.OpenRemotePanel(4, FALSE, 0, 0), k.callerDeletes);
        EXPECT_EQ(t.host.modalRuns, k.runs);
        EXPECT_EQ(t.host.deleted, t.host.created);
    }
}

// An answer shorter than one record leaves nothing behind: the next one starts at the buffer's head.
TEST(SearchAnswers, ShortAnswerLeavesNoBytes) {
    for (const int code : {cmd::PLAY_INFO_DAY_ACK, cmd::PLAY_INFO_MONTH_ACK, cmd::EVENT_INFO_ACK_BYPG}) {
        SCOPED_TRACE(code);
        Conn t;
        t.Open();
        t.panel.eventPage = true;
        Feed(t.c, Msg(code, Pattern(11, 1)));
        EXPECT_EQ(t.panel.fill, 0);
        const std::size_t size = code == cmd::PLAY_INFO_MONTH_ACK ? 376
                                 : code == cmd::PLAY_INFO_DAY_ACK ? 48
                                                                  : 36;
        const Bytes whole = Pattern(size, 7);
        Feed(t.c, Msg(code, whole));
        if (code == cmd::PLAY_INFO_MONTH_ACK) {
            EXPECT_EQ(t.panel.months, whole);
        }
        if (code == cmd::PLAY_INFO_DAY_ACK) {
            EXPECT_EQ(t.panel.days24, whole);
        }
        if (code == cmd::EVENT_INFO_ACK_BYPG) {
            EXPECT_EQ(t.panel.days24, Bytes(whole.begin() + 12, whole.end()));
        }
    }
}

// A request made while an answer is being assembled: the rest of that answer is drained, never mixed
// into the next; the request step empties the buffer and drops the day arrays.
TEST(SearchAnswers, RequestDrainsAnAnswerCaughtMidway) {
    Conn t;
    t.Open();
    const Bytes old = Pattern(752, 3), fresh = Pattern(376, 9);
    Feed(t.c, Msg(cmd::PLAY_INFO_MONTH_ACK, Bytes(old.begin(), old.begin() + 400), false));
    EXPECT_EQ(t.panel.fill, 400);
    t.panel.days24 = Pattern(24, 1);
    // Not logged in: nothing goes out, but the buffer is the new request's.
    EXPECT_FALSE(t.c.SendPanelRequest(&t.panel, cmd::PLAY_INFO_MONTH_REQ, nullptr, 0,
                                      kPanelClearAnswer | kPanelDropDays | kPanelWait));
    EXPECT_EQ(t.panel.fill, 0);
    EXPECT_TRUE(t.panel.days24.empty());
    EXPECT_EQ(t.panel.dayCount, 0);
    Feed(t.c, Msg(cmd::PLAY_INFO_MONTH_ACK, Bytes(old.begin() + 400, old.end())));
    EXPECT_TRUE(t.Posts(WM_PLAY_MONTH_RESULT).empty());
    EXPECT_EQ(t.panel.fill, 0);
    Feed(t.c, Msg(cmd::PLAY_INFO_MONTH_ACK, fresh));
    ASSERT_EQ(t.Posts(WM_PLAY_MONTH_RESULT).size(), 1u);
    EXPECT_EQ(t.panel.months, fresh);
    // Another panel than the open one asks nothing and touches nothing.
    FakePanel other;
    other.fill = 5;
    EXPECT_FALSE(t.c.SendPanelRequest(&other, cmd::PLAY_INFO_MONTH_REQ, nullptr, 0, kPanelClearAnswer));
    EXPECT_EQ(other.fill, 5);
}

namespace {

// Messages whose payloads come in two goes: `ready` bytes of a read at once, the rest only after a wait,
// during which `meanwhile` runs (what the window thread does while the receive thread waits).
class TwoGoPayload final : public PayloadSource {
public:
    TwoGoPayload(Bytes b, int ready) : m_b(std::move(b)), m_ready(ready) {}
    bool Header(BYTE* raw) { return Take(raw, ProtocolHeader::kSize); }
    bool Read(void* dst, int n) override {
        if (meanwhile) meanwhile();
        return Take(dst, n);
    }
    bool Drain(int n) override {
        if (n < 0 || static_cast<std::size_t>(n) > Left()) return false;
        m_at += static_cast<std::size_t>(n);
        return true;
    }
    int ReadNow(void* dst, int n) override {
        if (m_gave || Left() == 0) {
            m_gave = false;  // the rest is on its way
            return Left() == 0 ? -1 : 0;
        }
        m_gave = true;
        const int k = std::min({n, m_ready, static_cast<int>(Left())});
        return Take(dst, k) ? k : -1;
    }
    std::size_t Left() const { return m_b.size() - m_at; }
    std::function<void()> meanwhile;

private:
    bool Take(void* dst, int n) {
        if (n < 0 || static_cast<std::size_t>(n) > Left()) return false;
        if (n) std::memcpy(dst, m_b.data() + m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::size_t>(n);
        return true;
    }
    Bytes m_b;
    int m_ready;
    std::size_t m_at = 0;
    bool m_gave = false;
};

void FeedTwoGo(CDvrConnection& c, TwoGoPayload& in) {
    c.m_bRecording = 0;
    while (in.Left()) {
        BYTE raw[ProtocolHeader::kSize];
        ASSERT_TRUE(in.Header(raw));
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        ASSERT_TRUE(c.Dispatch(h, in)) << "code " << h.Command();
    }
    EXPECT_EQ(c.m_bRecording.load(), 1) << "the message behind was not read in step";
}

}  // namespace

// A fragment not all there yet: the part read is kept apart while the rest is waited for, so the answer
// is whole when nothing happens meanwhile, and a request made meanwhile drains the fragment instead of
// mixing it into the buffer it has just emptied.
TEST(SearchAnswers, FragmentsArrivingInParts) {
    const Bytes recs = Pattern(96, 5), fresh = Pattern(48, 11);
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request);
        Conn t;
        t.Open();
        Bytes stream = Msg(cmd::PLAY_INFO_DAY_ACK, Bytes(recs.begin(), recs.begin() + 50), false);
        const Bytes last = Msg(cmd::PLAY_INFO_DAY_ACK, Bytes(recs.begin() + 50, recs.end()));
        const Bytes probe = Msg(cmd::REC_STATUS_ON, {});
        stream.insert(stream.end(), last.begin(), last.end());
        stream.insert(stream.end(), probe.begin(), probe.end());
        TwoGoPayload in(stream, 7);
        int waits = 0;
        in.meanwhile = [&] {
            // Between the fragments' first bytes and their rest.
            if (++waits == 2 && request)
                t.c.SendPanelRequest(&t.panel, cmd::PLAY_INFO_DAY_REQ, nullptr, 0,
                                     kPanelClearAnswer | kPanelDropDays | kPanelWait);
        };
        FeedTwoGo(t.c, in);
        EXPECT_EQ(waits, 2);
        if (!request) {
            ASSERT_EQ(t.Posts(WM_PLAY_DAY_RESULT).size(), 1u);
            EXPECT_EQ(t.panel.days24, recs);
            continue;
        }
        EXPECT_TRUE(t.Posts(WM_PLAY_DAY_RESULT).empty());
        EXPECT_EQ(t.panel.fill, 0) << "the old answer's rest went nowhere";
        Bytes next = Msg(cmd::PLAY_INFO_DAY_ACK, fresh);
        next.insert(next.end(), probe.begin(), probe.end());
        TwoGoPayload again(next, 7);
        FeedTwoGo(t.c, again);
        ASSERT_EQ(t.Posts(WM_PLAY_DAY_RESULT).size(), 1u);
        EXPECT_EQ(t.panel.days24, fresh);
    }
}

// The play origin keeps copies of the answers its page showed; the "No data!" retry and the play
// acceptance's event search read it; zeroing drops the copies too.
TEST(PlayOrigin, SnapshotsAndFlags) {
    Conn t;
    t.Open();
    Feed(t.c, Msg(cmd::PLAY_INFO_MONTH_ACK, Pattern(376, 2)));
    Feed(t.c, Msg(cmd::PLAY_INFO_DAY_ACK, Pattern(48, 4)));
    EXPECT_FALSE(t.c.SearchRetryOrigin());
    PlayOrigin o;
    o.active = 1;
    o.originPage = PlayOrigin::kEventList;
    o.start = 1234;
    o.mask = 3;
    t.c.SetPlayOrigin(o, 2, 5);
    EXPECT_TRUE(t.c.SearchRetryOrigin());
    EXPECT_TRUE(t.c.EventSearchOrigin());
    const auto a = t.c.GetOriginAnswers();
    EXPECT_EQ(a.month, Pattern(376, 2));
    EXPECT_EQ(a.monthCount, 1);
    EXPECT_EQ(a.day24, Pattern(48, 4));
    EXPECT_EQ(a.dayCount, 2);
    EXPECT_EQ(a.eventLastPage, 5);
    o.originPage = PlayOrigin::kDayTimeLine;
    t.c.SetPlayOrigin(o);
    EXPECT_FALSE(t.c.EventSearchOrigin());
    t.c.ClearPlayOrigin();
    EXPECT_EQ(t.c.GetPlayOrigin().active, 0);
    EXPECT_EQ(t.c.GetPlayOrigin().mask, 0u);
    EXPECT_TRUE(t.c.GetOriginAnswers().month.empty());
    EXPECT_FALSE(t.c.SearchRetryOrigin());
}
