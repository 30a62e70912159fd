// The decode object of one live or playback channel: its frame queue with the producer and consumer
// contracts, the picture buffer the screen draws from (an anonymous mapping), the two frame buffers of
// the FFmpeg loops, the table that picks the decode loop, and the stop handshake. When no loop applies
// to the object's view and family its thread ends at once, which the owners' waits must survive.
#pragma once

#include <atomic>
#include <memory>

#include "media/DecodeQueue.h"
#include "records/FrameBlock.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/sys/FileMapping.h"
#include "platform/sys/ZeroPages.h"

class CFfmpegBinding;
class CIvnetH264Decoder;
class IDecodeLoopSources;
class IMultiTiles;
class ISingleTiles;

// What the loops read of the connection behind a channel, in one call per frame.
struct VideoChannelInfo {
    // Live video runs and the channel is covert for this account: its frames are dropped.
    bool covertDrop = false;
    // The connection's func2 bit 2 (family 3: pictures sent whole, not as stacked fields).
    bool func2B2 = false;
    // The connection's camera name of the channel (empty: none) and the recorder's own title.
    char cameraName[260] = {};
    char recorderTitle[32] = {};
    // Remote play: the recording time of the screen's play clock, 0 without one.
    DWORD playClockTime = 0;
};

// What a decode object asks of the program that holds it (the main window; tests use a fake). Called
// from the creating thread and from the object's own thread.
class IVideoThreadHost {
public:
    virtual ~IVideoThreadHost() = default;
    // 1 Single mode, 0 Multi mode.
    virtual int ScreenMode() const = 0;
    // The e-map window is open: audio objects then take their slot's connection as in Single mode.
    virtual bool EMapOpen() const { return false; }
    // The generation (0 older, 1 newer) and family of the connection in `slot`; false when the slot
    // holds none.
    virtual bool SlotSource(int slot, int* generation, int* family) const = 0;
    // The source of Multi screen `screen` (1-based): 0 free, 1 live, 2 remote play, 3 local play.
    virtual int ScreenSource(int screen) const = 0;
    // The local players' generation and model index.
    virtual void LocalPlaySource(int* generation, int* family) const = 0;
    // The screen's picture slot of `channel` (Multi mode); null clears it.
    virtual void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) = 0;

    // ---- what the decode loops use (defaults: nothing there) ----
    // The tile side of Multi screen `screen` (1-based) and of the Single screen; null: none.
    virtual IMultiTiles* MultiTiles(int /*screen*/) { return nullptr; }
    virtual ISingleTiles* SingleTiles() { return nullptr; }
    // The FFmpeg binding and the lock held around binding and opening a decoder.
    virtual const CFfmpegBinding* Ffmpeg() const { return nullptr; }
    virtual CCriticalSection* FFmpegOpenLock() { return nullptr; }
    // The connection in `slot` for `channel` on `screen`; false when the slot holds none.
    virtual bool VideoChannel(int /*slot*/, int /*channel*/, int /*screen*/,
                              VideoChannelInfo* /*out*/) const {
        return false;
    }
    // Local play: the channel's local camera name (false: empty) and the file player's clock (0: none).
    virtual bool LocalCameraName(int /*channel*/, char* /*out260*/) const { return false; }
    virtual DWORD FilePlayerTime() const { return 0; }
    // Local Setup "Deinterlace": 0 lets the loops deinterlace.
    virtual int DeinterlaceSetting() const { return 0; }
    // WM_RESTART_VIDEO_THREAD to the main window.
    virtual void PostRestartVideoThread(WPARAM /*w*/, LPARAM /*l*/) {}

    // ---- what the older-generation and P7000 loops and the sound icons use (media/DecodeLoopSources.h) ----
    virtual IDecodeLoopSources* LoopSources() { return nullptr; }

    // The decode object the connection makes for a channel it streams: the decode loops below, unless
    // the program brings its own decoder.
    virtual CDecodeQueue* MakeDecodeObject(int slot, int screen, int channel);
};
// The host's decode object, or one without a family when there is no host.
CDecodeQueue* NewDecodeObject(IVideoThreadHost* host, int slot, int screen, int channel);

// No family: no connection, a free screen, or a source the object cannot feed.
constexpr int kNoVideoFamily = -1;

// What the object finds for its view when it is made: Single or Multi, generation and family.
struct VideoSource {
    bool single = false;
    int generation = -1;
    int family = kNoVideoFamily;  // 0 for an older-generation connection
    bool localPlay = false;
    bool operator==(const VideoSource&) const = default;
};
VideoSource ResolveVideoSource(const IVideoThreadHost* host, int slot, int screen);
// What a view showing a connection of `generation` and `family` live or in remote play finds.
VideoSource SlotVideoSource(bool single, int generation, int family);

// The decode loops by view, generation and family; kNone where no row applies.
enum class VideoLoop {
    kNone,
    kMpeg4Single,
    kMpeg4Multi,
    kP7000Single,
    kP7000Multi,
    kK7000Single,
    kK7000Multi,
    kP6000Single,
    kP6000Multi,
    kM7000Single,
    kM7000Multi,
    kS7000N2150Single,
    kS7000N2150Multi,
    kVX3020Single,
    kVX3020Multi,
    kVX3020NSingle,
    kVX3020NMulti,
    kTW7000Single,
    kTW7000Multi,
};
VideoLoop PickVideoLoop(const VideoSource& source);

// A family's largest picture as RGB24 at the padded YUV width (the width + 32) and the height rounded
// to whole macroblocks: 1952 x 1088 for the HD families, 976 x 576 for the 960H one, 752 x 576 for
// the rest. The frame buffers, the Multi-mode clear and the dual-monitor copy take this much.
constexpr std::size_t kHdPictureBytes = 1952 * 1088 * 3;
constexpr std::size_t k960HPictureBytes = 976 * 576 * 3;
constexpr std::size_t kSdPictureBytes = 752 * 576 * 3;
std::size_t LargestPictureBytes(int family);

// Picture-buffer and frame-buffer sizes by family (0 when the family has none).
std::size_t PictureBufferSize(int family);
std::size_t FrameBufferSize(const VideoSource& source);

// The newer producers queue while the count is below 20 (18 items); the older ones' limit is
// kOlderFrameQueueLimit.
constexpr int kFrameQueueLimit = 20;

// Gives back pages from AllocZeroPages.
struct ZeroPagesFree {
    std::size_t size = 0;
    void operator()(BYTE* p) const { FreeZeroPages(p, size); }
};

class CVideoThread : public CDecodeQueue {
public:
    // Starts the thread at once. `host` may be null: the object then has no family.
    CVideoThread(IVideoThreadHost* host, int slot, int screen, int channel);
    // Made before its request with the source the request will give it: the reconnect makes its
    // decoders outside the slot lock, before the request has marked their screen live, so the screen
    // cannot be asked then. Its thread waits, touching neither the screen nor the buffers, until
    // Start() once it is placed, or a stop.
    CVideoThread(IVideoThreadHost* host, int slot, int screen, int channel, const VideoSource& source);
    virtual ~CVideoThread();
    // Objects of this class that exist now (tests count what a run leaves behind).
    static int LiveInstances() { return s_nLive.load(); }
    CVideoThread(const CVideoThread&) = delete;
    CVideoThread& operator=(const CVideoThread&) = delete;

    // The release step, once the thread has ended: frees what is queued and every buffer.
    BOOL DestroyWindow() override;
    // The loops take an item only while more than three entries are queued.
    int DrainedCount() const override { return 3; }

    // Consumer skeleton: null when the object is stopping, the queue is short or the item was
    // discarded; otherwise the oldest item, now the caller's. A short queue waits for the next frame.
    // `queued` gets the count the item was taken from, `discarded` whether an item was thrown away.
    FrameBlockPtr TakeFrame(int* queued = nullptr, bool* discarded = nullptr);
    // A starved loop sleeps until a frame is queued or a stop is asked for, not on a fixed period: at
    // 25 frames a second a 10 ms poll woke each of the 64 decode threads four times a frame. The bound
    // only matters when nothing comes at all.
    static constexpr DWORD kStarvedWaitMs = 100;
    void WaitForFrame();

    // Lets the thread of an object made with its source go on.
    void Start();

    bool HasFamily() const { return m_source.family != kNoVideoFamily; }
    const VideoSource& Source() const { return m_source; }

    int m_nSlot;
    int m_nScreenIdx;
    IVideoThreadHost* m_pMain;
    int m_nChannel;
    CCriticalSection m_csPicture;
    int m_nBacklog = 0;
    // Zero pages: a live request makes a decoder per channel under the slot lock, and zeroing sixteen
    // picture-sized buffers there held every thread that needs that lock for seconds.
    std::unique_ptr<BYTE[], ZeroPagesFree> m_pAssemblyBuf;
    // Zero pages too: sixteen frame-sized blocks per live request from the heap were kept by the
    // allocator once freed, and each reconnect left the resident size higher.
    std::unique_ptr<BYTE[], ZeroPagesFree> m_pRgbBuf;
    CFileMapping m_hPictureMap;
    BYTE* m_pPicture = nullptr;
    BYTE m_ParamSets[32] = {};
    int m_nParamSetsLen = 0;

    void AllocFrameBuffers();
    void FreeFrameBuffers();
    std::size_t FrameBufferBytes() const { return m_nFrameBufferSize; }

    // ---- decode loops, chosen by ThreadProc's table; each returns 0 ----
    // FFmpeg loops (media/FfmpegLoops.cpp).
    int VT_K7000_FFMpeg_Single();
    int VT_K7000_FFMpeg_Multi();
    int VT_P6000_FFMpeg_Single();
    int VT_P6000_FFMpeg_Multi();
    int VT_M7000_FFMpeg_Single();
    int VT_M7000_FFMpeg_Multi();
    int VT_S7000_N2150_FFMpeg_Single();
    int VT_S7000_N2150_FFMpeg_Multi();
    int VT_VX3020_FFMpeg_Single();
    int VT_VX3020_FFMpeg_Multi();
    int VT_VX3020N_FFMpeg_Single();
    int VT_VX3020N_FFMpeg_Multi();
    int VT_TW7000_FFMpeg_Single();
    int VT_TW7000_FFMpeg_Multi();
    // ---- end of the FFmpeg loops ----

    // ---- older-generation loops (media/Mpeg4Loops.cpp), P7000 loops (media/P7000Loops.cpp), the tiles'
    // sound icons and the dual-monitor feed (media/TileAudio.cpp) ----
    int VT_Mpeg4_Single();
    int VT_Mpeg4_Multi();
    int VT_P7000_Single();
    int VT_P7000_Multi();
    // Single loops pass source kind 1 and their tile, Multi loops the screen's source and the channel.
    void PlaceTileAudioIcon(int sourceKind, int tile, const char* rateText, int charWidth);
    void PlaceTileAudioIconAlt(int sourceKind, int tile, const char* rateText, int charWidth);
    // Command 0 prepare, 1 copy and show, 2 stop; the Single loops' mirrored tile only.
    void FeedDualMonitor(int command, int tile, int width, int height, BYTE bYuv, int family);
    // The P7000 loops' two decoders while a loop runs.
    CIvnetH264Decoder* m_pIvnet[2] = {nullptr, nullptr};
    // The older loops decode outside the queue lock; the bench sets this to measure the other way.
    bool m_bMpeg4DecodeHoldsQueue = false;
    int RunP7000Loop(bool single);
    // A loop without its screen or decoder ends at once.
    int RunWithoutDecoder();
    void PlaceTileAudioIconAs(bool alt, int sourceKind, int tile, const char* rateText, int charWidth);
    std::size_t PictureBytes() const { return m_nPictureSize; }
    // ---- end of the older-generation and P7000 loops ----

    // The loop a row of the table names.
    using LoopFn = int (CVideoThread::*)();
    struct LoopRow {
        VideoLoop loop;
        LoopFn fn;
    };
    // The rows in use, one per VideoLoop that has a loop; kNone and missing rows run nothing.
    static const LoopRow* FindLoopRow(VideoLoop loop);

    // Frames the loop decoded and showed, and dropped (any reason): for tests and the bench.
    std::atomic<DWORD> m_nFramesShown{0};
    std::atomic<DWORD> m_nFramesDropped{0};

private:
    void Begin(const VideoSource& source, bool held);
    void ThreadProc();
    // The FFmpeg loop of one family and view (media/FfmpegLoops.cpp).
    int RunFfmpegLoop(int family, bool single);

    VideoSource m_source;
    std::size_t m_nPictureSize = 0;
    std::size_t m_nFrameBufferSize = 0;
    bool m_bReleased = false;
    std::atomic<bool> m_bHeld{false};
    static inline std::atomic<int> s_nLive{0};
};

// StopDecodeObject for the players' own objects. Clears `p`.
void StopVideoThread(CVideoThread*& p, StopDrain drain, DWORD stepMs = 10);
