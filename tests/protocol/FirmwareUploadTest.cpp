// Firmware uploads driven as the firmware dialogs send them, against the simulated recorder's checks
// (CRCs from zlib), and the answers reaching the dialog of the connection's generation.
#include <zlib.h>

#include <algorithm>

#include "records/CommandCodes.h"
#include "protocol/SetupTestUtil.h"
#include "protocol/Transport.h"

using namespace conntest;

namespace {

// Builds firmware images and their descriptors, sends them over a logged-in connection to the
// simulated recorder, and checks the window messages that come back and the recorder's inventory.
// An upload starts with FW_UPDATE_REQ; once the recorder's answer has been posted to the dialog,
// SendImage sends the file in fragments, and FwPosts collects the results. The images carry real
// CRCs, so a test can damage one byte and expect one particular refusal. Newer recorders judge a
// descriptor first, while the older one gets no descriptor and judges the image itself.
std::uint32_t Z(const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

// A header image: 64-byte header (first, or last in the trailer form) and `size` data bytes.
std::vector<std::uint8_t> HeaderImage(const char* name, std::uint32_t time, std::size_t size,
                                      bool trailer = false) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    // The zero fill matters: the header CRC is taken with its own field at 4 still zero, and a
    // short name at 32 ends in zeros. A name may take at most the 32 bytes left there.
    std::uint8_t h[64] = {};
    bo::WriteBE32(h, 0x27051956);
    bo::WriteBE32(h + 8, time);
    bo::WriteBE32(h + 12, static_cast<std::uint32_t>(size));
    bo::WriteBE32(h + 24, Z(data.data(), data.size()));
    std::memcpy(h + 32, name, std::strlen(name));
    // Comes last because this CRC covers the other header fields, the data CRC at 24 included; a
    // field changed afterwards makes it wrong.
    bo::WriteBE32(h + 4, Z(h, 64));
    std::vector<std::uint8_t> f;
    if (trailer) {
        // Changes the data after its CRC was taken, so the value at 24 no longer fits. This form
        // needs a size of at least 4.
        data[0] = 0x14, data[1] = 0, data[2] = 0, data[3] = 0xEA;
        f = data;
        f.insert(f.end(), h, h + 64);
        bo::WriteBE32(f.data() + f.size() - 64 + 24, 0);  // the trailer form's data is not checked
        std::uint8_t* th = f.data() + f.size() - 64;
        // Field 24 has just changed, so the header CRC is made anew, and its old value must be
        // cleared first because the sum runs over all 64 bytes.
        std::memset(th + 4, 0, 4);
        bo::WriteBE32(th + 4, Z(th, 64));
    } else {
        f.resize(64 + data.size());
        std::memcpy(f.data(), h, 64);
        std::copy(data.begin(), data.end(), f.begin() + 64);
    }
    return f;
}

// Builds the 56-byte payload of FW_UPDATE_REQ: time at 4, image number at 16, name from 21. The
// name is cut at 32 bytes and so ends by byte 53, inside the buffer; unused bytes stay zero.
std::vector<std::uint8_t> Descriptor(int type, std::uint32_t time, const std::string& name) {
    std::vector<std::uint8_t> d(56, 0);
    bo::WriteBE32(d.data() + 4, time);
    d[16] = static_cast<std::uint8_t>(type);
    std::memcpy(d.data() + 21, name.data(), std::min<std::size_t>(name.size(), 32));
    return d;
}

// FW_DATA of at most 8,000 bytes, the last with LastFragment, family 6 numbered, under the send lock
// for the whole image as the newer dialog's worker holds it.
void SendImage(SetupLogged& t, const std::vector<std::uint8_t>& file, bool numbered) {
    CCsGuard g(GlobalSendLock());
    int seq = 0;
    // A 20,065-byte file goes out as 8000, 8000 and 4065 bytes. An empty file sends nothing, so no
    // packet would carry the last flag.
    for (std::size_t off = 0; off < file.size(); off += 8000) {
        const std::size_t n = std::min<std::size_t>(8000, file.size() - off);
        ProtocolHeader h = ProtocolHeader::Make(cmd::FW_DATA, static_cast<int>(n));
        if (numbered) h.SetParameter(static_cast<std::uint16_t>(seq));
        // Numbers run from 0 to 5000 and then start again at 0.
        seq = seq == 5000 ? 0 : seq + 1;
        // True for the final piece alone, also when the size is an exact multiple of 8000.
        h.SetLastFragment(off + n == file.size());
        std::vector<std::uint8_t> b(16 + n);
        h.ToWire(b.data());
        std::memcpy(b.data() + 16, file.data() + off, n);
        SendAll(t.c->m_hSocket, b.data(), static_cast<int>(b.size()));
    }
}

// Keeps the posts meant for the firmware dialog, as message and WPARAM in posting order. The tests
// rely on repeated calls still returning earlier posts: they wait for three and then read the
// first.
std::vector<std::pair<UINT, WPARAM>> FwPosts(SetupLogged& t) {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const auto& p : t.f.poster.Take())
        if (p.target == PostTarget::FwUpgrade) out.emplace_back(p.msg, p.w);
    return out;
}

}  // namespace

TEST(FirmwareUpload, NewerRecorderChecksEachImageAndAnswersTheDialog) {
    const auto good = HeaderImage("APP K7000", 2000, 20001);
    auto badMagic = good;
    badMagic[0] = 0x28;
    auto badHeaderCrc = good;
    // Byte 40 lies in the name field, so the header CRC fails while the data stays intact.
    badHeaderCrc[40] ^= 1;
    auto badDataCrc = good;
    // Byte 100 is data byte 36, behind the 64-byte header, so only the data CRC fails.
    badDataCrc[100] ^= 1;
    auto badSize = HeaderImage("APP K7000", 2000, 100);
    // The header still announces 100 data bytes, but 120 - 64 leaves 56.
    badSize.resize(120);
    struct Case {
        const char* name;
        int family;
        std::vector<std::uint8_t> file;
        std::vector<std::uint8_t> descriptor;
        std::vector<std::pair<UINT, WPARAM>> posts;
        std::uint32_t inventoryAfter;
    } cases[] = {
        {"accepted",
         MF_K7000,
         good,
         Descriptor(5, 2000, "APP K7000"),
         {{WM_FW_UPDATE_ACK, 0}, {WM_FW_DATA_RX_DONE, 0}, {WM_FW_UPDATE_DONE, 0}},
         2000},
        // The program's slot 4 of a P6000 is the sixth image of the recorder's own list.
        {"trailer form",
         MF_P6000,
         HeaderImage("APP K7000", 3000, 9000, true),
         Descriptor(4, 3000, "APP K7000"),
         {{WM_FW_UPDATE_ACK, 0}, {WM_FW_DATA_RX_DONE, 0}, {WM_FW_UPDATE_DONE, 0}},
         3000},
        {"wrong name", MF_K7000, good, Descriptor(5, 2000, "KERNEL"), {{WM_FW_UPDATE_NACK, 17}}, 1000},
        {"not newer", MF_K7000, good, Descriptor(5, 1000, "APP K7000"), {{WM_FW_UPDATE_NACK, 18}}, 1000},
        {"bad magic",
         MF_K7000,
         badMagic,
         Descriptor(5, 2000, "APP K7000"),
         {{WM_FW_UPDATE_ACK, 0}, {WM_FW_DATA_RX_DONE, 0}, {WM_FW_UPDATE_FAIL, 1}},
         1000},
        {"bad header CRC",
         MF_K7000,
         badHeaderCrc,
         Descriptor(5, 2000, "APP K7000"),
         {{WM_FW_UPDATE_ACK, 0}, {WM_FW_DATA_RX_DONE, 0}, {WM_FW_UPDATE_FAIL, 1}},
         1000},
        {"bad data CRC",
         MF_K7000,
         badDataCrc,
         Descriptor(5, 2000, "APP K7000"),
         {{WM_FW_UPDATE_ACK, 0}, {WM_FW_DATA_RX_DONE, 0}, {WM_FW_UPDATE_FAIL, 1}},
         1000},
        {"data past the file",
         MF_K7000,
         badSize,
         Descriptor(5, 2000, "APP K7000"),
         {{WM_FW_UPDATE_ACK, 0}, {WM_FW_DATA_RX_DONE, 0}, {WM_FW_UPDATE_FAIL, 1}},
         1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetupLogged t(k.family);
        ASSERT_TRUE(t.ok);
        std::vector<SimFirmwareImage> inv(6);
        // The sixth image is the one under test. Its time of 1000 is what the cases must exceed: a
        // descriptor with the same 1000 is refused as not newer, and a refused or failed upload
        // leaves it at 1000.
        inv[5] = {"APP K7000", 1000};
        t.rec.Firmware().SetInventory(inv);
        t.ClearPosts();
        ProtocolHeader h = ProtocolHeader::Make(cmd::FW_UPDATE_REQ, 56);
        SendPacket(t.c->m_hSocket, h, k.descriptor.data(), 56);
        ASSERT_TRUE(WaitUntil([&] { return !FwPosts(t).empty(); }));
        // A refused descriptor yields a single NACK and no image is sent. An accepted one yields
        // three posts even for a damaged image, as its fault is reported after the data has been
        // received.
        if (FwPosts(t)[0].first == WM_FW_UPDATE_ACK) {
            SendImage(t, k.file, false);
            ASSERT_TRUE(WaitUntil([&] { return FwPosts(t).size() >= 3; }));
        }
        ASSERT_TRUE(t.Sync());
        // Compares the whole list, so an extra, missing or reordered post fails the case.
        EXPECT_EQ(FwPosts(t), k.posts);
        EXPECT_EQ(t.rec.Firmware().Inventory()[5].time, k.inventoryAfter);
        const auto uploads = t.rec.Firmware().Uploads();
        if (!uploads.empty()) {
            EXPECT_EQ(uploads.back().bytes, k.file);  // the bytes travel unchanged
        }
    }
}

TEST(FirmwareUpload, FamilySixNumbersItsPacketsAndItsSpecialImage) {
    SetupLogged t(MF_N2150);
    ASSERT_TRUE(t.ok);
    std::vector<SimFirmwareImage> inv(3);
    inv[2] = {"n2151-system", 1000};
    t.rec.Firmware().SetInventory(inv);
    // 24,005 bytes make four packets, the last of 5 bytes, hence the numbers 0 to 3 expected
    // below.
    std::vector<std::uint8_t> file(8000 * 3 + 5, 0x5A);
    std::memcpy(file.data() + 68, "n2151-system", 12);
    // This image carries its time as decimal text right behind the 12-byte name, 68 + 12 = 80, and
    // it equals the time in the descriptor.
    std::memcpy(file.data() + 80, "1700000000", 10);
    ProtocolHeader h = ProtocolHeader::Make(cmd::FW_UPDATE_REQ, 56);
    const auto d = Descriptor(2, 1700000000, "n2151-system");
    SendPacket(t.c->m_hSocket, h, d.data(), 56);
    ASSERT_TRUE(WaitUntil([&] { return !FwPosts(t).empty(); }));
    SendImage(t, file, true);
    ASSERT_TRUE(WaitUntil([&] { return FwPosts(t).size() >= 3; }));
    EXPECT_EQ(FwPosts(t).back(), (std::pair<UINT, WPARAM>{WM_FW_UPDATE_DONE, 0}));
    const auto u = t.rec.Firmware().Uploads();
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].sequence, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(t.rec.Firmware().Inventory()[2].time, 1700000000u);
}

TEST(FirmwareUpload, OlderRecorderTakesImagesByTheirNames) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        UINT verdict;
    } cases[] = {
        {"kernel, newer", HeaderImage("KERNEL K3021", 5000, 8000), WM_FW_IMAGE_DONE},
        {"kernel, older", HeaderImage("KERNEL K3021", 100, 8001), WM_FW_IMAGE_DONE_NACK},
        {"unknown name", HeaderImage("SOMETHING", 5000, 16000), WM_FW_IMAGE_DONE_NACK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetupLogged t(MF_K7000, 0);
        ASSERT_TRUE(t.ok);
        // The kernel's 1000 decides the first two cases: an image time of 5000 is newer and
        // accepted, 100 is older and refused. The third name is not in this list, so its time of
        // 5000 does not help.
        t.rec.Firmware().SetInventory({{"vubootk3021", 10}, {"FPGA K3021", 10}, {"KERNEL K3021", 1000}});
        t.ClearPosts();
        ProtocolHeader h = ProtocolHeader::Make(cmd::FW_UPDATE_REQ);
        // The request has no payload here, so name and time can only come from the header of the
        // image sent next.
        SendPacket(t.c->m_hSocket, h, nullptr, 0);
        ASSERT_TRUE(WaitUntil([&] { return !FwPosts(t).empty(); }));
        EXPECT_EQ(FwPosts(t)[0].first, WM_FW_START);
        SendImage(t, k.file, false);
        // The three posts are the start, the writing notice and the verdict, checked in that
        // order.
        ASSERT_TRUE(WaitUntil([&] { return FwPosts(t).size() >= 3; }));
        EXPECT_EQ(FwPosts(t)[1].first, WM_FW_WRITING);
        EXPECT_EQ(FwPosts(t)[2].first, k.verdict);
    }
}
