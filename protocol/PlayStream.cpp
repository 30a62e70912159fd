// Remote-play data (code 266) of the newer generation: fragments are assembled as live data is, then
// each unit follows the speed the recorder reports, grants it further frames, is resynchronised after
// a control, and is queued and paced against the recording times on the program's clock. Four
// layouts: families 1/4/8/10 and 5/6/7 (a download frame header ahead of the frame), 2 and 3.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "media/DSoundOut.h"
#include "records/CommandCodes.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveStream.h"
#include "records/ModelFamily.h"

namespace {

constexpr int kHeader = kDownloadFrameHeaderSize;  // 192: the frame follows it
constexpr int kCameraNameAt = 96, kCameraNameCrcAt = 92, kFrameLengthAt = 28, kPlayClockAt = 24;
constexpr int kNamePresentAt = 20, kDecodeOnlyAt = 52;
constexpr int kP7000TimeAt = 80, kP7000MicrosecondsAt = 84, kP7000AudioAt = 128;
constexpr int kP7000PlayAudioWordAt = 28;
constexpr int kP6000AudioBase = 1576, kP6000BlockStride = 512;

enum class FrameHeaderOrder { kHost, kK7000, kS7000 };

// What sets the families of PlayUnit_Main apart, one row each. RecvFn_PlayData drops units of a
// family without a row, and PlayUnit_Main relies on that when it dereferences the lookup.
// `prefixed` also picks which packet header conversion is used.
struct PlayRules {
    int family;
    int audioBlock;          // bytes per channel block of an audio unit
    int maskOffset;          // the audio mask in the packet header of a play audio unit
    bool packetConverted;    // packet header sent in network order
    FrameHeaderOrder order;  // which words of the download frame header are converted
    bool k7000Parser;        // size20 from bytes 40-42
    bool prefixed;           // items carry a FramePrefix (families 5-7)
    bool nameCrc;            // the camera name is taken only when its CRC matches
    bool nameFlag;           // the camera name is taken only when the u32 at 20 is set
    bool paceAllLevels;      // paced at every level (else only at level 1)
};
// The rows are positional, so their values must stay in the order of the PlayRules fields.
constexpr PlayRules kPlayRules[] = {
    {MF_K7000, 48, 36, true, FrameHeaderOrder::kK7000, true, false, true, false, true},
    {MF_M7000, 48, 36, true, FrameHeaderOrder::kK7000, true, false, true, false, true},
    {MF_VX3020N, 80, 36, false, FrameHeaderOrder::kHost, false, false, true, false, true},
    {MF_TW7000, 168, 36, false, FrameHeaderOrder::kHost, false, false, true, false, true},
    {MF_S7000, 48, 40, true, FrameHeaderOrder::kS7000, false, true, false, false, false},
    {MF_N2150, 48, 52, true, FrameHeaderOrder::kS7000, false, true, false, true, false},
    {MF_VX3020, 80, 40, false, FrameHeaderOrder::kHost, false, true, false, false, false},
};
const PlayRules* PlayRulesOf(int family) {
    for (const PlayRules& r : kPlayRules)
        if (r.family == family) return &r;
    return nullptr;
}

DWORD HostWord(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// The channel of block k of an audio unit: the k-th set bit of its mask.
int ChannelOfBlock(DWORD mask, int k) {
    // `seen` goes up only at set bits. With mask 0x0A and k 1, channel 1 is passed as block 0 and
    // channel 3 is returned; -1 means the mask has no more than k bits.
    for (int c = 0, seen = 0; c < 16; ++c)
        if ((mask >> c) & 1 && seen++ == k) return c;
    return -1;
}

void DefaultCameraName(char (&name)[32], int channel) {
    std::memset(name, 0, sizeof name);
    std::snprintf(name, sizeof name, "CH%d", channel + 1);
}

// Family 2's frame time in milliseconds from its converted download frame header.
std::int64_t P7000FrameMs(const BYTE* header) {
    // Widened before the multiplication, as seconds times 1000 would overflow 32 bits. 10 s and
    // 250999 microseconds give 10250.
    return std::int64_t(HostWord(header + kP7000TimeAt)) * 1000 +
           HostWord(header + kP7000MicrosecondsAt) / 1000;
}

}  // namespace

// Each fragment goes through AppendFragment even with play off, so its payload is still taken from
// the source. Only a completed unit reaches a layout's PlayUnit method, which runs on this thread
// and may sleep there to pace the stream.
bool CLiveStream::RecvFn_PlayData(const ProtocolHeader& h, PayloadSource& in) {
    // The older generation's play frames come as PLAY_ON_ACK; play data there is only read past.
    if (m_generation == 0) {
        if (!in.Drain(h.PayloadSize())) return false;
        // Counted at the last fragment only, so a unit of many fragments is one drop.
        if (h.LastFragment()) Drop(kNoChannel, LiveDrop::kOlderPlay);
        return true;
    }
    const bool on = m_pLink && m_pLink.load()->RemotePlayOn();
    const Fragment f = AppendFragment(h, in, on);
    if (f == Fragment::kFailed) return false;
    if (f == Fragment::kDropped && !on && h.LastFragment()) Drop(kNoChannel, LiveDrop::kPlayOff);
    if (f != Fragment::kUnit) return true;
    IMultiScreen* s = MultiMode() ? Screen() : nullptr;
    if (!s) {
        Drop(kNoChannel, LiveDrop::kPlayOff);
    } else if (m_family == MF_P7000) {
        PlayUnit_P7000(h, s);
    } else if (m_family == MF_P6000) {
        PlayUnit_P6000(h, s);
    } else if (PlayRulesOf(m_family)) {
        PlayUnit_Main(h, s);
    } else {
        Drop(kNoChannel, LiveDrop::kNoDecoder);
    }
    // Reached by dropped units as well as handled ones, so the next unit starts from an empty
    // buffer.
    m_nAssembled = 0;
    m_bOverflow = false;
    return true;
}

bool CLiveStream::HeardScreen() const {
    return m_screens.load() && m_screens.load()->HeardScreen() == m_nScreenIdx;
}

void CLiveStream::FollowPlaySpeed(int code) {
    m_nPlaySpeedCode = code;
    // The code comes with every video unit; the level and the audio object are touched only when
    // it changes.
    if (code == m_nPrevPlaySpeedCode) return;
    const bool v12 = m_pLink && m_pLink.load()->ProductV12();
    m_nPlaySpeed = PlaySpeedLevel(m_family, v12, m_nPlayMode, code, m_nPlaySpeed);
    {
        // The audio object is set and cleared under this lock, so it cannot go away between the
        // test and its use.
        CCsGuard lock(m_csFrame);
        if (CAudioListenThread* a = m_pAudioListen) {
            // Sound plays only at normal speed; what was gathered at another is thrown away.
            if (m_nPlaySpeed == 1) {
                a->m_bDiscard = 0;
            } else {
                a->m_bDiscard = 1;
                a->m_nChunkCount = 0;
                // Nor is what the output still holds played at the new speed.
                if (a->m_pOutput) a->m_pOutput->Reset();
            }
        }
    }
    m_nPrevPlaySpeedCode = code;
}

// The count travels as one big-endian word under the PLAY_SPEED command. The link's pause after a
// command is spent on the calling thread.
void CLiveStream::SendPlayGrant(int frames) {
    BYTE payload[4];
    bo::WriteBE32(payload, static_cast<DWORD>(frames));
    if (m_pLink) m_pLink.load()->SendCommandToRecorder(cmd::PLAY_SPEED, payload, 4);
}

void CLiveStream::CountPlayGrant() {
    if (m_bPlayHeld) return;
    // The unit at hand is counted after the grant, so the count restarts at 1. At a threshold of
    // 48, the 49th unit sends a grant of 48 and later ones follow every 48 units.
    if (const int due = PlayGrantDue(m_family, m_nPlaySpeed, m_nPlayFrames)) {
        SendPlayGrant(due);
        m_nPlayFrames = 0;
    }
    ++m_nPlayFrames;
}

// Puts the recorder back into single stepping once resynchronised. The order matters to the
// stream: pause, one step, the channels wanted, and last a grant for just one frame.
void CLiveStream::ResumePlayStepping(int stepCode, IMultiScreen* s) {
    if (!m_pLink) return;
    m_pLink.load()->SendCommandToRecorder(cmd::PLAY_PAUSE, nullptr, 0);
    m_pLink.load()->SendCommandToRecorder(stepCode, nullptr, 0);
    BYTE masks[8];
    bo::WriteBE32(masks, m_dwPlayChannelMask);
    bo::WriteBE32(masks + 4, s->GetVisibleChannelMask());
    m_pLink.load()->SendCommandToRecorder(cmd::PLAY_CHANNEL_MASK, masks, 8);
    SendPlayGrant(1);
}

// Each frame spends one credit, and a regrant is sent only when none is left: with 16 channels,
// one grant of 16 covers the next 16 frames. The callers drop the frame they pass in even when it
// ends the resynchronisation, so the first frame shown is the one after it.
void CLiveStream::PlayResync(std::int64_t t, std::int64_t tLast, IMultiScreen* s) {
    --m_nResyncCredit;
    const ResyncResult r = PlayResyncStep(m_nPlayResync, m_nPlayMode, t, tLast);
    if (r.firstFrame) m_bPlayFirstFrame = 1;
    switch (r.action) {
        case ResyncAction::kDrop:
            break;
        case ResyncAction::kRegrant:
            if (m_nResyncCredit <= 0) {
                SendPlayGrant(m_channelNum);
                m_nResyncCredit = m_channelNum.load();
            }
            break;
        case ResyncAction::kResume:
            m_nPlayStreamState = kPlayStreaming;
            break;
        case ResyncAction::kResumeForward:
            m_nPlayStreamState = kPlayStreaming;
            ResumePlayStepping(cmd::PLAY_NEXT_STEP, s);
            break;
        case ResyncAction::kResumeBackward:
            m_nPlayStreamState = kPlayStreaming;
            ResumePlayStepping(cmd::PLAY_PREV_STEP, s);
            break;
    }
}

void CLiveStream::StartPlayChannelSequences(IMultiScreen* s) {
    ILiveScreenHost* host = m_screens.load();
    // The mask is the one stored at the previous sequence start, and is replaced only after the
    // loop. Without a host it counts as 0 and all 16 channels start a new sequence.
    const WORD seen = host ? host->PlayVisibleMask() : 0;
    for (int c = 0; c < 16; ++c)
        if (!((seen >> c) & 1)) ++m_nPlayChannelSeq[c];
    if (host) host->SetPlayVisibleMask(s->GetVisibleChannelMask());
}

void CLiveStream::PacePlay(int level, std::int64_t frameMs, bool lateReanchor, std::int64_t backwardDue) {
    // Asked again on each turn of the wait, so a stop, a hold or a change of speed from another
    // thread ends it within about one sleep.
    auto keepWaiting = [&] {
        return !(m_pLink && m_pLink.load()->StopRecvAsked()) && m_nPlaySpeed == level && !m_bPlayHeld;
    };
    // 0 is a real delay, due at once; a negative value means the delay is derived from the level.
    if (backwardDue >= 0) {
        PacePlayFrameDue(m_PlayClock, frameMs, backwardDue, lateReanchor, keepWaiting);
        return;
    }
    PacePlayFrame(m_PlayClock, level, frameMs, lateReanchor, keepWaiting);
}

// Tells audio from video by the packet header's magic word. Audio hands on the heard channel's
// block alone. Video follows the speed and grants, is checked and named, passes the pause and
// resynchronising gates, and is then queued and paced.
void CLiveStream::PlayUnit_Main(const ProtocolHeader& h, IMultiScreen* s) {
    const PlayRules& rules = *PlayRulesOf(m_family);
    BYTE packet[kStreamPacketHeaderSize];
    CopyUnit(0, packet, kStreamPacketHeaderSize);
    if (rules.packetConverted) {
        if (rules.prefixed)
            NtohPacketHeader_S7000(packet);
        else
            NtohPacketHeader_K7000(packet);
    }
    if (HostWord(packet + 16) == AudioBlockMagic) {
        if (m_nPlaySpeed != 1) return;
        const DWORD mask = HostWord(packet + rules.maskOffset);
        m_nAudioMask = mask;
        s->SetFocusMask(mask, &m_nPlayFocusMask);
        if (!HeardScreen() || !m_pAudioListen || !mask) return;
        // k is the heard channel's place among the set bits of the mask, and blocks are packed in
        // that order. With mask 0x0A, channel 3 heard and 48-byte blocks, k is 1 and the block
        // starts 48 bytes behind the packet header.
        const int k = s->GetFocusIndex(mask);
        if (k < 0) return Drop(kNoChannel, LiveDrop::kAudioNoFocus);
        QueueAudio(ChannelOfBlock(mask, k), kStreamPacketHeaderSize + k * rules.audioBlock, rules.audioBlock);
        Sleep(0);
        return;
    }

    // The speed comes first because the grant size depends on the level. Both precede the checks
    // below, so a unit dropped there still counts towards the next grant.
    FollowPlaySpeed(h.SpeedCode());
    CountPlayGrant();
    BYTE header[kHeader];
    // Copied afresh from the unit, since the packet copy above may already be converted by other
    // rules.
    CopyUnit(0, header, kHeader);
    if (rules.order == FrameHeaderOrder::kK7000)
        NtohFrameHeader_K7000(header);
    else if (rules.order == FrameHeaderOrder::kS7000)
        NtohFrameHeader_S7000(header);
    FrameInfo info;
    if (rules.k7000Parser)
        ParseFrameHeader_K7000(header + kDownloadStreamHeaderOffset, &info);
    else
        ParseFrameHeader(header + kDownloadStreamHeaderOffset, &info);
    const int channel = info.channel;
    const DWORD length = HostWord(header + kFrameLengthAt);
    // The sum is made in 64 bits, so a length near 2^32 cannot wrap past the test. A length of
    // 10000 needs 10192 assembled bytes. The lost frame makes the channel wait for a key frame, as
    // those between may build on it.
    if (std::int64_t(kHeader) + length > m_nAssembled) {
        m_bSkipToKey[channel] = 1;
        return Drop(channel, LiveDrop::kBadLength);
    }
    info.dataLength = length;
    // This becomes the prefix's dataLength, which must not reach past the frame's own bytes.
    info.size20 = std::min(info.size20, length);
    // Depending on the family's row, the name needs a matching CRC, a set flag word, or neither; a
    // refused name is replaced by the channel number.
    const bool nameOk = rules.nameCrc
                            ? Crc32(0, header + kCameraNameAt, 32) == bo::ReadBE32(header + kCameraNameCrcAt)
                            : !rules.nameFlag || HostWord(header + kNamePresentAt) != 0;
    if (nameOk)
        std::memcpy(info.cameraName, header + kCameraNameAt, 32);
    else
        DefaultCameraName(info.cameraName, channel);
    const std::int64_t frameMs = PlayFrameMs(info.timeSeconds, info.timeFraction);

    // Both gates stand before the exchanges below, so the control and first-frame flags stay set
    // until a frame is really shown.
    if (m_nPlayStreamState == kPlayStreamPaused) return Drop(channel, LiveDrop::kPlayHeld);
    if (m_nPlayStreamState == kPlayResynchronising) {
        PlayResync(frameMs, PlayFrameMs(m_LastPlayFrame.timeSeconds, m_LastPlayFrame.timeFraction), s);
        return Drop(channel, LiveDrop::kPlayHeld);
    }
    if (m_bPlayControlled.exchange(0)) AnchorPlayClock(m_PlayClock, frameMs);
    // One sequence number serves all channels here, where families 2 and 3 count one per channel.
    if (m_bPlayFirstFrame.exchange(0)) ++m_nLiveSeq;
    info.liveSeq = static_cast<DWORD>(m_nLiveSeq.load());
    m_LastPlayFrame = info;
    if (ILiveScreenHost* host = m_screens.load())
        host->SetPlayClock(m_nScreenIdx, HostWord(header + kPlayClockAt));
    const bool key = info.frameKind == 0;
    if (key && m_pLink) m_pLink.load()->MarkPlayChannelSeen(channel);

    if (channel >= m_channelNum || !m_pVideoThread[channel]) {
        Drop(channel, LiveDrop::kNoDecoder);
    } else {
        FrameItemParts parts;
        parts.info = info;
        parts.header = h;
        parts.prefix.dataLength = info.size20;
        parts.prefix.liveSeq = info.liveSeq;
        parts.prefix.backwardPlay =
            (m_nPlaySpeed < 0 && m_nPlayMode == kPlayBackward) || m_nPlayMode == kPlayStepBackward;
        parts.prefix.decodeOnly = header[kDecodeOnlyAt] == 1;
        const FrameItemLayout layout = rules.prefixed ? FrameItemLayout::kS7000 : FrameItemLayout::kMain;
        QueueVideo(channel, key, MakeFrameItem(layout, parts, m_pLiveBuf + kHeader, length), true);
    }
    // The exchange above cleared this flag, so finding it set means a new control came while the
    // frame was queued. Waiting by the old clock would only delay the answer to it.
    if (m_bPlayFirstFrame) {
        Sleep(1);
        return;
    }
    const int level = m_nPlaySpeed;
    if (rules.paceAllLevels || level == 1)
        PacePlay(level, frameMs, true);
    else
        Sleep(1);
}

void CLiveStream::PlayUnit_P7000(const ProtocolHeader& h, IMultiScreen* s) {
    BYTE header[kHeader];
    CopyUnit(0, header, kHeader);
    // The header is still in network order at this point, hence the big-endian reads in the audio
    // branch.
    if (bo::ReadBE32(header + 16) != P7000VideoMagic) {
        // Audio: a packet header in the first 128 bytes, then one block behind its P7000 header.
        if (!HeardScreen() || !m_pAudioListen || bo::ReadBE32(header + kP7000PlayAudioWordAt) == 0 ||
            !m_bAudioFlag)
            return;
        BYTE audio[kP7000FrameHeaderSize];
        CopyUnit(kP7000AudioAt, audio, kP7000FrameHeaderSize);
        P7000FrameInfo a;
        if (ParseFrameHeader_P7000(audio, &a) != 2 || a.channel > 15)
            return Drop(kNoChannel, LiveDrop::kBadLength);
        const int channel = a.channel;
        // An audio unit names a single channel, so the mask is gathered over units: channels 2 and
        // 5 give 0x24.
        m_nAudioMask = m_nAudioMask | (1u << channel);
        s->SetFocusMask(m_nAudioMask, &m_nPlayFocusMask);
        int mode = -1;
        s->GetSplitState(&mode, nullptr);
        if (mode != 0 || s->GetFirstVisibleChannel() != channel)
            return Drop(channel, LiveDrop::kAudioNoFocus);
        QueueAudio(channel, kP7000AudioAt, static_cast<int>(a.dataSize));
        return;
    }

    FollowPlaySpeed(h.SpeedCode());
    CountPlayGrant();
    // From here the length, name flag and clock are read as host words, which holds only after
    // this conversion.
    NtohFrameHeader_S7000(header);
    BYTE frame[kP7000FrameHeaderSize];
    CopyUnit(kHeader, frame, kP7000FrameHeaderSize);
    P7000FrameInfo v;
    if (ParseFrameHeader_P7000(frame, &v) != 1) return Drop(kNoChannel, LiveDrop::kBadLength);
    const int channel = v.channel;
    const DWORD length = HostWord(header + kFrameLengthAt);
    // Must precede the next test, which indexes a 16-entry array with the channel.
    if (channel > 15) return Drop(kNoChannel, LiveDrop::kNoDecoder);
    if (std::int64_t(kHeader) + length > m_nAssembled) {
        m_bSkipToKey[channel] = 1;
        return Drop(channel, LiveDrop::kBadLength);
    }
    if (HostWord(header + kNamePresentAt) != 0)
        std::memcpy(v.cameraName, header + kCameraNameAt, 32);
    else
        DefaultCameraName(v.cameraName, channel);
    const std::int64_t frameMs = P7000FrameMs(header);

    if (m_nPlayStreamState == kPlayStreamPaused) {
        Sleep(0);
        return Drop(channel, LiveDrop::kPlayHeld);
    }
    if (m_nPlayStreamState == kPlayResynchronising) {
        PlayResync(frameMs, P7000FrameMs(m_LastPlayHeader), s);
        return Drop(channel, LiveDrop::kPlayHeld);
    }
    if (m_bPlayControlled.exchange(0)) AnchorPlayClock(m_PlayClock, frameMs);
    if (m_bPlayFirstFrame.exchange(0)) StartPlayChannelSequences(s);
    std::memcpy(m_LastPlayHeader, header, kHeader);
    if (ILiveScreenHost* host = m_screens.load())
        host->SetPlayClock(m_nScreenIdx, HostWord(header + kPlayClockAt));

    if (channel >= m_channelNum || !m_pVideoThread[channel]) {
        Drop(channel, LiveDrop::kNoDecoder);
    } else {
        FrameItemParts parts;
        parts.prefix.dataLength = length;
        parts.prefix.liveSeq = static_cast<DWORD>(m_nPlayChannelSeq[channel].load());
        parts.prefix.backwardPlay =
            (m_nPlaySpeed < 0 && m_nPlayMode == kPlayBackward) || m_nPlayMode == kPlayStepBackward;
        parts.prefix.decodeOnly = header[kDecodeOnlyAt] == 1;
        parts.p7000 = v;
        parts.header = h;
        parts.header.SetCamID(channel);
        QueueVideo(channel, v.keyFrame == 1,
                   MakeFrameItem(FrameItemLayout::kP7000, parts, m_pLiveBuf + kHeader, length), true);
    }
    if (m_bPlayFirstFrame) {
        Sleep(1);
        return;
    }
    const int level = m_nPlaySpeed;
    // Level -1 has no delay rule in PlayDueDelay, so the distance back from the anchor is passed
    // in: base 10000 and frame 9960 give 40 ms. The anchoring frame lies 100 ms after the base,
    // and the clamp to 0 keeps its negative distance from being taken as no delay given.
    if (level == 1)
        PacePlay(level, frameMs, false);
    else if (level == -1 && m_nPlayMode == kPlayBackward)
        PacePlay(level, frameMs, false, std::max<std::int64_t>(0, m_PlayClock.baseTime - frameMs));
    else
        Sleep(1);
}

void CLiveStream::PlayUnit_P6000(const ProtocolHeader& h, IMultiScreen* s) {
    // The frame starts the unit or follows a file-style header.
    BYTE tag[8];
    CopyUnit(0, tag, 8);
    // Where the frame begins: 0, or 192 behind a file-style header. Every later offset into the
    // unit is counted from it.
    int at = 0;
    bool fileStyle = false;
    if (bo::ReadLE32(tag) != kP6000FrameMarker) {
        if (std::memcmp(tag, "pdvr3020", 8) != 0 && std::memcmp(tag, "sdvr5030", 8) != 0) {
            DebugTrace("%04x\n", bo::ReadLE32(tag));
            return Drop(kNoChannel, LiveDrop::kBadMarker);
        }
        at = kHeader;
        fileStyle = true;
    }
    BYTE header[kP6000FrameHeaderSize];
    CopyUnit(at, header, kP6000FrameHeaderSize);
    if (bo::ReadLE32(header) != kP6000FrameMarker) return Drop(kNoChannel, LiveDrop::kBadMarker);
    P6000FrameFields fields;
    ParseFrameHeader_P6000(header, &fields);
    FrameInfo info;
    FillFrameInfo_P6000(fields, &info);
    const int channel = info.channel;
    // Counts the frame header too, as the queued item starts there. The audio part is left out of
    // this test, its offset being passed to QueueAudio separately.
    const std::int64_t frameBytes = std::int64_t(info.videoSize) + kP6000FrameHeaderSize;
    if (at + frameBytes > m_nAssembled) {
        m_bSkipToKey[channel] = 1;
        return Drop(channel, LiveDrop::kBadLength);
    }
    BYTE file[kHeader] = {};
    if (fileStyle) CopyUnit(0, file, kHeader);
    if (fileStyle && bo::ReadLE32(file + kNamePresentAt) != 0)
        std::memcpy(info.cameraName, file + kCameraNameAt, 32);
    else
        DefaultCameraName(info.cameraName, channel);

    // A frame without video carries only its audio part.
    if (info.videoSize != 0) {
        // Units without video neither change the speed nor count towards a grant.
        FollowPlaySpeed(h.SpeedCode());
        CountPlayGrant();
        const std::int64_t frameMs = std::int64_t(info.timeSeconds) * 1000 + info.timeFraction;
        if (m_nPlayStreamState == kPlayStreamPaused) {
            // Unlike the other layouts this does not return, because the audio part below is still
            // to be handled.
            Sleep(0);
            Drop(channel, LiveDrop::kPlayHeld);
        } else if (m_nPlayStreamState == kPlayResynchronising) {
            PlayResync(frameMs,
                       std::int64_t(m_LastPlayFrame.timeSeconds) * 1000 + m_LastPlayFrame.timeFraction, s);
            Drop(channel, LiveDrop::kPlayHeld);
        } else {
            if (m_bPlayControlled.exchange(0)) AnchorPlayClock(m_PlayClock, frameMs);
            if (m_bPlayFirstFrame.exchange(0)) StartPlayChannelSequences(s);
            info.liveSeq = static_cast<DWORD>(m_nPlayChannelSeq[channel].load());
            m_LastPlayFrame = info;
            if (ILiveScreenHost* host = m_screens.load()) host->SetPlayClock(m_nScreenIdx, info.timeSeconds);
            if (!m_pVideoThread[channel]) {
                Drop(channel, LiveDrop::kNoDecoder);
            } else {
                FrameItemParts parts;
                parts.info = info;
                parts.info.dataLength = static_cast<DWORD>(frameBytes);
                parts.header = h;
                parts.header.SetCamID(channel);
                // Kind 1 is the key frame here, where PlayUnit_Main takes kind 0.
                QueueVideo(
                    channel, info.frameKind == 1,
                    MakeFrameItem(FrameItemLayout::kP6000, parts, m_pLiveBuf + at, std::size_t(frameBytes)),
                    true);
            }
            if (m_bPlayFirstFrame)
                Sleep(1);
            else if (m_nPlaySpeed == 1)
                PacePlay(1, frameMs, false);
            else
                Sleep(0);
        }
    }

    // The audio part, after every frame.
    if (!HeardScreen() || info.audioLength == 0 || !m_bAudioFlag) return;
    // The selector has two readings: a mask of channels when several are carried, otherwise the
    // number of the one channel.
    const bool several = info.severalChannelAudio != 0;
    const WORD selector = info.audioSelector;
    const DWORD mask = several ? selector : 0xFFFF;
    m_nAudioMask = mask;
    s->SetFocusChannel(several ? -1 : selector);
    if (!m_pAudioListen || (several && !mask) || selector == 0xFFFF) return;
    // Blocks for several channels are found backwards from this offset, 512 bytes apart. With the
    // frame at 0 and 4000 bytes of video the base is 5576, and k 2 gives 4552. Each block is a
    // quarter of the audio length, so 2048 gives 512.
    const int base = at + kP6000AudioBase + static_cast<int>(info.videoSize);
    const int blockSize = static_cast<int>(info.audioLength / 4);
    if (several) {
        int k = 0;
        const int focus = s->GetSingleTileChannel(mask, &k);
        s->SetFocusChannel(focus);
        // No channel can be heard from this mask, so k is not used and the unit's audio is
        // dropped.
        if (focus < 0) return Drop(channel, LiveDrop::kAudioNoFocus);
        QueueAudio(focus, base - kP6000BlockStride * k, blockSize);
    } else if (s->IsFocusVisible(mask)) {
        QueueAudio(selector, base, blockSize);
    } else {
        Drop(channel, LiveDrop::kAudioNoFocus);
    }
}
