// A decode objects' host for the stream tests: one logged-in newer recorder of family 1, Multi mode,
// screens showing `screenSource`.
#pragma once

#include "media/VideoThread.h"

namespace streamtest {

struct FakeVideoHost : IVideoThreadHost {
    explicit FakeVideoHost(int source = 1) : screenSource(source) {}
    int screenSource;
    int ScreenMode() const override { return 0; }
    bool SlotSource(int, int* g, int* f) const override {
        *g = 1;
        *f = 1;
        return true;
    }
    int ScreenSource(int) const override { return screenSource; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
};

}  // namespace streamtest
