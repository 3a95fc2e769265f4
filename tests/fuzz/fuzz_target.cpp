// libFuzzer target of one of the drivers of targets.h, by VT_FUZZ_TARGET:
// commands, shards or facts.
#include "targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vt::fuzz::VT_FUZZ_TARGET::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vt::fuzz::VT_FUZZ_TARGET::run(data, size);
    return 0;
}
