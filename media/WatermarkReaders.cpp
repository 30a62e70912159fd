#include "media/WatermarkReaders.h"

#include "media/Mpeg4DecoderState.h"

int CheckWatermarkMpeg2(Mpeg4DecoderState&, Mpeg4BitReader&, const uint8_t*, size_t) {
    return 0;
}
int CheckWatermarkJpeg(Mpeg4DecoderState&, Mpeg4BitReader&, uint8_t*, size_t) {
    return 0;
}
