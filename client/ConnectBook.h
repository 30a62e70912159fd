// The client's connection book "ConnectInfoEx.log" in the Log folder of the save root: an 8-byte header
// {8200, 1} and records of 560 bytes (address 260, port, user id 32, description 260, time), at most
// 2,000; no password is ever kept. Also the older book's 532-byte records, read by the import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

inline constexpr char kConnectBookName[] = "ConnectInfoEx.log";
inline constexpr char kConnectBookOldName[] = "ConnectInfo100.log";
inline constexpr std::int32_t kConnectBookVersion = 8200;
inline constexpr int kConnectBookHeaderSize = 8;
inline constexpr int kConnectRecordSize = 560;
inline constexpr int kConnectOldRecordSize = 532;
inline constexpr int kConnectBookCapacity = 2000;
inline constexpr int kConnectAddressField = 260, kConnectUserField = 32, kConnectDescriptionField = 260;

struct ConnectInfoRecord {
    std::string address;    // as typed
    std::int32_t port = 0;  // 0: an empty record
    std::string userId;
    std::string description;
    std::int32_t time = 0;  // seconds since 1970 (UTC)
};

void EncodeConnectInfoRecord(const ConnectInfoRecord& r, BYTE out[kConnectRecordSize]);
// Texts end at their field's first zero byte, or at its end.
ConnectInfoRecord DecodeConnectInfoRecord(const BYTE in[kConnectRecordSize]);
ConnectInfoRecord DecodeConnectInfo100Record(const BYTE in[kConnectOldRecordSize]);
void EncodeConnectBookHeader(BYTE out[kConnectBookHeaderSize]);

// One record of the book for the same recorder: the address without regard to letter case, the port.
bool SameConnectRecorder(const ConnectInfoRecord& a, const ConnectInfoRecord& b);

enum class ConnectAppendResult { Updated, Appended, Full, Failed };
// The connect dialog's OK: a known recorder's record is refreshed in place with `now`, a new one is
// appended while the book holds fewer than 2,000 records.
ConnectAppendResult AppendConnectInfo(const std::filesystem::path& bookFolder, ConnectInfoRecord r,
                                      std::int32_t now);

// The book's records with a port, at most 2,000, newest first. False when the book exists but could
// not be read: the caller must then not save over it.
bool LoadConnectBook(const std::filesystem::path& bookFolder, std::vector<ConnectInfoRecord>* out);
// Newest first by the exchange sort the list has always used.
void SortConnectBook(std::vector<ConnectInfoRecord>& records);
// The whole book anew, through a temporary file renamed over it; false when nothing was written.
bool SaveConnectBook(const std::filesystem::path& bookFolder, const std::vector<ConnectInfoRecord>& records);
bool ExportConnectBook(const std::filesystem::path& file, const std::vector<ConnectInfoRecord>& records);

// What an import asks about a duplicate: overwrite it or not.
using ConnectDuplicateQuestion = std::function<bool(const ConnectInfoRecord& imported)>;
// The records of a book file (the new form) or of a "ConnectInfo100.log" (the older form) merged into
// `table`: a new recorder is appended while the table has room, a duplicate overwritten where
// `overwrite` says so. The live book itself is refused. Returns the number of records that changed the
// table; -1 when the file was refused or not read.
int ImportConnectBook(const std::filesystem::path& file, std::vector<ConnectInfoRecord>& table,
                      const ConnectDuplicateQuestion& overwrite);
