// The object interface under its name of vt 0.2: objects built against
// <vt/host.h> still build. New code includes plugin.h.
#pragma once

#include "plugin.h"
