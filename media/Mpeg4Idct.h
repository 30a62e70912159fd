// The MPEG-4 decoder's inverse DCT: the results of InverseDctPut and InverseDctAdd (media/Idct.h) bit for
// bit, with the work of the passes on all-zero halves of the block left out (a zero input adds exactly
// nothing to the multiply-adds).
#pragma once

#include <cstdint>

void Mpeg4IdctPut(const int16_t block[64], uint8_t* dst, int stride);
void Mpeg4IdctAdd(const int16_t block[64], uint8_t* dst, int stride);
