// The options the launcher takes are written up in three places: --help (made from the option
// table), the manual page and README's option table. Those two are prose for their readers; what
// they must not get wrong is which options exist and what value each takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/options.h"
#include "platform/host/script.h"

namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(MORV_SOURCE_DIR "/") + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "--a X, --b" -> {"--a X", "--b"}.
void AddForms(const std::string& list, std::vector<std::string>* forms) {
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        forms->push_back(list.substr(start, end - start));
        start = end + 2;
    }
}

std::vector<std::string> TableForms() {
    std::vector<std::string> forms;
    for (const LaunchOptionRow& option : LaunchOptionTable())
        forms.push_back(std::string(option.name) + (option.argument ? " " : "") +
                        (option.argument ? option.argument : ""));
    return forms;
}

// The headings of the manual page's OPTIONS entries: `.BI \-\-medium " DIR|IMAGE"`,
// `.B \-\-hand\-off, \-\-no\-hand\-off`.
std::vector<std::string> ManualForms(const std::string& page) {
    std::vector<std::string> forms;
    std::vector<std::string> lines = Lines(page);
    bool inOptions = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH", 0) == 0) inOptions = lines[i] == ".SH OPTIONS";
        if (!inOptions || lines[i] != ".TP" || i + 1 == lines.size()) continue;
        std::string heading = lines[i + 1];
        heading.erase(0, heading.find(' ') + 1);
        std::string plain;
        for (size_t k = 0; k < heading.size(); ++k) {
            if (heading[k] == '"') continue;
            if (heading[k] == '\\' && k + 1 < heading.size()) ++k;  // "\-" is "-"
            if (heading[k] == ' ' && !plain.empty() && plain.back() == ' ') continue;
            plain += heading[k];
        }
        AddForms(plain, &forms);
    }
    return forms;
}

// The first cells of README's option table: "| `--medium DIR\|IMAGE` | ...", "| `--scale N`,
// `--fullscreen` | ...".
std::vector<std::string> ReadmeForms(const std::string& readme) {
    std::vector<std::string> forms;
    for (const std::string& line : Lines(readme)) {
        if (line.rfind("| `-", 0) != 0) continue;
        std::string cell;
        for (size_t k = 2; k < line.size() && line[k] != '|'; ++k) {
            if (line[k] == '\\' && k + 1 < line.size()) ++k;  // "\|" is "|"
            if (line[k] != '`') cell += line[k];
        }
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        AddForms(cell, &forms);
    }
    return forms;
}

// What `a` has and `b` lacks, one a line.
std::string Missing(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> missing;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
    std::string text;
    for (const std::string& form : missing) text += "  " + form + "\n";
    return text;
}

TEST(LaunchDocumentation, ManualAndReadmeNameEveryOptionWithItsValue) {
    struct Case {
        const char* file;
        std::vector<std::string> (*forms)(const std::string& text);
    } cases[] = {
        {"docs/morvante-install.1", ManualForms},
        {"README.md", ReadmeForms},
    };
    std::vector<std::string> table = TableForms();
    for (const Case& c : cases) {
        std::vector<std::string> documented = c.forms(ReadSource(c.file));
        ASSERT_FALSE(documented.empty()) << c.file << ": no options found";
        EXPECT_EQ(Missing(table, documented), "") << "taken, but not in " << c.file;
        EXPECT_EQ(Missing(documented, table), "") << "in " << c.file << ", but not taken";
    }
}

// --help is made from the table: every option on it, at the start of its entry, and no line
// wider than a terminal.
TEST(LaunchDocumentation, HelpListsEveryOption) {
    std::vector<std::string> lines = Lines(LaunchUsage());
    std::vector<std::string> listed;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        if (line.rfind("  -", 0) == 0) AddForms(line.substr(2, line.find("  ", 2) - 2), &listed);
    }
    EXPECT_EQ(Missing(TableForms(), listed), "");
    EXPECT_EQ(Missing(listed, TableForms()), "");
}

// The script commands: --help lists them from the parser's own list, README's Scripts section
// shows the same lines, and the manual page names them under --script.
TEST(LaunchDocumentation, ScriptCommandsAgree) {
    std::vector<std::string> help;
    bool inCommands = false;
    for (const std::string& line : Lines(LaunchUsage())) {
        if (line.rfind("  Key names:", 0) == 0) break;
        if (inCommands) help.push_back(line.substr(line.find_first_not_of(' ')));
        if (line.rfind("Script commands", 0) == 0) inCommands = true;
    }
    ASSERT_GE(help.size(), std::size(kScriptCommands)) << LaunchUsage();

    std::vector<std::string> readme;
    std::vector<std::string> lines = Lines(ReadSource("README.md"));
    auto section = std::find(lines.begin(), lines.end(), "### Scripts");
    ASSERT_NE(section, lines.end());
    auto block = std::find_if(section, lines.end(),
                              [](const std::string& line) { return line.rfind("    ", 0) == 0; });
    for (; block != lines.end() && block->rfind("    ", 0) == 0; ++block)
        readme.push_back(block->substr(block->find_first_not_of(' ')));
    EXPECT_EQ(readme, help) << "README.md's Scripts section differs from --help";

    // ".BI \-\-script " FILE"" and its text, which ends "(wait, move, ...)."
    std::string manual = ReadSource("docs/morvante-install.1");
    size_t entry = manual.find(".BI \\-\\-script ");
    ASSERT_NE(entry, std::string::npos);
    size_t open = manual.find('(', entry), close = manual.find(')', open);
    ASSERT_LT(close, manual.find(".TP", entry));
    std::string list = manual.substr(open + 1, close - open - 1);
    std::replace(list.begin(), list.end(), '\n', ' ');
    std::vector<std::string> named;
    AddForms(list, &named);
    std::vector<std::string> commands;
    for (const ScriptCommandRow& command : kScriptCommands) commands.push_back(command.name);
    EXPECT_EQ(Missing(commands, named), "") << "not named in the manual page's --script";
    EXPECT_EQ(Missing(named, commands), "") << "named in the manual page's --script, not taken";
}

}  // namespace
