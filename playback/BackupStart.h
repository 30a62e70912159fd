// What the remote panel's backup pages share: the size query of a range, the size answer with the
// free-space and one-download rules, the file name asked and checked, and the download start once the
// connection took the writer. Each page keeps one of these with its own buttons and size text.
#pragma once

#include <string>

#include "playback/PanelRequests.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CRemotePanelDlg;
class CPanelPage;
class CSkinTextButton;
class CSkinLabel;
class CInputBoxDlg;

// "%d KByte" below 1024 KB, else "%d MByte" of KB >> 10.
struct BackupSizeText {
    CString text;
    int shown = 0;
    int unit = 0;  // 0 KByte, 1 MByte
};
BackupSizeText FormatBackupSize(DWORD sizeKB);

// What a size answer does to the page: the capacity notice (with the connection's two figures and the
// panel's margin), or the size shown with Calculate and Backup set.
struct BackupSizeDecision {
    bool capacityNotice = false;
    int requiredMB = 0, limitedMB = 0, marginMB = 0;
    bool showSize = false;
    bool calculate = false, backup = false;
};
// freeMB as GetSaveDiskSpace gives it (0 when it cannot be read); at least 100 MiB must stay free.
BackupSizeDecision DecideBackupSize(DWORD sizeKB, int freeMB, bool anyTransferRunning);

// The writer adds at most "_NNN" and ".idx" to the user's name.
inline constexpr int kBackupNameSuffix = 8, kBackupNameLimit = 259;
// An empty name leaves the naming to the writer; otherwise no '/', '\', NUL or control characters,
// not "." or "..", and with its longest suffix within 259 bytes.
bool BackupFileNameAcceptable(const std::string& name);

class CBackupStart {
public:
    CBackupStart(CRemotePanelDlg& panel, CPanelPage& page) : m_panel(panel), m_page(page) {}
    void Attach(CSkinTextButton* calculate, CSkinTextButton* backup, CSkinLabel* size);

    // Back to measuring: the size text cleared, Calculate enabled or not, Backup disabled.
    void Reset(bool calculateEnabled = true);
    // Calculate: the size query goes, Calculate off, the panel waits.
    void Calculate(const PanelRequest& sizeQuery, bool closePopups = true);
    // The size answer, on the user-interface thread.
    void OnSize(DWORD sizeKB);
    // Backup: the file name box until a name passes, the writer, then the download request and the
    // panel closed. A writer the connection refused sends nothing: Backup goes off and a box says why.
    // False when nothing went. The panel may close while the box is up: then the page (and this) has
    // gone when it returns false, and the caller touches nothing more.
    bool Backup(const PanelRequest& data);

    DWORD SizeKB() const { return m_nSizeKB; }
    int SizeShown() const { return m_nShown; }
    int SizeUnit() const { return m_nUnit; }
    // The name box while it is up, and how many have been opened (tests answer them).
    static CInputBoxDlg* NameBox();
    static int NameBoxesOpened();

private:
    CRemotePanelDlg& m_panel;
    CPanelPage& m_page;
    CSkinTextButton* m_pCalculate = nullptr;
    CSkinTextButton* m_pBackup = nullptr;
    CSkinLabel* m_pSize = nullptr;
    DWORD m_nSizeKB = 0;
    int m_nShown = 0, m_nUnit = 0;
};
