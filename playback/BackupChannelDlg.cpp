/*
 * Builds the backup channel page, whose behaviour is all inherited.
 */
#include "playback/BackupChannelDlg.h"

CPanelPage* CBackupChannelDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CBackupChannelDlg(&panel);
}
