// Whether a window manager looks after the window: full screen is a request to it, and with none
// (a bare X server, a kiosk) nothing acts on the request.
#pragma once

struct SDL_Window;

// True where a window manager that follows the EWMH conventions runs on the window's X display,
// and on every video driver other than X11 (a Wayland compositor always manages its windows).
bool WindowIsManaged(SDL_Window* window);
