// The demo medium's DOS programs, assembled at build time from tools/dos/*.asm: MZ executables
// that show one text screen and wait for a key.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t DemoSetupProgram[];  // SETUP.EXE: "hardware setup (demo medium)"
extern const size_t DemoSetupProgramBytes;
extern const uint8_t DemoGameProgram[];  // MV.EXE, which MORVANTE.BAT starts
extern const size_t DemoGameProgramBytes;
