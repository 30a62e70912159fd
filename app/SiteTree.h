// The main window's site tree: the control, and what links its items to the connection slots.
// The connections' threads never touch the control: they queue tree work here, tagged with the slot
// and the connection's generation, and the user-interface thread carries it out, so a late call of an
// older connection never touches the items of a newer one in the same slot.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/ConnectionTable.h"
#include "app/SiteRegistry.h"
#include "protocol/SiteLogin.h"
#include "platform/ui/TreeCtrl.h"

inline constexpr UINT IDC_SITE_TREE = 20100;
inline constexpr UINT IDR_SITE_MENU = 19990;
// Tree work queued by a connection's thread is waiting.
inline constexpr UINT WM_SITE_TREE_WORK = 0x52A1;
// Connect on the root or a group: one site per tick.
inline constexpr UINT_PTR kSiteConnectTimer = 21101;
inline constexpr UINT kSiteConnectSpacingMs = 100;

// Tree images.
enum SiteTreeImage { kImgRoot = 1, kImgGroup = 3, kImgSite = 4, kImgSiteOn = 5, kImgChannel = 6 };

class CSiteTreeCtrl : public CTreeCtrl {};

struct SiteTreeJob {
    bool fill = false;  // false: remove the channel items
    int slot = -1;
    DWORD gen = 0;  // the connection the job is about; 0: none was in the slot
    int channels = 0;
    HTREEITEM item = nullptr;
    std::string host, name;           // to find the site item when the connection has none
    std::vector<std::string> titles;  // the recorder's camera names, one per channel
};

// Per slot: the site item that shows its channels, those items and the connection they belong to.
// Touched by the user-interface thread only; the job queue by every thread.
struct SiteTreeLinks {
    HTREEITEM site[kMaxConnections] = {};
    HTREEITEM channel[kMaxConnections][kCameraCount] = {};
    DWORD gen[kMaxConnections] = {};

    void Push(SiteTreeJob job) {
        std::lock_guard<std::mutex> g(m_lock);
        m_jobs.push_back(std::move(job));
    }
    std::vector<SiteTreeJob> Take() {
        std::lock_guard<std::mutex> g(m_lock);
        return std::exchange(m_jobs, {});
    }

private:
    std::mutex m_lock;
    std::vector<SiteTreeJob> m_jobs;
};

// One site to connect from the root or a group, by the texts the tree shows.
struct PendingConnect {
    std::string group, site;
    HTREEITEM item = nullptr;
};

// Tree levels: -1 no item, 0 root, 1 group, 2 site, 3 channel.
int SiteTreeLevel(const CTreeCtrl& tree, HTREEITEM item);
// The child of `parent` whose text is `text` (case-sensitive unless `anyCase`); null when none.
HTREEITEM FindChildByText(const CTreeCtrl& tree, HTREEITEM parent, const char* text, bool anyCase = false);
// Fills `tree` from `table`: root "Group" when the first group has a name, the groups and their sites,
// keeping the items that still match (and with them any channel items). Used by the main window and
// both trees of the Connect dialog.
// `listEmptyGroups`: a group without sites is shown too (the Connect dialog's All List).
void RebuildTreeFromTable(CTreeCtrl& tree, const SiteTable& table, bool markInSession,
                          bool listEmptyGroups = false);

// The simulated recorder of scripts/run, registered as "Simulated recorder" in group "Simulator" and
// put in the Connection List; an earlier registration of it (another port) goes. The group/site text
// ConnectSite takes; empty when it could not be stored or its user or password does not fit the login.
std::string RegisterSimulatedSite(const SiteLogin& login);
