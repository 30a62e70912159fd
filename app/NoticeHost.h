// The notice popups' view of the main window: its connection slots, its poster and its skinned boxes.
#pragma once

#include <functional>

#include "app/Notices.h"

class CCmsDlg;
class CWnd;

class CMainNoticeHost : public INoticeHost {
public:
    // pMainWnd: the window the boxes belong to (may be set later); onImagesSaved: the snapshot reaper's
    // end (timer off, Save image button back).
    CMainNoticeHost(CCmsDlg& dlg, CWnd* pMainWnd, std::function<void()> onImagesSaved = nullptr)
        : m_dlg(dlg), m_pMainWnd(pMainWnd), m_onImagesSaved(std::move(onImagesSaved)) {}
    void SetMainWnd(CWnd* p) { m_pMainWnd = p; }

    bool IsRemoteSetupActive() const override;
    NoticeConn GetNoticeConn(int slot) const override;
    void PostNotice(bool bError, int slot, int kind, int detail) override;
    void OnImagesSaved() override;
    int RunNoticeBox(WPARAM parent, const NoticeContent& box) override;
    bool RunPasswordBox(Secret<kRebootPasswordChars + 1>& out) override;
    bool ConnDbInit(int slot, DWORD gen) override;
    bool ConnReboot(int slot, DWORD gen) override;
    bool ConnPasswordMatches(int slot, DWORD gen, const char* password) override;
    void ConnResetBackupSizes(int slot, DWORD gen) override;
    void ConnPendingAction(NoticeAction action, int slot, DWORD gen) override;

private:
    CCmsDlg& m_dlg;
    CWnd* m_pMainWnd;
    std::function<void()> m_onImagesSaved;
};
