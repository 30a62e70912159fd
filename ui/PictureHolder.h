// A canvas that takes a still picture of a channel: the area editors of the setup window and the log
// viewers. The main window's picture feed hands pictures to it.
#pragma once

#include "platform/base/Types.h"

class IPictureHolder {
public:
    virtual ~IPictureHolder() = default;
    // A bottom-up RGB24 picture of width x height (width x height x 3 bytes).
    virtual void SetPicture(void* owner, const BYTE* rgb24, int flag, int width, int height) = 0;
    // The grab was answered, whether or not a picture came with it.
    virtual void SetPictureReceived() = 0;
};
