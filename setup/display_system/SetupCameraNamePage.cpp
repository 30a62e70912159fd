/*
 * Creates an edit and a caption per channel, fills the edits from the cam_title texts and stores a
 * title as soon as it is typed. EN_CHANGE reaches OnCommand, which turns the control id into a row
 * for OnTitleChange.
 */
#include "setup/display_system/SetupCameraNamePage.h"

#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

CSetupCameraNamePage::CSetupCameraNamePage()
    : CSetupPage(IDD_SETUP_CAMERA_NAME, {}, IDB_LOCALSETUP_CAMNAME_BG) {}

BOOL CSetupCameraNamePage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_nChannels = SetupPageChannelCount(Setup()->m_facts);
    // SetWindowText on an edit raises EN_CHANGE too. Without this flag, filling the rows would
    // write each title straight back to the record.
    m_bLoading = true;
    for (int i = 0; i < m_nChannels; ++i) {
        CHostNameEdit& e = m_edTitle[static_cast<std::size_t>(i)];
        e.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, SetupRowControlRect(kCameraNameEdit, i), this,
                 kCameraNameEdit.firstId + static_cast<UINT>(i));
        e.SetTextColor(0x783C3C);
        e.SetLimitText(kSetupCameraTitleChars);
        e.SetWindowText(Record().GetText(db::cam_title, i).c_str());
        CSkinLabel& l = m_label[static_cast<std::size_t>(i)];
        l.Create("", WS_CHILD | WS_VISIBLE, SetupRowControlRect(kCameraNameLabel, i), this,
                 kCameraNameLabel.firstId + static_cast<UINT>(i));
        l.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
        l.SetText(SetupChannelCaption(i).c_str());
    }
    m_bLoading = false;
    return TRUE;
}

void CSetupCameraNamePage::OnTitleChange(int row) {
    // Rows from m_nChannels on have no edit window, so they are turned away along with changes
    // made while loading.
    if (m_bLoading || row < 0 || row >= m_nChannels) return;
    CString text;
    m_edTitle[static_cast<std::size_t>(row)].GetWindowText(text);
    Record().SetText(db::cam_title, row, text.c_str());
}

BOOL CSetupCameraNamePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE && id >= IDC_SETUP_CAMERA_TITLE && id < IDC_SETUP_CAMERA_TITLE + 16) {
        // The id offset is the row: 530 is row 0, 533 is row 3.
        OnTitleChange(static_cast<int>(id - IDC_SETUP_CAMERA_TITLE));
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
