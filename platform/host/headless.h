// The headless backend: no window; input comes from a script, one step of it per virtual tick,
// and pictures are written when the script asks. With no script the run ends at the first tick.
#pragma once

#include <string>

#include "platform/host/script.h"
#include "platform/services.h"

MachineBackend HeadlessBackend(Script script);
