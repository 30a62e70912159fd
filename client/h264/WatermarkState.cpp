#include "client/h264/WatermarkState.h"

#include <cstdlib>

namespace {

void DeriveKeyFields(WatermarkState* s) {
    s->markedBlock = static_cast<int32_t>((s->keyWord >> 23) & 15);
    s->positionCode = static_cast<int32_t>((s->keyWord >> 21) & 3);
    // Anti-diagonal of the 4x4 coefficient array: code 0 -> (3,0) ... 3 -> (0,3).
    s->coefColumn = 3 - s->positionCode;
    s->coefRow = s->positionCode;
}

}  // namespace

void WatermarkInit(WatermarkState* s) {
    if (!s) return;
    s->nalResult = 0;
    s->keyWordIndex = 0;
    s->keyBitCursor = 31;
    s->expectedBit = 0;
    s->keyWordCount = 1;
    s->unitCounter = 0;
    s->checkThisUnit = 1;
    DeriveKeyFields(s);
    s->mismatchWordIndex = 0;
    s->mismatchBitCursor = 31;
    s->found = 0;
    s->initialised = 1;
}

void WatermarkCountUnit(WatermarkState* s) {
    if (!s) return;
    // A period below 1 would divide by zero; it means "every slice".
    const uint32_t period = s->checkPeriod > 0 ? static_cast<uint32_t>(s->checkPeriod) : 1u;
    if (s->sliceIndex == 1 || static_cast<uint32_t>(s->unitCounter) % period == 0) {
        s->checkThisUnit = 1;
        s->unitCounter = 1;
    } else {
        s->checkThisUnit = 0;
        s->unitCounter++;
    }
}

void WatermarkReloadKey(WatermarkState* s) {
    if (!s) return;
    if (s->sliceIndex != 0) {
        s->keyWordIndex = 0;
        s->keyBitCursor = 31;
        DeriveKeyFields(s);
    }
    if (s->mismatchBits)
        for (int32_t i = 0; i < s->mismatchWordCount; ++i) s->mismatchBits[i] = 0;
    s->mismatchWordIndex = 0;
    s->mismatchBitCursor = 31;
    s->found = 0;
}

uint8_t* WatermarkGetMbFlags(WatermarkState* s) {
    return s ? s->mbFlags : nullptr;
}

void WatermarkRecordMismatch(WatermarkState* s) {
    if (s->mismatchBits && s->mismatchWordIndex >= 0 && s->mismatchWordIndex < s->mismatchWordCount)
        s->mismatchBits[s->mismatchWordIndex] |= 1u << s->mismatchBitCursor;
    s->mismatchCount++;
    if (s->mbFlags && s->mbAddress >= 0 && s->mbAddress < s->mbFlagsCount) s->mbFlags[s->mbAddress] = 1;
}

void WatermarkPrepareCall(WatermarkState* s, const WmParserConfig& config) {
    if (!s) return;
    s->initialised = 0;
    s->enabled = 1;
    s->keyWord = config.keyWord;
    s->checkPeriod = config.checkPeriod;
    // Buffers of an earlier call that were not handed back are released here,
    // never dropped.
    WatermarkReleaseBuffers(s);
}

void WatermarkReleaseBuffers(WatermarkState* s) {
    if (!s) return;
    std::free(s->mbFlags);
    std::free(s->mismatchBits);
    s->mbFlags = nullptr;
    s->mismatchBits = nullptr;
    s->mbFlagsCount = 0;
}

int WatermarkGetVerdict(const WatermarkState* s) {
    if (!s) return kWmNotChecked;
    if (s->mismatchCount > 0) return kWmTampered;
    // A slice that could not be compared leaves the picture unproven, even
    // when another slice of it was compared.
    // Slices missing from the unit leave it unproven as well.
    const bool complete = s->comparedSlices > 0 && s->uncheckedSlices == 0 && s->comparedMbs >= s->pictureMbs;
    return complete ? kWmVerified : kWmNotChecked;
}
