// The System menu's Account page, one class per page family over one implementation: the recorder's
// login accounts (ID, password, activation, rights, auto log-out steps, Set Preset), the archive
// password, and on older records the short list of client accounts. What the viewer may change follows
// the level the recorder's rights record gave the login; an unknown level leaves the page read-only.
// Passwords are typed into masked edits only; none is ever shown, traced or read back from the record.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/DvrDB.h"
#include "records/ModelFamily.h"
#include "setup/SetupHost.h"
#include "setup/SetupPage.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"

inline constexpr UINT IDC_ACCOUNT_TAB = 470;  // 470 Account, 471 Auto Log-out, 472 Archive Log
inline constexpr UINT IDC_ACCOUNT_LIVE_CH = 480;
inline constexpr UINT IDC_ACCOUNT_ADD = 482;
inline constexpr UINT IDC_ACCOUNT_CHANGE = 483;
inline constexpr UINT IDC_ACCOUNT_LABEL = 790;  // 790 .. 814
inline constexpr UINT IDC_ACCOUNT_EDIT = 530;   // 530 ID, 531 password, 532 confirm, 533/534 archive
inline constexpr UINT IDC_ACCOUNT_RIGHT = 490;  // 490 .. 497 the rights, 498 Set Preset
inline constexpr int kAccountLabels = 25;
inline constexpr int kAccountEdits = 5;
inline constexpr int kAccountChecks = 9;
inline constexpr int kAccountMaxUsers = 27;

// The registry key and value of the passwords the user table refuses, comma-separated.
inline constexpr char kRemoteSetupKey[] = "Software\\Pellorn\\DUR_OZU\\Remote Setup";
inline constexpr char kRefusedPasswordListValue[] = "RefusedPasswordList";
// The setting's entries; the default when it is not set.
std::vector<std::string> RefusedPasswordList();

// What a viewer at a level may do to the shown user. Levels below 0 are unknown: nothing is allowed.
enum class AccountAction { ChooseUser, EditId, Activate, Right, LogoutOrPreset, ArchiveTab };
bool AccountMayChange(AccountAction a, bool tabbedRule, int level, int user);

struct AccountPageInput {
    int family = MF_K7000;
    DbVersion version;
    bool connected = false;
    BYTE productMinor = 0;
    BYTE hello14 = 0;
    BYTE subVariant = 0;
    BYTE archiveLog = 0, autoLogout = 0;
    int level = -1;  // the viewer's level; -1 unknown
};

// Tab bits of a control: the tabs it shows on (an untabbed page has tab 0 only).
enum AccountTabBit : BYTE { kAccountTab0 = 1, kAccountTab1 = 2, kAccountTab2 = 4 };

struct AccountPageLayout {
    int mode = 0;  // 0 two client accounts, 1 five, 2 the user table
    bool tabbed = false;
    bool tabbedRule = false;  // which column of the who-may-change table holds
    int userCount = 6;
    bool setPreset = false;
    bool readOnly = false;  // an unknown level, or one past the user table
    struct Ctl {
        bool placed = false;
        CRect rc;
        BYTE tabs = 0;
        UINT caption = 0;  // IDS_ of a caption; 0 for a cell the page fills
        int number = 0;    // a client account's caption: "User n"
    };
    std::array<Ctl, kAccountLabels> label;
    std::array<Ctl, kAccountEdits> edit;
    std::array<Ctl, kAccountChecks> check;
    std::array<Ctl, 3> tab;
    std::array<UINT, 3> tabStrip{};
    Ctl liveCh, add, change;
    std::array<UINT, 3> background{};
    std::array<bool, kAccountLabels> clickable{};
    bool archiveStored = true;  // false: "Change" only empties the edits
    bool logout15m = true;      // step 1 reads "15m", else "5m"
    bool nameForEmptyId = false;
    bool adminMenuSetLocked = false;  // the Admin's Menu set stays ticked
};
AccountPageLayout ComputeAccountPageLayout(const AccountPageInput& in);

// The user table's names: Admin, Manager, User1 ...
std::vector<CString> AccountUserNames(int count);

class CSetupAccountPage : public CSetupPage {
public:
    explicit CSetupAccountPage(UINT nTemplate);
    // bReturning: the Live CH page hands back the user it was opened for.
    void SetReturn(bool bReturning, int nUser) {
        m_bReturning = bReturning;
        if (bReturning) m_nUser = nUser;
    }
    void OnListPopupResult(int nItem, int nIndex) override;
    const AccountPageLayout& Layout() const { return m_layout; }
    int User() const { return m_nUser; }
    int Tab() const { return m_nTab; }
    int Level() const { return m_nLoginUserIndex; }
    // A value label as a click on it would open it.
    void OpenItemPopup(int item);

    std::array<CSkinTextButton, 3> m_btnTab;
    CSkinTextButton m_btnLiveCh, m_btnAdd, m_btnChange;
    std::array<CSetupCell, kAccountLabels> m_label;
    CHostNameEdit m_edId;
    std::array<CDigitEdit, 4> m_edPassword;  // password, confirm, archive password, confirm
    std::array<CSkinCheckButton, kAccountChecks> m_check;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CEdit& Edit(int k);
    CSetupCell& Label(UINT id) { return m_label[id - IDC_ACCOUNT_LABEL]; }
    void ShowUser();
    void ShowTab(int tab);
    void OnAccountEditChange();
    void OnArchiveEditChange();
    void OnAdd();
    void OnChange();
    void OnRightCheck(int box);
    void ClearAccountEdits();
    bool May(AccountAction a) const;
    int ClientAccountOfLabel(UINT id) const;
    CString LogoutText(int step) const;

    AccountPageInput m_in;
    AccountPageLayout m_layout;
    bool m_bReturning = false;
    bool m_bEditExisting = false;
    bool m_bGoing = false;  // being destroyed: edit changes are not acted on
    int m_nUser = 0;
    int m_nTab = 0;
    int m_nLoginUserIndex = -1;
    std::vector<CString> m_userNames;
    std::array<CBitmap, 3> m_bmpTabBack;
};

class CSetupAccountPage_K7000 : public CSetupAccountPage {
public:
    CSetupAccountPage_K7000() : CSetupAccountPage(1155) {}
};
class CSetupAccountPage_P7000 : public CSetupAccountPage {
public:
    CSetupAccountPage_P7000() : CSetupAccountPage(1156) {}
};
class CSetupAccountPage_P6000 : public CSetupAccountPage {
public:
    CSetupAccountPage_P6000() : CSetupAccountPage(1157) {}
};

// The rights: record row r's check box (490 + box), in record-row order.
inline constexpr int kAccountRightBox[8] = {0, 2, 4, 7, 6, 1, 3, 5};
