/*
 * Answers the setup, relay, PTZ and log requests of a simulated recorder and keeps the records
 * behind them. Rebuild makes the factory images from the configuration, LoadDbFile may put a saved
 * one in their place, and an update that passes its checks replaces the image and is written back
 * by SaveDbFile. The handlers registered in the constructor read and change this state under m_m,
 * and the helpers Rebuild, LoadDbFile, SaveDbFile and SendRelayBlock expect their caller to hold
 * it. The mutex is not recursive, so Config() and LogListPayload(), which lock it themselves, must
 * be called without it.
 */
#include "sim/SimConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "records/CommandCodes.h"
#include "protocol/DbImage.h"
#include "records/ModelFamily.h"
#include "records/LogList.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/OldDvrDB.h"
#include "sim/SimRecorder.h"

namespace {

// The whole relay block, settings and tail together. OnSetDbUpdatable refuses a block of another
// length, so Rebuild has to make m_relay exactly this long.
constexpr std::size_t kRelaySize = 8176;

// What the recorder puts into bytes no map covers: a pattern the program must carry back unchanged.
std::uint8_t Filler(std::size_t i) {
    // Depends on the offset alone and repeats after 256 bytes: offset 0 gives 0xA5, offset 1 gives
    // 0xA5 ^ 7 = 0xA2. A byte that comes back shifted by one place therefore differs from what was
    // sent.
    return static_cast<std::uint8_t>(0xA5 ^ (i * 7));
}

// Puts the CRC of the image, big-endian, in front of a copy of it. The images are kept without a
// checksum and sealed when they are sent or decoded, so a change to an image needs no CRC update.
std::vector<std::uint8_t> Sealed(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> p(image.size() + 4);
    std::memcpy(p.data() + 4, image.data(), image.size());
    bo::WriteBE32(p.data(), Crc32(0, image.data(), image.size()));
    return p;
}

// The older record as a recorder leaves the factory: every field a setup page edits holds a value of its
// list (titles, codes, rates within the frame budget, one user), the pattern only in reserved bytes.
// One body for both forms, whose fields share their names.
#define SIM_OLD_FACTORY_FIELDS(NS)                                                                      \
    for (int i = 0; i < 4; ++i) r.Set(NS::rec_priority, i, static_cast<std::uint32_t>(i));              \
    r.Set(NS::repeat_recording, 1);                                                                     \
    r.Set(NS::post_alarm_index, 1);                                                                     \
    r.Set(NS::post_motion_index, 2);                                                                    \
    for (int c = 0; c < cams; ++c) r.Set(NS::motion_sensitivity, c, static_cast<std::uint8_t>(c % 3));  \
    for (int m = 0; m < 4; ++m) {                                                                       \
        r.Set(NS::mode_resolution, m, 0);                                                               \
        for (int c = 0; c < cams; ++c) {                                                                \
            r.Set(NS::mode_fps, m, c, static_cast<std::uint8_t>(cams == 16 ? 7 : cams == 8 ? 15 : 30)); \
            r.Set(NS::mode_quality, m, c, static_cast<std::uint8_t>((m + c) % 3));                      \
        }                                                                                               \
    }                                                                                                   \
    for (int d = 0; d < 7; ++d) r.Set(NS::schedule, d, 0x00FF00F0u >> d);                               \
    for (int c = 0; c < cams; ++c) {                                                                    \
        char t[16];                                                                                     \
        std::snprintf(t, sizeof t, "CAMERA%02d", c + 1);                                                \
        /* The title and its terminator; the rest of the slot keeps the pattern. */                     \
        if (BYTE* slot = r.Span(NS::cam_title.f, c)) std::memcpy(slot, t, std::strlen(t) + 1);          \
    }                                                                                                   \
    r.Set(NS::video_standard, 0);                                                                       \
    r.Set(NS::osd, 1);                                                                                  \
    r.Set(NS::covert_mask, 0);                                                                          \
    r.Set(NS::alarm_output, 0);                                                                         \
    for (int k = 0; k < 4; ++k) r.Set(NS::sensor_type, k, static_cast<std::uint8_t>(k % 3));            \
    for (int c = 0; c < cams; ++c) {                                                                    \
        r.Set(NS::ptz_id, c, ptzIds[c]);                                                                \
        r.Set(NS::ptz_protocol, c, 1);                                                                  \
        r.Set(NS::ptz_baud, c, 2);                                                                      \
        for (int l = 0; l < 4; ++l) r.Set(NS::ptz_limit, l, c, static_cast<std::uint16_t>(l * 3));      \
        for (int q = 0; q < 4; ++q) r.Set(NS::picture, q, c, 50);                                       \
    }                                                                                                   \
    r.Set(NS::ptz_protocol_all, 1);                                                                     \
    r.Set(NS::ptz_baud_all, 2);                                                                         \
    r.Set(NS::auto_delete_days, 7);                                                                     \
    r.Set(NS::ptz_ctrl_id, 0);                                                                          \
    r.Set(NS::ptz_ctrl_baud, 2);                                                                        \
    r.Set(NS::ptz_ctrl_model, 0);                                                                       \
    for (int u = 0; u < 5; ++u) {                                                                       \
        r.SetText(NS::user_id, u, u == 0 ? "ADMIN" : "");                                               \
        r.SetText(NS::user_password, u, u == 0 ? "1111" : "");                                          \
    }                                                                                                   \
    for (int e = 0; e < 3; ++e) r.SetText(NS::mail_address, e, "");                                     \
    r.SetText(NS::mail_sender_id, "DVR");                                                               \
    r.SetText(NS::mail_sender_domain, "EXAMPLE.COM");                                                   \
    r.Set(NS::notify_email, 0x0003);                                                                    \
    r.Set(NS::notify_beep, 0x0006);                                                                     \
    r.Set(NS::notify_alarm, 0x0001);                                                                    \
    r.Set(NS::mail_report_mode, 0);                                                                     \
    r.Set(NS::channel_mask, static_cast<std::uint16_t>((1u << cams) - 1));                              \
    const std::uint8_t dst[17] = {0, 0, 2, 1, 6, 8, 9, 3, 6, 1, 2, 0, 3, 0, 1, 0, 26};                  \
    if (BYTE* b = r.Span(NS::dst_block.f)) std::memcpy(b, dst, sizeof dst);                             \
    r.Set(NS::system_id, 0);                                                                            \
    r.Set(NS::status_bar, 3);                                                                           \
    r.Set(NS::status_blending, 2);

// Fills the record with raw pattern bytes (1, 14, 27, ...), converts it to host order and then
// sets the fields. The conversion has to come before the first Set, or it would act on the factory
// values too.
void SimOldFactoryRecord(DvrDB2200& r, int cams, const std::array<std::uint16_t, 16>& ptzIds) {
    for (std::size_t i = 0; i < r.Size(); ++i) r.Bytes()[i] = static_cast<std::uint8_t>(i * 13 + 1);
    r.ToHostOrder();
    // The shared body picks up r, cams and ptzIds by name from this function. Its frame rates keep
    // the sum over the cameras at 120 or less: 16 x 7 = 112, 8 x 15 = 120, 4 x 30 = 120. The
    // channel mask follows the cameras as well: 4 of them give 0x000F, 16 give 0xFFFF.
    SIM_OLD_FACTORY_FIELDS(db2200)
    r.Set(db2200::watermark, 0);
    // Gives 0, 2, 0, 4, so both zero and nonzero entries occur in the record.
    for (int i = 0; i < 4; ++i)
        r.Set(db2200::audio_recording, i, static_cast<std::uint8_t>(i % 2 ? i + 1 : 0));
    // Covers 16 entries whatever cams is, since the pattern left in an unused entry would not be a
    // factory value. The values run 1 to 6 and start again.
    for (int c = 0; c < 16; ++c) r.Set(db2200::cam_dwell, c, static_cast<std::uint8_t>(1 + c % 6));
    for (int p = 0; p < 4; ++p) r.Set(db2200::quad_dwell, p, static_cast<std::uint8_t>(2 + p));
}

// Same order as for the longer record: pattern, conversion, shared fields, then what this form
// alone has. The shared body is undefined after this use, so another form would have to be added
// above that point.
void SimOldFactoryRecord(DvrDB1280& r, int cams, const std::array<std::uint16_t, 16>& ptzIds) {
    for (std::size_t i = 0; i < r.Size(); ++i) r.Bytes()[i] = static_cast<std::uint8_t>(i * 13 + 1);
    r.ToHostOrder();
    SIM_OLD_FACTORY_FIELDS(db1280)
#undef SIM_OLD_FACTORY_FIELDS
    r.Set(db1280::record_flags, 0x01);
}

// The length Rebuild gives the older image when the configuration sets none.
std::size_t OldMaxLength(DbLayout form) {
    return form == DbLayout::Long2200 ? kDvrDB2200Size : kDvrDB1280Size;
}

}  // namespace

// Builds the table that both the database record and the rights records at login are made from, so
// the two agree on users and passwords. The login takes the place of user s.level; with a level
// outside 0 to users - 1 it does not appear in the table. No users configured gives an empty
// table.
std::vector<SimUser> SimUserTable(const SimConfig& c, const SimSetupConfig& s, int rightsMask) {
    std::vector<SimUser> out;
    if (s.users <= 0) return out;
    // Works on its own copy of the text. The cast to unsigned char is needed because tolower is
    // undefined for a negative char.
    auto lower = [](std::string t) {
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return t;
    };
    for (int u = 0; u < s.users; ++u) {
        SimUser user;
        if (u == s.level) {
            user.id = c.user;
            user.password = c.password;
            // Bit r of the mask becomes right r of the login's user, so a mask of 5 grants rights
            // 0 and 2 and clears the others. A negative mask leaves the rights SimUser starts
            // with. The other users keep those in either case.
            if (rightsMask >= 0)
                for (std::size_t r = 0; r < user.rights.size(); ++r) user.rights[r] = (rightsMask >> r) & 1;
        } else {
            // With 4 users and the login at level 1, the others are "admin", "user1" and "user2",
            // with passwords 4100, 4102 and 4103.
            user.id = u == 0 ? "admin" : u == 1 ? "manager" : "user" + std::to_string(u - 1);
            // Never the login's ID, whatever it is.
            while (lower(user.id) == lower(c.user)) user.id = "x" + user.id;
            user.password = std::to_string(4100 + u);
        }
        out.push_back(user);
    }
    return out;
}

// The handlers capture this object, so it has to live as long as the simulator may call them.
CSimSetup::CSimSetup(CSimRecorder& rec) : m_rec(rec) {
    CDvrSim& s = rec.Sim();
    s.SetHandler(cmd::DB_INFO_REQ, [this](CDvrSim& d, const SimMessage& m) { OnDbInfoReq(d, m); });
    s.SetHandler(cmd::DB_UPDATE_REQ, [this](CDvrSim& d, const SimMessage& m) { OnDbUpdateReq(d, m); });
    s.SetHandler(cmd::SET_DB_UPDATABLE, [this](CDvrSim& d, const SimMessage& m) { OnSetDbUpdatable(d, m); });
    s.SetHandler(cmd::LOG_LIST_REQ, [this](CDvrSim& d, const SimMessage& m) { OnLogListReq(d, m); });
    // The channel request, the moves and the stop share one handler, which tells them apart by the
    // command code.
    for (int code : {cmd::PTZ_CHANNEL_REQ, cmd::PTZ_MOVE_REQ, cmd::PTZ_MOVE_STOP})
        s.SetHandler(code, [this](CDvrSim& d, const SimMessage& m) { OnPtz(d, m); });
    for (int code = cmd::PTZ_MOVE_OLD_FIRST; code <= cmd::PTZ_MOVE_OLD_LAST; ++code)
        s.SetHandler(code, [this](CDvrSim& d, const SimMessage& m) { OnPtz(d, m); });
    // The handlers are in place by now and take the same mutex, so the images are built under it.
    std::lock_guard<std::mutex> g(m_m);
    Rebuild();
}

// The factory record is built before the file is read, because LoadDbFile compares the file with
// its length. Updates accepted earlier survive only through the file; the counters and the
// recorded PTZ commands are left as they are.
void CSimSetup::SetConfig(const SimSetupConfig& c) {
    std::lock_guard<std::mutex> g(m_m);
    m_cfg = c;
    Rebuild();
    LoadDbFile();
}

// A file of another length is another recorder's record: the factory one stands and the file is
// rewritten at the next update.
void CSimSetup::LoadDbFile() {
    if (m_cfg.dbFile.empty()) return;
    // A file that cannot be opened is passed over without a message, as on a first run, and the
    // factory record stays.
    std::FILE* f = std::fopen(m_cfg.dbFile.c_str(), "rb");
    if (!f) return;
    std::vector<std::uint8_t> data;
    std::uint8_t buf[4096];
    std::size_t n;
    // The limit is tested before a block is added, so at most 200000 + 4096 bytes are gathered
    // however large the file is.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= 200000)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    // The file holds one record, the one of the configured generation. SaveDbFile makes the same
    // choice, and the two must stay in step.
    std::vector<std::uint8_t>& kept = m_rec.Sim().Config().generation == 0 ? m_oldImage : m_image;
    // The second test matters for a family without a layout: its image is empty, and an empty file
    // would otherwise count as a match.
    if (data.size() == kept.size() && !kept.empty())
        kept = std::move(data);
    else
        std::fprintf(stderr, "dvrsim: %s holds %zu bytes, not a record of %zu; the factory record stands\n",
                     m_cfg.dbFile.c_str(), data.size(), kept.size());
}

// Writes to a file beside the target and renames it over the old one, so the configured name
// refers to either the previous record or a complete new one. Failures are reported on stderr and
// not passed to the caller.
void CSimSetup::SaveDbFile() const {
    if (m_cfg.dbFile.empty()) return;
    const std::vector<std::uint8_t>& kept = m_rec.Sim().Config().generation == 0 ? m_oldImage : m_image;
    const std::string tmp = m_cfg.dbFile + ".tmp";
    // The mode given here applies only when the file is created, so fchmod sets it again for a
    // .tmp file left from an earlier run.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "dvrsim: cannot write %s\n", tmp.c_str());
        return;
    }
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // or a zero return ends it with done short of the size, which counts as a failure below.
    while (done < kept.size()) {
        const ssize_t w = ::write(fd, kept.data() + done, kept.size() - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    // The data must be synced before the rename; otherwise a crash could leave the new name on a
    // file whose contents never reached the disk.
    const bool ok = done == kept.size() && ::fsync(fd) == 0;
    ::close(fd);
    // On either failure the temporary file is removed and the previous record keeps its name.
    if (!ok || std::rename(tmp.c_str(), m_cfg.dbFile.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "dvrsim: cannot write %s\n", m_cfg.dbFile.c_str());
    }
}

SimSetupConfig CSimSetup::Config() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_cfg;
}

// The factory record at the configured lengths, with the pattern in the bytes no map covers.
void CSimSetup::RestoreFactory() {
    // Unlike SetConfig this does not read the saved file but overwrites it, so the factory record
    // also holds after the next load.
    std::lock_guard<std::mutex> g(m_m);
    Rebuild();
    SaveDbFile();
}

// Makes the newer image, its map, the older image and the relay block anew from the configuration.
// A family without a layout, or a payload that cannot be made, leaves m_image empty, and
// OnDbInfoReq then refuses a newer client's fetch.
void CSimSetup::Rebuild() {
    const SimConfig& sc = m_rec.Sim().Config();
    m_image.clear();
    m_covered.clear();
    if (const auto layout = DbImageLayoutForFamily(sc.family)) {
        DvrDB db;
        MakeDefaultDvrDB(sc.family, db, m_cfg.dbMajor, m_cfg.dbMinor, sc.channels);
        db.Set(db::ptz_protocol, 0, BYTE(0));
        db.Set(db::ptz_protocol, 1, BYTE(3));  // channel 1 has a PTZ camera
        // The user table as the rights records tell it, each user with every channel live.
        const std::vector<SimUser> users = SimUserTable(sc, m_cfg);
        // Users 0 to 5 go to the base fields and the later ones to the ext fields. Both take the
        // table index u itself, so user 6 is passed as 6, not as 0.
        for (int u = 0; u < static_cast<int>(users.size()); ++u) {
            const SimUser& su = users[static_cast<std::size_t>(u)];
            const bool first = u < 6;
            db.SetText(first ? db::user_id : db::user_id_ext, u, su.id.c_str());
            db.SetText(first ? db::user_password : db::user_password_ext, u, su.password.c_str());
            db.Set(first ? db::user_active : db::user_active_ext, u, BYTE(1));
            // The first eight rights share one field; the ninth, rights[8], has its own and is set
            // after the loop.
            for (int r = 0; r < 8; ++r)
                db.Set(first ? db::user_right : db::user_right_ext, r, u,
                       su.rights[static_cast<std::size_t>(r)]);
            db.Set(db::user_set_preset, u, su.rights[8]);
            for (int ch = 0; ch < sc.channels; ++ch) db.Set(db::user_live_channel, u, ch, BYTE(1));
        }
        // Applied after the fields, so a configured byte wins over the value set above. Offsets
        // past the end of the record are ignored.
        for (const auto& [at, value] : m_cfg.dbBytes)
            if (at < db.Size()) db.Bytes()[at] = value;
        std::vector<std::uint8_t> payload;
        if (MakeDbInfoPayload(sc.family, db, payload, m_cfg.imageLength) == DbImageResult::Ok) {
            // Drops the four bytes in front of the image. Sealed computes the checksum again
            // later, which it has to do because the filler below changes the image.
            m_image.assign(payload.begin() + 4, payload.end());
            // Marks the bytes that belong to a block of the map. Filler goes into the others, and
            // OnDbUpdateReq later uses the same marks to demand those bytes back unchanged. Blocks
            // that reach past a shortened image are cut at its end.
            m_covered.assign(m_image.size(), false);
            for (const DbBlock& b : DbBlockMap(*layout))
                for (std::size_t i = b.image; i < std::size_t(b.image) + b.length && i < m_covered.size();
                     ++i)
                    m_covered[i] = true;
            for (std::size_t i = 0; i < m_image.size(); ++i)
                if (!m_covered[i]) m_image[i] = Filler(i);
        }
    }
    const DbLayout form = OldDbLayoutForSubType(m_cfg.oldSubType);
    // A configured length of 0 means the full size of the form.
    const std::size_t len = m_cfg.oldImageLength ? m_cfg.oldImageLength : OldMaxLength(form);
    m_oldImage.assign(len, 0);
    // The pattern goes in first over the full length, so it remains wherever the record below
    // writes nothing. It is the one the factory record starts from: offset 20 gives 20 x 13 + 1 =
    // 261, stored as 5.
    for (std::size_t i = 0; i < len; ++i) m_oldImage[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // A length of the form's table carries the factory values; any other keeps the pattern alone.
    if (form == DbLayout::Long2200) {
        DvrDB2200 rec;
        // Sub type 3 is the 8-camera recorder of this form and the others have 16. The count
        // decides the frame rates and the channel mask.
        SimOldFactoryRecord(rec, m_cfg.oldSubType == 3 ? 8 : 16, m_cfg.oldPtzIds);
        SerializeOldDbImage(rec, len, m_oldImage.data(), len);
    } else {
        DvrDB1280 rec;
        SimOldFactoryRecord(rec, 4, m_cfg.oldPtzIds);
        SerializeOldDbImage(rec, len, m_oldImage.data(), len);
    }
    // The front of the block takes the configured relay settings, and the rest counts up with the
    // offset, so byte 300 holds 300 - 256 = 44. OnSetDbUpdatable relies on this tail to notice a
    // block that was not carried back whole.
    m_relay.assign(kRelaySize, 0);
    for (std::size_t i = 4; i < kRelaySize; ++i) m_relay[i] = static_cast<std::uint8_t>(i);
    std::copy(m_cfg.relays.begin(), m_cfg.relays.end(), m_relay.begin());
}

// Returns a copy taken under the lock, so a test can compare it while a handler replaces the
// image. The getters below do the same.
std::vector<std::uint8_t> CSimSetup::Image() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_image;
}
std::vector<std::uint8_t> CSimSetup::OldImage() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_oldImage;
}
std::vector<std::uint8_t> CSimSetup::RelayBlock() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_relay;
}
std::size_t CSimSetup::UpdatesAccepted() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_accepted;
}
std::size_t CSimSetup::UpdatesRefused() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_refused;
}
std::vector<SimPtzCommand> CSimSetup::PtzCommands() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_ptz;
}

// Sends a refusal whose payload is the result code in four big-endian bytes.
void CSimSetup::Nack(CDvrSim& s, int conn, int code, std::uint32_t result, int subType) {
    std::uint8_t b[4];
    bo::WriteBE32(b, result);
    ProtocolHeader h = ProtocolHeader::Make(code, 4);
    h.SetSubType(subType);
    s.Send(conn, h, b, 4);
}

void CSimSetup::OnDbInfoReq(CDvrSim& s, const SimMessage& m) {
    const SimConfig& sc = s.Config();
    std::lock_guard<std::mutex> g(m_m);
    // A configured refusal comes before anything else and applies to both generations.
    if (m_cfg.dbInfoNack) {
        Nack(s, m.conn, cmd::DB_INFO_NACK, static_cast<std::uint32_t>(m_cfg.dbInfoNack), m_cfg.oldSubType);
        return;
    }
    if (sc.generation == 0) {
        // The older generation gets its record in one message that is marked as the last fragment,
        // whatever fragmentSize says.
        std::vector<std::uint8_t> p = Sealed(m_oldImage);
        // Flips the first checksum byte after sealing, so the image is intact but its CRC does not
        // match.
        if (m_cfg.badInfoCrc) p[0] ^= 0xFF;
        ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INFO_ACK, static_cast<int>(p.size()));
        h.SetSubType(m_cfg.oldSubType);
        h.SetLastFragment(true);
        s.Send(m.conn, h, p.data(), p.size());
        return;
    }
    if (m_image.empty()) {
        Nack(s, m.conn, cmd::DB_INFO_NACK, 86);
        return;
    }
    std::vector<std::uint8_t> p = Sealed(m_image);
    if (m_cfg.badInfoCrc) p[0] ^= 0xFF;
    // At least 1, since a step of 0 would never advance the loop below.
    const std::size_t step = static_cast<std::size_t>(std::max(1, m_cfg.fragmentSize));
    // The checksum stands once at the head of the whole payload, not in each fragment. A payload
    // of 10000 bytes with a step of 4096 goes out as 4096, 4096 and 1808 bytes, and the message
    // that reaches the end carries the last-fragment mark.
    for (std::size_t off = 0; off < p.size(); off += step) {
        const std::size_t n = std::min(step, p.size() - off);
        ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INFO_ACK, static_cast<int>(n));
        h.SetLastFragment(off + n == p.size());
        s.Send(m.conn, h, p.data() + off, n);
    }
}

// Checked as a recorder would: the length it sent, the CRC, the image's map, and the bytes it alone
// owns (unmapped bytes and the tail) unchanged. A record that passes is kept for the next fetch.
void CSimSetup::OnDbUpdateReq(CDvrSim& s, const SimMessage& m) {
    const SimConfig& sc = s.Config();
    std::lock_guard<std::mutex> g(m_m);
    const auto& p = m.payload;
    // Counted after the answer is queued: a test that sees the count may sync behind the answer.
    auto refuse = [&](std::uint32_t code) {
        Nack(s, m.conn, cmd::DB_UPDATE_NACK, code, m_cfg.oldSubType);
        ++m_refused;
    };
    // Fewer than four bytes cannot hold the checksum, and the length in the header must be that of
    // the payload received. Testing this first keeps the reads below inside the payload.
    if (p.size() < 4 || static_cast<std::size_t>(m.header.PayloadSize()) != p.size()) return refuse(1);
    if (bo::ReadBE32(p.data()) != Crc32(0, p.data() + 4, p.size() - 4)) return refuse(512);
    std::vector<std::uint8_t> image(p.begin() + 4, p.end());
    if (sc.generation == 0) {
        if (image.size() != m_oldImage.size()) return refuse(1);
        // The configured refusal comes after the real checks, so a malformed record is still
        // answered with its own code.
        if (m_cfg.dbUpdateNack) return refuse(static_cast<std::uint32_t>(m_cfg.dbUpdateNack));
        m_oldImage = std::move(image);
    } else {
        if (image.size() != m_image.size()) return refuse(1);
        DvrDB db;
        // The record is decoded here only as a test. What is kept is the image as received, byte
        // for byte.
        if (ReadDbUpdatePayload(sc.family, p.data(), p.size(), db) != DbImageResult::Ok) return refuse(86);
        for (std::size_t i = 0; i < image.size(); ++i)
            if (!m_covered[i] && image[i] != m_image[i]) return refuse(1);
        if (m_cfg.dbUpdateNack) return refuse(static_cast<std::uint32_t>(m_cfg.dbUpdateNack));
        // The length was found equal to that of the old image, so m_covered still fits the new one
        // and need not be rebuilt.
        m_image = std::move(image);
    }
    // Saved before the answer is queued. A failed save is reported on stderr only, and the update
    // is still acknowledged and counted.
    SaveDbFile();
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_UPDATE_ACK);
    h.SetSubType(m_cfg.oldSubType);
    s.Send(m.conn, h);
    ++m_accepted;
}

// Decides both whether the relay block is sent at login and whether a client may set it.
bool CSimSetup::HasRelays() const {
    const int f = m_rec.Sim().Config().family;
    return f == MF_M7000 || f == MF_VX3020N || f == MF_TW7000;
}

bool CSimSetup::SendRelayBlock(CDvrSim& s, int conn) {
    return s.Send(conn, ProtocolHeader::Make(cmd::DB_UPDATABLE, static_cast<int>(m_relay.size())),
                  m_relay.data(), m_relay.size());
}

// Sends what a client gets after its login, in this order: relay block, PTZ and language tables,
// recording state, rights records. Returns false when no user table is configured, in which case
// no rights record was sent.
bool CSimSetup::OnLoggedIn(CDvrSim& s, int conn, int rightsMask) {
    std::vector<SimUser> users;
    {
        std::lock_guard<std::mutex> g(m_m);
        if (HasRelays()) SendRelayBlock(s, conn);
        users = SimUserTable(s.Config(), m_cfg, rightsMask);
        // One PTZ table level brings the first message and two bring both. Language codes alone
        // bring the first, names bring both. Whatever sets sendEx also sets sendInfo, so the
        // second message can be nested inside the first.
        const bool sendInfo = m_cfg.ptzTables > 0 || !m_cfg.languages.empty() || !m_cfg.languageNames.empty();
        const bool sendEx = m_cfg.ptzTables > 1 || !m_cfg.languageNames.empty();
        if (sendInfo) {
            // Without PTZ tables the messages carry empty ones.
            const auto cam = m_cfg.ptzTables == 0            ? std::vector<SimPtzProtocol>{}
                             : m_cfg.cameraProtocols.empty() ? SimDefaultCameraProtocols()
                                                             : m_cfg.cameraProtocols;
            const auto kbd = m_cfg.ptzTables == 0              ? std::vector<SimPtzProtocol>{}
                             : m_cfg.keyboardProtocols.empty() ? SimDefaultKeyboardProtocols()
                                                               : m_cfg.keyboardProtocols;
            auto info = SimPtzEtcInfoPayload(cam, kbd);
            if (!m_cfg.languages.empty()) SimSetEtcLanguages(info, m_cfg.languages);
            s.Send(conn, ProtocolHeader::Make(cmd::SYS_ETC_INFO, static_cast<int>(info.size())), info.data(),
                   info.size());
            if (sendEx) {
                // With names configured but fewer than two table levels, this message goes out for
                // the names and its PTZ tables are empty.
                auto ex = SimPtzEtcInfoExPayload(m_cfg.ptzTables > 1 ? cam : std::vector<SimPtzProtocol>{},
                                                 m_cfg.ptzTables > 1 ? kbd : std::vector<SimPtzProtocol>{});
                if (!m_cfg.languageNames.empty()) {
                    SimSetEtcLanguageNames(ex, m_cfg.languageNames);
                } else if (!m_cfg.languages.empty()) {
                    // The names agree with the codes, so the table a client shows does not change.
                    std::vector<std::string> names;
                    for (int code : m_cfg.languages) names.push_back(SimLanguageName(code));
                    SimSetEtcLanguageNames(ex, names);
                }
                s.Send(conn, ProtocolHeader::Make(cmd::SYS_ETC_INFO_EX, static_cast<int>(ex.size())),
                       ex.data(), ex.size());
            }
        }
    }
    // Config() takes m_m itself, so this call has to stay outside the block above. The users were
    // copied out for the same reason: the pushes run without the lock.
    if (Config().recording) m_rec.PushRecStatus(0, conn);  // under 6: recording
    if (users.empty()) return false;
    // The first record holds users 0-5, the second users 6 and up from its first entry.
    const std::vector<SimUser> first(users.begin(), users.begin() + std::min<std::size_t>(6, users.size()));
    m_rec.PushRightChange(first, conn);
    // Eight users give a first record of six and a second of two; with six or fewer the second is
    // not sent.
    if (users.size() > 6) m_rec.PushRightChange2(std::vector<SimUser>(users.begin() + 6, users.end()), conn);
    return true;
}

void CSimSetup::OnSetDbUpdatable(CDvrSim& s, const SimMessage& m) {
    std::lock_guard<std::mutex> g(m_m);
    // A family without relays refuses the request with the same code as a block of another length.
    if (!HasRelays() || m.payload.size() != kRelaySize) {
        Nack(s, m.conn, cmd::SET_DB_UPDATABLE_NACK, 1);
        return;
    }
    if (m_cfg.relayNack) {
        Nack(s, m.conn, cmd::SET_DB_UPDATABLE_NACK, static_cast<std::uint32_t>(m_cfg.relayNack));
        return;
    }
    // Settings 1 and 2 only, of relays that exist; the rest of the block must come back as sent.
    const int relays = s.Config().family == MF_M7000 ? 1 : 4;
    // A relay whose current setting is 0 does not exist and must stay 0; the others accept 1 or 2.
    // On the family with one relay, bytes 1 to 3 are not looked at here but fall under the
    // comparison of the rest.
    for (int i = 0; i < relays; ++i) {
        const std::uint8_t v = m.payload[static_cast<std::size_t>(i)];
        if (m_relay[static_cast<std::size_t>(i)] == 0 ? v != 0 : (v != 1 && v != 2)) {
            Nack(s, m.conn, cmd::SET_DB_UPDATABLE_NACK, 1);
            return;
        }
    }
    // Reached with valid settings, so a difference here lies in the tail, and it gets a result
    // code of its own.
    if (!std::equal(m.payload.begin() + relays, m.payload.end(), m_relay.begin() + relays)) {
        Nack(s, m.conn, cmd::SET_DB_UPDATABLE_NACK, 512);
        return;
    }
    m_relay = m.payload;
    s.Send(m.conn, ProtocolHeader::Make(cmd::SET_DB_UPDATABLE_ACK));
    // The new block goes to every logged-in connection, the sender's included if it is among them,
    // and after the ACK. m_m is held meanwhile, so nothing called here may lock it again.
    for (int conn : m_rec.LoggedInConnections()) SendRelayBlock(s, conn);
}

void CSimSetup::OnPtz(CDvrSim& s, const SimMessage& m) {
    SimPtzCommand c;
    c.code = m.Command();
    c.channelMask = m.header.Parameter();
    c.payloadSize = static_cast<int>(m.payload.size());
    // Keeps up to four bytes for the description below; payloadSize still tells the full length. A
    // shorter payload leaves the remaining bytes as SimPtzCommand starts them.
    std::copy_n(m.payload.begin(), std::min<std::size_t>(4, m.payload.size()), c.payload.begin());
    // Indexed by the distance from the first old move code, so the order must follow the codes.
    // The newer table below is indexed by the first payload byte and has left and right, and near
    // and far, the other way round.
    static const char* kOld[] = {"pan-left", "pan-right",  "tilt-up",   "tilt-down", "zoom-in",
                                 "zoom-out", "focus-near", "focus-far", "stop"};
    static const char* kMove[] = {"pan-right", "pan-left", "tilt-up",   "tilt-down",
                                  "zoom-in",   "zoom-out", "focus-far", "focus-near"};
    char text[64];
    const auto& b = c.payload;
    if (c.code >= cmd::PTZ_MOVE_OLD_FIRST && c.code <= cmd::PTZ_MOVE_OLD_LAST) {
        std::snprintf(text, sizeof text, "%s mask %04x", kOld[c.code - cmd::PTZ_MOVE_OLD_FIRST],
                      c.channelMask);
    } else if (c.code == cmd::PTZ_MOVE_STOP) {
        std::snprintf(text, sizeof text, "stop");
    } else if (c.code == cmd::PTZ_CHANNEL_REQ) {
        std::snprintf(text, sizeof text, "channel %d %s", b[0], b[1] ? "zoom" : "pan");
    } else if (b[0] < 8) {
        // The test for b[0] < 8 above keeps this index inside the eight names.
        std::snprintf(text, sizeof text, "%s", kMove[b[0]]);
    } else {
        // The number is split around the channel: low byte in b[1], high byte in b[3]. The bytes
        // 9, 0x2C, 3, 1 give 0x2C | 0x100 = 300 and the text "sub 9 number 300 ch3".
        std::snprintf(text, sizeof text, "sub %d number %d ch%d", b[0], b[1] | (b[3] << 8), b[2]);
    }
    c.text = text;
    std::lock_guard<std::mutex> g(m_m);
    // Moves, stops and the other sub commands are recorded without an answer.
    if (c.code != cmd::PTZ_CHANNEL_REQ) {
        m_ptz.push_back(c);
        return;
    }
    // The answer follows the record's PTZ setting of the channel.
    BYTE on = 0;
    // The reply stays 0 for a channel above 15, for an empty image and for one that does not
    // decode. Reading the current image means that an accepted update changes the answer at once.
    if (!m_image.empty() && b[0] < 16) {
        DvrDB db;
        std::vector<std::uint8_t> p = Sealed(m_image);
        if (ReadDbUpdatePayload(s.Config().family, p.data(), p.size(), db) == DbImageResult::Ok)
            on = db.Get(db::ptz_protocol, b[0]) != 0 ? 1 : 0;
    }
    const std::uint8_t ack[4] = {on, 0, 0, 0};
    s.Send(m.conn, ProtocolHeader::Make(cmd::PTZ_CHANNEL_ACK, 4), ack, 4);
    m_ptz.push_back(c);  // after its answer is queued
}

// Lays out a head with count and slot size, the slots, a status block and, if configured, a
// banner. Each call builds it anew.
std::vector<std::uint8_t> CSimSetup::LogListPayload() const {
    std::lock_guard<std::mutex> g(m_m);
    const int size = m_cfg.logRecordSize ? m_cfg.logRecordSize : LogSlotSize(m_cfg.oldSubType);
    const int n = std::max(0, m_cfg.logRecords);
    std::vector<std::uint8_t> p(kLogListHead + static_cast<std::size_t>(n) * size + kLogStatusSize, 0);
    // The two head words can be overridden to disagree with what follows; the slots are still laid
    // out by n and size.
    bo::WriteBE32(p.data(), m_cfg.logCountWord >= 0 ? static_cast<std::uint32_t>(m_cfg.logCountWord)
                                                    : static_cast<std::uint32_t>(n));
    bo::WriteBE32(p.data() + 4, m_cfg.logSizeWord >= 0 ? static_cast<std::uint32_t>(m_cfg.logSizeWord)
                                                       : static_cast<std::uint32_t>(size));
    // The fields reach byte 25 and the last byte holds the sum of those before it, so a slot needs
    // at least 27 bytes. For i = 0 the sum is 1 + (0x65 + 0x53 + 0xF1 + 0) + 1 = 427, stored as
    // 171.
    for (int i = 0; i < n; ++i) {
        std::uint8_t* r = p.data() + kLogListHead + static_cast<std::size_t>(i) * size;
        r[0] = static_cast<std::uint8_t>(i + 1);  // kind
        bo::WriteBE32(r + 8, 1700000000u + static_cast<std::uint32_t>(i));
        bo::WriteBE16(r + 24, static_cast<std::uint16_t>(0x100 + i));
        std::uint8_t sum = 0;
        for (int k = 0; k < size - 1; ++k) sum = static_cast<std::uint8_t>(sum + r[k]);
        r[size - 1] = sum;
    }
    // Bytes 4 to 7 of the status block stay 0; the four version words fill bytes 8 to 23.
    std::uint8_t* status = p.data() + kLogListHead + static_cast<std::size_t>(n) * size;
    bo::WriteBE32(status, 7);
    for (int k = 0; k < 4; ++k) bo::WriteBE32(status + 8 + 4 * k, m_cfg.versionWords[k]);
    if (!m_cfg.banner.empty()) {
        // A longer banner is cut and a shorter one padded with zeros, so its block has a fixed
        // size. The insert may move the storage of p, so status must not be used after it.
        std::uint8_t banner[kLogBannerSize] = {};
        std::memcpy(banner, m_cfg.banner.data(), std::min(m_cfg.banner.size(), kLogBannerSize));
        p.insert(p.end(), banner, banner + kLogBannerSize);
    }
    return p;
}

void CSimSetup::OnLogListReq(CDvrSim& s, const SimMessage& m) {
    // Works on a copy of the configuration without holding the lock, because LogListPayload takes
    // it.
    const SimSetupConfig cfg = Config();
    if (cfg.logListNack) {
        Nack(s, m.conn, cmd::LOG_LIST_NACK, static_cast<std::uint32_t>(cfg.logListNack), cfg.oldSubType);
        return;
    }
    const std::vector<std::uint8_t> p = LogListPayload();
    // Split like the newer database record, with a step of at least 1, but here each fragment also
    // carries the sub type.
    const std::size_t step = static_cast<std::size_t>(std::max(1, cfg.logFragmentSize));
    for (std::size_t off = 0; off < p.size(); off += step) {
        const std::size_t n = std::min(step, p.size() - off);
        ProtocolHeader h = ProtocolHeader::Make(cmd::LOG_LIST_ACK, static_cast<int>(n));
        h.SetSubType(cfg.oldSubType);
        h.SetLastFragment(off + n == p.size());
        s.Send(m.conn, h, p.data() + off, n);
    }
}
