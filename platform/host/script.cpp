/*
 * Turns script text into a flat list of ScriptSteps and plays it back. ScriptLoad reads a file and
 * ScriptParse splits it into lines. ParseLine checks each command against kScriptCommands and
 * expands it into primitive steps: click and key become several, and type goes through the
 * resolver given to ScriptSetTypeResolver. Parsing stops at the first error, reported as
 * file:line: reason. ScriptRunner::Tick later walks the steps and hands each to its ScriptSink
 * until a positive wait suspends it.
 */
#include "platform/host/script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Null until ScriptSetTypeResolver is called. While it is null, every `type` line fails to parse.
ScriptTypeResolver typeResolver = nullptr;

struct KeyName {
    const char* name;
    uint8_t scan;
    bool extended;
};

// Physical keys by their US labels, with their set-1 make codes.
const KeyName kKeyNames[] = {
    {"Escape", 0x01, false},    {"Minus", 0x0C, false},     {"Equals", 0x0D, false},
    {"Backspace", 0x0E, false}, {"Tab", 0x0F, false},       {"LBracket", 0x1A, false},
    {"RBracket", 0x1B, false},  {"Enter", 0x1C, false},     {"Ctrl", 0x1D, false},
    {"Semicolon", 0x27, false}, {"Quote", 0x28, false},     {"Backquote", 0x29, false},
    {"Shift", 0x2A, false},     {"Backslash", 0x2B, false}, {"Comma", 0x33, false},
    {"Period", 0x34, false},    {"Slash", 0x35, false},     {"RShift", 0x36, false},
    {"KpStar", 0x37, false},    {"Alt", 0x38, false},       {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},  {"NumLock", 0x45, false},   {"ScrollLock", 0x46, false},
    {"Kp7", 0x47, false},       {"Kp8", 0x48, false},       {"Kp9", 0x49, false},
    {"KpMinus", 0x4A, false},   {"Kp4", 0x4B, false},       {"Kp5", 0x4C, false},
    {"Kp6", 0x4D, false},       {"KpPlus", 0x4E, false},    {"Kp1", 0x4F, false},
    {"Kp2", 0x50, false},       {"Kp3", 0x51, false},       {"Kp0", 0x52, false},
    {"KpPeriod", 0x53, false},  {"Less", 0x56, false},      {"F11", 0x57, false},
    {"F12", 0x58, false},       {"KpEnter", 0x1C, true},    {"RCtrl", 0x1D, true},
    {"KpSlash", 0x35, true},    {"AltGr", 0x38, true},      {"Home", 0x47, true},
    {"Up", 0x48, true},         {"PgUp", 0x49, true},       {"Left", 0x4B, true},
    {"Right", 0x4D, true},      {"End", 0x4F, true},        {"Down", 0x50, true},
    {"PgDn", 0x51, true},       {"Insert", 0x52, true},     {"Delete", 0x53, true},
};

// The letter rows of the US keyboard, left to right, starting at their first scan code.
const struct {
    // Characters in the order of consecutive scan codes, starting at first.
    const char* keys;
    uint8_t first;
} kLetterRows[] = {
    {"1234567890", 0x02}, {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};

// Fills the fields every op shares. extended and name keep their defaults; callers that need them
// set them afterwards.
ScriptStep Step(ScriptOp op, int line, int a = 0, int b = 0, bool flag = false) {
    ScriptStep step;
    step.op = op;
    step.line = line;
    step.a = a;
    step.b = b;
    step.flag = flag;
    return step;
}

// Context for one line's messages. error points at the caller's string, which Fail overwrites.
struct Parser {
    const std::string& file;
    int line;
    std::string* error;

    // Always returns false, so that a caller can write `return p.Fail(...)`.
    bool Fail(const std::string& reason) {
        *error = file + ":" + std::to_string(line) + ": " + reason;
        return false;
    }
};

// Accepts only a plain decimal integer in [low, high]. The first character must be a digit, so
// "-1" and "+5" are refused before the range check. Trailing text such as "10x" leaves end short
// of the terminator and is refused too.
bool ParseNumber(Parser& p, const std::string& word, int low, int high, int* value) {
    if (word.empty()) return p.Fail("missing number");
    char* end = nullptr;
    // Cleared so that an ERANGE left by an earlier call is not taken for this call's overflow.
    errno = 0;
    long number = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || !std::isdigit(static_cast<unsigned char>(word[0])))
        return p.Fail("bad number '" + word + "'");
    if (number < low || number > high)
        return p.Fail("number " + word + " out of range " + std::to_string(low) + ".." +
                      std::to_string(high));
    *value = static_cast<int>(number);
    return true;
}

// The down state is stored in flag. Tick hands !flag to the sink as released.
void AddKey(Script* script, int line, uint8_t scan, bool extended, bool down) {
    ScriptStep step = Step(ScriptOp::kKey, line, scan, 0, down);
    step.extended = extended;
    script->steps.push_back(step);
}

void AddWait(Script* script, int line, int ticks) {
    script->steps.push_back(Step(ScriptOp::kWait, line, ticks));
}

// Each character becomes: modifier down, key down, key up, modifier up, then a one-tick wait, with
// the modifier steps present only when the resolver names a modifier. For example, "Ab", where 'A'
// needs Shift, gives 5 + 3 = 8 steps spread over two ticks.
bool ParseType(Parser& p, const std::string& text, Script* script) {
    if (text.empty()) return p.Fail("type needs a text");
    if (typeResolver == nullptr) return p.Fail("type is not available");
    for (char c : text) {
        ScriptKeyStroke stroke;
        if (!typeResolver(c, &stroke))
            return p.Fail(std::string("no key gives '") + c + "' on this keyboard layout");
        if (stroke.modifierScan)
            AddKey(script, p.line, stroke.modifierScan, stroke.modifierExtended, true);
        AddKey(script, p.line, stroke.scan, stroke.extended, true);
        AddKey(script, p.line, stroke.scan, stroke.extended, false);
        if (stroke.modifierScan)
            AddKey(script, p.line, stroke.modifierScan, stroke.modifierExtended, false);
        AddWait(script, p.line, 1);
    }
    return true;
}

// The name becomes a file name under the shot directory. It may be at most 64 letters, digits,
// '_', '-' and '.', and may not start with '.'. That refuses "." and "..", and no '/' can get in.
bool ValidShotName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

bool IsCommand(const std::string& name) {
    for (const ScriptCommandRow& command : kScriptCommands)
        if (name == command.name) return true;
    return false;
}

// The line is cut at its first '#', and this happens before `type` takes its text, so a `type`
// line cannot type '#'.
bool ParseLine(Parser& p, const std::string& raw, Script* script) {
    std::string text = raw.substr(0, raw.find('#'));
    std::istringstream words(text);
    std::string command;
    if (!(words >> command)) return true;  // blank or comment
    // Names are checked against the table first. A table name with no branch below still reaches
    // the final else.
    if (!IsCommand(command)) return p.Fail("unknown command '" + command + "'");
    if (command == "type") {
        // Everything after "type " is the text, spaces included (up to a comment).
        size_t start = text.find("type") + 4;
        if (start < text.size() && text[start] == ' ') ++start;
        std::string typed = text.substr(start);
        while (!typed.empty() && (typed.back() == '\r' || typed.back() == '\n')) typed.pop_back();
        return ParseType(p, typed, script);
    }
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    // Builds the message from count, for example "move takes 2 arguments" or "wait takes 1
    // argument".
    auto expect = [&](size_t count) {
        if (args.size() == count) return true;
        return p.Fail(command + " takes " + std::to_string(count) + " argument" +
                      (count == 1 ? "" : "s"));
    };
    int line = p.line;
    if (command == "wait") {
        int ticks;
        // 0 is accepted. Tick skips a zero wait within the same tick.
        if (!expect(1) || !ParseNumber(p, args[0], 0, 100'000'000, &ticks)) return false;
        AddWait(script, line, ticks);
    } else if (command == "move" || command == "click") {
        ScriptStep step = Step(ScriptOp::kMove, line);
        // Coordinates are bounded to the 320 x 200 screen.
        if (!expect(2) || !ParseNumber(p, args[0], 0, 319, &step.a) ||
            !ParseNumber(p, args[1], 0, 199, &step.b))
            return false;
        script->steps.push_back(step);
        // The pointer moves a tick before the press, the button is held for two ticks, and one
        // more tick passes after the release.
        if (command == "click") {
            AddWait(script, line, 1);
            script->steps.push_back(Step(ScriptOp::kButton, line, 0, 0, true));
            AddWait(script, line, 2);
            script->steps.push_back(Step(ScriptOp::kButton, line, 0, 0, false));
            AddWait(script, line, 1);
        }
    } else if (command == "press" || command == "release" || command == "rpress" ||
               command == "rrelease") {
        if (!expect(0)) return false;
        // The 'r' prefix picks the right button (1); every other command here uses the left one
        // (0).
        int button = command[0] == 'r' ? 1 : 0;
        bool down = command == "press" || command == "rpress";
        script->steps.push_back(Step(ScriptOp::kButton, line, button, 0, down));
    } else if (command == "key" || command == "down" || command == "up") {
        uint8_t scan;
        bool extended;
        if (!expect(1)) return false;
        if (!ScriptKeyByName(args[0], &scan, &extended))
            return p.Fail("unknown key '" + args[0] + "'");
        // key emits both the press and the release, down only the press, and up only the release.
        if (command != "up") AddKey(script, line, scan, extended, true);
        if (command != "down") AddKey(script, line, scan, extended, false);
    } else if (command == "shot") {
        if (!expect(1)) return false;
        if (!ValidShotName(args[0]))
            return p.Fail("bad picture name '" + args[0] + "' (letters, digits, '_', '-', '.')");
        ScriptStep step = Step(ScriptOp::kShot, line);
        step.name = args[0];
        script->steps.push_back(step);
    } else if (command == "close") {
        if (!expect(0)) return false;
        script->steps.push_back(Step(ScriptOp::kClose, line));
    } else {
        // Reached only by a name in kScriptCommands that has no branch above.
        return p.Fail("unknown command '" + command + "'");
    }
    return true;
}

}  // namespace

void ScriptSetTypeResolver(ScriptTypeResolver resolver) {
    typeResolver = resolver;
}

// A single character is looked up in the digit and letter rows without regard to case: "q" gives
// 0x10, and "7" gives 0x02 + 6 = 0x08. Any other single character fails without a look at
// kKeyNames.
bool ScriptKeyByName(const std::string& name, uint8_t* scan, bool* extended) {
    *extended = false;
    if (name.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        for (const auto& row : kLetterRows) {
            for (const char* k = row.keys; *k; ++k) {
                if (*k == c) {
                    *scan = static_cast<uint8_t>(row.first + (k - row.keys));
                    return true;
                }
            }
        }
        return false;
    }
    // F1..F10 map to 0x3B..0x44: "F3" gives 0x3A + 3 = 0x3D. The round-trip compare refuses forms
    // like "F03". F11 and F12 fall through to kKeyNames, which holds their own codes.
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 10 && name == "F" + std::to_string(number)) {
            *scan = static_cast<uint8_t>(0x3A + number);
            return true;
        }
    }
    // Names here match with case, unlike single characters.
    for (const KeyName& key : kKeyNames) {
        if (name == key.name) {
            *scan = key.scan;
            *extended = key.extended;
            return true;
        }
    }
    return false;
}

// Clears earlier steps and numbers lines from 1. On an error it stops, and script keeps the steps
// of the lines before the failing one.
bool ScriptParse(const std::string& file, const std::string& text, Script* script,
                 std::string* error) {
    script->file = file;
    script->steps.clear();
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        Parser parser{file, number, error};
        if (!ParseLine(parser, raw, script)) return false;
    }
    return true;
}

bool ScriptLoad(const std::string& file, Script* script, std::string* error) {
    // Binary mode keeps '\r'; ParseLine trims it only on `type` lines, while the word split treats
    // it as whitespace elsewhere.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = file + ": cannot read the script";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ScriptParse(file, text.str(), script, error);
}

// A wait of N ticks is counted down by later calls. The call that reads it returns, the next N-1
// calls return at once, and the Nth call goes on with the following step. So after `wait 3`
// reached at tick 0, the next step runs at tick 3.
void ScriptRunner::Tick() {
    if (waiting_ > 0 && --waiting_ > 0) return;
    while (next_ < script_.steps.size()) {
        const ScriptStep& step = script_.steps[next_++];
        switch (step.op) {
            case ScriptOp::kWait:
                if (step.a > 0) {
                    waiting_ = step.a;
                    return;
                }
                break;
            case ScriptOp::kMove:
                sink_.move(step.a, step.b);
                break;
            case ScriptOp::kButton:
                sink_.button(step.a, step.flag);
                break;
            case ScriptOp::kKey:
                sink_.key(static_cast<uint8_t>(step.a), step.extended, !step.flag);
                break;
            case ScriptOp::kShot:
                sink_.shot(step.name);
                break;
            // Returns after closing. next_ is already past the close, so any steps after it run at
            // the next call.
            case ScriptOp::kClose:
                sink_.close();
                return;
        }
    }
    // Reached once the steps run out. Every later call reaches it again and closes again.
    sink_.close();
}
