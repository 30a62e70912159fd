#include "sim/SimNotify.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "protocol/CommandCodes.h"
#include "sim/SimRecorder.h"

namespace {

void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s, std::size_t size) {
    std::memcpy(b.data() + at, s.data(), std::min(s.size(), size));
}

}  // namespace

std::vector<std::uint8_t> SimDbChangePayload(int family, const SimDbChange& d) {
    std::vector<std::uint8_t> b(596, 0);
    bo::WriteBE32(b.data(), d.word0);
    std::memcpy(b.data() + 4, d.covert.data(), 16);
    for (int c = 0; c < 16; ++c) PutText(b, 20 + 32 * c, d.titles[c], 32);
    PutText(b, 532, d.loginPassword, 8);
    if (family == 3) {
        b[540] = static_cast<std::uint8_t>(d.audioChannel);
        PutText(b, 541, d.archivePassword, 8);
    } else {
        PutText(b, 540, d.archivePassword, 8);
    }
    return b;
}

namespace {

// Nine rows of `n` right bytes (right r, byte u = user u), then n user ids and n passwords of 32 bytes.
std::vector<std::uint8_t> RightsRows(const std::vector<SimUser>& users, std::size_t n) {
    const std::size_t ids = 9 * n, passwords = ids + 32 * n;
    std::vector<std::uint8_t> b(passwords + 32 * n, 0);
    for (std::size_t u = 0; u < users.size() && u < n; ++u) {
        for (std::size_t r = 0; r < 9; ++r) b[n * r + u] = users[u].rights[r];
        PutText(b, ids + 32 * u, users[u].id, 32);
        PutText(b, passwords + 32 * u, users[u].password, 32);
    }
    return b;
}

}  // namespace

std::vector<std::uint8_t> SimRightsPayload(int family, const std::vector<SimUser>& users) {
    if (family == 6) {
        std::vector<std::uint8_t> b(1900, 0);
        for (std::size_t u = 0; u < users.size() && u < 25; ++u) {
            const std::size_t e = 76 * u;
            const auto& r = users[u].rights;
            b[e + 0] = r[0];
            b[e + 1] = r[1];
            b[e + 2] = r[2];
            for (int k = 4; k <= 7; ++k) b[e + k] = r[k];
            // Byte 8 carries rights 3 and 8 and is also the first byte of the user id.
            PutText(b, e + 8, users[u].id, 32);
            if (!(r[3] && r[8])) b[e + 8] = 0;
            PutText(b, e + 40, users[u].password, 32);
        }
        return b;
    }
    return RightsRows(users, 8);
}

std::vector<std::uint8_t> SimRightsExPayload(const std::vector<SimUser>& users) {
    return RightsRows(users, 50);
}

std::vector<std::uint8_t> SimSysEtcInfoExPayload(const std::vector<std::string>& listA,
                                                 const std::vector<std::string>& listB) {
    std::vector<std::uint8_t> b(3200, 0);
    for (std::size_t i = 0; i < listA.size() && i < 64; ++i) PutText(b, 1024 + 16 * i, listA[i], 16);
    for (std::size_t i = 0; i < listB.size() && i < 64; ++i) PutText(b, 2112 + 16 * i, listB[i], 16);
    return b;
}

// ---- the recorder's pushes --------------------------------------------------------------------------

bool CSimRecorder::Push(int code, const void* payload, std::size_t length, int conn) {
    std::vector<int> to;
    if (conn)
        to.push_back(conn);
    else
        to = LoggedInConnections();
    bool any = false;
    for (int c : to) {
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(length));
        h.SetAudioFlag(AudioOn(c));
        any |= m_sim.Send(c, h, payload, length);
    }
    return any;
}

bool CSimRecorder::Push(int code, const std::vector<std::uint8_t>& payload, int conn) {
    return Push(code, payload.data(), payload.size(), conn);
}

bool CSimRecorder::PushRecStatus(std::uint32_t recordingWord, int conn) {
    std::uint8_t b[16] = {};
    bo::WriteBE32(b + 4, recordingWord);
    return Push(cmd::REC_STATUS, b, sizeof b, conn);
}

bool CSimRecorder::PushRecStatus(std::uint32_t channelMask, const std::array<std::uint8_t, 16>& status,
                                 int conn) {
    std::uint8_t b[20] = {};
    bo::WriteBE32(b, channelMask);
    std::memcpy(b + 4, status.data(), 16);
    return Push(cmd::REC_STATUS, b, sizeof b, conn);
}

bool CSimRecorder::PushEventStatus(std::uint32_t kind, std::uint32_t value, std::uint32_t value2, int conn) {
    std::uint8_t b[12];
    bo::WriteBE32(b, kind);
    bo::WriteBE32(b + 4, value);
    bo::WriteBE32(b + 8, value2);
    return Push(cmd::EVENT_STATUS, b, sizeof b, conn);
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
    std::vector<std::uint8_t> b(1204, 0);
    bo::WriteBE32(b.data(), word0);
    for (std::size_t i = 4; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    return Push(cmd::DST_INFO, b, conn);
}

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
    std::uint8_t b[4];
    bo::WriteBE32(b, time);
    return Push(cmd::DVR_TIME_ACK, b, sizeof b, conn);
}

bool CSimRecorder::PushPlayAbsTime(const std::array<std::uint8_t, 8>& t, int conn) {
    return Push(cmd::PLAY_ABSTIME_CHANGE, t.data(), t.size(), conn);
}

bool CSimRecorder::PushCamInfo(const std::array<std::uint8_t, 16>& connected, int conn) {
    return Push(cmd::CAM_INFO_CHANGE, connected.data(), connected.size(), conn);
}

bool CSimRecorder::PushFirmwareNotice(int code, std::uint32_t result, int conn) {
    if (code == cmd::FW_DATA_RX_DONE || code == cmd::FW_UPDATE_DONE) return Push(code, nullptr, 0, conn);
    std::uint8_t b[4];
    bo::WriteBE32(b, result);
    return Push(code, b, sizeof b, conn);
}

bool CSimRecorder::PushRebootNack(std::uint32_t result, int conn) {
    std::uint8_t b[4];
    bo::WriteBE32(b, result);
    return Push(cmd::REBOOT_NACK, b, sizeof b, conn);
}

bool CSimRecorder::PushPowerOffNack(std::uint32_t result, int conn) {
    std::uint8_t b[4];
    bo::WriteBE32(b, result);
    return Push(cmd::POWEROFF_NACK, b, sizeof b, conn);
}

// ---- device commands ------------------------------------------------------------------------------

void CSimRecorder::SetDevice(const SimDeviceConfig& d) {
    std::lock_guard<std::mutex> g(m_lock);
    m_device = d;
}

bool CSimRecorder::AudioOn(int conn) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_audio.find(conn);
    return it != m_audio.end() && it->second;
}

void CSimRecorder::InstallDeviceCommands() {
    // Accepted with the ACK, or refused with the NACK and its result.
    auto answer = [this](int conn, int ack, int nack, int result) {
        if (result == 0) {
            Push(ack, nullptr, 0, conn);
        } else {
            std::uint8_t b[4];
            bo::WriteBE32(b, static_cast<std::uint32_t>(result));
            Push(nack, b, sizeof b, conn);
        }
        ++m_deviceCommands;
    };
    m_sim.SetHandler(cmd::DB_INIT_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        int r;
        {
            std::lock_guard<std::mutex> g(m_lock);
            r = m_device.dbInitNack;
        }
        answer(m.conn, cmd::DB_INIT_ACK, cmd::DB_INIT_NACK, r);
    });
    m_sim.SetHandler(cmd::REBOOT_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        int r;
        {
            std::lock_guard<std::mutex> g(m_lock);
            r = m_device.rebootNack;
        }
        answer(m.conn, cmd::REBOOT_ACK, cmd::REBOOT_NACK, r);
    });
    m_sim.SetHandler(cmd::DVR_TIME_REQ, [this](CDvrSim&, const SimMessage& m) {
        std::uint32_t t;
        {
            std::lock_guard<std::mutex> g(m_lock);
            t = m_device.dvrTime;
        }
        PushDvrTime(t, m.conn);
        ++m_deviceCommands;
    });
    // Code 23 is the older generation's live request; only the newer one switches audio with it.
    if (m_sim.Config().generation != 0)
        m_sim.SetHandler(cmd::AUDIO_ONOFF_REQ, [this](CDvrSim&, const SimMessage& m) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_audio[m.conn] = m.header.AudioFlag();
            }
            ++m_deviceCommands;
        });
}
