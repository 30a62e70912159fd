// The state of one Multi screen: up to sixteen channels of one source on sixteen tiles, split modes and
// pages, the masks that say which channels are present, have video and have new pictures, the tile map,
// and the audio focus. Headless for now: the screens issue adds the window, painting and mouse; the
// repaint requests are counted so callers can be checked.
#pragma once

#include <atomic>
#include <functional>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "live/TileSide.h"
#include "protocol/LiveScreens.h"

class CMultiScreenDlg : public IMultiScreen {
public:
    static constexpr int kChannels = 16;
    static constexpr int kModes = 15;

    explicit CMultiScreenDlg(int index);

    // IMultiScreen
    bool SetChannelMask(DWORD mask, bool resetMap) override;
    WORD GetChannelMask() const override { return m_wPresentMask.load(); }
    void SetVideoMask(WORD mask) override { m_wVideoMask = mask; }
    void ClearNewFrameMask() override { m_wNewFrameMask = 0; }
    bool SetSplitMode(int mode) override;
    void HoldPageAdvance(bool hold) override { m_bPageHold = hold; }
    void SetPagesPerSplit(const int pages[kModes]) override;
    void GetSplitState(int* mode, WORD* visibleTiles) const override;
    WORD GetVisibleChannelMask() const override;
    int GetFirstVisibleChannel() const override;
    int GetSingleTileChannel(DWORD mask, int* position) const override;
    int GetFocusIndex(DWORD mask) override;
    bool IsFocusVisible(DWORD mask) const override;
    void SetFocusMask(DWORD mask, DWORD* lastMask) override;
    int FocusChannel() const override { return m_nFocusChannel.load(); }
    void SetFocusChannel(int channel) override { m_nFocusChannel = channel; }
    int Source() const override { return m_nSource.load(); }
    void SetSource(int source) override { m_nSource = source; }
    void SetSourceFamily(int family) override { m_nSourceFamily = family; }
    void ClearChannelEvents() override;
    void Repaint(bool erase) override;

    void SetChannelCount(int count);
    bool SetSplitModePage(int mode, int page);
    void UpdateVisibleMask();
    int GetPage() const { return m_nPage; }
    int GetTileChannel(int tile) const;
    int FindChannelTile(int channel) const;
    void SetTileChannels(const signed char map[kChannels]);
    void ArrangeChannels();
    void MarkChannelFrame(int channel) override;
    void MarkChannelVideo(int channel) override;
    WORD GetVideoMask() const { return m_wVideoMask.load(); }
    WORD GetNewFrameMask() const { return m_wNewFrameMask.load(); }
    void SetEventChannel(DWORD mask, int channel);
    void SetEventChannels(DWORD mask);
    BYTE* GetTileBuffer(int channel) const override;
    void SetTileBuffer(int channel, BYTE* buffer) override;

    // ---- tile side: what the decode loops draw through (a tile is a channel) ----
    void LockTile(int tile) override { m_tileSide.Lock(tile); }
    void UnlockTile(int tile) override { m_tileSide.Unlock(tile); }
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
    void Deinterlace(int tile, int width, int height, BOOL bRgb, int method) override;
    void SetPlayIconPos(int tile, int x, BOOL bTop) override;
    void SetWatermarkIconPos(int tile, int x, BOOL bTop) override;
    void SetStreamFamily(int family) override { m_nStreamFamily = family; }
    void SetChannelPicture(int channel, int width, int height) override;
    void SetChannelTime(int channel, DWORD time) override;
    int GetTileState(int sourceKind, int channel) const override;
    int GetTileStateRemote(int sourceKind, int channel) const override {
        return GetTileState(sourceKind, channel);
    }
    // The main window's draw mode (1 YUV), OSD mode, and whether the recorder sends family-3
    // pictures whole (its func2 bit 2, or a local model 9): then they are not woven.
    void SetDrawYuv(BYTE bYuv) { m_bDrawYuv = bYuv; }
    void SetOsdMode(int mode) { m_nOsdMode = mode; }
    void SetWholePictures(bool whole) { m_bWholePictures = whole; }
    const CTileSide& Tiles() const { return m_tileSide; }
    CTileSide& Tiles() { return m_tileSide; }
    std::atomic<int> m_nStreamFamily{0};
    std::atomic<DWORD> m_nChannelTime[kChannels] = {};
    // ---- end of the tile side ----
    int RepaintCount(bool erase) const { return erase ? m_nErasePaints.load() : m_nPlainPaints.load(); }

    const int m_nIndex;
    std::atomic<int> m_nSource{0};
    std::atomic<int> m_nSplitMode{14};
    int m_nPagesPerSplit[kModes] = {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
    BYTE m_bChannelEvent[kChannels] = {};
    std::atomic<int> m_nFocusChannel{-1};
    std::atomic<BYTE> m_bChannelFull{0};
    std::atomic<int> m_nChannelWidth[kChannels];
    std::atomic<int> m_nChannelHeight[kChannels];

private:
    int TilesPerPage(int mode) const;
    bool TileVisible(int tile) const { return (m_wVisibleMask.load() >> tile) & 1; }
    bool PageSearch();
    bool FocusOnShownPage(int focus) const;

    int m_nChannelCount = 16;
    std::atomic<int> m_nPage{0};
    std::atomic<bool> m_bPageHold{true};
    std::atomic<WORD> m_wVisibleMask{0xFFFF};
    std::atomic<WORD> m_wPresentMask{0};
    std::atomic<WORD> m_wVideoMask{0};
    std::atomic<WORD> m_wNewFrameMask{0};
    std::atomic<int> m_nSourceFamily{0};
    // All sixteen guard the tile map, taken in ascending order.
    mutable CCriticalSection m_csChannel[kChannels];
    std::atomic<int> m_nTileMap[kChannels];
    std::atomic<BYTE*> m_pTileBuffer[kChannels] = {};
    std::atomic<int> m_nErasePaints{0}, m_nPlainPaints{0};
    CTileSide m_tileSide{kChannels};
    std::atomic<BYTE> m_bDrawYuv{1};
    std::atomic<int> m_nOsdMode{0};
    std::atomic<bool> m_bWholePictures{false};
};
