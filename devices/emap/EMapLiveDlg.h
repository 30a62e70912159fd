// The e-map's live popup: the live video of the selected icon's channel. The e-map window links it
// to a connection (its live request) and unlinks it; while linked, the connection's receive thread
// queues the channel's frames here and the popup's own decode thread decodes and shows them on the
// screens' tile renderer. Only OnPaint draws; the decode thread hands pictures over and invalidates.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "live/TileRender.h"
#include "platform/ui/Wnd.h"
#include "protocol/EMapLive.h"
#include "records/FrameQueueItem.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"

class IVideoThreadHost;

inline constexpr UINT IDD_EMAP_LIVE = 21545;
inline constexpr UINT IDC_EMAP_LIVE_CLOSE = 21546;
// Posted to the e-map window by the popup's X: closes the popup as View does.
inline constexpr UINT WM_EMAP_LIVE_CLOSE = 4024;
inline constexpr int kEMapLiveWidth = 458, kEMapLiveHeight = 318;
// The picture buffer and the loops' work buffers.
inline constexpr std::size_t kEMapPictureBytes = 6371328;

// The linked connection as the popup sees it now.
struct EMapLinkState {
    bool connected = false;
    int generation = 0;
    int family = 0;
    bool liveOn = false;
    bool videoLoss = false;      // the channel's camera is reported lost
    bool covert = false;         // hidden for an account without covert view
    bool wholePictures = false;  // family 3 sends whole pictures, not stacked fields
};

// What a repaint of the video rectangle draws.
enum class EMapRepaint { kNothing, kPicture, kIdle, kCovert, kVideoLoss };
// The repaint dispatch: the last picture once one was shown, else by the linked connection (null:
// none) the idle, covert or video-loss picture.
EMapRepaint ChooseEMapRepaint(bool pictureShown, const EMapLinkState* link);

// The position, among the set bits 0-15 of mask, of the audio channel; while *audioChannel is -1 the
// first set bit also in channelMask becomes it. -1 (and *audioChannel forgotten) when absent.
int EMapChannelSlot(DWORD mask, int channelMask, int* audioChannel);
// The loops' take: the oldest item once another is queued behind it (the last one waits for its
// successor), with the queue's count (its two leading entries included) before the take; null after a
// wait of at most waitMs for the next push. With `stop` set (read under the queue lock) there is no
// wait: a stop that sets it and the event under that lock ends the wait at once, so the wait can be
// long and an idle loop does not wake for nothing.
FrameBlockPtr TakeEMapFrameItem(EMapFrameQueue& q, int* count, int waitMs = 10,
                                const std::atomic<BYTE>* stop = nullptr);
// Catch-up: a count of 31 or more at a take skips pictures up to the next key frame, which ends it.
bool EMapCatchUp(bool catchUp, int count, bool keyFrame);
// The top OSD text of a picture of `family`: "CH%02d  %dx%d" with the shown width (352, 704, 176 as
// 360, 720, 180), or the size names of the HD and 960H families.
void EMapTopText(int family, int channel, int width, int height, char* out, std::size_t outSize);
// The OSD font's lfHeight for a point size (13 gives -17), and the point size GetOsdFont reports for
// an lfHeight (-17 gives 12).
int EMapOsdFontHeight(int points);
int EMapOsdPointsOfHeight(int lfHeight);

// A popup item read: the decode object's parts, the site name and the data behind them.
struct EMapItemView {
    FrameItemParts parts;
    char siteName[kEMapSiteNameSize] = {};
    const BYTE* data = nullptr;
    std::size_t size = 0;
};
// False when the block is shorter than its layout's head; the site name is always terminated.
bool ReadEMapFrameItem(FrameItemLayout layout, const CFrameBlock& item, EMapItemView* out);

// What the popup needs of its owner, the e-map window.
class IEMapPopupOwner {
public:
    virtual ~IEMapPopupOwner() = default;
    // The slot linked now, -1 none.
    virtual int LinkedSlot() const = 0;
    // The linked connection now; false when there is none.
    virtual bool LinkState(int channel, EMapLinkState* out) const = 0;
    // The decoders, their locks and the settings the loops read; null: none.
    virtual IVideoThreadHost* DecodeHost() = 0;
    virtual bool HasAudioOut() const = 0;
    // The link's audio object.
    virtual bool HasLinkAudio() const = 0;
    virtual bool PushLinkAudio(FrameBlockPtr block) = 0;
};

class CEMapLiveDlg : public CDialog, public CSkinPainter, public IEMapLivePopup {
public:
    // pOwner must outlive the popup; pOwnerWnd gets WM_EMAP_LIVE_CLOSE.
    CEMapLiveDlg(IEMapPopupOwner* pOwner, CWnd* pOwnerWnd);
    ~CEMapLiveDlg() override;

    // IEMapLivePopup (the receive thread).
    int Slot() const override { return m_nSlot.load(); }
    EMapFrameQueue& FrameQueue() override { return m_frames; }
    int GetChannelSlot(DWORD mask) override;
    bool HasLiveAudio() const override;
    bool PushLiveAudio(FrameBlockPtr block) override;
    void Repaint(bool erase) override;

    // Set-up by the e-map window, in this order.
    bool InitDrawing();
    void SetOsdFont(int points, int weight, const char* face);
    // YUV when the renderer can; returns whether it draws YUV.
    bool SetDrawMode(bool yuv);
    void Prepare(COLORREF colour);
    // Starts the decode thread for `channel` of the connection in `slot`; the previous thread has
    // stopped (StopDecodeThread). False when no thread could start.
    bool StartDecodeThread(int slot, int channel, int generation, int family);
    // Stop flag, then wait until the thread has made its last access; nothing is freed before.
    void StopDecodeThread();
    bool DecodeThreadRunning() const { return m_nThreadId.load() != 0; }
    // The idle picture now, until the next picture.
    void DrawIdle();

    // ---- the loops (decode thread) ----
    bool GetDrawMode() const { return m_render.DrawYuv(); }
    bool EnsureYuvSurface(int width, int height);
    // The first `bytes` of the picture to black (the stride's padding stays so).
    void ClearPicture(std::size_t bytes = kEMapPictureBytes);
    BYTE* GetPictureBuffer() { return m_pPicture.get(); }
    void SetOsdTexts(const char* top, const char* bottom, int lenTop, int lenBottom, COLORREF top_colour,
                     COLORREF bottom_colour);
    void GetOsdFont(int* points, int* weight, char* face) const;
    // Hands the picture in m_pPicture (m_nPicWidth x m_nPicHeight) to the renderer and invalidates the
    // video rectangle.
    void ShowPicture();
    // The RGB picture bottom-up (family-3 fields woven unless whole pictures).
    void FlipRgbRows(int width, int height);
    void DeinterlaceRows(int width, int height, bool rgb, int mode);
    IEMapPopupOwner* Owner() const { return m_pOwner; }

    // The loops by family.
    int FFMpegLoop_K7000();
    int FFMpegLoop_P6000();
    int FFMpegLoop_M7000();
    int FFMpegLoop_S7000();
    int FFMpegLoop_VX3020();
    int FFMpegLoop_VX3020N();
    int FFMpegLoop_TW7000();
    int Mpeg4Loop();
    int P7000Loop();

    CStripButton m_btnClose;
    CRect m_rcVideo{68, 24, 448, 309};
    std::atomic<int> m_nChannel{0};
    std::atomic<int> m_nChannelMask{-1};
    std::atomic<int> m_nAudioChannel{-1};
    std::atomic<bool> m_bAudioIcon{false};
    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadId{0};
    std::atomic<bool> m_bPictureShown{false};
    std::atomic<int> m_nStreamFamily{1};
    std::atomic<bool> m_bWholePictures{false};
    int m_nPicWidth = 360, m_nPicHeight = 240;
    BYTE m_abParamSets[32] = {};
    int m_nParamSetsLen = 0;
    CTileRenderer m_render{1};
    // Pictures handed over and frames taken (tests and the bench).
    std::atomic<std::uint64_t> m_nShown{0}, m_nTaken{0};
    // Observes each picture handed over, on the decode thread, with the picture lock held (tests).
    std::function<void(const BYTE* picture, int width, int height, bool yuv)> m_onPicture;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnClose() override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    int ThreadProc(int generation, int family);
    int FfmpegLoop(int family);
    // The frame-list discipline: the oldest of at least two items (count with the sentinels in
    // *count), or null after a wait.
    FrameBlockPtr TakeItem(int* count);

    IEMapPopupOwner* m_pOwner;
    CWnd* m_pOwnerWnd;
    std::atomic<int> m_nSlot{-1};
    EMapFrameQueue m_frames;
    std::unique_ptr<BYTE[]> m_pPicture;
    std::unique_ptr<BYTE[]> m_pScratch;
    CCriticalSection m_csPicture;
    CBitmap m_bmpBack;
    COLORREF m_crBack = RGB(150, 150, 150);
    CBrush m_brBack;
    std::atomic<bool> m_bIdleNow{true};
    int m_nOsdPoints = 13, m_nOsdWeight = 400;
    char m_szOsdFace[32] = "Tahoma";
};
