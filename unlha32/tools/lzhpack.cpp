// lzhpack OUT.lzh FILE...
//
// Packs files into a new LHA archive with the archiver library's own updater
// (the code UNLHA32.DLL runs) on the POSIX file system: names are stored
// without their folders, as the library's `a` does without -x. Prints one
// line: bytes in, bytes out, seconds. A native tool for measuring the
// archiver (bench/bench.sh).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Command.h"
#include "IconvCp932.h"
#include "PosixFileSystem.h"
#include "Progress.h"
#include "Updater.h"

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "lzhpack: %s\n", message.c_str());
    return 1;
}

// The library splits paths at '\' as well as '/' and reads '*' and '?' as
// wildcards. A path it would read otherwise than the disk does is refused
// rather than packed as something else.
bool ReadAlike(const std::string& path)
{
    if (path.find_first_of("\\*?") != std::string::npos)
        return false;
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return lha::SplitIntoComponents(lha::CodePage::Utf8(), path) == parts;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lzhpack OUT.lzh FILE...\n");
        return 2;
    }
    // Every member gets a new encoder whose tables are a few large blocks;
    // keeping freed memory in the heap (instead of returning it with munmap)
    // lets the next member reuse warm pages rather than fault in fresh ones.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const auto started = std::chrono::steady_clock::now();

    lha::Command command;
    command.archive = argv[1];
    command.members.assign(argv + 2, argv + argc);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return Fail(std::string("cannot read the current folder: ") + std::strerror(errno));
    // Relative paths reach the library behind the current folder's.
    auto passable = [&](const std::string& path) {
        return ReadAlike(!path.empty() && path[0] == '/' ? path : std::string(cwd) + "/" + path);
    };

    uint64_t bytesIn = 0;
    for (const std::string& path : command.members) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0)
            return Fail("cannot read " + path + ": " + std::strerror(errno));
        if (!S_ISREG(info.st_mode))
            return Fail("not a regular file: " + path);
        if (!passable(path))
            return Fail("the library would read this path as another: " + path);
        bytesIn += static_cast<uint64_t>(info.st_size);
    }
    if (!passable(command.archive))
        return Fail("the library would read this path as another: " + command.archive);

    // A new archive each time: the library would add to an old one.
    struct stat old {};
    if (lstat(command.archive.c_str(), &old) == 0 && !S_ISDIR(old.st_mode) && unlink(command.archive.c_str()) != 0)
        return Fail("cannot replace " + command.archive + ": " + std::strerror(errno));

    lha::PosixFileSystem fs;
    lha::Progress none;
    lha::Status status;
    try {
        lha::IconvCp932 cp932;
        status = lha::RunAdd(fs, cp932, command, none);
    } catch (const std::bad_alloc&) {
        status = lha::message::Internal("memory");
    }
    if (!status.Ok())
        return Fail(status.message);

    struct stat written {};
    if (stat(command.archive.c_str(), &written) != 0)
        return Fail("cannot read " + command.archive + ": " + std::strerror(errno));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("lzhpack: %llu bytes in, %llu bytes out, %.3f s\n", static_cast<unsigned long long>(bytesIn),
                static_cast<unsigned long long>(written.st_size), seconds);
    return 0;
}
