// A main window for the older-generation and P7000 decode loops: the screen models (whose draws are
// captured), the MPEG-4 decoder (counted, and held where a test asks), the ivnet lock, a connection's state
// and the local players, all set by the test. Shared by the loop tests and the bench.
#pragma once

#include <atomic>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "live/DualMonitorDlg.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "media/DecodeHost.h"
#include "media/DecodeLoopSources.h"
#include "media/Mpeg4Decoder.h"
#include "media/PesHeader.h"
#include "media/VideoThread.h"
#include "records/FrameQueueItem.h"
#include "sim/clips/ClipCache.h"

namespace looptest {

// One picture as a loop drew it: the first bytes of the tile buffer and the stored size.
struct Drawn {
    int tile = 0;
    int width = 0, height = 0;
    // Empty when the log keeps only hashes. Otherwise it holds at most the log's keep limit, so a
    // short picture is stored whole and a long one is cut.
    std::vector<BYTE> bytes;
    uint64_t hash = 0;  // of the whole picture, when the log keeps hashes
};

// Counts the draws of each tile and, when asked, stores the pictures in the order they were drawn.
// The mutex lets a test read the log while a loop thread is still drawing.
class DrawLog {
public:
    // With the default of 0 and hashes off, draws are counted and no picture is stored.
    explicit DrawLog(std::size_t keep = 0) : m_keep(keep) {}
    void Add(int tile, int w, int h, const BYTE* buffer, std::size_t n) {
        std::lock_guard<std::mutex> g(m_m);
        // Counted before the early return below, so a draw without a buffer still shows in Count.
        ++m_count[tile];
        if ((!m_keep && !m_hashes) || !buffer) return;
        Drawn d;
        d.tile = tile;
        d.width = w;
        d.height = h;
        d.bytes.assign(buffer, buffer + std::min(n, m_keep));
        if (m_hashes) {
            // FNV-1a over all n bytes, not just the kept ones, so two pictures that differ only
            // past the keep limit still get different marks. The multiplication is meant to wrap
            // at 64 bits.
            d.hash = 14695981039346656037ull;
            for (std::size_t i = 0; i < n; ++i) d.hash = (d.hash ^ buffer[i]) * 1099511628211ull;
        }
        m_drawn.push_back(std::move(d));
    }
    // Hands out a copy. The log keeps its pictures, so a second call returns them again unless
    // Reset came between.
    std::vector<Drawn> Take() {
        std::lock_guard<std::mutex> g(m_m);
        return m_drawn;
    }
    int Count(int tile) {
        std::lock_guard<std::mutex> g(m_m);
        // The map adds a zero entry for a tile that was never drawn, so the answer is then 0; this
        // is also why the method is not const.
        return m_count[tile];
    }
    // Written without the lock, like the hash switch below, so set both before a loop starts
    // drawing.
    void SetKeep(std::size_t n) { m_keep = n; }
    // Keeps each picture's hash (of all its bytes) as well, for runs too long to keep the pictures.
    void SetKeepHashes(bool on) { m_hashes = on; }
    // Clears counts and pictures but leaves the keep limit and the hash switch as they were.
    void Reset() {
        std::lock_guard<std::mutex> g(m_m);
        m_count.clear();
        m_drawn.clear();
    }

private:
    std::mutex m_m;
    std::size_t m_keep;
    bool m_hashes = false;
    std::map<int, int> m_count;
    std::vector<Drawn> m_drawn;
};

// Pictures of `bytes` bytes for w x h: YV12 or bottom-up RGB24.
inline std::size_t PictureSize(int w, int h, bool yuv) {
    // For 352 x 240 this gives 126720 bytes as YV12 and 253440 as RGB24. Rows are taken as
    // unpadded. The cast comes first so that the whole product is computed in size_t.
    return yuv ? std::size_t(w) * h * 3 / 2 : std::size_t(w) * h * 3;
}

class CapturingMultiScreen : public CMultiScreenDlg {
public:
    explicit CapturingMultiScreen(int index) : CMultiScreenDlg(index) {}
    void DrawTile(int tile) override {
        // The size is reckoned as YV12 unless GetDrawMode writes another mode here.
        BYTE yuv = 1;
        GetDrawMode(&yuv);
        const int w = m_nChannelWidth[tile], h = m_nChannelHeight[tile];
        // Logged before the base class draws, so the bytes are those the loop left in the tile
        // buffer.
        log.Add(tile, w, h, GetTileBuffer(tile), PictureSize(w, h, yuv));
        CMultiScreenDlg::DrawTile(tile);
    }
    DrawLog log;
};

class CapturingSingleScreen : public CSingleScreenDlg {
public:
    void DrawTile(int tile) override {
        BYTE yuv = 1;
        GetDrawMode(&yuv);
        // The size comes from the tile in the current group, but the log knows only the tile
        // number: draws of tile 2 in two groups add up to one count.
        const SingleTileInfo& t = Tile(CurrentGroup(), tile);
        log.Add(tile, t.width, t.height, GetTileBuffer(tile), PictureSize(t.width, t.height, yuv));
        CSingleScreenDlg::DrawTile(tile);
    }
    DrawLog log;
};

// Passes the loop's calls on to a real dialog, and counts how often the surface is prepared and
// released so that a test can check both.
class DualMonitorWindow : public IDualMonitor {
public:
    bool IsShown() const override { return dlg.m_bShown.load() != 0; }
    bool HasYuvSurface() const override { return dlg.HasYuvSurface(); }
    bool PrepareYuvSurface(int w, int h) override {
        // Counted before the call, so an attempt that fails is included.
        ++prepares;
        return dlg.PrepareYuvSurface(w, h);
    }
    void ReleaseYuvSurface() override {
        ++releases;
        dlg.ReleaseYuvSurface();
    }
    BYTE* GetPictureBuffer() override { return dlg.GetPictureBuffer(); }
    std::size_t PictureBufferSize() const override { return CDualMonitorDlg::kPictureBufferSize; }
    void DrawPicture() override { dlg.DrawPicture(); }
    void GetSurfaceSize(int* w, int* h) const override {
        *w = dlg.m_nSurfaceWidth;
        *h = dlg.m_nSurfaceHeight;
    }
    // Only records the numbers; the surface itself is made by PrepareYuvSurface.
    void SetSurfaceSize(int w, int h) override {
        dlg.m_nSurfaceWidth = w;
        dlg.m_nSurfaceHeight = h;
    }
    void SetPicture(int w, int h, int family) override {
        dlg.m_nPictureWidth = w;
        dlg.m_nPictureHeight = h;
        dlg.m_nPictureFamily = family;
    }
    CCriticalSection& PictureLock() override { return dlg.m_csPicture; }
    void Invalidate(bool erase) override { dlg.Invalidate(erase); }

    CDualMonitorDlg dlg;
    int prepares = 0, releases = 0;
};

// One object plays all three roles: LoopSources and Mpeg4Decoder both return it, so a loop's
// decoder calls arrive in DecodeMpeg4 below. The connection's state, channel info and local names
// are read under m, so a test that changes them while a loop runs must hold m too.
class LoopHost : public IVideoThreadHost, public IDecodeLoopSources, public IDecodeHost {
public:
    LoopHost() {
        // Screens are numbered from 1 in the host calls and from 0 here: screen 1 is multi[0].
        for (int i = 0; i < 16; ++i) multi[i] = std::make_unique<CapturingMultiScreen>(i);
        single->SetCurrentGroup(0);  // where the first tiles are assigned
    }

    // ---- IVideoThreadHost ----
    int ScreenMode() const override { return screenMode; }
    bool SlotSource(int, int* g, int* f) const override {
        if (!hasConnection) return false;
        *g = generation;
        *f = family;
        return true;
    }
    int ScreenSource(int screen) const override { return screen >= 1 ? multi[screen - 1]->Source() : 0; }
    void LocalPlaySource(int* g, int* f) const override {
        *g = localGeneration;
        *f = localModel;
    }
    void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) override {
        if (screen >= 1 && screen <= 16) multi[screen - 1]->SetTileBuffer(channel, buffer);
    }
    IMultiTiles* MultiTiles(int screen) override {
        return screen >= 1 && screen <= 16 ? multi[screen - 1].get() : nullptr;
    }
    ISingleTiles* SingleTiles() override { return single.get(); }
    bool VideoChannel(int, int channel, int, VideoChannelInfo* out) const override {
        if (!hasConnection) return false;
        std::lock_guard<std::mutex> g(m);
        *out = channelInfo;
        // Needs live running as well as the channel's bit, whereas covertMarked in LoopConnection
        // is the bit alone. With a mask of 0x0005, channels 0 and 2 are marked.
        out->covertDrop = conn.liveOn && ((covertMask >> channel) & 1);
        return true;
    }
    bool LocalCameraName(int channel, char* out260) const override {
        std::lock_guard<std::mutex> g(m);
        // An empty name stands for a camera without one, and the caller's buffer is left
        // untouched.
        if (localNames[channel].empty()) return false;
        std::snprintf(out260, 260, "%s", localNames[channel].c_str());
        return true;
    }
    DWORD FilePlayerTime() const override { return filePlayerTime; }
    int DeinterlaceSetting() const override { return deinterlaceSetting; }
    IDecodeLoopSources* LoopSources() override { return this; }

    // ---- IDecodeLoopSources ----
    IDecodeHost* Mpeg4Decoder() override { return this; }
    CCriticalSection* IvnetLock() override { return &ivnetLock; }
    bool LoopConnection(int, int channel, LoopConnectionState* out) const override {
        if (!hasConnection) return false;
        std::lock_guard<std::mutex> g(m);
        *out = conn;
        out->covertMarked = (covertMask >> channel) & 1;
        return true;
    }
    void SetChannelHidden(int, int channel, BYTE hidden) override { hiddenChannels[channel] = hidden; }
    bool LocalPlay(LocalPlayState* out) const override {
        if (!hasLocalPlay) return false;
        *out = localPlay;
        return true;
    }
    bool FilePlayer(FilePlayerState* out) const override {
        if (!hasFilePlayer) return false;
        *out = filePlayer;
        return true;
    }
    IDualMonitor* DualMonitor() override { return dual.get(); }
    void SetScreenChannelMask(int screen, DWORD mask) override {
        if (screen >= 1 && screen <= 16) multi[screen - 1]->SetChannelMask(mask, false);
    }
    int ScreenFocusChannel(int screen) const override {
        return screen >= 1 && screen <= 16 ? multi[screen - 1]->FocusChannel() : -1;
    }
    // Counts the call and draws nothing. The mask keeps the index inside the 64 counters, so tile
    // 64 would count as tile 0.
    void DrawTileNoUpdate(int, int tile) override { ++hiddenDraws[tile & 63]; }
    void SetTilePaintHold(int tile, BOOL hold) override { paintHold[tile & 63] = hold; }

    // ---- IDecodeHost ----
    int DecodeMpeg4(int32_t handle, uint32_t option, void* p1, void* p2) override {
        // Deferred, so the lock is taken only when the test asks for serialised calls; it is then
        // held until return.
        std::unique_lock<CCriticalSection> serial(mpeg4Lock, std::defer_lock);
        if (mpeg4Serialised) serial.lock();
        // Counted after the lock is taken, so loops waiting for it are not inside and the maximum
        // stays at 1 when serialised.
        const int inside = ++decodesInside;
        // Raises the maximum without a lock. A failed exchange reloads seen, and the loop ends
        // once the stored value is no smaller: if another thread has already stored 3, a thread
        // that entered as 2 leaves it alone.
        for (int seen = maxDecodesInside.load();
             inside > seen && !maxDecodesInside.compare_exchange_weak(seen, inside);) {
        }
        // Runs while this call is counted as inside, so a hook that blocks holds the loop within
        // its decode. Other options, such as initialisation, pass without it.
        if (option == MP4D_DECODE && onDecode) onDecode();
        const int r = Mpeg4Decode(handle, option, p1, p2);
        --decodesInside;
        return r;
    }
    int ParsePacketHeader(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags, int* w,
                          int* h) override {
        // Shares the decoder's lock when serialised, but is not counted in decodesInside.
        std::unique_lock<CCriticalSection> serial(mpeg4Lock, std::defer_lock);
        if (mpeg4Serialised) serial.lock();
        return ParsePesHeader(kind, packet, length, pts, flags, w, h);
    }

    int screenMode = 0;
    int generation = 0, family = 0;
    bool hasConnection = true;
    int localGeneration = 0, localModel = 0;
    int deinterlaceSetting = 0;
    DWORD filePlayerTime = 0;
    bool hasLocalPlay = false, hasFilePlayer = false;
    LocalPlayState localPlay;
    FilePlayerState filePlayer;
    mutable std::mutex m;
    LoopConnectionState conn;
    VideoChannelInfo channelInfo;
    WORD covertMask = 0;
    std::string localNames[16];
    // These three arrays are atomic because loops write them while the test may be reading.
    std::atomic<BYTE> hiddenChannels[16] = {};
    std::atomic<int> hiddenDraws[64] = {};
    std::atomic<BOOL> paintHold[64] = {};
    CCriticalSection mpeg4Lock, ivnetLock;
    // The bench's comparison: every decoder call under one lock, as the program once had them.
    bool mpeg4Serialised = false;
    // How many loops are inside the decoder now, and the most at once; a test's hold inside a decode.
    std::atomic<int> decodesInside{0}, maxDecodesInside{0};
    std::function<void()> onDecode;
    std::unique_ptr<CapturingMultiScreen> multi[16];
    // Created here rather than in the constructor body, which already uses it.
    std::unique_ptr<CapturingSingleScreen> single = std::make_unique<CapturingSingleScreen>();
    // Null until a test creates it, and DualMonitor then returns null to the loop.
    std::unique_ptr<DualMonitorWindow> dual;
};

// The PES packets of the simulated recorder's older-generation clip of `channel`, `frames` of them
// from the first key frame on (a key frame every 25).
inline std::vector<std::vector<uint8_t>> OlderClipPackets(int channel, int w, int h, int frames) {
    // Static, so all calls share one cache.
    static CClipCache cache{std::filesystem::path{}};
    ClipParams p;
    p.generation = 0;
    p.family = 0;
    p.channel = channel;
    p.width = w;
    p.height = h;
    p.fps = 25;
    std::vector<std::vector<uint8_t>> out;
    auto clip = cache.Get(p);
    // A clip that cannot be had gives an empty list, which the caller should check for.
    if (!clip) return out;
    CClipStream stream(clip, 0);
    for (int i = 0; i < frames; ++i) {
        const StreamFrame& f = stream.Next();
        // Copies the bytes, so the packets outlive the stream and the clip.
        out.emplace_back(f.data, f.data + f.size);
    }
    return out;
}

// An item as the older live reassembly queues it.
inline FrameBlockPtr OlderItem(const std::vector<uint8_t>& pes, int channel, DWORD sequence,
                               bool hidden = false, DWORD time = 0) {
    FrameItemParts parts;
    parts.prefix.dataLength = DWORD(pes.size());
    parts.prefix.liveSeq = sequence;
    parts.header.SetCamID(channel);
    // The whole packet travels in one item, so that item is also its last fragment.
    parts.header.SetLastFragment(true);
    parts.header.SetHiddenMark(hidden);
    parts.header.SetWord3(time);
    return MakeFrameItem(FrameItemLayout::kOlder, parts, pes.data(), pes.size());
}

}  // namespace looptest
