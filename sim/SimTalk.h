// The simulated recorder's side of talk: A_LISTEN_REQ answered with A_LISTEN_ACK or a chosen
// A_LISTEN_NACK, A_LISTEN_STOP_REQ with A_LISTEN_STOP_ACK, and every TALK_AUDIO kept (and, when asked,
// its G.726 decoded to 16-bit PCM in a file), so tests and the user can check what arrived. Also the
// e-mail setup's test mail, refused on demand.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CSimRecorder;

struct SimTalkConfig {
    int listenNack = 0;    // non-zero: A_LISTEN_REQ refused with this result
    int testMailNack = 0;  // non-zero: SEND_TEST_MAIL_REQ refused with this result
    std::string talkFile;  // when set, the decoded talk audio is appended here (16-bit, host order)
};

struct SimTalkAudio {
    int conn = 0;
    std::int64_t atMs = 0;  // drivable-clock time of arrival
    std::vector<std::uint8_t> codes;
};

// A SEND_TEST_MAIL_REQ as it arrived: its header and payload as the wire carried them.
struct SimTestMail {
    int conn = 0;
    std::vector<std::uint8_t> wire;
};

class CSimTalk {
public:
    explicit CSimTalk(CSimRecorder& rec);
    void Configure(const SimTalkConfig& c);
    // The connections whose talk the recorder takes now.
    bool Talking(int conn) const;
    std::vector<SimTalkAudio> Received() const;
    // All TALK_AUDIO of `conn` decoded as one G.726 stream from reset (what the recorder plays).
    std::vector<std::int16_t> Decoded(int conn) const;
    std::size_t ListenRequests() const;
    std::vector<SimTestMail> TestMails() const;

private:
    CSimRecorder& m_rec;
    mutable std::mutex m_m;
    SimTalkConfig m_config;
    std::vector<int> m_talking;
    std::vector<SimTalkAudio> m_received;
    std::size_t m_requests = 0;
    std::vector<SimTestMail> m_testMails;
};
