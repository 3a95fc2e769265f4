// One fuzz input, turned into a class choice, creation atoms and messages,
// through the host's own parser and dispatch. Shared by the fuzz target and
// the test that replays the regression corpus.
//
// Input: the first line names the class (any other text picks one by its
// hash), the second holds the creation atoms, each further line is a message;
// a message line that starts with the byte 1 is repeated into a long one
// (see expand() in drive.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace vt::fuzz {

// Loads every class on the path; false when there is none.
bool init(const host::SearchPath& path);
void run(const std::uint8_t* data, std::size_t size);

}  // namespace vt::fuzz
