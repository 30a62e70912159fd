// The most channels a recorder has; every per-channel table of the connection is this long.
#pragma once

constexpr int kMaxChannels = 16;
