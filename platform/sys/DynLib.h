// Run-time libraries by name. "X.dll" (any case of the extension) is looked up as "libX.so" beside
// the executable first, then on the normal library search path. Only plain file names are taken.
#pragma once

#include <string>

#include "platform/base/Types.h"

using HMODULE = void*;
using FARPROC = void*;

HMODULE LoadLibrary(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* symbol);
BOOL FreeLibrary(HMODULE module);

// The Linux file name for a library name ("H264_P7.Dll" -> "libH264_P7.so"); empty when refused.
std::string LibraryFileName(const char* name);
// The folder of the running executable.
std::string ExecutableDir();
