/*
 * The first call loads the voice library and looks up its two entry points under a once flag;
 * later calls get the same outcome, failure included.
 */
#include "media/VoiceDecoder.h"

#include <mutex>

#include "platform/base/DebugTrace.h"
#include "platform/sys/DynLib.h"

const VoiceBinding& GetVoiceBinding() {
    static VoiceBinding binding;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE m = LoadLibrary(kVoiceLibraryName);
        if (!m) {
            DebugTrace("%s not found.\n", kVoiceLibraryName);
            return;
        }
        binding.reset = reinterpret_cast<HiVoiceDecResetFn>(GetProcAddress(m, "HI_VOICE_DecReset"));
        binding.decode = reinterpret_cast<HiVoiceDecodeFrameFn>(GetProcAddress(m, "HI_VOICE_DecodeFrame"));
        if (!binding.Ok()) {
            DebugTrace("%s has no voice decoder.\n", kVoiceLibraryName);
            // Clears both pointers, so half a pair is not handed out.
            binding = {};
        }
    });
    return binding;
}
