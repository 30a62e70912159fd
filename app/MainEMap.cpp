#include "app/MainEMap.h"

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "devices/emap/EMapDlg.h"
#include "protocol/DvrConnection.h"

namespace {

// The main window as the e-map's host: its save root, its connected recorders, its primary monitor.
class CMainEMapHost final : public IEMapHost {
public:
    explicit CMainEMapHost(CCmsDlg& main) : m_main(main) {}
    CString SaveRoot() const override { return m_main.App().Prefs().m_strSaveRoot; }
    std::vector<EMapSite> Sites() const override {
        std::vector<EMapSite> sites;
        for (int slot = 0; slot < kMaxConnections; ++slot)
            m_main.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
                EMapSite s;
                s.slot = slot;
                s.key.Format("%s:%d", c.m_site.host, c.m_site.port);
                s.name =
                    CString(c.m_site.name, static_cast<int>(strnlen(c.m_site.name, sizeof c.m_site.name)));
                sites.push_back(s);
            });
        return sites;
    }
    BOOL GetPrimaryMonitor(RECT& monitor, RECT& work) const override {
        const int p = m_main.PrimaryMonitor();
        const std::vector<MONITORINFO> mons = m_main.Monitors();
        if (p < 0 || p >= static_cast<int>(mons.size())) return FALSE;
        monitor = mons[static_cast<std::size_t>(p)].rcMonitor;
        work = mons[static_cast<std::size_t>(p)].rcWork;
        return TRUE;
    }

private:
    CCmsDlg& m_main;
};

}  // namespace

void RunEMapWindow(CCmsDlg& main) {
    CMainEMapHost host(main);
    CEMapDlg dlg(&host, &main);
    main.m_pSiteDialog = &dlg;
    dlg.DoModal();
    main.m_pSiteDialog = nullptr;
}
