// The e-map window as live video sees it. While the window is open, every connection's live frames
// and audio go to its live popup instead of the decode objects and the connection's audio object, and
// the window's live sequence number takes the place of the connection's. The e-map window implements
// these; until it exists the host answers none (IConnectionHost::EMapLive).
//
// A receive thread reaches the window only through a use of the host's window gate, and the popup only
// through a use of the window's popup gate; each close waits for the uses running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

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

// A receive thread reads a pointer (the e-map window, its popup) and then calls through it; the
// object's close must not run between the two. A use holds the object open; Close takes the object
// away from new uses and returns once the uses that got it have ended (a use never waits on the
// closing thread, so none blocks it).
template <class T>
class CEMapGate {
public:
    class Use {
    public:
        Use() = default;
        // Without a gate: for hosts whose object never closes under a use.
        explicit Use(T* p) : m_object(p) {}
        Use(Use&& o) noexcept : m_gate(o.m_gate), m_object(o.m_object) { o.m_gate = nullptr; }
        Use& operator=(Use&&) = delete;
        ~Use() {
            if (m_gate) m_gate->Leave();
        }
        T* get() const { return m_object; }

    private:
        friend class CEMapGate;
        Use(CEMapGate* g, T* p) : m_gate(g), m_object(p) {}
        CEMapGate* m_gate = nullptr;
        T* m_object = nullptr;
    };

    Use Enter() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_object) return {};
        ++m_uses;
        return Use(this, m_object);
    }
    void Open(T* p) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_object = p;
    }
    void Close() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_object = nullptr;
        m_idle.wait(lock, [this] { return m_uses == 0; });
    }
    T* Current() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_object;
    }
    int Uses() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uses;
    }

private:
    void Leave() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_uses == 0) m_idle.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    T* m_object = nullptr;
    int m_uses = 0;
};

// The popup as the receive threads reach it: a push holds it open.
using CEMapPopupGate = CEMapGate<IEMapLivePopup>;

class IEMapLive {
public:
    virtual ~IEMapLive() = default;
    // The live popup; null while it is closed.
    virtual IEMapLivePopup* LivePopup() = 0;
    // The popup for a push from a receive thread, held open while the use lasts.
    virtual CEMapPopupGate::Use UsePopup() { return CEMapPopupGate::Use(LivePopup()); }
    // The window's live sequence number: 0 at a live request, one up at each channel information.
    virtual std::atomic<int>& LiveSeq() = 0;
    // Stops the live popup of the recorder shown in it.
    virtual void StopLiveView() = 0;
};

// The e-map window as the receive threads reach it (IConnectionHost::UseEMapLive): a use holds the
// window alive; the window's close takes it away first and waits for the uses running.
using CEMapWindowGate = CEMapGate<IEMapLive>;

// The close of a connection stops the popup when it shows that connection's slot.
inline void StopEMapLiveViewOf(IEMapLive* emap, int slot) {
    if (!emap) return;
    bool shown = false;
    {
        const CEMapPopupGate::Use use = emap->UsePopup();
        shown = use.get() && use.get()->Slot() == slot;
    }
    if (shown) emap->StopLiveView();
}

// A popup item: the decode object's item of `layout` with the site name behind its FrameInfo (or, in
// the layouts without one, behind its FramePrefix); null when no memory (protocol/LiveStream.cpp).
FrameBlockPtr MakeEMapFrameItem(FrameItemLayout layout, const FrameItemParts& parts,
                                const char siteName[kEMapSiteNameSize], const BYTE* data, std::size_t size);
