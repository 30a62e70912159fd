/*
 * Loads the client's settings and preferences, settles the save folder, and runs the main window
 * between a start and an end entry in the log. Init must come before Run, because Run hands the
 * window the settings, preferences and log that Init filled. The window calls back into this
 * object for picking a recorder and for the first connection, so the object must outlive it.
 */
#include "client/ClientApp.h"

#include <ctime>

#include "client/ClientConnectDlg.h"
#include "client/ClientDlg.h"
#include "platform/audio/MasterVolume.h"
#include "platform/ui/Wnd.h"

namespace {

// UTC seconds shifted by the zone's offset: one hour east of UTC adds 3600. The 32-bit result
// holds until January 2038.
std::int32_t ClientAppLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int32_t>(now + local.tm_gmtoff);
}

}  // namespace

void CClientApp::Init(const ClientStartOptions&, const std::filesystem::path& programFolder,
                      const std::filesystem::path& currentFolder, bool playerOnly, HKEY prefsRoot) {
    m_bPlayerOnly = playerOnly;
    m_hPrefsRoot = prefsRoot;
    m_settings = LoadClientSettingsFile(programFolder, currentFolder);
    // A player only writes nothing: missing preferences are not created.
    m_prefs = LoadClientLocalPrefs(prefsRoot, m_settings, !playerOnly);
    std::filesystem::path root = m_prefs.m_strSaveRoot.IsEmpty()
                                     ? DefaultClientSaveRoot(m_settings)
                                     : std::filesystem::path(m_prefs.m_strSaveRoot.c_str());
    // The chosen folder is written back, so the connect dialog's "Log" path in Run starts from the
    // same root as the program log.
    m_prefs.m_strSaveRoot = CString(root.string());
    m_log.Configure(root, playerOnly);
}

int CClientApp::Run(const SiteLogin* start) {
    m_log.Write(kClientLogProgram, kClientLogStart, "", "", ClientAppLocalTime());
    m_pMain = std::make_unique<CClientDlg>(m_settings, m_prefs, &m_log, m_bPlayerOnly);
    m_pMain->SetPrefsRoot(m_hPrefsRoot);
    // The PC's volume and mute while the program runs, given back at its end.
    m_pMain->m_openMixer = [] { return OpenSystemMixer(); };
    // Connect asks the connect dialog; OK hands its recorder over.
    m_pMain->m_pickRecorder = [this](SiteLogin* out) {
        CClientConnectDlg dlg(m_pMain.get(), m_prefs.m_abOpacity[kOpacityConnect], m_hPrefsRoot,
                              std::filesystem::path(m_prefs.m_strSaveRoot.c_str()) / "Log",
                              m_settings.PassSave);
        // Cancel leaves *out untouched. After OK it is filled, but the answer is still false when
        // the login does not fit.
        if (dlg.DoModal() != IDOK) return false;
        *out = SiteLogin::Of(dlg.m_strAddress.c_str(), dlg.m_nPort, dlg.m_strUserId.c_str(),
                             dlg.m_strPassword.c_str(), dlg.m_strDescription.c_str());
        return out->fit == LoginFit::Fits;
    };
    if (start && !m_bPlayerOnly) {
        m_pMain->m_bLiveOnLogin = true;
        // The callback captures this copy, so it does not depend on the caller's object behind
        // start.
        SiteLogin login = *start;
        // Connected from the window's own loop, once it is up.
        m_pMain->m_onShown = [this, login] { m_pMain->Connect(login); };
    }
    m_pMain->DoModal();
    // Destroyed before the end entry is written, so the window no longer exists when the log
    // records the end.
    m_pMain.reset();
    m_log.Write(kClientLogProgram, kClientLogEnd, "", "", ClientAppLocalTime());
    return 0;
}
