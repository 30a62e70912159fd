#include "sim/SimRecorder.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "protocol/CommandCodes.h"

int SimProductNumber(int family) {
    static const int kFirst[] = {-1, 0, 2, 4, 5, 11, 20, 12, 10, -1, 30};
    return (family >= 1 && family <= 10) ? kFirst[family] : -1;
}

CSimRecorder::CSimRecorder(SimConfig config, SimLoginConfig login)
    : m_sim(std::move(config)), m_login(login) {
    m_sim.SetHandler(cmd::HELLO, [this](CDvrSim& s, const SimMessage& m) { OnHello(s, m); });
    m_sim.SetHandler(cmd::KEEP_ALIVE, [this](CDvrSim&, const SimMessage& m) {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_keepAlives[m.conn];
    });
    m_sim.SetHandler(cmd::BYE48, [this](CDvrSim&, const SimMessage& m) {
        std::lock_guard<std::mutex> g(m_lock);
        m_logged.erase(m.conn);
    });
    InstallDeviceCommands();
}

void CSimRecorder::SetLogin(const SimLoginConfig& login) {
    std::lock_guard<std::mutex> g(m_lock);
    m_login = login;
}

std::size_t CSimRecorder::KeepAliveCount(int conn) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_keepAlives.find(conn);
    return it == m_keepAlives.end() ? 0 : it->second;
}

std::vector<int> CSimRecorder::LoggedInConnections() const {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<int> out;
    for (const auto& [conn, user] : m_logged)
        if (m_sim.IsOpen(conn)) out.push_back(conn);
    return out;
}

std::size_t CSimRecorder::LoggedInCount() const {
    return LoggedInConnections().size();
}

std::vector<std::uint8_t> CSimRecorder::Hello48Payload() const {
    SimLoginConfig l;
    {
        std::lock_guard<std::mutex> g(m_lock);
        l = m_login;
    }
    const SimConfig& c = m_sim.Config();
    std::vector<std::uint8_t> p(768, 0);
    p[0] = 4;
    p[1] = 8;
    const int product = l.productNumber >= 0 ? l.productNumber : SimProductNumber(c.family);
    p[2] = static_cast<std::uint8_t>(product < 0 ? 99 : product);
    p[3] = static_cast<std::uint8_t>(l.productMajor);
    p[4] = static_cast<std::uint8_t>(l.productMinor);
    p[6] = static_cast<std::uint8_t>(l.channelByte >= 0 ? l.channelByte : c.channels);
    p[7] = 0;
    p[14] = static_cast<std::uint8_t>(l.subMajor);
    p[15] = static_cast<std::uint8_t>(l.subMinor);
    p[16] = static_cast<std::uint8_t>(l.func1);
    p[17] = static_cast<std::uint8_t>(l.func2);
    static const char* kNames[] = {"boot", "system", "application", "front", "codec", "web"};
    for (int i = 0; i < 6; ++i) {
        std::memcpy(&p[48 + 32 * i], kNames[i], std::strlen(kNames[i]));
        bo::WriteBE32(&p[688 + 4 * i], 0x01000000u + static_cast<std::uint32_t>(i));
    }
    return p;
}

void CSimRecorder::Refuse(CDvrSim& s, int conn, int reason) {
    std::uint8_t b[4];
    bo::WriteBE32(b, static_cast<std::uint32_t>(reason));
    const int code = m_sim.Config().generation == 0 ? cmd::BYE : cmd::BYE48;
    s.Send(conn, ProtocolHeader::Make(code, 4), b, 4);
    bool close;
    {
        std::lock_guard<std::mutex> g(m_lock);
        close = m_login.closeAfterRefusal;
    }
    if (close) s.CloseWhenFlushed(conn);
}

void CSimRecorder::OnHello(CDvrSim& s, const SimMessage& m) {
    if (m_silent) return;
    const SimConfig& c = m_sim.Config();
    char user[17] = {}, pass[17] = {};
    if (m.payload.size() >= 32) {
        std::memcpy(user, m.payload.data(), 16);
        std::memcpy(pass, m.payload.data() + 16, 16);
    }
    int reason = 0;
    SimLoginConfig l;
    {
        std::lock_guard<std::mutex> g(m_lock);
        l = m_login;
        std::size_t others = 0;
        bool sameUser = false;
        for (const auto& [conn, u] : m_logged)
            if (conn != m.conn && m_sim.IsOpen(conn)) {
                ++others;
                sameUser |= u == user;
            }
        if (l.forceRefusal)
            reason = l.forceRefusal;
        else if (c.user != user)
            reason = 35;
        else if (c.password != pass)
            reason = 33;
        else if (l.singleSession && sameUser)
            reason = 34;
        else if (l.maxUsers > 0 && others >= static_cast<std::size_t>(l.maxUsers))
            reason = 36;
        if (reason == 0) m_logged[m.conn] = user;
    }
    if (reason) {
        Refuse(s, m.conn, reason);
        return;
    }
    if (c.generation != 0) {
        const auto p = Hello48Payload();
        s.Send(m.conn, ProtocolHeader::Make(cmd::HELLO48_ACK, static_cast<int>(p.size())), p.data(),
               p.size());
        return;
    }
    const int code = l.olderAdmin ? cmd::HELLO_ADMIN : cmd::HELLO;
    const std::uint32_t channels =
        static_cast<std::uint32_t>(l.olderChannelWord >= 0 ? l.olderChannelWord : c.channels);
    if (l.olderShortForm) {
        std::uint8_t b[8];
        bo::WriteBE32(b, channels);
        bo::WriteBE32(b + 4, 1);
        s.Send(m.conn, ProtocolHeader::Make(code, 8), b, 8);
        return;
    }
    std::vector<std::uint8_t> b(static_cast<std::size_t>(std::max(l.olderBodySize, 0)), 0);
    auto put = [&](std::size_t off, std::uint32_t v) {
        if (off + 4 <= b.size()) bo::WriteBE32(&b[off], v);
    };
    put(12, channels);
    put(16, 1);
    put(40, 1);
    for (std::size_t i = 0; i < 8 && 44 + 32 * i + 5 <= b.size(); ++i)
        std::memcpy(&b[44 + 32 * i], "name", 4);
    s.Send(m.conn, ProtocolHeader::Make(code, static_cast<int>(b.size())), b.data(), b.size());
}
