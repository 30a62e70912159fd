#pragma once
// The client's own H.264 parser: walks every CAVLC macroblock of an access
// unit without reconstructing pictures, so that the watermark hooks can
// compare one key bit per macroblock.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/h264/CavlcTables.h"
#include "client/h264/H264BitReader.h"
#include "client/h264/WatermarkState.h"

enum H264SliceKind { kSliceP = 2, kSliceB = 3, kSliceI = 1, kSliceSP = 6, kSliceSI = 5 };

struct H264Sps {
    bool valid = false;
    int profileIdc = 0;
    int levelIdc = 0;
    int chromaFormatIdc = 1;
    int bitDepthLuma = 8;
    int bitDepthChroma = 8;
    bool transformBypass = false;
    int log2MaxFrameNum = 4;
    int pocType = 0;
    int log2MaxPocLsb = 4;
    bool deltaPicOrderAlwaysZero = false;
    int numRefFrames = 0;
    int mbWidth = 0;
    int mbHeightMapUnits = 0;
    bool frameMbsOnly = true;
    bool mbaff = false;
    bool direct8x8Inference = false;
    int cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
};

struct H264Pps {
    bool valid = false;
    bool fmo = false;  // slice groups: the parser cannot follow their map
    int spsId = 0;
    bool cabac = false;
    bool picOrderPresent = false;
    int numRefIdxDefault[2] = {1, 1};
    bool weightedPred = false;
    int weightedBipredIdc = 0;
    int initQp = 26;
    int initQs = 26;
    int chromaQpOffset[2] = {0, 0};
    bool deblockingControlPresent = false;
    bool constrainedIntraPred = false;
    bool redundantPicCntPresent = false;
    bool transform8x8 = false;
};

// Kind of a parsed macroblock, as the test dump reports it.
enum H264MbKind : uint8_t {
    kMbI4x4,
    kMbI8x8,
    kMbI16x16,
    kMbIPcm,
    kMbPSkip,
    kMbBSkip,
    kMbBDirect16x16,
    kMbInter16x16,
    kMbInter16x8,
    kMbInter8x16,
    kMbInter8x8
};

// Test-only record of what the parser read.
struct H264Trace {
    struct Mb {
        int accessUnit;
        int mbAddress;
        uint8_t kind;
        uint8_t lists;  // bit 0: list 0 used, bit 1: list 1 used
        bool field;
        int qp;
    };
    struct Slice {
        int accessUnit;
        int sliceType;
        int firstMb;
        int mbCount;
        bool cabac;
        bool refused;
        bool error;
        bool endedAtDataEnd;
    };
    std::vector<Mb> mbs;
    std::vector<Slice> slices;
};

struct H264MbInfo {
    uint32_t slice = 0;  // slice number; 0: never parsed
    uint8_t nzY[16] = {};
    uint8_t nzC[2][4] = {};
    int8_t qp = 0;
    uint8_t kind = 0;
    uint8_t field = 0;
};

struct H264Context {
    CavlcTables tables;
    std::unique_ptr<H264Sps> spsTable[32];
    std::unique_ptr<H264Pps> ppsTable[256];
    H264Sps sps;  // active copies
    H264Pps pps;
    std::vector<uint8_t> unescape[2];

    int nalRefIdc = 0;
    int nalUnitType = 0;

    // Picture geometry and per-macroblock tables.
    bool initialised = false;
    int width = 0, height = 0;
    int mbWidth = 0, mbHeight = 0, mbCount = 0;
    std::vector<H264MbInfo> mbs;

    // Slice state.
    uint32_t sliceCounter = 0;
    uint32_t sliceNum = 0;
    int sliceType = 0;
    bool sliceTypeFixed = false;
    bool fieldPic = false;
    bool bottomField = false;
    bool mbaffFrame = false;
    int frameNum = 0;
    int numRefIdx[2] = {0, 0};
    int listCount = 0;
    bool directSpatial = false;
    int redundantPicCnt = 0;
    int qp = 0;
    int chromaQp[2] = {0, 0};
    int disableDeblocking = 0;
    int sliceAlpha = 0, sliceBeta = 0;
    int firstMbX = 0, firstMbY = 0;
    int lastSliceType = -1;
    bool haveReference = false;
    int encoderBuild = 0;
    int mbX = 0, mbY = 0;
    int skipRun = -1;
    bool prevMbSkipped = false;
    bool mbField = false;  // field decoding of the current macroblock (pair)
    H264BitReader br;

    WatermarkState* wm = nullptr;
    bool unaddressable = false;  // a checked macroblock the check could not address

    int accessUnit = 0;
    H264Trace* trace = nullptr;  // test-only dump; null in the product
    char lastMessage[160] = {};
};

// Log of the parser: kept as the last message only (the product discards it).
void H264Log(H264Context* h, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4), cold));

int H264Init(H264Context* h);
void H264Close(H264Context* h);
// One access unit: bytes consumed, or -1 when a NAL unit could not be unescaped.
int H264DecodeFrame(H264Context* h, WatermarkState* state, const uint8_t* data, int length);

// Macroblock layer.
int ParseMacroblockCavlc(H264Context* h);
// Nothing is reconstructed: the parser only parses.
inline void ReconstructMacroblock(H264Context*) {}
// Picture-size check: 0 when usable.
int H264CheckPictureSize(H264Context* h, int width, int height);
