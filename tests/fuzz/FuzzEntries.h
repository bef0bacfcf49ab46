// The entry points of the fuzz targets: each one parser of what comes from
// outside, fed one input, checking what must hold for any input. Each
// libFuzzer target (FuzzTarget.cpp) calls one of them; fuzz_replay calls them
// natively on the inputs that once found a fault, so that make test keeps
// every such fault mended. A broken check traps, as a sanitizer report does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

struct Target {
    std::string_view name;
    void (*run)(const uint8_t* data, size_t size);
};

// Every target, by the name of its folder of regression inputs and of its
// libFuzzer binary (<name>_fuzz).
const Target* FindTarget(std::string_view name);
extern const Target kTargets[];
extern const size_t kTargetCount;

}  // namespace fuzz
