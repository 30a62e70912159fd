// The Account and Live CH pages: who may change what in both layouts, the layouts by family, version
// and capability, and real clicks as Admin, Manager, an ordinary user and an unknown viewer. No
// password typed on the page ever shows in a control's text, and Del leaves no password behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/registry/Registry.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupAccountPage.h"
#include "setup/display_system/SetupLiveChannelPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Asks AccountMayChange about every action for each pair of viewer level and user, once with the
// untabbed rule and once with the tabbed one. The same pair can differ between them: a Manager may
// edit his own account (user 1) untabbed, but tabbed he may do no more than choose a user.
TEST(AccountRules, WhoMayChangeWhatInBothLayouts) {
    // level, user, then ChooseUser, EditId, Activate, Right, LogoutOrPreset, ArchiveTab
    struct Case {
        int level, user;
        // The six columns follow the order of the actions array below; reordering one without the
        // other makes the table check the wrong action.
        bool untabbed[6], tabbed[6];
    };
    // Even the Admin has limits: user 0 can't be switched on or off in either layout, and his ID
    // can be edited in the tabbed one alone. The last two columns are 0 throughout the untabbed
    // half.
    const Case cases[] = {
        {0, 0, {1, 0, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 1}},
        {0, 1, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1}},
        {0, 7, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 1}},
        // The Manager never changes the Admin's rights, in either layout.
        {1, 0, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
        {1, 1, {1, 1, 1, 1, 0, 0}, {1, 0, 0, 0, 0, 0}},
        {1, 2, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0}},
        {2, 2, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {5, 3, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        // An unknown level is allowed nothing.
        {-1, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {-1, 3, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    const AccountAction actions[6] = {AccountAction::ChooseUser,     AccountAction::EditId,
                                      AccountAction::Activate,       AccountAction::Right,
                                      AccountAction::LogoutOrPreset, AccountAction::ArchiveTab};
    for (const Case& c : cases)
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << " user " << c.user << " action " << k);
            EXPECT_EQ(AccountMayChange(actions[k], false, c.level, c.user), c.untabbed[k]);
            EXPECT_EQ(AccountMayChange(actions[k], true, c.level, c.user), c.tabbed[k]);
        }
}

// Input for a connected viewer, the Admin unless a level is given. Capabilities and the product
// minor keep the struct's defaults, so a test that needs them sets them afterwards.
AccountPageInput AccountIn(int family, BYTE major, BYTE minor, int level = 0) {
    AccountPageInput in;
    in.family = family;
    in.version = {major, minor};
    in.connected = true;
    in.level = level;
    return in;
}

TEST(AccountLayout, ModesUsersAndTabsByFamilyAndVersion) {
    struct Case {
        const char* name;
        AccountPageInput in;
        int mode;
        // Kept apart because they can differ: family 2 with the archive log shows tabs yet follows
        // the untabbed rule for who may change what.
        bool tabbed, tabbedRule;
        int users;
        bool preset, liveCh, readOnly;
    };
    // Version 2.2 alone does not settle the mode. These two inputs differ in the product minor
    // only and must give mode 0 and mode 1.
    AccountPageInput minor0 = AccountIn(MF_K7000, 2, 2), minor1 = AccountIn(MF_K7000, 2, 2);
    minor1.productMinor = 1;
    // Without a connection the version no longer picks the mode: 3.14 gives mode 2 when connected
    // but 0 here, and the page is read-only.
    AccountPageInput offline = AccountIn(MF_K7000, 3, 14);
    offline.connected = false;
    offline.level = -1;
    AccountPageInput p7Archive = AccountIn(MF_P7000, 4, 8);
    p7Archive.archiveLog = 1;
    // Rows sit on both sides of each threshold. The user count goes from 6 to 27 between 3.5 and
    // 3.6 for family 1, but between 3.8 and 3.9 for family 4; family 3 becomes tabbed between 4.7
    // and 4.8. When a threshold moves, both neighbouring rows have to be looked at.
    const Case cases[] = {
        {"family 1 3.5", AccountIn(MF_K7000, 3, 5), 2, true, true, 6, false, false, false},
        {"family 1 3.6", AccountIn(MF_K7000, 3, 6), 2, true, true, 27, false, false, false},
        {"family 1 3.14: no Set Preset, no Live CH", AccountIn(MF_K7000, 3, 14), 2, true, true, 27, false,
         false, false},
        {"family 4 3.8", AccountIn(MF_M7000, 3, 8), 2, true, true, 6, false, true, false},
        {"family 4 3.9", AccountIn(MF_M7000, 3, 9), 2, true, true, 27, false, true, false},
        {"family 4 3.11 (above 3.8)", AccountIn(MF_M7000, 3, 11), 2, true, true, 27, false, true, false},
        {"family 4 3.12", AccountIn(MF_M7000, 3, 12), 2, true, true, 27, true, true, false},
        {"family 8 3.6: Live CH below 3.7 hidden", AccountIn(MF_VX3020N, 3, 6), 2, true, true, 6, false,
         false, false},
        {"2.1", AccountIn(MF_K7000, 2, 1), 0, false, false, 6, false, false, false},
        {"2.2, product minor 0", minor0, 0, false, false, 6, false, false, false},
        {"2.2, product minor 1", minor1, 1, false, false, 6, false, false, false},
        {"3.0 untabbed", AccountIn(MF_K7000, 3, 0), 2, false, false, 6, false, false, false},
        {"no connection", offline, 0, false, false, 27, false, false, true},
        {"level past the table", AccountIn(MF_K7000, 3, 0, 6), 2, false, false, 6, false, false, true},
        {"level unknown", AccountIn(MF_K7000, 3, 14, -1), 2, true, true, 27, false, false, true},
        {"family 2 without the archive log", AccountIn(MF_P7000, 4, 8), 2, false, false, 6, false, true,
         false},
        {"family 2 with it: tabbed, untabbed rule", p7Archive, 2, true, false, 6, false, true, false},
        {"family 2 4.7", AccountIn(MF_P7000, 4, 7), 2, false, false, 6, false, false, false},
        {"family 3 4.7", AccountIn(MF_P6000, 4, 7), 2, false, false, 6, false, false, false},
        {"family 3 4.8", AccountIn(MF_P6000, 4, 8), 2, true, true, 6, false, false, false},
        {"family 3 5.0", AccountIn(MF_P6000, 5, 0), 2, true, true, 6, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountPageLayout l = ComputeAccountPageLayout(c.in);
        EXPECT_EQ(l.mode, c.mode);
        EXPECT_EQ(l.tabbed, c.tabbed);
        EXPECT_EQ(l.tabbedRule, c.tabbedRule);
        EXPECT_EQ(l.userCount, c.users);
        EXPECT_EQ(l.setPreset, c.preset);
        // Box 8 is the Set Preset check box, so its placing has to agree with the flag.
        EXPECT_EQ(l.check[8].placed, c.preset);
        EXPECT_EQ(l.liveCh.placed, c.liveCh);
        EXPECT_EQ(l.readOnly, c.readOnly);
    }
}

TEST(AccountLayout, PlacesOfRowsRightsAndTabs) {
    {
        SCOPED_TRACE("tabbed family 4: rights re-placed, Record first caption, three tabs");
        const AccountPageLayout l = ComputeAccountPageLayout(AccountIn(MF_M7000, 3, 12));
        // The label array is indexed by control number less 790, so label 797 is element 7.
        EXPECT_EQ(l.label[797 - 790].rc, CRect(154, 31, 384, 45));
        EXPECT_EQ(l.label[790 - 790].rc, CRect(20, 32, 130, 46));
        EXPECT_EQ(l.edit[0].rc, CRect(154, 98, 384, 115));
        // Menu set (box 2) at 168, Record (box 0) at 237, Shutdown (box 5) at 329, Set Preset at 352.
        EXPECT_EQ(l.check[2].rc.top, 168);
        // Rows are 23 apart from 168 on, and the box number is not the row number: box 0 stands in
        // the fourth row, 168 + 3 * 23 = 237, and box 5 in the eighth, 168 + 7 * 23 = 329.
        EXPECT_EQ(l.check[0].rc.top, 237);
        EXPECT_EQ(l.check[5].rc.top, 329);
        EXPECT_EQ(l.check[8].rc.top, 352);
        EXPECT_EQ(l.label[800 - 790].caption, IDS_RECORD);
        EXPECT_EQ(l.label[800 - 790].rc, CRect(194, 238, 354, 252));
        // With three tabs the second one is 133 wide. With two tabs the second starts at 202 and
        // is 200 wide, as the family 3 and family 2 cases below expect.
        EXPECT_EQ(l.tab[1].rc, CRect(135, 0, 268, 24));
        EXPECT_EQ(l.tabStrip[2], static_cast<UINT>(IDB_TAB3_RIGHT));
        EXPECT_EQ(l.label[810 - 790].tabs, kAccountTab1);
        EXPECT_EQ(l.edit[3].tabs, kAccountTab2);
        EXPECT_EQ(l.background[0], static_cast<UINT>(IDB_SETUP_ACCOUNT_TAB0_PRESET_BG));
    }
    {
        SCOPED_TRACE("untabbed 3.0: rights in box order from 191, Stop Rec");
        const AccountPageLayout l = ComputeAccountPageLayout(AccountIn(MF_K7000, 3, 0));
        // In this layout box number and row do agree: box 7 is the last, at 191 + 7 * 23 = 352.
        for (int k = 0; k < 8; ++k) EXPECT_EQ(l.check[static_cast<std::size_t>(k)].rc.top, 191 + 23 * k);
        EXPECT_EQ(l.label[800 - 790].caption, IDS_STOP_REC);
        EXPECT_FALSE(l.tab[0].placed);
        EXPECT_FALSE(l.change.placed);
        EXPECT_EQ(l.background[0], static_cast<UINT>(IDB_SETUP_ACCOUNT_USERS_BG));
    }
    {
        SCOPED_TRACE("five client accounts: values 795, 796, 800-802, edits below them");
        AccountPageInput in = AccountIn(MF_K7000, 2, 5);
        const AccountPageLayout l = ComputeAccountPageLayout(in);
        EXPECT_EQ(l.label[802 - 790].rc.top, 100);
        EXPECT_EQ(l.label[799 - 790].number, 5);
        EXPECT_EQ(l.edit[2].rc.top, 190);
        EXPECT_FALSE(l.check[0].placed);
        EXPECT_FALSE(l.label[803 - 790].placed);
    }
    {
        SCOPED_TRACE("family 3 4.8 by capability: idle tab buttons are not placed");
        AccountPageInput in = AccountIn(MF_P6000, 4, 8);
        AccountPageLayout l = ComputeAccountPageLayout(in);
        // The version makes this page tabbed, but a tab button is placed only when a capability
        // gives it something to open. With no capability set, none of the three appears.
        EXPECT_FALSE(l.tab[0].placed || l.tab[1].placed || l.tab[2].placed);
        // Automatic log-out brings the second tab but not yet the third, nor the 15-minute step.
        in.autoLogout = 1;
        l = ComputeAccountPageLayout(in);
        EXPECT_EQ(l.tab[1].rc, CRect(202, 0, 402, 24));
        EXPECT_FALSE(l.tab[2].placed);
        EXPECT_FALSE(l.logout15m);
        // Stop Rec at 168, Archive (box 7) at 329.
        EXPECT_EQ(l.check[0].rc.top, 168);
        EXPECT_EQ(l.check[7].rc.top, 329);
        // autoLogout stays set from before, so the third layout has both extra tabs; with these
        // two values added, the 15-minute step is offered as well.
        in.archiveLog = 1;
        in.hello14 = 5;
        l = ComputeAccountPageLayout(in);
        EXPECT_TRUE(l.tab[0].placed && l.tab[1].placed && l.tab[2].placed);
        EXPECT_TRUE(l.logout15m);
    }
    {
        SCOPED_TRACE("family 2 archive tab: captions 808 and 809, stored from 4.7");
        // 4.6 is just below the version from which the archive password is stored. The tab is laid
        // out all the same, in the place the second of two tabs takes.
        AccountPageInput in = AccountIn(MF_P7000, 4, 6);
        in.archiveLog = 1;
        AccountPageLayout l = ComputeAccountPageLayout(in);
        EXPECT_EQ(l.label[808 - 790].caption, IDS_PASSWORD);
        EXPECT_EQ(l.label[808 - 790].tabs, kAccountTab2);
        EXPECT_FALSE(l.label[812 - 790].placed);
        EXPECT_EQ(l.tab[2].rc, CRect(202, 0, 402, 24));
        EXPECT_FALSE(l.archiveStored);
        // Nothing but the version changes, so the switch of archiveStored comes from 4.7 alone.
        in.version = {4, 7};
        EXPECT_TRUE(ComputeAccountPageLayout(in).archiveStored);
    }
}

TEST(AccountSettings, RefusedPasswordListFromTheStoreOrItsDefault) {
    // Each test starts with an empty settings store.
    EXPECT_EQ(RefusedPasswordList(), (std::vector<std::string>{"1234", "0000"}));
    CRegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, kRemoteSetupKey), ERROR_SUCCESS);
    // The text is split at commas, blanks around an entry are dropped and an empty entry is
    // skipped. A stored list replaces the default instead of adding to it, so 1234 and 0000 are
    // gone from the result.
    ASSERT_EQ(k.SetStringValue(kRefusedPasswordListValue, " 4321, ,9999"), ERROR_SUCCESS);
    EXPECT_EQ(RefusedPasswordList(), (std::vector<std::string>{"4321", "9999"}));
}

// Holds everything one open setup window needs. The dialog works on this db itself, so tests click
// on the page and then read the result from w.db. dlg is declared last so that it is destroyed
// first, while the host and the record it was given still exist.
struct AccountWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // The record must be filled before the dialog is made and opened. In these tests product 0
    // stands for family 1 and product 8 for family 4; level is the viewer's, with 0 the Admin and
    // 1 the Manager.
    AccountWindow(int product, BYTE major, BYTE minor, int level, int channels = 16) {
        host.facts = Connected(product, channels);
        host.facts.viewerLevel = level;
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        // Users 0-5 share one password and have all eight rights on, so a click that gets through
        // turns a right off and one that is refused leaves it on.
        for (int u = 0; u < 6; ++u) {
            CString id;
            id.Format("id%d", u);
            db.SetText(db::user_id, u, id.c_str());
            db.SetText(db::user_password, u, "5555");
            db.Set(db::user_active, u, BYTE(1));
            // Rights are indexed by right first and user second, whereas user_live_channel takes
            // the user first and then the channel.
            for (int r = 0; r < 8; ++r) db.Set(db::user_right, r, u, BYTE(1));
        }
        // Users from 6 on live in the _ext fields, under their own number and not counted from 0
        // again. Their rights are not set here.
        db.SetText(db::user_id_ext, 6, "ext6");
        db.SetText(db::user_password_ext, 6, "6666");
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallDisplaySystemPages(*dlg);
    }
    // Closes the window while the host and the record are still alive; the dialog object itself
    // goes afterwards with its pointer.
    ~AccountWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // The dialog has to be created and shown before a page can be chosen. False means that the
    // window could not be created or that the Account page is not the current one.
    bool Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(SetupSwitch::Account);
        return Page() != nullptr;
    }
    // Null while another page is showing. Tests that leave the page ask again after coming back
    // instead of keeping the old pointer.
    CSetupAccountPage* Page() { return dynamic_cast<CSetupAccountPage*>(dlg->CurrentPage()); }
    CString Text(UINT label) {
        CString s;
        Page()->m_label[label - IDC_ACCOUNT_LABEL].GetWindowText(s);
        return s;
    }
    // Clicks a value label; true when a list opened.
    bool Click(UINT label) {
        ztest::MouseClick(&Page()->m_label[label - IDC_ACCOUNT_LABEL], CPoint(20, 7));
        return dlg->m_pListPopup != nullptr;
    }
    // index is the row of the list counted from 0. A failed ASSERT leaves only this helper, not
    // the test that called it, so the test's next check runs regardless.
    void Pick(UINT label, int index) {
        ASSERT_TRUE(Click(label)) << "no list under label " << label;
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
    // "Edit" (or "Add") on the ID list, then the three texts typed.
    void TypeAccount(UINT idLabel, const char* id, const char* pw, const char* confirm) {
        Pick(idLabel, 0);
        CSetupAccountPage* p = Page();
        // The old ID is still in the edit after Edit is chosen, and typing would add to it. The
        // password edits are not emptied here; a test that types a second time clears them itself.
        p->m_edId.SetWindowText("");
        ztest::TypeText(&p->m_edId, id);
        ztest::TypeText(&p->m_edPassword[0], pw);
        ztest::TypeText(&p->m_edPassword[1], confirm);
    }
    // Every text a control of the page shows.
    std::vector<std::string> ShownTexts() {
        std::vector<std::string> out;
        CSetupAccountPage* p = Page();
        for (auto& l : p->m_label)
            if (l.IsWindow()) out.push_back(Label(l));
        // The password edits are not collected; the Admin test checks that they carry the masking
        // style instead. Controls the layout did not create have no window and are skipped.
        for (CWnd* w :
             std::initializer_list<CWnd*>{&p->m_edId, &p->m_btnAdd, &p->m_btnChange, &p->m_btnLiveCh})
            if (w->IsWindow()) out.push_back(Label(*w));
        return out;
    }
    static std::string Label(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return s.c_str();
    }
};

// Saves a picture of the window under screens next to the test binary, creating the folder if
// needed. No test here compares the pictures with anything.
void SaveAccountShot(CWnd* w, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w).save(QString::fromStdString((dir / name).string()));
}

// One long session in which each step builds on the one before. User 6 is chosen near the start
// and stays chosen across the tabs, so the later values are looked up in the _ext fields at index
// 6.
TEST(AccountPage, AdminAddsChangesAndDeletesUsers) {
    AccountWindow w(0, 3, 14, 0);  // family 1, tabbed, 27 users
    ASSERT_TRUE(w.Open());
    CSetupAccountPage* p = w.Page();
    SaveAccountShot(w.dlg.get(), "setup_account_k7000_tab0.png");
    EXPECT_EQ(w.Text(797), "Admin");
    EXPECT_EQ(w.Text(798), "id0");
    EXPECT_EQ(w.Text(800), "Record");
    // The user list holds all 27; user 6 lives in the second set of fields.
    ASSERT_TRUE(w.Click(797));
    EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 27);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[6], CPoint(5, 5));
    EXPECT_EQ(p->User(), 6);
    // The first two entries are Admin and Manager, which shifts the numbers of the ordinary users:
    // index 6 is shown as User5.
    EXPECT_EQ(w.Text(797), "User5");
    EXPECT_EQ(w.Text(798), "ext6");
    // A refused password keeps Add disabled; another enables it; an ID of another user in other case
    // is refused; a password equal to another user's is taken (they are never compared).
    w.TypeAccount(798, "NEW6", "1234", "1234");
    // 1234 is on the default refused list, which applies because the settings store is empty. Both
    // edits agree, so the refusal is what keeps Add disabled.
    EXPECT_FALSE(p->m_btnAdd.IsWindowEnabled());
    p->m_edPassword[0].SetWindowText("");
    p->m_edPassword[1].SetWindowText("");
    ztest::TypeText(&p->m_edPassword[0], "5555");
    ztest::TypeText(&p->m_edPassword[1], "5555");
    ASSERT_TRUE(p->m_btnAdd.IsWindowEnabled());
    // Differs from user 1's id1 in case alone. The clash is found on the click and not while
    // typing: Add is enabled, yet the stored ID stays ext6.
    p->m_edId.SetWindowText("ID1");
    ztest::MouseClick(&p->m_btnAdd, CPoint(10, 10));
    EXPECT_EQ(w.db.GetText(db::user_id_ext, 6), "ext6");
    // Only the ID is replaced. The refused attempt left both passwords in their edits, so the next
    // click can store them.
    p->m_edId.SetWindowText("new6");
    ztest::MouseClick(&p->m_btnAdd, CPoint(10, 10));
    EXPECT_EQ(w.db.GetText(db::user_id_ext, 6), "new6");
    EXPECT_EQ(w.db.GetText(db::user_password_ext, 6), "5555");
    EXPECT_EQ(w.Text(798), "new6");
    EXPECT_FALSE(p->m_btnAdd.IsWindowEnabled());
    EXPECT_FALSE(p->m_edId.IsWindowEnabled());
    // A right of user 6 in the second set; Set Preset is not on a family-1 page.
    ztest::MouseClick(&p->m_check[4], CPoint(7, 7));  // Playback/Search, right row 2
    // The box number is not the index of the right: box 4 belongs to right 2 here. The fixture
    // turned on no rights for user 6, so the click takes this one from 0 to 1.
    EXPECT_EQ(w.db.Get(db::user_right_ext, 2, 6), 1);
    EXPECT_FALSE(p->m_check[8].IsWindow());
    // Activation and the log-out steps.
    w.Pick(799, 0);
    EXPECT_EQ(w.db.Get(db::user_active_ext, 6), 0);
    EXPECT_EQ(w.Text(799), "Off");
    ztest::MouseClick(&p->m_btnTab[1], CPoint(20, 10));
    EXPECT_EQ(p->Tab(), 1);
    EXPECT_FALSE(p->m_check[0].IsWindowVisible());
    SaveAccountShot(w.dlg.get(), "setup_account_k7000_tab1.png");
    // The stored value is the row of the list, here 3, and the page shows it as 1h.
    w.Pick(810, 3);
    EXPECT_EQ(w.db.Get(db::user_logout_local_ext, 6), 3);
    EXPECT_EQ(w.Text(810), "1h");
    // The archive password: Change once both edits agree; both are emptied after.
    ztest::MouseClick(&p->m_btnTab[2], CPoint(20, 10));
    EXPECT_EQ(p->Tab(), 2);
    SaveAccountShot(w.dlg.get(), "setup_account_k7000_tab2.png");
    ztest::TypeText(&p->m_edPassword[2], "2468");
    EXPECT_FALSE(p->m_btnChange.IsWindowEnabled());
    ztest::TypeText(&p->m_edPassword[3], "2468");
    ASSERT_TRUE(p->m_btnChange.IsWindowEnabled());
    ztest::MouseClick(&p->m_btnChange, CPoint(10, 10));
    EXPECT_EQ(w.db.GetText(db::archive_password), "2468");
    EXPECT_EQ(AccountWindow::Label(p->m_edPassword[2]), "");
    // Two empty edits agree with each other, but that must not be enough to enable Change.
    EXPECT_FALSE(p->m_btnChange.IsWindowEnabled());
    // Looks for both passwords typed above, the account's and the archive's, in the labels, the ID
    // edit and the buttons.
    for (const std::string& t : w.ShownTexts()) {
        EXPECT_EQ(t.find("5555"), std::string::npos) << t;
        EXPECT_EQ(t.find("2468"), std::string::npos) << t;
    }
    // Every password edit is masked.
    for (auto& e : p->m_edPassword) EXPECT_TRUE(e.GetStyle() & ES_PASSWORD);
}

TEST(AccountPage, DelClearsIdAndPasswordOnTheUntabbedTable) {
    AccountWindow w(0, 3, 0, 0);  // untabbed user table
    ASSERT_TRUE(w.Open());
    CSetupAccountPage* p = w.Page();
    SaveAccountShot(w.dlg.get(), "setup_account_k7000_untabbed.png");
    w.Pick(797, 3);
    ASSERT_EQ(p->User(), 3);
    ASSERT_TRUE(w.Click(798));
    // A filled ID offers both entries; once it is empty, the same label offers a single one.
    ASSERT_EQ(w.dlg->m_pListPopup->Layout().count, 2);  // Edit, Del
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[1], CPoint(5, 5));
    EXPECT_EQ(w.Text(798), "");
    // Reads the raw 32 bytes instead of the text. A text counts as empty as soon as its first byte
    // is 0, which would hide the rest of an old password behind it.
    const BYTE* id = w.db.Span(db::user_id.f, 3);
    const BYTE* pw = w.db.Span(db::user_password.f, 3);
    EXPECT_TRUE(std::all_of(id, id + 32, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(pw, pw + 32, [](BYTE b) { return b == 0; }));
    // The empty ID now offers Add.
    ASSERT_TRUE(w.Click(798));
    EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 1);
}

TEST(AccountPage, ManagerUserAndUnknownViewers) {
    {
        SCOPED_TRACE("Manager, untabbed: the Admin's rights stay");
        AccountWindow w(0, 3, 0, 1);
        ASSERT_TRUE(w.Open());
        CSetupAccountPage* p = w.Page();
        EXPECT_EQ(p->User(), 1);
        ASSERT_TRUE(w.Click(797));
        // The Manager's list leaves the Admin out, so row n stands for user n + 1: row 0 is the
        // Manager himself and row 1 is user 2. Mixing up row and user would change the wrong
        // account.
        EXPECT_EQ(AccountWindow::Label(w.dlg->m_pListPopup->m_label[0]), "Manager");
        ztest::MouseClick(&w.dlg->m_pListPopup->m_label[0], CPoint(5, 5));
        EXPECT_EQ(p->User(), 1);
        w.db.Set(db::user_right, 0, 0, BYTE(1));
        w.Pick(797, 1);  // the Manager's second entry is user 2
        EXPECT_EQ(p->User(), 2);
        ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
        // The fixture had this right on, so 0 proves that the click reached user 2.
        EXPECT_EQ(w.db.Get(db::user_right, 0, 2), 0);  // user 2's Stop Rec goes off
    }
    {
        SCOPED_TRACE("Manager, tabbed: user 1 is not the Manager's to change");
        AccountWindow w(0, 3, 14, 1);
        ASSERT_TRUE(w.Open());
        CSetupAccountPage* p = w.Page();
        ASSERT_EQ(p->User(), 1);
        // The right was on before the click. Both the record and the box are checked, since a
        // refused click must not leave the box showing something the record does not hold.
        ztest::MouseClick(&p->m_check[0], CPoint(7, 7));
        EXPECT_EQ(w.db.Get(db::user_right, 0, 1), 1);
        EXPECT_EQ(p->m_check[0].GetCheck(), BST_CHECKED);
        EXPECT_FALSE(w.Click(798));
        EXPECT_FALSE(w.Click(799));
        EXPECT_FALSE(p->m_btnTab[2].IsWindowEnabled());
        // The tab button is disabled for the Manager, so the click must leave the first tab in
        // place.
        ztest::MouseClick(&p->m_btnTab[2], CPoint(20, 10));
        EXPECT_EQ(p->Tab(), 0);
    }
    // An ordinary user, an unknown viewer and a level beyond the known ones must all get a page
    // that shows everything and changes nothing.
    for (int level : {2, -1, 27}) {
        SCOPED_TRACE(testing::Message() << "read-only viewer at level " << level);
        AccountWindow w(0, 3, 14, level);
        // Copied before the window opens, so the comparison at the end also catches a write made
        // just by opening the page.
        const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
        ASSERT_TRUE(w.Open());
        CSetupAccountPage* p = w.Page();
        for (UINT label : {797u, 798u, 799u}) EXPECT_FALSE(w.Click(label)) << label;
        for (int box : {0, 3, 7}) {
            ztest::MouseClick(&p->m_check[static_cast<std::size_t>(box)], CPoint(7, 7));
            EXPECT_EQ(p->m_check[static_cast<std::size_t>(box)].GetCheck(), BST_CHECKED);
        }
        // Whatever the click on the log-out tab does for such a viewer, label 810 must not open
        // its list.
        ztest::MouseClick(&p->m_btnTab[1], CPoint(20, 10));
        EXPECT_FALSE(w.Click(810));
        // The record is left as it came (in host order inside the window).
        DvrDB copy;
        std::memcpy(copy.Bytes(), before.data(), before.size());
        EXPECT_EQ(std::memcmp(copy.Bytes(), w.db.Bytes(), w.db.Size()), 0);
    }
}

TEST(AccountPage, ClientAccountsOfOlderRecords) {
    // Version 2.5 has the five client accounts in place of the user table. The viewer is at level
    // 2, who may change nothing on the newer pages but may edit here.
    AccountWindow w(0, 2, 5, 2);  // five accounts; open to every known viewer
    w.db.SetText(db::client_account_id, 0, "cam");
    w.db.SetText(db::client_account_password, 0, "7777");
    ASSERT_TRUE(w.Open());
    CSetupAccountPage* p = w.Page();
    SaveAccountShot(w.dlg.get(), "setup_account_k7000_five.png");
    EXPECT_EQ(w.Text(790), "User 1");
    // The value labels are not numbered in one run: accounts 0 and 1 are labels 795 and 796,
    // accounts 2 to 4 are 800 to 802. The clicks on 802 below therefore concern account 4.
    EXPECT_EQ(w.Text(795), "cam");
    // A refused password is taken here; the ID clash is case-sensitive.
    w.TypeAccount(802, "cam", "1234", "1234");
    ASSERT_TRUE(p->m_btnAdd.IsWindowEnabled());
    ztest::MouseClick(&p->m_btnAdd, CPoint(10, 10));
    // The new ID equals that of account 0, so the click stores nothing although Add was enabled.
    // In capitals the same ID is accepted, unlike on the user table.
    EXPECT_EQ(w.db.GetText(db::client_account_id, 4), "");
    p->m_edId.SetWindowText("CAM");
    ztest::MouseClick(&p->m_btnAdd, CPoint(10, 10));
    EXPECT_EQ(w.db.GetText(db::client_account_id, 4), "CAM");
    EXPECT_EQ(w.db.GetText(db::client_account_password, 4), "1234");
    // Del clears both fields of account 1.
    w.Pick(795, 1);
    EXPECT_EQ(w.db.GetText(db::client_account_id, 0), "");
    EXPECT_EQ(w.db.GetText(db::client_account_password, 0), "");
}

TEST(LiveChannelPage, UserRowsAndTheReturnToTheAccount) {
    AccountWindow w(8, 3, 12, 0, 4);                 // family 4, four channels
    // Any value other than 1 has to show as Off, which the check of the second row's Off button
    // confirms below.
    w.db.Set(db::user_live_channel, 3, 1, BYTE(2));  // not 1: Off
    for (int c : {0, 2, 3}) w.db.Set(db::user_live_channel, 3, c, BYTE(1));
    ASSERT_TRUE(w.Open());
    w.Pick(797, 3);
    ASSERT_TRUE(w.Page()->m_btnLiveCh.IsWindowVisible());
    ztest::MouseClick(&w.Page()->m_btnLiveCh, CPoint(10, 10));
    // The page is not changed within the click itself, so messages are pumped until the new page
    // is current.
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupLiveChannelPage*>(w.dlg->CurrentPage()); }));
    auto* l = dynamic_cast<CSetupLiveChannelPage*>(w.dlg->CurrentPage());
    SaveAccountShot(w.dlg.get(), "setup_live_channel.png");
    EXPECT_EQ(l->UserIndex(), 3);
    EXPECT_EQ(l->m_channelRows.Channels(), 4);
    EXPECT_EQ(l->m_btnOff[1].m_nState, 1);
    // Ticks rows 0 and 2. A button in a ticked row acts on all ticked rows, while one in an
    // unticked row acts on that row alone; the next clicks try both.
    ztest::MouseClick(&l->m_channelRows.m_check[0], CPoint(7, 7));
    ztest::MouseClick(&l->m_channelRows.m_check[2], CPoint(7, 7));
    ztest::MouseClick(&l->m_btnOn[1], CPoint(50, 8));  // unticked: that row alone
    EXPECT_EQ(w.db.Get(db::user_live_channel, 3, 1), 1);
    ztest::MouseClick(&l->m_btnOff[0], CPoint(50, 8));  // ticked: rows 0 and 2
    EXPECT_EQ(w.db.Get(db::user_live_channel, 3, 0), 0);
    EXPECT_EQ(w.db.Get(db::user_live_channel, 3, 2), 0);
    // Row 3 was on and not ticked, so switching the ticked rows off must pass it by.
    EXPECT_EQ(w.db.Get(db::user_live_channel, 3, 3), 1);
    EXPECT_EQ(w.db.Get(db::user_live_channel, 2, 0), 0);  // another user's row
    ztest::MouseClick(&l->m_btnPrev, CPoint(10, 10));
    // The Account page must come back with the user whose channels were being set, not with the
    // first one.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Page() != nullptr; }));
    EXPECT_EQ(w.Page()->User(), 3);
}

TEST(LiveChannelPage, ViewersThatMayNotChangeTheUser) {
    for (int level : {2, -1, 1}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        AccountWindow w(8, 3, 12, level, 4);
        // Does the steps of Open by hand, because Open ends on the Account page and this test goes
        // straight to the channels of user 1.
        ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
        ztest::ShowAndWait(w.dlg.get());
        w.dlg->ShowPage(SetupSwitch::LiveChannel, 1);  // the Manager may not change user 1 (tabbed)
        auto* l = dynamic_cast<CSetupLiveChannelPage*>(w.dlg->CurrentPage());
        ASSERT_TRUE(l);
        ztest::MouseClick(&l->m_btnSelectAll, CPoint(10, 10));
        // Select All must tick nothing for these viewers, so no row can be changed through the
        // ticks either.
        EXPECT_EQ(l->m_channelRows.TickedMask(), 0u);
        ztest::MouseClick(&l->m_btnOn[0], CPoint(50, 8));
        // The fixture never sets this channel; a click on On that got through would make it 1.
        EXPECT_EQ(w.db.Get(db::user_live_channel, 1, 0), 0);
    }
}

}  // namespace
