/*
 * Turns plain structs of settings into the bytes of the recorder's messages and sends them to
 * clients. The free functions fill one record each and return it as a vector, and the push methods
 * hand such bytes to Push, which adds a header per connection and sends them through m_sim. The
 * handlers set up by InstallDeviceCommands answer requests over the same push methods. They share
 * m_device, m_audio and m_logged under m_lock, which is not recursive: Push locks it through
 * AudioOn, so the code copies what it needs, lets go of the lock and sends only then.
 */
#include "sim/SimNotify.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/DbChange.h"
#include "records/Rights.h"
#include "records/Status.h"
#include "records/SysEtcInfo.h"
#include "sim/SimRecorder.h"

// The family decides the layout of the tail: the title, covert and login password fields are
// filled the same way for all families, the archive password and the audio channel are not.
std::vector<std::uint8_t> SimDbChangePayload(int family, const SimDbChange& d) {
    using D = DbChangeRecord;
    D b;
    b.Set(D::word0, d.word0);
    for (int c = 0; c < D::kChannels; ++c) {
        b.Set(D::covert, c, d.covert[c]);
        b.SetText(D::cam_title, c, d.titles[c].c_str());
    }
    b.SetText(D::login_password, d.loginPassword.c_str());
    // One trait picks both differences, because families with the audio channel byte also keep the
    // archive password in another field. For the other families d.audioChannel is dropped without
    // notice.
    if (TraitsOf(family).dbChangeAudioChannel) {
        b.Set(D::audio_channel, static_cast<std::uint8_t>(d.audioChannel));
        b.SetText(D::archive_password_541, d.archivePassword.c_str());
    } else {
        b.SetText(D::archive_password, d.archivePassword.c_str());
    }
    return b.ToVector();
}

namespace {

// Nine rows of right bytes, then the user ids and password entries; users past the record's room are
// left out.
template <class Record>
std::vector<std::uint8_t> RightsRows(const std::vector<SimUser>& users) {
    Record b;
    for (int u = 0; u < static_cast<int>(users.size()) && u < Record::kUsers; ++u) {
        // The row comes first: right r of user u is one byte in row r, so the rights of one
        // account are spread over the rows instead of lying together. SimUser holds nine rights,
        // so kRightRows must not be larger than that.
        for (int r = 0; r < kRightRows; ++r) b.Set(Record::right, r, u, users[u].rights[r]);
        b.SetText(Record::user_id, u, users[u].id.c_str());
        b.SetText(Record::password, u, users[u].password.c_str());
    }
    return b.ToVector();
}

}  // namespace

// Families without the N2150 form share the row layout of RightsRows. The other form keeps the
// rights of one user together in that user's entry, at the byte offsets kRightByte gives.
std::vector<std::uint8_t> SimRightsPayload(int family, const std::vector<SimUser>& users) {
    if (!TraitsOf(family).rightsN2150Form) return RightsRows<RightsRecord>(users);
    using N = RightsRecordN2150;
    N b;
    for (int u = 0; u < static_cast<int>(users.size()) && u < N::kUsers; ++u) {
        const auto& r = users[u].rights;
        // Rights 3 and 8 are left out of this list because they have no byte of their own; they
        // are settled after the user id is written.
        for (int k : {0, 1, 2, 4, 5, 6, 7}) b.Set(N::entry_byte, u, N::kRightByte[k], r[k]);
        // The byte of rights 3 and 8 is also the first byte of the user id.
        b.SetText(N::user_id, u, users[u].id.c_str());
        // This has to follow the user id, whose text would otherwise overwrite the zero. If both
        // rights are granted, the id's first character stays and stands for them; if r[3] is 1 and
        // r[8] is 0, the byte becomes 0 and the id loses its first character.
        if (!(r[3] && r[8])) b.Set(N::entry_byte, u, N::kRightByte[8], 0);
        b.SetText(N::password, u, users[u].password.c_str());
    }
    return b.ToVector();
}

// Shares the row layout with the plain record; Record::kUsers of the extended one sets how many
// accounts fit.
std::vector<std::uint8_t> SimRightsExPayload(const std::vector<SimUser>& users) {
    return RightsRows<RightsRecordEx>(users);
}

// A name keeps the index it has in its list, so an empty string holds its place and the names
// after it do not move up. The lists may differ in length, and names past kNames are dropped.
std::vector<std::uint8_t> SimSysEtcInfoExPayload(const std::vector<std::string>& listA,
                                                 const std::vector<std::string>& listB) {
    using X = SysEtcInfoExRecord;
    X b;
    for (int i = 0; i < static_cast<int>(listA.size()) && i < X::kNames; ++i)
        b.SetText(X::list_a, i, listA[i].c_str());
    for (int i = 0; i < static_cast<int>(listB.size()) && i < X::kNames; ++i)
        b.SetText(X::list_b, i, listB[i].c_str());
    return b.ToVector();
}

// Entry i here and entry i of SimPtzEtcInfoExPayload describe the same protocol when both get the
// same tables, so the order must match in the two calls. This record carries the code, the other
// one the name, and both the number of rates.
std::vector<std::uint8_t> SimPtzEtcInfoPayload(const std::vector<SimPtzProtocol>& camera,
                                               const std::vector<SimPtzProtocol>& keyboard) {
    using R = SysEtcInfoRecord;
    R b;
    b.Data()[0] = 1;  // English
    for (int i = 0; i < static_cast<int>(camera.size()) && i < R::kProtocols; ++i) {
        b.Set(R::cam_proto_code, i, camera[static_cast<std::size_t>(i)].code);
        b.Set(R::cam_proto_rates, i, camera[static_cast<std::size_t>(i)].rates);
    }
    for (int i = 0; i < static_cast<int>(keyboard.size()) && i < R::kProtocols; ++i) {
        b.Set(R::kbd_proto_code, i, keyboard[static_cast<std::size_t>(i)].code);
        b.Set(R::kbd_proto_rates, i, keyboard[static_cast<std::size_t>(i)].rates);
    }
    return b.ToVector();
}

std::vector<std::uint8_t> SimPtzEtcInfoExPayload(const std::vector<SimPtzProtocol>& camera,
                                                 const std::vector<SimPtzProtocol>& keyboard) {
    using X = SysEtcInfoExRecord;
    X b;
    // Copies the seven letters without a NUL, so the end of the name relies on the fresh record
    // holding zero after them.
    std::memcpy(b.Data(), "English", 7);
    for (int i = 0; i < static_cast<int>(camera.size()) && i < X::kNames; ++i) {
        b.SetText(X::list_a, i, camera[static_cast<std::size_t>(i)].name.c_str());
        b.Set(X::rates_a, i, camera[static_cast<std::size_t>(i)].rates);
    }
    for (int i = 0; i < static_cast<int>(keyboard.size()) && i < X::kNames; ++i) {
        b.SetText(X::list_b, i, keyboard[static_cast<std::size_t>(i)].name.c_str());
        b.Set(X::rates_b, i, keyboard[static_cast<std::size_t>(i)].rates);
    }
    return b.ToVector();
}

// Works on a finished payload and touches its first 64 bytes alone, so the protocol tables behind
// them stay. A shorter buffer is left as it is.
void SimSetEtcLanguages(std::vector<std::uint8_t>& info, const std::vector<int>& codes) {
    if (info.size() < 64) return;
    // Clearing first keeps codes of an earlier, longer list from showing behind a shorter new one.
    std::fill(info.begin(), info.begin() + 64, std::uint8_t{0});
    for (std::size_t i = 0; i < codes.size() && i < 64; ++i) info[i] = static_cast<std::uint8_t>(codes[i]);
}

void SimSetEtcLanguageNames(std::vector<std::uint8_t>& ex, const std::vector<std::string>& names) {
    if (ex.size() < 1024) return;
    std::fill(ex.begin(), ex.begin() + 1024, std::uint8_t{0});
    // Name i starts at byte 16 * i, so the third one lands at 32 and the 64th ends exactly at
    // 1024. A longer name is cut to 16 bytes to keep it out of the next place.
    for (std::size_t i = 0; i < names.size() && i < 64; ++i)
        std::memcpy(ex.data() + 16 * i, names[i].data(), std::min<std::size_t>(names[i].size(), 16));
}

std::string SimLanguageName(int code) {
    static const char* const kNames[] = {"English", "Chinese",    "French",  "German",  "Italian",
                                         "Dutch",   "Russian",    "Polish",  "Spanish", "Hungarian",
                                         "Slovak",  "Portuguese", "Japanese"};
    // The table is in code order from 1, so code 1 reads kNames[0] and code 13 reads kNames[12],
    // "Japanese". A new name needs the bound 13 raised with it.
    return code >= 1 && code <= 13 ? kNames[code - 1] : "";
}

// The third entry is an empty place in the middle of the table: a reader that stopped at the first
// code 0 would miss the two protocols after it.
std::vector<SimPtzProtocol> SimDefaultCameraProtocols() {
    return {{1, 4, "Pelco-P"}, {2, 4, "Pelco-D"}, {0, 0, ""}, {5, 2, "MSC-6000"}, {6, 6, "Vitek"}};
}

// Codes count within their own list: 1 is "MSC-6000" here but "Pelco-P" among the camera
// protocols.
std::vector<SimPtzProtocol> SimDefaultKeyboardProtocols() {
    return {{1, 3, "MSC-6000"}, {2, 5, "Vista KBD"}};
}

// ---- the recorder's pushes --------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> ResultPayload(std::uint32_t result) {
    ResultRecord b;
    b.Set(ResultRecord::result, result);
    return b.ToVector();
}

}  // namespace

// A conn of 0 means all logged-in connections, any other value just that one, logged in or not.
// The result is true if at least one send succeeded, and false when nobody is logged in. Callers
// must not hold m_lock.
bool CSimRecorder::Push(int code, const void* payload, std::size_t length, int conn) {
    std::vector<int> to;
    if (conn)
        to.push_back(conn);
    else
        to = LoggedInConnections();
    bool any = false;
    for (int c : to) {
        // Made anew for each connection, since the audio flag in the header is that connection's
        // own state.
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(length));
        h.SetAudioFlag(AudioOn(c));
        // The send stands on the right of |=, which does not short-circuit, so later connections
        // get the message whether or not an earlier send worked.
        any |= m_sim.Send(c, h, payload, length);
    }
    return any;
}

bool CSimRecorder::Push(int code, const std::vector<std::uint8_t>& payload, int conn) {
    return Push(code, payload.data(), payload.size(), conn);
}

bool CSimRecorder::PushRecStatus(std::uint32_t recordingWord, int conn) {
    RecStatusRecord b;
    b.Set(RecStatusRecord::word, 1, recordingWord);
    return Push(cmd::REC_STATUS, b.Data(), b.Size(), conn);
}

// Sends the same message code as the overload above with another record. The status bytes of all
// 16 channels are written, also those whose bit in channelMask is clear; the mask is not applied
// to them.
bool CSimRecorder::PushRecStatus(std::uint32_t channelMask, const std::array<std::uint8_t, 16>& status,
                                 int conn) {
    RecStatusMaskRecord b;
    b.Set(RecStatusMaskRecord::channel_mask, channelMask);
    for (int c = 0; c < 16; ++c) b.Set(RecStatusMaskRecord::status, c, status[c]);
    return Push(cmd::REC_STATUS, b.Data(), b.Size(), conn);
}

bool CSimRecorder::PushEventStatus(std::uint32_t kind, std::uint32_t value, std::uint32_t value2, int conn) {
    EventStatusRecord b;
    b.Set(EventStatusRecord::kind, kind);
    b.Set(EventStatusRecord::value, value);
    b.Set(EventStatusRecord::value2, value2);
    return Push(cmd::EVENT_STATUS, b.Data(), b.Size(), conn);
}

bool CSimRecorder::PushDbChange(const SimDbChange& d, int conn) {
    return Push(cmd::DB_CHANGE, SimDbChangePayload(m_sim.Config().family, d), conn);
}

bool CSimRecorder::PushRightChange(const std::vector<SimUser>& users, int conn) {
    return Push(cmd::RIGHT_CHANGE, SimRightsPayload(m_sim.Config().family, users), conn);
}

bool CSimRecorder::PushRightChange2(const std::vector<SimUser>& users, int conn) {
    return Push(cmd::RIGHT_CHANGE2, SimRightsExPayload(users), conn);
}

// The table goes out as it is, so the caller has to bring it in its wire layout.
bool CSimRecorder::PushNetLive(const std::vector<std::uint8_t>& table, int conn) {
    return Push(cmd::NETLIVE_CH_CHANGE, table, conn);
}

bool CSimRecorder::PushRightPreset(const std::vector<std::uint8_t>& rights, int conn) {
    return Push(cmd::RIGHT_PRESET_CHANGE, rights, conn);
}

bool CSimRecorder::PushSysEtcInfo(const std::vector<std::uint8_t>& info, int conn) {
    return Push(cmd::SYS_ETC_INFO, info, conn);
}

bool CSimRecorder::PushSysEtcInfoEx(const std::vector<std::string>& listA,
                                    const std::vector<std::string>& listB, int conn) {
    return Push(cmd::SYS_ETC_INFO_EX, SimSysEtcInfoExPayload(listA, listB), conn);
}

bool CSimRecorder::PushDstInfo(std::uint32_t word0, int conn) {
    DstInfoRecord b;
    b.Set(DstInfoRecord::word0, word0);
    // Each byte after the word is its own offset, cut to 8 bits.
    const auto rest = b.Span(DstInfoRecord::rest);
    // The count runs from the start of the record, not of this field: the first byte holds the
    // field's base, and the byte at offset 300 holds 44.
    for (std::size_t i = 0; i < rest.size(); ++i)
        rest[i] = static_cast<std::uint8_t>(DstInfoRecord::rest.f.base + static_cast<int>(i));
    return Push(cmd::DST_INFO, b.Data(), b.Size(), conn);
}

std::vector<std::uint8_t> SimDstPresetPayload() {
    // start month, week, weekday, hour, minute; end month, week, weekday, hour, minute
    struct Rule {
        std::uint8_t b[10];
    };
    // Read in order: month 2 is March, week 4 the last, weekday 0 Sunday, at 2:00; then month 9,
    // October, again the last Sunday, at 3:00.
    constexpr Rule kEu = {{2, 4, 0, 2, 0, 9, 4, 0, 3, 0}};  // last Sunday of March .. of October
    // The position in this table is the position on the wire, so entries must not be reordered. A
    // start month may lie after the end month, as with Brasil (9 to 1), where the period runs
    // across the new year.
    const Rule rules[25] = {
        kEu,                                // Austria
        {{2, 4, 0, 4, 0, 9, 4, 0, 5, 0}},   // Azerbaijan
        kEu,                                // Belgium
        {{9, 2, 0, 0, 0, 1, 2, 0, 0, 0}},   // Brasil: 3rd Sunday of October .. of February
        {{2, 4, 0, 3, 0, 9, 4, 0, 4, 0}},   // Bulgaria
        kEu,                                // Czech
        kEu,                                // Denmark
        {{2, 4, 0, 1, 0, 9, 4, 0, 2, 0}},   // U.K.
        {{2, 4, 0, 3, 0, 9, 4, 0, 4, 0}},   // Finland
        kEu,                                // France
        kEu,                                // Germany
        {{2, 4, 0, 3, 0, 9, 4, 0, 4, 0}},   // Greece
        kEu,                                // Hungary
        kEu,                                // Italia
        {{3, 0, 0, 2, 0, 9, 4, 0, 2, 0}},   // Mexico: 1st Sunday of April .. last of October
        kEu,                                // Netherland
        kEu,                                // Norway
        kEu,                                // Poland
        {{2, 4, 0, 3, 0, 9, 4, 0, 4, 0}},   // Romania
        {{2, 4, 0, 2, 0, 9, 4, 0, 3, 0}},   // Russia
        kEu,                                // Slovakia
        kEu,                                // Sweden
        kEu,                                // Switzerland
        {{2, 4, 0, 3, 0, 9, 4, 0, 4, 0}},   // Turkey
        {{2, 1, 0, 2, 0, 10, 0, 0, 2, 0}},  // USA: 2nd Sunday of March .. 1st of November
    };
    std::vector<std::uint8_t> p(DstInfoRecord::kSize, 0);
    // The count is a 32-bit word with its high byte first, so 25 fits in the last of its four
    // bytes.
    p[3] = 25;
    // Places are 12 bytes apart but 10 are copied, which leaves the two unused bytes zero. Entry 0
    // starts at byte 4, entry 1 at 16 and entry 24 at 292.
    for (int i = 0; i < 25; ++i) std::memcpy(p.data() + 4 + 12 * i, rules[i].b, 10);
    return p;
}

bool CSimRecorder::PushDstPresets(int conn) {
    return Push(cmd::DST_INFO, SimDstPresetPayload(), conn);
}

// Gives a fixed time unless clockRuns is set. When it runs, whole seconds since SetDevice are
// added: dvrTime 1000 read 2,500 ms later gives 1002.
std::uint32_t CSimRecorder::DvrClock() const {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_device.clockRuns) return m_device.dvrTime;
    return m_device.dvrTime + static_cast<std::uint32_t>((CClock::NowMs() - m_deviceSetMs) / 1000);
}

// The older generation takes the time in word 3 of a header without payload. Push has no way to
// set that word, so this branch repeats its choice of connections; the newer generation gets the
// time as a record.
bool CSimRecorder::PushDvrTime(std::uint32_t time, int conn) {
    if (m_sim.Config().generation == 0) {
        std::vector<int> to = conn ? std::vector<int>{conn} : LoggedInConnections();
        bool any = false;
        for (int c : to) {
            ProtocolHeader h = ProtocolHeader::Make(cmd::DVR_TIME_ACK);
            h.SetWord3(time);
            any |= m_sim.Send(c, h);
        }
        return any;
    }
    DvrTimeAckRecord b;
    b.Set(DvrTimeAckRecord::time, time);
    return Push(cmd::DVR_TIME_ACK, b.Data(), b.Size(), conn);
}

bool CSimRecorder::PushPlayAbsTime(const std::array<std::uint8_t, 8>& t, int conn) {
    return Push(cmd::PLAY_ABSTIME_CHANGE, t.data(), t.size(), conn);
}

bool CSimRecorder::PushCamInfo(const std::array<std::uint8_t, 16>& connected, int conn) {
    return Push(cmd::CAM_INFO_CHANGE, connected.data(), connected.size(), conn);
}

bool CSimRecorder::PushFirmwareNotice(int code, std::uint32_t result, int conn) {
    // These two codes are bare notices without payload, and result is ignored for them.
    if (code == cmd::FW_DATA_RX_DONE || code == cmd::FW_UPDATE_DONE) return Push(code, nullptr, 0, conn);
    return Push(code, ResultPayload(result), conn);
}

bool CSimRecorder::PushRebootNack(std::uint32_t result, int conn) {
    return Push(cmd::REBOOT_NACK, ResultPayload(result), conn);
}

bool CSimRecorder::PushPowerOffNack(std::uint32_t result, int conn) {
    return Push(cmd::POWEROFF_NACK, ResultPayload(result), conn);
}

// ---- device commands ------------------------------------------------------------------------------

void CSimRecorder::SetDevice(const SimDeviceConfig& d) {
    std::lock_guard<std::mutex> g(m_lock);
    m_device = d;
    // Set under the same lock as m_device, because DvrClock counts from this moment; an old value
    // beside a new dvrTime would add time that passed before the change.
    m_deviceSetMs = CClock::NowMs();
}

// A connection without an entry counts as audio off. The lookup uses find, so asking does not add
// one.
bool CSimRecorder::AudioOn(int conn) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_audio.find(conn);
    return it != m_audio.end() && it->second;
}

// The handlers keep this, so the recorder must outlive them. The generation is read once, at this
// call, and decides whether the audio handler exists.
void CSimRecorder::InstallDeviceCommands() {
    // Accepted with the ACK, or refused with the NACK and its result.
    auto answer = [this](int conn, int ack, int nack, int result) {
        if (result == 0) {
            Push(ack, nullptr, 0, conn);
        } else {
            Push(nack, ResultPayload(static_cast<std::uint32_t>(result)), conn);
        }
        // Counted after the answer was handed to Push, so whoever sees the new count knows the
        // answer has been tried.
        ++m_deviceCommands;
    };
    m_sim.SetHandler(cmd::DB_INIT_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        int r;
        {
            // The lock covers just this copy, since answer ends in AudioOn, which takes m_lock
            // again and would deadlock.
            std::lock_guard<std::mutex> g(m_lock);
            r = m_device.dbInitNack;
        }
        // Restored before the ACK goes out, so a client that asks for the configuration right
        // after it meets the factory record.
        if (r == 0) Setup().RestoreFactory();
        answer(m.conn, cmd::DB_INIT_ACK, cmd::DB_INIT_NACK, r);
    });
    m_sim.SetHandler(cmd::REBOOT_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        int r, downMs;
        {
            std::lock_guard<std::mutex> g(m_lock);
            r = m_device.rebootNack;
            downMs = m_device.rebootDownMs;
        }
        // The answer must leave before the restart below, which ends the connection it travels on.
        answer(m.conn, cmd::REBOOT_ACK, cmd::REBOOT_NACK, r);
        if (r == 0 && downMs >= 0) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                // Logins and audio states belong to connections that end with the restart; left in
                // place, they would make later pushes address clients that are gone. The inner
                // block frees the lock before Restart.
                m_logged.clear();
                m_audio.clear();
            }
            m_sim.Restart(downMs);
        }
    });
    m_sim.SetHandler(cmd::DVR_TIME_REQ, [this](CDvrSim&, const SimMessage& m) {
        PushDvrTime(DvrClock(), m.conn);
        ++m_deviceCommands;
    });
    // Code 23 is the older generation's live request; only the newer one switches audio with it.
    if (m_sim.Config().generation != 0)
        m_sim.SetHandler(cmd::AUDIO_ONOFF_REQ, [this](CDvrSim&, const SimMessage& m) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                // Nothing is sent back from here; the new state shows in the headers that Push
                // builds for this connection from now on.
                m_audio[m.conn] = m.header.AudioFlag();
            }
            ++m_deviceCommands;
        });
}
