// One instance driven through the host as a patch drives it: creation
// arguments, messages, bangs, and what each bang sent, outlet by outlet.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace vt::explore {

// A number for a float message, sent as the full double (no single-precision
// atom in between).
struct Drive {
    std::string selector;
    double value = 0;
};

// What a command names: the class, its creation arguments, the messages
// sent after creation, each as typed in `vt run`, and the value messages
// sent after those as full doubles.
struct Setup {
    std::string cls;
    std::vector<std::string> args;
    std::vector<std::string> messages;
    std::vector<Drive> exact = {};
};

class Instance {
public:
    // nullptr with the reason when the arguments or a message cannot be had.
    static std::unique_ptr<Instance> make(host::ClassDef& cls, const std::vector<std::string>& args,
                                          const std::vector<std::string>& messages, std::string& error);
    // The instance a setup names: its arguments, messages, then its exact values.
    static std::unique_ptr<Instance> make(host::ClassDef& cls, const Setup& setup, std::string& error);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // A line as typed in `vt run`; what it sends is recorded as a bang's is.
    bool send(std::string_view line, std::string& error);
    // A value message whose number reaches the handler as the full double.
    bool send_value(Symbol* selector, double value, std::string& error);
    // Bangs once; values() then holds what that bang sent. False for a
    // class that takes no bang. Inline: the walks of a picture bang through
    // it (host::send_bang() without the refusal's text, which no caller reads).
    bool bang() {
        clear();
        if (!cls_->bang) [[unlikely]]
            return false;
        reinterpret_cast<void (*)(Object*)>(cls_->bang)(object_);
        return true;
    }

    // What the last bang or message sent, outlet 0 first: each outlet's last
    // value, NaN for an outlet that sent nothing.
    const std::vector<double>& values() const { return values_; }
    // Whether the outlet sent anything on the last bang or message.
    bool sent(int outlet) const { return sent_[static_cast<std::size_t>(outlet)] != 0; }
    int outlets() const { return static_cast<int>(values_.size()); }
    bool is_int(int outlet) const { return host::outlet_is_int(object_, outlet); }
    Object* object() const { return object_; }
    host::ClassDef& cls() const { return *cls_; }

private:
    Instance(host::ClassDef& cls, Object* o);
    void clear() {
        for (double& v : values_) v = std::numeric_limits<double>::quiet_NaN();
        for (char& s : sent_) s = 0;
    }
    friend struct Sink;
    host::ClassDef* cls_;
    Object* object_;
    std::vector<double> values_;
    std::vector<char> sent_;
};

// Parses creation arguments as `vt run` does: each argument may hold several atoms.
bool parse_args(const std::vector<std::string>& args, std::vector<Atom>& atoms, std::string& error);

}  // namespace vt::explore

namespace vt::classdata {
struct Facts;
}

namespace vt::explore {

// Loads the class with its facts and makes the setup a command names: a
// preset's messages first ("" for none), then the given ones. nullptr with
// one line when the class or the preset cannot be had.
host::ClassDef* prepare(const std::string& name, const std::vector<std::string>& args,
                        const std::string& preset, const std::vector<std::string>& messages,
                        const host::SearchPath& path, classdata::Facts& facts, Setup& setup,
                        std::string& error);
// The same setup from facts read before: false with one line for a preset
// the class does not have.
bool setup_of(const std::string& name, const classdata::Facts& facts, const std::vector<std::string>& args,
              const std::string& preset, const std::vector<std::string>& messages, Setup& setup,
              std::string& error);

}  // namespace vt::explore
