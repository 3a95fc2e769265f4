/*
 * Builds the bytes scsynth reads and runs it on them. SynthDef collects constants, controls and
 * UGens, handing out indices in the order they were added, and file() turns those into positions
 * in the definition file. The message functions encode OSC, and Score sorts the timed messages
 * into bundles. render() takes the path of a score already on disk, so Score::write has to come
 * first.
 */
#include "score.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace vt::sc {
namespace {

// Big-endian numbers, as both formats store them.
void put(std::string& s, std::uint64_t v, int bytes) {
    // Highest byte first: 0x1234 in two bytes is 0x12, then 0x34.
    for (int k = bytes - 1; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xff);
}
void i8(std::string& s, int v) { put(s, static_cast<std::uint8_t>(v), 1); }
void i16(std::string& s, int v) { put(s, static_cast<std::uint16_t>(v), 2); }
void i32(std::string& s, std::int32_t v) { put(s, static_cast<std::uint32_t>(v), 4); }
void f32(std::string& s, float v) { put(s, std::bit_cast<std::uint32_t>(v), 4); }
// The length takes one byte, so the text must be no longer than 255 bytes.
void pstring(std::string& s, const std::string& text) {
    i8(s, static_cast<int>(text.size()));
    s += text;
}

// An OSC string: its bytes, a zero and zeros to a multiple of four.
void osc_string(std::string& s, const std::string& text) {
    s += text;
    // Adds one to four zeros, so there is a terminator even when the length is already a multiple
    // of four: "abc" gets one, "abcd" four.
    s.append(4 - text.size() % 4, '\0');
}

constexpr int kinds = 4;
// Both tables are indexed by the value of a ControlKind, and that order is also the order of the
// control UGens in the file.
const char* const control_class[kinds] = {"Control", "Control", "TrigControl", "AudioControl"};
constexpr Rate control_rate[kinds] = {Rate::scalar, Rate::control, Rate::control, Rate::audio};

}  // namespace

Input SynthDef::constant(float value) {
    // Equal constants share one slot. Comparing bits keeps 0 and -0 apart and lets a NaN match
    // itself.
    for (std::size_t k = 0; k < constants_.size(); ++k)
        if (std::bit_cast<std::uint32_t>(constants_[k]) == std::bit_cast<std::uint32_t>(value))
            return {Input::constant, static_cast<int>(k)};
    constants_.push_back(value);
    return {Input::constant, static_cast<int>(constants_.size() - 1)};
}

Input SynthDef::control(const std::string& name, float value, ControlKind kind) {
    controls_.push_back({name, value, kind});
    return {Input::control, static_cast<int>(controls_.size() - 1)};
}

// The index returned counts only UGens added here, not the control UGens the file puts in front;
// file_index() adds those. UGens are written in the order added, so a UGen's inputs must be added
// before it.
int SynthDef::ugen(const std::string& cls, Rate rate, const std::vector<Input>& inputs, int outputs,
                   std::int16_t special) {
    ugens_.push_back({cls, rate, inputs, outputs, special});
    return static_cast<int>(ugens_.size() - 1);
}

void SynthDef::out_ar(int bus, const std::vector<Input>& channels) {
    std::vector<Input> inputs{constant(static_cast<float>(bus))};
    inputs.insert(inputs.end(), channels.begin(), channels.end());
    ugen("Out", Rate::audio, inputs, 0);
}

// The file position of each kind's control UGen, or -1 for a kind without controls. Controls of
// kinds 1 and 3 alone give -1, 0, -1, 1.
std::vector<int> SynthDef::control_ugens() const {
    std::vector<int> index(kinds, -1);
    int next = 0;
    for (int k = 0; k < kinds; ++k)
        for (const Control& c : controls_)
            if (static_cast<int>(c.kind) == k) {
                index[static_cast<std::size_t>(k)] = next++;
                break;
            }
    return index;
}

// A first control of some kind added later shifts every UGen by one, so ask only when all controls
// are declared.
int SynthDef::file_index(int ugen) const {
    const std::vector<int> c = control_ugens();
    return ugen + static_cast<int>(std::count_if(c.begin(), c.end(), [](int i) { return i >= 0; }));
}

std::string SynthDef::file() const {
    // The parameters in the order of their control UGens; each control's
    // place among them and within its UGen.
    std::vector<int> order, place(controls_.size()), within(controls_.size());
    // Controls declared with kinds 1, 0, 1 give order 1, 0, 2, place 1, 0, 2 and within 0, 0, 1;
    // first is then 0, 1, 3, 3 and count 1, 2, 0, 0.
    std::vector<int> first(kinds, 0), count(kinds, 0);
    for (int k = 0; k < kinds; ++k) {
        first[static_cast<std::size_t>(k)] = static_cast<int>(order.size());
        for (std::size_t c = 0; c < controls_.size(); ++c)
            if (static_cast<int>(controls_[c].kind) == k) {
                place[c] = static_cast<int>(order.size());
                within[c] = count[static_cast<std::size_t>(k)]++;
                order.push_back(static_cast<int>(c));
            }
    }
    const std::vector<int> control_ugen = control_ugens();
    const int offset = file_index(0);

    std::string s = "SCgf";
    i32(s, 2);
    i16(s, 1);
    pstring(s, name_);
    i32(s, static_cast<std::int32_t>(constants_.size()));
    for (float c : constants_) f32(s, c);
    i32(s, static_cast<std::int32_t>(order.size()));
    for (int c : order) f32(s, controls_[static_cast<std::size_t>(c)].value);
    i32(s, static_cast<std::int32_t>(order.size()));
    for (int c : order) {
        pstring(s, controls_[static_cast<std::size_t>(c)].name);
        i32(s, place[static_cast<std::size_t>(c)]);
    }
    // The count covers the control UGens too, which are written first; that is why indices into
    // ugens_ are shifted by offset.
    i32(s, static_cast<std::int32_t>(offset + static_cast<int>(ugens_.size())));
    for (int k = 0; k < kinds; ++k) {
        const std::size_t K = static_cast<std::size_t>(k);
        if (control_ugen[K] < 0) continue;
        pstring(s, control_class[K]);
        i8(s, static_cast<int>(control_rate[K]));
        i32(s, 0);
        i32(s, count[K]);
        // A control UGen's special index is the place of its first parameter; its outputs are the
        // count[K] values from there on, which is why parameters are grouped by kind.
        i16(s, first[K]);
        for (int j = 0; j < count[K]; ++j) i8(s, static_cast<int>(control_rate[K]));
    }
    for (const UGen& u : ugens_) {
        pstring(s, u.cls);
        i8(s, static_cast<int>(u.rate));
        i32(s, static_cast<std::int32_t>(u.inputs.size()));
        i32(s, u.outputs);
        i16(s, u.special);
        for (const Input& in : u.inputs) {
            switch (in.kind) {
            case Input::constant:
                // -1 where a UGen's position would stand marks a constant.
                i32(s, -1);
                i32(s, in.index);
                break;
            case Input::ugen:
                i32(s, offset + in.index);
                i32(s, in.output);
                break;
            case Input::control: {
                const std::size_t c = static_cast<std::size_t>(in.index);
                // A control is read as an output of its kind's UGen: the third control of the
                // example above is output 1 of UGen 1.
                i32(s, control_ugen[static_cast<std::size_t>(controls_[c].kind)]);
                i32(s, within[c]);
                break;
            }
            }
        }
        for (int j = 0; j < u.outputs; ++j) i8(s, static_cast<int>(u.rate));
    }
    i16(s, 0);  // no variants
    return s;
}

std::string message(const std::string& address, const std::vector<Arg>& args) {
    // All tags precede all data, so one pass fills both strings. The comma is there even without
    // arguments.
    std::string tags = ",", data;
    for (const Arg& a : args) {
        if (const auto* i = std::get_if<std::int32_t>(&a)) {
            tags += 'i';
            i32(data, *i);
        } else if (const auto* f = std::get_if<float>(&a)) {
            tags += 'f';
            f32(data, *f);
        } else if (const auto* t = std::get_if<std::string>(&a)) {
            tags += 's';
            osc_string(data, *t);
        } else {
            const std::string& b = std::get<Blob>(a).bytes;
            tags += 'b';
            i32(data, static_cast<std::int32_t>(b.size()));
            data += b;
            // Unlike a string, a blob needs no terminator: 5 bytes get three zeros, 8 get none.
            // The size written before it leaves the padding out.
            data.append((4 - b.size() % 4) % 4, '\0');
        }
    }
    std::string s;
    osc_string(s, address);
    osc_string(s, tags);
    return s + data;
}

// Half a sample in, so that rounding the time to 32.32 fixed point cannot
// move it into the block before.
void Score::at(long long sample, std::string message) {
    messages_.push_back({(static_cast<double>(sample) + 0.5) / samplerate_, std::move(message)});
}

void Score::end(long long samples) {
    // scsynth renders a score up to its last bundle, so this message sets the length. For 64
    // samples it falls at 63.5, before the next block would begin.
    const double last = samples > 0 ? static_cast<double>(samples) - 0.5 : 0;
    messages_.push_back({last / samplerate_, message("/c_set", {0, 0.0f})});
}

std::string Score::bytes() const {
    std::vector<Timed> sorted = messages_;
    // Stable, so messages for the same sample keep the order they were added in: a definition
    // added before its synth arrives first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    std::string s;
    for (std::size_t k = 0; k < sorted.size();) {
        // One bundle: "#bundle", the time as seconds in 32.32 fixed point, its messages.
        std::string b = "#bundle";
        b += '\0';
        put(b, static_cast<std::uint64_t>(std::llround(std::ldexp(sorted[k].seconds, 32))), 8);
        // Exact comparison is enough, as equal samples give equal doubles; end(64) even shares a
        // bundle with at(63).
        const double t = sorted[k].seconds;
        for (; k < sorted.size() && sorted[k].seconds == t; ++k) {
            i32(b, static_cast<std::int32_t>(sorted[k].message.size()));
            b += sorted[k].message;
        }
        i32(s, static_cast<std::int32_t>(b.size()));
        s += b;
    }
    return s;
}

bool Score::write(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::binary);
    out << bytes();
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) error = "cannot write " + path;
    return static_cast<bool>(out);
}

std::string d_recv(const SynthDef& def) { return message("/d_recv", {Blob{def.file()}}); }

std::string s_new(const std::string& def, std::int32_t node,
                  const std::vector<std::pair<std::string, float>>& controls) {
    // Add action 1: the tail of the target, the root group 0.
    std::vector<Arg> args{def, node, 1, 0};
    for (const auto& [name, value] : controls) {
        args.emplace_back(name);
        args.emplace_back(value);
    }
    return message("/s_new", args);
}

std::string n_set(std::int32_t node, const std::string& control, float value) {
    return message("/n_set", {node, control, value});
}

// The ugen here is a position in the definition file, as file_index() gives it, not the index
// ugen() returned.
std::string u_cmd(std::int32_t node, std::int32_t ugen, const std::string& command,
                  const std::vector<Arg>& args) {
    std::vector<Arg> all{node, ugen, command};
    all.insert(all.end(), args.begin(), args.end());
    return message("/u_cmd", all);
}

// Waits for the program to finish. Returns its exit status, 128 plus the signal number if a signal
// ended it (9 gives 137), or -1 if it could not be started. The first argument must be a path,
// since posix_spawn does not search PATH.
int run_program(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The caller's settings go before the inherited ones, so a lookup that stops at the first
    // match finds them.
    std::vector<std::string> env_text(env);
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are taken only once env_text is complete, because growing it may move the strings.
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the opening of the log: standard error then shares its file offset, and
    // neither stream overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    int status = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool render(const Nrt& nrt, const std::string& score, const std::string& wav, std::string& error,
            std::string* said_out) {
    const std::string log = wav + ".log";
    // -D 0: no synth definitions from the user's directory.
    std::vector<std::string> args = {nrt.program, "-D", "0"};
    if (!nrt.plugins.empty()) args.insert(args.end(), {"-U", nrt.plugins});
    args.insert(args.end(), {"-o", std::to_string(nrt.channels), "-z", std::to_string(nrt.block), "-N", score,
                             "_", wav, std::to_string(nrt.samplerate), "WAV", "float"});
    // An old file would pass the existence test below and hide a run that wrote nothing.
    std::filesystem::remove(wav);
    const int status = run_program(args, nrt.env, log);
    std::ifstream in(log);
    const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(log);
    // Handed over before the outcome is judged, so the caller gets the program's output on failure
    // too.
    if (said_out) *said_out = said;
    if (status != 0 || !std::filesystem::exists(wav)) {
        error = status < 0
                    ? "cannot run " + nrt.program
                    : "scsynth -N " + score + " failed (status " + std::to_string(status) + "): " + said;
        return false;
    }
    return true;
}

}  // namespace vt::sc
