// The family-2 record pages' frame-rate limit: the highest rate one camera may record at, given the
// resolutions and rates of all cameras of the record mode. The recording capacity is two or four banks
// of 25 (PAL) or 30 (NTSC) slots a second, each slot four quarter cells (4CIF a whole slot, 2CIF half,
// CIF a quarter).
#pragma once

#include <cstdint>

// res and fps: 16 cameras (codes 0 4CIF, 1 2CIF, 2 CIF); nTotal: the recorder's total budget (480, 400,
// 240, 200); nChannels: cameras on the page; nCamera: the camera asked for. Never negative.
int CalcRecordFpsLimit(const std::uint8_t res[16], const std::uint8_t fps[16], std::int8_t bPal, int nTotal,
                       std::int8_t nChannels, std::int8_t nCamera);

// The inputs of the current call, read by the packing test: user-interface thread only, one call at a time.
extern int g_nFpsCalcChannels;
extern int g_nFpsCalcCamera;
extern int g_nFpsCalcTotal;
extern bool g_bFpsCalcPal;
