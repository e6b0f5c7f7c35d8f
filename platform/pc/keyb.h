// The DOS keyboard driver KEYB, as far as programs can see it: the installation check of the
// multiplex interrupt (INT 2Fh, AX = AD80h). When loaded it answers AL = FFh and ES:DI pointing
// at its data, whose bytes 16h and 17h name the layout ("UK", "FR", "GR", "IT", "SP"). The US
// layout is the BIOS's own: KEYB is not loaded for it.
#pragma once

enum class KeyboardLayout { kUs, kGb, kFr, kDe, kEs, kIt };

void KeybLoad(KeyboardLayout layout);
KeyboardLayout KeybLayout();

// Name as the launcher takes it: "us", "gb" (or "uk"), "fr", "de", "es", "it". False for anything
// else.
bool KeybParseLayout(const char* name, KeyboardLayout* layout);

void KeybReset();
