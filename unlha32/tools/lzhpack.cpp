// lzhpack [-x] [-b N] [-m lh5|lh6|lh7] OUT.lzh FILE...    (FILE... or -T LIST, one path a line)
//
// Packs files into a new LHA archive with the archiver library's own updater
// (the code UNLHA32.DLL runs) on the POSIX file system: names are stored
// without their folders, as the library's `a` does without -x, or with the
// folders of their relative paths with -x. Prints one line: bytes in, bytes
// out, seconds. A native tool for measuring the archiver (bench/bench.sh).
//
// -b N sends the files as calls of N files each, all adding to the one
// archive, as the program sends a drop; it prints the time of each tenth of
// the calls, so that a cost growing with the archive shows as a rising row.
//
// -m names the method of the members that compress, as the library's -m5,
// -m6 and -m7 switches do (-lh5- without it).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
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

int Usage()
{
    std::fprintf(stderr, "usage: lzhpack [-x] [-b N] [-m lh5|lh6|lh7] OUT.lzh FILE... | -T LIST\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool relativePaths = false;
    size_t batch = 0;
    lha::PackMethod method = lha::PackMethod::Lh5;
    int at = 1;
    for (; at < argc && argv[at][0] == '-' && argv[at][1]; ++at) {
        std::string option = argv[at];
        if (option == "-x") {
            relativePaths = true;
        } else if (option == "-b" && at + 1 < argc && std::atoi(argv[at + 1]) > 0) {
            batch = static_cast<size_t>(std::atoi(argv[++at]));
        } else if (option == "-m" && at + 1 < argc) {
            const std::string name = argv[++at];
            if (name == "lh5")
                method = lha::PackMethod::Lh5;
            else if (name == "lh6")
                method = lha::PackMethod::Lh6;
            else if (name == "lh7")
                method = lha::PackMethod::Lh7;
            else
                return Usage();
        } else {
            return Usage();
        }
    }
    if (argc - at < 2)
        return Usage();
    // Every member gets a new encoder whose tables are a few large blocks;
    // keeping freed memory in the heap (instead of returning it with munmap)
    // lets the next member reuse warm pages rather than fault in fresh ones.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const auto started = std::chrono::steady_clock::now();

    lha::Command command;
    command.relativePaths = relativePaths;
    command.method = method;
    command.archive = argv[at];
    if (argc - at == 3 && std::string(argv[at + 1]) == "-T") {
        std::ifstream list(argv[at + 2]);
        if (!list)
            return Fail(std::string("cannot read ") + argv[at + 2]);
        for (std::string line; std::getline(list, line);)
            if (!line.empty())
                command.members.push_back(line);
    } else {
        command.members.assign(argv + at + 1, argv + argc);
    }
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
    lha::IconvCp932 cp932;
    const size_t perCall = batch ? batch : command.members.size();
    const size_t calls = (command.members.size() + perCall - 1) / perCall;
    auto tenthStarted = std::chrono::steady_clock::now();
    std::clock_t tenthCpu = std::clock();
    lha::Command call = command;
    for (size_t c = 0; c < calls && status.Ok(); ++c) {
        auto first = command.members.begin() + static_cast<std::ptrdiff_t>(c * perCall);
        call.members.assign(
            first, first + static_cast<std::ptrdiff_t>(std::min(perCall, command.members.size() - c * perCall)));
        try {
            status = lha::RunAdd(fs, cp932, call, none);
        } catch (const std::bad_alloc&) {
            status = lha::message::Internal("memory");
        }
        if (batch && calls >= 10 && (c + 1) * 10 / calls != c * 10 / calls) {
            // Processor time as well: on a disk that flushes slowly the
            // commit's wait hides what the calls compute.
            const auto now = std::chrono::steady_clock::now();
            const std::clock_t cpu = std::clock();
            std::printf("lzhpack: calls up to %zu of %zu: last tenth %.3f s, processor %.3f s\n", c + 1, calls,
                        std::chrono::duration<double>(now - tenthStarted).count(),
                        static_cast<double>(cpu - tenthCpu) / CLOCKS_PER_SEC);
            tenthStarted = now;
            tenthCpu = cpu;
        }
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
