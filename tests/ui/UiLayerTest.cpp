#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/TestSupport.h"

// The skinned controls are written in the window layer's vocabulary only: Qt stays inside platform/.
TEST(UiLayer, IncludesNoQtHeader) {
    const std::regex qt(R"(^\s*#\s*include\s*<Q)");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(ztest::SourceDir() / "ui")) {
        const auto ext = e.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            EXPECT_FALSE(std::regex_search(line, qt)) << e.path().filename() << ":" << n << ": " << line;
    }
    EXPECT_GT(files, 10);
}
