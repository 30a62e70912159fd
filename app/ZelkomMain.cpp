// Zelkom: the central management program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Zelkom %s\n", Z_PROGRAM_VERSION);
            return 0;
        }
    }
    std::printf("Zelkom %s: the main window is not built yet.\n", Z_PROGRAM_VERSION);
    return 0;
}
