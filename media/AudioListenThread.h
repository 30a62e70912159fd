// The audio object of one recorder stream. Producers (the receive thread, the players) push raw
// packets into its queue; its thread gathers them into the family's fixed chunks, decodes them and
// writes each chunk of 16-bit PCM into its sound output. Every length, mask and offset it reads is
// checked against its packet: a short packet is dropped, never read past.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "media/DSoundOut.h"
#include "records/FrameBlock.h"
#include "media/G726.h"
#include "media/ImaAdpcm.h"
#include "media/VideoThread.h"
#include "media/VoiceDecoder.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"

// The packet queue was unbounded; a stalled output must not let it grow without end. Ten seconds of
// the smallest packets, far above what one chunk gathers.
constexpr int kAudioQueueLimit = 512;

// The older generation's audio packet: a 12-byte prefix whose first u32 is the block length, a
// 16-byte message header, then the 4,160-byte IMA block.
constexpr int kOlderAudioBlockBytes = 4160;
constexpr int kOlderAudioPacketBytes = 28 + kOlderAudioBlockBytes;
constexpr int kOlderAudioChunkBytes = 16384;

// The decoding loop of a source.
enum class AudioLoop { kNone, kImaBlock, kG726, kImaUnit, kMuLaw512, kMuLaw80, kVoice };

struct AudioFormat {
    int rate = 0;
    int channels = 0;
    int chunk = 0;  // bytes of PCM per chunk; 0: no output
};

AudioLoop PickAudioLoop(const VideoSource& source);

// A main window that sets how much mu-law audio of 512-byte packets an output chunk gathers: a value v of
// 2-64 gathers (v + 3) x 512 samples; 0 or anything else keeps the family's chunk.
class IAudioBufferSetting {
public:
    virtual ~IAudioBufferSetting() = default;
    virtual int AudioBufferSetting(int slot) const = 0;
};
// The gathered bytes of a setting, 0 for the family's own.
int MuLawGatherBytes(int setting);
// No source counts as the older generation; a family without audio has chunk 0.
AudioFormat AudioFormatOf(const VideoSource& source, int mode);

class CAudioListenThread {
public:
    // (main window, slot or -1 for a local player, 1-based screen or 0, mode: two-channel older audio)
    CAudioListenThread(IVideoThreadHost* host, int slot, int screen, int mode);
    virtual ~CAudioListenThread();
    CAudioListenThread(const CAudioListenThread&) = delete;
    CAudioListenThread& operator=(const CAudioListenThread&) = delete;

    // Stops the thread if it still runs, frees every queued packet, the queue and the output.
    virtual BOOL DestroyWindow();

    // Queue lock, tail, event, yield. kFull drops the packet.
    QueueResult Push(FrameBlockPtr packet);
    // The oldest packet once at least two are queued (count 4), else null.
    FrameBlockPtr TakePacket();
    int QueueCount();
    const VideoSource& Source() const { return m_source; }

    // The older generation's blocks: 4,160 bytes in, 16,384 bytes (8,192 samples or 4,096 frames) out.
    static void DecodeImaMono(const BYTE* block, int outBytes, int16_t* out);
    static void DecodeImaStereo(const BYTE* block, int outBytes, int16_t* out);

    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadID{0};
    std::unique_ptr<CEvent> m_hEvent;
    std::atomic<BYTE> m_bDiscard{0};
    std::atomic<int> m_nChunkCount{0};
    int m_nSlot;
    int m_nScreen;
    IVideoThreadHost* m_pMain;
    int m_nMode;
    std::unique_ptr<BYTE[]> m_pPcm;
    CDSoundOut* m_pOutput = nullptr;
    CCriticalSection m_csQueue;
    std::unique_ptr<CFrameQueue> m_pQueue;
    CG726 m_G726;
    CImaAdpcm m_Ima;
    alignas(8) BYTE m_VoiceState[kVoiceStateBytes] = {};

    // Chunks given to the output, written or not (tests and traces).
    std::atomic<int> m_nChunksMade{0};

    // Sees every chunk any audio object gives its output (slot, PCM, bytes); null removes it.
    using ChunkTap = std::function<void(int slot, const BYTE* pcm, int bytes)>;
    static void SetChunkTap(ChunkTap tap);

private:
    void OpenOutput();
    void ThreadProc();
    // Steps 1-5 of every loop: the next packet, or null (and the gathered part dropped while
    // discarding).
    FrameBlockPtr NextPacket(int* gathered);
    void WriteChunk();
    void RunGather(AudioLoop loop);
    void RunImaBlocks();
    void RunImaUnits();

    VideoSource m_source;
    AudioFormat m_format;
    int m_nGatherBytes = 0;  // a mu-law chunk's gathered bytes set by the main window, 0: the family's
    bool m_bReleased = false;
};

// Stop flag, wait in `stepMs` sleeps for the thread, release, delete; clears `p`.
void StopAudioListenThread(CAudioListenThread*& p, DWORD stepMs = 10);
