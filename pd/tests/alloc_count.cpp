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

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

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

extern "C" {
void* malloc(size_t n) {
    look();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    look();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    look();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    look();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    look();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    look();
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) {
    if (p) look();
    __libc_free(p);
}
}
