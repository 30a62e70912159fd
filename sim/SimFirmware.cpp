/*
 * Plays the recorder's side of a firmware upload. An accepted request opens an upload, data
 * messages are appended to the newest one, and the last fragment closes it, is acknowledged, and
 * has the whole file checked against the kept image list before a verdict goes out. An accepted
 * file moves its image's build time forward, which later requests are then measured against. One
 * mutex guards the images, faults and uploads; a second guards the timer threads that send delayed
 * verdicts and end stalls, and those timers do not take the first.
 */
#include "sim/SimFirmware.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimRecorder.h"

namespace {

constexpr std::uint32_t kMagic = 0x27051956;
constexpr std::size_t kHeader = 64, kRead = 256;

// The size test comes first, so a file too short for the text gives false and is not read past its
// end.
bool At(const std::vector<std::uint8_t>& f, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    return f.size() >= at + n && std::memcmp(f.data() + at, text, n) == 0;
}

// Reads a fixed-width field, cut at its first NUL. The whole field must lie inside the file,
// otherwise the result is empty even if the text would have ended sooner.
std::string Text(const std::vector<std::uint8_t>& f, std::size_t at, std::size_t n) {
    if (f.size() < at + n) return {};
    const char* p = reinterpret_cast<const char*>(f.data() + at);
    return std::string(p, strnlen(p, n));
}

// Where the header stands: the start, or the last 64 bytes in the trailer form of the families that
// have one; npos for none.
std::size_t HeaderAt(int family, const std::vector<std::uint8_t>& f) {
    // Keeps the four-byte reads below in bounds and the subtraction for the trailer form from
    // wrapping.
    if (f.size() < kHeader) return std::string::npos;
    if (bo::ReadBE32(f.data()) == kMagic) return 0;
    const bool p6000 = family == MF_P6000 && f[0] == 0x14 && f[1] == 0 && f[2] == 0 && f[3] == 0xEA;
    const bool s7000 =
        (family == MF_S7000 || family == MF_VX3020 || family == MF_VX3020N || family == MF_TW7000) &&
        f[0] == 0x16 && f[1] == 0 && f[2] == 0 && f[3] == 0xEA;
    // A 1000-byte file in the trailer form has its header at 936.
    if (p6000 || s7000) return f.size() - kHeader;
    return 0;  // read as a header; its magic decides
}

// The descriptor's type is the program's slot of the image: the families whose program slots differ
// from the order of their own list (reported at login) are read back into that order; -1 for a slot
// that stands for no image of the list.
int ListPosition(int family, int type) {
    const std::span<const ComponentSlot> order = TraitsOf(family).componentSlots;
    // With no slot table the type is already the list position. It is passed on without a range
    // check, which OnUpdateReq makes.
    if (order.empty()) return type;
    for (const ComponentSlot& c : order)
        if (c.slot == type) return c.from;
    return -1;
}

}  // namespace

const char* SimFwCheckText(SimFwCheck c) {
    switch (c) {
        case SimFwCheck::Ok:
            return "ok";
        case SimFwCheck::TooShort:
            return "too short";
        case SimFwCheck::BadMagic:
            return "bad magic";
        case SimFwCheck::BadHeaderCrc:
            return "bad header CRC";
        case SimFwCheck::BadSize:
            return "data size past the file";
        case SimFwCheck::BadDataCrc:
            return "bad data CRC";
        case SimFwCheck::NoSignature:
            return "no signature";
        case SimFwCheck::BadTime:
            return "no build time";
        case SimFwCheck::WrongName:
            return "wrong name";
        case SimFwCheck::NotNewer:
            return "not newer";
    }
    return "?";
}

// Reads a build time laid out as "(Mar 05 2012 - 10:20:30" from the first parenthesis in the text,
// which needs no terminating NUL. On failure *time is left untouched.
bool ParseFirmwareBannerTime(const char* text, std::size_t length, std::uint32_t* time) {
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* open = static_cast<const char*>(std::memchr(text, '(', length));
    if (!open) return false;
    const std::size_t at = static_cast<std::size_t>(open - text);
    // The seconds end 23 characters from the parenthesis. The month compare and the copies below
    // rely on this test for their bounds.
    if (at + 23 > length) return false;
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (std::memcmp(open + 1, kMonths[i], 3) == 0) month = i;
    if (month < 0) return false;
    // The zeroed buffer keeps a NUL after at most four copied characters. A space-padded day such
    // as " 5" gives 5, and text without digits gives 0.
    auto num = [&](std::size_t off, std::size_t n) {
        char b[8] = {};
        std::memcpy(b, open + off, n);
        return std::atoi(b);
    };
    std::tm tm{};
    tm.tm_mon = month;
    tm.tm_mday = num(5, 2);
    tm.tm_year = num(8, 4) - 1900;
    tm.tm_hour = num(15, 2);
    tm.tm_min = num(18, 2);
    tm.tm_sec = num(21, 2);
    // A day without digits arrives here as 0 and is refused, as is a year before 1970, which an
    // unsigned time could not hold. timegm takes the fields as UTC, so the host's time zone does
    // not matter.
    if (tm.tm_mday < 1 || tm.tm_year < 70) return false;
    *time = static_cast<std::uint32_t>(timegm(&tm));
    return true;
}

// Picks the file's layout by its marker texts, takes name and build time from it, then compares
// both. The out pointers may be null and are written once the layout's own checks pass, so they
// are also filled for WrongName and NotNewer. An empty expectName skips the name test.
SimFwCheck CheckFirmwareFile(int family, const std::vector<std::uint8_t>& f, const std::string& expectName,
                             std::uint32_t recorderTime, std::string* name, std::uint32_t* time) {
    std::uint32_t t = 0;
    std::string n;
    if (At(f, 3, "VU-Boot") || At(f, 3, "VBoot") || At(f, 67, "VBoot")) {
        // Header-less boot loaders: the name their check compares and the banner's build time.
        if (f.size() < kRead) return SimFwCheck::TooShort;
        // The prefixed form carries 64 bytes ahead of the loader, which moves the marker from
        // offset 3 to 67 and the banner search to 64.
        const bool prefixed = !At(f, 3, "VU-Boot") && !At(f, 3, "VBoot");
        const std::size_t banner = prefixed ? 64 : 0;
        n = At(f, 3, "VU-Boot") ? Text(f, 11, 5) : prefixed ? Text(f, 68, 10) : Text(f, 4, 11);
        // The search stays within the first 256 bytes, 192 of them for the prefixed form; the size
        // test above guarantees they exist.
        if (!ParseFirmwareBannerTime(reinterpret_cast<const char*>(f.data() + banner), kRead - banner, &t))
            return SimFwCheck::BadTime;
    } else if (family == MF_N2150 && At(f, 68, "n2151")) {
        // The name fills 68 to 79 and the decimal build time 80 to 89, hence 90 bytes.
        if (f.size() < 90) return SimFwCheck::TooShort;
        n = Text(f, 68, 12);
        const std::string digits = Text(f, 80, 10);
        char* end = nullptr;
        const long v = std::strtol(digits.c_str(), &end, 10);
        if (end == digits.c_str() || v <= 0) return SimFwCheck::BadTime;
        t = static_cast<std::uint32_t>(v);
    } else {
        const std::size_t h = HeaderAt(family, f);
        if (h == std::string::npos) return SimFwCheck::TooShort;
        const std::uint8_t* hd = f.data() + h;
        if (bo::ReadBE32(hd) != kMagic) return SimFwCheck::BadMagic;
        std::uint8_t copy[kHeader];
        std::memcpy(copy, hd, kHeader);
        // The header's CRC is computed with its own field as zero, so that field is cleared in a
        // copy and the file stays as received.
        std::memset(copy + 4, 0, 4);
        if (Crc32(0, copy, kHeader) != bo::ReadBE32(hd + 4)) return SimFwCheck::BadHeaderCrc;
        // Held in 64 bits so that adding the header length to a size near the 32-bit limit cannot
        // wrap. For a 1000-byte file the largest size that passes is 936.
        const std::uint64_t size = bo::ReadBE32(hd + 12);
        if (size + kHeader > f.size()) return SimFwCheck::BadSize;
        // Data follows the header at offset 64 only when the header leads the file. A trailer is
        // the last 64 bytes, so its data CRC is not compared.
        if (h == 0 && Crc32(0, f.data() + kHeader, static_cast<std::size_t>(size)) != bo::ReadBE32(hd + 24))
            return SimFwCheck::BadDataCrc;
        t = bo::ReadBE32(hd + 8);
        n = Text(f, h + 32, 32);
    }
    if (name) *name = n;
    if (time) *time = t;
    // The name is judged before the age: a file that is both wrongly named and old reports
    // WrongName.
    if (!expectName.empty() && n != expectName) return SimFwCheck::WrongName;
    // An equal build time counts as not newer.
    if (t <= recorderTime) return SimFwCheck::NotNewer;
    return SimFwCheck::Ok;
}

// The handlers capture this object, so it must outlive any delivery of these two commands.
CSimFirmware::CSimFirmware(CSimRecorder& rec) : m_rec(rec) {
    rec.Sim().SetHandler(cmd::FW_UPDATE_REQ, [this](CDvrSim& s, const SimMessage& m) { OnUpdateReq(s, m); });
    rec.Sim().SetHandler(cmd::FW_DATA, [this](CDvrSim& s, const SimMessage& m) { OnData(s, m); });
}

CSimFirmware::~CSimFirmware() {
    {
        // The lock ends with this block, before the joins: a woken timer must take it again to
        // leave its wait, and joining while holding it would deadlock.
        std::lock_guard<std::mutex> g(m_writeLock);
        m_bStopping = true;
        m_writeWake.notify_all();
    }
    for (std::thread& t : m_writers) t.join();
}

// Called from OnData with m_m held, which covers the read of the delay. A delayed answer keeps a
// reference to the simulator, which must still exist when the timer fires.
void CSimFirmware::Verdict(CDvrSim& s, int conn, int code, std::uint32_t result, bool withResult) {
    if (m_faults.writeMs <= 0) return Answer(s, conn, code, result, withResult);
    After(m_faults.writeMs,
          [this, &s, conn, code, result, withResult] { Answer(s, conn, code, result, withResult); });
}

// Starts one thread per delay; it stays in m_writers until the destructor joins it.
void CSimFirmware::After(int ms, std::function<void()> fn) {
    std::lock_guard<std::mutex> g(m_writeLock);
    // Once stopping is set the destructor walks m_writers without the lock, so nothing may be
    // added.
    if (m_bStopping) return;
    m_writers.emplace_back([this, ms, fn = std::move(fn)] {
        std::unique_lock<std::mutex> w(m_writeLock);
        // True means the object is stopping, and the pending action is dropped. False means the
        // delay ran out.
        if (m_writeWake.wait_for(w, std::chrono::milliseconds(ms), [this] { return m_bStopping; })) return;
        // The action runs unlocked so that it does not hold up other timers or the destructor's
        // stop signal.
        w.unlock();
        fn();
    });
}

// An image's position in this list is its type number, and an entry with an empty name refuses
// newer requests for it.
void CSimFirmware::SetInventory(const std::vector<SimFirmwareImage>& images) {
    std::lock_guard<std::mutex> g(m_m);
    m_images = images;
}

std::vector<SimFirmwareImage> CSimFirmware::Inventory() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_images;
}

void CSimFirmware::SetRefusal(int code) {
    std::lock_guard<std::mutex> g(m_m);
    m_refusal = code;
}

// Replaces the refusal code as well, so a SetRefusal meant to last must come after this call.
void CSimFirmware::SetFaults(const SimFwFaults& f) {
    std::lock_guard<std::mutex> g(m_m);
    m_faults = f;
    m_refusal = f.updateNack;
}

std::vector<CSimFirmware::Upload> CSimFirmware::Uploads() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_uploads;
}

// Touches no member state and takes no lock, so it can run under m_m or from a timer. Without a
// result only the header is sent and the value is ignored.
void CSimFirmware::Answer(CDvrSim& s, int conn, int code, std::uint32_t result, bool withResult) {
    std::uint8_t b[4];
    bo::WriteBE32(b, result);
    s.Send(conn, ProtocolHeader::Make(code, withResult ? 4 : 0), withResult ? b : nullptr,
           withResult ? 4 : 0);
}

// Newer: the 56-byte descriptor names the type, its build time and name; older: the request is empty
// and the file itself tells which image it is.
void CSimFirmware::OnUpdateReq(CDvrSim& s, const SimMessage& m) {
    const bool older = s.Config().generation == 0;
    std::lock_guard<std::mutex> g(m_m);
    Upload u;
    if (m_refusal) {
        Answer(s, m.conn, cmd::FW_UPDATE_NACK, static_cast<std::uint32_t>(m_refusal), true);
        return;
    }
    if (!older) {
        // The exact length keeps the fixed reads in bounds: time at 4, type at 16, name from 21 to
        // 52.
        if (m.payload.size() != 56) return Answer(s, m.conn, cmd::FW_UPDATE_NACK, 1, true);
        u.type = ListPosition(s.Config().family, m.payload[16]);
        const std::uint32_t time = bo::ReadBE32(m.payload.data() + 4);
        const char* n = reinterpret_cast<const char*>(m.payload.data() + 21);
        const std::string name(n, strnlen(n, 32));
        if (u.type < 0 || u.type >= static_cast<int>(m_images.size()) || m_images[u.type].name.empty())
            return Answer(s, m.conn, cmd::FW_UPDATE_NACK, 17, true);
        // The kept name may stand anywhere in the descriptor's name: for "x1", both "x1 v2" and
        // "new x1" pass. The file's own name is compared exactly later, in CheckFirmwareFile.
        if (name.compare(0, m_images[u.type].name.size(), m_images[u.type].name) != 0 &&
            name.find(m_images[u.type].name) == std::string::npos)
            return Answer(s, m.conn, cmd::FW_UPDATE_NACK, 17, true);
        if (time <= m_images[u.type].time) return Answer(s, m.conn, cmd::FW_UPDATE_NACK, 18, true);
    }
    // A request accepted while another upload is open starts a new entry, and later data goes to
    // that one.
    m_uploads.push_back(u);
    m_open = true;
    s.Send(m.conn, ProtocolHeader::Make(cmd::FW_UPDATE_ACK));
}

void CSimFirmware::OnData(CDvrSim& s, const SimMessage& m) {
    const SimConfig& sc = s.Config();
    std::lock_guard<std::mutex> g(m_m);
    // Data without an accepted request, or after the upload closed, is ignored without an answer.
    if (!m_open || m_uploads.empty()) return;
    Upload& u = m_uploads.back();
    // A small receive buffer, set at the first packet, makes the sender feel the later stall
    // sooner, since less data can pile up unread.
    if (m_faults.stallAfterBytes && u.packets == 0) s.LimitReceiveBuffer(m.conn, 64 * 1024);
    u.bytes.insert(u.bytes.end(), m.payload.begin(), m.payload.end());
    ++u.packets;
    // Stalls once per upload, at the first packet that reaches the limit: with a limit of 1000 and
    // 400-byte packets, after the third, at 1200 bytes.
    if (m_faults.stallAfterBytes && m_faults.stallMs > 0 && !u.stalled &&
        u.bytes.size() >= m_faults.stallAfterBytes) {
        u.stalled = true;
        s.LogNote("firmware upload stalled after " + std::to_string(u.bytes.size()) + " bytes");
        s.Stall(m.conn, true);
        const int conn = m.conn;
        After(m_faults.stallMs, [&s, conn] { s.Stall(conn, false); });
    }
    if (sc.family == MF_N2150) u.sequence.push_back(m.header.Parameter());
    // Tested before the last-fragment check, so a drop wins even on the final packet and no
    // acknowledgement or verdict is sent.
    if (m_faults.dropAfterBytes && u.bytes.size() >= m_faults.dropAfterBytes) {
        m_open = false;
        u.dropped = true;
        s.LogNote("firmware upload dropped after " + std::to_string(u.bytes.size()) + " bytes, " +
                  std::to_string(u.packets) + " packets");
        s.CloseConnection(m.conn);
        return;
    }
    if (!m.header.LastFragment()) return;
    m_open = false;
    u.finished = true;
    const bool older = sc.generation == 0;
    std::string seq;
    if (!u.sequence.empty())
        seq = ", sequence " + std::to_string(u.sequence.front()) + ".." + std::to_string(u.sequence.back());
    // This refusal takes the place of the receipt acknowledgement, and the file's contents are not
    // examined.
    if (m_faults.dataRxFail || (older && m_faults.dataRxNack)) {
        u.check = SimFwCheck::Ok;
        s.LogNote("firmware upload of " + std::to_string(u.bytes.size()) + " bytes refused after its data");
        if (older && m_faults.dataRxNack)
            Answer(s, m.conn, cmd::FW_DATARX_NACK, static_cast<std::uint32_t>(m_faults.dataRxNack), true);
        else
            Answer(s, m.conn, older ? cmd::FW_DATARX_FAIL : cmd::FW_DATA_RX_FAIL,
                   static_cast<std::uint32_t>(m_faults.dataRxFail), true);
        return;
    }
    // Receipt is acknowledged before the file is checked; the verdict follows as a separate
    // message.
    s.Send(m.conn, ProtocolHeader::Make(older ? cmd::FW_DATARX_ACK : cmd::FW_DATA_RX_DONE));
    // The image this file replaces: the descriptor's type, or for the older generation the kind whose
    // name the file carries (a raw boot loader is kind 0).
    std::string name;
    std::uint32_t time = 0;
    int type = u.type;
    if (older) {
        // Called for the name alone, so its result is ignored. A file that fails its layout checks
        // leaves the name empty.
        CheckFirmwareFile(sc.family, u.bytes, {}, 0, &name, &time);
        type = -1;
        for (std::size_t k = 0; k < m_images.size(); ++k)
            if (m_images[k].name == name) type = static_cast<int>(k);
        if (At(u.bytes, 3, "VU-Boot")) type = 0;
        u.type = type;
    }
    // Stands when no kept image matches the type, which answers 17. The range is tested again
    // because the inventory can be replaced during an upload.
    SimFwCheck c = SimFwCheck::WrongName;
    if (type >= 0 && type < static_cast<int>(m_images.size())) {
        const bool headerless = At(u.bytes, 3, "VU-Boot");
        c = CheckFirmwareFile(sc.family, u.bytes, headerless ? std::string() : m_images[type].name,
                              m_images[type].time, &name, &time);
    }
    // Replaces only a verdict that would have been Ok; a file that fails its check still reports
    // its own reason. The kept image stays as it was.
    if (c == SimFwCheck::Ok && m_faults.updateFail) {
        u.check = SimFwCheck::Ok;
        u.accepted = false;
        s.LogNote("firmware upload of " + std::to_string(u.bytes.size()) + " bytes: writing refused");
        Verdict(s, m.conn, older ? cmd::FW_UPDATE_DONE_NACK : cmd::FW_UPDATE_FAIL,
                static_cast<std::uint32_t>(m_faults.updateFail), true);
        return;
    }
    u.check = c;
    u.accepted = c == SimFwCheck::Ok;
    s.LogNote("firmware upload: type " + std::to_string(type) + ", " + std::to_string(u.bytes.size()) +
              " bytes, " + std::to_string(u.packets) + " packets" + seq + ", " + SimFwCheckText(c));
    // The list name stays and the file's build time is taken over, so sending the same file again
    // is refused as not newer.
    if (u.accepted) m_images[type] = {m_images[type].name, time};
    // For an accepted file this comes out as 1 but is not sent, since the verdict then goes
    // without a result.
    const std::uint32_t result = c == SimFwCheck::WrongName ? 17 : c == SimFwCheck::NotNewer ? 18 : 1;
    if (older)
        Verdict(s, m.conn, u.accepted ? cmd::FW_UPDATE_DONE_ACK : cmd::FW_UPDATE_DONE_NACK, result,
                !u.accepted);
    else
        Verdict(s, m.conn, u.accepted ? cmd::FW_UPDATE_DONE : cmd::FW_UPDATE_FAIL, result, !u.accepted);
}
