// The largest Lyapunov exponent of an instance's orbit, by two orbits through
// the host: a reference instance and a shadow instance kept near it. The
// separation is measured on the state outlets and the shadow is put back at a
// small distance along it through the state setters of the class data.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "explore/instance.h"

namespace vt::explore {

// The values of the positions of `set` the class data names, followed
// through creation arguments and messages as the set rule writes them.
class Tracker {
public:
    explicit Tracker(const classdata::Facts& f);
    // The setup's creation arguments and messages, in turn (not its exact values).
    bool follow(const Setup& setup, std::string& error);
    void creation(const std::vector<Atom>& atoms);
    void message(const host::Message& m);
    void value(const std::string& selector, double v);
    // The value at a position, false when the class data does not name it.
    bool at(int position, double& v) const;
    // The selector and position of each named position.
    struct Item {
        std::string name;
        int position;
        double value, init;
    };
    const std::vector<Item>& items() const { return items_; }

private:
    void set_list(const std::vector<Atom>& atoms);
    std::vector<Item> items_;
    std::string inlet_;  // the item a number at the inlet sets, "" for none
};

// The set list that writes the state's coordinates at their positions of
// set (f.state): every other position up to the last one at the value the
// setup gave it, as a float atom, the coordinates' put in at each use; the
// parameters that set would round are sent again as full doubles after it.
struct SetRoute {
    std::vector<Atom> atoms;
    std::vector<std::pair<Symbol*, double>> resend;
    // For the positions up to the last of the state's (none: an empty
    // route). False with the reason when a parameter cannot be written back.
    bool make(const host::ClassDef& cls, const classdata::Facts& f, const Tracker& tracker, std::string& error);
    bool empty() const { return atoms.empty(); }
    void put(int position, double v) { atom_set_float(&atoms[static_cast<std::size_t>(position)], static_cast<float>(v)); }
    // Sends set, then the parameters again.
    bool send(Object* o, std::string& error) const;
};

struct Options {
    long steps = 1000000;
    long transient = 1000;
    std::vector<Drive> fixed;     // sent once, after the setup messages
    std::vector<Drive> sequence;  // bang k is preceded by sequence[k % size], on both instances
    int blocks = 20;              // the standard error comes from this many blocks of the run
};

struct Result {
    enum Kind { ok, blowup, collapse } kind = ok;
    long step = 0;  // the bang, counted from 1, at which the orbit blew up or collapsed onto the shadow
    double exponent = std::numeric_limits<double>::quiet_NaN();  // per step
    double error = std::numeric_limits<double>::quiet_NaN();     // standard error, per step
    bool timed = false;                                          // the class has a time step
    double dt = 0;                                               // its value in this run
    long steps = 0;
    double per_time() const { return timed ? exponent / dt : std::numeric_limits<double>::quiet_NaN(); }
};

// Why a class's exponent cannot be had from its state data ("" when it can).
std::string unsupported(const classdata::Facts& f);

// Two instances of one setting, made and run on any thread (one at a time).
class Estimator {
public:
    static std::unique_ptr<Estimator> make(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup,
                                           const Options& options, std::string& error);
    Result run();

private:
    Estimator() = default;
    struct Coord {
        int outlet;
        Symbol* selector;  // nullptr: through set
        int position;
    };
    // bang: the bangs so far, for the sequence's latest values.
    bool setup_shadow(const std::vector<double>& target, std::vector<double>& placed, long bang);
    std::unique_ptr<Instance> ref_, shadow_;
    std::vector<Coord> coords_;
    SetRoute route_;  // empty: every coordinate has its value message
    std::vector<std::pair<Symbol*, double>> sequence_;
    Symbol* clock_ = nullptr;  // a clock parameter held at 0 for the shadow's catch-up bang
    double clock_value_ = 0;
    bool rounded_ = false;  // some coordinate goes through single-precision atoms
    Options options_;
    Result result_;
};

// The exponent of one setting, on the calling thread.
bool lyapunov(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
              Result& out, std::string& error);

}  // namespace vt::explore
