// The older generation's System page and its daylight-saving dialogs on hand-written records: user rows
// (never showing a stored password), the PTZ camera group by version and login flag, the DST switch,
// DST SET asking the recorder's time, the repeated-hour question at both bounds, and the rule dialog's
// Day and Date forms and its PREV check.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "setup/OldSetupTestRun.h"
#include "setup/old/RemoteSetupDST.h"
#include "setup/old/RemoteSetupSystem.h"
#include "support/UiTestSupport.h"

using namespace oldsetuptest;

namespace {

using OldSysRuns = std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>;

// Long record: user 1 ADMIN / 1111, PTZ IDs 3 and 0 at entries 0 and 1 (big-endian), global protocol 2
// and baud 1, per-camera protocol 1 and baud 3 at entry 0, camera mask 0x0005, DST on in the Day form
// from the 2ND Sunday of MAR 02:00 to the LAST Sunday of OCT 03:00, offset 1:00, year 26.
OldSysRuns OldSysLongRuns() {
    return {
        {908, {0x00, 0x03, 0x00, 0x00}},
        {940, {0x00, 0x02, 0x00, 0x01}},
        {972, {0x00, 0x01}},
        {1004, {0x00, 0x03}},
        {1036, {0x00, 0x07, 0x00, 0x05, 0x02, 0x01}},
        {1230, {'A', 'D', 'M', 'I', 'N', 0}},
        {1260, {'1', '1', '1', '1', 0}},
        {1814, {0x00, 0x05}},
        {1816, {1, 0, 2, 1, 6, 8, 9, 3, 6, 25, 2, 0, 3, 0, 1, 0, 26}},
        {1964, {4}},
    };
}
DvrDB2200 OldSysLongFixture() {
    return OldPageRecord<DvrDB2200>(OldSysLongRuns());
}
// Short record: user 2 only, camera mask 0x000F, PTZ ID 9 at entry 0, DST off.
DvrDB1280 OldSysShortFixture() {
    return OldPageRecord<DvrDB1280>({
        {300, {0x00, 0x09}},
        {586, {'U', 0}},
        {616, {'P', 0}},
        {1086, {0x00, 0x0F}},
        {1088, {0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 26}},
    });
}

void OldSysPick(CComboBox& cb, Qt::Key key) {
    cb.SetFocus();
    ztest::KeyClick(&cb, key);
}

void OldSysType(CEdit& e, const char* text) {
    e.SetFocus();
    ztest::TypeText(&e, text);
}

CString OldSysText(const CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t;
}

TEST(OldSystemPage, OfferByVersionAndLoginFlag) {
    const struct {
        bool lng;
        int version;
        DWORD ext;
        bool ptz, limits, autoDelete, ctrl, dst, sysId, perCamera;
    } cases[] = {
        {true, 2, 0, true, false, false, false, false, false, false},
        {true, 3, 0, true, false, true, true, false, false, false},
        {true, 4, 0, true, false, true, true, false, false, true},
        {true, 9, 0, true, true, true, true, true, true, true},
        {false, 2, 0, false, false, true, false, false, false, false},
        {false, 3, 1, true, false, true, true, false, false, false},
        {false, 8, 0, false, true, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        const OldSystemOffer o = OldSystemOfferFor(c.lng, c.version, c.ext);
        SCOPED_TRACE(c.version);
        EXPECT_EQ(o.ptzCameras, c.ptz);
        EXPECT_EQ(o.ptzLimits, c.limits);
        EXPECT_EQ(o.autoDelete, c.autoDelete);
        EXPECT_EQ(o.ptzController, c.ctrl);
        EXPECT_EQ(o.dst, c.dst);
        EXPECT_EQ(o.systemId, c.sysId);
        EXPECT_EQ(o.perCameraPtz, c.perCamera);
    }
    int cams[16];
    ASSERT_EQ(OldSystemListedCameras(0x0005, 16, cams), 2);
    EXPECT_EQ(cams[1], 2);
    EXPECT_EQ(OldSystemListedCameras(0xFFF0, 4, cams), 0);
    const CString others[4] = {"ADMIN", "", "", ""};
    EXPECT_TRUE(OldSystemUserAccepted("BOB", "12", "12", others));
    EXPECT_FALSE(OldSystemUserAccepted("ADMIN", "12", "12", others));
    EXPECT_FALSE(OldSystemUserAccepted("BOB", "12", "13", others));
    EXPECT_FALSE(OldSystemUserAccepted("BOB", "", "", others));
    EXPECT_TRUE(OldSystemUserAccepted("admin", "12", "12", others));  // the comparison is exact
}

TEST(OldSystemPage, OpensWithoutShowingStoredPasswords) {
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        OldPageRun run(kOldPageSystem, kind, 9, OldSysLongFixture(), OldSysShortFixture());
        run.Run<CRemoteSetupSystem>([&](CRemoteSetupSystem& p) {
            const int set = kind == 1 ? 0 : 1;
            EXPECT_EQ(OldSysText(p.m_edId[set]), kind == 1 ? "ADMIN" : "U");
            EXPECT_EQ(OldSysText(p.m_edPassword[set]), kOldSystemPasswordMask);
            EXPECT_EQ(OldSysText(p.m_edConfirm[set]), kOldSystemPasswordMask);
            for (int u = 0; u < 5; ++u) {
                EXPECT_NE(OldSysText(p.m_edPassword[u]), kind == 1 ? "1111" : "P");
                EXPECT_FALSE(p.m_edId[u].IsWindowEnabled());
                EXPECT_EQ(p.m_btnAdd[u].IsButtonEnabled(), u != set);
                EXPECT_EQ(p.m_btnDel[u].IsButtonEnabled(), u == set);
            }
            if (kind == 1) {
                EXPECT_EQ(p.m_cbChannel.GetCount(), 2);
                EXPECT_EQ(p.m_cbPtzId.GetCurSel(), 3);
                EXPECT_EQ(p.m_cbProtocol.GetCurSel(), 1);  // version 9: the entry's own
                EXPECT_EQ(p.m_cbBaud.GetCurSel(), 3);
                EXPECT_TRUE(p.m_btnDstSet.IsButtonEnabled());
                EXPECT_EQ(p.m_cbSystemId.GetCurSel(), 4);
                EXPECT_TRUE(p.m_cbLimit[0].IsWindowVisible());
            } else {
                // Short record without the login's extension flag: no PTZ groups.
                EXPECT_EQ(p.m_cbChannel.GetCount(), 0);
                EXPECT_FALSE(p.m_cbPtzId.IsWindowEnabled());
                EXPECT_FALSE(p.m_cbCtrlId.IsWindowEnabled());
                EXPECT_FALSE(p.m_btnDstSet.IsButtonEnabled());
            }
            EXPECT_FALSE(p.m_cbAlarm[0].IsWindowEnabled());
            EXPECT_TRUE(p.m_cbAlarm[1].IsWindowEnabled());
            ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
        });
        EXPECT_EQ(run.page->NextPage(), kOldSetupClosed);
    }
}

TEST(OldSystemPage, EditsLandInExactlyTheirBytes) {
    struct Case {
        const char* what;
        int kind, version;
        DWORD ext;
        std::function<void(CRemoteSetupSystem&)> edit;
        std::set<int> changed;
    };
    const Case cases[] = {
        // A mismatched confirmation, then an ID another row holds, are refused and empty the row; then
        // BOB / 12 is taken.
        {"user set",
         1,
         9,
         0,
         [](CRemoteSetupSystem& p) {
             ztest::MouseClick(&p.m_btnAdd[1], CPoint(10, 10));
             OldSysType(p.m_edId[1], "bob");
             OldSysType(p.m_edPassword[1], "12");
             OldSysType(p.m_edConfirm[1], "13");
             ztest::MouseClick(&p.m_btnUserSet[1], CPoint(10, 10));
             EXPECT_EQ(OldSysText(p.m_edId[1]), "");
             EXPECT_TRUE(p.m_btnAdd[1].IsButtonEnabled());
             ztest::MouseClick(&p.m_btnAdd[1], CPoint(10, 10));
             OldSysType(p.m_edId[1], "ADMIN");
             OldSysType(p.m_edPassword[1], "12");
             OldSysType(p.m_edConfirm[1], "12");
             ztest::MouseClick(&p.m_btnUserSet[1], CPoint(10, 10));
             EXPECT_EQ(OldSysText(p.m_edPassword[1]), "");
             ztest::MouseClick(&p.m_btnAdd[1], CPoint(10, 10));
             OldSysType(p.m_edId[1], "bob");
             OldSysType(p.m_edPassword[1], "12");
             OldSysType(p.m_edConfirm[1], "12");
             ztest::MouseClick(&p.m_btnUserSet[1], CPoint(10, 10));
             EXPECT_EQ(OldSysText(p.m_edId[1]), "BOB");
             EXPECT_EQ(OldSysText(p.m_edPassword[1]), kOldSystemPasswordMask);
             EXPECT_TRUE(p.m_btnDel[1].IsButtonEnabled());
             EXPECT_FALSE(p.m_btnUserSet[1].IsButtonEnabled());
         },
         {1290, 1291, 1292, 1320, 1321}},
        // DEL empties the stored ID and password whole.
        {"user del",
         1,
         9,
         0,
         [](CRemoteSetupSystem& p) { ztest::MouseClick(&p.m_btnDel[0], CPoint(10, 10)); },
         {1230, 1231, 1232, 1233, 1234, 1260, 1261, 1262, 1263}},
        // Mask 0x0005 lists 1 and 3: "3" is entry 1, whose ID 0 shows Off; ID 1 goes to entry 1.
        {"ptz entry",
         1,
         9,
         0,
         [](CRemoteSetupSystem& p) {
             OldSysPick(p.m_cbChannel, Qt::Key_Down);
             EXPECT_EQ(p.Entry(), 1);
             EXPECT_EQ(p.m_cbPtzId.GetCurSel(), 0);
             OldSysPick(p.m_cbPtzId, Qt::Key_Down);
             OldSysPick(p.m_cbLimit[3], Qt::Key_Down);
         },
         {910, 2066}},
        // Version 3: one protocol for all cameras, at 940.
        {"global protocol",
         1,
         3,
         0,
         [](CRemoteSetupSystem& p) {
             EXPECT_EQ(p.m_cbProtocol.GetCurSel(), 2);
             EXPECT_FALSE(p.m_cbLimit[0].IsWindowVisible());
             OldSysPick(p.m_cbProtocol, Qt::Key_Down);
         },
         {940}},
        // Version 4: the entry's own protocol, at 972.
        {"entry protocol",
         1,
         4,
         0,
         [](CRemoteSetupSystem& p) { OldSysPick(p.m_cbProtocol, Qt::Key_Down); },
         {972}},
        // DST off writes bit 0 only and disables DST SET; sensor 1, alarm 1, period, controller, system ID.
        {"combos",
         1,
         9,
         0,
         [](CRemoteSetupSystem& p) {
             OldSysPick(p.m_cbDst, Qt::Key_Up);
             EXPECT_FALSE(p.m_btnDstSet.IsButtonEnabled());
             OldSysPick(p.m_cbSensor[0], Qt::Key_Down);
             OldSysPick(p.m_cbAlarm[1], Qt::Key_Down);
             OldSysPick(p.m_cbAutoDelete, Qt::Key_Down);
             OldSysPick(p.m_cbCtrlId, Qt::Key_Down);
             OldSysPick(p.m_cbCtrlModel, Qt::Key_Up);
             OldSysPick(p.m_cbCtrlBaud, Qt::Key_Down);
             OldSysPick(p.m_cbSystemId, Qt::Key_Down);
         },
         {1816, 904, 902, 1036, 1038, 1041, 1040, 1964}},
        // Short record with the extension flag: its PTZ group edits entry 0 at 300.
        {"short ptz",
         0,
         9,
         1,
         [](CRemoteSetupSystem& p) {
             EXPECT_EQ(p.m_cbChannel.GetCount(), 4);
             EXPECT_EQ(p.m_cbPtzId.GetCurSel(), 9);
             OldSysPick(p.m_cbPtzId, Qt::Key_Up);
         },
         {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DvrDB2200 r2200 = OldSysLongFixture();
        const DvrDB1280 r1280 = OldSysShortFixture();
        OldPageRun run(kOldPageSystem, c.kind, c.version, r2200, r1280, c.ext);
        run.Run<CRemoteSetupSystem>([&](CRemoteSetupSystem& p) {
            c.edit(p);
            ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
        });
        ASSERT_EQ(run.page->NextPage(), kOldPageSave);
        const bool lng = c.kind != 0;
        EXPECT_EQ(OldPageDiff(lng ? static_cast<const DbRecord&>(run.page->m_db2200) : run.page->m_db1280,
                              lng ? static_cast<const DbRecord&>(r2200) : r1280),
                  c.changed);
    }
}

// The recorder's wall clock of a record's DST end, as the recorder would report it.
std::uint32_t OldSysWallClock(int year, int month, int day, int hour, int minute, int delta) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<std::uint32_t>(timegm(&t) + delta);
}

// DST SET: the rule dialog's PREV takes its edit and asks the recorder's time; its answer within one
// offset before the end brings up the question, whose Yes sets bit 3 and clears bits 4-7.
TEST(OldSystemPage, DstSetAsksTheTimeAndTheAnswerAsksTheQuestionAtBothBounds) {
    const struct {
        int delta;
        bool asked;
    } cases[] = {{0, true}, {-3600, true}, {-3601, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        OldSysRuns runs = OldSysLongRuns();
        runs.push_back({1816, {0xF1}});
        const DvrDB2200 r2200 = OldPageRecord<DvrDB2200>(runs);
        OldPageRun run(kOldPageSystem, 1, 9, r2200, DvrDB1280{});
        int dialogs = 0;
        run.driveSub = [&](COldSetupDialog& d) {
            ++dialogs;
            if (auto* dst = dynamic_cast<CRemoteSetupDST*>(&d)) {
                EXPECT_EQ(dst->Form(), 0);
                // Start hour 02 -> 03.
                OldSysPick(dst->m_cbDay[0][3], Qt::Key_Down);
                ztest::MouseClick(&dst->m_btnPrev, CPoint(10, 10));
                return;
            }
            auto& q = dynamic_cast<CRemoteSetupDSTTime&>(d);
            EXPECT_EQ(q.m_cbAnswer.GetCurSel(), 1);  // bit 3 clear: "No"
            OldSysPick(q.m_cbAnswer, Qt::Key_Up);
            ztest::MouseClick(&q.m_btnOk, CPoint(10, 10));
        };
        run.Run<CRemoteSetupSystem>([&](CRemoteSetupSystem& p) {
            ztest::MouseClick(&p.m_btnDstSet, CPoint(10, 10));
            EXPECT_EQ(run.host.timeRequests, 1);
            p.SendMessage(WM_SETUP_DVR_TIME, OldSysWallClock(2026, 9, 25, 3, 0, c.delta), 0);
            p.SendMessage(WM_SETUP_DVR_TIME, 0, 0);  // a time of 0 is dropped
            ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
        });
        EXPECT_EQ(dialogs, c.asked ? 2 : 1);
        std::set<int> want = {1826};
        if (c.asked) want.insert(1816);
        EXPECT_EQ(OldPageDiff(run.page->m_db2200, r2200), want);
        EXPECT_EQ(run.page->m_db2200.Get(db2200::dst_flags), c.asked ? 0x09 : 0xF1);
    }
}

TEST(OldDstDialog, DayAndDateFormsAndPrev) {
    // Day form: start weekday Sunday -> Monday (list index 0): the 2ND Monday of March 2026 is the 9th.
    {
        OldSysRuns runs = OldSysLongRuns();
        const DvrDB2200 r2200 = OldPageRecord<DvrDB2200>(runs);
        CRemoteSetupDST d(nullptr, 1, r2200, DvrDB1280{});
        QTimer t;
        t.setSingleShot(true);
        QObject::connect(&t, &QTimer::timeout, [&] {
            OldSysPick(d.m_cbDay[0][2], Qt::Key_Home);
            EXPECT_EQ(d.m_db2200.Get(db2200::dst_day, 0), 9);
            ztest::KeyClick(&d.m_cbDay[0][2], Qt::Key_Escape);  // Escape does not close the rule
            EXPECT_TRUE(d.IsWindow());
            ztest::MouseClick(&d.m_btnPrev, CPoint(10, 10));
        });
        t.start(0);
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(OldPageDiff(d.m_db2200, r2200), (std::set<int>{1820, 1821}));
    }
    // Date form, start day 31: APR is refused and the list goes back to the stored month; an end equal to
    // the start keeps the dialog open on PREV.
    {
        OldSysRuns runs = OldSysLongRuns();
        runs.push_back({1816, {1, 1, 2, 0, 0, 31, 2, 0, 0, 31, 2, 0, 2, 0, 1, 0, 26}});
        const DvrDB2200 r2200 = OldPageRecord<DvrDB2200>(runs);
        CRemoteSetupDST d(nullptr, 1, r2200, DvrDB1280{});
        QTimer t, guard;
        t.setSingleShot(true);
        QObject::connect(&t, &QTimer::timeout, [&] {
            EXPECT_EQ(d.Form(), 1);
            EXPECT_EQ(d.m_cbDate[0][1].GetCurSel(), 30);
            EXPECT_FALSE(d.m_cbDay[0][0].IsWindowVisible());
            OldSysPick(d.m_cbDate[0][0], Qt::Key_Down);  // MAR -> APR: refused
            EXPECT_EQ(d.m_cbDate[0][0].GetCurSel(), 2);
            ztest::MouseClick(&d.m_btnPrev, CPoint(10, 10));
            EXPECT_TRUE(d.IsWindow());                   // start == end
            OldSysPick(d.m_cbDate[1][2], Qt::Key_Down);  // end hour 03: one offset after the start
            ztest::MouseClick(&d.m_btnPrev, CPoint(10, 10));
            EXPECT_TRUE(d.IsWindow());
            OldSysPick(d.m_cbDate[1][2], Qt::Key_Down);  // 04
            ztest::MouseClick(&d.m_btnPrev, CPoint(10, 10));
        });
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (d.IsWindow()) d.EndDialog(IDCANCEL);
        });
        t.start(0);
        guard.start(ztest::TimeLimit(15000));
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(OldPageDiff(d.m_db2200, r2200), (std::set<int>{1828}));
    }
}

}  // namespace
