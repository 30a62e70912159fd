// Remote Setup of an older recorder from the site menu against an in-process recorder of each record
// form and several versions: the Display page opens on the received record, a title and a covert box are
// edited by keys and clicks, SAVE & EXIT sends, and the recorder keeps an image that differs in exactly
// those bytes. CLOSE and a connection that drops under the open page send nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "protocol/DvrConnection.h"
#include "records/OldDvrDB.h"
#include "setup/old/RemoteSetupDisplay.h"
#include "setup/old/RemoteSetupDST.h"
#include "setup/old/RemoteSetupEvent.h"
#include "setup/old/RemoteSetupRecord.h"
#include "setup/old/RemoteSetupSystem.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/SiteTree.h"

namespace {

void OldSetupRegisterSite(const std::string& key, int port) {
    SiteValues v;
    v.port.Format("%d", port);
    v.id = "admin";
    v.password = "pw";
    ASSERT_TRUE(WriteSiteValues("Old", key.c_str(), v));
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\Old\\" + key).c_str()), ERROR_SUCCESS);
    k.SetDWORDValue("IsRegistered", 1);
}

struct OldRecorder {
    CSimRecorder rec;
    int port = 0;
    OldRecorder(int subType, std::size_t length) : rec(Config(subType)) {
        SimSetupConfig s;
        s.oldSubType = subType;
        s.oldImageLength = length;
        rec.Setup().SetConfig(s);
        port = rec.Listen();
    }
    static SimConfig Config(int subType) {
        SimConfig sc;
        sc.generation = 0;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = subType == 1 ? 16 : subType == 3 ? 8 : 4;
        return sc;
    }
};

int OldSetupConnect(ztest::SetupMainWindow& w, int port) {
    const std::string key = "127.0.0.1:" + std::to_string(port);
    OldSetupRegisterSite(key, port);
    w.Create();
    const HTREEITEM site = w.dlg.FindSiteItem("Old", key.c_str());
    if (!site) return -1;
    w.dlg.SiteTree().SelectItem(site);
    w.dlg.OnSiteMenuCommand(22020);
    int slot = -1;
    ztest::PumpUntil(
        [&] {
            slot = w.dlg.GetSlotOfTreeItem(site);
            bool in = false;
            if (slot >= 0)
                w.dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) { in = c.m_nLoginState == 2; });
            return in;
        },
        15000);
    w.dlg.SiteTree().SelectItem(site);
    return slot;
}

// Image offsets of record bytes at the received length, through the version's runs.
std::set<int> OldSetupImageOffsets(DbLayout form, std::size_t length, const std::set<int>& record) {
    std::set<int> out;
    for (const OldDbRun& r : OldDbRuns(form, length))
        for (int off : record)
            if (off >= r.record && off < r.record + r.length) out.insert(r.image + off - r.record);
    return out;
}

// The record bytes a title edit (camera 1's last character) and camera 1's covert box change.
std::set<int> OldSetupEditedBytes(DbLayout form) {
    if (form == DbLayout::Long2200) return {324 + 7, 872 + 3};
    return {140 + 7, 279};
}

// Watches the run: closes a notice box the recorder's verdict brings, and a page that did not end.
struct OldSetupWatch {
    QTimer closer, guard, start;
    ztest::SetupMainWindow& w;
    explicit OldSetupWatch(ztest::SetupMainWindow& win) : w(win) {
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget(); m && !w.windows.RunningOldPage()) m->close();
        });
        closer.start(50);
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (COldSetupPage* p = w.windows.RunningOldPage()) p->PostMessage(WM_SETUP_CLOSE, 0, 0);
        });
        guard.start(ztest::TimeLimit(20000));
        start.setSingleShot(true);
    }
};

TEST(OldSetupEndToEnd, DisplayPageEditsAreSentAndKeptForEachFormAndVersion) {
    const struct {
        int subType;
        std::size_t length;
    } cases[] = {{1, 2200}, {1, 1816}, {1, 1744}, {3, 1968}, {0, 1280}, {0, 1048}, {2, 1088}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subType);
        SCOPED_TRACE(c.length);
        OldRecorder r(c.subType, c.length);
        ASSERT_GT(r.port, 0);
        const std::vector<std::uint8_t> before = r.rec.Setup().OldImage();
        ASSERT_EQ(before.size(), c.length);
        ztest::SetupMainWindow w;
        ASSERT_GE(OldSetupConnect(w, r.port), 0);
        OldSetupWatch watch(w);
        int opened = 0;
        w.windows.m_onOldSetupPage = [&](COldSetupPage& page) {
            ++opened;
            QObject::connect(&watch.start, &QTimer::timeout, [&page] {
                auto& p = static_cast<CRemoteSetupDisplay&>(page);
                CString t;
                p.m_edTitle[0].GetWindowText(t);
                EXPECT_EQ(t, "CAMERA01");
                p.m_edTitle[0].SetFocus();
                ztest::KeyClick(&p.m_edTitle[0], Qt::Key_End);
                ztest::KeyClick(&p.m_edTitle[0], Qt::Key_Backspace);
                ztest::TypeText(&p.m_edTitle[0], "z");
                ztest::MouseClick(&p.m_chkCovert[0], CPoint(7, 7));
                ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
            });
            watch.start.start(0);
        };
        w.dlg.OnSiteMenuCommand(22025);  // the older recorders' Remote Setup
        ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "opened " << opened << ", refused " << r.rec.Setup().UpdatesRefused();
        EXPECT_EQ(opened, 1);
        const DbLayout form = OldDbLayoutForSubType(c.subType);
        EXPECT_EQ(ztest::ChangedBytes(before, r.rec.Setup().OldImage()),
                  OldSetupImageOffsets(form, c.length, OldSetupEditedBytes(form)));
        EXPECT_FALSE(w.windows.RunningOldPage());
    }
}

// EVENT SET hands the Display page's edit to the connection, which opens the Event page on the records it
// now holds; a typed sender domain there and SAVE & EXIT send both edits.
TEST(OldSetupEndToEnd, EventSetCarriesTheEditsToTheEventPageWhichSends) {
    for (int subType : {1, 0}) {
        SCOPED_TRACE(subType);
        OldRecorder r(subType, 0);
        const std::vector<std::uint8_t> before = r.rec.Setup().OldImage();
        ztest::SetupMainWindow w;
        ASSERT_GE(OldSetupConnect(w, r.port), 0);
        OldSetupWatch watch(w);
        std::vector<int> pages;
        w.windows.m_onOldSetupPage = [&](COldSetupPage& page) {
            pages.push_back(dynamic_cast<CRemoteSetupEvent*>(&page) ? 4 : 1);
            QObject::disconnect(&watch.start, nullptr, nullptr, nullptr);
            QObject::connect(&watch.start, &QTimer::timeout, [&page] {
                if (auto* e = dynamic_cast<CRemoteSetupEvent*>(&page)) {
                    e->m_edText[4].SetFocus();
                    ztest::KeyClick(&e->m_edText[4], Qt::Key_End);
                    ztest::TypeText(&e->m_edText[4], "m");
                    ztest::MouseClick(&e->m_btnSave, CPoint(10, 10));
                    return;
                }
                auto& p = static_cast<CRemoteSetupDisplay&>(page);
                ztest::MouseClick(&p.m_chkCovert[0], CPoint(7, 7));
                ztest::MouseClick(&p.m_btnPage[3], CPoint(10, 10));
            });
            watch.start.start(0);
        };
        w.dlg.OnSiteMenuCommand(22025);  // the older recorders' Remote Setup
        ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "pages " << pages.size() << ", refused " << r.rec.Setup().UpdatesRefused();
        EXPECT_EQ(pages, (std::vector<int>{1, 4}));
        const DbLayout form = OldDbLayoutForSubType(subType);
        // "EXAMPLE.COM" + "M": the domain's twelfth byte; the covert mask's low byte (network order).
        const std::set<int> edited =
            form == DbLayout::Long2200 ? std::set<int>{1740 + 11, 875} : std::set<int>{1036 + 11, 279};
        EXPECT_EQ(ztest::ChangedBytes(before, r.rec.Setup().OldImage()),
                  OldSetupImageOffsets(form, before.size(), edited));
    }
}

// CLOSE, and the recorder dropping the connection while the page is open: the page ends, nothing is
// sent, the recorder's record is unchanged.
TEST(OldSetupEndToEnd, CloseAndADroppedConnectionSendNothing) {
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        OldRecorder r(1, 2200);
        const std::vector<std::uint8_t> before = r.rec.Setup().OldImage();
        ztest::SetupMainWindow w;
        const int slot = OldSetupConnect(w, r.port);
        ASSERT_GE(slot, 0);
        OldSetupWatch watch(w);
        bool ran = false;
        w.windows.m_onOldSetupPage = [&](COldSetupPage& page) {
            QObject::connect(&watch.start, &QTimer::timeout, [&page, &r, &ran, how] {
                auto& p = static_cast<CRemoteSetupDisplay&>(page);
                ran = true;
                ztest::MouseClick(&p.m_chkCovert[0], CPoint(7, 7));
                if (how == 0)
                    ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
                else
                    r.rec.Stop();
            });
            watch.start.start(0);
        };
        w.dlg.OnSiteMenuCommand(22025);  // the older recorders' Remote Setup
        ASSERT_TRUE(ztest::PumpUntil([&] { return ran && !w.windows.RunningOldPage(); }, 20000));
        ztest::Pump(200);
        EXPECT_EQ(r.rec.Setup().UpdatesAccepted(), 0u);
        EXPECT_EQ(r.rec.Setup().OldImage(), before);
        if (how == 0) {
            bool open = true;
            w.dlg.App().WithSlotConnection(slot,
                                           [&](CDvrConnection& c) { open = c.m_bRemoteSetupOpen != 0; });
            EXPECT_FALSE(open) << "the operation ends with the page";
        }
    }
}

// RECORDING SET and SYSTEM SET from the Display page: Repeat Recording off on the Record page, sensor 1's
// type on the System page, then SAVE & EXIT there; the recorder keeps exactly those two bytes changed.
// CLOSE on either page instead sends nothing.
TEST(OldSetupEndToEnd, RecordAndSystemPagesEditAndSend) {
    const struct {
        int subType;
        std::size_t length;
    } cases[] = {{1, 2200}, {1, 1752}, {3, 1968}, {0, 1280}, {0, 1052}};
    for (const auto& c : cases)
        for (int closeOn : {0, 2, 3}) {
            SCOPED_TRACE(c.subType);
            SCOPED_TRACE(c.length);
            SCOPED_TRACE(closeOn);
            OldRecorder r(c.subType, c.length);
            const std::vector<std::uint8_t> before = r.rec.Setup().OldImage();
            ztest::SetupMainWindow w;
            const int slot = OldSetupConnect(w, r.port);
            ASSERT_GE(slot, 0);
            OldSetupWatch watch(w);
            std::vector<int> pages;
            w.windows.m_onOldSetupPage = [&](COldSetupPage& page) {
                QObject::disconnect(&watch.start, nullptr, nullptr, nullptr);
                QObject::connect(&watch.start, &QTimer::timeout, [&page, &pages, closeOn] {
                    if (auto* rec = dynamic_cast<CRemoteSetupRecord*>(&page)) {
                        pages.push_back(2);
                        rec->m_cbRepeat.SetFocus();
                        ztest::KeyClick(&rec->m_cbRepeat, Qt::Key_Down);
                        ztest::MouseClick(closeOn == 2 ? &rec->m_btnClose : &rec->m_btnPage[2],
                                          CPoint(10, 10));
                        return;
                    }
                    if (auto* sys = dynamic_cast<CRemoteSetupSystem*>(&page)) {
                        pages.push_back(3);
                        sys->m_cbSensor[0].SetFocus();
                        ztest::KeyClick(&sys->m_cbSensor[0], Qt::Key_Down);
                        ztest::MouseClick(closeOn == 3 ? &sys->m_btnClose : &sys->m_btnSave, CPoint(10, 10));
                        return;
                    }
                    pages.push_back(1);
                    ztest::MouseClick(&static_cast<CRemoteSetupDisplay&>(page).m_btnPage[1], CPoint(10, 10));
                });
                watch.start.start(0);
            };
            w.dlg.OnSiteMenuCommand(22025);  // the older recorders' Remote Setup
            if (closeOn == 0) {
                ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
                    << "pages " << pages.size() << ", refused " << r.rec.Setup().UpdatesRefused();
                EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
                const DbLayout form = OldDbLayoutForSubType(c.subType);
                const std::set<int> edited =
                    form == DbLayout::Long2200 ? std::set<int>{20, 904} : std::set<int>{20, 296};
                EXPECT_EQ(ztest::ChangedBytes(before, r.rec.Setup().OldImage()),
                          OldSetupImageOffsets(form, c.length, edited));
            } else {
                ASSERT_TRUE(ztest::PumpUntil(
                    [&] { return static_cast<int>(pages.size()) == closeOn && !w.windows.RunningOldPage(); },
                    20000));
                ztest::Pump(200);
                EXPECT_EQ(r.rec.Setup().UpdatesAccepted(), 0u);
                EXPECT_EQ(r.rec.Setup().OldImage(), before);
            }
        }
}

// DST on and DST SET on the System page: the rule's PREV makes the page ask the recorder's time; the
// recorder answers ten minutes before the rule's end, inside the repeated hour, so the question opens,
// and its Yes sets bit 3 of the flag byte; SAVE & EXIT sends both bits.
TEST(OldSetupEndToEnd, SystemPageAsksTheRecordersTimeAfterTheRule) {
    OldRecorder r(1, 2200);
    std::tm end{};
    end.tm_year = 2026 - 1900;
    end.tm_mon = 9;  // the factory rule ends on OCT 01 at 03:00 (year 26)
    end.tm_mday = 1;
    end.tm_hour = 3;
    SimDeviceConfig dev;
    dev.dvrTime = static_cast<std::uint32_t>(timegm(&end) - 600);
    r.rec.SetDevice(dev);
    const std::vector<std::uint8_t> before = r.rec.Setup().OldImage();
    ztest::SetupMainWindow w;
    ASSERT_GE(OldSetupConnect(w, r.port), 0);
    OldSetupWatch watch(w);
    QTimer subTimer, saveTimer;
    subTimer.setSingleShot(true);
    saveTimer.setSingleShot(true);
    std::vector<std::string> dialogs;
    w.windows.m_onOldSetupPage = [&](COldSetupPage& page) {
        QObject::disconnect(&watch.start, nullptr, nullptr, nullptr);
        QObject::connect(&watch.start, &QTimer::timeout, [&page, &dialogs, &subTimer, &saveTimer] {
            auto* sys = dynamic_cast<CRemoteSetupSystem*>(&page);
            if (!sys) {
                ztest::MouseClick(&static_cast<CRemoteSetupDisplay&>(page).m_btnPage[2], CPoint(10, 10));
                return;
            }
            sys->m_onSubDialog = [&dialogs, &subTimer, &saveTimer, sys](COldSetupDialog& d) {
                QObject::disconnect(&subTimer, nullptr, nullptr, nullptr);
                QObject::connect(&subTimer, &QTimer::timeout, [&d, &dialogs, &saveTimer, sys] {
                    if (auto* dst = dynamic_cast<CRemoteSetupDST*>(&d)) {
                        dialogs.push_back("rule");
                        ztest::MouseClick(&dst->m_btnPrev, CPoint(10, 10));
                        return;
                    }
                    auto& q = dynamic_cast<CRemoteSetupDSTTime&>(d);
                    dialogs.push_back("question");
                    q.m_cbAnswer.SetFocus();
                    ztest::KeyClick(&q.m_cbAnswer, Qt::Key_Up);
                    ztest::MouseClick(&q.m_btnOk, CPoint(10, 10));
                    QObject::connect(&saveTimer, &QTimer::timeout,
                                     [sys] { ztest::MouseClick(&sys->m_btnSave, CPoint(10, 10)); });
                    saveTimer.start(0);
                });
                subTimer.start(0);
            };
            sys->m_cbDst.SetFocus();
            ztest::KeyClick(&sys->m_cbDst, Qt::Key_Down);
            ztest::MouseClick(&sys->m_btnDstSet, CPoint(10, 10));
        });
        watch.start.start(0);
    };
    w.dlg.OnSiteMenuCommand(22025);  // the older recorders' Remote Setup
    ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
        << "dialogs " << dialogs.size();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"rule", "question"}));
    const std::vector<std::uint8_t> after = r.rec.Setup().OldImage();
    EXPECT_EQ(ztest::ChangedBytes(before, after), std::set<int>{1816});
    EXPECT_EQ(after[1816], 0x09);
}

}  // namespace
