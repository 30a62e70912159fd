// One Multi screen: up to sixteen channels of one source on sixteen tiles, split modes and pages (its
// view policy, CMultiSplitPolicy), the masks that say which channels are present, have video and have new
// pictures, the tile map and the audio focus; and the window that paints them, takes the mouse (tile drag,
// 1-tile view, click as PTZ follow) and goes full screen with its split bar. The state works without the
// window (the connections' tests use it so); repaint requests are counted so callers can be checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "live/MultiScreenLayout.h"
#include "live/MultiSplitPolicy.h"
#include "live/ScreenSnapshot.h"
#include "live/ScreenWindow.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/LiveScreens.h"
#include "protocol/LiveSplit.h"

class CSplitBarMultiDlg;

// What a screen knows of the recorder it shows: copied under the slot table's lock at each use, so no
// connection pointer outlives the call.
struct ScreenRecorderState {
    int slot = -1;
    bool newer = false;  // newer generation
    int family = 0;
    bool liveOn = false, liveFrozen = false, playOn = false;
    bool playDrawing = false;  // remote play draws its covert and video-loss tiles
    bool covertViewRight = true;
    WORD covertMask = 0, videoLossMask = 0, liveChannelMask = 0;
    bool ptzWindowOpen = false;  // the PTZ control window is open for this recorder with live running
    int ptzChannel = -1;
    bool ptzControl = false;  // the recorder's PTZ control window exists
    int ptzPadMode = 0;       // newer generation: 0 not answered, 1 no PTZ, 2 PTZ
    int remotePlaySpeed = 0;  // the play-state value of its remote play
    WORD cameraNamed = 0;     // bit c: the recorder has a camera name for channel c
};

// What a screen knows of the main window and of the local player on it; absent members are off.
struct ScreenLocalState {
    bool audioOut = false;     // the PC has an audio output device
    bool k6000Player = false;  // the K6000 local player plays on this screen
    bool filePlayer = false;   // the player of downloaded recordings plays on this screen
    int modelIndex = 0;        // the local model index of local playback
    bool hasPlayState = false;
    int playState = 0;     // the player's play direction or state
    WORD cameraNamed = 0;  // bit c: the local camera name of channel c is not empty
};

// What a screen asks of the main window.
class IMultiScreenHost {
public:
    virtual ~IMultiScreenHost() = default;
    // The recorder shown on screen `index` (0-15); false for none.
    virtual bool ScreenRecorder(int index, ScreenRecorderState* out) const = 0;
    virtual void SelectScreenPanel(int panel) = 0;
    virtual void ChangeScreenSplit(int index, int mode, int button) = 0;
    // The panel row's nine split buttons released and `button` pressed.
    virtual void PressScreenSplitButton(int index, int button) = 0;
    // The recorder is asked for the channels now shown (LIVE_REQ or PLAY_VIEW_CH).
    virtual void RequestShownChannels(int index, WORD visibleChannels) = 0;
    // The PTZ channel of the screen's recorder becomes `channel` (older generation: marked on the tile).
    virtual void FollowPtzChannel(int index, int channel) = 0;
    // The PTZ window's dome-menu mode for the screen's recorder.
    virtual bool DomeMenuOn(int /*index*/) const { return false; }
    // The main window's strip of panel buttons, repainted after a press on a screen.
    virtual void InvalidatePanelStrip() {}
    virtual CWnd* MainWindow() = 0;
    virtual int PrimaryMonitor() const { return 0; }
    // ---- snapshots ----
    // Copies up to `bytes` of the picture of `channel` on screen `index` under its decode object's lock;
    // false without a live decode object.
    virtual bool CopyLivePicture(int /*index*/, int /*channel*/, std::size_t /*bytes*/,
                                 std::vector<BYTE>* /*out*/) {
        return false;
    }
    // Hands one picture to a free entry of the snapshot table; false when none was started.
    virtual bool StartSnapshot(int /*index*/, ScreenSnapshot&& /*shot*/, const char* /*prefix*/) {
        return false;
    }
    virtual int DateFormat() const { return 0; }
    // The main window's audio output and the local player of screen `index`.
    virtual void LocalState(int /*index*/, ScreenLocalState* /*out*/) const {}
    // The downloaded recording covering `t` played on screen `index` by the player of downloads; false
    // when nothing was found or the player did not start.
    virtual bool OpenDownloadedFile(int /*index*/, std::int32_t /*t*/) { return false; }
    // The screen's play list of downloaded recordings released.
    virtual void FreeRecordingList(int /*index*/) {}
};

// Which drawing a painted tile gets.
enum class TileDrawing { Picture, Covert, VideoLoss, Empty };
// The tile's choice over its visibility, its channel's masks and the recorder's state (null: none).
TileDrawing ChooseTileDrawing(bool visible, bool hasVideo, bool newFrame, int channel,
                              const ScreenRecorderState* rec);

constexpr UINT IDD_MULTI_SCREEN = 104;
constexpr COLORREF kScreenFrameColour = 0x505096, kScreenPlainColour = 0x969696;

class CMultiScreenDlg : public CScreenWindow<IMultiScreen> {
public:
    static constexpr int kChannels = 16;
    static constexpr int kModes = 15;

    explicit CMultiScreenDlg(int index, IMultiScreenHost* host = nullptr);
    ~CMultiScreenDlg() override;
    void SetHost(IMultiScreenHost* host) { m_pHost = host; }

    // ---- the window ----
    // The child window in the main window (dialog 104); its 1-second frame-rate timer starts.
    BOOL CreateScreen(CWnd* pOwner);
    void SetScreenRect(int left, int top, int right, int bottom, int border, COLORREF background) override;
    RECT TileRect(int mode, int tile) const;
    RECT ScreenRect() const { return m_rcScreen; }
    void PaintTiles(CDC* pDC, const RECT& update) override;
    void PaintTile(CDC* pDC, const RECT& update, int tile);
    // The drawing tile p gets now.
    TileDrawing TileDrawingOf(int tile) const;

    // Mouse (also driven by tests with client coordinates).
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void SetSourceTile(int tile) { m_nSourceTile = tile; }

    // The split mode, pages and the views it comes back to.
    CMultiSplitPolicy& View() { return m_view; }
    const CMultiSplitPolicy& View() const { return m_view; }

    // A split chosen in the main window: the 1-tile view ends, video marks clear, the mode is kept.
    void ResetForSplit(int mode);
    // 1-tile views
    void ToggleChannelFull(bool bFromMain);
    bool ShowChannelFullIfAvailable(int channel);

    // ---- the smart display (the Smart button in Multi mode) ----
    // Clears the event flags; on, starts the smart display (a live screen goes to 16 tiles), off,
    // stops it and goes back to the saved split. GUI thread.
    void ToggleSmartDisplay(bool bOn);
    void SmartEventFlags(BYTE* flags, int count) const override;
    bool SmartSourceLive() const override;
    BOOL DestroyWindow() override;
    // ---- end of the smart display ----

    // Full screen
    void EnterFullScreen(int monitor);
    void LeaveFullScreen() override;
    CSplitBarMultiDlg* SplitBar() const { return static_cast<CSplitBarMultiDlg*>(SplitBarWindow()); }
    // The pictures of the shown channels to the snapshot workers; the number started.
    int SaveImage(const char* prefix);
    // The downloaded recording covering t played here (t2, the event's end, is not needed).
    bool OpenDownloadedFile(std::int32_t t, std::int32_t /*t2*/) {
        return m_pHost && m_pHost->OpenDownloadedFile(m_nIndex, t);
    }
    void FreeRecordingList() {
        if (m_pHost) m_pHost->FreeRecordingList(m_nIndex);
    }
    // ---- end of the window ----

    // IMultiScreen
    bool SetChannelMask(DWORD mask, bool resetMap) override;
    WORD GetChannelMask() const override { return m_wPresentMask.load(); }
    void SetVideoMask(WORD mask) override { m_wVideoMask = mask; }
    void ClearNewFrameMask() override { m_wNewFrameMask = 0; }
    bool SetSplitMode(int mode) override;
    void HoldPageAdvance(bool hold) override { m_view.HoldPageAdvance(hold); }
    void SetPagesPerSplit(const int pages[kModes]) override { m_view.SetPagesPerSplit(pages); }
    void GetSplitState(int* mode, WORD* visibleTiles) const override;
    WORD GetVisibleChannelMask() const override;
    int GetFirstVisibleChannel() const override;
    int GetSingleTileChannel(DWORD mask, int* position) const override;
    // The tile showing the channel is visible and the channel present.
    bool IsChannelShown(int channel) const;
    // Visible tiles whose channel is not in `keep` show the empty tile.
    void RefreshTiles(WORD keep) override;
    int GetFocusIndex(DWORD mask) override;
    bool IsFocusVisible(DWORD mask) const override;
    void SetFocusMask(DWORD mask, DWORD* lastMask) override;
    int FocusChannel() const override { return m_nFocusChannel.load(); }
    void SetFocusChannel(int channel) override { m_nFocusChannel = channel; }
    int Source() const override { return m_nSource.load(); }
    void SetSource(int source) override { m_nSource = source; }
    void SetSourceFamily(int family) override { m_nSourceFamily = family; }
    void ClearChannelEvents() override;
    void SetEventIndex(int kind, int row) override;
    bool EventIndex(int* kind) const override;
    void FreeIndexItems() override;

    // The pages table of the count; a count that changes bounds the shown tiles at once.
    void SetChannelCount(int count);
    bool SetSplitModePage(int mode, int page);
    int GetTileChannel(int tile) const;
    int FindChannelTile(int channel) const;
    void SetTileChannels(const signed char map[kChannels]);
    void ArrangeChannels();
    void MarkChannelFrame(int channel) override;
    void MarkChannelVideo(int channel) override;
    WORD GetVideoMask() const { return m_wVideoMask.load(); }
    WORD GetNewFrameMask() const { return m_wNewFrameMask.load(); }
    void SetEventChannel(DWORD mask, int channel) override;
    void SetEventChannels(DWORD mask) override;
    BYTE* GetTileBuffer(int channel) const override;
    void SetTileBuffer(int channel, BYTE* buffer) override;
    // A window that holds buffers of its own says how large they are (0: the stream family's size).
    void SetTileBufferCapacity(std::size_t bytes) { m_nTileCapacity = bytes; }
    std::size_t TileCapacity() const;

    // ---- tile side: what the decode loops draw through (a tile is a channel) ----
    void LockTile(int tile) override { m_tileSide.Lock(tile); }
    void UnlockTile(int tile) override { m_tileSide.Unlock(tile); }
    void ClearTileBuffer(int tile, std::size_t bytes) override;
    void PrepareYuvSurface(int tile, int width, int height) override;
    void DrawTile(int tile) override;
    void StoreRgbPicture(int tile, int width, int height, BYTE* work) override;
    SIZE GetTileSize(int tile) const override;
    void SetTileTitle(int tile, int tileWidth, char* title) override;
    // The PTZ marker state of an older-generation recorder's channel: 1 or 2 a marker, else none.
    void SetTilePtzState(int channel, int state);
    // The watermark state of a channel in local playback: -1 no check, 0 none, 1 verified, 2 tampered.
    void SetWatermarkState(int channel, int state) override;
    int WatermarkState(int channel) const {
        return channel >= 0 && channel < kChannels ? m_nWatermarkState[channel].load() : -1;
    }
    // The overlays tile p gets now, by the screen's source, its recorder and local player.
    TileOverlay OverlayOf(int tile);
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
    // What the renderer needs of the source beside the pixels.
    TileFacts Facts() const;
    // Whether the recorder sends family-3 pictures whole (its func2 bit 2, or a local model 9): then
    // they are not woven.
    void SetWholePictures(bool whole) { m_bWholePictures = whole; }
    std::atomic<int> m_nStreamFamily{0};
    std::atomic<std::size_t> m_nTileCapacity{0};
    std::atomic<DWORD> m_nChannelTime[kChannels] = {};
    // ---- end of the tile side ----

    const int m_nIndex;
    // Written by the receive threads, read by the smart display.
    std::atomic<BYTE> m_bChannelEvent[kChannels] = {};
    std::atomic<int> m_nChannelWidth[kChannels];
    std::atomic<int> m_nChannelHeight[kChannels];

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
    // A posted view change: made only while the smart display it names runs.
    LRESULT OnSmartDisplayView(WPARAM serial, LPARAM what) override;
    void ChooseBarSplit(int mode, int button) override;

private:
    // The smart display's view: the channel alone on the screen.
    void ShowChannelFull(int channel);
    void UpdateVisibleMask();
    // The first visible tile with a present channel whose rectangle holds the point; -1 none.
    int TileAt(CPoint point) const;
    bool Recorder(ScreenRecorderState* out) const;
    void FollowPtz(int channel);
    void KeepPtzOnScreen();
    // The tile showing the channel repainted without erase.
    void RepaintChannelTile(int channel);
    void RequestShown();
    bool TileVisible(int tile) const { return m_view.TileVisible(tile); }
    bool PageSearch();
    // Whether `focus` is a channel of `mask` that the view shows.
    bool FocusVisible(DWORD mask, int focus) const;
    // The focus steps on over the candidates' channels until one is shown; -1 when none is.
    void StepFocusToShown(DWORD candidates);
    // A newer recorder's channel with live video (an N2150's present as well) takes the focus.
    void FocusIfLive(const ScreenRecorderState& rec, int channel);

    CMultiSplitPolicy m_view;
    std::atomic<int> m_nSource{0};
    std::atomic<int> m_nFocusChannel{-1};
    std::atomic<WORD> m_wPresentMask{0};
    std::atomic<WORD> m_wVideoMask{0};
    std::atomic<WORD> m_wNewFrameMask{0};
    std::atomic<int> m_nSourceFamily{0};
    // All sixteen guard the tile map, taken in ascending order.
    mutable CCriticalSection m_csChannel[kChannels];
    std::atomic<int> m_nTileMap[kChannels];
    std::atomic<BYTE*> m_pTileBuffer[kChannels] = {};
    std::atomic<bool> m_bWholePictures{false};
    std::atomic<int> m_nPtzState[kChannels];
    std::atomic<int> m_nWatermarkState[kChannels];
    std::atomic<int> m_nPlayState{0};
    // The event list: set by a search page's play, read by the play acceptance on the receive thread.
    struct EventListFields {
        bool loaded = false;
        int kind = 0, row = 0, count = 0;
    };
    mutable std::mutex m_mEventList;
    EventListFields m_eventList;

    IMultiScreenHost* m_pHost = nullptr;
    RECT m_rcScreen = {0, 0, 800, 600};
    CBrush m_brBackground;
    RECT m_rcTile[kModes][kChannels];
    // Drag
    int m_nSourceTile = -1;
};
