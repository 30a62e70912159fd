// The connection book's file.
#include "client/ConnectBook.h"

#include <cstring>
#include <system_error>

#include "platform/sys/File.h"

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the machine's own order, so 2000 (0x7D0) is stored as D0 07
// 00 00.
void ConnectBookPut32(BYTE* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<BYTE>(u);
    p[1] = static_cast<BYTE>(u >> 8);
    p[2] = static_cast<BYTE>(u >> 16);
    p[3] = static_cast<BYTE>(u >> 24);
}

// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more would
// otherwise be shifted into the sign bit of an int.
std::int32_t ConnectBookGet32(const BYTE* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Text longer than width - 1 is cut, so the field keeps at least one zero at its end; the zero
// fill also clears what the field held before.
void ConnectBookPutText(BYTE* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

// The length is bounded by the field, so text that fills it without a closing zero does not run
// into the next field.
std::string ConnectBookText(const BYTE* field, std::size_t width) {
    const char* c = reinterpret_cast<const char*>(field);
    return std::string(c, strnlen(c, width));
}

// Folds only A-Z and does not depend on the locale; other bytes must match exactly.
bool ConnectBookEqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Sets *missing only when the file is not found, so a caller can tell a book that does not exist
// yet from one that could not be read. An empty file succeeds with no bytes.
bool ConnectBookReadAll(const fs::path& file, std::vector<BYTE>* bytes, bool* missing) {
    *missing = false;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        *missing = true;
        return false;
    }
    const FileHandle fd = FileOpen(file, FileMode::Read);
    if (fd == kNoFile) return false;
    std::uint64_t size = 0;
    // A book is at most 2,000 records; a file far larger is not one to hold whole.
    constexpr std::uint64_t kLimit =
        kConnectBookHeaderSize + std::uint64_t(kConnectRecordSize) * 4 * kConnectBookCapacity;
    bool ok = FileSize(fd, size);
    if (ok) {
        // A larger file is not refused: only its first part is read.
        if (size > kLimit) size = kLimit;
        bytes->resize(static_cast<std::size_t>(size));
        ok = size == 0 || FileReadAt(fd, bytes->data(), bytes->size(), 0);
    }
    FileClose(fd);
    return ok;
}

// The whole file is built in memory and written in one call. The old file is removed before that,
// so a shorter book cannot keep the tail of a longer one.
bool ConnectBookWrite(const fs::path& file, const std::vector<ConnectInfoRecord>& records) {
    std::vector<BYTE> bytes(kConnectBookHeaderSize + records.size() * kConnectRecordSize);
    EncodeConnectBookHeader(bytes.data());
    for (std::size_t i = 0; i < records.size(); ++i)
        EncodeConnectInfoRecord(records[i], bytes.data() + kConnectBookHeaderSize + i * kConnectRecordSize);
    std::error_code ec;
    fs::remove(file, ec);
    const FileHandle fd = FileOpen(file, FileMode::CreateNew);
    if (fd == kNoFile) return false;
    const bool ok = FileWriteAt(fd, bytes.data(), bytes.size(), 0);
    FileClose(fd);
    return ok;
}

}  // namespace

// ImportConnectBook compares the first word with kConnectBookVersion to choose the record layout.
void EncodeConnectBookHeader(BYTE out[kConnectBookHeaderSize]) {
    ConnectBookPut32(out, kConnectBookVersion);
    ConnectBookPut32(out + 4, 1);
}

// The offsets must stay the same as in DecodeConnectInfoRecord. The record is cleared first, so
// bytes between the fields are written as zeros and not as leftovers of the caller's buffer.
void EncodeConnectInfoRecord(const ConnectInfoRecord& r, BYTE out[kConnectRecordSize]) {
    std::memset(out, 0, kConnectRecordSize);
    ConnectBookPutText(out, kConnectAddressField, r.address);
    ConnectBookPut32(out + 260, r.port);
    // A user id of 20 characters is stored as its first 15, even where the field has room for
    // more.
    ConnectBookPutText(out + 264, kConnectUserField, r.userId.substr(0, 15));
    ConnectBookPutText(out + 296, kConnectDescriptionField, r.description);
    ConnectBookPut32(out + 556, r.time);
}

ConnectInfoRecord DecodeConnectInfoRecord(const BYTE in[kConnectRecordSize]) {
    ConnectInfoRecord r;
    r.address = ConnectBookText(in, kConnectAddressField);
    r.port = ConnectBookGet32(in + 260);
    r.userId = ConnectBookText(in + 264, kConnectUserField);
    r.description = ConnectBookText(in + 296, kConnectDescriptionField);
    r.time = ConnectBookGet32(in + 556);
    return r;
}

// The older layout has its time at 264, where the current one keeps the user id, and its
// description at 272 instead of 296. It gives no user id, so that stays empty.
ConnectInfoRecord DecodeConnectInfo100Record(const BYTE in[kConnectOldRecordSize]) {
    ConnectInfoRecord r;
    r.address = ConnectBookText(in, kConnectAddressField);
    r.port = ConnectBookGet32(in + 260);
    r.time = ConnectBookGet32(in + 264);
    r.description = ConnectBookText(in + 272, kConnectDescriptionField);
    return r;
}

// The user id and description are not compared, so connecting to the same address and port as
// another user replaces the entry and does not add a second one.
bool SameConnectRecorder(const ConnectInfoRecord& a, const ConnectInfoRecord& b) {
    return a.port == b.port && ConnectBookEqualNoCase(a.address, b.address);
}

// Updates or adds one record in place, without rewriting the book. The lock is taken before the
// size is read, since the search and the append position both depend on that size. Each return
// after the open closes the handle.
ConnectAppendResult AppendConnectInfo(const fs::path& bookFolder, ConnectInfoRecord r, std::int32_t now) {
    std::error_code ec;
    fs::create_directories(bookFolder, ec);
    const fs::path file = bookFolder / kConnectBookName;
    const FileHandle fd = FileOpen(file, FileMode::ReadWriteCreate);
    if (fd == kNoFile) return ConnectAppendResult::Failed;
    if (!FileLockExclusive(fd)) {
        FileClose(fd);
        return ConnectAppendResult::Failed;
    }
    std::uint64_t size = 0;
    if (!FileSize(fd, size)) {
        FileClose(fd);
        return ConnectAppendResult::Failed;
    }
    // A file just created has size 0 and gets its header here; one cut inside the header is
    // emptied and started again.
    if (size < kConnectBookHeaderSize) {
        BYTE h[kConnectBookHeaderSize];
        EncodeConnectBookHeader(h);
        if (!FileTruncate(fd, 0) || !FileWriteAt(fd, h, sizeof h, 0)) {
            FileClose(fd);
            return ConnectAppendResult::Failed;
        }
        size = kConnectBookHeaderSize;
    }
    // Replaces whatever time the caller passed in; LoadConnectBook sorts by this value.
    r.time = now;
    BYTE rec[kConnectRecordSize];
    EncodeConnectInfoRecord(r, rec);
    // Records one after another; a short last one is compared too.
    for (std::uint64_t at = kConnectBookHeaderSize; at < size; at += kConnectRecordSize) {
        // Zeroed for each record, so the fields that a short last record lacks read as 0 or empty.
        // If such a record still matches, the full record written at its place completes it.
        BYTE old[kConnectRecordSize] = {};
        const std::uint64_t n = size - at < kConnectRecordSize ? size - at : kConnectRecordSize;
        if (!FileReadAt(fd, old, static_cast<std::size_t>(n), at)) break;
        if (SameConnectRecorder(DecodeConnectInfoRecord(old), r)) {
            const bool ok = FileWriteAt(fd, rec, sizeof rec, at);
            FileClose(fd);
            return ok ? ConnectAppendResult::Updated : ConnectAppendResult::Failed;
        }
    }
    // The division drops a cut record: with two and a half records after the header, count is 2
    // and the new record is written over the half one.
    const std::uint64_t count = (size - kConnectBookHeaderSize) / kConnectRecordSize;
    // Tested only after the search, so a recorder already in a full book can still be updated.
    if (count >= static_cast<std::uint64_t>(kConnectBookCapacity)) {
        FileClose(fd);
        return ConnectAppendResult::Full;
    }
    // Appended after the last whole record, so a cut one does not shift the rest.
    const bool ok = FileWriteAt(fd, rec, sizeof rec, kConnectBookHeaderSize + count * kConnectRecordSize);
    FileClose(fd);
    return ok ? ConnectAppendResult::Appended : ConnectAppendResult::Failed;
}

// A book that does not exist yet counts as loaded and empty; false means that it exists but could
// not be read. In both cases *out has been cleared.
bool LoadConnectBook(const fs::path& bookFolder, std::vector<ConnectInfoRecord>* out) {
    out->clear();
    std::vector<BYTE> bytes;
    bool missing = false;
    if (!ConnectBookReadAll(bookFolder / kConnectBookName, &bytes, &missing)) return missing;
    // Only whole records are decoded, and the capacity counts the records kept, not those skipped
    // for port 0.
    for (std::size_t at = kConnectBookHeaderSize;
         at + kConnectRecordSize <= bytes.size() &&
         out->size() < static_cast<std::size_t>(kConnectBookCapacity);
         at += kConnectRecordSize) {
        ConnectInfoRecord r = DecodeConnectInfoRecord(bytes.data() + at);
        if (r.port != 0) out->push_back(std::move(r));
    }
    SortConnectBook(*out);
    return true;
}

// Newest first. Times 5, 9, 7 become 9, 5, 7 after the first pass and 9, 7, 5 after the second. A
// full book of 2,000 takes about two million comparisons, and records with equal times may change
// their order.
void SortConnectBook(std::vector<ConnectInfoRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = i + 1; j < records.size(); ++j)
            if (records[j].time > records[i].time) std::swap(records[i], records[j]);
}

bool SaveConnectBook(const fs::path& bookFolder, const std::vector<ConnectInfoRecord>& records) {
    std::error_code ec;
    fs::create_directories(bookFolder, ec);
    const fs::path file = bookFolder / kConnectBookName;
    // The book is written beside the real one and renamed over it, so a failed write leaves the
    // existing book as it was. Being in the same folder, the rename does not have to cross
    // volumes.
    fs::path temp = file;
    temp += ".new";
    if (!ConnectBookWrite(temp, records)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool ExportConnectBook(const fs::path& file, const std::vector<ConnectInfoRecord>& records) {
    return ConnectBookWrite(file, records);
}

// Merges a file into the table in memory and returns how many entries were added or overwritten,
// or -1 if the file is refused. Each refusal comes before the table is touched. The book file
// itself is not written here.
int ImportConnectBook(const fs::path& file, std::vector<ConnectInfoRecord>& table,
                      const ConnectDuplicateQuestion& overwrite) {
    if (file.filename() == kConnectBookName) return -1;
    std::vector<BYTE> bytes;
    bool missing = false;
    // A missing file is a failure here, unlike in LoadConnectBook. The size test also makes sure
    // that the version word below can be read.
    if (!ConnectBookReadAll(file, &bytes, &missing) || bytes.size() < kConnectBookHeaderSize) return -1;
    std::vector<ConnectInfoRecord> imported;
    if (ConnectBookGet32(bytes.data()) == kConnectBookVersion) {
        for (std::size_t at = kConnectBookHeaderSize; at + kConnectRecordSize <= bytes.size();
             at += kConnectRecordSize) {
            ConnectInfoRecord r = DecodeConnectInfoRecord(bytes.data() + at);
            if (r.port != 0) imported.push_back(std::move(r));  // the loader would drop it anyway
        }
    } else if (file.filename() == kConnectBookOldName) {
        // The older layout is recognised by the file's name alone, once the version word has not
        // matched; its records have their own size, so the step differs too.
        for (std::size_t at = kConnectBookHeaderSize; at + kConnectOldRecordSize <= bytes.size();
             at += kConnectOldRecordSize) {
            ConnectInfoRecord r = DecodeConnectInfo100Record(bytes.data() + at);
            if (r.port != 0) imported.push_back(std::move(r));
        }
    } else {
        return -1;
    }
    int changed = 0;
    for (ConnectInfoRecord& r : imported) {
        bool duplicate = false;
        // The table already holds what this import has added, so a recorder listed twice in the
        // file raises the question on its second record. Without a question function the existing
        // entry stays.
        for (ConnectInfoRecord& t : table)
            if (SameConnectRecorder(t, r)) {
                duplicate = true;
                if (overwrite && overwrite(r)) {
                    t = r;
                    ++changed;
                }
                break;
            }
        if (duplicate) continue;
        // The table holds 2,000 records: the rest of an import is not taken.
        if (table.size() >= static_cast<std::size_t>(kConnectBookCapacity)) break;
        // Only additions and accepted overwrites count: two new recorders and one declined
        // duplicate return 2.
        table.push_back(std::move(r));
        ++changed;
    }
    SortConnectBook(table);
    return changed;
}
