// The two writers that carry host paths into files other programs parse: the emulator's
// configuration (mount lines) and the desktop entry (the Exec key). Each path either comes out
// so that its reader gets it back unchanged, or is refused with a reason.
#include "launcher/hand_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "launcher/desktop_entry.h"
#include "launcher/emulator_config.h"
#include "launcher/options.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kRefused = nullptr;

struct HostilePath {
    const char* path;
    const char* mountArgument;  // kRefused: the configuration refuses it
    const char* execArgument;   // kRefused: the desktop entry refuses it
};

// clang-format off
const HostilePath kHostilePaths[] = {
    {"/srv/dos/c",           "\"/srv/dos/c\"",           "/srv/dos/c"},
    {"/home/a b/drive c",    "\"/home/a b/drive c\"",    "\"/home/a b/drive c\""},
    {"/games/100%/C",        "\"/games/100%%/C\"",       "/games/100%%/C"},
    {"/%PATH%",              "\"/%%PATH%%\"",            "/%%PATH%%"},
    {"/it's",                "\"/it's\"",                "\"/it's\""},
    {"/say \"hi\"",          kRefused,                   "\"/say \\\\\"hi\\\\\"\""},
    {"/back\\slash",         "\"/back\\slash\"",         "\"/back\\\\\\\\slash\""},
    {"/$HOME/`id`",          "\"/$HOME/`id`\"",          "\"/\\\\$HOME/\\\\`id\\\\`\""},
    {"/a<b>c|d;e&f",         "\"/a<b>c|d;e&f\"",         "\"/a<b>c|d;e&f\""},
    {"/~x/#y/*?/(z)",        "\"/~x/#y/*?/(z)\"",        "\"/~x/#y/*?/(z)\""},
    {"/jeux/éte ü Ωmega",    "\"/jeux/éte ü Ωmega\"",    "\"/jeux/éte ü Ωmega\""},
    {"/x -t cdrom",          "\"/x -t cdrom\"",          "\"/x -t cdrom\""},
    {"/line\nbreak",         kRefused,                   kRefused},
    {"/carriage\rreturn",    kRefused,                   kRefused},
    {"/tab\there",           kRefused,                   kRefused},
    {"/latin1-\xE9t\xE9",    "\"/latin1-\xE9t\xE9\"",    kRefused},
    {"/overlong-\xC0\xAF",   "\"/overlong-\xC0\xAF\"",   kRefused},
    {"/cut-\xE2\x82",        "\"/cut-\xE2\x82\"",        kRefused},
    {"relative/dir",         kRefused,                   "relative/dir"},
};
// clang-format on

TEST(HandOffQuoting, HostilePathsThroughBothWriters) {
    for (const HostilePath& entry : kHostilePaths) {
        SCOPED_TRACE(entry.path);
        std::string quoted, error;
        bool mounted = QuoteEmulatorPath(entry.path, &quoted, &error);
        if (entry.mountArgument == kRefused) {
            EXPECT_FALSE(mounted) << quoted;
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_TRUE(mounted) << error;
            EXPECT_EQ(quoted, entry.mountArgument);
        }
        error.clear();
        bool executed = QuoteExecArgument(entry.path, &quoted, &error);
        if (entry.execArgument == kRefused) {
            EXPECT_FALSE(executed) << quoted;
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_TRUE(executed) << error;
            EXPECT_EQ(quoted, entry.execArgument);
        }
    }
}

TEST(HandOffQuoting, MountPathsLongerThanTheEmulatorTakesAreRefused) {
    std::string quoted, error;
    std::string longest = "/" + std::string(199, 'd');
    EXPECT_TRUE(QuoteEmulatorPath(longest, &quoted, &error)) << error;
    EXPECT_FALSE(QuoteEmulatorPath(longest + "d", &quoted, &error));
    EXPECT_NE(error.find("longer than 200 bytes"), std::string::npos) << error;
}

EmulatorSession Session() {
    EmulatorSession session;
    session.mounts = {{'C', "/home/a b/drive c", MountKind::kFixed},
                      {'E', "/srv/100%", MountKind::kFixed},
                      {'F', "/media/cd", MountKind::kCdRomDirectory}};
    session.drive = 'E';
    session.directory = "\\GAMES\\MV";
    return session;
}

const char kConfigHeader[] =
    "# Written by morvante-install at each installation, in the format DOSBox, DOSBox Staging\n"
    "# and DOSBox-X read (dosbox -conf FILE); an installation replaces it.\n"
    "\n"
    "[autoexec]\n"
    "mount C \"/home/a b/drive c\"\n"
    "mount E \"/srv/100%%\"\n";

TEST(EmulatorConfig, SetupAndGameMountEveryDriveAndRunFromTheInstallDirectory) {
    std::string text, error;
    ASSERT_TRUE(BuildEmulatorConfig(Session(), EmulatorEntry::kSetup, &text, &error)) << error;
    EXPECT_EQ(text, std::string("# Morvante: the hardware setup.\n") + kConfigHeader +
                        "mount F \"/media/cd\" -t cdrom\nE:\ncd \\GAMES\\MV\nSETUP.EXE\nexit\n");
    ASSERT_TRUE(BuildEmulatorConfig(Session(), EmulatorEntry::kGame, &text, &error)) << error;
    EXPECT_EQ(text, std::string("# Morvante: the game.\n") + kConfigHeader +
                        "mount F \"/media/cd\" -t cdrom\nE:\ncd \\GAMES\\MV\n"
                        "CALL MORVANTE.BAT\nexit\n");

    EmulatorSession image = Session();
    image.mounts[2] = {'F', "/isos/Morvante disc.cue", MountKind::kCdRomImage};
    ASSERT_TRUE(BuildEmulatorConfig(image, EmulatorEntry::kSetup, &text, &error)) << error;
    EXPECT_NE(text.find("\nimgmount F \"/isos/Morvante disc.cue\" -t iso\n"), std::string::npos)
        << text;
}

TEST(EmulatorConfig, RefusesWholeWhatItCannotWrite) {
    struct Case {
        const char* what;
        void (*change)(EmulatorSession*);
        const char* reason;
    };
    const Case kCases[] = {
        {"a quote in the medium's path",
         [](EmulatorSession* s) { s->mounts[2].hostPath = "/media/\"cd\""; }, "double quote"},
        {"a line break in a drive's path",
         [](EmulatorSession* s) { s->mounts[0].hostPath = "/c\nmount Z /"; }, "control character"},
        {"drive Z:, the emulator's own", [](EmulatorSession* s) { s->mounts[1].letter = 'Z'; },
         "Z: cannot be mounted"},
        {"an install directory the shell would read as a command",
         [](EmulatorSession* s) { s->directory = "\\GAMES & del *.*"; }, "not a plain DOS path"},
        {"an install drive that is not mounted", [](EmulatorSession* s) { s->drive = 'G'; },
         "G: is not mounted"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EmulatorSession session = Session();
        c.change(&session);
        std::string text = "untouched", error;
        EXPECT_FALSE(BuildEmulatorConfig(session, EmulatorEntry::kSetup, &text, &error));
        EXPECT_EQ(text, "untouched");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(DesktopEntry, TheGamesEntryStartsTheEmulatorOnItsConfiguration) {
    DesktopEntry entry;
    entry.name = "Morvante";
    entry.comment = "Play Morvante in a DOS emulator";
    entry.icon = "morvante";
    entry.command = {"/usr/bin/dosbox", "-conf", "/home/zoë/my config/game.conf"};
    entry.categories = "Game;";
    std::string text, error;
    ASSERT_TRUE(BuildDesktopEntry(entry, &text, &error)) << error;
    EXPECT_EQ(text,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Morvante\n"
              "Comment=Play Morvante in a DOS emulator\n"
              "Icon=morvante\n"
              "TryExec=/usr/bin/dosbox\n"
              "Exec=/usr/bin/dosbox -conf \"/home/zoë/my config/game.conf\"\n"
              "Terminal=false\n"
              "Categories=Game;\n");

    entry.command[2] = "/home/x/bad\nExec=rm -rf ~";
    EXPECT_FALSE(BuildDesktopEntry(entry, &text, &error));
}

TEST(HandOff, ShellQuotingForTheCommandTheUserIsTold) {
    EXPECT_EQ(ShellQuoted("/home/a/.config/morvante/setup.conf"),
              "/home/a/.config/morvante/setup.conf");
    EXPECT_EQ(ShellQuoted("/home/a b/it's"), "'/home/a b/it'\\''s'");
    EXPECT_EQ(ShellQuoted("/$x/`y`"), "'/$x/`y`'");
    EXPECT_EQ(ShellQuoted(""), "''");
}

// The emulator is looked up as a shell would, in order of preference, and only among programs
// that can run; PATH entries that are not absolute would be the install directory by then.
TEST(HandOff, FindsThePreferredEmulatorOnPath) {
    TempDir dir;
    auto program = [&](const std::string& name, mode_t mode) {
        dir.Write(name, "#!/bin/sh\n");
        chmod((dir / name).c_str(), mode);
    };
    program("early/dosbox", 0755);
    program("late/dosbox-x", 0755);
    program("late/dosbox-staging", 0644);  // not executable
    program("relative/dosbox-staging", 0755);
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string path = "relative:" + (dir / "early") + "::" + (dir / "late");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(FindEmulator(""), dir / "late/dosbox-x");
    EXPECT_EQ(FindEmulator("dosbox"), dir / "early/dosbox");
    EXPECT_EQ(FindEmulator("dosbox-staging"), "");
    EXPECT_EQ(FindEmulator("early/dosbox"), dir / "early/dosbox");  // a path, made absolute
    EXPECT_EQ(FindEmulator("late/dosbox-staging"), "");
    setenv("PATH", (dir / "nowhere").c_str(), 1);
    EXPECT_EQ(FindEmulator(""), "");
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(chdir("/"), 0);
}

TEST(HandOff, OptionsSayWhetherAndWhich) {
    struct Case {
        std::vector<const char*> args;
        ParseOutcome outcome;
        HandOff handOff;
        const char* emulator;
    };
    const Case kCases[] = {
        {{}, ParseOutcome::kRun, HandOff::kDefault, ""},
        {{"--hand-off"}, ParseOutcome::kRun, HandOff::kOn, ""},
        {{"--no-hand-off"}, ParseOutcome::kRun, HandOff::kOff, ""},
        {{"--hand-off", "--no-hand-off"}, ParseOutcome::kRun, HandOff::kOff, ""},
        {{"--emulator", "/opt/dosbox x/dosbox"},
         ParseOutcome::kRun,
         HandOff::kDefault,
         "/opt/dosbox x/dosbox"},
        {{"--emulator="}, ParseOutcome::kError, HandOff::kDefault, ""},
        {{"--emulator"}, ParseOutcome::kError, HandOff::kDefault, ""},
        {{"--hand-off=yes"}, ParseOutcome::kError, HandOff::kDefault, ""},
    };
    for (const Case& c : kCases) {
        std::vector<const char*> argv{"morvante-install"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        LaunchOptions options;
        std::string error;
        EXPECT_EQ(ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), &options, &error),
                  c.outcome);
        if (c.outcome != ParseOutcome::kRun) continue;
        EXPECT_EQ(options.handOff, c.handOff);
        EXPECT_EQ(options.emulator, c.emulator);
    }
}

}  // namespace
