// Live frame reassembly of one connection: fragments of live data (code 18) are appended in the
// connection's reassembly buffer until the last one, and the unit is then checked and handed on, a
// video frame to its channel's decode object and an audio block to the connection's audio object.
// Five layouts: the older generation's and the newer one's for families 1/4/8/10, 5/6/7, 2 and 3.
//
// Every length the recorder gives is checked against the assembled unit: a unit that would outgrow
// the buffer is read to its end and dropped, and no header, frame or audio block is read past the
// bytes received. Only a failed read ends the connection. Counts of what was queued and dropped, and
// why, are kept per channel.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/EMapLive.h"
#include "protocol/LiveScreens.h"
#include "protocol/PayloadSource.h"
#include "protocol/PlayStream.h"
#include "records/ProtocolHeader.h"

constexpr int kLiveUnitBufSize = 6371328;

// Why a unit was not handed on.
enum class LiveDrop : int {
    kOversize,      // the fragments outgrew the buffer
    kSizeCheck,     // the frame header's size disagrees with the data received
    kBadLength,     // a length or offset of the unit points past it
    kBadMarker,     // a family-3 unit without its marker
    kFrozen,        // live frozen
    kNoDecoder,     // no decode object, or a channel beyond the recorder's
    kDiscarded,     // the decode object is being stopped
    kQueueFull,     // the queue was full: the channel waits for a key frame
    kWaitKey,       // not a key frame while the channel waits for one
    kAudioNoFocus,  // no audio block for the heard channel
    kAudioFull,     // the audio queue was full or missing
    kPlayOff,       // play data without a play on, or without its Multi screen
    kPlayHeld,      // play data while the stream is paused or resynchronising
    kOlderPlay,     // play data on an older-generation connection
    kNoPopup,       // the e-map window is open without its live popup
    kCount,
};
const char* LiveDropName(LiveDrop d);

struct LiveChannelCounts {
    DWORD assembled = 0;  // video frames queued
    DWORD audio = 0;      // audio blocks queued
    std::array<DWORD, static_cast<int>(LiveDrop::kCount)> dropped{};
};

// What the live side asks of its connection and, through it, of the main window.
class ILiveLink {
public:
    virtual ~ILiveLink() = default;
    // SendPacket under the global send lock; false when it could not be sent.
    virtual bool SendToRecorder(ProtocolHeader& h, const void* payload, int length) = 0;
    virtual bool PlayRequestPending() const = 0;
    virtual bool HasAudioOut() const = 0;
    // The logged-in account may see covert channels.
    virtual bool MayViewCovert() const = 0;
    // The recorder's covert setting of a channel in its last configuration push.
    virtual bool CovertSetting(int channel) const = 0;
    // The slot's record says the connection was lost (state 2).
    virtual bool SlotLost() const = 0;
    // Remembers the live mask and screen in the slot's record (mask 0: nothing to restore).
    virtual void RememberLive(WORD mask, int screen) = 0;
    // The play masks that a live stop clears.
    virtual void ClearPlayMasks() = 0;
    virtual void ClosePtzWindow() = 0;
    // WM_CONN_STATE_CHANGED to the health check when it is open.
    virtual void PostHealthCheckState() = 0;
    // WM_ERROR_NOTICE of `kind` (detail 0) about this slot.
    virtual void PostErrorNotice(int kind) = 0;
    virtual IVideoThreadHost* VideoHost() = 0;

    // Remote play.
    virtual bool RemotePlayOn() const = 0;
    // SendCommand: the message, then its pause; false when it could not be sent.
    virtual bool SendCommandToRecorder(int code, const void* payload, int length) = 0;
    virtual bool ProductV12() const = 0;
    // The receive thread is being stopped: pacing ends.
    virtual bool StopRecvAsked() const = 0;
    virtual void MarkPlayChannelSeen(int channel) = 0;
};

class IConnectionHost;

class CLiveStream : public PlayStreamState {
public:
    // Index of the counts of units whose channel is not known.
    static constexpr int kNoChannel = 16;

    struct Config {
        int generation = 1;
        int family = 0;
        int channelNum = 16;
        int slot = 0;
        ILiveScreenHost* screens = nullptr;
    };

    CLiveStream() = default;
    // Whatever decode and audio objects are left go with the stream.
    ~CLiveStream();
    CLiveStream(const CLiveStream&) = delete;
    CLiveStream& operator=(const CLiveStream&) = delete;

    // Any thread: the handlers read the configuration on the receive thread, requests on theirs.
    void Configure(const Config& c);
    void SetLink(ILiveLink* link) { m_pLink = link; }
    // The program asked for the e-map window at every unit.
    void SetEMapHost(IConnectionHost* host) { m_pEMapHost = host; }
    // The site name of the e-map popup's items: `name`, or `host` when it is empty.
    void SetSiteName(const char* name, const char* host);

    // The live request for `screen` of the channels in m_wChannelMask; ignored while a live or play
    // request is outstanding. `made`: 16 entries, a decoder per channel made beforehand with its
    // source (CVideoThread's held start) or null; the request takes and starts those it places, in
    // place of making its own, and leaves the rest to the caller.
    void LiveRequest(int screen, CVideoThread** made = nullptr);
    // LIVE_CHANNEL_INFO's payload (missing bytes read as 0).
    void ChannelInfo(const BYTE* payload, int length);
    void LiveStop();
    // LIVE_NACK: the request is over; its decode objects and the audio object go.
    void LiveNack(int result);
    void LiveStopNack(int result);
    void StartAudioThread();
    void StopAudioThread();
    // Stops, releases and deletes every decode object, draining first when asked.
    void StopVideoThreads(StopDrain drain);
    Config Cfg() const;
    // The connection's reassembly buffer (kLiveUnitBufSize bytes); the stream does not own it.
    void SetBuffer(BYTE* buffer) { m_pLiveBuf = buffer; }

    // Handler of one live data message; false only when its payload cannot be read.
    bool RecvFn_LiveData(const ProtocolHeader& h, PayloadSource& in);
    // Handler of one remote-play data message (code 266); false only when its payload cannot be read.
    // Paces the receive thread to the recording times.
    bool RecvFn_PlayData(const ProtocolHeader& h, PayloadSource& in);
    // The recorder's event mask to the screen showing it: one channel's mark, or all sixteen for
    // channel -1 (protocol/LiveEvents.cpp).
    void ShowEventMask(DWORD mask, int channel);
    // Back to idle with nothing assembled (LIVE_CHANNEL_INFO); zeroes what the last units used.
    void ResetAssembly();

    LiveChannelCounts Counts(int channel) const;
    // One line per channel that saw anything: "ch01 queued 25 audio 3 dropped size 1 wait-key 4".
    CString CountsText() const;
    void ResetCounts();

    // Live members of the connection.
    BYTE* m_pLiveBuf = nullptr;
    int m_nAssembled = 0;
    std::atomic<BYTE> m_bSkipToKey[16] = {};
    std::atomic<int> m_nLiveSeq{0};
    std::atomic<BYTE> m_bLiveOn{0};
    std::atomic<BYTE> m_bLiveFrozen{0};
    std::atomic<BYTE> m_bAudioFlag{0};  // audio flag of the last received header
    std::atomic<DWORD> m_nAudioMask{0};
    std::atomic<int> m_nScreenIdx{0};
    std::atomic<WORD> m_wChannelMask{0};
    std::atomic<WORD> m_wCovertMask{0};
    std::atomic<BYTE> m_bLiveRequestPending{0};
    // The split a Multi screen was given by the last request.
    std::atomic<int> m_nRequestedSplit{-1};
    // Set and cleared under m_csFrame, so a push never meets an object being deleted.
    std::atomic<CDecodeQueue*> m_pVideoThread[16] = {};
    std::atomic<CAudioListenThread*> m_pAudioListen{nullptr};
    CCriticalSection m_csFrame;

private:
    // The fragment step shared by live and play data.
    enum class Fragment { kFailed, kMore, kUnit, kDropped };
    Fragment AppendFragment(const ProtocolHeader& h, PayloadSource& in, bool accept);
    void ProcessUnit(const ProtocolHeader& h);
    // Remote play (protocol/PlayStream.cpp).
    void PlayUnit_Main(const ProtocolHeader& h, IMultiScreen* s);  // families 1, 4-8, 10
    void PlayUnit_P7000(const ProtocolHeader& h, IMultiScreen* s);
    void PlayUnit_P6000(const ProtocolHeader& h, IMultiScreen* s);
    // The speed code of a video unit: the level, and the audio muted away from level 1.
    void FollowPlaySpeed(int code);
    // The grant due before counting this video unit.
    void CountPlayGrant();
    void SendPlayGrant(int frames);
    // A frame while resynchronising: t against the last shown frame's time.
    void PlayResync(std::int64_t t, std::int64_t tLast, IMultiScreen* s);
    // Pauses, steps, sends the channel mask and a grant of 1.
    void ResumePlayStepping(int stepCode, IMultiScreen* s);
    // A first frame of families 2 and 3: the channels that were not visible start a new sequence.
    void StartPlayChannelSequences(IMultiScreen* s);
    void PacePlay(int level, std::int64_t frameMs, bool lateReanchor, std::int64_t backwardDue = -1);
    bool HeardScreen() const;
    void Unit_Older(const ProtocolHeader& h);
    void Unit_Main(const ProtocolHeader& h);  // families 1, 4, 8, 10 and, with its differences, 5, 6, 7
    void Unit_P7000(const ProtocolHeader& h);
    void Unit_P6000(const ProtocolHeader& h);
    // The 20-entry producer contract with the key-frame skipping.
    void QueueVideo(int channel, bool keyFrame, FrameBlockPtr item, bool yield);
    // The same contract on the e-map popup's queue (the older generation: bounded, no skipping).
    void QueueEMap(IEMapLive* e, int channel, bool keyFrame, FrameItemLayout layout,
                   const FrameItemParts& parts, const BYTE* data, std::size_t size);
    // The block at [offset, offset + size) of the unit to the audio object, or to the popup's when
    // given; false when it is not there.
    bool QueueAudio(int channel, int offset, int size, IEMapLivePopup* popup = nullptr);
    // The e-map window, asked once per unit; null while it is closed.
    CEMapWindowGate::Use EMap() const;
    // The sequence number queued frames carry: the e-map window's while it is open.
    DWORD LiveSeqValue() const;
    // The focus walks of the audio routing.
    void ReselectSingleFocus(ISingleScreen* s);
    void ReselectMultiFocus(IMultiScreen* s, DWORD mask);
    void RouteAudioBlocks(DWORD mask, int blockSize);
    void Drop(int channel, LiveDrop why);
    // Copies `n` bytes at `offset` of the unit; bytes not received read as 0.
    void CopyUnit(int offset, BYTE* out, int n) const;
    bool MultiMode() const;

    IMultiScreen* Screen() const;

    std::atomic<int> m_generation{1}, m_family{0}, m_channelNum{16}, m_slot{0};
    std::atomic<ILiveScreenHost*> m_screens{nullptr};
    std::atomic<ILiveLink*> m_pLink{nullptr};  // set by each request, on its own thread
    std::atomic<IConnectionHost*> m_pEMapHost{nullptr};
    IEMapLive* m_pUnitEMap = nullptr;  // the e-map window of the unit being processed
    mutable CCriticalSection m_csSite;
    char m_szSiteName[kEMapSiteNameSize] = {};
    bool m_bOverflow = false;
    int m_nUsedHigh = 0;
    mutable CCriticalSection m_csCounts;
    LiveChannelCounts m_counts[17];
};
