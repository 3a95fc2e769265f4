// run() allocates nothing, takes no lock and writes nothing: every plug-in of
// the bundle, in our liblilv host, run for blocks with everything that can
// reach it between and within them (every control moved, in and out of its
// range and NaN, the frequency's range and interpolation switched, the reset
// control and trigger, CV inputs moving at every sample and not finite, an
// orbit blowing up, the lines that go to the worker or, without one, to the
// log), while hooks on the C library's allocation, lock and output functions
// count what happens inside run(). What the host does itself (its log, its
// worker's jobs) is left out. Instantiation and cleanup allocate and free,
// and a plug-in without a log writes its lines to standard error: both are
// counted, to show that the hooks see the plug-in's calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "host.h"
#include "lv2/table.h"
#include "tests/alloc_hook.h"

namespace {

bool counting = false;
int quiet = 0;  // inside the host's own functions
long allocations = 0, locks = 0, writes = 0;

bool counts() { return counting && quiet == 0; }

}  // namespace

void alloc_seen() {
    if (counts()) ++allocations;
}

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Resolved before main, while nothing counts.
struct Real {
    int (*mutex_lock)(pthread_mutex_t*) = next<decltype(mutex_lock)>("pthread_mutex_lock");
    int (*mutex_trylock)(pthread_mutex_t*) = next<decltype(mutex_trylock)>("pthread_mutex_trylock");
    int (*rdlock)(pthread_rwlock_t*) = next<decltype(rdlock)>("pthread_rwlock_rdlock");
    int (*wrlock)(pthread_rwlock_t*) = next<decltype(wrlock)>("pthread_rwlock_wrlock");
    int (*sem_wait)(sem_t*) = next<decltype(sem_wait)>("sem_wait");
    ssize_t (*write)(int, const void*, size_t) = next<decltype(write)>("write");
    size_t (*fwrite)(const void*, size_t, size_t, FILE*) = next<decltype(fwrite)>("fwrite");
    int (*fputs)(const char*, FILE*) = next<decltype(fputs)>("fputs");
    int (*puts)(const char*) = next<decltype(puts)>("puts");
    int (*vfprintf)(FILE*, const char*, va_list) = next<decltype(vfprintf)>("vfprintf");
    int (*fflush)(FILE*) = next<decltype(fflush)>("fflush");
    int (*usleep)(useconds_t) = next<decltype(usleep)>("usleep");
    int (*nanosleep)(const timespec*, timespec*) = next<decltype(nanosleep)>("nanosleep");
    int (*sched_yield)() = next<decltype(sched_yield)>("sched_yield");
};
const Real& real() {
    static const Real r;
    return r;
}
const bool resolved = (real(), true);

void lock_seen() {
    if (counts()) ++locks;
}
void write_seen() {
    if (counts()) ++writes;
}

}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    lock_seen();
    return real().mutex_lock(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    lock_seen();
    return real().mutex_trylock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    lock_seen();
    return real().rdlock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    lock_seen();
    return real().wrlock(l);
}
int sem_wait(sem_t* s) {
    lock_seen();
    return real().sem_wait(s);
}
int usleep(useconds_t u) {
    lock_seen();
    return real().usleep(u);
}
int nanosleep(const timespec* t, timespec* rest) {
    lock_seen();
    return real().nanosleep(t, rest);
}
int sched_yield() {
    lock_seen();
    return real().sched_yield();
}
ssize_t write(int fd, const void* data, size_t n) {
    write_seen();
    return real().write(fd, data, n);
}
size_t fwrite(const void* data, size_t size, size_t n, FILE* f) {
    write_seen();
    return real().fwrite(data, size, n, f);
}
int fputs(const char* s, FILE* f) {
    write_seen();
    return real().fputs(s, f);
}
int puts(const char* s) {
    write_seen();
    return real().puts(s);
}
int fflush(FILE* f) {
    write_seen();
    return real().fflush(f);
}
int vfprintf(FILE* f, const char* format, va_list ap) {
    write_seen();
    return real().vfprintf(f, format, ap);
}
int fprintf(FILE* f, const char* format, ...) {
    write_seen();
    va_list ap;
    va_start(ap, format);
    const int n = real().vfprintf(f, format, ap);
    va_end(ap);
    return n;
}
}

namespace {

using namespace vt;
using lv2test::Plugin;

struct Counted {
    long allocations, locks, writes;
};

template <class F>
Counted count(F&& f) {
    allocations = locks = writes = 0;
    counting = true;
    f();
    counting = false;
    return {allocations, locks, writes};
}

// What the host puts into the ports before block b: every control in turn
// moved, past its range or NaN now and then; the CV inputs.
void drive(Plugin& p, const lv2::TablePlugin& d, int b, int n) {
    for (int i = 0; i < d.port_count; ++i) {
        const lv2::TablePort& port = d.ports[i];
        if (lv2::is_control(port.kind)) {
            float& v = p.control(i);
            switch ((b + i) % 9) {
            case 0: v = port.lo + (port.hi - port.lo) * static_cast<float>((b * 7 + i) % 10) / 9; break;
            case 3: v = port.hi * 4 + 1; break;
            case 5: v = NAN; break;
            case 7: v = port.value; break;
            default: break;
            }
            if (port.kind == lv2::Kind::reset) v = b % 4 == 1 ? 1 : 0;
            if (port.kind == lv2::Kind::freq && b % 5 == 2) v = 1e9f;
        }
        if (lv2::is_cv(port.kind)) {
            float* cv = p.cv(p.symbol(i));
            for (int k = 0; k < n; ++k) {
                const float ramp = static_cast<float>(k % 17) / 17 * (port.hi - port.lo) / 4;
                float v = b % 3 == 0 ? ramp : b % 3 == 1 ? port.value : 0.5f;
                if (port.kind == lv2::Kind::reset_cv) v = (k / 40 + b) % 2 ? 1.0f : 0.0f;
                if (b == 7 && k == 13) v = NAN;
                if (b == 8 && k == 3) v = INFINITY;
                cv[k] = v;
            }
        }
    }
}

TEST(Alloc, RunAllocatesNothingTakesNoLockWritesNothing) {
    ASSERT_TRUE(resolved);
    lv2test::host_enter = [] { ++quiet; };
    lv2test::host_leave = [] { --quiet; };
    lv2test::World world(VT_LV2_BUNDLE);
    long made = 0, freed = 0;
    for (int k = 0; k < lv2::table_size; ++k) {
        const lv2::TablePlugin& d = lv2::table[k];
        SCOPED_TRACE(d.cls);
        // Every other plug-in without a worker: its lines go to the log from run().
        Plugin* p = nullptr;
        made += count([&] { p = new Plugin(world, d.uri, 48000, {k % 2 == 0, true}); }).allocations;
        ASSERT_TRUE(p->ok());
        p->connect_all_cv();
        long lines = 0;
        for (int b = 0; b < 200; ++b) {
            const int n = b % 11 == 0 ? 1 : 64 + (b * 37) % 700;
            drive(*p, d, b, n);
            const Counted c = count([&] { p->run(n); });
            EXPECT_EQ(c.allocations, 0) << "block " << b;
            EXPECT_EQ(c.locks, 0) << "block " << b;
            EXPECT_EQ(c.writes, 0) << "block " << b;
            lines += static_cast<long>(p->take_log().size());
        }
        EXPECT_GT(lines, 0);  // the inputs that are not numbers, said once each, and blow-ups
        freed += count([&] { delete p; }).allocations;
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(freed, 0);
    lv2test::host_enter = lv2test::host_leave = nullptr;
}

// A plug-in whose host has no log writes the lines of its restore() to
// standard error: the hooks see the plug-in's own calls.
TEST(Alloc, TheHooksSeeThePlugInsCalls) {
    lv2test::World world(VT_LV2_BUNDLE);
    Plugin p(world, "urn:vt:vt-henon", 48000, {true, false});
    ASSERT_TRUE(p.ok());
    const Counted c = count([&] { p.restore_raw("vt.lv2 state 2\nend\n"); });
    EXPECT_GT(c.writes, 0);
    EXPECT_GT(c.allocations, 0);
}

}  // namespace
