// The newer generation's configuration image on the wire: the family-specific byte image (its layout is
// records/DbImageLayout.h) that travels behind a CRC-32 in DB_INFO_ACK and DB_UPDATE_REQ, and the receive
// and send steps around it. Both directions only copy bytes; the setup window converts the
// record's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/DbImageLayout.h"
#include "records/DbRecord.h"

class DvrDB;

inline constexpr std::size_t kDbRecvBufSize = 100000;  // the connection's reassembly buffer
inline constexpr std::size_t kDbPayloadMax = 65535;    // DB_UPDATE_REQ's 16-bit size field
inline constexpr std::size_t kDbCrcSize = 4;

// The connection's reassembly buffer of a DB_INFO_ACK: fragments are appended until the last one.
class DbRecvBuffer {
public:
    DbRecvBuffer() : m_buf(kDbRecvBufSize, 0) {}
    // Zeroes the buffer and its length (when DB_INFO_REQ is sent).
    void Reset();
    // Room for the next fragment of n bytes at the end, null when it would pass the buffer: the fragment
    // must then be read and dropped, and the answer is refused.
    BYTE* Reserve(std::size_t n);
    const BYTE* Data() const { return m_buf.data(); }
    std::size_t Length() const { return m_nLength; }
    bool Overflowed() const { return m_bOverflow; }

private:
    std::vector<BYTE> m_buf;
    std::size_t m_nLength = 0;
    bool m_bOverflow = false;
};

// Results of the receive and send steps.
enum class DbImageResult {
    Ok,
    TooShort,  // fewer than the 4 CRC bytes
    TooLong,   // more than the receive buffer holds, or more than DB_UPDATE_REQ can send back
    BadCrc,
    ShortOfMap,   // the image ends before its family's mapped length
    NoBlockMap,   // a family without an image layout
    NotReceived,  // nothing valid to send: no image of this family was taken in, or the record is not its
};
const char* DbImageResultText(DbImageResult r);

// Zeroes the record, then copies the image's blocks in, in map order. The record is marked as the image's.
void UnpackDbImage(const DvrDBImage& image, DvrDB& db);
// Copies the record's blocks back into the image in map order; uncovered image bytes keep what came in.
// Refused when the record was not unpacked from an image of this layout.
DbImageResult PackDbImage(const DvrDB& db, DvrDBImage& image);

// Length and CRC checks of a DB_INFO_ACK or DB_UPDATE_REQ payload (CRC-32 big-endian, then the image).
DbImageResult CheckDbPayload(const BYTE* payload, std::size_t length);

// DB_INFO_ACK after the last fragment: checks the payload, stores the image in the family's buffer and
// unpacks it into the record. A bad CRC leaves record and buffer as they were; every other refusal leaves
// nothing of an earlier recorder to be edited or sent (record cleared, buffer forgotten).
DbImageResult ReceiveDbInfo(int family, const BYTE* payload, std::size_t length, DbImageSet& images,
                            DvrDB& db);
// The same from the reassembly buffer; an answer that overflowed it is refused as too long.
DbImageResult ReceiveDbInfo(int family, const DbRecvBuffer& recv, DbImageSet& images, DvrDB& db);

// DB_UPDATE_REQ payload: packs the record and builds the payload at the length of the last reception
// (recv/recvLength: the connection's receive buffer and length, CRC included). Image bytes past the
// buffer's capacity come from the receive buffer as received.
DbImageResult BuildDbUpdate(int family, DbImageSet& images, const DvrDB& db, const BYTE* recv,
                            std::size_t recvLength, std::vector<BYTE>& payload);

// The client keeps the family-3 image itself as its record (edited in place, converted by its setup window):
// the same checks and refusals, and the same send path without a working record.
DbImageResult ReceiveClientDbInfo(const BYTE* payload, std::size_t length, DvrDBImage& record);
DbImageResult BuildClientDbUpdate(const DvrDBImage& record, const BYTE* recv, std::size_t recvLength,
                                  std::vector<BYTE>& payload);

// CRC-32 of payload bytes 4.. stored big-endian in bytes 0..3.
void SealDbPayload(std::vector<BYTE>& payload);

// The recorder's side: a payload for the family from a working record (its image at the mapped length, or
// at imageLength when that is longer), and the record a received DB_UPDATE_REQ carries.
DbImageResult MakeDbInfoPayload(int family, const DvrDB& db, std::vector<BYTE>& payload,
                                std::size_t imageLength = 0);
DbImageResult ReadDbUpdatePayload(int family, const BYTE* payload, std::size_t length, DvrDB& db);
// A record with the factory values a recorder starts from (network order, version major.minor).
void MakeDefaultDvrDB(int family, DvrDB& db, BYTE major, BYTE minor, int channels = 16);
