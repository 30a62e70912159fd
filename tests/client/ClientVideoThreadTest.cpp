// The client's decode object on a fake decoder library and a fake video window: what reaches the
// library, how its results are followed, and what the tile is given.
#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "client/ClientVideoThread.h"
#include "media/TileScreen.h"
#include "records/FrameQueueItem.h"
#include "platform/sys/DynLib.h"
#include "support/X264Encode.h"
#include "tests/support/TestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// ---- the fake library: a script of results; the data carries the frame's id and size ----
struct CvtLibState {
    // Held by the fake library calls and by Seen, Calls, Hold and Release, because the decode
    // thread and the test use these fields at the same time.
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> script{0};  // the last result repeats
    // Position in the script. It moves on with each call that carries at least 6 bytes, and a test
    // sets it back when it changes the script.
    std::size_t next = 0;
    // Each Init uses up one of initsLeftOk; at zero, Init returns 1 whatever initResult says.
    int initResult = 0, initsLeftOk = 1000;
    int calls = 0, inits = 0, uninits = 0;
    int entered = 0;  // calls that reached the library, held or not
    // Makes the library report half the width that the frame carries.
    bool lieAboutSize = false;
    bool gate = false;      // while set, a call waits in the library
    std::vector<int> seen;  // frame ids handed to the library, one per frame
    // Keeps a retried frame from entering seen twice. Neighbouring frames with the same id
    // therefore also count as one.
    int lastId = -1;
};
// The library's functions are plain C functions without a user argument, so they reach the
// fixture's state through this pointer. It has to stay set until the decode thread has stopped.
CvtLibState* g_cvt = nullptr;

int CvtInit(void* c) {
    std::lock_guard<std::mutex> l(g_cvt->m);
    ++g_cvt->inits;
    // The count is tested before it drops: with 1 left, the first Init succeeds and the second
    // fails.
    const int r = g_cvt->initsLeftOk-- > 0 ? g_cvt->initResult : 1;
    if (r == 0) {
        // A nonzero word here marks a context that holds a decoder. The tests of the real library
        // expect the same of it.
        const DWORD one = 1;
        std::memcpy(static_cast<BYTE*>(c) + kP6HoldsAt, &one, 4);
    }
    return r;
}
void CvtUninit(void* c) {
    std::lock_guard<std::mutex> l(g_cvt->m);
    // Counted even if the context holds nothing, which is why the tests can see one Uninit more
    // than there were Inits.
    ++g_cvt->uninits;
    std::memset(static_cast<BYTE*>(c) + kP6HoldsAt, 0, 4);
}
// Plays one step of the script. Entered rises before the gate and calls after it, so a test can
// tell a frame waiting in the library from a finished call.
int CvtGetOneFrame(void* c, const BYTE* data, int length, BYTE* out) {
    std::unique_lock<std::mutex> l(g_cvt->m);
    ++g_cvt->entered;
    // Waiting gives up the mutex, so the test can still read the counters and open the gate while
    // a call is held.
    g_cvt->cv.wait(l, [] { return !g_cvt->gate; });
    ++g_cvt->calls;
    if (length < 6) return 3;
    const int id = data[0];
    if (id != g_cvt->lastId) g_cvt->seen.push_back(id);
    g_cvt->lastId = id;
    // The index stops at the last entry: with {1, 1, 0}, the third call and each one after it
    // return 0.
    const int r = g_cvt->script[std::min(g_cvt->next, g_cvt->script.size() - 1)];
    ++g_cvt->next;
    // Only results 0 and 5 come with a picture, so only they write the size and the output.
    if (r == 0 || r == 5) {
        // The size comes low byte first as CvtItem stored it: 352 is 96 and 1, and 96 + 256 gives
        // 352 again.
        DWORD w = data[1] | data[2] << 8, h = data[3] | data[4] << 8;
        if (g_cvt->lieAboutSize) w /= 2;
        std::memcpy(static_cast<BYTE*>(c) + kP6WidthAt, &w, 4);
        std::memcpy(static_cast<BYTE*>(c) + kP6HeightAt, &h, 4);
        // The first byte of the picture is the frame's id, which lets the snapshot test tell a
        // picture from a cleared buffer.
        out[0] = static_cast<BYTE>(id);
    }
    return r;
}

// ---- the fake video window ----
class CvtTiles : public IMultiTiles {
public:
    std::mutex m;
    BYTE drawYuv = 1;
    int osdMode = 0;
    // One buffer serves whichever tile number is asked for; these tests use channel 0 alone.
    std::vector<BYTE> buffer = std::vector<BYTE>(kClientTileBufferSize);
    int draws = 0, clears = 0, prepares = 0, stores = 0;
    std::vector<int> deinterlaced;  // bRgb of each call
    std::string name, rate;
    // These start at values that the caption test does not expect, so a call that was never made
    // is noticed.
    int audioKind = -2, audioX = -1, playX = -1;

    // The tile lock does nothing here, so the snapshot test cannot pass thanks to it;
    // WhileNotDecoding alone has to keep the copy and the decoding apart.
    void LockTile(int) override {}
    void UnlockTile(int) override {}
    BYTE* GetTileBuffer(int) const override { return const_cast<BYTE*>(buffer.data()); }
    // Clears as the window does, so a copy taken meanwhile sees it.
    void ClearTileBuffer(int, std::size_t bytes) override {
        // The length is cut to the buffer, and the clear is counted only once the bytes are zero.
        std::memset(buffer.data(), 0, std::min(bytes, buffer.size()));
        Count(clears);
    }
    void PrepareYuvSurface(int, int, int) override { Count(prepares); }
    void DrawTile(int) override { Count(draws); }
    void StoreRgbPicture(int, int, int, BYTE*) override { Count(stores); }
    void GetDrawMode(BYTE* b) const override { *b = drawYuv; }
    void GetOsdMode(int* mode) const override { *mode = osdMode; }
    void GetOsdFont(int* pointSize, int* weight, char* face) const override {
        *pointSize = 10;
        *weight = 400;
        face[0] = 0;
    }
    SIZE GetTileSize(int) const override { return SIZE{176, 144}; }
    void SetTileTitle(int, int, char*) override {}
    // A fixed rate of 7, which the captions show as "07".
    int GetTileFps(int) const override { return 7; }
    void CountTileFrame(int) override {}
    void SetTileOsdText(int, const char* n, const char* r, int, int, COLORREF, COLORREF) override {
        // The strings are set on the decode thread, so the test must hold the same mutex when it
        // compares them.
        std::lock_guard<std::mutex> l(m);
        name = n;
        rate = r;
    }
    void SetTileAudioIcon(int, int kind, int x, BOOL) override {
        std::lock_guard<std::mutex> l(m);
        audioKind = kind;
        audioX = x;
    }
    void SetChannelFull(BYTE) override {}
    void SetTileBuffer(int, BYTE*) override {}
    void Deinterlace(int, int, int, BOOL bRgb, int) override {
        std::lock_guard<std::mutex> l(m);
        deinterlaced.push_back(bRgb ? 1 : 0);
    }
    void SetPlayIconPos(int, int x, BOOL) override { playX = x; }
    void SetWatermarkIconPos(int, int, BOOL) override {}
    void MarkChannelFrame(int) override {}
    void MarkChannelVideo(int) override {}
    void SetStreamFamily(int) override {}
    void SetChannelPicture(int, int, int) override {}
    void SetChannelTime(int, DWORD) override {}
    int GetTileState(int, int) const override { return 1; }
    int GetTileStateRemote(int, int) const override { return 1; }

    // Takes the counter by reference so that it is read after the lock is held. By value, the
    // caller would read it before locking.
    int Get(const int& v) {
        std::lock_guard<std::mutex> l(m);
        return v;
    }

private:
    void Count(int& v) {
        std::lock_guard<std::mutex> l(m);
        ++v;
    }
};

// The surroundings of the decode object: it hands out the tiles, the library's functions and the
// settings. A test changes the plain fields before Start; covert and initErrors are atomic because
// they are used while the thread runs.
class CvtHost : public IClientVideoHost {
public:
    CvtTiles tiles;
    bool library = true;
    int viewMode = 1;
    std::atomic<bool> covert{false};
    int deinterlace = 0;
    std::string localName;
    std::atomic<int> initErrors{0};
    int audioShown = 1, audioMark = 2;

    IMultiTiles* VideoTiles() override { return &tiles; }
    int ViewMode() const override { return viewMode; }
    // Without the library each name gives null, which is how the decode object learns that there
    // is no decoder.
    void* DecoderProc(const char* name) const override {
        if (!library) return nullptr;
        if (!std::strcmp(name, "PT_H264dec_Init")) return reinterpret_cast<void*>(&CvtInit);
        if (!std::strcmp(name, "PT_H264dec_Uninit")) return reinterpret_cast<void*>(&CvtUninit);
        if (!std::strcmp(name, "PT_H264dec_GetOneFrame")) return reinterpret_cast<void*>(&CvtGetOneFrame);
        return nullptr;
    }
    bool IsCovertChannel(int) const override { return covert.load(); }
    DWORD PlayClockTime(int) const override { return 0; }
    void ShowFrameTime(int, DWORD) override {}
    int DeinterlaceSetting(int) const override { return deinterlace; }
    void LocalCameraName(int, char* out, std::size_t size) const override {
        std::snprintf(out, size, "%s", localName.c_str());
    }
    void RecorderCameraName(int, char* out, std::size_t size) const override {
        std::snprintf(out, size, "Rec");
    }
    void LoadResString(UINT id, char* out, std::size_t size) const override {
        std::snprintf(out, size, "%s",
                      id == kClientCaptionLiveId     ? "Live"
                      : id == kClientCaptionRemoteId ? "R_Play"
                                                     : "L_Play");
    }
    int AudioShown(int, bool) const override { return audioShown; }
    int GetAudioMark(int, int, bool) const override { return audioMark; }
    void PostDecoderInitError() override { ++initErrors; }
};

// Builds a queue item whose data after the stream header carries the id and the size, the five
// bytes that CvtGetOneFrame reads back. The id is cut to one byte, so ids have to stay below 256.
// Kind 1 is a key frame and 0 a predicted one.
FrameBlockPtr CvtItem(int id, int kind, DWORD seq, int w = 352, int h = 240) {
    FrameItemParts parts;
    parts.info.channel = 0;
    parts.info.frameKind = static_cast<BYTE>(kind);
    parts.info.width = static_cast<WORD>(w);
    parts.info.height = static_cast<WORD>(h);
    parts.info.liveSeq = seq;
    // The 16 data bytes are more than the 6 below which the fake library returns 3 without looking
    // at the script.
    std::vector<BYTE> payload(kClientStreamHeaderSize + 16, 0);
    BYTE* d = payload.data() + kClientStreamHeaderSize;
    d[0] = static_cast<BYTE>(id);
    d[1] = static_cast<BYTE>(w), d[2] = static_cast<BYTE>(w >> 8);
    d[3] = static_cast<BYTE>(h), d[4] = static_cast<BYTE>(h >> 8);
    // The length includes the stream header.
    parts.info.dataLength = static_cast<DWORD>(payload.size());
    return MakeFrameItem(FrameItemLayout::kP6000, parts, payload.data(), payload.size());
}

// Owns the fake library, the host and the decode thread. A usual test sets up lib and host, calls
// Start, feeds items and then reads the counters. Hold and Release shut and open the library's
// gate, to let a queue build up behind one frame.
class ClientVideoThreadTest : public ::testing::Test {
protected:
    CvtLibState lib;
    CvtHost host;
    CClientVideoThread* thread = nullptr;

    void SetUp() override { g_cvt = &lib; }
    // The order matters. The gate opens first, since a thread still held in the library could not
    // end, and g_cvt is cleared last, since the thread still uses it while it stops. The thread
    // pointer is null here if a test has handed the object on.
    void TearDown() override {
        Release();
        StopClientVideoThread(thread, false);
        g_cvt = nullptr;
    }
    void Start() { thread = new CClientVideoThread(&host, 0); }
    // Queues the items and waits until the thread has taken each of them.
    void Feed(std::vector<FrameBlockPtr> items) {
        // The target is fixed before queueing, because the thread may take items during the loop.
        // Earlier items must all be taken by then; otherwise they would count towards the target
        // and the wait would end too soon.
        const DWORD target = thread->m_nTaken.load() + static_cast<DWORD>(items.size());
        for (auto& i : items) ASSERT_EQ(thread->QueueFrame(std::move(i)), QueueResult::kQueued);
        ASSERT_TRUE(ztest::WaitUntil([&] { return thread->m_nTaken.load() >= target; }));
    }
    // Stops calls that enter the library from now on, while the queue goes on accepting items.
    void Hold() {
        std::lock_guard<std::mutex> l(lib.m);
        lib.gate = true;
    }
    void Release() {
        {
            // The flag changes under the lock so that a call about to wait cannot miss it; the
            // wake-up follows once the lock is free.
            std::lock_guard<std::mutex> l(lib.m);
            lib.gate = false;
        }
        lib.cv.notify_all();
    }
    std::vector<int> Seen() {
        std::lock_guard<std::mutex> l(lib.m);
        return lib.seen;
    }
    int Calls() {
        std::lock_guard<std::mutex> l(lib.m);
        return lib.calls;
    }
};

// Each row plays a script against one key frame, then sends a normal frame to show that the thread
// still works. Result 1 asks for the same call again and -5 for a new Init first; both are
// limited, so a script that repeats them forever still ends.
TEST_F(ClientVideoThreadTest, FollowsEveryResultCodeAndNeverHangsOnOne) {
    // For {-5, 0} the first call fails, Init runs again and the second call gives the picture: 2
    // calls and 2 inits.
    const struct {
        std::vector<int> script;
        bool picture;
        int calls, inits;
    } rows[] = {
        {{0}, true, 1, 1},
        {{5}, true, 1, 1},
        {{1, 1, 0}, true, 3, 1},
        {{1}, false, kClientDecodeAgainLimit + 1, 1},  // a library that always asks again is left
        {{-5, 0}, true, 2, 2},
        {{-5}, false, kClientDecodeReinitLimit + 1, kClientDecodeReinitLimit + 1},
        {{2}, false, 1, 1},
        {{3}, false, 1, 1},
        {{4}, false, 1, 1},
        {{-7}, false, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "first result " << r.script[0] << " of " << r.script.size());
        // No thread is running at this point, so the script can be set without the lock; further
        // down, the same change has to take it.
        lib.script = r.script;
        lib.next = 0;
        lib.calls = lib.inits = lib.uninits = 0;
        host.tiles.draws = 0;
        Start();
        Feed({});
        std::vector<FrameBlockPtr> one;
        one.push_back(CvtItem(1, 1, 1));
        Feed(std::move(one));
        EXPECT_EQ(Calls(), r.calls);
        EXPECT_EQ(lib.inits, r.inits);
        EXPECT_EQ(host.tiles.Get(host.tiles.draws), r.picture ? 1 : 0);
        EXPECT_EQ(thread->m_nPictures.load(), r.picture ? 1u : 0u);
        // The thread goes on with the next frame.
        {
            std::lock_guard<std::mutex> l(lib.m);
            lib.script = {0};
            lib.next = 0;
        }
        std::vector<FrameBlockPtr> next;
        // A predicted frame of the same stream is still decoded, so a failed key frame does not
        // make the stream wait for another one.
        next.push_back(CvtItem(2, 0, 1));
        Feed(std::move(next));
        EXPECT_EQ(host.tiles.Get(host.tiles.draws), r.picture ? 2 : 1);
        StopClientVideoThread(thread, false);
        // One Uninit comes on top of those that match the Inits: {0} gives 1 and 2, {-5, 0} gives
        // 2 and 3.
        EXPECT_EQ(lib.uninits, lib.inits + 1) << "every context is released at the end";
    }
}

// Init fails either on its first run or when -5 calls for it again. In both cases four key frames
// lead to a single error message, and after the failure neither Init nor the decoder is called
// again.
TEST_F(ClientVideoThreadTest, AFailedInitPostsOneBoxAndNothingIsDecoded) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "Init at start" : "Init again after -5");
        lib.initResult = 0;
        // With 0 left the first Init fails; with 1 left it succeeds and the one after -5 fails.
        lib.initsLeftOk = atStart ? 0 : 1;
        lib.script = {-5};
        lib.calls = lib.inits = 0;
        host.initErrors = 0;
        Start();
        std::vector<FrameBlockPtr> items;
        for (int i = 0; i < 4; ++i) items.push_back(CvtItem(i, 1, 1));
        Feed(std::move(items));
        EXPECT_EQ(host.initErrors.load(), 1);
        EXPECT_EQ(Calls(), atStart ? 0 : 1);
        EXPECT_EQ(lib.inits, atStart ? 1 : 2);
        StopClientVideoThread(thread, false);
    }
}

// The stream number and the picture size decide when decoding has to wait for a key frame. The
// thirteen items stay below the backlog limit of thirty, so what is missing from Seen was left out
// by the stream rules alone.
TEST_F(ClientVideoThreadTest, OnlyKeyFramesStartAStreamAndKindThreeIsNeverDecoded) {
    Start();
    std::vector<FrameBlockPtr> items;
    items.push_back(CvtItem(1, 0, 5));  // a new stream on a predicted frame
    items.push_back(CvtItem(2, 3, 5));
    items.push_back(CvtItem(3, 1, 5));  // its key frame
    items.push_back(CvtItem(4, 0, 5));
    items.push_back(CvtItem(5, 3, 5));  // never decoded
    items.push_back(CvtItem(6, 2, 5));
    items.push_back(CvtItem(7, 0, 6));  // the next stream
    items.push_back(CvtItem(8, 1, 6));
    items.push_back(CvtItem(9, 1, 6, 704, 480));   // a size change on a key frame
    items.push_back(CvtItem(10, 0, 6, 704, 480));  // the same stream waits again
    items.push_back(CvtItem(11, 1, 6, 704, 480));
    items.push_back(CvtItem(12, 1, 6, 1280, 720));  // larger than the tile: refused
    items.push_back(CvtItem(13, 1, 6, 704, 480));
    Feed(std::move(items));
    // Frames 1, 2, 7 and 10 arrive while their stream waits for a key frame, 5 is of kind three
    // and 12 is too large.
    EXPECT_EQ(Seen(), (std::vector<int>{3, 4, 6, 8, 9, 11, 13}));
    EXPECT_EQ(host.tiles.Get(host.tiles.clears), 4) << "each new stream starts on a cleared tile";
}

// The gate holds frame 1 in the library while 34 more items queue up behind it. Once released, the
// thread passes over the predicted frames and goes on at key frame 3.
TEST_F(ClientVideoThreadTest, ABacklogOverThirtySkipsToTheNextKeyFrame) {
    Start();
    Hold();
    std::vector<FrameBlockPtr> first;
    first.push_back(CvtItem(1, 1, 1));
    for (auto& i : first) thread->QueueFrame(std::move(i));
    ASSERT_TRUE(ztest::WaitUntil([&] { return thread->QueueCount() == 2; }));
    std::vector<FrameBlockPtr> items;
    // All 32 share the id 2, so if even one were decoded, a 2 would stand in Seen.
    for (int i = 0; i < 32; ++i) items.push_back(CvtItem(2, 0, 1));
    items.push_back(CvtItem(3, 1, 1));
    items.push_back(CvtItem(4, 0, 1));
    for (auto& i : items) ASSERT_EQ(thread->QueueFrame(std::move(i)), QueueResult::kQueued);
    Release();
    // Skipped items count as taken too: 1 + 32 + 2 makes 35.
    ASSERT_TRUE(ztest::WaitUntil([&] { return thread->m_nTaken.load() == 35; }));
    EXPECT_EQ(Seen(), (std::vector<int>{1, 3, 4}));
}

// Frames of a covert channel are taken but not decoded, and they end the stream's sync, so the
// first frame after it must be a key frame. The second half checks discarding, which leaves alone
// a frame that is already in the library.
TEST_F(ClientVideoThreadTest, CovertAndDiscardedFramesNeverReachTheTile) {
    Start();
    host.covert = true;
    std::vector<FrameBlockPtr> items;
    items.push_back(CvtItem(1, 1, 1));
    items.push_back(CvtItem(2, 0, 1));
    Feed(std::move(items));
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(host.tiles.Get(host.tiles.draws), 0);
    host.covert = false;
    std::vector<FrameBlockPtr> after;
    after.push_back(CvtItem(3, 0, 1));  // no longer synced: waits for a key frame
    after.push_back(CvtItem(4, 1, 1));
    Feed(std::move(after));
    EXPECT_EQ(Seen(), (std::vector<int>{4}));

    // Items already queued when the owner starts discarding are freed untouched.
    Hold();
    std::vector<FrameBlockPtr> held;
    held.push_back(CvtItem(5, 1, 1));
    for (auto& i : held) thread->QueueFrame(std::move(i));
    ASSERT_TRUE(ztest::WaitUntil([&] { return thread->QueueCount() == 2; }));
    for (int i = 6; i < 9; ++i) ASSERT_EQ(thread->QueueFrame(CvtItem(i, 0, 1)), QueueResult::kQueued);
    thread->m_bDiscard = 1;
    // A refused frame never enters the queue, so it is missing from the count of 8 below: 2 covert
    // frames, 2 after them, the held one and 3 freed ones.
    EXPECT_EQ(thread->QueueFrame(CvtItem(9, 1, 1)), QueueResult::kDiscarded);
    Release();
    ASSERT_TRUE(ztest::WaitUntil([&] { return thread->m_nTaken.load() == 8; }));
    EXPECT_EQ(Seen(), (std::vector<int>{4, 5}));
    // The draws are those of frames 4 and 5; 5 was in the library before discarding began and is
    // still shown.
    EXPECT_EQ(host.tiles.Get(host.tiles.draws), 2);
}

// The connection holds every decode object by its queue side, whichever decoder is behind it: it
// feeds the client's thread, drains it and deletes it as it does the others.
TEST_F(ClientVideoThreadTest, TheSharedQueueSideFeedsDrainsAndStopsIt) {
    Start();
    CDecodeQueue* q = thread;
    // From here on q is the owner. Left set, this pointer would make TearDown stop a deleted
    // object.
    thread = nullptr;
    // An idle queue does not count down to 0, so a drain has to compare with this number.
    EXPECT_EQ(q->DrainedCount(), CFrameQueue::kSentinels);
    Hold();
    ASSERT_EQ(q->QueueFrame(CvtItem(1, 1, 1), nullptr), QueueResult::kQueued);
    // Taken, and held in the library.
    ASSERT_TRUE(ztest::WaitUntil([&] {
        // Waits on entered, not on the queue's count, because only this proves that frame 1 has
        // left the queue side and sits in the library.
        std::lock_guard<std::mutex> l(lib.m);
        return lib.entered == 1;
    }));
    for (int i = 2; i < 5; ++i) ASSERT_EQ(q->QueueFrame(CvtItem(i, 0, 1), nullptr), QueueResult::kQueued);
    EXPECT_EQ(q->QueueCount(), 5);
    std::atomic<bool> stopped{false};
    // StopDecodeObject sets q to null from the other thread, so this one needs its own copy to
    // watch the object.
    CDecodeQueue* held = q;
    // The stop blocks until the held call returns, so it needs its own thread; called here, it
    // would never reach Release.
    std::thread owner([&] {
        StopDecodeObject(q, StopDrain::kDiscardAndWait, 1);
        stopped = true;
    });
    // The drain waits for the held thread, so the object is still there.
    ASSERT_TRUE(ztest::WaitUntil([&] { return held->m_bDiscard.load() == 1; }));
    EXPECT_FALSE(stopped.load());
    // Has to come before join, because the owner waits for the decode thread and the decode thread
    // waits for the gate.
    Release();
    owner.join();
    EXPECT_EQ(q, nullptr);
    // The items queued behind the held one were freed undecoded.
    EXPECT_EQ(Seen(), (std::vector<int>{1}));
}

// A snapshot copies the tile while no picture is written into it: neither the library's write nor a
// new stream's clear of the buffer is under way, so once a picture is in, every copy holds one.
TEST_F(ClientVideoThreadTest, ASnapshotNeverCopiesATileHalfWritten) {
    Start();
    // Ids run from 1 to 60, so each fits in one byte and none is 0, the value of a cleared buffer.
    constexpr int kStreams = 60;
    std::thread feeder([&] {
        // Each key frame starts a stream of its own, so each clears the tile first.
        for (int i = 1; i <= kStreams; ++i) thread->QueueFrame(CvtItem(i, 1, DWORD(i)));
    });
    int copies = 0, empty = 0;
    const bool ended = ztest::WaitUntil(
        [&] {
            // Copies back to back between the polls, as many as the decode thread gives room for.
            for (int k = 0; k < 200; ++k) {
                // Read before the copy. Read afterwards, it could count a picture that arrived
                // once the copy was done, and an honest zero would look like an error.
                const bool shown = thread->m_nPictures.load() > 0;
                BYTE first = 0;
                // The buffer is read inside the callback, the only time when no decode or clear is
                // under way.
                thread->WhileNotDecoding([&] { first = host.tiles.buffer[0]; });
                if (!shown) continue;
                ++copies;
                empty += first == 0;
            }
            return thread->m_nTaken.load() >= DWORD(kStreams);
        },
        20000);
    // Joined before the ASSERT, which would leave the test on failure and destroy a thread that is
    // still joinable, ending the whole program.
    feeder.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(thread->m_nPictures.load(), DWORD(kStreams));
    // Without a single copy taken after a picture, the check for empty ones would pass without
    // testing anything.
    EXPECT_GT(copies, 0);
    EXPECT_EQ(empty, 0) << "of " << copies << " copies";
}

// The item announces 704 pixels but the library reports 352. The frame is decoded once, and
// because the sizes differ nothing is drawn or stored.
TEST_F(ClientVideoThreadTest, ARefusedPictureSizeIsNotShown) {
    lib.lieAboutSize = true;
    Start();
    std::vector<FrameBlockPtr> items;
    items.push_back(CvtItem(1, 1, 1, 704, 480));
    Feed(std::move(items));
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(host.tiles.Get(host.tiles.draws), 0);
    EXPECT_EQ(host.tiles.Get(host.tiles.stores), 0);
}

// The caption shows 352, 704 and 176 as 360, 720 and 180, while other widths stay as they are.
TEST_F(ClientVideoThreadTest, CaptionsShowTheNominalWidths) {
    host.localName = "Cam";
    Start();
    const struct {
        int width;
        const char* name;
    } rows[] = {{352, "Cam 360x240"},
                {704, "Cam 720x240"},
                {176, "Cam 180x240"},
                {720, "Cam 720x240"},
                {640, "Cam 640x240"}};
    DWORD seq = 1;
    for (const auto& r : rows) {
        std::vector<FrameBlockPtr> items;
        // Each row gets its own stream number, so its key frame starts a new stream and does not
        // count as a size change within the old one.
        items.push_back(CvtItem(int(seq), 1, seq, r.width, 240));
        ++seq;
        Feed(std::move(items));
        std::lock_guard<std::mutex> l(host.tiles.m);
        EXPECT_EQ(host.tiles.name, r.name);
        EXPECT_EQ(host.tiles.rate, "Live  07");
        // 8 characters of 8 pixels (10 points x 0.85), then the speaker 40 pixels on.
        EXPECT_EQ(host.tiles.audioX, 8 * 8 + 40);
        EXPECT_EQ(host.tiles.audioKind, kTileIconHeard);
        // The play icon stands 5 pixels after the same 64 pixels of text, at 69, and the speaker
        // at 104.
        EXPECT_EQ(host.tiles.playX, 8 * 8 + 5);
    }
}

// Setting 0 deinterlaces and 1 does not, and of the heights tried only 480 and 576 are touched.
// The recorded flag is 0 for YUV and 1 for RGB, and only RGB pictures go through StoreRgbPicture.
TEST_F(ClientVideoThreadTest, DeinterlacesByPlanesInYuvAndByPixelsInRgb) {
    const struct {
        BYTE yuv;
        int height, setting;
        std::vector<int> calls;
        int stores;
    } rows[] = {
        {1, 480, 0, {0}, 0}, {1, 576, 0, {0}, 0}, {0, 480, 0, {1}, 1},
        {1, 480, 1, {}, 0},  {1, 240, 0, {}, 0},  {0, 240, 0, {}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << int(r.yuv) << " " << r.height << " " << r.setting);
        // The drawing mode and the setting are plain fields read by the decode thread, so each row
        // sets them before it starts a thread of its own.
        host.tiles.drawYuv = r.yuv;
        host.tiles.deinterlaced.clear();
        host.tiles.stores = 0;
        host.deinterlace = r.setting;
        Start();
        std::vector<FrameBlockPtr> items;
        items.push_back(CvtItem(1, 1, 1, 704, r.height));
        Feed(std::move(items));
        {
            std::lock_guard<std::mutex> l(host.tiles.m);
            EXPECT_EQ(host.tiles.deinterlaced, r.calls);
            EXPECT_EQ(host.tiles.stores, r.stores);
        }
        StopClientVideoThread(thread, false);
    }
}

// A missing library is not a failed Init: no error is posted and the key frame still clears and
// draws the tile once. The second item is of kind three and adds neither a clear nor a draw.
TEST_F(ClientVideoThreadTest, WithoutTheLibraryTheClearedTileIsStillCaptioned) {
    host.library = false;
    Start();
    std::vector<FrameBlockPtr> items;
    items.push_back(CvtItem(1, 1, 1));
    items.push_back(CvtItem(2, 3, 1));
    Feed(std::move(items));
    EXPECT_EQ(Calls(), 0);
    EXPECT_EQ(host.tiles.Get(host.tiles.draws), 1);
    EXPECT_EQ(host.tiles.Get(host.tiles.clears), 1);
    EXPECT_EQ(host.initErrors.load(), 0);
}

// ---- libH264_P6 against libavcodec ----

using CvtPicture = std::vector<BYTE>;

// libavcodec's own decode of each packet, as packed I420 and as top-down BGR24 from libswscale.
void CvtReference(const std::vector<std::vector<uint8_t>>& packets, std::vector<CvtPicture>* yuv,
                  std::vector<CvtPicture>* rgb) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // The loop below expects one frame back for each packet. Low delay and a single thread keep
    // the decoder from holding pictures back.
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    c->thread_count = 1;
    ASSERT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    for (const auto& packet : packets) {
        // Allocates the packet with the padding that libavcodec needs behind the data, which the
        // vector does not have.
        av_new_packet(p, int(packet.size()));
        std::memcpy(p->data, packet.data(), packet.size());
        ASSERT_EQ(avcodec_send_packet(c, p), 0);
        av_packet_unref(p);
        ASSERT_EQ(avcodec_receive_frame(c, f), 0);
        const int w = f->width, h = f->height;
        // A full plane and two of a quarter each: 352x240 gives 84480 + 2 * 21120 = 126720 bytes.
        CvtPicture y(std::size_t(w) * h * 3 / 2);
        BYTE* at = y.data();
        for (int plane = 0; plane < 3; ++plane) {
            const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
            // Copied row by row, because a decoded row may be longer in memory than the picture is
            // wide.
            for (int r = 0; r < ph; ++r, at += pw)
                std::memcpy(at, f->data[plane] + r * f->linesize[plane], pw);
        }
        yuv->push_back(std::move(y));
        CvtPicture b(std::size_t(w) * h * 3);
        // Source and target have the same size, so only the pixel format changes. The RGB test
        // compares byte by byte and so depends on this conversion giving the library's exact
        // values.
        SwsContext* s = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                       nullptr, nullptr);
        uint8_t* dst[4] = {b.data(), nullptr, nullptr, nullptr};
        int stride[4] = {w * 3, 0, 0, 0};
        sws_scale(s, f->data, f->linesize, 0, h, dst, stride);
        sws_freeContext(s);
        rgb->push_back(std::move(b));
        av_frame_unref(f);
    }
    av_frame_free(&f);
    av_packet_free(&p);
    avcodec_free_context(&c);
}

// Loads the decoder library and looks up its three functions. If it cannot be loaded the pointers
// stay null, so a test has to check them before the first call. The pointers are good only while
// this object lives, since its destructor unloads the library.
struct CvtP6 {
    HMODULE lib = LoadLibrary(kClientDecoderLibName);
    int (*init)(void*) = nullptr;
    int (*frame)(void*, const BYTE*, int, BYTE*) = nullptr;
    void (*uninit)(void*) = nullptr;
    CvtP6() {
        if (!lib) return;
        init = reinterpret_cast<int (*)(void*)>(GetProcAddress(lib, "PT_H264dec_Init"));
        frame = reinterpret_cast<int (*)(void*, const BYTE*, int, BYTE*)>(
            GetProcAddress(lib, "PT_H264dec_GetOneFrame"));
        uninit = reinterpret_cast<void (*)(void*)>(GetProcAddress(lib, "PT_H264dec_Uninit"));
    }
    ~CvtP6() {
        if (lib) FreeLibrary(lib);
    }
};

void CvtSetWord(BYTE* c, std::size_t at, DWORD v) {
    // Copied as bytes, because the context is a plain byte array and not an array of words.
    std::memcpy(c + at, &v, 4);
}
DWORD CvtWord(const BYTE* c, std::size_t at) {
    DWORD v;
    std::memcpy(&v, c + at, 4);
    return v;
}

// Encodes two sizes, decodes them once through libavcodec and once through the library, and
// compares each picture byte for byte in both output formats.
TEST(ClientH264P6, EveryPictureEqualsLibavcodecsInBothFormats) {
    CvtP6 p6;
    ASSERT_TRUE(p6.lib && p6.init && p6.frame && p6.uninit) << "libH264_P6.so beside the test";
    for (const auto& size : {std::pair{352, 240}, std::pair{704, 480}}) {
        ztest::X264Spec spec;
        spec.width = size.first;
        spec.height = size.second;
        spec.frames = 12;
        // Twelve frames with a key frame at least every 5 take the decoder through several key
        // frames and the predicted frames between them.
        spec.gop = 5;
        const auto packets = ztest::EncodeX264(spec);
        ASSERT_EQ(packets.size(), 12u);
        std::vector<CvtPicture> yuv, rgb;
        CvtReference(packets, &yuv, &rgb);
        // A failed ASSERT in CvtReference leaves only that function, so this count catches a
        // reference that stopped early.
        ASSERT_EQ(yuv.size(), packets.size());
        for (const DWORD format : {kP6FormatYuv, kP6FormatRgb24}) {
            SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second << " format " << format);
            alignas(8) BYTE ctx[kClientDecoderContextBytes] = {};
            // Both words have to be in the context before Init, which reads the output format from
            // it.
            CvtSetWord(ctx, kP6InitAt, 1);
            CvtSetWord(ctx, kP6FormatAt, format);
            p6.uninit(ctx);  // a zeroed context is accepted
            ASSERT_EQ(p6.init(ctx), 0);
            EXPECT_NE(CvtWord(ctx, kP6HoldsAt), 0u);
            // Has the size of a real tile buffer. The comparison covers the picture's own length,
            // so the bytes behind it are not looked at.
            std::vector<BYTE> out(kClientTileBufferSize);
            for (std::size_t i = 0; i < packets.size(); ++i) {
                ASSERT_EQ(p6.frame(ctx, packets[i].data(), int(packets[i].size()), out.data()), 0) << i;
                EXPECT_EQ(CvtWord(ctx, kP6WidthAt), DWORD(size.first));
                EXPECT_EQ(CvtWord(ctx, kP6HeightAt), DWORD(size.second));
                const CvtPicture& want = format == kP6FormatYuv ? yuv[i] : rgb[i];
                ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << "picture " << i;
            }
            p6.uninit(ctx);
            EXPECT_EQ(CvtWord(ctx, kP6HoldsAt), 0u);
            p6.uninit(ctx);  // twice is harmless
        }
    }
}

// Wrong arguments and broken contexts each have their own result: -5 asks for a new Init, -1 is a
// bad argument and 4 a picture too large for the tile.
TEST(ClientH264P6, RefusesWhatItCannotDecodeSafely) {
    CvtP6 p6;
    ASSERT_TRUE(p6.lib && p6.init && p6.frame && p6.uninit);
    ztest::X264Spec big;
    big.width = 1280;
    big.height = 720;
    big.frames = 1;
    const auto large = ztest::EncodeX264(big);
    ASSERT_EQ(large.size(), 1u);
    alignas(8) BYTE ctx[kClientDecoderContextBytes] = {};
    CvtSetWord(ctx, kP6InitAt, 1);
    // Large enough for the whole 1280x720 picture in RGB, so an unwanted write would show as a
    // nonzero byte and not run past the end.
    std::vector<BYTE> out(1280 * 720 * 3);
    const BYTE data[8] = {0, 0, 0, 1, 0x65, 0x88, 0x80, 0x40};
    // Not initialised, or a context whose handle was garbled: initialise again.
    EXPECT_EQ(p6.frame(ctx, data, 8, out.data()), -5);
    ASSERT_EQ(p6.init(ctx), 0);
    alignas(8) BYTE copy[kClientDecoderContextBytes];
    // The damage is done to a copy, so the real context can still be used and released further
    // down.
    std::memcpy(copy, ctx, sizeof copy);
    copy[0] ^= 0x5A;
    EXPECT_EQ(p6.frame(copy, data, 8, out.data()), -5);
    EXPECT_EQ(p6.frame(nullptr, data, 8, out.data()), -1);
    EXPECT_EQ(p6.frame(ctx, nullptr, 8, out.data()), -1);
    EXPECT_EQ(p6.frame(ctx, data, -1, out.data()), -1);
    EXPECT_EQ(p6.frame(ctx, data, 8, nullptr), -1);
    // A picture past the tile buffer is decoded but not written.
    EXPECT_EQ(p6.frame(ctx, large[0].data(), int(large[0].size()), out.data()), 4);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](BYTE b) { return b == 0; }));
    // Garbage is no picture, never a crash.
    std::vector<BYTE> noise(4000);
    // Computed and not random, so the decoder gets the same bytes on each run.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = BYTE(i * 131 + 7);
    const int r = p6.frame(ctx, noise.data(), int(noise.size()), out.data());
    EXPECT_TRUE(r == 2 || r == 3) << r;
    p6.uninit(ctx);
    // An unknown output format is refused at Init.
    CvtSetWord(ctx, kP6FormatAt, 7);
    EXPECT_NE(p6.init(ctx), 0);
    // A refused Init leaves nothing held, so the test can end without another Uninit.
    EXPECT_EQ(CvtWord(ctx, kP6HoldsAt), 0u);
}

// The real library under the decode object: the tile buffer holds libavcodec's picture.
TEST_F(ClientVideoThreadTest, WithLibH264P6TheTileHoldsLibavcodecsPicture) {
    // Static because the local class below uses it, and a local class cannot use an ordinary local
    // variable of its function.
    static CvtP6 p6;
    ASSERT_TRUE(p6.lib);
    class RealHost : public CvtHost {
    public:
        void* DecoderProc(const char* name) const override { return GetProcAddress(p6.lib, name); }
    };
    // Lives only as long as the test body, so the thread has to be stopped at the end of the body
    // and not left to TearDown.
    RealHost real;
    ztest::X264Spec spec;
    spec.width = 352;
    spec.height = 240;
    spec.frames = 6;
    spec.gop = 3;
    const auto packets = ztest::EncodeX264(spec);
    ASSERT_EQ(packets.size(), 6u);
    std::vector<CvtPicture> yuv, rgb;
    CvtReference(packets, &yuv, &rgb);
    // Created directly, since Start would connect it to the fake host.
    thread = new CClientVideoThread(&real, 0);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        FrameItemParts parts;
        // Marks packets 0 and 3 as key frames, in step with the gop of 3 set above.
        parts.info.frameKind = i % 3 == 0 ? 1 : 0;
        parts.info.width = 352;
        parts.info.height = 240;
        parts.info.liveSeq = 1;
        std::vector<BYTE> payload(kClientStreamHeaderSize, 0);
        payload.insert(payload.end(), packets[i].begin(), packets[i].end());
        parts.info.dataLength = DWORD(payload.size());
        ASSERT_EQ(
            thread->QueueFrame(MakeFrameItem(FrameItemLayout::kP6000, parts, payload.data(), payload.size())),
            QueueResult::kQueued);
        // Waits after each packet, because the next picture would overwrite the tile before it is
        // compared.
        ASSERT_TRUE(ztest::WaitUntil([&] { return thread->m_nTaken.load() == i + 1; }));
        EXPECT_EQ(thread->m_nPictures.load(), i + 1);
        // The tiles ask for YUV by default, so the buffer is compared with the I420 reference.
        EXPECT_TRUE(std::equal(yuv[i].begin(), yuv[i].end(), real.tiles.buffer.begin())) << "picture " << i;
    }
    StopClientVideoThread(thread, false);
}

}  // namespace
