// libFuzzer target: every class on the plug-in path ($VT_PATH, else the
// build's plug-ins) through the host's parser and dispatch.
#include <cstdio>
#include <cstdlib>

#include "drive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* env = std::getenv("VT_PATH");
    if (!vt::fuzz::init({env && *env ? env : VT_PLUGIN_DIR})) {
        std::fprintf(stderr, "vt fuzz: no plug-ins on the path\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vt::fuzz::run(data, size);
    return 0;
}
