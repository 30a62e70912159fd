// Live and remote-play data as the receive thread hands it to the stream: fragments reassembled into
// units, then each family's unit headers (packet, frame, audio) read. The first byte picks the family,
// the generation and which handler takes the fragments; each fragment is a word (the header's second
// word: size, channel, speed, last-fragment bit) and the payload it announces.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "live/MultiScreenDlg.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "protocol/LiveScreens.h"
#include "protocol/LiveStream.h"
#include "protocol/PayloadSource.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"

namespace {

struct FuzzLiveScreens : ILiveScreenHost {
    CMultiScreenDlg multi{0};
    int ScreenMode() const override { return 0; }
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return nullptr; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
    WORD PlayVisibleMask() const override { return visible; }
    void SetPlayVisibleMask(WORD m) override { visible = m; }
    WORD visible = 0xFFFF;
};

struct FuzzLiveVideoHost : IVideoThreadHost {
    int ScreenMode() const override { return 0; }
    bool SlotSource(int, int* g, int* f) const override {
        *g = 1;
        *f = 1;
        return true;
    }
    int ScreenSource(int) const override { return 2; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
};

struct FuzzLiveLink : ILiveLink {
    FuzzLiveVideoHost video;
    bool SendToRecorder(ProtocolHeader&, const void*, int) override { return true; }
    bool PlayRequestPending() const override { return false; }
    bool HasAudioOut() const override { return false; }
    bool MayViewCovert() const override { return true; }
    bool CovertSetting(int) const override { return false; }
    bool SlotLost() const override { return false; }
    void RememberLive(WORD, int) override {}
    void ClearPlayMasks() override {}
    void ClosePtzWindow() override {}
    void PostHealthCheckState() override {}
    void PostErrorNotice(int) override {}
    IVideoThreadHost* VideoHost() override { return &video; }
    bool RemotePlayOn() const override { return true; }
    bool SendCommandToRecorder(int, const void*, int) override { return true; }
    bool ProductV12() const override { return true; }
    bool StopRecvAsked() const override { return false; }
    void MarkPlayChannelSeen(int) override {}
};

struct FuzzLive {
    FuzzLive() : buffer(kLiveUnitBufSize, 0) {
        // Remote play is paced to the recording times: a clock a million times faster keeps a
        // recorder's jumps in time from stalling the run.
        CClock::SetScaled(1e6);
        stream.SetBuffer(buffer.data());
        stream.SetLink(&link);
        screens.multi.SetChannelMask(0xFFFF, false);
    }
    std::vector<BYTE> buffer;
    FuzzLiveScreens screens;
    FuzzLiveLink link;
    CLiveStream stream;
};

}  // namespace

Z_FUZZ_TARGET(live_stream) {
    static FuzzLive* t = new FuzzLive;
    CLiveStream& s = t->stream;
    zfuzz::InputBytes in(data, size);
    const BYTE a = in.Byte();
    const int family = a % (kModelFamilyCount + 1);
    const int generation = (a >> 4) & 1;
    const bool play = (a >> 5) & 1;
    s.Configure({generation, family, 16, 3, &t->screens});
    s.ResetAssembly();
    s.ResetPlayStream();
    s.m_bLiveOn = 1;
    s.m_nScreenIdx = 1;
    s.m_nLiveSeq = 0;
    s.m_nAudioMask = in.Byte() & 1 ? 0xFFFF : 0;
    for (auto& k : s.m_bSkipToKey) k = 1;
    for (int fragments = 0; in.Left() >= 4 && fragments < 256; ++fragments) {
        ProtocolHeader h = ProtocolHeader::Make(play ? cmd::PLAY_DATA : cmd::LIVE_DATA, 0);
        h.w[1] = in.Word();
        const std::size_t n = std::min<std::size_t>(h.PayloadSize(), in.Left());
        BytePayload payload(in.Data(), n);
        const bool ok = play ? s.RecvFn_PlayData(h, payload) : s.RecvFn_LiveData(h, payload);
        if (!ok) break;
        for (std::size_t i = 0; i < n; ++i) in.Byte();
    }
    return 0;
}
