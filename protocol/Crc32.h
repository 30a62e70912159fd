// The CRC-32 moved to platform/base; this name stays for the callers that still include it here.
#pragma once

#include "platform/base/Crc32.h"
