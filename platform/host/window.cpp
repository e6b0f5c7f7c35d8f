#include "platform/host/window.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/host/display_connection.h"
#include "platform/host/script_sink.h"
#include "platform/host/window_manager.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pit.h"
#include "platform/pc/vga.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320, kHeight = 200;
constexpr int kAspectHeight = 240;  // 320 x 200 shown at 4:3
constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kPumpInterval = std::chrono::milliseconds(1);
// SDL does some of its work only when pumped: a focus change takes effect 200 ms after X reports
// it, the screen saver is held off every 30 s. A screen where nothing happens still pumps it now
// and then.
constexpr auto kSdlPumpInterval = std::chrono::milliseconds(100);
constexpr int kWorkShare = 10;  // a work loop spends at most 1/kWorkShare of its time presenting

struct Window {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;     // 320 x 200, streaming
    SDL_Texture* scaled = nullptr;     // integer multiple, target
    SDL_Texture* drawnInto = nullptr;  // the scaled texture the picture shown was drawn into
    int scaledFactor = 0;
    std::array<uint8_t, 64000> shown{};
    uint32_t shownDac = 0;
    bool dirty = true;
    Clock::time_point lastPresent{};
    Clock::time_point lastPump{};
    Clock::time_point lastSdlPump{};
    // The display's connection (X11), to sleep on; -1 where SDL waits by itself.
    int connection = -1;
    // Nothing the display sent is waiting in SDL's, Xlib's or xcb's queues: only new bytes on the
    // connection can bring input. Whatever talks to the display (a present, the window opening)
    // clears it, as replies waited for can bring events along.
    bool drained = false;
    Clock::duration presentCost{};
    bool working = false;  // pumped from inside a DOS call, not from a loop that waits
    std::unique_ptr<ScriptRunner> script;
    uint64_t scriptTicks = 0;  // the timer's count when the script last stepped
    bool presentedOnce = false;
    bool keepsBuffer = false;  // the window's picture survives a present: partial ones suffice
    // Full screen made by the program itself, where no window manager would act on SDL's request;
    // `windowed` is where the window goes back to.
    bool ownFullscreen = false;
    SDL_Rect windowed{};
};

Window win;
std::atomic<uint64_t> timerTicks{0};  // raised by the timer thread, read by the main flow

// Set-1 scan codes of SDL's scancodes (USB usage order); 0 = no key. E0 keys are marked.
struct ScanCode {
    uint8_t code;
    bool extended;
};

ScanCode ToScanCode(SDL_Scancode key) {
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
        return {static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1)), false};
    switch (key) {
        // clang-format off
        case SDL_SCANCODE_ESCAPE: return {0x01, false};  case SDL_SCANCODE_1: return {0x02, false};
        case SDL_SCANCODE_2: return {0x03, false};       case SDL_SCANCODE_3: return {0x04, false};
        case SDL_SCANCODE_4: return {0x05, false};       case SDL_SCANCODE_5: return {0x06, false};
        case SDL_SCANCODE_6: return {0x07, false};       case SDL_SCANCODE_7: return {0x08, false};
        case SDL_SCANCODE_8: return {0x09, false};       case SDL_SCANCODE_9: return {0x0A, false};
        case SDL_SCANCODE_0: return {0x0B, false};       case SDL_SCANCODE_MINUS: return {0x0C, false};
        case SDL_SCANCODE_EQUALS: return {0x0D, false};  case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
        case SDL_SCANCODE_TAB: return {0x0F, false};     case SDL_SCANCODE_Q: return {0x10, false};
        case SDL_SCANCODE_W: return {0x11, false};       case SDL_SCANCODE_E: return {0x12, false};
        case SDL_SCANCODE_R: return {0x13, false};       case SDL_SCANCODE_T: return {0x14, false};
        case SDL_SCANCODE_Y: return {0x15, false};       case SDL_SCANCODE_U: return {0x16, false};
        case SDL_SCANCODE_I: return {0x17, false};       case SDL_SCANCODE_O: return {0x18, false};
        case SDL_SCANCODE_P: return {0x19, false};       case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
        case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false}; case SDL_SCANCODE_RETURN: return {0x1C, false};
        case SDL_SCANCODE_LCTRL: return {0x1D, false};   case SDL_SCANCODE_A: return {0x1E, false};
        case SDL_SCANCODE_S: return {0x1F, false};       case SDL_SCANCODE_D: return {0x20, false};
        case SDL_SCANCODE_F: return {0x21, false};       case SDL_SCANCODE_G: return {0x22, false};
        case SDL_SCANCODE_H: return {0x23, false};       case SDL_SCANCODE_J: return {0x24, false};
        case SDL_SCANCODE_K: return {0x25, false};       case SDL_SCANCODE_L: return {0x26, false};
        case SDL_SCANCODE_SEMICOLON: return {0x27, false}; case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
        case SDL_SCANCODE_GRAVE: return {0x29, false};   case SDL_SCANCODE_LSHIFT: return {0x2A, false};
        case SDL_SCANCODE_BACKSLASH: return {0x2B, false}; case SDL_SCANCODE_NONUSHASH: return {0x2B, false};
        case SDL_SCANCODE_Z: return {0x2C, false};       case SDL_SCANCODE_X: return {0x2D, false};
        case SDL_SCANCODE_C: return {0x2E, false};       case SDL_SCANCODE_V: return {0x2F, false};
        case SDL_SCANCODE_B: return {0x30, false};       case SDL_SCANCODE_N: return {0x31, false};
        case SDL_SCANCODE_M: return {0x32, false};       case SDL_SCANCODE_COMMA: return {0x33, false};
        case SDL_SCANCODE_PERIOD: return {0x34, false};  case SDL_SCANCODE_SLASH: return {0x35, false};
        case SDL_SCANCODE_RSHIFT: return {0x36, false};  case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
        case SDL_SCANCODE_LALT: return {0x38, false};    case SDL_SCANCODE_SPACE: return {0x39, false};
        case SDL_SCANCODE_CAPSLOCK: return {0x3A, false}; case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, false};
        case SDL_SCANCODE_SCROLLLOCK: return {0x46, false}; case SDL_SCANCODE_KP_7: return {0x47, false};
        case SDL_SCANCODE_KP_8: return {0x48, false};    case SDL_SCANCODE_KP_9: return {0x49, false};
        case SDL_SCANCODE_KP_MINUS: return {0x4A, false}; case SDL_SCANCODE_KP_4: return {0x4B, false};
        case SDL_SCANCODE_KP_5: return {0x4C, false};    case SDL_SCANCODE_KP_6: return {0x4D, false};
        case SDL_SCANCODE_KP_PLUS: return {0x4E, false}; case SDL_SCANCODE_KP_1: return {0x4F, false};
        case SDL_SCANCODE_KP_2: return {0x50, false};    case SDL_SCANCODE_KP_3: return {0x51, false};
        case SDL_SCANCODE_KP_0: return {0x52, false};    case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
        case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false}; case SDL_SCANCODE_F11: return {0x57, false};
        case SDL_SCANCODE_F12: return {0x58, false};     case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
        case SDL_SCANCODE_RCTRL: return {0x1D, true};    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
        case SDL_SCANCODE_RALT: return {0x38, true};     case SDL_SCANCODE_HOME: return {0x47, true};
        case SDL_SCANCODE_UP: return {0x48, true};       case SDL_SCANCODE_PAGEUP: return {0x49, true};
        case SDL_SCANCODE_LEFT: return {0x4B, true};     case SDL_SCANCODE_RIGHT: return {0x4D, true};
        case SDL_SCANCODE_END: return {0x4F, true};      case SDL_SCANCODE_DOWN: return {0x50, true};
        case SDL_SCANCODE_PAGEDOWN: return {0x51, true}; case SDL_SCANCODE_INSERT: return {0x52, true};
        case SDL_SCANCODE_DELETE: return {0x53, true};
        // clang-format on
        default:
            return {0, false};
    }
}

// Readable once the timer has ticked since the main flow last read it: what a wait sleeps on
// beside the display's connection. Made once, kept for the process's life (the timer thread may
// write to it until it stops).
int tickFd = -1;

// Runs on the timer thread: no SDL call. The wake is a write to the tick's descriptor, which the
// main flow's wait sleeps on; nothing goes through the display (an SDL event pushed from here is
// a client message through the X server on X11).
void OnTimerTick() {
    timerTicks.fetch_add(1);
    uint64_t one = 1;
    // A write that fails (a count near 2^64, never) leaves the wait to its time-out.
    if (tickFd >= 0 && write(tickFd, &one, sizeof one) < 0) return;
}

int ScaleToFit() {
    if (win.options.scale > 0) return win.options.scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 3;
    int scale = std::min((usable.w - 32) / kWidth, (usable.h - 64) / kAspectHeight);
    return std::max(1, scale);
}

void ToggleFullscreen();

// Whether the window's picture is still in the renderer's buffer when the next frame is drawn, so
// that a frame may redraw only what changed. SDL's software renderer draws into the window's
// surface, plain memory that stays. Mesa's software rasterisers (llvmpipe, softpipe: a machine
// without a GPU, Xvfb) show a frame by copying it to the window and keep it. A GPU swaps buffers
// and leaves the next one undefined; there a whole frame costs little anyway.
bool KeepsBuffer() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(win.renderer, &info) != 0) return false;
    if (std::strcmp(info.name, "software") == 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;  // opengl, opengles2
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    return name != nullptr && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
}

void OpenWindow() {
    if (win.window) return;
    int scale = ScaleToFit();
    // Opened as a window, then made full screen the way Alt+Enter makes it.
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    win.window =
        SDL_CreateWindow(win.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kWidth * scale, kAspectHeight * scale, flags);
    if (!win.window) {
        std::fprintf(stderr, "morvante-install: cannot open the window: %s\n", SDL_GetError());
        MachineRequestTermination(kMachineClosedStatus);
        return;
    }
    win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    win.keepsBuffer = win.renderer != nullptr && KeepsBuffer();
    SDL_RenderSetLogicalSize(win.renderer, kWidth, kAspectHeight);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    win.screen = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    SDL_ShowCursor(SDL_DISABLE);
    win.connection = DisplayConnectionFd(win.window);
    win.drained = false;
    win.dirty = true;
    if (win.options.fullscreen) ToggleFullscreen();
}

void CloseWindow() {
    if (win.scaled) SDL_DestroyTexture(win.scaled);
    if (win.screen) SDL_DestroyTexture(win.screen);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.scaled = win.screen = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
    win.scaledFactor = 0;
    win.ownFullscreen = false;
    win.connection = -1;
    win.drained = false;
}

// The intermediate texture: the smallest integer multiple of the screen at least as large as
// the window's picture, so every source line becomes the same number of lines before the final
// (linear) scale to the window.
SDL_Texture* ScaledTarget() {
    int w, h;
    SDL_GetRendererOutputSize(win.renderer, &w, &h);
    int factor = std::max(1, std::min((h + kHeight - 1) / kHeight, 8));
    if (factor != win.scaledFactor) {
        if (win.scaled) SDL_DestroyTexture(win.scaled);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        win.scaled = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, kWidth * factor, kHeight * factor);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        win.scaledFactor = factor;
    }
    return win.scaled;
}

// How long to leave between two presents. A loop that waits (for input, ticks or a fade) has
// nothing better to do with the main flow: every frame. A work loop (the copy) gives presenting at
// most a tenth of its time: where a present is expensive (software rendering, measured 5 ms under
// Xvfb) the picture then moves at a lower rate instead of the copy slowing by a third; where it is
// cheap (a GPU) this is every frame too.
Clock::duration FrameInterval() {
    if (!win.working) return kFrame;
    return std::max<Clock::duration>(kFrame, win.presentCost * (kWorkShare - 1));
}

// Rows [first, last) of the screen.
struct Rows {
    int first;
    int last;
};

// The rows where `now` differs from `before`; an empty range when nothing does.
Rows ChangedRows(const std::array<uint8_t, 64000>& now, const std::array<uint8_t, 64000>& before) {
    auto same = [&](int y) {
        return std::memcmp(&now[y * kWidth], &before[y * kWidth], kWidth) == 0;
    };
    int first = 0, last = kHeight;
    while (first < last && same(first)) ++first;
    while (last > first && same(last - 1)) --last;
    return {first, last};
}

void Present(bool force) {
    if (!win.window || VgaMode() != kVgaModeGraphics) return;
    Clock::time_point now = Clock::now();
    if (!force && now - win.lastPresent < FrameInterval()) return;
    uint32_t generation = VgaDacGeneration();
    // Unchanged, the usual state of a waiting screen: one look at the screen, no copy. Only the
    // main flow draws (the tick steps the DAC alone), so the screen holds still while looked at.
    if (!force && !win.dirty && generation == win.shownDac &&
        std::memcmp(VgaScreen(), win.shown.data(), win.shown.size()) == 0)
        return;
    std::array<uint8_t, 64000> pixels;
    uint8_t dac[768];
    VgaSnapshot(pixels.data(), dac);
    // When late, no catching up: the next frame is due a frame from now.
    win.lastPresent = now;
    win.drained = false;
    SDL_Texture* scaled = ScaledTarget();
    bool whole = force || win.dirty || generation != win.shownDac || scaled != win.drawnInto;
    Rows rows = whole ? Rows{0, kHeight} : ChangedRows(pixels, win.shown);
    win.shown = pixels;
    win.shownDac = generation;
    win.dirty = false;
    win.drawnInto = scaled;

    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        auto expand = [&](int c) { return uint32_t{dac[i * 3 + c]} << 2 | dac[i * 3 + c] >> 4; };
        colours[i] = 0xFF000000u | expand(0) << 16 | expand(1) << 8 | expand(2);
    }
    // Only the rows that changed go through the palette and into the scaled texture, which keeps
    // the rest from the frames before: a blinking caret redraws a strip, not the screen. Where the
    // window's buffer is kept between presents, only that strip is scaled into the window too.
    SDL_Rect strip = {0, rows.first, kWidth, rows.last - rows.first};
    void* texels;
    int pitch;
    if (SDL_LockTexture(win.screen, &strip, &texels, &pitch) != 0) return;
    for (int y = rows.first; y < rows.last; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + (y - rows.first) * pitch);
        for (int x = 0; x < kWidth; ++x) row[x] = colours[pixels[y * kWidth + x]];
    }
    SDL_UnlockTexture(win.screen);

    int factor = win.scaledFactor;
    SDL_Rect scaledStrip = {0, strip.y * factor, kWidth * factor, strip.h * factor};
    SDL_SetRenderTarget(win.renderer, scaled);
    SDL_RenderCopy(win.renderer, win.screen, &strip, &scaledStrip);
    SDL_SetRenderTarget(win.renderer, nullptr);
    if (whole || !win.keepsBuffer) {
        SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
        SDL_RenderClear(win.renderer);
        SDL_RenderCopy(win.renderer, scaled, nullptr, nullptr);
    } else {
        // A row more on each side: the linear scale blends each window line from the lines
        // around it, so the lines beside the strip change with it. Drawn with the same mapping
        // as a whole frame, the strip's lines come out as a whole frame would have them.
        int first = std::max(0, rows.first - 1), last = std::min(kHeight, rows.last + 1);
        SDL_Rect from = {0, first * factor, kWidth * factor, (last - first) * factor};
        constexpr float kAspect = static_cast<float>(kAspectHeight) / kHeight;
        SDL_FRect to = {0.0f, static_cast<float>(first) * kAspect, static_cast<float>(kWidth),
                        static_cast<float>(last - first) * kAspect};
        SDL_RenderCopyF(win.renderer, scaled, &from, &to);
    }
    SDL_RenderPresent(win.renderer);
    // A running average, so that one slow frame (the first, a resize) does not set the pace.
    win.presentCost = (3 * win.presentCost + (Clock::now() - now)) / 4;
    if (!win.presentedOnce) {
        // What the start-up benchmark measures to.
        win.presentedOnce = true;
        MachineTrace("first frame");
    }
}

// Full screen is a request to the window manager. Without one (a bare X server, a kiosk) nothing
// acts on it, yet SDL takes the window for full screen: it drew the display's picture into the
// unchanged window, cropped, and could not go back. There the program itself moves the window over
// the display and back.
void ToggleFullscreen() {
    if (win.ownFullscreen) {
        SDL_SetWindowSize(win.window, win.windowed.w, win.windowed.h);
        SDL_SetWindowPosition(win.window, win.windowed.x, win.windowed.y);
        win.ownFullscreen = false;
    } else if (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(win.window, 0);
    } else if (WindowIsManaged(win.window)) {
        SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(win.window)), &display) != 0)
            return;
        SDL_GetWindowPosition(win.window, &win.windowed.x, &win.windowed.y);
        SDL_GetWindowSize(win.window, &win.windowed.w, &win.windowed.h);
        SDL_SetWindowPosition(win.window, display.x, display.y);
        SDL_SetWindowSize(win.window, display.w, display.h);
        win.ownFullscreen = true;
    }
    win.dirty = true;
}

void MoveTo(int logicalX, int logicalY) {
    int x = std::clamp(logicalX, 0, kWidth - 1);
    int y = std::clamp(logicalY * kHeight / kAspectHeight, 0, kHeight - 1);
    MouseHostMoveTo(x, y);
}

// The window took another size or place under a pointer that stood still (Alt+Enter, the window
// manager): X reports no motion then, yet another part of the picture now lies under the host's
// cursor. The program's pointer goes there at once, as if the mouse had moved. A cursor off the
// window leaves it where the mouse was last seen over the picture, as leaving the window does.
void FollowHostPointer() {
    int globalX, globalY, left, top, width, height;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(win.window, &left, &top);
    SDL_GetWindowSize(win.window, &width, &height);
    int x = globalX - left, y = globalY - top;
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // The same mapping as the motion events': logical units, truncated.
    float logicalX, logicalY;
    SDL_RenderWindowToLogical(win.renderer, x, y, &logicalX, &logicalY);
    MoveTo(static_cast<int>(logicalX), static_cast<int>(logicalY));
}

void Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            MachineRequestTermination(kMachineClosedStatus);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                win.dirty = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_MOVED)
                FollowHostPointer();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The scaled texture's content is gone: the next frame draws it whole.
            win.dirty = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = event.key.keysym;
            if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT)) {
                // Alt+Enter belongs to the window, not to the program.
                if (event.type == SDL_KEYDOWN && !event.key.repeat) ToggleFullscreen();
                break;
            }
            ScanCode scan = ToScanCode(key.scancode);
            if (scan.code) KbcQueueKey(scan.code, scan.extended, event.type == SDL_KEYUP);
            break;
        }
        case SDL_MOUSEMOTION:
            MoveTo(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                         : event.button.button == SDL_BUTTON_RIGHT  ? 1
                         : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
            MoveTo(event.button.x, event.button.y);
            MouseHostButton(button, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        default:
            break;
    }
}

// A script counts the ticks the program takes in, not the wall clock: it steps once at a service
// point that finds the timer has ticked since its last step, and ticks the main flow was too busy
// to see are not made up. Counted by the wall clock, a slow start (the window and its renderer
// opening on a loaded machine) let a script's first click come and go before the first screen
// looked at the button, and the run then waited on that screen for ever.
void RunScript() {
    if (!win.script) return;
    uint64_t ticks = timerTicks.load();
    if (ticks == win.scriptTicks) return;
    win.scriptTicks = ticks;
    win.script->Tick();
}

// Takes in everything the display has sent: afterwards SDL's queue, Xlib's and xcb's are empty.
void PumpHost() {
    win.lastSdlPump = Clock::now();
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
        Handle(event);
        any = true;
    }
    // Handling an event may talk to the display (full screen, the pointer's place), and a reply
    // waited for can bring events along into the libraries' queues, where the descriptor does not
    // show them: the next look pumps again.
    win.drained = !any;
}

// Whether SDL must be pumped whatever the connection shows.
bool SdlPumpDue(Clock::time_point now) {
    return !win.drained || win.connection < 0 || now - win.lastSdlPump >= kSdlPumpInterval;
}

// Whether the display may have sent something not yet taken in. Once drained, only new bytes on
// the connection can bring any: one poll of the descriptor instead of SDL's pump, which asks Xlib
// and xcb several times over (four reads of the socket that find nothing, each time).
bool HostMaySend(Clock::time_point now) {
    if (SdlPumpDue(now)) return true;
    pollfd connection{win.connection, POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
}

void Pump(bool idle) {
    // Every DOS call is a service point, and a copy makes tens of thousands: looking at the X
    // connection for each cost a system call apiece. A millisecond is far below what a person
    // or the 60 Hz picture can tell.
    Clock::time_point now = Clock::now();
    if (now - win.lastPump >= kPumpInterval) {
        win.lastPump = now;
        if (HostMaySend(now)) PumpHost();
    }
    RunScript();
    win.working = !idle;
    Present(false);
}

// How long a wait may sleep, in milliseconds. A frame already due was looked at by the pump just
// before: nothing new to show. Only input or a tick (which may step a fade, or be what the program
// counts) can change the picture or end a wait now; a frame still to come (a change drawn less
// than a frame after the last present) ends it when due. With `tickWakes`, a tick wakes the wait
// and the longest one is a bound for a timer that stopped, not a pace. Without, the wait ends by
// its own clock a millisecond after the next tick is due.
int WaitTimeout(bool tickWakes) {
    int longest = tickWakes ? 100 : 17;
    Clock::time_point now = Clock::now();
    Clock::time_point until = now + std::chrono::milliseconds(longest);
    if (!tickWakes && PitNextTickDue() != Clock::time_point::max())
        until = std::min(until, PitNextTickDue() + std::chrono::milliseconds(1));
    Clock::time_point frameDue = win.lastPresent + kFrame;
    if (frameDue > now) until = std::min(until, frameDue);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::clamp<int64_t>(wait, 1, longest));
}

// Takes the ticks counted on the tick's descriptor, so that it waits for the next one.
void TakeTicks() {
    uint64_t ticks;
    while (read(tickFd, &ticks, sizeof ticks) < 0 && errno == EINTR) {
    }
}

// Sleeps until the display sends something, the timer ticks or the timeout passes: one poll a
// tick while nothing happens. SDL_WaitEventTimeout pumped twice around each wait and looked at the
// connection again inside it, about eighteen reads of the socket a tick that found nothing; a wait
// that ended by its own clock a millisecond after the tick was due woke again and again each
// millisecond when the timer thread ran late on a busy machine.
void WaitForInput() {
    if (win.connection < 0 || tickFd < 0) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, WaitTimeout(false))) Handle(event);
        return;
    }
    // What came while the program ran (or with a present's replies) is taken first: it may end
    // the wait, and it would not wake a poll. SDL's own work now and then comes with it.
    if (SdlPumpDue(Clock::now())) {
        PumpHost();
        if (!win.drained) return;
    }
    pollfd waits[2] = {{win.connection, POLLIN, 0}, {tickFd, POLLIN, 0}};
    if (poll(waits, 2, WaitTimeout(true)) > 0) {
        if (waits[1].revents != 0) TakeTicks();
        if (waits[0].revents != 0) PumpHost();
    }
    // The pump of the service point that follows finds nothing new: it need not look.
    win.lastPump = Clock::now();
}

void Shutdown() {
    PitSetTickObserver(nullptr);
    CloseWindow();
    win.script.reset();
    SDL_Quit();
}

// When no display answers, SDL falls back on drivers that show nothing, and a person waits for
// a window that never comes. Those run only when asked for by name in SDL_VIDEODRIVER.
bool ShowsNothing(const char* driver) {
    for (const char* blind : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, blind) == 0) return true;
    return false;
}

bool Set(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
}

// Wayland's client library prints an error of its own when it has nowhere to look for its
// socket; it could not connect anyway.
bool WaylandUnreachable() {
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    return !Set("WAYLAND_SOCKET") && !Set("XDG_RUNTIME_DIR") && !(display && *display == '/');
}

// SDL's drivers in its own order, less those that show nothing or cannot connect.
std::string DriversThatShow() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (ShowsNothing(driver)) continue;
        if (SDL_strcasecmp(driver, "wayland") == 0 && WaylandUnreachable()) continue;
        list += list.empty() ? "" : ",";
        list += driver;
    }
    return list;
}

std::string NoWindowMessage() {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
        return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); "
               "use --headless --script FILE to run without one";
    return std::string("cannot open a window on the display ") +
           (Set("DISPLAY") ? SDL_getenv("DISPLAY") : SDL_getenv("WAYLAND_DISPLAY")) +
           "; use --headless --script FILE to run without one";
}

KeyboardLayout LayoutFromKeymap() {
    SDL_Keycode q = SDL_GetKeyFromScancode(SDL_SCANCODE_Q);
    SDL_Keycode y = SDL_GetKeyFromScancode(SDL_SCANCODE_Y);
    SDL_Keycode semicolon = SDL_GetKeyFromScancode(SDL_SCANCODE_SEMICOLON);
    if (q == 'a') return KeyboardLayout::kFr;
    if (y == 'z') return KeyboardLayout::kDe;
    if (semicolon == 0xF1) return KeyboardLayout::kEs;
    if (semicolon == 0xF2) return KeyboardLayout::kIt;
    // The key beside Enter: "\" on a US board, "#" on a UK one (whose "\" is left of Z).
    if (SDL_GetKeyFromScancode(SDL_SCANCODE_BACKSLASH) == '#') return KeyboardLayout::kGb;
    return KeyboardLayout::kUs;
}

}  // namespace

bool WindowPrepare(KeyboardLayout* hostLayout, std::string* error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool named = Set("SDL_VIDEODRIVER");
    if (named) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            *error = std::string("cannot open a window: ") + SDL_GetError() +
                     "; use --headless --script FILE to run without one";
            return false;
        }
    } else {
        std::string drivers = DriversThatShow();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if (drivers.empty() || SDL_Init(SDL_INIT_VIDEO) != 0) {
            *error = NoWindowMessage();
            return false;
        }
    }
    *hostLayout = LayoutFromKeymap();
    return true;
}

void WindowPresentNow() {
    Present(true);
}

MachineBackend WindowBackend(const WindowOptions& options, Script script, bool scripted) {
    win.options = options;
    if (scripted) {
        win.script = std::make_unique<ScriptRunner>(std::move(script), MachineScriptSink());
        win.scriptTicks = timerTicks.load();
    }
    VgaSetDisplayHooks({OpenWindow, CloseWindow});
    if (tickFd < 0) tickFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    PitSetTickObserver(OnTimerTick);
    return MachineBackend{Pump, WaitForInput, Shutdown};
}
