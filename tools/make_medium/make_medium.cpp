// morv_make_medium: writes a demo medium for the installer, a folder laid out like the game's
// CD: every file of the install set in all five languages, under upper-case 8.3 names.
//
//   morv_make_medium --out DIR [--size MIB | --speech-files N]
//
// The files hold no game, only bytes (but for SETUP.EXE and MV.EXE, which start with small DOS
// programs of ours that show what they stand for): deterministic (each file's bytes come from a
// generator seeded by its name, so the same command always writes the same medium), of
// believable sizes (executables of hundreds of KiB, the speech files the bulk), adding up to
// exactly MIB mebibytes (default 24). With --speech-files the medium has the shape of a real disc instead:
// N speech files a language, most of them short lines of about 40 KB, one in eleven about
// 300 KB, one in four hundred larger; its size follows from N. The tool carries its own list of
// concrete names; the install set's names and patterns (app/install_set.cpp) must each match
// at least one of them.
//
// DIR must be missing, empty, or a medium this tool wrote before (it leaves a marker file whose
// name is not an 8.3 name, so the installer never sees it); such a medium is replaced whole.
// Exit status: 0 written, 1 a file could not be written, 2 a bad option or a refused DIR.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "tools/dos/programs.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMarkerName[] = ".morvante-demo-medium";
constexpr uint32_t kDefaultMebibytes = 24;
// Below this the fixed files leave no room for speech; above it one language's install set
// would come near the 4 GiB that the installer's 32-bit sizes can count.
constexpr uint32_t kMinMebibytes = 4;
constexpr uint32_t kMaxMebibytes = 4096;
constexpr uint64_t kMebibyte = 1048576;

constexpr int kCommon = -1;  // MediumFile::language of a file every installation copies
constexpr int kLanguages = 5;

enum class Content {
    kBinary,      // generator bytes
    kExecutable,  // "MZ", then generator bytes
    kDosProgram,  // a real program of ours (ProgramOf), then generator bytes the loader ignores
    kText,        // `text` if not null, then generator words in lines ended by CR LF
    kFixed,       // `text` exactly
};

struct MediumFile {
    std::string path;  // relative, "/" between names, upper case
    uint64_t size;
    int language;  // kCommon, or 0..4 in the installer's order
    Content content;
    const char* text;  // kFixed, and the start of a kText
};

struct LanguageNames {
    const char* readme;
    const char* extension;
    const char* speechDir;
};

// clang-format off
const LanguageNames kLanguageNames[kLanguages] = {
    {"README.TXT", "ENG", "ENGLISH"},
    {"README.FRA", "FRA", "FRENCH"},
    {"README.GER", "GER", "GERMAN"},
    {"README.SPA", "SPA", "SPANISH"},
    {"README.ITA", "ITA", "ITALIAN"},
};

constexpr char kBatch[] = "@ECHO OFF\r\nMV.EXE %1 %2 %3 %4\r\n";
constexpr char kReadmeStart[] = "MORVANTE - demo medium: these files hold no game.\r\n\r\n";

// The common files with fixed sizes; a PIF is always 545 bytes.
const MediumFile kCommonFiles[] = {
    {"QTXSET.EXE",            152368, kCommon, Content::kExecutable, nullptr},
    {"SETUP.EXE",             263741, kCommon, Content::kDosProgram, nullptr},
    {"SETUP.PIF",                545, kCommon, Content::kBinary,     nullptr},
    {"MV.EXE",                731904, kCommon, Content::kDosProgram, nullptr},
    {"MORVANTE.BAT", sizeof kBatch - 1, kCommon, Content::kFixed,    kBatch},
    {"MORVANTE.PIF",             545, kCommon, Content::kBinary,     nullptr},
    {"HMIDET.386",             24857, kCommon, Content::kExecutable, nullptr},
    {"HMIDRV.386",             41203, kCommon, Content::kExecutable, nullptr},
    {"MISSIONS/MORVANTE.MSN",  38912, kCommon, Content::kBinary,     nullptr},
};

const char* const kWeapons[] = {"AXE", "BOW", "CLUB", "CROSSBOW", "DAGGER", "FLAIL",
                                "HALBERD", "MACE", "SLING", "SPEAR", "STAFF", "SWORD"};
// clang-format on

constexpr uint32_t kMissions = 12;

// Sizes drawn by name: [low, high).
constexpr uint64_t kWeaponLow = 2000, kWeaponHigh = 12000;
constexpr uint64_t kReadmeLow = 9000, kReadmeHigh = 14000;
constexpr uint64_t kMissionLow = 4000, kMissionHigh = 24000;
// A speech file's share of the rest is its weight over all weights.
constexpr uint64_t kWeightLow = 500, kWeightHigh = 1500;
// A disc-shaped medium's speech files: short lines, one in eleven a longer scene, one in four
// hundred a long one.
constexpr uint64_t kLineLow = 32000, kLineHigh = 48000;
constexpr uint64_t kSceneLow = 270000, kSceneHigh = 330000;
constexpr uint64_t kLongLow = 400000, kLongHigh = 800000;
constexpr uint32_t kMaxSpeechFiles = 9999;  // the names count to VOX9999

// Speech files per language: more for a bigger medium, as a fuller game would have.
uint32_t SpeechFilesPerLanguage(uint32_t mebibytes) {
    return std::min<uint32_t>(40 + mebibytes / 2, 400);
}

// ---- The generator ----

uint64_t HashName(const std::string& name) {
    uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 0x100000001B3u;
    }
    return hash;
}

// SplitMix64: every seed gives a good stream, and it is the same on every host.
struct Generator {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low); }
};

// Sizes and contents come from separate streams, so a size never shifts the bytes.
Generator SizeGenerator(const std::string& path) {
    return Generator{HashName(path) ^ 0x5A5A5A5A5A5A5A5Au};
}
Generator ContentGenerator(const std::string& path) {
    return Generator{HashName(path)};
}

// ---- The plan ----

// What a medium is sized by: its total, or (when speechFiles is not 0) its speech files' count.
// A bare number is a size.
struct MediumShape {
    MediumShape(uint32_t size = kDefaultMebibytes, uint32_t speech = 0)
        : mebibytes(size), speechFiles(speech) {}
    uint32_t mebibytes;
    uint32_t speechFiles;
};

uint64_t DiscSpeechSize(const std::string& path, uint32_t number) {
    Generator sizes = SizeGenerator(path);
    if (number % 400 == 0) return sizes.Between(kLongLow, kLongHigh);
    if (number % 11 == 0) return sizes.Between(kSceneLow, kSceneHigh);
    return sizes.Between(kLineLow, kLineHigh);
}

std::vector<MediumFile> PlanMedium(const MediumShape& shape) {
    uint32_t mebibytes = shape.mebibytes;
    std::vector<MediumFile> files(std::begin(kCommonFiles), std::end(kCommonFiles));
    for (const char* weapon : kWeapons) {
        std::string path = std::string("WEAPONS/") + weapon + ".SIF";
        uint64_t size = SizeGenerator(path).Between(kWeaponLow, kWeaponHigh);
        files.push_back({path, size, kCommon, Content::kBinary, nullptr});
    }
    for (int language = 0; language < kLanguages; ++language) {
        const LanguageNames& names = kLanguageNames[language];
        std::string readme = names.readme;
        files.push_back({readme, SizeGenerator(readme).Between(kReadmeLow, kReadmeHigh), language,
                         Content::kText, kReadmeStart});
        for (uint32_t m = 1; m <= kMissions; ++m) {
            char name[16];
            std::snprintf(name, sizeof name, "MSN%02u.%s", m, names.extension);
            std::string path = std::string("MISSIONS/MORVANTE/") + name;
            files.push_back({path, SizeGenerator(path).Between(kMissionLow, kMissionHigh), language,
                             Content::kText, nullptr});
        }
    }
    uint64_t fixed = 0;
    for (const MediumFile& file : files) fixed += file.size;

    // The speech files share what is left, by weight; the last one takes the rounding.
    size_t firstSpeech = files.size();
    uint64_t totalWeight = 0;
    std::vector<uint64_t> weights;
    uint32_t perLanguage =
        shape.speechFiles ? shape.speechFiles : SpeechFilesPerLanguage(mebibytes);
    for (int language = 0; language < kLanguages; ++language) {
        for (uint32_t n = 1; n <= perLanguage; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "VOX%04u.DSF", n);
            std::string path =
                std::string("SPEECH/") + kLanguageNames[language].speechDir + "/" + name;
            if (shape.speechFiles != 0) {
                files.push_back(
                    {path, DiscSpeechSize(path, n), language, Content::kBinary, nullptr});
                continue;
            }
            weights.push_back(SizeGenerator(path).Between(kWeightLow, kWeightHigh));
            totalWeight += weights.back();
            files.push_back({path, 0, language, Content::kBinary, nullptr});
        }
    }
    if (shape.speechFiles != 0) return files;
    uint64_t rest = mebibytes * kMebibyte - fixed;
    uint64_t given = 0;
    for (size_t i = firstSpeech; i < files.size(); ++i) {
        files[i].size = rest * weights[i - firstSpeech] / totalWeight;
        given += files[i].size;
    }
    files.back().size += rest - given;
    return files;
}

// ---- Writing ----

// The program a kDosProgram file starts with: the hardware setup and the game of the demo, each
// showing one screen, so that a DOS emulator can run the installed game's entry points.
std::span<const uint8_t> ProgramOf(const std::string& path) {
    if (path == "SETUP.EXE") return {DemoSetupProgram, DemoSetupProgramBytes};
    return {DemoGameProgram, DemoGameProgramBytes};
}

const char* const kSyllables[] = {"mor", "van", "te", "ka", "rel", "dun", "is", "so", "the",
                                  "an",  "gar", "ol", "ve", "tur", "el",  "ma", "ri", "on"};

// The file's bytes, in order, chunk by chunk.
class ContentStream {
  public:
    explicit ContentStream(const MediumFile& file)
        : file_(file), generator_(ContentGenerator(file.path)) {
        if (file.content == Content::kDosProgram) program_ = ProgramOf(file.path);
    }

    // Fills `buffer` with the next `count` bytes.
    void Fill(char* buffer, size_t count) {
        for (size_t i = 0; i < count; ++i, ++position_) buffer[i] = NextByte();
    }

  private:
    char NextByte() {
        switch (file_.content) {
            case Content::kFixed:
                return file_.text[position_];
            case Content::kExecutable:
                if (position_ < 2) return "MZ"[position_];
                return RandomByte();
            case Content::kDosProgram:
                if (position_ < program_.size()) return static_cast<char>(program_[position_]);
                return RandomByte();
            case Content::kText:
                if (!prefixDone_) {
                    char c = file_.text == nullptr ? '\0' : file_.text[position_];
                    if (c != '\0') return c;
                    prefixDone_ = true;
                }
                return TextByte();
            case Content::kBinary:
                break;
        }
        return RandomByte();
    }

    char RandomByte() {
        if (left_ == 0) {
            bits_ = generator_.Next();
            left_ = 8;
        }
        char byte = static_cast<char>(bits_ & 0xFF);
        bits_ >>= 8;
        --left_;
        return byte;
    }

    // Words of a few syllables, lines of about 70 characters ended by CR LF.
    char TextByte() {
        if (pending_.empty()) {
            std::string word;
            uint64_t syllables = generator_.Between(1, 4);
            for (uint64_t s = 0; s < syllables; ++s)
                word += kSyllables[generator_.Between(0, std::size(kSyllables))];
            if (column_ + word.size() + 1 > 70) {
                pending_ = "\r\n" + word;
                column_ = word.size();
            } else {
                pending_ = (column_ == 0 ? "" : " ") + word;
                column_ += pending_.size();
            }
            std::reverse(pending_.begin(), pending_.end());
        }
        char c = pending_.back();
        pending_.pop_back();
        return c;
    }

    const MediumFile& file_;
    std::span<const uint8_t> program_;
    Generator generator_;
    uint64_t position_ = 0;
    bool prefixDone_ = false;  // a text's fixed start has been given out
    uint64_t bits_ = 0;
    int left_ = 0;
    std::string pending_;  // the rest of the current word, reversed
    size_t column_ = 0;
};

bool WriteMediumFile(const fs::path& root, const MediumFile& file, std::string* error) {
    fs::path path = root / file.path;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        *error = "cannot create " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    ContentStream stream(file);
    std::vector<char> buffer(65536);
    bool ok = true;
    for (uint64_t left = file.size; left > 0 && ok;) {
        size_t count = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        stream.Fill(buffer.data(), count);
        ok = std::fwrite(buffer.data(), 1, count, out) == count;
        left -= count;
    }
    if (std::fclose(out) != 0) ok = false;
    if (!ok) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return ok;
}

// 0 when DIR may be written (created, emptied of an earlier medium), else 2 with the reason.
int PrepareDirectory(const fs::path& dir, std::string* error) {
    std::error_code code;
    fs::file_status status = fs::status(dir, code);
    if (fs::exists(status) && !fs::is_directory(status)) {
        *error = dir.string() + " exists and is not a directory";
        return 2;
    }
    if (!fs::exists(status)) {
        if (!fs::create_directories(dir, code)) {
            *error = "cannot create " + dir.string() + ": " + code.message();
            return 2;
        }
        return 0;
    }
    bool empty = fs::is_empty(dir, code);
    if (code) {
        *error = "cannot read " + dir.string() + ": " + code.message();
        return 2;
    }
    if (empty) return 0;
    if (!fs::exists(dir / kMarkerName)) {
        *error = dir.string() + " is not empty and was not written by morv_make_medium; " +
                 "refusing to write into it";
        return 2;
    }
    // An earlier demo medium: replaced whole, so no file of a bigger one is left behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, code)) {
        fs::remove_all(entry.path(), code);
        if (code) {
            *error = "cannot remove " + entry.path().string() + ": " + code.message();
            return 2;
        }
    }
    return 0;
}

// Writes the medium into `dir`: 0, or the exit status with the reason in `error`.
int WriteMedium(const std::string& dir, const MediumShape& shape, std::string* error) {
    int status = PrepareDirectory(dir, error);
    if (status != 0) return status;
    // The marker goes first: a run that stops half-way leaves a medium that may be rewritten.
    std::string option = shape.speechFiles ? "--speech-files " + std::to_string(shape.speechFiles)
                                           : "--size " + std::to_string(shape.mebibytes);
    std::string marker = "A demo medium written by morv_make_medium " + option +
                         ".\nNot an 8.3 name: the installer does not see this file.\n";
    MediumFile markerFile{kMarkerName, marker.size(), kCommon, Content::kFixed, marker.c_str()};
    if (!WriteMediumFile(dir, markerFile, error)) return 1;
    for (const MediumFile& file : PlanMedium(shape))
        if (!WriteMediumFile(dir, file, error)) return 1;
    return 0;
}

constexpr char kUsageLine[] = "usage: morv_make_medium --out DIR [--size MIB | --speech-files N]\n";
constexpr char kUsage[] =
    "usage: morv_make_medium --out DIR [--size MIB | --speech-files N]\n"
    "  writes a demo medium of the Morvante installer into DIR (missing, empty, or an\n"
    "  earlier demo medium, which is replaced): every file of the install set in all five\n"
    "  languages, MIB mebibytes in all (default 24, from 4 to 4096); or, shaped like a real\n"
    "  disc, N speech files a language (1 to 9999), most of about 40 KB\n";

// A decimal number from `low` to `high`.
bool ParseNumber(const char* text, uint32_t low, uint32_t high, uint32_t* number) {
    uint64_t value = 0;
    if (*text == '\0') return false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > high) return false;
    }
    if (value < low) return false;
    *number = static_cast<uint32_t>(value);
    return true;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "morv_make_medium: %s\n%s", message.c_str(), kUsageLine);
    return 2;
}

// The whole command: options, writing, messages. Returns the exit status.
int MakeMediumMain(int argc, const char* const* argv) {
    std::string out;
    MediumShape shape;
    bool sized = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option != "--out" && option != "--size" && option != "--speech-files")
            return UsageError("unknown option '" + option + "'");
        if (i + 1 == argc) return UsageError(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--out") {
            out = value;
            continue;
        }
        if (sized) return UsageError("give --size or --speech-files, once");
        sized = true;
        if (option == "--size" &&
            !ParseNumber(value, kMinMebibytes, kMaxMebibytes, &shape.mebibytes))
            return UsageError(std::string("--size takes a number of MiB from 4 to 4096, not '") +
                              value + "'");
        if (option == "--speech-files" &&
            !ParseNumber(value, 1, kMaxSpeechFiles, &shape.speechFiles))
            return UsageError(std::string("--speech-files takes a number from 1 to 9999, not '") +
                              value + "'");
    }
    if (out.empty()) return UsageError("--out is required");
    std::string error;
    int status = WriteMedium(out, shape, &error);
    if (status != 0) {
        std::fprintf(stderr, "morv_make_medium: %s\n", error.c_str());
        return status;
    }
    if (shape.speechFiles != 0)
        std::printf("morv_make_medium: wrote a demo medium of %u speech files a language to %s\n",
                    shape.speechFiles, out.c_str());
    else
        std::printf("morv_make_medium: wrote a %u MiB demo medium to %s\n", shape.mebibytes,
                    out.c_str());
    return 0;
}

}  // namespace

// The tests compile this file into their own program, with their own main.
#ifndef MORV_MAKE_MEDIUM_NO_MAIN
int main(int argc, char** argv) {
    return MakeMediumMain(argc, argv);
}
#endif
