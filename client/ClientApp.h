// The client program: its settings file, its preferences and program log, and its one main window,
// from start to end.
#pragma once

#include <filesystem>
#include <memory>

#include "client/ClientProgramLog.h"
#include "client/ClientSettings.h"
#include "client/ClientStartup.h"
#include "protocol/SiteLogin.h"

class CClientDlg;

class CClientApp {
public:
    // Reads "ClientP6.bin" from the program's folder (then the current one) and, unless the program
    // runs as a player only, the local preferences under `prefsRoot` (HKEY_CURRENT_USER).
    void Init(const ClientStartOptions& options, const std::filesystem::path& programFolder,
              const std::filesystem::path& currentFolder, bool playerOnly, HKEY prefsRoot);
    // Runs the main window modally; with a start recorder it connects once the window is up and starts
    // live video when the login is accepted. Program log 1/1 before, 1/2 after.
    int Run(const SiteLogin* start);

    const ClientSettings& Settings() const { return m_settings; }
    const ClientLocalPrefs& Prefs() const { return m_prefs; }
    bool PlayerOnly() const { return m_bPlayerOnly; }
    CClientProgramLog& Log() { return m_log; }
    // Made by Run, for the time it runs.
    CClientDlg* MainWindow() const { return m_pMain.get(); }

private:
    ClientSettings m_settings;
    ClientLocalPrefs m_prefs;
    CClientProgramLog m_log;
    bool m_bPlayerOnly = false;
    HKEY m_hPrefsRoot = nullptr;
    std::unique_ptr<CClientDlg> m_pMain;
};
