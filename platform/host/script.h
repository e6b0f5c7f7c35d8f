// Input scripts: what a user would do, one command a line, timed in ticks of 1/60 s. "#" starts
// a comment. A script is checked whole before the program starts; an error names the file, the
// line and the reason. Commands run at ticks: each tick runs commands until a wait; a script that
// has run out ends the run as `close` does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptCommandRow {
    const char* name;
    const char* argument;  // the form of its arguments; "" when it takes none
    const char* help;      // what it does
};

// Every command a script may use: the parser refuses any other, --help lists these, and a test
// holds README's list and the manual page's to them.
inline constexpr ScriptCommandRow kScriptCommands[] = {
    {"wait", "N", "let N ticks pass"},
    {"move", "X Y", "move the pointer to screen pixel (X, Y)"},
    {"click", "X Y", "move X Y, wait 1, press, wait 2, release, wait 1"},
    {"press", "", "left button down"},
    {"release", "", "left button up"},
    {"rpress", "", "right button down"},
    {"rrelease", "", "right button up"},
    {"key", "NAME", "press and release a key"},
    {"down", "NAME", "hold a key down"},
    {"up", "NAME", "release a key held down"},
    {"type", "TEXT", "the keys that give TEXT on the active layout, one character a tick"},
    {"shot", "NAME", "write NAME.png, the screen as the program shows it"},
    {"close", "", "close the window"},
};

enum class ScriptOp { kWait, kMove, kButton, kKey, kShot, kClose };

struct ScriptStep {
    ScriptOp op = ScriptOp::kWait;
    int line = 0;           // where it came from, for messages
    int a = 0, b = 0;       // wait: ticks; move: x, y; button: 0 left, 1 right; key: scan code
    bool flag = false;      // button, key: true when going down
    bool extended = false;  // key: sent with the E0 prefix
    std::string name;       // shot: the picture's name
};

struct Script {
    std::string file;
    std::vector<ScriptStep> steps;
};

// A key that gives a character, with the modifier to hold (scan 0: none).
struct ScriptKeyStroke {
    uint8_t scan = 0;
    bool extended = false;
    uint8_t modifierScan = 0;
    bool modifierExtended = false;
};

// How `type` finds the keys for a character on the active layout (set by the launcher).
using ScriptTypeResolver = bool (*)(char character, ScriptKeyStroke* stroke);
void ScriptSetTypeResolver(ScriptTypeResolver resolver);

// Set-1 scan code of a key name ("A", "Enter", "F12", "AltGr", "KpEnter", ...).
bool ScriptKeyByName(const std::string& name, uint8_t* scan, bool* extended);

bool ScriptParse(const std::string& file, const std::string& text, Script* script,
                 std::string* error);
bool ScriptLoad(const std::string& file, Script* script, std::string* error);

// Where a running script sends what it does.
struct ScriptSink {
    void (*key)(uint8_t scan, bool extended, bool released);
    void (*move)(int x, int y);
    void (*button)(int button, bool down);
    void (*shot)(const std::string& name);
    void (*close)();
};

class ScriptRunner {
  public:
    ScriptRunner(Script script, ScriptSink sink) : script_(std::move(script)), sink_(sink) {}
    // Runs the commands due at this tick. Once the script has run out, every tick closes.
    void Tick();
    bool Finished() const { return next_ >= script_.steps.size() && waiting_ == 0; }

  private:
    Script script_;
    ScriptSink sink_;
    size_t next_ = 0;
    int waiting_ = 0;
};
