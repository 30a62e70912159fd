/*
 * Turns Windows-style library names into Linux ones and loads them with dlopen. LoadLibrary passes
 * the name through LibraryFileName, tries the executable's folder, then leaves the search to the
 * dynamic loader. Failures come back as null, FALSE or an empty string.
 */
#include "platform/sys/DynLib.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string LibraryFileName(const char* name) {
    if (!name || !*name) return {};
    std::string n(name);
    if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos || n == "." || n == "..")
        return {};
    if (n.size() > 4) {
        std::string ext = n.substr(n.size() - 4);
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".dll") n.resize(n.size() - 4);
    }
    if (n.empty()) return {};
    // foo.so becomes libfoo.so, libfoo.so stays as it is, and a bare foo gets both prefix and
    // suffix.
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) return n.rfind("lib", 0) == 0 ? n : "lib" + n;
    return "lib" + n + ".so";
}

std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

HMODULE LoadLibrary(const char* name) {
    const std::string file = LibraryFileName(name);
    if (file.empty()) return nullptr;
    const std::string dir = ExecutableDir();
    if (!dir.empty()) {
        const fs::path beside = fs::path(dir) / file;
        std::error_code ec;
        if (fs::exists(beside, ec))
            if (void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
    // Also reached when the copy beside the executable exists but fails to load. A name without a
    // slash makes dlopen use its search path.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE module, const char* symbol) {
    if (!module || !symbol) return nullptr;
    return dlsym(module, symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    return dlclose(module) == 0 ? TRUE : FALSE;
}
