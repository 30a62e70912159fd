// The main window's side of the backup writers: what a writer's thread needs of the window (its
// messages, the save root, the recorder's channel-information values), the transfer bar from a
// writer's start to its end, and the one box a writer that could not write its set gives, after the
// slot's transfer has been stopped.
#include <map>
#include <memory>
#include <mutex>

#include "app/CmsDlg.h"
#include "app/MainMessages.h"
#include "app/ZelkomApp.h"
#include "backup/BackupWriter.h"
#include "backup/TransferBarDlg.h"
#include "backup/TransferWriter_K6000.h"
#include "backup/WriterHost.h"
#include "platform/base/DebugTrace.h"
#include "protocol/DvrConnection.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "app/ScreenControls.h"

// Serves the writers' threads and the user-interface thread from one object. The mutex guards the
// save root and the pending failures, which both sides touch; the transfer bar is left outside it
// and stays with the user-interface thread. Writers never call the window directly: they post
// messages to it.
class CMainTransferHost : public IBackupWriterHost, public ITransferBarHost {
public:
    explicit CMainTransferHost(CZelkomApp& app) : m_app(app) {}

    void PostTransfer(UINT msg, WPARAM w, LPARAM l) override { m_app.Post(PostTarget::Main, msg, w, l); }
    std::filesystem::path SaveRoot() const override {
        // The path is returned as a copy made under the lock, so a later SetSaveRoot cannot change
        // it in the caller's hands.
        std::lock_guard<std::mutex> g(m_m);
        return m_root;
    }
    void OnWriteFailure(int slot, const std::string& folder, const std::string& error) override {
        {
            std::lock_guard<std::mutex> g(m_m);
            // The texts are stored before the message is posted, so the handler finds them. The
            // inner block releases the lock before the post. A second failure of the same slot
            // overwrites the first while that is still waiting.
            m_failures[slot] = {folder, error};
        }
        m_app.Post(PostTarget::Main, WM_TRANSFER_WRITE_FAILED, static_cast<WPARAM>(slot), 0);
    }
    std::array<int, 3> TransferFormat(int slot) const override {
        // The three values stay 0 when there is no connection on which to run the lambda.
        std::array<int, 3> f{};
        m_app.WithSlotConnection(slot, [&](CDvrConnection& c) {
            for (int i = 0; i < 3; ++i) f[static_cast<std::size_t>(i)] = c.m_nTransferFormat[i].load();
        });
        return f;
    }

    // The user-interface thread's copy, taken when a writer is made.
    void SetSaveRoot(std::filesystem::path root) {
        std::lock_guard<std::mutex> g(m_m);
        m_root = std::move(root);
    }
    // Removes the entry as it reads it, so two messages for one stored failure give one box: the
    // second finds nothing and returns false, with *out untouched.
    bool TakeFailure(int slot, std::pair<std::string, std::string>* out) {
        std::lock_guard<std::mutex> g(m_m);
        auto it = m_failures.find(slot);
        if (it == m_failures.end()) return false;
        *out = it->second;
        m_failures.erase(it);
        return true;
    }

    void StopSlotTransfer(int slot) override {
        m_app.WithSlotConnection(slot, [](CDvrConnection& c) { c.StopTransfer(); });
    }

    // User-interface thread only.
    std::unique_ptr<CTransferBarDlg> m_pBar;

private:
    CZelkomApp& m_app;
    // Mutable because the const SaveRoot has to lock it.
    mutable std::mutex m_m;
    std::filesystem::path m_root;
    std::map<int, std::pair<std::string, std::string>> m_failures;
};

// Made on first use and then kept, so the writers and the bar share one host. Code that only asks
// whether a bar or a failure exists tests the pointer instead and does not create a host.
CMainTransferHost& CCmsDlg::TransferHost() {
    if (!m_pTransferHost) m_pTransferHost = std::make_shared<CMainTransferHost>(App());
    return *m_pTransferHost;
}

ITransferWriter* CCmsDlg::MakeTransferWriter(int slot, int subType, DWORD start, DWORD end) {
    CMainTransferHost& host = TransferHost();
    // The root must be in place before Start, because the writer's thread may ask for it at once.
    // There is one root for the whole host, so a writer that asks later gets the value set last.
    host.SetSaveRoot(static_cast<const char*>(App().Prefs().m_strSaveRoot));
    auto* w = new CTransferWriter_K6000(host, slot, subType, start, end);
    // The connection keeps every writer it is given, so it may start here.
    w->Start();
    return w;
}

IBackupWriter* CCmsDlg::StartBackupWriter(int slot, DWORD announcedKb, std::string fileName) {
    return StartBackupWriter(slot, announcedKb, std::move(fileName), BackupWriterOptions{});
}

// Returns null when the slot has no connection or the connection refuses the writer. The pointer
// returned is not the caller's to delete, as an accepted writer belongs to the connection.
IBackupWriter* CCmsDlg::StartBackupWriter(int slot, DWORD announcedKb, std::string fileName,
                                          BackupWriterOptions options) {
    CMainTransferHost& host = TransferHost();
    host.SetSaveRoot(static_cast<const char*>(App().Prefs().m_strSaveRoot));
    CBackupWriter* started = nullptr;
    App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        auto* w = new CBackupWriter(host, slot, c.m_nModelFamily.load(), announcedKb, fileName, options);
        if (!c.SetBackupWriter(w)) {
            delete w;  // never started: no notice, no files
            return;
        }
        // Started only once the connection has accepted it; a refused writer can be deleted above
        // because no thread of its own is running yet.
        w->Start();
        started = w;
    });
    return started;
}

void CCmsDlg::OnTransferWriteFailure(int slot) {
    std::pair<std::string, std::string> why;
    // Without a stored failure there is nothing to report, and the transfer is left alone.
    if (!m_pTransferHost || !m_pTransferHost->TakeFailure(slot, &why)) return;
    App().WithSlotConnection(slot, [](CDvrConnection& c) {
        // The transfer is stopped before the box opens, so it does not go on while the user reads.
        // A connection of generation 0 has its transfer thread stopped as well.
        c.StopTransfer();
        if (c.m_nGeneration == 0) c.StopTransferThread();
    });
    const CString lines[3] = {LoadResString(IDS_TRANSFER_WRITE_FAILED), CString(why.first.c_str()),
                              CString(why.second.c_str())};
    RunMainBox(3, lines, kMainBoxOkOnly);
}

LRESULT CMainMessages::OnTransferWriteFailed(WPARAM w, LPARAM) {
    m_dlg.OnTransferWriteFailure(static_cast<int>(w));
    return 0;
}

// Null when no host was made or no transfer is showing, so callers have to test it.
CTransferBarDlg* CCmsDlg::TransferBar() const {
    return m_pTransferHost ? m_pTransferHost->m_pBar.get() : nullptr;
}

void CCmsDlg::OnTransferStart(int slot, LPARAM total) {
    OnTransferEnd();  // a second start replaces the bar
    const CRect area = Screens().m_rcScreenArea;
    auto bar = std::make_unique<CTransferBarDlg>(this, TransferHost(), slot, area.Width());
    // The bar stays local until it is fully set up. If Create fails it is deleted here, and no bar
    // is left because the earlier one has already been ended.
    if (!bar->Create()) return;
    const CRect rc = TransferBarRect(area);
    bar->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    bar->ShowWindow(SW_SHOW);
    bar->m_progress.SetRange(0, static_cast<int>(total), TRUE);
    bar->m_progress.SetPos(0);
    TransferHost().m_pBar = std::move(bar);
}

void CCmsDlg::OnTransferProgress(LPARAM position) {
    // A progress message that arrives after the end finds no bar and is dropped.
    if (CTransferBarDlg* bar = TransferBar()) bar->m_progress.SetPos(static_cast<int>(position));
}

void CCmsDlg::OnTransferEnd() {
    if (!m_pTransferHost || !m_pTransferHost->m_pBar) return;
    // Ownership leaves the host first, so TransferBar already gives null while the windows are
    // being destroyed, and a nested call returns at once. The object itself is freed when this
    // function returns.
    std::unique_ptr<CTransferBarDlg> bar = std::move(m_pTransferHost->m_pBar);
    bar->m_progress.DestroyWindow();
    bar->DestroyWindow();
}

LRESULT CMainMessages::OnTransferStart(WPARAM w, LPARAM l) {
    m_dlg.OnTransferStart(static_cast<int>(w), l);
    return 0;
}

LRESULT CMainMessages::OnTransferProgress(WPARAM, LPARAM l) {
    m_dlg.OnTransferProgress(l);
    return 0;
}

LRESULT CMainMessages::OnTransferEnd(WPARAM, LPARAM) {
    m_dlg.OnTransferEnd();
    return 0;
}
