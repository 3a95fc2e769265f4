// Where the audio benchmarks write their sounds: a RAM file system where
// there is one (/dev/shm), else /tmp; VT_BENCH_DIR chooses another. vt
// render waits for its file to reach the disk before it renames it over
// the target (fsync), which is the disk's time, not the audio's.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vt::bench {

inline std::string sound_dir() {
    const char* dir = std::getenv("VT_BENCH_DIR");
    if (dir && *dir) return dir;
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

}  // namespace vt::bench
