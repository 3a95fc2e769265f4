// Registry access shared by the parts of the host library.
#pragma once

#include <map>
#include <memory>

#include "classdef.h"

namespace vt::host {

std::map<std::string, std::unique_ptr<ClassRecord>, std::less<>>& registry();
// Starts running a plug-in's main for the class; finish_loading() checks and
// registers what main made, or returns nullptr with an error.
ClassRecord* begin_loading(std::string_view name, const std::string& file);
ClassRecord* finish_loading(ClassRecord* def, std::string& error);

// Refuses a message of more atoms than a handler's 16-bit count holds.
bool too_long(const Object* instance, std::size_t count, std::string& error);

// Input quoted in an error: at most 40 bytes of a text, then "...", so that
// an error stays one short line whatever the input.
std::string clipped(std::string_view text);

}  // namespace vt::host
