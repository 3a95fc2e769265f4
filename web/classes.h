// The classes linked into the module, with their facts as text.
#pragma once

#include <vector>

namespace vt::web {

struct LinkedClass {
    const char* name;
    void (*main)();  // calls the class's main
    const char* facts;
};

const std::vector<LinkedClass>& linked_classes();

}  // namespace vt::web
