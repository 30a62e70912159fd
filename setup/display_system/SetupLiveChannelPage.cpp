/*
 * Supplies the on/off rows page with one user's live channels: RowValue and SetRowValue map a row
 * to the record field at that user and channel. Whether anything may change is worked out once, in
 * OnInitDialog, and MayChange repeats that answer.
 */
#include "setup/display_system/SetupLiveChannelPage.h"

#include <algorithm>

#include "records/DvrDBFields.h"
#include "setup/display_system/SetupAccountPage.h"

// The clamp keeps the user index inside the account table: -1 becomes 0.
CSetupLiveChannelPage::CSetupLiveChannelPage(int nUser)
    : CSetupOnOffRowsPage(IDD_SETUP_LIVE_CHANNEL, db::user_live_channel, SetupSwitch::Account),
      m_nUserIndex(std::clamp(nUser, 0, kAccountMaxUsers - 1)) {}

BOOL CSetupLiveChannelPage::OnInitDialog() {
    const CRemoteSetupDlg* s = Setup();
    // The Account page's rules decide: the same layout, level and user.
    AccountPageInput in;
    in.family = s->m_nFamily;
    in.version = {s->m_nMajor, s->m_nMinor};
    in.connected = s->m_nDvrIndex >= 0 && s->m_facts.connected;
    if (in.connected) {
        in.productMinor = s->m_facts.productMinor;
        in.hello14 = s->m_facts.hello14;
        in.archiveLog = s->m_facts.archiveLog;
        in.autoLogout = s->m_facts.autoLogout;
        in.level = s->m_facts.viewerLevel;
    }
    const AccountPageLayout l = ComputeAccountPageLayout(in);
    m_nLoginUserIndex = in.level;
    // A slot at or beyond this layout's userCount stays unchangeable, although the constructor's
    // clamp lets it through.
    m_bMayChange = !l.readOnly && l.mode == 2 && m_nUserIndex < l.userCount &&
                   AccountMayChange(AccountAction::Right, l.tabbedRule, m_nLoginUserIndex, m_nUserIndex);
    // Called last, so the base page starts with m_bMayChange already settled.
    return CSetupOnOffRowsPage::OnInitDialog();
}

bool CSetupLiveChannelPage::MayChange() const {
    return m_bMayChange;
}

std::uint8_t CSetupLiveChannelPage::RowValue(int row) const {
    return Record().Get(Field(), m_nUserIndex, row);
}

void CSetupLiveChannelPage::SetRowValue(int row, std::uint8_t v) {
    Record().Set(Field(), m_nUserIndex, row, v);
}

void CSetupLiveChannelPage::OnPrev() {
    Setup()->ShowPage(SetupSwitch::Account, 1, m_nUserIndex);
}
