/*
 * Splits a buffer of start-code-delimited H.264 data into units, removes the emulation prevention
 * bytes and parses each unit by type, counting for a WatermarkState which slices could be
 * compared. H264DecodeFrame drives the work: parameter sets go into tables in H264Context, and a
 * slice header copies the pair it names into the context. DecodeSliceData then walks CAVLC
 * macroblocks from the very bit where the header stopped. The parsers share that context and its
 * bit reader, so each field must be consumed in order even when its value is dropped. H264Init
 * must come before decoding and H264Close after it.
 */
#include "client/h264/H264Parser.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Largest padding a bit-reader window may touch past the payload.
constexpr size_t kPadding = 16;
// Slices bigger than this are not plausible for the pictures the parser accepts.
constexpr size_t kMaxNalSize = 64u << 20;

// Profiles whose SPS carries the chroma format, bit depth and scaling list fields. A profile
// missing here would have those bits read as the fields that follow them, which shifts the rest of
// the set.
bool IsHighProfile(int p) {
    switch (p) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            return true;
        default:
            return false;
    }
}

// scaling_list(): only its syntax matters here.
bool SkipScalingList(H264BitReader& br, int size) {
    // Entries are coded as differences from the previous one, starting at 8. Once next becomes 0
    // no more differences are in the stream, so the loop runs on without reading: a first delta of
    // -8 gives (8 - 8 + 256) % 256 = 0 and the list costs one code.
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int delta = br.ReadSe();
            if (delta < -128 || delta > 127 || br.error) return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

// Fills one entry of spsTable. The caller ignores the return value, so the valid flag, set as the
// last step, is what tells ParsePps and DecodeSliceHeader that the set can be used. A bad id
// returns before the table is touched; a later failure has already wiped the older set with that
// id.
int ParseSps(H264Context* h, H264BitReader& br) {
    int profile = static_cast<int>(br.Read(8));
    br.Read(8);  // constraint flags and reserved bits
    int level = static_cast<int>(br.Read(8));
    uint32_t id = br.ReadUe();
    if (br.error || id >= 32) {
        H264Log(h, 0, "%s_id (%d) out of range\n", "sps", static_cast<int>(id));
        return -1;
    }
    if (!h->spsTable[id]) h->spsTable[id] = std::make_unique<H264Sps>();
    H264Sps& s = *h->spsTable[id];
    s = H264Sps{};  // a half-read set stays marked invalid
    s.profileIdc = profile;
    s.levelIdc = level;
    if (IsHighProfile(profile)) {
        s.chromaFormatIdc = static_cast<int>(br.ReadUe());
        if (s.chromaFormatIdc > 3) return -1;
        if (s.chromaFormatIdc == 3) br.Read1();  // separate_colour_plane_flag
        s.bitDepthLuma = static_cast<int>(br.ReadUe()) + 8;
        s.bitDepthChroma = static_cast<int>(br.ReadUe()) + 8;
        s.transformBypass = br.Read1();
        if (br.Read1()) {
            // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64. 4:4:4 has six of
            // the larger ones instead of two.
            int lists = s.chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i)
                if (br.Read1() && !SkipScalingList(br, i < 6 ? 16 : 64)) return -1;
        }
    }
    // The limit of 12 keeps log2MaxFrameNum within 4 to 16, which bounds both the read width in
    // DecodeSliceHeader and the shift in ParseRefPicListModification.
    uint32_t v = br.ReadUe();
    if (v > 12) return -1;
    s.log2MaxFrameNum = static_cast<int>(v) + 4;
    s.pocType = static_cast<int>(br.ReadUe());
    // Type 0 carries the width of a field read later in each slice header, type 1 a list of
    // offsets that are read and dropped, and type 2 nothing.
    if (s.pocType == 0) {
        v = br.ReadUe();
        if (v > 12) return -1;
        s.log2MaxPocLsb = static_cast<int>(v) + 4;
    } else if (s.pocType == 1) {
        s.deltaPicOrderAlwaysZero = br.Read1();
        br.ReadSe();
        br.ReadSe();
        uint32_t cycle = br.ReadUe();
        if (cycle > 255) {
            H264Log(h, 0, "poc_cycle_length overflow %u\n", cycle);
            return -1;
        }
        // Both the cap of 255 and the error test bound this loop, so a damaged count cannot keep
        // it going past the end of the data.
        for (uint32_t i = 0; i < cycle && !br.error; ++i) br.ReadSe();
    } else if (s.pocType != 2) {
        H264Log(h, 0, "illegal POC type %d\n", s.pocType);
        return -1;
    }
    v = br.ReadUe();
    if (v > 30) {
        H264Log(h, 0, "too many reference frames\n");
        return -1;
    }
    s.numRefFrames = static_cast<int>(v);
    br.Read1();  // gaps_in_frame_num_value_allowed_flag
    uint32_t w = br.ReadUe() + 1, hm = br.ReadUe() + 1;
    s.frameMbsOnly = br.Read1();
    if (!s.frameMbsOnly) s.mbaff = br.Read1();
    // With interlaced tools a map unit covers two macroblock rows: 34 units make 68 rows, or 1088
    // lines.
    uint32_t hFrame = hm * (s.frameMbsOnly ? 1 : 2);
    // The 1024 limits are tested first, so the products by 16 stay within an int. At that limit
    // (16384 + 128) squared is 272646144, still under the bound in H264CheckPictureSize, so within
    // these limits the call rejects only a zero width or height.
    if (br.error || w > 1024 || hFrame > 1024 ||
        H264CheckPictureSize(h, static_cast<int>(w) * 16, static_cast<int>(hFrame) * 16) < 0) {
        H264Log(h, 0, "mb_width/height overflow\n");
        return -1;
    }
    s.mbWidth = static_cast<int>(w);
    s.mbHeightMapUnits = static_cast<int>(hm);
    s.direct8x8Inference = br.Read1();
    // This is only logged; the set is still accepted.
    if (s.mbaff && !s.direct8x8Inference) H264Log(h, 0, "MBAFF + !direct_8x8_inference is not implemented\n");
    if (br.Read1()) {
        s.cropLeft = static_cast<int>(br.ReadUe());
        s.cropRight = static_cast<int>(br.ReadUe());
        s.cropTop = static_cast<int>(br.ReadUe());
        s.cropBottom = static_cast<int>(br.ReadUe());
        if (s.cropLeft || s.cropTop)
            H264Log(h, 0, "insane cropping not completely supported, this could look slightly wrong ...\n");
    }
    // The VUI carries nothing the macroblock layer reads.
    if (br.error) return -1;
    s.valid = true;
    return 0;
}

// Fills one entry of ppsTable and, like ParseSps, reports success through the valid flag. The SPS
// it names must already have been parsed, because the number of scaling lists further down depends
// on its chroma format. DecodeSliceHeader looks that SPS up again, since a later unit may have
// replaced it.
int ParsePps(H264Context* h, H264BitReader& br) {
    uint32_t id = br.ReadUe();
    if (br.error || id >= 256) {
        H264Log(h, 0, "%s_id (%d) out of range\n", "pps", static_cast<int>(id));
        return -1;
    }
    uint32_t spsId = br.ReadUe();
    if (br.error || spsId >= 32 || !h->spsTable[spsId] || !h->spsTable[spsId]->valid) {
        H264Log(h, 0, "sps_id out of range\n");
        return -1;
    }
    if (!h->ppsTable[id]) h->ppsTable[id] = std::make_unique<H264Pps>();
    H264Pps& p = *h->ppsTable[id];
    p = H264Pps{};
    p.spsId = static_cast<int>(spsId);
    p.cabac = br.Read1();
    p.picOrderPresent = br.Read1();
    if (br.ReadUe() > 0) {
        // Slice groups: the map is not followed, so slices of this set are refused.
        H264Log(h, 0, "FMO not supported\n");
        p.fmo = true;
        return -1;
    }
    // Reference counts are coded minus one, so 1 to 32 are accepted after the addition.
    uint32_t r0 = br.ReadUe() + 1, r1 = br.ReadUe() + 1;
    if (r0 > 32 || r1 > 32) {
        H264Log(h, 0, "reference overflow (pps)\n");
        return -1;
    }
    p.numRefIdxDefault[0] = static_cast<int>(r0);
    p.numRefIdxDefault[1] = static_cast<int>(r1);
    p.weightedPred = br.Read1();
    p.weightedBipredIdc = static_cast<int>(br.Read(2));
    // Both quantisers are coded relative to 26: a coded 2 gives 28, and -26 to 25 is the accepted
    // span.
    int qp = br.ReadSe() + 26;
    int qs = br.ReadSe() + 26;
    int off = br.ReadSe();
    if (qp < 0 || qp > 51 || qs < 0 || qs > 51 || off < -12 || off > 12) return -1;
    p.initQp = qp;
    p.initQs = qs;
    // The second chroma offset equals the first unless the optional tail below supplies its own.
    p.chromaQpOffset[0] = p.chromaQpOffset[1] = off;
    p.deblockingControlPresent = br.Read1();
    p.constrainedIntraPred = br.Read1();
    p.redundantPicCntPresent = br.Read1();
    // No flag announces this tail; only leftover bits do. The test relies on H264DecodeFrame
    // having cut the stop bit and trailing zeros from the bit count, otherwise they would be taken
    // for more fields.
    if (!br.error && !br.AtEnd()) {
        p.transform8x8 = br.Read1();
        if (br.Read1()) {
            int chroma = h->spsTable[spsId]->chromaFormatIdc;
            // Six 4x4 lists are always counted; 8x8 lists add two, or six for 4:4:4, only when the
            // 8x8 transform is on.
            int lists = 6 + (p.transform8x8 ? (chroma == 3 ? 6 : 2) : 0);
            for (int i = 0; i < lists; ++i)
                if (br.Read1() && !SkipScalingList(br, i < 6 ? 16 : 64)) return -1;
        }
        off = br.ReadSe();
        if (off < -12 || off > 12) return -1;
        p.chromaQpOffset[1] = off;
    }
    if (br.error) return -1;
    p.valid = true;
    return 0;
}

// Walks the messages of an SEI unit for one thing: the build number in an x264 text, stored in
// encoderBuild. That field keeps its earlier value when no text matches, and a malformed message
// ends the walk without an error.
void ParseSei(H264Context* h, H264BitReader& br) {
    while (br.BitsLeft() > 16) {
        uint32_t type = 0, size = 0;
        uint32_t b;
        // Type and size are each a sum of bytes that continues while a byte is 255, so 255 then 10
        // means 265.
        do {
            b = br.Read(8);
            type += b;
        } while (b == 255 && !br.error);
        do {
            b = br.Read(8);
            size += b;
        } while (b == 255 && !br.error);
        // The payload must lie inside what is left of the unit.
        if (br.error || size > br.BitsLeft() / 8) return;
        // The start is kept so that the reader can be put back and moved by the declared size,
        // however much of the text was read.
        uint32_t start = br.pos;
        if (type == 5 && size >= 16) {
            char text[64] = {};
            // The first 16 bytes are an identifier, not text. At most 63 characters are copied
            // into the zeroed array, which leaves a terminator for sscanf.
            uint32_t n = std::min<uint32_t>(size - 16, sizeof(text) - 1);
            br.Skip(16 * 8);
            for (uint32_t i = 0; i < n; ++i) text[i] = static_cast<char>(br.Read(8));
            int build = -1;
            if (std::sscanf(text, "x264 - core %d", &build) == 1 && build >= 0) h->encoderBuild = build;
        } else if (type == 5) {
            return;
        }
        br.pos = start;
        br.Skip(size * 8);
        br.AlignByte();
    }
}

int ParseRefPicListModification(H264Context* h, H264BitReader& br) {
    // Field pictures double the range of picture numbers: a log2 value of 4 gives 16 for a frame
    // and 32 for a field.
    const int maxPicNum = (1 << h->sps.log2MaxFrameNum) * (h->fieldPic ? 2 : 1);
    for (int list = 0; list < h->listCount; ++list) {
        if (!br.Read1()) continue;
        for (int i = 0;; ++i) {
            uint32_t idc = br.ReadUe();
            if (br.error) return -1;
            // The value 3 ends the list and is tested before the count, so a list with exactly
            // numRefIdx commands is accepted.
            if (idc == 3) break;
            if (i >= h->numRefIdx[list]) {
                H264Log(h, 0, "reference count overflow\n");
                return -1;
            }
            if (idc > 3) {
                H264Log(h, 0, "illegal reordering_of_pic_nums_idc\n");
                return -1;
            }
            uint32_t v = br.ReadUe();
            // Commands 0 and 1 carry a difference minus one, so with maxPicNum 32 the largest
            // accepted v is 31. Command 2 carries a long-term index instead.
            if (idc < 2 && v + 1 > static_cast<uint32_t>(maxPicNum)) {
                H264Log(h, 0, "abs_diff_pic_num overflow\n");
                return -1;
            }
            if (idc == 2 && v > 31) {
                H264Log(h, 0, "long_term_pic_idx overflow\n");
                return -1;
            }
            // The reference lists are never filled: every named picture is missing.
            H264Log(h, 0, "reference picture missing during reorder\n");
        }
    }
    return br.error ? -1 : 0;
}

// Weights and offsets are range-checked and then dropped; the point is to leave the reader behind
// the table. The chroma part is read without a condition because DecodeSliceHeader has already
// refused every format but 4:2:0.
int ParsePredWeightTable(H264Context* h, H264BitReader& br) {
    uint32_t lumaDenom = br.ReadUe();
    uint32_t chromaDenom = br.ReadUe();
    if (lumaDenom > 7 || chromaDenom > 7) return -1;
    for (int list = 0; list < h->listCount; ++list) {
        for (int i = 0; i < h->numRefIdx[list]; ++i) {
            if (br.Read1()) {
                int w = br.ReadSe(), o = br.ReadSe();
                if (w < -128 || w > 127 || o < -128 || o > 127) return -1;
            }
            if (br.Read1()) {
                for (int c = 0; c < 2; ++c) {
                    int w = br.ReadSe(), o = br.ReadSe();
                    if (w < -128 || w > 127 || o < -128 || o > 127) return -1;
                }
            }
            if (br.error) return -1;
        }
    }
    return 0;
}

// Reads past the reference marking commands without applying them. An IDR slice has just two flags
// here; other slices have a flag and, if it is set, commands up to a 0.
int ParseDecRefPicMarking(H264Context* h, H264BitReader& br) {
    if (h->nalUnitType == 5) {
        br.Read1();  // no_output_of_prior_pics_flag
        br.Read1();  // long_term_reference_flag
        return br.error ? -1 : 0;
    }
    if (!br.Read1()) return br.error ? -1 : 0;
    for (int i = 0; i < 66; ++i) {
        uint32_t op = br.ReadUe();
        if (br.error) return -1;
        if (op == 0) return 0;
        if (op > 6) {
            H264Log(h, 0, "illegal memory management control operation %d\n", static_cast<int>(op));
            return -1;
        }
        // Commands 1 and 3 name a short-term picture. No reference list is kept to look it up in,
        // so this is logged and parsing goes on.
        if (op == 1 || op == 3) {
            br.ReadUe();
            H264Log(h, 0, "illegal short ref in memory management control operation %d\n",
                    static_cast<int>(op));
        }
        // Command 3 has a second operand, which is read here after the one above; command 5 has
        // none and matches neither branch.
        if (op == 2 || op == 3 || op == 6 || op == 4) {
            uint32_t idx = br.ReadUe();
            // Indices 16 to 31 pass only for command 2 in a field picture. Command 4 carries a
            // count rather than an index, so 0 to 32 is its range.
            bool bad = idx >= 32 || (idx >= 16 && !(op == 2 && h->fieldPic));
            if (op == 4) bad = idx > 32;  // max_long_term_frame_idx_plus1
            if (bad) {
                H264Log(h, 0, "illegal long ref in memory management control operation %d\n",
                        static_cast<int>(op));
                return -1;
            }
        }
    }
    // More than 66 commands: the list does not end where it must.
    return -1;
}

// Expects mbWidth and mbHeight to be set. A failed allocation is turned into -1 and leaves
// initialised false, so the next slice tries again.
int AllocatePictureTables(H264Context* h) {
    h->mbCount = h->mbWidth * h->mbHeight;
    try {
        h->mbs.assign(static_cast<size_t>(h->mbCount), H264MbInfo{});
    } catch (...) {
        H264Log(h, 0, "Cannot allocate memory.");
        return -1;
    }
    h->initialised = true;
    return 0;
}

// Clamps the sum to 0..51, then maps it. Values up to 29 map to themselves and higher ones grow
// more slowly: luma 40 with offset 0 gives 36, with offset -2 it gives entry 38, which is 35.
int ChromaQp(int qp, int offset) {
    static const uint8_t kQpc[52] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                     18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 29, 30, 31, 32, 32, 33,
                                     34, 34, 35, 35, 36, 36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};
    return kQpc[std::clamp(qp + offset, 0, 51)];
}

// Reads the header up to the first bit of macroblock data, where DecodeSliceData takes over.
// Fields of the context are overwritten along the way, so after -1 they may mix two slices and the
// slice data must not be parsed.
int DecodeSliceHeader(H264Context* h, H264BitReader& br) {
    uint32_t firstMb = br.ReadUe();
    uint32_t type = br.ReadUe();
    if (br.error || type > 9) {
        H264Log(h, 0, "slice type too large (%d) at %d %d\n", static_cast<int>(type), h->mbX, h->mbY);
        return -1;
    }
    h->sliceTypeFixed = type > 4;
    static const int kMap[5] = {kSliceP, kSliceB, kSliceI, kSliceSP, kSliceSI};
    int sliceType = kMap[type % 5];
    if (sliceType == kSliceSP || sliceType == kSliceSI) {
        // No macroblock parse exists for these types.
        H264Log(h, 0, "SP/SI slice not supported\n");
        return -1;
    }
    // haveReference is set at the end of a successful header with a nonzero nalRefIdc, so B slices
    // are refused until one has been seen.
    if (sliceType == kSliceB && !h->haveReference) {
        H264Log(h, 0, "B picture before any references, skipping\n");
        return -1;
    }
    uint32_t ppsId = br.ReadUe();
    if (br.error || ppsId >= 256) {
        H264Log(h, 0, "pps_id out of range\n");
        return -1;
    }
    if (!h->ppsTable[ppsId] || !h->ppsTable[ppsId]->valid) {
        H264Log(h, 0, "non existing PPS referenced\n");
        return -1;
    }
    const H264Pps& pps = *h->ppsTable[ppsId];
    if (!h->spsTable[pps.spsId] || !h->spsTable[pps.spsId]->valid) {
        H264Log(h, 0, "non existing SPS referenced\n");
        return -1;
    }
    // Both sets are copied, so a parameter set unit that rewrites its table entry does not change
    // the slice in hand.
    h->pps = pps;
    h->sps = *h->spsTable[pps.spsId];
    const H264Sps& sps = h->sps;
    // Only 8-bit 4:2:0 macroblocks are parsed.
    if (sps.chromaFormatIdc != 1 || sps.bitDepthLuma != 8 || sps.bitDepthChroma != 8) {
        H264Log(h, 0, "unsupported chroma format or bit depth\n");
        return -1;
    }
    int mbW = sps.mbWidth;
    int mbH = sps.mbHeightMapUnits * (sps.frameMbsOnly ? 1 : 2);
    // Cropping is coded in units of 2 luma samples, or 4 vertically when the stream may be
    // interlaced. For 68 rows, 1088 - 2 * 4 or 1088 - 4 * 2 both give 1080. The minima cap what is
    // cut off at 14 samples, or 12 in the interlaced case.
    int width = 16 * mbW - 2 * std::min(sps.cropRight, 7);
    int height = sps.frameMbsOnly ? 16 * mbH - 2 * std::min(sps.cropBottom, 7)
                                  : 16 * mbH - 4 * std::min(sps.cropBottom, 3);
    if (h->initialised &&
        (mbW != h->mbWidth || mbH != h->mbHeight || width != h->width || height != h->height)) {
        // New size: tables are rebuilt; nothing of the old picture is used again.
        h->mbs.clear();
        h->initialised = false;
    }
    if (!h->initialised) {
        if (H264CheckPictureSize(h, width, height) < 0) return -1;
        h->mbWidth = mbW;
        h->mbHeight = mbH;
        h->width = width;
        h->height = height;
        if (AllocatePictureTables(h) < 0) return -1;
    }
    h->frameNum = static_cast<int>(br.Read(sps.log2MaxFrameNum));
    // These flags are present only when the SPS allows interlacing, so they are cleared first to
    // drop the previous slice's values.
    h->fieldPic = false;
    h->bottomField = false;
    if (!sps.frameMbsOnly && br.Read1()) {
        h->fieldPic = true;
        h->bottomField = br.Read1();
    }
    h->mbaffFrame = sps.mbaff && !h->fieldPic;
    const bool doubled = h->fieldPic || h->mbaffFrame;
    // Fields and MBAFF frames count addresses in steps that cover two frame macroblocks, hence the
    // doubling before the comparison. The 64-bit type keeps the shift from wrapping for a huge
    // address.
    if (static_cast<uint64_t>(firstMb) << (doubled ? 1 : 0) >= static_cast<uint64_t>(h->mbCount)) {
        H264Log(h, 0, "first_mb_in_slice overflow\n");
        return -1;
    }
    // With a width of 45, address 100 is column 10, row 2. When doubled, that becomes row 4, or
    // row 5 for a bottom field.
    h->firstMbX = static_cast<int>(firstMb % static_cast<uint32_t>(mbW));
    h->firstMbY = static_cast<int>(firstMb / static_cast<uint32_t>(mbW));
    if (doubled) h->firstMbY = 2 * h->firstMbY + (h->fieldPic && h->bottomField ? 1 : 0);
    if (h->nalUnitType == 5) br.ReadUe();  // idr_pic_id
    // Picture order values are not used, but they must be consumed with exactly the widths and
    // conditions of the active sets.
    if (sps.pocType == 0) {
        br.Read(sps.log2MaxPocLsb);
        if (h->pps.picOrderPresent && !h->fieldPic) br.ReadSe();
    } else if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        br.ReadSe();
        if (h->pps.picOrderPresent && !h->fieldPic) br.ReadSe();
    }
    h->redundantPicCnt = h->pps.redundantPicCntPresent ? static_cast<int>(br.ReadUe()) : 0;
    h->numRefIdx[0] = h->pps.numRefIdxDefault[0];
    h->numRefIdx[1] = h->pps.numRefIdxDefault[1];
    if (sliceType == kSliceB) h->directSpatial = br.Read1();
    if (sliceType != kSliceI) {
        if (br.Read1()) {
            uint32_t r0 = br.ReadUe() + 1;
            // Only B slices code a second count. The 1 used for other types is cleared to 0 below.
            uint32_t r1 = sliceType == kSliceB ? br.ReadUe() + 1 : 1;
            if (r0 > 32 || r1 > 32) {
                H264Log(h, 0, "reference overflow\n");
                h->numRefIdx[0] = h->numRefIdx[1] = 1;
                return -1;
            }
            h->numRefIdx[0] = static_cast<int>(r0);
            h->numRefIdx[1] = static_cast<int>(r1);
        }
    }
    // These counts drive the loops of the two list parsers called next, so they must be final
    // here.
    h->listCount = sliceType == kSliceB ? 2 : sliceType == kSliceP ? 1 : 0;
    if (h->listCount < 2) h->numRefIdx[1] = 0;
    if (h->listCount < 1) h->numRefIdx[0] = 0;
    if (sliceType == kSliceB && h->fieldPic && h->directSpatial)
        H264Log(h, 0, "PAFF + spatial direct mode is not implemented\n");
    if (ParseRefPicListModification(h, br) < 0) return -1;
    // For B slices only mode 1 sends an explicit table; the other modes have no bits here.
    if ((h->pps.weightedPred && sliceType == kSliceP) ||
        (h->pps.weightedBipredIdc == 1 && sliceType == kSliceB))
        if (ParsePredWeightTable(h, br) < 0) return -1;
    if (h->nalRefIdc && ParseDecRefPicMarking(h, br) < 0) return -1;
    if (h->pps.cabac && sliceType != kSliceI) {
        if (br.ReadUe() > 2) {
            H264Log(h, 0, "cabac_init_idc overflow\n");
            return -1;
        }
    }
    int qp = h->pps.initQp + br.ReadSe();
    if (br.error || qp < 0 || qp > 51) {
        H264Log(h, 0, "QP %u out of range\n", static_cast<unsigned>(qp));
        return -1;
    }
    h->qp = qp;
    // Each chroma plane has its own offset, so the two derived quantisers may differ.
    h->chromaQp[0] = ChromaQp(qp, h->pps.chromaQpOffset[0]);
    h->chromaQp[1] = ChromaQp(qp, h->pps.chromaQpOffset[1]);
    h->disableDeblocking = 0;
    h->sliceAlpha = h->sliceBeta = 0;
    if (h->pps.deblockingControlPresent) {
        uint32_t idc = br.ReadUe();
        if (idc > 2) {
            H264Log(h, 0, "deblocking_filter_idc %u out of range\n", idc);
            return -1;
        }
        h->disableDeblocking = static_cast<int>(idc);
        // Value 1 turns the filter off and no offsets follow it. Otherwise they are coded at half
        // their value, so 3 becomes 6.
        if (idc != 1) {
            h->sliceAlpha = br.ReadSe() * 2;
            h->sliceBeta = br.ReadSe() * 2;
        }
    }
    if (br.error) return -1;
    // Set only after the last failing exit, so a rejected header changes neither the slice type,
    // nor the reference flag, nor the numbering. sliceNum starts at 1.
    h->sliceType = sliceType;
    h->lastSliceType = sliceType;
    if (h->nalRefIdc) h->haveReference = true;
    h->sliceCounter++;
    h->sliceNum = h->sliceCounter;
    return 0;
}

// Runs the macroblocks of the slice. Returns 0 when the slice was parsed to
// the end of its data, -1 on a macroblock error or data left over.
int DecodeSliceData(H264Context* h, int* mbParsed, bool* atEnd) {
    // This must be the reader that DecodeSliceHeader just used, still at the position where it
    // stopped.
    H264BitReader& br = h->br;
    h->skipRun = -1;
    h->prevMbSkipped = false;
    h->mbX = h->firstMbX;
    h->mbY = h->firstMbY;
    h->unaddressable = false;
    // A field occupies every second row of the frame, and an MBAFF frame advances by pairs of
    // rows, so both move down by two.
    const int step = (h->fieldPic || h->mbaffFrame) ? 2 : 1;
    *mbParsed = 0;
    *atEnd = false;
    for (;;) {
        int n = h->mbaffFrame ? 2 : 1;
        for (int i = 0; i < n; ++i) {
            int yTop = h->mbY;
            // In MBAFF the second macroblock of a pair lies one row lower. mbY is moved only for
            // the parse and then put back, because the advance below works from the top row of the
            // pair.
            h->mbY = yTop + i;
            int r = ParseMacroblockCavlc(h);
            h->mbY = yTop;
            if (r < 0) {
                H264Log(h, 0, "error while decoding MB %d %d\n", h->mbX, h->mbY + i);
                return -1;
            }
            ReconstructMacroblock(h);
            ++*mbParsed;
        }
        if (++h->mbX >= h->mbWidth) {
            h->mbX = 0;
            h->mbY += step;
        }
        // Past the last row, the slice counts as complete only if the bits were used up exactly
        // and no skipped macroblocks are still owed.
        if (h->mbY >= h->mbHeight) {
            *atEnd = br.pos == br.sizeBits && h->skipRun <= 0;
            return *atEnd ? 0 : -1;
        }
        // Skipped macroblocks take no bits of their own, so with a positive skipRun the loop goes
        // on even at the end of the data. A reader that has run beyond sizeBits yields -1.
        if (br.AtEnd() && h->skipRun <= 0) {
            *atEnd = br.pos == br.sizeBits;
            return *atEnd ? 0 : -1;
        }
    }
}

// Attaches the slice's watermark buffers; within one call the buffers of the
// first slice are reused (same picture), never leaked or dropped.
bool AttachWatermarkBuffers(H264Context* h, WatermarkState* s, bool firstInCall) {
    // Rounding down and adding one gives at least one bit per macroblock: 396 macroblocks give 12
    // + 1 = 13 words, or 416 bits.
    const int words = (h->mbCount >> 5) + 1;
    if (firstInCall || s->mbFlagsCount != h->mbCount || s->mismatchWordCount != words || !s->mbFlags ||
        !s->mismatchBits) {
        WatermarkReleaseBuffers(s);
        s->mismatchBits = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(words), sizeof(uint32_t)));
        s->mbFlags = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(h->mbCount), 1));
        if (!s->mismatchBits || !s->mbFlags) {
            // If either allocation failed, both are released, so the state never keeps just one of
            // the pair.
            WatermarkReleaseBuffers(s);
            return false;
        }
        s->mbFlagsCount = h->mbCount;
    }
    s->mismatchWordCount = words;
    return true;
}

}  // namespace

// Each message overwrites lastMessage, so only the newest one remains. It is cut to the buffer
// size, the level has no effect, and a null context is ignored.
void H264Log(H264Context* h, int /*level*/, const char* fmt, ...) {
    if (!h) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(h->lastMessage, sizeof(h->lastMessage), fmt, ap);
    va_end(ap);
}

// Widens to 64 bits before multiplying, so large sizes cannot wrap below the limit. For 1920x1088
// the product is 2048 * 1216 = 2490368.
int H264CheckPictureSize(H264Context* h, int width, int height) {
    if (width > 0 && height > 0 && (int64_t(width) + 128) * (int64_t(height) + 128) < 536870911) return 0;
    H264Log(h, 0, "picture size invalid (%ux%u)\n", static_cast<unsigned>(width),
            static_cast<unsigned>(height));
    return -1;
}

int H264Init(H264Context* h) {
    if (!h) return -1;
    InitCavlcTables(&h->tables);
    return 0;
}

void H264Close(H264Context* h) {
    if (!h) return;
    // clear alone keeps the capacity; shrink_to_fit asks for the memory to be given back.
    for (auto& b : h->unescape) {
        b.clear();
        b.shrink_to_fit();
    }
    h->mbs.clear();
    h->mbs.shrink_to_fit();
    h->initialised = false;
    FreeCavlcTables(&h->tables);
}

// Handles one access unit per call. It returns the bytes consumed, 0 for empty input, and -1 for a
// null context, an oversized unit or a failed buffer allocation. Damaged slices do not fail the
// call; they show up in the state's counters, its nalResult and the trace.
int H264DecodeFrame(H264Context* h, WatermarkState* state, const uint8_t* data, int length) {
    if (!h) return -1;
    h->wm = state;
    if (length <= 0 || !data) return 0;
    // s is null when checking is off. The stream is parsed all the same, and the counters are left
    // alone.
    WatermarkState* s = state && state->enabled ? state : nullptr;
    if (s) {
        // The verdict covers the whole access unit.
        s->mismatchCount = 0;
        s->comparedSlices = 0;
        s->uncheckedSlices = 0;
        s->comparedMbs = 0;
        s->pictureMbs = 0;
    }
    bool buffersAttached = false;
    const size_t len = static_cast<size_t>(length);
    size_t pos = 0;
    for (;;) {
        while (pos + 3 <= len && !(data[pos] == 0 && data[pos + 1] == 0 && data[pos + 2] == 1)) ++pos;
        // A unit needs a three-byte start code and a header byte. pos never exceeds len, so the
        // subtraction cannot wrap.
        if (len - pos < 4) break;
        pos += 3;
        const uint8_t header = data[pos];
        // A header byte of 0x65 gives nalRefIdc 3 and type 5.
        h->nalRefIdc = (header >> 5) & 3;
        h->nalUnitType = header & 31;
        // Payload ends at the next 00 00 0x (x <= 2) or at the end of the data.
        // Only zero bytes can begin the next start code: memchr skips the rest.
        size_t start = pos + 1, end = start;
        while (end < len) {
            const void* z = std::memchr(data + end, 0, len - end);
            if (!z) {
                end = len;
                break;
            }
            end = static_cast<size_t>(static_cast<const uint8_t*>(z) - data);
            // Stopping at 00 00 00 as well as 00 00 01 leaves zero padding and four-byte start
            // codes out of the payload.
            if (end + 2 < len && data[end + 1] == 0 && data[end + 2] <= 2) break;
            ++end;
        }
        if (end - start > kMaxNalSize) return -1;
        // The buffer is reused by later units, so what the bit reader sees is valid only until the
        // next unit is unpacked.
        std::vector<uint8_t>& buf = h->unescape[h->nalUnitType == 4 ? 1 : 0];
        const size_t need = end - start + kPadding;
        if (buf.size() < need) {
            try {
                // The extra sixteenth plus 32 bytes spares a reallocation for each slightly larger
                // unit: a need of 1000 reserves 1094.
                buf.resize(std::max(need, need * 17 / 16 + 32));
            } catch (...) {
                return -1;
            }
        }
        size_t n = 0;
        int zeros = 0;
        for (size_t i = start; i < end;) {
            // Whole runs up to the next zero are copied at once. After two zeros the next byte
            // must be looked at singly, because a 3 there is dropped: 00 00 03 01 becomes 00 00
            // 01. Output never outgrows input, so the reserved size is enough.
            if (zeros < 2) {
                // A run of non-zero bytes holds no emulation prevention byte.
                const void* z = std::memchr(data + i, 0, end - i);
                const size_t stop = z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - data) : end;
                if (stop > i) {
                    std::memcpy(buf.data() + n, data + i, stop - i);
                    n += stop - i;
                    i = stop;
                    zeros = 0;
                    continue;
                }
            }
            const uint8_t b = data[i++];
            if (zeros >= 2 && b == 3) {
                zeros = 0;  // emulation prevention byte
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            buf[n++] = b;
        }
        // Clears the padding so that a read window past the payload sees zeros, not bytes of an
        // earlier unit.
        std::memset(buf.data() + n, 0, kPadding);
        pos = end;
        while (n > 0 && buf[n - 1] == 0) --n;
        // Removes the stop bit and the zeros below it. With three bytes ending in 0x90, four zeros
        // and the stop bit go, leaving 24 - 5 = 19 bits. The last byte is nonzero here, as
        // __builtin_ctz requires; an empty unit gives 0.
        uint32_t bits = n ? static_cast<uint32_t>(8 * n - (__builtin_ctz(buf[n - 1]) + 1)) : 0;

        const int countBefore = s ? s->mismatchCount : 0;
        if (s) {
            s->sliceIndex = 0;
            s->nalResult = 0;
        }
        H264BitReader& br = h->br;
        br.Init(buf.data(), bits);
        switch (h->nalUnitType) {
            case 1:
            case 5: {
                const int au = h->accessUnit;
                if (DecodeSliceHeader(h, br) < 0) {
                    H264Log(h, 0, "decode_slice_header_wk error\n");
                    if (s) s->uncheckedSlices++;
                    // With no usable header, slice type and first macroblock are recorded as -1
                    // and the entry is marked as an error.
                    if (h->trace) h->trace->slices.push_back({au, -1, -1, 0, false, true, false, false});
                    break;
                }
                if (h->redundantPicCnt != 0) break;  // redundant copies are not parsed
                bool checked = false;
                if (s) {
                    if (!s->initialised) WatermarkInit(s);
                    // The first slice that gets here in a call receives fresh zeroed buffers;
                    // later ones share them, so their results add up over the picture.
                    if (AttachWatermarkBuffers(h, s, !buffersAttached)) {
                        buffersAttached = true;
                        // sliceNum has just been raised by DecodeSliceHeader and starts at 1, so
                        // the index starts at 0. It runs on across calls.
                        s->sliceIndex = static_cast<int32_t>(h->sliceNum - 1);
                        // Must run before checkThisUnit is read, since that flag decides whether
                        // the key is reloaded and whether this slice may count as compared.
                        WatermarkCountUnit(s);
                        if (s->checkThisUnit == 1) WatermarkReloadKey(s);
                        s->nalResult = 0;
                        checked = s->checkThisUnit == 1;
                    } else {
                        // Nowhere to record: this slice goes unchecked.
                        s->checkThisUnit = 0;
                        s->uncheckedSlices++;
                    }
                }
                H264Trace::Slice rec{au,    h->sliceType, h->firstMbX + h->firstMbY * h->mbWidth,
                                     0,     h->pps.cabac, false,
                                     false, false};
                if (h->pps.cabac) {
                    // CABAC data is not parsed: its macroblocks are never compared.
                    if (s) s->uncheckedSlices++;
                } else {
                    int parsed = 0;
                    bool atEnd = false;
                    int r = DecodeSliceData(h, &parsed, &atEnd);
                    rec.mbCount = parsed;
                    rec.error = r < 0;
                    rec.endedAtDataEnd = atEnd;
                    if (s && checked) {
                        // A slice counts as compared only if it was parsed to its exact end and
                        // unaddressable stayed false; a partly parsed one adds nothing to
                        // comparedMbs.
                        if (r == 0 && !h->unaddressable) {
                            s->comparedSlices++;
                            s->comparedMbs += parsed;
                        } else {
                            s->uncheckedSlices++;
                        }
                    }
                }
                if (s) {
                    // A field holds half of the frame's macroblocks.
                    const int need = h->fieldPic ? h->mbCount / 2 : h->mbCount;
                    // The maximum is taken, not a sum, because slices of one picture share the
                    // same total. A frame of 8160 macroblocks needs 8160, a field 4080.
                    s->pictureMbs = std::max(s->pictureMbs, need);
                }
                if (h->trace) h->trace->slices.push_back(rec);
                break;
            }
            case 2:
                // Data partitioning (Extended profile): header only, never compared.
                if (s) s->uncheckedSlices++;
                break;
            // These partitions belong to a slice already counted at type 2, so counting them again
            // would inflate uncheckedSlices.
            case 3:
            case 4:
                break;
            case 6:
                ParseSei(h, br);
                break;
            case 7:
            case 8:
                if (s) {
                    if (!s->initialised) WatermarkInit(s);
                    s->nalResult = 0;
                }
                // Results are dropped on purpose of the design: a failed set stays invalid in its
                // table, and slices that name it are refused later.
                if (h->nalUnitType == 7)
                    ParseSps(h, br);
                else
                    ParsePps(h, br);
                break;
            case 9:
            case 10:
            case 11:
            case 12:
            case 13:
            case 19:
                break;
            default:
                H264Log(h, 2, "Unknown NAL code: %d (%d bits)\n", h->nalUnitType, static_cast<int>(bits));
                break;
        }
        // With checking on, the result covers this unit alone, by comparing the mismatch count
        // with its value before the unit. With checking off, it reflects whatever count the state
        // already held. Each unit overwrites it, so after the call it describes the last one.
        if (state)
            state->nalResult = (s ? state->mismatchCount != countBefore : state->mismatchCount != 0) ? -1 : 0;
    }
    h->accessUnit++;
    // The loop ends with fewer than four bytes left, so the tail rule below always applies and the
    // whole length is reported as consumed.
    size_t consumed = std::max<size_t>(pos, 1);
    if (len - std::min(consumed, len) < 10) consumed = len;
    return static_cast<int>(consumed);
}
