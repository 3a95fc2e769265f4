// Random message lines for a class, as a player at a patch might type them:
// its own selectors with numbers of every size, wrong types, extra atoms,
// unknown selectors and tokens the parser refuses. Deterministic for a seed.
#pragma once

#include <cstdint>
#include <string>

#include "explore/random.h"
#include "host/host.h"

namespace vt::lines {

using Random = explore::Random;

// One random atom as typed text.
std::string token(Random& r);
// A few random atoms as typed text (creation arguments).
std::string atoms(Random& r);
// One random line for the class.
std::string line(const host::ClassDef& cls, Random& r);

}  // namespace vt::lines
