/*
 * Turns a field declaration and its indexes into a byte offset in whatever layout a record has,
 * then reads, writes or swaps the bytes there. Field access goes through OffsetOf, which uses a
 * field's own offset in its home layout and asks DbResolve for working fields inside a family
 * image. DbResolve looks the bytes up in a table inverted once from the family's block map. The
 * host-order flag decides how numbers are decoded, so it must change together with the bytes.
 */
#include "records/DbRecord.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "records/DbImageLayout.h"
#include "records/DvrDB.h"
#include "records/OldDvrDB.h"

namespace {

bool IsImage(DbLayout l) {
    return l == DbLayout::ImageK7000 || l == DbLayout::ImageP7000 || l == DbLayout::ImageP6000;
}

// For one image layout: the image offset that carries each working-record byte, -1 where none does.
// An image byte belongs to the last block that writes it on packing, so a byte a later block overwrites
// (family 3: 4453..4455) is not carried from its first source.
class ResolveTable {
public:
    // Block ends must stay within the image capacity and within kDvrDBSize, because neither index
    // is checked here. For ImageP6000, image byte 4453 is first assigned to 4453 and then to
    // 11489, so working byte 4453 stays at -1.
    explicit ResolveTable(DbLayout image) {
        m_dbToImage.fill(-1);
        std::vector<int> source(DbImageCapacity(image), -1);
        for (const DbBlock& b : DbBlockMap(image))
            for (int k = 0; k < b.length; ++k) source[b.image + k] = b.db + k;
        // Walking upward means that the lowest image offset wins if two image bytes feed the same
        // working byte.
        for (std::size_t i = 0; i < source.size(); ++i)
            if (source[i] >= 0 && m_dbToImage[source[i]] < 0) m_dbToImage[source[i]] = static_cast<int>(i);
    }
    int Resolve(int db, int n) const {
        if (db < 0 || n <= 0 || db + n > static_cast<int>(kDvrDBSize)) return -1;
        const int first = m_dbToImage[db];
        if (first < 0) return -1;
        // The bytes must also be consecutive in the image, since callers treat the result as one
        // run. A field split across distant blocks is therefore refused as a whole.
        for (int k = 1; k < n; ++k)
            if (m_dbToImage[db + k] != first + k) return -1;
        return first;
    }

private:
    std::array<int, kDvrDBSize> m_dbToImage;
};

// The first call builds all three tables. Any other layout would fall through to p6000, so
// DbResolve checks IsImage beforehand.
const ResolveTable& TableFor(DbLayout image) {
    static const ResolveTable k7000(DbLayout::ImageK7000);
    static const ResolveTable p7000(DbLayout::ImageP7000);
    static const ResolveTable p6000(DbLayout::ImageP6000);
    return image == DbLayout::ImageK7000 ? k7000 : image == DbLayout::ImageP7000 ? p7000 : p6000;
}

// Images share the working record's list; SwapFields skips the entries an image does not carry.
std::span<const DbField* const> SwapFieldsFor(DbLayout l) {
    if (l == DbLayout::Long2200 || l == DbLayout::Short1280) return OldDbSwapFields(l);
    return db::kSwapFields;
}

}  // namespace

int DbResolve(DbLayout layout, int db, int n) {
    if (layout == DbLayout::Working)
        return db >= 0 && n > 0 && db + n <= static_cast<int>(kDvrDBSize) ? db : -1;
    if (!IsImage(layout)) return -1;
    return TableFor(layout).Resolve(db, n);
}

bool DbCarries(DbLayout image, const DbField& f, int i, int j) {
    return f.home == DbLayout::Working && IsImage(image) && f.InRange(i, j) &&
           DbResolve(image, f.Offset(i, j), f.width) >= 0;
}

// A field of an older layout resolves only in a record of that same layout. The last check keeps
// the whole element inside the buffer, not just its first byte.
int DbRecord::OffsetOf(const DbField& f, int i, int j) const {
    if (!f.InRange(i, j)) return -1;
    const int at = f.Offset(i, j);
    int off = -1;
    if (f.home == m_layout)
        off = at;
    else if (f.home == DbLayout::Working && IsImage(m_layout))
        off = DbResolve(m_layout, at, f.width);
    if (off < 0 || off + f.width > static_cast<int>(m_bytes.size())) return -1;
    return off;
}

std::uint32_t DbRecord::ReadNum(const DbField& f, int i, int j) const {
    const int off = OffsetOf(f, i, j);
    if (off < 0) {
        DebugTrace("DbRecord::Get...%s[%d][%d] not carried\n", f.name, i, j);
        return 0;
    }
    // Once the record is in host order its BE bytes are already reversed, and converting again
    // would undo that.
    const bool net = f.order == DbOrder::BE && !m_bHostOrder;
    return ReadFieldNum(m_bytes.data() + off, f.width, net ? FieldOrder::BE : FieldOrder::Bytes);
}

bool DbRecord::WriteNum(const DbField& f, int i, int j, std::uint32_t v) {
    const int off = OffsetOf(f, i, j);
    if (off < 0) {
        DebugTrace("DbRecord::Set...%s[%d][%d] not carried\n", f.name, i, j);
        return false;
    }
    const bool net = f.order == DbOrder::BE && !m_bHostOrder;
    return WriteFieldNum(m_bytes.data() + off, f.width, net ? FieldOrder::BE : FieldOrder::Bytes, v);
}

CString DbRecord::GetText(const DbText& t, int i) const {
    const int off = OffsetOf(t.f, i, 0);
    if (off < 0) return CString();
    return ReadFieldText(m_bytes.data() + off, t.f.width, t.f.textMax);
}

bool DbRecord::SetText(const DbText& t, int i, const char* text) {
    const int off = OffsetOf(t.f, i, 0);
    if (off < 0) return false;
    return WriteFieldText(m_bytes.data() + off, t.f.width, t.f.textMax, text);
}

const BYTE* DbRecord::Span(const DbField& f, int i, int j) const {
    const int off = OffsetOf(f, i, j);
    return off < 0 ? nullptr : m_bytes.data() + off;
}

// Bytes written through this pointer bypass the order handling, so multi-byte values must match
// InHostOrder().
BYTE* DbRecord::Span(const DbField& f, int i, int j) {
    const int off = OffsetOf(f, i, j);
    return off < 0 ? nullptr : m_bytes.data() + off;
}

// Reversal is its own inverse, so one routine serves both directions. A duration of 300 goes from
// 01 2C to 2C 01 and back. A field listed twice would end up unchanged.
void DbRecord::SwapFields() {
    if constexpr (!bo::kHostIsLittle) return;
    for (const DbField* f : SwapFieldsFor(m_layout))
        for (int i = f->dim[0].first; i < f->dim[0].first + f->dim[0].count; ++i)
            for (int j = f->dim[1].first; j < f->dim[1].first + f->dim[1].count; ++j) {
                const int off = OffsetOf(*f, i, j);
                if (off >= 0) std::reverse(m_bytes.begin() + off, m_bytes.begin() + off + f->width);
            }
}

void DbRecord::ToHostOrder() {
    if (m_bHostOrder) return;
    SwapFields();
    m_bHostOrder = true;
}

void DbRecord::ToNetworkOrder() {
    if (!m_bHostOrder) return;
    SwapFields();
    m_bHostOrder = false;
}

// Not virtual: called through a DbRecord reference, it leaves DvrDB's source and DvrDBImage's
// reception length as they were.
void DbRecord::Clear() {
    std::fill(m_bytes.begin(), m_bytes.end(), BYTE(0));
    m_bHostOrder = false;
}
