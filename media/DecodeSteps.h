// The skeleton every decode loop runs. A loop supplies its Frame type and the steps; each step returns
// false when its frame goes no further (having counted it as dropped where it was), and a frame that
// passes them all is written on and drawn.
#pragma once

#include "media/VideoThread.h"

// Take: the oldest frame, read, with what the loop watches (stream, size, group) updated.
// Prime: the frame's data into the loop's buffer; unprimed, only a key frame, and the tile made ready.
// Admit: queue pressure, frame kinds and the frame's tile.
// Decode: the picture into the tile's buffer, converted and deinterlaced; false when it is not shown.
// Texts and Draw: the tile's name, rate and icons, then the picture on screen.
template <class Loop>
void RunDecodeSteps(CVideoThread& v, Loop& loop) {
    while (!v.m_bStop.load()) {
        typename Loop::Frame f;
        if (!loop.Take(f) || !loop.Prime(f) || !loop.Admit(f) || !loop.Decode(f)) continue;
        loop.Texts(f);
        loop.Draw(f);
        ++v.m_nFramesShown;
    }
}
