// The remote setup window end to end: the main window connected to an in-process recorder by the site
// menu, the setup window opened from it and driven by clicks, and what changed in the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "platform/sys/StandInScreenSaver.h"
#include "sim/DvrSim.h"
#include "sim/SimConfig.h"
#include "support/TestSupport.h"

class CRemoteSetupDlg;

namespace ztest {

// A newer recorder of the family with `channels` cameras whose login is admin with password "pw", as
// RegisterLocalSite's site logs in.
SimConfig SetupSimConfig(int family, int channels = 16);
// The record it keeps, at version major.minor.
SimSetupConfig SetupRecord(BYTE major, BYTE minor);

// The offsets at which two byte runs of length n differ.
std::set<int> ChangedBytes(const BYTE* a, const BYTE* b, std::size_t n);
std::set<int> ChangedBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
// Where the working record's offsets stand in the recorder's image of the family.
std::set<int> ImageOffsetsOf(int family, const std::set<int>& working);

// A home of the main window's own (HOME only; the settings stay the test's).
struct SetupHome {
    explicit SetupHome(bool own);
    std::optional<TempDir> dir;
    std::optional<ScopedEnv> home;
};

// The main window with its device windows: the boxes it shows are kept, and the login's password is
// answered "pw". ownHome false leaves HOME the test's.
struct SetupMainWindow : SetupHome {
    explicit SetupMainWindow(bool ownHome = true);
    ~SetupMainWindow();
    SetupMainWindow(const SetupMainWindow&) = delete;
    SetupMainWindow& operator=(const SetupMainWindow&) = delete;
    void Create();
    // RegisterLocalSite, Create, ConnectLocalSite: the slot, or -1.
    int Connect(int port, const char* group = "Setup");
    // Destroys the window and lets go of the device windows; the destructor does it too.
    void Destroy();

    CCmsDlg dlg;
    CMainDeviceWindows windows{dlg};
    std::vector<CString> boxes;
};

// One remote setup window opened by the main window's site menu and driven by act, once, in its modal
// loop (see ModalDriver, whose limitMs it passes on). The record the window opened with is kept. CloseModals,
// as act's last step, closes every modal window that stands from then on (the update's notices and the window
// itself).
class SetupWindowDrive {
public:
    SetupWindowDrive(SetupMainWindow& w, std::function<void(CRemoteSetupDlg&)> act, int limitMs = 15000);
    ~SetupWindowDrive();
    SetupWindowDrive(const SetupWindowDrive&) = delete;
    SetupWindowDrive& operator=(const SetupWindowDrive&) = delete;

    // Runs after the record is kept, when the window opens.
    void OnOpen(std::function<void(CRemoteSetupDlg&)> f);
    // The site menu's Remote Setup on the selected site.
    void Open();
    void CloseModals();
    void StopClosingModals();
    bool Acted() const;
    // What a failed wait prints: how the window was driven.
    std::string Report() const;
    // The same, and the boxes the main window showed.
    std::string ReportWithBoxes() const;
    const std::vector<BYTE>& RecordBefore() const;
    // The working record's bytes that differ from the record the window opened with.
    std::set<int> WorkingChanges() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

}  // namespace ztest
