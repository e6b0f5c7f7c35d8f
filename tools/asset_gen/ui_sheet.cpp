#include "tools/asset_gen/ui_sheet.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace asset_gen {

namespace {

constexpr int kSheetWidth = 320;

constexpr uint8_t kTintBlue = 27;
constexpr uint8_t kTintRed = 28;
constexpr uint8_t kTintWhite = 29;
constexpr uint8_t kTintGreen = 30;
constexpr uint8_t kTintBlack = 31;
constexpr uint8_t kTintYellow = 32;

// 6-bit components of the 23 background greys, in level order; the steps are uneven so that
// 23 levels reach exactly half brightness (30) and tinted glass over them stays readable.
constexpr uint8_t kGreyValues[23] = {0,  1,  2,  3,  4,  6,  7,  9,  10, 11, 13, 14,
                                     16, 17, 18, 20, 21, 23, 24, 25, 27, 28, 30};

// Entries 23..32: solid white, then the base colours of Tints 24..32 (shades 0..8).
constexpr uint8_t kBaseColours[10][3] = {
    {63, 63, 63},  // 23 solid white: opaque text and glyph art
    {0, 0, 23},    // 24 dark blue
    {0, 0, 36},    // 25
    {2, 2, 49},    // 26
    {6, 6, 63},    // 27 light blue
    {63, 0, 0},    // 28 red
    {63, 63, 63},  // 29 white, also the pointer
    {0, 57, 0},    // 30 green
    {0, 0, 0},     // 31 black: outlines and drop shadows
    {63, 63, 0},   // 32 yellow
};

constexpr uint8_t kPlaceholder = 47;

// Sprite art as grids. '.' is 0 (transparent); a digit d is the Tint 24 + d.
constexpr int kButtonSize = 9;
using ButtonArt = const char* const[kButtonSize];

// Released buttons are lit from the top left; pressed ones from the bottom right.
// clang-format off
constexpr ButtonArt kScrollUp = {
    "322222221",
    "211111110",
    "211151110",
    "211555110",
    "215555510",
    "211151110",
    "211151110",
    "211111110",
    "100000000",
};
constexpr ButtonArt kScrollDown = {
    "322222221",
    "211111110",
    "211151110",
    "211151110",
    "215555510",
    "211555110",
    "211151110",
    "211111110",
    "100000000",
};
constexpr ButtonArt kScrollUpPressed = {
    "000000001",
    "011111112",
    "011151112",
    "011555112",
    "015555512",
    "011151112",
    "011151112",
    "011111112",
    "122222223",
};
constexpr ButtonArt kScrollDownPressed = {
    "000000001",
    "011111112",
    "011151112",
    "011151112",
    "015555512",
    "011555112",
    "011151112",
    "011111112",
    "122222223",
};

// The arrow's tip is (1, 1): the pointer's hot spot is its sprite position plus one.
constexpr int kPointerSize = 16;
constexpr const char* kPointer[kPointerSize] = {
    "................",
    ".5..............",
    ".55.............",
    ".555............",
    ".5555...........",
    ".55555..........",
    ".555555.........",
    ".5555...........",
    ".55.............",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
};
// clang-format on

// Three-band flags: the first and last row or column of each band, and its Tint.
struct Band {
    int first;
    int last;
    uint8_t tint;
};
struct StripedFlag {
    int left;
    int top;
    bool vertical;  // bands are columns rather than rows
    Band bands[3];
};

// Positions in the sheet are those of the program's SpriteTable.
constexpr int kEnglishLeft = 3;
constexpr int kEnglishTop = 52;
constexpr StripedFlag kStripedFlags[] = {
    {3, 86, false, {{0, 10, kTintBlack}, {11, 20, kTintRed}, {21, 29, kTintYellow}}},  // German
    {3, 120, false, {{0, 7, kTintRed}, {8, 22, kTintYellow}, {23, 29, kTintRed}}},     // Spanish
    {3, 154, true, {{0, 19, kTintBlue}, {20, 39, kTintWhite}, {40, 59, kTintRed}}},    // French
    {74, 154, true, {{0, 19, kTintGreen}, {20, 39, kTintWhite}, {40, 59, kTintRed}}},  // Italian
};

void DrawGrid(const char* const* rows, int width, int height, int left, int top, uint8_t* pixels) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char c = rows[y][x];
            pixels[(top + y) * kSheetWidth + left + x] =
                c == '.' ? 0 : static_cast<uint8_t>(24 + (c - '0'));
        }
    }
}

void DrawStripedFlag(const StripedFlag& flag, uint8_t* pixels) {
    for (int y = 0; y < kFlagHeight; ++y) {
        for (int x = 0; x < kFlagWidth; ++x) {
            const int position = flag.vertical ? x : y;
            for (const Band& band : flag.bands) {
                if (position >= band.first && position <= band.last) {
                    pixels[(flag.top + y) * kSheetWidth + flag.left + x] = band.tint;
                }
            }
        }
    }
}

uint8_t FlagTint(char c) {
    switch (c) {
        case 'B':
            return kTintBlue;
        case 'R':
            return kTintRed;
        case 'W':
            return kTintWhite;
        default:
            return 0;
    }
}

}  // namespace

void BuildUiPalette(uint8_t palette[768]) {
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            uint8_t value = kPlaceholder;
            if (i < 23) {
                value = kGreyValues[i];
            } else if (i < 33) {
                value = kBaseColours[i - 23][c];
            }
            palette[3 * i + c] = value;
        }
    }
}

bool ParseUnionFlag(std::string_view text, const std::string& fileName,
                    uint8_t flag[kFlagWidth * kFlagHeight], std::string* error) {
    int line = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        const std::string where = fileName + ":" + std::to_string(line) + ": ";
        if (line > kFlagHeight) {
            *error = where + "more than " + std::to_string(kFlagHeight) + " lines";
            return false;
        }
        if (row.size() != kFlagWidth) {
            *error = where + "expected " + std::to_string(kFlagWidth) + " characters, found " +
                     std::to_string(row.size());
            return false;
        }
        for (int x = 0; x < kFlagWidth; ++x) {
            const uint8_t tint = FlagTint(row[x]);
            if (tint == 0) {
                *error = where + "column " + std::to_string(x + 1) + ": '" + row[x] +
                         "' is not B, R or W";
                return false;
            }
            flag[(line - 1) * kFlagWidth + x] = tint;
        }
    }
    if (line != kFlagHeight) {
        *error = fileName + ":" + std::to_string(line + 1) + ": expected " +
                 std::to_string(kFlagHeight) + " lines, found " + std::to_string(line);
        return false;
    }
    return true;
}

bool LoadUnionFlag(const std::string& path, uint8_t flag[kFlagWidth * kFlagHeight],
                   std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": cannot open the file";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseUnionFlag(text.str(), path, flag, error);
}

void BuildUiSheet(const uint8_t englishFlag[kFlagWidth * kFlagHeight], Image* sheet) {
    sheet->width = 320;
    sheet->height = 200;
    BuildUiPalette(sheet->palette);
    uint8_t* pixels = sheet->pixels;
    std::memset(pixels, 0, sizeof sheet->pixels);

    DrawGrid(kScrollUp, kButtonSize, kButtonSize, 0, 0, pixels);
    DrawGrid(kScrollDown, kButtonSize, kButtonSize, 16, 0, pixels);
    DrawGrid(kScrollUpPressed, kButtonSize, kButtonSize, 32, 0, pixels);
    DrawGrid(kScrollDownPressed, kButtonSize, kButtonSize, 48, 0, pixels);
    DrawGrid(kPointer, kPointerSize, kPointerSize, 64, 0, pixels);

    for (int y = 0; y < kFlagHeight; ++y) {
        std::memcpy(pixels + (kEnglishTop + y) * kSheetWidth + kEnglishLeft,
                    englishFlag + y * kFlagWidth, kFlagWidth);
    }
    for (const StripedFlag& flag : kStripedFlags) DrawStripedFlag(flag, pixels);
}

}  // namespace asset_gen
