// The main window's side of the local search window: opening it from the play panels and the Setup
// chooser, and what it asks of the main window (folders, model, version, notices, the play lists).
#include "app/CmsDlg.h"
#include "app/ConnectionTable.h"
#include "app/MainDecode.h"
#include "app/MainLocalLog.h"
#include "app/ModelSelectDlg.h"
#include "backup/FilePlayer.h"
#include "backup/LocalPlay.h"
#include "app/ZelkomApp.h"
#include "backup/LocalEventJump.h"
#include "backup/LocalSearchDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "app/TopBar.h"

namespace {

constexpr int kLocalNoDataNotice = 4;
constexpr int kLocalBookmarkAddButton = 4, kLocalBookmarkSearchButton = 5, kLocalPlaybackButton = 3;
constexpr int kLocalJumpBackwardButton = 6, kLocalJumpForwardButton = 7;

class CMainLocalSearchHost final : public ILocalSearchHost {
public:
    explicit CMainLocalSearchHost(CCmsDlg& main) : m_main(main) {}
    std::filesystem::path SaveRoot() const override {
        return static_cast<const char*>(m_main.App().Prefs().m_strSaveRoot);
    }
    int ModelIndex() const override { return m_main.App().Decode().m_nModelIndex; }
    int DateFormat() const override { return m_main.App().Prefs().m_nDateFormat; }
    std::array<int, 4> ProgramVersion() const override {
        const ::ProgramVersion& v = m_main.App().Version();
        return {v.major, v.minor, v.build, v.revision};
    }
    void StopLocalPlayback() override { m_main.StopLocalPlayback(); }
    bool StartLocalPlayback(int screen, PlayList list, int model) override {
        if (screen < 1 || screen > kMultiScreenCount) return false;
        return m_main.StartLocalFilePlayback(screen, std::move(list), model);
    }
    void SetScreenEventIndex(int screen, ScreenEventIndex index) override {
        if (screen < 1 || screen > kMultiScreenCount) return;
        m_main.m_screenEvents[static_cast<std::size_t>(screen)] = std::move(index);
    }
    void NoticeNoData() override {
        m_main.App().Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(0, kLocalNoDataNotice, 0));
    }
    void NoticeDamagedSets(const std::string& first, int count) override {
        CString lines[2];
        lines[0].Format(static_cast<const char*>(LoadResString(IDS_LOCAL_DAMAGED_SETS)), count);
        lines[1] = first.c_str();
        m_main.RunMainBox(2, lines, 0, 255, nullptr);
    }

    void NoticeNotAvailable(UINT what) override { m_main.TopBar().ShowNotAvailableText(LoadResString(what)); }
    CWnd* CreateLocalLogPage(CLocalSearchDlg& owner) override {
        return CreateMainLocalLogPage(m_main, owner);
    }

private:
    CCmsDlg& m_main;
};

}  // namespace

bool CCmsDlg::StartLocalFilePlayback(int screen, PlayList list, int model) {
    if (screen < 1 || screen > kMultiScreenCount) return false;
    // The start stops the player held first, which releases every screen's list: the screen takes
    // its copy only once the new player runs.
    PlayList kept = list;
    if (!StartFilePlayer(screen, std::move(list), model)) return false;
    m_localPlayLists[static_cast<std::size_t>(screen)] = std::move(kept);
    const bool jumps =
        (model == MF_M7000 || model == MF_S7000) && m_screenEvents[static_cast<std::size_t>(screen)].loaded;
    m_remotePlay.ShowLocalSubButtons(screen, jumps);
    return true;
}

void CCmsDlg::OnLocalEventJump(int screen, bool forward) {
    if (screen < 1 || screen > kMultiScreenCount) return;
    const ScreenEventIndex& index = m_screenEvents[static_cast<std::size_t>(screen)];
    if (!index.loaded) return;
    std::vector<LocalEventItem> items;
    items.reserve(index.items.size());
    for (const ScreenEventItem& e : index.items) items.push_back({e.ordinal, e.start, e.end});
    // The screen opens the target's download, as any jump of its player does.
    JumpLocalEvent(screen, forward, items);
}

void CCmsDlg::RunLocalSearch(int screen, int initialPage, bool bookmarkMode) {
    CMainLocalSearchHost host(*this);
    CLocalSearchDlg dlg(&host, this, screen, initialPage, 250);
    dlg.SetBookmarkMode(bookmarkMode);
    m_pLocalSearch = &dlg;
    dlg.DoModal();
    m_pLocalSearch = nullptr;
}

bool CCmsDlg::OnLocalPlayButton(int screen, int button, bool sub) {
    if (screen < 1 || screen > kMultiScreenCount) return false;
    // The player of downloads on this screen takes the panel's buttons (6 stops it) and the slow
    // modes of sub-buttons 1 and 2.
    if (sub && button == kLocalBookmarkAddButton) {
        AddBookmarkFromPanel(screen);
        return true;
    }
    if (m_pFilePlayer && m_pFilePlayer->ScreenIndex() == screen) {
        if (sub) {
            if (button == kLocalJumpBackwardButton || button == kLocalJumpForwardButton) {
                OnLocalEventJump(screen, button == kLocalJumpForwardButton);
                return true;
            }
            if (button == kLocalBookmarkSearchButton) {
                RunLocalSearch(screen, 0, true);
                return true;
            }
            if (button != 1 && button != 2) return false;
            m_pFilePlayer->SetPlayMode(button == 1 ? kFileSlowBackward : kFileSlowForward);
        } else if (button == 6) {
            StopLocalPlayback();
        } else {
            m_pFilePlayer->SetPlayMode(button);
        }
        return true;
    }
    if (sub) {
        if (button != kLocalBookmarkSearchButton) return false;
        RunLocalSearch(screen, 0, true);
        return true;
    }
    // The older generation's player on this screen takes the panel's buttons; 6 stops it.
    if (m_pLocalPlay && m_pLocalPlay->ScreenIndex() == screen) {
        if (button == 6)
            StopLocalPlayback();
        else
            m_pLocalPlay->SetPlayMode(button);
        return true;
    }
    if (button != kLocalPlaybackButton || IsRemoteSetupActive() ||
        !m_localPlayLists[static_cast<std::size_t>(screen)].entries.empty())
        return false;
    // A screen showing live video gives it up first. The stop waits for the decode objects itself (no
    // pause after it), outside the slot lock as every live stop of this window.
    if (IMultiScreen* shown = App().Live().MultiScreen(screen); shown && shown->Source() == 1) {
        CDvrConnection* live = nullptr;
        {
            CCsGuard g(App().Connections().m_csSlots);
            for (CDvrConnection* c : App().Connections().m_pConn)
                if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_bLiveOn && c->m_nScreenIdx == screen)
                    live = c;
        }
        if (live) live->LiveStop();
    }
    CModelSelectDlg chooser(kModelFormSearch, this);
    m_pSiteDialog = &chooser;
    const INT_PTR r = chooser.DoModal();
    m_pSiteDialog = nullptr;
    if (r != IDOK) return true;
    // "Mpeg4" is the older generation's local player; the other models search their downloads.
    if (chooser.m_nGeneration == 0) {
        App().Decode().m_nModelIndex = 0;
        StartLocalPlay(screen);
        return true;
    }
    App().Decode().m_nModelIndex = chooser.m_nFamily;
    m_localPlayLists[static_cast<std::size_t>(screen)] = PlayList{};
    RunLocalSearch(screen, 0, false);
    return true;
}
