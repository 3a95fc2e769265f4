// The largest sizes, counts, threads, sample rates and lengths that vt takes,
// one number each: every command checks its options against them (cli/kit.h
// names them limits::), and the libraries under the commands check the
// requests of other front ends (the Python module) against the same ones.
#pragma once

namespace vt::limits {

inline constexpr long long side = 16384;             // pixels a side of a picture or a plane
inline constexpr long long points = 4000000000LL;    // points of a picture
inline constexpr long long bangs = 1000000000000LL;  // bangs of a table or a transient
inline constexpr long long steps = 1000000000000LL;  // steps of an exponent
inline constexpr long long threads = 1024;           // worker threads
inline constexpr long long orbits = 4096;            // orbits of a density picture
inline constexpr long long outlets = 4095;           // an outlet number
inline constexpr long long samplerate = 1000000;     // Hz
inline constexpr long long samples = 1LL << 40;      // samples of a sound file
inline constexpr double seconds = 86400;             // the length of a sound file
inline constexpr long long count = 1000000000;       // settings a search tries
inline constexpr long long sweep = 1000000;          // values of a parameter swept for its exponent
inline constexpr long long channels = 1024;          // channels of a sound file
inline constexpr long long freq_frames = 1LL << 28;  // frames of a frequency file kept (1 GiB)
}  // namespace vt::limits
