/*
 * Turns a notice number into a box and the user's answer into an action. A message is split into
 * slot, kind and detail, DescribeNotice builds the content from a table plus the slot's state, the
 * host runs the box, and Act carries out the answer. Because a box is modal, messages keep
 * arriving while it is open: one flag drops further notices, and the slot is looked up again
 * before an answer takes effect. The reboot request takes its own path with a password box before
 * the confirmation.
 */
#include "app/Notices.h"

#include <cstring>
#include <memory>

#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/WinDefs.h"
#include "platform/ui/Wnd.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"

namespace {

using A = NoticeAction;
// Cannot collide with a real detail, since SplitNoticeParam yields 0 to 255.
constexpr int kAnyDetail = -1;

// One listed (kind, detail) of either message: up to three string ids, the buttons, the OK answer.
struct NoticeRow {
    bool bError;
    int kind;
    int detail;
    // Entries left out of a row are zero, and DescribeNotice skips them.
    UINT ids[3];
    int mode;
    NoticeAction onOk;
};

// The first matching row wins, so a row for a specific detail must stand before the kAnyDetail row
// of its kind: status kind 6 with detail 1 finds "not saved", and its other details fall through
// to "saved".
constexpr NoticeRow kNoticeRows[] = {
    // WM_STATUS_NOTICE: the detail is not read.
    {false, 2, kAnyDetail, {IDS_OSD_UPDATING_SUCCESS}, kNoticeOkOnly, A::None},
    {false,
     3,
     kAnyDetail,
     {IDS_BAD_CRC_ERROR_DOTS, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::ResendOldSetupRecord},
    {false,
     4,
     kAnyDetail,
     {IDS_OSD_UPDATING_FAILURE, IDS_RECORDING_MODE, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::ResendOldSetupRecord},
    {false,
     5,
     kAnyDetail,
     {IDS_OSD_UPDATING_FAILURE, IDS_OSD_OPERATING, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::ResendOldSetupRecord},
    {false, 6, 1, {IDS_IMAGE_NOT_SAVED}, kNoticeOkOnly, A::None},
    {false, 6, kAnyDetail, {IDS_IMAGE_SAVED}, kNoticeOkOnly, A::None},
    {false,
     17,
     kAnyDetail,
     {IDS_BAD_CRC_ERROR_DOTS, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::RequestOldSetupRecord},
    {false, 19, kAnyDetail, {IDS_DOWNLOAD_DATA_NOT_FOUND}, kNoticeOkOnly, A::None},
    // WM_ERROR_NOTICE
    {true, 4, 0, {IDS_NO_DATA}, kNoticeOkOnly, A::None},
    {true, 5, 0, {IDS_SYSTEM_ERROR}, kNoticeOkOnly, A::None},
    {true, 5, 1, {IDS_NO_MEDIA}, kNoticeOkOnly, A::None},
    {true, 5, 2, {IDS_MEDIA_ERROR}, kNoticeOkOnly, A::None},
    {true, 6, 0, {IDS_SYSTEM_ERROR}, kNoticeOkOnly, A::None},
    {true, 6, 1, {IDS_SYSTEM_BUSY}, kNoticeOkOnly, A::None},
    {true, 6, 2, {IDS_NO_MEDIA}, kNoticeOkOnly, A::None},
    {true, 6, 3, {IDS_DATA_ERROR}, kNoticeOkOnly, A::None},
    {true, 6, 4, {IDS_DOING_ARCHIVE}, kNoticeOkOnly, A::None},
    {true, 6, 5, {IDS_BIG_DATA}, kNoticeOkOnly, A::None},
    {true, 6, 6, {IDS_HDD_FORMATTING}, kNoticeOkOnly, A::None},
    {true, 6, 7, {IDS_OPERATING_MENU}, kNoticeOkOnly, A::None},
    {true,
     7,
     0,
     {IDS_REMOTE_SETUP_UPDATING_FAILURE, IDS_SYSTEM_ERROR_DOTS, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::SendDbUpdate},
    {true,
     7,
     1,
     {IDS_REMOTE_SETUP_UPDATING_FAILURE, IDS_BAD_CRC_ERROR_DOTS, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::SendDbUpdate},
    {true,
     7,
     2,
     {IDS_REMOTE_SETUP_UPDATING_FAILURE, IDS_DOING_RECORD, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::SendDbUpdate},
    {true,
     7,
     3,
     {IDS_REMOTE_SETUP_UPDATING_FAILURE, IDS_OPERATING_MENU, IDS_RETRY_AGAIN},
     kNoticeOkCancel,
     A::SendDbUpdate},
    {true, 8, 5, {IDS_FIRMWARE_UPGRADE_SUCCESS, IDS_REBOOT_DVR}, kNoticeOkCancel, A::RebootIfAllowed},
    {true, 9, 0, {IDS_BAD_CRC_ERROR}, kNoticeOkOnly, A::None},
    {true, 10, 0, {IDS_REMOTE_SETUP_UPDATING_SUCCESS}, kNoticeOkOnly, A::None},
    {true, 11, 0, {IDS_NEW_PROGRAM_FOUND}, kNoticeOkCancel, A::RunFirmwareDialog},
    {true, 11, 1, {IDS_NEW_PROGRAM_NOT_FOUND}, kNoticeCancelOnly, A::None},
    {true, 12, 0, {IDS_SYSTEM_PLAYBACK_DOING}, kNoticeOkOnly, A::None},
    {true, 12, 1, {IDS_SYSTEM_PLAYBACK_START}, kNoticeOkOnly, A::None},
    {true, 13, 0, {IDS_EXCEED_CAPACITY_OF_HDD}, kNoticeOkOnly, A::None},
    {true, 14, 0, {IDS_INITIALIZE, IDS_RECORDING_WOULD_BE_STOPPED}, kNoticeOkCancel, A::DbInit},
    {true, 15, 0, {IDS_NO_AUTHORITY_TO_ACCESS}, kNoticeCancelOnly, A::None},
    {true,
     16,
     0,
     {IDS_RESTORING_FACTORY_DEFAULT, IDS_ALL_SETTINGS_WILL_BE_LOST, IDS_DO_YOU_WISH_TO_CONTINUE},
     kNoticeOkCancel,
     A::FactoryDefault},
    {true, 18, 0, {IDS_BOOKMARK_IS_FULL}, kNoticeOkOnly, A::None},
    {true, 21, 0, {IDS_SYSTEM_ERROR_DOTS, IDS_RETRY_AGAIN}, kNoticeOkCancel, A::RetryRelay},
    {true, 21, 1, {IDS_BAD_CRC_ERROR_DOTS, IDS_RETRY_AGAIN}, kNoticeOkCancel, A::RetryRelay},
    {true, 21, 2, {IDS_DOING_RECORD, IDS_RETRY_AGAIN}, kNoticeOkCancel, A::RetryRelay},
    {true, 21, 3, {IDS_OPERATING_MENU, IDS_RETRY_AGAIN}, kNoticeOkCancel, A::RetryRelay},
};

// A line beyond the third is dropped silently. Rows that get size lines added must leave room:
// kind 13 has one string, so its two sizes just fit.
void AddLine(NoticeContent& c, const CString& text) {
    if (c.nLines < 3) c.line[c.nLines++] = text;
}

}  // namespace

// Builds the content without touching the connection; clearing the backup sizes is only requested
// through a flag, which the caller acts on. The table row is applied first, and the slot's state
// may then add lines or replace the buttons.
NoticeContent DescribeNotice(bool bError, int kind, int detail, const NoticeConn& conn,
                             const ProgramVersion& version) {
    NoticeContent c;
    // Returns before the table is read, so the defaults stand: an OK button and no action.
    if (bError && kind == 19) {  // the Version button
        c.shown = true;
        AddLine(c, "Program Version");
        CString v;
        v.Format(" %d.%d.%d.%d", version.major, version.minor, version.build, version.revision);
        AddLine(c, v);
        return c;
    }
    if (bError && kind == 22 && detail == 0) {  // the site list import
        c.shown = true;
        AddLine(c, "Do not use the same name as");
        AddLine(c, "<cms.log> or <event log>.");
        return c;
    }
    const NoticeRow* row = nullptr;
    for (const NoticeRow& r : kNoticeRows) {
        if (r.bError == bError && r.kind == kind && (r.detail == kAnyDetail || r.detail == detail)) {
            row = &r;
            break;
        }
    }
    if (!row) return c;
    c.shown = true;
    for (UINT id : row->ids)
        if (id) AddLine(c, LoadResString(id));
    c.nButtonMode = row->mode;
    c.onOk = row->onOk;

    // The recorder keeps the two backup sizes in KB; the box shows GByte.
    const bool sizesHeld = conn.backupRequiredKB > 0 && conn.backupLimitKB > 0;
    // Overrides the row's plain OK box. This is the one case where Cancel also has an action, so
    // that the pending search is discarded instead of staying behind.
    if (bError && kind == 4 && conn.remoteSearchRetry) {
        AddLine(c, LoadResString(IDS_RETRY_AGAIN));
        c.nButtonMode = kNoticeOkCancel;
        c.onOk = A::ReopenRemotePanel;
        c.onCancel = A::DiscardRemoteSearch;
    } else if (bError && kind == 6 && detail == 5 && sizesHeld) {
        CString l;
        // 1048576 KB make one GByte, and the integer division rounds down: 1572864 KB shows as 1
        // here, while kind 13 below shows the same size as 1.5.
        l.Format("%s : %d GByte", LoadResString(IDS_REQUIRED_VOLUME).c_str(),
                 conn.backupRequiredKB / 1048576);
        AddLine(c, l);
        l.Format("%s : %d GByte", LoadResString(IDS_LIMITED_VOLUME).c_str(), conn.backupLimitKB / 1048576);
        AddLine(c, l);
        c.resetBackupSizes = true;
    } else if (bError && kind == 13 && sizesHeld) {
        CString l;
        l.Format("%s : %6.1f GByte", LoadResString(IDS_REQUIRED_VOLUME).c_str(),
                 conn.backupRequiredKB / 1048576.0);
        AddLine(c, l);
        l.Format("%s : %6.1f GByte", LoadResString(IDS_LIMITED_VOLUME).c_str(),
                 conn.backupLimitKB / 1048576.0);
        AddLine(c, l);
        c.resetBackupSizes = true;
    } else if (bError && kind == 13 && conn.connected) {
        // Reached when the two sizes are not both held; the margin is then the only figure to
        // show.
        CString l;
        l.Format("%d MByte", conn.capacityMarginMB);
        AddLine(c, l);
    }
    return c;
}

LRESULT CNoticePopups::OnStatusNotice(WPARAM wParam, LPARAM lParam) {
    return Handle(false, wParam, lParam);
}

LRESULT CNoticePopups::OnErrorNotice(WPARAM wParam, LPARAM lParam) {
    return Handle(true, wParam, lParam);
}

// The order of the checks matters: finished snapshots are reported first, then notices are
// filtered, and only then is the slot read. A dropped notice is not queued for later.
LRESULT CNoticePopups::Handle(bool bError, WPARAM wParam, LPARAM lParam) {
    // For example, 0x02060100 gives slot 2, kind 6, detail 1; the lowest byte is ignored.
    const NoticeParts p = SplitNoticeParam(lParam);
    // The workers have finished whether or not a box can show: the Save image button must come back.
    if (!bError && p.kind == 6) m_host.OnImagesSaved();
    if (bError && !ShowsDuringRemoteSetup(p.kind, p.detail) && m_host.IsRemoteSetupActive()) return 0;
    // The modal loop of an open box dispatches new notices back into this method; without this
    // test boxes would stack.
    if (m_bBoxOpen) return 0;
    if (bError && p.kind == 20) {
        RebootRequest(p.slot);
        return 0;
    }
    // This copy serves twice: it fills the box, and its generation later shows whether the answer
    // still concerns the same connection.
    const NoticeConn opened = m_host.GetNoticeConn(p.slot);
    const NoticeContent box = DescribeNotice(bError, p.kind, p.detail, opened, m_ProgramVersion);
    if (!box.shown) return 0;
    // Cleared before the box runs, since the box already has its text and new sizes may come in
    // while it is open.
    if (box.resetBackupSizes) m_host.ConnResetBackupSizes(p.slot, opened.gen);
    m_bBoxOpen = true;
    const int answer = m_host.RunNoticeBox(wParam, box);
    // Must be cleared before Act, so that a notice raised by the action is not dropped as a second
    // box.
    m_bBoxOpen = false;
    if (answer == IDOK)
        Act(box.onOk, p.slot, opened);
    else
        Act(box.onCancel, p.slot, opened);
    return 0;
}

// Fills *now with a fresh copy, so callers judge rights and recording state as they are after the
// box, not as they were before it. When the box was opened on an empty slot, *now is left
// untouched.
bool CNoticePopups::StillConnected(int slot, const NoticeConn& opened, NoticeConn* now) const {
    if (opened.gen == 0) return false;
    *now = m_host.GetNoticeConn(slot);
    return now->gen == opened.gen && now->connected;
}

// Carries out an answer only if the slot still holds the connection the box was about; otherwise
// the answer is dropped without a message.
void CNoticePopups::Act(NoticeAction action, int slot, const NoticeConn& opened) {
    if (action == A::None) return;
    NoticeConn now;
    if (!StillConnected(slot, opened, &now)) return;
    switch (action) {
        case A::RebootIfAllowed:
            if (now.rightReboot)
                m_host.ConnReboot(slot, now.gen);
            else
                m_host.PostNotice(true, 0, 15, 0);
            break;
        case A::DbInit:
            m_host.ConnDbInit(slot, now.gen);
            break;
        case A::FactoryDefault:
            // The two named families, and a recorder that is not recording, are initialised at
            // once. Otherwise the right decides: without it notice 15 reports the refusal; with it
            // notice 14 warns that recording would stop, and its OK comes back here as DbInit.
            if (now.family == MF_P7000 || now.family == MF_P6000 || !now.recording)
                m_host.ConnDbInit(slot, now.gen);
            else if (!now.rightInit)
                m_host.PostNotice(true, slot, 15, 0);
            else
                m_host.PostNotice(true, slot, 14, 0);
            break;
        default:
            // The remaining actions need windows or setup state that only the host can reach.
            m_host.ConnPendingAction(action, slot, now.gen);
            break;
    }
}

// Runs two boxes in turn, password and then confirmation, and looks the slot up again after each.
// The refusals are posted, not shown directly: a posted notice is handled once this method has
// returned and cleared the box flag.
void CNoticePopups::RebootRequest(int slot) {
    const NoticeConn opened = m_host.GetNoticeConn(slot);
    if (opened.gen == 0 || !opened.connected) return;
    if (!opened.rightReboot) {
        m_host.PostNotice(true, slot, 15, 0);
        return;
    }
    // The password box counts as the open box: nothing stacks on it.
    m_bBoxOpen = true;
    Secret<kRebootPasswordChars + 1> password;
    const bool entered = m_host.RunPasswordBox(password);
    NoticeConn now;
    if (entered && StillConnected(slot, opened, &now)) {
        // The right was checked before the password box too, but it may have changed while that
        // box was open.
        if (!now.rightReboot) {
            m_host.PostNotice(true, slot, 15, 0);
        } else if (m_host.ConnPasswordMatches(slot, now.gen, password.c_str())) {
            // Wiped here so the password does not stay in memory while the confirmation waits for
            // the user.
            password.Wipe();
            NoticeContent box;
            box.shown = true;
            AddLine(box, LoadResString(IDS_REBOOT_DVR));
            box.nButtonMode = kNoticeOkCancel;
            if (m_host.RunNoticeBox(0, box) == IDOK && StillConnected(slot, opened, &now))
                m_host.ConnReboot(slot, now.gen);
        } else {
            DebugTrace("RebootRequest...%d password mismatch\n", slot);
        }
    }
    m_bBoxOpen = false;
}

int RunSkinNoticeBox(CWnd* pMain, WPARAM parent, const NoticeContent& box) {
    HWND h = reinterpret_cast<HWND>(parent);
    // The window that asked may have been closed before the notice was handled, so its handle is
    // tested before use.
    CWnd* pParent = (h && ::IsWindow(h)) ? CWnd::FromHandle(h) : pMain;
    CMessageBoxDlg dlg(pParent, 250);
    dlg.m_nLineCount = box.nLines;
    dlg.m_nButtonMode = box.nButtonMode;
    std::unique_ptr<CClientDC> dc;
    // Serves only to measure the text; without a main window the widths stay 0.
    if (pMain && pMain->IsWindow()) dc = std::make_unique<CClientDC>(pMain);
    CFont* old = (dc && pMain->GetFont()) ? dc->SelectObject(pMain->GetFont()) : nullptr;
    for (int i = 0; i < box.nLines && i < 3; ++i) {
        std::strncpy(dlg.m_szLine[i], box.line[i].c_str(), sizeof dlg.m_szLine[i] - 1);
        const CSize ext = dc ? dc->GetTextExtent(box.line[i]) : CSize(0, 0);
        // For example, a text 50 pixels wide gives a line width of 60.
        dlg.m_nLineWidth[i] = static_cast<int>(ext.cx * 1.2);
    }
    // The font is put back and the DC released before DoModal, so neither is held for as long as
    // the box stays open.
    if (old) dc->SelectObject(old);
    dc.reset();
    const INT_PTR r = dlg.DoModal();
    // Any result other than IDOK, including a dialog that could not be created, counts as Cancel.
    return r == IDOK ? IDOK : IDCANCEL;
}

bool RunSkinPasswordBox(CWnd* pMain, Secret<kRebootPasswordChars + 1>& out) {
    CPasswordDlg dlg(pMain, 255, FALSE);
    dlg.m_nMaxChars = kRebootPasswordChars;
    const bool ok = dlg.DoModal() == IDOK;
    // The copy must be made before the dialog's string is wiped below; on Cancel the caller gets
    // an empty password.
    out.Assign(ok ? dlg.m_strPassword.c_str() : "");
    // Unlike a plain memset, sodium_memzero is not optimised away; ReleaseBuffer(0) then sets the
    // string's length to zero.
    sodium_memzero(dlg.m_strPassword.GetBuffer(dlg.m_strPassword.GetLength()), dlg.m_strPassword.GetLength());
    dlg.m_strPassword.ReleaseBuffer(0);
    return ok;
}
