// morv_asset_gen: builds the program's three pictures from the sources in assets/ and writes
// them as one C++ source file, with PNG previews on request.
//
//   morv_asset_gen --font assets/font.txt --flag assets/union_flag.txt --out assets_data.cpp
//                  [--png DIR] [--icons DIR --icon-source FILE.cpp]
//
// --icons writes the menu icons as PNG files (morvante-N.png for the game, morvante-install-N.png
// for the installer, N pixels a side); --icon-source the game's as a C++ source, which the
// launcher writes out at each installation.
//
// Errors read "file:line: reason" and end the run with status 1, so that the build stops.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tools/asset_gen/background.h"
#include "tools/asset_gen/font_sheet.h"
#include "tools/asset_gen/icons.h"
#include "tools/asset_gen/image_io.h"
#include "tools/asset_gen/ui_sheet.h"

namespace {

struct Options {
    std::string font;
    std::string flag;
    std::string out;
    std::string png;         // empty: no previews
    std::string icons;       // empty: no icon files
    std::string iconSource;  // empty: no icon source
};

constexpr char kUsage[] =
    "usage: morv_asset_gen --font FILE --flag FILE --out FILE.cpp [--png DIR]\n"
    "                      [--icons DIR --icon-source FILE.cpp]\n";

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string* target = nullptr;
        if (std::strcmp(argv[i], "--font") == 0) {
            target = &options->font;
        } else if (std::strcmp(argv[i], "--flag") == 0) {
            target = &options->flag;
        } else if (std::strcmp(argv[i], "--out") == 0) {
            target = &options->out;
        } else if (std::strcmp(argv[i], "--png") == 0) {
            target = &options->png;
        } else if (std::strcmp(argv[i], "--icons") == 0) {
            target = &options->icons;
        } else if (std::strcmp(argv[i], "--icon-source") == 0) {
            target = &options->iconSource;
        }
        if (target == nullptr || i + 1 == argc) return false;
        *target = argv[++i];
    }
    return !options->font.empty() && !options->flag.empty() && !options->out.empty();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

bool WritePreviews(const std::string& dir, const Image& background, const Image& uiSheet,
                   const Image& fontSheet, std::string* error) {
    using asset_gen::WritePalettedPng;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    if (!WritePalettedPng(dir + "/background.png", background.pixels, 320, 200, background.palette,
                          error)) {
        return false;
    }
    // As the program shows it behind every screen: grey levels through the interface's greys.
    auto grey = std::make_unique<uint8_t[]>(320 * 200);
    asset_gen::ToGreyLevels(background, kBackgroundGreyPercent, grey.get());
    return WritePalettedPng(dir + "/background_grey.png", grey.get(), 320, 200, uiSheet.palette,
                            error) &&
           WritePalettedPng(dir + "/ui_sheet.png", uiSheet.pixels, 320, 200, uiSheet.palette,
                            error) &&
           WritePalettedPng(dir + "/font_sheet.png", fontSheet.pixels, 320, 200, fontSheet.palette,
                            error);
}

// The icons of both menu entries as files, and the game's as a source.
bool WriteIcons(const Options& options, const Image& background, const Image& uiSheet,
                std::string* error) {
    std::error_code ignored;
    if (!options.icons.empty()) std::filesystem::create_directories(options.icons, ignored);
    std::vector<std::vector<uint8_t>> gamePngs;
    for (uint32_t size : asset_gen::kIconSizes) {
        std::vector<uint8_t> game, installer;
        if (!asset_gen::EncodeRgbPng(asset_gen::BuildGameIcon(background, size), size, &game,
                                     error) ||
            !asset_gen::EncodeRgbPng(asset_gen::BuildInstallerIcon(background, uiSheet, size), size,
                                     &installer, error)) {
            return false;
        }
        if (!options.icons.empty()) {
            std::string suffix = "-" + std::to_string(size) + ".png";
            if (!asset_gen::WriteBytes(options.icons + "/morvante" + suffix, game, error) ||
                !asset_gen::WriteBytes(options.icons + "/morvante-install" + suffix, installer,
                                       error)) {
                return false;
            }
        }
        gamePngs.push_back(std::move(game));
    }
    if (options.iconSource.empty()) return true;
    std::vector<asset_gen::IconDefinition> definitions;
    for (size_t i = 0; i < gamePngs.size(); ++i)
        definitions.push_back({asset_gen::kIconSizes[i], &gamePngs[i]});
    return asset_gen::WriteIconSource(options.iconSource, definitions, error);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    // Each Image is 64,776 bytes: on the heap rather than the stack.
    auto background = std::make_unique<Image>();
    auto uiSheet = std::make_unique<Image>();
    auto fontSheet = std::make_unique<Image>();
    std::string error;

    uint8_t englishFlag[asset_gen::kFlagWidth * asset_gen::kFlagHeight];
    if (!asset_gen::LoadUnionFlag(options.flag, englishFlag, &error)) return Fail(error);
    asset_gen::BuildUiSheet(englishFlag, uiSheet.get());

    // The font sheet's palette is never used by the program; the interface palette shows its
    // white glyphs (index 23) on black (index 0) in the preview.
    fontSheet->width = 320;
    fontSheet->height = 200;
    asset_gen::BuildUiPalette(fontSheet->palette);
    if (!LoadFontSheet(options.font, fontSheet->pixels, &error)) return Fail(error);

    if (!asset_gen::BuildBackground(background.get(), &error)) return Fail(error);

    const asset_gen::ImageDefinition definitions[] = {
        {"Image", "BackgroundImage", background.get()},
        {"const Image", "UiSheet", uiSheet.get()},
        {"const Image", "FontSheet", fontSheet.get()},
    };
    // The source last: a failed run leaves no fresh output behind for the build to trust.
    if (!options.png.empty() &&
        !WritePreviews(options.png, *background, *uiSheet, *fontSheet, &error)) {
        return Fail(error);
    }
    if (!WriteIcons(options, *background, *uiSheet, &error)) return Fail(error);
    if (!asset_gen::WriteImageSource(options.out, definitions, &error)) return Fail(error);
    return 0;
}
