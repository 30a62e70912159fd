// The site tree, its context menu and the Connect dialog, on the real main window against an in-process
// recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/MainMulti.h"
#include "app/ConnectDlg.h"
#include "app/MainMessages.h"
#include "app/SiteMenus.h"
#include "app/TopBar.h"
#include "live/MultiScreenDlg.h"
#include "live/ScreenPosListDlg.h"
#include "live/SingleScreenDlg.h"
#include "playback/MenuPageDlg.h"
#include "playback/RemotePanelDlg.h"
#include "platform/registry/Registry.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "AppTestUtil.h"
#include "app/SiteTree.h"

namespace {

struct Window {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    CCmsDlg dlg;
    std::vector<CString> boxes;
    void Create() {
        dlg.m_showBox = [this](const CString& l) { boxes.push_back(l); };
        ASSERT_TRUE(dlg.Create(103));
    }
    ~Window() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    // A double click on the item as the tree reports it.
    void DoubleClick(HTREEITEM item) {
        dlg.SiteTree().SelectItem(item);
        NMHDR dbl{dlg.SiteTree().m_hWnd, IDC_SITE_TREE, NM_DBLCLK};
        LRESULT r = 0;
        dlg.OnSiteTreeNotify(&dbl, &r);
    }
    // Connect from the site's menu; the slot once it is connected, -1 when it never was.
    int ConnectByMenu(HTREEITEM site) {
        dlg.SiteTree().SelectItem(site);
        dlg.OnSiteMenuCommand(22020);
        ztest::PumpUntil([&] { return dlg.GetSlotOfTreeItem(site) >= 0; }, 15000);
        return dlg.GetSlotOfTreeItem(site);
    }
    // What `fn` reads of the slot's connection.
    template <class Fn>
    auto OnSlot(int slot, Fn fn) {
        decltype(fn(std::declval<CDvrConnection&>())) out{};
        dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) { out = fn(c); });
        return out;
    }
};

// The recorder most tests connect to: four channels, password "pw".
SimConfig FourChannels() {
    SimConfig sc;
    sc.password = "pw";
    sc.channels = 4;
    return sc;
}

std::string SimKey(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

struct Poster : IWindowPoster {
    void Post(PostTarget t, UINT m, WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> g(lock);
        got.push_back({t, m, w, l, std::this_thread::get_id()});
    }
    // Posted by this thread (the window's), not by a connection's.
    int CountHere(UINT m) {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (const auto& x : got) n += x.m == m && x.from == std::this_thread::get_id();
        return n;
    }
    int Count(UINT m) {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (const auto& x : got) n += x.m == m;
        return n;
    }
    struct Msg {
        PostTarget t;
        UINT m;
        WPARAM w;
        LPARAM l;
        std::thread::id from;
    };
    std::mutex lock;
    std::vector<Msg> got;
};

void RegisterSite(const char* group, const std::string& key, int port, const char* name, const char* password,
                  DWORD registered = 1) {
    SiteValues v;
    v.port.Format("%d", port);
    v.id = "admin";
    v.password = password;
    v.name = name;
    ASSERT_TRUE(WriteSiteValues(group, key.c_str(), v));
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\" + group + "\\" + key).c_str()),
              ERROR_SUCCESS);
    k.SetDWORDValue("IsRegistered", registered);
}

DWORD IsRegistered(const char* group, const std::string& key) {
    CRegKey k;
    DWORD v = 99;
    if (k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\" + group + "\\" + key).c_str()) ==
        ERROR_SUCCESS)
        k.QueryDWORDValue("IsRegistered", v);
    return v;
}

std::vector<std::string> Children(const CTreeCtrl& t, HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM c = t.GetChildItem(parent); c; c = t.GetNextSiblingItem(c))
        out.push_back(t.GetItemText(c).c_str());
    return out;
}

int Image(const CTreeCtrl& t, HTREEITEM h) {
    int i = -1, s = -1;
    t.GetItemImage(h, i, s);
    return i;
}

// The main window laid out as the user sees it; the sites are registered before it opens.
struct ShownWindow : Window {
    void Open(bool multi) {
        Create();
        ztest::ShowAndWait(&dlg);
        dlg.MoveWindow(0, 0, 1280, 1024);
        dlg.LayoutMainWindow(0, 0, 1280, 1024);
        if (multi) {
            ztest::MouseClick(dlg.GetDlgItem(static_cast<int>(IDC_TOP_MULTI)), CPoint(5, 5));
            ztest::Pump();
        }
    }
    // Double-clicks the site item and waits for its channel items; the slot, -1 when they never came.
    int Connect(HTREEITEM site, std::size_t channels) {
        DoubleClick(site);
        if (!ztest::PumpUntil([&] { return Children(dlg.SiteTree(), site).size() == channels; }, 15000))
            return -1;
        return dlg.GetSlotOfTreeItem(site);
    }
    // Presses on the item, moves past the drag distance and lets go at a screen point.
    void DragTo(HTREEITEM item, CPoint to) {
        CRect rc;
        dlg.SiteTree().EnsureVisible(item);
        dlg.SiteTree().GetItemRect(item, &rc, TRUE);
        const CPoint from = rc.CenterPoint();
        ztest::MousePress(&dlg.SiteTree(), from);
        ztest::MouseMove(&dlg.SiteTree(), CPoint(from.x + 15, from.y));
        ztest::Pump();
        ztest::ScreenMove(to);
        ztest::ScreenRelease(to);
        ztest::Pump();
    }
};

CPoint CentreOf(CWnd& w) {
    CRect rc;
    w.GetWindowRect(&rc);
    return rc.CenterPoint();
}

// A LIVE_REQ with `payload` (the channel mask, big-endian) from message `from` on. The window sends it
// before the call that asked for it returns.
bool SawLiveRequest(CSimRecorder& rec, std::size_t from, const std::vector<std::uint8_t>& payload) {
    const auto match = [&](const SimMessage& m) {
        return m.header.Command() == cmd::LIVE_REQ && m.payload == payload;
    };
    return rec.Sim().WaitForMessage(match, 8000, from).has_value();
}

// The recorder's messages of one command so far.
std::size_t Count(CSimRecorder& rec, int code) {
    std::size_t n = 0;
    for (const SimMessage& m : rec.Sim().Messages()) n += m.Command() == code;
    return n;
}

// A connected site with channel items, of the generation, family, product major version and account.
SiteMenuState Connected(int gen, int family, int major = 1, int account = 0) {
    SiteMenuState s;
    s.connected = s.hasChannels = true;
    s.generation = gen;
    s.family = family;
    s.productMajor = major;
    s.account = account;
    return s;
}

std::string Texts(const SiteMenu& m) {
    std::string out;
    for (const SiteMenuEntry& e : m.entries) {
        out += std::to_string(e.id - 22000) + (e.enabled ? "" : "-") + ":" + e.text.c_str() + ";";
    }
    return out;
}

}  // namespace

// The popup and entries over generation, family, version and account; the commands over the rights.
TEST(SiteMenu, PopupsFollowGenerationFamilyVersionAndAccount) {
    struct Case {
        const char* what;
        int gen, family, major, account;
        bool oldAdmin;
        int popup;
        const char* entries;
    };
    const Case cases[] = {
        {"older admin", 0, 0, 0, 0, true, 1,
         "20:Disconnect;21:Live On;22-:Remote play On;23:Download Start;24:Recording On;25:Remote Setup;"
         "26-:PTZ Control;27:Log & Info;28:Firmware Upgrade;"},
        {"older user", 0, 0, 0, 0, false, 2, "20:Disconnect;21:Live On;"},
        {"early K7000 account 2", 1, MF_K7000, 0, 2, false, 5, "20:Disconnect;21:Live On;22:Remote Search;"},
        {"early M7000 account 3", 1, MF_M7000, 0, 3, false, 6, "20:Disconnect;21:Live On;"},
        {"early M7000 admin", 1, MF_M7000, 0, 0, false, 3,
         "20:Disconnect;21:Live On;22:Remote Search;23:Remote Setup;24:Recording On;25-:PTZ Control;"
         "26:Firmware Upgrade;27:Mike Audio Start;28:Audio On;"},
        {"K7000", 1, MF_K7000, 2, 0, false, 3,
         "20:Disconnect;21:Live On;22:Remote Search;23:Remote Setup;24:Recording On;25-:PTZ Control;"
         "26:Firmware Upgrade;27:Mike Audio Start;28:Audio On;29-:Live Freeze On;30:Reboot System;"},
        {"M7000", 1, MF_M7000, 1, 0, false, 4,
         "20:Disconnect;21:Live On;22:Remote Search;23:Remote Setup;24:Recording On;25-:PTZ Control;"
         "26:Firmware Upgrade;27:Mike Audio Start;28:Audio On;29-:Live Freeze On;30:Reboot System;"
         "31-:Relay Control (Normal);32-:Save Screen Position;33-:Load Screen Position;"},
        {"P6000", 1, MF_P6000, 1, 0, false, 7,
         "20:Disconnect;21:Live On;22:Remote Search;23:Remote Setup;24:Recording On;25-:PTZ Control;"
         "26:Firmware Upgrade;27:Audio On;28-:Live Freeze On;29:Reboot System;30-:Save Screen Position;"
         "31-:Load Screen Position;"},
        {"TW7000", 1, MF_TW7000, 1, 0, false, 8,
         "20:Disconnect;21:Live On;22:Remote Search;23:Remote Setup;24:Recording On;25-:PTZ Control;"
         "26:Firmware Upgrade;27:Audio On;28-:Live Freeze On;29:Reboot System;30-:Save Screen Position;"
         "31-:Load Screen Position;32:Relay Control_01 On;33:Relay Control_02 Off;34-:Relay Control_03 "
         "(Normal);"
         "35-:Relay Control_04 (Normal);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteMenuState s = Connected(c.gen, c.family, c.major, c.account);
        s.oldAdmin = c.oldAdmin;
        s.relay[0] = 1;
        s.relay[1] = 2;
        const SiteMenu m = BuildSiteMenu(true, s);
        EXPECT_EQ(m.popup, c.popup);
        EXPECT_EQ(Texts(m), c.entries);
    }
    // Root, group, or a site without a connected slot: Connect alone.
    EXPECT_EQ(Texts(BuildSiteMenu(false, SiteMenuState{})), "20:Connect;");
    // State-dependent texts: live runs, remote play blocks live, recording, talk elsewhere.
    SiteMenuState s = Connected(1, MF_M7000, 0);
    s.liveOn = s.recording = s.talkElsewhere = true;
    s.singleMode = false;
    std::string t = Texts(BuildSiteMenu(true, s));
    EXPECT_NE(t.find("21:Live Off;"), std::string::npos);
    EXPECT_NE(t.find("24:Recording Off;"), std::string::npos);
    EXPECT_NE(t.find("25:PTZ Control;"), std::string::npos);
    EXPECT_NE(t.find("27-:Mike Audio Start;"), std::string::npos);
    s.remotePlay = true;
    EXPECT_NE(Texts(BuildSiteMenu(true, s)).find("21-:Live On;"), std::string::npos);
}

TEST(SiteMenu, CommandsCheckAccountAndRights) {
    using A = SiteAction;
    struct Case {
        const char* what;
        UINT cmd;
        int gen, family, major, minor, account;
        int noRight;  // a right the user lacks, -1 none
        bool recording;
        BYTE byte14;
        A action;
    };
    const Case cases[] = {
        {"older log & info", 22027, 0, 0, 0, 0, 0, -1, false, 0, A::LogList},
        {"older record off asks", 22024, 0, 0, 0, 0, 0, -1, true, 0, A::PasswordThenRecordOff},
        {"search needs right 2 or 3", 22022, 1, MF_P6000, 1, 0, 0, 2, false, 0, A::RemoteSearch},
        {"early account 3 search", 22022, 1, MF_K7000, 0, 0, 3, -1, false, 0, A::NoAuthority},
        {"early account 2 search", 22022, 1, MF_K7000, 0, 0, 2, -1, false, 0, A::RemoteSearch},
        {"setup without right 1", 22023, 1, MF_S7000, 1, 0, 0, 1, false, 0, A::NoAuthority},
        {"web setup family", 22023, 1, MF_S7000, 1, 0, 0, -1, false, 0, A::RequestDbInfo},
        {"K7000 1.1 setup asks", 22023, 1, MF_K7000, 1, 1, 0, -1, false, 0, A::PasswordThenDbInfo},
        {"K7000 1.0 setup", 22023, 1, MF_K7000, 1, 0, 0, -1, false, 0, A::RequestDbInfo},
        {"P6000 byte 14 = 5 asks", 22023, 1, MF_P6000, 1, 0, 0, -1, false, 5, A::PasswordThenDbInfo},
        {"early setup account 1", 22023, 1, MF_M7000, 0, 0, 1, -1, false, 0, A::NoAuthority},
        {"record without right 0", 22024, 1, MF_N2150, 1, 0, 0, 0, false, 0, A::NoAuthority},
        {"record on", 22024, 1, MF_N2150, 1, 0, 0, -1, false, 0, A::RecordOn},
        {"N2150 record off at once", 22024, 1, MF_N2150, 1, 0, 0, -1, true, 0, A::RecordOff},
        {"P7000 record off asks", 22024, 1, MF_P7000, 1, 0, 0, -1, true, 0, A::PasswordThenRecordOff},
        {"early record needs admin", 22024, 1, MF_K7000, 0, 0, 2, -1, false, 0, A::NoAuthority},
        {"PTZ without right 4", 22025, 1, MF_P6000, 1, 0, 0, 4, false, 0, A::NoAuthority},
        {"audio family 22027", 22027, 1, MF_P6000, 1, 0, 0, -1, false, 0, A::AudioToggle},
        {"K7000 talk", 22027, 1, MF_K7000, 1, 0, 0, -1, false, 0, A::TalkToggle},
        {"K7000 user no talk", 22027, 1, MF_K7000, 1, 0, 1, -1, false, 0, A::None},
        {"audio family reboot", 22029, 1, MF_VX3020, 1, 0, 0, -1, false, 0, A::Reboot},
        {"K7000 reboot", 22030, 1, MF_K7000, 1, 0, 0, -1, false, 0, A::Reboot},
        {"S5030 reboot as its menu says", 22030, 1, MF_S5030, 1, 0, 0, -1, false, 0, A::Reboot},
        {"M7000 relay", 22031, 1, MF_M7000, 1, 0, 0, -1, false, 0, A::RelayFamily4},
        {"TW7000 relay 3", 22034, 1, MF_TW7000, 1, 0, 0, -1, false, 0, A::RelayItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteMenuState s = Connected(c.gen, c.family, c.major, c.account);
        s.productMinor = c.minor;
        s.recording = c.recording;
        s.helloByte14 = c.byte14;
        if (c.noRight >= 0) s.rights[c.noRight] = 0;
        EXPECT_EQ(DecideSiteCommand(c.cmd, true, s).action, c.action);
    }
    // One pad in the program: PTZ Control opens none while a pad is open, on either generation.
    for (int gen : {0, 1}) {
        SCOPED_TRACE(gen);
        const UINT ptzCommand = gen ? 22025 : 22026;
        SiteMenuState p = Connected(gen, gen ? MF_P6000 : 0, gen);
        EXPECT_EQ(DecideSiteCommand(ptzCommand, true, p).action, A::PtzControl);
        p.ptzOpen = true;
        EXPECT_EQ(DecideSiteCommand(ptzCommand, true, p).action, A::None);
    }
    SiteMenuState s = Connected(1, 0, 0);
    EXPECT_EQ(DecideSiteCommand(22034, true, Connected(1, MF_TW7000, 0)).relayItem, 2);
    // Not the selected item: Connect only.
    EXPECT_EQ(DecideSiteCommand(22020, false, s).action, A::None);
    EXPECT_EQ(DecideSiteCommand(22024, false, s).action, A::None);
    s.hasChannels = false;
    EXPECT_EQ(DecideSiteCommand(22020, false, s).action, A::Connect);
    // Backup alone while a transfer runs: nothing.
    SiteMenuState b = Connected(1, MF_P6000);
    b.rights[2] = 0;
    b.transferElsewhere = true;
    EXPECT_EQ(DecideSiteCommand(22022, true, b).action, A::None);
}

// A registered site shows in the tree; a double click connects it and its channels appear; the recorder
// going away removes them and blinks Log; its return brings them back; Disconnect writes its event and
// no reconnect follows.
TEST(SiteTree, DoubleClickConnectsShowsChannelsAndFollowsTheRecorder) {
    CSimRecorder rec(FourChannels());
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    Window w;
    const std::string key = SimKey(port);
    RegisterSite("Lab", key, port, "Bench", "pw");
    RegisterSite("Lab", "10.0.0.9:9000", 9000, "", "x", 0);  // not in the Connection List
    w.Create();
    CSiteTreeCtrl& t = w.dlg.SiteTree();
    const HTREEITEM root = t.GetRootItem();
    ASSERT_TRUE(root);
    EXPECT_EQ(Children(t, root), std::vector<std::string>{"Lab"});
    const HTREEITEM site = w.dlg.FindSiteItem("Lab", "Bench");
    ASSERT_TRUE(site);
    EXPECT_EQ(Children(t, t.GetParentItem(site)), std::vector<std::string>{"Bench"});
    EXPECT_EQ(w.dlg.GetTreeItemLevel(root), 0);
    EXPECT_EQ(w.dlg.GetTreeItemLevel(site), 2);
    EXPECT_EQ(w.dlg.GetSlotOfTreeItem(site), -1);

    w.dlg.SendMessage(WM_NOTIFY, IDC_SITE_TREE, 0);  // no header: ignored
    w.DoubleClick(site);
    ASSERT_TRUE(ztest::PumpUntil([&] { return Children(t, site).size() == 4u; }, 10000));
    EXPECT_EQ(Children(t, site), (std::vector<std::string>{"CH01", "CH02", "CH03", "CH04"}));
    EXPECT_EQ(Image(t, site), kImgSiteOn);
    const int slot = w.dlg.GetSlotOfTreeItem(site);
    ASSERT_GE(slot, 0);
    BOOL isSite = TRUE;
    int s2 = -1, ch = -1;
    w.dlg.ResolveTreeItem(t.GetNextSiblingItem(t.GetChildItem(site)), &isSite, &s2, &ch);
    EXPECT_FALSE(isSite);
    EXPECT_EQ(s2, slot);
    EXPECT_EQ(ch, 1);

    // A late fill of an older connection of the slot touches nothing.
    const DWORD gen = w.dlg.TreeLinks().gen[slot];
    SiteTreeJob late;
    late.fill = false;
    late.slot = slot;
    late.gen = gen - 1;
    w.dlg.TreeLinks().Push(late);
    late.fill = true;
    late.channels = 1;
    late.item = site;
    w.dlg.TreeLinks().Push(late);
    w.dlg.RunSiteTreeWork();
    EXPECT_EQ(Children(t, site).size(), 4u);

    rec.Stop();
    ASSERT_TRUE(ztest::PumpUntil([&] { return Children(t, site).empty(); }, 10000));
    EXPECT_EQ(Image(t, site), kImgSite);
    EXPECT_TRUE(w.dlg.Messages().IsConnLogBlinking());
    ASSERT_EQ(rec.Listen(port), port);
    ASSERT_TRUE(ztest::PumpUntil([&] { return Children(t, site).size() == 4u; }, 30000));

    // Disconnect from the menu: the event is written, the channels go, nothing reconnects.
    t.SelectItem(site);
    w.dlg.OnSiteMenuCommand(22020);
    EXPECT_TRUE(Children(t, site).empty());
    EXPECT_EQ(w.dlg.App().Connections().LiveConnectionCount(), 0);
    ztest::PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(w.dlg.App().Connections().HasAutoConnect(slot));
    EXPECT_EQ(w.dlg.App().Connections().LiveConnectionCount(), 0);
}

// Commands reach the recorder: Recording On, Reboot's notice, Log & Info of an older recorder, whose
// answer is posted for the System Message window; commands without their window say so.
TEST(SiteTree, MenuCommandsReachTheRecorder) {
    SimConfig sc;
    sc.generation = 0;
    sc.channels = 4;
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    Window w;
    const std::string key = SimKey(port);
    RegisterSite("Old", key, port, "", "");
    w.Create();
    const HTREEITEM site = w.dlg.FindSiteItem("Old", key.c_str());
    ASSERT_TRUE(site);
    ASSERT_GE(w.ConnectByMenu(site), 0);
    Poster poster;
    w.dlg.App().SetPoster(&poster);
    // Recording Off asks for the login password first; a wrong one sends nothing.
    bool recording = false;
    w.dlg.App().WithSlotConnection(0, [&](CDvrConnection& c) { recording = c.m_bRecording != 0; });
    std::string typed = "wrong";
    int asked = 0;
    w.dlg.m_askPassword = [&](CString& out) {
        ++asked;
        out = typed.c_str();
        return true;
    };
    if (recording) {
        w.dlg.OnSiteMenuCommand(22024);
        typed = "";  // the site's password
        w.dlg.OnSiteMenuCommand(22024);
        EXPECT_EQ(asked, 2);
        const auto off = rec.Sim().WaitForMessage(cmd::REC_OFF_REQ, 5000);
        ASSERT_TRUE(off);
        EXPECT_EQ(Count(rec, cmd::REC_OFF_REQ), 1u);
    } else {
        w.dlg.OnSiteMenuCommand(22024);
        EXPECT_TRUE(rec.Sim().WaitForMessage(cmd::REC_ON_REQ, 5000));
        EXPECT_EQ(asked, 0);
    }
    w.dlg.OnSiteMenuCommand(22027);
    EXPECT_TRUE(rec.Sim().WaitForMessage(cmd::LOG_LIST_REQ, 5000));
    EXPECT_TRUE(ztest::PumpUntil([&] { return poster.Count(WM_SHOW_SYSTEM_MESSAGE) == 1; }, 10000));
    // Remote Setup of an older recorder asks for its record (its page opens from the answer's post).
    w.dlg.OnSiteMenuCommand(22025);
    EXPECT_TRUE(rec.Sim().WaitForMessage(cmd::DB_INFO_REQ, 5000));
    EXPECT_TRUE(ztest::PumpUntil([&] { return poster.Count(WM_REMOTE_SETUP_PAGE) == 1; }, 10000));
    EXPECT_TRUE(w.boxes.empty());
    w.dlg.App().SetPoster(nullptr);
}

// Talk from the menu of a K7000 recorder logged in as administrator: the request goes, and a second
// click within two seconds sends nothing more.
TEST(SiteTree, TalkEntryAsksTheRecorderOnceInTwoSeconds) {
    SimConfig sc;
    sc.family = MF_K7000;
    sc.channels = 4;
    sc.user = "admin";
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    Window w;
    const std::string key = SimKey(port);
    RegisterSite("Talk", key, port, "", "pw");
    w.Create();
    const HTREEITEM site = w.dlg.FindSiteItem("Talk", key.c_str());
    ASSERT_TRUE(site);
    const int slot = w.ConnectByMenu(site);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return w.OnSlot(slot, [](CDvrConnection& c) { return c.m_nLoginState == 2; }); }, 10000));
    w.dlg.OnSiteMenuCommand(22027);
    EXPECT_TRUE(rec.Sim().WaitForMessage(cmd::A_LISTEN_REQ, 5000));
    w.dlg.OnSiteMenuCommand(22027);
    ztest::Pump(300);
    EXPECT_EQ(Count(rec, cmd::A_LISTEN_REQ), 1u);
}

// Connect on the root goes through every site, one per tick.
TEST(SiteTree, ConnectOnTheRootConnectsEverySite) {
    SimConfig sc;
    CSimRecorder a(sc), b(sc);
    const int pa = a.Listen(), pb = b.Listen();
    Window w;
    RegisterSite("G1", SimKey(pa), pa, "A", "");
    RegisterSite("G2", SimKey(pb), pb, "B", "");
    w.Create();
    w.dlg.SiteTree().SelectItem(w.dlg.SiteTree().GetRootItem());
    w.dlg.OnSiteMenuCommand(22020);
    EXPECT_TRUE(ztest::PumpUntil([&] { return a.LoggedInCount() == 1 && b.LoggedInCount() == 1; }, 10000));
}

// The Connect dialog: ADD and DEL on both trees, a connected site kept, OK's table and IsRegistered.
TEST(ConnectDialog, AddDelOkAndInUse) {
    SimConfig sc;
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    Window w;
    const std::string live = SimKey(port);
    RegisterSite("Alpha", live, port, "Cam", "");
    RegisterSite("Alpha", "10.0.0.2:80", 80, "", "", 0);
    RegisterSite("Beta", "10.0.0.3:80", 80, "Cam", "", 0);  // same name, other group
    RegisterSite("Gamma", "10.0.0.4:80", 80, "Solo", "", 0);
    {
        CRegKey k;
        k.Create(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\Empty").c_str());
    }
    w.Create();
    Poster poster;
    w.dlg.App().SetPoster(&poster);
    const HTREEITEM site = w.dlg.FindSiteItem("Alpha", "Cam");
    ASSERT_GE(w.ConnectByMenu(site), 0);

    CConnectDlg d(&w.dlg);
    w.dlg.MarkConnectedSites(d.m_connTable);
    ASSERT_EQ(d.m_connTable.size(), 1u);
    EXPECT_EQ(d.m_connTable[0].sites[0].inSession, 1);
    ASSERT_TRUE(d.Create(105, &w.dlg));
    CTreeCtrl& all = d.m_treeAll;
    CTreeCtrl& conn = d.m_treeConn;
    const HTREEITEM allRoot = all.GetRootItem();
    EXPECT_EQ(Children(all, allRoot), (std::vector<std::string>{"Alpha", "Beta", "Empty", "Gamma"}));
    const HTREEITEM connAlpha = conn.GetChildItem(conn.GetRootItem());
    EXPECT_EQ(Image(conn, conn.GetChildItem(connAlpha)), kImgSiteOn);

    // Nothing selected, then an empty group: ADD does nothing.
    d.OnAdd();
    all.SelectItem(FindChildByText(all, allRoot, "Empty"));
    d.OnAdd();
    EXPECT_EQ(Children(conn, conn.GetRootItem()), std::vector<std::string>{"Alpha"});
    // Beta's "Cam" goes under Beta, not Alpha's site of that name.
    all.SelectItem(all.GetChildItem(FindChildByText(all, allRoot, "Beta")));
    d.OnAdd();
    d.OnAdd();
    EXPECT_EQ(Children(conn, conn.GetRootItem()), (std::vector<std::string>{"Alpha", "Beta"}));
    // The root adds the rest of every group with sites, once each.
    all.SelectItem(allRoot);
    d.OnAdd();
    EXPECT_EQ(Children(conn, FindChildByText(conn, conn.GetRootItem(), "Alpha")),
              (std::vector<std::string>{"10.0.0.2:80", "Cam"}));
    // DEL of a group's last site takes the group along.
    const HTREEITEM gamma = FindChildByText(conn, conn.GetRootItem(), "Gamma");
    ASSERT_TRUE(gamma);
    conn.SelectItem(conn.GetChildItem(gamma));
    d.OnDel();
    EXPECT_EQ(Children(conn, conn.GetRootItem()), (std::vector<std::string>{"Alpha", "Beta"}));
    // The connected site stays; its group with it.
    const HTREEITEM alpha = FindChildByText(conn, conn.GetRootItem(), "Alpha");
    conn.SelectItem(FindChildByText(conn, alpha, "Cam"));
    d.OnDel();
    conn.SelectItem(alpha);
    d.OnDel();
    EXPECT_EQ(Children(conn, alpha).size(), 2u);
    conn.SelectItem(FindChildByText(conn, alpha, "10.0.0.2:80"));
    d.OnDel();
    // Beta's "Cam" shares its text with the connected site: it is kept as well.
    const HTREEITEM beta = FindChildByText(conn, conn.GetRootItem(), "Beta");
    conn.SelectItem(conn.GetChildItem(beta));
    d.OnDel();
    EXPECT_EQ(Children(conn, beta), std::vector<std::string>{"Cam"});
    // OK: each item is looked up in its own group first, so Beta's "Cam" is Beta's recorder.
    // Kept for the eye: both lists as the user sees them.
    d.GetWidget()->grab().save(QString::fromStdString((ztest::BinaryDir() / "connectdialog.png").string()));
    w.dlg.App().SetHealthCheckOpen(true);
    d.ApplyOk();
    w.dlg.App().SetHealthCheckOpen(false);
    ASSERT_EQ(w.dlg.App().Sites().m_pSiteTable->size(), 2u);
    EXPECT_STREQ((*w.dlg.App().Sites().m_pSiteTable)[1].groupName, "Beta");
    EXPECT_STREQ((*w.dlg.App().Sites().m_pSiteTable)[1].sites[0].address, "10.0.0.3:80");
    EXPECT_EQ(IsRegistered("Alpha", live), 1u);
    EXPECT_EQ(IsRegistered("Alpha", "10.0.0.2:80"), 0u);
    EXPECT_EQ(IsRegistered("Beta", "10.0.0.3:80"), 1u);
    EXPECT_EQ(poster.CountHere(WM_CONN_STATE_CHANGED), 1);
    d.DestroyWindow();
    w.dlg.RebuildSiteTree(*w.dlg.App().Sites().m_pSiteTable);
    EXPECT_EQ(Children(w.dlg.SiteTree(), w.dlg.SiteTree().GetRootItem()),
              (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_FALSE(Children(w.dlg.SiteTree(), site).empty());  // the connected site kept its channels
    w.dlg.App().SetPoster(nullptr);
}

// Single mode: a drop outside any screen does nothing; a channel dropped on the Single screen asks for
// that channel and shows it, the site asks for all of them; a double click on a channel shows its tile
// alone.
TEST(SiteTreeScreens, DropsAndDoubleClicksOnTheSingleScreen) {
    CSimRecorder rec(FourChannels());
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    ShownWindow w;
    RegisterSite("Lab", SimKey(port), port, "Bench", "pw");
    w.Open(false);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 1);
    CSiteTreeCtrl& t = w.dlg.SiteTree();
    const HTREEITEM site = w.dlg.FindSiteItem("Lab", "Bench");
    const int slot = w.Connect(site, 4);
    ASSERT_GE(slot, 0);
    const HTREEITEM ch2 = t.GetNextSiblingItem(t.GetChildItem(site));
    CSingleScreenDlg& single = w.dlg.App().Live().Single();

    w.DragTo(ch2, CentreOf(t));
    EXPECT_FALSE(w.dlg.m_bTreeDragging);
    ztest::Pump(300);
    EXPECT_EQ(Count(rec, cmd::LIVE_REQ), 0u);

    w.DragTo(ch2, CentreOf(single));
    EXPECT_FALSE(w.dlg.m_bTreeDragging);
    ASSERT_TRUE(SawLiveRequest(rec, 0, {0, 0, 0, 0x02}));
    EXPECT_TRUE(ztest::PumpUntil([&] { return single.FindTile(slot, 1) >= 0; }, 15000));
    EXPECT_EQ(single.FindTile(slot, 0), -1);

    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    const std::size_t mark = rec.Sim().Messages().size();
    w.DragTo(site, CentreOf(single));
    ASSERT_TRUE(SawLiveRequest(rec, mark, {0, 0, 0xFF, 0xFF}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return single.FindTile(slot, 2) >= 0; }, 15000));

    w.DoubleClick(t.GetNextSiblingItem(ch2));
    int mode = -1;
    std::uint64_t visible = 0;
    mode = single.Groups().SplitMode(), visible = single.Groups().Visible();
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(visible, 1ull << single.FindTile(slot, 2));
}

// Single mode, two recorders: connecting the second from the tree asks it for no live video, so none
// of its channels shows; dropped on the Single screen, its channels take the tiles after the first's.
TEST(SiteTreeScreens, ASecondRecorderShowsInTheSingleScreenOnceDropped) {
    CSimRecorder a(FourChannels()), b(FourChannels());
    const int pa = a.Listen(), pb = b.Listen();
    ASSERT_GT(pa, 0);
    ASSERT_GT(pb, 0);
    ShownWindow w;
    RegisterSite("Lab", SimKey(pa), pa, "A", "pw");
    RegisterSite("Lab", SimKey(pb), pb, "B", "pw");
    w.Open(false);
    const HTREEITEM siteA = w.dlg.FindSiteItem("Lab", "A"), siteB = w.dlg.FindSiteItem("Lab", "B");
    CSingleScreenDlg& single = w.dlg.App().Live().Single();
    const auto allShown = [&](int slot) {
        for (int c = 0; c < 4; ++c)
            if (single.FindTile(slot, c) < 0) return false;
        return true;
    };
    const int slotA = w.Connect(siteA, 4);
    ASSERT_GE(slotA, 0);
    w.DragTo(siteA, CentreOf(single));
    ASSERT_TRUE(SawLiveRequest(a, 0, {0, 0, 0xFF, 0xFF}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return allShown(slotA); }, 15000));

    const int slotB = w.Connect(siteB, 4);
    ASSERT_GE(slotB, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    EXPECT_EQ(Count(b, cmd::LIVE_REQ), 0u);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(single.FindTile(slotB, c), -1) << c;

    w.DragTo(siteB, CentreOf(single));
    ASSERT_TRUE(SawLiveRequest(b, 0, {0, 0, 0xFF, 0xFF}));
    ASSERT_TRUE(ztest::PumpUntil([&] { return allShown(slotB); }, 15000));
    for (int c = 0; c < 4; ++c) {
        EXPECT_LT(single.FindTile(slotA, c), 4) << c;
        EXPECT_GE(single.FindTile(slotB, c), 4) << c;
    }
}

// Multi mode: a channel does not drag, a drop outside any screen does nothing, a site dropped on a free
// screen goes live there with its split; a busy screen takes no other recorder; Live On from the menu
// takes the next free screen; a channel double click toggles its tile alone on the recorder's own
// screen while another view is current; dropping a live recorder brings its own screen forward.
TEST(SiteTreeScreens, DropsMenuLiveAndDoubleClicksOnTheMultiScreens) {
    CSimRecorder a(FourChannels()), b(FourChannels());
    const int pa = a.Listen(), pb = b.Listen();
    ASSERT_GT(pa, 0);
    ASSERT_GT(pb, 0);
    ShownWindow w;
    RegisterSite("Lab", SimKey(pa), pa, "A", "pw");
    RegisterSite("Lab", SimKey(pb), pb, "B", "pw");
    w.Open(true);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CSiteTreeCtrl& t = w.dlg.SiteTree();
    const HTREEITEM siteA = w.dlg.FindSiteItem("Lab", "A"), siteB = w.dlg.FindSiteItem("Lab", "B");
    const int slotA = w.Connect(siteA, 4), slotB = w.Connect(siteB, 4);
    ASSERT_GE(slotA, 0);
    ASSERT_GE(slotB, 0);
    const int view = w.dlg.Screens().m_nCurrentView;
    ASSERT_EQ(w.dlg.Screens().m_nViewLayout[view], 5);
    CMultiScreenDlg& second = *w.dlg.App().Live().Multi(view * 4 + 2);

    w.dlg.OnTreeBeginDrag(t.GetChildItem(siteA));
    EXPECT_FALSE(w.dlg.m_bTreeDragging);
    w.DragTo(siteA, CentreOf(t));
    ztest::Pump(300);
    EXPECT_EQ(Count(a, cmd::LIVE_REQ), 0u);

    w.DragTo(siteA, CentreOf(second));
    ASSERT_TRUE(SawLiveRequest(a, 0, {0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(second.Source(), 1);
    EXPECT_EQ(w.OnSlot(slotA, [](CDvrConnection& c) { return c.m_nScreenIdx.load(); }), view * 4 + 2);
    EXPECT_EQ(w.dlg.Screens().m_nViewScreen[view], 2);
    // Four channels: the "4" split, each tile with its pictures.
    EXPECT_TRUE(ztest::PumpUntil(
        [&] {
            for (int p = 0; p < 4; ++p)
                if (second.TileDrawingOf(p) != TileDrawing::Picture) return false;
            return true;
        },
        15000));
    int mode = -1;
    second.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 1);

    w.DragTo(siteB, CentreOf(second));
    ztest::Pump(300);
    EXPECT_EQ(Count(b, cmd::LIVE_REQ), 0u);

    // Live On from B's menu: the first free screen from the current panel's on is the third.
    t.SelectItem(siteB);
    w.dlg.OnSiteMenuCommand(22021);
    ASSERT_TRUE(SawLiveRequest(b, 0, {0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(w.OnSlot(slotB, [](CDvrConnection& c) { return c.m_nScreenIdx.load(); }), view * 4 + 3);
    EXPECT_EQ(w.dlg.App().Live().Multi(view * 4 + 3)->Source(), 1);

    // Another view current: the double click acts on A's own screen, there and back.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    const int other = (view + 1) % 4;
    w.dlg.SelectView(other);
    w.dlg.SyncLiveScreens();
    std::size_t mark = a.Sim().Messages().size();
    w.DoubleClick(t.GetNextSiblingItem(t.GetChildItem(siteA)));
    WORD visible = 0;
    second.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(visible, 1u << second.FindChannelTile(1));
    EXPECT_TRUE(SawLiveRequest(a, mark, {0, 0, 0, 0x02}));
    mark = a.Sim().Messages().size();
    w.DoubleClick(t.GetNextSiblingItem(t.GetChildItem(siteA)));
    second.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(SawLiveRequest(a, mark, {0, 0, 0, 0x0F}));

    // A dropped again, on a free screen of the other view: its own screen comes forward.
    w.DragTo(siteA, CentreOf(*w.dlg.App().Live().Multi(other * 4 + 1)));
    EXPECT_EQ(w.dlg.Screens().m_nCurrentView, view);
    EXPECT_EQ(w.dlg.Screens().m_nViewScreen[view], 2);
    EXPECT_EQ(w.dlg.App().Live().Multi(other * 4 + 1)->Source(), 0);

    // Freeze from the menu, and back.
    t.SelectItem(siteA);
    w.dlg.OnSiteMenuCommand(22028);
    EXPECT_EQ(w.OnSlot(slotA, [](CDvrConnection& c) { return c.m_bLiveFrozen.load(); }), 1);
    w.dlg.OnSiteMenuCommand(22028);
    EXPECT_EQ(w.OnSlot(slotA, [](CDvrConnection& c) { return c.m_bLiveFrozen.load(); }), 0);
    // Save Screen Position asks a name and writes; Load opens the list.
    {
        // The connections' log writers read the save root under the program log's lock.
        CCsGuard g(w.dlg.App().Logs().m_csProgramLog);
        w.dlg.App().Prefs().m_strSaveRoot = w.dir.path().c_str();
    }
    w.dlg.Multi()->m_askName = [](CString* name) {
        *name = "Hall";
        return true;
    };
    int lists = 0;
    w.dlg.Multi()->m_runList = [&](CScreenPosListDlg&) { return ++lists, false; };
    w.dlg.OnSiteMenuCommand(22030);
    EXPECT_TRUE(std::filesystem::exists(w.dlg.Multi()->LogFolder() / "ScreenePosInfo_data.log"));
    w.dlg.OnSiteMenuCommand(22031);
    EXPECT_EQ(lists, 1);
    // Live Off: the recorder is told and the screen is free again.
    mark = a.Sim().Messages().size();
    w.dlg.OnSiteMenuCommand(22021);
    EXPECT_TRUE(a.Sim().WaitForMessage(cmd::LIVE_STOP, 8000, mark).has_value());
    EXPECT_EQ(second.Source(), 0);
    EXPECT_EQ(w.OnSlot(slotA, [](CDvrConnection& c) { return c.m_bLiveOn.load(); }), 0);
    EXPECT_TRUE(w.boxes.empty());
}

namespace {
CPanelPage* MakeCalendarPage(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CPanelPage(&panel, PanelPage::SearchCalendar);
}
CRemotePanelDlg* OpenPanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}
}  // namespace

// Remote Search opens the remote panel on the recorder: the Search menu, its Calendar's month request in
// the recorder's log and the answer's page, then Close. The recorder going away while the panel is
// open ends the panel first; the connection goes after it.
TEST(SiteTree, RemoteSearchOpensThePanel) {
    SimConfig sc = FourChannels();
    sc.family = MF_P6000;
    CSimRecorder rec(sc);
    SimStoreConfig store;
    store.family = MF_P6000;
    store.channels = 4;
    store.now = 1362441600;
    rec.SetStore(store);
    rec.Search().SetNow(store.now);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    Window w;
    const std::string key = SimKey(port);
    RegisterSite("Lab", key, port, "", "pw");
    w.Create();
    const HTREEITEM site = w.dlg.FindSiteItem("Lab", key.c_str());
    ASSERT_TRUE(site);
    const int slot = w.ConnectByMenu(site);
    ASSERT_GE(slot, 0);
    RegisterPanelPage(PanelPage::SearchCalendar, &MakeCalendarPage);
    bool seen = false, timePage = false, asked = false, answered = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return OpenPanel(w.dlg, slot) != nullptr; }));
        CRemotePanelDlg* p = OpenPanel(w.dlg, slot);
        seen = p->MenuPage(PanelMenu::Search) != nullptr;
        timePage = p->Page(PanelPage::SearchTime) != nullptr;
        ztest::Pump(30);
        ztest::RenderWindow(p).save(
            QString::fromStdString((ztest::BinaryDir() / "remotepanel_dvrsim.png").string()), "PNG");
        p->MenuPage(PanelMenu::Search)->Click(2);
        asked = rec.Sim().WaitForMessage(cmd::PLAY_INFO_MONTH_REQ, 5000).has_value();
        answered =
            ztest::PumpUntil([&] { return p->Page(PanelPage::SearchCalendar) && !p->Waiting(); }, 10000);
        p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANEL_CLOSE, BN_CLICKED), 0);
    });
    w.dlg.SiteTree().SelectItem(site);
    w.dlg.OnSiteMenuCommand(22022);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(timePage) << "the Search menu opens on its Date/Time page";
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(w.boxes.empty()) << (w.boxes.empty() ? "" : w.boxes[0].c_str());
    EXPECT_EQ(OpenPanel(w.dlg, slot), nullptr);
    int months = 0;
    w.dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        CCsGuard g(c.m_csPanel);
        months = c.m_pRemotePanel ? -1 : c.m_LastMonthAnswer.count;
    });
    EXPECT_EQ(months, 1);

    // The recorder stops while the panel is open: the connection's close ends the panel, and the
    // connection goes once the panel's run has returned. A panel left open is closed after 20 s.
    bool stopped = false, forced = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ztest::PumpUntil([&] { return OpenPanel(w.dlg, slot) != nullptr; }));
        rec.Stop();
        stopped = true;
    });
    QTimer guard;  // goes with the test, so it cannot fire after it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (CRemotePanelDlg* p = OpenPanel(w.dlg, slot)) {
            forced = true;
            p->Close();
        }
    });
    guard.start(20000);
    w.dlg.OnSiteMenuCommand(22022);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(forced) << "the close of the connection did not end the panel";
    EXPECT_EQ(OpenPanel(w.dlg, slot), nullptr);
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg.App().SlotConnection(slot) == nullptr; }, 10000));
    RegisterPanelPage(PanelPage::SearchCalendar, nullptr);
}
