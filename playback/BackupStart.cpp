/*
 * Carries a backup page from measuring to downloading. Attach supplies the controls, Reset clears
 * the page for a new measurement, Calculate sends the size query, and OnSize turns the answer into
 * a text or a capacity notice and sets the buttons. Backup then asks for a file name, starts the
 * writer and only after that sends the data request. The size kept by OnSize is what Backup hands
 * to the writer, so OnSize has to run first.
 */
#include "playback/BackupStart.h"

#include <algorithm>
#include <climits>

#include "platform/resources/ResourceStrings.h"
#include "playback/RemotePanelDlg.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

namespace {
// Points to a box on Backup's stack and is set only around DoModal, so it is null the rest of the
// time.
CInputBoxDlg* g_pBackupNameBox = nullptr;  // user-interface thread
int g_nBackupNameBoxes = 0;
}  // namespace

BackupSizeText FormatBackupSize(DWORD sizeKB) {
    BackupSizeText t;
    if (sizeKB < 1024) {
        t.shown = static_cast<int>(sizeKB);
        t.text.Format("%d KByte", t.shown);
    } else {
        // Whole megabytes, rounded down: 1536 KB shows as 1 MByte.
        t.shown = static_cast<int>(sizeKB >> 10);
        t.unit = 1;
        t.text.Format("%d MByte", t.shown);
    }
    return t;
}

// Free space of 5000 MB and a size of 4900 MB leave exactly 100, which passes; 4901 MB leaves 99
// and gives the notice, with 4900 as the limit.
BackupSizeDecision DecideBackupSize(DWORD sizeKB, int freeMB, bool anyTransferRunning) {
    BackupSizeDecision d;
    const long long sizeMB = sizeKB >> 10;
    const long long left = static_cast<long long>(freeMB) - sizeMB;
    if (left < 100) {
        const auto clampInt = [](long long v) {
            return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
        };
        d.capacityNotice = true;
        d.marginMB = clampInt(left);
        d.requiredMB = clampInt(sizeMB);
        d.limitedMB = clampInt(static_cast<long long>(freeMB) - 100);
        d.calculate = true;
        return d;
    }
    d.showSize = true;
    if (sizeKB == 0) {
        d.calculate = true;
        return d;
    }
    // Calculate stays off here, so while another transfer runs both buttons are off.
    d.backup = !anyTransferRunning;
    return d;
}

bool BackupFileNameAcceptable(const std::string& name) {
    if (name.empty()) return true;
    if (name == "." || name == "..") return false;
    // Leaves 251 bytes for the name itself: 259 less 8.
    if (name.size() + kBackupNameSuffix > static_cast<std::size_t>(kBackupNameLimit)) return false;
    for (const char ch : name) {
        // Unsigned, so that bytes from 0x80 up are not taken for negative values and refused as
        // control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

void CBackupStart::Attach(CSkinTextButton* calculate, CSkinTextButton* backup, CSkinLabel* size) {
    m_pCalculate = calculate;
    m_pBackup = backup;
    m_pSize = size;
}

void CBackupStart::Reset(bool calculateEnabled) {
    if (m_pSize) m_pSize->SetText("");
    if (m_pCalculate) m_pCalculate->EnableButton(calculateEnabled ? TRUE : FALSE);
    if (m_pBackup) m_pBackup->EnableButton(FALSE);
}

void CBackupStart::Calculate(const PanelRequest& sizeQuery, bool closePopups) {
    if (closePopups) m_panel.ClosePopups();
    if (m_panel.Waiting()) return;
    // A request that was not sent leaves Calculate enabled for another try.
    if (!m_panel.SendPanelRequest(sizeQuery, false, true)) return;
    if (m_pCalculate) m_pCalculate->EnableButton(FALSE);
}

void CBackupStart::OnSize(DWORD sizeKB) {
    const BackupSizeText t = FormatBackupSize(sizeKB);
    m_nSizeKB = sizeKB;
    m_nShown = t.shown;
    m_nUnit = t.unit;
    IRemotePanelHost* host = m_panel.Host();
    int freeMB = 0;
    // A failed read, like a missing host, counts as no free space, which leads to the notice
    // branch and keeps Backup off.
    if (host && !host->SaveDiskSpaceMB(&freeMB)) freeMB = 0;
    const BackupSizeDecision d = DecideBackupSize(sizeKB, freeMB, host && host->AnyTransferRunning());
    if (d.capacityNotice) {
        // Every page keeps the margin the notice's short form shows.
        m_panel.m_nCapacityMargin = d.marginMB;
        if (host) {
            host->SetCapacityFigures(d.requiredMB, d.limitedMB, d.marginMB);
            host->PostErrorNotice(13);
        }
    }
    if (m_pSize) m_pSize->SetText(d.showSize ? t.text : CString());
    if (m_pCalculate) m_pCalculate->EnableButton(d.calculate ? TRUE : FALSE);
    if (m_pBackup) m_pBackup->EnableButton(d.backup ? TRUE : FALSE);
}

CInputBoxDlg* CBackupStart::NameBox() {
    return g_pBackupNameBox;
}

int CBackupStart::NameBoxesOpened() {
    return g_nBackupNameBoxes;
}

bool CBackupStart::Backup(const PanelRequest& data) {
    // Copied before the box runs: the page, and this object in it, may be destroyed meanwhile, so
    // the checks below use locals and compare the page only by address.
    CRemotePanelDlg& panel = m_panel;
    CPanelPage* const page = &m_page;
    const PanelPage slot = page->Slot();
    const DWORD sizeKB = m_nSizeKB;
    panel.ClosePopups();
    IRemotePanelHost* host = panel.Host();
    if (!host || panel.m_nSlot < 0) return false;
    std::string name;
    for (;;) {
        CInputBoxDlg box(&panel, nullptr, 250, LoadResString(IDS_FILE_NAME).c_str(), FALSE);
        g_pBackupNameBox = &box;
        ++g_nBackupNameBoxes;
        box.DoModal();
        g_pBackupNameBox = nullptr;
        // The panel may have closed under the box: its pages have gone with it.
        if (!panel.IsWindow() || panel.Page(slot) != page) return false;
        name = static_cast<const char*>(box.m_strText);
        if (BackupFileNameAcceptable(name)) break;
        host->ShowMessage(&panel, LoadResString(IDS_BACKUP_NAME_REFUSED));
        if (!panel.IsWindow() || panel.Page(slot) != page) return false;
    }
    // The download is asked for only once its writer is there to take it.
    if (!host->StartBackupWriter(sizeKB, name)) {
        // Buttons first, since the page may have gone by the time the message returns.
        if (m_pBackup) m_pBackup->EnableButton(FALSE);
        if (m_pCalculate) m_pCalculate->EnableButton(TRUE);  // measured again once the other is done
        host->ShowMessage(&panel, LoadResString(IDS_BACKUP_WRITER_REFUSED));
        return false;
    }
    panel.SendPanelRequest(data, false, false);
    panel.Close();
    return true;
}
