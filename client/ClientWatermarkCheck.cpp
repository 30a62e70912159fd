/*
 * Gives each frame a mark according to its kind: a sum compared at once, or an H.264 parse whose
 * verdict becomes the mark. CheckH264 first moves the channel's state by the frame's size and key
 * flag, then closes or opens the parser as that state asks, and decodes only in state 3. The
 * parser, the picture size and the WatermarkState stay in the channel between frames, so a
 * channel's frames are expected in stream order. CloseAll returns the channels to their initial
 * state and is also the destructor's work.
 */
#include "client/ClientWatermarkCheck.h"

#include "client/ClientPlayModes.h"

CClientWatermarkCheck::CClientWatermarkCheck(DWORD keyWord) {
    m_config.keyWord = keyWord;
    m_config.checkPeriod = 1;
}

CClientWatermarkCheck::~CClientWatermarkCheck() {
    CloseAll();
}

void CClientWatermarkCheck::CloseAll() {
    for (Channel& c : m_ch) {
        if (c.handle) {
            WmDecoderCall(kWmOpClose, c.handle, nullptr);
            --m_nOpen;
        }
        // Released before the reset below, which overwrites the state that refers to them.
        WatermarkReleaseBuffers(&c.wm);
        c = Channel{};
    }
}

int CClientWatermarkCheck::Check(const ClientMarkFrame& f) {
    if (f.channel < 0 || f.channel >= 16) return kClientMarkKeep;
    if (f.kind == kClientMarkKindSum)
        return PayloadChecksum16(f.video, f.video ? f.videoLength : 0) == f.storedSum ? kClientMarkVerified
                                                                                      : kClientMarkTampered;
    if (f.kind != kClientMarkKindH264) return kClientMarkNotChecked;
    return CheckH264(m_ch[static_cast<std::size_t>(f.channel)], f);
}

int CClientWatermarkCheck::CheckH264(Channel& c, const ClientMarkFrame& f) {
    if (f.width != c.width || f.height != c.height) {
        if (f.key) {
            if (c.state == 0 || c.state == -1) c.state = 1;
            if (c.state == 3 || c.state == -2) c.state = 2;
            c.width = f.width;
            c.height = f.height;
        } else {
            // The stored size is left alone here, so a following key frame of the new size still
            // differs and starts the open.
            if (c.state == 0) c.state = -1;
            if (c.state == 3) c.state = -2;
        }
    }
    if (c.state == 2) {
        if (c.handle) {
            WmDecoderCall(kWmOpClose, c.handle, nullptr);
            --m_nOpen;
        }
        c.handle = nullptr;
        c.state = 1;
    }
    if (c.state == 1) {
        // A parser that does not open leaves the channel unchecked until its next key frame of a new size.
        if (WmDecoderCall(kWmOpOpen, nullptr, &c.handle) < 0 || !c.handle) {
            c.handle = nullptr;
            c.state = 0;
            c.width = c.height = 0;
            return kClientMarkKeep;
        }
        ++m_nOpen;
        c.state = 3;
    }
    if (c.state != 3) return kClientMarkKeep;
    if (!f.video || f.videoLength == 0 || f.videoLength > 0x7FFFFFFF) return kClientMarkNotChecked;
    WmDecodeIo io;
    io.length = static_cast<std::int32_t>(f.videoLength);
    io.data = f.video;
    io.state = &c.wm;
    WatermarkPrepareCall(&c.wm, m_config);
    c.wm.mbFlags = nullptr;
    WmDecoderCall(kWmOpDecode, c.handle, &io);
    // The verdict is taken before the buffers behind the state are released.
    const int verdict = WatermarkGetVerdict(&c.wm);
    WatermarkReleaseBuffers(&c.wm);
    if (verdict == kWmTampered) return kClientMarkTampered;
    return verdict == kWmVerified ? kClientMarkVerified : kClientMarkNotChecked;
}
