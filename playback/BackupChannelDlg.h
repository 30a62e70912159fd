// The Backup menu's channel page: the search channel page in the backup slot, editing the same mask.
#pragma once

#include "playback/SearchChannelDlg.h"

inline constexpr UINT IDD_BACKUP_CHANNEL = 980;

class CBackupChannelDlg : public CSearchChannelDlg {
public:
    explicit CBackupChannelDlg(CRemotePanelDlg* panel) : CSearchChannelDlg(panel, PanelPage::BackupChannel) {}
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);
};
