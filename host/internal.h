// Registry access shared by the parts of the host library.
#pragma once

#include <map>
#include <memory>

#include "host.h"

namespace vt::host {

std::map<std::string, std::unique_ptr<ClassDef>, std::less<>>& registry();
// Starts running a plug-in's main for the class; finish_loading() checks and
// registers what main made, or returns nullptr with an error.
ClassDef* begin_loading(std::string_view name, const std::string& file);
ClassDef* finish_loading(ClassDef* def, std::string& error);

// Input quoted in an error: at most 40 bytes of a text, then "...", so that
// an error stays one short line whatever the input.
std::string clipped(std::string_view text);

}  // namespace vt::host
