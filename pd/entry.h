// The Pd adapter's entry: the generated setup function of each external
// calls load() with the class name and the plug-in's renamed main.
#pragma once

namespace vt::pd {

// Runs the plug-in's main, which registers the class `name` with Pd.
void load(const char* name, int (*plugin_main)());
// The same for the signal external `name` (ending in ~): see signal.cpp.
void load_signal(const char* name, int (*plugin_main)());

}  // namespace vt::pd
