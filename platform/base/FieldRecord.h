// Fixed-size records declared field by field, for wire and file formats.
//
// A field is declared once by its offset, its element width, its byte order, and up to two index
// dimensions (user, right row, channel ...). A record type binds its fields to itself and to its size,
// so a field of one record cannot be used on another, and a field that does not fit its record does not
// compile. Reads and writes go through the field:
//
//     struct DbChangeRecord : FieldRecord<DbChangeRecord, 596> {
//         static constexpr U8Field covert = U8("covert", 4, Dim(16, 1));
//     };
//     BYTE c = rec.Get(DbChangeRecord::covert, ch);
//
// An index outside the field reads as 0 and refuses writes. The value codec below is shared with the
// configuration record (records/DbRecord.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// Bytes: single bytes, or wider values in host order.
enum class FieldOrder : std::uint8_t { Bytes, BE, LE };

struct FieldDim {
    std::uint16_t first = 0;  // lowest valid index
    std::uint16_t count = 1;  // valid indexes are first .. first + count - 1
    std::uint16_t stride = 0;

    constexpr bool Has(int i) const { return i >= first && i < first + count; }
    constexpr int Last() const { return first + count - 1; }
};

// The value codec: widths 1, 2 and 4. Other widths read 0 and refuse writes.
std::uint32_t ReadFieldNum(const BYTE* p, int width, FieldOrder order);
bool WriteFieldNum(BYTE* p, int width, FieldOrder order, std::uint32_t v);
// A text slot: read up to its first zero or the end of the slot, at most maxChars (0: the whole slot).
CString ReadFieldText(const BYTE* p, int slot, int maxChars);
// Zero-fills the slot and stores at most maxChars characters; false when the text was cut.
bool WriteFieldText(BYTE* p, int slot, int maxChars, const char* text);
// A wipe the compiler keeps, for bytes that held a secret.
void WipeFieldBytes(void* p, std::size_t n);

struct FieldSpec {
    const char* name;
    int base;             // offset of element (0, 0); may lie before the first valid element
    std::uint16_t width;  // bytes of one element (1, 2, 4; a text's or range's slot size)
    FieldOrder order;
    FieldDim dim[2];
    std::uint16_t textMax;  // texts: most characters stored

    constexpr bool InRange(int i, int j) const { return dim[0].Has(i) && dim[1].Has(j); }
    constexpr int Offset(int i, int j) const { return base + i * dim[0].stride + j * dim[1].stride; }
    constexpr int Elements() const { return dim[0].count * dim[1].count; }
    constexpr int Begin() const { return Offset(dim[0].first, dim[1].first); }
    constexpr int End() const { return Offset(dim[0].Last(), dim[1].Last()) + width; }
};

template <class Record, std::size_t N, bool kSecret = false>
class FieldRecord {
public:
    static constexpr std::size_t kSize = N;

    template <typename T>
    struct Num {
        FieldSpec f;
    };
    using U8Field = Num<std::uint8_t>;
    using U16Field = Num<std::uint16_t>;
    using U32Field = Num<std::uint32_t>;
    struct TextField {
        FieldSpec f;
    };
    // A byte run with no element meaning (an address, a key, reserved bytes).
    struct RangeField {
        FieldSpec f;
    };

    // ---- declarations (compile time only; a field outside the record does not compile) ----
    static consteval FieldDim Dim(int count, int stride, int first = 0) {
        return {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count),
                static_cast<std::uint16_t>(stride)};
    }
    static consteval U8Field U8(const char* name, int off, FieldDim a = {}, FieldDim b = {}) {
        return {Checked({name, off, 1, FieldOrder::Bytes, {a, b}, 0})};
    }
    static consteval U16Field BE16(const char* name, int off, FieldDim a = {}, FieldDim b = {}) {
        return {Checked({name, off, 2, FieldOrder::BE, {a, b}, 0})};
    }
    static consteval U16Field LE16(const char* name, int off, FieldDim a = {}, FieldDim b = {}) {
        return {Checked({name, off, 2, FieldOrder::LE, {a, b}, 0})};
    }
    static consteval U32Field BE32(const char* name, int off, FieldDim a = {}, FieldDim b = {}) {
        return {Checked({name, off, 4, FieldOrder::BE, {a, b}, 0})};
    }
    static consteval U32Field LE32(const char* name, int off, FieldDim a = {}, FieldDim b = {}) {
        return {Checked({name, off, 4, FieldOrder::LE, {a, b}, 0})};
    }
    // For records declared once for both byte orders.
    static consteval U32Field U32(const char* name, int off, FieldOrder order, FieldDim a = {},
                                  FieldDim b = {}) {
        return {Checked({name, off, 4, order, {a, b}, 0})};
    }
    // Slots of `slot` bytes holding at most maxChars characters (no terminator needed when equal).
    static consteval TextField Text(const char* name, int off, int slot, int maxChars, FieldDim a = {}) {
        return {Checked({name,
                         off,
                         static_cast<std::uint16_t>(slot),
                         FieldOrder::Bytes,
                         {a, {}},
                         static_cast<std::uint16_t>(maxChars)})};
    }
    static consteval RangeField Range(const char* name, int off, int length, FieldDim a = {}) {
        return {Checked({name, off, static_cast<std::uint16_t>(length), FieldOrder::Bytes, {a, {}}, 0})};
    }

    // ---- access ----
    FieldRecord() = default;
    FieldRecord(const FieldRecord&) = default;
    FieldRecord& operator=(const FieldRecord&) = default;
    ~FieldRecord() {
        if constexpr (kSecret) WipeFieldBytes(m_bytes.data(), N);
    }

    // Received bytes: at most kSize are taken and the rest of the record is zero. True when exactly
    // kSize bytes were given.
    bool Load(const void* p, std::size_t n) {
        Clear();
        if (p && n) std::memcpy(m_bytes.data(), p, n < N ? n : N);
        return p && n == N;
    }
    void Clear() {
        if constexpr (kSecret)
            WipeFieldBytes(m_bytes.data(), N);
        else
            m_bytes.fill(0);
    }
    BYTE* Data() { return m_bytes.data(); }
    const BYTE* Data() const { return m_bytes.data(); }
    static constexpr std::size_t Size() { return N; }
    std::vector<std::uint8_t> ToVector() const { return {m_bytes.begin(), m_bytes.end()}; }

    template <typename T>
    T Get(const Num<T>& f, int i = 0, int j = 0) const {
        const BYTE* p = At(f.f, i, j);
        return p ? static_cast<T>(ReadFieldNum(p, f.f.width, f.f.order)) : T(0);
    }
    // The value is cut to the field's width. False when the index is outside the field.
    template <typename T>
    bool Set(const Num<T>& f, std::type_identity_t<T> v) {
        return Put(f.f, 0, 0, v);
    }
    template <typename T>
    bool Set(const Num<T>& f, int i, std::type_identity_t<T> v) {
        return Put(f.f, i, 0, v);
    }
    template <typename T>
    bool Set(const Num<T>& f, int i, int j, std::type_identity_t<T> v) {
        return Put(f.f, i, j, v);
    }

    // Up to the terminator or the end of the slot, never beyond it.
    CString GetText(const TextField& t, int i = 0) const {
        const BYTE* p = At(t.f, i, 0);
        return p ? ReadFieldText(p, t.f.width, t.f.textMax) : CString();
    }
    // Zero-fills the slot first, so a shorter text leaves nothing of the one before. False when the
    // text was cut or the index is outside the field.
    bool SetText(const TextField& t, int i, const char* text) {
        BYTE* p = At(t.f, i, 0);
        return p && WriteFieldText(p, t.f.width, t.f.textMax, text);
    }
    bool SetText(const TextField& t, const char* text) { return SetText(t, 0, text); }

    // The bytes of one element of a field; empty outside it.
    template <class F>
    std::span<const BYTE> Span(const F& f, int i = 0, int j = 0) const {
        const BYTE* p = At(f.f, i, j);
        return p ? std::span<const BYTE>(p, f.f.width) : std::span<const BYTE>();
    }
    template <class F>
    std::span<BYTE> Span(const F& f, int i = 0, int j = 0) {
        BYTE* p = At(f.f, i, j);
        return p ? std::span<BYTE>(p, f.f.width) : std::span<BYTE>();
    }

private:
    static consteval FieldSpec Checked(FieldSpec f) {
        if (f.Begin() < 0 || f.End() > static_cast<int>(N)) throw "field outside its record";
        if (f.textMax > f.width) throw "text longer than its slot";
        return f;
    }
    const BYTE* At(const FieldSpec& f, int i, int j) const {
        return f.InRange(i, j) ? m_bytes.data() + f.Offset(i, j) : nullptr;
    }
    BYTE* At(const FieldSpec& f, int i, int j) {
        return f.InRange(i, j) ? m_bytes.data() + f.Offset(i, j) : nullptr;
    }
    bool Put(const FieldSpec& f, int i, int j, std::uint32_t v) {
        BYTE* p = At(f, i, j);
        return p && WriteFieldNum(p, f.width, f.order, v);
    }

    std::array<BYTE, N> m_bytes{};
};
