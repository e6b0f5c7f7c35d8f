/*
 * Checks the script parser and runner. ScriptParse turns text into a Script, and ScriptRunner
 * plays its steps one Tick at a time into a ScriptSink of callbacks. These tests log each callback
 * and compare the log tick by tick. The type command needs a resolver set through
 * ScriptSetTypeResolver. The tests that use it install UsLetters first and set nullptr again at
 * the end, because the setting is global and outlives the test.
 */
#include "platform/host/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by the sink callbacks below, which are plain functions and so can only reach shared
// state; RunScript empties it before each tick.
std::vector<std::string> events;

void Key(uint8_t scan, bool extended, bool released) {
    char text[32];
    // Formats as in "key E0 38 up": the E0 prefix only for extended keys, the scan code as two
    // uppercase hex digits, and " up" only on a release.
    std::snprintf(text, sizeof text, "key %s%02X%s", extended ? "E0 " : "", scan,
                  released ? " up" : "");
    events.push_back(text);
}
void Move(int x, int y) {
    events.push_back("move " + std::to_string(x) + " " + std::to_string(y));
}
void Button(int button, bool down) {
    // Button 0 is logged as left, any other value as right.
    events.push_back(std::string(button ? "right " : "left ") + (down ? "down" : "up"));
}
void Shot(const std::string& name) {
    events.push_back("shot " + name);
}
void Close() {
    events.push_back("close");
}

// Runs a script tick by tick and records what happened at which tick.
std::vector<std::string> RunScript(const std::string& text, int ticks) {
    Script script;
    std::string error;
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void; on a parse failure the run goes on with whatever the Script holds, and the
    // timeline comparison fails too.
    EXPECT_TRUE(ScriptParse("t.script", text, &script, &error)) << error;
    ScriptRunner runner(script, ScriptSink{Key, Move, Button, Shot, Close});
    std::vector<std::string> timeline;
    for (int tick = 0; tick < ticks; ++tick) {
        // Each tick's events are gathered fresh and stamped with the tick number, so "3: left
        // down" means the press came during the fourth call to Tick.
        events.clear();
        runner.Tick();
        for (const std::string& e : events) timeline.push_back(std::to_string(tick) + ": " + e);
    }
    return timeline;
}

// Resolver for the type command: letters of either case map through the key names, which accept
// both cases; capitals also get 2Ah as modifierScan, which the runner presses before the key and
// releases after it. Anything else returns false, which ScriptParse reports as a character no key
// gives.
bool UsLetters(char c, ScriptKeyStroke* stroke) {
    if (c >= 'a' && c <= 'z') {
        ScriptKeyByName(std::string(1, c), &stroke->scan, &stroke->extended);
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        ScriptKeyByName(std::string(1, c), &stroke->scan, &stroke->extended);
        stroke->modifierScan = 0x2A;
        return true;
    }
    return false;
}

// move runs at tick 0 and the two-tick wait leaves tick 1 empty, so click starts at tick 2. Click
// spreads over several ticks: a move, then left down on the next tick and left up two ticks later.
// After the last step, close comes on that same tick and again on every later tick (6 and 7).
TEST(Script, CommandsRunAtTheirTicks) {
    EXPECT_EQ(RunScript("# a comment\n"
                        "move 10 20\n"
                        "wait 2   # two ticks\n"
                        "click 160 100\n"
                        "shot title\n",
                        8),
              (std::vector<std::string>{"0: move 10 20", "2: move 160 100", "3: left down",
                                        "5: left up", "6: shot title", "6: close", "7: close"}));
}

TEST(Script, KeysAndButtons) {
    // Key, down/up and button commands take no ticks, so with a single tick the whole script,
    // close included, lands on tick 0. key sends a press and a release; down and up keep AltGr
    // held between them, so Q is struck inside the AltGr press.
    EXPECT_EQ(RunScript("key Enter\ndown AltGr\nkey Q\nup AltGr\nrpress\nrrelease\nkey F12\n", 1),
              (std::vector<std::string>{"0: key 1C", "0: key 1C up", "0: key E0 38", "0: key 10",
                                        "0: key 10 up", "0: key E0 38 up", "0: right down",
                                        "0: right up", "0: key 58", "0: key 58 up", "0: close"}));
}

// 'a' takes tick 0, and 'B' takes tick 1 with the resolver's 2Ah pressed before it and released
// after it. close follows on tick 2.
TEST(Script, TypeSendsOneCharacterATickWithItsModifier) {
    ScriptSetTypeResolver(UsLetters);
    EXPECT_EQ(RunScript("type aB\n", 3),
              (std::vector<std::string>{"0: key 1E", "0: key 1E up", "1: key 2A", "1: key 30",
                                        "1: key 30 up", "1: key 2A up", "2: close"}));
    ScriptSetTypeResolver(nullptr);
}

TEST(Script, ErrorsNameTheFileTheLineAndTheReason) {
    // Set so that "type a1" fails only on the '1', which UsLetters refuses.
    ScriptSetTypeResolver(UsLetters);
    // The cases show the ranges: wait 0..100000000, X 0..319 and Y 0..199. A minus sign gives a
    // bad number rather than an out-of-range one.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 3\n", "t.script:1: unknown command 'jump'"},
        {"\nwait x\n", "t.script:2: bad number 'x'"},
        {"wait -1\n", "t.script:1: bad number '-1'"},
        {"wait 99999999999999\n", "t.script:1: number 99999999999999 out of range 0..100000000"},
        {"move 320 0\n", "t.script:1: number 320 out of range 0..319"},
        {"click 0 200\n", "t.script:1: number 200 out of range 0..199"},
        {"move 1\n", "t.script:1: move takes 2 arguments"},
        {"press now\n", "t.script:1: press takes 0 arguments"},
        {"key Hyper\n", "t.script:1: unknown key 'Hyper'"},
        {"key F13\n", "t.script:1: unknown key 'F13'"},
        {"shot ../etc/passwd\n",
         "t.script:1: bad picture name '../etc/passwd' (letters, digits, '_', '-', '.')"},
        {"type a1\n", "t.script:1: no key gives '1' on this keyboard layout"},
        {"type\n", "t.script:1: type needs a text"},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        EXPECT_FALSE(ScriptParse("t.script", c.text, &script, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    ScriptSetTypeResolver(nullptr);
}

// The command list is what --help and README show: each command on it must be taken, with
// arguments of the form it gives.
TEST(Script, EveryListedCommandIsTaken) {
    ScriptSetTypeResolver(UsLetters);
    struct Sample {
        const char* form;
        const char* arguments;
    } samples[] = {{"", ""}, {"N", "3"}, {"X Y", "10 20"}, {"NAME", "A"}, {"TEXT", "ab"}};
    for (const ScriptCommandRow& command : kScriptCommands) {
        const Sample* sample = nullptr;
        for (const Sample& s : samples)
            if (std::string(s.form) == command.argument) sample = &s;
        // A listed form with no sample stops the run here instead of going unchecked.
        ASSERT_NE(sample, nullptr)
            << command.name << ": no sample arguments for the form '" << command.argument << "'";
        Script script;
        std::string error;
        EXPECT_TRUE(ScriptParse("t.script",
                                std::string(command.name) + " " + sample->arguments + "\n", &script,
                                &error))
            << error;
        // Parsing must yield a step, not merely succeed.
        EXPECT_FALSE(script.steps.empty()) << command.name;
    }
    ScriptSetTypeResolver(nullptr);
}

// Names ignore case ("A" and "z"). The extended flag marks keys reached through the E0 prefix,
// such as KpEnter sharing 1Ch with main Enter.
TEST(Script, KeyNamesFollowTheUsKeyboard) {
    struct Case {
        const char* name;
        uint8_t scan;
        bool extended;
    } cases[] = {{"A", 0x1E, false},      {"z", 0x2C, false},         {"1", 0x02, false},
                 {"0", 0x0B, false},      {"F1", 0x3B, false},        {"F10", 0x44, false},
                 {"F11", 0x57, false},    {"Backslash", 0x2B, false}, {"Less", 0x56, false},
                 {"KpEnter", 0x1C, true}, {"Up", 0x48, true},         {"RCtrl", 0x1D, true}};
    for (const Case& c : cases) {
        uint8_t scan;
        bool extended;
        ASSERT_TRUE(ScriptKeyByName(c.name, &scan, &extended)) << c.name;
        EXPECT_EQ(scan, c.scan) << c.name;
        EXPECT_EQ(extended, c.extended) << c.name;
    }
}

TEST(Script, AMissingFileIsAnError) {
    Script script;
    std::string error;
    EXPECT_FALSE(ScriptLoad("/nonexistent/x.script", &script, &error));
    // The error starts with the path as given, where parse errors put file:line.
    EXPECT_EQ(error, "/nonexistent/x.script: cannot read the script");
}

}  // namespace
