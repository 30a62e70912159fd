// Start-up of a fuzz program (see FuzzSupport.cpp).
#pragma once

namespace zfuzz {
void StartFuzzProcess(int* argc, char** argv);
}
