// The state of the Single screen: 64 tiles in each of four groups, each tile naming one (slot,
// channel) of any connected recorder; per group a split mode, page, focus tile and masks. Headless for
// now, as the Multi screens: repaints are counted, and the live channel masks of the connections come
// through a function the owner gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/base/Types.h"
#include "protocol/LiveScreens.h"

struct SingleTileInfo {
    int slot = -1;
    int channel = -1;
    BYTE event = 0;
    int width = 360;
    int height = 240;
    int pictureTime = 0;
    int family = 0;
    int bufferSize = 1299456;
};

class CSingleScreenDlg : public ISingleScreen {
public:
    static constexpr int kGroups = 4, kTiles = 64, kModes = 9;
    // The live channel mask of the connection in a slot; false when the slot holds none.
    using LiveMaskOf = std::function<bool(int slot, WORD* mask)>;

    explicit CSingleScreenDlg(LiveMaskOf liveMask = {});

    // ISingleScreen
    void AssignTile(int slot, int channel) override;
    int FindTile(int slot, int channel) const override;
    void ReleaseTile(int slot, int channel) override;
    int GetFocusChannel(DWORD mask, int slot) const override;
    int GetFocusIndex(DWORD mask, int slot) const override;
    bool IsFocusVisible() const override;
    int FocusTile() const override { return m_nFocusGroupTile[m_nGroup].load(); }
    void SetFocusTile(int tile) override { m_nFocusGroupTile[m_nGroup] = tile; }
    void Repaint(bool erase) override;

    int FindTileAnyGroup(int slot, int channel, int* group) const;
    BOOL SetSplitMode(int mode);
    void ShowPage(int page);
    void AdvanceFocusToVisible();
    void SetGroupPageHold(BOOL hold) { m_groups[m_nGroup].pageHold = hold != 0; }
    // -1 no tile, 0 channel not streamed, 1 shown, 2 shown and focused.
    int GetTileState(int tile) const;
    void GetGroupSplit(int* mode, std::uint64_t* visible) const { GetGroupSplitOf(mode, visible, m_nGroup); }
    void GetGroupSplitOf(int* mode, std::uint64_t* visible, int group) const;
    void GetGroupMasks(std::uint64_t* assigned) const { GetGroupMasksOf(assigned, m_nGroup); }
    void GetGroupMasksOf(std::uint64_t* assigned, int group) const;
    void SetTileEvent(int slot, DWORD mask, int channel);
    void SetTileEvents(int slot, DWORD mask);
    const SingleTileInfo& Tile(int group, int tile) const { return m_tiles[group][tile]; }
    int RepaintCount(bool erase) const { return erase ? m_nErasePaints.load() : m_nPlainPaints.load(); }

    std::atomic<int> m_nGroup{3};
    std::atomic<int> m_nFocusGroupTile[kGroups] = {-1, -1, -1, -1};
    int m_nDualMonitorTile = 0;

private:
    struct Group {
        int mode = 8;
        int page = 0;
        std::uint64_t visible = 0;
        std::uint64_t assigned = 0;
        std::uint64_t picture = 0;
        bool pageHold = true;
    };
    static int TilesPerPage(int mode);
    static int PagesOf(int mode);
    bool StreamsChannel(const SingleTileInfo& t) const;

    LiveMaskOf m_liveMask;
    SingleTileInfo m_tiles[kGroups][kTiles];
    Group m_groups[kGroups];
    std::atomic<int> m_nErasePaints{0}, m_nPlainPaints{0};
};
