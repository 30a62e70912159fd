/*
 * Works out which tiles a group shows and the order Arrange gives them, handling only numbers and
 * masks. A split choice takes two steps: ChooseSplit sets the split and returns a page, and
 * ShowPage then stores that page with its visible mask. The toggle and smart views are kept in
 * separate fields, so saving one leaves the other intact.
 */
#include "live/SingleGroupPolicy.h"

std::uint64_t CSingleGroupPolicy::PageTiles(int mode, int page) {
    const int n = single::TilesPerPage(mode);
    std::uint64_t visible = 0;
    // The kTiles bound cuts a short last page and keeps the shift below 64: with nine tiles a
    // page, page 7 spans 63 to 71 and only bit 63 is set.
    for (int t = n * page; t < n * page + n && t < kTiles; ++t) visible |= std::uint64_t{1} << t;
    return visible;
}

void CSingleGroupPolicy::ShowPage(int page) {
    SingleGroup& g = Current();
    const std::uint64_t visible = PageTiles(g.mode, page);
    g.page = page;
    g.visible = visible;
}

int CSingleGroupPolicy::ChooseSplit(int mode) {
    SingleGroup& g = Current();
    int page = g.page;
    if (mode == g.mode) {
        if (!g.pageHold && g.assigned) page = page + 1 >= single::PagesOf(mode) ? 0 : page + 1;
    } else {
        g.mode = mode;
        page = 0;
    }
    return page;
}

void CSingleGroupPolicy::SearchPage(const std::function<void(int)>& show) {
    SingleGroup& g = Current();
    if (!g.assigned || (g.visible & g.assigned)) return;
    const int pages = single::PagesOf(g.mode);
    bool found = false;
    for (int i = 1; i <= pages && !found; ++i) {
        // Relies on `show` updating page and visible; from page 2 of 4 the order is 3, 0, 1, 2.
        show((g.page + 1) % pages);
        found = (g.visible & g.assigned) != 0;
    }
    if (!found) show(0);
}

void CSingleGroupPolicy::ShowAlone(int tile) {
    SingleGroup& g = Current();
    g.mode = SINGLE_SPLIT_1;
    g.visible = std::uint64_t{1} << tile;
}

void CSingleGroupPolicy::SaveToggleView() {
    SingleGroup& g = Current();
    g.savedMode = g.mode;
    g.savedPage = g.page;
}

void CSingleGroupPolicy::SaveSmartView() {
    for (SingleGroup& g : m_groups) {
        g.smartMode = g.mode;
        g.smartPage = g.page;
    }
    m_nSmartGroup = m_nGroup;
}

int CSingleGroupPolicy::RestoreSmartView() {
    for (SingleGroup& g : m_groups) {
        g.mode = g.smartMode;
        g.page = g.smartPage;
    }
    m_nGroup = m_nSmartGroup;
    return m_nSmartGroup;
}

// Sorts its own copy while recording, since later comparisons depend on earlier swaps: slots 2,
// none, 1 give (0,2), then (1,2).
std::vector<std::pair<int, int>> CSingleGroupPolicy::ArrangeSwaps(std::vector<std::pair<int, int>> rec) {
    std::vector<std::pair<int, int>> swaps;
    const int all = static_cast<int>(rec.size());
    auto swap = [&](int i, int j) {
        std::swap(rec[i], rec[j]);
        swaps.emplace_back(i, j);
    };
    for (int i = 0; i < all - 1; ++i)
        for (int j = i + 1; j < all; ++j)
            if (rec[j].first != -1 && (rec[i].first == -1 || rec[i].first > rec[j].first)) swap(i, j);
    for (int i = 0; i < all - 1; ++i)
        for (int j = i + 1; j < all; ++j)
            if (rec[j].second != -1 && rec[i].first == rec[j].first && rec[j].second < rec[i].second)
                swap(i, j);
    return swaps;
}
