/*
 * Plays the sound of one slot: packets go in through Push, wait in a locked queue, and a worker
 * thread decodes them into fixed-size PCM chunks for the sound output. The constructor resolves
 * the source, opens the output and only then starts the thread, which runs one decoding loop
 * chosen by family and generation. The loops share NextPacket for input, m_pPcm as the chunk
 * buffer and WriteChunk for output. Only the queue is guarded by m_csQueue; buffer and output have
 * no lock, so the thread must be stopped before they are released.
 */
#include "media/AudioListenThread.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "records/ModelFamily.h"

using bo::ReadBE32;
using bo::ReadLE16;
using bo::ReadLE32;

namespace {

// Packet and gathered sizes of the gathering loops.
struct GatherRule {
    // The gathered size must be a whole multiple of the packet size, or the last copy would run
    // past the gathering buffer: 2400 is 50 packets of 48, 2560 is 5 of 512, 2400 is 30 of 80.
    int packet;
    int gather;
};
GatherRule RuleOf(AudioLoop loop) {
    switch (loop) {
        case AudioLoop::kG726:
            return {48, 2400};
        case AudioLoop::kMuLaw512:
            return {512, 2560};
        case AudioLoop::kMuLaw80:
            return {80, 2400};
        case AudioLoop::kVoice:
            return {kVoiceFrameBytes, 7 * kVoiceFrameBytes};
        default:
            return {0, 0};
    }
}

// The family-2 unit: a 20-byte audio header, then IMA codes from byte 16.
constexpr int kP7000HeaderBytes = 20;
constexpr int kP7000CodesAt = 16;
// 16,000 bytes are 8,000 samples, half a second at this family's 16,000 samples a second.
constexpr int kP7000ChunkBytes = 16000;

// Guards g_tap, and is held while the tap runs. Once SetChunkTap returns, the previous tap is no
// longer running; a tap must not call SetChunkTap itself, as this mutex cannot be locked twice by
// one thread.
std::mutex g_tapM;
CAudioListenThread::ChunkTap g_tap;

}  // namespace

void CAudioListenThread::SetChunkTap(ChunkTap tap) {
    std::lock_guard<std::mutex> g(g_tapM);
    g_tap = std::move(tap);
}

// A missing family is tested before the generation, so generation 0 reaches the block loop only
// with some family set. For generation 0 the family's value then no longer matters.
AudioLoop PickAudioLoop(const VideoSource& s) {
    if (s.family == kNoVideoFamily) return AudioLoop::kNone;
    if (s.generation == 0) return AudioLoop::kImaBlock;
    switch (s.family) {
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
            return AudioLoop::kG726;
        case MF_P7000:
            return AudioLoop::kImaUnit;
        case MF_P6000:
        case MF_S5030:
            return AudioLoop::kMuLaw512;
        case MF_VX3020:
        case MF_VX3020N:
            return AudioLoop::kMuLaw80;
        case MF_TW7000:
            return AudioLoop::kVoice;
        default:
            return AudioLoop::kNone;
    }
}

// Stays a multiple of the 512-byte packet, as RunGather needs: setting 2 gives 5 x 512 = 2560, the
// fixed size, and 64 gives 34304. Outside 2 to 64 the result 0 means the fixed size applies.
int MuLawGatherBytes(int setting) {
    return setting >= 2 && setting <= 64 ? (setting + 3) * 512 : 0;
}

// The chunk is in bytes and has to match what the chosen loop decodes. A mu-law byte becomes one
// 16-bit sample, so 2560 gathered bytes need 5120 and 2400 need 4800.
AudioFormat AudioFormatOf(const VideoSource& s, int mode) {
    if (s.family == kNoVideoFamily || s.generation == 0) return {8000, mode ? 2 : 1, kOlderAudioChunkBytes};
    switch (s.family) {
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
            // One sequence of samples played as two channels: 16,000 samples a second.
            return {8000, 2, 12800};
        case MF_P7000:
            return {16000, 1, kP7000ChunkBytes};
        case MF_P6000:
        case MF_S5030:
            return {8000, 1, 5120};
        case MF_N2150:
            return {8000, 1, 12800};
        case MF_VX3020:
        case MF_VX3020N:
            return {8000, 1, 4800};
        case MF_TW7000:
            return {8000, 1, 4480};
        default:
            return {};
    }
}

// The thread starts last because it uses the queue, the event, the format and the chunk buffer at
// once.
CAudioListenThread::CAudioListenThread(IVideoThreadHost* host, int slot, int screen, int mode)
    : m_nSlot(slot), m_nScreen(screen), m_pMain(host), m_nMode(mode) {
    m_pQueue = std::make_unique<CFrameQueue>();
    OpenOutput();
    m_hEvent = std::make_unique<CEvent>(FALSE, TRUE);
    BeginThread([this] { ThreadProc(); }, &m_nThreadID);
}

CAudioListenThread::~CAudioListenThread() {
    if (!m_bReleased) DestroyWindow();
}

// Runs in the constructor, before the thread exists, so the members it sets need no lock. An early
// return leaves m_pPcm null, and ThreadProc then ends without running a loop.
void CAudioListenThread::OpenOutput() {
    // The e-map popup and Single mode take the slot's connection; a Multi screen its own source.
    m_source = ResolveVideoSource(m_pMain, m_nSlot, m_nScreen);
    if (m_pMain && m_pMain->EMapOpen()) {
        int generation = -1, family = kNoVideoFamily;
        m_source = VideoSource{};
        if (m_nSlot >= 0 && m_pMain->SlotSource(m_nSlot, &generation, &family)) {
            m_source.generation = generation;
            // Generation 0 gets family 0 so that PickAudioLoop does not turn it away for having no
            // family.
            m_source.family = generation == 0 ? 0 : family;
        }
    }
    m_format = AudioFormatOf(m_source, m_nMode);
    if (m_format.chunk == 0) return;
    if (PickAudioLoop(m_source) == AudioLoop::kMuLaw512)
        if (const auto* b = dynamic_cast<const IAudioBufferSetting*>(m_pMain))
            if ((m_nGatherBytes = MuLawGatherBytes(b->AudioBufferSetting(m_nSlot))) != 0)
                m_format.chunk = m_nGatherBytes * 2;
    m_pPcm.reset(new (std::nothrow) BYTE[m_format.chunk]());
    if (!m_pPcm) return;
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(m_format.channels);
    f.nSamplesPerSec = static_cast<DWORD>(m_format.rate);
    f.wBitsPerSample = 16;
    // One 16-bit sample for each channel: two channels make 4 bytes, so 8,000 samples a second
    // come to 32,000 bytes a second.
    f.nBlockAlign = static_cast<WORD>(m_format.channels * 2);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    m_pOutput = new (std::nothrow) CDSoundOut(dynamic_cast<IAudioHost*>(m_pMain), m_nSlot);
    // Without an output object the thread still decodes, and WriteChunk still serves the tap.
    if (m_pOutput) m_pOutput->CreateBuffer(f, static_cast<DWORD>(m_format.chunk));
    if (m_source.generation == 1 && m_source.family == MF_TW7000) {
        // The voice decoder's state carries over from frame to frame, so it is reset here, before
        // the thread decodes the first one.
        const VoiceBinding& v = GetVoiceBinding();
        if (v.Ok()) v.reset(m_VoiceState, 3);
    }
}

void CAudioListenThread::ThreadProc() {
    // The source the constructor found. Looking it up again here would take the slot table's lock, which
    // whoever stops this thread may hold while it waits for the thread to end.
    const VideoSource now = m_source;
    const AudioLoop loop = PickAudioLoop(now);
    // A loop needs the chunk buffer of the format the output was opened with.
    const bool fits =
        m_pPcm && (m_nGatherBytes != 0 || AudioFormatOf(now, m_nMode).chunk == m_format.chunk);
    if (fits) {
        switch (loop) {
            case AudioLoop::kImaBlock:
                RunImaBlocks();
                break;
            case AudioLoop::kImaUnit:
                RunImaUnits();
                break;
            case AudioLoop::kNone:
                break;
            default:
                RunGather(loop);
                break;
        }
    }
    m_bStop.store(1);
    // The ID is cleared as the thread's last step, when it no longer touches the buffers that
    // DestroyWindow releases after waiting on it.
    m_nThreadID.store(0);
}

// Returns null whenever there is nothing to decode, and the loops then test m_bStop and call
// again. A block is taken only while at least 4 are queued, so 3 stay behind as a cushion against
// uneven arrival.
FrameBlockPtr CAudioListenThread::NextPacket(int* gathered) {
    if (!m_pQueue) {
        Sleep(1);
        return nullptr;
    }
    m_hEvent->Wait(1);
    FrameBlockPtr p;
    {
        CCsGuard lock(m_csQueue);
        // The queue is tested again under the lock, because DestroyWindow releases it under the
        // same lock.
        if (!m_pQueue || m_pQueue->GetCount() < 4) {
            p = nullptr;
        } else {
            p = m_pQueue->TakeOldest();
            if (!p) return nullptr;
            if (m_bDiscard) {
                // Dropping a block also drops the part gathered so far, so a chunk never joins
                // sound from before and after the gap.
                if (gathered) *gathered = 0;
                return nullptr;
            }
            return p;
        }
    }
    // Slept outside the lock, so that Push can add blocks meanwhile.
    Sleep(10);
    return nullptr;
}

// Expects m_pPcm to hold a full chunk, since m_format.chunk bytes go out whatever the loop
// decoded.
void CAudioListenThread::WriteChunk() {
    if (m_pOutput) m_pOutput->Write(static_cast<DWORD>(m_format.chunk), m_pPcm.get());
    {
        std::lock_guard<std::mutex> g(g_tapM);
        if (g_tap) g_tap(m_nSlot, m_pPcm.get(), m_format.chunk);
    }
    ++m_nChunksMade;
    const int count = ++m_nChunkCount;
    // The pause follows only the first chunk of a loop and lets more packets queue up behind it.
    if (count == 1) Sleep(100);
    // Falls back to 100 rather than 0, so the count never passes 1 again and the pause is not
    // repeated.
    if (count > 1000) m_nChunkCount = 100;
    m_hEvent->ResetEvent();
}

void CAudioListenThread::RunGather(AudioLoop loop) {
    GatherRule rule = RuleOf(loop);
    if (loop == AudioLoop::kMuLaw512 && m_nGatherBytes != 0) rule.gather = m_nGatherBytes;
    std::unique_ptr<BYTE[]> gather(new (std::nothrow) BYTE[rule.gather]());
    if (!gather) return;
    const bool voice = loop == AudioLoop::kVoice;
    // The reference keeps the temporary of this expression alive until the function ends.
    const VoiceBinding& vb = voice ? GetVoiceBinding() : VoiceBinding{};
    int16_t* pcm = reinterpret_cast<int16_t*>(m_pPcm.get());
    int filled = 0;
    m_bDiscard = 0;
    m_nChunkCount = 0;
    while (!m_bStop) {
        FrameBlockPtr p = NextPacket(&filled);
        if (!p) continue;
        // Producers queue whole blocks; a shorter one is dropped, a longer one gives its first block.
        if (p->Size() < static_cast<std::size_t>(rule.packet)) continue;
        // There is room for a whole packet: filled grows in packet steps and returns to 0 once it
        // reaches the gathered size.
        std::memcpy(gather.get() + filled, p->Data(), rule.packet);
        filled += rule.packet;
        if (filled < rule.gather) continue;
        filled = 0;
        switch (loop) {
            case AudioLoop::kG726:
                m_G726.Decode(gather.get(), rule.gather, pcm, m_format.chunk / 2);
                break;
            case AudioLoop::kMuLaw512:
            case AudioLoop::kMuLaw80:
                DecodeMuLaw(gather.get(), rule.gather, pcm);
                break;
            case AudioLoop::kVoice:
                for (int f = 0; f < 7; ++f) {
                    // Each frame has its own place in the chunk, so a frame that fails to decode
                    // becomes silence without shifting the others.
                    int16_t* out = pcm + f * kVoiceFrameSamples;
                    unsigned short count = 0;
                    if (!vb.Ok() ||
                        vb.decode(m_VoiceState, gather.get() + f * kVoiceFrameBytes, out, &count) != 0)
                        count = 0;
                    // What the decoder did not give is silence, not what the chunk held before.
                    count = std::min<unsigned short>(count, kVoiceFrameSamples);
                    std::fill(out + count, out + kVoiceFrameSamples, 0);
                }
                // Without the library there is nothing to play.
                if (!vb.Ok()) continue;
                break;
            default:
                break;
        }
        WriteChunk();
    }
}

// Turns each packet into one chunk. Predictor and step index are set from the unit's own header,
// so a lost packet does not disturb the next.
void CAudioListenThread::RunImaUnits() {
    std::unique_ptr<int16_t[]> scratch(new (std::nothrow) int16_t[kP7000ChunkBytes / 2]());
    if (!scratch) return;
    m_bDiscard = 0;
    m_nChunkCount = 0;
    while (!m_bStop) {
        FrameBlockPtr p = NextPacket(nullptr);
        if (!p) continue;
        const BYTE* d = p->Data();
        const std::size_t size = p->Size();
        if (size < static_cast<std::size_t>(kP7000HeaderBytes) || ReadBE32(d) != 0xFFFFFFFFu) continue;
        // The low half of w3 counts 16-byte steps and the high half is the predictor. For
        // 0x00640010 the predictor is 100 and the length 256, leaving 240 code bytes, or 480
        // samples at 4 bits each.
        const DWORD w2 = ReadBE32(d + 8), w3 = ReadBE32(d + 12);
        // The unit's length as its header states it, bounded by the packet.
        const std::size_t length = std::min<std::size_t>(16u * (w3 & 0xFFFF), size);
        m_Ima.m_nPredictor = static_cast<int16_t>(w3 >> 16);
        // Seven bits reach 127, but the IMA step table ends at index 88.
        m_Ima.m_nIndex = std::clamp(static_cast<int>((w2 >> 8) & 0x7F), 0, 88);
        int written = 0;
        if (length > static_cast<std::size_t>(kP7000CodesAt))
            written = m_Ima.Decode(d + kP7000CodesAt, static_cast<int>(length - kP7000CodesAt), scratch.get(),
                                   kP7000ChunkBytes);
        // A short unit leaves silence behind its samples, not the previous unit's.
        std::fill(scratch.get() + written / 2, scratch.get() + kP7000ChunkBytes / 2, 0);
        std::memcpy(m_pPcm.get(), scratch.get(), kP7000ChunkBytes);
        WriteChunk();
    }
}

// Each packet gives one chunk and carries its own decoder state. The first word must state the
// expected block size, and the block itself starts at byte 28.
void CAudioListenThread::RunImaBlocks() {
    m_bDiscard = 0;
    m_nChunkCount = 0;
    int16_t* pcm = reinterpret_cast<int16_t*>(m_pPcm.get());
    while (!m_bStop) {
        FrameBlockPtr p = NextPacket(nullptr);
        if (!p) continue;
        if (p->Size() < static_cast<std::size_t>(kOlderAudioPacketBytes) ||
            ReadLE32(p->Data()) != static_cast<DWORD>(kOlderAudioBlockBytes))
            continue;
        if (m_nMode)
            DecodeImaStereo(p->Data() + 28, kOlderAudioChunkBytes, pcm);
        else
            DecodeImaMono(p->Data() + 28, kOlderAudioChunkBytes, pcm);
        WriteChunk();
    }
}

// The state sits at bytes 60 to 62, where a stereo block keeps channel 1's, and the codes start at
// 64. Each byte holds two samples, low four bits first, so the limit of 8192 samples reads 4096
// bytes.
void CAudioListenThread::DecodeImaMono(const BYTE* block, int outBytes, int16_t* out) {
    ImaAdpcmState s;
    s.predictor = static_cast<int16_t>(ReadLE16(block + 60));
    s.index = std::clamp<int>(block[62], 0, 88);
    const int samples = std::min(outBytes / 2, 8192);
    const BYTE* codes = block + 64;
    for (int i = 0; i < samples; i += 2) {
        out[i] = static_cast<int16_t>(ImaAdpcmStep(codes[i / 2] & 15, s));
        out[i + 1] = static_cast<int16_t>(ImaAdpcmStep(codes[i / 2] >> 4, s));
    }
}

// Codes come in 8-byte groups, 4 bytes for each channel, and a group makes 16 interleaved samples,
// or 32 output bytes. The limit of 512 groups reads 4096 code bytes.
void CAudioListenThread::DecodeImaStereo(const BYTE* block, int outBytes, int16_t* out) {
    ImaAdpcmState s[2];
    for (int c = 0; c < 2; ++c) {
        s[c].predictor = static_cast<int16_t>(ReadLE16(block + 56 + 4 * c));
        s[c].index = std::clamp<int>(block[58 + 4 * c], 0, 88);
    }
    const int groups = std::min(outBytes / 32, 512);
    const BYTE* codes = block + 64;
    for (int g = 0; g < groups; ++g) {
        const BYTE* b = codes + 8 * g;
        int16_t* o = out + 16 * g;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 8; ++k) {
                // For channel 1 and k = 5 this is byte 4 + 2 = 6, whose high four bits become
                // o[11].
                const BYTE byte = b[4 * c + k / 2];
                o[2 * k + c] = static_cast<int16_t>(ImaAdpcmStep((k & 1) ? byte >> 4 : byte & 15, s[c]));
            }
        // Both output channels carry channel 1; channel 0 is still decoded so that its state advances.
        for (int k = 0; k < 8; ++k) o[2 * k] = o[2 * k + 1];
    }
}

// Releases everything once; a second call returns FALSE. The thread is stopped first, as it uses
// the output and the chunk buffer without a lock.
BOOL CAudioListenThread::DestroyWindow() {
    if (m_bReleased) return FALSE;
    m_bReleased = true;
    StopThreadAndWait(m_bStop, m_nThreadID, 100);
    {
        // Push may still be called from another thread; after this it finds no queue and answers
        // kNoQueue.
        CCsGuard lock(m_csQueue);
        m_pQueue.reset();
    }
    if (m_pOutput) {
        m_pOutput->StopThread();
        m_pOutput->Close();
        delete m_pOutput;
        m_pOutput = nullptr;
    }
    m_pPcm.reset();
    return TRUE;
}

// Takes the packet over in every case: if the queue is gone or full, the packet is dropped and the
// result says why.
QueueResult CAudioListenThread::Push(FrameBlockPtr packet) {
    QueueResult result = QueueResult::kQueued;
    {
        CCsGuard lock(m_csQueue);
        if (!m_pQueue)
            result = QueueResult::kNoQueue;
        else if (m_pQueue->GetCount() >= kAudioQueueLimit)
            result = QueueResult::kFull;
        else
            m_pQueue->AddTail(std::move(packet));
    }
    m_hEvent->SetEvent();
    Sleep(0);
    return result;
}

// Keeps the same reserve as NextPacket, but neither waits nor looks at m_bDiscard.
FrameBlockPtr CAudioListenThread::TakePacket() {
    CCsGuard lock(m_csQueue);
    if (!m_pQueue || m_pQueue->GetCount() < 4) return nullptr;
    return m_pQueue->TakeOldest();
}

int CAudioListenThread::QueueCount() {
    CCsGuard lock(m_csQueue);
    return m_pQueue ? m_pQueue->GetCount() : 0;
}

// Stops the thread with the caller's step time before DestroyWindow, which would use 100. The
// caller's pointer is set to null, so a repeated call does nothing.
void StopAudioListenThread(CAudioListenThread*& p, DWORD stepMs) {
    if (!p) return;
    StopThreadAndWait(p->m_bStop, p->m_nThreadID, stepMs);
    p->DestroyWindow();
    delete p;
    p = nullptr;
}
