// The main window's device windows: the remote setup window and the older setup pages, run on the
// user-interface thread for a slot's connection, with the setup host that reads that connection by
// slot and generation, and the PTZ pad with its preset and dome panels, each reaching its connection
// the same way. The web setup, its error box and the System Message dialog keep the main window's own
// forms; the firmware dialogs of both generations run here too (app/FirmwareWindows.cpp).
#pragma once

#include <functional>

#include "protocol/DeviceWindows.h"
#include "setup/SetupHost.h"

class CCmsDlg;
class CRemoteSetupDlg;
class COldSetupPage;

// The pages of every subsystem, registered in a setup window before it runs.
void InstallRemoteSetupPages(CRemoteSetupDlg& dlg);

// The screens' area in screen coordinates, which the PTZ windows keep to.
CRect MainVideoArea(CCmsDlg& main);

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
    void GrabChannelPicture(IPictureHolder& holder, int channel, bool forArea) override;
    bool SendTestMail(const BYTE* block, int length) override;

private:
    CCmsDlg& m_main;
    int m_nSlot;
    DWORD m_nGen;
};

class CFwUpgradeDlg;
class CFwUpgradeExDlg;
class IFwUpgradeHost;

// The firmware dialogs' host of one slot's connection, of the generation it has now.
std::shared_ptr<IFwUpgradeHost> MakeMainFwHost(CCmsDlg& main, int slot);

class CMainDeviceWindows final : public IDeviceWindows {
public:
    explicit CMainDeviceWindows(CCmsDlg& main) : m_main(main) {}

    bool RunRemoteSetup(int slot, DvrDB& db) override;
    int RunOldSetupPage(const OldSetupPageArgs& args, DbRecord& rec2200, DbRecord& rec1280) override;
    bool OpenWebSetup(const std::string& url, CProcess* launcher) override;
    void ShowRemoteSetupError() override;

    MainGeometry GetMainGeometry() const override;
    // The socket the connection passes is not kept: the panels send through the slot's connection.
    IPtzPad* CreatePtzPad(int slot, SOCKET, const ScreenRect& place) override;
    IPtzPresetPanel* CreatePresetPanel(int slot, SOCKET, int panelMode, const ScreenRect& place) override;
    IDomeMenuPanel* CreateDomeMenuPanel(int slot, SOCKET, const ScreenRect& place) override;
    bool PtzChannelVisible(int slot, int screen, int channel) const override;
    void SetTilePtzState(int slot, int screen, int channel, int state) override;

    std::unique_ptr<IOldFwUpgradeDlg> CreateOldFwUpgradeDlg(int slot) override;
    // The socket is not kept: the dialog sends through the slot's connection.
    std::unique_ptr<INewFwUpgradeDlg> CreateNewFwUpgradeDlg(SOCKET, int alpha) override;
    void RunSystemMessage(int slot, const SystemMessageList& list, int dateFormat) override;
    bool ShowTestMailResult(int slot, DWORD gen, LPARAM result) override;

    // Tests drive the modal setup window from here: called once it is built, before it runs.
    std::function<void(CRemoteSetupDlg&)> m_onRemoteSetup;
    // The running setup window, null otherwise.
    CRemoteSetupDlg* RunningSetup() const { return m_pRunning; }
    // The same for the older pages: called once a page is built, before it runs; the running page.
    std::function<void(COldSetupPage&)> m_onOldSetupPage;
    COldSetupPage* RunningOldPage() const { return m_pRunningOld; }

    // WM_FW_CHECK of an older recorder: scan, ask, run the dialog (user-interface thread).
    void RunOldFirmwareCheck(int slot);
    // OK of "New program found!" for a newer recorder: the dialog its connection made.
    void RunNewFirmwareDialog(int slot, DWORD gen);
    // A firmware dialog (or its question) is being handled: no second one starts.
    bool FirmwareRunning() const { return m_bFirmwareRunning; }
    // Tests drive the modal firmware dialogs from here, called before each runs; the running ones.
    std::function<void(CFwUpgradeDlg&)> m_onFwUpgrade;
    std::function<void(CFwUpgradeExDlg&)> m_onFwUpgradeEx;
    CFwUpgradeDlg* RunningFwUpgrade() const { return m_pRunningFw; }
    CFwUpgradeExDlg* RunningFwUpgradeEx() const { return m_pRunningFwEx; }

private:
    CCmsDlg& m_main;
    CRemoteSetupDlg* m_pRunning = nullptr;
    int m_nRunningSlot = -1;
    DWORD m_nRunningGen = 0;
    COldSetupPage* m_pRunningOld = nullptr;
    CFwUpgradeDlg* m_pRunningFw = nullptr;
    CFwUpgradeExDlg* m_pRunningFwEx = nullptr;
    bool m_bFirmwareRunning = false;
};
