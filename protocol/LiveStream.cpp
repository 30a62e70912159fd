/*
 * Collects a recorder's live stream from fragments into one buffer, works out which channel each
 * finished unit belongs to, and passes copies to the decode queues, the audio thread or the e-map
 * popup. RecvFn_LiveData drives the path: AppendFragment gathers a unit, ProcessUnit picks the
 * parser for the generation and family, and QueueVideo, QueueEMap or QueueAudio takes the result.
 * LiveRequest creates the decode objects and asks for video, ChannelInfo handles the answer and
 * turns the stream on, and LiveStop or LiveNack takes the objects down again. m_csFrame guards the
 * decode and audio pointers against a stop on another thread. After a lost picture m_bSkipToKey
 * holds a channel back until a key frame arrives, because the pictures between build on the lost
 * one.
 */
#include "protocol/LiveStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/ConnectionHost.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveSplit.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"

namespace {

constexpr int kFrameDataOffset = kLiveStreamHeaderOffset + kStreamFrameHeaderSize;  // 324
// Family 2: a length word ahead of the packet header; the video frame header at 196, audio at 132.
constexpr int kP7000PacketOffset = 4, kP7000VideoOffset = 196, kP7000AudioOffset = 132;
// The length word counts the bytes behind itself, so the data at 196 starts 192 counted bytes in
// (196 - 4). A length word of 1192 therefore means 1000 bytes of data.
constexpr int kP7000DataBase = 192;
// Family 3: the audio part lies this far behind the video data.
constexpr int kP6000AudioBase = 1576, kP6000BlockStride = 512;

// What differs between the families that share Unit_Main. A family with neither a row here nor a
// unit function of its own has its units dropped as no-decoder.
struct FamilyRules {
    int family;
    int audioBlock;    // bytes per channel block of an audio unit
    int maskOffset;    // the audio mask in the packet header
    bool converted;    // packet header sent in network order
    bool minSize64;    // a frame below 64 bytes is rejected
    bool k7000Parser;  // size20 from bytes 40-42
    bool prefixed;     // items carry a FramePrefix
};
// The prefixed families have their audio mask at 40, the others at 36. Among the converted
// families, prefixed also picks the byte-order routine, so a new row must get both flags right
// together.
constexpr FamilyRules kRules[] = {
    {MF_K7000, 48, 36, true, true, true, false},      {MF_M7000, 48, 36, true, true, true, false},
    {MF_VX3020N, 80, 36, false, false, false, false}, {MF_TW7000, 168, 36, false, false, false, false},
    {MF_S7000, 48, 40, true, true, false, true},      {MF_N2150, 48, 40, true, true, false, true},
    {MF_VX3020, 80, 40, false, false, false, true},
};
// Null means the family has no row. ProcessUnit tests for that before it calls Unit_Main, which
// dereferences the result without a test of its own.
const FamilyRules* RulesOf(int family) {
    for (const FamilyRules& r : kRules)
        if (r.family == family) return &r;
    return nullptr;
}

}  // namespace

// Builds one block in a fixed order: prefix, frame info, site name, P7000 info, protocol header,
// data, with the parts a layout lacks left out. A kS7000 item, for example, is prefix, info, name,
// header, data. The parts written must add up to FrameItemHeadSize(layout) plus the name and the
// data, since put() moves on without checking the end. Returns null when the block cannot be made.
FrameBlockPtr MakeEMapFrameItem(FrameItemLayout layout, const FrameItemParts& parts,
                                const char siteName[kEMapSiteNameSize], const BYTE* data, std::size_t size) {
    const bool prefix = layout == FrameItemLayout::kOlder || layout == FrameItemLayout::kS7000 ||
                        layout == FrameItemLayout::kP7000;
    const bool info = layout == FrameItemLayout::kMain || layout == FrameItemLayout::kS7000 ||
                      layout == FrameItemLayout::kP6000;
    const bool p7000 = layout == FrameItemLayout::kP7000;
    FrameBlockPtr item = CFrameBlock::Make(FrameItemHeadSize(layout) + kEMapSiteNameSize + size);
    if (!item) return nullptr;
    BYTE* at = item->Data();
    auto put = [&at](const void* part, std::size_t n) {
        std::memcpy(at, part, n);
        at += n;
    };
    if (prefix) put(&parts.prefix, sizeof(FramePrefix));
    if (info) put(&parts.info, sizeof(FrameInfo));
    put(siteName, kEMapSiteNameSize);
    if (p7000) put(&parts.p7000, sizeof(P7000FrameInfo));
    put(parts.header.w, ProtocolHeader::kSize);
    // With no data the pointer may be null, and memcpy does not allow a null pointer even for zero
    // bytes.
    if (size) put(data, size);
    return item;
}

// The names are indexed by the enumerator's value, so a new LiveDrop needs its name at the same
// position. A value outside the enumeration gives an empty string.
const char* LiveDropName(LiveDrop d) {
    static constexpr const char* kNames[] = {"oversize",   "size",     "length",    "marker",     "frozen",
                                             "no-decoder", "discard",  "full",      "wait-key",   "no-focus",
                                             "audio-full", "play-off", "play-held", "older-play", "no-popup"};
    const int i = static_cast<int>(d);
    return i >= 0 && i < static_cast<int>(LiveDrop::kCount) ? kNames[i] : "";
}

// Each pointer is swapped for null before its object is stopped, so the members never point to an
// object that is being taken down.
CLiveStream::~CLiveStream() {
    for (auto& entry : m_pVideoThread) {
        CDecodeQueue* v = entry.exchange(nullptr);
        StopDecodeObject(v, StopDrain::kNone);
    }
    CAudioListenThread* a = m_pAudioListen.exchange(nullptr);
    StopAudioListenThread(a);
}

// Generation 0 is the older protocol: its units go to Unit_Older whatever the family is, and it
// has no skipping to key frames.
void CLiveStream::Configure(const Config& c) {
    m_generation = c.generation;
    m_family = c.family;
    m_channelNum = c.channelNum;
    m_slot = c.slot;
    m_screens = c.screens;
}

CLiveStream::Config CLiveStream::Cfg() const {
    return {m_generation, m_family, m_channelNum, m_slot, m_screens};
}

// Uses the name, or the host when the name is null or empty, or an empty text. The array is
// cleared first because QueueEMap copies all of it into each item, and a shorter name would
// otherwise carry the tail of the previous one. The last byte stays 0, so a long name is cut but
// still terminated.
void CLiveStream::SetSiteName(const char* name, const char* host) {
    const char* text = name && *name ? name : host ? host : "";
    CCsGuard lock(m_csSite);
    std::memset(m_szSiteName, 0, sizeof m_szSiteName);
    std::strncpy(m_szSiteName, text, sizeof m_szSiteName - 1);
}

// The caller must keep the returned object for as long as it uses the window. It is empty when
// there is no e-map host.
CEMapWindowGate::Use CLiveStream::EMap() const {
    IConnectionHost* h = m_pEMapHost;
    return h ? h->UseEMapLive() : CEMapWindowGate::Use();
}

// The e-map window keeps its own sequence number. m_pUnitEMap is set just while ProcessUnit runs,
// so this is meant to be called from within a unit.
DWORD CLiveStream::LiveSeqValue() const {
    return static_cast<DWORD>(m_pUnitEMap ? m_pUnitEMap->LiveSeq().load() : m_nLiveSeq.load());
}

// Also false when there are no screens at all, which is why the single-screen branches test
// m_screens again.
bool CLiveStream::MultiMode() const {
    return m_screens.load() && m_screens.load()->ScreenMode() == 0;
}

// A channel outside 0 to 15 is counted in the extra kNoChannel entry, so callers may pass a
// channel they could not determine. It takes m_csCounts and is called with m_csFrame held, so
// m_csFrame must not be taken while m_csCounts is held.
void CLiveStream::Drop(int channel, LiveDrop why) {
    if (channel < 0 || channel > 15) channel = kNoChannel;
    CCsGuard lock(m_csCounts);
    ++m_counts[channel].dropped[static_cast<int>(why)];
}

// kNoChannel is a valid argument here and gives the counts of units without a known channel. Other
// values out of range give zeros.
LiveChannelCounts CLiveStream::Counts(int channel) const {
    if (channel < 0 || channel > kNoChannel) return {};
    CCsGuard lock(m_csCounts);
    return m_counts[channel];
}

void CLiveStream::ResetCounts() {
    CCsGuard lock(m_csCounts);
    for (auto& c : m_counts) c = LiveChannelCounts{};
}

// Writes one line per channel that counted anything, numbered from 1. Channel 2 with 120 queued
// pictures and two lost to a full queue reads "ch03 queued 120 audio 0 dropped full 2".
CString CLiveStream::CountsText() const {
    CString out;
    CCsGuard lock(m_csCounts);
    for (int c = 0; c <= kNoChannel; ++c) {
        const LiveChannelCounts& n = m_counts[c];
        DWORD any = n.assembled + n.audio;
        for (DWORD d : n.dropped) any += d;
        if (!any) continue;
        CString line;
        if (c == kNoChannel)
            line.Format("unit queued %u audio %u dropped", n.assembled, n.audio);
        else
            line.Format("ch%02d queued %u audio %u dropped", c + 1, n.assembled, n.audio);
        for (int d = 0; d < static_cast<int>(LiveDrop::kCount); ++d)
            if (n.dropped[d]) {
                CString part;
                part.Format(" %s %u", LiveDropName(static_cast<LiveDrop>(d)), n.dropped[d]);
                line += part;
            }
        out += line;
        out += "\n";
    }
    return out;
}

// Clears just the part of the buffer that units have reached since the last reset, not the whole
// of it. m_nUsedHigh must therefore grow with each append, as AppendFragment sees to.
void CLiveStream::ResetAssembly() {
    if (m_pLiveBuf && m_nUsedHigh > 0) std::memset(m_pLiveBuf, 0, static_cast<std::size_t>(m_nUsedHigh));
    m_nUsedHigh = 0;
    m_nAssembled = 0;
    m_bOverflow = false;
}

// Copies n bytes of the unit and fills with zeros what lies past its end. The buffer is not
// cleared between units, so without the limit a short unit would be parsed with bytes of the one
// before. With 14 bytes assembled, a request for 8 from offset 10 gives 4 bytes and 4 zeros.
void CLiveStream::CopyUnit(int offset, BYTE* out, int n) const {
    std::memset(out, 0, static_cast<std::size_t>(n));
    if (offset < 0 || offset >= m_nAssembled) return;
    const int have = std::min(n, m_nAssembled - offset);
    std::memcpy(out, m_pLiveBuf + offset, static_cast<std::size_t>(have));
}

// The payload is taken off the link in each case, wanted or not, so that the next read starts at
// the next header. kFailed means the link gave out; kDropped means the unit is gone but the link
// is still in step.
CLiveStream::Fragment CLiveStream::AppendFragment(const ProtocolHeader& h, PayloadSource& in, bool accept) {
    const int size = h.PayloadSize();
    // A unit that would outgrow the buffer is read to its end and dropped.
    if (!m_pLiveBuf || m_bOverflow || m_nAssembled + size > kLiveUnitBufSize) {
        if (!in.Drain(size)) return Fragment::kFailed;
        // Stays set until the unit's last fragment. Without it a later, smaller fragment could fit
        // again and be appended behind a gap.
        m_bOverflow = true;
    } else if (!in.Read(m_pLiveBuf + m_nAssembled, size)) {
        return Fragment::kFailed;
    }
    // This test comes after the read on purpose: returning earlier would leave the payload on the
    // link to be taken for a header.
    if (!accept) {
        m_nAssembled = 0;
        m_bOverflow = false;
        return Fragment::kDropped;
    }
    if (!m_bOverflow) {
        m_nAssembled += size;
        m_nUsedHigh = std::max(m_nUsedHigh, m_nAssembled);
    }
    if (!h.LastFragment()) return Fragment::kMore;
    if (m_bOverflow) {
        DebugTrace("RecvFn_LiveData... unit past %d bytes dropped\n", kLiveUnitBufSize);
        Drop(kNoChannel, LiveDrop::kOversize);
        // The unit was never parsed, so the channel that lost a picture is unknown and all
        // channels wait for a key frame.
        if (m_generation != 0)
            for (auto& skip : m_bSkipToKey) skip = 1;
        m_nAssembled = 0;
        m_bOverflow = false;
        return Fragment::kDropped;
    }
    return Fragment::kUnit;
}

// Returns false just when reading the payload failed; a dropped unit still returns true. Outside
// generation 0, units are read but thrown away until ChannelInfo has set m_bLiveOn.
bool CLiveStream::RecvFn_LiveData(const ProtocolHeader& h, PayloadSource& in) {
    const Fragment f = AppendFragment(h, in, m_generation == 0 || m_bLiveOn);
    if (f == Fragment::kFailed) return false;
    if (f != Fragment::kUnit) return true;
    ProcessUnit(h);
    // Reset only after ProcessUnit, because the unit functions use m_nAssembled as the length of
    // the unit and as the limit for their copies.
    m_nAssembled = 0;
    m_bOverflow = false;
    return true;
}

void CLiveStream::ProcessUnit(const ProtocolHeader& h) {
    // One use of the e-map window for the whole unit: the window cannot go while its pushes run.
    const CEMapWindowGate::Use window = EMap();
    // A plain pointer borrowed from the use above, so it must not outlive it.
    m_pUnitEMap = window.get();
    // The lambda lets each unit function return early while the pointer is still cleared below,
    // ahead of the window's release at the end of the function.
    [&] {
        if (m_generation == 0) return Unit_Older(h);
        switch (m_family) {
            case MF_P7000:
                return Unit_P7000(h);
            case MF_P6000:
                return Unit_P6000(h);
            default:
                if (RulesOf(m_family)) return Unit_Main(h);
                Drop(kNoChannel, LiveDrop::kNoDecoder);
        }
    }();
    m_pUnitEMap = nullptr;
}

// The older generation sends no stream headers that need parsing here: the channel comes from the
// protocol header and the whole unit is passed on as data.
void CLiveStream::Unit_Older(const ProtocolHeader& h) {
    const int channel = h.CamID();
    FrameItemParts parts;
    parts.prefix.dataLength = static_cast<DWORD>(m_nAssembled);
    parts.prefix.liveSeq = LiveSeqValue();
    parts.header = h;
    if (m_pUnitEMap)
        return QueueEMap(m_pUnitEMap, channel, false, FrameItemLayout::kOlder, parts, m_pLiveBuf,
                         static_cast<std::size_t>(m_nAssembled));
    // Held from the lookup until the frame is queued, because a stop takes the entry out under
    // this lock before it deletes the object.
    CCsGuard lock(m_csFrame);
    CDecodeQueue* v = m_pVideoThread[channel];
    if (!v) return Drop(channel, LiveDrop::kNoDecoder);
    FrameBlockPtr item = MakeFrameItem(FrameItemLayout::kOlder, parts, m_pLiveBuf, m_nAssembled);
    if (!item) return Drop(channel, LiveDrop::kQueueFull);
    if (v->QueueFrameOlder(std::move(item)) == QueueResult::kQueued) {
        CCsGuard lock(m_csCounts);
        ++m_counts[channel].assembled;
    } else {
        Drop(channel, LiveDrop::kQueueFull);
    }
}

// Handles the families in kRules. The packet header tells audio from video, and audio leaves for
// RouteAudioBlocks. For video, the frame header gives the channel and the size, which are checked
// against the bytes received before the picture is queued.
void CLiveStream::Unit_Main(const ProtocolHeader& h) {
    const FamilyRules& rules = *RulesOf(m_family);
    BYTE packet[kStreamPacketHeaderSize];
    CopyUnit(0, packet, kStreamPacketHeaderSize);
    // Must come before the magic and the mask are read, as both are compared and used in host
    // order.
    if (rules.converted) {
        if (rules.prefixed)
            NtohPacketHeader_S7000(packet);
        else
            NtohPacketHeader_K7000(packet);
    }
    DWORD magic = 0, mask = 0;
    std::memcpy(&magic, packet + 16, 4);
    std::memcpy(&mask, packet + rules.maskOffset, 4);
    if (magic == AudioBlockMagic) return RouteAudioBlocks(mask, rules.audioBlock);

    BYTE frame[kStreamFrameHeaderSize];
    CopyUnit(kLiveStreamHeaderOffset, frame, kStreamFrameHeaderSize);
    FrameInfo info;
    if (rules.k7000Parser)
        ParseFrameHeader_K7000(frame, &info);
    else
        ParseFrameHeader(frame, &info);
    // A unit that ends before offset 324 counts as no data; the subtraction would otherwise wrap
    // to a huge unsigned length.
    const DWORD dataLength = m_nAssembled >= kFrameDataOffset ? DWORD(m_nAssembled - kFrameDataOffset) : 0;
    info.dataLength = dataLength;
    const int channel = info.channel;
    const bool tooShort = rules.minSize64 && info.size20 < 64;
    // The stated size may fall short of the data by up to 64 bytes but never exceed it. With 1040
    // bytes of data, 1000 passes (40 over), 960 fails (80 over) and 1041 fails. The first test has
    // to stay first, since the difference is unsigned and would wrap.
    if (info.size20 > dataLength || dataLength - info.size20 > 64 || tooShort) {
        m_bSkipToKey[channel] = 1;
        return Drop(channel, LiveDrop::kSizeCheck);
    }
    // The header of the last fragment travels with the picture, with its camera number replaced by
    // the channel from the frame header.
    ProtocolHeader last = h;
    last.SetCamID(channel);
    info.liveSeq = LiveSeqValue();
    if (m_bLiveFrozen) return Drop(channel, LiveDrop::kFrozen);

    FrameItemParts parts;
    parts.info = info;
    parts.header = last;
    // The prefix states the size from the frame header, while info.dataLength and the copied data
    // include the up to 64 bytes that may follow it.
    parts.prefix.dataLength = info.size20;
    parts.prefix.liveSeq = info.liveSeq;
    const FrameItemLayout layout = rules.prefixed ? FrameItemLayout::kS7000 : FrameItemLayout::kMain;
    if (m_pUnitEMap)
        return QueueEMap(m_pUnitEMap, channel, info.frameKind == 0, layout, parts,
                         m_pLiveBuf + kFrameDataOffset, dataLength);
    // An early way out that saves building the item. It is not made under the lock, so QueueVideo
    // looks the entry up again.
    if (channel >= m_channelNum || !m_pVideoThread[channel]) return Drop(channel, LiveDrop::kNoDecoder);
    FrameBlockPtr item = MakeFrameItem(layout, parts, m_pLiveBuf + kFrameDataOffset, dataLength);
    // In these families frameKind 0 is the key frame; Unit_P6000 tests for 1 instead.
    QueueVideo(channel, info.frameKind == 0, std::move(item), false);
}

// A unit starts with a big-endian length word, and the magic at 20 (4 + 16) decides between video
// and audio. Audio goes to the channel in focus or is dropped; video goes to its queue with the
// frame header at 196.
void CLiveStream::Unit_P7000(const ProtocolHeader& h) {
    BYTE word[4];
    CopyUnit(0, word, 4);
    const DWORD n = bo::ReadBE32(word);
    CopyUnit(kP7000PacketOffset + 16, word, 4);
    if (bo::ReadBE32(word) != P7000VideoMagic) {
        // Audio: one block, the header's data size from 132.
        BYTE header[kP7000FrameHeaderSize];
        CopyUnit(kP7000AudioOffset, header, kP7000FrameHeaderSize);
        P7000FrameInfo a;
        // The parser's result names the kind of frame: audio needs 2 here, and the video part
        // below needs 1. Anything else is dropped without a channel, as the parsed fields do not
        // count.
        if (ParseFrameHeader_P7000(header, &a) != 2) return Drop(kNoChannel, LiveDrop::kBadLength);
        BYTE packet[kStreamPacketHeaderSize];
        CopyUnit(kP7000PacketOffset, packet, kStreamPacketHeaderSize);
        NtohPacketHeader_P7000(packet);
        DWORD mask = 0;
        std::memcpy(&mask, packet + 40, 4);
        const int channel = a.channel;
        if (IEMapLive* e = m_pUnitEMap) {
            // Holds the popup until the function returns, so it also covers the QueueAudio call
            // that is given the pointer.
            const CEMapPopupGate::Use use = e->UsePopup();
            IEMapLivePopup* p = use.get();
            if (!p || !p->HasLiveAudio() || !mask) return;
            if (p->GetChannelSlot(mask) < 0) return Drop(channel, LiveDrop::kAudioNoFocus);
            m_nAudioMask = mask;
            QueueAudio(channel, kP7000AudioOffset, static_cast<int>(a.dataSize), p);
            return;
        }
        if (!m_pAudioListen || !mask) return;
        if (MultiMode()) {
            if (m_nScreenIdx <= 0) return;
            IMultiScreen* s = m_screens.load()->MultiScreen(m_nScreenIdx);
            if (!s) return;
            // A changed mask means other channels now send audio, so the focus is searched anew.
            // The old mask must be compared before the next line overwrites it.
            if (mask != m_nAudioMask) ReselectMultiFocus(s, mask);
            m_nAudioMask = mask;
            int mode = -1;
            s->GetSplitState(&mode, nullptr);
            // On the Multi screen this audio is played just when this screen is the heard one,
            // shows a single tile (split mode 0) and that tile is the unit's channel.
            if (m_screens.load()->HeardScreen() != m_nScreenIdx || mode != 0 ||
                s->GetFirstVisibleChannel() != channel)
                return Drop(channel, LiveDrop::kAudioNoFocus);
        } else {
            ISingleScreen* s = m_screens.load() ? m_screens.load()->SingleScreen() : nullptr;
            if (!s) return;
            if (s->FocusTile() == -1 || mask != m_nAudioMask) ReselectSingleFocus(s);
            m_nAudioMask = mask;
            if (s->GetFocusChannel(mask, m_slot) != channel) return Drop(channel, LiveDrop::kAudioNoFocus);
        }
        QueueAudio(channel, kP7000AudioOffset, static_cast<int>(a.dataSize));
        return;
    }

    BYTE header[kP7000FrameHeaderSize];
    CopyUnit(kP7000VideoOffset, header, kP7000FrameHeaderSize);
    P7000FrameInfo v;
    if (ParseFrameHeader_P7000(header, &v) != 1) return Drop(kNoChannel, LiveDrop::kBadLength);
    const int channel = v.channel;
    // The e-map popup has a queue of its own, so a decode object is required only without it.
    if (channel >= m_channelNum || channel > 15 || (!m_pUnitEMap && !m_pVideoThread[channel]))
        return Drop(channel, LiveDrop::kNoDecoder);
    // N counts the bytes behind the length word; the frame is the last N - 192 of them.
    const DWORD dataLength = n >= kP7000DataBase ? n - kP7000DataBase : 0;
    if (n + kP7000PacketOffset > static_cast<DWORD>(m_nAssembled)) {
        m_bSkipToKey[channel] = 1;
        return Drop(channel, LiveDrop::kBadLength);
    }
    if (m_bLiveFrozen) return Drop(channel, LiveDrop::kFrozen);
    FrameItemParts parts;
    parts.prefix.dataLength = dataLength;
    parts.prefix.liveSeq = LiveSeqValue();
    parts.p7000 = v;
    parts.header = h;
    parts.header.SetCamID(channel);
    if (m_pUnitEMap)
        return QueueEMap(m_pUnitEMap, channel, v.keyFrame == 1, FrameItemLayout::kP7000, parts,
                         m_pLiveBuf + kP7000VideoOffset, dataLength);
    FrameBlockPtr item =
        MakeFrameItem(FrameItemLayout::kP7000, parts, m_pLiveBuf + kP7000VideoOffset, dataLength);
    QueueVideo(channel, v.keyFrame == 1, std::move(item), true);
}

// One unit can hold a picture and audio. A bad marker or length ends the unit, but a picture that
// is frozen, refused or without a decoder still lets the audio part run. The picture is passed on
// together with its header, from offset 0.
void CLiveStream::Unit_P6000(const ProtocolHeader& h) {
    BYTE header[kP6000FrameHeaderSize];
    CopyUnit(0, header, kP6000FrameHeaderSize);
    const DWORD marker = bo::ReadLE32(header);
    if (marker != kP6000FrameMarker) {
        DebugTrace("%04x\n", marker);
        return Drop(kNoChannel, LiveDrop::kBadMarker);
    }
    P6000FrameFields fields;
    ParseFrameHeader_P6000(header, &fields);
    FrameInfo info;
    FillFrameInfo_P6000(fields, &info);
    const int channel = info.channel;
    info.liveSeq = LiveSeqValue();
    // Added in 64 bits so that a very large size in the header cannot wrap to a small one and pass
    // the test below.
    const std::int64_t frameBytes = std::int64_t(info.videoSize) + kP6000FrameHeaderSize;
    if (frameBytes > m_nAssembled) {
        m_bSkipToKey[channel] = 1;
        return Drop(channel, LiveDrop::kBadLength);
    }
    if (m_bLiveFrozen) {
        Drop(channel, LiveDrop::kFrozen);
    } else if (m_pUnitEMap) {
        FrameItemParts parts;
        parts.info = info;
        parts.info.dataLength = static_cast<DWORD>(frameBytes);
        parts.header = h;
        parts.header.SetCamID(channel);
        QueueEMap(m_pUnitEMap, channel, info.frameKind == 1, FrameItemLayout::kP6000, parts, m_pLiveBuf,
                  std::size_t(frameBytes));
    } else if (!m_pVideoThread[channel]) {
        Drop(channel, LiveDrop::kNoDecoder);
    } else {
        FrameItemParts parts;
        parts.info = info;
        parts.info.dataLength = static_cast<DWORD>(frameBytes);
        parts.header = h;
        parts.header.SetCamID(channel);
        FrameBlockPtr item =
            MakeFrameItem(FrameItemLayout::kP6000, parts, m_pLiveBuf, std::size_t(frameBytes));
        QueueVideo(channel, info.frameKind == 1, std::move(item), true);
    }

    // The audio part, behind the video, whatever became of the picture.
    if (info.audioLength == 0 || !m_bAudioFlag) return;
    const bool several = info.severalChannelAudio != 0;
    const WORD selector = info.audioSelector;
    // The popup finds a single channel's position among all sixteen.
    const DWORD single = m_pUnitEMap ? 0xFFFFu : (1u << (selector & 15));
    // The selector is a bit mask when several channels send audio and a channel number when one
    // does. Selector 5 alone gives 0x20, while 0x21 with several means channels 0 and 5. 0xFFFF
    // stands for no channel and gives 0, which ends the audio part further down.
    const DWORD mask = selector == 0xFFFF ? 0 : several ? selector : single;
    m_nAudioMask = mask;
    const int blockSize = static_cast<int>(info.audioLength / 4);
    const int base = kP6000AudioBase + static_cast<int>(info.videoSize);
    // With several channels the blocks lie in reverse order, block 0 last. For a videoSize of
    // 10000 the base is 11576, and block 2 starts 1024 bytes before it, at 10552.
    auto blockAt = [&](int k) { return several ? base - kP6000BlockStride * k : base; };
    if (IEMapLive* e = m_pUnitEMap) {
        const CEMapPopupGate::Use use = e->UsePopup();
        IEMapLivePopup* p = use.get();
        if (!p || !p->HasLiveAudio() || !mask) return;
        const int k = p->GetChannelSlot(mask);
        if (k < 0) return Drop(channel, LiveDrop::kAudioNoFocus);
        QueueAudio(channel, blockAt(k), blockSize, p);
        return;
    }
    if (MultiMode()) {
        if (m_nScreenIdx <= 0) return;
        IMultiScreen* s = m_screens.load()->MultiScreen(m_nScreenIdx);
        if (!s) return;
        // A single sender becomes the focus at once. With several there is no focus until the tile
        // on show is looked up below.
        s->SetFocusChannel(several ? -1 : selector);
        if (!m_pAudioListen || !mask) return;
        int k = 0;
        if (several) {
            // Gives both the channel of the single tile and, in k, the position of its audio
            // block.
            const int focus = s->GetSingleTileChannel(mask, &k);
            s->SetFocusChannel(focus);
            if (focus < 0) return Drop(channel, LiveDrop::kAudioNoFocus);
        } else if (!s->IsFocusVisible(mask)) {
            return Drop(channel, LiveDrop::kAudioNoFocus);
        }
        if (m_screens.load()->HeardScreen() != m_nScreenIdx) return;
        {
            // The thread's state may be read only under the frame lock, as a stop could delete it.
            // The lock is given up again before QueueAudio, which takes it and looks the thread up
            // afresh.
            CCsGuard lock(m_csFrame);
            CAudioListenThread* a = m_pAudioListen;
            if (!a || a->m_nThreadID == 0) return;
        }
        QueueAudio(several ? s->FocusChannel() : selector, blockAt(k), blockSize);
        return;
    }
    ISingleScreen* s = m_screens.load() ? m_screens.load()->SingleScreen() : nullptr;
    if (!s || !m_pAudioListen || !mask) return;
    if (s->FocusTile() == -1) ReselectSingleFocus(s);
    if (several) {
        // The index picks the block within the unit and GetFocusChannel names the channel it is
        // counted under; both come from the same mask and slot.
        const int k = s->GetFocusIndex(mask, m_slot);
        if (k < 0) return Drop(channel, LiveDrop::kAudioNoFocus);
        QueueAudio(s->GetFocusChannel(mask, m_slot), blockAt(k), blockSize);
    } else if (s->GetFocusChannel(mask, m_slot) == selector) {
        QueueAudio(selector, blockAt(0), blockSize);
    } else {
        Drop(channel, LiveDrop::kAudioNoFocus);
    }
}

// Queues one picture for a channel's decode object, or drops it and counts why. The item may be
// null when its block could not be made, which is treated like a full queue. With yield set, the
// thread gives up its time slice afterwards.
void CLiveStream::QueueVideo(int channel, bool keyFrame, FrameBlockPtr item, bool yield) {
    CDecodeQueue* v = nullptr;
    bool queued = false;
    LiveDrop why = LiveDrop::kQueueFull;
    {
        CCsGuard outer(m_csFrame);
        v = m_pVideoThread[channel];
        if (!v) {
            why = LiveDrop::kNoDecoder;
        } else if (v->m_bDiscard) {
            why = LiveDrop::kDiscarded;
        } else {
            // The queue's lock is taken inside the frame lock. Code that needs both must keep this
            // order, or two threads could wait for each other.
            CCsGuard inner(v->m_csQueue);
            if (v->m_pQueue && v->m_pQueue->GetCount() < kFrameQueueLimit && item) {
                // Cleared before the test below, so the key frame itself is the first picture to
                // get through again.
                if (keyFrame) m_bSkipToKey[channel] = 0;
                if (!m_bSkipToKey[channel]) {
                    v->m_pQueue->AddTail(std::move(item));
                    queued = true;
                } else {
                    why = LiveDrop::kWaitKey;
                }
            } else {
                // The picture is lost, and later ones build on it, so the channel waits for the
                // next key frame.
                m_bSkipToKey[channel] = 1;
            }
        }
        // Still under the frame lock: a stop clears the entry under it before deleting the object.
        if (v && v->m_hFrameEvent) v->m_hFrameEvent->SetEvent();
    }
    // Done after the frame lock is released, so that the decode thread can run without meeting it.
    if (yield) Sleep(0);
    if (!queued) return Drop(channel, why);
    CCsGuard lock(m_csCounts);
    ++m_counts[channel].assembled;
}

// The popup's counterpart of QueueVideo: one queue for all channels, with the site name in each
// item. The item is built only once the queue has room and the channel is not waiting for a key
// frame, so a refused picture costs no copy.
void CLiveStream::QueueEMap(IEMapLive* e, int channel, bool keyFrame, FrameItemLayout layout,
                            const FrameItemParts& parts, const BYTE* data, std::size_t size) {
    const CEMapPopupGate::Use use = e->UsePopup();
    IEMapLivePopup* p = use.get();
    if (!p) return Drop(channel, LiveDrop::kNoPopup);
    char site[kEMapSiteNameSize];
    {
        // The name is copied out first so that m_csSite is not held together with the queue's
        // lock.
        CCsGuard lock(m_csSite);
        std::memcpy(site, m_szSiteName, sizeof site);
    }
    // The older generation has no key-frame skipping; its queue is bounded as its decode objects' are.
    const bool older = layout == FrameItemLayout::kOlder;
    const int limit = older ? kOlderFrameQueueLimit : kFrameQueueLimit;
    EMapFrameQueue& q = p->FrameQueue();
    bool queued = false;
    LiveDrop why = LiveDrop::kQueueFull;
    {
        CCsGuard lock(q.m_csQueue);
        if (q.m_pQueue && q.m_pQueue->GetCount() < limit) {
            if (keyFrame) m_bSkipToKey[channel] = 0;
            // Older units carry no key-frame mark and are passed in with keyFrame false, so the
            // skip flag must not hold them back.
            if (older || !m_bSkipToKey[channel]) {
                FrameBlockPtr item = MakeEMapFrameItem(layout, parts, site, data, size);
                if (item) {
                    q.m_pQueue->AddTail(std::move(item));
                    queued = true;
                }
            } else {
                why = LiveDrop::kWaitKey;
            }
        } else if (!older) {
            m_bSkipToKey[channel] = 1;
        }
    }
    q.m_hEvent.SetEvent();
    if (!older) Sleep(0);
    if (!queued) return Drop(channel, why);
    CCsGuard lock(m_csCounts);
    ++m_counts[channel].assembled;
}

// Copies one audio block out of the unit, because the buffer is used again for the next one, and
// gives it to the popup or else to the audio thread. Offset and size stem from the stream, so they
// are checked in 64 bits against the assembled length: with 1000 bytes, a block of 48 at 960 would
// end at 1008 and is dropped.
bool CLiveStream::QueueAudio(int channel, int offset, int size, IEMapLivePopup* popup) {
    if (offset < 0 || size <= 0 || std::int64_t(offset) + size > m_nAssembled) {
        Drop(channel, LiveDrop::kBadLength);
        return false;
    }
    FrameBlockPtr block = CFrameBlock::Copy(m_pLiveBuf + offset, static_cast<std::size_t>(size));
    bool queued = false;
    if (popup) {
        // The block is tested first, so a failed copy is never pushed and counts as a full audio
        // queue.
        queued = block && popup->PushLiveAudio(std::move(block));
    } else {
        CCsGuard frame(m_csFrame);
        CAudioListenThread* a = m_pAudioListen;
        queued = block && a && a->Push(std::move(block)) == QueueResult::kQueued;
    }
    if (!queued) {
        Drop(channel, LiveDrop::kAudioFull);
        return false;
    }
    CCsGuard lock(m_csCounts);
    ++m_counts[channel < 0 || channel > 15 ? kNoChannel : channel].audio;
    return true;
}

// Steps the focus through tiles 0 to 63, wrapping round, until it is on a visible one, or leaves
// it at -1. Starting from -1, the first pass tests no tile, hence 65 passes for 64 tiles.
void CLiveStream::ReselectSingleFocus(ISingleScreen* s) {
    for (int i = 0; i < 65; ++i) {
        if (s->IsFocusVisible()) return;
        const int next = s->FocusTile() + 1;
        s->SetFocusTile(next >= 64 ? 0 : next);
    }
    s->SetFocusTile(-1);
}

// The same search over channels, with one pass more than there are channels for a start at -1. The
// count is at least 1, so with no channels the search still ends, trying channel 0.
void CLiveStream::ReselectMultiFocus(IMultiScreen* s, DWORD mask) {
    const int n = std::max(1, m_channelNum.load());
    for (int i = 0; i < n + 1; ++i) {
        if (s->IsFocusVisible(mask)) return;
        const int next = s->FocusChannel() + 1;
        s->SetFocusChannel(next >= n ? 0 : next);
    }
    s->SetFocusChannel(-1);
}

// Picks the one block that belongs to the channel in focus from a unit with a block for each set
// bit of the mask. k is that block's position; it comes from the popup, the Multi screen or the
// single screen, and a negative k means none of the senders is in focus.
void CLiveStream::RouteAudioBlocks(DWORD mask, int blockSize) {
    const CEMapPopupGate::Use use = m_pUnitEMap ? m_pUnitEMap->UsePopup() : CEMapPopupGate::Use();
    IEMapLivePopup* popup = use.get();
    if (m_pUnitEMap) {
        if (!popup || !popup->HasLiveAudio() || !mask) return;
    } else if (!m_pAudioListen || !mask) {
        return;
    }
    int k = -1;
    if (popup) {
        k = popup->GetChannelSlot(mask);
        if (k >= 0) m_nAudioMask = mask;
    } else if (MultiMode()) {
        if (m_nScreenIdx <= 0) return;
        IMultiScreen* s = m_screens.load()->MultiScreen(m_nScreenIdx);
        if (!s) return;
        // Compared before the mask is stored; the other way round, a change of senders would never
        // start a new search.
        if (mask != m_nAudioMask) ReselectMultiFocus(s, mask);
        m_nAudioMask = mask;
        if (m_screens.load()->HeardScreen() != m_nScreenIdx) return;
        k = s->GetFocusIndex(mask);
    } else {
        ISingleScreen* s = m_screens.load() ? m_screens.load()->SingleScreen() : nullptr;
        if (!s) return;
        if (s->FocusTile() == -1 || mask != m_nAudioMask) ReselectSingleFocus(s);
        m_nAudioMask = mask;
        k = s->GetFocusIndex(mask, m_slot);
    }
    if (k < 0) return Drop(kNoChannel, LiveDrop::kAudioNoFocus);
    // The channel of block k: the k-th set bit of the mask.
    int channel = -1;
    // For mask 0x29 (channels 0, 3 and 5) k = 1 gives channel 3, whose block starts one blockSize
    // behind the packet header. If k is past the last set bit the channel stays -1 and is counted
    // under kNoChannel.
    for (int c = 0, seen = 0; c < 16; ++c)
        if ((mask >> c) & 1) {
            if (seen++ == k) {
                channel = c;
                break;
            }
        }
    QueueAudio(channel, kStreamPacketHeaderSize + k * blockSize, blockSize, popup);
}

IMultiScreen* CLiveStream::Screen() const {
    if (!m_screens.load() || m_nScreenIdx <= 0) return nullptr;
    return m_screens.load()->MultiScreen(m_nScreenIdx);
}

// Stops the decode objects of all 16 channels. Each is stopped outside the frame lock, so a stop
// that waits for its thread does not block others that need the lock. A tile on the single screen
// is released only after its object has been stopped.
void CLiveStream::StopVideoThreads(StopDrain drain) {
    for (int c = 0; c < 16; ++c) {
        CDecodeQueue* v = nullptr;
        {
            // Taken out under the lock: a play stop on another thread finds it gone.
            CCsGuard lock(m_csFrame);
            v = m_pVideoThread[c].exchange(nullptr);
        }
        if (!v) continue;
        if (drain == StopDrain::kDiscardAndWait) v->m_bDiscard = 1;
        StopDecodeObject(v, drain);
        if (!MultiMode() && m_screens.load() && m_screens.load()->SingleScreen())
            m_screens.load()->SingleScreen()->ReleaseTile(m_slot, c);
    }
}

// The pointer is taken out under the lock and stopped outside it, as for the decode objects, so
// QueueAudio finds either a live thread or null.
void CLiveStream::StopAudioThread() {
    CAudioListenThread* a = nullptr;
    {
        CCsGuard lock(m_csFrame);
        a = m_pAudioListen.exchange(nullptr);
    }
    StopAudioListenThread(a);
}

// Stops the old thread first, so there is never a second one. Without an audio output, or when the
// allocation fails, the pointer is null and the audio paths pass over their blocks.
void CLiveStream::StartAudioThread() {
    StopAudioThread();
    if (!m_pLink || !m_pLink.load()->HasAudioOut()) return;
    if (MultiMode()) {
        // No focus and a zero mask make the first audio unit search for a focus: units with an
        // empty mask are turned away earlier, so the first one to get through differs from 0.
        if (IMultiScreen* s = Screen()) s->SetFocusChannel(-1);
        m_nAudioMask = 0;
    }
    auto* a = new (std::nothrow) CAudioListenThread(m_pLink.load()->VideoHost(), m_slot, m_nScreenIdx, 0);
    CCsGuard lock(m_csFrame);
    m_pAudioListen = a;
}

// Prepares screen, decode objects and audio before the request goes out, so that the first
// pictures find their queues. ChannelInfo completes it.
void CLiveStream::LiveRequest(int screen, CVideoThread** made) {
    // One request at a time, live or play. ChannelInfo ends the pending state, and so does
    // LiveNack outside generation 0.
    if (m_bLiveRequestPending || (m_pLink && m_pLink.load()->PlayRequestPending())) return;
    m_bLiveRequestPending = 1;
    m_nScreenIdx = screen;
    m_nAudioMask = 0;
    IMultiScreen* s = MultiMode() ? Screen() : nullptr;
    bool emap = false;
    {
        const CEMapWindowGate::Use window = EMap();
        emap = window.get() != nullptr;
        if (emap)
            window.get()->LiveSeq() = 0;
        else
            m_nLiveSeq = 0;
    }
    if (s && !emap) {
        s->SetChannelMask(0, true);
        s->Repaint(true);
        s->SetSource(1);
        s->SetSourceFamily(m_generation == 0 ? 0 : m_family.load());
    }
    if (s && m_generation != 0) {
        const LiveSplit& split = LiveSplitForChannels(m_channelNum);
        m_screens.load()->SetScreenSplitButton(screen, -1);
        s->SetSplitMode(split.mode);
        m_screens.load()->SetScreenSplitButton(screen, split.button);
        s->SetPagesPerSplit(split.pages);
        s->ClearNewFrameMask();
        m_nRequestedSplit = split.mode;
    }
    // Decoding has to begin with a key frame, so each channel waits for its first one.
    for (auto& skip : m_bSkipToKey) skip = 1;
    IVideoThreadHost* host = m_pLink ? m_pLink.load()->VideoHost() : nullptr;
    for (int c = 0; c < m_channelNum && c < 16; ++c)
        if (!m_pVideoThread[c]) {
            // Takes a prepared thread out of the caller's array, so what is left there still
            // belongs to the caller. Channels that already have a decode object keep it and leave
            // their prepared thread in the array.
            CVideoThread* ready = made ? std::exchange(made[c], nullptr) : nullptr;
            CDecodeQueue* v = ready ? ready : NewDecodeObject(host, m_slot, m_nScreenIdx, c);
            {
                CCsGuard lock(m_csFrame);
                m_pVideoThread[c] = v;
            }
            // Started only after it has been entered in the table, so it never runs without being
            // reachable by a stop.
            if (ready) ready->Start();
        }
    if (m_generation != 0) StartAudioThread();
    const WORD mask = m_wChannelMask;
    if (m_pLink) {
        if (m_generation == 0) {
            // The older generation carries the channel mask in the header and has no payload.
            ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_REQ_OLD);
            h.SetWord2(mask);
            m_pLink.load()->SendToRecorder(h, nullptr, 0);
        } else {
            BYTE payload[4];
            // The newer generation sends the mask as four big-endian bytes: channels 0 and 2 go
            // out as 00 00 00 05.
            bo::WriteBE32(payload, mask);
            ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_REQ, 4);
            DebugTrace("Send... LIVE_REQ...\n");
            m_pLink.load()->SendToRecorder(h, payload, 4);
        }
    }
    m_bLiveFrozen = 0;
}

// Handles the recorder's answer: the low 16 bits are the channels it has, the high 16 bits the
// covert ones. 0x00040007 means channels 0 to 2 exist and channel 2 is covert. The sequence number
// is raised first, so pictures queued from now on carry a new one.
void CLiveStream::ChannelInfo(const BYTE* payload, int length) {
    bool emap = false;
    {
        const CEMapWindowGate::Use window = EMap();
        emap = window.get() != nullptr;
        if (emap)
            ++window.get()->LiveSeq();
        else
            ++m_nLiveSeq;
    }
    {
        CCsGuard lock(m_csFrame);
        ResetAssembly();
    }
    // A payload under 4 bytes reads its missing bytes as 0.
    BYTE word[4] = {};
    if (payload && length > 0) std::memcpy(word, payload, static_cast<std::size_t>(std::min(length, 4)));
    DWORD nChInfo = bo::ReadBE32(word);
    if (m_family == MF_P6000) DebugTrace("nChInfo : 0x%x\n", nChInfo);
    IMultiScreen* s = MultiMode() ? Screen() : nullptr;
    if (m_generation == 0) {
        if (s) {
            s->SetChannelMask(0, false);
            s->Repaint(false);
        }
    } else if (emap) {
        const CEMapWindowGate::Use window = EMap();
        const CEMapPopupGate::Use use = window.get() ? window.get()->UsePopup() : CEMapPopupGate::Use();
        if (IEMapLivePopup* p = use.get()) p->Repaint(false);
    } else {
        WORD covert = 0, gone = 0;
        {
            // Under the frame lock: a live stop on another thread takes the decode objects out and deletes
            // them under it.
            CCsGuard frame(m_csFrame);
            // Both masks cover just channels that have a decode object. They are collected under
            // the lock, and the tiles are released from them after it has been given up.
            for (int c = 0; c < m_channelNum && c < 16; ++c) {
                CDecodeQueue* v = m_pVideoThread[c];
                if (!v) continue;
                CCsGuard lock(v->m_csState);
                if ((nChInfo >> (16 + c)) & 1) covert |= WORD(1u << c);
                if (!((nChInfo >> c) & 1)) gone |= WORD(1u << c);
            }
        }
        if (!MultiMode() && m_screens.load() && m_screens.load()->SingleScreen())
            for (int c = 0; c < 16; ++c)
                if ((gone >> c) & 1) m_screens.load()->SingleScreen()->ReleaseTile(m_slot, c);
        m_wCovertMask = covert;
        if (MultiMode()) {
            // A viewer without the right to covert channels gets them removed from the mask, so
            // the Multi screen does not list them.
            if (!m_pLink || !m_pLink.load()->MayViewCovert())
                for (int c = 0; c < 16; ++c)
                    if (m_pLink && m_pLink.load()->CovertSetting(c)) nChInfo &= ~(1u << c);
            if (s && s->SetChannelMask(nChInfo, false)) s->Repaint(false);
        }
    }
    m_bLiveOn = 1;
    // Only now: a screen that sees the request answered must also see the live video on, or it asks again.
    m_bLiveRequestPending = 0;
    if (m_pLink) m_pLink.load()->PostHealthCheckState();
}

// Sends the stop and takes everything down without waiting for an answer. The screen index is
// needed throughout, by Screen() and the split button, so it is cleared near the end.
void CLiveStream::LiveStop() {
    if (m_pLink) {
        // If the slot was lost, the mask and screen are remembered; a normal stop remembers zeros.
        // This must come before the mask is cleared below.
        const bool lost = m_pLink.load()->SlotLost();
        m_pLink.load()->RememberLive(lost ? m_wChannelMask.load() : 0, lost ? m_nScreenIdx.load() : 0);
    }
    m_wChannelMask = 0;
    if (m_pLink) {
        m_pLink.load()->ClearPlayMasks();
        ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_STOP);
        m_pLink.load()->SendToRecorder(h, nullptr, 0);
    }
    DebugTrace("Send...LIVE_STOP...%d\n", m_slot.load());
    // What the stream assembled and dropped, per channel, for the trace.
    DebugTrace("Live counts...%d\n%s", m_slot.load(), static_cast<const char*>(CountsText()));
    StopAudioThread();
    if (m_pLink) m_pLink.load()->ClosePtzWindow();
    m_bLiveFrozen = 0;
    StopVideoThreads(StopDrain::kDiscardAndWait);
    if (!MultiMode()) {
        if (ISingleScreen* single = m_screens.load() ? m_screens.load()->SingleScreen() : nullptr) {
            // StopVideoThreads released just the tiles of channels with a decode object; this
            // covers the rest of the 16.
            for (int c = 0; c < 16; ++c) single->ReleaseTile(m_slot, c);
            single->Repaint(true);
        }
    } else if (IMultiScreen* s = Screen()) {
        s->SetChannelMask(0, false);
        s->Repaint(true);
        s->SetSplitMode(SPLIT_16);
        s->SetVideoMask(0);
        s->HoldPageAdvance(false);
        m_screens.load()->SetScreenSplitButton(m_nScreenIdx, SplitButtonOfMode(SPLIT_16));
        s->SetSource(0);
        s->ClearChannelEvents();
    }
    m_nRequestedSplit = -1;
    m_nLiveSeq = 0;
    m_bLiveOn = 0;
    m_nScreenIdx = 0;
    if (m_pLink) m_pLink.load()->PostHealthCheckState();
}

// The recorder refused the live request. The older generation just traces it; otherwise the audio
// thread and the decode objects made for the request are removed.
void CLiveStream::LiveNack(int result) {
    DebugTrace("RecvFn_LiveNack... %d\n", result);
    if (m_generation == 0) return;
    if (result == 1 && m_pLink) m_pLink.load()->PostErrorNotice(5);
    StopAudioThread();
    // The refused request would otherwise stay pending for good and its decode objects idle: a later
    // request could never be made.
    m_bLiveRequestPending = 0;
    StopVideoThreads(StopDrain::kNone);
}

// Nothing has to be undone here, since LiveStop has already taken the stream down on its own side.
void CLiveStream::LiveStopNack(int result) {
    DebugTrace("RecvFn_LiveStopNack... %d\n", result);
    if (result == 1 && m_pLink) m_pLink.load()->PostErrorNotice(5);
}
