/*
 * Answers a client's login as a simulated recorder and keeps track of who is logged in. The
 * constructor registers the message handlers and builds the parts that serve the other commands. A
 * HELLO is checked against the login configuration, entered in the recorder's log, and then
 * refused or answered in the form of the configured generation. The table of logged-in
 * connections, the keep-alive counts and the login configuration are shared under m_lock, which is
 * held for short copies or updates and released before anything is sent.
 */
#include "sim/SimRecorder.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Hello.h"
#include "records/Status.h"

int SimProductNumber(int family) {
    const FamilyTraits& t = TraitsOf(family);
    return t.products.empty() ? -1 : t.products.front();
}

// The handlers capture this and reach members such as m_store that are built further down, so
// messages may arrive only once construction is done, that is after Listen.
CSimRecorder::CSimRecorder(SimConfig config, SimLoginConfig login)
    : m_sim(std::move(config)), m_login(login) {
    m_sim.SetHandler(cmd::HELLO, [this](CDvrSim& s, const SimMessage& m) { OnHello(s, m); });
    m_sim.SetHandler(cmd::KEEP_ALIVE, [this](CDvrSim&, const SimMessage& m) {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_keepAlives[m.conn];
    });
    m_sim.SetHandler(cmd::BYE48, [this](CDvrSim&, const SimMessage& m) {
        std::string user;
        {
            std::lock_guard<std::mutex> g(m_lock);
            const auto it = m_logged.find(m.conn);
            // A BYE48 from a connection that is not logged in leaves no log entry. As the entry is
            // erased below, a second BYE48 on the same connection is ignored too.
            if (it == m_logged.end()) return;
            user = it->second;
            m_logged.erase(it);
        }
        // The recorder's own log keeps its clients' logouts (family 6 logs in its own forms).
        if (m_sim.Config().family == MF_N2150) return;
        SimLogEntry e;
        e.kind = 3;
        e.item = 1;
        // A non-zero now in the store's configuration fixes the clock, which makes log times
        // repeatable; zero takes the real time.
        e.time =
            m_store->Config().now ? m_store->Config().now : static_cast<std::uint32_t>(std::time(nullptr));
        e.user = user.substr(0, 15);
        m_store->AddLog(e);
    });
    InstallDeviceCommands();
    m_talk = std::make_unique<CSimTalk>(*this);
    SimStoreConfig store;
    store.family = m_sim.Config().family;
    store.channels = m_sim.Config().channels;
    SetStore(store);
    m_setup = std::make_unique<CSimSetup>(*this);
    m_firmware = std::make_unique<CSimFirmware>(*this);
    m_live = std::make_unique<CSimLive>(*this);
    m_playback = std::make_unique<CSimPlayback>(*this);
}

// Replaces the store together with the search and backup built on it. Both are handed the old
// store, so they go before it does. The size callback holds a bare pointer to the backup, so it is
// cleared before the backup is destroyed. On the first call, from the constructor, there is no
// search yet to clear.
void CSimRecorder::SetStore(const SimStoreConfig& config) {
    if (m_search) m_search->SetDownloadSize({});
    m_backup.reset();
    m_search.reset();
    m_store = std::make_unique<CSimStore>(config);
    // Connection 0 makes the search's notices go to every logged-in connection.
    m_search = std::make_unique<CSimSearch>(m_sim, *m_store, [this](int code) { Push(code, nullptr, 0, 0); });
    m_backup = std::make_unique<CSimBackup>(m_sim, *m_store);
    // The size answer is what the download then sends.
    m_search->SetDownloadSize(
        [b = m_backup.get()](std::uint32_t mask, std::uint32_t start, std::uint32_t end) {
            return b->DownloadKB({mask, start, end});
        });
}

CSimRecorder::~CSimRecorder() {
    m_sim.Stop();
    if (m_search) m_search->SetDownloadSize({});
    m_backup.reset();  // its streaming thread ends before the store goes
    // Play control goes before the live stream, because it starts plays on that stream.
    m_playback.reset();
    m_live.reset();
}

void CSimRecorder::SetLogin(const SimLoginConfig& login) {
    std::lock_guard<std::mutex> g(m_lock);
    m_login = login;
}

int CSimRecorder::LoginFunc2() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_login.func2;
}

// Counts by connection number, 0 for one that never sent a keep-alive. A logout does not reset the
// count.
std::size_t CSimRecorder::KeepAliveCount(int conn) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_keepAlives.find(conn);
    return it == m_keepAlives.end() ? 0 : it->second;
}

std::vector<int> CSimRecorder::LoggedInConnections() const {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<int> out;
    // A connection that dropped without BYE48 still has its entry in m_logged, so only the open
    // ones are reported.
    for (const auto& [conn, user] : m_logged)
        if (m_sim.IsOpen(conn)) out.push_back(conn);
    return out;
}

std::size_t CSimRecorder::LoggedInCount() const {
    return LoggedInConnections().size();
}

// Copies the login configuration under the lock and builds the record from the copy, so a SetLogin
// meanwhile cannot mix old and new values in one answer.
std::vector<std::uint8_t> CSimRecorder::Hello48Payload() const {
    SimLoginConfig l;
    {
        std::lock_guard<std::mutex> g(m_lock);
        l = m_login;
    }
    const SimConfig& c = m_sim.Config();
    using H = Hello48AckRecord;
    H p;
    p.Set(H::protocol_major_ver, 4);
    p.Set(H::protocol_minor_ver, 8);
    const int product = l.productNumber >= 0 ? l.productNumber : SimProductNumber(c.family);
    // A family without a product number gives -1, which does not fit the unsigned byte; 99 is sent
    // instead.
    p.Set(H::product_number, static_cast<std::uint8_t>(product < 0 ? 99 : product));
    p.Set(H::product_major_ver, static_cast<std::uint8_t>(l.productMajor));
    p.Set(H::product_minor_ver, static_cast<std::uint8_t>(l.productMinor));
    p.Set(H::channel_num, static_cast<std::uint8_t>(l.channelByte >= 0 ? l.channelByte : c.channels));
    p.Set(H::account, static_cast<std::uint8_t>(l.account));
    p.Set(H::sub_product_num_major, static_cast<std::uint8_t>(l.subMajor));
    p.Set(H::sub_product_num_minor, static_cast<std::uint8_t>(l.subMinor));
    p.Set(H::func_descript1, static_cast<std::uint8_t>(l.func1));
    p.Set(H::func_descript2, static_cast<std::uint8_t>(l.func2));
    std::copy(l.webKey.begin(), l.webKey.end(), p.Span(H::web_key).begin());
    p.Set(H::web_port, static_cast<std::uint16_t>(l.webPort));
    static const char* kNames[] = {"boot", "system", "application", "front", "codec", "web"};
    const std::vector<SimFirmwareImage> images = m_firmware->Inventory();
    if (images.empty()) {
        for (int i = 0; i < 6; ++i) {
            p.SetText(H::FirmName, i, kNames[i]);
            p.Set(H::FirmVer, i, 0x01000000u + static_cast<std::uint32_t>(i));
        }
    }
    // Images beyond the record's kFirmCount entries are left out.
    for (std::size_t i = 0; i < images.size() && i < H::kFirmCount; ++i) {
        p.SetText(H::FirmName, static_cast<int>(i), images[i].name.c_str());
        p.Set(H::FirmVer, static_cast<int>(i), images[i].time);
    }
    // The data component (entry 6), and on family 6 its three named version numbers (entries 17-19),
    // where no image of the inventory stands there.
    if (images.size() <= 6) {
        p.SetText(H::FirmName, 6, "data");
        p.Set(H::FirmVer, 6, 0x01000006u);
    }
    if (c.family == MF_N2150 && images.size() <= 17) {
        static const char* kN2150Names[] = {"UBoot", "system", "Client"};
        static const std::uint32_t kN2150Versions[] = {0x01020304u, 0x02000105u, 0x03010200u};
        for (int k = 0; k < 3; ++k) {
            p.SetText(H::FirmName, 17 + k, kN2150Names[k]);
            p.Set(H::FirmVer, 17 + k, kN2150Versions[k]);
        }
    }
    return p.ToVector();
}

// Sends the reason as BYE to generation 0 and as BYE48 to the others. It takes m_lock itself, and
// the mutex is not recursive, so callers must not hold it.
void CSimRecorder::Refuse(CDvrSim& s, int conn, int reason) {
    ResultRecord b;
    b.Set(ResultRecord::result, static_cast<std::uint32_t>(reason));
    const int code = m_sim.Config().generation == 0 ? cmd::BYE : cmd::BYE48;
    s.Send(conn, ProtocolHeader::Make(code, static_cast<int>(b.Size())), b.Data(), b.Size());
    bool close;
    {
        std::lock_guard<std::mutex> g(m_lock);
        close = m_login.closeAfterRefusal;
    }
    // Closing waits for the send queue, so the client still receives the reason.
    if (close) s.CloseWhenFlushed(conn);
}

void CSimRecorder::OnHello(CDvrSim& s, const SimMessage& m) {
    // A silent recorder stops here: nobody is logged in and no log entry is made.
    if (m_silent) return;
    const SimConfig& c = m_sim.Config();
    LoginRequestRecord req;
    // A payload shorter than the record is not loaded at all; of a longer one only the first kSize
    // bytes are read.
    if (m.payload.size() >= LoginRequestRecord::kSize) req.Load(m.payload.data(), LoginRequestRecord::kSize);
    const std::string user(static_cast<const char*>(req.GetText(LoginRequestRecord::user_id)));
    const std::string pass(static_cast<const char*>(req.GetText(LoginRequestRecord::password)));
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
        // The first matching reason wins: a forced refusal, then user name, password, single
        // session and user limit. With maxUsers 2, one other open login lets this one in, while
        // two others give 36.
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
        // Registered under the same lock as the checks, so two logins cannot both take the last
        // free place.
        if (reason == 0) m_logged[m.conn] = user;
    }
    // The recorder's own log keeps its clients' logins and failed logins (family 6 logs in its own forms).
    if (c.family != MF_N2150) {
        SimLogEntry e;
        e.kind = 3;
        // Items of kind 3 are 0 for a login, 1 for a logout and 2 for a failed login.
        e.item = reason ? 2 : 0;
        e.time =
            m_store->Config().now ? m_store->Config().now : static_cast<std::uint32_t>(std::time(nullptr));
        e.user = user.substr(0, 15);
        m_store->AddLog(e);
    }
    if (reason) {
        Refuse(s, m.conn, reason);
        return;
    }
    if (c.generation != 0) {
        const auto p = Hello48Payload();
        s.Send(m.conn, ProtocolHeader::Make(cmd::HELLO48_ACK, static_cast<int>(p.size())), p.data(),
               p.size());
        // OnLoggedIn runs after each accepted login of this generation. Only if it returns false
        // and a rights mask is set is the single-user list pushed here, after the login answer.
        if (!m_setup->OnLoggedIn(s, m.conn, l.rightsMask) && l.rightsMask >= 0) {
            SimUser u;
            u.id = user;
            u.password = pass;
            // Bit r becomes row r: mask 5 sets rows 0 and 2 and clears the others.
            for (std::size_t r = 0; r < u.rights.size(); ++r) u.rights[r] = (l.rightsMask >> r) & 1;
            PushRightChange({u}, m.conn);
        }
        // The country presets the DST and NTP pages name by index.
        PushDstPresets(m.conn);
        return;
    }
    const int code = l.olderAdmin ? cmd::HELLO_ADMIN : cmd::HELLO;
    const std::uint32_t channels =
        static_cast<std::uint32_t>(l.olderChannelWord >= 0 ? l.olderChannelWord : c.channels);
    if (l.olderShortForm) {
        OldHelloShortRecord b;
        b.Set(OldHelloShortRecord::channel_count, channels);
        b.Set(OldHelloShortRecord::recording, 1);
        s.Send(m.conn, ProtocolHeader::Make(code, static_cast<int>(b.Size())), b.Data(), b.Size());
        return;
    }
    // A body of another length than the record's is the record cut short or followed by zeros.
    OldHelloRecord r;
    r.Set(OldHelloRecord::channel_count, channels);
    r.Set(OldHelloRecord::recording, 1);
    r.Set(OldHelloRecord::older_ptz, static_cast<std::uint32_t>(l.olderPtzWord));
    const std::vector<SimFirmwareImage> images = m_firmware->Inventory();
    // Without images each entry reads "name"; otherwise the entries past the last image are blank.
    for (int i = 0; i < OldHelloRecord::kNames; ++i)
        r.SetText(OldHelloRecord::name, i,
                  images.empty()                        ? "name"
                  : i < static_cast<int>(images.size()) ? images[i].name.c_str()
                                                        : "");
    // A negative size counts as 0. With kSize + 4 the whole record is copied and four zero bytes
    // follow; with a smaller size only its beginning is sent.
    std::vector<std::uint8_t> b(static_cast<std::size_t>(std::max(l.olderBodySize, 0)), 0);
    std::memcpy(b.data(), r.Data(), std::min(b.size(), r.Size()));
    s.Send(m.conn, ProtocolHeader::Make(code, static_cast<int>(b.size())), b.data(), b.size());
}
