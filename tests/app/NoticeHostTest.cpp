// The notice popups over real connections to the simulated recorder: what OK sends reaches it, what is
// refused sends nothing.
#include <gtest/gtest.h>

#include "app/NoticeHost.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/DvrConnection.h"

using namespace conntest;

namespace {

// The real host with the boxes answered from a script.
class ScriptedHost : public CMainNoticeHost {
public:
    using CMainNoticeHost::CMainNoticeHost;
    std::vector<int> answers;
    std::string typed;
    int boxes = 0, passwordBoxes = 0;
    int RunNoticeBox(WPARAM, const NoticeContent&) override {
        const int i = boxes++;
        return i < static_cast<int>(answers.size()) ? answers[i] : IDCANCEL;
    }
    bool RunPasswordBox(Secret<kRebootPasswordChars + 1>& out) override {
        ++passwordBoxes;
        out.Assign(typed.c_str());
        return true;
    }
};

struct Session {
    explicit Session(int family, const char* password) : rec(Config(family, password)) {
        port = rec.Listen();
        if (port <= 0) return;
        if (f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", password, "s"),
                                                  nullptr, &slot) != ConnectResult::Started)
            return;
        c = f.dlg.App().Connections().SlotConnection(slot);
        ok = c && conntest::WaitUntil([&] { return c->m_bLoggedIn == 1; }) &&
             !rec.LoggedInConnections().empty();
        if (ok) conn = rec.LoggedInConnections().at(0);
    }
    static SimConfig Config(int family, const char* password) {
        SimConfig sc;
        sc.family = family;
        sc.password = password;
        return sc;
    }
    // Hands the notices the host posted to the popups, as the window's queue would.
    void Deliver(CNoticePopups& popups) {
        const std::vector<Posted> all = f.poster.Take();
        for (size_t i = taken; i < all.size(); ++i)
            if (all[i].msg == WM_ERROR_NOTICE) popups.OnErrorNotice(all[i].w, all[i].l);
        taken = all.size();
    }
    bool Sent(int code, int timeoutMs) { return rec.Sim().WaitForMessage(code, timeoutMs).has_value(); }

    CSimRecorder rec;
    MainFixture f;
    int port = 0, slot = -1, conn = 0;
    CDvrConnection* c = nullptr;
    bool ok = false;
    size_t taken = 0;
};

}  // namespace

TEST(NoticeHost, FactoryDefaultOfARecordingRecorderAsksAgainThenInitialises) {
    Session s(4, "pw");
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.rec.PushRecStatus(1, s.conn));
    ASSERT_TRUE(conntest::WaitUntil([&] { return s.c->m_bRecording == 1; }));
    ScriptedHost host(s.f.dlg, nullptr);
    host.answers = {IDOK, IDOK};
    CNoticePopups popups(host);
    popups.OnErrorNotice(0, NoticeParam(s.slot, 16, 0));
    EXPECT_EQ(host.boxes, 1);
    EXPECT_FALSE(s.Sent(cmd::DB_INIT_REQ, 300));  // not yet: the "Initialize" box comes first
    s.Deliver(popups);
    EXPECT_EQ(host.boxes, 2);
    EXPECT_TRUE(s.Sent(cmd::DB_INIT_REQ, 3000));
}

TEST(NoticeHost, RebootNeedsTheLoginPassword) {
    struct Case {
        const char* typed;
        bool reboots;
    };
    for (const Case& k : {Case{"sixteen-chars!!!", true}, Case{"sixteen-chars!!", false}, Case{"", false}}) {
        SCOPED_TRACE(k.typed);
        Session s(3, "sixteen-chars!!!");
        ASSERT_TRUE(s.ok);
        ScriptedHost host(s.f.dlg, nullptr);
        host.typed = k.typed;
        host.answers = {IDOK};
        CNoticePopups popups(host);
        popups.OnErrorNotice(0, NoticeParam(s.slot, 20, 0));
        EXPECT_EQ(host.passwordBoxes, 1);
        EXPECT_EQ(host.boxes, k.reboots ? 1 : 0);  // a wrong password shows nothing more
        EXPECT_EQ(s.Sent(cmd::REBOOT_REQ, k.reboots ? 3000 : 300), k.reboots);
    }
}

TEST(NoticeHost, AnOkForAClosedConnectionSendsNothing) {
    Session s(3, "pw");
    ASSERT_TRUE(s.ok);
    ScriptedHost host(s.f.dlg, nullptr);
    // The connection goes while the box is open; a new one in the same slot is not the one asked about.
    const NoticeConn before = host.GetNoticeConn(s.slot);
    ASSERT_NE(before.gen, 0u);
    s.f.dlg.App().Connections().DisconnectSlot(s.slot, nullptr);
    EXPECT_EQ(host.GetNoticeConn(s.slot).gen, 0u);
    EXPECT_FALSE(host.ConnDbInit(s.slot, before.gen));
    EXPECT_FALSE(host.ConnReboot(s.slot, before.gen));
    EXPECT_FALSE(host.ConnPasswordMatches(s.slot, before.gen, "pw"));
    EXPECT_FALSE(s.Sent(cmd::DB_INIT_REQ, 200));
}

TEST(NoticeHost, TheMainWindowForwardsToItsPopupsAndSkinFont) {
    MainFixture f;
    LOGFONT lf;
    f.dlg.GetSkinFont(&lf, 12);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_STREQ(lf.lfFaceName, "Arial Bold");
    // An unlisted notice: no box, nothing left open, the next one is handled as usual.
    EXPECT_EQ(f.dlg.OnErrorNotice(0, NoticeParam(0, 200, 3)), 0);
    EXPECT_EQ(f.dlg.OnStatusNotice(0, NoticeParam(0, 99, 0)), 0);
    EXPECT_FALSE(f.dlg.m_notices.IsBoxOpen());
    // Kind 20 for an empty slot shows nothing and posts nothing.
    f.dlg.OnErrorNotice(0, NoticeParam(5, 20, 0));
    EXPECT_EQ(f.poster.Count(WM_ERROR_NOTICE), 0);
}
