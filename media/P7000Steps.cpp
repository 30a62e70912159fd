/*
 * Decodes one picture into `output` and, for RGB, converts it through `conversion` and copies it
 * back with the line order reversed.
 */
#include "media/P7000Steps.h"

#include <cstring>

#include "media/IvnetDecoder.h"

void DecodeP7000Picture(CIvnetH264Decoder* const decoders[2], int fieldMode, DWORD firstLength, DWORD length,
                        int width, int height, const BYTE* input, BYTE* output, std::size_t capacity,
                        bool rgb, BYTE* conversion) {
    const int cap = static_cast<int>(capacity);
    // The first field's size comes from the recorder: never past the frame.
    const DWORD first = firstLength <= length ? firstLength : length;
    if (fieldMode == 2) {
        decoders[0]->Decode(input, static_cast<int>(first), output, cap, width, height, 1);
        // This test keeps the unsigned subtraction from wrapping: of 5000 bytes with a first
        // length of 3000 the second decoder gets 2000, while a first length of 6000 gives the
        // first decoder all 5000 and skips the second.
        if (firstLength <= length)
            decoders[1]->Decode(input + firstLength, static_cast<int>(length - firstLength), output, cap,
                                width, height, 2);
    } else {
        decoders[0]->Decode(input, static_cast<int>(first), output, cap, width, height, 0);
    }
    if (rgb) {
        decoders[0]->ConvertYV12ToRGB24(output, conversion, width, height);
        const std::size_t row = static_cast<std::size_t>(width) * 3;
        for (int i = 0; i < height; ++i)
            std::memcpy(output + row * i, conversion + row * (height - 1 - i), row);
    }
}
