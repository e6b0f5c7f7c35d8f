// The cost of showing the screen: one full present (the 64,000-byte screen converted through the
// DAC into the streaming texture, scaled and rendered in the window) and one fade tick (256 DAC
// entries stepped through the ports), each against a plain 64,000-byte memcpy timed in the same
// run. Needs a display: bench/present_bench.sh runs it under Xvfb.
//   morv_present_bench [RUNS (7)]
//   morv_present_bench --presents-only SECONDS     (nothing but presents, to profile them)
// Prints the renderer SDL chose, the median ns per operation of RUNS batches of each, and the
// ratios to the memcpy.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "platform/host/window.h"
#include "platform/pc/cpu.h"
#include "platform/pc/keyb.h"
#include "platform/pc/vga.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a batch that the clock's resolution and the loop itself do not show.
constexpr auto kBatch = std::chrono::milliseconds(200);

struct Batch {
    double wallNs;  // per operation
    double cpuNs;   // per operation, this process's every thread
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `operation` `count` times.
template <typename Operation>
Batch Time(uint64_t count, Operation operation) {
    double cpuStart = CpuSeconds();
    Clock::time_point start = Clock::now();
    for (uint64_t i = 0; i < count; ++i) operation(i);
    std::chrono::duration<double, std::nano> wall = Clock::now() - start;
    double cpu = (CpuSeconds() - cpuStart) * 1e9;
    return {wall.count() / static_cast<double>(count), cpu / static_cast<double>(count)};
}

// How many operations fill one batch, from a short trial.
template <typename Operation>
uint64_t CountForBatch(Operation operation) {
    uint64_t count = 1;
    for (;;) {
        Clock::time_point start = Clock::now();
        for (uint64_t i = 0; i < count; ++i) operation(i);
        auto spent = Clock::now() - start;
        if (spent >= kBatch / 8) {
            double perOp =
                std::chrono::duration<double>(spent).count() / static_cast<double>(count);
            return std::max<uint64_t>(
                1, static_cast<uint64_t>(std::chrono::duration<double>(kBatch).count() / perOp));
        }
        count *= 2;
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A picture with every palette entry in it, so the conversion cannot take a shortcut.
void DrawTestPicture(uint8_t* screen) {
    for (int i = 0; i < 64000; ++i) screen[i] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
}

std::string RendererName() {
    // The installer keeps its renderer to itself; its window is the only one there is.
    for (Uint32 id = 1; id < 16; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
        SDL_RendererInfo info{};
        if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) return info.name;
    }
    return "unknown";
}

bool OpenDisplay(std::string* error) {
    KeyboardLayout layout;
    if (!WindowPrepare(&layout, error)) return false;
    WindowOptions options;
    options.title = "Morvante Install Utility";
    options.scale = 2;  // 640 x 480, as the window tests run it
    WindowBackend(options, Script{}, false);
    VgaInstall();
    CpuRegisters regs;
    regs.eax = kVgaModeGraphics;  // INT 10h AH=00h: set mode 13h, which opens the window
    CpuInterrupt(0x10, regs);
    if (VgaMode() != kVgaModeGraphics || RendererName() == "unknown") {
        *error = "the window did not open";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool presentsOnly = argc > 2 && std::strcmp(argv[1], "--presents-only") == 0;
    int runs = argc > 1 ? std::atoi(argv[presentsOnly ? 2 : 1]) : 7;
    if (runs < 1) {
        std::fprintf(stderr,
                     "usage: morv_present_bench [RUNS (7)]\n"
                     "       morv_present_bench --presents-only SECONDS\n");
        return 2;
    }
    std::string error;
    if (!OpenDisplay(&error)) {
        std::fprintf(stderr, "morv_present_bench: %s\n", error.c_str());
        return 1;
    }
    DrawTestPicture(VgaScreen());

    static uint8_t source[64000], target[64000];
    DrawTestPicture(source);
    auto copy = [](uint64_t i) {
        source[i % sizeof source] = static_cast<uint8_t>(i);
        std::memcpy(target, source, sizeof target);
        asm volatile("" : : "r"(target) : "memory");  // the copy is used
    };
    // A fade that never ends within a batch: each tick steps all 768 components.
    uint8_t fadeTarget[768];
    for (int i = 0; i < 768; ++i) fadeTarget[i] = static_cast<uint8_t>((i * 5) & 63);
    auto restartFade = [&] { StartFade(0, 256, fadeTarget, 1u << 30); };
    auto tick = [](uint64_t) { FadeTick(); };
    auto present = [](uint64_t i) {
        VgaScreen()[i % 64000] ^= 1;  // a changed picture, as when a present is really due
        WindowPresentNow();
    };

    if (presentsOnly) {
        Clock::time_point end = Clock::now() + std::chrono::seconds(runs);
        uint64_t count = 0;
        for (; Clock::now() < end; ++count) present(count);
        std::printf("%llu presents (%s)\n", static_cast<unsigned long long>(count),
                    RendererName().c_str());
        return 0;
    }
    restartFade();
    uint64_t copies = CountForBatch(copy), ticks = CountForBatch(tick),
             presents = CountForBatch(present);
    std::vector<double> copyNs, tickNs, presentNs, presentCpuNs;
    for (int run = 0; run < runs; ++run) {
        copyNs.push_back(Time(copies, copy).wallNs);
        restartFade();
        tickNs.push_back(Time(ticks, tick).wallNs);
        Batch shown = Time(presents, present);
        presentNs.push_back(shown.wallNs);
        presentCpuNs.push_back(shown.cpuNs);
    }
    double copyMedian = Median(copyNs), tickMedian = Median(tickNs),
           presentMedian = Median(presentNs), presentCpuMedian = Median(presentCpuNs);

    std::printf("renderer: %s (SDL %s video driver), window 640 x 480\n", RendererName().c_str(),
                SDL_GetCurrentVideoDriver());
    std::printf("%d runs of about %lld ms each, medians:\n", runs,
                static_cast<long long>(kBatch.count()));
    std::printf("memcpy 64,000 bytes: %10.0f ns\n", copyMedian);
    std::printf("fade tick (256 entries): %10.0f ns   ratio to memcpy %6.2f\n", tickMedian,
                tickMedian / copyMedian);
    std::printf("present: %10.0f ns   ratio to memcpy %6.2f   (CPU of this process: %.0f ns)\n",
                presentMedian, presentMedian / copyMedian, presentCpuMedian);
    std::printf("at 60 presents a second: %.2f %% of one core in this process\n",
                presentCpuMedian * 60 / 1e7);
    return 0;
}
