/*
 * Plays a list of recorded entries on one screen, forward or backward, with sound. SetPlayMode and
 * OnSliderUp store the wanted mode, speed and seek; the reader thread polls them, walks the
 * entries and passes a frame through InnerLoop, Show and Queue to its channel's decode object,
 * then Pace holds it to the clock. Sound comes by model from a separate file with its own thread,
 * from audio records among the frames, or from inside the frames. m_csAudio guards making and
 * stopping the audio object, m_csQueue the decode objects. The reader thread must end before Stop
 * deletes the decode objects.
 */
#include "backup/FilePlayer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "media/AudioListenThread.h"
#include "media/DecodeQueue.h"
#include "media/VideoThread.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "records/FrameQueueItem.h"
#include "records/ProtocolHeader.h"

namespace {

constexpr int kFifthButton = 5;
// A wait longer than this counts as a gap in the times: Pace and the audio thread then take the
// current frame or block as their new zero point.
constexpr std::int64_t kLongestWaitMs = 3000;
constexpr DWORD kPauseSleepMs = 50;
// In fast play the reader waits while a channel has more than this many items queued, so key
// frames don't outrun the decoder.
constexpr int kFastQueueDepth = 10;

// What sets the model groups apart.
struct FilePlayerRow {
    // Unused places are 0 and RowOf skips them, so index 0 can't match a row by accident.
    int models[4];
    int limit;
    bool byte52Hidden;        // frames marked at byte 52 are never shown
    bool byte52BackwardOnly;  // ... shown only in backward play
    bool visibleOnly;         // queued only for visible channels (per model below)
    // Right shifts of the media time, picked by -speed - 2: at speed -4 the third value, 4, makes
    // play 16 times as fast.
    int backwardShift[5];     // speeds -2 .. -6
    // Taken off the base time at a re-anchor, so with 100 the first frame falls due 100 ms later
    // and the decoder gets a short lead.
    int resyncOffsetMs;
};
constexpr FilePlayerRow kRows[] = {
    {{MF_K7000, MF_M7000, MF_VX3020N, MF_TW7000}, 6, false, false, true, {0, 2, 4, 6, 8}, 100},
    {{MF_S7000, MF_N2150, MF_VX3020, 0}, 6, true, false, true, {1, 2, 4, 6, 8}, 100},
    {{MF_P7000, 0, 0, 0}, 4, false, true, false, {1, 2, 4, 6, 8}, 0},
    {{MF_P6000, MF_S5030, 0, 0}, 6, false, false, false, {1, 2, 4, 6, 8}, 100},
};
// Null for a model in no row. Start refuses such a model, which is why InnerLoop, Show and Pace
// use the result unchecked.
const FilePlayerRow* RowOf(int model) {
    for (const FilePlayerRow& r : kRows)
        for (int m : r.models)
            if (m && m == model) return &r;
    return nullptr;
}
// The highest forward speed. Backward speeds run from -2 to minus this number, and this number
// plus 1 is the resting speed after forward play.
int LimitOf(int model) {
    if (model == MF_K7000 || model == MF_P7000) return 4;
    if (model == MF_N2150) return 5;
    return 6;
}
// For these models Queue drops frames of channels that are not on screen before it copies
// anything.
bool VisibleOnly(int model) {
    return model == MF_VX3020N || model == MF_TW7000 || model == MF_N2150 || model == MF_VX3020;
}
bool IsP6000(int model) {
    return model == MF_P6000 || model == MF_S5030;
}
// Fast play shows one key frame in n+1 at these speeds (models 1 and 4 stop at 4).
int DecimationOf(int model, int speed) {
    // Speed -4 gives 2: InnerLoop passes over two key frames and shows the third. Speeds 1 and 2
    // give 0, so no key frame is dropped.
    const int s = speed < 0 ? -speed : speed;
    if (s < 3 || s > 6) return 0;
    if ((model == MF_K7000) && s > 4) return 0;
    return s - 2;
}
bool Backward(int mode) {
    return mode == kFileStepBackward || mode == kFilePlayBackward || mode == kFileSlowBackward;
}
// Models whose sound lies in a file of its own, started by Show and played by AudioFileThread.
bool HasAudFile(int model) {
    return model == MF_K7000 || model == MF_M7000 || model == MF_VX3020N || model == MF_TW7000;
}
// Audio records among the frames of .vid.
bool HasVidAudio(int model) {
    return model == MF_P7000 || model == MF_S7000 || model == MF_N2150 || model == MF_VX3020;
}

// Bytes of one channel's share of an audio block.
std::size_t AudioChunkOf(int model) {
    // The largest share sets kAudBlockLimit: a bigger one here needs a bigger limit there.
    if (model == MF_VX3020 || model == MF_VX3020N) return 80;
    if (model == MF_TW7000) return 168;
    return 48;
}
// 16 x 168 = 2688. It is also the size of the audio thread's stack buffer, so block lengths are
// checked against it before reading.
constexpr std::size_t kAudBlockLimit = 2688;  // 16 channels of the largest share
// Two thresholds keep the sound from stuttering: it is held once it leads by more than the first
// and let go when the lead falls below the second.
constexpr std::int64_t kAudioLeadMs = 1000, kAudioCatchUpMs = 100;
// The channel's place among a block's channels.
int IndexInMask(DWORD mask, int channel) {
    // Counts the set bits below the channel: mask 0x0B and channel 3 give 2, so with shares of 48
    // bytes its share starts at byte 96. The channel's own bit is not tested here; callers do that
    // first.
    int n = 0;
    for (int c = 0; c < channel; ++c)
        if (mask >> c & 1) ++n;
    return n;
}
// -1 for an empty mask.
int LowestChannel(DWORD mask) {
    for (int c = 0; c < 16; ++c)
        if (mask >> c & 1) return c;
    return -1;
}
// Models 3 and 9 play part of a segment by the entry's kind: the whole of it, from the range's start
// on, or up to its end; the others the whole segment from where the entry starts.
PlayListEntry RangedEntry(const PlayListEntry& e, int model) {
    // Works on a copy, so the list keeps the full bounds. With dataStart 64, dataOffset 5000 and
    // dataEnd 9000, kind 2 plays 5000 to 9000 and kind 3 plays 64 to 5000.
    PlayListEntry r = e;
    if (!IsP6000(model)) return r;
    if (e.kind == 2) {
        r.dataStart = e.dataOffset;
    } else if (e.kind >= 3) {
        // The end has to take dataOffset before the next line overwrites it.
        r.dataEnd = e.dataOffset;
        r.dataOffset = e.dataStart;
    }
    return r;
}
// An empty mask gives 0, the same as channel 0 alone.
int HighestChannel(DWORD mask) {
    int h = 0;
    for (int c = 0; c < 16; ++c)
        if (mask >> c & 1) h = c;
    return h;
}

}  // namespace

CFilePlayer::CFilePlayer(IFilePlayerHost& host, int localModelIndex, PlayList list)
    : m_host(host),
      m_nModel(localModelIndex),
      m_nLimit(LimitOf(localModelIndex)),
      m_list(std::move(list)),
      m_reader(localModelIndex) {}

// The reader thread works on this object's members, so it has to be gone before they are
// destroyed.
CFilePlayer::~CFilePlayer() {
    DestroyWindow();
    Stop();
}

// Prepares the screen and starts the reader, which idles in pause until SetPlayMode is called. If
// the thread can't begin, m_bStarted stays set: a further Start is refused until Stop has released
// the decode objects and the clock.
bool CFilePlayer::Start(int screen) {
    if (screen < 1 || screen > 16 || m_bStarted.load() || m_list.Empty() || !RowOf(m_nModel)) return false;
    // Allocated before the host is touched, so a failure here leaves nothing to undo.
    m_frameBuffer.reset(new (std::nothrow) BYTE[fileset::kFrameBufferSize]);
    if (!m_frameBuffer) return false;
    m_nScreen = screen;
    m_nCurrent = m_list.head;
    m_host.SetScreenSource(screen, 3);
    // Held until the first play mode comes: a reader that ran before it would pour out unpaced frames.
    m_nPlayMode = kFilePause;
    // Stands for "at rest after forward play": the next forward command starts at speed 1, and a
    // slider move steps forward.
    m_nSpeed = m_nLimit + 1;
    // Decoding can't begin in the middle of a picture group, so a channel takes nothing until its
    // first key frame.
    m_bSkipToKey.fill(1);
    for (int c = 0; c < 16; ++c)
        if (!m_pVideo[static_cast<std::size_t>(c)])
            m_pVideo[static_cast<std::size_t>(c)] = m_host.MakeVideoThread(screen, c);
    m_host.EnablePlayButton(screen, kFifthButton, false);
    m_host.CreateClock(screen);
    // Cleared before the thread begins, as its loop ends at once on a stop flag left from an
    // earlier run.
    m_bStop = 0;
    m_bStarted = true;
    if (!BeginThread([this] { ReaderThread(); }, &m_nThreadId)) {
        m_host.SetScreenSource(screen, 0);
        return false;
    }
    m_host.RepaintPlayStrip();
    m_host.ShowSlider(screen, m_nModel != MF_P7000);
    return true;
}

// Called for commands and also by the reader thread itself, at the end of the list, after a step
// or on a watermark verdict. Repeating a play command raises the speed and then wraps: with a
// limit of 4, forward goes 1, 2, 3, 4, 1 and backward -2, -3, -4, -2.
void CFilePlayer::SetPlayMode(int mode) {
    const int L = m_nLimit, was = m_nPlayMode.load(), speed = m_nSpeed.load();
    const int s = m_nScreen;
    auto buttons = [&](int play2, int play3, int play4, int sub1, int sub2) {
        // Before Start there is no screen and so no buttons to set.
        if (!s) return;
        m_host.SetPlayButtonState(s, 2, play2);
        m_host.SetPlayButtonState(s, 3, play3);
        m_host.SetPlayButtonState(s, 4, play4);
        m_host.SetSubButtonState(s, 1, sub1);
        m_host.SetSubButtonState(s, 2, sub2);
    };
    // The sound stops once the new mode is in place: a reader that takes the audio lock after the stop
    // then sees that mode and makes no new audio object.
    const bool stopAudio = mode == kFileStepBackward || mode == kFilePlayBackward || mode == kFilePause ||
                           mode == kFileStepForward || mode == kFileSlowBackward ||
                           mode == kFileSlowForward ||
                           (mode == kFilePlayForward && speed >= 1 && speed <= L - 1);
    switch (mode) {
        case kFileStepBackward:
        case kFileStepForward:
            m_nPlayMode = mode;
            break;
        case kFilePlayBackward: {
            const bool restart = !(speed > -L && speed < 0);
            m_nSpeed = restart ? -2 : speed - 1;
            // m_bResyncNew starts a new sequence number as well as a new time base. Going faster
            // in the same direction needs just the new base, which m_bResync asks for.
            if (restart) m_bResyncNew = 1;
            m_bResync = 1;
            m_nPlayMode = kFilePlayBackward;
            buttons(1, 0, 0, 0, 0);
            break;
        }
        case kFilePlayForward:
            m_nSpeed = speed >= 1 && speed <= L - 1 ? speed + 1 : 1;
            m_bResyncNew = 1;
            m_nPlayMode = kFilePlayForward;
            buttons(0, 1, 0, 0, 0);
            break;
        case kFilePause:
            m_bResync = 1;
            // The speed left behind keeps the direction through a pause: 0 after backward play,
            // the limit plus 1 after forward play. A pause after a step leaves it alone, so the
            // direction survives steps too.
            if (was == kFilePlayBackward || was == kFileSlowBackward) {
                m_nSpeed = 0;
                m_bResyncNew = 1;
            } else if (was == kFilePlayForward || was == kFileSlowForward) {
                if (speed >= 2 && speed <= L) m_bResyncNew = 1;
                m_nSpeed = L + 1;
            }
            m_nPlayMode = kFilePause;
            buttons(0, 0, 1, 0, 0);
            break;
        case kFileSlowBackward:
        case kFileSlowForward:
            // In slow play the speed member holds the mode number, so code that reads the speed
            // has to test for the slow modes first.
            m_nSpeed = mode;
            m_bResyncNew = 1;
            m_nPlayMode = mode;
            buttons(0, 0, 0, mode == kFileSlowBackward ? 1 : 0, mode == kFileSlowForward ? 1 : 0);
            break;
        default:
            return;
    }
    if (stopAudio) StopAudio();
    // The step and pause pictures come from the reader; nothing waits for them here.
    if (mode != kFilePlayBackward && mode != kFilePlayForward && s) m_host.RepaintScreen(s);
}

int CFilePlayer::GetPlayState() const {
    const int mode = m_nPlayMode.load(), speed = m_nSpeed.load();
    // Tested before the speed, which holds the mode number here and might look like a fast speed.
    if (mode == kFileSlowBackward || mode == kFileSlowForward) return mode;
    if (speed >= 1 && speed <= m_nLimit) return speed;
    // Backward speeds start at -2 but are reported from -1 on.
    if (speed < 0) return speed + 1;
    return 0;
}

// The slider counts seconds from the start of the chain: with a chain starting at 1000, x = 90
// seeks 1090. The target is stored before the seek state, so the reader can't see the request with
// an old target.
void CFilePlayer::OnSliderUp(int x) {
    m_tSeekTarget = m_tChainStart.load() + std::max(x, 0);
    // The seek is asked for before a paused player steps: a step that began without it would show
    // the frames after the paused one and pause again with the seek still pending.
    m_nSeekState = 3;
    // A paused reader doesn't look at seeks, so a step is started to bring up a picture at the new
    // place, in the direction that the resting speed remembers.
    if (m_nPlayMode.load() == kFilePause)
        m_nPlayMode = m_nSpeed.load() == m_nLimit + 1 ? kFileStepForward : kFileStepBackward;
}

FilePlayerState CFilePlayer::State() const {
    FilePlayerState st;
    st.playMode = m_nPlayMode.load();
    st.speed = m_nSpeed.load();
    return st;
}

// The reader thread ends first because it uses m_reader and can make audio objects; after that the
// file and the sound can go. A repeated call with no thread running does no harm.
BOOL CFilePlayer::DestroyWindow() {
    if (m_nThreadId.load()) StopThreadAndWait(m_bStop, m_nThreadId, 10);
    m_reader.Close();
    StopAudio();
    return TRUE;
}

// Ends the sound and arms it again. It waits for the audio file thread while holding m_csAudio, so
// that thread must never take this lock.
void CFilePlayer::StopAudio() {
    CCsGuard g(m_csAudio);
    // The .aud reader pushes to the audio object without this lock: it ends before the object goes.
    if (m_nAudioThreadId.load()) StopThreadAndWait(m_bAudioStop, m_nAudioThreadId, 10);
    // Lets Show start the sound file again at the next frame of normal play, and tells the new
    // audio thread to reset its clock.
    m_bAudioArmed = 1;
    // Taken out in one exchange, so no one can load the pointer after this and the object is
    // stopped once.
    CAudioListenThread* a = m_pAudio.exchange(nullptr);
    if (a) StopAudioListenThread(a, 10);
}

// Copies the chunk, because the caller reuses its buffer for the next block or frame. Without
// memory the chunk is dropped and the sound goes on with the next.
void CFilePlayer::PushChunk(CAudioListenThread* a, const BYTE* chunk, std::size_t n) {
    FrameBlockPtr item = CFrameBlock::Make(n);
    if (!item) return;
    std::memcpy(item->Data(), chunk, n);
    a->Push(std::move(item));
}

// Finds where in the sound file to begin for a shown frame, through the index file next to the
// recording. The result goes to m_nAudioStartOffset; false when the index can't be read or has no
// fitting entry.
bool CFilePlayer::FindAudioStart(const PlayListEntry& e, DWORD frameTime, DWORD headerAt) {
    // A shorter path would make size() - 3 wrap and replace() throw.
    if (e.dataPath.size() < 3) return false;
    std::string path = e.dataPath;
    path.replace(path.size() - 3, 3, "idx");
    const FileHandle idx = FileOpen(path, FileMode::Read);
    if (idx == kNoFile) return false;
    const bool be = LocalModel(m_nModel).bigEndian;
    auto word = [be](const BYTE* p) { return be ? bo::ReadBE32(p) : bo::ReadLE32(p); };
    std::uint64_t size = 0;
    BYTE seg[256];
    const std::uint64_t segAt =
        fileset::kSegmentsAt + 256ull * static_cast<std::uint32_t>(std::max(e.segmentIndex, 0));
    bool found = false;
    // The size is checked against 64 first, as the loop below subtracts 64 from it.
    if (FileSize(idx, size) && size >= 64 && segAt + 256 <= size && FileReadAt(idx, seg, sizeof seg, segAt)) {
        const std::int64_t start = word(seg + 24), first = word(seg + 32);
        // The index has one 8-byte entry per second: with a segment start of 1000, a first entry
        // at 20000 and a frame at 1005, the search begins at 20040. A frame earlier than the
        // segment begins at the first entry.
        std::uint64_t at =
            static_cast<std::uint64_t>(first + std::max<std::int64_t>(0, frameTime - start) * 8);
        // Up to the index's end: a frame in the segment's last second may have no entry after it.
        for (BYTE ie[8]; first >= 64 && at + 8 <= size - 64 && m_bStop.load() != 1; at += 8) {
            if (!FileReadAt(idx, ie, sizeof ie, at)) break;
            // An entry holds a video position and then an audio position; the first one not before
            // the shown frame gives the start of the sound.
            if (word(ie) >= headerAt) {
                // 0 before the set's first audio block: the sound starts at that block.
                m_nAudioStartOffset = std::max<DWORD>(word(ie + 4), static_cast<DWORD>(fileset::kFileHeaderSize));
                found = true;
                break;
            }
        }
    }
    FileClose(idx);
    return found;
}

// Called by Show while no audio thread runs. The start offset, audio object, entry and stop flag
// must be in place before the thread begins, since it reads them at once. After a failure the
// sound stays armed, so the next frame tries again.
bool CFilePlayer::StartAudioFile(const PlayListEntry& e, DWORD frameTime, DWORD headerAt) {
    if (!m_host.HasAudioOut()) return false;
    CCsGuard g(m_csAudio);
    if (!FindAudioStart(e, frameTime, headerAt)) return false;
    CAudioListenThread* a = m_host.MakeAudioThread(m_nScreen);
    if (!a) return false;
    m_pAudio = a;
    // A copy, as the reader moves on to other entries while the thread still uses this one.
    m_audioEntry = e;
    m_bAudioStop = 0;
    if (!BeginThread([this] { AudioFileThread(); }, &m_nAudioThreadId)) {
        // No thread will use the object, so it is taken back out of m_pAudio and stopped here.
        CAudioListenThread* gone = m_pAudio.exchange(nullptr);
        StopAudioListenThread(gone, 10);
        return false;
    }
    if (e.audioMask) {
        m_dwAudioMask = e.audioMask;
        m_host.SetFocusChannel(m_nScreen, LowestChannel(e.audioMask));
    }
    return true;
}

// Reads blocks of a 64-byte header and one share per recorded channel, pushes the focus channel's
// share and waits until the block's time. It keeps its own clock and uses the reader's picture
// time only to correct drift. At the segment's end it leaves; the sound then stays off until
// StopAudio arms it again.
void CFilePlayer::AudioFileThread() {
    const PlayListEntry& e = m_audioEntry;
    const FileHandle f = FileOpen(e.audioPath, FileMode::Read);
    std::uint64_t size = 0;
    if (f == kNoFile || !FileSize(f, size)) {
        if (f != kNoFile) FileClose(f);
        m_nAudioThreadId = 0;
        return;
    }
    const bool be = LocalModel(m_nModel).bigEndian;
    auto word = [be](const BYTE* p) { return be ? bo::ReadBE32(p) : bo::ReadLE32(p); };
    const std::size_t chunk = AudioChunkOf(m_nModel);
    BYTE head[64], block[kAudBlockLimit];
    std::uint64_t pos = m_nAudioStartOffset;
    bool first = true;
    std::int64_t base = 0, baseTick = 0, offset = 0;
    bool offsetSet = false;
    // True once normal forward play is over; both waits below then end early, so StopAudio isn't
    // kept waiting by them.
    auto held = [this] {
        const int mode = m_nPlayMode.load();
        return m_nSpeed.load() != 1 || mode == kFilePause || mode == kFileSlowBackward ||
               mode == kFileSlowForward;
    };
    while (m_bAudioStop.load() != 1) {
        if (m_bAudioArmed.exchange(0)) {
            first = true;
            m_llAudioMs = 0;
            m_llVideoMs = 0;
            offset = 0;
            offsetSet = false;
        }
        // A block must lie whole within its segment's audio, the buffer and the file.
        if (pos >= e.audioEnd || pos + 64 > size || !FileReadAt(f, head, sizeof head, pos)) break;
        const DWORD len = word(head + 28);
        // The length comes from the file and the buffer is fixed, so it is tested before the read.
        if (len > kAudBlockLimit || pos + 64 + len > size || !FileReadAt(f, block, len, pos + 64)) break;
        // Moved on before the skips below, so that a skipped block is not read again.
        pos += 64 + len;
        const DWORD mask = word(head + 48) & 0xFFFF;
        const int focus = m_host.FocusChannel(m_nScreen);
        if (m_host.IsHeardScreen(m_nScreen) && focus >= 0 && focus < 16 && (mask >> focus & 1)) {
            // With mask 0x05 and focus channel 2, one channel lies before it, so a share of 48
            // bytes starts at byte 48.
            const std::size_t at = static_cast<std::size_t>(IndexInMask(mask, focus)) * chunk;
            if (at + chunk <= len)
                if (CAudioListenThread* a = m_pAudio.load()) PushChunk(a, block + at, chunk);
        }
        // Milliseconds from the segment's start: whole seconds times 1000, plus the second word
        // divided by 1024.
        const std::int64_t r = static_cast<std::int64_t>(word(head + 40)) - e.start;
        const std::int64_t a = r * 1000 + (word(head + 44) >> 10);
        if (first) {
            // Blocks stamped before the segment's start are not paced and don't set the clock.
            if (word(head + 24) < e.start) continue;
            // Makes the first block due 100 ms from now, the same delay that resyncOffsetMs gives
            // the pictures of these models.
            base = a - 100;
            baseTick = CClock::NowMs();
            first = false;
        }
        const std::int64_t d = a - base;
        m_llAudioMs = a;
        const std::int64_t v = m_llVideoMs.load();
        // Pace sets the picture time; while it is still 0 there is nothing to compare with.
        if (v > 0 && a > 0) {
            if (!offsetSet) {
                // The first difference counts as being in step, and later drift is measured from
                // it. Pictures at 5000 and sound at 4200 give 800; sound at 7300 against pictures
                // at 7000 then leads by 1100 and is held.
                offset = v - a;
                offsetSet = true;
            }
            if (a - v + offset > kAudioLeadMs) {
                // Ahead of the pictures: held until they catch up.
                while (m_bAudioStop.load() != 1 && !held() &&
                       m_llAudioMs.load() - m_llVideoMs.load() + offset >= kAudioCatchUpMs)
                    Sleep(2);
                continue;
            }
        }
        const std::int64_t began = CClock::NowMs();
        // Waits until the block is as far from baseTick as its time is from base.
        while (m_bAudioStop.load() != 1 && !held()) {
            const std::int64_t now = CClock::NowMs();
            if (now - baseTick >= d) break;
            if (now - began > kLongestWaitMs) {
                base = a;
                baseTick = now;
                break;
            }
            Sleep(2);
        }
    }
    FileClose(f);
    // Cleared last, since 0 tells StopAudio and Show that the thread is done with the file and the
    // audio object.
    m_nAudioThreadId = 0;
}

// Returns the present audio object or makes one. The caller holds m_csAudio, so StopAudio can't
// remove it in between. The result may be null, and the next call then tries again.
CAudioListenThread* CFilePlayer::CreateAudioOutput() {
    CAudioListenThread* a = m_pAudio.load();
    if (a) return a;
    // S7000, VX3020 and P7000 learn their channels anew; N2150 and P6000 keep what they had.
    if (m_nModel != MF_N2150 && !IsP6000(m_nModel)) {
        m_host.SetFocusChannel(m_nScreen, -1);
        m_dwAudioMask = 0;
    }
    m_dwFocusMask = 0;
    a = m_host.MakeAudioThread(m_nScreen);
    m_pAudio = a;
    return a;
}

// Plays an audio record that the reader met among the frames. It runs on the reader thread and so
// may use the frame buffer, which Show fills again for the next picture. The first line is a quick
// test without the lock.
void CFilePlayer::QueueVidAudio(const PlayListEntry& e, const FileFrame& f) {
    if (!m_host.HasAudioOut() || !m_host.IsHeardScreen(m_nScreen)) return;
    CCsGuard g(m_csAudio);
    // Checked again under the lock: a mode change since the frame was read has stopped the sound.
    if (m_nPlayMode.load() != kFilePlayForward || m_nSpeed.load() != 1) return;
    CAudioListenThread* a = CreateAudioOutput();
    if (!a) return;
    BYTE* block = m_frameBuffer.get();
    const std::size_t room = m_nModel == MF_P7000 ? fileset::kFrameBufferSize : kAudBlockLimit;
    // An empty or oversized record is dropped and play goes on.
    if (f.length == 0 || f.length > room || !m_reader.ReadData(f, block, room)) return;
    if (m_nModel == MF_P7000) {
        // One channel's unit behind its 20-byte header; heard only with that channel alone on screen.
        P7000FrameInfo u;
        if (f.length < static_cast<DWORD>(kP7000FrameHeaderSize) || ParseFrameHeader_P7000(block, &u) != 2 ||
            u.channel > 15)
            return;
        // Channels with sound are gathered as their records come by, and the host chooses the
        // focus from this growing mask.
        m_dwAudioMask |= 1u << u.channel;
        // A plain copy is needed because MoveAudioFocus updates the value through a pointer.
        DWORD last = m_dwFocusMask;
        m_host.MoveAudioFocus(m_nScreen, m_dwAudioMask.load(), &last);
        m_dwFocusMask = last;
        const WORD shown = m_host.VisibleMask(m_nScreen);
        if (std::popcount(shown) == 1 && (shown >> u.channel & 1)) PushChunk(a, block, f.length);
        return;
    }
    const bool be = LocalModel(m_nModel).bigEndian;
    const DWORD recordMask = (be ? bo::ReadBE32(f.header + 52) : bo::ReadLE32(f.header + 52)) & 0xFFFF;
    m_dwAudioMask |= recordMask;
    DWORD last = m_dwFocusMask;
    m_host.MoveAudioFocus(m_nScreen, m_dwAudioMask.load(), &last);
    m_dwFocusMask = last;
    const int focus = m_host.FocusChannel(m_nScreen);
    // N2150 finds a channel's share by the entry's mask, the other models here by the mask in the
    // record.
    const DWORD mask = m_nModel == MF_N2150 ? e.audioMask : recordMask;
    if (focus < 0 || focus > 15 || !(mask >> focus & 1)) return;
    const std::size_t chunk = AudioChunkOf(m_nModel),
                      at = static_cast<std::size_t>(IndexInMask(mask, focus)) * chunk;
    // A record too short for the channel's share is passed over instead of read beyond its data.
    if (at + chunk <= f.length) PushChunk(a, block + at, chunk);
}

// Plays the sound carried inside a frame. Show has just read that frame into m_frameBuffer, so
// nothing is read here, and the call must come before the next frame is loaded.
void CFilePlayer::QueueFrameAudio(const FileFrame& f) {
    if (!m_host.HasAudioOut()) return;
    CCsGuard g(m_csAudio);
    if (m_nPlayMode.load() != kFilePlayForward || m_nSpeed.load() != 1) return;
    CAudioListenThread* a = CreateAudioOutput();
    if (!a || !m_host.IsHeardScreen(m_nScreen)) return;
    const DWORD selector = f.info.audioSelector;
    int place = -1;
    if (f.info.severalChannelAudio == 1) {
        // Several channels: the one shown first, by its place among them.
        m_dwAudioMask = selector;
        const int c = m_host.SingleTileChannel(m_nScreen, selector, &place);
        if (c < 0 || place < 0) return;
        m_host.SetFocusChannel(m_nScreen, c);
    } else {
        m_dwAudioMask = 0xFFFF;
        // A selector above 15 names no channel, so the frame stays silent.
        if (selector > 15) return;
        m_host.SetFocusChannel(m_nScreen, static_cast<int>(selector));
        if (!m_host.FocusShown(m_nScreen, 0xFFFF)) return;
    }
    FrameAudioShare share;
    if (P6000AudioShare(f.info, f.length, place, &share))
        PushChunk(a, m_frameBuffer.get() + share.at, share.size);
}

// Ends play and gives the screen back. A second call finds neither the started flag nor any decode
// object and returns early, so the destructor may follow an explicit Stop.
void CFilePlayer::Stop() {
    // The thread hands frames to the objects deleted below: it ends first.
    DestroyWindow();
    m_nSequence = 0;
    m_nSpeed = 0;
    bool had = false;
    {
        CCsGuard g(m_csQueue);
        for (CDecodeQueue*& v : m_pVideo) {
            if (!v) continue;
            had = true;
            StopDecodeObject(v, StopDrain::kNone, 10);
        }
    }
    // The exchange comes first in the condition, so the started flag is cleared on either path.
    if (!m_bStarted.exchange(false) && !had) return;
    if (m_nScreen) {
        m_host.SetChannelMask(m_nScreen, 0);
        m_host.RepaintScreen(m_nScreen);
        m_host.SetScreenSource(m_nScreen, 0);
        m_host.DestroyClock(m_nScreen);
        for (int b = 2; b <= 4; ++b) m_host.SetPlayButtonState(m_nScreen, b, 0);
        m_host.EnablePlayButton(m_nScreen, kFifthButton, true);
        m_host.ResetScreen(m_nScreen);
        m_host.ShowSlider(m_nScreen, false);
    }
    m_host.RepaintPlayStrip();
}

CVideoThread* CFilePlayer::VideoThread(int channel) const {
    return dynamic_cast<CVideoThread*>(DecodeObject(channel));
}

// Replaces a channel's decode object during play, holding m_csQueue so that Queue can't push to
// the old one meanwhile. A channel without an object stays without.
void CFilePlayer::RestartVideoThread(int channel, IVideoThreadHost* host) {
    if (channel < 0 || channel >= 16) return;
    CCsGuard g(m_csQueue);
    CDecodeQueue*& v = m_pVideo[static_cast<std::size_t>(channel)];
    if (!v) return;
    StopDecodeObject(v, StopDrain::kDiscardAndWait, 1);
    v = new CVideoThread(host, 0, m_nScreen, channel);
    // The new decoder knows no earlier picture and must begin at a key frame.
    m_bSkipToKey[static_cast<std::size_t>(channel)] = 1;
}

// ---- the reader thread ------------------------------------------------------------------------------

void CFilePlayer::ReaderThread() {
    // One round of the loop below plays one entry: set up its chain if it is new, open it,
    // position the reader, then run InnerLoop. The next round takes whatever entry m_nCurrent
    // names by then.
    m_host.WriteLocalPlayLog(1);
    m_nSequence = 0;
    m_nSeekState = 0;
    bool first = true;
    while (m_bStop.load() != 1) {
        const std::size_t cur = m_nCurrent.load();
        if (cur >= m_list.entries.size()) break;
        const PlayListEntry e = RangedEntry(m_list.entries[cur], m_nModel);
        const int mode = m_nPlayMode.load();
        const bool back = Backward(mode);
        // A chain is set up on the first round and when the entry isn't joined to the one play
        // came from. While a seek is pending the entries are just passed through, so it is left
        // out.
        if (m_nSeekState.load() == 0 && (first || (back ? !e.continuesNext : !e.continuesPrevious)))
            ChainSetup(e);
        if (!m_reader.Open(e)) break;
        PositionEntry(e, first);
        first = false;
        const Pass p = InnerLoop(e);
        m_reader.Close();
        if (p == Pass::kEnd) break;
    }
    m_reader.Close();
    StopAudio();
    m_host.SetScreenSource(m_nScreen, 0);
    m_host.ResetScreen(m_nScreen);
    m_host.WriteLocalPlayLog(2);
    // Cleared last, because DestroyWindow takes 0 to mean that the thread no longer uses the
    // reader or the host.
    m_nThreadId = 0;
}

// Prepares screen, sound and slider for a run of entries that follow on from each other. Two
// joined entries of 1000 to 1600 and 1600 to 2200 give one slider of 0 to 1200 seconds.
void CFilePlayer::ChainSetup(const PlayListEntry& e) {
    for (int c = 0; c < 16; ++c) m_host.SetWatermarkState(m_nScreen, c, -1);
    StopAudio();
    if (m_nModel == MF_N2150) m_host.SetFocusChannel(m_nScreen, -1);
    m_nDecimate.fill(0);
    m_bStepAfterSeek = false;
    m_bResyncNew = 1;
    m_bResync = 1;
    // The chain: back while entries continue earlier ones, forward while they are continued.
    std::size_t a = m_nCurrent.load(), b = a;
    const auto& v = m_list.entries;
    while (a > 0 && v[a].continuesPrevious) --a;
    while (b + 1 < v.size() && v[b].continuesNext) ++b;
    m_tChainStart = static_cast<std::int32_t>(v[a].start);
    m_tChainEnd = static_cast<std::int32_t>(v[b].end);
    const int h = HighestChannel(e.videoMask);
    // The split depends only on the highest channel, so while that stays the same the view is kept
    // and just the mask is updated. Mask 0x0025 has highest channel 5 and takes the middle split.
    if (h == m_nLastHigh) {
        if (m_host.SetChannelMask(m_nScreen, e.videoMask)) m_host.RepaintScreen(m_nScreen);
    } else {
        m_nLastHigh = h;
        m_host.SetChannelMask(m_nScreen, 0xFFFF);
        if (h < 4)
            m_host.ShowChainSplit(m_nScreen, 1, 1);
        else if (h < 8)
            m_host.ShowChainSplit(m_nScreen, 6, 5);
        else
            m_host.ShowChainSplit(m_nScreen, 14, 8);
    }
    m_host.SetSliderRange(m_nScreen, std::max(0, m_tChainEnd.load() - m_tChainStart.load()));
}

// Puts the reader where the entry begins for the present direction: at its data offset going
// forward, at the last record's back link going backward. A back link of 0 means there is nothing
// to read, and InnerLoop then leaves the entry.
void CFilePlayer::PositionEntry(const PlayListEntry& e, bool firstPass) {
    const int mode = m_nPlayMode.load();
    const std::int32_t chain = m_tChainStart.load();
    if (Backward(mode)) {
        if (m_nSeekState.load() != 0) {
            // SeekStep will find the place by the index, so no last record is looked up.
            m_reader.MoveTo(e.dataStart);
            m_reader.SetBackLink(0);
            return;
        }
        m_host.SetSliderPos(m_nScreen, static_cast<std::int32_t>(e.end) - chain);
        DWORD last = 0;
        if (IsP6000(m_nModel)) {
            // These models' last record lies 192 bytes before the entry's end, so 10000 gives
            // 9808. The test keeps the link from falling inside the 64-byte file header or
            // wrapping below 0.
            m_reader.SetBackLink(e.dataEnd >= 64 + 192 ? e.dataEnd - 192 : 0);
        } else if (m_reader.HeaderFileSize() >= 64 && m_reader.HeaderFileSize() - 64 == e.dataEnd &&
                   m_reader.TrailerLastFrame(&last)) {
            // The entry reaches the end of the file's records, so no record follows it that could
            // name the last frame; the trailer does.
            m_reader.SetBackLink(last);
        } else {
            // The record at the entry's end names the entry's last one.
            FileFrame f;
            // A link that doesn't point below the entry's end is refused, as the walk has to go
            // downward.
            m_reader.SetBackLink(
                m_reader.ReadAt(e.dataEnd, &f) != FileReadResult::kEnd && f.backLink < e.dataEnd ? f.backLink
                                                                                                 : 0);
        }
        m_reader.MoveTo(e.dataEnd);
        return;
    }
    if (m_nSeekState.load() == 0)
        m_host.SetSliderPos(m_nScreen, static_cast<std::int32_t>(firstPass ? e.position : e.start) - chain);
    m_reader.MoveTo(e.dataOffset);
}

// True when m_nCurrent has moved to a neighbour and the caller must leave the entry. False keeps
// the entry, with play paused unless a seek at the list's end was merely cleared.
bool CFilePlayer::AtEntryEnd(const PlayListEntry& e, int mode, bool forward) {
    const std::size_t cur = m_nCurrent.load();
    const bool seeking = m_nSeekState.load() != 0;
    const bool has = forward ? cur + 1 < m_list.entries.size() : cur > 0;
    const bool joined = forward ? e.continuesNext : e.continuesPrevious;
    // Plain play runs on into any neighbour, but a step doesn't cross a gap between chains.
    if (has && !((mode == kFileStepForward || mode == kFileStepBackward) && !joined)) {
        m_nCurrent = forward ? cur + 1 : cur - 1;
        m_nSeekState = 0;
        return true;
    }
    if (has || !seeking) {
        if (mode == kFileStepForward || mode == kFileStepBackward)
            m_nPlayMode = kFilePause;
        else
            SetPlayMode(kFilePause);
    }
    if (seeking) m_nSeekState = 0;
    return false;
}

// Tells the user once for a file, not for each damaged record met in it.
void CFilePlayer::Damaged(const PlayListEntry& e) {
    if (m_lastDamaged != e.dataPath) {
        m_lastDamaged = e.dataPath;
        m_host.NoticeDamagedInPlay(e.dataPath);
    }
}

// Reads one entry frame by frame until it ends, a seek moves elsewhere or the player stops. A
// frame passes the tests for marks, speed and steps before Show gets it. Mode and speed are read
// anew in each round, so a command takes effect at the next frame.
CFilePlayer::Pass CFilePlayer::InnerLoop(const PlayListEntry& e) {
    const FilePlayerRow& row = *RowOf(m_nModel);
    const std::size_t entry = m_nCurrent.load();
    for (;;) {
        if (m_bStop.load() == 1) return Pass::kEnd;
        if (m_nCurrent.load() != entry) return Pass::kNext;
        const int mode = m_nPlayMode.load();
        if (mode == kFilePause) {
            // The next step starts with no channel counted as shown.
            m_wStepMask = 0;
            Sleep(kPauseSleepMs);
            continue;
        }
        const bool back = Backward(mode);
        FileFrame f;
        if (m_nSeekState.load() >= 3) {
            const int r = SeekStep(e, &f);
            // SeekStep has chosen another entry; the seek state stays set and the search goes on
            // there.
            if (r < 0) return Pass::kNext;
            if (r > 0) continue;
            m_nSeekState = 0;
            // The next frames don't follow the ones already queued, so decoding must start again
            // at key frames.
            m_bSkipToKey.fill(1);
            if (mode == kFileStepForward) m_bStepAfterSeek = true;
        } else if (!back) {
            if (m_reader.Position() >= e.dataEnd) {
                if (AtEntryEnd(e, mode, true)) return Pass::kNext;
                continue;
            }
            const FileReadResult r = m_reader.ReadNext(&f);
            if (r == FileReadResult::kEnd) {
                // A record cut or damaged short of the entry's end: the entry ends here.
                Damaged(e);
                // Puts the reader at the end, so that the next round goes through AtEntryEnd as
                // for a whole entry.
                m_reader.MoveTo(e.dataEnd);
                continue;
            }
            if (r == FileReadResult::kPassed) continue;
        } else {
            const DWORD link = m_reader.BackLink();
            // Links below 64 would lie in the file header, and 0 stands for no earlier record; one
            // below dataStart belongs to an earlier part.
            if (link < 64 || link < e.dataStart) {
                if (AtEntryEnd(e, mode, false)) return Pass::kNext;
                continue;
            }
            const FileReadResult r = m_reader.ReadPrev(&f);
            if (r == FileReadResult::kEnd) {
                Damaged(e);
                m_reader.SetBackLink(0);
                continue;
            }
            if (r == FileReadResult::kPassed) continue;
        }
        if (f.audio) {
            // Heard only at normal forward speed; passed over otherwise.
            if (mode == kFilePlayForward && m_nSpeed.load() == 1 && e.audioPresent && HasVidAudio(m_nModel))
                QueueVidAudio(e, f);
            continue;
        }
        const BYTE byte52 = f.header[52];
        if (byte52 == 1 && (row.byte52Hidden || (row.byte52BackwardOnly && !back))) continue;
        const int c = f.channel;
        const int speed = m_nSpeed.load();
        // Model 2 counts frames since the last key frame; the others take key frames only when fast.
        m_nSinceKey[static_cast<std::size_t>(c)] = f.key ? 0 : m_nSinceKey[static_cast<std::size_t>(c)] + 1;
        const bool fast = (mode == kFilePlayForward && speed >= 2 && speed <= m_nLimit) ||
                          mode == kFilePlayBackward || mode == kFileSlowBackward;
        if (fast) {
            if (m_nModel != MF_P7000) {
                // A decode object whose loop has ended takes nothing more: no wait for it.
                CDecodeQueue* v = m_pVideo[static_cast<std::size_t>(c)];
                while (v && v->m_nThreadID.load() != 0 && v->QueueCount() > kFastQueueDepth &&
                       m_bStop.load() != 1 && m_nPlayMode.load() == mode)
                    Sleep(1);
                // The frames between key frames build on each other, so once some are dropped the
                // rest can't be shown either.
                if (!f.key) continue;
                // One key frame in n + 1.
                const int n = DecimationOf(m_nModel, speed);
                int& k = m_nDecimate[static_cast<std::size_t>(c)];
                // At speed 4, n is 2: the counter goes 0, 1, 2 over two dropped key frames, and
                // the third is shown and sets it back to 0.
                if (n > 0 && k < n) {
                    ++k;
                    continue;
                }
                k = 0;
            } else {
                const int s = speed < 0 ? -speed : speed;
                // P7000 drops a run of frames after a key frame instead of counting key frames: at
                // speed 3 the first three after it go and the fourth is shown.
                const int skipUpTo = s == 2 ? 1 : s == 3 ? 3 : s == 4 ? 7 : 0;
                const int n = m_nSinceKey[static_cast<std::size_t>(c)];
                if (n >= 1 && n <= skipUpTo) continue;
            }
        }
        if (mode == kFileStepBackward || mode == kFileStepForward) {
            // Going backward or right after a seek, the earlier frames have not been decoded, so a
            // step can use key frames only.
            if ((mode == kFileStepBackward || m_bStepAfterSeek) && !f.key) continue;
            const WORD bit = static_cast<WORD>(1u << c);
            // A step shows one frame for each visible channel it meets. With channels 0 and 1
            // coming in turn, the third frame is channel 0 again: the step is over, and the reader
            // is set back to that frame so the next step begins with it.
            if (m_wStepMask & bit) {
                // The step's channels go with it: a step or seek asked for before this thread passes
                // through the pause would otherwise end at its first frame, showing nothing.
                m_wStepMask = 0;
                SetPlayMode(kFilePause);
                if (mode == kFileStepForward)
                    m_reader.MoveTo(f.at);
                else
                    m_reader.SetBackLink(f.at);
                if (m_bStepAfterSeek) {
                    m_bResyncNew = 1;
                    m_bStepAfterSeek = false;
                }
                continue;
            }
            if (!(m_host.VisibleMask(m_nScreen) & bit)) continue;
            // Frames that are not key frames wait for the re-anchor; a P6000 key frame is of type 1.
            if (mode == kFileStepForward && m_bResyncNew.load() &&
                (IsP6000(m_nModel) ? !f.key : (f.info.frameKind == 1 || (m_nModel == MF_P7000 && !f.key))))
                continue;
            m_wStepMask |= bit;
        }
        // The frame's data could not be read whole; the entry is treated as finished in the
        // present direction.
        if (!Show(e, f, mode)) {
            Damaged(e);
            if (back)
                m_reader.SetBackLink(0);
            else
                m_reader.MoveTo(e.dataEnd);
        }
    }
}

// Moves m_nCurrent toward the seek target and returns true if it stayed. With entries 100 to 200
// and 300 to 400 and a target of 250, both directions end at the second entry.
bool CFilePlayer::MoveToEntryOf(int direction) {
    const auto& v = m_list.entries;
    std::size_t cur = m_nCurrent.load();
    const std::int64_t t = m_tSeekTarget.load();
    const std::size_t was = cur;
    if (direction == 1)
        while (cur + 1 < v.size() && static_cast<std::int64_t>(v[cur].end) < t) ++cur;
    else
        // A target in the gap before an entry stays with it: the next recorded second.
        while (cur > 0 && static_cast<std::int64_t>(v[cur].start) > t &&
               static_cast<std::int64_t>(v[cur - 1].end) >= t)
            --cur;
    m_nCurrent = cur;
    return cur == was;
}

// Returns 0 with the found frame in f, 1 when the seek is given up, and -1 when another entry must
// be opened first; in that case the state stays 4 and the next entry carries on.
int CFilePlayer::SeekStep(const PlayListEntry& e, FileFrame* f) {
    // State 3 is a new request and restarts the count of moves; 4 marks it as under way. A slider
    // move in the meantime sets 3 again.
    if (m_nSeekState.exchange(4) == 3) m_nSeekMoves = 0;
    m_bResyncNew = 1;
    const std::int64_t t = m_tSeekTarget.load();
    // Each move between entries goes one way for a target; the bound only holds against a list
    // whose times contradict each other.
    if (++m_nSeekMoves > 2 * m_list.entries.size() + 2) {
        // With three entries the search is given up after more than 8 moves.
        m_nSeekState = 0;
        return 1;
    }
    if (t > static_cast<std::int64_t>(e.end) && !MoveToEntryOf(1)) return -1;
    if (t < static_cast<std::int64_t>(e.start) && !MoveToEntryOf(2)) return -1;
    if (!m_reader.PositionByIndex(e, static_cast<std::int32_t>(t), f)) {
        // The entry's index has nothing for it: the seek ends where playing was.
        m_nSeekState = 0;
        return 1;
    }
    // The found frame is read as a forward read would: the walk goes on from behind it.
    if (m_reader.ReadNext(f) != FileReadResult::kFrame) {
        m_nSeekState = 0;
        return 1;
    }
    return 0;
}

// ---- showing a frame ---------------------------------------------------------------------------------

void CFilePlayer::FillTitle(const FileFrame& f, char title[32]) const {
    std::memset(title, 0, 32);
    const BYTE* name = f.header + 96;
    bool valid;
    // These four models store a checksum with the name; a name that doesn't match it is not shown.
    if (m_nModel == MF_K7000 || m_nModel == MF_M7000 || m_nModel == MF_VX3020N || m_nModel == MF_TW7000)
        valid = bo::ReadBE32(f.header + 92) == Crc32(0, name, 32);
    else if (m_nModel == MF_S7000 || m_nModel == MF_VX3020)
        valid = true;
    else
        valid =
            (LocalModel(m_nModel).bigEndian ? bo::ReadBE32(f.header + 20) : bo::ReadLE32(f.header + 20)) > 0;
    if (valid && name[0]) {
        // Copies 31 of the 32 bytes, so the zero from the memset always ends the text.
        std::memcpy(title, name, 31);
        return;
    }
    // Channels count from 0 inside and from 1 on screen: channel 0 is CH1.
    std::snprintf(title, 32, "CH%d", f.channel + 1);
}

// Takes one frame through clock, slider, decode queue, sound and integrity mark, then waits for
// its time. False means just that its data could not be read whole. The frame buffer is filled
// once and used by the steps after it, so their order matters.
bool CFilePlayer::Show(const PlayListEntry& e, const FileFrame& f, int mode) {
    m_nClockTime = f.time;
    m_host.ShowClockTime(m_nScreen, f.time);
    const std::int32_t chain = m_tChainStart.load();
    const std::int64_t pos = static_cast<std::int64_t>(f.time) - chain;
    // While a seek is pending the slider stays where the user put it.
    if (m_nSeekState.load() == 0 && pos >= 0 && pos <= m_tChainEnd.load() - chain)
        m_host.SetSliderPos(m_nScreen, static_cast<int>(pos));
    if (m_bResyncNew.load() || m_bResync.load()) {
        // This frame becomes the zero point for Pace: at 5000 ms with an offset of 100 the base is
        // 4900, so it falls due 100 ms from now.
        m_llBaseMs = f.mediaMs - RowOf(m_nModel)->resyncOffsetMs;
        m_llBaseTick = CClock::NowMs();
        // Queue stamps the number into the items, so frames after a jump differ from those before
        // it.
        if (m_bResyncNew.exchange(0)) ++m_nSequence;
        m_bResync = 0;
    }
    const bool whole = m_reader.ReadData(f, m_frameBuffer.get(), fileset::kFrameBufferSize);
    if (!whole) return false;
    char title[32];
    FillTitle(f, title);
    Queue(f, mode, title);
    // Waits for a shown frame, because its time and position are what FindAudioStart searches by.
    // The armed flag keeps a sound file that has ended from being started again.
    if (mode == kFilePlayForward && m_nSpeed.load() == 1 && HasAudFile(m_nModel) && e.audioPresent &&
        m_nAudioThreadId.load() == 0 && m_bAudioArmed.load())
        StartAudioFile(e, f.time, f.at);

    // The integrity mark of the frame just shown.
    WatermarkCheck w;
    w.model = m_nModel;
    w.settingOn = m_host.WatermarkOn();
    w.speed = m_nSpeed.load();
    w.kindByte = f.header[51];
    w.dataWhole = whole;
    w.length = f.length;
    if (IsP6000(m_nModel)) {
        w.expected = bo::ReadLE16(f.header + 92);
        // The sum covers the video behind the first 40 bytes; the size named in the frame is cut
        // to what the data really holds.
        const std::size_t video = std::min<std::size_t>(f.info.videoSize, f.length > 40 ? f.length - 40 : 0);
        if (f.length > 40) w.sum = FileFrameSum(m_frameBuffer.get() + 40, video);
    } else {
        w.expected = bo::ReadLE16(f.header + 53);
        w.sum = FileFrameSum(m_frameBuffer.get(), f.length);
    }
    const int verdict = m_host.FrameWatermarkMark(f, m_frameBuffer.get(), f.length, WatermarkVerdict(w));
    if (verdict != IFilePlayerHost::kKeepWatermarkMark)
        m_host.SetWatermarkState(m_nScreen, f.channel, verdict);
    // This verdict halts play at the frame concerned; the pause also stops the sound.
    if (verdict == 2) SetPlayMode(kFilePause);

    // A mode change came while the frame was shown, so the time base is out of date; the next
    // frame sets a new one and no wait is made on the old.
    if (m_bResyncNew.load()) {
        Sleep(0);
        return true;
    }
    if (IsP6000(m_nModel) && mode == kFilePlayForward && m_nSpeed.load() == 1 && e.audioPresent &&
        f.info.audioLength > 0)
        QueueFrameAudio(f);
    Pace(f, mode);
    return true;
}

// Wraps the frame in the model's item layout and hands it to the channel's decode object, or drops
// it if the channel is hidden, has no object or waits for a key frame.
void CFilePlayer::Queue(const FileFrame& f, int mode, const char* title) {
    const int c = f.channel;
    if (VisibleOnly(m_nModel) && !(m_host.VisibleMask(m_nScreen) >> c & 1)) return;
    if (IsP6000(m_nModel) && f.info.videoSize == 0) return;
    FrameItemLayout layout = FrameItemLayout::kMain;
    if (IsP6000(m_nModel))
        layout = FrameItemLayout::kP6000;
    else if (!FrameItemLayoutFor(1, m_nModel, &layout))
        return;
    FrameItemParts parts;
    parts.info = f.info;
    parts.info.liveSeq = m_nSequence.load();
    std::memcpy(parts.info.cameraName, title, 32);
    parts.header.SetCodeWord(0x0901);
    parts.header.SetCamID(c);
    const BYTE backward = Backward(mode) ? 1 : 0, mark = f.header[52] == 1 ? 1 : 0;
    std::size_t size = f.length;
    if (layout == FrameItemLayout::kS7000)
        parts.prefix = {f.info.size20, m_nSequence.load(), backward, mark, 0};
    if (layout == FrameItemLayout::kP7000) {
        parts.prefix = {0, m_nSequence.load(), backward, mark, 0};
        parts.p7000 = f.p7000;
        std::memcpy(parts.p7000.cameraName, title, 32);
    }
    if (layout == FrameItemLayout::kP6000)
        size = std::min<std::size_t>(f.length, 40ull + f.info.videoSize);  // the video part only
    // Keeps Stop and RestartVideoThread from deleting the decode object while a frame is being
    // pushed to it.
    CCsGuard g(m_csQueue);
    CDecodeQueue* v = m_pVideo[static_cast<std::size_t>(c)];
    if (!v || v->m_bDiscard.load()) return;
    BYTE& skip = m_bSkipToKey[static_cast<std::size_t>(c)];
    const int queued = v->QueueCount();
    // Skipping ends at a key frame and only if the queue has room, otherwise that key frame would
    // be lost as well.
    if (queued < kFrameQueueLimit && f.key) skip = 0;
    if (skip) return;
    FrameBlockPtr item = MakeFrameItem(layout, parts, m_frameBuffer.get(), size);
    if (!item) return;
    // A frame that didn't fit is missing for the ones after it, so the channel waits for the next
    // key frame.
    if (v->QueueFrame(std::move(item), nullptr) == QueueResult::kFull) skip = 1;
    Sleep(0);
}

// Holds the reader until the frame's time, measured from the base set in Show. A stop, a new
// speed, a step or a pause ends the wait.
void CFilePlayer::Pace(const FileFrame& f, int mode) {
    const std::int64_t t = f.mediaMs;
    const int speed = m_nSpeed.load();
    // The audio file thread compares its own time with this one.
    if (!IsP6000(m_nModel) && m_nModel != MF_P7000) m_llVideoMs = t;
    // At speed 3 the shift is 2: a frame 4000 ms after the base is due after 1000 ms, four times
    // as fast.
    static constexpr int kForwardShift[6] = {0, 1, 2, 4, 6, 8};
    // Used again when no case below fits, such as a marked P7000 frame in backward play.
    std::int64_t d = m_llWait;
    if (mode == kFileSlowBackward)
        d = 2 * (m_llBaseMs - t);
    else if (mode == kFileSlowForward)
        d = 2 * (t - m_llBaseMs);
    else if (speed >= 1 && speed <= 6)
        d = (t - m_llBaseMs) >> kForwardShift[speed - 1];
    else if (speed <= -2 && speed >= -6 && !(m_nModel == MF_P7000 && f.header[52] == 1))
        d = (m_llBaseMs - t) >> RowOf(m_nModel)->backwardShift[-speed - 2];
    m_llWait = d;
    // The limit counts from here, not from the base, so it bounds the wait for this one frame.
    const std::int64_t began = CClock::NowMs();
    for (;;) {
        if (m_bStop.load() == 1 || m_nSpeed.load() != speed) return;
        const int now = m_nPlayMode.load();
        if (now == kFileStepBackward || now == kFilePause || now == kFileStepForward) return;
        const std::int64_t tick = CClock::NowMs();
        if (tick - m_llBaseTick >= d) return;
        if (tick - began > kLongestWaitMs) {
            // A gap in the recording: go on from this frame.
            m_llBaseMs = t;
            m_llBaseTick = tick;
            return;
        }
        Sleep(1);
    }
}
