// What the host keeps about a class beyond host.h's ClassDef: its creation
// and free functions, its record's size, the dispatch's table and what
// `vt check` counts. Private to the host library, and to
// the tools and tests that check plug-ins.
#pragma once

#include "host.h"

namespace vt::host {

struct ClassRecord final : ClassDef {
    Method create = nullptr;
    Method free = nullptr;
    std::size_t size = 0;
    int setup_calls = 0;
    int unnotified_frees = 0;     // free function returned without calling notify_free
    const char* facts = nullptr;  // a linked class's facts text
    // The message handlers by selector id (open addressing, a power of two
    // in size, never full), made once main has run.
    std::vector<const Handler*> message_table;
};

inline ClassRecord& record(ClassDef& cls) { return static_cast<ClassRecord&>(cls); }
inline const ClassRecord& record(const ClassDef& cls) { return static_cast<const ClassRecord&>(cls); }
// The handle a plug-in holds for the class, and back.
inline Class* handle(ClassRecord& cls) { return reinterpret_cast<Class*>(static_cast<ClassDef*>(&cls)); }
inline ClassRecord& record(Class* cls) { return record(*reinterpret_cast<ClassDef*>(cls)); }
// The class of an instance, from its header.
inline ClassRecord& record_of(const Object* o) { return record(o->cls); }

// The handler bound to a selector (the first, if bound twice), nullptr when there is none.
inline const Handler* lookup(const ClassRecord& cls, const Symbol* selector) {
    const std::size_t size = cls.message_table.size();
    if (size == 0) return nullptr;
    for (std::size_t k = selector->id & (size - 1);; k = (k + 1) & (size - 1)) {
        const Handler* h = cls.message_table[k];
        if (!h || h->selector == selector) return h;
    }
}

}  // namespace vt::host
