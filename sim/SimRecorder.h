// A simulated recorder's login side on top of CDvrSim: HELLO answered as the configured family and
// generation would, the login checks with their refusal reasons, keep-alive counting and silence.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "records/Hello.h"
#include "sim/DvrSim.h"
#include "sim/SimConfig.h"
#include "sim/SimFirmware.h"
#include "sim/SimLive.h"
#include "sim/SimNotify.h"
#include "sim/SimPlayback.h"
#include "sim/SimTalk.h"
#include "sim/SimBackup.h"
#include "sim/SimSearch.h"
#include "sim/SimStore.h"

struct SimLoginConfig {
    int productNumber = -1;  // -1: the family's first product number
    int productMajor = 1, productMinor = 2;
    int func1 = 0, func2 = 0, subMajor = 0, subMinor = 0;
    int channelByte = -1;         // channel_num sent in HELLO48_ACK; -1: the recorder's channel count
    int maxUsers = 0;             // logged-in users at once; 0 unlimited (BYE48 36 beyond)
    bool singleSession = false;   // a user already logged in is refused (BYE48 34)
    bool olderShortForm = false;  // older answer in its 8-byte form
    bool olderAdmin = true;       // older answer HELLO_ADMIN, else HELLO
    int olderBodySize = static_cast<int>(OldHelloRecord::kSize);  // length of the long form
    int olderChannelWord = -1;                                    // -1: the recorder's channel count
    int forceRefusal = 0;  // non-zero: every login refused with this BYE48 reason
    std::array<std::uint8_t, 8> webKey{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};  // web setup
    int webPort = 80;
    int olderPtzWord = 1;  // word 40 of the older answer: 1 the older PTZ path
    bool closeAfterRefusal = true;
    // >= 0: right row r of the logged-in user is bit r; pushed as RIGHT_CHANGE right after the login.
    int rightsMask = -1;
    int account = 0;  // HELLO48_ACK's account byte: 0 the administrator
};

// A family's first product number in the login answer (-1 for a family the login never reports).
int SimProductNumber(int family);

class CSimRecorder {
public:
    explicit CSimRecorder(SimConfig config = {}, SimLoginConfig login = {});
    // The loop ends first: its handlers use the members below, which go before m_sim would.
    ~CSimRecorder();
    CSimRecorder(const CSimRecorder&) = delete;
    CSimRecorder& operator=(const CSimRecorder&) = delete;
    CDvrSim& Sim() { return m_sim; }
    // Live and remote-play streams (SimLive.h).
    CSimLive& Live() { return *m_live; }
    // Configuration record, relays, PTZ and log list (SimConfig.h).
    CSimSetup& Setup() { return *m_setup; }
    // Firmware images and uploads (SimFirmware.h); its inventory is what the login answers report.
    CSimFirmware& Firmware() { return *m_firmware; }
    int Listen(int port = 0) { return m_sim.Listen(port); }
    void Stop() { m_sim.Stop(); }

    // While silent, HELLO is recorded but not answered (the client's watchdog fires).
    void SetSilent(bool on) { m_silent = on; }
    void SetLogin(const SimLoginConfig& login);
    int LoginFunc2() const;
    std::size_t KeepAliveCount(int conn) const;
    std::size_t LoggedInCount() const;
    std::vector<int> LoggedInConnections() const;

    // The newer login answer as this recorder would send it.
    std::vector<std::uint8_t> Hello48Payload() const;

    // ---- Pushes and device commands (SimNotify.cpp) ----
    // Each push goes to `conn`, or with 0 to every logged-in connection; false when none got it.
    // Pushes carry the audio flag as the recorder's audio state stands for that connection.
    bool Push(int code, const std::vector<std::uint8_t>& payload, int conn = 0);
    bool Push(int code, const void* payload, std::size_t length, int conn = 0);
    bool PushRecStatus(std::uint32_t recordingWord, int conn = 0);  // 16-byte form, word 1
    bool PushRecStatus(std::uint32_t channelMask, const std::array<std::uint8_t, 16>& status, int conn = 0);
    bool PushEventStatus(std::uint32_t kind, std::uint32_t value, std::uint32_t value2 = 0, int conn = 0);
    bool PushDbChange(const SimDbChange& d, int conn = 0);
    bool PushRightChange(const std::vector<SimUser>& users, int conn = 0);
    bool PushRightChange2(const std::vector<SimUser>& users, int conn = 0);
    bool PushNetLive(const std::vector<std::uint8_t>& table, int conn = 0);
    bool PushRightPreset(const std::vector<std::uint8_t>& rights, int conn = 0);
    bool PushSysEtcInfo(const std::vector<std::uint8_t>& info, int conn = 0);
    bool PushSysEtcInfoEx(const std::vector<std::string>& listA, const std::vector<std::string>& listB,
                          int conn = 0);
    bool PushDstInfo(std::uint32_t word0, int conn = 0);
    // The recorder's own preset table (SimDstPresetPayload).
    bool PushDstPresets(int conn = 0);
    // The recorder's clock now (seconds as if UTC), as DVR_TIME_ACK gives it.
    std::uint32_t DvrClock() const;
    bool PushDvrTime(std::uint32_t time, int conn = 0);
    bool PushPlayAbsTime(const std::array<std::uint8_t, 8>& t, int conn = 0);
    bool PushCamInfo(const std::array<std::uint8_t, 16>& connected, int conn = 0);
    // FW_DATA_RX_DONE / FW_UPDATE_DONE without payload, the two FAIL codes with `result`.
    bool PushFirmwareNotice(int code, std::uint32_t result = 0, int conn = 0);
    bool PushRebootNack(std::uint32_t result, int conn = 0);
    bool PushPowerOffNack(std::uint32_t result, int conn = 0);
    void SetDevice(const SimDeviceConfig& d);
    bool AudioOn(int conn) const;
    // Device commands handled so far (answered, or the audio state taken over).
    std::size_t DeviceCommandCount() const { return m_deviceCommands; }

    // ---- Recordings, searches and recording on/off (SimStore.h, SimSearch.h) ----
    CSimStore& Store() { return *m_store; }
    CSimSearch& Search() { return *m_search; }
    CSimBackup& Backup() { return *m_backup; }
    // A store of other days, seed or clock; before Listen (the loop's handlers use it).
    void SetStore(const SimStoreConfig& config);

private:
    void OnHello(CDvrSim& s, const SimMessage& m);
    void Refuse(CDvrSim& s, int conn, int reason);

    CDvrSim m_sim;
    mutable std::mutex m_lock;
    SimLoginConfig m_login;
    std::map<int, std::string> m_logged;  // conn -> user
    std::map<int, std::size_t> m_keepAlives;
    std::atomic<bool> m_silent{false};

    void InstallDeviceCommands();
    SimDeviceConfig m_device;        // under m_lock
    std::int64_t m_deviceSetMs = 0;  // when m_device was set, on the drivable clock
    std::map<int, bool> m_audio;     // conn -> audio on, under m_lock
    std::atomic<std::size_t> m_deviceCommands{0};

    // Talk: A_LISTEN_REQ, TALK_AUDIO and the test mail (SimTalk.h).
public:
    CSimTalk& Talk() { return *m_talk; }

private:
    std::unique_ptr<CSimTalk> m_talk;
    std::unique_ptr<CSimStore> m_store;
    std::unique_ptr<CSimSearch> m_search;
    std::unique_ptr<CSimBackup> m_backup;

    std::unique_ptr<CSimSetup> m_setup;
    std::unique_ptr<CSimFirmware> m_firmware;
    // Last: its streaming thread ends before the members it reads go.
    std::unique_ptr<CSimLive> m_live;

    // Play control (SimPlayback.h): after the live stream, whose play it starts and whose handlers it
    // takes over for the older generation; it goes first.
public:
    CSimPlayback& Playback() { return *m_playback; }

private:
    std::unique_ptr<CSimPlayback> m_playback;
};
