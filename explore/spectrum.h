// The whole Lyapunov spectrum of an instance's orbit, by the standard method:
// an orthonormal frame carried along by the class's tangent map (derived
// from its step, plugin.h's addtangent) and made orthonormal again by a QR
// factorisation every few steps, the logs of R's diagonal summed; with the
// Kaplan-Yorke dimension the exponents imply.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "explore/instance.h"

namespace vt::explore {

struct SpectrumOptions {
    long steps = 1000000;
    long transient = 1000;
    int every = 1;    // a QR every this many steps
    int blocks = 20;  // the error bars come from this many blocks of the run
};

struct Spectrum {
    enum Kind { ok, blowup, overflow } kind = ok;
    long step = 0;                   // the bang, from 1, at which the orbit blew up or the frame overflowed
    std::vector<double> exponents;   // per step, in the frame's order (largest first, once converged)
    std::vector<double> errors;      // each one's standard error, from the spread over the blocks
    double dimension = std::numeric_limits<double>::quiet_NaN();  // Kaplan-Yorke
    double dimension_error = std::numeric_limits<double>::quiet_NaN();
    bool timed = false;  // the class has a time step
    double dt = 0;       // its value in this run
    long steps = 0;
    bool kinked = false;  // the step branched on its state: one-sided derivatives at the kinks
};

// Why the class has no spectrum ("" when it has one): no tangent map, or
// outlets that are not its state.
std::string no_spectrum(const classdata::Facts& f);

// The spectrum of one setting, on the calling thread; false with one line
// for a setup that cannot be had.
bool spectrum(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const SpectrumOptions& o,
              Spectrum& out, std::string& error);

// The Kaplan-Yorke dimension of exponents in any order: k + (l1 + ... + lk)
// / |l(k+1)| for the largest k whose partial sum of the largest is not
// negative; 0 when the largest is negative, the count when every sum is not.
double kaplan_yorke(std::vector<double> exponents);

// A = QR for an n x n matrix held column by column, by modified
// Gram-Schmidt, a column projected twice where the first pass took more
// than half of it: a becomes Q, r the diagonal of R (each >= 0; inf where a
// column is not finite).
void qr(int n, double* a, double* r);

// The standard error of the mean of values, from their spread: NaN for
// fewer than two. The error bars of the exponents, from their blocks.
double standard_error(const std::vector<double>& values);

// The time step a setup runs with, as the class data and the messages set
// it (false when the class has none).
bool time_step(const classdata::Facts& f, const Setup& setup, double& dt, std::string& error);

}  // namespace vt::explore
