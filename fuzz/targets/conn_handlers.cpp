// The connection's receive handlers: a stream of messages as the receive loop reads them (a 16-byte
// header, then the payload through the payload source), on a connection of any family and either
// generation, with a host that has no windows or one whose screens, play controls and device windows
// are silent fakes, so the handlers' screen side runs too. The first two bytes pick the family, the
// generation, the channel count, the login and the host; a header's command that no handler takes is
// mapped onto the table, so most inputs reach a handler. The clock runs a million times fast: the
// handlers' pauses after a send would otherwise make every input take tens of milliseconds.
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "platform/sys/Clock.h"
#include "protocol/LiveScreens.h"
#include "protocol/RemotePlayHost.h"
#include "tests/protocol/FakeDeviceWindows.h"
#include "protocol/ConnMessages.h"
#include "protocol/ConnectionHost.h"
#include "protocol/DvrConnection.h"
#include "protocol/EMapLive.h"
#include "protocol/PayloadSource.h"
#include "protocol/TransferBuffer.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"
#include "records/ModelFamily.h"
#include "records/Search.h"

namespace {

// The tile side both screens share: every tile exists, none draws.
template <class Base>
class FuzzTiles : public Base {
public:
    void LockTile(int) override {}
    void UnlockTile(int) override {}
    // Every tile number answers null, so a handler that asks for picture memory takes its
    // no-buffer path, and the Lock and Unlock around it guard nothing.
    BYTE* GetTileBuffer(int) const override { return nullptr; }
    void ClearTileBuffer(int, std::size_t) override {}
    void PrepareYuvSurface(int, int, int) override {}
    void DrawTile(int) override {}
    void StoreRgbPicture(int, int, int, BYTE*) override {}
    void GetDrawMode(BYTE* yuv) const override { *yuv = 1; }
    void GetOsdMode(int* mode) const override { *mode = 0; }
    // All three outputs are written without a null check, so the caller must pass real pointers.
    // The face name comes back as an empty string, which needs room for one character.
    void GetOsdFont(int* size, int* weight, char* face) const override {
        *size = 9;
        *weight = 400;
        face[0] = '\0';
    }
    SIZE GetTileSize(int) const override { return SIZE{352, 240}; }
    void SetTileTitle(int, int, char*) override {}
    int GetTileFps(int) const override { return 0; }
    void CountTileFrame(int) override {}
    void SetTileOsdText(int, const char*, const char*, int, int, COLORREF, COLORREF) override {}
    void SetTileAudioIcon(int, int, int, BOOL) override {}
    void SetChannelFull(BYTE) override {}
};

// Unlike the tile side, this fake remembers: the channel mask, split mode, focus and source that
// one message sets are read back by the getters during later messages of the same input. The other
// setters drop what they are given.
class FuzzMulti final : public FuzzTiles<IMultiScreen> {
public:
    void SetTileBuffer(int, BYTE*) override {}
    void Deinterlace(int, int, int, BOOL, int) override {}
    void SetPlayIconPos(int, int, BOOL) override {}
    void SetWatermarkIconPos(int, int, BOOL) override {}
    void MarkChannelFrame(int) override {}
    void MarkChannelVideo(int) override {}
    void SetStreamFamily(int) override {}
    void SetChannelPicture(int, int, int) override {}
    void SetChannelTime(int, DWORD) override {}
    // The & 15 keeps the shift between 0 and 15 whatever channel number a message carries: channel
    // 18 reads bit 2, so a mask of 0x0004 answers 1.
    int GetTileState(int, int channel) const override { return (mask >> (channel & 15)) & 1; }
    int GetTileStateRemote(int, int channel) const override { return (mask >> (channel & 15)) & 1; }
    // The comparison comes before the store and looks at the low 16 bits, which are what the WORD
    // can keep. With mask 3, an m of 0x10003 therefore reports no change and leaves 3 in place.
    bool SetChannelMask(DWORD m, bool) override {
        const bool changed = (m & 0xFFFF) != mask;
        mask = static_cast<WORD>(m);
        return changed;
    }
    WORD GetChannelMask() const override { return mask; }
    void SetVideoMask(WORD) override {}
    void ClearNewFrameMask() override {}
    // Any mode is stored unchecked. The result tells whether the mask holds a channel, not whether
    // the mode was accepted.
    bool SetSplitMode(int m) override {
        split = m;
        return mask != 0;
    }
    void HoldPageAdvance(bool) override {}
    void SetPagesPerSplit(const int*) override {}
    // The whole mask counts as visible whatever the split mode is. Both pointers must be valid
    // here, while GetSingleTileChannel and SetFocusMask accept a null one.
    void GetSplitState(int* m, WORD* visible) const override {
        *m = split;
        *visible = mask;
    }
    WORD GetVisibleChannelMask() const override { return mask; }
    // This only tells an empty mask (-1) from a filled one (0). It does not look for the lowest
    // set bit, so a mask of 0x0008 also gives 0.
    int GetFirstVisibleChannel() const override { return mask ? 0 : -1; }
    int GetSingleTileChannel(DWORD, int* position) const override {
        if (position) *position = 0;
        return -1;
    }
    int GetFocusIndex(DWORD) override { return focus; }
    bool IsFocusVisible(DWORD) const override { return true; }
    void SetFocusMask(DWORD, DWORD* last) override {
        if (last) *last = 0;
    }
    int FocusChannel() const override { return focus; }
    void SetFocusChannel(int c) override { focus = c; }
    int Source() const override { return source; }
    void SetSource(int s) override { source = s; }
    void SetSourceFamily(int) override {}
    void ClearChannelEvents() override {}
    void Repaint(bool) override {}

    WORD mask = 0;
    int split = 0, focus = 0, source = 1;
};

// It holds no state: assignments are dropped and lookups give fixed answers, so no message can
// change what a later one sees here.
class FuzzSingle final : public FuzzTiles<ISingleScreen> {
public:
    void AssignTile(int, int) override {}
    // Slot 4 is the same number the target passes when it makes the connection; another slot finds
    // no tile. The channel is folded into 0 to 15, so channel 17 lands on tile 1.
    int FindTile(int slot, int channel) const override { return slot == 4 ? channel & 15 : -1; }
    void ReleaseTile(int, int) override {}
    int GetFocusChannel(DWORD, int) const override { return 0; }
    int GetFocusIndex(DWORD, int) const override { return 0; }
    bool IsFocusVisible() const override { return true; }
    int FocusTile() const override { return 0; }
    void SetFocusTile(int) override {}
    void Repaint(bool) override {}
    void SetTileInfo(int, int, int, DWORD, int, int) override {}
    void SetTileBuffer(int, BYTE*) override {}
    void Deinterlace(int, int, int, int, BOOL, int) override {}
    int CurrentGroup() const override { return 0; }
    void SetTileFamily(int, int, int) override {}
    int GetTileState(int) const override { return 1; }
    int DualMonitorTile() const override { return -1; }
};

// The screens are members, and the pointers handed out point into this object. Assigning a fresh
// FuzzScreens over it resets their contents but keeps those addresses.
class FuzzScreens final : public ILiveScreenHost {
public:
    int ScreenMode() const override { return mode; }
    // Screens are numbered from 1, so 1 to 4 map to multi[0] to multi[3]. Numbers outside that,
    // such as 0 or 5, give null instead of an index past the array.
    IMultiScreen* MultiScreen(int screen) override {
        return screen >= 1 && screen <= 4 ? &multi[screen - 1] : nullptr;
    }
    ISingleScreen* SingleScreen() override { return &single; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
    WORD PlayVisibleMask() const override { return playVisible; }
    void SetPlayVisibleMask(WORD m) override { playVisible = m; }

    int mode = 0;
    WORD playVisible = 0xFFFF;
    FuzzMulti multi[4];
    FuzzSingle single;
};

class FuzzPlayControls final : public IRemotePlayHost {
public:
    int SelectedPanel(int) const override { return 1; }
    void SelectView(int) override {}
    void SelectScreenPanel(int) override {}
    void SetPlayButtons(int, bool, bool, bool) override {}
    void EnableFifthPlayButton(int, bool) override {}
    void ResetPlayButtons(int) override {}
    void CreatePlayClock(int) override {}
    void DestroyPlayClock(int) override {}
    void ZeroPlayClock(int) override {}
    DWORD ShownPlayTime(int) const override { return 0; }
    void RepaintPlayStrip() override {}
    void ShowSecondaryButtons(int, bool, bool) override {}
    bool ScreenHasEventIndex(int) const override { return false; }
    void FreeEventIndex(int) override {}
    void EndSecondaryButtons(int) override {}
};

// One instance serves every input of the process, so whatever a handler changes in its members
// stays until the target resets it. Requests for threads, connections and writers are refused with
// false or null.
class FuzzConnHost final : public IConnectionHost {
public:
    // A recording list belongs to whoever takes the post; with no window here, the host frees it as the
    // program's host does for a list no window takes.
    void Post(ConnId, PostTarget, UINT msg, WPARAM w, LPARAM) override {
        // For these two messages w carries the address of an array made with new[]; for others it
        // is left alone. Without the delete each posted list would leak, and a null w does no
        // harm.
        if (msg == WM_PLAY_INFO_RESULT || msg == WM_TRANS_INFO_RESULT)
            delete[] reinterpret_cast<PlayIntervalRecord*>(w);
    }
    // The slot number is ignored throughout: one record stands for all slots.
    ConnSlotRecord GetSlotRecord(int) const override { return record; }
    void SetSlotRecord(int, const ConnSlotRecord& r) override { record = r; }
    // A state alone cannot fill an empty record. If the state is 0, a call with 3 leaves 0; if it
    // is 2, the same call makes it 3.
    void SetSlotState(int, int state) override {
        if (record.state != 0) record.state = state;
    }
    void ClearSlotRecord(int) override { record = ConnSlotRecord{}; }
    CDvrConnection* SlotConnection(int) const override { return nullptr; }
    bool PlaceConnection(int, CDvrConnection*) override { return false; }
    void ClearSlotIf(int, const CDvrConnection*) override {}
    void DisconnectSlot(int, HTREEITEM, DWORD) override {}
    void StartAutoConnect(int) override {}
    void WriteProgramLog(int, int, int, int, const char*, const char*) override {}
    void WriteConnectionEvent(const char*, const char*, const char*, const char*, BOOL) override {}
    // No worker threads: what a handler starts is refused, as when the system has no threads left.
    bool StartWorker(std::function<void()>, std::atomic<DWORD>*) override { return false; }
    // The name array is left unwritten, so a caller may use it only after a true result.
    bool FindSiteCameraNames(const char*, const char*,
                             char[kSiteCameraNames][kSiteCameraNameSize]) const override {
        return false;
    }
    void FillSiteChannels(int, int, HTREEITEM) override {}
    bool HasAudioOut() const override { return false; }
    IEMapLive* EMapLive() override { return nullptr; }
    CEMapWindowGate::Use UseEMapLive() override { return {}; }
    bool IsHealthCheckOpen() const override { return true; }
    // LiveScreens, RemotePlayHost and DeviceWindows all test this one flag, so a handler meets all
    // three fakes or none.
    ILiveScreenHost* LiveScreens() override { return withWindows ? &screens : nullptr; }
    IVideoThreadHost* VideoThreadHost() override { return nullptr; }
    bool IsRemoteSetupActive() const override { return false; }
    IRemotePanel* CreateRemotePanel(int) override { return nullptr; }
    IRemotePlayHost* RemotePlayHost() override { return withWindows ? &play : nullptr; }
    BYTE* AcquireTransferBuffer(const CDvrConnection* owner) override { return transfer.Acquire(owner); }
    void ReleaseTransferBuffer(const CDvrConnection* owner) override { transfer.Release(owner); }
    ITransferWriter* CreateTransferWriterOld(int, int, DWORD, DWORD) override { return nullptr; }
    DvrDB* MainDvrDB() override { return &db; }
    DbImageSet* MainDbImages() override { return &images; }
    IDeviceWindows* DeviceWindows() override { return withWindows ? &devices : nullptr; }
    void ShowRemoteSetupError() override {}
    void SetPtzPadMark(int, bool) override {}
    int DateFormat() const override { return 0; }

    bool withWindows = false;
    FuzzScreens screens;
    FuzzPlayControls play;
    conntest::FakeDeviceWindows devices;
    ConnSlotRecord record;
    CTransferBuffer transfer;
    DvrDB db;
    DbImageSet images;
};

}  // namespace

Z_FUZZ_TARGET(conn_handlers) {
    static FuzzConnHost* host = new FuzzConnHost;  // its 6 MB transfer buffer is made once
    // Only while this target runs: the replay program runs the other targets in the same process.
    const CClockOverride fast(ClockMode::Scaled, 1e6);
    // The host outlives the input, so its record, settings and images are emptied before the
    // connection exists. Otherwise a finding could depend on the inputs run before it and would
    // not replay alone.
    host->record = ConnSlotRecord{};
    host->db.Clear();
    host->images.k7000.Forget();
    host->images.p7000.Forget();
    host->images.p6000.Forget();
    zfuzz::InputBytes pick(data, size);
    const BYTE a = pick.Byte(), b = pick.Byte();
    auto c = std::make_unique<CDvrConnection>(*host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"),
                                              4, nullptr);
    // The + 1 makes the range 0 to kModelFamilyCount inclusive. The whole byte feeds the
    // remainder, so the bits used below influence the family too.
    c->m_nModelFamily = a % (kModelFamilyCount + 1);
    c->m_nGeneration = (a >> 4) & 1;
    // Bits 5 to 7 are taken here, and bit 7 is used again for the screen mode, so mode 1 comes
    // only with subtypes 4 to 7. For a = 0x90 the generation is 1, the subtype 4 and the mode 1.
    c->m_nSubType = (a >> 5) & 7;
    // The + 1 gives 1 to 16 channels. For b = 0xB3 that is 4 channels, logged in, login state 1,
    // with windows. Login flag and state are drawn separately, so they need not agree.
    c->m_nChannelNum = 1 + (b & 15);
    c->m_bLoggedIn = (b >> 4) & 1;
    c->m_nLoginState = (b >> 5) & 3;
    // The screens, play controls and device windows, in the mode the last bit picks.
    host->withWindows = (b >> 7) & 1;
    // This must come before the mode is set, as the assignment puts the mode back to 0 along with
    // the masks, focus and split of the last input.
    host->screens = FuzzScreens{};
    host->screens.mode = (a >> 7) & 1;
    host->devices.ClearCalls();
    host->devices.pageAnswers.clear();
    host->devices.shown.reset();
    // Starting at 0 matters below: count > 0 guards the remainder against division by zero.
    int count = 0;
    const CDvrConnection::HandlerRow* table = CDvrConnection::HandlerTable(&count);
    BytePayload in(pick.Data(), pick.Left());
    // A tail shorter than a header is ignored, and 64 messages bound the time of one input. Header
    // and handler read from the same source, so the next header starts where the handler stopped:
    // of 40 bytes, a header and 8 bytes of payload leave 16, enough for one more header.
    for (int messages = 0; in.Left() >= ProtocolHeader::kSize && messages < 64; ++messages) {
        BYTE raw[ProtocolHeader::kSize];
        in.Read(raw, sizeof raw);
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        // Commands that have a handler pass unchanged, so recorded messages keep their meaning.
        // With a table of 50 rows, an unknown command 1234 becomes the code of row 34.
        if (count > 0 && !CDvrConnection::HandlerFor(h.Command()))
            h.SetCommand(table[h.Command() % count].code);
        // A false result ends the stream, and the bytes left are not read.
        if (!c->Dispatch(h, in)) break;
    }
    // The connection is destroyed while the host and the scaled clock are still in place. Left to
    // the end of the scope, it would outlive the release of the transfer buffer below.
    c.reset();
    host->transfer.Release(nullptr);
    return 0;
}
