// Network interface counters in the shape of the performance-data value "510": a block of the
// network interface object with its instances (one per interface, loopback left out) and their
// counters 388 (bytes in + out, low 32 bits) and 520 (link speed in bits per second, 0 when unknown).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr DWORD kPerfNetObject = 510;
inline constexpr DWORD kPerfBytesTotal = 388;
inline constexpr DWORD kPerfBandwidth = 520;

// Sizes of the block's headers, and where the fields the walk reads lie in them.
namespace perfblock {
inline constexpr size_t kDataBlockSize = 88;       // header of the whole block
inline constexpr size_t kDataTotalLength = 20;     // DWORD TotalByteLength
inline constexpr size_t kDataHeaderLength = 24;    // DWORD HeaderLength
inline constexpr size_t kDataNumObjects = 28;      // DWORD NumObjectTypes
inline constexpr size_t kObjectSize = 64;          // an object type
inline constexpr size_t kObjTotalLength = 0;       // DWORD TotalByteLength
inline constexpr size_t kObjDefinitionLength = 4;  // DWORD DefinitionLength
inline constexpr size_t kObjHeaderLength = 8;      // DWORD HeaderLength
inline constexpr size_t kObjNameIndex = 12;        // DWORD ObjectNameTitleIndex
inline constexpr size_t kObjNumCounters = 32;      // DWORD NumCounters
inline constexpr size_t kObjNumInstances = 40;     // LONG NumInstances
inline constexpr size_t kCounterDefSize = 40;      // a counter definition
inline constexpr size_t kCtrByteLength = 0;        // DWORD ByteLength
inline constexpr size_t kCtrNameIndex = 4;         // DWORD CounterNameTitleIndex
inline constexpr size_t kCtrSize = 32;             // DWORD CounterSize
inline constexpr size_t kCtrOffset = 36;           // DWORD CounterOffset
inline constexpr size_t kInstanceSize = 24;        // an instance definition
inline constexpr size_t kInstByteLength = 0;       // DWORD ByteLength
inline constexpr size_t kInstNameOffset = 16;      // DWORD NameOffset
inline constexpr size_t kInstNameLength = 20;      // DWORD NameLength (bytes, with the NUL)
}  // namespace perfblock

struct NetInterfaceSample {
    std::string name;
    std::uint32_t bytes = 0;  // received + sent, low 32 bits
    std::uint32_t speed = 0;  // bits per second, 0 unknown
};

// The interfaces of /proc/net/dev text in file order, loopback left out; odd lines are skipped.
std::vector<NetInterfaceSample> ParseNetDev(const std::string& text);
// The block for these interfaces: one object 510 with counters 388 and 520.
std::vector<BYTE> BuildNetPerfBlock(const std::vector<NetInterfaceSample>& interfaces);

// One instance of a walked object: its name and its counter block's position in the block.
struct PerfInstance {
    CString name;
    size_t counterBlock = 0;
};
// Finds object objectIndex and its counter counterIndex in the block; every offset is checked.
// 1: found (offset of the counter in an instance's counter block, instances listed); 0: the object is
// absent; -1: the object is there without the counter, or the block is broken.
int WalkPerfObject(std::span<const BYTE> block, DWORD objectIndex, DWORD counterIndex, DWORD* pCounterOffset,
                   std::vector<PerfInstance>* pInstances);
// The counter's unsigned 32-bit value in an instance's counter block, or false when out of bounds.
bool ReadPerfCounter32(std::span<const BYTE> block, const PerfInstance& inst, DWORD counterOffset,
                       std::uint32_t* pValue);

class CNetPerfCounter {
public:
    // The sources are files so tests can give fixtures; the interface list is read here, once.
    explicit CNetPerfCounter(std::string procNetDev = "/proc/net/dev",
                             std::string sysClassNet = "/sys/class/net");

    void EnumerateInterfaces();
    // Bytes since the last reading of the same interface; 0 for an unknown index, the first reading,
    // an absent interface or a counter that went back; 1.0 when the data cannot be read.
    double ReadRate(int nIndex);
    double GetLastRaw(int nIndex);

    const std::vector<CString>& Names() const { return m_names; }
    const std::vector<std::uint32_t>& Bandwidths() const { return m_bandwidth; }

    // The current block of value "510"; false when the source cannot be read.
    bool QueryPerfData(std::vector<BYTE>* pBlock) const;

private:
    std::string m_procNetDev, m_sysClassNet;
    std::vector<CString> m_names;
    std::vector<std::uint32_t> m_bandwidth;
    std::vector<std::uint32_t> m_lastRaw;
    double m_dLastRaw = 0;
    int m_nLastIndex = -1;
};
