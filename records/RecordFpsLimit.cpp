#include "records/RecordFpsLimit.h"

#include <algorithm>
#include <array>

int g_nFpsCalcChannels = 0;
int g_nFpsCalcCamera = 0;
int g_nFpsCalcTotal = 0;
bool g_bFpsCalcPal = false;

namespace {

constexpr int kCams = 16;

int Weight(int code) {
    return code == 0 ? 4 : code == 1 ? 2 : code == 2 ? 1 : 0;
}
// Bank assignment treats every code above 1 like CIF.
int Kind(int code) {
    return code == 0 ? 0 : code == 1 ? 1 : 2;
}

using Lanes = std::array<int, 4>;

struct Item {
    int cam;
    int frames;
};

// Up to 16 items placed over two or four bins: what each item put where, and what it held back.
struct Placement {
    std::array<int, kCams> bin{};
    std::array<std::array<int, 4>, kCams> placed{};
    std::array<int, kCams> held{};
};

// Assigns items to bins in two passes: the first puts each item on the bin with the most free frames
// (the first on ties); when that leaves failures, the second, from the state before the first, puts each
// on the first bin that takes it whole. With `remainder` (two bins), an item's held-back frames are offered
// to the other bin after each pass. Returns the failure count; on failure the first pass's state stands.
template <typename State, typename FreeFn, typename AddFn>
int TwoPass(State& st, int bins, const Item* items, int count, FreeFn freeOf, AddFn add, bool remainder,
            Placement& out) {
    auto run = [&](State& s, bool second, Placement& pl) {
        pl = Placement{};
        int failures = 0;
        for (int k = 0; k < count; ++k) {
            int best = 0;
            for (int b = 1; b < bins; ++b)
                if (freeOf(s, b, items[k]) > freeOf(s, best, items[k])) best = b;
            int target = best;
            if (second)
                for (int b = 0; b < bins; ++b)
                    if (freeOf(s, b, items[k]) >= items[k].frames) {
                        target = b;
                        break;
                    }
            const int g = std::clamp(freeOf(s, target, items[k]), 0, items[k].frames);
            add(s, target, items[k], g);
            pl.bin[k] = target;
            pl.placed[k][target] += g;
            pl.held[k] = items[k].frames - g;
            if (pl.held[k] > 0) ++failures;
        }
        if (remainder && bins == 2)
            for (int k = 0; k < count; ++k) {
                if (pl.held[k] <= 0) continue;
                const int other = 1 - pl.bin[k];
                const int m = std::clamp(freeOf(s, other, items[k]), 0, pl.held[k]);
                if (m > 0) add(s, other, items[k], m);
                pl.placed[k][other] += m;
                pl.held[k] -= m;
                if (pl.held[k] == 0) --failures;
            }
        return failures;
    };

    const State before = st;
    const int first = run(st, false, out);
    if (first == 0) return 0;
    const State afterFirst = st;
    const Placement firstPlacement = out;
    st = before;
    const int second = run(st, true, out);
    if (second == 0) return 0;
    st = afterFirst;
    out = firstPlacement;
    return second;
}

// Free frames a bank's lanes offer a resolution kind.
int BankFree(const Lanes& l, int kind, int s) {
    if (kind == 0) return s - *std::max_element(l.begin(), l.end());
    if (kind == 1) return std::min(s - l[0], s - l[1]) + std::min(s - l[2], s - l[3]);
    return std::max({0, s - l[0], s - l[1]}) + std::max({0, s - l[2], s - l[3]});
}

// Allocates a camera's frames in a bank's lanes, one frame at a time.
void BankAlloc(Lanes& l, int kind, int frames, int s) {
    if (kind == 0) {
        while (frames > 0 && l[0] < s && l[1] < s && l[2] < s && l[3] < s) {
            for (int& v : l) ++v;
            --frames;
        }
        return;
    }
    int first[2], second[2];
    int turns = 0;
    if (kind == 1) {
        const bool low = std::max(l[0], l[1]) <= std::max(l[2], l[3]);
        first[0] = low ? 0 : 2, first[1] = first[0] + 1;
        second[0] = low ? 2 : 0, second[1] = second[0] + 1;
        turns = 2;  // a pair takes a cell in both its lanes
    } else {
        const int a = l[1] < l[0] ? 1 : 0;
        const int b = l[3] < l[2] ? 3 : 2;
        first[0] = first[1] = l[b] < l[a] ? b : a;
        second[0] = second[1] = first[0] == a ? b : a;
        turns = 1;
    }
    auto take = [&](const int* lanes) {
        if (frames <= 0 || l[lanes[0]] >= s || l[lanes[1]] >= s) return false;
        ++l[lanes[0]];
        if (turns == 2) ++l[lanes[1]];
        --frames;
        return true;
    };
    while (frames > 0) {
        const bool a = take(first);
        const bool b = take(second);
        if (!a && !b) break;
    }
}

struct Banks {
    std::array<Lanes, 4> lane{};
};

class FeasibilityTest {
public:
    FeasibilityTest(const std::uint8_t* res, int s, int banks) : m_res(res), m_s(s), m_banks(banks) {}

    bool Passes(const std::array<int, kCams>& fps) const {
        if (std::all_of(fps.begin(), fps.end(), [](int f) { return f == 0; })) return true;

        Item order[kCams];
        int n = 0;
        for (int kind = 0; kind < 3; ++kind) {
            const int start = n;
            for (int c = 0; c < kCams; ++c)
                if (Kind(m_res[c]) == kind) order[n++] = {c, fps[c]};
            for (int i = start; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                    if (order[j].frames > order[i].frames) std::swap(order[i], order[j]);
        }
        auto load = [&](const Item& it) { return m_res[it.cam] == 0 ? 2 * it.frames : it.frames; };
        for (int i = 0; i < kCams; ++i)
            for (int j = i + 1; j < kCams; ++j)
                if (load(order[j]) > load(order[i]) ||
                    (load(order[j]) == load(order[i]) && m_res[order[j].cam] < m_res[order[i].cam]))
                    std::swap(order[i], order[j]);

        Banks banks;
        Placement assigned;
        const int s = m_s;
        const int failures = TwoPass(
            banks, m_banks, order, kCams,
            [&](const Banks& b, int bank, const Item& it) {
                return BankFree(b.lane[bank], Kind(m_res[it.cam]), s);
            },
            [&](Banks& b, int bank, const Item& it, int g) {
                BankAlloc(b.lane[bank], Kind(m_res[it.cam]), g, s);
            },
            false, assigned);
        if (failures) return false;

        for (int bank = 0; bank < m_banks; ++bank) {
            Item group[3][kCams];
            int count[3] = {0, 0, 0};
            for (int k = 0; k < kCams; ++k) {
                const int code = m_res[order[k].cam];
                if (assigned.bin[k] != bank || code > 2) continue;
                group[code][count[code]++] = order[k];
            }
            if (!PlaceBank(group, count)) return false;
        }
        return true;
    }

private:
    // Places one bank's groups (4CIF, 2CIF, CIF) into its four lanes of s cells.
    bool PlaceBank(const Item (*group)[kCams], const int* count) const {
        const int s = m_s;
        int whole = 0;
        for (int k = 0; k < count[0]; ++k) whole += group[0][k].frames;
        if (whole > s) return false;
        Lanes lanes{whole, whole, whole, whole};

        // 2CIF: a frame takes a cell in both lanes of a pair.
        Placement pl;
        const int f2 = TwoPass(
            lanes, 2, group[1], count[1],
            [s](const Lanes& l, int p, const Item&) {
                return std::max(0, s - std::max(l[2 * p], l[2 * p + 1]));
            },
            [s](Lanes& l, int p, const Item&, int g) {
                l[2 * p] = std::min(s, l[2 * p] + g);
                l[2 * p + 1] = std::min(s, l[2 * p + 1] + g);
            },
            true, pl);
        if (f2) return false;

        // CIF: first over the two pairs (frames going to a pair's less filled lane), then within each pair
        // over its two lanes.
        const Lanes beforeCif = lanes;
        const int f1 = TwoPass(
            lanes, 2, group[2], count[2],
            [s](const Lanes& l, int p, const Item&) {
                return std::max({0, s - l[2 * p], s - l[2 * p + 1]});
            },
            [s](Lanes& l, int p, const Item&, int g) {
                int& lane = l[2 * p + 1] < l[2 * p] ? l[2 * p + 1] : l[2 * p];
                lane = std::min(s, lane + g);
            },
            true, pl);
        if (f1) return false;
        for (int p = 0; p < 2; ++p) {
            Item items[kCams];
            for (int k = 0; k < count[2]; ++k) items[k] = {group[2][k].cam, pl.placed[k][p]};
            Lanes pair{beforeCif[2 * p], beforeCif[2 * p + 1], 0, 0};
            Placement lanePl;
            const int fl = TwoPass(
                pair, 2, items, count[2],
                [s](const Lanes& l, int b, const Item&) { return std::max(0, s - l[b]); },
                [s](Lanes& l, int b, const Item&, int g) { l[b] = std::min(s, l[b] + g); }, false, lanePl);
            if (fl) return false;
        }
        return true;
    }

    const std::uint8_t* m_res;
    int m_s;
    int m_banks;
};

}  // namespace

int CalcRecordFpsLimit(const std::uint8_t res[16], const std::uint8_t fps[16], std::int8_t bPal, int nTotal,
                       std::int8_t nChannels, std::int8_t nCamera) {
    g_nFpsCalcChannels = std::clamp<int>(nChannels, 0, kCams);
    g_nFpsCalcCamera = nCamera;
    g_nFpsCalcTotal = nTotal;
    g_bFpsCalcPal = bPal != 0;
    if (nCamera < 0 || nCamera >= kCams) return 0;

    const int e = g_bFpsCalcPal ? 25 : 30;
    const int budget = nTotal > 240 ? e * 16 : e * 8;
    int used = 0;
    for (int i = 0; i < g_nFpsCalcChannels; ++i)
        if (i != nCamera) used += fps[i] * Weight(res[i]);
    const int left = budget - used;
    int cap = e;
    switch (res[nCamera]) {
        case 2:
            cap = std::min(e, left);
            break;
        case 1:
            cap = std::min(e, left / 2);
            break;
        case 0:
            cap = std::min(e, left / 4);
            break;
        default:
            break;
    }
    // The others alone fill the budget: the rate is stored as is, so it must not go below 0.
    if (cap <= 0) return 0;

    std::array<int, kCams> work{};
    for (int i = 0; i < kCams; ++i) work[i] = fps[i];
    const FeasibilityTest test(res, e, nTotal <= 240 ? 2 : 4);
    work[nCamera] = cap;
    if (test.Passes(work)) return cap;
    work[nCamera] = 1;
    if (!test.Passes(work)) return 0;
    int lo = 1, hi = cap;
    int mid = (hi + 1) / 2;
    while (mid != lo) {
        work[nCamera] = mid;
        if (test.Passes(work))
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    return lo;
}
