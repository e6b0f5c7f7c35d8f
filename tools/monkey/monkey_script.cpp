// morv_monkey_script: writes a random input script for the installer, for monkey runs: waits,
// pointer moves, clicks, presses and releases of both buttons held for a while or dragged away,
// keys (Enter, Backspace, Escape, Backslash, letters, digits, arrows, ...), keys under a held
// modifier, and typed text; exactly T ticks of it. The same seed always gives the same script,
// on any machine: the random numbers come from a generator of our own, not from the standard
// library's distributions, whose results differ between implementations.
//
// Clicks land mostly near the wizard's widgets (the flags, OK and Install, the drive list and its
// arrows, the dialogs' buttons, Reselect Drive), so that runs often get to the directory screen,
// the overwrite question, the copy and the completion screen; the spots that abort are hit
// seldom, and the Cancel of the overwrite question only on its half away from Abort.
//
//   morv_monkey_script --seed N --ticks T
//
// The script goes to standard output; its first line says how it was made. Exit status: 0
// written, 1 standard output could not be written, 2 a bad option.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage = "usage: morv_monkey_script --seed N --ticks T\n";
constexpr uint64_t kMaxTicks = 100'000'000;  // the longest wait a script may hold
constexpr int kScreenWidth = 320, kScreenHeight = 200;

// splitmix64: small, fast, and the same everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // low..high, both included.
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
    }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

  private:
    uint64_t state_;
};

// Picks an index from a table of weights.
template <typename T, size_t N>
const T& Pick(Random& random, const T (&table)[N]) {
    int total = 0;
    for (const T& entry : table) total += entry.weight;
    int roll = random.Between(1, total);
    for (const T& entry : table) {
        roll -= entry.weight;
        if (roll <= 0) return entry;
    }
    return table[N - 1];
}

// Where the widgets are, with how far around them a click may land.
struct Spot {
    int x, y, dx, dy;
    int weight;
};
// clang-format off
const Spot kSpots[] = {
    {106,  47, 28, 15,  4},  // English flag
    {213,  47, 28, 15,  3},  // French flag
    { 80, 117, 28, 15,  3},  // German flag
    {160, 117, 28, 15,  3},  // Spanish flag
    {240, 117, 28, 15,  3},  // Italian flag
    { 62, 170, 38,  7, 14},  // OK on the drive screen, Install on the directory screen
    {150,  94, 85, 22,  3},  // the drive list's rows
    {255,  75,  3,  3,  1},  // its up arrow
    {255, 115,  3,  3,  1},  // its down arrow
    {255,  95,  3, 12,  1},  // its track
    {106, 170, 35,  7,  5},  // Yes of the overwrite question
    {190, 170, 15,  7,  2},  // its Cancel, on the half away from Abort
    {160, 170, 25,  7,  3},  // OK of the error dialog and of the completion; Abort of the flags
    {160, 145, 110, 7,  2},  // Reselect Drive
    {258, 170, 40,  7,  1},  // Abort on the drive and directory screens
    {160, 100, 130, 7,  1},  // the path field
};
// clang-format on

struct Key {
    const char* name;
    int weight;
};
const Key kKeys[] = {
    {"Enter", 5}, {"Backspace", 6}, {"Escape", 2}, {"Backslash", 3}, {"Space", 1},  {"Tab", 1},
    {"Up", 1},    {"Down", 1},      {"Left", 1},   {"Right", 1},     {"Delete", 1}, {"KpEnter", 1},
    {"F1", 1},    {"Period", 1},    {"Minus", 1},  {"A", 1},         {"G", 1},      {"M", 1},
    {"Q", 1},     {"Z", 1},         {"1", 1},      {"9", 1},         {"0", 1},
};
const Key kModifiers[] = {{"Shift", 3}, {"Ctrl", 1}, {"Alt", 1}, {"AltGr", 1}, {"RShift", 1}};

enum class Action { kClick, kClickAnywhere, kHold, kRight, kMove, kKey, kChord, kType, kWait };
struct ActionWeight {
    Action action;
    int weight;
};
const ActionWeight kActions[] = {
    {Action::kClick, 40}, {Action::kClickAnywhere, 4}, {Action::kHold, 6},
    {Action::kRight, 4},  {Action::kMove, 8},          {Action::kKey, 16},
    {Action::kChord, 2},  {Action::kType, 6},          {Action::kWait, 14},
};

// The script, and its ticks so far; nothing is written past the budget.
class Writer {
  public:
    explicit Writer(uint64_t budget) : budget_(budget) {}
    uint64_t Left() const { return budget_ - used_; }
    // A command that takes `ticks` (0 for those that happen within a tick).
    void Line(const std::string& line, uint64_t ticks = 0) {
        text_ += line;
        text_ += '\n';
        used_ += ticks;
    }
    void Wait(uint64_t ticks) {
        if (ticks > Left()) ticks = Left();
        if (ticks > 0) Line("wait " + std::to_string(ticks), ticks);
    }
    const std::string& Text() const { return text_; }

  private:
    uint64_t budget_;
    uint64_t used_ = 0;
    std::string text_;
};

struct Point {
    int x, y;
};

int Clamp(int value, int high) {
    return value < 0 ? 0 : value > high ? high : value;
}

Point NearSpot(Random& random) {
    const Spot& spot = Pick(random, kSpots);
    return {Clamp(spot.x + random.Between(-spot.dx, spot.dx), kScreenWidth - 1),
            Clamp(spot.y + random.Between(-spot.dy, spot.dy), kScreenHeight - 1)};
}

Point Anywhere(Random& random) {
    return {random.Between(0, kScreenWidth - 1), random.Between(0, kScreenHeight - 1)};
}

std::string At(const char* command, Point point) {
    return std::string(command) + " " + std::to_string(point.x) + " " + std::to_string(point.y);
}

// Mostly short, so that the wizard's screens come and go; now and then long enough for a fade
// or the auto-repeat of a held arrow to run its course.
uint64_t SomeTicks(Random& random) {
    return random.Chance(85) ? static_cast<uint64_t>(random.Between(1, 30))
                             : static_cast<uint64_t>(random.Between(31, 200));
}

// Text for the path field: mostly lower-case letters, some digits, capitals and backslashes.
std::string SomeText(Random& random) {
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789\\\\";
    int length = random.Between(1, 9);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += kCharacters[random.Between(0, static_cast<int>(sizeof kCharacters) - 2)];
    return text;
}

// One action and the wait after it; each takes at least one tick, so every script ends.
void WriteAction(Random& random, Writer& out) {
    const uint64_t kClickTicks = 4;  // click: wait 1, press, wait 2, release, wait 1
    switch (Pick(random, kActions).action) {
        case Action::kClick:
        case Action::kClickAnywhere: {
            if (out.Left() < kClickTicks) break;
            bool near = random.Chance(90);
            out.Line(At("click", near ? NearSpot(random) : Anywhere(random)), kClickTicks);
            break;
        }
        case Action::kHold: {
            // Pressed on a widget, held, and released there or dragged off first.
            out.Line(At("move", NearSpot(random)));
            out.Line("press");
            out.Wait(static_cast<uint64_t>(random.Between(1, 40)));
            if (random.Chance(40)) out.Line(At("move", Anywhere(random)));
            out.Wait(static_cast<uint64_t>(random.Between(0, 5)));
            out.Line("release");
            break;
        }
        case Action::kRight:
            out.Line(At("move", random.Chance(70) ? NearSpot(random) : Anywhere(random)));
            out.Line("rpress");
            out.Wait(static_cast<uint64_t>(random.Between(1, 10)));
            out.Line("rrelease");
            break;
        case Action::kMove:
            out.Line(At("move", random.Chance(50) ? NearSpot(random) : Anywhere(random)));
            break;
        case Action::kKey:
            out.Line(std::string("key ") + Pick(random, kKeys).name);
            break;
        case Action::kChord: {
            const char* modifier = Pick(random, kModifiers).name;
            out.Line(std::string("down ") + modifier);
            out.Line(std::string("key ") + Pick(random, kKeys).name);
            out.Line(std::string("up ") + modifier);
            break;
        }
        case Action::kType: {
            std::string text = SomeText(random);
            if (text.size() > out.Left()) break;
            out.Line("type " + text, text.size());  // one character a tick
            break;
        }
        case Action::kWait:
            break;
    }
    out.Wait(random.Chance(30) ? SomeTicks(random) : static_cast<uint64_t>(random.Between(1, 3)));
}

bool ParseCount(const char* text, uint64_t high, uint64_t* value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || number > high) return false;
    *value = number;
    return true;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "morv_monkey_script: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 0, ticks = 0;
    bool haveSeed = false, haveTicks = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option != "--seed" && option != "--ticks")
            return UsageError("unknown option '" + option + "'");
        if (i + 1 == argc) return UsageError(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--seed") {
            if (!ParseCount(value, UINT64_MAX, &seed))
                return UsageError(std::string("--seed takes a number, not '") + value + "'");
            haveSeed = true;
        } else {
            if (!ParseCount(value, kMaxTicks, &ticks) || ticks == 0)
                return UsageError(std::string("--ticks takes a number from 1 to 100000000, not '") +
                                  value + "'");
            haveTicks = true;
        }
    }
    if (!haveSeed || !haveTicks) return UsageError("--seed and --ticks are required");

    Random random(seed);
    Writer out(ticks);
    out.Line("# morv_monkey_script --seed " + std::to_string(seed) + " --ticks " +
             std::to_string(ticks));
    while (out.Left() > 0) WriteAction(random, out);
    std::fputs(out.Text().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
