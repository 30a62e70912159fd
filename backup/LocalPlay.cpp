/*
 * Plays downloaded recordings on one screen: Start picks the recordings on the caller's thread,
 * then a play thread runs through them until it is stopped or a block's files do not open.
 * PlayThread calls PlayBlock once per recording; PlayBlock measures the block and hands it to
 * FrameLoop, which walks the index entries in either direction and queues frames to the decode and
 * audio objects. FrameLoop picks the next block by changing m_nCurrent before it returns. The
 * buttons and the slider steer the thread through atomics alone, which it reads again on each
 * turn. Stop must end the thread before the objects it feeds are deleted.
 */
#include "backup/LocalPlay.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "backup/TransferWriter_K6000.h"
#include "media/AudioListenThread.h"
#include "media/PesHeader.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "records/ProtocolHeader.h"

namespace {

constexpr int kPauseButton = 4, kFifthButton = 5;
constexpr int kEntry = k6000::kEntrySize;
// A jump in time stamps is waited for at most this long.
constexpr std::int64_t kLongestWaitMs = 3000;
constexpr DWORD kFastGapMs = 20, kPauseTurnMs = 20, kNextBlockMs = 500;

// The block's split and button by list kind: 16 channels, 8, or 4.
struct LocalSplit {
    int mode, button;
};
LocalSplit LocalSplitOf(int kind) {
    if (kind == 1) return {14, 8};
    if (kind == 3) return {5, 4};
    return {1, 1};
}

// The queue item: {length, block counter, 0}, the stream packet header, the data.
FrameBlockPtr LocalItem(const BYTE* data, DWORD length, DWORD counter, int kind, int channel, DWORD time) {
    // 12 bytes for the three words and 16 for the packet header, so the data starts at byte 28.
    FrameBlockPtr item = CFrameBlock::Make(static_cast<std::size_t>(length) + 28);
    if (!item) return item;
    BYTE* p = item->Data();
    const DWORD head[3] = {length, counter, 0};
    std::memcpy(p, head, sizeof head);
    ProtocolHeader h;
    h.SetCodeWord(static_cast<std::uint16_t>(0x0900 | (kind & 0xFF)));
    h.SetCamID(channel);
    h.SetWord3(time);
    std::memcpy(p + 12, h.w, ProtocolHeader::kSize);
    std::memcpy(p + 28, data, length);
    return item;
}

}  // namespace

CLocalPlay::CLocalPlay(ILocalPlayHost& host) : m_host(host) {}

CLocalPlay::~CLocalPlay() {
    Stop();
}

BOOL CLocalPlay::Start(int screenIndex) {
    // m_bStarted stays set after the play thread ends by itself, so another Start needs a Stop
    // first.
    if (screenIndex < 1 || screenIndex > 16 || m_bStarted.load()) return FALSE;
    m_nScreenIndex = screenIndex;
    std::vector<RecordingListEntry> all =
        ScanK6000(m_host.SaveRoot() / "Download" / "K6000", K6000ScanBounds{});
    if (all.empty()) {
        m_host.ShowNotFound();
        return FALSE;
    }
    // The range offered runs from the earliest start to the latest end: 100-200 and 150-400 give
    // 100-400.
    std::int32_t from = all.front().start, to = all.front().end;
    for (const RecordingListEntry& e : all) {
        from = std::min(from, e.start);
        to = std::max(to, e.end);
    }
    if (!m_host.ChooseRange(&from, &to)) return FALSE;
    // Both sides are wall-clock seconds: compared as they stand.
    std::vector<RecordingListEntry> kept;
    // A recording has to lie wholly inside the range; with 100-300 chosen, one of 250-310 is
    // dropped.
    for (const RecordingListEntry& e : all)
        if (e.start >= from && e.end <= to) kept.push_back(e);
    // FrameLoop takes the next index as the later recording, so the list must be in time order.
    // Equal starts keep their scan order.
    std::stable_sort(kept.begin(), kept.end(), [](const RecordingListEntry& a, const RecordingListEntry& b) {
        return a.start < b.start;
    });
    if (kept.empty()) {
        m_host.ShowNotFound();
        return FALSE;
    }
    int selected = 0;
    std::int32_t second = kept.front().start;
    if (!m_host.ChooseEntry(kept, &selected, &second)) return FALSE;
    if (selected < 0 || selected >= static_cast<int>(kept.size())) selected = 0;
    const RecordingListEntry& chosen = kept[static_cast<std::size_t>(selected)];
    m_nStartEntry = selected;
    // The chosen second is held inside the recording: 2000 for one of 1000-1600 becomes 1600.
    m_nStartTime = std::clamp(second, chosen.start, chosen.end);
    m_entries = std::move(kept);

    // One buffer serves both video and audio reads, so each frame is copied into its queue item
    // before the next read.
    m_pFrame.reset(new (std::nothrow) BYTE[k6000::kFrameBufferBytes]);
    if (!m_pFrame) return FALSE;
    m_host.SetScreenSource(m_nScreenIndex, 3);
    m_nPlayMode = kLocalPlayForward;
    m_nSpeed = 0;
    m_host.ShowSlider(m_nScreenIndex, true);
    for (int c = 0; c < 16; ++c)
        if (!m_pVideo[c]) m_pVideo[c] = m_host.MakeVideoThread(m_nScreenIndex, c);
    m_host.EnablePlayButton(m_nScreenIndex, kFifthButton, false);
    m_host.CreateClock(m_nScreenIndex);
    m_bClock = true;
    // Everything the thread reads is set by now. m_bStarted goes up before the thread begins, so
    // if that fails Stop still takes down the slider, the clock and the decode objects.
    m_bStop = 0;
    m_bStarted = true;
    if (!BeginThread([this] { PlayThread(); }, &m_nThreadId)) {
        m_host.SetScreenSource(m_nScreenIndex, 0);
        return FALSE;
    }
    return TRUE;
}

void CLocalPlay::SetPlayMode(int mode) {
    // Frame timing starts afresh after a button, as the time spent in the old mode must not count.
    m_bResync = 1;
    const int was = m_nPlayMode.load();
    switch (mode) {
        case kLocalStepBackward:
            m_nPlayMode = kLocalStepBackward;
            break;
        case kLocalPlayBackward:
            m_nSpeed = -1;
            m_nPlayMode = kLocalPlayBackward;
            break;
        case kLocalPlayForward: {
            const int s = m_nSpeed.load();
            // Forward play starts at speed 1, and pressing again switches between 1 and 2: 0 to 1,
            // 1 to 2, 2 to 1. Coming from backward, -1 also gives 1.
            m_nSpeed = s == 0 ? 1 : s == 1 ? 2 : 1;
            m_nPlayMode = kLocalPlayForward;
            break;
        }
        case kLocalPause:
            // During a pause the speed holds the direction left behind, -1 for backward.
            // OnSliderUp and PlayBlock read it to go on the same way.
            m_nSpeed = was == kLocalStepBackward || was == kLocalPlayBackward ? -1 : 0;
            m_nPlayMode = kLocalPause;
            break;
        case kLocalStepForward:
            m_nPlayMode = kLocalStepForward;
            break;
        default:
            return;
    }
    // The step and pause pictures come from the play thread; no wait for them here.
    const int now = m_nPlayMode.load();
    if (now != kLocalPlayBackward && now != kLocalPlayForward && m_nScreenIndex)
        m_host.RepaintScreen(m_nScreenIndex);
}

int CLocalPlay::GetPlayDirection() const {
    const int mode = m_nPlayMode.load(), speed = m_nSpeed.load();
    if (mode == kLocalPlayBackward) return -1;
    // Start leaves forward mode at speed 0, so this gives 0 until the play button is pressed.
    if (mode == kLocalPlayForward) return speed == 1 || speed == 2 ? speed : 0;
    return 0;
}

void CLocalPlay::OnSliderUp(int p) {
    m_bResync = 1;
    // The slider counts seconds from the block's start: a start of 1000 and p 60 seek to 1060.
    // State 3 is set last, so that the thread finds the time and serial ready when it sees the
    // state.
    m_nSeekTime = m_nBlockStart.load() + std::max(p, 0);
    ++m_nSeekSerial;
    m_nSeekState = 3;
    // A paused thread reads no entries. A step mode in the remembered direction wakes it to find
    // and show the new place, after which stepping falls back to pause.
    if (m_nPlayMode.load() == kLocalPause)
        m_nPlayMode = m_nSpeed.load() == -1 ? kLocalStepBackward : kLocalStepForward;
}

LocalPlayState CLocalPlay::State() const {
    LocalPlayState s;
    s.clockTime = m_nClockTime.load();
    s.channelMask = m_nChannelMask.load();
    s.audioMode = m_nAudioMode.load();
    return s;
}

BOOL CLocalPlay::DestroyWindow() {
    // PlayThread clears the id as its last act, so 0 means there is no thread to end.
    if (m_nThreadId.load()) StopThreadAndWait(m_bStop, m_nThreadId, 100);
    return TRUE;
}

void CLocalPlay::StopAudio() {
    // The exchange hands the object to one caller only, be it the play thread changing blocks or
    // Stop.
    CAudioListenThread* a = m_pAudio.exchange(nullptr);
    if (a) StopAudioListenThread(a, 10);
}

void CLocalPlay::Stop() {
    // The thread hands frames to the objects deleted below: it ends first.
    DestroyWindow();
    m_nSpeed = 0;
    bool had = false;
    for (CVideoThread*& v : m_pVideo) {
        if (!v) continue;
        had = true;
        StopVideoThread(v, StopDrain::kNone, 10);
    }
    StopAudio();
    // A second call finds neither a start nor decode objects and leaves the screen alone, which
    // may be in other use by then.
    if (!m_bStarted.exchange(false) && !had) return;
    if (m_nScreenIndex) {
        m_host.SetSliderPos(m_nScreenIndex, 0);
        m_host.ShowSlider(m_nScreenIndex, false);
        m_host.ResetScreen(m_nScreenIndex);
        m_host.SetScreenSource(m_nScreenIndex, 0);
        m_host.EnablePlayButton(m_nScreenIndex, kFifthButton, true);
        for (int b = 1; b <= 7; ++b) m_host.SetPlayButtonState(m_nScreenIndex, b, 0);
        if (m_bClock) m_host.DestroyClock(m_nScreenIndex);
    }
    m_bClock = false;
    m_host.RepaintPlayStrip();
}

void CLocalPlay::PlayThread() {
    m_host.WriteLocalPlayLog(1);
    m_nCurrent = m_nStartEntry;
    // Entries before the chosen second are passed over in the first block.
    m_nSkip = m_nStartTime;
    m_bFromEnd = false;
    while (m_bStop.load() != 1)
        if (!PlayBlock()) break;
    m_host.SetScreenSource(m_nScreenIndex, 0);
    m_host.WriteLocalPlayLog(2);
    // Cleared last: after this the owner may delete the object, so no member may be touched below.
    m_nThreadId = 0;
}

// Sets up one recording, runs FrameLoop over it and closes its files. The result is true even
// after a stop; PlayThread checks m_bStop itself.
bool CLocalPlay::PlayBlock() {
    const RecordingListEntry& e = m_entries[static_cast<std::size_t>(m_nCurrent.load())];
    const FileHandle data = FileOpen(e.dataPath, FileMode::Read);
    const FileHandle index = FileOpen(e.indexPath, FileMode::Read);
    std::uint64_t dataSize = 0;
    if (data == kNoFile || index == kNoFile || !FileSize(data, dataSize)) {
        if (data != kNoFile) FileClose(data);
        if (index != kNoFile) FileClose(index);
        return false;
    }
    CK6000FileBytes idx(index);
    m_nKind = e.kind;
    const LocalSplit split = LocalSplitOf(e.kind);
    m_host.ShowBlockSplit(m_nScreenIndex, split.mode, split.button);

    const int headerSize = e.kind == 2 ? 92 : 200;
    K6000IndexHeader h;
    // Entries follow the header directly: for kind 2 at index position 0 the first is at byte 92.
    // Until the header has been read, end equals first, so an unreadable one leaves an empty
    // block.
    std::uint64_t first = static_cast<std::uint64_t>(e.indexPos) + static_cast<std::uint64_t>(headerSize);
    std::uint64_t end = first;
    // The end named in the header is cut to the file's size, so the entry walk stays inside the
    // file.
    if (ReadK6000Header(idx, static_cast<std::uint64_t>(e.indexPos), headerSize, &h))
        end = std::min<std::uint64_t>(h.entriesEnd, idx.Size());
    else
        h.firstTime = static_cast<DWORD>(m_nBlockStart.load());

    // Pre-scan: the channels with video and audio, the first key frame, the last video time, and where
    // the block's video ends.
    m_nAudioMarks = 0;
    WORD videoMask = 0;
    DWORD firstKey = 0, lastVideo = 0;
    bool haveKey = false;
    std::uint64_t videoEnd = first;
    K6000IndexEntry t;
    for (std::uint64_t pos = first; ReadK6000Entry(idx, pos, end, &t) == 2; pos += kEntry) {
        // The masks below have 16 bits, one per channel; FrameLoop skips the same entries.
        if (t.channel >= 16) continue;
        if (!t.IsVideo()) {
            if (t.channel < 4) m_nAudioMarks |= static_cast<BYTE>(1u << t.channel);
            continue;
        }
        videoMask |= static_cast<WORD>(1u << t.channel);
        // The smallest key frame time counts, not the first one in the file.
        if (t.kind == k6000::kEntryVideoKey && (!haveKey || t.time < firstKey)) {
            firstKey = t.time;
            haveKey = true;
        }
        lastVideo = std::max(lastVideo, t.time);
        // Entries after the last video one are left out of the walk, so playing backward begins on
        // a picture. Without video the block is empty.
        videoEnd = pos + kEntry;
    }

    if (m_nAudioMarks & 0x0F) {
        StopAudio();
        if (m_host.HasAudioOut()) {
            const int mode = e.kind == 2 ? 1 : 0;
            // The lowest marked channel is heard first: marks 0x0C choose channel 2. The loop
            // stops at 3 at the latest.
            int lowest = 0;
            while (lowest < 3 && !(m_nAudioMarks >> lowest & 1)) ++lowest;
            m_host.SetScreenAudioChannel(m_nScreenIndex, mode == 1 ? 0 : lowest);
            m_pAudio = m_host.MakeAudioThread(m_nScreenIndex, mode);
            m_nAudioMode = mode == 1 ? 0x20 : 0x10;
            // Marks 0x05, channels 0 and 2, give 0x15 here.
            m_nAudioByte = static_cast<BYTE>(mode == 1 ? 0x20 : 0x10 | (m_nAudioMarks & 0x0F));
        }
    }

    m_entries[static_cast<std::size_t>(m_nCurrent.load())].channelWord = videoMask;
    m_nChannelMask = videoMask;
    m_nClockTime = firstKey;
    m_host.ShowClockTime(m_nScreenIndex, firstKey);
    // The top bit is masked off so that the time fits the signed seconds used for the slider and
    // seeking.
    const std::int32_t blockStart = static_cast<std::int32_t>(h.firstTime & 0x7FFFFFFF);
    // Never below the start, so the slider range cannot be negative: 1000 and 1600 give 600, a
    // block without video 0.
    const std::int32_t blockEnd = std::max(blockStart, static_cast<std::int32_t>(lastVideo & 0x7FFFFFFF));
    m_nBlockStart = blockStart;
    m_nBlockEnd = blockEnd;
    m_host.SetSliderRange(m_nScreenIndex, blockEnd - blockStart);

    const int mode = m_nPlayMode.load();
    // Decided from the mode as it is now, since a button may have turned the direction between
    // blocks. A pause counts as backward when its speed is -1.
    m_bFromEnd = mode == kLocalStepBackward || mode == kLocalPlayBackward ||
                 (mode == kLocalPause && m_nSpeed.load() == -1);
    m_host.SetSliderPos(m_nScreenIndex, m_bFromEnd ? blockEnd - blockStart : 0);

    // The counter goes into each video item, so frames of different blocks carry different
    // numbers.
    ++m_nBlockCounter;
    m_nStepSet = 0;
    m_nBaseTick = m_nBasePts = 0;
    m_bResync = 1;
    // A seek still pending was measured against the previous block's start, so it is dropped.
    m_nSeekState = 0;
    FrameLoop(idx, data, dataSize, first, videoEnd);
    FileClose(data);
    FileClose(index);
    return true;
}

// Walks the entries from first up to but not including end, one per turn, until a stop or a change
// of block. It reads the mode anew each turn, so a button takes effect at the next entry.
void CLocalPlay::FrameLoop(IK6000Bytes& idx, FileHandle data, std::uint64_t dataSize, std::uint64_t first,
                           std::uint64_t end) {
    const int last = static_cast<int>(m_entries.size()) - 1;
    // Backward starts on the last entry. The test keeps an empty block from yielding a position
    // before first.
    std::uint64_t pos = m_bFromEnd && end > first ? end - kEntry : first;
    // The seek under way: its serial, and which way it has moved (+1 over earlier entries, -1 back
    // from later ones). A gap in the recording ends it where the direction turns.
    unsigned seekSerial = 0;
    int seekWay = 0;
    while (m_bStop.load() != 1) {
        const int mode = m_nPlayMode.load();
        if (mode == kLocalPause) {
            // Each step out of a pause collects its channels from nothing.
            m_nStepSet = 0;
            Sleep(kPauseTurnMs);
            continue;
        }
        const bool forward = mode == kLocalPlayForward || mode == kLocalStepForward;
        K6000IndexEntry e;
        // Walking backward ends one entry before first. That place is not read, but counts as no
        // entry, as does anything past end.
        const int r = pos < first ? 1 : ReadK6000Entry(idx, pos, end, &e);
        const int cur = m_nCurrent.load();
        if (r != 2 && m_nSeekState.load() == 3) {
            // A seek that leaves the block ends at its last entry.
            m_nSeekState = 0;
            if (end > first) {
                pos = end - kEntry;
                continue;
            }
        }
        if (forward && r != 2) {
            if (cur < last) {
                m_nCurrent = cur + 1;
                // Sets the threshold to the next recording's own start, so the second picked for
                // the first recording does not carry over.
                m_nSkip = m_entries[static_cast<std::size_t>(cur + 1)].start;
                m_bFromEnd = false;
                Sleep(kNextBlockMs);
                return;
            }
            m_nPlayMode = kLocalPause;
            m_host.SetPlayButtonState(m_nScreenIndex, kPauseButton, 1);
            // Stays on the last entry, so that backward play or a step can go on from here.
            pos = end > first ? end - kEntry : first;
            m_nSeekState = 0;
            continue;
        }
        if (!forward && r != 2) {
            if (cur > 0) {
                m_nCurrent = cur - 1;
                m_bFromEnd = true;
                Sleep(kNextBlockMs);
                return;
            }
            m_nPlayMode = kLocalPause;
            m_host.SetPlayButtonState(m_nScreenIndex, kPauseButton, 1);
            pos = first;
            m_nSeekState = 0;
            continue;
        }
        const std::uint64_t at = pos;
        // The position moves on before the entry is examined, so each continue below already leads
        // to the next one. Seeking overrides it.
        pos = forward ? at + kEntry : (at >= first + kEntry ? at - kEntry : first - kEntry);
        m_nClockTime = e.time;
        m_host.ShowClockTime(m_nScreenIndex, e.time);

        bool sought = false;
        if (m_nSeekState.load() == 3) {
            const unsigned serial = m_nSeekSerial.load();
            // Letting the slider go again during a seek raises the serial, and the search may then
            // turn either way.
            if (serial != seekSerial) {
                seekSerial = serial;
                seekWay = 0;
            }
            const std::int64_t target = m_nSeekTime.load();
            const std::int64_t time = e.time;
            bool ends = time == target;
            if (time < target) {
                // The search goes entry by entry and stops when it passes the target, which also
                // keeps it from swinging to and fro over a gap. With entries at 110 and 130 and
                // target 120, coming from earlier ends at 130, coming from later at 110.
                if (seekWay == -1) {
                    ends = true;
                } else {
                    seekWay = 1;
                    pos = at + kEntry;
                    continue;
                }
            } else if (time > target) {
                // The block's first entry also ends the search, as there is nothing earlier to
                // turn to.
                if (seekWay == 1 || at < first + kEntry) {
                    ends = true;
                } else {
                    seekWay = -1;
                    pos = at - kEntry;
                    continue;
                }
            }
            if (ends) {
                m_nSeekState = 0;
                sought = true;
                pos = forward ? at + kEntry : (at >= first + kEntry ? at - kEntry : first - kEntry);
            }
        }

        // A seek may land before the chosen second, so its entry is not skipped.
        if (forward && !sought && static_cast<std::int64_t>(e.time) < m_nSkip) continue;
        // Once reached, the chosen second gives way to the block's start: with start 1000 and 1200
        // chosen, 1000-1199 is passed over once but can be played later.
        if (forward) m_nSkip = m_entries[static_cast<std::size_t>(m_nCurrent.load())].start;
        if (e.channel >= 16) continue;

        const int speed = m_nSpeed.load();
        if (!e.IsVideo()) {
            // Sound goes out at normal forward speed only.
            if (mode == kLocalPlayForward && speed == 1 && e.audioLength) DeliverAudio(e, data, dataSize);
            continue;
        }
        const bool key = e.kind == k6000::kEntryVideoKey;
        bool pauseAfter = false;
        if (mode == kLocalStepForward || mode == kLocalStepBackward) {
            // Stepping sends key frames alone and pauses once a channel comes round again. Key
            // frames of channels 0, 1, 0 are all sent, and the third one pauses.
            if (!key) continue;
            const WORD bit = static_cast<WORD>(1u << e.channel);
            if (m_nStepSet & bit)
                pauseAfter = true;
            else
                m_nStepSet |= bit;
        } else if (!key && (mode != kLocalPlayForward || speed == 2)) {
            // Backward play and speed 2 use key frames only, since the frames between them need
            // earlier ones to decode.
            continue;
        }
        // Set before the delivery, so the step ends even if this frame cannot be read.
        if (pauseAfter) m_nPlayMode = kLocalPause;
        if (!DeliverVideo(e, data, dataSize)) continue;
        if (mode == kLocalPlayForward && speed == 1) {
            // The frame is already queued; the wait holds back the next one. Its time stamp is
            // read from the buffer DeliverVideo has just filled.
            Pace(ReadPesTimestamp(m_pFrame.get(), std::min<DWORD>(e.videoLength, 32)));
        } else {
            if (m_bResync.exchange(0)) {
                m_nBasePts = ReadPesTimestamp(m_pFrame.get(), std::min<DWORD>(e.videoLength, 32)) - 100;
                m_nBaseTick = CClock::NowMs();
            }
            // A fixed gap replaces the time stamps for stepping, backward play, speed 2 and
            // forward play at speed 0.
            Sleep(kFastGapMs);
        }
    }
}

bool CLocalPlay::DeliverVideo(const K6000IndexEntry& e, FileHandle data, std::uint64_t dataSize) {
    const std::uint64_t len = e.videoLength;
    // The length is compared with what is left after the offset, so a huge offset cannot overflow
    // a sum. In a file of 1000 bytes, 200 at offset 900 are refused.
    if (len == 0 || len > k6000::kFrameBufferBytes || e.dataOffset > dataSize ||
        len > dataSize - e.dataOffset)
        return false;
    if (!FileReadAt(data, m_pFrame.get(), static_cast<std::size_t>(len), e.dataOffset)) return false;
    CVideoThread* v = m_pVideo[e.channel];
    if (!v) return false;
    // While the user holds the slider or a seek runs, the state is not 0 and the knob is left
    // alone.
    if (m_nSeekState.load() == 0)
        m_host.SetSliderPos(m_nScreenIndex,
                            static_cast<int>(static_cast<std::int64_t>(e.time) - m_nBlockStart.load()));
    FrameBlockPtr item =
        LocalItem(m_pFrame.get(), static_cast<DWORD>(len), m_nBlockCounter, m_nKind, e.channel, e.time);
    if (!item) return false;
    v->QueueFrameOlder(std::move(item));
    return true;
}

void CLocalPlay::DeliverAudio(const K6000IndexEntry& e, FileHandle data, std::uint64_t dataSize) {
    CAudioListenThread* a = m_pAudio.load();
    // One channel is heard at a time, and only while this screen is the selected one.
    if (!a || e.channel != m_host.ScreenAudioChannel(m_nScreenIndex) ||
        !m_host.IsSelectedScreen(m_nScreenIndex))
        return;
    const std::uint64_t len = e.audioLength;
    if (len > k6000::kFrameBufferBytes || e.audioOffset > dataSize || len > dataSize - e.audioOffset) return;
    if (!FileReadAt(data, m_pFrame.get(), static_cast<std::size_t>(len), e.audioOffset)) return;
    FrameBlockPtr item = LocalItem(m_pFrame.get(), static_cast<DWORD>(len), 0, m_nKind, e.channel, e.time);
    if (item) a->Push(std::move(item));
}

// Waits until the program clock has advanced as far as the time stamps have since the base frame.
void CLocalPlay::Pace(std::int64_t pts) {
    if (m_bResync.exchange(0)) {
        // The base lies 100 ticks back, which makes the first frame due after 1 ms.
        m_nBasePts = pts - 100;
        m_nBaseTick = CClock::NowMs();
    }
    // PES time stamps run at 90 kHz, so 90 ticks are one millisecond: 9000 ticks after the first
    // frame gives 9100 / 90 = 101 ms.
    const std::int64_t due = (pts - m_nBasePts) / 90;
    const std::int64_t began = CClock::NowMs();
    // A stop, a pause or another speed breaks off the wait, so buttons need not wait for a distant
    // time stamp.
    while (m_bStop.load() != 1 && m_nSpeed.load() == 1 && m_nPlayMode.load() != kLocalPause) {
        const std::int64_t now = CClock::NowMs();
        // A stamp that jumps back is due at once, so only jumps forward reach the limit below.
        if (now - m_nBaseTick >= due) return;
        if (now - began > kLongestWaitMs) {
            // A jump in the recording: go on from this frame.
            m_nBasePts = pts;
            m_nBaseTick = now;
            return;
        }
        Sleep(1);
    }
}
