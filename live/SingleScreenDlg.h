// The Single screen: 64 tiles in each of four groups, each tile naming one (slot, channel) of any
// connected recorder; per group a split mode, page, focus tile and masks. The decode loops assign and
// draw tiles, the receive handlers release them and the main window turns splits, pages and groups.
//
// Locking: one group lock guards the records, the masks' changes, splits, pages, focus moves and the
// current group; the masks and the fields the painting polls are atomics as well. Tile locks come
// before the group lock, never after it, and several tile locks are taken in ascending order; Arrange
// stops every tile at once through one lock that each tile lock holds shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "live/ScreenSnapshot.h"
#include "live/ScreenWindow.h"
#include "live/SingleGroupPolicy.h"
#include "live/SingleScreenLayout.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/LiveScreens.h"

class CSplitBarSingleDlg;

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

// One snapshot the window hands to the main window's snapshot table.
using SingleSnapshot = ScreenSnapshot;

// What the window knows of a recorder's PTZ control, copied at each use.
struct SinglePtzState {
    bool newer = false;    // newer generation
    int channel = -1;      // the recorder's PTZ channel
    bool control = false;  // the recorder's PTZ control window exists
    int padMode = 0;       // newer generation: its pan/zoom mode, 0 not answered
};

// What the window asks of the main window and the connections. The defaults stand for a main window
// without PTZ control, buttons or snapshot table.
class ISingleScreenOwner {
public:
    virtual ~ISingleScreenOwner() = default;
    // The slot whose PTZ control window is open, with its connection, control and live video; -1 none.
    virtual int PtzFollowSlot() const { return -1; }
    virtual int PtzChannel(int /*slot*/) const { return -1; }
    // Makes `channel` the slot's PTZ channel: true for a recorder of the older generation (its marker
    // is then set here), false for a newer one, to which the owner sends the channel (pan/zoom mode
    // cleared first when asked).
    virtual bool MovePtzChannel(int /*slot*/, int /*channel*/, bool /*clearPadMode*/) { return false; }
    virtual bool LiveFrozen(int /*slot*/) const { return false; }
    // The PTZ state of the recorder in a slot; false when no logged-in recorder is there.
    virtual bool PtzState(int /*slot*/, SinglePtzState* /*out*/) const { return false; }
    // Whether the PC has a sound output (the tiles' sound icons show only then).
    virtual bool HasAudioOut() const { return false; }
    // The nine split buttons with `mode` pressed; the four group buttons with `group` pressed.
    virtual void ShowSplitButtons(int /*mode*/) {}
    virtual void ShowGroupButtons(int /*group*/) {}
    // The split bar's choice (the main window's Single split command).
    virtual void SetSingleSplit(int /*mode*/) {}
    // The main window's date format; a picture to a free snapshot-table entry (false: none started).
    virtual int DateFormat() const { return 0; }
    virtual bool StartSnapshot(SingleSnapshot&& /*shot*/, const char* /*prefix*/) { return false; }
    // Copies up to `bytes` of the pair's picture under its decode object's lock; false without a live
    // decode object.
    virtual bool CopyLivePicture(int /*slot*/, int /*channel*/, std::size_t /*bytes*/,
                                 std::vector<BYTE>* /*out*/) {
        return false;
    }
};

constexpr UINT IDD_SINGLE_SCREEN = 19992;

class CSingleScreenDlg : public CScreenWindow<ISingleScreen> {
public:
    static constexpr int kGroups = 4, kTiles = 64, kModes = 9, kSlots = 100, kChannels = 16;
    // The live channel mask of the connection in a slot; false when the slot holds none.
    using LiveMaskOf = std::function<bool(int slot, WORD* mask)>;

    explicit CSingleScreenDlg(LiveMaskOf liveMask = {}, ISingleScreenOwner* owner = nullptr);
    ~CSingleScreenDlg() override;
    void SetScreenOwner(ISingleScreenOwner* owner) { m_pOwner = owner ? owner : &m_noOwner; }

    // ---- the window ----
    // The child window in the main window (dialog 19992); its 1-second frame-rate timer starts.
    BOOL CreateScreen(CWnd* pOwner);
    void PaintTiles(CDC* pDC, const RECT& update) override;
    void PaintTile(CDC* pDC, const RECT& update, int tile);

    // The groups, their splits, pages and masks. Read-only: the changes go through the screen, under
    // its group lock.
    const CSingleGroupPolicy& Groups() const { return m_view; }

    // ---- tile traffic and queries ----
    void AssignTile(int slot, int channel) override;
    int FindTile(int slot, int channel) const override;
    int FindTileAnyGroup(int slot, int channel, int* group) const;
    // The current group's record of the tile showing (slot, channel), when that tile is on the page.
    bool ShownTile(int slot, int channel, SingleTileInfo* out) const;
    void ReleaseTile(int slot, int channel) override;
    void SetTileEvent(int slot, DWORD mask, int channel) override;
    void SetTileEvents(int slot, DWORD mask) override;
    int GetFocusChannel(DWORD mask, int slot) const override;
    int GetFocusIndex(DWORD mask, int slot) const override;
    bool IsFocusVisible() const override;
    // Whether `tile` could be the focus: on the current page and streaming.
    bool IsFocusVisibleAt(int tile) const;
    int FocusTile() const override { return m_nFocusGroupTile[m_view.CurrentGroup()].load(); }
    void SetFocusTile(int tile) override;
    void AdvanceFocusToVisible();
    // -1 no tile, 0 channel not streamed, 1 shown, 2 shown and focused.
    int GetTileState(int tile) const override;
    SingleTileInfo Tile(int group, int tile) const;
    // All 256 records at one moment, record k being tile k mod 64 of group k div 64.
    std::vector<SingleTileInfo> Records() const;

    // ---- view: the main window's commands and the smart display ----
    BOOL SetSplitMode(int mode);
    void ShowPage(int page);
    void SetGroupPageHold(BOOL hold);
    // The main window's group button: the group becomes current, its page is held and its split
    // re-applied.
    void SelectGroup(int group);
    // Only the current group changes (the main window's controls hold and re-apply the split).
    void SetCurrentGroup(int group);
    void UpdatePictureMask();
    void UpdateAllPictureMasks();
    BOOL ShowTileAlone(int tile);
    void ToggleChannelFull(BOOL bUnmarked);
    void ArrangeChannels();
    // The records, focus, PTZ markers, surfaces and buffers of two tiles of the current group; the
    // caller holds both tile locks.
    void SwapTiles(int a, int b);
    // ---- the smart display (the Smart button in Single mode) ----
    // Clears every event flag, then starts the smart display (every group's view saved) or stops it
    // (the view restored); true when it runs afterwards. GUI thread.
    bool ToggleSmartDisplay();
    // Stops a running smart display and restores the view; false when none ran.
    bool StopSmartDisplay();
    void SmartEventFlags(BYTE* flags, int count) const override;
    // ---- end of the smart display ----
    void SetLastClickedTile(int tile);
    int LastClickedTile() const { return m_nLastClicked.load(); }
    bool OneTileToggled() const { return m_bOneTile.load(); }
    void ClearOneTileToggle() { m_bOneTile = false; }

    // ---- geometry ----
    void SetScreenRect(int left, int top, int right, int bottom, int border, COLORREF colour) override;
    RECT ScreenRect() const;
    RECT TileRect(int mode, int tile) const;
    // The tile under a point of the client area that is visible and assigned, -1 none.
    int TileAt(POINT pt) const;

    // ---- mouse (also driven by tests with client coordinates) ----
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;

    // ---- full screen: monitor 0 is the first of the stored monitors ----
    void EnterFullScreen(int monitor);
    void LeaveFullScreen() override;

    // ---- snapshots ----
    // The pictures of the shown assigned tiles to the snapshot workers; the number started.
    int SaveImage(const char* prefix);

    // ---- painting state ----
    void SetTilePaintHold(int tile, BOOL hold);
    void SetTilePtzState(int tile, int state);
    int TilePtzState(int tile) const;
    // Whether the position's surface holds the picture of the current group's tile there.
    bool PositionHoldsOwnPicture(int tile) const;

    // ---- tile side: what the Single decode loops draw through (tile of the current group) ----
    void LockTile(int tile) override;
    void UnlockTile(int tile) override;
    BYTE* GetTileBuffer(int tile) const override;
    void ClearTileBuffer(int tile, std::size_t bytes) override;
    void PrepareYuvSurface(int tile, int width, int height) override;
    void DrawTile(int tile) override;
    // The covert picture in place of the tile's pictures until its next picture (the older loops'
    // hidden channels).
    void DrawTileNoUpdate(int tile);
    void StoreRgbPicture(int tile, int width, int height, BYTE* work) override;
    SIZE GetTileSize(int tile) const override;
    void SetTileTitle(int tile, int tileWidth, char* title) override;
    void SetTileInfo(int tile, int width, int height, DWORD pictureTime, int family, int bufferSize) override;
    void SetTileBuffer(int tile, BYTE* buffer) override;
    void Deinterlace(int slot, int channel, int width, int height, BOOL bRgb, int method) override;
    int CurrentGroup() const override { return m_view.CurrentGroup(); }
    void SetTileFamily(int group, int tile, int family) override;
    int DualMonitorTile() const override { return m_nDualMonitorTile; }
    // Family-3 pictures of these slots come whole (func2 bit 2): they are not woven.
    void SetWholePictures(int slot, bool whole);
    bool WholePictures(int slot) const;
    // What the painting of the current group's tile depends on beside its pixels.
    TileFacts FactsOf(int tile) const;
    // The icons drawn over the tile's picture in a tile rectangle of `tileWidth`. Asks the owner, so
    // never under a tile lock.
    TileOverlay OverlayOf(int tile, int tileWidth) const;
    // ---- end of the tile side ----

protected:
    // A posted view change: made only while the smart display it names runs.
    LRESULT OnSmartDisplayView(WPARAM serial, LPARAM what) override;
    void ChooseBarSplit(int mode, int button) override;

private:
    BOOL IsTileShown(int tile) const;
    // The smart display's view: the tile alone, its group current.
    void ShowTileFull(int group, int tile);
    // The smart display saves every group's view when it starts and restores it when it ends.
    void SaveSmartView();
    void RestoreAfterSmartDisplay();

    // A PTZ channel move found under the group lock, made after it is left.
    struct PtzMove {
        int slot = -1, channel = -1, tile = -1;
        bool clearPadMode = false;
    };

    bool StreamsChannel(const SingleTileInfo& t) const;
    bool FocusVisibleLocked(int focus) const;
    int FindTileLocked(int group, int slot, int channel) const;
    void ShowPageLocked(int page, PtzMove* move);
    PtzMove FollowTile(int tile, bool clearPadMode) const;
    PtzMove FollowPage() const;
    void ApplyPtzMove(const PtzMove& move);
    void AdvanceFocusLocked();
    void SwapTileRecords(int i, int j);
    void UpdatePictureMaskOf(int group);
    void BuildRects();
    static std::uint32_t Stamp(int group, const SingleTileInfo& t);

    // The groups, under the group lock.
    CSingleGroupPolicy m_view;
    std::atomic<int> m_nFocusGroupTile[kGroups] = {-1, -1, -1, -1};
    // The dual-monitor window shows the first tile.
    int m_nDualMonitorTile = 0;
    std::atomic<int> m_nTileFamily[kGroups][kTiles] = {};
    LiveMaskOf m_liveMask;
    ISingleScreenOwner m_noOwner;
    ISingleScreenOwner* m_pOwner;
    // The group lock.
    mutable CCriticalSection m_csTiles;
    // Held shared with every tile lock, alone by Arrange, which so keeps all 64 tiles still without
    // holding 64 locks at once. Arrange comes first: with dozens of channels drawing, a reader-first
    // lock never let it in and the window froze. Only the window's thread arranges, so its own nested
    // tile locks (a drag's two) cannot meet a waiting Arrange.
    CWriterFirstLock m_csArrange;
    SingleTileInfo m_tiles[kGroups][kTiles];
    std::atomic<BYTE*> m_pTileBuffer[kGroups][kTiles] = {};
    std::atomic<int> m_nStride[kTiles] = {};
    // Per position: whose picture its surface holds (group, slot, channel), 0 none.
    std::atomic<std::uint32_t> m_nHolder[kTiles] = {};
    std::atomic<int> m_nPtzState[kTiles];
    std::atomic<bool> m_bPaintHold[kTiles] = {};
    std::atomic<std::uint32_t> m_nWholeSlots[4] = {};  // 100 slot bits
    std::atomic<bool> m_bOneTile{false};
    std::atomic<int> m_nLastClicked{-1};
    // Geometry, under the group lock.
    RECT m_rcScreen{0, 0, 800, 600};
    RECT m_rcTiles[kModes][kTiles];
};
