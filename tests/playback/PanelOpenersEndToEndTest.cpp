// The remote panel's openers on the real main window and a simulated recorder, by clicks: what each
// menu button that asks the recorder puts on the wire, header and payload as the recorder read them,
// against bytes written by hand from the request tables; the openers that ask nothing send nothing.
// Every case ends with Cancel, whose CAPA_CAL_CANCEL comes behind whatever the case sent.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/ConnectedWindow.h"
#include "app/WindowRoutes.h"
#include "playback/MenuPageDlg.h"
#include "playback/RemotePanelDlg.h"
#include "records/ModelFamily.h"

namespace {

using OpenersBytes = std::vector<BYTE>;

// One message as it crosses the wire: the code word in word 0's low half, the payload size in word 1,
// every other header byte 0, then the payload.
OpenersBytes OpenersWire(BYTE codeHigh, BYTE codeLow, const OpenersBytes& payload = {}) {
    OpenersBytes b = {0x00, 0x00, codeHigh, codeLow, 0x00, 0x00, 0x00, static_cast<BYTE>(payload.size()),
                      0x00, 0x00, 0x00,     0x00,    0x00, 0x00, 0x00, 0x00};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The commands of the panel's request table; keep-alives and the rest of the traffic are not looked at.
const std::set<int> kOpenersPanelCommands = {51,  64,  99,  260, 263, 288, 291, 294,
                                             299, 309, 320, 326, 329, 332, 335};

struct OpenersStep {
    PanelMenu menu;
    int button;  // -1: the panel's menu button itself
};

struct OpenersCase {
    const char* name;
    int family;
    int major, minor, func1;
    std::vector<OpenersStep> steps;
    std::vector<OpenersBytes> sent;  // before the Cancel
};

CRemotePanelDlg* OpenersPanel(CCmsDlg& dlg, int slot) {
    const HWND h = dlg.App().Routes().Find(PostTarget::RemotePanel, slot);
    return h ? dynamic_cast<CRemotePanelDlg*>(CWnd::FromHandle(h)) : nullptr;
}

void OpenersClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// The main window registers every page of the panel; the other tests of this program expect none.
struct OpenersPagesGone {
    ~OpenersPagesGone() {
        for (int i = 0; i < kPanelPages; ++i) RegisterPanelPage(static_cast<PanelPage>(i), nullptr);
    }
};

std::string OpenersHex(const OpenersBytes& b) {
    std::string s;
    char x[4];
    for (BYTE v : b) {
        std::snprintf(x, sizeof x, "%02x ", v);
        s += x;
    }
    return s;
}

}  // namespace

TEST(PanelOpenersEndToEnd, EachOpenersBytesAtTheRecorder) {
    const OpenersPagesGone pagesGone;
    using M = PanelMenu;
    const OpenersBytes month = OpenersWire(0x82, 0x00), transMonth = OpenersWire(0x90, 0x00),
                       events = OpenersWire(0xA4, 0x80), log = OpenersWire(0xA0, 0x00),
                       logDetail = OpenersWire(0x9A, 0x80), status = OpenersWire(0xA3, 0x00),
                       // The paged event list opens on page 0 of Motion (kind value 2).
        motionPage0 = OpenersWire(0xA6, 0x00, {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00});
    const OpenersCase cases[] = {
        {"opening and Cancel alone", MF_K7000, 1, 2, 0, {}, {}},
        {"search Calendar", MF_K7000, 1, 2, 0, {{M::Search, 2}}, {month}},
        {"backup Calendar", MF_K7000, 1, 2, 0, {{M::Backup, -1}, {M::Backup, 2}}, {transMonth}},
        {"Log menu opens All", MF_K7000, 1, 2, 0, {{M::Log, -1}}, {log}},
        {"Status Info", MF_K7000, 1, 2, 0, {{M::Info, -1}, {M::Info, 1}}, {status}},
        {"asking nothing: Date/Time, Select Channel, Event (interval search), System Info, backup Date/Time",
         MF_K7000,
         1,
         2,
         0,
         {{M::Search, 0}, {M::Search, 3}, {M::Search, 1}, {M::Info, -1}, {M::Backup, -1}, {M::Backup, 0}},
         {}},
        {"type 3 up to 1.4: search Event", MF_P6000, 1, 4, 0, {{M::Search, 1}}, {events}},
        {"type 3 up to 1.4: backup Event", MF_P6000, 1, 2, 0, {{M::Backup, -1}, {M::Backup, 1}}, {events}},
        {"type 3 from 1.5: search Event opens the event time page", MF_P6000, 1, 5, 0, {{M::Search, 1}}, {}},
        {"type 2: search Event, the paged list", MF_P7000, 1, 2, 0, {{M::Search, 1}}, {motionPage0}},
        {"type 5: backup Event, the paged list",
         MF_S7000,
         1,
         2,
         0,
         {{M::Backup, -1}, {M::Backup, 1}},
         {motionPage0}},
        {"type 6, extended log: the Log menu", MF_N2150, 1, 2, 0x10, {{M::Log, -1}}, {logDetail}},
        {"type 6 without it: the Log menu", MF_N2150, 1, 2, 0, {{M::Log, -1}}, {log}},
    };
    const OpenersBytes cancel = OpenersWire(0x95, 0x80);
    for (const OpenersCase& k : cases) {
        SCOPED_TRACE(k.name);
        apptest::ConnectedWindow w(k.family, 4);
        SimLoginConfig login;
        login.productMajor = k.major;
        login.productMinor = k.minor;
        login.func1 = k.func1;
        w.rec.SetLogin(login);
        ASSERT_TRUE(w.Connect());
        // The login's flags follow its logged-in mark.
        ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->m_nLoginState == 2; }, 10000));
        const int slot = w.c->m_nSlot;
        const DWORD gen = w.c->m_nConnGen;
        const std::size_t from = w.rec.Sim().Messages().size();
        const std::size_t asked = k.sent.size();
        bool stepped = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(ztest::PumpUntil([&] { return OpenersPanel(w.dlg, slot) != nullptr; }));
            CRemotePanelDlg* p = OpenersPanel(w.dlg, slot);
            // However this ends, Cancel ends the panel.
            struct Canceller {
                CRemotePanelDlg* p;
                ~Canceller() { OpenersClick(p->m_btnCancel); }
            } canceller{p};
            for (const OpenersStep& s : k.steps) {
                if (s.button < 0) {
                    OpenersClick(p->m_btnMenu[static_cast<int>(s.menu)]);
                    ASSERT_TRUE(ztest::PumpUntil([&] { return p->MenuPage(s.menu) != nullptr; }))
                        << int(s.menu);
                } else {
                    CMenuPageDlg* menu = p->MenuPage(s.menu);
                    ASSERT_NE(menu, nullptr) << int(s.menu);
                    OpenersClick(menu->m_btn[s.button]);
                }
            }
            // The case's requests reached the recorder before Cancel goes behind them.
            ASSERT_TRUE(ztest::PumpUntil(
                [&] {
                    std::size_t n = 0;
                    const std::vector<SimMessage> all = w.rec.Sim().Messages();
                    for (std::size_t i = from; i < all.size(); ++i)
                        n += kOpenersPanelCommands.count(all[i].Command());
                    return n >= asked;
                },
                15000));
            stepped = true;
        });
        w.dlg.App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
        EXPECT_TRUE(stepped);
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                const std::vector<SimMessage> all = w.rec.Sim().Messages();
                return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(),
                                   [](const SimMessage& m) { return m.Command() == 299; });
            },
            15000));
        std::vector<OpenersBytes> got;
        const std::vector<SimMessage> all = w.rec.Sim().Messages();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (!kOpenersPanelCommands.count(all[i].Command())) continue;
            OpenersBytes b(all[i].wire.begin(), all[i].wire.end());
            b.insert(b.end(), all[i].payload.begin(), all[i].payload.end());
            got.push_back(std::move(b));
            if (all[i].Command() == 299) break;
        }
        std::vector<OpenersBytes> want = k.sent;
        want.push_back(cancel);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(OpenersHex(got[i]), OpenersHex(want[i])) << i;
    }
}
