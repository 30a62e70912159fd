/*
 * Builds the upgrade's packet headers and sends an image file from a worker thread. Start launches
 * Run, which reads a piece, waits for room, sends it through the caller's function and posts the
 * progress, then posts one end with its reason. The stop flag is checked between pieces and while
 * waiting, so a send in progress is never cut short.
 */
#include "devices/firmware/FwUpload.h"

#include <chrono>
#include <vector>

#include "platform/base/DebugTrace.h"
#include "platform/sys/File.h"
#include "protocol/Transport.h"
#include "records/CommandCodes.h"

ProtocolHeader MakeFwUpdateRequest(int payloadSize) {
    return ProtocolHeader::Make(cmd::FW_UPDATE_REQ, payloadSize);
}

// A negative sequence leaves the header's parameter untouched, which is how unnumbered images are
// sent.
ProtocolHeader MakeFwDataHeader(std::size_t n, bool last, int sequence) {
    ProtocolHeader h = ProtocolHeader::Make(cmd::FW_DATA, static_cast<int>(n));
    if (sequence >= 0) h.SetParameter(static_cast<std::uint16_t>(sequence));
    h.SetLastFragment(last);
    return h;
}

// Rounds down, so 100 means everything was sent: 999 of 1000 gives 99.
int FwProgressPercent(std::uint64_t sent, std::uint64_t size) {
    if (size == 0) return 0;
    if (sent >= size) return 100;
    // sent < size < 2^64: split so that sent x 100 cannot overflow.
    const std::uint64_t whole = sent / size, rest = sent % size;
    const unsigned __int128 part = static_cast<unsigned __int128>(rest) * 100u / size;
    return static_cast<int>(whole * 100 + static_cast<std::uint64_t>(part));
}

namespace {
// Run 3 with value 42 gives 3 * 256 + 42 = 810; the value must fit in eight bits.
WPARAM Tag(int run, int value) {
    return (static_cast<WPARAM>(run) << 8) | static_cast<WPARAM>(value & 0xFF);
}
}  // namespace

bool CFwUploadWorker::Start(const FwUploadJob& job, FwPacketSender send, FwPoster post, FwRoomCheck wouldWait) {
    if (m_bRunning.load()) return false;
    // An ended thread is still joinable, and assigning over it would terminate the program.
    Join();
    m_bStop = false;
    m_nSent = 0;
    // Set before the thread exists, so it can't overwrite the false that a quick Run stores.
    m_bRunning = true;
    m_thread = std::thread([this, job, send = std::move(send), post = std::move(post),
                            wouldWait = std::move(wouldWait)] { Run(job, send, post, wouldWait); });
    return true;
}

void CFwUploadWorker::Stop() {
    m_bStop = true;
    Join();
}

void CFwUploadWorker::Join() {
    // A thread can't join itself, so a call from the worker does nothing.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

// Sent here means only that there is room. Without a check function it returns at once; a wait
// that reaches the stall limit counts as a failed send.
FwUploadEnd CFwUploadWorker::WaitForRoom(const FwRoomCheck& wouldWait) {
    const auto since = std::chrono::steady_clock::now();
    while (wouldWait && wouldWait()) {
        if (m_bStop.load()) return FwUploadEnd::Stopped;
        if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(kSendStallLimitMs)) {
            DebugTrace("Thread_FwUpgrade... the recorder takes nothing\n");
            return FwUploadEnd::SendFailed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return FwUploadEnd::Sent;
}

void CFwUploadWorker::Run(FwUploadJob job, FwPacketSender send, FwPoster post, FwRoomCheck wouldWait) {
    DebugTrace("Thread_FwUpgrade Start...\n");
    std::uint64_t sent = 0;
    FwUploadEnd end = FwUploadEnd::Sent;
    FileHandle f = FileOpen(job.path, FileMode::Read);
    std::uint64_t fileSize = 0;
    // A file shorter than announced is refused; of a longer one only job.size bytes are sent.
    if (f == kNoFile || !FileSize(f, fileSize) || fileSize < job.size || job.size == 0) {
        end = FwUploadEnd::OpenFailed;
    } else {
        std::vector<std::uint8_t> piece(kFwPacketBytes);
        int sequence = 0;
        while (sent < job.size) {
            if (m_bStop.load()) {
                DebugTrace("m_bContinue is false!\n");
                end = FwUploadEnd::Stopped;
                break;
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kFwPacketBytes, job.size - sent));
            if (!FileReadAt(f, piece.data(), n, sent)) {
                end = FwUploadEnd::ReadFailed;
                break;
            }
            const bool last = sent + n == job.size;
            ProtocolHeader h = MakeFwDataHeader(n, last, job.numbered ? sequence : -1);
            if (const FwUploadEnd room = WaitForRoom(wouldWait); room != FwUploadEnd::Sent) {
                end = room;
                break;
            }
            m_bSending = true;
            const bool ok = send(h, piece.data(), static_cast<int>(n));
            m_bSending = false;
            if (!ok) {
                end = FwUploadEnd::SendFailed;
                break;
            }
            sequence = NextFwSequence(sequence);
            sent += n;
            m_nSent = sent;
            post(WM_FW_WORKER_PROGRESS, Tag(job.run, FwProgressPercent(sent, job.size)),
                 static_cast<LPARAM>(sent));
            std::this_thread::yield();
        }
    }
    if (f != kNoFile) FileClose(f);
    DebugTrace("Thread_FwUpgrade close...\n");
    // Cleared before the end is posted, so the receiver of that post can already start another
    // run.
    m_bRunning = false;
    post(WM_FW_WORKER_END, Tag(job.run, static_cast<int>(end)), static_cast<LPARAM>(sent));
}
