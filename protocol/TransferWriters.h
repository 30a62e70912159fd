// The writers a transfer hands its frames to: the older generation's transfer writer, which the
// connection creates, and the newer backup writer, which the backup pages create. Each has a thread
// that empties its queue; the receive thread appends under the writer's lock and signals its event.
// The backup writers implement these (backup/); tests record every call.
#pragma once

#include <vector>

#include "platform/base/Types.h"

class ITransferWriter {
public:
    virtual ~ITransferWriter() = default;
    // One item to the queue, under the writer's lock, then its event signalled.
    virtual void Queue(std::vector<BYTE> item) = 0;
    // Entries in the queue now; and as its thread last saw them (the receive thread's pause).
    virtual int QueueCount() const = 0;
    virtual int QueueLength() const = 0;
    // Stopping: the stop flag, then the owner waits until the thread id is 0, destroys and deletes.
    virtual void SetStop() = 0;
    virtual DWORD ThreadId() const = 0;
    virtual void DestroyWindow() = 0;
    // Blocks until at most `keep` entries are queued or the thread has ended; and, after SetStop,
    // until the thread has ended. The writers wake on their thread's events; these defaults look
    // every 10 ms.
    virtual void WaitQueueAtMost(int keep);
    virtual void WaitEnded();
};

// The newer backup writer: takes the next part of a restarted download too.
class IBackupWriter : public ITransferWriter {
public:
    virtual void SetNextPart(DWORD part) = 0;
};
