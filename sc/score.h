// SuperCollider's file formats, written by us: synth definitions (format
// version 2), OSC messages and bundles, and scores for scsynth's
// non-real-time mode; and scsynth run on a score.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vt::sc {

enum class Rate : std::int8_t { scalar = 0, control = 1, audio = 2 };

// What feeds a UGen's input: a constant, an output of an earlier UGen or a
// named control of the synth.
struct Input {
    enum Kind { constant, ugen, control } kind;
    int index;       // of the constant, the UGen or the control
    int output = 0;  // of the UGen
};

// The kind of a named control, each kind one UGen of the definition.
enum class ControlKind { scalar, control, trigger, audio };

// One synth definition: UGens in the order they run, each reading only
// earlier ones. Constants are kept once each.
class SynthDef {
public:
    explicit SynthDef(std::string name) : name_(std::move(name)) {}

    Input constant(float value);
    Input control(const std::string& name, float value, ControlKind kind = ControlKind::control);
    // A UGen with the inputs and so many outputs at its own rate; returns its index.
    int ugen(const std::string& cls, Rate rate, const std::vector<Input>& inputs, int outputs,
             std::int16_t special = 0);
    static Input out(int ugen, int output = 0) { return {Input::ugen, ugen, output}; }
    // Out.ar(bus, channels...): writes the inputs to consecutive audio buses.
    void out_ar(int bus, const std::vector<Input>& channels);

    const std::string& name() const { return name_; }
    // The index a UGen has in the file: the control UGens come first.
    int file_index(int ugen) const;
    // A file ("SCgf", version 2) holding this definition alone.
    std::string file() const;

private:
    struct Control {
        std::string name;
        float value;
        ControlKind kind;
    };
    struct UGen {
        std::string cls;
        Rate rate;
        std::vector<Input> inputs;
        int outputs;
        std::int16_t special;
    };
    std::vector<int> control_ugens() const;  // the file index of each kind's UGen, -1 if none
    std::string name_;
    std::vector<float> constants_;
    std::vector<Control> controls_;
    std::vector<UGen> ugens_;
};

// An OSC message: the address and its arguments (int32, float32, string, blob).
struct Blob {
    std::string bytes;
};
using Arg = std::variant<std::int32_t, float, std::string, Blob>;
std::string message(const std::string& address, const std::vector<Arg>& args = {});

// A score: messages at samples, written as one OSC bundle per time, each
// behind its size, as scsynth -N reads them. scsynth performs a bundle
// before the block that holds its time, so a message at sample k takes
// effect from the start of that block (from sample k itself with block size 1).
class Score {
public:
    explicit Score(int samplerate) : samplerate_(samplerate) {}
    void at(long long sample, std::string message);
    // The end of the render: scsynth stops after the block that holds the
    // last bundle, so the file has the samples rounded up to whole blocks.
    void end(long long samples);
    std::string bytes() const;
    bool write(const std::string& path, std::string& error) const;

private:
    struct Timed {
        double seconds;
        std::string message;
    };
    int samplerate_;
    std::vector<Timed> messages_;
};

// Common messages.
std::string d_recv(const SynthDef& def);
// A synth at the tail of the root group, with controls set by name.
std::string s_new(const std::string& def, std::int32_t node,
                  const std::vector<std::pair<std::string, float>>& controls = {});
std::string n_set(std::int32_t node, const std::string& control, float value);
// A command to one UGen of a synth, by its index in the definition's file.
std::string u_cmd(std::int32_t node, std::int32_t ugen, const std::string& command,
                  const std::vector<Arg>& args);

// scsynth in non-real-time mode.
struct Nrt {
    std::string program;  // scsynth
    std::string plugins;  // its -U: the directories of UGen plug-ins, ':' between them ("": its own search)
    int channels = 1, samplerate = 48000, block = 64;
    // Extra environment, NAME=VALUE.
    std::vector<std::string> env;
};

// Runs a program (argv[0], a path) with standard input from /dev/null and
// standard output and error into the file `log`, the extra environment
// before the inherited one; its exit status, 128 + signal when it was
// killed, -1 when it cannot start.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& log);

// Renders a score file into a 32-bit float WAV file. False with a message
// (and what scsynth printed) when scsynth fails or writes no file.
// What scsynth printed goes to `said`, when given.
bool render(const Nrt& nrt, const std::string& score, const std::string& wav, std::string& error,
            std::string* said = nullptr);

}  // namespace vt::sc
