// Where a running script's commands go in the machine, in a window as in a headless run: keys to
// the keyboard controller, the pointer and buttons to the mouse driver, pictures of the screen,
// and `close` as a platform-forced end.
#pragma once

#include "platform/host/script.h"

ScriptSink MachineScriptSink();
