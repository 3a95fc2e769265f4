// Line editing for vt run at a terminal (libedit): the cursor keys, history
// kept across sessions, and Tab completing the messages the class takes.
#pragma once

#include <string>

#include "host/host.h"

namespace vt::cli {

// Starts editing for the class: prints a hint naming its messages on
// standard error and loads the history.
void edit_begin(const host::ClassDef& cls);
// Reads one line (without its newline) after the prompt; false at the end
// of the input. A line that is not blank goes into the history.
bool edit_line(const char* prompt, std::string& line);
// Saves the history.
void edit_end();

}  // namespace vt::cli
