// The program's connection with one recorder: connect, login, the receive loop and its handlers, the
// supervision threads and the close sequence. Owned by the main window's slot table; always on the heap.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/net/Socket.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/ui/WinDefs.h"
#include "protocol/ConnMessages.h"
#include "protocol/ConnectionHost.h"
#include "protocol/ModelFamily.h"
#include "protocol/PayloadSource.h"
#include "protocol/ProtocolHeader.h"
#include "protocol/SiteLogin.h"
#include "protocol/records/DbChange.h"
#include "protocol/records/Hello.h"
#include "protocol/records/Rights.h"
#include "protocol/records/Status.h"
#include "protocol/records/SysEtcInfo.h"

constexpr int kLiveBufSize = 6371328;
constexpr int kMaxChannels = 16;

class CDvrConnection {
public:
    CDvrConnection(IConnectionHost& host, const SiteLogin& login, int slot, HTREEITEM siteItem);
    virtual ~CDvrConnection();
    CDvrConnection(const CDvrConnection&) = delete;
    CDvrConnection& operator=(const CDvrConnection&) = delete;

    bool Start();
    // Objects of this class that exist now (tests count what a run leaves behind).
    static int LiveInstances() { return s_nLive.load(); }
    // The close sequence; only through the host's DisconnectSlot.
    virtual BOOL DestroyWindow();
    // Clears the host's slot pointer of m_nSlot when it still names this object.
    virtual void PostNcDestroy();
    void LoadCameraNames();

    // Device commands (any thread).
    void DbInit();
    void Reboot();
    void AudioOn();
    void AudioOff();
    BYTE GetChannelHidden(int channel) const;
    void SetChannelHidden(int channel, BYTE flag);
    void FreezeLive();
    void UnfreezeLive();
    bool StartTransferRate();  // the main window's WM_START_RATE_THREAD

    // Thread bodies.
    void Thread_SockStart();
    void Thread_Connecting();
    void Thread_HelloWatch();
    void Thread_KeepAlive();
    void Thread_TransferRate();

    // Handlers (receive thread): read exactly PayloadSize bytes; false ends the connection.
    using RecvFn = bool (CDvrConnection::*)(ProtocolHeader&, PayloadSource&);
    // Runs the handler of the message `h` announces over its payload in `in`; false ends the connection.
    bool Dispatch(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_UnknownCommand(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_Accept(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_Pending(ProtocolHeader& h,
                        PayloadSource& in);  // a message whose feature is not built: drained and traced
    bool RecvFn_OldHello(ProtocolHeader& h, PayloadSource& in, int bAdmin);
    bool RecvFn_Hello(ProtocolHeader& h, PayloadSource& in) { return RecvFn_OldHello(h, in, 0); }
    bool RecvFn_HelloAdmin(ProtocolHeader& h, PayloadSource& in) { return RecvFn_OldHello(h, in, 1); }
    bool RecvFn_Hello48Ack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_Bye(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_Bye48(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RecStatus(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_EventStatus(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_CamInfoChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RebootNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PowerOffNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwNotice(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayAbsTimeChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DstInfo(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SysEtcInfo(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_NetLiveChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RightPresetChange(ProtocolHeader& h, PayloadSource& in);
    // The handler the loop calls for a received code (null: drained as unknown).
    static RecvFn HandlerFor(int code);
    // One row per code the recorder sends; RecvFn_Pending marks a code drained until its feature is built.
    struct HandlerRow {
        int code;
        RecvFn fn;
    };
    static const HandlerRow* HandlerTable(int* count);

    // Older login record.
    BYTE m_OldHello[OldHelloRecord::kSize] = {};
    char m_szOldNames[OldHelloRecord::kNames][32] = {};
    int m_nUserLevel = 0;

    std::atomic<BYTE> m_bStopRecv{1};
    std::atomic<DWORD> m_nSockThreadID{0};
    std::atomic<DWORD> m_nConnectThreadID{0};
    std::atomic<BYTE> m_bStopKeepAlive{1};
    std::atomic<DWORD> m_nKeepAliveThreadID{0};
    CEvent m_evKeepAliveStop;  // ends the keep-alive's 10-second wait at once
    std::atomic<DWORD> m_nKeepAlivesSent{0};
    std::atomic<BYTE> m_bStopHelloWatch{1};
    std::atomic<DWORD> m_nHelloWatchThreadID{0};
    std::atomic<DWORD> m_nHelloWatchTicks{0};
    std::atomic<SOCKET> m_hSocket{INVALID_SOCKET};
    std::atomic<int> m_nSubType{0};
    std::atomic<int> m_nChannelNum{0};
    std::atomic<int> m_nLiveSeq{0};
    std::atomic<WORD> m_wChannelMask{0};
    std::atomic<WORD> m_wPlayChannelMask{0};
    std::atomic<WORD> m_wPlayChannelsSeen{0};
    std::atomic<BYTE> m_bLoggedIn{0};
    std::atomic<BYTE> m_bLiveOn{0}, m_bRemotePlayOn{0}, m_bTransferOn{0};
    std::atomic<BYTE> m_bRecording{0};
    std::atomic<BYTE> m_bDbRequested{0};
    BYTE* m_pLiveBuf = nullptr;

    int m_nSlot = -1;
    std::atomic<int> m_nLoginState{0};
    HTREEITEM m_hSiteItem = nullptr;
    IConnectionHost& m_host;
    SiteLogin m_site;  // its password follows the recorder's when a rights record changes it
    char m_szArchivePass[9] = {};
    std::atomic<BYTE> m_bHidden[kMaxChannels] = {};
    int m_nScreenIdx = 0;
    std::atomic<int> m_nAccountIndex{0};

    // Login feature flags.
    BYTE m_bProductV11 = 0, m_bProductV12 = 0, m_bPanelEx = 0, m_bFuncB1 = 0, m_bFuncB3 = 0,
         m_bSubVariant = 0, m_bFuncB2 = 0, m_bFuncB3Setup = 0, m_bNotVariant5 = 0, m_bVariant5r2 = 0,
         m_bFunc2B0 = 0, m_bFunc2B1 = 0, m_bFunc2B2 = 0, m_bFuncB4 = 0;
    std::atomic<BYTE> m_bLiveFrozen{0};

    CString m_strRate;  // under m_csState
    CString m_strChannelState[kMaxChannels];
    std::atomic<BYTE> m_bStopRate{1};
    std::atomic<DWORD> m_nRateThreadID{0};
    std::atomic<DWORD> m_nRxBytes{0};
    std::atomic<BYTE> m_bRateStarted{0};
    BYTE m_bCamConnected[kMaxChannels];
    CCriticalSection m_csFrame;
    std::atomic<int> m_nGeneration{0};
    std::atomic<int> m_nModelFamily{0};
    BYTE m_hello_480[Hello48AckRecord::kSize] = {};
    DWORD m_FirmVer[Hello48AckRecord::kFirmCount] = {};  // m_hello_480's version words in host order
    std::atomic<BYTE> m_bTalkOn{0}, m_bAudioOn{0};
    std::atomic<BYTE> m_bRemoteSetupOpen{0}, m_bLiveRequestPending{0}, m_bPlayRequestPending{0};
    std::atomic<BYTE> m_bQuietClose{0};
    CString m_strCameraName[kMaxChannels];
    char m_szCameraName[kMaxChannels][260] = {};

    // Notifications.
    std::atomic<WORD> m_wCovertMask{0};
    BYTE m_NetLive[NetLiveRecord::kUsers][NetLiveRecord::kChannels];
    BYTE m_PresetRights[RightPresetRecord::kSize] = {};
    BYTE m_SysEtcInfo[SysEtcInfoRecord::kSize] = {};
    BYTE m_DstInfo[DstInfoRecord::kSize] = {};
    BYTE m_PlayAbsTime[PlayAbsTimeRecord::kSize] = {};
    std::atomic<int> m_nLastEventKind{-1};
    std::atomic<DWORD> m_nLastEventMask{0};
    // Guards the multi-byte records above against the user-interface thread's reads.
    mutable CCriticalSection m_csState;

    // ---- Configuration summary, user rights, choice lists, clock (DvrNotifications.cpp) ----------
    bool RecvFn_DbChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RightChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RightChange2(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SysEtcInfoEx(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DvrTimeAck(ProtocolHeader& h, PayloadSource& in);
    // Right `row` of user `user` (0 outside the table); the logged-in user's right; a camera title.
    BYTE GetRight(int row, int user) const;
    BYTE AccountRight(int row) const;
    CString CamTitle(int channel) const;

    static constexpr int kRightUsers = 56, kRightsIdSize = 32;
    BYTE m_DbChange[DbChangeRecord::kSize] = {};  // word 0 in host order
    char m_szCamTitle[kMaxChannels][32] = {};
    DWORD m_bHiddenPrev[kMaxChannels] = {};
    // m_Rights[r][u] = 1: user u has right r. Every right is granted until the recorder says otherwise.
    using RightsTable = std::array<std::array<BYTE, kRightUsers>, ::kRightRows>;
    static constexpr RightsTable AllRightsGranted() {
        RightsTable t{};
        for (auto& row : t) row.fill(1);
        return t;
    }
    RightsTable m_Rights = AllRightsGranted();
    BYTE m_RightsRecord[RightsRecord::kSize] = {};
    BYTE m_RightsRecordEx[RightsRecordEx::kSize] = {};
    char m_RightsUserID[kRightUsers][kRightsIdSize] = {};
    char m_RightsPassword[kRightUsers][kRightsIdSize] = {};  // in memory only, like m_szPassword
    BYTE m_SysEtcInfoEx[SysEtcInfoExRecord::kSize] = {};
    BYTE m_nEtcIndexA[SysEtcInfoExRecord::kNames] = {}, m_nEtcIndexB[SysEtcInfoExRecord::kNames] = {};
    std::atomic<BYTE> m_bSysEtcInfoEx{0};
    std::atomic<int> m_nDbAudioChannel{-1};  // family 3: the channel whose audio the recorder plays
    // Which rights record named the logged-in user: 0 none yet, 1 RIGHT_CHANGE, 2 RIGHT_CHANGE2.
    std::atomic<int> m_nAccountSource{0};
    // Wipes the passwords this object holds when it goes, so freed memory keeps none of them.
    struct SecretWiper {
        CDvrConnection* owner;
        ~SecretWiper();
    } m_secretWiper{this};

private:
    void ApplyAccountRights();
    void DropFramesOfOldHiddenFlags();
    void RememberRecorderPassword();

public:
    // A number no other connection object of this process has had; messages carry it so that a late
    // WM_CONN_CLOSED cannot close a newer connection in the same slot.
    const DWORD m_nConnGen;
    ConnId Id() const { return {m_nSlot, m_nConnGen}; }
    // Every message this connection posts about itself; the health check's only while it is open.
    void Post(PostTarget target, UINT msg, WPARAM w, LPARAM l);
    // Set once by the one DisconnectSlot that closes this object.
    std::atomic<bool> m_bCloseClaimed{false};

private:
    void ConnectionEvent(const char* state, const char* detail, const char* extra, BOOL blink);
    void ProgramLog(int subKind);
    void SetSlotLost();
    void FillSlotRecord();
    void SetLoginFlags();
    // The kept login answer (its version words in host order).
    Hello48AckRecord LoginAnswer() const;
    void BuildChannelStates();
    SOCKET Sock() const { return m_hSocket.load(); }
    // A thread of this connection, counted by the main window until its body has returned.
    bool StartThread(std::function<void()> body, std::atomic<DWORD>* idOut);
    void StopKeepAlive();

    static inline std::atomic<int> s_nLive{0};

    std::atomic<BYTE> m_bAbortConnect{0};
    std::atomic<bool> m_bDestroyed{false};
};
