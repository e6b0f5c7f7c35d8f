#include "platform/host/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool failedRequest = false;

int NoteFailedRequest(Display*, XErrorEvent*) {
    failedRequest = true;
    return 0;
}

// The window named by `window`'s _NET_SUPPORTING_WM_CHECK property; None without one.
Window CheckWindowOf(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return named;
}

}  // namespace

bool WindowIsManaged(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A running manager names a window of its own on the root, which names itself again. A
    // manager that has gone leaves the root's property behind, naming a window that is gone too:
    // asking about that one fails, which is an answer here, not an error to end the process for.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Window named = CheckWindowOf(display, DefaultRootWindow(display), check);
    if (named == None) return false;
    XSync(display, False);
    failedRequest = false;
    XErrorHandler previous = XSetErrorHandler(NoteFailedRequest);
    Window itself = CheckWindowOf(display, named, check);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !failedRequest && itself == named;
}
