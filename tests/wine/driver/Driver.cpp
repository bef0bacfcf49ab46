#include "Driver.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

struct Entry {
    const char* usage;
    DriverFunction function;
};

std::map<std::string, Entry>& Commands()
{
    static std::map<std::string, Entry> commands;
    return commands;
}

} // namespace

DriverCommand::DriverCommand(const char* name, const char* usage, DriverFunction function)
{
    Commands()[name] = Entry{usage, function};
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "driver: %s\n", message.c_str());
    return 1;
}

DWORD TimeoutFrom(const DriverArgs& args, size_t index, DWORD fallbackMs)
{
    return index < args.size() ? static_cast<DWORD>(std::strtoul(args[index].c_str(), nullptr, 10)) : fallbackMs;
}

HWND FindProgramWindow(DWORD timeoutMs)
{
    return WaitForWindow([] { return FindWindowA(nullptr, "Sorvani Ver1.10"); }, timeoutMs);
}

int main(int argc, char** argv)
{
    if (argc < 2 || !Commands().count(argv[1])) {
        std::fprintf(stderr, "usage: sorvani-driver COMMAND ARGS...\n");
        for (const auto& [name, entry] : Commands())
            std::fprintf(stderr, "  %s %s\n", name.c_str(), entry.usage);
        return 2;
    }
    DriverArgs args(argv + 2, argv + argc);
    int rc = Commands()[argv[1]].function(args);
    std::fflush(stdout);
    return rc;
}
