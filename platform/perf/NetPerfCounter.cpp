/*
 * Turns the kernel's text counters into a binary performance block, and reads names, speeds and
 * byte counts back out of such a block. QueryPerfData reads the source afresh on each call, runs
 * ParseNetDev, adds link speeds and has BuildNetPerfBlock lay out the bytes. EnumerateInterfaces
 * and ReadRate both go through that block with WalkPerfObject and ReadPerfCounter32. The
 * enumeration fixes which name an index stands for, and ReadRate then looks that name up in each
 * new block. One baseline, the last raw count with its index, is shared by all interfaces.
 */
#include "platform/perf/NetPerfCounter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/ByteOrder.h"

using namespace perfblock;
using namespace bo;

namespace {

bool ReadText(const std::string& path, std::string* pText) {
    std::ifstream f(path);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    *pText = ss.str();
    return true;
}

// A DWORD at off when the four bytes lie inside the block.
bool Dword(std::span<const BYTE> b, size_t off, DWORD* v) {
    // The first test keeps the subtraction from wrapping when off is past the end.
    if (off > b.size() || b.size() - off < 4) return false;
    *v = ReadLE32(b.data() + off);
    return true;
}

// base + add, false on overflow or past the end.
bool Advance(size_t base, DWORD add, size_t limit, size_t* out) {
    // Testing add against limit first keeps limit - add from wrapping. With limit 100 and base 90,
    // an add of 20 fails since 90 > 80. The result may equal limit, one past the last byte, so a
    // read there still needs Dword's own check.
    if (add > limit || base > limit - add) return false;
    *out = base + add;
    return true;
}

size_t Align8(size_t n) {
    return (n + 7) & ~size_t{7};
}

// The link speed of /sys/class/net/<name>/speed (megabits), in bits per second; 0 when unknown.
std::uint32_t LinkSpeed(const std::string& sysClassNet, const std::string& name) {
    // The name becomes one path component, so names that would lead to another directory are
    // refused.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return 0;
    std::string text;
    if (!ReadText((std::filesystem::path(sysClassNet) / name / "speed").string(), &text)) return 0;
    char* end = nullptr;
    const long long mbit = std::strtoll(text.c_str(), &end, 10);
    // Text without digits, zero and negative speeds count as unknown. So does anything above 4294
    // megabits, because 4295 * 1000000 no longer fits 32 bits.
    if (end == text.c_str() || mbit <= 0 || mbit > 4294) return 0;
    return static_cast<std::uint32_t>(mbit * 1000000);
}

}  // namespace

std::vector<NetInterfaceSample> ParseNetDev(const std::string& text) {
    std::vector<NetInterfaceSample> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        // The two heading lines of /proc/net/dev have no colon and drop out here.
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // For a name of blanks only, find_first_not_of gives npos and the erase empties the
        // string, which the next test rejects.
        name.erase(0, name.find_first_not_of(" \t"));
        if (name.empty() || name == "lo" || name.find_first_of(" \t|") != std::string::npos) continue;
        std::istringstream fields(line.substr(colon + 1));
        unsigned long long v[9] = {};
        int n = 0;
        while (n < 9 && fields >> v[n]) ++n;
        // Received bytes come first, sent bytes ninth.
        if (n < 9) continue;
        // The cast keeps the sum modulo 2^32: 4294967000 received and 1000 sent give 704. ReadRate
        // relies on this wrap. The speed stays 0 until QueryPerfData fills it in.
        out.push_back({name, static_cast<std::uint32_t>(v[0] + v[8]), 0});
    }
    return out;
}

// Lays out the block header, one object header, two counter definitions, then for each interface
// an instance definition with its name followed by its counter block. With the sizes in use the
// first instance starts at 88 + 64 + 2 * 40 = 232. Fields not written stay zero.
std::vector<BYTE> BuildNetPerfBlock(const std::vector<NetInterfaceSample>& interfaces) {
    constexpr DWORD kCounterBlockSize = 16;  // ByteLength, then 388 at 4, 520 at 8, padding
    std::vector<BYTE> b(kDataBlockSize + kObjectSize + 2 * kCounterDefSize, 0);
    const size_t obj = kDataBlockSize;
    const size_t defs = obj + kObjectSize;
    // The block header: "PERF" in UTF-16, little-endian, version 1.1.
    const char sig[] = "PERF";
    for (int i = 0; i < 4; ++i) WriteLE16(&b[static_cast<size_t>(2 * i)], static_cast<std::uint16_t>(sig[i]));
    WriteLE32(&b[8], 1);
    WriteLE32(&b[12], 1);
    WriteLE32(&b[16], 1);
    WriteLE32(&b[kDataHeaderLength], kDataBlockSize);
    WriteLE32(&b[kDataNumObjects], 1);
    // The definition length covers the object header and both counter definitions, so adding it to
    // the object's start leads to the first instance.
    WriteLE32(&b[obj + kObjDefinitionLength], kObjectSize + 2 * kCounterDefSize);
    WriteLE32(&b[obj + kObjHeaderLength], kObjectSize);
    WriteLE32(&b[obj + kObjNameIndex], kPerfNetObject);
    WriteLE32(&b[obj + kObjNumCounters], 2);
    WriteLE32(&b[obj + kObjNumInstances], static_cast<DWORD>(interfaces.size()));
    const DWORD counters[2] = {kPerfBytesTotal, kPerfBandwidth};
    for (int i = 0; i < 2; ++i) {
        const size_t d = defs + static_cast<size_t>(i) * kCounterDefSize;
        WriteLE32(&b[d + kCtrByteLength], kCounterDefSize);
        WriteLE32(&b[d + kCtrNameIndex], counters[i]);
        WriteLE32(&b[d + kCtrSize], 4);
        // Offsets 4 and 8 inside a counter block; they must match where the instance loop below
        // writes bytes and speed.
        WriteLE32(&b[d + kCtrOffset], 4 + 4 * static_cast<DWORD>(i));
    }
    for (const NetInterfaceSample& s : interfaces) {
        const size_t nameBytes = 2 * (s.name.size() + 1);
        // For "eth0" the name takes 2 * 5 = 10 bytes with its NUL, and 24 + 10 = 34 is rounded up
        // to 40, so the counter block starts at a multiple of 8 from the instance.
        const size_t instLen = Align8(kInstanceSize + nameBytes);
        const size_t inst = b.size();
        // Growing the vector may move its storage, so positions are kept as offsets and not as
        // pointers. The zero fill also supplies the name's closing NUL.
        b.resize(inst + instLen + kCounterBlockSize, 0);
        WriteLE32(&b[inst + kInstByteLength], static_cast<DWORD>(instLen));
        WriteLE32(&b[inst + kInstNameOffset], kInstanceSize);
        WriteLE32(&b[inst + kInstNameLength], static_cast<DWORD>(nameBytes));
        // Each byte is widened to one 16-bit unit; going through BYTE keeps values of 0x80 and up
        // from being sign-extended.
        for (size_t i = 0; i < s.name.size(); ++i)
            WriteLE16(&b[inst + kInstanceSize + 2 * i], static_cast<BYTE>(s.name[i]));
        const size_t cb = inst + instLen;
        WriteLE32(&b[cb], kCounterBlockSize);
        WriteLE32(&b[cb + 4], s.bytes);
        WriteLE32(&b[cb + 8], s.speed);
    }
    // The total lengths can only be written once all instances have been appended.
    WriteLE32(&b[obj + kObjTotalLength], static_cast<DWORD>(b.size() - obj));
    WriteLE32(&b[kDataTotalLength], static_cast<DWORD>(b.size()));
    return b;
}

// Steps from object to object by total length, then through the matching object's counter
// definitions, then through its instances. pInstances may be null when only the counter's offset
// is wanted. *pCounterOffset is set before the instances are read, so it can hold a value even
// when the result is -1.
int WalkPerfObject(std::span<const BYTE> b, DWORD objectIndex, DWORD counterIndex, DWORD* pCounterOffset,
                   std::vector<PerfInstance>* pInstances) {
    DWORD header = 0, numObjects = 0;
    if (!Dword(b, kDataHeaderLength, &header) || !Dword(b, kDataNumObjects, &numObjects)) return -1;
    size_t obj = 0;
    if (!Advance(0, header, b.size(), &obj)) return -1;
    for (DWORD o = 0; o < numObjects; ++o) {
        DWORD total = 0, defLen = 0, objHeader = 0, nameIndex = 0, numCounters = 0, numInstances = 0;
        if (!Dword(b, obj + kObjTotalLength, &total) || !Dword(b, obj + kObjDefinitionLength, &defLen) ||
            !Dword(b, obj + kObjHeaderLength, &objHeader) || !Dword(b, obj + kObjNameIndex, &nameIndex) ||
            !Dword(b, obj + kObjNumCounters, &numCounters) ||
            !Dword(b, obj + kObjNumInstances, &numInstances))
            return -1;
        if (nameIndex == objectIndex) {
            size_t def = 0;
            if (!Advance(obj, objHeader, b.size(), &def)) return -1;
            bool found = false;
            DWORD counterOffset = 0;
            for (DWORD c = 0; c < numCounters && !found; ++c) {
                DWORD len = 0, ctrIndex = 0, ctrOffset = 0;
                if (!Dword(b, def + kCtrByteLength, &len) || !Dword(b, def + kCtrNameIndex, &ctrIndex) ||
                    !Dword(b, def + kCtrOffset, &ctrOffset))
                    return -1;
                if (ctrIndex == counterIndex) {
                    found = true;
                    counterOffset = ctrOffset;
                } else if (len == 0 || !Advance(def, len, b.size(), &def)) {
                    return -1;
                }
            }
            if (!found) return -1;
            *pCounterOffset = counterOffset;
            if (pInstances) {
                pInstances->clear();
                size_t inst = 0;
                // Instances follow the definitions, at the object's start plus its definition
                // length.
                if (!Advance(obj, defLen, b.size(), &inst)) return -1;
                // A negative count (no instances) reads as a huge one; the bounds end the walk.
                for (DWORD i = 0; i<numInstances&& static_cast<LONG>(numInstances)> 0; ++i) {
                    DWORD instLen = 0, nameOff = 0, blockLen = 0;
                    if (!Dword(b, inst + kInstByteLength, &instLen) ||
                        !Dword(b, inst + kInstNameOffset, &nameOff))
                        return -1;
                    size_t name = 0, cb = 0;
                    // The counter block lies directly behind the instance, and its own length
                    // leads to the next one. Zero lengths are refused because the walk would not
                    // move on.
                    if (instLen == 0 || !Advance(inst, nameOff, b.size(), &name) ||
                        !Advance(inst, instLen, b.size(), &cb) || !Dword(b, cb, &blockLen) || blockLen == 0)
                        return -1;
                    PerfInstance pi;
                    std::string text;
                    // The name is read up to its NUL, the end of the block or 255 characters,
                    // whichever comes first; the stored name length is not consulted.
                    for (size_t p = name; p + 1 < b.size() && text.size() < 255; p += 2) {
                        const std::uint16_t ch = ReadLE16(b.data() + p);
                        if (ch == 0) break;
                        text.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
                    }
                    pi.name = CString(text);
                    pi.counterBlock = cb;
                    pInstances->push_back(pi);
                    // An instance whose counter block claims to run past the end is still listed,
                    // but the walk stops there and the result stays 1.
                    if (!Advance(cb, blockLen, b.size(), &inst)) break;
                }
            }
            return 1;
        }
        // A zero length would stay on the same object. The search then ends as if the object were
        // absent.
        if (total == 0 || !Advance(obj, total, b.size(), &obj)) break;
    }
    return 0;
}

bool ReadPerfCounter32(std::span<const BYTE> b, const PerfInstance& inst, DWORD counterOffset,
                       std::uint32_t* pValue) {
    size_t at = 0;
    DWORD v = 0;
    // The offset counts from the instance's counter block: with that block at 272, the byte count
    // at offset 4 is read at 276.
    if (!Advance(inst.counterBlock, counterOffset, b.size(), &at) || !Dword(b, at, &v)) return false;
    *pValue = v;
    return true;
}

CNetPerfCounter::CNetPerfCounter(std::string procNetDev, std::string sysClassNet)
    : m_procNetDev(std::move(procNetDev)), m_sysClassNet(std::move(sysClassNet)) {
    EnumerateInterfaces();
}

bool CNetPerfCounter::QueryPerfData(std::vector<BYTE>* pBlock) const {
    std::string text;
    if (!ReadText(m_procNetDev, &text)) return false;
    std::vector<NetInterfaceSample> list = ParseNetDev(text);
    for (NetInterfaceSample& s : list) s.speed = LinkSpeed(m_sysClassNet, s.name);
    *pBlock = BuildNetPerfBlock(list);
    return true;
}

// Fills three lists that share one index. When the source cannot be read they stay empty, and
// ReadRate then gives 0 for every index.
void CNetPerfCounter::EnumerateInterfaces() {
    m_names.clear();
    m_bandwidth.clear();
    m_lastRaw.clear();
    std::vector<BYTE> block;
    if (!QueryPerfData(&block)) return;
    DWORD offset = 0;
    std::vector<PerfInstance> instances;
    if (WalkPerfObject(block, kPerfNetObject, kPerfBandwidth, &offset, &instances) != 1) return;
    for (const PerfInstance& inst : instances) {
        std::uint32_t speed = 0;
        // A failed read leaves speed at 0, the value for unknown.
        ReadPerfCounter32(block, inst, offset, &speed);
        m_names.push_back(inst.name);
        m_bandwidth.push_back(speed);
        // Zero marks a count not read yet; GetLastRaw tests for it.
        m_lastRaw.push_back(0);
    }
}

// Measures against the single baseline, so only repeated calls with the same index give a rate.
// Switching to another index returns 0 once and starts a new baseline, and alternating between two
// indexes returns 0 each time.
double CNetPerfCounter::ReadRate(int nIndex) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_names.size()) return 0;
    std::vector<BYTE> block;
    if (!QueryPerfData(&block)) return 1.0;
    DWORD offset = 0;
    std::vector<PerfInstance> instances;
    const int walked = WalkPerfObject(block, kPerfNetObject, kPerfBytesTotal, &offset, &instances);
    if (walked < 0) return 1.0;
    if (walked == 0) return 0;
    for (size_t i = 0; i < instances.size(); ++i) {
        std::uint32_t raw = 0;
        if (!ReadPerfCounter32(block, instances[i], offset, &raw)) return 1.0;
        if (i < m_lastRaw.size()) m_lastRaw[i] = raw;
        // Matched by name, since the interface's position in a new block can differ from its index
        // in the enumerated list.
        if (instances[i].name != m_names[static_cast<size_t>(nIndex)]) continue;
        double result = 0;
        if (nIndex == m_nLastIndex) {
            // A 32-bit count that wrapped moved on by less than half its range; one that went back
            // further than that was reset.
            const std::uint32_t prev = static_cast<std::uint32_t>(m_dLastRaw);
            // Unsigned subtraction carries across a wrap: from 4294967000 to 704 gives 1000. A
            // reset from 5000 to 100 gives 4294962396, above half the range, and so counts as 0.
            const std::uint32_t delta = raw - prev;
            result = delta < 0x80000000u ? static_cast<double>(delta) : 0.0;
        } else {
            m_nLastIndex = nIndex;
        }
        // The baseline moves on even when 0 is returned, so the next call measures from this
        // reading.
        m_dLastRaw = raw;
        return result;
    }
    return 0;
}

// When the stored count is 0 this takes a reading through ReadRate, which also moves the shared
// baseline; the next ReadRate for that index then measures from here.
double CNetPerfCounter::GetLastRaw(int nIndex) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_lastRaw.size()) return 0;
    if (m_lastRaw[static_cast<size_t>(nIndex)] == 0) ReadRate(nIndex);
    return m_lastRaw[static_cast<size_t>(nIndex)];
}
