// The main window's device windows: the remote setup window and the older setup pages, run on the
// user-interface thread for a slot's connection, with the setup host that reads that connection by
// slot and generation. The web setup, its error box and the System Message dialog keep the main
// window's own forms; the PTZ and firmware windows are not there yet and answer that none opened.
#pragma once

#include <functional>

#include "protocol/DeviceWindows.h"
#include "setup/SetupHost.h"

class CCmsDlg;
class CRemoteSetupDlg;

// The setup host of one connection: its slot and the generation it was opened for. A connection that
// has gone or been replaced answers as none.
class CMainSetupHost final : public ISetupHost {
public:
    CMainSetupHost(CCmsDlg& main, int slot, DWORD gen);
    SetupFacts Facts() const override;
    bool RequestDvrTime() override;
    void PostInitializeNotice(HWND hSetup) override;
    void RegisterWindow(HWND hWnd) override;
    void UnregisterWindow(HWND hWnd) override;

private:
    CCmsDlg& m_main;
    int m_nSlot;
    DWORD m_nGen;
};

class CMainDeviceWindows final : public IDeviceWindows {
public:
    explicit CMainDeviceWindows(CCmsDlg& main) : m_main(main) {}

    bool RunRemoteSetup(int slot, DvrDB& db) override;
    int RunOldSetupPage(const OldSetupPageArgs& args, DbRecord& rec2200, DbRecord& rec1280) override;
    bool OpenWebSetup(const std::string& url, CProcess* launcher) override;
    void ShowRemoteSetupError() override;

    MainGeometry GetMainGeometry() const override;
    IPtzPad* CreatePtzPad(int, SOCKET, const ScreenRect&) override { return nullptr; }
    IPtzPresetPanel* CreatePresetPanel(int, SOCKET, int, const ScreenRect&) override { return nullptr; }
    IDomeMenuPanel* CreateDomeMenuPanel(int, SOCKET, const ScreenRect&) override { return nullptr; }
    bool PtzChannelVisible(int, int, int) const override { return false; }
    void SetTilePtzState(int, int, int, int) override {}

    std::unique_ptr<IOldFwUpgradeDlg> CreateOldFwUpgradeDlg(int) override { return nullptr; }
    std::unique_ptr<INewFwUpgradeDlg> CreateNewFwUpgradeDlg(SOCKET, int) override { return nullptr; }
    void RunSystemMessage(int slot, const SystemMessageList& list, int dateFormat) override;

    // Tests drive the modal setup window from here: called once it is built, before it runs.
    std::function<void(CRemoteSetupDlg&)> m_onRemoteSetup;
    // The running setup window, null otherwise.
    CRemoteSetupDlg* RunningSetup() const { return m_pRunning; }

private:
    CCmsDlg& m_main;
    CRemoteSetupDlg* m_pRunning = nullptr;
};
