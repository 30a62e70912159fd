// The program's connection with one recorder: connect, login, the receive loop and its handlers, the
// supervision threads and the close sequence. Owned by the main window's slot table; always on the heap.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/net/Socket.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "platform/ui/WinDefs.h"
#include "protocol/ConnMessages.h"
#include "protocol/ConnectionHost.h"
#include "records/ModelFamily.h"
#include "protocol/PayloadSource.h"
#include "records/ProtocolHeader.h"
#include "protocol/SiteLogin.h"
#include "protocol/conn/AudioState.h"
#include "protocol/conn/LiveState.h"
#include "protocol/conn/LogState.h"
#include "protocol/conn/LoginState.h"
#include "protocol/conn/PlayState.h"
#include "protocol/conn/PtzState.h"
#include "protocol/conn/RightsState.h"
#include "protocol/conn/SearchState.h"
#include "protocol/conn/SetupState.h"
#include "protocol/conn/SupervisionState.h"
#include "protocol/conn/TransferState.h"
#include "records/Hello.h"

// Each feature's state is a base of its own, so a window that reads one feature takes that base alone.
struct OldSetupPageArgs;

class CDvrConnection : public ConnLoginState,
                       public ConnRightsState,
                       public ConnLiveState,
                       public ConnPlayState,
                       public ConnTransferState,
                       public ConnSearchState,
                       public ConnSetupState,
                       public ConnLogState,
                       public ConnAudioState,
                       public ConnSupervisionState,
                       public ConnPtzState,
                       public ILiveLink {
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
    // DVR_TIME_REQ: the recorder answers with its wall-clock time (a setup page shows it).
    void RequestDvrTime();
    // SEND_TEST_MAIL_REQ with the e-mail settings block (kTestMailBlockSize bytes of the record, as they
    // stand); false when the socket did not take it. The answer goes to the main window as
    // WM_TEST_MAIL_RESULT.
    static constexpr int kTestMailBlockSize = 516;
    bool SendTestMail(const BYTE* block, int length);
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

    // ---- Live view (conn/Live.cpp) ---------------------------------------------------------------
    // Live video of the channels in m_wChannelMask on `screen` (user-interface or reconnect thread);
    // `made` as CLiveStream::LiveRequest.
    void LiveRequest(int screen, CVideoThread** made = nullptr);
    void LiveStop();
    bool RecvFn_LiveChannelInfo(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_LiveData(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_LiveNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_LiveStopNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayData(ProtocolHeader& h, PayloadSource& in);
    // ILiveLink
    bool SendToRecorder(ProtocolHeader& h, const void* payload, int length) override;
    bool PlayRequestPending() const override { return m_bPlayRequestPending.load() != 0; }
    bool HasAudioOut() const override { return m_host.HasAudioOut(); }
    bool MayViewCovert() const override { return AccountRight(kCovertViewRight) != 0; }
    bool CovertSetting(int channel) const override;
    bool SlotLost() const override { return m_host.GetSlotRecord(m_nSlot).state == 2; }
    void RememberLive(WORD mask, int screen) override;
    void ClearPlayMasks() override;
    void ClosePtzWindow() override;
    void PostHealthCheckState() override;
    void PostErrorNotice(int kind) override;
    IVideoThreadHost* VideoHost() override { return m_host.VideoThreadHost(); }
    bool RemotePlayOn() const override { return m_bRemotePlayOn.load() != 0; }
    bool SendCommandToRecorder(int code, const void* payload, int length) override;
    bool ProductV12() const override { return m_bProductV12 != 0; }
    bool StopRecvAsked() const override { return m_bStopRecv.load() != 0; }
    void MarkPlayChannelSeen(int channel) override;
    // The account right that lets a user see covert channels.
    static constexpr int kCovertViewRight = 5;
    // The handler the loop calls for a received code (null: drained as unknown).
    static RecvFn HandlerFor(int code);
    // One row per code the recorder sends; RecvFn_Pending marks a code drained until its feature is built.
    struct HandlerRow {
        int code;
        RecvFn fn;
    };
    static const HandlerRow* HandlerTable(int* count);

    std::atomic<SOCKET> m_hSocket{INVALID_SOCKET};
    int m_nSlot = -1;
    HTREEITEM m_hSiteItem = nullptr;
    IConnectionHost& m_host;
    // Guards the multi-byte records of every feature's state against the user-interface thread's reads.
    mutable CCriticalSection m_csState;

    // ---- Talk and audio listen (conn/Talk.cpp) -----------------------------------------------------
    // A_LISTEN_REQ (newer generation, with a sound device); A_LISTEN_STOP_REQ while a talk object
    // exists, then the object goes. Main thread.
    void StartTalk();
    void StopTalk();
    // The main window's WM_LISTEN_STARTED / WM_LISTEN_STOPPED: a talk object over this connection's
    // socket (never a second one, none once the connection closes), and its end.
    bool CreateTalkObject();
    void DestroyTalkObject();
    // The close sequence's talk steps: talk stopped, no talk object left or made afterwards.
    void CloseTalk();
    // The site tree's talk entry: families 1 and 4 with an administrator login talk (stop while
    // talking, else a request at most once per 2 s, one time stamp for all recorders); the other
    // newer families switch the recorder's audio on and off. What it did.
    enum class TalkMenuResult { kNone, kStarted, kStopped, kTooSoon, kAudioOn, kAudioOff };
    TalkMenuResult TalkMenuCommand();
    static void ResetTalkMenuStampForTests();
    bool RecvFn_AListenAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_AListenNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_AListenStopAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DBInitNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SendTestMailAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SendTestMailNack(ProtocolHeader& h, PayloadSource& in);

    // ---- Search answers, record on and off, older interval lists (conn/Search.cpp, conn/Record.cpp)
    // Runs the remote panel modally when the account may search or back up (user-interface thread).
    // True when the connection was closed while the panel ran: the caller deletes it then. Asked for
    // while its panel ends, the panel opens again once that run has returned.
    bool OpenRemotePanel(int slot, BOOL bWithTime, DWORD start, DWORD end);
    // The close sequence's step: while the panel runs, the run's caller deletes this object (true).
    bool KeepForPanelRun();
    // The close sequence ends the panel and its sub-window.
    void ClosePanelOnClose();
    // The panel's one way to ask the recorder: under the panel lock, for the panel open now, the day
    // arrays dropped, the buffer emptied and the waiting flag set as `flags` say, then sent. False when
    // nothing went (another panel, none, or not logged in).
    bool SendPanelRequest(const IRemotePanel* panel, int code, const void* payload, int length,
                          unsigned flags);
    // The play origin and its answer snapshots (any thread).
    PlayOrigin GetPlayOrigin() const;
    // A play request's sender: the origin, with copies of the last answers as its snapshots.
    void SetPlayOrigin(const PlayOrigin& origin, int eventPage = 0, int eventLastPage = 0);
    void ClearPlayOrigin();
    OriginAnswers GetOriginAnswers() const;
    // The "No data!" box's retry (an origin is active) and the play acceptance's event search (active,
    // from the event list).
    bool SearchRetryOrigin() const;
    bool EventSearchOrigin() const;
    void SaveExtendedLogRecords(const std::vector<std::vector<BYTE>>& records);
    // The 256-byte (recordSize 256) or short (96) log the All page loaded, in host order; at most
    // kSavedLogRecords, so the panel's table can take all of it back.
    void SaveLogRecords(int recordSize, const std::vector<std::vector<BYTE>>& records);
    std::vector<std::vector<BYTE>> SavedLogRecords(int recordSize) const;
    void RecordOn();
    void RecordOff();
    // The older interval lists: the table is emptied before the request goes.
    void StartRemoteInfoPlay();
    void TransInfoRequest();
    // The health check's status request: the status area emptied, then STATUS_INFO_REQ.
    void SendStatusRequest();
    // Whether the status answer (or refusal) arriving now is the health check's; `done` ends it.
    bool StatusAnswerForHealth(bool done);
    bool RecvFn_RecOnAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RecOnNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RecOffAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RecOffNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RecStatusOn(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RecStatusOff(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayInfoNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransInfoNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayInfoMonthAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayInfoMonthNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayInfoDayAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayInfoDayNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransInfoMonthAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransInfoMonthNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransInfoDayAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransInfoDayNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_EventInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_EventInfoNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_EventInfoAckByPage(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_EventInfoNackByPage(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_LogInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_LogInfoNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SystemInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SystemInfoNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_StatusInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_StatusInfoNack(ProtocolHeader& h, PayloadSource& in);

private:
    // Appends one fragment to the open panel's answer buffer (what does not fit is drained); true
    // when the fragment was the last, with the panel still open.
    bool GatherPanelFragment(ProtocolHeader& h, PayloadSource& in, bool* readOk);
    enum class DayKind { PlayDay, TransDay, Event };
    bool HandDayAnswer(ProtocolHeader& h, PayloadSource& in, DayKind kind);
    bool HandMonthAnswer(ProtocolHeader& h, PayloadSource& in, UINT msg, bool keepCopy);
    bool GatherIntervalList(ProtocolHeader& h, PayloadSource& in, UINT msg);
    void MakeHealthTexts();
    void PostNotice(int kind, int detail);

public:
    // ---- Remote play (conn/RemotePlay.cpp) --------------------------------------------------------
    // The older play of a picked range on `screen` (1-16, 0 none).
    void StartRemotePlay(WORD mask, DWORD start, DWORD end, int screen);
    // The panel's newer play request (PLAY_ON_REQ, or PLAY_ON_REQ_EX): the channels and span asked for.
    void SendPlayOnRequest(DWORD mask, DWORD start, DWORD end, bool extended = false);
    // 1 step backward, 2 backward play, 3 forward play, 4 pause, 7 step forward; others nothing.
    void RemotePlayControl(int control);
    // The event jump of the newer play: paused (control 4), then PLAY_DIRECTION_FORWARD / _BACKWARD
    // with the last PLAY_ABSTIME_CHANGE, the time the screen shows and the kind of its event index.
    // False when no newer play runs.
    bool RemotePlayEventJump(bool forward, BYTE kind);
    int GetRemotePlaySpeed() const;
    void RemotePlayStop();
    // The connection's audio object for live view and play.
    void StartAudioThread();
    void StopAudioThread();
    bool RecvFn_PlayChannelInfo(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayOnAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayOnNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayOffNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayDataFinish(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayOnFail(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_PlayOnDone(ProtocolHeader& h, PayloadSource& in);

private:
    void BindStream();
    IMultiScreen* PlayScreen() const;  // Multi mode's play screen, null otherwise
    void SendOlderPlay(int code, DWORD word2 = 0);
    void SendPlaySpeed(DWORD value);
    // The play screen's picture repainted `ms` after a control.
    void RepaintPlayScreenAfter(DWORD ms);
    void OlderPlayFrame(const ProtocolHeader& h);
    void NewerPlayAccepted();
    void NewerPlayControl(int control);
    void PostPlayRefusal(int result, bool failed);
    void DiscardPlayAudio();

public:
    // ---- Transfer (conn/Transfer.cpp)
    // The older transfer of a picked range; nothing while a transfer runs here or anywhere.
    void StartTransfer(WORD mask, DWORD start, DWORD end);
    // The backup pages' writer, kept and deleted by the connection; false (not kept) while a transfer
    // runs anywhere.
    bool SetBackupWriter(IBackupWriter* writer);
    void StopTransfer();
    void StopTransferThread();
    // The close sequence's end of both writers, with the buffer given back.
    void EndTransferOnClose();
    bool RecvFn_TransChannelInfo(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOnAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOnNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOffAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOffNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOnData(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOnDone(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOnFail(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_TransOnRestart(ProtocolHeader& h, PayloadSource& in);

private:
    bool TakeTransferBuffer();
    void GiveBackTransferBuffer();
    // One fragment into the transfer buffer; at the last one `atLast` sees the whole frame in place
    // (not when it was dropped or this connection holds no buffer).
    bool GatherTransferFragment(ProtocolHeader& h, PayloadSource& in,
                                const std::function<void(const BYTE*, std::size_t)>& atLast);
    void MakeBackupItem(const ProtocolHeader& h, const BYTE* frame, std::size_t size, std::vector<BYTE>* out);
    // One item to the older (or the backup) writer; its queue length then, -1 without a writer.
    int QueueOnWriter(bool backup, std::vector<BYTE> item);
    // A writer out of its member, under the lock the receive thread queues with.
    template <class W>
    W* TakeWriter(std::atomic<W*>& member) {
        CCsGuard g(m_csTransfer);
        return member.exchange(nullptr);
    }

public:
    // Configuration summary, user rights, choice lists, clock.
    bool RecvFn_DbChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RightChange(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_RightChange2(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SysEtcInfoEx(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DvrTimeAck(ProtocolHeader& h, PayloadSource& in);
    // Right `row` of user `user` (0 outside the table); the logged-in user's right; a camera title.
    BYTE GetRight(int row, int user) const;
    BYTE AccountRight(int row) const;
    CString CamTitle(int channel) const;

    // ---- Configuration record, relays, reboot, web setup (conn/Config.cpp) ----------------------
    void RequestDbInfo();
    void SendDbUpdate();
    void OpenWebSetup();
    bool WebSetupRunning();
    void SetDbUpdatable();
    void SetDbUpdatableItem(int item);
    void SetDbUpdatableEx();
    void RequestReboot();
    // The setup window ended without OK: the operation ends.
    void EndRemoteSetup() { m_bRemoteSetupOpen = 0; }
    bool RecvFn_DbInfoAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DBInfoNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DbUpdateAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DBUpdateNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_DbUpdatable(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SetDbUpdatableAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_SetDBUpdatableNack(ProtocolHeader& h, PayloadSource& in);
    // ---- Older-generation remote setup (conn/OldSetup.cpp) --------------------------------------
    void StartRemoteSetup();
    void OnRemoteSetupCommand(int page);
    // The two halves of showing page 1-4, for a caller that runs the page itself and looks the connection up
    // again afterwards (the page is modal, and the connection may go meanwhile): the page's arguments and
    // copies of both records (false when no page can open), then the page's answer, which hands the edited
    // copies back and asks for the next page, or ends the operation.
    bool BeginOldSetupPage(int page, OldSetupPageArgs& args, DvrDB2200& r2200, DvrDB1280& r1280);
    void EndOldSetupPage(int next, const DvrDB2200& r2200, const DvrDB1280& r1280);
    // ---- PTZ (conn/Ptz.cpp) ----------------------------------------------------------------------
    void OpenPtzControl();
    void SendPtzChannel();
    void SendPtzMove(WORD channelMask, int action, int key);
    void OnPtzPresetButton(WORD channelMask, int action, int key);
    void SendPtzPreset(int command, int preset);
    // A dome menu key {sub, 0, channel, 0} on this connection's own socket; false when it is closed.
    bool SendPtzDomeKey(int subCommand);
    void OpenPtzPresetPanel(int panelMode);
    void ClosePtzPresetPanel();
    void OpenDomeMenuPanel();
    void CloseDomeMenuPanel();
    // The windows tell the connection that they have gone.
    // Each only while the connection still names that window.
    void OnPtzPadClosed(const IPtzPad* pad);
    void OnPresetPanelClosed(const IPtzPresetPanel* panel);
    void OnDomeMenuPanelClosed(const IDomeMenuPanel* panel);
    bool OnPtzChannelAck(ProtocolHeader& h, PayloadSource& in);
    // ---- Log list and firmware answers (conn/LogList.cpp, conn/Firmware.cpp) --------------------
    void RequestLogList();
    void OpenFirmwareUpgrade();
    void ParseLogList(const BYTE* buffer, std::size_t length);
    // The main window takes over what the last log list made.
    std::unique_ptr<SystemMessageList> TakeSystemMessage();
    std::unique_ptr<IOldFwUpgradeDlg> TakeFwUpgradeDlg();
    std::unique_ptr<INewFwUpgradeDlg> TakeFwUpgradeExDlg();
    bool RecvFn_LogListAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_LogListNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwUpdateAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwUpdateNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwDataRxAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwDataRxNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwUpdateDoneAck(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwUpdateDoneNack(ProtocolHeader& h, PayloadSource& in);
    bool RecvFn_FwDataRxFail(ProtocolHeader& h, PayloadSource& in);
    // The close sequence's part: web setup launcher, PTZ windows, log and firmware objects.
    void CloseDeviceWindows();

    // Wipes the passwords this object holds when it goes, so freed memory keeps none of them.
    struct SecretWiper {
        CDvrConnection* owner;
        ~SecretWiper();
    } m_secretWiper{this};

private:
    void PostNotice(bool bError, int kind, int detail);
    void OnOldDbInfo(const BYTE* payload, std::size_t length);
    void OnOldPtzSettings(const BYTE* image, std::size_t length);
    bool ChoosePtzChannel();
    void SendPendingPreset();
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
