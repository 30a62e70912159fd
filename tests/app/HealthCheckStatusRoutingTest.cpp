// Status answers go to whoever asked, in the order they asked: the remote panel's Status Info and the
// health check asking one recorder at once each get their own answer; the health check's refusal shows
// in its row and raises no notice nor closes the panel, while the panel's refusal still does.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/ConnMessages.h"
#include "protocol/FakeHost.h"
#include "protocol/HandlerFixture.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"

namespace {

using handlertest::Bytes;

class HealthRoutingPanel : public IRemotePanel {
public:
    HealthRoutingPanel() : answer(static_cast<std::size_t>(kAnswerSize)) {}
    int RunModal() override { return 2; }
    void SetPresetTime(DWORD, DWORD) override {}
    BYTE* AnswerBuffer() override { return answer.data(); }
    int AnswerFill() const override { return fill; }
    void SetAnswerFill(int f) override { fill = f; }
    void SetMonthRecords(const BYTE*, int) override {}
    void SetDayRecords24(const BYTE*, int) override {}
    void SetDayRecords12(const BYTE*, int) override {}
    void SetDayCount(int) override {}
    void SetWaiting(bool) override {}
    bool HasEventListPage() const override { return false; }
    bool HasBackupEventPage() const override { return false; }
    bool OnTransferSize(DWORD) override { return true; }
    Bytes answer;
    int fill = 0;
};

struct HealthRoutingConn {
    conntest::FakeHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
    HealthRoutingPanel panel;
    HealthRoutingConn() {
        c.m_nModelFamily = MF_P6000;
        c.m_nGeneration = 1;
        CCsGuard g(c.m_csPanel);
        c.m_pRemotePanel = &panel;
    }
    ~HealthRoutingConn() {
        CCsGuard g(c.m_csPanel);
        c.m_pRemotePanel = nullptr;
    }
    void Asked(std::initializer_list<BYTE> who) {
        CCsGuard g(c.m_csState);
        c.m_StatusAskers.assign(who);
    }
};

Bytes HealthRoutingStatus(DWORD capacity) {
    Bytes b(16, 0);
    const Bytes cap = handlertest::Be(capacity);
    std::copy(cap.begin(), cap.end(), b.begin() + 8);
    return b;
}

}  // namespace

TEST(HealthCheckStatusRouting, EachAskerGetsItsAnswerInOrder) {
    using S = ConnSearchState;
    for (const bool panelFirst : {true, false}) {
        HealthRoutingConn t;
        t.c.m_nStatusRequest = 1;  // the health check's flag alone would take both answers
        if (panelFirst)
            t.Asked({S::kStatusForPanel, S::kStatusForHealth});
        else
            t.Asked({S::kStatusForHealth, S::kStatusForPanel});
        Bytes stream = handlertest::Msg(cmd::STATUS_INFO_ACK, HealthRoutingStatus(panelFirst ? 111 : 222));
        const Bytes second =
            handlertest::Msg(cmd::STATUS_INFO_ACK, HealthRoutingStatus(panelFirst ? 222 : 111));
        stream.insert(stream.end(), second.begin(), second.end());
        handlertest::Feed(t.c, stream);
        // 111 MB is the panel's answer, 222 the health check's.
        ASSERT_EQ(t.panel.fill, 16) << panelFirst;
        EXPECT_EQ(t.panel.answer[11], 111) << panelFirst;
        EXPECT_STREQ(t.c.m_strDiskText[0], "  222 MByte") << panelFirst;
        EXPECT_EQ(t.host.Posts(WM_STATUS_INFO_RESULT).size(), 1u);
        const auto up = t.host.Posts(WM_STATUS_INFO_UPDATED);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].l, 0);
        EXPECT_TRUE(t.c.m_StatusAskers.empty());
    }
}

TEST(HealthCheckStatusRouting, HealthRefusalIsQuietPanelRefusalIsNot) {
    using S = ConnSearchState;
    HealthRoutingConn t;
    t.Asked({S::kStatusForHealth, S::kStatusForPanel});
    const Bytes refusal = handlertest::Be(1);  // a code the panel's refusal has a notice for
    handlertest::Feed(t.c, handlertest::Msg(cmd::STATUS_INFO_NACK, refusal));
    auto up = t.host.Posts(WM_STATUS_INFO_UPDATED);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].w, 4u);
    EXPECT_EQ(up[0].l, 1);
    EXPECT_TRUE(t.host.Posts(WM_ERROR_NOTICE).empty());
    EXPECT_TRUE(t.host.Posts(WM_CLOSE_WINDOW).empty());
    // The panel's request, refused next: its notice and the panel closed, as before.
    handlertest::Feed(t.c, handlertest::Msg(cmd::STATUS_INFO_NACK, refusal));
    EXPECT_EQ(t.host.Posts(WM_ERROR_NOTICE).size(), 1u);
    EXPECT_EQ(t.host.Posts(WM_CLOSE_WINDOW).size(), 1u);
    EXPECT_EQ(t.host.Posts(WM_STATUS_INFO_UPDATED).size(), 1u);
}

// The health check asks again (its retry, or a reload) while the recorder's answer is half read: the
// answer keeps the bytes it has, and the next one starts afresh.
TEST(HealthCheckStatusRouting, RequestSentMidAnswerKeepsItsBytes) {
    using S = ConnSearchState;
    HealthRoutingConn t;
    t.Asked({S::kStatusForHealth});
    const Bytes first = HealthRoutingStatus(222);
    handlertest::Feed(t.c,
                      handlertest::Msg(cmd::STATUS_INFO_ACK, Bytes(first.begin(), first.begin() + 8), false));
    t.c.SendStatusRequest();  // no socket here: it goes no further than the queue
    t.Asked({S::kStatusForHealth, S::kStatusForHealth});
    handlertest::Feed(t.c, handlertest::Msg(cmd::STATUS_INFO_ACK, Bytes(first.begin() + 8, first.end())));
    {
        CCsGuard g(t.c.m_csState);
        EXPECT_STREQ(t.c.m_strDiskText[0], "  222 MByte");
    }
    handlertest::Feed(t.c, handlertest::Msg(cmd::STATUS_INFO_ACK, HealthRoutingStatus(333)));
    CCsGuard g(t.c.m_csState);
    EXPECT_STREQ(t.c.m_strDiskText[0], "  333 MByte");
    EXPECT_EQ(t.c.m_nStatusFill, 16);
    EXPECT_TRUE(t.c.m_StatusAskers.empty());
    EXPECT_EQ(t.host.Posts(WM_STATUS_INFO_UPDATED).size(), 2u);
}
