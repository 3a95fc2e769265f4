/*
 * Turns a path into either a descriptor written in place or a temporary file that a rename puts
 * over the target. resolve() makes that choice for writable(), room() and Output::open(), so a
 * check made ahead of the work judges a path as the real open does. An Output runs through open(),
 * any number of write() calls and commit(); a failed write(), a second open() or the destructor
 * goes to abort(), which drops the temporary file. Hidden names made by create() also sit in a
 * static table of slots, which the signal handler reads to remove them.
 */
#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt::files {
namespace {

// The result can be opened as a directory in each case: "x.png" gives ".", "/x.png" gives "/",
// "a/x.png" gives "a".
std::string dir_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool all_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; }

// /proc/PID/fd or /proc/PID/task/TID/fd: the directory of a process's open
// descriptors, whose entries are links to what is open, not to names.
bool is_fd_dir(std::string_view dir, pid_t& pid) {
    // At least 9 characters, so that the 6 of the prefix and the 3 of the suffix do not overlap,
    // as they would in "/proc/fd".
    if (dir.substr(0, 6) != "/proc/" || dir.size() < 9 || dir.substr(dir.size() - 3) != "/fd") return false;
    std::string_view mid = dir.substr(6, dir.size() - 9);
    const std::size_t slash = mid.find('/');
    // For "/proc/12/task/15/fd", mid is "12/task/15", first is "12" and rest is "task/15"; pid
    // becomes 12, the process and not the thread. Without a slash the whole of mid is the number.
    const std::string_view first = mid.substr(0, slash);
    if (!all_digits(first)) return false;
    pid = static_cast<pid_t>(std::strtol(std::string(first).c_str(), nullptr, 10));
    if (slash == mid.npos) return true;
    const std::string_view rest = mid.substr(slash + 1);
    return rest.substr(0, 5) == "task/" && all_digits(rest.substr(5));
}

// What a path names as an output, its symlinks followed.
struct Target {
    enum Kind { absent, regular, stream } kind = absent;
    std::string dir, name;  // absent, regular: where the file goes
    std::string path;       // stream: what to open
    int own_fd = -1;        // stream: a descriptor of this process, behind /dev/stdout or /dev/fd/N
    // For a regular file, the owner and mode that open() gives the new one; for a stream, the type
    // that decides whether open() truncates.
    struct stat st {};
};

// Follows links one at a time instead of leaving that to the system, because the rename needs the
// directory and name at the end of the chain: renaming over the link itself would replace the
// link.
bool resolve(const std::string& given, Target& t, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = given + ": " + why;
        return false;
    };
    if (given.empty()) return refuse("an empty file name");
    std::string p = given;
    for (int hops = 0;; ++hops) {
        // A cycle of links ends here, after 40 have been followed.
        if (hops > 40) return refuse(std::strerror(ELOOP));
        struct stat ls;
        if (lstat(p.c_str(), &ls) != 0) {
            // Only a missing name may go on as a new file. A missing parent directory gives ENOENT
            // as well and passes here; open_dir() then reports it.
            if (errno != ENOENT) return refuse(std::string("cannot write there: ") + std::strerror(errno));
            t.kind = Target::absent;
            break;
        }
        if (S_ISLNK(ls.st_mode)) {
            char real[PATH_MAX];
            pid_t pid = 0;
            // Only the directory is resolved, since resolving the entry too would lose the
            // descriptor number. Where /dev/stdout links to /proc/self/fd/1, the next turn sees
            // that path, and its directory resolves to /proc/PID/fd.
            if (realpath(dir_of(p).c_str(), real) && is_fd_dir(real, pid)) {
                // A standard stream: what the descriptor holds is written in place.
                t.kind = Target::stream;
                t.path = p;
                const std::string n = base_of(p);
                // A descriptor of another process keeps own_fd at -1 and is opened through its
                // path, because only our own can be duplicated.
                if (pid == getpid() && all_digits(n)) t.own_fd = std::atoi(n.c_str());
                if (stat(p.c_str(), &t.st) == 0 && S_ISDIR(t.st.st_mode))
                    return refuse(std::strerror(EISDIR));
                return true;
            }
            char link[PATH_MAX];
            const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
            if (n < 0) return refuse(std::strerror(errno));
            // readlink() adds no terminator; the size passed to it leaves room for this one.
            link[n] = 0;
            // A relative link counts from the directory that holds it: a/b linking to ../c becomes
            // a/../c.
            p = link[0] == '/' ? std::string(link) : dir_of(p) + "/" + link;
            continue;
        }
        t.st = ls;
        if (S_ISREG(ls.st_mode)) {
            // The mode is tested on its own because access() grants root writing even to a file of
            // mode 0444.
            if ((ls.st_mode & 0222) == 0 || access(p.c_str(), W_OK) != 0) {
                char mode[16];
                std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(ls.st_mode & 07777));
                return refuse(std::string("is read-only (mode ") + mode + "): not replaced");
            }
            t.kind = Target::regular;
            break;
        }
        if (S_ISDIR(ls.st_mode)) return refuse(std::strerror(EISDIR));
        if (S_ISCHR(ls.st_mode) || S_ISFIFO(ls.st_mode)) {
            t.kind = Target::stream;
            t.path = p;
            return true;
        }
        return refuse(std::string(S_ISSOCK(ls.st_mode) ? "is a socket" : "is a block device") +
                      ": vt writes regular files, character devices and FIFOs");
    }
    t.dir = dir_of(p);
    t.name = base_of(p);
    // A path such as "new/" where nothing exists gets here with an empty name.
    if (t.name.empty() || t.name == "." || t.name == "..") return refuse("no file name");
    return true;
}

// ---- hidden temporary names, removed by the signals that end the program -----

constexpr int kSlots = 16;
// A slot goes 0, 1, 2 and back to 0. The handler reads dir and name only in state 2, which is
// stored with release order after both are filled in, so it never sees half a name.
struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 taken, 2 holds a name
    int dir = -1;
    char name[32] = {};
};
Slot slots[kSlots];

// The signals whose default action ends the program.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,  SIGTRAP};
struct sigaction before[NSIG];
std::atomic<bool> guarding{false};

// Calls only functions allowed in a signal handler. The full mask set in guard_signals() holds the
// raised signal back until this returns, when the restored action ends the program.
void on_ending(int sig) {
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == 2) unlinkat(s.dir, s.name, 0);
    sigaction(sig, &before[sig], nullptr);
    raise(sig);  // delivered on return, by the action it had before
}

void guard_signals() {
    // The first call installs the handlers, later ones return at once.
    if (guarding.exchange(true)) return;
    auto guard = [](int sig) {
        struct sigaction now;
        // A signal that is ignored or has a handler already is left alone, so a program started
        // with SIGHUP ignored still survives it.
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
        struct sigaction act {};
        act.sa_handler = on_ending;
        sigfillset(&act.sa_mask);
        if (sigaction(sig, &act, &before[sig]) != 0) before[sig] = now;
    };
    for (int sig : kEnding) guard(sig);
    // The real-time range is known only at run time in the C library, so it cannot stand in the
    // constant table.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) guard(sig);
}

// Returns null when every slot is in use. The slot keeps the descriptor number, not a copy of the
// directory, so dir must stay open until release().
Slot* hold(int dir, const std::string& name) {
    guard_signals();
    for (Slot& s : slots) {
        // Set anew for each slot, since a failed exchange overwrites it with the state found.
        int free = 0;
        if (!s.state.compare_exchange_strong(free, 1)) continue;
        s.dir = dir;
        std::snprintf(s.name, sizeof s.name, "%s", name.c_str());
        s.state.store(2, std::memory_order_release);
        return &s;
    }
    return nullptr;
}

// Compares the directory too, as two outputs may use the same name in different ones. A name that
// was never held, such as one given in commit(), matches nothing and changes nothing.
void release(int dir, const std::string& name) {
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == 2 && s.dir == dir && name == s.name) {
            s.state.store(0, std::memory_order_release);
            return;
        }
}

// ".vt-" and six letters or digits: short enough beside any name the
// directory can hold.
std::string temp_name() {
    // The counter sets apart names made within the same clock reading. Two can still coincide, so
    // callers try again on EEXIST.
    static std::atomic<unsigned long> counter{0};
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long v = static_cast<unsigned long>(ts.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ul);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".vt-";
    for (int k = 0; k < 6; ++k, v /= 36) name += digits[v % 36];
    return name;
}

// Blocks every signal that can be blocked while a name is given and moved.
struct Quiet {
    // The mask from before, put back as it was: a signal the caller had blocked stays blocked, and
    // one that arrived meanwhile is delivered then.
    sigset_t old;
    Quiet() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
    }
    ~Quiet() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

// Later steps work relative to this descriptor, so the temporary file and the rename stay in one
// directory even if its path changes meanwhile.
int open_dir(const Target& t, const std::string& given, std::string& error) {
    const int dir = open(t.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) error = given + ": cannot write there: " + std::strerror(errno);
    return dir;
}

// A new file in dir, unnamed where the file system makes such files; name
// holds the hidden name given otherwise.
int create(int dir, bool unnamed, std::string& name) {
    name.clear();
    // Without /proc an unnamed file could be written but not linked to a name in commit().
    if (unnamed && access("/proc/self/fd", X_OK) == 0) {
        const int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // These three errors lead on to a hidden name; others, such as a full disk or a denied
        // directory, are returned with errno intact.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    }
    for (int tries = 0; tries < 100; ++tries) {
        const std::string candidate = temp_name();
        // Named before it exists, so that no signal finds it unheld.
        Slot* slot = hold(dir, candidate);
        // O_EXCL makes an existing name fail with EEXIST, so a file that is already there is not
        // opened or overwritten.
        const int fd = openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = candidate;
            if (!slot) {  // no slot free: the name is not guarded, so it is not used
                unlinkat(dir, candidate.c_str(), 0);
                close(fd);
                errno = EMFILE;
                return -1;
            }
            return fd;
        }
        const int e = errno;
        // No file was made under this name, so the slot is given up without removing anything.
        if (slot) slot->state.store(0, std::memory_order_release);
        if (e != EEXIST) {
            errno = e;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool writable(const std::string& path, std::string& error) {
    Target t;
    if (!resolve(path, t, error)) return false;
    if (t.kind == Target::stream) {
        if (t.own_fd >= 0) {
            const int flags = fcntl(t.own_fd, F_GETFL);
            // A descriptor open only for reading gets EBADF, the error a write to it would give.
            if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
                error = path + ": " + std::strerror(flags < 0 ? errno : EBADF);
                return false;
            }
        } else if (access(t.path.c_str(), W_OK) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    const int dir = open_dir(t, path, error);
    if (dir < 0) return false;
    std::string name;
    // Makes a real temporary file as open() would, which tests the directory without touching the
    // target.
    const int fd = create(dir, true, name);
    if (fd < 0) {
        error = path + ": cannot write there: " + std::strerror(errno);
        close(dir);
        return false;
    }
    close(fd);
    if (!name.empty()) {
        // Removed first and released after, so the name stays guarded while the file exists; dir
        // is closed last because both steps use it.
        unlinkat(dir, name.c_str(), 0);
        release(dir, name);
    }
    close(dir);
    return true;
}

Output::~Output() { abort(); }

// The reason comes as finished text, so the calls in abort() may change errno without harm to the
// message.
bool Output::fail(std::string& error, const std::string& why) {
    error = path_ + ": " + why;
    abort();
    return false;
}

bool Output::open(const std::string& path, std::string& error, Options options) {
    abort();
    path_ = path;
    Target t;
    if (!resolve(path, t, error)) return false;
    if (t.kind == Target::stream) {
        in_place_ = true;
        // A duplicate shares the stream's file offset, so output continues after what was already
        // written there, and commit() closes only the copy.
        if (t.own_fd >= 0)
            fd_ = fcntl(t.own_fd, F_DUPFD_CLOEXEC, 0);
        else
            fd_ = ::open(t.path.c_str(),
                         O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(t.st.st_mode) ? O_TRUNC : 0));
        if (fd_ < 0) return fail(error, std::strerror(errno));
        open_ = true;
        return true;
    }
    in_place_ = false;
    name_ = t.name;
    dir_ = open_dir(t, path, error);
    if (dir_ < 0) return false;
    fd_ = create(dir_, options.unnamed, named_);
    if (fd_ < 0) return fail(error, std::string("cannot write there: ") + std::strerror(errno));
    if (t.kind == Target::regular) {
        // The replacement keeps the old file's owner, where we may give it, and mode.
        if (t.st.st_uid != geteuid() || t.st.st_gid != getegid()) {
            const int given = fchown(fd_, t.st.st_uid, t.st.st_gid);  // else the new file stays ours
            (void)given;
        }
        // Comes after fchown(), which can clear the set-user-ID and set-group-ID bits. A file that
        // did not exist before keeps 0666 less the umask.
        fchmod(fd_, t.st.st_mode & 07777);
    }
    open_ = true;
    return true;
}

bool Output::write(const void* data, std::size_t size, std::string& error) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes taken counts as an I/O error, or the loop could run forever. A short write
        // goes on: 4 of 10 bytes taken leaves 6 from p + 4.
        if (n <= 0) return fail(error, std::strerror(n < 0 ? errno : EIO));
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Output::commit(std::string& error) {
    if (!open_) {
        error = path_ + ": not open";
        return false;
    }
    if (in_place_) {
        const int fd = fd_;
        // Forgotten before the close, so the destructor cannot close a number that may by then
        // belong to another file.
        fd_ = -1;
        open_ = false;
        if (close(fd) != 0) {
            error = path_ + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file. EINVAL and EROFS mean the descriptor cannot be synced and are let pass.
    if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return fail(error, std::strerror(errno));
    {
        // The name linked below is in no slot, so a signal handled by this thread between the link
        // and the rename would leave it behind. On failure abort() still runs under the block.
        Quiet quiet;
        if (named_.empty()) {
            // The unnamed file gets a hidden name, then the target's.
            const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
            for (int tries = 0; tries < 100 && named_.empty(); ++tries) {
                const std::string candidate = temp_name();
                // linkat() cannot replace an existing file, hence the detour over a hidden name
                // and a rename. AT_SYMLINK_FOLLOW links the open file instead of the /proc entry,
                // itself a link.
                if (linkat(AT_FDCWD, proc.c_str(), dir_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    named_ = candidate;
                else if (errno != EEXIST)
                    return fail(error, std::strerror(errno));
            }
            if (named_.empty()) return fail(error, std::strerror(EEXIST));
        }
        if (renameat(dir_, named_.c_str(), dir_, name_.c_str()) != 0)
            return fail(error, std::strerror(errno));
        release(dir_, named_);
        // Cleared so that a later abort() has no name to remove.
        named_.clear();
    }
    const int fd = fd_;
    fd_ = -1;
    open_ = false;
    const bool closed = close(fd) == 0;
    close_all();
    if (!closed) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void Output::close_all() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (dir_ >= 0) close(dir_);
    dir_ = -1;
    open_ = false;
}

// Can be called at any time, also twice or before open(). The name goes before close_all() because
// unlinkat() needs dir_; an unnamed file vanishes with its descriptor.
void Output::abort() {
    if (!named_.empty()) {
        unlinkat(dir_, named_.c_str(), 0);
        release(dir_, named_);
        named_.clear();
    }
    close_all();
}

long long room(const std::string& path) {
    Target t;
    std::string error;
    if (!resolve(path, t, error) || t.kind == Target::stream) return -1;
    struct statvfs s;
    if (statvfs(t.dir.c_str(), &s) != 0) return -1;
    // Root may also use the blocks the file system reserves. The old file's space is not counted,
    // since it stays until the rename.
    const unsigned long long blocks = geteuid() == 0 ? s.f_bfree : s.f_bavail;
    return static_cast<long long>(blocks * s.f_frsize);
}

bool write_file(const std::string& path, std::string_view bytes, std::string& error) {
    Output out;
    // Stops at the first step that fails; the destructor then removes what was begun.
    return out.open(path, error) && out.write(bytes.data(), bytes.size(), error) && out.commit(error);
}

std::string size_text(std::uint64_t bytes) {
    const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    while (v >= 1000 && u < 5) v /= 1000, ++u;
    char buf[32];
    if (u == 0)
        std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(buf, sizeof buf, v < 10 ? "%.1f %s" : "%.0f %s", v, units[u]);
    return buf;
}

}  // namespace vt::files
