// The state of the Single screen: 64 tiles in each of four groups, each tile naming one (slot,
// channel) of any connected recorder; per group a split mode, page, focus tile and masks. Headless for
// now, as the Multi screens: repaints are counted, and the live channel masks of the connections come
// through a function the owner gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "live/TileSide.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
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
    int GetTileState(int tile) const override;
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

    // ---- tile side: what the Single decode loops draw through (tile of the current group) ----
    void LockTile(int tile) override { m_tileSide.Lock(tile); }
    void UnlockTile(int tile) override { m_tileSide.Unlock(tile); }
    BYTE* GetTileBuffer(int tile) const override;
    void ClearTileBuffer(int tile, std::size_t bytes) override;
    void PrepareYuvSurface(int tile, int width, int height) override;
    void DrawTile(int tile) override;
    void StoreRgbPicture(int tile, int width, int height, BYTE* work) override;
    void GetDrawMode(BYTE* bYuv) const override { *bYuv = m_bDrawYuv.load(); }
    void GetOsdMode(int* mode) const override { *mode = m_nOsdMode.load(); }
    void GetOsdFont(int* pointSize, int* weight, char* faceName) const override;
    SIZE GetTileSize(int tile) const override;
    void SetTileTitle(int tile, int tileWidth, const char* title) override;
    int GetTileFps(int tile) const override { return m_tileSide.Fps(tile); }
    void CountTileFrame(int tile) override { m_tileSide.CountFrame(tile); }
    void SetTileOsdText(int tile, const char* nameText, const char* rateText, int nameLength, int rateLength,
                        COLORREF nameColour, COLORREF rateColour) override;
    void SetTileAudioIcon(int tile, int kind, int x, BOOL bTop) override;
    void SetChannelFull(BYTE full) override { m_bChannelFull = full; }
    void SetTileInfo(int tile, int width, int height, DWORD pictureTime, int family, int bufferSize) override;
    void SetTileBuffer(int tile, BYTE* buffer) override;
    void Deinterlace(int slot, int channel, int width, int height, BOOL bRgb, int method) override;
    int CurrentGroup() const override { return m_nGroup.load(); }
    void SetTileFamily(int group, int tile, int family) override;
    int DualMonitorTile() const override { return m_nDualMonitorTile; }
    void SetDrawYuv(BYTE bYuv) { m_bDrawYuv = bYuv; }
    void SetOsdMode(int mode) { m_nOsdMode = mode; }
    // Family-3 pictures of these slots come whole (func2 bit 2): they are not woven.
    void SetWholePictures(int slot, bool whole);
    const CTileSide& Tiles() const { return m_tileSide; }
    CTileSide& Tiles() { return m_tileSide; }
    std::atomic<int> m_nTileFamily[kGroups][kTiles] = {};
    std::atomic<BYTE> m_bChannelFull{0};
    // ---- end of the tile side ----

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
    // Decode threads assign and find tiles at once: the tile records are changed under this.
    mutable CCriticalSection m_csTiles;
    SingleTileInfo m_tiles[kGroups][kTiles];
    std::atomic<BYTE*> m_pTileBuffer[kGroups][kTiles] = {};
    CTileSide m_tileSide{kTiles};
    std::atomic<BYTE> m_bDrawYuv{1};
    std::atomic<int> m_nOsdMode{0};
    std::atomic<std::uint32_t> m_nWholeSlots[4] = {};  // 100 slot bits
    Group m_groups[kGroups];
    std::atomic<int> m_nErasePaints{0}, m_nPlainPaints{0};
};
