#include "live/SingleScreenDlg.h"

#include <bit>

namespace {

int RankIn(DWORD mask, int channel) {
    if (channel < 0 || channel > 15 || !((mask >> channel) & 1)) return -1;
    return std::popcount(mask & ((1u << channel) - 1));
}

}  // namespace

CSingleScreenDlg::CSingleScreenDlg(LiveMaskOf liveMask) : m_liveMask(std::move(liveMask)) {
    for (int g = 0; g < kGroups; ++g) {
        const int saved = m_nGroup;
        m_nGroup = g;
        ShowPage(0);
        m_nGroup = saved;
    }
}

int CSingleScreenDlg::TilesPerPage(int mode) {
    static constexpr int kTilesPerPage[kModes] = {1, 4, 8, 9, 16, 25, 36, 49, 64};
    return mode >= 0 && mode < kModes ? kTilesPerPage[mode] : 64;
}

int CSingleScreenDlg::PagesOf(int mode) {
    const int n = TilesPerPage(mode);
    return (kTiles + n - 1) / n;
}

void CSingleScreenDlg::AssignTile(int slot, int channel) {
    CCsGuard lock(m_csTiles);
    for (int g = 0; g < kGroups; ++g)
        for (int t = 0; t < kTiles; ++t)
            if (m_tiles[g][t].slot == slot && m_tiles[g][t].channel == channel) {
                m_groups[g].picture |= 1ull << t;
                return;
            }
    for (int g = 0; g < kGroups; ++g)
        for (int t = 0; t < kTiles; ++t)
            if (!((m_groups[g].assigned >> t) & 1)) {
                m_groups[g].assigned |= 1ull << t;
                m_groups[g].picture |= 1ull << t;
                m_tiles[g][t].slot = slot;
                m_tiles[g][t].channel = channel;
                return;
            }
}

int CSingleScreenDlg::FindTile(int slot, int channel) const {
    CCsGuard lock(m_csTiles);
    const int g = m_nGroup;
    for (int t = 0; t < kTiles; ++t)
        if (m_tiles[g][t].slot == slot && m_tiles[g][t].channel == channel) return t;
    return -1;
}

int CSingleScreenDlg::FindTileAnyGroup(int slot, int channel, int* group) const {
    CCsGuard lock(m_csTiles);
    for (int g = 0; g < kGroups; ++g)
        for (int t = 0; t < kTiles; ++t)
            if (m_tiles[g][t].slot == slot && m_tiles[g][t].channel == channel) {
                if (group) *group = g;
                return t;
            }
    return -1;
}

void CSingleScreenDlg::ReleaseTile(int slot, int channel) {
    CCsGuard lock(m_csTiles);
    int g = m_nGroup;
    int t = FindTile(slot, channel);
    if (t < 0) t = FindTileAnyGroup(slot, channel, &g);
    if (t < 0 || !((m_groups[g].assigned >> t) & 1)) return;
    m_groups[g].assigned &= ~(1ull << t);
    m_groups[g].picture &= ~(1ull << t);
    m_pTileBuffer[g][t] = nullptr;
    SingleTileInfo& info = m_tiles[g][t];
    const int time = info.pictureTime, family = info.family;
    info = SingleTileInfo{};
    info.pictureTime = time;
    info.family = family;
}

void CSingleScreenDlg::ShowPage(int page) {
    Group& g = m_groups[m_nGroup];
    const int n = TilesPerPage(g.mode);
    g.visible = 0;
    for (int t = n * page; t < n * page + n && t < kTiles; ++t) g.visible |= 1ull << t;
    Repaint(true);
}

BOOL CSingleScreenDlg::SetSplitMode(int mode) {
    if (mode < 0 || mode >= kModes) return FALSE;
    Group& g = m_groups[m_nGroup];
    if (mode == g.mode) {
        if (!g.pageHold && g.assigned) g.page = g.page + 1 >= PagesOf(mode) ? 0 : g.page + 1;
    } else {
        g.mode = mode;
        g.page = 0;
    }
    ShowPage(g.page);
    if (!g.assigned) return FALSE;
    for (int tries = 0; !(g.visible & g.assigned); ++tries) {
        if (tries == 65) {
            g.page = 0;
            ShowPage(0);
            break;
        }
        g.page = g.page + 1 >= PagesOf(g.mode) ? 0 : g.page + 1;
        ShowPage(g.page);
    }
    return TRUE;
}

bool CSingleScreenDlg::StreamsChannel(const SingleTileInfo& t) const {
    WORD mask = 0;
    if (t.slot < 0 || t.channel < 0 || t.channel > 15 || !m_liveMask || !m_liveMask(t.slot, &mask))
        return false;
    return (mask >> t.channel) & 1;
}

bool CSingleScreenDlg::IsFocusVisible() const {
    CCsGuard lock(m_csTiles);
    const int gi = m_nGroup, focus = m_nFocusGroupTile[gi];
    if (focus < 0 || focus >= kTiles) return false;
    const Group& g = m_groups[gi];
    const int n = TilesPerPage(g.mode);
    if (focus < n * g.page || focus >= n * g.page + n) return false;
    return StreamsChannel(m_tiles[gi][focus]);
}

void CSingleScreenDlg::AdvanceFocusToVisible() {
    const int gi = m_nGroup, start = m_nFocusGroupTile[gi] < 0 ? 0 : m_nFocusGroupTile[gi].load();
    for (int i = 0; i < kTiles; ++i) {
        m_nFocusGroupTile[gi] = (start + i) % kTiles;
        if (IsFocusVisible()) return;
    }
    m_nFocusGroupTile[gi] = -1;
}

int CSingleScreenDlg::GetFocusChannel(DWORD mask, int slot) const {
    CCsGuard lock(m_csTiles);
    const int gi = m_nGroup, focus = m_nFocusGroupTile[gi];
    if (focus < 0 || focus >= kTiles) return -1;
    const SingleTileInfo& t = m_tiles[gi][focus];
    if (t.slot != slot || RankIn(mask, t.channel) < 0) return -1;
    return t.channel;
}

int CSingleScreenDlg::GetFocusIndex(DWORD mask, int slot) const {
    const int c = GetFocusChannel(mask, slot);
    return c < 0 ? -1 : RankIn(mask, c);
}

int CSingleScreenDlg::GetTileState(int tile) const {
    CCsGuard lock(m_csTiles);
    const int gi = m_nGroup;
    if (tile < 0 || tile >= kTiles || m_tiles[gi][tile].slot < 0) return -1;
    if (!StreamsChannel(m_tiles[gi][tile])) return 0;
    return tile == m_nFocusGroupTile[gi] ? 2 : 1;
}

void CSingleScreenDlg::GetGroupSplitOf(int* mode, std::uint64_t* visible, int group) const {
    if (group < 0 || group >= kGroups) return;
    if (mode) *mode = m_groups[group].mode;
    if (visible) *visible = m_groups[group].visible;
}

void CSingleScreenDlg::GetGroupMasksOf(std::uint64_t* assigned, int group) const {
    if (group >= 0 && group < kGroups && assigned) *assigned = m_groups[group].assigned;
}

void CSingleScreenDlg::SetTileEvent(int slot, DWORD mask, int channel) {
    CCsGuard lock(m_csTiles);
    for (int g = 0; g < kGroups; ++g)
        for (int t = 0; t < kTiles; ++t)
            if (m_tiles[g][t].slot == slot && m_tiles[g][t].channel == channel)
                m_tiles[g][t].event = channel >= 0 && channel < 16 && ((mask >> channel) & 1);
}

void CSingleScreenDlg::SetTileEvents(int slot, DWORD mask) {
    for (int c = 0; c < 16; ++c) SetTileEvent(slot, mask, c);
}

void CSingleScreenDlg::Repaint(bool erase) {
    ++(erase ? m_nErasePaints : m_nPlainPaints);
}
