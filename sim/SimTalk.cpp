/*
 * Answers a client's talk and test-mail commands and keeps what arrived, so it can be checked
 * afterwards. The constructor registers one handler per command on the recorder's sim; the
 * handlers touch the shared state under m_m and send their replies after releasing it. The getters
 * take the same lock and return copies, and Decoded works from such a copy. Settings given to
 * Configure count from the next message handled.
 */
#include "sim/SimTalk.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "sim/SimRecorder.h"
#include "sim/clips/AudioTones.h"

namespace {

// The result travels as four big-endian bytes: 5 becomes 00 00 00 05.
std::vector<std::uint8_t> Result(int r) {
    std::vector<std::uint8_t> p(4);
    bo::WriteBE32(p.data(), static_cast<std::uint32_t>(r));
    return p;
}

}  // namespace

// The handlers capture `this`, so the object must outlive their use by the sim.
CSimTalk::CSimTalk(CSimRecorder& rec) : m_rec(rec) {
    CDvrSim& sim = rec.Sim();
    sim.SetHandler(cmd::A_LISTEN_REQ, [this](CDvrSim&, const SimMessage& m) {
        int nack;
        {
            std::lock_guard<std::mutex> g(m_m);
            // Refused requests count too. A connection that asks twice adds two here but stands
            // once in m_talking.
            ++m_requests;
            nack = m_config.listenNack;
            if (!nack && std::find(m_talking.begin(), m_talking.end(), m.conn) == m_talking.end())
                m_talking.push_back(m.conn);
        }
        if (nack)
            m_rec.Push(cmd::A_LISTEN_NACK, Result(nack), m.conn);
        else
            m_rec.Push(cmd::A_LISTEN_ACK, nullptr, 0, m.conn);
    });
    sim.SetHandler(cmd::A_LISTEN_STOP_REQ, [this](CDvrSim&, const SimMessage& m) {
        {
            std::lock_guard<std::mutex> g(m_m);
            m_talking.erase(std::remove(m_talking.begin(), m_talking.end(), m.conn), m_talking.end());
        }
        // Acknowledged even when the connection was not talking.
        m_rec.Push(cmd::A_LISTEN_STOP_ACK, nullptr, 0, m.conn);
    });
    sim.SetHandler(cmd::TALK_AUDIO, [this](CDvrSim&, const SimMessage& m) {
        std::string file;
        {
            // Audio is kept whether or not its connection is in m_talking. The path is copied out
            // so the decoding and file work run without m_m.
            std::lock_guard<std::mutex> g(m_m);
            m_received.push_back({m.conn, m.atMs, m.payload});
            file = m_config.talkFile;
        }
        if (file.empty()) return;
        // One decoder per connection would need state here; the file holds the first talker's audio.
        static std::mutex fileM;
        // Static, so its codec state carries on from payload to payload, across connections and
        // CSimTalk objects; fileM keeps each decode and its append together.
        static CG726LeDecoder decoder;
        std::lock_guard<std::mutex> g(fileM);
        const std::vector<std::int16_t> pcm = decoder.Decode(m.payload.data(), m.payload.size());
        if (FILE* f = std::fopen(file.c_str(), "ab")) {
            std::fwrite(pcm.data(), sizeof(std::int16_t), pcm.size(), f);
            std::fclose(f);
        }
    });
    sim.SetHandler(cmd::SEND_TEST_MAIL_REQ, [this](CDvrSim&, const SimMessage& m) {
        int nack;
        {
            std::lock_guard<std::mutex> g(m_m);
            nack = m_config.testMailNack;
            SimTestMail mail;
            mail.conn = m.conn;
            // ToWire writes in place, so the header's room must exist before the call.
            mail.wire.resize(ProtocolHeader::kSize);
            m.header.ToWire(mail.wire.data());
            mail.wire.insert(mail.wire.end(), m.payload.begin(), m.payload.end());
            // A bounded record: a client that sends without end does not grow the recorder.
            if (m_testMails.size() < 64) m_testMails.push_back(std::move(mail));
        }
        if (nack)
            m_rec.Push(cmd::SEND_TEST_MAIL_NACK, Result(nack), m.conn);
        else
            m_rec.Push(cmd::SEND_TEST_MAIL_ACK, nullptr, 0, m.conn);
    });
}

void CSimTalk::Configure(const SimTalkConfig& c) {
    std::lock_guard<std::mutex> g(m_m);
    m_config = c;
}

bool CSimTalk::Talking(int conn) const {
    std::lock_guard<std::mutex> g(m_m);
    return std::find(m_talking.begin(), m_talking.end(), conn) != m_talking.end();
}

std::vector<SimTalkAudio> CSimTalk::Received() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_received;
}

std::vector<SimTestMail> CSimTalk::TestMails() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_testMails;
}

std::size_t CSimTalk::ListenRequests() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_requests;
}

std::vector<std::int16_t> CSimTalk::Decoded(int conn) const {
    // A fresh decoder starts from reset; skipping other connections' payloads keeps them out of
    // its adaptive state.
    CG726LeDecoder decoder;
    std::vector<std::int16_t> out;
    for (const SimTalkAudio& a : Received()) {
        if (a.conn != conn) continue;
        const std::vector<std::int16_t> pcm = decoder.Decode(a.codes.data(), a.codes.size());
        out.insert(out.end(), pcm.begin(), pcm.end());
    }
    return out;
}
