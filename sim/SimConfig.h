// A simulated recorder's configuration side: the record it keeps (newer image or older record), its
// DB_INFO_ACK in fragments and its checks of DB_UPDATE_REQ; the relay block; the PTZ commands it
// captures with its PTZ_CHANNEL_ACK; and the log list it answers.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/DvrSim.h"
#include "sim/SimNotify.h"

class CSimRecorder;

struct SimSetupConfig {
    // Newer record: DB_INFO_ACK payload bytes per message, and the image length (0: the family's
    // mapped length; a longer one adds a tail the program must carry back unchanged).
    int fragmentSize = 4000;
    std::size_t imageLength = 0;
    int dbMajor = 3, dbMinor = 2;  // the record's version (bytes 0 and 1)
    // Bytes of the factory working record set before it is packed (offset, value), in order; offset 2
    // is the video standard. Lets a test start from a record such as "PAL, 16 cameras at 2CIF".
    std::vector<std::pair<std::size_t, std::uint8_t>> dbBytes;
    // --db-file: the kept image (newer, without its CRC; or the older record), read when the config is
    // set if the file holds an image of the expected length, and written (mode 0600, by a rename) after
    // each accepted update and factory reset. Empty: kept in memory only.
    std::string dbFile;
    int dbInfoNack = 0;       // non-zero: DB_INFO_REQ refused with this code
    int dbUpdateNack = 0;     // non-zero: every DB_UPDATE_REQ that passes the checks refused with it
    bool badInfoCrc = false;  // DB_INFO_ACK with a CRC that does not match
    // Older record: the long form for sub-types 1 and 3, at a version's image length (0: the longest).
    int oldSubType = 0;
    std::size_t oldImageLength = 0;
    std::array<std::uint16_t, 16> oldPtzIds{};  // per-channel PTZ settings of the older record
    // Relay block (families 4, 8, 10): states of relays 1-4, pushed after login and each switch.
    std::array<std::uint8_t, 4> relays{1, 2, 0, 1};
    int relayNack = 0;  // non-zero: SET_DB_UPDATABLE refused with this code
    // Log list: records, record size (0: the recorder's form), the status block's version words, the
    // banner (empty: none), fragment size; count and size words that lie, for hostile answers.
    int logRecords = 3;
    int logRecordSize = 0;
    std::array<std::uint32_t, 4> versionWords{0x10, 0x20, 0x30, 0x40};
    std::string banner;
    int logFragmentSize = 100;
    std::int64_t logCountWord = -1, logSizeWord = -1;  // -1: the true values
    int logListNack = 0;
    // The record's user table: 0 leaves it empty; 6 or 27 accounts, the login's own (its ID and
    // password) at `level`. The rights records that name them are pushed at each newer login.
    int users = 0;
    int level = 0;
    // Serial PTZ protocol tables pushed at each newer login: 0 none, 1 SYS_ETC_INFO, 2 SYS_ETC_INFO and
    // then SYS_ETC_INFO_EX. Empty tables give the default ones.
    int ptzTables = 0;
    std::vector<SimPtzProtocol> cameraProtocols, keyboardProtocols;
    // The language code table of SYS_ETC_INFO (empty: English alone) and the language names of
    // SYS_ETC_INFO_EX (empty: the names of those codes, or "English"). Codes push SYS_ETC_INFO and
    // names SYS_ETC_INFO_EX even without the PTZ tables.
    std::vector<int> languages;
    std::vector<std::string> languageNames;
    // Every channel recording at each newer login (REC_STATUS pushed then): what a factory reset's
    // question reads.
    bool recording = false;
};

// The accounts of the record's user table: the login's at the level, the others "admin", "manager",
// "user1" ... with passwords of their own; all rights and every live channel granted. `rightsMask` >= 0
// gives the login's rights (bit r = right row r). Empty when the config has no user table.
std::vector<SimUser> SimUserTable(const SimConfig& c, const SimSetupConfig& s, int rightsMask = -1);

// One PTZ message as the recorder decoded it.
struct SimPtzCommand {
    int code = 0;
    int channelMask = 0;  // older moves: header word 0 bits 16-31
    std::array<std::uint8_t, 4> payload{};
    int payloadSize = 0;
    std::string text;  // "pan-left", "stop", "preset set 300 ch2", "channel 2 zoom" ...
};

class CSimSetup {
public:
    explicit CSimSetup(CSimRecorder& rec);
    void SetConfig(const SimSetupConfig& c);
    SimSetupConfig Config() const;

    // The newer image as kept (CRC excluded), with what the recorder filled into unmapped bytes and tail.
    std::vector<std::uint8_t> Image() const;
    // The older record's image (network order) and its version length.
    std::vector<std::uint8_t> OldImage() const;
    std::vector<std::uint8_t> RelayBlock() const;
    std::size_t UpdatesAccepted() const;
    std::size_t UpdatesRefused() const;
    std::vector<SimPtzCommand> PtzCommands() const;
    // The log list's joined payload as it is sent.
    std::vector<std::uint8_t> LogListPayload() const;

    // An accepted DB_INIT_REQ: the factory record again, at the version the recorder keeps.
    void RestoreFactory();

    // After a newer login: the relay block for the families that have one, and the rights records of
    // the user table when there is one (true then).
    bool OnLoggedIn(CDvrSim& s, int conn, int rightsMask = -1);

private:
    void Rebuild();
    void LoadDbFile();
    void SaveDbFile() const;
    void OnDbInfoReq(CDvrSim& s, const SimMessage& m);
    void OnDbUpdateReq(CDvrSim& s, const SimMessage& m);
    void OnSetDbUpdatable(CDvrSim& s, const SimMessage& m);
    void OnPtz(CDvrSim& s, const SimMessage& m);
    void OnLogListReq(CDvrSim& s, const SimMessage& m);
    void Nack(CDvrSim& s, int conn, int code, std::uint32_t result, int subType = 0);
    bool SendRelayBlock(CDvrSim& s, int conn);
    bool HasRelays() const;

    CSimRecorder& m_rec;
    mutable std::mutex m_m;
    SimSetupConfig m_cfg;
    std::vector<std::uint8_t> m_image, m_oldImage, m_relay;
    std::vector<bool> m_covered;  // image bytes the family's map covers
    std::size_t m_accepted = 0, m_refused = 0;
    std::vector<SimPtzCommand> m_ptz;
};
