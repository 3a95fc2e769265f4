// Preloaded into Pd: counts the allocations and frees made inside an
// external's perform routine, that is with dsp_tick and a frame of a
// .pd_linux file on the stack. At exit each process it is loaded into
// (Pd, and whatever starts Pd) appends a line to the file VT_ALLOC_REPORT
// names: the count and the first such external, or "-".
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../../tests/alloc_hook.h"

namespace {

thread_local bool inside = false;  // in the hook: its own allocations do not count
long counted = 0;
char first[256];
bool ready = false;

bool ends_with(const char* s, const char* tail) {
    const std::size_t n = std::strlen(s), t = std::strlen(tail);
    return n >= t && std::strcmp(s + n - t, tail) == 0;
}

void look() {
    if (!ready || inside) return;
    inside = true;
    void* frames[64];
    const int n = backtrace(frames, 64);
    const char* external = nullptr;
    bool in_dsp = false;
    for (int k = 1; k < n; ++k) {
        Dl_info info;
        if (!dladdr(frames[k], &info)) continue;
        if (info.dli_fname && ends_with(info.dli_fname, ".pd_linux") && !external) external = info.dli_fname;
        if (info.dli_sname && std::strcmp(info.dli_sname, "dsp_tick") == 0) in_dsp = true;
    }
    if (external && in_dsp && counted++ == 0) std::snprintf(first, sizeof first, "%s", external);
    inside = false;
}

struct Report {
    Report() {
        // backtrace loads its unwinder on first use, which allocates.
        void* frames[4];
        inside = true;
        backtrace(frames, 4);
        inside = false;
        ready = true;
    }
    ~Report() {
        ready = false;
        const char* path = std::getenv("VT_ALLOC_REPORT");
        if (!path) return;
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%ld %s\n", counted, counted ? first : "-");
            std::fclose(f);
        }
    }
} report;

}  // namespace

void alloc_seen() { look(); }
