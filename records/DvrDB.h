// The working configuration record of the newer recorder generation: 12,256 bytes, every field at its
// offset (records/DvrDBFields.h), filled from a family image and edited in place by the setup pages.
#pragma once

#include <optional>

#include "records/DbRecord.h"
#include "records/DvrDBFields.h"

inline constexpr std::size_t kDvrDBSize = 12256;

// The record's version: a pair of unsigned bytes compared major first (3.11 is above 3.8).
struct DbVersion {
    BYTE major = 0;
    BYTE minor = 0;

    constexpr bool Above(int m, int n) const { return major > m || (major == m && minor > n); }
    constexpr bool AtLeast(int m, int n) const { return major > m || (major == m && minor >= n); }
    constexpr bool IsZero() const { return major == 0 && minor == 0; }
};

class DvrDB : public DbRecord {
public:
    DvrDB() : DbRecord(DbLayout::Working, kDvrDBSize) {}

    DbVersion Version() const { return {Get(db::db_major), Get(db::db_minor)}; }

    // The image layout the record was last unpacked from; empty after Clear() or a refused reception.
    std::optional<DbLayout> Source() const { return m_source; }
    void SetSource(std::optional<DbLayout> s) { m_source = s; }
    void Clear() {
        DbRecord::Clear();
        m_source.reset();
    }

private:
    std::optional<DbLayout> m_source;
};

// The setup window converts the record when it opens and before it is packed on OK (the client's window
// converts its family-3 image the same way). Converting a record that is already in that order changes
// nothing.
void DBToHostOrder(DbRecord& db);
void DBToNetworkOrder(DbRecord& db);
