// fuzz_replay FOLDER
//
// Runs every input kept in FOLDER/<target>/ through that fuzz target's entry
// (FuzzEntries.h), natively and without libFuzzer: the inputs that once found
// a fault, so that the test suite keeps each fault mended. A fault traps or
// is reported by the sanitizers; the exit status is 1 when a folder names no
// target or an input cannot be read.
#include "FuzzEntries.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz_replay FOLDER\n", stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    int status = 0;
    size_t replayed = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(argv[1])) {
        if (!folder.is_directory())
            continue;
        const fuzz::Target* target = fuzz::FindTarget(folder.path().filename().string());
        if (!target) {
            std::fprintf(stderr, "fuzz_replay: no target named %s\n", folder.path().c_str());
            status = 1;
            continue;
        }
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            std::ifstream in(file.path(), std::ios::binary);
            std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.eof() && in.fail()) {
                std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.path().c_str());
                status = 1;
                continue;
            }
            std::printf("%s\n", file.path().c_str());
            std::fflush(stdout);
            target->run(input.data(), input.size());
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed\n", replayed);
    return status;
}
