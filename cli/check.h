// vt check: the plug-in validator.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace vt::check {

// Checks each class (all on the path when the list is empty), printing one
// line per class; 0 when every class passes. With trace, prints instead a
// hash of what each fixed scenario sends, to compare builds.
int run(const std::vector<std::string>& classes, const host::SearchPath& path, bool trace);

}  // namespace vt::check
