// The e-map window as live video sees it. While the window is open, every connection's live frames
// and audio go to its live popup instead of the decode objects and the connection's audio object, and
// the window's live sequence number takes the place of the connection's. The e-map window implements
// these; until it exists the host answers none (IConnectionHost::EMapLive).
//
// The host keeps the window and its popup alive while a receive thread may still push into them: the
// window calls off its live views (StopLiveView) before either goes.
#pragma once

#include <atomic>
#include <memory>

#include "records/FrameBlock.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "records/FrameQueueItem.h"

// The site name field of a popup item: the connection's site description, or its host when that is
// empty, zero-padded.
constexpr int kEMapSiteNameSize = 260;

// The popup's frame queue: the loops' count convention (two leading entries), its lock and the event
// the reassembly signals after each push. The reassembly appends; the popup takes.
struct EMapFrameQueue {
    CCriticalSection m_csQueue;
    std::unique_ptr<CFrameQueue> m_pQueue = std::make_unique<CFrameQueue>();
    CEvent m_hEvent;
};

class IEMapLivePopup {
public:
    virtual ~IEMapLivePopup() = default;
    // The connection slot whose camera the popup shows.
    virtual int Slot() const = 0;
    virtual EMapFrameQueue& FrameQueue() = 0;
    // The position, among the set bits 0-15 of mask, of the channel shown; -1 when it is absent (the
    // choice is then cleared, so the next call chooses again).
    virtual int GetChannelSlot(DWORD mask) = 0;
    // Whether the popup has its audio object, and a block for it (false: none, or its queue is full).
    virtual bool HasLiveAudio() const = 0;
    virtual bool PushLiveAudio(FrameBlockPtr block) = 0;
    virtual void Repaint(bool erase) = 0;
};

class IEMapLive {
public:
    virtual ~IEMapLive() = default;
    // The live popup; null while it is closed.
    virtual IEMapLivePopup* LivePopup() = 0;
    // The window's live sequence number: 0 at a live request, one up at each channel information.
    virtual std::atomic<int>& LiveSeq() = 0;
    // Stops the live popup of the recorder shown in it.
    virtual void StopLiveView() = 0;
};

// The close of a connection stops the popup when it shows that connection's slot.
inline void StopEMapLiveViewOf(IEMapLive* emap, int slot) {
    IEMapLivePopup* p = emap ? emap->LivePopup() : nullptr;
    if (p && p->Slot() == slot) emap->StopLiveView();
}

// A popup item: the decode object's item of `layout` with the site name behind its FrameInfo (or, in
// the layouts without one, behind its FramePrefix); null when no memory (protocol/LiveStream.cpp).
FrameBlockPtr MakeEMapFrameItem(FrameItemLayout layout, const FrameItemParts& parts,
                                const char siteName[kEMapSiteNameSize], const BYTE* data, std::size_t size);
