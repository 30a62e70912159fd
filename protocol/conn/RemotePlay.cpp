// Remote play control: the older generation's play of a picked range (its frames arrive as
// PLAY_ON_ACK, are queued and paced here), the newer acceptance that readies a screen for the play
// stream, the play controls of both generations and the three newer variants, the speed indicator,
// the stop, and the refusals and end messages.
#include <cstring>
#include <mutex>

#include "media/PesHeader.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveSplit.h"
#include "records/ModelFamily.h"
#include "protocol/RemotePlayHost.h"
#include "protocol/Transport.h"
#include "records/Search.h"
#include "records/Status.h"

namespace {

// The main window's WM_PLAY_CHANNEL_WINDOW: a newer play took a Multi screen.
constexpr UINT kPlayChannelWindowMsg = 0x5252;
// Bytes ahead of the picture data in an older frame: four of recording time and two of a mark,
// both big-endian, then two that are not read here.
constexpr int kOlderPrefix = 8;
// The split a screen returns to when its play stops. The mode and the button are separate
// numberings, so the two values are not interchangeable.
constexpr int kSixteenSplit = 14, kSixteenButton = 8;

// Groups the newer families by how their play controls differ. A family in kNone gets no newer
// controls: NewerPlayControl returns before it sends anything.
enum class Variant { kNone, kA, kB, kC };
Variant VariantOf(int family) {
    switch (family) {
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000:
            return Variant::kA;
        case MF_P7000:
            return Variant::kB;
        case MF_P6000:
            return Variant::kC;
        default:
            return Variant::kNone;
    }
}

bool ShowsTaggedArchive(int family) {
    return VariantOf(family) == Variant::kA;
}

}  // namespace

// ---- helpers --------------------------------------------------------------------------------------

void CDvrConnection::BindStream() {
    // Hands the stream the current generation, family, channel count, slot and screens. The entry
    // points that start, accept or stop a play call it first, because these values belong to the
    // connection and may differ from those of the last play.
    Configure(
        {m_nGeneration.load(), m_nModelFamily.load(), m_nChannelNum.load(), m_nSlot, m_host.LiveScreens()});
    SetLink(this);
}

// Screens count from 1, and index 0 means that no screen is bound. The result is null then, and
// also when the screen mode is not 0, so callers must test it before use.
IMultiScreen* CDvrConnection::PlayScreen() const {
    ILiveScreenHost* screens = m_host.LiveScreens();
    const int screen = m_nScreenIdx;
    if (!screens || screens->ScreenMode() != 0 || screen <= 0) return nullptr;
    return screens->MultiScreen(screen);
}

// The older generation carries the value in the second word of the header and sends no payload.
void CDvrConnection::SendOlderPlay(int code, DWORD word2) {
    ProtocolHeader h = ProtocolHeader::Make(code);
    h.SetWord2(word2);
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::SendPlaySpeed(DWORD value) {
    // The same value travels in two forms: in the header for the older generation, as four
    // big-endian payload bytes for the newer. Callers need not know which one applies.
    if (m_nGeneration == 0) return SendOlderPlay(cmd::PLAY_SPEED, value);
    BYTE payload[4];
    bo::WriteBE32(payload, value);
    SendCommand(Sock(), cmd::PLAY_SPEED, payload, 4);
}

void CDvrConnection::DiscardPlayAudio() {
    // The frame lock covers both the look-up of the audio object and the changes to it. Without
    // this step, sound taken in before a pause, a step or a reversal could still be heard after
    // it. With no audio object there is nothing to do.
    CCsGuard lock(m_csFrame);
    if (CAudioListenThread* a = m_pAudioListen) {
        a->m_bDiscard = 1;
        a->m_nChunkCount = 0;
        if (a->m_pOutput) a->m_pOutput->Reset();
    }
}

void CDvrConnection::StartAudioThread() {
    // Binding and clearing the focus mask come before the base class starts the thread, so it does
    // not begin with values from an earlier play.
    BindStream();
    m_nPlayFocusMask = 0;
    CLiveStream::StartAudioThread();
}

void CDvrConnection::StopAudioThread() {
    CLiveStream::StopAudioThread();
}

// ---- requests -------------------------------------------------------------------------------------

void CDvrConnection::StartRemotePlay(WORD mask, DWORD start, DWORD end, int screen) {
    // The screen index, the skip flags and the decode objects are all in place before the request
    // is sent, since frames may follow it at once and OlderPlayFrame drops a frame whose channel
    // has no decode object.
    BindStream();
    m_nScreenIdx = screen;
    for (auto& skip : m_bSkipToKey) skip = 1;
    IVideoThreadHost* host = m_host.VideoThreadHost();
    for (int c = 0; c < m_nChannelNum && c < 16; ++c)
        if (!m_pVideoThread[c]) {
            // The object is built outside the frame lock, which is held just for the store. A
            // channel that already has an object keeps it.
            CDecodeQueue* v = NewDecodeObject(host, m_nSlot, screen, c);
            CCsGuard lock(m_csFrame);
            m_pVideoThread[c] = v;
        }
    const IntervalRequestRecord r = IntervalRequestRecord::Make(mask, start, end);
    ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_ON_REQ_OLD, static_cast<int>(r.Size()));
    DebugTrace("Send... PLAY_ON_REQ_OLD...\n");
    SendPacket(Sock(), h, r.Data(), static_cast<int>(r.Size()));
    m_nPlayMode = kPlayForward;
    IRemotePlayHost* ui = m_host.RemotePlayHost();
    if (PlayScreen() && ui) {
        ui->EnableFifthPlayButton(screen, false);
        ui->CreatePlayClock(screen);
    }
}

void CDvrConnection::SendPlayOnRequest(DWORD mask, DWORD start, DWORD end, bool extended) {
    // The mask is kept beyond this request: NewerPlayControl builds its step and resume masks from
    // it. The pending flag is raised before the send so that a quick answer finds it set;
    // acceptance or refusal lowers it.
    m_dwPlayChannelMask = mask;
    m_bPlayRequestPending = 1;
    TimeRangePayload p;
    p.Set(TimeRangePayload::channel_mask, mask);
    p.Set(TimeRangePayload::start_time, start);
    p.Set(TimeRangePayload::end_time, end);
    // The extended form changes the command code alone; the payload is the same.
    ProtocolHeader h =
        ProtocolHeader::Make(extended ? cmd::PLAY_ON_REQ_EX : cmd::PLAY_ON_REQ, static_cast<int>(p.Size()));
    DebugTrace("Send... PLAY_ON_REQ...\n");
    SendPacket(Sock(), h, p.Data(), static_cast<int>(p.Size()));
}

// ---- handlers -------------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_PlayChannelInfo(ProtocolHeader& h, PayloadSource& in) {
    BYTE word[4] = {};
    if (!ReadPayloadInto(in, h, word, 4)) return false;
    const DWORD value = bo::ReadBE32(word);
    BindStream();
    // A new sequence number and an empty assembly buffer separate this play from a frame that was
    // left half assembled. OlderPlayFrame stamps the number on the frames it queues.
    ++m_nLiveSeq;
    m_nAssembled = 0;
    m_bOldPlayOverflow = false;
    if (m_nGeneration == 0) {
        m_wPlayChannelMask = static_cast<WORD>(value & 0xFFFF);
        if (m_pLiveBuf) std::memset(m_pLiveBuf, 0, kLiveBufSize);
        // An older play counts as on from this message, not from its first frame. The frame count
        // begins at 0 for the speed messages OlderPlayFrame repeats, and the first-frame flag
        // makes that method set a new pacing anchor.
        SendPlaySpeed(31);
        m_nPlayFrames = 0;
        m_bPlayFirstFrame = 1;
        m_bRemotePlayOn = 1;
        PostHealthCheckState();
        if (IRemotePlayHost* ui = m_host.RemotePlayHost(); ui && m_nScreenIdx > 0)
            ui->ZeroPlayClock(m_nScreenIdx);
        return true;
    }
    // For the newer generation the word only sets which channels the screen shows, and the tiles
    // are refreshed only when SetChannelMask returns true. MF_P6000 leaves its screen as it is.
    if (m_nModelFamily != MF_P6000)
        if (IMultiScreen* s = PlayScreen())
            if (s->SetChannelMask(value, false)) s->RefreshTiles(static_cast<WORD>(value & 0xFFFF));
    return true;
}

bool CDvrConnection::RecvFn_PlayOnAck(ProtocolHeader& h, PayloadSource& in) {
    // One message code has two meanings: for the newer generation it accepts the play, for the
    // older it carries one fragment of a frame.
    if (m_nGeneration != 0) {
        // Nothing is carried; whatever a recorder put behind it is read past.
        if (!in.Drain(h.PayloadSize())) return false;
        NewerPlayAccepted();
        m_nPrevPlaySpeedCode = -1;
        m_nPlaySpeedCode = 0;
        return true;
    }
    const int size = h.PayloadSize();
    // Once a fragment does not fit, the flag keeps the rest of that frame out too. With 20 bytes
    // left, a fragment of 30 is drained and sets the flag; a following one of 10 would fit, but is
    // drained as well, or the frame would have a hole in it.
    if (!m_pLiveBuf || m_bOldPlayOverflow || m_nAssembled + size > kLiveBufSize) {
        // A frame that outgrows the buffer is read to its end and dropped.
        if (!in.Drain(size)) return false;
        m_bOldPlayOverflow = true;
    } else if (size > 0) {
        if (!in.Read(m_pLiveBuf + m_nAssembled, size)) return false;
        m_nAssembled += size;
    }
    if (!h.LastFragment()) {
        m_nPrevPlaySpeedCode = -1;
        m_nPlaySpeedCode = 0;
        return true;
    }
    // The last fragment of an oversized frame ends the dropping. Flag and count are reset
    // together, so the next frame starts at offset 0.
    if (m_bOldPlayOverflow) {
        m_bOldPlayOverflow = false;
        m_nAssembled = 0;
        return true;
    }
    OlderPlayFrame(h);
    m_nAssembled = 0;
    return true;
}

void CDvrConnection::OlderPlayFrame(const ProtocolHeader& h) {
    const int code = h.SpeedCode();
    // Codes 11 and 12 become speeds 1 and 2, and other codes become 0. Only speed 1 is paced by
    // time stamps further down.
    m_nPlaySpeed = code == 11 ? 1 : code == 12 ? 2 : 0;
    // The count is tested before it is raised: frames 1 to 16 bring it to 16, frame 17 sends the
    // speed message and leaves it at 1, and the next message goes out with frame 33. Units that
    // are not shown count as well, because the returns come later.
    if (m_nPlayFrames >= 16) {
        SendPlaySpeed(16);
        m_nPlayFrames = 0;
    }
    ++m_nPlayFrames;
    if (m_nAssembled < kOlderPrefix) return;  // no prefix: nothing to show
    const DWORD recordingTime = bo::ReadBE32(m_pLiveBuf);
    // The clock is set before the mark is tested, so it moves on even for a unit that is not
    // shown.
    ILiveScreenHost* screens = m_host.LiveScreens();
    if (screens && screens->ScreenMode() == 0 && m_nScreenIdx > 0)
        screens->SetPlayClock(m_nScreenIdx, recordingTime);
    if (bo::ReadBE16(m_pLiveBuf + 4) != 0) return;  // a unit the recorder marks as not to be shown

    const int channel = h.CamID();
    MarkPlayChannelSeen(channel);
    FrameItemParts parts;
    // This length includes the prefix while the data handed to MakeFrameItem does not: 1008
    // assembled bytes give a dataLength of 1008 and 1000 bytes of data.
    parts.prefix.dataLength = static_cast<DWORD>(m_nAssembled);
    parts.prefix.liveSeq = static_cast<DWORD>(m_nLiveSeq.load());
    parts.header = h;
    {
        // The lock is held until the frame is queued. RemotePlayStop takes the object out of its
        // slot under the same lock, so it cannot stop an object that is just receiving a frame.
        CCsGuard lock(m_csFrame);
        if (CDecodeQueue* v = m_pVideoThread[channel]) {
            FrameBlockPtr item = MakeFrameItem(FrameItemLayout::kOlder, parts, m_pLiveBuf + kOlderPrefix,
                                               static_cast<std::size_t>(m_nAssembled - kOlderPrefix));
            if (item) v->QueueFrameOlder(std::move(item));
        }
    }

    const BYTE* data = m_pLiveBuf + kOlderPrefix;
    const std::size_t dataSize = static_cast<std::size_t>(m_nAssembled - kOlderPrefix);
    const auto ts = static_cast<std::uint32_t>(ReadPesTimestamp(data, dataSize));
    PlayClock& c = m_OldPlayClock;
    if (m_bPlayFirstFrame) {
        m_bPlayFirstFrame = 0;
        // The anchor lies 100 units before the first stamp, so the first frame is due after 100 /
        // 90 = 1 ms, and one stamped 3000 units later after 3100 / 90 = 34 ms. A first stamp below
        // 100 wraps, which OlderPlayDueMs allows for.
        c.baseTime = static_cast<std::uint32_t>(ts - 100);
        c.baseTick = CClock::NowMs();
        // The decode objects are told to wait for a key frame, except from the second forward step
        // in a row, since such a step continues from the picture before it. The locks are taken in
        // the order m_csFrame, then the object's m_csState; keep to that order.
        if (m_nStepCount < 2) {
            CCsGuard lock(m_csFrame);
            for (auto& slot : m_pVideoThread)
                if (CDecodeQueue* v = slot) {
                    CCsGuard state(v->m_csState);
                    v->m_bWaitKey = 1;
                }
        }
    }
    // Only speed 1 follows the time stamps. The condition passed along turns false on a stop, a
    // pause, a change of speed or the end of receiving, so that the frame need not be held for its
    // full delay. Other speeds get a fixed 30 ms after each frame.
    if (m_nPlaySpeed == 1) {
        const std::int64_t due = OlderPlayDueMs(ts, static_cast<std::uint32_t>(c.baseTime));
        PacePlayFrameDue(c, ts, due, false, [this] {
            return m_bRemotePlayOn && m_nPlaySpeed == 1 && m_nPlayMode != kPlayPaused && !m_bStopRecv;
        });
    } else {
        Sleep(30);
    }
    m_nPrevPlaySpeedCode = -1;
    m_nPlaySpeedCode = 0;
}

void CDvrConnection::NewerPlayAccepted() {
    m_bPlayRequestPending = 0;
    BindStream();
    ILiveScreenHost* screens = m_host.LiveScreens();
    IRemotePlayHost* ui = m_host.RemotePlayHost();
    // Read before anything below changes the flag. A play that was already on keeps its screen and
    // its audio thread; a new one looks for a free screen and starts the audio.
    const bool wasOn = m_bRemotePlayOn != 0;
    if (m_bLiveOn) {
        LiveStop();
    } else if (wasOn && ui && m_nScreenIdx > 0) {
        // Four screens make a view. Screen 7 gives view 6 / 4 = 1 and panel 6 % 4 + 1 = 3, and the
        // sum below leads back to 1 * 4 + 3 = 7.
        ui->SelectView((m_nScreenIdx - 1) / 4);
        ui->SelectScreenPanel((m_nScreenIdx - 1) % 4 + 1);
    }
    const int view = screens ? screens->CurrentView() : 0;
    int screen = view * 4 + (ui ? ui->SelectedPanel(view) : 1);
    if (!wasOn && screens) {
        IMultiScreen* s = screens->MultiScreen(screen);
        // A selected screen that already has a source sends the search round the other fifteen.
        // From screen 15 it tries 16 first, then (14 + 2) % 16 + 1 = 1, and so on. If none is
        // free, the selected screen is used after all.
        if (s && s->Source() != 0)
            for (int i = 1; i < 16; ++i) {
                const int next = (screen - 1 + i) % 16 + 1;
                IMultiScreen* t = screens->MultiScreen(next);
                if (t && t->Source() == 0) {
                    screen = next;
                    break;
                }
            }
    }
    m_nScreenIdx = screen;

    // Sequence numbers, resync state, held flag and last frame belong to one play. They are
    // cleared here, in the handler of the acceptance, before any frame of the new play is handled.
    m_nLiveSeq = 0;
    for (auto& seq : m_nPlayChannelSeq) seq = 0;
    m_nPlayResync = 0;
    m_bPlayHeld = 0;
    m_LastPlayFrame = FrameInfo{};
    if (screens) screens->SetPlayVisibleMask(0);

    const int family = m_nModelFamily;
    IMultiScreen* s = PlayScreen();
    if (s) {
        // The old channel mask goes before the new split is set. Source 2 marks the screen as
        // taken for the search above, until RemotePlayStop puts it back to 0.
        s->SetChannelMask(0, true);
        s->Repaint(true);
        s->SetSource(2);
        s->SetSourceFamily(family);
        const LiveSplit& split = LiveSplitForChannels(m_nChannelNum);
        screens->SetScreenSplitButton(screen, -1);
        s->SetSplitMode(split.mode);
        screens->SetScreenSplitButton(screen, split.button);
        s->SetPagesPerSplit(split.pages);
    }
    for (auto& skip : m_bSkipToKey) skip = 1;
    IVideoThreadHost* host = m_host.VideoThreadHost();
    for (int c = 0; c < m_nChannelNum && c < 16; ++c)
        if (!m_pVideoThread[c]) {
            CDecodeQueue* v = NewDecodeObject(host, m_nSlot, screen, c);
            CCsGuard lock(m_csFrame);
            m_pVideoThread[c] = v;
        }
    // The same speed values that NewerPlayControl normally sends for forward play, 45 for MF_N2150
    // and 93 for the other families.
    SendPlaySpeed(family == MF_N2150 ? 45 : 93);
    m_bPlayFirstFrame = 1;
    m_bPlayControlled = 1;
    m_bRemotePlayOn = 1;
    m_nPlayFrames = 0;
    if (!wasOn) StartAudioThread();
    m_nStepCount = 0;
    m_nPlayMode = kPlayForward;
    m_nPlayStreamState = kPlayStreaming;
    if (ui) ui->SetPlayButtons(screen, false, true, false);
    if (s) {
        Post(PostTarget::Main, kPlayChannelWindowMsg, static_cast<WPARAM>(m_nSlot), screen);
        if (ui) {
            ui->RepaintPlayStrip();
            ui->ZeroPlayClock(screen);
        }
        s->ClearNewFrameMask();
    }
    PostHealthCheckState();
    // The event list that asked for this play is the screen's from now on; another play's is not.
    const int eventKind = m_nPendingEventKind.exchange(-1);
    if (s && eventKind >= 0) {
        s->FreeIndexItems();
        s->SetEventIndex(eventKind, m_nPendingEventRow);
    }
    if (ui && ShowsTaggedArchive(family)) {
        // The jump buttons need both a family that has them and an event index on the screen. The
        // test must follow the SetEventIndex call above, which may have supplied that index.
        const bool jumps = (family == MF_M7000 || family == MF_S7000) && ui->ScreenHasEventIndex(screen);
        ui->ShowSecondaryButtons(screen, true, jumps);
        if (jumps && !EventSearchOrigin()) ui->FreeEventIndex(screen);
    }
}

// The notice a refused or failed play start shows; 86 comes only in the failure answer.
void CDvrConnection::PostPlayRefusal(int result, bool failed) {
    struct Refusal {
        int result, kind, detail;
    };
    static constexpr Refusal kRefusals[] = {{1, 6, 0}, {53, 6, 4}, {83, 4, 0}, {86, 6, 3}, {98, 6, 6}};
    // The first match posts its notice and ends the search; a result without an entry posts
    // nothing. Result 86 gives notice 6, 3 after a failure and none after a refusal.
    for (const Refusal& x : kRefusals)
        if (x.result == result && (failed || result != 86)) return PostNotice(x.kind, x.detail);
}

bool CDvrConnection::RecvFn_PlayOnNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_PlayOnNack");
    if (r == kResultUnreadable) return false;
    // The request is over for both generations. The event kind is dropped too, or the next
    // accepted play would take over the list meant for this one.
    m_bPlayRequestPending = 0;
    m_nPendingEventKind = -1;
    if (m_nGeneration == 0) {
        RemotePlayStop();
        return true;
    }
    PostPlayRefusal(r, false);
    // A refusal can also arrive while an earlier play is running, and that play is then ended. The
    // audio is stopped explicitly because RemotePlayStop does so only when a screen is bound.
    if (m_bRemotePlayOn) {
        StopAudioThread();
        RemotePlayStop();
    }
    // The panel is released from waiting whether or not a play was on. The lock guards the test
    // and the call together against the pointer changing in between.
    CCsGuard g(m_csPanel);
    if (m_pRemotePanel) m_pRemotePanel->SetWaiting(false);
    return true;
}

bool CDvrConnection::RecvFn_PlayOffNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_PlayOffNack");
    if (r == kResultUnreadable) return false;
    if (m_nGeneration == 0) return true;
    if (r == 1) PostNotice(6, 0);
    if (r == 2) PostNotice(6, 1);
    return true;
}

bool CDvrConnection::RecvFn_PlayOnFail(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_PlayOnFail");
    if (r == kResultUnreadable) return false;
    // Unlike a refusal, a failure stops the play without asking whether it was on, and the audio
    // is stopped even when RemotePlayStop found no screen.
    RemotePlayStop();
    PostPlayRefusal(r, true);
    StopAudioThread();
    Sleep(100);
    return true;
}

bool CDvrConnection::RecvFn_PlayDataFinish(ProtocolHeader& h, PayloadSource& in) {
    if (!in.Drain(h.PayloadSize())) return false;
    // After a resume, NewerPlayControl leaves the stream resynchronising. The end of the data then
    // calls for a speed of 1; in the other states the message is just read past.
    if (m_nPlayStreamState == kPlayResynchronising) SendPlaySpeed(1);
    return true;
}

bool CDvrConnection::RecvFn_PlayOnDone(ProtocolHeader& h, PayloadSource& in) {
    if (!in.Drain(h.PayloadSize())) return false;
    // For the newer generation the pause control leaves the stream state at paused, so the state
    // must be set after it. As streaming, the next control sends its plain command; as paused, it
    // would ask again for a range from the shown time.
    RemotePlayControl(kPlayPaused);
    m_nPlayStreamState = kPlayStreaming;
    return true;
}

// ---- controls -------------------------------------------------------------------------------------

void CDvrConnection::RemotePlayControl(int control) {
    if (m_nGeneration != 0) return NewerPlayControl(control);
    // Each control: the mode it leaves, its command, the speed sent after it (0: none); forward keeps the
    // speed, a forward step counts.
    struct OlderControl {
        int control, mode, command;
        DWORD speed;
    };
    static constexpr OlderControl kControls[] = {
        {kPlayStepBackward, kPlayPaused, cmd::PLAY_PREV_STEP, 1},
        {kPlayBackward, kPlayBackward, cmd::PLAY_BACKWARD, 32},
        {kPlayForward, kPlayForward, cmd::PLAY_FORWARD, 32},
        {kPlayPaused, kPlayPaused, cmd::PLAY_PAUSE, 0},
        {kPlayStepForward, kPlayPaused, cmd::PLAY_NEXT_STEP, 1},
    };
    // Each control asks for a new pacing anchor. With the old one kept, the time spent in a pause
    // would count as play time, and the delays of the frames after it would be wrong.
    m_bPlayFirstFrame = 1;
    const OlderControl* c = nullptr;
    for (const OlderControl& x : kControls)
        if (x.control == control) c = &x;
    if (!c) return;
    if (control == kPlayStepForward)
        ++m_nStepCount;
    else
        m_nStepCount = 0;
    m_nPlayMode = c->mode;
    // Going forward keeps the current speed and forgets only the previous speed code. The other
    // controls drop the speed to 0, and OlderPlayFrame sets it again from the next frame.
    if (control == kPlayForward) {
        m_nPrevPlaySpeedCode = -1;
    } else {
        m_nPlaySpeed = 0;
        m_nPlaySpeedCode = 0;
    }
    SendOlderPlay(c->command);
    if (c->speed) SendPlaySpeed(c->speed);
    if (m_nPlayMode != kPlayBackward && m_nPlayMode != kPlayForward) RepaintPlayScreenAfter(500);
}

void CDvrConnection::NewerPlayControl(int control) {
    const int family = m_nModelFamily;
    const Variant variant = VariantOf(family);
    if (variant == Variant::kNone) return;
    m_bPlayControlled = 1;
    IMultiScreen* s = PlayScreen();
    if (!s) return;
    const int screen = m_nScreenIdx;
    ILiveScreenHost* screens = m_host.LiveScreens();
    IRemotePlayHost* ui = m_host.RemotePlayHost();
    // The mode before this control, read before a case overwrites it. A pause does not change
    // m_nPlayMode, so forward, pause, backward still counts as a reversal here.
    const int prevMode = m_nPlayMode;
    const bool afterForward = prevMode == kPlayForward || prevMode == kPlayStepForward;
    const bool afterBackward = prevMode == kPlayStepBackward || prevMode == kPlayBackward;
    const bool paused = m_nPlayStreamState == kPlayStreamPaused;
    const bool family6 = family == MF_N2150;
    // A step asks only for channels that are both on the screen and part of the play: visible 0x0F
    // and requested 0x33 leave 0x03. A resume asks for the whole play unless m_bFuncB3 is 1, when
    // hidden channels are left out too.
    const DWORD visible = s->GetVisibleChannelMask();
    const DWORD stepMask = visible & m_dwPlayChannelMask;
    DWORD resumeMask = m_dwPlayChannelMask;
    if (m_bFuncB3 == 1) resumeMask &= visible;
    const DWORD shown = ui ? ui->ShownPlayTime(screen) : 0;
    auto send = [this](int code, const void* p = nullptr, int n = 0) { SendCommand(Sock(), code, p, n); };
    // Starts a paused play again with a new range request. No end time is set in it, and the state
    // becomes resynchronising, on which RecvFn_PlayDataFinish acts.
    auto resume = [&](int code, DWORD start) {
        TimeRangePayload p;
        p.Set(TimeRangePayload::channel_mask, resumeMask);
        p.Set(TimeRangePayload::start_time, start);
        send(code, p.Data(), static_cast<int>(p.Size()));
        m_nPlayStreamState = kPlayResynchronising;
    };
    // The order on the wire is pause, step command, channel mask, then a speed of 1. The pause
    // goes first so that the step does not meet a running stream.
    auto step = [&](int code) {
        send(cmd::PLAY_PAUSE);
        send(code);
        BYTE mask[4];
        bo::WriteBE32(mask, stepMask);
        send(cmd::PLAY_CHANNEL_MASK, mask, 4);
        SendPlaySpeed(1);
        if (variant != Variant::kA && screens) screens->SetPlayVisibleMask(static_cast<WORD>(stepMask));
    };
    switch (control) {
        case kPlayStepBackward:
            // The value records a change of direction: 2 when forward play turns back, 1 in the
            // forward cases when backward play turns round, and 0 when the direction stays.
            m_nPlayResync = afterForward ? 2 : 0;
            if (variant != Variant::kB) m_bPlayFirstFrame = 1;
            DiscardPlayAudio();
            m_nStepCount = 0;
            m_nPlayMode = kPlayStepBackward;
            m_bPlayHeld = 1;
            if (paused) {
                // Going backward resumes from one past the shown time, while the forward cases
                // resume from the shown time itself. The channel count is then sent as the speed
                // and kept as credit: 9 channels give 9 for both.
                resume(cmd::PLAY_BACKWARD, shown + 1);
                SendPlaySpeed(static_cast<DWORD>(m_nChannelNum.load()));
                m_nResyncCredit = m_nChannelNum.load();
            } else {
                m_nPlaySpeed = 0;
                m_nPlaySpeedCode = 0;
                step(cmd::PLAY_PREV_STEP);
            }
            break;
        case kPlayBackward:
            m_nPlayResync = afterForward ? 2 : 0;
            if (variant != Variant::kB || afterForward) m_bPlayFirstFrame = 1;
            DiscardPlayAudio();
            m_nStepCount = 0;
            m_nPlayMode = kPlayBackward;
            m_bPlayHeld = 0;
            if (paused) {
                resume(cmd::PLAY_BACKWARD, shown + 1);
            } else {
                // MF_N2150 asks for a range even when it was not paused. That call leaves the
                // state at resynchronising, so the line setting it to streaming must stay after
                // it. Its speed is then 1 where the others send 93.
                if (variant == Variant::kA && family6) {
                    resume(cmd::PLAY_BACKWARD, shown);
                } else {
                    send(cmd::PLAY_BACKWARD);
                }
                m_nPlayStreamState = kPlayStreaming;
                m_nPlaySpeedCode = 0;
            }
            SendPlaySpeed(variant == Variant::kA && family6 ? 1 : 93);
            break;
        case kPlayForward:
            m_nPlayResync = afterBackward ? 1 : 0;
            if (afterBackward) m_bPlayFirstFrame = 1;
            m_nStepCount = 0;
            m_nPlayMode = kPlayForward;
            m_bPlayHeld = 0;
            if (paused) {
                send(cmd::PLAY_PAUSE);
                resume(cmd::PLAY_FORWARD, shown);
            } else {
                send(cmd::PLAY_FORWARD);
                m_nPlayStreamState = kPlayStreaming;
                m_nPlaySpeedCode = 0;
            }
            // Forward play did not clear m_nPlaySpeed, so the earlier speed still decides here:
            // speeds 1 to 4 send 1, while 0 or a negative speed sends 45.
            if (variant == Variant::kA && family6)
                SendPlaySpeed(m_nPlaySpeed >= 1 && m_nPlaySpeed <= 4 ? 1 : 45);
            else
                SendPlaySpeed(93);
            break;
        // The mode is left alone on purpose: the next control needs the old direction. The paused
        // state set here makes that control resume with a range request.
        case kPlayPaused:
            DiscardPlayAudio();
            m_nStepCount = 0;
            m_bPlayHeld = 1;
            m_nPlaySpeed = 0;
            m_nPlaySpeedCode = 0;
            m_nPrevPlaySpeedCode = -1;
            send(cmd::PLAY_PAUSE);
            m_nPlayStreamState = kPlayStreamPaused;
            break;
        case kPlayStepForward:
            m_nPlayResync = afterBackward ? 1 : 0;
            if (afterBackward && variant != Variant::kB) m_bPlayFirstFrame = 1;
            DiscardPlayAudio();
            ++m_nStepCount;
            m_bPlayHeld = 1;
            m_nPlayMode = kPlayStepForward;
            m_nPlaySpeed = 0;
            m_nPlaySpeedCode = 0;
            if (paused) {
                resume(cmd::PLAY_FORWARD, shown);
                SendPlaySpeed(1);
            } else {
                step(cmd::PLAY_NEXT_STEP);
            }
            break;
        default:
            return;
    }
    // Steps leave the buttons as they are; only play in either direction and pause change them.
    if (ui) {
        if (control == kPlayBackward) ui->SetPlayButtons(screen, true, false, false);
        if (control == kPlayForward) ui->SetPlayButtons(screen, false, true, false);
        if (control == kPlayPaused) ui->SetPlayButtons(screen, false, false, true);
    }
    // A pause keeps the mode of the play before it, so a pause out of running play repaints after
    // 100 ms, while a step, whose mode is neither of the two, waits 500 ms.
    const int mode = m_nPlayMode;
    RepaintPlayScreenAfter(mode == kPlayBackward || mode == kPlayForward ? 100 : 500);
}

void CDvrConnection::RepaintPlayScreenAfter(DWORD ms) {
    // The window's timer when it can take it: a control on the window thread does not block it.
    IRemotePlayHost* ui = m_host.RemotePlayHost();
    if (ui && ui->RepaintScreenLater(m_nScreenIdx, ms)) return;
    Sleep(ms);
    // The screen is looked up again after the sleep, because the play may have ended meanwhile;
    // the index is then 0 and the result null.
    if (IMultiScreen* s = PlayScreen()) s->Repaint(false);
}

bool CDvrConnection::RemotePlayEventJump(bool forward, BYTE kind) {
    if (m_nGeneration == 0 || !m_bRemotePlayOn) return false;
    // The pause comes first and sets the paused state and the held flag that the rest of the
    // method relies on.
    RemotePlayControl(kPlayPaused);
    IRemotePlayHost* ui = m_host.RemotePlayHost();
    PlayDirectionRecord r;
    {
        // The time is copied under the state lock so that the request does not mix bytes of two
        // different times.
        CCsGuard g(m_csState);
        for (int i = 0; i < 8; ++i) r.Set(PlayDirectionRecord::abs_time, i, m_PlayAbsTime[i]);
    }
    r.Set(PlayDirectionRecord::clock_time, ui ? ui->ShownPlayTime(m_nScreenIdx) : 0);
    r.Set(PlayDirectionRecord::kind, kind);
    // The recorder answers with the picture at the event and stays paused: the stream takes it, as
    // after a step, and the held flag keeps the grants back. Before the send, whose pause the answer
    // may beat.
    m_bPlayControlled = 1;
    m_nPlayStreamState = kPlayStreaming;
    if (SendCommand(Sock(), forward ? cmd::PLAY_DIRECTION_FORWARD : cmd::PLAY_DIRECTION_BACKWARD, r.Data(),
                    static_cast<int>(r.Size())))
        return true;
    // The send failed and no picture will come, so the state returns to the paused one the control
    // had set.
    m_nPlayStreamState = kPlayStreamPaused;
    return false;
}

int CDvrConnection::GetRemotePlaySpeed() const {
    // A held play, paused or stepping, shows speed 0 whatever the last speed was.
    if (m_bPlayHeld) return 0;
    const int speed = m_nPlaySpeed;
    const int family = m_nModelFamily;
    switch (family) {
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000:
            // Negative speeds move one towards zero: -1 shows as 0 and -2 as -1. Positive speeds
            // are shown unchanged.
            return speed < 0 ? speed + 1 : speed;
        case MF_N2150:
        case MF_P7000:
            return speed;
        case MF_P6000:
            // Without m_bProductV12 this family falls through to the rule below, which goes by the
            // mode: forward shows 1, 2 or 0, and backward shows -1.
            if (m_bProductV12) return speed < 0 ? speed + 1 : speed;
            break;
        default:
            break;
    }
    if (m_nPlayMode == kPlayForward) return speed == 1 || speed == 2 ? speed : 0;
    return m_nPlayMode == kPlayBackward ? -1 : 0;
}

// ---- stop -----------------------------------------------------------------------------------------

void CDvrConnection::RemotePlayStop() {
    // The receive thread (refusals) and the window may stop at once: one stop at a time, and each
    // object is taken out of its member before it is stopped, so none is stopped or deleted twice.
    std::lock_guard<std::mutex> once(m_mPlayStop);
    BindStream();
    const int screen = m_nScreenIdx;
    const bool older = m_nGeneration == 0;
    if (older) {
        m_wChannelMask = 0;
        m_wPlayChannelMask = 0;
        m_wPlayChannelsSeen = 0;
        m_nLiveSeq = 0;
        // Cleared before the command is sent, so the pacing condition in OlderPlayFrame already
        // fails while this thread sends and sleeps.
        m_bRemotePlayOn = 0;
        DebugTrace("Send... RPLAY_STOP...\n");
        SendOlderPlay(cmd::RPLAY_STOP);
        Sleep(100);
    } else if (screen > 0) {
        m_wPlayChannelMask = 0;
        m_wPlayChannelsSeen = 0;
        m_nLiveSeq = 0;
        m_bRemotePlayOn = 0;
        DebugTrace("Send... RPLAY_STOP...\n");
        SendCommand(Sock(), cmd::RPLAY_STOP, nullptr, 0);
        StopAudioThread();
        for (auto& seq : m_nPlayChannelSeq) seq = 0;
    }
    for (auto& slot : m_pVideoThread) {
        CDecodeQueue* v = nullptr;
        {
            CCsGuard lock(m_csFrame);
            // Only the exchange is done under the frame lock. Stopping may wait for the object's
            // thread, and holding the lock through that would block the receive thread when it
            // queues a frame.
            v = slot.exchange(nullptr);
        }
        StopDecodeObject(v, StopDrain::kWaitOnly);
    }
    ILiveScreenHost* screens = m_host.LiveScreens();
    IRemotePlayHost* ui = m_host.RemotePlayHost();
    // The screen goes back to an empty sixteen split. Source 0 makes it free again for the search
    // in NewerPlayAccepted.
    if (IMultiScreen* s = PlayScreen()) {
        s->SetChannelMask(0, false);
        s->Repaint(false);
        s->SetSplitMode(kSixteenSplit);
        screens->SetScreenSplitButton(screen, kSixteenButton);
        s->SetSource(0);
        if (!older) s->SetPagesPerSplit(LiveSplitForChannels(16).pages);
        if (ui) {
            ui->EnableFifthPlayButton(screen, true);
            ui->ResetPlayButtons(screen);
            ui->DestroyPlayClock(screen);
            ui->RepaintPlayStrip();
        }
    }
    if (!older && screen > 0 && ui) ui->EndSecondaryButtons(screen);
    PostHealthCheckState();
    // The index is cleared last, because PlayScreen and the calls above still need it. From here
    // on PlayScreen returns null until a new play binds a screen.
    m_nScreenIdx = 0;
}
