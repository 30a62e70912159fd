/*
 * Shows one channel's live video in a popup, with three threads sharing the work. The receive
 * thread fills m_frames, and the decode thread, started by StartDecodeThread, runs the loop for
 * the recorder's family, which takes items from there. ShowPicture hands a finished picture to the
 * renderer and invalidates the video rectangle, and OnPaint then draws it on the window's thread.
 * The queue lock guards the frame list and m_csPicture guards the picture buffer, while the small
 * state flags are atomics. StopDecodeThread has to finish before the window or the buffers go
 * away.
 */
#include "devices/emap/EMapLiveDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "live/Deinterlace.h"
#include "media/LoopText.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/DynLib.h"
#include "platform/sys/Thread.h"
#include "platform/ui/DlgControls.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DlgControl kEMapLiveControls[] = {
    {IDC_EMAP_LIVE_CLOSE, CtlClass::Button, {432, 3, 450, 20}, IDB_CONNLOG_CLOSE, WS_VISIBLE | BS_PUSHBUTTON},
};
const CRect kEMapLiveRect(0, 0, kEMapLiveWidth, kEMapLiveHeight);

}  // namespace

// The order of the tests is the priority: a shown picture wins even without a link, and video loss
// wins over covert. Generation 0 gets the idle picture whatever its other flags say, and a
// generation other than 0 or 1 draws nothing.
EMapRepaint ChooseEMapRepaint(bool pictureShown, const EMapLinkState* link) {
    if (pictureShown) return EMapRepaint::kPicture;
    if (!link || !link->connected) return EMapRepaint::kNothing;
    if (link->generation == 0) return EMapRepaint::kIdle;
    if (link->generation != 1) return EMapRepaint::kNothing;
    if (!link->liveOn) return EMapRepaint::kIdle;
    if (link->videoLoss) return EMapRepaint::kVideoLoss;
    if (link->covert) return EMapRepaint::kCovert;
    return EMapRepaint::kIdle;
}

// With mask 1011 binary (bits 0, 1 and 3), channelMask 1000 and no audio channel yet, bits 0 and 1
// are counted, bit 3 becomes the audio channel and the result is 2. A channelMask of -1 accepts
// each bit, so the lowest set bit is chosen and the result is 0.
int EMapChannelSlot(DWORD mask, int channelMask, int* audioChannel) {
    int count = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask >> bit & 1)) continue;
        if (*audioChannel == -1 && (channelMask >> bit & 1)) *audioChannel = bit;
        if (bit == *audioChannel) return count;
        ++count;
    }
    *audioChannel = -1;
    return -1;
}

// The size names are tested against the display width, not the coded one. Channels count from 0,
// so channel 0 at 352x240 reads "CH01  360x240".
void EMapTopText(int family, int channel, int width, int height, char* out, std::size_t outSize) {
    if (!out || outSize == 0) return;
    const int shown = DisplayWidth(width);
    const bool hd = family == MF_VX3020 || family == MF_VX3020N;
    if (hd && shown == 1920)
        std::snprintf(out, outSize, "CH%02d  1080P", channel + 1);
    else if (hd && shown == 1280)
        std::snprintf(out, outSize, "CH%02d  720P", channel + 1);
    else if (family == MF_TW7000 && (shown == 944 || shown == 960))
        std::snprintf(out, outSize, "CH%02d  960H", channel + 1);
    else
        std::snprintf(out, outSize, "CH%02d  %dx%d", channel + 1, shown, height);
}

// The minus sign makes GDI take the value as character height rather than cell height. The cast
// cuts toward zero after the 0.5 is added: 10 points give 13.8, so -13.
int EMapOsdFontHeight(int points) {
    return -static_cast<int>(points * 1.33 + 0.5);
}

// This is not an exact inverse: -13, made from 10 points, gives 9.39 and so 9.
int EMapOsdPointsOfHeight(int lfHeight) {
    return static_cast<int>((lfHeight + 0.5) * -0.7519);
}

// Unpacks the block in its fixed order: prefix, info, site name, P7000 info, protocol header, then
// the data. Which of the optional parts exist depends on the layout. The view's data pointer
// points into the item, so the block must outlive the view.
bool ReadEMapFrameItem(FrameItemLayout layout, const CFrameBlock& item, EMapItemView* out) {
    const bool prefix = layout == FrameItemLayout::kOlder || layout == FrameItemLayout::kS7000 ||
                        layout == FrameItemLayout::kP7000;
    const bool info = layout == FrameItemLayout::kMain || layout == FrameItemLayout::kS7000 ||
                      layout == FrameItemLayout::kP6000;
    const bool p7000 = layout == FrameItemLayout::kP7000;
    // The parts taken below must add up to this size, since data follows the bytes taken while
    // size is worked out from head.
    const std::size_t head = FrameItemHeadSize(layout) + kEMapSiteNameSize;
    // Tested before out is reset, so a short block leaves the caller's view untouched.
    if (item.Size() < head) return false;
    const BYTE* at = item.Data();
    auto take = [&at](void* part, std::size_t n) {
        std::memcpy(part, at, n);
        at += n;
    };
    *out = EMapItemView{};
    if (prefix) take(&out->parts.prefix, sizeof(FramePrefix));
    if (info) take(&out->parts.info, sizeof(FrameInfo));
    take(out->siteName, kEMapSiteNameSize);
    out->siteName[kEMapSiteNameSize - 1] = '\0';
    if (p7000) take(&out->parts.p7000, sizeof(P7000FrameInfo));
    take(out->parts.header.w, ProtocolHeader::kSize);
    out->data = at;
    out->size = item.Size() - head;
    return true;
}

// ---------------------------------------------------------------- CEMapLiveDlg

CEMapLiveDlg::CEMapLiveDlg(IEMapPopupOwner* pOwner, CWnd* pOwnerWnd)
    : CDialog(IDD_EMAP_LIVE, pOwnerWnd), m_pOwner(pOwner), m_pOwnerWnd(pOwnerWnd) {
    const std::string dir = ExecutableDir();
    std::error_code ec;
    // The overload with an error code keeps a failed lookup of the current directory from throwing
    // in the constructor.
    m_render.LoadPictures(dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(dir));
    m_render.Osd().SetOsdFont(m_nOsdPoints, m_nOsdWeight, m_szOsdFace);
}

CEMapLiveDlg::~CEMapLiveDlg() {
    // The thread runs on this object's buffers, queue and renderer, so it has to end before they
    // are destroyed.
    StopDecodeThread();
    if (IsWindow()) DestroyWindow();
}

BOOL CEMapLiveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_EMAP_LIVE_BG);
    CWnd* buttons[] = {&m_btnClose};
    CreateDlgControls(this, kEMapLiveControls, std::span<CWnd* const>(buttons), SkinDlgControl);
    m_btnClose.MoveWindow(&kEMapLiveControls[0].rect);
    return TRUE;
}

// Buffers that already exist are kept, so calling this again is cheap. The picture starts zeroed,
// the scratch buffer does not, and a failed allocation gives false instead of an exception.
bool CEMapLiveDlg::InitDrawing() {
    if (!m_pPicture) m_pPicture.reset(new (std::nothrow) BYTE[kEMapPictureBytes]());
    if (!m_pScratch) m_pScratch.reset(new (std::nothrow) BYTE[kEMapPictureBytes]);
    return m_pPicture && m_pScratch;
}

void CEMapLiveDlg::SetOsdFont(int points, int weight, const char* face) {
    m_nOsdPoints = points;
    m_nOsdWeight = weight;
    // A null face becomes an empty name, and a long one is cut to 31 characters.
    std::snprintf(m_szOsdFace, sizeof m_szOsdFace, "%s", face ? face : "");
    m_render.Osd().SetOsdFont(points, weight, m_szOsdFace);
}

// The size goes through the font height and back, so a set size of 13 is reported as 12. A face
// buffer needs room for 32 bytes; null pointers are skipped.
void CEMapLiveDlg::GetOsdFont(int* points, int* weight, char* face) const {
    if (points) *points = EMapOsdPointsOfHeight(EMapOsdFontHeight(m_nOsdPoints));
    if (weight) *weight = m_nOsdWeight;
    if (face) std::memcpy(face, m_szOsdFace, sizeof m_szOsdFace);
}

bool CEMapLiveDlg::SetDrawMode(bool yuv) {
    // True needs both the request for YUV and the renderer's consent, so a successful switch to
    // RGB returns false.
    return m_render.SetDrawYuv(yuv) && yuv;
}

void CEMapLiveDlg::Prepare(COLORREF colour) {
    m_crBack = colour;
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(colour);
    ShowWindow(SW_SHOW);
    Invalidate(TRUE);
}

bool CEMapLiveDlg::StartDecodeThread(int slot, int channel, int generation, int family) {
    StopDecodeThread();
    if (!InitDrawing()) return false;
    m_nAudioChannel = -1;
    m_nChannelMask = -1;
    m_bStop = 0;
    m_bPictureShown = false;
    m_bAudioIcon = false;
    m_nChannel = channel;
    {
        // The receive thread can reach the queue through FrameQueue, so it is replaced under its
        // lock.
        CCsGuard lock(m_frames.m_csQueue);
        m_frames.m_pQueue = std::make_unique<CFrameQueue>();
    }
    m_frames.m_hEvent.ResetEvent();
    // Set after the new queue is in place, so a thread that sees this slot does not meet frames of
    // the previous link.
    m_nSlot = slot;
    m_bIdleNow = false;
    return BeginThread([this, generation, family] { ThreadProc(generation, family); }, &m_nThreadId);
}

void CEMapLiveDlg::StopDecodeThread() {
    if (m_nThreadId.load() != 0) {
        {
            // Under the queue lock: the loop is either before its take, which then sees the flag, or in
            // its wait, which the event ends.
            CCsGuard lock(m_frames.m_csQueue);
            m_bStop = 1;
            m_frames.m_hEvent.SetEvent();
        }
        // The queue lock is released by now. Waiting with it held would deadlock, because the loop
        // needs that lock in TakeEMapFrameItem before it can see the flag.
        StopThreadAndWait(m_bStop, m_nThreadId, 1);
    }
    m_bStop = 0;
    m_nSlot = -1;
    CCsGuard lock(m_frames.m_csQueue);
    // The queue object stays and is just emptied.
    if (m_frames.m_pQueue) m_frames.m_pQueue->Clear();
}

// Picks the loop by generation, then by family, and stays in it until the loop ends. An unknown
// combination ends the thread at once with result 0.
int CEMapLiveDlg::ThreadProc(int generation, int family) {
    int result = 0;
    if (generation == 0) {
        result = Mpeg4Loop();
    } else if (generation == 1) {
        switch (family) {
            case MF_K7000:
                result = FFMpegLoop_K7000();
                break;
            case MF_P7000:
                result = P7000Loop();
                break;
            case MF_P6000:
                result = FFMpegLoop_P6000();
                break;
            case MF_M7000:
                result = FFMpegLoop_M7000();
                break;
            case MF_S7000:
            case MF_N2150:
                result = FFMpegLoop_S7000();
                break;
            case MF_VX3020:
                result = FFMpegLoop_VX3020();
                break;
            case MF_VX3020N:
                result = FFMpegLoop_VX3020N();
                break;
            case MF_TW7000:
                result = FFMpegLoop_TW7000();
                break;
            default:
                break;
        }
    }
    // Cleared before the id, because a thread waiting for the id to become 0 may destroy the popup
    // right after.
    m_bStop = 0;
    m_nThreadId = 0;  // the last access to the popup
    return result;
}

namespace {
// An idle loop's wait for its next item; a stop ends it at once.
constexpr int kEMapIdleWaitMs = 500;
}  // namespace

FrameBlockPtr TakeEMapFrameItem(EMapFrameQueue& q, int* count, int waitMs, const std::atomic<BYTE>* stop) {
    {
        CCsGuard lock(q.m_csQueue);
        const int n = q.m_pQueue ? q.m_pQueue->GetCount() : 0;
        *count = n;
        // The count includes two leading entries, so 4 means two real frames, and at 3 the single
        // frame waits. This test comes before the stop flag, so a full enough queue still yields
        // an item during a stop.
        if (n >= 4) return q.m_pQueue->TakeOldest();
        if (stop && stop->load()) return nullptr;
        // One item always stays queued until its successor comes. The producer sets the event after
        // its push, so a reset under the queue lock loses no push.
        q.m_hEvent.ResetEvent();
    }
    // Waits outside the lock so the producer can push. Null comes back even when a push ended the
    // wait, and the frame is picked up by the next call.
    q.m_hEvent.Wait(static_cast<DWORD>(waitMs));
    return nullptr;
}

// The state carries over between calls: a count of 31 turns skipping on, and a later count of 5 on
// a non-key frame leaves it on. A key frame turns it off even if the count is still 31 or more.
bool EMapCatchUp(bool catchUp, int count, bool keyFrame) {
    if (count >= 31) catchUp = true;
    return keyFrame ? false : catchUp;
}

FrameBlockPtr CEMapLiveDlg::TakeItem(int* count) {
    FrameBlockPtr item = TakeEMapFrameItem(m_frames, count, kEMapIdleWaitMs, &m_bStop);
    if (item) ++m_nTaken;
    return item;
}

// The choice is stored back so that later frames keep the same audio channel. When it is missing
// from the mask, -1 is stored and the next call chooses afresh.
int CEMapLiveDlg::GetChannelSlot(DWORD mask) {
    int audio = m_nAudioChannel.load();
    const int k = EMapChannelSlot(mask, m_nChannelMask.load(), &audio);
    m_nAudioChannel = audio;
    return k;
}

bool CEMapLiveDlg::HasLiveAudio() const {
    return m_pOwner && m_pOwner->HasLinkAudio();
}

bool CEMapLiveDlg::PushLiveAudio(FrameBlockPtr block) {
    return m_pOwner && m_pOwner->PushLinkAudio(std::move(block));
}

void CEMapLiveDlg::Repaint(bool erase) {
    // Invalidating just marks the rectangle, so worker threads can ask for a repaint while the
    // drawing stays in OnPaint.
    if (IsWindow()) InvalidateRect(&m_rcVideo, erase ? TRUE : FALSE);
}

void CEMapLiveDlg::DrawIdle() {
    // Set before the repaint request, so the paint that follows already finds it.
    m_bIdleNow = true;
    Repaint(false);
}

bool CEMapLiveDlg::EnsureYuvSurface(int width, int height) {
    m_render.Lock(0);
    const bool ok = m_render.PrepareYuvSurface(0, width, height);
    m_render.Unlock(0);
    return ok;
}

void CEMapLiveDlg::ClearPicture(std::size_t bytes) {
    CCsGuard lock(m_csPicture);
    // The caller's byte count is capped at the buffer size.
    if (m_pPicture) std::memset(m_pPicture.get(), 0, std::min(bytes, kEMapPictureBytes));
}

void CEMapLiveDlg::SetOsdTexts(const char* top, const char* bottom, int lenTop, int lenBottom,
                               COLORREF top_colour, COLORREF bottom_colour) {
    m_render.SetOsdText(0, top, bottom, lenTop, lenBottom, top_colour, bottom_colour);
}

void CEMapLiveDlg::FlipRgbRows(int width, int height) {
    TileFacts facts;
    facts.family = m_nStreamFamily.load();
    facts.wholePictures = m_bWholePictures.load();
    // StoreRgbPicture gets the scratch buffer as its work area, so the lock covers both buffers.
    CCsGuard lock(m_csPicture);
    StoreRgbPicture(m_pPicture.get(), kEMapPictureBytes, width, height, m_pScratch.get(), kEMapPictureBytes,
                    facts);
}

void CEMapLiveDlg::DeinterlaceRows(int width, int height, bool rgb, int mode) {
    CCsGuard lock(m_csPicture);
    Deinterlace(m_pPicture.get(), kEMapPictureBytes, width, height, rgb, mode);
}

void CEMapLiveDlg::ShowPicture() {
    TileFacts facts;
    facts.family = m_nStreamFamily.load();
    facts.wholePictures = m_bWholePictures.load();
    const bool yuv = m_render.DrawYuv();
    m_render.SetAudioIcon(0, m_bAudioIcon.load() ? kTileIconHeard : kTileIconNone, 0);
    bool drawn = false;
    {
        // The picture lock is taken first and the renderer's tile lock inside it. Code that needs
        // both must keep this order, or two threads could block each other.
        CCsGuard lock(m_csPicture);
        if (m_onPicture) m_onPicture(m_pPicture.get(), m_nPicWidth, m_nPicHeight, yuv);
        m_render.Lock(0);
        drawn =
            m_render.DrawTile(0, m_pPicture.get(), kEMapPictureBytes, m_nPicWidth, m_nPicHeight, facts, true);
        m_render.Unlock(0);
    }
    // A refused picture leaves the idle flag, the counter and the window as they were.
    if (!drawn) return;
    m_bIdleNow = false;
    ++m_nShown;
    Repaint(false);
}

BOOL CEMapLiveDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_EMAP_LIVE_CLOSE && HIWORD(wParam) == BN_CLICKED) {
        // Posted rather than sent, so this handler returns before the owner closes the popup, and
        // the button is not destroyed during its own click.
        if (m_pOwnerWnd && m_pOwnerWnd->IsWindow()) m_pOwnerWnd->PostMessage(WM_EMAP_LIVE_CLOSE, 0, 0);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CEMapLiveDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kEMapLiveWidth, kEMapLiveHeight, FALSE, 0);
    return TRUE;
}

void CEMapLiveDlg::OnPaint() {
    // Constructed before the early return, because it validates the update region; without that,
    // Windows would keep sending paint messages.
    CPaintDC dc(this);
    if (!dc.RectVisible(&m_rcVideo)) return;
    EMapLinkState link;
    const int channel = m_nChannel.load();
    const bool linked = m_pOwner && m_pOwner->LinkState(channel, &link);
    // The idle picture asked for stays until the next picture or link.
    const EMapRepaint what = m_bIdleNow.load()
                                 ? EMapRepaint::kIdle
                                 : ChooseEMapRepaint(m_bPictureShown.load(), linked ? &link : nullptr);
    switch (what) {
        case EMapRepaint::kPicture: {
            TileFacts facts;
            facts.family = m_nStreamFamily.load();
            facts.wholePictures = m_bWholePictures.load();
            TileOverlay overlay;
            // The sound mark needs an audio output as well as the icon flag.
            overlay.sound = m_pOwner && m_pOwner->HasAudioOut() && m_bAudioIcon.load();
            m_render.PaintTile(&dc, m_rcVideo, 0, facts, overlay);
            break;
        }
        case EMapRepaint::kIdle:
            m_render.PaintEmptyTile(&dc, m_rcVideo);
            break;
        case EMapRepaint::kCovert:
            m_render.PaintCovertTile(&dc, m_rcVideo, false);
            break;
        case EMapRepaint::kVideoLoss:
            m_render.PaintVideoLossTile(&dc, m_rcVideo, channel, 0, true);
            break;
        case EMapRepaint::kNothing:
            break;
    }
}

void CEMapLiveDlg::OnClose() {
    // The thread ends first, since its loop still invalidates this window.
    StopDecodeThread();
    DestroyWindow();
}

LRESULT CEMapLiveDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, kEMapLiveRect, CDialog::OnNcHitTest(point));
}
