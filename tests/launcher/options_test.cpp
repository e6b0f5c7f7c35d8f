/*
 * Checks how command-line arguments become LaunchOptions. A valid set of options fills the fields
 * and gives kRun, --help or --version gives its own outcome, and every bad option gives kError
 * with an exact message. The usage text must list every option and every script command.
 */
#include "launcher/options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Puts "morvante-install" in front as argv[0], so each case lists only its options.
ParseOutcome Parse(std::initializer_list<const char*> args, LaunchOptions* options,
                   std::string* error) {
    std::vector<const char*> argv{"morvante-install"};
    argv.insert(argv.end(), args);
    return ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(LaunchOptions, EveryOptionIsTaken) {
    LaunchOptions options;
    std::string error;
    // Options are taken both as "--name value" and as "--name=value". The medium drive letter is
    // upper-cased. A drive value keeps its commas as part of the directory, and only a trailing
    // ",freesize=K" is split off.
    ASSERT_EQ(Parse({"--medium",
                     "/cd",
                     "--medium-drive",
                     "e",
                     "--drive",
                     "C=/c",
                     "--drive=D=/d,with,commas,freesize=2048",
                     "--headless",
                     "--script",
                     "s.txt",
                     "--shots=out",
                     "--no-mouse",
                     "--keyboard",
                     "fr",
                     "--dpmi-memory",
                     "65536",
                     "--cwd-file",
                     "cwd",
                     "--scale",
                     "3",
                     "--fullscreen"},
                    &options, &error),
              ParseOutcome::kRun)
        << error;
    EXPECT_EQ(options.medium, "/cd");
    EXPECT_EQ(options.mediumDrive, 'E');
    ASSERT_EQ(options.drives.size(), 2u);
    EXPECT_EQ(options.drives[0].letter, 'C');
    EXPECT_EQ(options.drives[0].dir, "/c");
    // A drive given without freesize has a cap of 0.
    EXPECT_EQ(options.drives[0].freeCapKiB, 0u);
    EXPECT_EQ(options.drives[1].dir, "/d,with,commas");
    EXPECT_EQ(options.drives[1].freeCapKiB, 2048u);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.script, "s.txt");
    EXPECT_EQ(options.shots, "out");
    EXPECT_TRUE(options.noMouse);
    EXPECT_EQ(options.keyboard, "fr");
    EXPECT_EQ(options.dpmiMemory, 65536u);
    EXPECT_EQ(options.cwdFile, "cwd");
    EXPECT_EQ(options.scale, 3);
    EXPECT_TRUE(options.fullscreen);
}

TEST(LaunchOptions, HelpAndVersionWin) {
    LaunchOptions options;
    std::string error;
    // --help wins even over an unknown option after it, so any stray argument still shows the
    // usage.
    EXPECT_EQ(Parse({"--headless", "--help", "--bogus"}, &options, &error), ParseOutcome::kHelp);
    EXPECT_EQ(Parse({"--version"}, &options, &error), ParseOutcome::kVersion);
    // Every option the parser takes must appear somewhere in the usage text.
    for (const char* option : {"--medium", "--medium-drive", "--drive", "--headless", "--script",
                               "--shots", "--no-mouse", "--keyboard", "--dpmi-memory", "--cwd-file",
                               "--scale", "--fullscreen", "--help", "--version"})
        EXPECT_NE(std::string(LaunchUsage()).find(option), std::string::npos) << option;
}

// A person writing a script finds its commands in --help, each with what it takes.
TEST(LaunchOptions, HelpNamesTheScriptCommands) {
    std::string usage = LaunchUsage();
    for (const char* command :
         {"wait N", "move X Y", "press", "release", "rpress", "rrelease", "click X Y", "key NAME",
          "down NAME", "up NAME", "type TEXT", "shot NAME", "close"})
        EXPECT_NE(usage.find(std::string(" ") + command), std::string::npos) << command;
}

TEST(LaunchOptions, BadOptionsSayWhatIsWrong) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* error;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--medium"}, "--medium needs a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--medium-drive", "CD"}, "--medium-drive takes a drive letter A..Z, not 'CD'"},
        {{"--drive", "C"}, "--drive takes L=DIR[,freesize=K], e.g. C=/srv/dos/c"},
        {{"--drive", "1=/x"}, "--drive takes L=DIR[,freesize=K], e.g. C=/srv/dos/c"},
        {{"--drive", "C="}, "--drive C=: no directory"},
        {{"--drive", "C=/x,freesize=lots"}, "freesize takes a number of KiB above 0, not 'lots'"},
        {{"--drive", "C=/x,freesize=0"}, "freesize takes a number of KiB above 0, not '0'"},
        {{"--drive", "C=/x", "--drive", "c=/y"}, "drive C: is given twice"},
        {{"--drive", "D=/x", "--medium-drive", "D"},
         "the medium cannot be drive D:, a fixed drive has that letter"},
        {{"--keyboard", "dvorak"}, "--keyboard takes us, gb, fr, de, es or it, not 'dvorak'"},
        {{"--dpmi-memory", "-1"},
         "--dpmi-memory takes a number of bytes up to 4294967295, not '-1'"},
        {{"--dpmi-memory", "4294967296"},
         "--dpmi-memory takes a number of bytes up to 4294967295, not '4294967296'"},
        {{"--scale", "0"}, "--scale takes a number from 1 to 16, not '0'"},
        {{"--scale", "17"}, "--scale takes a number from 1 to 16, not '17'"},
        {{"--unattended", "--language", "klingon", "--destination", "C:\\MV"},
         "--language takes english, french, german, spanish or italian (or en, fr, de, es, it), "
         "not 'klingon'"},
        {{"--unattended", "--language", "en"},
         "--unattended needs --language L and --destination PATH"},
        {{"--unattended", "--destination", "C:\\MV"},
         "--unattended needs --language L and --destination PATH"},
        {{"--destination", "C:\\MV"},
         "--language, --destination and --overwrite go with --unattended"},
        {{"--overwrite"}, "--language, --destination and --overwrite go with --unattended"},
        {{"--unattended", "--language", "en", "--destination", "C:\\MV", "--script", "s"},
         "--unattended takes its answers from the options, not from --script"},
        {{"--uninstall", "--unattended"}, "--uninstall takes no install options"},
        {{"--uninstall", "--language", "de"}, "--uninstall takes no install options"},
        {{"--ask"}, "--ask goes with --uninstall"},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        std::string error;
        EXPECT_EQ(Parse(c.args, &options, &error), ParseOutcome::kError) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// The unattended answers: every language by name or code, in any case, and the path as given
// (the screens' rules judge it once the drives are known).
TEST(LaunchOptions, UnattendedAnswersAreTaken) {
    struct Case {
        const char* language;
        int id;
    } cases[] = {{"english", 0}, {"FR", 1}, {"German", 2}, {"de", 2}, {"es", 3}, {"italian", 4}};
    for (const Case& c : cases) {
        LaunchOptions options;
        std::string error;
        ASSERT_EQ(Parse({"--unattended", "--language", c.language, "--destination=c:\\games\\mv",
                         "--overwrite"},
                        &options, &error),
                  ParseOutcome::kRun)
            << c.language << ": " << error;
        EXPECT_TRUE(options.unattended);
        EXPECT_EQ(options.language, c.id) << c.language;
        // The destination is kept exactly as given, lower case included; it is not checked against
        // the drives at this point.
        EXPECT_EQ(options.destination, "c:\\games\\mv");
        EXPECT_TRUE(options.overwrite);
    }
    LaunchOptions options;
    std::string error;
    // --ask is accepted when it comes with --uninstall.
    ASSERT_EQ(Parse({"--uninstall", "--ask"}, &options, &error), ParseOutcome::kRun) << error;
    EXPECT_TRUE(options.uninstall && options.ask);
}

}  // namespace
