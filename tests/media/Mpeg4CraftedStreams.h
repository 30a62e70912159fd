// A bit writer and the few MPEG-4 syntax elements the crafted test streams need.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace mp4craft {

class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) Bit((value >> i) & 1);
    }
    void Put(const char* bits) {
        for (; *bits; ++bits) Bit(*bits == '1');
    }
    void Bit(int b) {
        if (m_used == 0) bytes.push_back(0);
        if (b) bytes.back() |= uint8_t(0x80 >> m_used);
        m_used = (m_used + 1) & 7;
    }
    // next_start_code(): a 0 bit, then 1 bits up to the byte boundary.
    void Stuff() {
        Bit(0);
        while (m_used) Bit(1);
    }
    std::vector<uint8_t> bytes;

private:
    int m_used = 0;
};

struct Vol {
    int width = 176, height = 144, interlaced = 0, dataPartitioned = 0, timeResolution = 15;
};

inline int TimeBits(int resolution) {
    int bits = 0;
    while ((1 << bits) < resolution) ++bits;
    return bits < 1 ? 1 : bits;
}

inline void PutVol(BitWriter& w, const Vol& v) {
    w.Put(0x00000100, 32);
    w.Put(0x00000120, 32);
    w.Put(0, 1);  // random_accessible_vol
    w.Put(1, 8);  // simple object
    w.Put(0, 1);  // is_object_layer_identifier
    w.Put(1, 4);  // square pixels
    w.Put(0, 1);  // vol_control_parameters
    w.Put(0, 2);  // rectangular
    w.Put(1, 1);
    w.Put(uint32_t(v.timeResolution), 16);
    w.Put(1, 1);
    w.Put(0, 1);  // fixed_vop_rate
    w.Put(1, 1);
    w.Put(uint32_t(v.width), 13);
    w.Put(1, 1);
    w.Put(uint32_t(v.height), 13);
    w.Put(1, 1);
    w.Put(uint32_t(v.interlaced), 1);
    w.Put(1, 1);  // obmc_disable
    w.Put(0, 1);  // sprite_enable
    w.Put(0, 1);  // not_8_bit
    w.Put(0, 1);  // quant_type
    w.Put(1, 1);  // complexity_estimation_disable
    w.Put(1, 1);  // resync_marker_disable
    w.Put(uint32_t(v.dataPartitioned), 1);
    w.Put(0, 1);  // scalability
    w.Stuff();
}

constexpr int kI = 0, kP = 1, kB = 2;

inline void PutVop(BitWriter& w, int type, int timeBits, int quant = 2, int fcode = 1, int rounding = 0) {
    w.Put(0x000001B6, 32);
    w.Put(uint32_t(type), 2);
    w.Put(0, 1);  // modulo_time_base
    w.Put(1, 1);
    w.Put(1, timeBits);
    w.Put(1, 1);
    w.Put(1, 1);  // vop_coded
    if (type == kP) w.Put(uint32_t(rounding), 1);
    w.Put(0, 3);  // intra_dc_vlc_thr
    w.Put(uint32_t(quant), 5);
    if (type != kI) w.Put(uint32_t(fcode), 3);
    if (type == kB) w.Put(uint32_t(fcode), 3);
}

inline const char* const kDcLum[13] = {"011",       "11",         "10",         "010",     "001",
                                       "0001",      "00001",      "000001",     "0000001", "00000001",
                                       "000000001", "0000000001", "00000000001"};
inline const char* const kDcChrom[13] = {"11",         "10",          "01",          "001",      "0001",
                                         "00001",      "000001",      "0000001",     "00000001", "000000001",
                                         "0000000001", "00000000001", "000000000001"};
inline const char* const kMv[33] = {
    "1",           "01",          "001",         "0001",         "000011",      "0000101",     "0000100",
    "0000011",     "000001011",   "000001010",   "000001001",    "0000010001",  "0000010000",  "0000001111",
    "0000001110",  "0000001101",  "0000001100",  "0000001011",   "0000001010",  "0000001001",  "0000001000",
    "0000000111",  "0000000110",  "0000000101",  "0000000100",   "00000000111", "00000000110", "00000000101",
    "00000000100", "00000000011", "00000000010", "000000000011", "000000000010"};

inline void PutDc(BitWriter& w, bool luma, int diff) {
    int size = 0;
    while ((1 << size) <= std::abs(diff)) ++size;
    w.Put((luma ? kDcLum : kDcChrom)[size]);
    if (size) w.Put(uint32_t(diff >= 0 ? diff : diff + (1 << size) - 1), size);
    if (size > 8) w.Put(1, 1);
}

// An intra macroblock of an I-VOP without AC coefficients; diffs are the six DC differentials.
inline void PutIntraMb(BitWriter& w, const int diffs[6]) {
    w.Put("1");     // mcbpc: intra, cbpc 0
    w.Put("0");     // ac_pred_flag
    w.Put("0011");  // cbpy 0
    for (int b = 0; b < 6; ++b) PutDc(w, b < 4, diffs[b]);
}

// One motion vector difference component.
inline void PutMvd(BitWriter& w, int d, int fcode = 1) {
    const int r = fcode - 1;
    if (d == 0) {
        w.Put(kMv[0]);
        return;
    }
    const int a = std::abs(d) - 1;
    w.Put(kMv[(a >> r) + 1]);
    w.Put(d < 0 ? 1 : 0, 1);
    if (r) w.Put(uint32_t(a & ((1 << r) - 1)), r);
}

// A coded P-macroblock with one vector difference and no coefficients.
inline void PutInterMb(BitWriter& w, int mvdx, int mvdy, int fcode = 1) {
    w.Put("0");   // coded
    w.Put("1");   // mcbpc: inter, cbpc 0
    w.Put("11");  // cbpy: none coded
    PutMvd(w, mvdx, fcode);
    PutMvd(w, mvdy, fcode);
}

// A flat I-VOP of the given luma and chroma value (every DC after the first predicted).
inline std::vector<uint8_t> FlatIntraFrame(const Vol& v, bool withVol, int luma, int chroma) {
    BitWriter w;
    if (withVol) PutVol(w, v);
    PutVop(w, kI, TimeBits(v.timeResolution));
    const int mbs = ((v.width + 15) / 16) * ((v.height + 15) / 16);
    for (int i = 0; i < mbs; ++i) {
        const int first[6] = {luma - 128, 0, 0, 0, chroma - 128, chroma - 128};
        const int none[6] = {0, 0, 0, 0, 0, 0};
        PutIntraMb(w, i == 0 ? first : none);
    }
    w.Stuff();
    return w.bytes;
}

}  // namespace mp4craft
