// Internal layout of the MPEG-4 decoder's caller-supplied blocks (state, tables, reader).
#pragma once

#include <cstdint>

#include "media/Mpeg4BitReader.h"
#include "media/Mpeg4Decoder.h"
#include "media/Watermark.h"

constexpr uint32_t kMpeg4StateMagic = 0x4D503444;  // "MP4D"

// Bordered per-macroblock tables: one border column each side, one border row above.
constexpr int kMbStride = kMpeg4MaxMbCols + 2;                  // 47
constexpr int kMbBordered = kMbStride * (kMpeg4MaxMbRows + 1);  // 1739
constexpr int kQuantStride = kMpeg4MaxMbCols + 1;               // 46
// DC/AC prediction grids: luma per 8 x 8 block, chroma per macroblock, each with a border.
constexpr int kLumaPredStride = 2 * kMpeg4MaxMbCols + 2;  // 92
constexpr int kLumaPredRows = 2 * kMpeg4MaxMbRows + 1;    // 73
constexpr int kChromaPredStride = kMbStride;
constexpr int kChromaPredRows = kMpeg4MaxMbRows + 1;

struct Mpeg4Mv {
    int16_t x = 0;
    int16_t y = 0;
};

// Stored intra prediction of one block: DC (dequantised), quantiser and the levels of its first row
// (positions 1..7) and first column (positions 8, 16, ... 56) after AC prediction.
struct Mpeg4PredEntry {
    int16_t dc;
    int16_t qp;
    int16_t row[7];
    int16_t col[7];
};

struct Mpeg4Frame {
    uint8_t* y = nullptr;  // picture origins
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
};

struct Mpeg4DecoderState {
    uint32_t magic = kMpeg4StateMagic;
    int32_t geometryValid = 0;
    int32_t codecKind = MP4D_CODEC_MPEG4;

    // VOL
    int32_t volId = 0, randomAccessible = 0, objectType = 0, verid = 1, priority = 1, aspect = 0;
    int32_t chromaFormat = 1, lowDelay = 0, shape = 0, timeIncRes = 15, fixedVopRate = 0, fixedVopInc = 0;
    int32_t volWidth = 0, volHeight = 0, interlaced = 0, obmcDisable = 1, spriteEnable = 0;
    int32_t quantPrecision = 5, bitsPerPixel = 8, quantType = 0, quarterSample = 0;
    int32_t complexityEstimationDisable = 1, resyncMarkerDisable = 1, dataPartitioned = 0, scalability = 0;
    // GOV
    int32_t timeCode = 0, closedGov = 0, brokenLink = 0;
    // VOP
    int32_t codingType = 0, moduloTimeBase = 0, timeIncrement = 0, vopCoded = 1, rounding = 0;
    int32_t intraDcVlcThr = 0, quant = 1, fcodeForward = 1, fcodeBackward = 1, topFieldFirst = 1,
            altVertScan = 0;

    // geometry
    int32_t width = 0, height = 0, mbCols = 0, mbRows = 0, mbCount = 0;
    int32_t lumaStride = 0, paddedHeight = 0, chromaStride = 0, paddedChromaHeight = 0;

    int32_t frameNumber = 0, mbNum = 0, mbX = 0, mbY = 0, frameError = 0;
    // JPEG pictures: the restart settings persist between pictures of one stream.
    int jpegRestartInterval = 0;
    bool jpegRestartsOn = false;
    int32_t keyFrameRefMode = 0, bufferToggle = 1;
    Mpeg4Frame frames[3];  // A, B, C
    Mpeg4Frame display;
    // Roles of the VOP being decoded.
    int32_t target = 0, forwardRef = 2, backwardRef = 1, emitted = 2;

    // output and post-processing
    int32_t outputFormat = MP4D_OUT_YV12, rowDirection = 1, postProcOn = 0, filterSet = 0;

    // watermark parameters and check state
    int32_t wmOn = 0, wmEarly = 0, wmDensity = 0;
    uint32_t wmKey[16] = {};
    WatermarkCheckState wm;
    Mpeg4WatermarkResult wmResult;

    // per-macroblock tables
    int8_t mbMode[kMbBordered];
    Mpeg4Mv mv[kMbBordered][4];
    Mpeg4Mv fieldMv[kMpeg4MaxMbCount][2];
    int8_t quantTable[kQuantStride * kMpeg4MaxMbRows];
    uint8_t notCoded[kMpeg4MaxMbCount];
    uint8_t fieldPred[kMpeg4MaxMbCount];
    Mpeg4PredEntry lumaPred[kLumaPredStride * kLumaPredRows];
    Mpeg4PredEntry chromaPred[2][kChromaPredStride * kChromaPredRows];
    uint8_t predReset[kMpeg4MaxMbCount];  // 1: the macroblock's six entries hold the reset values
    // Not-coded macroblocks of the last VOP, decoded whole into frames[copyTarget] from
    // frames[copyRef] (copyValid). When the next P-VOP swaps the two, such a macroblock not coded again
    // already holds its copy in the target (untouched since): the copy is left out.
    uint8_t copiedLast[kMpeg4MaxMbCount];
    int32_t copyValid = 0, copyTarget = -1, copyRef = -1, copyReuse = 0;
};
static_assert(sizeof(Mpeg4DecoderState) <= kMpeg4StateBlockSize, "state block layout too large");

struct Mpeg4Tables {
    uint8_t zigzag[64];
    uint8_t altHorizontal[64];
    uint8_t altVertical[64];
    uint8_t intraMatrix[64];  // raster order
    uint8_t interMatrix[64];
    uint8_t chromaRound[16];
    uint8_t clip[1024];   // -384..639 -> 0..255
    int16_t clip2[1024];  // -512..511 -> -256..255
};
static_assert(sizeof(Mpeg4Tables) <= kMpeg4TablesBlockSize, "tables block layout too large");
static_assert(sizeof(Mpeg4BitReader) <= kMpeg4ReaderBlockSize, "reader block layout too large");

// Output stage (Mpeg4Output.cpp).
void Mpeg4SetOutputFormat(Mpeg4DecoderState& st, int32_t format);
int32_t Mpeg4SetPostProcLevel(Mpeg4DecoderState& st, int32_t level);
void Mpeg4EmitPicture(Mpeg4DecoderState& st, uint8_t* output, int32_t outputStride, int32_t render);
// Post-processing of one picture into the display buffer.
void Mpeg4PostProcessPicture(const Mpeg4Frame& src, int srcStride, int srcChromaStride, const Mpeg4Frame& dst,
                             int width, int height, const int8_t* quantTable, int filterSet);
