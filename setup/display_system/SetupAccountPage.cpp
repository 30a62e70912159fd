/*
 * Lets a viewer change the accounts of a recorder: IDs, passwords, rights, activation, logout
 * steps and the archive password. OnInitDialog collects family, version and viewer level from the
 * setup window, ComputeAccountPageLayout turns them into a plain description of which controls
 * exist, where and on which tab, and the page then creates its windows from that. Clicks arrive in
 * OnCommand; a value cell opens a list popup whose answer comes back to OnListPopupResult, while
 * typed text is stored by OnAdd or OnChange. m_nUser selects the table entry that the handlers
 * read and write, so it has to be set before ShowUser runs. AccountMayChange holds the rules on
 * who may change what, and handlers ask it again at the moment of writing.
 */
#include "setup/display_system/SetupAccountPage.h"

#include <algorithm>
#include <cstring>

#include "platform/base/FieldRecord.h"
#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/display_system/SetupChannelRows.h"

namespace {

constexpr int kAccountTextMax = 30;     // IDs and passwords as stored
constexpr int kAccountArchiveMax = 32;  // the archive password fills its slot
// This limits what can be typed, not what SetWindowText puts in: a stored ID offered for editing
// may be longer than 8, and the cut in OnAdd still applies to it.
constexpr int kAccountEditChars = 8;
constexpr const char* kAccountDefaultRefused[] = {"1234", "0000"};
// The position is the byte stored in the record, so the order must not change. Step 1 may be shown
// as "5m" instead, see LogoutText.
constexpr const char* kAccountLogoutSteps[] = {"Off", "15m", "30m", "1h"};

// Check box k's caption, by box.
constexpr UINT kAccountBoxCaption[8] = {IDS_STOP_REC,        IDS_COVERT_RIGHT, IDS_MENU_SET,  IDS_NETWORK,
                                        IDS_PLAYBACK_SEARCH, IDS_SHUTDOWN,     IDS_PTZ_RIGHT, IDS_ARCHIVE};
// The tabbed layouts' order of boxes, top to bottom from y 168.
constexpr int kAccountTabbedOrder[8] = {2, 4, 7, 0, 6, 3, 1, 5};
// Both order tables are read from position to box: box 4 stands at position 1 in either, which
// puts it at y 168 + 23 = 191.
constexpr int kAccountTabbedOrderP6000[8] = {0, 4, 1, 5, 2, 6, 3, 7};

// Wipes a text that held a password before it goes.
void AccountWipe(CString& s) {
    // The bytes are overwritten before Empty, because afterwards the length needed for the wipe is
    // gone.
    if (!s.str().empty()) WipeFieldBytes(s.str().data(), s.str().size());
    s.Empty();
}

// Cuts from the right: at n = 30 a text of 32 characters keeps its first 30, and a shorter one
// comes back as it is.
CString AccountCut(const CString& s, int n) {
    return s.GetLength() > n ? s.Left(n) : s;
}

// Takes width and height, where CRect wants right and bottom: (154, 8, 230, 14) gives 154, 8, 384,
// 22.
CRect AccountRect(int x, int y, int w, int h) {
    return CRect(x, y, x + w, y + h);
}

// The box of record row r, and the row of box k.
int AccountRowOfBox(int box) {
    // Inverts kAccountRightBox by searching it. Callers use the result directly as a field index,
    // so the table has to name each of the boxes 0 to 7; -1 is what a box outside it would give.
    for (int r = 0; r < 8; ++r)
        if (kAccountRightBox[r] == box) return r;
    return -1;
}

}  // namespace

// Reads the comma-separated list from the registry, or falls back to the built-in one. The caller
// gets plain copies and is expected to wipe them, as OnAccountEditChange does.
std::vector<std::string> RefusedPasswordList() {
    std::vector<std::string> out;
    CRegKey k;
    CString text;
    if (k.Open(HKEY_CURRENT_USER, kRemoteSetupKey) == ERROR_SUCCESS &&
        k.QueryStringValue(kRefusedPasswordListValue, text) == ERROR_SUCCESS) {
        std::string item;
        // The added comma closes the last item, so no separate step is needed after the loop.
        // Blanks are dropped even inside an item: "12 34,abcd" gives "1234" and "abcd".
        for (char c : text.str() + ",") {
            if (c != ',') {
                if (c != ' ') item += c;
                continue;
            }
            // Empty items, as between two commas in a row, are skipped; an empty entry would match
            // an empty password.
            if (!item.empty()) out.push_back(item);
            // The wipe needs the item's size, so it comes before clear.
            WipeFieldBytes(item.data(), item.size());
            item.clear();
        }
        AccountWipe(text);
        return out;
    }
    // Reached when the key or the value cannot be read. A value that exists but is empty has
    // already returned an empty list above, which refuses nothing.
    for (const char* p : kAccountDefaultRefused) out.emplace_back(p);
    return out;
}

// L is the viewer's level, which is also the viewer's own index in the user table (0 Admin, 1
// Manager), and u is the user being changed. For example, a Manager editing the Manager's own ID
// (L = 1, u = 1) is refused under the tabbed rule and allowed under the other.
bool AccountMayChange(AccountAction a, bool tabbedRule, int L, int u) {
    // A negative level means the viewer is not known, and such a viewer may change nothing.
    if (L < 0) return false;
    switch (a) {
        case AccountAction::ChooseUser:
            return L <= 1;
        case AccountAction::EditId:
            // Under the tabbed rule the Admin's ID can be edited by the Admin; under the other
            // rule u >= 1 keeps it fixed for everybody.
            return tabbedRule ? (L == 0 || (L == 1 && u >= 2)) : (L <= 1 && u >= 1);
        case AccountAction::Activate:
            // Both rules exclude u = 0, so the Admin account cannot be switched off from here.
            return tabbedRule ? ((L == 0 && u >= 1) || (L == 1 && u >= 2)) : (L <= 1 && u >= 1);
        case AccountAction::Right:
            // A Manager never changes the Admin's rights.
            return tabbedRule ? (L == 0 || (L == 1 && u >= 2)) : (L == 0 || (L == 1 && u >= 1));
        case AccountAction::LogoutOrPreset:
            return tabbedRule && (L == 0 || (L == 1 && u >= 2));
        // The callers pass true for tabbedRule whatever the layout is, so in practice level 0
        // alone decides.
        case AccountAction::ArchiveTab:
            return tabbedRule && L == 0;
    }
    return false;
}

// Works from its input alone and touches no window, so the page can create, show and check
// controls from one description. A control left unplaced gets no window, and later code has to
// test placed before using it.
AccountPageLayout ComputeAccountPageLayout(const AccountPageInput& in) {
    AccountPageLayout l;
    const BYTE group = SetupGroupOf(in.family);
    const DbVersion& v = in.version;
    const bool k7000 = group != kGroupP7000 && group != kGroupP6000;
    if (k7000) {
        // Without a connection the mode stays at the default of AccountPageLayout.
        if (in.connected) {
            // Mode 0 has two client accounts, mode 1 five, and mode 2 the user table. Version 2.2
            // falls on either side by productMinor: 0 gives mode 0, 1 gives mode 1.
            if (!v.AtLeast(2, 2) || (v.major == 2 && v.minor == 2 && in.productMinor == 0))
                l.mode = 0;
            else if (v.major == 2)
                l.mode = 1;
            else
                l.mode = 2;
        }
        // The client-account layouts have no tabs.
        l.tabbed = l.mode == 2 && v.AtLeast(3, 1);
        l.tabbedRule = l.tabbed;
        // Six is also the number of users covered by the first set of fields in AccountFieldsOf;
        // the larger count needs the second set as well.
        l.userCount =
            ((in.family == MF_K7000 && v.AtLeast(3, 6)) || (in.family != MF_K7000 && v.AtLeast(3, 9)))
                ? kAccountMaxUsers
                : 6;
        l.setPreset = l.mode == 2 && in.family != MF_K7000 && v.AtLeast(3, 12);
    } else {
        l.mode = 2;
        l.userCount = 6;
        l.tabbed = group == kGroupP7000 ? in.archiveLog != 0 : v.AtLeast(4, 8);
        // Separate from tabbed on purpose of the rule alone: a P7000 page can have tabs and still
        // follow the untabbed rule in AccountMayChange.
        l.tabbedRule = group == kGroupP6000 && v.AtLeast(4, 8);
        l.archiveStored = group == kGroupP6000 || v.AtLeast(4, 7);
        l.adminMenuSetLocked = true;
        // This affects just the wording of step 1 in LogoutText; the byte stored for it is 1
        // either way.
        l.logout15m = group != kGroupP6000 || in.hello14 == 5 || in.subVariant != 0;
        l.nameForEmptyId = group == kGroupP6000 && l.tabbed;
    }
    // In mode 2 the level doubles as a user index, so a level past the table makes the page
    // read-only: with six users the last valid level is 5, and 6 is refused.
    l.readOnly = in.level < 0 || (l.mode == 2 && in.level >= l.userCount);

    // The arrays are indexed by control ID minus IDC_ACCOUNT_LABEL, so an ID passed here must lie
    // within kAccountLabels of that base. A caption of 0 marks a value cell, which OnInitDialog
    // styles differently and leaves empty for ShowUser to fill.
    auto label = [&](UINT id, CRect rc, BYTE tabs, UINT caption, bool clickable = false, int number = 0) {
        AccountPageLayout::Ctl& c = l.label[id - IDC_ACCOUNT_LABEL];
        c.placed = true;
        c.rc = rc;
        c.tabs = tabs;
        c.caption = caption;
        c.number = number;
        l.clickable[id - IDC_ACCOUNT_LABEL] = clickable;
    };
    // Captions go in the column at x 20 and values in the one at x 154. Callers pass a caption y
    // one pixel below that of its value, such as 9 and 8.
    auto caption = [](int y) { return AccountRect(20, y, 110, 14); };
    auto value = [](int y) { return AccountRect(154, y, 230, 14); };
    auto edit = [&](int k, int y, BYTE tabs) {
        l.edit[static_cast<std::size_t>(k)] = {true, AccountRect(154, y, 230, 17), tabs, 0, 0};
    };
    // Add and Change share this place; they are on different tabs, so ShowTab shows one of them at
    // a time.
    l.add = {true, AccountRect(304, 396, 97, 22), kAccountTab0, IDS_ADD, 0};

    if (l.mode < 2) {
        l.background = {l.mode == 0 ? IDB_SETUP_ACCOUNT_2_BG : IDB_SETUP_ACCOUNT_5_BG, 0, 0};
        const int accounts = l.mode == 0 ? 2 : 5;
        // The IDs are not consecutive, because 792 to 794 belong to the captions of the edits. The
        // same value table is repeated in the methods that handle client accounts, and the copies
        // must stay in step.
        constexpr UINT kCaptionIds[5] = {790, 791, 797, 798, 799};
        constexpr UINT kValueIds[5] = {795, 796, 800, 801, 802};
        for (int a = 0; a < accounts; ++a) {
            label(kCaptionIds[a], caption(9 + 23 * a), kAccountTab0, IDS_USER, false, a + 1);
            label(kValueIds[a], value(8 + 23 * a), kAccountTab0, 0, true);
        }
        // Rows are 23 apart, starting at 9. With five accounts the last is at 101, row 124 stays
        // free and the edits begin at 147.
        const int y = l.mode == 0 ? 101 : 147;
        const UINT captions[3] = {IDS_ID, IDS_PASSWORD, IDS_CONFIRM};
        for (int k = 0; k < 3; ++k) {
            label(792 + static_cast<UINT>(k), caption(y + 23 * k), kAccountTab0, captions[k]);
            edit(k, y - 3 + 23 * k, kAccountTab0);
        }
        // The client-account layouts end here, so tabs, check boxes, Change and Live CH remain
        // unplaced for them.
        return l;
    }

    // The masks match the bit ShowTab tests. A placed control with mask 0 would stay hidden on
    // every tab, so nothing is put on t1 or t2 unless the layout is tabbed.
    const BYTE t0 = kAccountTab0, t1 = l.tabbed ? kAccountTab1 : 0, t2 = l.tabbed ? kAccountTab2 : 0;
    // The tab strip pushes the first three rows down by one row, to 32, 55 and 78. The edits stay
    // put: their captions start at 101 in both layouts, which fills the gap the untabbed page has
    // there.
    const int dy = l.tabbed ? 23 : 0;
    label(790, caption(9 + dy), t0, IDS_LEVEL);
    label(791, caption(32 + dy), t0, IDS_CLIENT_ACCOUNT);
    label(792, caption(55 + dy), t0, IDS_ACTIVATE);
    label(797, value(8 + dy), t0, 0, true);
    label(798, value(31 + dy), t0, 0, true);
    label(799, value(54 + dy), t0, 0, true);
    const UINT editCaptions[3] = {IDS_ID, IDS_PASSWORD, IDS_CONFIRM};
    for (int k = 0; k < 3; ++k) {
        label(793 + static_cast<UINT>(k), caption(101 + 23 * k), t0, editCaptions[k]);
        edit(k, 98 + 23 * k, t0);
    }
    label(796, caption(l.tabbed ? 170 : 193), t0, IDS_RIGHT);
    const int* order = group == kGroupP6000 ? kAccountTabbedOrderP6000 : kAccountTabbedOrder;
    // k is the box, not its position. Box 4 stands at 191 + 92 = 283 without tabs; with tabs its
    // place is looked up in the order table, for instance position 1 and so 191.
    for (int k = 0; k < 8; ++k) {
        int y = 191 + 23 * k;
        if (l.tabbed)
            for (int pos = 0; pos < 8; ++pos)
                if (order[pos] == k) y = 168 + 23 * pos;
        l.check[static_cast<std::size_t>(k)] = {true, AccountRect(154, y, 15, 15), t0, 0, 0};
        // The wording differs here, but box 0 still stands for the same stored right.
        const UINT cap = (k == 0 && l.tabbed && k7000) ? IDS_RECORD : kAccountBoxCaption[k];
        label(800 + static_cast<UINT>(k), AccountRect(194, y + 1, l.tabbed ? 160 : 110, 14), t0, cap);
    }
    // Box 8 is not part of the rights table and has a field of its own, user_set_preset. Its y
    // continues the tabbed column: 168 + 23 * 8 = 352.
    if (l.setPreset) {
        l.check[8] = {true, AccountRect(154, 352, 15, 15), t0, 0, 0};
        label(814, AccountRect(194, 353, 160, 14), t0, IDS_SET_PRESET);
    }

    // Tabs and what stands on the other two.
    const bool logoutTab = k7000 ? l.tabbed : (group == kGroupP6000 && l.tabbed && in.autoLogout);
    // On the P7000 tabbed already implies the archive log, so the group test is enough there.
    const bool archiveTab = k7000 ? l.tabbed : (l.tabbed && (group == kGroupP7000 || in.archiveLog));
    if (l.tabbed) {
        const CRect three[3] = {AccountRect(2, 0, 133, 24), AccountRect(135, 0, 133, 24),
                                AccountRect(268, 0, 133, 24)};
        const CRect two[2] = {AccountRect(2, 0, 200, 24), AccountRect(202, 0, 200, 24)};
        if (logoutTab && archiveTab) {
            for (int k = 0; k < 3; ++k) l.tab[static_cast<std::size_t>(k)] = {true, three[k], 7, 0, 0};
            l.tabStrip = {IDB_TAB3_LEFT, IDB_TAB3_MID, IDB_TAB3_RIGHT};
        } else if (logoutTab || archiveTab) {
            // An idle tab button is not placed; the other takes the right half.
            l.tab[0] = {true, two[0], 7, 0, 0};
            // The index keeps its meaning wherever the button stands: 1 is logout and 2 is
            // archive, even when either takes the right half.
            l.tab[logoutTab ? 1 : 2] = {true, two[1], 7, 0, 0};
            // The right-hand bitmap is given twice, so that button 1 or button 2 finds it under
            // its own index.
            l.tabStrip = {IDB_TAB2_LEFT, IDB_TAB2_RIGHT, IDB_TAB2_RIGHT};
        }
    }
    if (logoutTab) {
        label(808, caption(32), t1, IDS_LOCAL);
        label(809, caption(55), t1, IDS_CLIENT);
        label(810, value(31), t1, 0, true);
        label(811, value(54), t1, 0, true);
    }
    if (archiveTab) {
        // The P7000 has no logout tab, which leaves 808 and 809 free for it. Where both tabs can
        // exist, the archive captions have to use 812 and 813.
        const UINT first = group == kGroupP7000 ? 808 : 812;
        label(first, caption(32), t2, IDS_PASSWORD);
        label(first + 1, caption(55), t2, IDS_CONFIRM);
        // Edits 3 and 4 hold the archive password and its confirmation; 0 to 2 belong to the
        // account tab.
        edit(3, 29, t2);
        edit(4, 52, t2);
        l.change = {true, AccountRect(304, 396, 97, 22), t2, IDS_CHANGE_PASSWORD, 0};
    }
    const bool liveCh = k7000 ? (l.tabbed && in.family != MF_K7000 && v.AtLeast(3, 7))
                              : (group == kGroupP7000 ? v.AtLeast(4, 8) : v.major >= 5);
    if (liveCh) l.liveCh = {true, AccountRect(2, 396, 97, 22), t0, IDS_LIVE_CH, 0};
    if (l.tabbed)
        l.background = {l.setPreset ? IDB_SETUP_ACCOUNT_TAB0_PRESET_BG : IDB_SETUP_ACCOUNT_TAB0_BG,
                        IDB_SETUP_ACCOUNT_TAB1_BG, IDB_SETUP_ACCOUNT_TAB2_BG};
    else
        l.background = {IDB_SETUP_ACCOUNT_USERS_BG, 0, 0};
    return l;
}

// The position is the user index. Numbering starts after Admin and Manager, so index 2 carries the
// number 1.
std::vector<CString> AccountUserNames(int count) {
    std::vector<CString> out;
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            out.push_back(LoadResString(IDS_ADMIN));
        } else if (i == 1) {
            out.push_back(LoadResString(IDS_MANAGER));
        } else {
            CString s;
            s.Format("%s%d", LoadResString(IDS_USER).c_str(), i - 1);
            out.push_back(s);
        }
    }
    return out;
}

namespace {

// The user table's fields of user u: the first set for users 0-5, the second for 6 and up.
struct AccountFields {
    // These are references to the field objects in db, not copies, so the struct is cheap to build
    // for each use.
    const DbU8& active;
    const DbText& id;
    const DbText& password;
    const DbU8& logoutLocal;
    const DbU8& logoutClient;
    const DbU8& right;
};
// Picks the set of fields but does not shift the index: user 7 gets the second set, and callers
// still pass 7 to it.
AccountFields AccountFieldsOf(int u) {
    if (u < 6)
        return {db::user_active,        db::user_id,   db::user_password, db::user_logout_local,
                db::user_logout_client, db::user_right};
    return {db::user_active_ext,        db::user_id_ext,   db::user_password_ext, db::user_logout_local_ext,
            db::user_logout_client_ext, db::user_right_ext};
}

}  // namespace

CSetupAccountPage::CSetupAccountPage(UINT nTemplate) : CSetupPage(nTemplate) {}

// Gives the ID edit and the four password edits one numbering: 1 and 2 are the account's password
// and confirmation, 3 and 4 the archive's. It does not check k, and an unplaced edit has no
// window.
CEdit& CSetupAccountPage::Edit(int k) {
    if (k == 0) return m_edId;
    return m_edPassword[static_cast<std::size_t>(k - 1)];
}

// Ties AccountMayChange to the current viewer and the selected user, so the answer can change
// whenever m_nUser does.
bool CSetupAccountPage::May(AccountAction a) const {
    if (m_layout.readOnly) return false;
    if (m_layout.mode < 2) return true;  // the client accounts are open to every known viewer
    return AccountMayChange(a, m_layout.tabbedRule, m_nLoginUserIndex, m_nUser);
}

// A stored byte above 3 gives an empty text. OpenItemPopup takes an empty cell as not settable, so
// such a value is left alone.
CString CSetupAccountPage::LogoutText(int step) const {
    if (step < 0 || step > 3) return CString();
    if (step == 1 && !m_layout.logout15m) return "5m";
    return kAccountLogoutSteps[step];
}

// The order matters: the facts feed the layout, the layout decides which windows are created, and
// ShowUser and ShowTab need those windows and m_nUser.
BOOL CSetupAccountPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const CRemoteSetupDlg* s = Setup();
    m_in.family = s->m_nFamily;
    m_in.version = {s->m_nMajor, s->m_nMinor};
    // The facts are read only for a selected recorder that is connected; otherwise m_in keeps its
    // defaults, while family and version are taken in either case.
    m_in.connected = s->m_nDvrIndex >= 0 && s->m_facts.connected;
    if (m_in.connected) {
        m_in.productMinor = s->m_facts.productMinor;
        m_in.hello14 = s->m_facts.hello14;
        m_in.subVariant = s->m_nSubVariant;
        m_in.archiveLog = s->m_facts.archiveLog;
        m_in.autoLogout = s->m_facts.autoLogout;
        m_in.level = s->m_facts.viewerLevel;
    }
    m_layout = ComputeAccountPageLayout(m_in);
    m_nLoginUserIndex = m_in.level;
    m_userNames = AccountUserNames(m_layout.userCount);
    // A background ID of 0 means there is none for that tab, so nothing is loaded.
    for (int t = 0; t < 3; ++t)
        if (m_layout.background[static_cast<std::size_t>(t)])
            m_bmpTabBack[static_cast<std::size_t>(t)].LoadBitmap(
                m_layout.background[static_cast<std::size_t>(t)]);

    const UINT tabCaptions[3] = {IDS_ACCOUNT, IDS_AUTO_LOGOUT, IDS_ARCHIVE_LOG};
    for (int t = 0; t < 3; ++t) {
        const AccountPageLayout::Ctl& c = m_layout.tab[static_cast<std::size_t>(t)];
        if (!c.placed) continue;
        CSkinTextButton& b = m_btnTab[static_cast<std::size_t>(t)];
        b.Create("", WS_CHILD | BS_PUSHBUTTON, c.rc, this, IDC_ACCOUNT_TAB + static_cast<UINT>(t));
        b.SetBitmap(m_layout.tabStrip[static_cast<std::size_t>(t)]);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.m_crCaption[0] = 0xFFFFFF;
        b.m_crCaption[1] = 0x0DB861;
        b.m_crCaption[2] = 0x0DB861;
        b.m_crCaption[3] = 0xB2AEAB;
        b.SetCaption(0, LoadResString(tabCaptions[t]), TRUE);
        b.MoveWindow(c.rc.left, c.rc.top, c.rc.Width(), c.rc.Height());
        b.ShowWindow(SW_SHOW);
    }
    // Disabling covers the mouse; OnCommand and OnChange test the same rule again.
    if (m_layout.tab[2].placed && !AccountMayChange(AccountAction::ArchiveTab, true, m_nLoginUserIndex, 0))
        m_btnTab[2].EnableWindow(FALSE);

    for (int i = 0; i < kAccountLabels; ++i) {
        const AccountPageLayout::Ctl& c = m_layout.label[static_cast<std::size_t>(i)];
        if (!c.placed) continue;
        CSetupCell& l = m_label[static_cast<std::size_t>(i)];
        const bool isValue = c.caption == 0;
        l.Create("", WS_CHILD | SS_NOTIFY, c.rc, this, IDC_ACCOUNT_LABEL + static_cast<UINT>(i));
        if (isValue) {
            l.SetBitmap(0, IDB_VALUE_LABEL);
            l.SetStyle(0xE6D200, 0x783C3C, 0x783C3C, TRUE, TRUE, 9, "Arial Bold");
        } else {
            l.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
            CString text = LoadResString(c.caption);
            // Numbers the client accounts, which share one caption: the text of IDS_USER is
            // followed by " 1", " 2" and so on.
            if (c.number) text.AppendFormat(" %d", c.number);
            l.SetText(text.c_str());
        }
        l.MoveWindow(c.rc.left, c.rc.top, c.rc.Width(), c.rc.Height());
    }
    for (int k = 0; k < kAccountEdits; ++k) {
        const AccountPageLayout::Ctl& c = m_layout.edit[static_cast<std::size_t>(k)];
        if (!c.placed) continue;
        // Every password edit is masked, so its text is neither shown nor copied.
        const DWORD style = WS_CHILD | ES_AUTOHSCROLL | (k == 0 ? 0 : ES_PASSWORD);
        CEdit& e = Edit(k);
        e.Create(style, c.rc, this, IDC_ACCOUNT_EDIT + static_cast<UINT>(k));
        e.SetLimitText(kAccountEditChars);
        if (k == 0)
            m_edId.SetTextColor(0x783C3C);
        else
            m_edPassword[static_cast<std::size_t>(k - 1)].SetTextColor(0x783C3C);
        // The three account edits stay closed until Edit or Add is picked in the popup, see
        // OnListPopupResult. The archive edits are open from the start.
        if (k < 3) e.EnableWindow(FALSE);
    }
    for (int k = 0; k < kAccountChecks; ++k) {
        const AccountPageLayout::Ctl& c = m_layout.check[static_cast<std::size_t>(k)];
        if (!c.placed) continue;
        CSkinCheckButton& b = m_check[static_cast<std::size_t>(k)];
        b.Create("", WS_CHILD | BS_AUTOCHECKBOX, c.rc, this, IDC_ACCOUNT_RIGHT + static_cast<UINT>(k));
        b.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
    }
    // Add starts disabled and is opened by OnAccountEditChange once the typed text qualifies.
    SetupStyleCommandButton(m_btnAdd, this, IDC_ACCOUNT_ADD, IDS_ADD, 304, 396);
    m_btnAdd.EnableWindow(FALSE);
    if (m_layout.change.placed) {
        SetupStyleCommandButton(m_btnChange, this, IDC_ACCOUNT_CHANGE, IDS_CHANGE_PASSWORD, 304, 396);
        m_btnChange.EnableWindow(FALSE);
    }
    if (m_layout.liveCh.placed) {
        SetupStyleCommandButton(m_btnLiveCh, this, IDC_ACCOUNT_LIVE_CH, IDS_LIVE_CH, 2, 396);
        // The P7000's caption is a fixed word of its own.
        if (SetupGroupOf(m_in.family) == kGroupP7000) m_btnLiveCh.SetCaption(0, "Live CH", TRUE);
    }
    if (m_layout.mode == 2) {
        // A page being returned to keeps the user selected before. Otherwise it opens on the
        // viewer's own entry, or on user 0 when it is read-only.
        if (!m_bReturning) m_nUser = m_nLoginUserIndex >= 0 && !m_layout.readOnly ? m_nLoginUserIndex : 0;
        // A kept index could lie past the present table, and ShowUser uses it for m_userNames
        // without a check of its own.
        m_nUser = std::clamp(m_nUser, 0, m_layout.userCount - 1);
    } else {
        m_nUser = 0;
    }
    ShowUser();
    // Apart from the tab buttons the controls were created without being visible, so this call is
    // what brings up those of the first tab.
    ShowTab(0);
    return TRUE;
}

void CSetupAccountPage::OnDestroy() {
    // What was typed goes with the page.
    m_bGoing = true;
    // Starts at 1, since edit 0 is the ID and holds no password. Edits that the layout did not
    // place have no window and are passed over.
    for (int k = 1; k < kAccountEdits; ++k)
        if (Edit(k).GetSafeHwnd()) Edit(k).SetWindowText("");
    CSetupPage::OnDestroy();
}

// Copies the record into the controls and writes nothing back. It must run after each change of
// m_nUser, or the cells would show one user while the handlers write to another.
void CSetupAccountPage::ShowUser() {
    DbRecord& db = Record();
    if (m_layout.mode < 2) {
        constexpr UINT kValueIds[5] = {795, 796, 800, 801, 802};
        for (int a = 0; a < (m_layout.mode == 0 ? 2 : 5); ++a)
            Label(kValueIds[a]).SetText(db.GetText(db::client_account_id, a).c_str());
        return;
    }
    const int u = m_nUser;
    const AccountFields f = AccountFieldsOf(u);
    Label(797).SetText(m_userNames[static_cast<std::size_t>(u)].c_str());
    CString id = db.GetText(f.id, u);
    // The name is for display; the stored ID stays empty. It is also what the ID edit offers when
    // Edit is chosen, because that takes the text of the cell.
    if (id.IsEmpty() && m_layout.nameForEmptyId) id = m_userNames[static_cast<std::size_t>(u)];
    Label(798).SetText(id.c_str());
    // A byte other than 0 or 1 leaves the cell blank, and OpenItemPopup then offers no list for
    // it.
    const BYTE active = db.Get(f.active, u);
    Label(799).SetText(active == 0   ? LoadResString(IDS_OFF).c_str()
                       : active == 1 ? LoadResString(IDS_ON).c_str()
                                     : "");
    // The right is stored by row, not by box, so the box number has to go through AccountRowOfBox.
    for (int k = 0; k < 8; ++k)
        if (m_layout.check[static_cast<std::size_t>(k)].placed)
            m_check[static_cast<std::size_t>(k)].SetCheck(
                db.Get(f.right, AccountRowOfBox(k), u) == 1 ? BST_CHECKED : BST_UNCHECKED);
    // Cells 810 and 811 are placed together, so testing one is enough.
    if (m_layout.label[810 - IDC_ACCOUNT_LABEL].placed) {
        Label(810).SetText(LogoutText(db.Get(f.logoutLocal, u)).c_str());
        Label(811).SetText(LogoutText(db.Get(f.logoutClient, u)).c_str());
    }
    if (m_layout.setPreset)
        m_check[8].SetCheck(db.Get(db::user_set_preset, u) == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Shows a control if its mask holds the bit of the tab: tab 1 gives bit 2, and a control with mask
// 7 would appear on all three.
void CSetupAccountPage::ShowTab(int tab) {
    if (tab < 0 || tab > 2) return;
    m_nTab = tab;
    const BYTE bit = static_cast<BYTE>(1u << tab);
    for (int t = 0; t < 3; ++t)
        if (m_layout.tab[static_cast<std::size_t>(t)].placed)
            m_btnTab[static_cast<std::size_t>(t)].SetState(t == tab ? 1 : 0);
    // Unplaced controls were not created, so they must not be touched here.
    auto show = [bit](CWnd& w, const AccountPageLayout::Ctl& c) {
        if (c.placed) w.ShowWindow((c.tabs & bit) ? SW_SHOW : SW_HIDE);
    };
    for (int i = 0; i < kAccountLabels; ++i)
        show(m_label[static_cast<std::size_t>(i)], m_layout.label[static_cast<std::size_t>(i)]);
    for (int k = 0; k < kAccountEdits; ++k) show(Edit(k), m_layout.edit[static_cast<std::size_t>(k)]);
    for (int k = 0; k < kAccountChecks; ++k)
        show(m_check[static_cast<std::size_t>(k)], m_layout.check[static_cast<std::size_t>(k)]);
    show(m_btnAdd, m_layout.add);
    show(m_btnChange, m_layout.change);
    show(m_btnLiveCh, m_layout.liveCh);
    // m_edPassword[2] is the first archive edit, the one numbered 3 in Edit.
    if (tab == 2) m_edPassword[2].SetFocus();
    // Each tab can have its own background, so the whole page is redrawn.
    Invalidate(TRUE);
}

// Returns the account edits to their state before Edit or Add was picked, so text typed for one
// account cannot be stored under another.
void CSetupAccountPage::ClearAccountEdits() {
    for (int k = 0; k < 3; ++k) {
        Edit(k).SetWindowText("");
        Edit(k).EnableWindow(FALSE);
    }
    m_btnAdd.EnableWindow(FALSE);
}

// Returns -1 for a label that is not a client account; OpenItemPopup turns that away.
int CSetupAccountPage::ClientAccountOfLabel(UINT id) const {
    constexpr UINT kValueIds[5] = {795, 796, 800, 801, 802};
    for (int a = 0; a < (m_layout.mode == 0 ? 2 : 5); ++a)
        if (kValueIds[a] == id) return a;
    return -1;
}

// Builds the list for a clicked cell and hands it to the setup window. In modes 0 and 1 item is
// the account; in mode 2 it is 0 for user, 1 for ID, 2 for activation and 5 or 6 for the logout
// steps.
void CSetupAccountPage::OpenItemPopup(int item) {
    if (m_layout.readOnly || Leaving()) return;
    UINT id = 0;
    ListPopupRequest req;
    int popupItem = item;
    if (m_layout.mode < 2) {
        constexpr UINT kValueIds[5] = {795, 796, 800, 801, 802};
        if (item < 0 || item >= (m_layout.mode == 0 ? 2 : 5)) return;
        id = kValueIds[item];
        ClearAccountEdits();
        CString text;
        Label(id).GetWindowText(text);
        // Kept until the answer arrives, where it decides whether the ID edit is prefilled and
        // whether index 1 means delete.
        m_bEditExisting = !text.IsEmpty();
        if (m_bEditExisting)
            req.texts = {LoadResString(IDS_EDIT), LoadResString(IDS_DEL)};
        else
            req.texts = {LoadResString(IDS_ADD)};
        req.nWidth = 140;
    } else {
        CString text;
        switch (item) {
            case 0:
                id = 797;
                Label(id).GetWindowText(text);
                if (text.IsEmpty() || !May(AccountAction::ChooseUser)) return;
                // Only the Admin's list begins with user 0. For others it begins at user 1, and
                // OnListPopupResult has to add that shift back.
                for (int u = m_nLoginUserIndex == 0 ? 0 : 1; u < m_layout.userCount; ++u)
                    req.texts.push_back(m_userNames[static_cast<std::size_t>(u)]);
                req.nWidth = 150;
                break;
            case 1:
                id = 798;
                if (!May(AccountAction::EditId)) return;
                ClearAccountEdits();
                Label(id).GetWindowText(text);
                // Tabbed pages offer no deletion, so the list has the single entry Edit even when
                // the ID is empty.
                if (m_layout.tabbed) {
                    m_bEditExisting = true;
                    req.texts = {LoadResString(IDS_EDIT)};
                } else {
                    m_bEditExisting = !text.IsEmpty();
                    if (m_bEditExisting)
                        req.texts = {LoadResString(IDS_EDIT), LoadResString(IDS_DEL)};
                    else
                        req.texts = {LoadResString(IDS_ADD)};
                }
                req.nWidth = 140;
                break;
            case 2:
                id = 799;
                Label(id).GetWindowText(text);
                if (text.IsEmpty() || !May(AccountAction::Activate)) return;
                req.texts = {LoadResString(IDS_OFF), LoadResString(IDS_ON)};
                req.nWidth = 140;
                break;
            case 5:
            case 6:
                id = item == 5 ? 810 : 811;
                if (!m_layout.label[id - IDC_ACCOUNT_LABEL].placed ||
                    !m_layout.clickable[id - IDC_ACCOUNT_LABEL])
                    return;
                Label(id).GetWindowText(text);
                if (text.IsEmpty() || !May(AccountAction::LogoutOrPreset)) return;
                for (int k = 0; k < 4; ++k) req.texts.push_back(LogoutText(k));
                req.nWidth = 120;
                // The popup knows the logout cells as 3 and 4, and the answer comes back under
                // these numbers rather than 5 and 6.
                popupItem = item == 5 ? 3 : 4;
                break;
            default:
                return;
        }
    }
    CSetupCell& cell = Label(id);
    RECT rc;
    cell.GetWindowRect(&rc);
    req.rcAnchor = rc;
    req.nAnchorX = cell.PressPoint().x;
    req.nAnchorY = cell.PressPoint().y;
    Setup()->OpenListPopup(this, popupItem, req, FALSE);
}

// Applies the choice made in the popup. Rights are tested again, because the answer arrives later
// than the click that was checked. A negative index changes nothing.
void CSetupAccountPage::OnListPopupResult(int nItem, int nIndex) {
    if (Leaving() || m_layout.readOnly || nIndex < 0) return;
    DbRecord& db = Record();
    // Opens the three edits and selects the whole ID, so typing replaces it. The passwords start
    // empty and have to be typed again even if just the ID changes.
    auto beginEdit = [this](const CString& proposed) {
        for (int k = 0; k < 3; ++k) Edit(k).EnableWindow(TRUE);
        m_edId.SetWindowText(m_bEditExisting ? proposed.c_str() : "");
        m_edId.SetFocus();
        m_edId.SetSel(0, -1);
    };
    if (m_layout.mode < 2) {
        if (nItem < 0 || nItem >= (m_layout.mode == 0 ? 2 : 5)) return;
        m_nUser = nItem;
        constexpr UINT kValueIds[5] = {795, 796, 800, 801, 802};
        CString text;
        Label(kValueIds[nItem]).GetWindowText(text);
        if (nIndex == 0) {
            beginEdit(text);
        } else if (nIndex == 1 && m_bEditExisting) {
            // Both fields go, so no password is left behind an empty ID.
            Label(kValueIds[nItem]).SetText("");
            db.SetText(db::client_account_id, nItem, "");
            db.SetText(db::client_account_password, nItem, "");
        }
        return;
    }
    const AccountFields f = AccountFieldsOf(m_nUser);
    switch (nItem) {
        case 0: {
            if (!May(AccountAction::ChooseUser)) return;
            // Undoes the shift of the list: for a Manager index 0 is user 1, for the Admin it is
            // user 0.
            const int u = nIndex + (m_nLoginUserIndex == 0 ? 0 : 1);
            if (u >= m_layout.userCount) return;
            m_nUser = u;
            // Typed text belongs to the previous user and is dropped before the new one is shown.
            ClearAccountEdits();
            ShowUser();
            break;
        }
        case 1: {
            if (!May(AccountAction::EditId)) return;
            CString text;
            Label(798).GetWindowText(text);
            if (nIndex == 0) {
                beginEdit(text);
            } else if (nIndex == 1 && m_bEditExisting && !m_layout.tabbed) {
                Label(798).SetText("");
                db.SetText(f.id, m_nUser, "");
                db.SetText(f.password, m_nUser, "");
            }
            break;
        }
        case 2:
            // The index is stored as it stands, 0 for off and 1 for on, so the list order and this
            // bound belong together.
            if (nIndex > 1 || !May(AccountAction::Activate)) return;
            db.Set(f.active, m_nUser, static_cast<std::uint8_t>(nIndex));
            Label(799).SetText(LoadResString(nIndex ? IDS_ON : IDS_OFF).c_str());
            break;
        case 3:
        case 4:
            // As with activation, the index is the stored step; 3 is the last one LogoutText can
            // show.
            if (nIndex > 3 || !May(AccountAction::LogoutOrPreset)) return;
            db.Set(nItem == 3 ? f.logoutLocal : f.logoutClient, m_nUser, static_cast<std::uint8_t>(nIndex));
            Label(nItem == 3 ? 810 : 811).SetText(LogoutText(nIndex).c_str());
            break;
        default:
            break;
    }
}

// Opens Add when ID, password and confirmation are filled, the two passwords agree and, in mode 2,
// the password is not on the refused list. The client accounts of modes 0 and 1 skip that list.
void CSetupAccountPage::OnAccountEditChange() {
    CString id, pw, confirm;
    m_edId.GetWindowText(id);
    m_edPassword[0].GetWindowText(pw);
    m_edPassword[1].GetWindowText(confirm);
    bool ok = !id.IsEmpty() && !pw.IsEmpty() && !confirm.IsEmpty() && pw == confirm;
    if (ok && m_layout.mode == 2)
        for (std::string& refused : RefusedPasswordList()) {
            if (refused == pw.str()) ok = false;
            // Wiping goes on after a match, so the loop runs to its end instead of stopping early.
            WipeFieldBytes(refused.data(), refused.size());
        }
    AccountWipe(pw);
    AccountWipe(confirm);
    m_btnAdd.EnableWindow(ok && !m_layout.readOnly);
}

void CSetupAccountPage::OnAdd() {
    if (m_layout.readOnly) return;
    DbRecord& db = Record();
    CString id, pw, confirm;
    m_edId.GetWindowText(id);
    m_edPassword[0].GetWindowText(pw);
    m_edPassword[1].GetWindowText(confirm);
    id = AccountCut(id, kAccountTextMax);
    const CString cutPw = AccountCut(pw, kAccountTextMax);
    // The full text is wiped before the cut one takes its place.
    AccountWipe(pw);
    pw = cutPw;
    // Tested again because a change of the ID edit does not run OnAccountEditChange: an ID emptied
    // last would leave Add open. Both passwords are cut to the same length before they are
    // compared.
    const bool ready = !id.IsEmpty() && !pw.IsEmpty() && pw == AccountCut(confirm, kAccountTextMax);
    AccountWipe(confirm);
    // On a refused ID the edits keep their text, so the viewer can correct the ID and press Add
    // again.
    auto refuseId = [this] {
        m_edId.SetFocus();
        m_edId.SetSel(0, -1);
    };
    if (!ready) {
        AccountWipe(pw);
        return;
    }
    if (m_layout.mode < 2) {
        const int a = m_nUser;
        // Client account IDs are compared exactly, so "Bob" and "bob" may both exist here, unlike
        // in the user table below. The account being edited is left out, which lets it keep its
        // ID.
        for (int i = 0; i < 5; ++i)
            if (i != a && db.GetText(db::client_account_id, i) == id) {
                AccountWipe(pw);
                refuseId();
                return;
            }
        constexpr UINT kValueIds[5] = {795, 796, 800, 801, 802};
        Label(kValueIds[a]).SetText(id.c_str());
        db.SetText(db::client_account_id, a, id.c_str());
        db.SetText(db::client_account_password, a, pw.c_str());
    } else {
        if (!May(AccountAction::EditId)) {
            AccountWipe(pw);
            return;
        }
        // Case is ignored in the comparison, so "Bob" is refused if another user is "BOB"; the ID
        // is still stored as typed.
        CString lower = id;
        lower.MakeLower();
        for (int i = 0; i < m_layout.userCount; ++i) {
            if (i == m_nUser) continue;
            CString other = db.GetText(AccountFieldsOf(i).id, i);
            other.MakeLower();
            if (!other.IsEmpty() && other == lower) {
                AccountWipe(pw);
                refuseId();
                return;
            }
        }
        // Passwords are not compared with the other users': an equal one would tell the typist
        // another account's password.
        const AccountFields f = AccountFieldsOf(m_nUser);
        Label(798).SetText(id.c_str());
        db.SetText(f.id, m_nUser, id.c_str());
        db.SetText(f.password, m_nUser, pw.c_str());
    }
    AccountWipe(pw);
    // Closes the edits again, so another change has to start from the popup.
    ClearAccountEdits();
}

// Opens Change when both archive edits agree and are not empty.
void CSetupAccountPage::OnArchiveEditChange() {
    CString a, b;
    m_edPassword[2].GetWindowText(a);
    m_edPassword[3].GetWindowText(b);
    const bool ok = !a.IsEmpty() && a == b;
    AccountWipe(a);
    AccountWipe(b);
    m_btnChange.EnableWindow(ok && !m_layout.readOnly);
}

void CSetupAccountPage::OnChange() {
    // Tested at the moment of writing too, not just through the disabled tab.
    if (m_layout.readOnly || !AccountMayChange(AccountAction::ArchiveTab, true, m_nLoginUserIndex, 0)) return;
    CString a, b;
    m_edPassword[2].GetWindowText(a);
    m_edPassword[3].GetWindowText(b);
    if (!a.IsEmpty() && a == b && m_layout.archiveStored) {
        CString cut = AccountCut(a, kAccountArchiveMax);
        Record().SetText(db::archive_password, cut.c_str());
        AccountWipe(cut);
    }
    AccountWipe(a);
    AccountWipe(b);
    m_edPassword[2].SetWindowText("");
    m_edPassword[3].SetWindowText("");
    m_btnChange.EnableWindow(FALSE);
}

// The check box toggles itself before this runs, so GetCheck gives the new state. When the change
// is not allowed, the old state has to be put back from the record.
void CSetupAccountPage::OnRightCheck(int box) {
    CSkinCheckButton& b = m_check[static_cast<std::size_t>(box)];
    DbRecord& db = Record();
    const int u = m_nUser;
    if (box == 8) {
        const bool ok = m_layout.setPreset && May(AccountAction::LogoutOrPreset);
        if (ok)
            db.Set(db::user_set_preset, u, static_cast<std::uint8_t>(b.GetCheck() == BST_CHECKED));
        else
            b.SetCheck(db.Get(db::user_set_preset, u) == 1 ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    const int r = AccountRowOfBox(box);
    const AccountFields f = AccountFieldsOf(u);
    // Box 2 of user 0 cannot be changed in layouts that set adminMenuSetLocked, whoever the viewer
    // is.
    const bool lockedMenuSet = m_layout.adminMenuSetLocked && box == 2 && u == 0;
    if (m_layout.mode == 2 && May(AccountAction::Right) && !lockedMenuSet) {
        db.Set(f.right, r, u, static_cast<std::uint8_t>(b.GetCheck() == BST_CHECKED));
        return;
    }
    // The locked box is shown checked without reading or writing the record.
    if (lockedMenuSet)
        b.SetCheck(BST_CHECKED);
    else
        b.SetCheck(db.Get(f.right, r, u) == 1 ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CSetupAccountPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Messages that arrive while the page is closing are taken and dropped, including the
    // EN_CHANGE raised by OnDestroy.
    if (Leaving() || m_bGoing) return TRUE;
    if (code == EN_CHANGE) {
        // The two pairs of password edits have separate tests, one for Add and one for Change; the
        // ID edit triggers neither.
        if (id == IDC_ACCOUNT_EDIT + 1 || id == IDC_ACCOUNT_EDIT + 2) OnAccountEditChange();
        if (id == IDC_ACCOUNT_EDIT + 3 || id == IDC_ACCOUNT_EDIT + 4) OnArchiveEditChange();
        return TRUE;
    }
    // Labels created with SS_NOTIFY report a click as STN_CLICKED, which has the same value as
    // BN_CLICKED, so they pass this test along with the buttons.
    if (code != BN_CLICKED) return CSetupPage::OnCommand(wParam, lParam);
    if (id >= IDC_ACCOUNT_LABEL && id < IDC_ACCOUNT_LABEL + kAccountLabels) {
        const std::size_t i = id - IDC_ACCOUNT_LABEL;
        // Captions send clicks too; only cells marked clickable go on to a popup.
        if (!m_layout.label[i].placed || !m_layout.clickable[i]) return TRUE;
        if (m_layout.mode < 2) {
            OpenItemPopup(ClientAccountOfLabel(id));
        } else {
            switch (id) {
                case 797:
                    OpenItemPopup(0);
                    break;
                case 798:
                    OpenItemPopup(1);
                    break;
                case 799:
                    OpenItemPopup(2);
                    break;
                case 810:
                    OpenItemPopup(5);
                    break;
                case 811:
                    OpenItemPopup(6);
                    break;
                default:
                    break;
            }
        }
        return TRUE;
    }
    if (id >= IDC_ACCOUNT_RIGHT && id < IDC_ACCOUNT_RIGHT + kAccountChecks) {
        OnRightCheck(static_cast<int>(id - IDC_ACCOUNT_RIGHT));
        return TRUE;
    }
    if (id >= IDC_ACCOUNT_TAB && id < IDC_ACCOUNT_TAB + 3) {
        const int tab = static_cast<int>(id - IDC_ACCOUNT_TAB);
        // An open popup belongs to a cell of the tab being left, so it is closed first.
        Setup()->ClosePopups();
        if (tab == 2 && !AccountMayChange(AccountAction::ArchiveTab, true, m_nLoginUserIndex, 0)) return TRUE;
        ShowTab(tab);
        return TRUE;
    }
    switch (id) {
        case IDC_ACCOUNT_ADD:
            OnAdd();
            return TRUE;
        case IDC_ACCOUNT_CHANGE:
            OnChange();
            return TRUE;
        case IDC_ACCOUNT_LIVE_CH:
            // Hands the selected user on to the live channel page.
            if (m_layout.liveCh.placed) SwitchTo(SetupSwitch::LiveChannel, m_nUser);
            return TRUE;
        default:
            return CSetupPage::OnCommand(wParam, lParam);
    }
}

BOOL CSetupAccountPage::OnEraseBkgnd(CDC* pDC) {
    // m_nTab selects the bitmap; untabbed pages stay at 0. Returning TRUE tells Windows that the
    // background is done.
    DrawSkinBitmap(pDC, m_bmpTabBack[static_cast<std::size_t>(m_nTab)], 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
