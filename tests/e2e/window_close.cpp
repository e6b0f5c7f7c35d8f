// Asks a window to close as a window manager does when its close button is clicked: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the window. A bare X server has
// no window manager to send it, and xdotool has no command that does: its windowkill ends the
// client's connection and its windowclose destroys the window, neither of which a program
// receives as a request to close.
//
//   morv_window_close WINDOW-ID
//
// Exit status: 0 sent, 1 no display, 2 a bad argument.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    char* end = nullptr;
    unsigned long id = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (id == 0 || *end != '\0') {
        std::fputs("usage: morv_window_close WINDOW-ID\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("morv_window_close: cannot open the display\n", stderr);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, id, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
