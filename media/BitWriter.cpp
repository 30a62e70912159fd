/*
 * Packs values into 32-bit words by ORing them in: PutBits places the bits and Advance moves on,
 * swapping each word as it fills. ORing needs zeros ahead, so Reset clears the whole buffer before
 * reuse.
 */
#include "media/BitWriter.h"

#include <cstring>

#include "platform/base/ByteOrder.h"

CBitWriter::CBitWriter() : m_pBuffer(new uint32_t[kWords]()), m_pBegin(m_pBuffer), m_pCurrent(m_pBuffer) {}

CBitWriter::~CBitWriter() {
    delete[] m_pBuffer;
}

void CBitWriter::Reset() {
    std::memset(m_pBuffer, 0, kBufferBytes);
    m_pBegin = m_pCurrent = m_pBuffer;
    m_nBitCount = 0;
}

void CBitWriter::PutBits(int count, uint32_t value) {
    // A full buffer takes no more bits rather than run past its end.
    if (count < 1 || count > 32 || m_pCurrent == m_pBegin + kWords) return;
    const int c = m_nBitCount;
    if (c + count <= 32) {
        *m_pCurrent |= count == 32 ? value : value << (32 - c - count);
        Advance(count);
        return;
    }
    // The value straddles two words. With 28 bits used and 8 to write, d is 4: the upper 4 bits
    // end this word, the lower 4 start the next.
    const int d = c + count - 32;
    *m_pCurrent |= value >> d;
    Advance(32 - c);
    if (m_pCurrent == m_pBegin + kWords) return;
    *m_pCurrent |= value << (32 - d);
    Advance(d);
}

void CBitWriter::Advance(int count) {
    m_nBitCount += count;
    while (m_nBitCount >= 32 && m_pCurrent != m_pBegin + kWords) {
        *m_pCurrent = bo::HostToNet32(*m_pCurrent);
        ++m_pCurrent;
        m_nBitCount -= 32;
    }
}

void CBitWriter::PutTrailingBits() {
    PutBits(1, 1);
    // With 13 bits written, the 1 bit makes 14, r is 6 and 2 zero bits follow.
    const int r = m_nBitCount % 8;
    if (r != 0) Advance(8 - r);
}

int CBitWriter::Flush(uint8_t* out, int* outLength) const {
    const int fullWords = static_cast<int>(m_pCurrent - m_pBegin);
    std::memcpy(out, m_pBegin, static_cast<size_t>(fullWords) * 4);
    int length = fullWords * 4;
    if (m_pCurrent != m_pBegin + kWords) {
        const uint32_t partial = *m_pCurrent;
        // The unfinished word is still in host order, so its bytes are shifted out from the top;
        // at 17 bits, 2 bytes go out and the last bit is left behind.
        for (int i = 0; i < m_nBitCount / 8; ++i)
            out[length++] = static_cast<uint8_t>(partial >> (24 - 8 * i));
    }
    *outLength = length;
    return length;
}
