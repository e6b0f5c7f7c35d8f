// The window's connection to its display, for a wait that sleeps on it instead of asking the
// display again and again whether anything came.
#pragma once

struct SDL_Window;

// The descriptor that becomes readable when the display sends the window's connection something
// (X11); -1 on other video drivers, where waiting is left to SDL.
int DisplayConnectionFd(SDL_Window* window);
