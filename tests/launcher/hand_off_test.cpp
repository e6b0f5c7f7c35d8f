// The two writers that carry host paths into files other programs parse: the emulator's
// configuration (mount lines) and the desktop entry (the Exec key). Each path either comes out
// so that its reader gets it back unchanged, or is refused with a reason.
#include "launcher/hand_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "launcher/desktop_entry.h"
#include "launcher/emulator_config.h"
#include "launcher/options.h"
#include "support/temp_dir.h"

namespace {

// A null pointer, not an empty string, marks a row the writer must refuse; the loop tells the two
// apart with ==, so an expected output of "" would still be compared.
constexpr const char* kRefused = nullptr;

// One row per path: the exact text each writer must produce, or kRefused where that writer has to
// fail and give a reason.
struct HostilePath {
    const char* path;
    // The mount argument is always wrapped in double quotes, even for a plain path. Percent signs
    // are doubled, so "/games/100%/C" becomes "\"/games/100%%/C\"". Backslashes stay as they are.
    // Double quotes, control characters and relative paths are refused.
    const char* mountArgument;  // kRefused: the configuration refuses it
    // The Exec argument is quoted only when needed: "/srv/dos/c" stays bare, but a space brings
    // double quotes. Inside the quotes, " $ and ` get a backslash, and the string level doubles
    // every backslash again. So one backslash in "/back\slash" comes out as four.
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
    // Both writers get every row. quoted is not reset between them, so on a refusal the streamed
    // text is only a diagnostic.
    for (const HostilePath& entry : kHostilePaths) {
        // Puts the raw path in every failure message, so a broken row can be found among the
        // nineteen.
        SCOPED_TRACE(entry.path);
        std::string quoted, error;
        // Rows named latin1, overlong and cut pass into the mount line unchanged, while the Exec
        // writer refuses them. "/x -t cdrom" stays inside the quotes as one argument instead of
        // reading as an option.
        bool mounted = QuoteEmulatorPath(entry.path, &quoted, &error);
        if (entry.mountArgument == kRefused) {
            EXPECT_FALSE(mounted) << quoted;
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_TRUE(mounted) << error;
            EXPECT_EQ(quoted, entry.mountArgument);
        }
        // Clears the first writer's message; without this, the Exec refusal check could pass on
        // text the mount writer left behind.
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

// The limit falls between 200 and 201 bytes of path: "/" plus 199 'd' is exactly 200 and is taken,
// and one more byte is refused with the length in the reason.
TEST(HandOffQuoting, MountPathsLongerThanTheEmulatorTakesAreRefused) {
    std::string quoted, error;
    std::string longest = "/" + std::string(199, 'd');
    EXPECT_TRUE(QuoteEmulatorPath(longest, &quoted, &error)) << error;
    EXPECT_FALSE(QuoteEmulatorPath(longest + "d", &quoted, &error));
    EXPECT_NE(error.find("longer than 200 bytes"), std::string::npos) << error;
}

// A session that covers the quoting cases: C: has a space, E: has a percent sign that must be
// doubled, and F: is a CD-ROM directory. The install drive E: is not the first drive.
EmulatorSession Session() {
    EmulatorSession session;
    session.mounts = {{'C', "/home/a b/drive c", MountKind::kFixed},
                      {'E', "/srv/100%", MountKind::kFixed},
                      {'F', "/media/cd", MountKind::kCdRomDirectory}};
    session.drive = 'E';
    session.directory = "\\GAMES\\MV";
    return session;
}

// The shared top of both configurations: comment lines, then [autoexec], then the fixed drives.
// Each drive's host path is in double quotes, and E:'s percent sign is already doubled.
const char kConfigHeader[] =
    "# Written by morvante-install at each installation, in the format DOSBox, DOSBox Staging\n"
    "# and DOSBox-X read (dosbox -conf FILE); an installation replaces it.\n"
    "\n"
    "[autoexec]\n"
    "mount C \"/home/a b/drive c\"\n"
    "mount E \"/srv/100%%\"\n";

// After the mounts, each configuration switches to the install drive, changes into the directory,
// runs its own entry and ends with exit. The setup entry runs SETUP.EXE; the game entry runs CALL
// MORVANTE.BAT.
TEST(EmulatorConfig, SetupAndGameMountEveryDriveAndRunFromTheInstallDirectory) {
    std::string text, error;
    ASSERT_TRUE(BuildEmulatorConfig(Session(), EmulatorEntry::kSetup, &text, &error)) << error;
    EXPECT_EQ(text, std::string("# Morvante: the hardware setup.\n") + kConfigHeader +
                        "mount F \"/media/cd\" -t cdrom\nE:\ncd \\GAMES\\MV\nSETUP.EXE\nexit\n");
    ASSERT_TRUE(BuildEmulatorConfig(Session(), EmulatorEntry::kGame, &text, &error)) << error;
    EXPECT_EQ(text, std::string("# Morvante: the game.\n") + kConfigHeader +
                        "mount F \"/media/cd\" -t cdrom\nE:\ncd \\GAMES\\MV\n"
                        "CALL MORVANTE.BAT\nexit\n");

    // A CD-ROM image is written with imgmount and "-t iso", even for a .cue file; a CD-ROM
    // directory uses mount with "-t cdrom".
    EmulatorSession image = Session();
    image.mounts[2] = {'F', "/isos/Morvante disc.cue", MountKind::kCdRomImage};
    ASSERT_TRUE(BuildEmulatorConfig(image, EmulatorEntry::kSetup, &text, &error)) << error;
    EXPECT_NE(text.find("\nimgmount F \"/isos/Morvante disc.cue\" -t iso\n"), std::string::npos)
        << text;
}

// Each case breaks one field of a valid session. The writer must fail, leave the output string
// exactly as it was, and name the fault in its reason.
TEST(EmulatorConfig, RefusesWholeWhatItCannotWrite) {
    struct Case {
        const char* what;
        void (*change)(EmulatorSession*);
        const char* reason;
    };
    // mounts[0] is C:, mounts[1] is E: and mounts[2] is F:. Turning E: into Z: makes Z: refused,
    // and G: matches none of the three letters.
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
        // Starting the output as "untouched" shows that a refused build writes nothing to it, not
        // even part of a file.
        std::string text = "untouched", error;
        EXPECT_FALSE(BuildEmulatorConfig(session, EmulatorEntry::kSetup, &text, &error));
        EXPECT_EQ(text, "untouched");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Only the two configuration paths hold a space, so in the expected Exec lines only the last
// argument of each command gets quotes.
DesktopEntry GameEntry() {
    DesktopEntry entry;
    entry.name = "Morvante";
    entry.comment = "Play Morvante in a DOS emulator";
    entry.icon = "morvante";
    entry.command = {"/usr/bin/flatpak", "run", "io.github.dosbox-staging", "-conf",
                     "/home/zoë/my config/game.conf"};
    entry.categories = "Game;";
    entry.actions = {{"setup",
                      "Hardware setup",
                      {"/usr/bin/flatpak", "run", "io.github.dosbox-staging", "-conf",
                       "/home/zoë/my config/setup.conf"}}};
    return entry;
}

// TryExec is taken from the game command's first argument. Every Exec key is the command joined by
// spaces, each argument quoted on its own. The Actions key lists each id followed by ';', and each
// action then gets its own group.
TEST(DesktopEntry, TheGamesEntryStartsTheGameAndOffersTheSetup) {
    std::string text, error;
    ASSERT_TRUE(BuildDesktopEntry(GameEntry(), &text, &error)) << error;
    EXPECT_EQ(text,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Morvante\n"
              "Comment=Play Morvante in a DOS emulator\n"
              "Icon=morvante\n"
              "TryExec=/usr/bin/flatpak\n"
              "Exec=/usr/bin/flatpak run io.github.dosbox-staging -conf "
              "\"/home/zoë/my config/game.conf\"\n"
              "Terminal=false\n"
              "Categories=Game;\n"
              "Actions=setup;\n"
              "\n"
              "[Desktop Action setup]\n"
              "Name=Hardware setup\n"
              "Exec=/usr/bin/flatpak run io.github.dosbox-staging -conf "
              "\"/home/zoë/my config/setup.conf\"\n");

    // A second action comes after the first in both the Actions list and the groups, in vector
    // order. Its id shows that a hyphen and a digit are accepted.
    DesktopEntry two = GameEntry();
    two.actions.push_back({"uninstall-2", "Remove", {"/usr/bin/morvante-install", "--x"}});
    ASSERT_TRUE(BuildDesktopEntry(two, &text, &error)) << error;
    EXPECT_NE(text.find("\nActions=setup;uninstall-2;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n[Desktop Action uninstall-2]\nName=Remove\n"), std::string::npos);
}

// Like the emulator cases: a line break anywhere in a command could start a new key or group, so
// it is refused whole and the output is left as it was.
TEST(DesktopEntry, RefusesWholeWhatItCannotWrite) {
    struct Case {
        const char* what;
        void (*change)(DesktopEntry*);
        const char* reason;
    };
    // Action ids must be non-empty, unique and limited to the characters the reason names; a
    // space, a bracket and the empty id are all refused.
    const Case kCases[] = {
        {"a line break in the game's command",
         [](DesktopEntry* e) { e->command[4] = "/home/x/bad\nExec=rm -rf ~"; },
         "control character"},
        {"a line break in the action's command",
         [](DesktopEntry* e) { e->actions[0].command[4] = "/x\n[Desktop Action y]"; },
         "control character"},
        {"an action named with a space", [](DesktopEntry* e) { e->actions[0].id = "set up"; },
         "letters, digits"},
        {"an action named with a bracket", [](DesktopEntry* e) { e->actions[0].id = "setup]"; },
         "letters, digits"},
        {"an unnamed action", [](DesktopEntry* e) { e->actions[0].id = ""; }, "letters, digits"},
        {"the same action twice", [](DesktopEntry* e) { e->actions.push_back(e->actions[0]); },
         "of its own"},
        {"an action without a command", [](DesktopEntry* e) { e->actions[0].command.clear(); },
         "no command"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DesktopEntry entry = GameEntry();
        c.change(&entry);
        std::string text = "untouched", error;
        EXPECT_FALSE(BuildDesktopEntry(entry, &text, &error));
        EXPECT_EQ(text, "untouched");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A path made only of plain characters stays bare. Anything else goes in single quotes, where $
// and ` have no effect. A single quote is written as '\'' (close, escaped quote, reopen). The
// empty string becomes '' so it still counts as one argument.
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
    // Each program is a one-line script whose mode alone decides whether the lookup may pick it.
    TempDir dir;
    auto program = [&](const std::string& name, mode_t mode) {
        dir.Write(name, "#!/bin/sh\n");
        chmod((dir / name).c_str(), mode);
    };
    program("early/dosbox", 0755);
    program("late/dosbox-x", 0755);
    program("late/dosbox-staging", 0644);  // not executable
    // The working directory becomes dir, so the "relative" PATH entry would find this executable.
    // It is expected never to be chosen.
    program("relative/dosbox-staging", 0755);
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH reads "relative:<early>::<late>": a relative entry, then early, then an empty entry,
    // then late.
    std::string path = "relative:" + (dir / "early") + "::" + (dir / "late");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    setenv("PATH", path.c_str(), 1);
    using Argv = std::vector<std::string>;
    // With no name, the order of preference beats the order of PATH. dosbox-staging is either not
    // executable or only reachable through the relative entry, so dosbox-x in the later directory
    // wins over dosbox in the earlier one.
    EXPECT_EQ(FindEmulator("").argv, Argv{dir / "late/dosbox-x"});
    EXPECT_EQ(FindEmulator("dosbox").argv, Argv{dir / "early/dosbox"});
    EXPECT_EQ(FindEmulator("dosbox-staging").argv, Argv{});
    // A name holding a slash skips PATH and is resolved from the working directory into an
    // absolute path; it still has to be executable, as the next line shows.
    EXPECT_EQ(FindEmulator("early/dosbox").argv, Argv{dir / "early/dosbox"});  // made absolute
    EXPECT_EQ(FindEmulator("late/dosbox-staging").argv, Argv{});
    setenv("PATH", (dir / "nowhere").c_str(), 1);
    EXPECT_TRUE(FindEmulator("").argv.empty());
    // Puts PATH back and leaves dir as the working directory, so later tests depend on neither.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(chdir("/"), 0);
}

// PATH first, then the Flatpaks in order of preference, asked for with `flatpak info`; a
// stand-in flatpak answers for the apps in $FLATPAK_APPS and records how it was run.
TEST(HandOff, FindsAFlatpakWhenPathHasNoEmulator) {
    // This flatpak script appends its arguments to $FLATPAK_LOG. It succeeds only for "info APP"
    // when APP is listed in $FLATPAK_APPS, and otherwise fails with a message on stderr.
    TempDir dir;
    dir.Write("bin/flatpak",
              "#!/bin/sh\n"
              "echo \"$*\" >>\"$FLATPAK_LOG\"\n"
              "[ \"$1\" = info ] || exit 1\n"
              "for app in $FLATPAK_APPS; do [ \"$app\" = \"$2\" ] && exit 0; done\n"
              "echo \"error: $2 not installed\" >&2\n"
              "exit 1\n");
    chmod((dir / "bin/flatpak").c_str(), 0755);
    const std::string flatpak = dir / "bin/flatpak";
    const std::string log = dir / "flatpak.log";
    struct Case {
        bool dosboxOnPath;
        const char* apps;  // what the stand-in has installed
        std::vector<std::string> argv;
        const char* flatpak;
        const char* asked;  // how it was run, one call a line
    };
    // PATH holds only dir/bin, so any emulator found there is the one the case writes. When dosbox
    // is on PATH, flatpak is never run (empty log). Otherwise the Flatpaks are asked one by one in
    // order of preference, stopping at the first one installed. If none is installed, argv and
    // flatpak are empty after both queries.
    const Case kCases[] = {
        {true, "io.github.dosbox-staging", {dir / "bin/dosbox"}, "", ""},
        {false,
         "com.dosbox_x.DOSBox-X io.github.dosbox-staging",
         {flatpak, "run", "io.github.dosbox-staging"},
         "io.github.dosbox-staging",
         "info io.github.dosbox-staging\n"},
        {false,
         "com.dosbox_x.DOSBox-X",
         {flatpak, "run", "com.dosbox_x.DOSBox-X"},
         "com.dosbox_x.DOSBox-X",
         "info io.github.dosbox-staging\ninfo com.dosbox_x.DOSBox-X\n"},
        {false,
         "org.example.Other",
         {},
         "",
         "info io.github.dosbox-staging\ninfo com.dosbox_x.DOSBox-X\n"},
    };
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir / "bin").c_str(), 1);
    setenv("FLATPAK_LOG", log.c_str(), 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.apps);
        // Every case starts without dosbox and with an empty log, so neither the program nor the
        // recorded calls carry over from the case before.
        std::filesystem::remove(dir / "bin/dosbox");
        if (c.dosboxOnPath) {
            dir.Write("bin/dosbox", "#!/bin/sh\n");
            chmod((dir / "bin/dosbox").c_str(), 0755);
        }
        dir.Write("flatpak.log", "");
        setenv("FLATPAK_APPS", c.apps, 1);
        EmulatorCommand found = FindEmulator("");
        EXPECT_EQ(found.argv, c.argv);
        EXPECT_EQ(found.flatpak, c.flatpak);
        EXPECT_EQ(dir.Read("flatpak.log"), c.asked);
    }
    // A named emulator is that program: no Flatpak stands in for it.
    setenv("FLATPAK_APPS", "io.github.dosbox-staging", 1);
    // Even with the preferred Flatpak installed, a named emulator missing from PATH gives an empty
    // argv.
    EXPECT_TRUE(FindEmulator("dosbox-staging").argv.empty());
    setenv("PATH", saved.c_str(), 1);
    unsetenv("FLATPAK_LOG");
    unsetenv("FLATPAK_APPS");
}

// The advice lists each fixed drive, the medium and the configuration directory that lie outside
// home, and builds one flatpak override command for them. It is empty when everything is inside
// home.
TEST(HandOff, FlatpakAdviceNamesWhatLiesOutsideHome) {
    const std::string home = "/home/al";
    const std::string config = "/home/al/.config/morvante";
    struct Case {
        const char* what;
        std::vector<EmulatorMount> mounts;
        std::string configDirectory;
        const char* advice;  // "": none; otherwise the whole line, or its end after "with: "
    };
    // Inside means inside by whole path component: home itself counts, but a sibling folder whose
    // name merely starts with home's name does not. Fixed drives are granted read-write. The
    // medium and the configuration get ":ro". A CUE sheet grants its folder, shell-quoted here for
    // the space, and a device path turns into --device=all.
    const Case kCases[] = {
        {"all in the home folder",
         {{'C', "/home/al/.local/share/morvante/drive_c", MountKind::kFixed},
          {'D', "/home/al/Morvante.iso", MountKind::kCdRomImage}},
         "/home/al/.config/morvante",
         ""},
        {"the home folder itself", {{'C', "/home/al", MountKind::kFixed}}, config, ""},
        {"a drive in another user's folder whose name starts the same",
         {{'C', "/home/alice/c", MountKind::kFixed}},
         config,
         "the Flatpak io.github.dosbox-staging sees only your home folder, and drive C: "
         "(/home/alice/c) lies outside it; let it see it with: flatpak override --user "
         "--filesystem=/home/alice/c io.github.dosbox-staging"},
        {"a CUE sheet: its folder, read-only, for the BIN beside it",
         {{'C', "/home/al/c", MountKind::kFixed},
          {'D', "/srv/my isos/Morvante.cue", MountKind::kCdRomImage}},
         config,
         "flatpak override --user '--filesystem=/srv/my isos:ro' io.github.dosbox-staging"},
        {"the disc in its drive",
         {{'C', "/home/al/c", MountKind::kFixed}, {'D', "/dev/sr0", MountKind::kCdRomImage}},
         config,
         "flatpak override --user --device=all io.github.dosbox-staging"},
        {"drives, the medium and the configuration",
         {{'C', "/home/al/c", MountKind::kFixed},
          {'E', "/srv/games", MountKind::kFixed},
          {'F', "/media/cdrom", MountKind::kCdRomDirectory}},
         "/data/cfg/morvante",
         "the Flatpak io.github.dosbox-staging sees only your home folder, and drive E: "
         "(/srv/games), the medium at F: (/media/cdrom) and its configuration "
         "(/data/cfg/morvante) lie outside it; let it see them with: flatpak override --user "
         "--filesystem=/srv/games --filesystem=/media/cdrom:ro "
         "--filesystem=/data/cfg/morvante:ro io.github.dosbox-staging"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string advice =
            FlatpakAccessAdvice("io.github.dosbox-staging", home, c.mounts, c.configDirectory);
        std::string want = c.advice;
        // Advice starting with "the Flatpak" is compared whole; any other expected text is only
        // the command after "with: ", whose six characters are skipped.
        if (want.empty() || want.rfind("the Flatpak", 0) == 0) {
            EXPECT_EQ(advice, want);
        } else {
            EXPECT_EQ(advice.substr(advice.find("with: ") + 6), want) << advice;
        }
    }
}

TEST(HandOff, OptionsSayWhetherAndWhich) {
    struct Case {
        std::vector<const char*> args;
        ParseOutcome outcome;
        HandOff handOff;
        const char* emulator;
    };
    // The later of --hand-off and --no-hand-off wins. An --emulator value keeps its space. An
    // empty or missing --emulator value is an error, and so is a value on a flag that takes none.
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
        // argv[0] is the program name, so argv[1] is the case's first option, used to tell the
        // traced cases apart.
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        LaunchOptions options;
        std::string error;
        EXPECT_EQ(ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), &options, &error),
                  c.outcome);
        // After an error the options are not checked; only a run outcome promises the fields are
        // set.
        if (c.outcome != ParseOutcome::kRun) continue;
        EXPECT_EQ(options.handOff, c.handOff);
        EXPECT_EQ(options.emulator, c.emulator);
    }
}

}  // namespace
