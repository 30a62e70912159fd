// The program's state that outlives any one window, one object each: branding, the PC's clock offset,
// local preferences, the program's logs, the site registry, the connection table and the live screens
// the connections feed, the transfer buffer, the working setup record with the device windows that
// edit it, and the locks of the decoders that are not reentrant. The main window draws and commands;
// it reaches this state through here, and tests reach it here too.
#pragma once

#include <functional>

#include "app/Branding.h"
#include "app/ConnectionTable.h"
#include "app/Helpers.h"
#include "app/LocalSetup.h"
#include "app/MainDecode.h"
#include "app/MainLive.h"
#include "app/ProgramLog.h"
#include "app/SiteRegistry.h"
#include "media/DecodeHost.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/DbImage.h"
#include "protocol/TransferBuffer.h"
#include "records/DvrDB.h"

class IConnectionHost;
class IDeviceWindows;
class IWindowPoster;
class ITransferWriter;

class CZelkomApp : public IDecodeHost {
public:
    // The connections and the live screens call back through `host`; the decode host posts its
    // rebuild requests to the main window through `window`.
    CZelkomApp(IConnectionHost& host, IWindowPoster& window);
    CZelkomApp(const CZelkomApp&) = delete;
    CZelkomApp& operator=(const CZelkomApp&) = delete;

    CBranding& Branding() { return m_branding; }
    const CBranding& Branding() const { return m_branding; }
    CLocalClock& Clock() { return m_clock; }
    const CLocalClock& Clock() const { return m_clock; }
    CLocalSetup& Prefs() { return m_prefs; }
    const CLocalSetup& Prefs() const { return m_prefs; }
    CProgramLogs& Logs() { return m_logs; }
    CSiteRegistry& Sites() { return m_sites; }
    const CSiteRegistry& Sites() const { return m_sites; }
    CConnectionTable& Connections() { return m_conns; }
    const CConnectionTable& Connections() const { return m_conns; }
    // The program's version, read at start-up.
    ProgramVersion& Version() { return m_version; }
    // Serialises the live restore with the screens.
    CCriticalSection& ReconnectLock() { return m_csReconnect; }
    // The screens the connections feed, until the screen windows take them over.
    CMainLive& Live() { return m_live; }
    const CMainLive& Live() const { return m_live; }
    CTransferBuffer& TransferBuffer() { return m_transferBuffer; }
    const CTransferBuffer& TransferBuffer() const { return m_transferBuffer; }
    // Makes the older transfer writer; empty until the backup writers exist (tests set their own).
    std::function<ITransferWriter*(int slot, int subType, DWORD start, DWORD end)> m_makeTransferWriter;
    // The one working record of a remote setup with its image buffers.
    DvrDB& WorkingRecord() { return m_DvrDB; }
    DbImageSet& WorkingImages() { return m_DbImages; }
    // The setup, PTZ, System Message and firmware windows (their issues'; tests' fakes); null: none.
    IDeviceWindows* DeviceWindows() const { return m_pDeviceWindows; }
    void SetDeviceWindows(IDeviceWindows* windows) { m_pDeviceWindows = windows; }

    // The MPEG-4 decoder and its packet-header parser are not reentrant: every caller goes through
    // these, one thread at a time.
    int Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) override;
    int ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                             int* width, int* height) override;
    // Held around every call into the P7000 decoder library.
    CCriticalSection& IvnetLock() { return m_csIvnet; }
    // What the decode objects ask of the program: the FFmpeg binding, the screens' tiles, the
    // connection behind a channel, the older loops' sources.
    CMainDecode& Decode() { return m_decode; }

private:
    // Declared in the order they are built: each one's references point to those above it.
    CBranding m_branding;
    CLocalClock m_clock;
    CLocalSetup m_prefs{m_branding};
    CProgramLogs m_logs{m_prefs.m_strSaveRoot, m_clock};
    CSiteRegistry m_sites;
    CConnectionTable m_conns;
    ProgramVersion m_version;
    CCriticalSection m_csReconnect;
    CMainLive m_live;
    CTransferBuffer m_transferBuffer;
    DvrDB m_DvrDB;
    DbImageSet m_DbImages;
    IDeviceWindows* m_pDeviceWindows = nullptr;
    CCriticalSection m_csMpeg4Decoder;
    CCriticalSection m_csIvnet;
    // Last: it reads the connections, the screens and the locks above.
    CMainDecode m_decode;
};
