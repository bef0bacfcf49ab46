// One libFuzzer target: FUZZ_TARGET names the entry of FuzzEntries.h it runs.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::Target* const target = fuzz::FindTarget(FUZZ_TARGET);
    target->run(data, size);
    return 0;
}
