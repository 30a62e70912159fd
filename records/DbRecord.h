// Typed field access to the recorder's configuration records.
//
// A field is declared once (records/DvrDBFields.h, records/OldDvrDB.h) by its offset in its home layout, its
// element width, its byte order and up to two index dimensions (camera, user slot, row ...). A record knows
// its layout and its byte order, so a page reads and writes logical values:
//
//     BYTE fps = m_pDB->Get(db::normal_fps, cam);
//     m_pDB->Set(db::post_alarm_duration, 30);
//     m_pDB->SetText(db::cam_title, cam, text);
//
// A working-record field also resolves into the family images (the client keeps the family-3 image itself
// as its record): the offset comes from that family's block map. An element a layout does not carry, or an
// index outside the field, reads as 0 and refuses writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/FieldRecord.h"
#include "platform/base/Types.h"

enum class DbLayout : std::uint8_t {
    Working,     // DvrDB, 12,256 bytes
    ImageK7000,  // family 1, 4, 8, 10 image
    ImageP7000,  // family 2 image
    ImageP6000,  // family 3 image (also the client's record)
    Long2200,    // older generation, sub-types 1 and 3
    Short1280,   // older generation, other sub-types
};

// BE fields travel in network order and are held in host order while a setup window edits them.
using DbOrder = FieldOrder;
using DbDim = FieldDim;

// A field of the shared record codec plus the layout whose offsets it is declared in.
struct DbField : FieldSpec {
    DbLayout home;
};

// A numeric field whose value type is T (std::uint8_t, std::uint16_t or std::uint32_t).
template <typename T>
struct DbNum {
    DbField f;
};
using DbU8 = DbNum<std::uint8_t>;
using DbU16 = DbNum<std::uint16_t>;
using DbU32 = DbNum<std::uint32_t>;

struct DbText {
    DbField f;
};
// A byte range with no element meaning (reserved runs, blocks sent as they are).
struct DbRange {
    DbField f;
};

namespace dbdecl {
template <typename T>
constexpr DbNum<T> Num(const char* name, DbLayout home, int base, DbDim a = {}, DbDim b = {}) {
    return {{{name, base, sizeof(T), sizeof(T) > 1 ? DbOrder::BE : DbOrder::Bytes, {a, b}, 0}, home}};
}
// Elements first .. first + count - 1 at base + index * stride.
constexpr DbDim Dim(int count, int stride, int first = 0) {
    return {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count),
            static_cast<std::uint16_t>(stride)};
}
constexpr DbText Text(const char* name, DbLayout home, int base, int slot, int maxChars, DbDim a = {}) {
    return {{{name,
              base,
              static_cast<std::uint16_t>(slot),
              DbOrder::Bytes,
              {a, {}},
              static_cast<std::uint16_t>(maxChars)},
             home}};
}
constexpr DbRange Range(const char* name, DbLayout home, int base, int length) {
    return {{{name, base, static_cast<std::uint16_t>(length), DbOrder::Bytes, {{}, {}}, 0}, home}};
}
}  // namespace dbdecl

// Base of every configuration record: its bytes, its layout and whether its BE fields are in host order.
class DbRecord {
public:
    DbLayout Layout() const { return m_layout; }
    std::size_t Size() const { return m_bytes.size(); }
    BYTE* Bytes() { return m_bytes.data(); }
    const BYTE* Bytes() const { return m_bytes.data(); }
    bool InHostOrder() const { return m_bHostOrder; }

    // Offset of element (i, j) of the field in this record, -1 when this layout does not carry all of it.
    int OffsetOf(const DbField& f, int i = 0, int j = 0) const;
    bool Has(const DbField& f, int i = 0, int j = 0) const { return OffsetOf(f, i, j) >= 0; }
    template <typename T>
    bool Has(const DbNum<T>& f, int i = 0, int j = 0) const {
        return Has(f.f, i, j);
    }
    bool Has(const DbText& f, int i = 0) const { return Has(f.f, i); }

    template <typename T>
    T Get(const DbNum<T>& f, int i = 0, int j = 0) const {
        return static_cast<T>(ReadNum(f.f, i, j));
    }
    // The value is cut to the field's width. False when the element is not carried or out of range.
    template <typename T>
    bool Set(const DbNum<T>& f, std::type_identity_t<T> v) {
        return WriteNum(f.f, 0, 0, v);
    }
    template <typename T>
    bool Set(const DbNum<T>& f, int i, std::type_identity_t<T> v) {
        return WriteNum(f.f, i, 0, v);
    }
    template <typename T>
    bool Set(const DbNum<T>& f, int i, int j, std::type_identity_t<T> v) {
        return WriteNum(f.f, i, j, v);
    }

    // Reads up to the terminator or the end of the slot, never beyond it.
    CString GetText(const DbText& f, int i = 0) const;
    // Stores at most the field's limit of characters and zero-fills the rest of the slot, so a long text
    // never runs into the next field. False when the text was cut or the slot is not carried.
    bool SetText(const DbText& f, int i, const char* text);
    bool SetText(const DbText& f, const char* text) { return SetText(f, 0, text); }

    // The bytes of a range or of one element, null when not carried.
    const BYTE* Span(const DbField& f, int i = 0, int j = 0) const;
    BYTE* Span(const DbField& f, int i = 0, int j = 0);

    // Converts every BE field this layout carries; a no-op when already in that order.
    void ToHostOrder();
    void ToNetworkOrder();

    // All zero, network order.
    void Clear();

protected:
    DbRecord(DbLayout layout, std::size_t size) : m_layout(layout), m_bytes(size, 0) {}

    void SetHostOrder(bool b) { m_bHostOrder = b; }

private:
    std::uint32_t ReadNum(const DbField& f, int i, int j) const;
    bool WriteNum(const DbField& f, int i, int j, std::uint32_t v);
    void SwapFields();

    DbLayout m_layout;
    std::vector<BYTE> m_bytes;
    bool m_bHostOrder = false;
};

// Whether a family image carries element (i, j) of a working-record field (false for fields of other homes).
bool DbCarries(DbLayout image, const DbField& f, int i = 0, int j = 0);

// Offset in `layout` of working-record bytes db .. db + n - 1 when that layout carries them all, in order
// and without a later block of its map overwriting them on the way back; -1 otherwise.
int DbResolve(DbLayout layout, int db, int n);
