// The main window's side of the backup writers: what a writer's thread needs of the window (its
// messages, the save root, the recorder's channel-information values) and the one box a writer that
// could not write its set gives, after the slot's transfer has been stopped.
#include <map>
#include <mutex>

#include "app/CmsDlg.h"
#include "app/MainMessages.h"
#include "app/ZelkomApp.h"
#include "backup/TransferWriter_K6000.h"
#include "backup/WriterHost.h"
#include "platform/base/DebugTrace.h"
#include "protocol/DvrConnection.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

class CMainTransferHost : public IBackupWriterHost {
public:
    explicit CMainTransferHost(CZelkomApp& app) : m_app(app) {}

    void PostTransfer(UINT msg, WPARAM w, LPARAM l) override { m_app.Post(PostTarget::Main, msg, w, l); }
    std::filesystem::path SaveRoot() const override {
        std::lock_guard<std::mutex> g(m_m);
        return m_root;
    }
    void OnWriteFailure(int slot, const std::string& folder, const std::string& error) override {
        {
            std::lock_guard<std::mutex> g(m_m);
            m_failures[slot] = {folder, error};
        }
        m_app.Post(PostTarget::Main, WM_TRANSFER_WRITE_FAILED, static_cast<WPARAM>(slot), 0);
    }
    std::array<int, 3> TransferFormat(int slot) const override {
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
    bool TakeFailure(int slot, std::pair<std::string, std::string>* out) {
        std::lock_guard<std::mutex> g(m_m);
        auto it = m_failures.find(slot);
        if (it == m_failures.end()) return false;
        *out = it->second;
        m_failures.erase(it);
        return true;
    }

private:
    CZelkomApp& m_app;
    mutable std::mutex m_m;
    std::filesystem::path m_root;
    std::map<int, std::pair<std::string, std::string>> m_failures;
};

ITransferWriter* CCmsDlg::MakeTransferWriter(int slot, int subType, DWORD start, DWORD end) {
    if (!m_pTransferHost) m_pTransferHost = std::make_shared<CMainTransferHost>(App());
    m_pTransferHost->SetSaveRoot(static_cast<const char*>(App().Prefs().m_strSaveRoot));
    auto* w = new CTransferWriter_K6000(*m_pTransferHost, slot, subType, start, end);
    // The connection keeps every writer it is given, so it may start here.
    w->Start();
    return w;
}

void CCmsDlg::OnTransferWriteFailure(int slot) {
    std::pair<std::string, std::string> why;
    if (!m_pTransferHost || !m_pTransferHost->TakeFailure(slot, &why)) return;
    App().WithSlotConnection(slot, [](CDvrConnection& c) {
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
