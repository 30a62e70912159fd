// What the tree tests walk: the tree's source files, and planted files in a scratch tree.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace treetest {

// Every .cpp, .c and .h below root, as paths relative to it; hidden folders and build trees are left out.
inline std::vector<std::string> SourceFiles(const std::filesystem::path& root) {
    std::vector<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            if (name.starts_with('.') || (it.depth() == 0 && name.starts_with("build")))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext == ".cpp" || ext == ".c" || ext == ".h")
            out.push_back(std::filesystem::relative(it->path(), root).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

}  // namespace treetest
