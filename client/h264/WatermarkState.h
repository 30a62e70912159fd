#pragma once
// Per-channel record through which the file player asks the H.264 parser to
// verify one access unit's watermark, and the key schedule over macroblocks.
#include <cstdint>

// Key word the recorders embed with. A build or site setting may replace it
// (WmParserConfig); nothing else in the parser holds a key.
constexpr uint32_t kDefaultWatermarkKey = 0x87654321u;

struct WatermarkState {
    int32_t enabled = 0;
    int32_t nalResult = 0;
    uint32_t keyWord = 0;
    int32_t keyWordCount = 0;
    int32_t keyWordIndex = 0;
    int32_t keyBitCursor = 0;
    int32_t expectedBit = 0;
    int32_t checkPeriod = 0;
    int32_t unitCounter = 0;
    int32_t checkThisUnit = 0;
    int32_t markedBlock = 0;
    int32_t positionCode = 0;
    int32_t coefColumn = 0;
    int32_t coefRow = 0;
    int32_t mismatchWordCount = 0;
    int32_t mismatchWordIndex = 0;
    int32_t mismatchBitCursor = 0;
    int32_t found = 0;
    uint32_t* mismatchBits = nullptr;
    int32_t initialised = 0;
    int32_t mismatchCount = 0;  // mismatches of the whole access unit
    uint8_t* mbFlags = nullptr;
    int8_t markedBlockFlag = 0;
    int32_t sliceIndex = 0;
    int32_t mbAddress = 0;
    // Verdict bookkeeping for one decode call: a picture is only "verified"
    // when its slices were compared in full.
    int32_t comparedSlices = 0;   // checked slices parsed to their end without refusal or error
    int32_t uncheckedSlices = 0;  // slices refused, not parseable (CABAC, partitions) or cut short
    int32_t mbFlagsCount = 0;     // bytes of mbFlags / macroblocks of the picture
    int32_t comparedMbs = 0;      // macroblocks of the slices compared in full
    int32_t pictureMbs = 0;       // macroblocks a complete picture of the call holds
};

// Settings the caller fills the record from before each call.
struct WmParserConfig {
    uint32_t keyWord = kDefaultWatermarkKey;
    int32_t checkPeriod = 1;
};

// Tile marks as the video window shows them.
enum WatermarkVerdict { kWmNotChecked = 0, kWmVerified = 1, kWmTampered = 2 };

void WatermarkInit(WatermarkState* state);
void WatermarkCountUnit(WatermarkState* state);
void WatermarkReloadKey(WatermarkState* state);
uint8_t* WatermarkGetMbFlags(WatermarkState* state);

// The caller's preparation before a decode call (uninitialised, enabled, key,
// period, no buffers attached).
void WatermarkPrepareCall(WatermarkState* state, const WmParserConfig& config);
// Releases the per-slice buffers the parser attached and clears the pointers.
void WatermarkReleaseBuffers(WatermarkState* state);
// Verdict of the last decode call: tampered when any mismatch was counted,
// verified when compared slices cover the picture and no slice was refused,
// left unparsed or cut short, else not checked.
int WatermarkGetVerdict(const WatermarkState* state);
// Records one mismatch at the current macroblock's bitmap position.
void WatermarkRecordMismatch(WatermarkState* state);

// The next key bit for the current macroblock (once per macroblock).
inline void WatermarkNextBit(WatermarkState* s) {
    if (!s) return;
    // One key word only: the cursor cycles through it.
    s->expectedBit = static_cast<int32_t>((s->keyWord >> s->keyBitCursor) & 1u);
    if (s->keyBitCursor == 0) {
        s->keyBitCursor = 31;
        s->keyWordIndex = s->keyWordCount > 0 ? (s->keyWordIndex + 1) % s->keyWordCount : 0;
    } else {
        s->keyBitCursor--;
    }
    if (s->mbAddress != 0) {
        if (s->mismatchBitCursor == 0) {
            s->mismatchWordIndex++;
            s->mismatchBitCursor = 31;
        } else {
            s->mismatchBitCursor--;
        }
    }
    s->found = 0;
}
