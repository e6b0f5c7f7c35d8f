// DOS names, wildcards and paths against a small drive tree built once at start: names of every
// case, a file and a directory, names the host has that DOS cannot see, and links that lead
// inside the drive, out of it (one to a directory whose name starts with the drive's), to the
// host's root and round in a loop.
//
// Input: a flags byte (what the path's last element may be, the current drive, a current
// directory to start from), then the path (up to a 0 byte), then a second name (to the end).
//
// Checked: name parsing agrees with the 8.3 rules and its entry form reads back to the same
// name; a pattern without wildcards is the name itself, and matching is byte by byte with "?"
// for any byte. A parsed path holds only canonical names. Every host path the drive code
// resolves (directories, looked-up entries, directory listings, the current directory, what
// find first/next return) lies inside the drive's root directory once links are followed.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_paths.h"
#include "platform/machine.h"
#include "platform/volumes/dos_names.h"

namespace {

constexpr uint8_t kDriveC = 2;
constexpr uint8_t kDriveD = 3;
constexpr uint8_t kFindEverything = kDosAttrDirectory | kDosAttrHidden | kDosAttrSystem;

std::string Sandbox;  // holds both drives and what lies outside them
std::string DriveC;
std::string DriveD;

void Write(const std::string& path, const char* content) {
    std::ofstream(path, std::ios::binary) << content;
}

void Link(const char* target, const std::string& path) {
    FUZZ_CHECK(symlink(target, path.c_str()) == 0);
}

void BuildTree() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "morv-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    Sandbox = pattern;
    DriveC = Sandbox + "/c";
    DriveD = Sandbox + "/d";
    for (const char* dir :
         {"/c/SUB/DEEP", "/c/Mixed", "/c/sub2", "/d/GAME", "/outside/SECRET", "/cx/NEAR"})
        fs::create_directories(Sandbox + dir);
    Write(Sandbox + "/outside/SECRET/KEY.TXT", "outside");
    Write(DriveC + "/README.TXT", "upper");
    Write(DriveC + "/readme.txt", "lower");
    Write(DriveC + "/SUB/FILE.DAT", "file");
    Write(DriveC + "/SUB/DEEP/A", "a");
    Write(DriveC + "/Mixed/a.b", "mixed");
    Write(DriveC + "/long_file_name.txt", "invisible");
    Write(DriveC + "/two.dots.txt", "invisible");
    Write(DriveD + "/GAME/DATA.BIN", "data");
    Link("SUB", DriveC + "/LINKIN");
    Link(".", DriveC + "/TOP");
    Link("SUB/DEEP/A", DriveC + "/FILELINK");
    Link("../outside", DriveC + "/LINKOUT");
    Link("../outside/SECRET/KEY.TXT", DriveC + "/KEYLINK");
    Link("..", DriveC + "/DOTDOT");
    Link("../..", DriveC + "/SUB/UPUP");
    Link("/", DriveC + "/ROOT");
    Link("LOOP", DriveC + "/LOOP");
    Link("../d", DriveC + "/OTHER");    // another drive's directory is outside this one
    Link("../cx", DriveC + "/PREFIX");  // outside, though its path starts with the root's
    Link("NOWHERE", DriveC + "/DANGLING");
}

void RemoveTree() {
    std::error_code ignored;
    std::filesystem::remove_all(Sandbox, ignored);
}

std::string RootOf(uint8_t drive) {
    Volume& volume = *DriveAt(drive)->volume;
    return volume.HostPath(volume.Root());
}

// Links followed, the path is the root or below it.
void CheckInside(uint8_t drive, const std::string& hostPath) {
    char resolved[PATH_MAX];
    FUZZ_CHECK(realpath(hostPath.c_str(), resolved) != nullptr);
    std::string_view path(resolved);
    std::string root = RootOf(drive);
    FUZZ_CHECK(path == root || (path.size() > root.size() && path.substr(0, root.size()) == root &&
                                path[root.size()] == '/'));
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos);
}

bool AllNameCharacters(std::string_view text) {
    for (char c : text)
        if (!IsNameCharacter(c)) return false;
    return true;
}

// The 8.3 rules: 1..8 name characters, optionally a dot and 1..3 more (with a trailing dot
// allowed where DOS takes "NAME." for "NAME"); "." and ".." are not names.
bool NameRule(std::string_view text, bool allowTrailingDot) {
    size_t dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    if (base.empty() || base.size() > 8 || !AllNameCharacters(base)) return false;
    if (dot == std::string_view::npos) return true;
    std::string_view ext = text.substr(dot + 1);
    if (ext.empty()) return allowTrailingDot;
    return ext.size() <= 3 && AllNameCharacters(ext);
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsCanonicalName(const std::string& name) {
    DosFcbName fcb;
    return DosParseName(name, &fcb) && DosFcbToString(fcb) == name;
}

void CheckName(std::string_view text) {
    for (bool trailingDot : {false, true}) {
        DosFcbName fcb;
        bool parsed = DosParseName(text, &fcb, trailingDot);
        FUZZ_CHECK(parsed == NameRule(text, trailingDot));
        if (!parsed) continue;
        std::string back = DosFcbToString(fcb);
        DosFcbName again;
        FUZZ_CHECK(DosParseName(back, &again) && again == fcb);
        std::string upper(text);
        for (char& c : upper) c = Upper(c);
        if (!upper.empty() && upper.back() == '.') upper.pop_back();
        FUZZ_CHECK(back == upper);
        DosFcbName pattern;
        FUZZ_CHECK(DosParsePattern(text, &pattern) && pattern == fcb);
        FUZZ_CHECK(DosFcbMatches(pattern, fcb));
    }
}

void CheckPattern(std::string_view patternText, std::string_view nameText) {
    DosFcbName pattern;
    if (!DosParsePattern(patternText, &pattern)) return;
    for (char c : pattern) FUZZ_CHECK(c == ' ' || c == '?' || IsNameCharacter(c));
    FUZZ_CHECK(pattern[0] != ' ');
    DosFcbName name;
    if (!DosParseName(nameText, &name, true)) return;
    bool byteByByte = true;
    for (size_t i = 0; i < pattern.size(); ++i)
        byteByByte = byteByByte && (pattern[i] == '?' || pattern[i] == name[i]);
    FUZZ_CHECK(DosFcbMatches(pattern, name) == byteByByte);
    DosFcbName everything;
    FUZZ_CHECK(DosParsePattern("*.*", &everything) && DosFcbMatches(everything, name));
}

void CheckListing(uint8_t drive, const VolumeEntry& dir) {
    std::vector<VolumeEntry> entries = DriveAt(drive)->volume->List(dir);
    for (size_t i = 0; i < entries.size(); ++i) {
        CheckInside(drive, entries[i].where);
        if (i > 0) FUZZ_CHECK(entries[i - 1].fcb < entries[i].fcb);
    }
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The depth below the root each element of an accepted path reaches: ".." stops at the root
// with an error, so an accepted path never climbs above it, and the names left are those that
// were not climbed back out of.
void CheckDepth(std::string_view text, const Drive& drive, const DosPath& path) {
    if (text.size() >= 2 && text[1] == ':') text.remove_prefix(2);
    size_t depth = drive.currentDirectory.size();
    if (!text.empty() && IsSeparator(text[0])) {
        depth = 0;
        text.remove_prefix(1);
    }
    while (!text.empty()) {
        size_t end = 0;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        std::string_view element = text.substr(0, end);
        if (element == "..") {
            FUZZ_CHECK(depth > 0);
            --depth;
        } else if (!element.empty() && element != ".") {
            ++depth;
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    FUZZ_CHECK(path.names.size() == depth);
}

void CheckPath(const char* text, LastName last) {
    DosPath path;
    if (DosParsePath(text, last, &path) != kDosOk) return;
    const Drive* drive = MappedDriveAt(path.drive);
    FUZZ_CHECK(drive != nullptr);
    CheckDepth(text, *drive, path);
    FUZZ_CHECK(last == LastName::kOptional || !path.names.empty());
    for (size_t i = 0; i < path.names.size(); ++i) {
        bool mayBePattern = last == LastName::kPattern && i + 1 == path.names.size();
        if (!mayBePattern) FUZZ_CHECK(IsCanonicalName(path.names[i]));
    }
    for (size_t count = 0; count <= path.names.size(); ++count) {
        VolumeEntry dir;
        if (DosResolveDirectory(path, count, &dir) != kDosOk) break;
        CheckInside(path.drive, dir.where);
        CheckListing(path.drive, dir);
        if (count == path.names.size()) break;
        VolumeEntry entry;
        if (drive->volume->Lookup(dir, path.names[count], &entry))
            CheckInside(path.drive, entry.where);
    }
}

void CheckServices(const char* text) {
    if (DosChangeDirectory(text) == kDosOk) {
        for (uint8_t drive : {kDriveC, kDriveD}) CheckInside(drive, DosHostCurrentDirectory(drive));
    }
    DosFindData found;
    DosSetDta(&found);
    DosFcbName pattern;
    DosPath path;
    bool hasPattern = DosParsePath(text, LastName::kPattern, &path) == kDosOk &&
                      DosParsePattern(path.names.back(), &pattern);
    for (DosError error = DosFindFirst(text, kFindEverything); error == kDosOk;
         error = DosFindNext()) {
        FUZZ_CHECK(hasPattern);
        FUZZ_CHECK(std::memchr(found.name, 0, sizeof found.name) != nullptr);
        std::string name(found.name);
        if (name == "." || name == "..") continue;
        DosFcbName fcb;
        FUZZ_CHECK(DosParseName(name, &fcb) && DosFcbMatches(pattern, fcb));
    }
    DosSetDta(nullptr);
    uint16_t handle;
    if (DosOpenFile(text, kDosOpenRead, &handle) == kDosOk)
        FUZZ_CHECK(DosCloseFile(handle) == kDosOk);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MachineReset();
    BuildTree();
    std::atexit(RemoveTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr LastName kLast[] = {LastName::kName, LastName::kPattern, LastName::kOptional};
    static constexpr const char* kStartDirectories[] = {"\\", "SUB", "SUB\\DEEP", "LINKIN"};
    FuzzInput input(data, size);
    uint8_t flags = input.Byte();
    std::string_view pathText = input.Text();
    std::string_view name = input.Rest();

    DosReset();  // the rest of the machine is left as the start-up reset put it
    FUZZ_CHECK(DosMapDrive('C', DriveC, DriveKind::kFixed));
    FUZZ_CHECK(DosMapDrive('D', DriveD, DriveKind::kCdRom));
    DosSelectDrive((flags & 4) ? kDriveD : kDriveC);
    DosChangeDirectory(kStartDirectories[(flags >> 3) % std::size(kStartDirectories)]);

    CheckName(pathText);
    CheckName(name);
    CheckPattern(pathText, name);
    auto path = ExactString(pathText);
    CheckPath(path.get(), kLast[(flags & 3) % std::size(kLast)]);
    CheckServices(path.get());
    return 0;
}
