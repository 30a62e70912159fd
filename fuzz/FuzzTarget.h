// One fuzz target per parser of outside bytes. A target file defines its body with Z_FUZZ_TARGET(name):
// built alone with libFuzzer (scripts/fuzz) the body is that program's LLVMFuzzerTestOneInput; built
// into the replay program (the sanitizer tests) every body registers itself by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zfuzz {

using TargetFn = int (*)(const std::uint8_t* data, std::size_t size);

// The replay program's table of targets; returns true so it can initialise a static.
bool RegisterTarget(const char* name, TargetFn fn);

// A private folder for targets that parse files (created once a process, emptied at its end).
const std::filesystem::path& ScratchFolder();
// Writes the bytes to a file of that folder and returns its path.
std::filesystem::path WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

// Reads little pieces off the front of an input: a target that needs a choice (a family, a code) takes
// it from the first bytes and parses the rest.
class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size) : m_p(data), m_left(size) {}
    std::uint8_t Byte() {
        if (m_left == 0) return 0;
        --m_left;
        return *m_p++;
    }
    std::uint32_t Word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    const std::uint8_t* Data() const { return m_p; }
    std::size_t Left() const { return m_left; }

private:
    const std::uint8_t* m_p;
    std::size_t m_left;
};

}  // namespace zfuzz

#ifdef Z_FUZZ_LIBFUZZER
#define Z_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#else
#define Z_FUZZ_TARGET(name)                                                  \
    static int ZFuzzBody_##name(const std::uint8_t* data, std::size_t size); \
    [[maybe_unused]] static const bool zFuzzRegistered_##name =              \
        zfuzz::RegisterTarget(#name, ZFuzzBody_##name);                      \
    static int ZFuzzBody_##name(const std::uint8_t* data, std::size_t size)
#endif
