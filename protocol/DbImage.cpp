/*
 * Moves a recorder's configuration between the CRC-headed wire payload, the family's byte image
 * and the working record. A receive checks the payload, stores it in the image buffer and unpacks
 * the mapped blocks into the record. A send packs the record over that same image and rebuilds the
 * payload at the received length under a new CRC, so a reception must come first. The client
 * variants work on the image alone, and the recorder-side functions use a temporary image.
 */
#include "protocol/DbImage.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/base/Crc32.h"
#include "records/DvrDB.h"

namespace {

// Both offsets come from the same map row, and CopyToImage walks the same map the other way, so a
// block returns to the image position it was read from.
void CopyToRecord(const DvrDBImage& image, DvrDB& db) {
    for (const DbBlock& b : DbBlockMap(image.Layout()))
        std::memcpy(db.Bytes() + b.db, image.Bytes() + b.image, b.length);
}

void CopyToImage(const DvrDB& db, DvrDBImage& image) {
    for (const DbBlock& b : DbBlockMap(image.Layout()))
        std::memcpy(image.Bytes() + b.image, db.Bytes() + b.db, b.length);
}

}  // namespace

const char* DbImageResultText(DbImageResult r) {
    switch (r) {
        case DbImageResult::Ok:
            return "ok";
        case DbImageResult::TooShort:
            return "payload shorter than its CRC";
        case DbImageResult::TooLong:
            return "payload too long";
        case DbImageResult::BadCrc:
            return "bad CRC";
        case DbImageResult::ShortOfMap:
            return "image shorter than its family's layout";
        case DbImageResult::NoBlockMap:
            return "family without a configuration image";
        case DbImageResult::NotReceived:
            return "no configuration of this recorder to send";
    }
    return "?";
}

void UnpackDbImage(const DvrDBImage& image, DvrDB& db) {
    // Record bytes that this layout's map does not cover would otherwise keep values of an earlier
    // recorder.
    db.Clear();
    CopyToRecord(image, db);
    // PackDbImage compares this mark with the image's layout and refuses the record when they
    // differ.
    db.SetSource(image.Layout());
}

DbImageResult PackDbImage(const DvrDB& db, DvrDBImage& image) {
    // Refuses before any image byte is written, so a record unpacked from another layout cannot be
    // mixed into this image.
    if (db.Source() != image.Layout() || !image.HasImage()) return DbImageResult::NotReceived;
    if (db.InHostOrder()) {
        // The image holds network order. Converting a copy leaves the caller's record in host
        // order.
        DvrDB copy = db;
        DBToNetworkOrder(copy);
        CopyToImage(copy, image);
    } else {
        CopyToImage(db, image);
    }
    return DbImageResult::Ok;
}

DbImageResult CheckDbPayload(const BYTE* payload, std::size_t length) {
    if (!payload || length < kDbCrcSize) return DbImageResult::TooShort;
    if (length > kDbPayloadMax) return DbImageResult::TooLong;
    // The sum covers only the bytes behind the CRC field. A payload of exactly four zero bytes
    // passes, as the CRC-32 of no data is 0; the callers' mapped-length check deals with such an
    // empty image.
    if (bo::ReadBE32(payload) != Crc32(0, payload + kDbCrcSize, length - kDbCrcSize))
        return DbImageResult::BadCrc;
    return DbImageResult::Ok;
}

void SealDbPayload(std::vector<BYTE>& payload) {
    if (payload.size() < kDbCrcSize) return;
    bo::WriteBE32(payload.data(), Crc32(0, payload.data() + kDbCrcSize, payload.size() - kDbCrcSize));
}

namespace {

// Checks a reception for the image buffer: length, CRC, mapped length. Refusals other than a bad CRC
// forget the buffer, so nothing of an earlier recorder stays to be sent.
DbImageResult TakeIn(const BYTE* payload, std::size_t length, DvrDBImage* image) {
    DbImageResult r = CheckDbPayload(payload, length);
    // Returns ahead of the Forget below, so a damaged answer leaves the previous image usable.
    if (r == DbImageResult::BadCrc) return r;
    if (r == DbImageResult::Ok && !image) r = DbImageResult::NoBlockMap;
    // The subtraction cannot wrap: an Ok result so far means at least kDbCrcSize bytes, and a null
    // image has already turned it into NoBlockMap.
    if (r == DbImageResult::Ok && length - kDbCrcSize < DbMappedLength(image->Layout()))
        r = DbImageResult::ShortOfMap;
    if (r != DbImageResult::Ok) {
        DebugTrace("RecvFn_DbInfoAck...%s (%zu bytes)\n", DbImageResultText(r), length);
        if (image) image->Forget();
        return r;
    }
    image->Store(payload + kDbCrcSize, length - kDbCrcSize);
    return DbImageResult::Ok;
}

// Whether the buffer holds the reception that recv/recvLength describe.
DbImageResult CheckSendable(const DvrDBImage& image, const BYTE* recv, std::size_t recvLength) {
    // Both length checks come before the subtraction, which would wrap for fewer than 4 bytes.
    if (recvLength < kDbCrcSize) return DbImageResult::TooShort;
    if (recvLength > kDbPayloadMax) return DbImageResult::TooLong;
    const std::size_t n = recvLength - kDbCrcSize;
    // Not an image of another recorder of the same family group, nor one never received.
    if (!image.HasImage() || image.ReceivedLength() != n) return DbImageResult::NotReceived;
    if (n < DbMappedLength(image.Layout())) return DbImageResult::ShortOfMap;
    // The receive buffer is needed only when the image is longer than its store, because
    // BuildPayload then reads the tail from it.
    if (n > image.Capacity() && !recv) return DbImageResult::NotReceived;
    return DbImageResult::Ok;
}

// The payload at the received length: the buffer's bytes (network order), then any tail past its capacity
// from the receive buffer, behind the CRC.
void BuildPayload(const DvrDBImage& image, const BYTE* recv, std::size_t recvLength,
                  std::vector<BYTE>& payload) {
    const std::size_t n = recvLength - kDbCrcSize;
    payload.assign(recvLength, 0);
    // With recvLength 1004, n is 1000; were the capacity 900, 900 bytes would come from the image
    // and the last 100 from recv, starting at offset 904.
    const std::size_t fromImage = std::min(n, image.Capacity());
    std::memcpy(payload.data() + kDbCrcSize, image.Bytes(), fromImage);
    if (n > fromImage)
        std::memcpy(payload.data() + kDbCrcSize + fromImage, recv + kDbCrcSize + fromImage, n - fromImage);
    // Sealing comes last because the CRC covers the bytes copied above.
    SealDbPayload(payload);
}

}  // namespace

DbImageResult BuildDbUpdate(int family, DbImageSet& images, const DvrDB& db, const BYTE* recv,
                            std::size_t recvLength, std::vector<BYTE>& payload) {
    // Cleared first, so a refused update leaves the caller an empty payload and not an earlier
    // one.
    payload.clear();
    DvrDBImage* image = images.ForFamily(family);
    if (!image) return DbImageResult::NoBlockMap;
    // Checked before packing, so a refusal here leaves the image buffer unchanged.
    if (const DbImageResult r = CheckSendable(*image, recv, recvLength); r != DbImageResult::Ok) return r;
    if (const DbImageResult r = PackDbImage(db, *image); r != DbImageResult::Ok) return r;
    BuildPayload(*image, recv, recvLength, payload);
    return DbImageResult::Ok;
}

DbImageResult ReceiveClientDbInfo(const BYTE* payload, std::size_t length, DvrDBImage& record) {
    // A record of another layout is refused without being forgotten, unlike the refusals inside
    // TakeIn.
    if (record.Layout() != DbLayout::ImageP6000) return DbImageResult::NoBlockMap;
    return TakeIn(payload, length, &record);
}

DbImageResult BuildClientDbUpdate(const DvrDBImage& record, const BYTE* recv, std::size_t recvLength,
                                  std::vector<BYTE>& payload) {
    payload.clear();
    if (record.Layout() != DbLayout::ImageP6000) return DbImageResult::NoBlockMap;
    if (const DbImageResult r = CheckSendable(record, recv, recvLength); r != DbImageResult::Ok) return r;
    if (record.InHostOrder()) {
        // The record may still be open for editing in host order, so only a copy is converted for
        // the wire.
        DvrDBImage net = record;
        net.ToNetworkOrder();
        BuildPayload(net, recv, recvLength, payload);
    } else {
        BuildPayload(record, recv, recvLength, payload);
    }
    return DbImageResult::Ok;
}

DbImageResult ReceiveDbInfo(int family, const BYTE* payload, std::size_t length, DbImageSet& images,
                            DvrDB& db) {
    const DbImageResult r = TakeIn(payload, length, images.ForFamily(family));
    if (r == DbImageResult::BadCrc) return r;  // the record stays as it was
    if (r != DbImageResult::Ok) {
        db.Clear();
        return r;
    }
    // The lookup cannot give null here: TakeIn returns Ok only for an image that exists.
    UnpackDbImage(*images.ForFamily(family), db);
    return DbImageResult::Ok;
}

DbImageResult ReceiveDbInfo(int family, const DbRecvBuffer& recv, DbImageSet& images, DvrDB& db) {
    // After an overflow the buffer holds just the fragments that fitted, so its length and CRC say
    // nothing about the whole answer.
    if (!recv.Overflowed()) return ReceiveDbInfo(family, recv.Data(), recv.Length(), images, db);
    DebugTrace("RecvFn_DbInfoAck...answer larger than the receive buffer\n");
    db.Clear();
    if (DvrDBImage* image = images.ForFamily(family)) image->Forget();
    return DbImageResult::TooLong;
}

// Also lifts the overflow mark, without which Reserve would refuse every fragment of the next
// answer.
void DbRecvBuffer::Reset() {
    std::fill(m_buf.begin(), m_buf.end(), BYTE(0));
    m_nLength = 0;
    m_bOverflow = false;
}

BYTE* DbRecvBuffer::Reserve(std::size_t n) {
    // The mark latches: once a fragment is dropped, a smaller one that would fit is refused too,
    // since it would land behind a gap. Comparing with the room left avoids overflow in a sum.
    // With 99,000 of 100,000 bytes used, 1,000 still fit and 1,001 do not.
    if (m_bOverflow || n > m_buf.size() - m_nLength) {
        m_bOverflow = true;
        return nullptr;
    }
    BYTE* p = m_buf.data() + m_nLength;
    m_nLength += n;
    return p;
}

DbImageResult MakeDbInfoPayload(int family, const DvrDB& db, std::vector<BYTE>& payload,
                                std::size_t imageLength) {
    payload.clear();
    const auto layout = DbImageLayoutForFamily(family);
    if (!layout) return DbImageResult::NoBlockMap;
    // The default imageLength of 0 gives the mapped length, the least a receiver accepts.
    const std::size_t n = std::max(imageLength, DbMappedLength(*layout));
    if (n + kDbCrcSize > kDbPayloadMax) return DbImageResult::TooLong;
    DvrDBImage image(*layout);
    DvrDB net = db;
    DBToNetworkOrder(net);
    CopyToImage(net, image);
    payload.assign(n + kDbCrcSize, 0);
    // Bytes past the image's capacity stay zero from the assign above.
    std::memcpy(payload.data() + kDbCrcSize, image.Bytes(), std::min(n, image.Capacity()));
    SealDbPayload(payload);
    return DbImageResult::Ok;
}

// Each check returns before the record is touched, so a refused payload leaves `db` as it was. The
// image is temporary; the record keeps its own copy of the blocks.
DbImageResult ReadDbUpdatePayload(int family, const BYTE* payload, std::size_t length, DvrDB& db) {
    if (const DbImageResult r = CheckDbPayload(payload, length); r != DbImageResult::Ok) return r;
    const auto layout = DbImageLayoutForFamily(family);
    if (!layout) return DbImageResult::NoBlockMap;
    if (length - kDbCrcSize < DbMappedLength(*layout)) return DbImageResult::ShortOfMap;
    DvrDBImage image(*layout);
    image.Store(payload + kDbCrcSize, length - kDbCrcSize);
    UnpackDbImage(image, db);
    return DbImageResult::Ok;
}

void MakeDefaultDvrDB(int family, DvrDB& db, BYTE major, BYTE minor, int channels) {
    db.Clear();
    channels = std::clamp(channels, 1, db::kCameras);
    db.Set(db::db_major, major);
    db.Set(db::db_minor, minor);
    for (int c = 0; c < db::kCameras; ++c) {
        db.Set(db::cam_hue, c, BYTE(50));
        db.Set(db::cam_saturation, c, BYTE(50));
        db.Set(db::cam_contrast, c, BYTE(50));
        db.Set(db::cam_brightness, c, BYTE(50));
        CString title;
        title.Format("CAMERA%02d", c + 1);
        db.SetText(db::cam_title, c, title);
        // With 4 channels, cameras 0 to 3 get 30 and are enabled, while the rest get 0 and are
        // disabled. Titles, picture values and the users' live rights are set for every camera
        // regardless.
        const BYTE fps = c < channels ? BYTE(30) : BYTE(0);
        db.Set(db::normal_fps, c, fps);
        db.Set(db::alarm_fps, c, fps);
        db.Set(db::motion_fps, c, fps);
        db.Set(db::schedule_fps, c, fps);
        db.Set(db::audio_event_fps, c, fps);
        db.Set(db::normal_resolution, c, BYTE(2));
        db.Set(db::cam_enable, c, BYTE(c < channels));
        for (int u = 0; u < 8; ++u) db.Set(db::user_live_channel, u, c, BYTE(1));
    }
    db.Set(db::pre_alarm_fps, BYTE(30));
    db.Set(db::pre_alarm_resolution, BYTE(2));
    db.Set(db::pre_alarm_duration, std::uint16_t(5));
    db.Set(db::post_alarm_duration, std::uint16_t(30));
    db.Set(db::duration_days, BYTE(30));
    for (int k = 0; k < 5; ++k) db.Set(db::rec_priority, k, BYTE(k));
    db.Set(db::beep_out_duration, 5u);
    db.Set(db::alarm_out_duration, 5u);
    // Marks the record as its family's, so that PackDbImage can accept it for an image of that
    // layout.
    db.SetSource(DbImageLayoutForFamily(family));
}
