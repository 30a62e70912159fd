// The moving test picture of a simulated channel: a sliding bar pattern, a box that moves across the
// picture and a large label ("CH07 name") drawn with a built-in block font, so the simulator needs no
// font or GUI library to make its clips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A planar YUV 4:2:0 picture with tight strides (width, width / 2).
struct ClipPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> y, u, v;
    void Resize(int w, int h);
};

// The label of a channel: "CH07 name" (channel 0-based; the name is trimmed to what fits).
std::string ClipLabel(int channel, const std::string& name);

// Paints picture `index` of a clip at `fps` into pic (already sized). The motion is periodic over
// the clip so that the loop back to its first picture is smooth.
void PaintClipPicture(ClipPicture& pic, int index, int frames, const std::string& label);
