// client: the single-recorder program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("client %s\n", Z_PROGRAM_VERSION);
            return 0;
        }
    }
    std::printf("client %s: the client window is not built yet.\n", Z_PROGRAM_VERSION);
    return 0;
}
