// The connection's receive handlers: a stream of messages as the receive loop reads them (a 16-byte
// header, then the payload through the payload source), on a connection of any family and either
// generation with a host that has no windows. The first two bytes pick the family, the generation,
// the channel count and the login; a header's command that no handler takes is mapped onto the table,
// so most inputs reach a handler.
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "protocol/ConnectionHost.h"
#include "protocol/DvrConnection.h"
#include "protocol/EMapLive.h"
#include "protocol/PayloadSource.h"
#include "protocol/TransferBuffer.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"
#include "records/ModelFamily.h"

namespace {

class FuzzConnHost final : public IConnectionHost {
public:
    void Post(ConnId, PostTarget, UINT, WPARAM, LPARAM) override {}
    ConnSlotRecord GetSlotRecord(int) const override { return record; }
    void SetSlotRecord(int, const ConnSlotRecord& r) override { record = r; }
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
    bool FindSiteCameraNames(const char*, const char*,
                             char[kSiteCameraNames][kSiteCameraNameSize]) const override {
        return false;
    }
    void FillSiteChannels(int, int, HTREEITEM) override {}
    bool HasAudioOut() const override { return false; }
    IEMapLive* EMapLive() override { return nullptr; }
    bool IsHealthCheckOpen() const override { return true; }
    ILiveScreenHost* LiveScreens() override { return nullptr; }
    IVideoThreadHost* VideoThreadHost() override { return nullptr; }
    bool IsRemoteSetupActive() const override { return false; }
    IRemotePanel* CreateRemotePanel(int) override { return nullptr; }
    IRemotePlayHost* RemotePlayHost() override { return nullptr; }
    BYTE* AcquireTransferBuffer(const CDvrConnection* owner) override { return transfer.Acquire(owner); }
    void ReleaseTransferBuffer(const CDvrConnection* owner) override { transfer.Release(owner); }
    ITransferWriter* CreateTransferWriterOld(int, int, DWORD, DWORD) override { return nullptr; }
    DvrDB* MainDvrDB() override { return &db; }
    DbImageSet* MainDbImages() override { return &images; }
    IDeviceWindows* DeviceWindows() override { return nullptr; }
    void ShowRemoteSetupError() override {}
    void SetPtzPadMark(int, bool) override {}
    int DateFormat() const override { return 0; }

    ConnSlotRecord record;
    CTransferBuffer transfer;
    DvrDB db;
    DbImageSet images;
};

}  // namespace

Z_FUZZ_TARGET(conn_handlers) {
    static FuzzConnHost* host = new FuzzConnHost;  // its 6 MB transfer buffer is made once
    host->record = ConnSlotRecord{};
    host->db.Clear();
    host->images.k7000.Forget();
    host->images.p7000.Forget();
    host->images.p6000.Forget();
    zfuzz::InputBytes pick(data, size);
    const BYTE a = pick.Byte(), b = pick.Byte();
    auto c = std::make_unique<CDvrConnection>(*host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"),
                                              4, nullptr);
    c->m_nModelFamily = a % (kModelFamilyCount + 1);
    c->m_nGeneration = (a >> 4) & 1;
    c->m_nSubType = (a >> 5) & 7;
    c->m_nChannelNum = 1 + (b & 15);
    c->m_bLoggedIn = (b >> 4) & 1;
    c->m_nLoginState = (b >> 5) & 3;
    int count = 0;
    const CDvrConnection::HandlerRow* table = CDvrConnection::HandlerTable(&count);
    BytePayload in(pick.Data(), pick.Left());
    for (int messages = 0; in.Left() >= ProtocolHeader::kSize && messages < 64; ++messages) {
        BYTE raw[ProtocolHeader::kSize];
        in.Read(raw, sizeof raw);
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        if (count > 0 && !CDvrConnection::HandlerFor(h.Command()))
            h.SetCommand(table[h.Command() % count].code);
        if (!c->Dispatch(h, in)) break;
    }
    c.reset();
    host->transfer.Release(nullptr);
    return 0;
}
