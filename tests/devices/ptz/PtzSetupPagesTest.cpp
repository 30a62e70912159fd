// The serial PTZ pages: the lists and choice rules as functions of the connection's tables (read at the
// offsets the wire gives them, from bytes written here by hand), and the four pages in a real setup
// window driven by clicks: ID steps, ticked rows, baud clamps, limit values, the role and the keys
// between the pages.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/ptz/PtzSetupPages.h"
#include "devices/ptz/PtzSetupRules.h"
#include "devices/ptz/SetupPtzControllerPage.h"
#include "devices/ptz/SetupPtzLimitPage.h"
#include "devices/ptz/SetupPtzSetupPage.h"
#include "devices/ptz/SetupSerialSetupPage.h"
#include "platform/resources/ResourceStrings.h"
#include "records/DbImageLayout.h"
#include "resources/ResourceIds.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupTestPage.h"
#include "sim/SimNotify.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

std::vector<std::string> PtzPagesStrings(const std::vector<CString>& v) {
    std::vector<std::string> out;
    for (const CString& s : v) out.emplace_back(s.c_str());
    return out;
}

// SYS_ETC_INFO_EX as the wire has it: camera names at 1024 + 16 i, their rate counts at 2048 + i,
// keyboard names at 2112 + 16 i, theirs at 3136 + i.
void PtzPagesPutExName(SetupFacts& f, bool camera, int i, const char* name, BYTE rates) {
    std::memcpy(f.sysEtcInfoEx.data() + (camera ? 1024 : 2112) + 16 * i, name, std::strlen(name));
    f.sysEtcInfoEx[static_cast<std::size_t>((camera ? 2048 : 3136) + i)] = rates;
}

void PtzPagesNumberEx(SetupFacts& f) {
    std::array<CString, kPtzProtocols> cam, kbd;
    for (int i = 0; i < kPtzProtocols; ++i) {
        const char* c = reinterpret_cast<const char*>(f.sysEtcInfoEx.data() + 1024 + 16 * i);
        const char* k = reinterpret_cast<const char*>(f.sysEtcInfoEx.data() + 2112 + 16 * i);
        cam[static_cast<std::size_t>(i)] = CString(c, static_cast<int>(strnlen(c, 16)));
        kbd[static_cast<std::size_t>(i)] = CString(k, static_cast<int>(strnlen(k, 16)));
    }
    f.camProtoPos = PtzNamePositions(cam);
    f.kbdProtoPos = PtzNamePositions(kbd);
    f.sysEtcInfoExValid = 1;
}

TEST(PtzSetupRules, IdStepsBaudClampsLimitsAndRoles) {
    const struct {
        int id, choice, want;
    } ids[] = {{1, 6, 0},     {0, 6, 0}, {255, 7, 255}, {7, 3, 3},  {2, 6, 1},
               {254, 7, 255}, {9, 0, 0}, {0, 7, 1},     {40, 5, 5}, {40, 8, 40}};
    for (const auto& c : ids) EXPECT_EQ(PtzIdAfterChoice(c.id, c.choice), c.want) << c.id << " " << c.choice;
    EXPECT_EQ(PtzPagesStrings(PtzIdChoices()),
              (std::vector<std::string>{"Off", "1", "2", "3", "4", "5", "-1", "+1"}));
    EXPECT_STREQ(PtzIdText(0).c_str(), "Off");
    EXPECT_STREQ(PtzIdText(17).c_str(), "17");

    // A protocol without a baud rate keeps index 0: the byte never wraps to 0xFF.
    const struct {
        int baud, rates, want;
    } bauds[] = {{4, 2, 1}, {5, 3, 2}, {0, 0, 0}, {3, 0, 0}, {1, 6, 1}, {2, 3, 2}, {5, 6, 5}};
    for (const auto& c : bauds) EXPECT_EQ(PtzBaudWithin(c.baud, c.rates), c.want) << c.baud << " " << c.rates;
    EXPECT_EQ(PtzPagesStrings(PtzBaudChoices(6)),
              (std::vector<std::string>{"2400 bps", "4800 bps", "9600 bps", "19200 bps", "38400 bps",
                                        "76800 bps"}));
    EXPECT_TRUE(PtzBaudChoices(0).empty());
    EXPECT_EQ(PtzBaudChoices(255).size(), 6u);
    EXPECT_STREQ(PtzBaudText(6).c_str(), "");
    EXPECT_STREQ(PtzBaudText(255).c_str(), "");

    const struct { int stored, pos; } limits[] = {{0, 1}, {9, 10}, {12, 10}, {65535, 10}, {4, 5}};
    for (const auto& c : limits) EXPECT_EQ(PtzLimitSliderPos(c.stored), c.pos) << c.stored;
    EXPECT_EQ(PtzLimitStored(0), 0);
    EXPECT_EQ(PtzLimitStored(1), 0);
    EXPECT_EQ(PtzLimitStored(10), 9);

    EXPECT_STREQ(PtzRoleText(0).c_str(), "Keyboard Input");
    EXPECT_STREQ(PtzRoleText(1).c_str(), "Telemetry Output");
    EXPECT_STREQ(PtzRoleText(2).c_str(), "");
    EXPECT_STREQ(PtzRoleText(255).c_str(), "");
}

TEST(PtzSetupRules, ProtocolTablesFromEitherMessage) {
    // SYS_ETC_INFO: two bytes per entry from 64 (cameras) and 192 (keyboards): name code, rate count.
    SetupFacts basic = setuptest::Connected(4);
    const BYTE cam[] = {1, 3, 0, 5, 2, 255, 7, 4};  // Pelco-P/3, none, Pelco-D/255, unknown code 7
    std::memcpy(basic.sysEtcInfo.data() + 64, cam, sizeof cam);
    basic.sysEtcInfo[192] = 2;
    basic.sysEtcInfo[193] = 1;
    basic.sysEtcInfo[63] = 1;  // the language list's last byte is not a protocol
    const PtzProtocolTable b = PtzProtocolTableOf(basic, PtzProtoKind::Camera);
    EXPECT_FALSE(b.extended);
    EXPECT_EQ(PtzPagesStrings(PtzProtocolChoices(b)), (std::vector<std::string>{"Pelco-P", "Pelco-D"}));
    EXPECT_EQ(PtzProtocolOfChoice(b, 0), 0);
    EXPECT_EQ(PtzProtocolOfChoice(b, 1), 2);
    EXPECT_EQ(PtzProtocolRates(b, 0), 3);
    EXPECT_EQ(PtzProtocolRates(b, 2), 6);  // 255 rates offer the whole list
    EXPECT_STREQ(PtzProtocolText(b, 3).c_str(), "");
    EXPECT_STREQ(PtzProtocolText(b, 64).c_str(), "");
    EXPECT_STREQ(PtzProtocolText(b, 255).c_str(), "");
    EXPECT_EQ(PtzProtocolRates(b, 200), 0);
    const PtzProtocolTable bk = PtzProtocolTableOf(basic, PtzProtoKind::Keyboard);
    EXPECT_EQ(PtzPagesStrings(PtzProtocolChoices(bk)), (std::vector<std::string>{"Vista KBD"}));
    EXPECT_EQ(PtzProtocolRates(bk, 0), 1);

    // SYS_ETC_INFO_EX: names 0 and 2 set, 1 empty; the choice's place goes through the position map.
    SetupFacts ex = basic;
    PtzPagesPutExName(ex, true, 0, "Alpha", 2);
    PtzPagesPutExName(ex, true, 2, "0123456789ABCDEF", 0);  // fills its 16 bytes, no terminator
    PtzPagesPutExName(ex, true, 3, "Gamma", 9);
    PtzPagesPutExName(ex, false, 5, "Desk", 4);
    PtzPagesNumberEx(ex);
    const PtzProtocolTable e = PtzProtocolTableOf(ex, PtzProtoKind::Camera);
    EXPECT_TRUE(e.extended);
    EXPECT_EQ(PtzPagesStrings(PtzProtocolChoices(e)),
              (std::vector<std::string>{"Alpha", "0123456789ABCDEF", "Gamma"}));
    EXPECT_EQ(PtzProtocolOfChoice(e, 1), 2);
    EXPECT_EQ(PtzProtocolOfChoice(e, 2), 3);
    EXPECT_EQ(PtzProtocolOfChoice(e, 10), 10);  // no entry holds that place: the place itself
    EXPECT_EQ(PtzProtocolOfChoice(e, 64), -1);
    EXPECT_EQ(PtzProtocolRates(e, 0), 2);
    EXPECT_EQ(PtzProtocolRates(e, 3), 6);
    EXPECT_STREQ(PtzProtocolText(e, 1).c_str(), "");
    const PtzProtocolTable ek = PtzProtocolTableOf(ex, PtzProtoKind::Keyboard);
    EXPECT_EQ(PtzPagesStrings(PtzProtocolChoices(ek)), (std::vector<std::string>{"Desk"}));
    EXPECT_EQ(PtzProtocolOfChoice(ek, 0), 5);

    // 64 names fill the list; without a connection there is nothing.
    SetupFacts full = setuptest::Connected(4);
    for (int i = 0; i < 64; ++i) PtzPagesPutExName(full, true, i, ("P" + std::to_string(i)).c_str(), 1);
    PtzPagesNumberEx(full);
    EXPECT_EQ(PtzProtocolChoices(PtzProtocolTableOf(full, PtzProtoKind::Camera)).size(), 64u);
    SetupFacts none = full;
    none.connected = false;
    const PtzProtocolTable n = PtzProtocolTableOf(none, PtzProtoKind::Camera);
    EXPECT_TRUE(PtzProtocolChoices(n).empty());
    EXPECT_EQ(PtzProtocolOfChoice(n, 0), -1);
    EXPECT_EQ(PtzProtocolRates(n, 0), 0);
}

// What dvrsim sends, against the wire offsets written out by hand.
TEST(PtzSetupRules, SimulatorTablesStandAtTheirOffsets) {
    const std::vector<SimPtzProtocol> cam = {{1, 4, "Pelco-P"}, {0, 0, ""}, {6, 2, "Vitek"}};
    const std::vector<SimPtzProtocol> kbd = {{2, 5, "Vista KBD"}};
    const auto info = SimPtzEtcInfoPayload(cam, kbd);
    ASSERT_EQ(info.size(), 320u);
    EXPECT_EQ(info[0], 1);
    const std::vector<std::uint8_t> camEntries(info.begin() + 64, info.begin() + 70);
    EXPECT_EQ(camEntries, (std::vector<std::uint8_t>{1, 4, 0, 0, 6, 2}));
    EXPECT_EQ(info[192], 2);
    EXPECT_EQ(info[193], 5);
    const auto ex = SimPtzEtcInfoExPayload(cam, kbd);
    ASSERT_EQ(ex.size(), 3200u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ex.data() + 1024)), "Pelco-P");
    EXPECT_EQ(ex[1024 + 16], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ex.data() + 1024 + 32)), "Vitek");
    EXPECT_EQ(ex[2048], 4);
    EXPECT_EQ(ex[2050], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ex.data() + 2112)), "Vista KBD");
    EXPECT_EQ(ex[3136], 5);
}

// ---- the pages in a setup window ---------------------------------------------------------------------

DvrDB PtzPagesRecord() {
    DvrDB db;
    db.Set(db::db_major, 3);
    db.Set(db::db_minor, 2);
    for (int i = 0; i < 16; ++i) {
        db.Set(db::ptz_id, i, static_cast<std::uint8_t>(i + 1));
        db.Set(db::ptz_baud, i, 4);
    }
    db.Set(db::ptz_id, 3, 255);
    db.Set(db::ptz_protocol, 5, 200);  // outside the table
    db.Set(db::ptz_baud, 6, 9);        // outside the baud list
    db.Set(db::ptz_protocol, 4, 3);
    db.Set(db::ptz_protocol, 2, 2);
    db.Set(db::ptz_limit, 3, 1, 12);  // Tilt High of camera 2, past the range
    db.Set(db::ptz_ctrl_id, 0, 0);
    db.Set(db::ptz_ctrl_baud, 0, 3);
    db.Set(db::rs485_role, 0);
    db.ToNetworkOrder();
    return db;
}

struct PtzPagesWindow {
    setuptest::FakeHost host;
    DvrDB db = PtzPagesRecord();
    std::unique_ptr<CRemoteSetupDlg> dlg;
    explicit PtzPagesWindow(int channels, bool serial = false, bool connected = true) {
        host.facts = setuptest::Connected(4, channels);
        host.facts.connected = connected;
        host.facts.serialPort = serial ? 1 : 0;
        // Cameras: 0 "Pelco-P" with 2 rates, 1 empty, 2 "Vitek" with 3, 3 "Six" with 6, 4 "Zero" with none.
        PtzPagesPutExName(host.facts, true, 0, "Pelco-P", 2);
        PtzPagesPutExName(host.facts, true, 2, "Vitek", 3);
        PtzPagesPutExName(host.facts, true, 3, "Six", 6);
        PtzPagesPutExName(host.facts, true, 4, "Zero", 0);
        PtzPagesPutExName(host.facts, false, 1, "Desk", 3);
        PtzPagesNumberEx(host.facts);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallPtzSetupPages(*dlg);
    }
    bool Create() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        ztest::MouseClick(&dlg->m_btnSystem, CPoint(35, 30));
        return true;
    }
    ~PtzPagesWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    void Press(UINT entry) {
        CSetupMenu* m = dlg->Menu(kCategorySystem);
        ASSERT_TRUE(m && m->Button(entry));
        ztest::MouseClick(m->Button(entry), CPoint(60, 17));
    }
    template <class T>
    T* Current() {
        return dynamic_cast<T*>(dlg->CurrentPage());
    }
    template <class T>
    T* WaitFor() {
        T* p = nullptr;
        ztest::PumpUntil([&] { return (p = Current<T>()) != nullptr; });
        return p;
    }
    // Clicks a value label and the list entry `choice`; the list's texts are returned.
    std::vector<std::string> Pick(CWnd& cell, int choice) {
        ztest::MouseClick(&cell, CPoint(20, 7));
        if (!dlg->m_pListPopup) return {};
        std::vector<std::string> texts;
        for (int i = 0; i < dlg->m_pListPopup->Layout().count; ++i) {
            CString s;
            dlg->m_pListPopup->m_label[i].GetWindowText(s);
            texts.emplace_back(s.c_str());
        }
        if (choice >= 0) ztest::MouseClick(&dlg->m_pListPopup->m_label[choice], CPoint(5, 5));
        return texts;
    }
};

std::string PtzPagesText(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return s.c_str();
}

void PtzPagesTick(CSkinCheckButton& c) {
    ztest::MouseClick(&c, CPoint(7, 7));
}

void PtzPagesShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

TEST(PtzSetupPages, SetupPageIdsProtocolsAndBaudsOnTickedRows) {
    PtzPagesWindow w(8);
    ASSERT_TRUE(w.Create());
    w.Press(IDC_SETUP_MENU_FIRST + 4);
    auto* p = w.Current<CSetupPtzSetupPage>();
    ASSERT_TRUE(p);
    const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
    // Eight rows, "CH01" to "CH08"; the Up key only for a recorder with the serial port.
    EXPECT_EQ(p->Rows(), 8);
    EXPECT_TRUE(p->m_slider[7].IsWindow());
    EXPECT_FALSE(p->m_slider[8].IsWindow());
    EXPECT_FALSE(p->m_value[8].IsWindow());
    EXPECT_EQ(PtzPagesText(p->m_channelRows.m_label[7]), "CH08");
    EXPECT_FALSE(p->m_btnUp.IsWindowVisible());
    EXPECT_EQ(p->Tab(), kPtzTabId);
    EXPECT_EQ(p->m_btnTab[0].m_nState, 1);
    EXPECT_EQ(p->m_slider[3].m_nPos, 255);
    EXPECT_EQ(PtzPagesText(p->m_value[1]), "2");
    CRect rc;
    p->m_value[2].GetWindowRect(&rc);
    p->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(315, 77, 387, 91));
    PtzPagesShot(w.dlg.get(), "setup_ptz_setup.png");
    EXPECT_EQ(std::vector<BYTE>(w.db.Bytes(), w.db.Bytes() + w.db.Size()), before);

    // Rows 1 and 3 ticked: "3" on row 1 sets both; "-1" on the unticked row 2 (ID 2) changes it alone.
    PtzPagesTick(p->m_channelRows.m_check[0]);
    PtzPagesTick(p->m_channelRows.m_check[2]);
    EXPECT_EQ(w.Pick(p->m_value[0], 3).size(), 8u);
    EXPECT_EQ(w.db.Get(db::ptz_id, 0), 3);
    EXPECT_EQ(w.db.Get(db::ptz_id, 2), 3);
    EXPECT_EQ(p->m_slider[2].m_nPos, 3);
    EXPECT_EQ(w.db.Get(db::ptz_id, 1), 2);
    w.Pick(p->m_value[1], 6);
    EXPECT_EQ(w.db.Get(db::ptz_id, 1), 1);
    w.Pick(p->m_value[1], 6);
    EXPECT_EQ(w.db.Get(db::ptz_id, 1), 0);
    EXPECT_EQ(PtzPagesText(p->m_value[1]), "Off");
    w.Pick(p->m_value[1], 6);
    EXPECT_EQ(w.db.Get(db::ptz_id, 1), 0);
    w.Pick(p->m_value[3], 7);
    EXPECT_EQ(w.db.Get(db::ptz_id, 3), 255);
    EXPECT_EQ(w.db.Get(db::ptz_id, 0), 3);
    // Moving row 3's slider moves row 1's too.
    ztest::MouseClick(&p->m_slider[2], CPoint(150, 4));
    const int v = p->m_slider[2].m_nPos;
    EXPECT_NE(v, 3);
    EXPECT_EQ(w.db.Get(db::ptz_id, 2), v);
    EXPECT_EQ(w.db.Get(db::ptz_id, 0), v);
    EXPECT_EQ(p->m_slider[0].m_nPos, v);
    EXPECT_EQ(PtzPagesText(p->m_value[0]), std::to_string(v));
    EXPECT_EQ(w.db.Get(db::ptz_id, 1), 0);

    // Protocol tab: the ticks go, the labels widen and show names; outside the table shows nothing.
    ztest::MouseClick(&p->m_btnTab[1], CPoint(50, 12));
    EXPECT_EQ(p->Tab(), kPtzTabProtocol);
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0u);
    EXPECT_FALSE(p->m_slider[0].IsWindowVisible());
    p->m_value[2].GetWindowRect(&rc);
    p->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(165, 77, 345, 91));
    EXPECT_EQ(PtzPagesText(p->m_value[0]), "Pelco-P");
    EXPECT_EQ(PtzPagesText(p->m_value[2]), "Vitek");
    EXPECT_EQ(PtzPagesText(p->m_value[5]), "");
    PtzPagesShot(w.dlg.get(), "setup_ptz_setup_protocol.png");
    // Rows 1 and 5 ticked, both at baud 4: Pelco-P (2 rates) on row 1 clamps each to 1.
    PtzPagesTick(p->m_channelRows.m_check[0]);
    PtzPagesTick(p->m_channelRows.m_check[4]);
    EXPECT_EQ(w.Pick(p->m_value[0], 0), (std::vector<std::string>{"Pelco-P", "Vitek", "Six", "Zero"}));
    for (int r : {0, 4}) {
        EXPECT_EQ(w.db.Get(db::ptz_protocol, r), 0) << r;
        EXPECT_EQ(w.db.Get(db::ptz_baud, r), 1) << r;
    }
    EXPECT_EQ(w.db.Get(db::ptz_baud, 1), 4);
    // The second entry is table index 2; the unticked row takes it alone.
    w.Pick(p->m_value[1], 1);
    EXPECT_EQ(w.db.Get(db::ptz_protocol, 1), 2);
    EXPECT_EQ(w.db.Get(db::ptz_baud, 1), 2);
    EXPECT_EQ(PtzPagesText(p->m_value[1]), "Vitek");
    // A protocol with no rate leaves baud 0.
    w.Pick(p->m_value[7], 3);
    EXPECT_EQ(w.db.Get(db::ptz_protocol, 7), 4);
    EXPECT_EQ(w.db.Get(db::ptz_baud, 7), 0);

    // Baud tab: "Six" (6 rates) on row 4 and "Vitek" (3) on row 3, both ticked: index 5 gives 5 and 2.
    ztest::MouseClick(&p->m_btnTab[2], CPoint(50, 12));
    EXPECT_EQ(p->Tab(), kPtzTabBaud);
    EXPECT_EQ(PtzPagesText(p->m_value[3]), "38400 bps");
    EXPECT_EQ(PtzPagesText(p->m_value[6]), "");
    w.db.Set(db::ptz_protocol, 3, 3);
    PtzPagesTick(p->m_channelRows.m_check[3]);
    PtzPagesTick(p->m_channelRows.m_check[2]);
    EXPECT_EQ(w.Pick(p->m_value[3], 5).size(), 6u);
    EXPECT_EQ(w.db.Get(db::ptz_baud, 3), 5);
    EXPECT_EQ(w.db.Get(db::ptz_baud, 2), 2);
    EXPECT_EQ(PtzPagesText(p->m_value[2]), "9600 bps");
    EXPECT_EQ(w.Pick(p->m_value[0], -1).size(), 2u);  // Pelco-P offers its two rates
    w.dlg->ClosePopups();
    // A protocol with no rate opens no list; Select all ticks the eight rows only.
    ztest::MouseClick(&p->m_value[7], CPoint(20, 7));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    ztest::MouseClick(&p->m_btnSelectAll, CPoint(10, 10));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0xFFu);
    EXPECT_EQ(w.db.Get(db::ptz_id, 8), 9);  // rows past the count are never touched

    // Next leads to the limit page.
    ztest::MouseClick(&p->m_btnNext, CPoint(10, 10));
    EXPECT_TRUE(w.WaitFor<CSetupPtzLimitPage>());
}

TEST(PtzSetupPages, LimitPageKeepsValuesOneToTen) {
    PtzPagesWindow w(16);
    ASSERT_TRUE(w.Create());
    w.Press(IDC_SETUP_MENU_FIRST + 4);
    auto* s = w.Current<CSetupPtzSetupPage>();
    ASSERT_TRUE(s);
    ztest::MouseClick(&s->m_btnNext, CPoint(10, 10));
    auto* p = w.WaitFor<CSetupPtzLimitPage>();
    ASSERT_TRUE(p);
    PtzPagesShot(w.dlg.get(), "setup_ptz_limit.png");
    EXPECT_EQ(p->m_slider[15].m_nPos, 1);
    EXPECT_EQ(PtzPagesText(p->m_value[15]), "1");
    // Tilt High of camera 2 holds 12: the slider shows 10 and the record keeps 12.
    ztest::MouseClick(&p->m_btnTab[3], CPoint(50, 12));
    EXPECT_EQ(p->Tab(), 3);
    EXPECT_EQ(p->m_slider[1].m_nPos, 10);
    EXPECT_EQ(PtzPagesText(p->m_value[1]), "10");
    EXPECT_EQ(w.db.Get(db::ptz_limit, 3, 1), 12);
    // Rows 2 and 9 ticked: dragging row 2 to 0 leaves both at 1 and stores 0 in Tilt High only.
    PtzPagesTick(p->m_channelRows.m_check[1]);
    PtzPagesTick(p->m_channelRows.m_check[8]);
    ztest::MouseClick(&p->m_slider[1], CPoint(0, 4));
    EXPECT_EQ(p->m_slider[1].m_nPos, 1);
    EXPECT_EQ(p->m_slider[8].m_nPos, 1);
    EXPECT_EQ(PtzPagesText(p->m_value[8]), "1");
    EXPECT_EQ(w.db.Get(db::ptz_limit, 3, 1), 0);
    EXPECT_EQ(w.db.Get(db::ptz_limit, 3, 8), 0);
    EXPECT_EQ(w.db.Get(db::ptz_limit, 2, 1), 0);
    // Near the far end: the position less one goes into Pan High of the row moved alone.
    ztest::MouseClick(&p->m_btnTab[1], CPoint(50, 12));
    EXPECT_EQ(p->m_channelRows.TickedMask(), 0u);
    ztest::MouseClick(&p->m_slider[4], CPoint(189, 4));
    EXPECT_GE(p->m_slider[4].m_nPos, 8);
    EXPECT_EQ(w.db.Get(db::ptz_limit, 1, 4), p->m_slider[4].m_nPos - 1);
    EXPECT_EQ(PtzPagesText(p->m_value[4]), std::to_string(p->m_slider[4].m_nPos));
    EXPECT_EQ(w.db.Get(db::ptz_limit, 1, 5), 0);
    EXPECT_EQ(w.db.Get(db::ptz_limit, 3, 1), 0);
    ztest::MouseClick(&p->m_btnPrev, CPoint(10, 10));
    EXPECT_TRUE(w.WaitFor<CSetupPtzSetupPage>());
}

TEST(PtzSetupPages, SerialRecorderReachesTheRolePageAndItsKeysLead) {
    PtzPagesWindow w(4, true);
    ASSERT_TRUE(w.Create());
    // The menu offers Serial Setup in place of PTZ Setup and PTZ Controller.
    CSetupMenu* m = w.dlg->Menu(kCategorySystem);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->Button(IDC_SETUP_MENU_FIRST + 10));
    EXPECT_TRUE(m->Button(IDC_SETUP_MENU_FIRST + 10)->IsWindowVisible());
    EXPECT_FALSE(m->Button(IDC_SETUP_MENU_FIRST + 4) &&
                 m->Button(IDC_SETUP_MENU_FIRST + 4)->IsWindowVisible());
    w.Press(IDC_SETUP_MENU_FIRST + 10);
    auto* p = w.Current<CSetupSerialSetupPage>();
    ASSERT_TRUE(p);
    PtzPagesShot(w.dlg.get(), "setup_serial_setup.png");
    EXPECT_EQ(PtzPagesText(p->m_lblCaption), "RS485");
    EXPECT_EQ(PtzPagesText(p->m_lblRole), "Keyboard Input");
    const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
    // The role already set changes nothing; "Telemetry Output" stores 1.
    EXPECT_EQ(w.Pick(p->m_lblRole, 0), (std::vector<std::string>{"Keyboard Input", "Telemetry Output"}));
    EXPECT_EQ(std::vector<BYTE>(w.db.Bytes(), w.db.Bytes() + w.db.Size()), before);
    w.Pick(p->m_lblRole, 1);
    EXPECT_EQ(w.db.Get(db::rs485_role), 1);
    EXPECT_EQ(PtzPagesText(p->m_lblRole), "Telemetry Output");
    p->OnListPopupResult(1, 0);  // another item is not the role
    EXPECT_EQ(w.db.Get(db::rs485_role), 1);

    // Telemetry Output leads to PTZ Setup, whose Up comes back; Keyboard Input to PTZ Controller.
    ztest::MouseClick(&p->m_btnTelemetry, CPoint(10, 10));
    auto* s = w.WaitFor<CSetupPtzSetupPage>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Rows(), 4);
    EXPECT_TRUE(s->m_btnUp.IsWindowVisible());
    ztest::MouseClick(&s->m_btnUp, CPoint(10, 10));
    p = w.WaitFor<CSetupSerialSetupPage>();
    ASSERT_TRUE(p);
    ztest::MouseClick(&p->m_btnKeyboard, CPoint(10, 10));
    auto* c = w.WaitFor<CSetupPtzControllerPage>();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->m_btnUp.IsWindowVisible());
    ztest::MouseClick(&c->m_btnUp, CPoint(10, 10));
    p = w.WaitFor<CSetupSerialSetupPage>();
    ASSERT_TRUE(p);
    // A role the list does not know shows nothing and opens no list.
    w.db.Set(db::rs485_role, 7);
    ztest::MouseClick(&p->m_btnTelemetry, CPoint(10, 10));
    ASSERT_TRUE(w.WaitFor<CSetupPtzSetupPage>());
    ztest::MouseClick(&w.Current<CSetupPtzSetupPage>()->m_btnUp, CPoint(10, 10));
    p = w.WaitFor<CSetupSerialSetupPage>();
    ASSERT_TRUE(p);
    EXPECT_EQ(PtzPagesText(p->m_lblRole), "");
    ztest::MouseClick(&p->m_lblRole, CPoint(20, 7));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.db.Get(db::rs485_role), 7);
}

TEST(PtzSetupPages, ControllerRowUsesTheKeyboardTable) {
    PtzPagesWindow w(16);
    ASSERT_TRUE(w.Create());
    w.Press(IDC_SETUP_MENU_FIRST + 5);
    auto* c = w.Current<CSetupPtzControllerPage>();
    ASSERT_TRUE(c);
    PtzPagesShot(w.dlg.get(), "setup_ptz_controller.png");
    EXPECT_EQ(c->Rows(), 1);
    EXPECT_FALSE(c->m_slider[1].IsWindow());
    EXPECT_FALSE(c->m_btnUp.IsWindowVisible());
    EXPECT_EQ(PtzPagesText(c->m_value[0]), "Off");
    EXPECT_EQ(w.Pick(c->m_value[0], 7).size(), 8u);
    EXPECT_EQ(w.db.Get(db::ptz_ctrl_id, 0), 1);
    EXPECT_EQ(c->m_slider[0].m_nPos, 1);
    ztest::MouseClick(&c->m_slider[0], CPoint(189, 4));
    EXPECT_GT(c->m_slider[0].m_nPos, 200);
    EXPECT_EQ(w.db.Get(db::ptz_ctrl_id, 0), c->m_slider[0].m_nPos);
    EXPECT_EQ(PtzPagesText(c->m_value[0]), std::to_string(c->m_slider[0].m_nPos));
    EXPECT_EQ(w.db.Get(db::ptz_id, 0), 1);  // the cameras' IDs stay
    // "Desk" (3 rates) at table index 1: the stored baud 3 comes down to 2.
    ztest::MouseClick(&c->m_btnTab[1], CPoint(50, 12));
    EXPECT_EQ(PtzPagesText(c->m_value[0]), "");
    EXPECT_EQ(w.Pick(c->m_value[0], 0), (std::vector<std::string>{"Desk"}));
    EXPECT_EQ(w.db.Get(db::ptz_ctrl_protocol, 0), 1);
    EXPECT_EQ(w.db.Get(db::ptz_ctrl_baud, 0), 2);
    EXPECT_EQ(PtzPagesText(c->m_value[0]), "Desk");
    ztest::MouseClick(&c->m_btnTab[2], CPoint(50, 12));
    EXPECT_EQ(w.Pick(c->m_value[0], 0).size(), 3u);
    EXPECT_EQ(w.db.Get(db::ptz_ctrl_baud, 0), 0);
    EXPECT_EQ(PtzPagesText(c->m_value[0]), "2400 bps");
    // The fifteen bytes after each keyboard field stay.
    for (int i = 1; i < 16; ++i) {
        EXPECT_EQ(w.db.Get(db::ptz_ctrl_id, i), 0);
        EXPECT_EQ(w.db.Get(db::ptz_ctrl_baud, i), 0);
    }
}

TEST(PtzSetupPages, WithoutAConnectionProtocolAndBaudListsAreEmpty) {
    PtzPagesWindow w(8, false, false);
    ASSERT_TRUE(w.Create());
    w.Press(IDC_SETUP_MENU_FIRST + 4);
    auto* p = w.Current<CSetupPtzSetupPage>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Rows(), 16);
    const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
    ztest::MouseClick(&p->m_btnTab[1], CPoint(50, 12));
    ztest::MouseClick(&p->m_value[0], CPoint(20, 7));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    p->OnListPopupResult(0, 0);
    ztest::MouseClick(&p->m_btnTab[2], CPoint(50, 12));
    ztest::MouseClick(&p->m_value[0], CPoint(20, 7));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    EXPECT_EQ(std::vector<BYTE>(w.db.Bytes(), w.db.Bytes() + w.db.Size()), before);
}

// The client's pages: their own templates, and its record is the family-3 image, where the role lies at
// 6613 and the other fields at the working record's offsets.
TEST(PtzSetupPages, ClientPagesEditTheFamily3Image) {
    EXPECT_EQ(PtzSetupTemplatesOf(false), (PtzSetupTemplates{181, 183, 182, 19978}));
    EXPECT_EQ(PtzSetupTemplatesOf(true), (PtzSetupTemplates{180, 182, 181, 10029}));
    setuptest::FakeHost host;
    host.facts = setuptest::Connected(4, 16);
    host.facts.serialPort = 1;
    DvrDBImage image(DbLayout::ImageP6000);
    image.Bytes()[0] = 4;
    image.Bytes()[1] = 6;
    CRemoteSetupDlg dlg(nullptr, &host, image, 0, 250);
    InstallPtzSetupPages(dlg, true);
    ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(&dlg);
    dlg.ShowSerialSetupPage();
    auto* serial = dynamic_cast<CSetupSerialSetupPage*>(dlg.CurrentPage());
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->GetTemplateId(), 10029u);
    ztest::MouseClick(&serial->m_lblRole, CPoint(20, 7));
    ASSERT_TRUE(dlg.m_pListPopup);
    ztest::MouseClick(&dlg.m_pListPopup->m_label[1], CPoint(5, 5));
    EXPECT_EQ(image.Bytes()[6613], 1);
    dlg.ShowPtzSetupPage();
    auto* setup = dynamic_cast<CSetupPtzSetupPage*>(dlg.CurrentPage());
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->GetTemplateId(), 180u);
    ztest::MouseClick(&setup->m_value[0], CPoint(20, 7));
    ASSERT_TRUE(dlg.m_pListPopup);
    ztest::MouseClick(&dlg.m_pListPopup->m_label[4], CPoint(5, 5));
    EXPECT_EQ(image.Bytes()[3108], 4);
    dlg.ShowPtzLimitPage();
    ASSERT_TRUE(dynamic_cast<CSetupPtzLimitPage*>(dlg.CurrentPage()));
    EXPECT_EQ(dlg.CurrentPage()->GetTemplateId(), 182u);
    dlg.ShowPtzControllerPage();
    ASSERT_TRUE(dynamic_cast<CSetupPtzControllerPage*>(dlg.CurrentPage()));
    EXPECT_EQ(dlg.CurrentPage()->GetTemplateId(), 181u);
    dlg.DestroyWindow();
}

// The backgrounds show where nothing stands: a hidden slider leaves its place bare on the Protocol tab,
// the Serial Setup page draws its bar over the top, and PTZ Controller has its one-bar background.
TEST(PtzSetupPages, PixelsShowTheBackgroundsAndTheBar) {
    const QImage rows = ResLoadBitmap(IDB_SETUP_ROWS_PAGE_BG), one = ResLoadBitmap(IDB_SETUP_ONE_ROW_BG),
                 global = ResLoadBitmap(IDB_LOCALSETUP_GLOBAL_BG), bar = ResLoadBitmap(IDB_SETUP_ROW_BAR),
                 slider = ResLoadBitmap(IDB_SETUP_SLIDER);
    for (const QImage* i : {&rows, &one, &global, &bar, &slider}) ASSERT_FALSE(i->isNull());
    PtzPagesWindow w(8, true);
    ASSERT_TRUE(w.Create());
    w.dlg->ShowPtzSetupPage();
    auto* p = w.Current<CSetupPtzSetupPage>();
    ASSERT_TRUE(p);
    QImage img = ztest::RenderWindow(p);
    ASSERT_EQ(img.width(), 403);
    EXPECT_EQ(ztest::PixelAt(img, 150, 37), ztest::PixelAt(slider, 47, 4));  // row 0's slider
    EXPECT_EQ(ztest::PixelAt(img, 150, 37 + 23 * 9), ztest::PixelAt(rows, 150, 37 + 23 * 9));  // no row 9
    ztest::MouseClick(&p->m_btnTab[1], CPoint(50, 12));
    img = ztest::RenderWindow(p);
    EXPECT_EQ(ztest::PixelAt(img, 110, 37), ztest::PixelAt(rows, 110, 37));
    w.dlg->ShowPtzControllerPage();
    auto* c = w.Current<CSetupPtzControllerPage>();
    ASSERT_TRUE(c);
    img = ztest::RenderWindow(c);
    EXPECT_EQ(ztest::PixelAt(img, 200, 200), ztest::PixelAt(one, 200, 200));
    EXPECT_EQ(ztest::PixelAt(img, 10, 60), ztest::PixelAt(one, 10, 60));
    w.dlg->ShowSerialSetupPage();
    auto* s = w.Current<CSetupSerialSetupPage>();
    ASSERT_TRUE(s);
    img = ztest::RenderWindow(s);
    EXPECT_EQ(ztest::PixelAt(img, 160, 15), ztest::PixelAt(bar, 160, 10));
    EXPECT_EQ(ztest::PixelAt(img, 100, 200), ztest::PixelAt(global, 100, 200));
    EXPECT_EQ(ztest::PixelAt(img, 100, 2), ztest::PixelAt(global, 100, 2));
}

}  // namespace
