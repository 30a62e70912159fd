// The Account page from the site menu against an in-process recorder of each newer family whose user
// table and rights records name the login: as Admin, a user's activation and a right change and another
// user gets a new ID and password by real clicks and keys; OK sends the record and the recorder keeps
// exactly those bytes. An ordinary user's page changes nothing. The typed password is in no file the
// program wrote.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/display_system/SetupAccountPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/SiteSupport.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/CommonDlgs.h"

namespace {

// The accepted update's notice box ("Remote setup updating success!") can open before a pump sees the
// recorder's count, and its modal loop would hold that pump: the watch closes such boxes and keeps what
// they said. HOME stays the test's, whose files the password check reads.
struct AccountE2eMain : ztest::SetupMainWindow {
    AccountE2eMain() : SetupMainWindow(false) {}
    std::string notices;
    QTimer watch;
    // The watch starts before the base class makes the window, so a notice that opens during
    // creation is caught too. A modal box runs its own event loop, which still delivers timer
    // ticks, and that is how the box gets closed from inside its own loop.
    void Create() {
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            // Other kinds of modal window fail the cast and stay open, so the watch can't end a
            // setup window in the middle of an edit.
            auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!box) return;
            // The text is read before the close message, because the box need not outlive that
            // message.
            notices += std::string("[") + box->m_szLine[0] + "]";
            box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
        });
        watch.start();
        SetupMainWindow::Create();
    }
};

// Logged in, and the rights record has named the account: the slot, or -1.
int AccountE2eConnect(AccountE2eMain& w, int port) {
    if (!ztest::RegisterLocalSite("Setup", port)) return -1;
    w.Create();
    const int slot = ztest::ConnectLocalSite(w.dlg, "Setup", port);
    if (slot < 0) return -1;
    bool named = false;
    // The result of the pump is not used: `named` carries the answer, so a login that is not named
    // within the 15 seconds ends as -1, just like a failed connection.
    ztest::PumpUntil(
        [&] {
            w.dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) { named = c.m_nAccountSource != 0; });
            return named;
        },
        15000);
    return named ? slot : -1;
}

// Goes the way a user does: the system button first, then the second entry of the menu it opens.
// The result is null when the menu or its entry is not there, and also when the page then shown is
// of another type.
CSetupAccountPage* AccountE2eOpen(CRemoteSetupDlg& d) {
    ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategorySystem);
    if (!m || !m->Button(IDC_SETUP_MENU_FIRST + 1)) return nullptr;
    ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + 1), CPoint(60, 17));
    return dynamic_cast<CSetupAccountPage*>(d.CurrentPage());
}

// `label` is a control ID, turned into a place in `m_label` by taking off IDC_ACCOUNT_LABEL, while
// `index` is a row of the list that opens and has to exist there. False means the click opened no
// list, which is the result the ordinary user's test expects.
bool AccountE2ePick(CRemoteSetupDlg& d, CSetupAccountPage* p, UINT label, int index) {
    ztest::MouseClick(&p->m_label[label - IDC_ACCOUNT_LABEL], CPoint(20, 7));
    if (!d.m_pListPopup) return false;
    ztest::MouseClick(&d.m_pListPopup->m_label[index], CPoint(5, 5));
    return true;
}

// Whether any file below `dir` holds `text`.
bool AccountE2eFound(const std::filesystem::path& dir, const std::string& text) {
    // With the error code given, a directory that can't be opened yields an empty walk instead of
    // an exception, and the answer is then false.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        // The whole file is held in one string, so a match can't be lost across the border between
        // two reads.
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(AccountPagesEndToEnd, AdminEditsReachTheRecorderExactly) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
        int users;
        int func1;
    } cases[] = {{"family 1 at 3.6", MF_K7000, 3, 6, 27, 0},   {"family 2 at 4.8", MF_P7000, 4, 8, 6, 1},
                 {"family 3 at 4.8", MF_P6000, 4, 8, 6, 3},    {"family 4 at 3.12", MF_M7000, 3, 12, 27, 0},
                 {"family 8 at 3.9", MF_VX3020N, 3, 9, 27, 0}, {"family 10 at 3.0", MF_TW7000, 3, 0, 6, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLoginConfig login;
        login.func1 = c.func1;
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 4), login);
        SimSetupConfig s = ztest::SetupRecord(c.major, c.minor);
        s.users = c.users;
        // Level 0 comes back from the page as both Level() and User(). The other test sets 2 here
        // and sees 2 in both.
        s.level = 0;
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        // Taken before any client connects, so every later difference in the image comes from this
        // session.
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        AccountE2eMain w;
        ASSERT_GE(AccountE2eConnect(w, port), 0);
        std::vector<BYTE> recordBefore;
        bool edited = false;
        QTimer closer, limit;
        // This closes whatever modal window is active, the setup window included, so it must not
        // be started before OK has been clicked.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        limit.setSingleShot(true);
        // A failed ASSERT inside the click script returns from that lambda only and would leave
        // the setup window open. This limit closes it, so the test goes on to report the failure.
        QObject::connect(&limit, &QTimer::timeout, [&w] {
            if (CRemoteSetupDlg* open = w.windows.RunningSetup()) open->PostMessage(WM_SETUP_CLOSE, 0, 0);
        });
        w.windows.m_onRemoteSetup = [&](CRemoteSetupDlg& d) {
            recordBefore.assign(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size());
            // The zero timer puts the clicks off until control is back in the event loop. The
            // snapshot above is therefore complete before the first edit.
            QTimer::singleShot(0, &closer, [&d, &closer, &edited] {
                CSetupAccountPage* p = AccountE2eOpen(d);
                ASSERT_TRUE(p);
                ASSERT_EQ(p->Level(), 0);
                ASSERT_EQ(p->User(), 0);
                ASSERT_TRUE(AccountE2ePick(d, p, 797, 2));  // User1, user 2
                ASSERT_TRUE(AccountE2ePick(d, p, 799, 0));  // Off
                ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
                ASSERT_TRUE(AccountE2ePick(d, p, 797, 3));
                ASSERT_TRUE(AccountE2ePick(d, p, 798, 0));  // Edit
                // The ID field is emptied first, because typed keys would otherwise join the ID
                // already there.
                p->m_edId.SetWindowText("");
                ztest::TypeText(&p->m_edId, "cam3");
                ztest::TypeText(&p->m_edPassword[0], "8642");
                ztest::TypeText(&p->m_edPassword[1], "8642");
                ASSERT_TRUE(p->m_btnAdd.IsWindowEnabled());
                ztest::MouseClick(&p->m_btnAdd, CPoint(10, 10));
                // Set after the last ASSERT of the script, so the failure message below tells a
                // script that stopped early from an update that never arrived.
                edited = true;
                ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
                closer.start(50);
            });
            limit.start(ztest::TimeLimit(15000));
        };
        // The callback and both timers have to be ready before this command, since the window it
        // opens is what calls m_onRemoteSetup.
        w.dlg.OnSiteMenuCommand(22023);
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "refused " << rec.Setup().UpdatesRefused() << ", edited " << edited << ", boxes "
            << w.boxes.size() << ", notices " << w.notices;
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(recordBefore.size(), after.Size());
        const std::set<int> working = ztest::ChangedBytes(recordBefore.data(), after.Bytes(), after.Size());
        // Two single bytes belong to user 2, hence the + 2 on each base offset. User 3's ID and
        // password are 32-byte texts, so each starts 3 * 32 = 96 bytes into its table: 5800 to
        // 5831 and 6056 to 6087.
        std::set<int> allowed{5696 + 2, 5632 + 2};
        for (int i = 0; i < 32; ++i) {
            allowed.insert(5704 + 96 + i);
            allowed.insert(5960 + 96 + i);
        }
        // Text bytes are allowed to change but not required to, since a new character can equal
        // the old one at its place. The two bytes of user 2 must change.
        for (int off : working) EXPECT_TRUE(allowed.count(off)) << "working byte " << off;
        EXPECT_TRUE(working.count(5696 + 2));
        EXPECT_TRUE(working.count(5632 + 2));
        DvrDB kept;
        std::memcpy(kept.Bytes(), after.Bytes(), kept.Size());
        EXPECT_EQ(kept.GetText(db::user_id, 3), "cam3");
        EXPECT_EQ(kept.GetText(db::user_password, 3), "8642");
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        // The working offsets are mapped to the family's own image layout and compared as whole
        // sets, so a byte changed on one side only fails the test.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
        // What the program wrote (logs, settings) never holds the typed password.
        EXPECT_FALSE(AccountE2eFound(std::getenv("HOME"), "8642"));
    }
}

TEST(AccountPagesEndToEnd, OrdinaryUserChangesNothing) {
    CSimRecorder rec(ztest::SetupSimConfig(MF_P6000, 4), SimLoginConfig{});
    SimSetupConfig s = ztest::SetupRecord(4, 8);
    s.users = 6;
    s.level = 2;
    rec.Setup().SetConfig(s);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
    AccountE2eMain w;
    ASSERT_GE(AccountE2eConnect(w, port), 0);
    bool checked = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&w] {
        if (CRemoteSetupDlg* open = w.windows.RunningSetup()) open->PostMessage(WM_SETUP_CLOSE, 0, 0);
    });
    w.windows.m_onRemoteSetup = [&](CRemoteSetupDlg& d) {
        // The timer also serves as the context object, so the queued call is dropped if the timer
        // is gone before it runs.
        QTimer::singleShot(0, &limit, [&d, &checked] {
            CSetupAccountPage* p = AccountE2eOpen(d);
            ASSERT_TRUE(p);
            EXPECT_EQ(p->Level(), 2);
            EXPECT_EQ(p->User(), 2);
            // For this user a click on the user label or the Off label opens no list at all, so
            // there is nothing to pick from.
            EXPECT_FALSE(AccountE2ePick(d, p, 797, 0));
            EXPECT_FALSE(AccountE2ePick(d, p, 799, 0));
            ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
            // The box was already ticked by the record, and the click leaves it ticked.
            EXPECT_EQ(p->m_check[0].GetCheck(), BST_CHECKED);
            // A page that never opened stops at the ASSERT above and leaves this false, so an
            // unchanged image alone can't pass the test.
            checked = true;
            // OK sends what the page left: the record as it came.
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
        });
        limit.start(ztest::TimeLimit(15000));
    };
    w.dlg.OnSiteMenuCommand(22023);
    // An update must really have been accepted. Only then does the equal image show that the
    // record was sent back unchanged, and not that nothing was sent.
    ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000))
        << "refused " << rec.Setup().UpdatesRefused() << "; notices " << w.notices;
    EXPECT_TRUE(checked);
    EXPECT_EQ(rec.Setup().Image(), imageBefore);
}

}  // namespace
